#include "export/ExcelExport.h"

#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/ErrorText.h"
#include "core/TextFormat.h"
#include "export/ExportDaMo.h"

#include <cmath>
#include <cstring>

namespace dv::exportlib
{

using dv::xlsw::TXLSVersion;

namespace
{

// Record ids of the cells the writer has no call for; their layout is the same in every
// version: row, column, XF, then the value.
constexpr uint16_t rBlank = 0x0201;
constexpr uint16_t rNumber = 0x0203;
constexpr uint16_t rBoolErr = 0x0205;

constexpr int fNone = -1;

// The longest text a cell of the versions before 97/2000 takes: 255 bytes of code page 1252,
// one byte a character.
constexpr int kMaxTextBefore97 = 255;

enum class Kind {
    Text,
    Number,
    Boolean,
    Date,
    Price,
    Currency,
    Tamskell,
    KindName,
    WineType,
    Country,
    Region,
    Grape,
    Address
};

Kind KindOf(const dv::db::Field &field)
{
    const QString name = field.name().toUpper();
    static const struct {
        const char *Name;
        Kind K;
    } kNamed[] = {
        {"W_ART_ID", Kind::KindName},  {"W_TYP", Kind::WineType},
        {"W_LANDID", Kind::Country},   {"W_GEBIETID", Kind::Region},
        {"W_REBID", Kind::Grape},      {"W_ERZEUGER", Kind::Address},
        {"W_HAENDLER", Kind::Address}, {"W_WAEHRUNG", Kind::Currency},
        {"W_DATUM_A", Kind::Date},     {"W_DATUM_G", Kind::Date},
        {"W_DATUM_E", Kind::Date},     {"W_TAMSKELLKNZ", Kind::Tamskell},
    };
    for (const auto &n : kNamed)
        if (name == QLatin1String(n.Name))
            return n.K;
    if (name.contains(QLatin1String("W_PREIS_")))
        return Kind::Price;
    switch (field.type()) {
    case dv::db::FieldType::Integer:
    case dv::db::FieldType::Short:
    case dv::db::FieldType::AutoInc:
    case dv::db::FieldType::Number:
    case dv::db::FieldType::Money:
    case dv::db::FieldType::BCD:
        return Kind::Number;
    case dv::db::FieldType::Logical:
        return Kind::Boolean;
    default:
        return Kind::Text;
    }
}

bool Exported(const dv::db::Field &field)
{
    if (field.isBlob())
        return false;
    static const char *const kLeftOut[] = {"W_DATUM_K", "W_ART",   "W_LAGE",    "W_GEBIET",
                                           "W_LAND",    "W_MENUE", "W_REBSORTE"};
    const QString name = field.name().toUpper();
    for (const char *n : kLeftOut)
        if (name == QLatin1String(n))
            return false;
    return true;
}

// An amount to two decimals, half away from zero, taken from its four-decimal form like every
// amount (2.675 gives 2.68).
double Cents(double value)
{
    const long long units = std::llround(value * 10000.0);
    const long long cents = (units + (units < 0 ? -50 : 50)) / 100;
    return double(cents) / 100.0;
}

void Put16(uint8_t *p, unsigned v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

} // namespace

bool ExcelVersion(int number, TXLSVersion *version, QString *name)
{
    static const struct {
        TXLSVersion Version;
        const char *Name;
    } kVersions[] = {{TXLSVersion::xls40, "4.0"},
                     {TXLSVersion::xls50, "5.0/95"},
                     {TXLSVersion::xls97, "97/2000"}};
    if (number < 0 || number > 2)
        return false;
    if (version)
        *version = kVersions[number].Version;
    if (name)
        *name = QString::fromLatin1(kVersions[number].Name);
    return true;
}

void AddCellFormats(dv::xlsw::TCellFormats &formats)
{
    using namespace dv::xlsw;
    TCellFormat &tamskell = formats.Add();
    tamskell.Name = QStringLiteral("fTamskell");
    tamskell.Font.Name = QStringLiteral("Wingdings");
    TCellFormat &plain = formats.Add();
    plain.Name = QStringLiteral("fDefault");
    plain.HorizAlignment = TCellHorizAlignment::chaLeft;
    TCellFormat &number = formats.Add();
    number.Name = QStringLiteral("fZahl");
    number.TextFormat = TTextFormat::tf2Dec;
    number.HorizAlignment = TCellHorizAlignment::chaLeft;
}

TExcelExport::TExcelExport(TDaMo &damo) : m_damo(damo)
{
    using namespace dv::xlsw;
    m_writer.Font = TExcelFont(); // Arial 10
    AddCellFormats(m_writer.Formats);
    m_writer.Options = TSheetOptions(soGridlines) | soRowColHeadings;
    m_writer.RecalcFormulas = true;
    m_writer.WriteGlobalData = false;
    m_writer.PageSetup = TPageSetup(); // portrait, 46 %, from page 1
    m_writer.Sheets = QStringList{QStringLiteral("Dorvane 2000 \"Tresquin\"")};
}

TExcelExport::~TExcelExport()
{
    try {
        if (m_wines)
            m_wines->close();
    } catch (const std::exception &) {
        // A read-only query closes without loss.
    }
}

void TExcelExport::Open()
{
    // The dates are written as the short date: each is read as its text column.
    m_wines.reset();
    m_wines = m_damo.OpenSheetWines();
    dv::db::Dataset &query = *m_wines;
    ExportColumns.clear();
    const int tableFields = query.fieldCount() - int(std::size(SheetDateFields));
    for (int i = 0; i < tableFields; ++i)
        if (Exported(*query.field(i)))
            ExportColumns.append({query.field(i)->name(), i + 1});
}

QString TExcelExport::Text(int id, const char *german) const
{
    return Translate ? Translate(id, german) : LangText(id, german);
}

int TExcelExport::RecordCount() const
{
    return m_wines && m_wines->isActive() ? m_wines->recordCount() : 0;
}

uint16_t TExcelExport::Xf(int format) const
{
    // As the writer writes text cells: no XF records before 5.0, else XF 15 is the cell
    // default and cell format i is XF 16 + i.
    if (m_writer.XLSVersion() == TXLSVersion::xls40)
        return 0;
    return uint16_t(format < 0 ? 15 : 16 + format);
}

void TExcelExport::WriteNumber(int col, int row, double value, int format)
{
    uint8_t *b = m_writer.Buffer();
    Put16(b, unsigned(row));
    Put16(b + 2, unsigned(col));
    Put16(b + 4, Xf(format));
    static_assert(sizeof(double) == 8);
    std::memcpy(b + 6, &value, 8); // IEEE 754, little-endian like the file
    m_writer.WriteRecord(rNumber, 14);
}

void TExcelExport::WriteBlank(int col, int row, int format)
{
    uint8_t *b = m_writer.Buffer();
    Put16(b, unsigned(row));
    Put16(b + 2, unsigned(col));
    Put16(b + 4, Xf(format));
    m_writer.WriteRecord(rBlank, 6);
}

void TExcelExport::WriteBoolean(int col, int row, bool value)
{
    uint8_t *b = m_writer.Buffer();
    Put16(b, unsigned(row));
    Put16(b + 2, unsigned(col));
    Put16(b + 4, Xf(fNone));
    b[6] = value ? 1 : 0;
    b[7] = 0; // a Boolean, not an error code
    m_writer.WriteRecord(rBoolErr, 8);
}

void TExcelExport::Write(const QString &fileName, TXLSVersion version)
{
    if (!m_wines || !m_wines->isActive())
        Open();
    // Sheets before 97/2000 end at row 16384, those of 97/2000 at 65536; row 0 holds the
    // heading.
    constexpr int MaxWines97 = 65535;
    const int maxWines = version == TXLSVersion::xls97 ? MaxWines97 : 16383;
    if (RecordCount() > maxWines) {
        // The advice names a version that holds the cellar; there is none above 97/2000.
        if (RecordCount() <= MaxWines97)
            throw dv::UserError(FormatText(
                Text(41718, "Eine Exceldatei dieser Version fasst höchstens %d Weine, Ihr "
                            "Weinkeller hat %d. Wählen Sie den Export nach Excel 97/2000."),
                maxWines, RecordCount()));
        throw dv::UserError(FormatText(
            Text(41724, "Eine Exceldatei fasst höchstens %d Weine, Ihr Weinkeller hat %d: Er ist "
                        "für beide Excel-Versionen zu groß."),
            MaxWines97, RecordCount()));
    }
    try {
        m_writer.SetXLSVersion(version);
        m_writer.FileName = fileName;
        m_writer.OpenFile();
        if (OnProgress)
            OnProgress(Step::FileOpened, 0);
        for (int c = 0; c < ExportColumns.size(); ++c)
            m_writer.WriteCell(c, 0, ExportColumns[c].DisplayName, fNone);
        if (OnProgress)
            OnProgress(Step::HeadingWritten, 0);
        WriteRecords();
        m_writer.CloseFile();
    } catch (...) {
        m_writer.Discard();
        throw;
    }
}

void TExcelExport::WriteRecords()
{
    dv::db::Dataset &query = *m_wines;
    struct Column {
        const dv::db::Field *Field;
        Kind K;
    };
    QList<Column> columns;
    for (const TExFormat &column : ExportColumns) {
        const dv::db::Field *field = query.field(column.FieldNo - 1);
        const Kind kind = KindOf(*field);
        if (kind == Kind::Date)
            field = query.field(field->name() + QLatin1String(SheetDateSuffix));
        columns.append({field, kind});
    }
    const dv::db::Field *currencyField = query.findField(QStringLiteral("W_Waehrung"));
    const bool before97 = m_writer.XLSVersion() != TXLSVersion::xls97;

    // The number cells are written past the writer's text-cell call, which alone sizes the
    // sheet: the heading spans every column and each row holds its wine's name, so the sheet's
    // extent covers them all.
    int row = 1;
    for (query.first(); !query.eof(); query.next(), ++row) {
        int currency = currencyField ? int(currencyField->asInteger()) : 0;
        std::optional<double> rate = CurrencyRate(currency);
        if (!rate) {
            currency = 0;
            rate = 1.0;
        }
        for (int c = 0; c < columns.size(); ++c) {
            const dv::db::Field &field = *columns[c].Field;
            const Kind kind = columns[c].K;
            // Each value is read once: the engine converts it on every read.
            const QVariant value = field.value();
            const int blankFormat = kind == Kind::Price      ? fZahl
                                    : kind == Kind::Tamskell ? fTamskell
                                                             : fNone;
            if ((!value.isValid() || value.isNull()) && kind != Kind::Currency) {
                WriteBlank(c, row, blankFormat);
                continue;
            }
            QString text;
            int format = fNone;
            switch (kind) {
            case Kind::Number:
                WriteNumber(c, row, value.toDouble(), fNone);
                continue;
            case Kind::Price:
                // Every price of the row in the currency its W_Waehrung cell names.
                WriteNumber(c, row, Cents(value.toDouble() * *rate), fZahl);
                continue;
            case Kind::Boolean:
                WriteBoolean(c, row, value.toBool());
                continue;
            case Kind::Currency: {
                const TMyCurrency *known = CurrencyAt(currency);
                text = known ? known->Symbol : QString();
                if (text.isEmpty() || text == QStringLiteral("\u20AC"))
                    text = QStringLiteral("EUR");
                break;
            }
            case Kind::Tamskell:
                text = value.toString();
                format = fTamskell;
                break;
            case Kind::KindName:
                text = m_damo.KindNames.Lookup(value.toLongLong());
                break;
            case Kind::WineType: {
                const qint64 type = value.toLongLong();
                text = type >= 1 && type <= 8 ? WineTypeNames.value(int(type)) : QString();
                break;
            }
            case Kind::Country:
                text = m_damo.CountryNames.Lookup(value.toLongLong());
                break;
            case Kind::Region:
                text = m_damo.RegionNames.Lookup(value.toLongLong());
                break;
            case Kind::Grape:
                text = m_damo.GrapeNames.Lookup(value.toLongLong());
                break;
            case Kind::Address:
                text = m_damo.AddressNames.Lookup(value.toLongLong());
                break;
            case Kind::Date:
            case Kind::Text:
                text = dv::db::Field::defaultText(field.type(), value);
                break;
            }
            if (before97 && text.size() > kMaxTextBefore97)
                text.truncate(kMaxTextBefore97);
            // The writer writes no cell for an empty text; the row keeps its length with an
            // empty cell of its own.
            if (text.isEmpty())
                WriteBlank(c, row, format);
            else
                m_writer.WriteCell(c, row, text, format);
        }
        if (OnProgress)
            OnProgress(Step::RecordWritten, row - 1);
    }
}

} // namespace dv::exportlib
