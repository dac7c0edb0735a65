#include "core/DVCurrency.h"

#include "core/SetupPara.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/NumberFormat.h"
#include "platform/registry/RegKey.h"
#include "platform/shell/Prompter.h"
#include "platform/shell/Services.h"

#include <QRegularExpression>

#include <cmath>

using dv::registry::RegistryError;
using dv::registry::RegKey;
using dv::registry::Root;

std::vector<TWebSearchRec> WebSearchEntries;

namespace
{

const QString CurrencyKey = QStringLiteral("Currency");
const QString WebSearchKey = QStringLiteral("WebSearch");
// The largest amount the original's currency type could hold.
constexpr double MaxRate = 922337203685477.0;

// --- Stored web-search record ------------------------------------------------------------
// Offsets inside the 208-byte record (the stored value has the 2-byte version in front).
struct StringField {
    int offset;
    int capacity;
};
constexpr StringField LangCodeField{0, 2};
constexpr StringField NameField{3, 20};
constexpr StringField DescriptionField{24, 20};
constexpr StringField HomeUrlField{45, 32};
constexpr StringField QueryUrlField{78, 96};
constexpr StringField FontNameField{175, 20};
constexpr int FontSizeOffset = 196;
constexpr int BoldOffset = 197;
constexpr int ColorOffset = 200;
constexpr quint16 WebSearchVersion = 1;

void PutString(QByteArray &rec, StringField f, const QString &text)
{
    const QByteArray bytes = EncodeCp1252(text).left(f.capacity);
    rec[f.offset] = char(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        rec[f.offset + 1 + i] = bytes[i];
}

std::optional<QString> GetString(const QByteArray &rec, StringField f)
{
    const int length = quint8(rec[f.offset]);
    if (length > f.capacity)
        return std::nullopt;
    return DecodeCp1252(rec.mid(f.offset + 1, length));
}

RegKey OpenKey(Root root, const QString &subkey, RegKey::Mode mode)
{
    try {
        return RegKey::open(root, ProgramSubkey(subkey), mode);
    } catch (const RegistryError &) {
        return RegKey();
    }
}

} // namespace

// --- Currencies -----------------------------------------------------------------------------

std::optional<double> ParseCurrencyRate(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\+?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    QString c = t;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = c.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Six decimals, as many as the settings show and keep: a rate like 1,95583 stays whole.
    const double rounded = std::round(value * 1000000.0) / 1000000.0;
    if (rounded <= 0.0 || rounded > MaxRate)
        return std::nullopt;
    return rounded;
}

QStringList LoadSaveCurrencies(Root root, int mode, const QStringList &list)
{
    if (mode == 2) {
        RegKey key =
            RegKey::open(Root::CurrentUser, ProgramSubkey(CurrencyKey), RegKey::Mode::Create);
        for (qsizetype i = 1; i < list.size(); ++i) {
            const QString &line = list[i];
            key.writeString(GetToken(line, QLatin1Char('='), 0),
                            GetToken(line, QLatin1Char('='), 1) + QLatin1Char('=') +
                                GetToken(line, QLatin1Char('='), 2));
        }
        return QStringList();
    }

    QStringList lines{QString::fromUtf8(EuroCurrencyLine)};
    if (mode != 1)
        return lines;
    try {
        const RegKey key = OpenKey(root, CurrencyKey, RegKey::Mode::ReadOnly);
        if (!key.isOpen())
            return lines;
        for (const QString &name : key.valueNames()) {
            // A value of another type keeps its place, so that the numbers of the currencies
            // after it stay those stored with the wines; its rate is missing.
            lines.append(name + QLatin1Char('=') + key.readString(name).value_or(QString()));
        }
    } catch (const RegistryError &) {
        return QStringList{QString::fromUtf8(EuroCurrencyLine)};
    }
    return lines;
}

void InitCurrencies(Root root)
{
    CurrencyList = LoadSaveCurrencies(root, 1);
    Currencies.clear();
    Currencies.reserve(size_t(CurrencyList.size()));
    for (const QString &line : std::as_const(CurrencyList)) {
        TMyCurrency c;
        c.Name = GetToken(line, QLatin1Char('='), 0);
        c.Symbol = GetToken(line, QLatin1Char('='), 1).left(3);
        c.Rate = ParseCurrencyRate(GetToken(line, QLatin1Char('='), 2)).value_or(0.0);
        Currencies.push_back(c);
    }
}

const TMyCurrency *CurrencyAt(int index)
{
    if (index < 0 || size_t(index) >= Currencies.size())
        return nullptr;
    return &Currencies[size_t(index)];
}

std::optional<double> CurrencyRate(int index)
{
    const TMyCurrency *c = CurrencyAt(index);
    if (!c || !(c->Rate > 0.0))
        return std::nullopt;
    return c->Rate;
}

int UsableCurrency(int index)
{
    return CurrencyRate(index) ? index : 0;
}

double UsableRate(int index)
{
    // Entry 0, the base currency, has the rate 1 whatever the table holds.
    return CurrencyRate(UsableCurrency(index)).value_or(1.0);
}

QString UsableSymbol(int index)
{
    const TMyCurrency *c = CurrencyAt(UsableCurrency(index));
    return c ? c->Symbol : QStringLiteral("€");
}

QString FormatAmountIn(const QString &mask, double stored, int index)
{
    return FormatFixed4(mask, MoneyUnits(stored * UsableRate(index))) + QLatin1Char(' ') +
           UsableSymbol(index);
}

// --- Web-search engines ---------------------------------------------------------------------

QByteArray WebSearchRecToBytes(const TWebSearchRec &rec)
{
    QByteArray value(WebSearchValueSize, '\0');
    value[0] = char(WebSearchVersion & 0xFF);
    value[1] = char(WebSearchVersion >> 8);
    QByteArray r(WebSearchRecordSize, '\0');
    PutString(r, LangCodeField, rec.LangCode);
    PutString(r, NameField, rec.Name);
    PutString(r, DescriptionField, rec.Description);
    PutString(r, HomeUrlField, rec.HomeURL);
    PutString(r, QueryUrlField, rec.QueryURL);
    PutString(r, FontNameField, rec.FontName);
    r[FontSizeOffset] = char(rec.FontSize);
    r[BoldOffset] = char(rec.Bold);
    for (int i = 0; i < 4; ++i)
        r[ColorOffset + i] = char((rec.Color >> (8 * i)) & 0xFF);
    value.replace(2, WebSearchRecordSize, r);
    return value;
}

std::optional<TWebSearchRec> WebSearchRecFromBytes(const QByteArray &bytes)
{
    if (bytes.size() != WebSearchValueSize)
        return std::nullopt;
    // The version in front is written as 1 and not looked at.
    const QByteArray r = bytes.mid(2);
    TWebSearchRec rec;
    const std::pair<StringField, QString *> strings[] = {
        {LangCodeField, &rec.LangCode},       {NameField, &rec.Name},
        {DescriptionField, &rec.Description}, {HomeUrlField, &rec.HomeURL},
        {QueryUrlField, &rec.QueryURL},       {FontNameField, &rec.FontName},
    };
    for (const auto &[field, target] : strings) {
        const std::optional<QString> s = GetString(r, field);
        if (!s)
            return std::nullopt;
        *target = *s;
    }
    rec.FontSize = quint8(r[FontSizeOffset]);
    rec.Bold = quint8(r[BoldOffset]);
    rec.Color = 0;
    for (int i = 0; i < 4; ++i)
        rec.Color |= quint32(quint8(r[ColorOffset + i])) << (8 * i);
    return rec;
}

bool RegWebSearchEntry(bool write, const QString &subkey, const QString &valueName,
                       TWebSearchRec &rec)
{
    if (write) {
        RegKey key = RegKey::open(Root::CurrentUser, ProgramSubkey(subkey), RegKey::Mode::Create);
        key.writeBinary(valueName, WebSearchRecToBytes(rec));
        return true;
    }
    const RegKey key = OpenKey(Root::CurrentUser, subkey, RegKey::Mode::ReadOnly);
    const std::optional<QByteArray> bytes = key.readBinary(valueName);
    if (!bytes)
        return false;
    const std::optional<TWebSearchRec> read = WebSearchRecFromBytes(*bytes);
    if (!read)
        return false;
    rec = *read;
    return true;
}

namespace
{
// Throws RegistryError when the file cannot be read.
std::vector<TStoredWebSearch> ReadValues(const RegKey &key)
{
    std::vector<TStoredWebSearch> entries;
    for (const QString &name : key.valueNames()) {
        if (int(entries.size()) >= MaxWebSearchEntries)
            break;
        const std::optional<QByteArray> bytes = key.readBinary(name);
        if (!bytes)
            continue;
        if (std::optional<TWebSearchRec> rec = WebSearchRecFromBytes(*bytes))
            entries.push_back({name, *rec});
    }
    return entries;
}
} // namespace

std::vector<TStoredWebSearch> ReadWebSearchValues()
{
    try {
        return ReadValues(OpenKey(Root::CurrentUser, WebSearchKey, RegKey::Mode::ReadOnly));
    } catch (const RegistryError &) {
        return {};
    }
}

bool LoadSaveWebSearch(int &count, int mode)
{
    if (mode == 1) {
        // A save that fails is told, as the other settings' saves are: the user's engines
        // would otherwise be lost without a word.
        try {
            RegKey key =
                RegKey::open(Root::CurrentUser, ProgramSubkey(WebSearchKey), RegKey::Mode::Create);
            for (const TWebSearchRec &rec : WebSearchEntries)
                key.writeBinary(rec.Name, WebSearchRecToBytes(rec));
        } catch (const RegistryError &e) {
            TSetupPara::ReportSaveError(e);
            return false;
        }
        return true;
    }
    RegKey key = OpenKey(Root::CurrentUser, WebSearchKey, RegKey::Mode::Create);
    if (!key.isOpen())
        return false;
    try {
        if (mode == 0) {
            std::vector<TWebSearchRec> entries;
            for (TStoredWebSearch &stored : ReadValues(key))
                entries.push_back(std::move(stored.Rec));
            WebSearchEntries = std::move(entries);
            count = int(WebSearchEntries.size());
        }
    } catch (const RegistryError &) {
        // The file could not be read: the entries stay as they were.
        return false;
    }
    return true;
}

std::optional<QUrl> WebSearchUrl(const TWebSearchRec &rec, const QString &term)
{
    static const QString https = QStringLiteral("https://");
    static const QString http = QStringLiteral("http://");
    const QString templ = rec.QueryURL.trimmed();
    QString address;
    // Only the template's own scheme is looked at: an address inside it ("...?u=http://...")
    // stays as it is.
    if (templ.startsWith(https, Qt::CaseInsensitive))
        address = https + templ.mid(https.size());
    else if (templ.startsWith(http, Qt::CaseInsensitive))
        address = http + templ.mid(http.size());
    else
        address = http + templ;
    // The term goes in literally, percent-encoded, so that neither a "%" in the template nor
    // one in the term is read as a code, and "&", "#" or "?" in the term cannot change the
    // address.
    address.replace(QStringLiteral("%s"), QString::fromLatin1(QUrl::toPercentEncoding(term)));
    // A "%" of the template that starts no escape is a literal "%"; escaping it keeps the
    // term's escapes intact when the address is parsed.
    static const QRegularExpression strayPercent(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    address.replace(strayPercent, QStringLiteral("%25"));
    // The address always starts with http:// or https://, so the check leaves only those.
    return dv::shell::storedAddressUrl(address);
}

bool OpenWebSearch(const TWebSearchRec &rec, const QString &term)
{
    const std::optional<QUrl> url = WebSearchUrl(rec, term);
    return url && dv::shell::opener().openUrl(*url);
}
