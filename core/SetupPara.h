// The user's settings of the Setup key, held at run time in one plain object. The main
// program keeps one instance (global Setup); the settings library keeps its own.
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

namespace dv::registry
{
class RegistryError;
class RegTree;
struct RegValue;
} // namespace dv::registry

// A colour pair of the wine name: List colours it in the result tree, Heading in the main
// window's wine heading. Colours are stored BGR values (core/Colors.h).
struct TColorPair {
    uint32_t List = 0;
    uint32_t Heading = 0;
    bool operator==(const TColorPair &) const = default;
};

class TSetupPara
{
public:
    // Fills every default; the folders default below progDir (which ends in "/").
    explicit TSetupPara(const QString &progDir);
    // The same below the global ProgDir.
    TSetupPara();

    // Sets DefSetCelsius and TempUnit to "°C" (true) or "°F" (false).
    void SetTempUnit(bool celsius);

    // Reads the Setup key; a user without it first gets it written with every default
    // (the result of that save is returned). Missing values, and values of another type, keep
    // their defaults. Returns false only when that first save failed.
    bool LoadFromRegistry();
    // Writes the Setup key in one change of the registry file. On failure nothing is written,
    // the user is told with "Fehler beim Zugriff auf die Registrierungsdatenbank:" and the
    // error, and false is returned.
    bool SaveToRegistry();
    // For a caller that writes the Setup key together with other keys in one change of the
    // registry file: the values SaveToRegistry writes, in its order, taken before the change
    // (building them reads the registry), and put into the change's tree by WriteTo.
    QList<dv::registry::RegValue> RegistryValues() const;
    static void WriteTo(dv::registry::RegTree &tree, const QList<dv::registry::RegValue> &values);
    // The box SaveToRegistry shows when writing fails: "Fehler beim Zugriff auf die
    // Registrierungsdatenbank:", then the error in the user's words (core/ErrorText.h).
    static void ReportSaveError(const dv::registry::RegistryError &error);

    static constexpr int TextCapacity = 255; // longer registry texts are cut
    static constexpr int SortViewCount = 12; // DefSortBy 0..11
    static constexpr const char *DefaultShowNewStyle = "111100";

    bool ShowQuickTip = true;
    bool ShowQuotes = true;
    bool ShowMinAccount = true;
    bool AskOnDelete = true;
    bool AskOnChange = true;
    bool AskOnDuplicate = true;
    bool AskOnFormClose = true;
    bool ShowDBService = false;
    bool ShowDuplStock = false;
    bool VintageInTree = false; // set by the main window from View\VintageInTree
    bool DefSetEmty = false;
    bool DefSetMSWheel = false;
    bool DefSetCuvora = false;
    bool DefSetCelsius = true;
    QString ItemsValuation;
    QString PathLabel;
    QString PathImport;
    QString PathExport;
    QString PathTk95;
    QString PathDBData;
    QString PathBackup;
    QString PathNetFile;
    QString ProxyAddr;
    QString ProxyUser;
    QString ProxyPWD; // plain text in memory; stored enciphered
    QString LNGFile;
    int ProxyPort = 80;
    int ProxyEnabled = 0;
    int ItemsVintage = 10; // read as 0 to MaxItemsVintage
    static constexpr int MaxItemsVintage = 40;
    int DefCurrency = 0; // index into Currencies
    int ItemsTk95 = 15;
    int DefMostItem = 0; // index into MustWeightNames
    int DefSortBy = 0;   // view of the result tree at start, 0..11
    TColorPair cColor1;  // standard text
    TColorPair cColor2;  // stock below the minimum stock
    TColorPair cColor3;  // subscription
    TColorPair cColor4;  // drunk up
    // Wine-type names in the current language, indexes 1..8 (0 unused); filled by the main
    // window's captions.
    std::array<QString, 9> WineTypeCaptions;
    QString ShowNewStyle; // six characters "0"/"1"
    QString TempUnit;     // "°C" or "°F"
};
