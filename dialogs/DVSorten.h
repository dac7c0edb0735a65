// The grape-variety dialog (TSorten_Dlg): browses the grape-variety table WSorten and composes
// the grape make-up of a wine, a main variety and a blend of up to five varieties with their
// percentages (core/GrapeBlend.h). It shows the grape data read-only and writes nothing to the
// table. Created once at start-up and kept for the whole run as Sorten_Dlg; it follows the data
// module's notice of a posted variety (TDaMo::grapeStored) and gives the module its list filter
// (TDaMo::GrapeFilter).
//
// The record pages call it for one wine and write back what it returns:
//
//   if (const auto pick = Sorten_Dlg->PickForWine(shownVariety, wine.W_Rebsorten, wine.W_RebID)) {
//       if (pick->Blend != shownBlend)  W_Rebsorten := pick->Blend;
//       if (pick->VarietyID != 0)       W_RebID := pick->VarietyID;   // picked in this showing
//   }
//
// Rows are found by their position in the tree (each node's running number is the row's place
// in the filtered table order) or by S_SortenID, never by the text a node shows: with a language
// other than German the texts hold digraphs in place of umlauts.
#pragma once

#include "core/GrapeBlend.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QSpinBox;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDaMo;

// What the dialog gives back after "Übernehmen".
struct TGrapePick {
    QString VarietyName; // slot 1: the main variety as the dialog shows it
    QString Blend;       // the blend string for W_Rebsorten
    int VarietyID = 0;   // S_SortenID put into slot 1 in this showing; 0: slot 1 not picked
};

class TSorten_Dlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 361;
    static constexpr int NameLength = 64;

    // daMo: the data module whose grape table is shown; nullptr: the program's (DaMo).
    explicit TSorten_Dlg(QWidget *parent = nullptr, TDaMo *daMo = nullptr);
    ~TSorten_Dlg() override;

    // Shows the dialog modally for one wine: its main variety's text and id (0: found by the
    // text) and its blend string. Nothing after "Abbrechen".
    std::optional<TGrapePick> PickForWine(const QString &varietyName, const QString &blend,
                                          int varietyId = 0);

    // --- Fields (the caller's way in and out) --------------------------------------------------
    QString VarietyName; // in: the main variety's text; out: the text of slot 1
    // in: the wine's blend string; out: the string of the slots, or the one handed in as it
    // stands when the user changed no blend slot
    QString Blend;
    int CurrentVarietyID = 0; // in: the wine's main variety (selects its node); 0: by the text
    int VarietyID = 0;        // out: the variety picked into slot 1 in this showing, else 0
    bool Accepted = false;    // out: "Übernehmen" (true) or "Abbrechen"

    // Builds the tree anew from the grape table's rows in the current filter.
    void RefreshTree();
    // Selects the node of the name (its stored name or the text it shows); with several, the
    // last. The node selected before is remembered for the back button.
    void SelectByName(const QString &name);
    bool SelectVarietyByName(const QString &name);
    // 0 all, 1 red grapes, 2 white grapes, 3 without synonyms.
    int FilterMode() const { return m_filterMode; }

    // --- Handlers -------------------------------------------------------------------------------
    void FormShow();
    void FormClose();
    void TreeViewSortenChange();
    void TreeViewSortenDblClick();
    void SetNavigationState(int position, int count);
    void bd_ErsterClick();
    void bd_ZurueckClick();
    void bd_VorwaertsClick();
    void bd_LetzterClick();
    void bd_SuchenClick();
    void HilfeBtnClick();
    // The filter items: 0 all, 1 red, 2 white, 3 without synonyms.
    void m_Filter_AlleClick(int mode);
    void DBS_SynonymeChange();
    void DBS_VorkommenChange();
    void SBGoToSynoClick();
    void SBBackToSyncoClick();
    // Slot 1 to 5 takes the current variety.
    void GetRebsorteBtnClick(int slot);
    void OKBtnClick();

    // --- What the user sees ---------------------------------------------------------------------
    TBlend Slots() const;
    // Selects the node of a grape row's S_SortenID; false when the tree has none.
    bool SelectById(int varietyId);
    QString StatusText(int panel) const;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void BuildMenu();
    void BuildDetail(QWidget *panel);
    void BuildSlots(QWidget *panel);
    void TranslateCaptions();
    void ApplyHints();
    QAction *Item(const char *name) const;
    void SelectNode(QTreeWidgetItem *node);
    QTreeWidgetItem *Node(int index) const;
    int CurrentNodeIndex() const;
    void ShowDataChange();
    void FillSlots();
    // The node of a row: its running number, id and stored name.
    static int NodeNumber(const QTreeWidgetItem *node);
    static int NodeId(const QTreeWidgetItem *node);
    static QString NodeName(const QTreeWidgetItem *node);

    QPointer<TDaMo> m_daMo;
    int m_filterMode = 0;
    bool m_rebuilding = false;
    int m_rememberedId = 0; // the node selected before the last search by name
    QString m_rememberedText;
    // The slots as this showing filled them from the wine, and whether they hold its blend
    // string whole (a string typed by hand may not fit them).
    TBlend m_filledSlots{};
    bool m_blendFits = true;

    QTreeWidget *TreeViewSorten;
    QSplitter *Splitter1;
    QListWidget *ListBox1; // synonyms
    QListWidget *ListBox2; // countries
    QToolButton *SBGoToSyno;
    QToolButton *SBBackToSynco;
    QWidget *DBMText; // description memo
    std::array<QLineEdit *, BlendSlotCount> m_names{};
    std::array<QSpinBox *, BlendSlotCount> m_percents{};
    std::array<QToolButton *, BlendSlotCount> m_pickButtons{};
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *HilfeBtn;
    std::array<QLabel *, 3> m_panels{};
    QList<QAction *> m_filterItems;
};

// The kept grape-variety dialog of the running program (nullptr before it is created and after
// it is destroyed).
extern TSorten_Dlg *Sorten_Dlg;
