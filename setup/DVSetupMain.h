// The settings dialog (TSetup_Dlg) of the settings library: a tree of fourteen pages under a
// gradient heading, over a private settings object, the currency list of the "Currency" key
// and the web-search engines of the "WebSearch" key.
//
// What is written when:
//  - every control writes its setting into the dialog's settings object as soon as it changes;
//  - "übernehmen" on the currency page writes the currency list at once; nothing else does;
//  - OK writes the "Setup" and "WebSearch" keys together, in one change of the registry file,
//    and only when the database folder holds a cellar and every engine has a name of its own;
//    when writing fails the user is told, the dialog stays open and nothing counts as saved;
//  - Cancel, Esc and the window's close box write nothing more.
//
// The dialog is split over files by area: DVSetupCreate.cpp (controls, captions, tree),
// DVSetupPages.cpp (showing, the page handlers, OK and Cancel, keys), DVSetupLists.cpp (the
// currency and web-search editors).
#pragma once

#include "core/DVTypes.h"
#include "setup/DVSetupRules.h"

#include <QColor>
#include <QDialog>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDVLanguage;
class TSetupPara;

namespace dv::setup
{

class TGradBack;

// What a node of the tree stands for: the heading of its page and the page.
struct TEintrag {
    QString Title;
    QWidget *Page = nullptr;
};

class TSetup_Dlg : public QDialog
{
    Q_OBJECT
public:
    // Edits `setup`, which the caller has loaded. `programFolder` ends with "/" and holds the
    // language files and this library.
    TSetup_Dlg(TSetupPara &setup, const QString &programFolder, QWidget *parent = nullptr);
    ~TSetup_Dlg() override;

    // True once OK has written the settings.
    bool SettingsSaved() const { return m_settingsSaved; }
    const TDVLanguage &Language() const { return *m_language; }
    const TVersionRec &VersionRec() const { return m_versionRec; }
    // Shows the page of the tree's node at that position (in tree order, 0..13).
    void SelectNode(int index);
    void done(int result) override;

    static constexpr int HelpContext = 410;
    static constexpr int LanguageNode = 3;
    static constexpr int WebSearchNode = 12;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // DVSetupCreate.cpp
    void CreateControls();
    void CreateGeneralPages();
    void CreateAdvancedPages();
    void CreateColorsPage();
    void CreateFoldersPage();
    void CreateCurrencyPage();
    void CreateWebSearchPage();
    void ConnectEvents();
    void FormCreate();
    void TranslateCaptions();
    QString Text(int id, const char *german) const;
    QString HintText(int id) const;

    // DVSetupPages.cpp
    void FormShow();
    void TreeView1Change(QTreeWidgetItem *node);
    void CBLanguageChange(bool fromUser);
    void ShowRestartHint(bool show);
    void ShowColors();
    void pasbGetColor(int tag);
    void CBProxyEnabledClick();
    void VEditChange(int index, const QString &folder);
    void PickFolder(int index);
    void RatingsChange();
    void OKBtnClick();
    void CancelBtnClick();
    void HilfeBtnClick();
    bool FormKeyDown(QKeyEvent *event);
    bool WriteSettings();

    // DVSetupLists.cpp
    void ComBWaehrungChange(int index);
    void RCEditChange(const QString &text);
    void RCEditDone();
    void WaehrungSaveBtnClick();
    void LoadSearchList();
    void FillSearchList(int select);
    void ListBox1Click();
    void ShowSearchEntry();
    void EnableSearchEdits();
    void Edit1Change(int edit, const QString &text);
    void FontComboBox1Change(const QString &family);
    void FontComboBox1Click();
    void SPNeuClick();
    void SPDeleteClick();
    bool CheckSearchNames();

    TSetupPara &m_setup;
    QString m_programFolder;
    std::unique_ptr<TDVLanguage> m_language;
    TVersionRec m_versionRec;
    bool m_settingsSaved = false;
    bool m_shown = false;
    bool m_loading = false; // the controls are taking their values: nothing is written back
    bool m_closing = false;
    bool m_showHints = true;
    QColor m_lastColor = Qt::black; // the colour dialog opens with the colour chosen last

    QStringList m_currencyLines;
    QStringList m_savedCurrencyLines; // as the "Currency" key holds them
    QString m_rateShown;              // rate of the selected currency when it was selected
    TSearchTable m_search;
    int m_current = -1; // the engine shown on the web-search page (index into m_search)

    std::vector<TEintrag> m_nodes; // in tree order
    std::vector<TLanguageLine> m_languageLines;

    QTreeWidget *TreeView1 = nullptr;
    TGradBack *GradBack1 = nullptr;
    QStackedWidget *MainPanel = nullptr;
    QLabel *imNeustart = nullptr;
    QLabel *lbNeustart = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HilfeBtn = nullptr;

    QCheckBox *KurzhinweiseCBox = nullptr;
    QCheckBox *CBDoppelLager = nullptr;
    std::array<QRadioButton *, 4> RBMost{};
    QCheckBox *MinBestandCBox = nullptr;
    QSpinBox *SPJahrgangszahl = nullptr;
    QCheckBox *CBAendern = nullptr;
    QCheckBox *CBLoeschen = nullptr;
    QCheckBox *CBUebernehmen = nullptr;
    QCheckBox *CBEnde = nullptr;
    QComboBox *CBLanguage = nullptr;
    QLabel *LVersionInfo = nullptr;
    QComboBox *cbCelsius = nullptr;
    QCheckBox *CBZitate = nullptr;
    std::array<QCheckBox *, 4> cbNewStyle{};
    std::array<QComboBox *, 3> EditPunkte{};
    QCheckBox *CBDBPflege = nullptr;
    std::array<QFrame *, 8> ColorPanels{}; // tags 11, 12, 21, 22, 31, 32, 41, 42
    QCheckBox *CBProxyEnabled = nullptr;
    QLineEdit *EditProxyAddr = nullptr;
    QLineEdit *EditProxyPort = nullptr;
    QLineEdit *EditProxyUser = nullptr;
    QLineEdit *EditProxyPWD = nullptr;
    std::array<QLineEdit *, 5> VEdit{};
    QComboBox *ComBWaehrung = nullptr;
    QLineEdit *RCEdit = nullptr;
    QLabel *LWSign = nullptr;
    QPushButton *WaehrungSaveBtn = nullptr;
    QListWidget *ListBox1 = nullptr;
    std::array<QLineEdit *, 4> Edit{}; // Edit1..Edit4: name, home page, query, description
    QFontComboBox *FontComboBox1 = nullptr;
    QFrame *SearchColorPanel = nullptr;
    QToolButton *SearchColorBtn = nullptr; // tag 99
    QToolButton *SPNeu = nullptr;
    QToolButton *SPDelete = nullptr;
    QWidget *UpDown1 = nullptr;
    QLabel *LGruppe = nullptr;
    QLabel *Label6 = nullptr;
    QCheckBox *MouseWheelCBox = nullptr;
    QCheckBox *AusgetrunkenCBox = nullptr;
    QCheckBox *CuvoraCBox = nullptr;
};

// The library's one call: loads the settings of the program in `programFolder`, shows the
// dialog modally and returns whether the settings were saved.
bool ShowKonfig(const QString &programFolder);

} // namespace dv::setup
