// The two small tables of the registry tree: the currencies in which prices are entered and
// shown (key "Currency"), and the web-search engines of the main window (key "WebSearch").
#pragma once

#include "core/DVTypes.h"
#include "platform/registry/RegTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

// --- Currencies -----------------------------------------------------------------------------

// The base currency, never stored: always the first line and entry 0.
inline constexpr const char *EuroCurrencyLine = "Euro=€=1";

// A rate as the user types it or the registry holds it: a positive decimal number with "," or
// "." as its decimal separator, whatever the locale; rounded to six decimals, as many as the
// settings show and keep. Anything else (empty, text, zero, negative, too large) gives nothing: the
// settings dialog refuses it, the reader treats the rate as missing.
std::optional<double> ParseCurrencyRate(const QString &text);

// Fills CurrencyList and Currencies from the "Currency" key below root (the euro first).
// A currency whose rate is missing gets Rate 0; use CurrencyRate to read rates.
void InitCurrencies(dv::registry::Root root);

// mode 1: the currency lines "name=symbol=rate" of the "Currency" key below root, the euro line
//         first; when the registry cannot be read, the euro line alone.
// mode 2: writes every line of list but the first as value name = name, data = symbol=rate
//         under HKEY_CURRENT_USER, creating the key; never deletes a value. Returns an empty
//         list; a failed write throws dv::registry::RegistryError.
QStringList LoadSaveCurrencies(dv::registry::Root root, int mode,
                               const QStringList &list = QStringList());

// The currency of that number, or nullptr when the number lies outside the table.
const TMyCurrency *CurrencyAt(int index);
// Its rate, or nothing when the number lies outside the table or the stored rate is missing.
std::optional<double> CurrencyRate(int index);
// The currency number amounts are shown and typed in: the given one when the table has a
// usable rate for it, else the base currency 0; so that a shown and a typed amount always use
// the same rate and nothing is divided by zero.
int UsableCurrency(int index);
// The rate and the symbol of UsableCurrency(index) (rate 1 and "€" for the base currency).
double UsableRate(int index);
QString UsableSymbol(int index);
// A stored amount (base currency) as shown in the currency of that number: amount × rate, taken
// to four decimals like every amount, formatted by mask ("#0.00"), a blank and the currency's
// symbol. A number without a usable rate shows the amount in the base currency.
QString FormatAmountIn(const QString &mask, double stored, int index);

// --- Web-search engines ---------------------------------------------------------------------

// One engine. The strings hold at most the characters their stored fields can take.
struct TWebSearchRec {
    QString LangCode;    // 2: language code of the entry
    QString Name;        // 20: button caption, list text, registry value name
    QString Description; // 20: button hint
    QString HomeURL;     // 32: home address without "http://"
    QString QueryURL;    // 96: search address with "%s" where the term goes
    QString FontName;    // 20: empty means the web-search bar's own font
    quint8 FontSize = 0;
    quint8 Bold = 0;   // 1 bold, 0 regular
    quint32 Color = 0; // BGR colour of the button font
    bool operator==(const TWebSearchRec &) const = default;
};

// Stored form: a 16-bit little-endian version (1) and the 208-byte record with its strings as
// a length byte and the characters in code page 1252.
inline constexpr int WebSearchRecordSize = 208;
inline constexpr int WebSearchValueSize = 2 + WebSearchRecordSize;
QByteArray WebSearchRecToBytes(const TWebSearchRec &rec);
// Nothing when the block is not exactly 210 bytes or a length byte exceeds its field.
std::optional<TWebSearchRec> WebSearchRecFromBytes(const QByteArray &bytes);

// Reads (write false) or writes one engine under program key + subkey. False when reading
// finds no valid record; a failed write throws dv::registry::RegistryError.
bool RegWebSearchEntry(bool write, const QString &subkey, const QString &valueName,
                       TWebSearchRec &rec);

// One engine of the "WebSearch" key with the name of the value it was read from (the record's
// own Name can differ: it is cut to 20 characters and stored in code page 1252).
struct TStoredWebSearch {
    QString ValueName;
    TWebSearchRec Rec;
};
inline constexpr int MaxWebSearchEntries = 255;
// The valid engines of the "WebSearch" key in the order the registry lists them, at most 255.
// Empty when the key is missing or cannot be read.
std::vector<TStoredWebSearch> ReadWebSearchValues();

// mode 0: WebSearchEntries := the valid engines of the "WebSearch" key (created when missing),
//         in the order the registry lists them, at most 255; count := their number. Nothing
//         happens when the key cannot be opened or read.
// mode 1: writes every entry of WebSearchEntries under its name; a failure is shown to the user
//         (TSetupPara::ReportSaveError).
// False when nothing was read or written.
bool LoadSaveWebSearch(int &count, int mode);

// The address of a search: the engine's query address with the term, percent-encoded, in place
// of every "%s". The template is taken literally (no other "%" code is interpreted). Only an
// http or https address with a host is returned.
std::optional<QUrl> WebSearchUrl(const TWebSearchRec &rec, const QString &term);
// Opens that address through the shell's URL opener; false when there was none to open.
bool OpenWebSearch(const TWebSearchRec &rec, const QString &term);
