/*
 * Gives typed read access to a field's value, turns values into display and edit text, and checks
 * new values against the field's type, size and range. It also reads SQLite result columns
 * quickly. Every read goes through the owning dataset's fieldValue, and every write goes through
 * its setFieldValue, so a Field holds formatting settings and handlers but no cell data. Typed
 * getters and the column readers share toFieldValue for conversion. formatNumber, formatDateTime
 * and defaultText produce German-style text: decimal comma, point between thousands, dd.MM.yyyy
 * dates. convert and checkRange are private and are reachable from the friend Dataset; they throw
 * EngineError with the display name in the error arguments.
 */
#include "platform/db/Field.h"

#include "platform/db/Dataset.h"
#include "platform/db/StatementHandle.h"

#include <QLocale>

#include <sqlite3.h>

#include <cmath>

namespace dv::db
{

Field::Field(Dataset *ds, const QString &name, FieldType type, int size, Kind kind)
    : m_dataset(ds), m_name(name), m_type(type), m_size(size), m_kind(kind)
{
}

bool Field::isReadOnly() const
{
    // Lookup and calculated fields are read-only whatever their type; a Data field is read-only
    // only when its type is AutoInc.
    return m_kind != Data || m_type == FieldType::AutoInc;
}

bool Field::isBlob() const
{
    // Memo and FmtMemo count as blobs too, which is why displayText also asks isTextType before
    // hiding a blob's text.
    switch (m_type) {
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::Graphic:
    case FieldType::Ole:
    case FieldType::Binary:
    case FieldType::Bytes:
        return true;
    default:
        return false;
    }
}

QVariant Field::value() const
{
    // Nothing is cached, so each call returns the current row or edit buffer as it is at the
    // moment of the call.
    return m_dataset->fieldValue(*this);
}

bool Field::isNull() const
{
    const QVariant v = value();
    // Both an invalid QVariant and a valid but null one count as null.
    return !v.isValid() || v.isNull();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid())
        return {};
    // Bytes are decoded as UTF-8 only for text types of fields not flagged as bytes. Otherwise
    // they are decoded as Latin-1, one character per byte, so every byte value maps to a
    // character.
    if (v.typeId() == QMetaType::QByteArray)
        return isTextType(m_type) && !m_bytes ? QString::fromUtf8(v.toByteArray())
                                              : QString::fromLatin1(v.toByteArray());
    // Non-byte values use the shared default text, so a Number holding 2.5 reads as "2,5".
    return defaultText(m_type, v);
}

qint64 Field::asInteger() const
{
    const QVariant v = value();
    if (!v.isValid())
        return 0;
    // Doubles are rounded half away from zero here with llround, so 2.5 gives 3 and -2.5 gives -3.
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    bool ok = true;
    // A conversion that clears ok gives 0 rather than an error.
    const QVariant n = toFieldValue(v, FieldType::Integer, 0, false, ok);
    return ok ? n.toLongLong() : 0;
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid())
        return 0;
    bool ok = true;
    const QVariant n = toFieldValue(v, FieldType::Number, 0, false, ok);
    return ok ? n.toDouble() : 0;
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (!v.isValid())
        return false;
    bool ok = true;
    const QVariant b = toFieldValue(v, FieldType::Logical, 0, false, ok);
    // A failed conversion and a false value both give false.
    return ok && b.toBool();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        // A pure date becomes that day at midnight.
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A pure time is anchored on 30 Dec 1899, so 08:30 becomes 30.12.1899 08:30.
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    default: {
        bool ok = true;
        return toFieldValue(v, FieldType::DateTime, 0, false, ok).toDateTime();
    }
    }
}

QDate Field::asDate() const
{
    // The time part is dropped; an invalid QDateTime gives an invalid QDate.
    return asDateTime().date();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // Non-byte values are turned into text and encoded as UTF-8; null gives an empty array.
    return v.isValid() ? v.toString().toUtf8() : QByteArray();
}

void Field::setValue(const QVariant &value)
{
    // Conversion, range checks and handlers are left to the dataset; this method only forwards the
    // value.
    m_dataset->setFieldValue(*this, value);
}

void Field::setAsString(const QString &text)
{
    // The text goes in as a QString variant and is not parsed here.
    setValue(QVariant(text));
}

QVariant Field::convert(const QVariant &in) const
{
    bool ok = true;
    // The Alpha length limit is the smaller of displaySize and the field size. For a size of 40,
    // displaySize 10 gives 10, while displaySize 0 or 50 gives 40.
    const int limit = displaySize > 0 && displaySize < m_size ? displaySize : m_size;
    const QVariant v =
        toFieldValue(in, m_type, m_type == FieldType::Alpha ? limit : 0, m_bytes, ok);
    // A failed conversion throws InvalidValue. The message uses the internal name, while the
    // arguments carry the raw text and the display name.
    if (!ok)
        throw EngineError(
            InvalidValue,
            QStringLiteral("'%1' is not a valid value for field '%2'.").arg(in.toString(), m_name),
            {in.toString(), displayName()});
    return v;
}

