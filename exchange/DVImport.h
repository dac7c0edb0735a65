// The import wizard (TImport_DLG): wine records from an Excel workbook in three steps on one
// window. Step 1 chooses the file, step 2 reads it and checks its headings, step 3 imports the
// rows and reports the counts. The reading and the import are TImportSheet and TWineImport
// (WineImport.h); the wizard shows their progress and asks their questions.
//
// The main window disables the wine table's controls before it shows the wizard; an import
// enables them again once. After closing, Cancelled says whether the user cancelled (then the
// cellar is unchanged and the tree need not be rebuilt).
//
// A sheet is imported only when the reader read all of it: a file that is damaged, encrypted or
// no workbook at all, or whose headings are wrong, leaves only Cancel and Help.
#pragma once

#include "exchange/WineImport.h"
#include "exchange/XLSRead.h"

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TDaMo;

class TImport_DLG : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 370;

    // daMo: the cellar to import into; nullptr: the program's data module (DaMo).
    explicit TImport_DLG(QWidget *parent = nullptr, TDaMo *daMo = nullptr);
    ~TImport_DLG() override;

    bool Cancelled = false;

    // The file last chosen with the file dialog during this program run.
    static QString LastDialogFile;

    // The running state, for the caller and the tests.
    QString ImportFileName() const { return m_importFileName; }
    const TImportSheet &Sheet() const { return m_sheet; }
    TXLSRead XLSRead;

    // Handlers.
    void FormShow();
    void SBOKClick();
    void SBCancelClick();
    void SBHilfeClick();
    void EinlesenBtnClick();
    void SBImportClick();
    void edReadDlgButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void TranslateCaptions();
    void ShowPage(QWidget *page, int headerText, const char *headerDefault);
    void ShowImportSummary();
    // Reading failed or stopped early: nothing is imported from the file.
    void RefuseSheet(const QString &reason);
    bool ReaderPrompt(const QString &text, TXLSErrorButtons buttons);

    TDaMo *m_daMo;
    TImportSheet m_sheet;
    std::unique_ptr<TWineImport> m_import;
    TImportCounts m_counts;
    int m_notStored = 0; // rows not stored when the database refused a commit
    QString m_importFileName;
    QString m_damagedRecord; // the number of the record that stopped the reading, if any
    bool m_shown = false;

    QLabel *lbStatusHeader;
    QStackedWidget *PageControl1;
    QWidget *TabSheetEinlesen;
    QWidget *TabSheetImport;
    QWidget *TabSheetReady;
    QLabel *Label4;
    QLineEdit *edReadDlg;
    QToolButton *edReadDlgButton;
    QLabel *lblSchritt2;
    QLabel *lblDatei;
    QLabel *lblVersion;
    QLabel *lblRecords;
    QProgressBar *ProgressBar;
    QLabel *lblProzent;
    QCheckBox *cbMakeUpdate;
    QLabel *lbImport;
    QLabel *lblStatusInsert;
    QLabel *lblStatusUpdate;
    QLabel *lblStatusNothing;
    QLabel *lblStatusError;
    QLabel *lblStatusLost; // rows not stored after a failed commit, shown only then
    QPushButton *SBOK;
    QPushButton *SBCancel;
    QPushButton *SBHilfe;
    QPushButton *EinlesenBtn;
    QPushButton *SBImport;
};
