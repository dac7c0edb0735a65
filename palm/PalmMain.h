// The handheld export window (TExPalmForm): exports the cellar's own wines as a handheld
// database. The export writes the folio script (FolioScript.h) into a private temporary folder,
// runs the folio compiler there on it, and moves the database "WWein.pdb" it wrote into the
// install folder of the handheld's synchronisation software (HotSync.h), which is flagged to
// install it at the next synchronisation.
//
//   TExPalmForm form(dbDir, params);   // params: "<start date>|<temperature unit>|"
//   form.exec();
//
// Success is judged by the compiler's own result: it must end by itself within the time limit
// with status 0 and leave the database in the private folder. A database left in the install
// folder by an earlier export is replaced only then, and never makes a failed run look
// successful. Error codes of the final message: 91 the compiler could not be started, 92 no
// database came of the run (including a failure while the script was made). The temporary
// folder is removed in every case.
//
// The window is split over two files: PalmMain.cpp (creation, texts, keys, closing) and
// PalmExport.cpp (the export).
#pragma once

#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "platform/db/Database.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

class TExPalmForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 320;
    static constexpr char CompilerFile[] = "mktlinfo";
    static constexpr char DatabaseFile[] = "WWein.pdb";

    // dbDir: the database folder; params: the caller's "|"-separated parameter string, whose
    // second field is the temperature unit. progDir: the program folder (ending in "/"); empty:
    // the folder of the running program. Runs the creation steps.
    TExPalmForm(const QString &dbDir, const QString &params, const QString &progDir = QString(),
                QWidget *parent = nullptr);
    ~TExPalmForm() override;

    // The compiler program the export writes into its folder and runs; the program folder's
    // mktlinfo unless set otherwise.
    QString CompilerSource;
    // How long the compiler may run before it is stopped.
    int CompilerTimeoutMs = 120000;

    // --- State, for the caller and tests ------------------------------------------------------
    bool QuickInstall() const { return m_quickInstall; }
    QString TempUnit() const { return m_tempUnit; }
    bool ExportEnabled() const;
    // 0 after a successful export, else 91 or 92; -1 before any.
    int LastError() const { return m_lastError; }

    // --- Handlers -----------------------------------------------------------------------------
    void OKBtn_Click();
    void CancelBtn_Click();
    void HilfeBtn_Click();
    // Returns whether the key was used.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void TranslateCaptions();
    QString Text(int id, const char *germanDefault) const;
    void SetStatus(const QString &text);
    void SetStepStatus(int id, const QString &germanDefault);
    void SetProgress(int position, int maximum);
    // The second half of the export: compiler written, run and judged; returns the error code.
    int RunCompiler(const QString &workFolder, const QString &scriptFile);
    void FormClose();

    QString m_progDir;
    QString m_tempUnit;
    TDVLanguage m_language;
    TVersionRec m_version;
    bool m_hideHidden = false;
    dv::db::Database m_db;
    bool m_dbReady = false;
    QString m_installDir;
    bool m_quickInstall = false;
    bool m_busy = false;
    bool m_closed = false;
    int m_lastError = -1;

    QPlainTextEdit *Memo1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HilfeBtn = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusText = nullptr;
    QString m_caption;
};
