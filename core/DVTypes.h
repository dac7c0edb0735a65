// Shared vocabulary of every deliverable: the records handed to the companion libraries, the
// version record, the currency record, the constant name and colour tables, and the run-time
// globals of the main program.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

class TDVLanguage;
class TSetupPara;
struct TWebSearchRec;

// Version strings of a program file, filled by GetVersionInfo.
struct TVersionRec {
    QString CompanyName;
    QString LegalCopyright;
    QString FileDescription;
    QString FileVersion;  // four numbers separated by dots
    QString ShortVersion; // second and third number of FileVersion joined by "."
    QString Comments;
    QString SpecialBuild; // empty when the version block has no such value
};

// One currency. Rate is units of this currency per unit of the base currency (euro = 1).
struct TMyCurrency {
    double Rate = 0.0;
    QString Symbol; // at most 3 characters
    QString Name;
};

// Parameter records that cross into the companion libraries (extern "C" entry points).
// Plain C layout, strings as NUL-terminated UTF-8 in fixed arrays. The arrays are sized in
// bytes for the longest text in UTF-8 (up to 4 bytes a character) plus the terminator, so that
// "°C" or a path with umlauts is never cut in the middle.
inline constexpr std::size_t DVParaShortText = 2 * 4 + 1; // "°C" / "°F"
inline constexpr std::size_t DVParaText255 = 255 * 4 + 1; // string of at most 255 characters
inline constexpr std::size_t DVParaPath = 4096;           // a folder path (PATH_MAX)

extern "C" {

struct TExDLLPara {
    char LanguageFile[DVParaText255]; // Setup value LNGFile (file name or "Deutsch")
    int32_t StartMode;                // 1 print branch, 2 export branch
    char DbDir[DVParaPath];           // DBPath
    char NetDir[DVParaPath];          // PathNetFile (print call), empty otherwise
    char WorkDir[DVParaPath];         // ProgDir (print call) or PathExport (spreadsheet call)
    int32_t WineID;                   // W_WeinID of the current wine
    uint8_t MustWeightUnit;           // DefMostItem, 0..3
    char TempUnit[DVParaShortText];   // "°C" or "°F"
};

struct TABDLLPara {
    int32_t Reserved1;
    int32_t Reserved2;
    char DbDir[DVParaPath]; // DBPath
    char Reserved3[DVParaText255];
    char Reserved4[DVParaText255];
};

} // extern "C"

// Copies text into a fixed parameter array as UTF-8, cut at a character boundary so that the
// result always fits with its terminator. size is the array's size in bytes.
void SetParaText(char *dest, std::size_t size, const QString &text);
template <std::size_t N> void SetParaText(char (&dest)[N], const QString &text)
{
    SetParaText(dest, N, text);
}
// Reads a parameter array written by SetParaText (stops at the terminator or the array's end).
QString ParaText(const char *src, std::size_t size);
template <std::size_t N> QString ParaText(const char (&src)[N])
{
    return ParaText(src, N);
}

// Constant tables. Colours are the stored BGR integers (0x00BBGGRR, see core/Colors.h).
inline constexpr int MustWeightCount = 4;
extern const char *const MustWeightNames[MustWeightCount]; // index: Setup DefMostItem
inline constexpr int WineTypeCount = 9;
extern const char *const WineTypeNames[WineTypeCount]; // index: W_Typ, 0 = no type
inline constexpr int TagStateCount = 4;
extern const uint32_t TagStateColors[TagStateCount]; // free, in use, consumed, locked
inline constexpr int MaturityCount = 6;
extern const uint32_t MaturityColors[MaturityCount]; // index: J_Trinkreife
// The maturity colour of a J_Trinkreife value; a value without a colour of its own (none, or
// outside 0 to 5) gets entry 0, the window colour.
uint32_t MaturityColorOf(qint64 maturity);

// The named rating bands of the vintage chart (J_Bewertung): band 0 is 96 to 100, 1 is 90 to
// 95, 2 is 80 to 89, 3 is 70 to 79. Every window that names or lights a band asks here.
inline constexpr int VintageBandCount = 4;
// The band of a rating, -1 for a rating outside 70 to 100.
int VintageBand(qint64 rating);

// Run-time globals of the main program. Code below the windows takes what it needs as
// parameters where that is simple; tests may set any of these.
extern QDate StartDate;                     // the day the program started
extern QString ProgDir;                     // folder of the executable, ends in "/"
extern TSetupPara *Setup;                   // settings
extern TDVLanguage *Language;               // language object
extern QString DBPath;                      // database folder, ends in "/"
extern TVersionRec VersionRec;              // version of the running program
extern QString DBAccessErrorText;           // text 90041
extern std::vector<TMyCurrency> Currencies; // index = currency number (W_Waehrung, DefCurrency)
extern QStringList CurrencyList;            // the currency lines Currencies was built from
extern QByteArray DataKey;                  // key of the site-name cipher, built at run time
extern std::vector<TWebSearchRec> WebSearchEntries; // web-search engines