namespace
{

// Checks run in this order: two dates, then any date-time, then any string, and everything else as
// doubles. A Date against a DateTime is compared as date-times, and strings are compared
// case-sensitively. The result is always -1, 0 or 1.
int compareForRange(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        const int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

void Field::checkRange(const QVariant &v) const
{
    // Null values are never range-checked.
    if (!v.isValid())
        return;
    bool ok = true;
    // Both limits are converted to the field's type on each check. A limit whose converted value
    // is invalid counts as no bound.
    const QVariant lo = toFieldValue(minValue, m_type, 0, m_bytes, ok);
    const QVariant hi = toFieldValue(maxValue, m_type, 0, m_bytes, ok);
    if (!lo.isValid() && !hi.isValid())
        return;
    const QString low = lo.isValid() ? defaultText(m_type, lo) : QString();
    const QString high = hi.isValid() ? defaultText(m_type, hi) : QString();
    // Min 1 and max 10 give "1 to 10"; only a max of 10 gives " to 10".
    const QString range = QStringLiteral("%1 to %2").arg(low, high);
    // args: the value, the field, the lowest and the highest value allowed.
    const QStringList args{defaultText(m_type, v), displayName(), low, high};
    // The lower bound is checked first. With min 1 and value 0 this throws MinValueError and the
    // upper bound is never looked at.
    if (lo.isValid() && compareForRange(v, lo) < 0)
        throw EngineError(
            MinValueError,
            QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3.")
                .arg(defaultText(m_type, v), m_name, range),
            args);
    if (hi.isValid() && compareForRange(v, hi) > 0)
        throw EngineError(
            MaxValueError,
            QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3.")
                .arg(defaultText(m_type, v), m_name, range),
            args);
}

QString Field::displayText() const
{
    QString text;
    // An onGetText handler replaces all formatting: it receives the plain asString text and true
    // for display, and may rewrite the text.
    if (onGetText) {
        text = asString();
        // The const_cast is needed because the handler signature takes a non-const Field.
        onGetText(const_cast<Field &>(*this), text, true);
        return text;
    }
    const QVariant v = value();
    if (!v.isValid())
        return {};
    // Memo-like blobs that are text types fall through and are shown as text.
    if (isBlob() && !isTextType(m_type))
        return {}; // pictures and other bytes have no text to show
    // displayFormat only applies to numeric and date/time types; for other types it is ignored.
    if (!displayFormat.isEmpty()) {
        switch (m_type) {
        case FieldType::Number:
        case FieldType::Money:
        case FieldType::BCD:
        case FieldType::Integer:
        case FieldType::Short:
        case FieldType::AutoInc:
            // Integer types are formatted through doubles as well, so "#,##0" turns 1234567 into
            // "1.234.567".
            return formatNumber(v.toDouble(), displayFormat);
        case FieldType::Date:
        case FieldType::DateTime:
        case FieldType::Time:
            return formatDateTime(asDateTime(), displayFormat);
        default:
            break;
        }
    }
    // Money without a format gets two decimals and a thousands point, so 1234.5 shows as
    // "1.234,50".
    if (m_type == FieldType::Money)
        return formatNumber(v.toDouble(), QStringLiteral("#,##0.00"));
    return asString();
}

QString Field::editText() const
{
    // This uses the same handler as displayText but passes false, so the handler can produce
    // editor text that differs from the shown text.
    if (onGetText) {
        QString text = asString();
        onGetText(const_cast<Field &>(*this), text, false);
        return text;
    }
    return asString();
}

void Field::setText(const QString &text)
{
    // The handler replaces storing entirely; nothing is assigned unless the handler assigns it.
    if (onSetText)
        onSetText(*this, text);
    else
        setAsString(text);
}

QString Field::defaultText(FieldType type, const QVariant &v)
{
    // Null and invalid values give an empty string before any type is looked at.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        // Booleans give the English words True and False.
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: {
        if (type == FieldType::Money)
            return formatNumber(v.toDouble(), QStringLiteral("0.00"));
        // Other doubles use up to 15 significant digits with the point swapped for a comma, so 0.1
        // gives "0,1".
        QString s = QString::number(v.toDouble(), 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QByteArray:
        // Bytes are shown one character per byte as Latin-1.
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

QString Field::formatNumber(double value, const QString &maskIn)
{
    // First section of the mask; literal text before and after the digit pattern is kept.
    const QString mask = maskIn.section(QLatin1Char(';'), 0, 0);
    // The pattern spans from the first to the last of # 0 . , and everything around it is kept as
    // literal text. For "EUR #,##0.00 net" the prefix is "EUR " and the suffix is " net".
    int start = -1, end = -1;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char('.') ||
            c == QLatin1Char(',')) {
            if (start < 0)
                start = i;
            end = i;
        }
    }
    // A mask without pattern characters is returned unchanged and the value is ignored.
    if (start < 0)
        return mask;
    const QString prefix = mask.left(start), suffix = mask.mid(end + 1);
    const QString pattern = mask.mid(start, end - start + 1);
    const int dot = int(pattern.indexOf(QLatin1Char('.')));
    // The pattern "#,##0.00" splits into intPart "#,##0" and fracPart "00". That gives thousands
    // true, minInt 1, maxDec 2 and minDec 2. A comma in the mask means grouping and a point means
    // decimals, but the output uses the German signs.
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const bool thousands = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int maxDec = int(fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#')));
    const int minDec = int(fracPart.count(QLatin1Char('0')));

    // Round half away from zero at the last shown decimal.
    const double scale = std::pow(10.0, maxDec);
    double scaled = std::fabs(value) * scale;
    // The tiny relative nudge rounds values stored just below a half upward. For 1.005 with two
    // decimals, scaled is about 100.4999999999; adding 0.5 and 1e-12 floors to 101, giving "1,01".
    scaled = std::floor(scaled + 0.5 + scaled * 1e-14);
    // The sign is kept only if something non-zero remains, so -0.001 with "0.00" gives "0,00", not
    // "-0,00".
    const bool negative = value < 0 && scaled > 0;
    QString digits = QString::number(scaled, 'f', 0);
    // Zeros are padded in front so at least one integer digit remains. Scaled 5 with maxDec 2
    // becomes "005", giving ip "0" and fp "05".
    while (digits.size() <= maxDec)
        digits.prepend(QLatin1Char('0'));
    QString ip = digits.left(digits.size() - maxDec);
    QString fp = digits.right(maxDec);
    // Trailing zeros are dropped, but never below minDec: "0.##" turns 2.50 into "2,5".
    while (fp.size() > minDec && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    while (ip.size() > 1 && ip.startsWith(QLatin1Char('0')))
        ip.remove(0, 1);
    // With no required integer digit, a zero integer part vanishes, so "#.##" turns 0.5 into ",5".
    // An entirely empty result becomes "0" below.
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    // A point is inserted every three digits from the right, so "1234567" becomes "1.234.567".
    if (thousands)
        for (int i = int(ip.size()) - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char('.'));
    QString out = ip;
    if (!fp.isEmpty())
        out += QLatin1Char(',') + fp;
    if (out.isEmpty())
        out = QStringLiteral("0");
    return prefix + (negative ? QStringLiteral("-") : QString()) + out + suffix;
}

QString Field::formatDateTime(const QDateTime &value, const QString &mask)
{
    if (!value.isValid())
        return {};
    // Day, month and year letters as in "dd.mm.yy hh:nn"; "mm" right after an hour means minutes.
    QString qt;
    bool afterHour = false;
    // The mask is read in runs of one letter, ignoring case, and each run is translated into a Qt
    // format string.
    for (int i = 0; i < mask.size();) {
        const QChar c = mask.at(i).toLower();
        int n = 1;
        while (i + n < mask.size() && mask.at(i + n).toLower() == c)
            ++n;
        const QString run(n, c);
        // Quoted text is copied into Qt single quotes; an unclosed quote runs to the end of the
        // mask.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int close = int(mask.indexOf(mask.at(i), i + 1));
            const QString lit = close < 0 ? mask.mid(i + 1) : mask.mid(i + 1, close - i - 1);
            qt += QLatin1Char('\'') + lit + QLatin1Char('\'');
            i = close < 0 ? int(mask.size()) : close + 1;
            continue;
        }
        // d, y, s and z are copied as lowercase runs, so "DD.MM.YYYY" becomes "dd.MM.yyyy".
        // Seconds leave the hour flag as it is.
        if (c == QLatin1Char('d') || c == QLatin1Char('y') || c == QLatin1Char('s') ||
            c == QLatin1Char('z')) {
            qt += run;
            if (c != QLatin1Char('s'))
                afterHour = false;
        } else if (c == QLatin1Char('h')) {
            qt += run;
            afterHour = true;
        } else if (c == QLatin1Char('n')) {
            // n stands for minutes, so "hh:nn" becomes "hh:mm".
            qt += QString(n, QLatin1Char('m'));
            afterHour = false;
        } else if (c == QLatin1Char('m')) {
            // m after an hour run means minutes, because separators such as ':' do not reset the
            // flag. "dd.mm.yy hh:mm" becomes "dd.MM.yy hh:mm".
            qt += afterHour ? QString(n, QLatin1Char('m')) : QString(n, QLatin1Char('M'));
            afterHour = false;
        } else if (c.isLetter()) {
            // Other letters are quoted so Qt cannot take them as its own format letters.
            qt += QLatin1Char('\'') + mask.mid(i, n) + QLatin1Char('\'');
        } else {
            qt += mask.mid(i, n);
        }
        i += n;
    }
    // The German locale supplies the day names and month names for runs such as "dddd" or "MMMM".
    return QLocale(QLocale::German, QLocale::Germany).toString(value, qt);
}

// Read without a QVariant where the stored class is the field's own: the tree reads tens of
// thousands of rows this way.
qint64 columnInteger(sqlite3_stmt *s, int column)
{
    // INTEGER cells are answered without a QVariant and NULL gives 0. Text, float and blob cells
    // take the slower conversion path.
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(s, column);
    case SQLITE_NULL:
        return 0;
    default:
        break;
    }
    const QVariant v = columnValue(s, column, FieldType::Integer, false);
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    // Floats are rounded half away from zero, so 7.5 gives 8.
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    bool ok = v.isValid();
    const QVariant n = ok ? toFieldValue(v, FieldType::Integer, 0, false, ok) : QVariant();
    // An invalid cell or a failed conversion gives 0.
    return ok ? n.toLongLong() : 0;
}

bool columnBoolean(sqlite3_stmt *s, int column)
{
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER:
        // Any non-zero integer is true.
        return sqlite3_column_int64(s, column) != 0;
    case SQLITE_NULL:
        return false;
    default:
        break;
    }
    const QVariant v = columnValue(s, column, FieldType::Logical, false);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    bool ok = v.isValid();
    const QVariant b = ok ? toFieldValue(v, FieldType::Logical, 0, false, ok) : QVariant();
    return ok && b.toBool();
}

double columnFloat(sqlite3_stmt *s, int column)
{
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_FLOAT:
        return sqlite3_column_double(s, column);
    case SQLITE_INTEGER:
        // Integer cells are widened to double without conversion.
        return double(sqlite3_column_int64(s, column));
    case SQLITE_NULL:
        return 0;
    default:
        break;
    }
    const QVariant v = columnValue(s, column, FieldType::Number, false);
    bool ok = v.isValid();
    const QVariant n = ok ? toFieldValue(v, FieldType::Number, 0, false, ok) : QVariant();
    return ok ? n.toDouble() : 0;
}

QString columnText(sqlite3_stmt *s, int column, FieldType type)
{
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_TEXT:
        // Only Alpha reads TEXT straight as UTF-8. sqlite3_column_text is called before
        // sqlite3_column_bytes, the order SQLite requires for the byte count to match the returned
        // text.
        if (type == FieldType::Alpha)
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)),
                                     sqlite3_column_bytes(s, column));
        break;
    case SQLITE_INTEGER:
        // Integer cells of an Integer field are written directly as decimal digits.
        if (type == FieldType::Integer)
            return QString::number(sqlite3_column_int64(s, column));
        break;
    case SQLITE_NULL:
        return QString();
    default:
        break;
    }
    const QVariant v = columnValue(s, column, type, false);
    if (!v.isValid())
        return QString();
    // Byte values follow the same decoding rule as Field::asString, using only the type because no
    // bytes flag is at hand here.
    if (v.typeId() == QMetaType::QByteArray)
        return type == FieldType::Alpha ? QString::fromUtf8(v.toByteArray())
                                        : QString::fromLatin1(v.toByteArray());
    return Field::defaultText(type, v);
}

// The storage classes a column of the type mostly holds are read here directly: the functions
// above may be interposed in a shared build, so the compiler would not inline them into these
// reads, which large result sets (the result tree) run per row and column.
qint64 Statement::asInteger(int column) const
{
    switch (sqlite3_column_type(m_s, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(m_s, column);
    case SQLITE_NULL:
        return 0;
    default:
        // Other storage classes fall back to columnInteger, which repeats the switch before
        // converting.
        return columnInteger(m_s, column);
    }
}

bool Statement::asBoolean(int column) const
{
    switch (sqlite3_column_type(m_s, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(m_s, column) != 0;
    case SQLITE_NULL:
        return false;
    default:
        return columnBoolean(m_s, column);
    }
}

double Statement::asFloat(int column) const
{
    return columnFloat(m_s, column);
}

QString Statement::asText(int column, FieldType type) const
{
    return columnText(m_s, column, type);
}

} // namespace dv::db
