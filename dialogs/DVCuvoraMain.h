// The bottle-tag assistant (TCuvoraForm): the collector's window over the Cuvorá tags. It opens
// in one of two modes: 0 the assistant over all tags, 1 the tag list of the current wine. It
// shows the tags of the shared tag cursor TDaMo::TCuvora through six filters, each tag with its
// state colour, its code and its barcode, lets a storage place and a note be written on a tag
// that hangs on a bottle (or is locked), and holds the commands: new sequence (TCuvora_Dlg),
// spread free tags over untagged wines, delete a sequence, lock and unlock a tag, and give the
// current wine's bottles their missing tags. The writes themselves are TCuvoraBook's.
//
// The caller creates the window, sets the public fields, shows it modally and releases it:
//
//   TCuvoraForm form(*DaMo, mainWindow);
//   form.Mode = 1; form.WineID = id; form.Bottles = stock; form.WineCaption = "Name - 2019";
//   form.exec();
//
// The tag cursor stays open afterwards, with the filter that the Close button sets (the free
// tags that are not locked). While the window lives the data module's bookkeeping knows the tag
// cursor shown (TCuvoraBookkeeping::ViewShown), and each change of it reaches DCuvoraDataChange.
//
// Source files: DVCuvoraMain.cpp (window, display, filters, closing), DVCuvoraCommands.cpp
// (the menu commands).
#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TCuvoraBook;
class TCuvora_Dlg;
class TDaMo;
namespace dv::dbui
{
class DBComboBox;
class DBEdit;
class DBGrid;
class DBText;
} // namespace dv::dbui

class TCuvoraForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContextAll = 375;
    static constexpr int HelpContextWine = 376;

    explicit TCuvoraForm(TDaMo &daMo, QWidget *parent = nullptr);
    ~TCuvoraForm() override;

    // --- Public fields, set by the caller before showing ------------------------------------
    int Mode = 0;        // 0 all tags (Functions menu), 1 the tags of the current wine
    int WineID = 0;      // W_WeinID of the current wine
    int Bottles = 0;     // its stock; 1 when opened from the Functions menu
    int BookingID = 0;   // 0: tags given by the window itself carry no booking
    QString WineCaption; // name + " - " + vintage, shown in the caption in mode 1

    // Shows the new-sequence dialog modally (tests answer it instead).
    std::function<void(TCuvora_Dlg &)> ShowSequenceDialog;

    // --- Handlers ------------------------------------------------------------------------------
    // Prepares the window from the public fields (runs when it is shown).
    void FormShow();
    // The filter of the item with this Tag (0 none, 1 unused, 2 in use, 3 consumed, 4 locked,
    // 5 start tags of the sequences).
    void SetFilterClick(int tag);
    // The current tag changed (scroll, post, refresh of the tag cursor).
    void DCuvoraDataChange();
    void cmNewSequence_MenuClick();
    void m_Seq_SpreadClick();
    void m_Seq_DeleteClick();
    void m_tag_LockClick();
    void m_tag_UnlockClick();
    void m_tag_MergeClick();
    void DBCBLagerplatzDropDown();
    // Close button and Esc.
    void SBCloseClick();
    void cbUseCuvoraClick();
    void SBHilfeClick();

    // The state colour of the current tag.
    QColor TagStateColor() const;
    // The window's help context by mode.
    int HelpContext() const { return Mode == 1 ? HelpContextWine : HelpContextAll; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CreateControls();
    void CreateMenus();
    void TranslateCaptions();
    // Number of tags in the view.
    int ViewCount() const;
    // A book over the data module's connection and tag cursor, which this window shows.
    TCuvoraBook Book() const;
    // Posts a storage place or note being edited.
    void PostPendingEdit();
    void UpdateSequenceCommands();
    void UpdateMergeCommand();
    // Lock (true) or unlock the current tag after the question.
    void SetLock(bool lock);
    bool CurrentIsStartTag() const;

    TDaMo &m_daMo;
    // Whether a tag window showed the tag cursor before this one opened.
    bool m_viewShownBefore = false;
    int m_filterTag = 0;

    // Menus.
    QMenu *M_Sequence;
    QAction *m_Seq_New;
    QAction *m_Seq_Spread;
    QAction *m_Seq_Delete;
    QMenu *M_Tags;
    QAction *m_tag_Merge;
    QAction *m_tag_Lock;
    QAction *m_tag_Unlock;
    QMenu *M_Filter;
    QActionGroup *m_filterGroup;
    QAction *m_filters[6];

    // Controls.
    dv::dbui::DBGrid *DBGrid1;
    QFrame *Shape1, *Shape2, *Shape3, *Shape4, *Shape5;
    QWidget *Memo1;
    QLabel *Legend[4];
    dv::dbui::DBText *DBText1, *DBText2, *DBText3, *DBText4;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QLabel *lbTag1st, *lbTag2st;
    QLabel *imBarcode;
    dv::dbui::DBComboBox *DBCBLagerplatz;
    dv::dbui::DBEdit *DBEdit2;
    QCheckBox *cbUseCuvora;
    QPushButton *SBClose;
    QPushButton *SBHilfe;
    QLabel *StatusPanels[4];
};
