// The update assistant's window (TMainForm): it checks the update server for the program and
// data files offered for this product and language, shows them in a list with a light each
// (needed or current) and a readme, and downloads and installs the needed ones.
//
// Its life: created (start checks: the System key, the program folder) -> idle on the welcome
// or help page -> checking (the update list is fetched and read) -> list shown -> installing
// (a running main program is asked to end first; cancellable) -> list shown again -> closed,
// optionally starting the downloaded setup program.
//
// Only a list that its publisher signed is read (ListSignature.h): its signature, fetched from
// the list's address plus ".sig", must hold under the public key in the program folder, which
// no update replaces, and that is not older than the last list accepted (its ListVersion). A
// download ends as soon as it passes the size the signed list gives, and nothing downloaded
// is put in place unless it arrived whole (status 200, the announced length, that size) and
// matches the SHA-256 digest the list gives for it;
// every target lies inside the program or the database folder (UpdateFiles.h); registry
// scripts touch only the program's own keys, and none of those that steer the assistant
// (IORegistry.h); packages are checked whole before anything of them is written (Package.h).
// Every transfer keeps to its bounds (Bounds): the bytes it may take, the free space for them,
// and how long it may go without data and in all.
//
// The window is split over files by area: DVUpdate_Main.cpp (creation, showing, closing, keys,
// status and timers), DVUpdate_Check.cpp (the check, the list and the readmes),
// DVUpdate_Install.cpp (the transfer routine and the installation run).
#pragma once

#include "core/DVTypes.h"
#include "update/HttpClient.h"
#include "update/IORegistry.h"
#include "update/UpdateList.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class QLabel;
class QListWidget;
class QProgressBar;
class QStackedWidget;
class QTextEdit;
class TDVLanguage;

namespace dv::update
{

class TWebBrowser;

// The values the window keeps under the Update key: restored when the window is shown,
// written back when it closes (only while active, so that a failed start writes nothing).
struct TFormStorage {
    QString HomeURLV = QStringLiteral("https://update.talvern.de/updates/dvupdate%s.ini");
    QString DefaultPic = QStringLiteral("dvupdate.gif");
    QString CheckKey = QStringLiteral("InstallPath");
    QString CheckPath = QStringLiteral("\\Software\\Talvern\\Dorvane\\2000\\System");
    QString VersionPath = QStringLiteral("\\Software\\Talvern\\Dorvane\\2000\\Version");
    QString AtomName = QStringLiteral("DV2-X118");
    QString UpdateProg = QStringLiteral("Update");
    QString PackageName = QStringLiteral(".PCK");
    QString ProxyPath = QStringLiteral("\\Software\\Talvern\\Dorvane\\2000\\Einstellungen");
    bool Active = false;

    void Restore();
    void Save() const;
};

// The three panels of the status bar: the state text, the progress bar, hints and messages.
class TUpdateStatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit TUpdateStatusBar(QWidget *parent = nullptr);
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);
    QProgressBar *Progress() const { return m_progress; }

private:
    QLabel *m_state;
    QProgressBar *m_progress;
    QLabel *m_hint;
};

class TMainForm : public QWidget
{
    Q_OBJECT
public:
    // `programFile` is the assistant's own file (its folder is the program folder); empty:
    // the running executable. Runs the creation steps.
    explicit TMainForm(const QString &programFile = QString(), QWidget *parent = nullptr);
    ~TMainForm() override;

    // --- Lifecycle -------------------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void TranslateCaptions();
    // A start check failed: the program is to end once its event loop runs.
    bool QuitRequested() const { return m_quitRequested; }

    // Whether the system has a network connection; replaceable for tests.
    std::function<bool()> IsOnline;

    // --- Commands --------------------------------------------------------------------------
    void aCheckForUpdatesExecute();
    void aDownloadSelectedExecute();
    void aExitExecute();
    void ImageLogoClick();

    // --- The list (DVUpdate_Check.cpp) -----------------------------------------------------
    // 0: read; 2: the file holds no entry; 3: no signature beside it; 4: the signature does
    // not hold; 5: the publisher's key is missing or cannot be read; 6: the list names no
    // version; 7: the list is older than the last one accepted.
    int ReadUpdateList(int &firstNeeded, bool &anyNeeded);
    // The version of the list read last (-1: none or no valid one).
    qint64 ListVersion = -1;
    // The version of the newest list accepted so far, kept under the Update key (value
    // ListVersionValue), which no registry script may change; 0 before the first.
    static constexpr char ListVersionValue[] = "ListVersion";
    qint64 AcceptedListVersion() const;
    bool IsUpdateNeeded(const QString &name, const QString &offered) const;
    void CheckListBoxClick(int row);
    const QList<TUpdateSection> &Entries() const { return m_entries; }
    QString UpdateListAddress() const;
    // ".\DVUpdate.ini": the saved list, in the program folder.
    QString UpdateListFile() const;

    // --- Transfers and installation (DVUpdate_Install.cpp) ---------------------------------
    // Fetches `address` into `fileName` within `limits`; a failure is shown in a box (naming
    // `entry` when given) or, for an error page the server sent, on the browser page unless
    // `showErrorPage` is false.
    bool DownloadFile(const QString &address, const QString &fileName,
                      const TTransferLimits &limits, const QString &entry = QString(),
                      bool showErrorPage = true);

    // The bounds of the four kinds of transfer. The times are the user's patience; tests
    // shorten them.
    struct TTransferBounds {
        TTransferLimits List;      // the update list
        TTransferLimits Signature; // its signature
        TTransferLimits Readme;    // a rich-text readme
        TTransferLimits Entry;     // a file to install: as long as announced, if there is room
    } Bounds;
    static TTransferBounds DefaultBounds();
    // The publisher's public key in the program folder.
    QString PublisherKeyPath() const;

    // --- State -----------------------------------------------------------------------------
    QString ProgramFile;
    QString ProgramFolder; // ends with "/"
    QString InstallPath;   // System\InstallPath, ending with "/"
    QString DBPath;        // Setup\PathDBData, ending with "/"
    QString ProductId;
    QString TempDir;
    TVersionRec VersionRec;
    TFormStorage FormStorage;
    bool RunOnClose = false;
    bool Busy = false;
    bool CancelRequested = false;
    bool ClickGuard = false;
    int LastSelected = -1;
    QString DownloadName;
    QString LastError;

    THttpClient HttpClient;
    TIORegistry IORegistry1;
    std::unique_ptr<TDVLanguage> Language;

    QTimer tiBeenden, tiBeendenSave, tiWait, tiSecure;
    // Steps of tiWait since the last data arrived; the check gives up after WaitStepsMax.
    int WaitSteps = 0;
    static constexpr int WaitStepsMax = 100;

    QString StatusText(int panel) const;
    void SetStatusText(int panel, const QString &text);
    // The caption bar's two texts: the caption and the hint behind it.
    QString CaptionText;
    QString CaptionHint;

    QAction *aCheckForUpdates = nullptr;
    QAction *aDownloadSelected = nullptr;
    QAction *aExit = nullptr;

signals:
    void QuitRequest();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // DVUpdate_Main.cpp
    void CreateControls();
    void RequestQuit();
    bool FormKeyDown(QKeyEvent *key);
    void ShowDiagnostics();
    void SetBusy(bool busy);
    void SetCancel(bool cancel);
    void UpdateCaption();
    void SetProgress(qint64 received, qint64 total);
    void ClearProgress();
    void ShowWelcomePicture(const QString &defaultPic);
    bool LoadRichText(const QByteArray &bytes);
    void ShowRichTextFile(const QString &path, bool emptyLineFirst);
    QString Text(int id, const char *german) const;
    void ConnectEvents();
    void FormClose();
    void tiWaitTimer();
    void ShowConnectionError();
    // Every error box of the window goes through here, so that a caller can tell whether a
    // step it called has already said what went wrong.
    void ErrorBox(const QString &text);
    int m_errorBoxes = 0;

    // DVUpdate_Check.cpp
    void SetListDelegate();
    void RecordListVersion(qint64 version);
    void ShowReadme(TUpdateInfo &info);

    // DVUpdate_Install.cpp
    // Asks the user whether the running main program may end, asks it to, and waits for its
    // end; false when it runs on (nothing may be installed then).
    bool AskMainProgramToEnd();
    bool WaitForMainProgramEnd(const QString &atom);
    // One entry's installation: false ends the run (something was half done); a refused or
    // failed transfer says why and returns true, with the entry still needed.
    bool InstallEntry(TUpdateSection &entry, const QStringList &allowedFolders);
    // What an entry's installation settles before anything is fetched.
    struct TInstallPlan {
        QString target;        // the checked absolute path of the file to write
        QStringList forbidden; // files no update replaces (the publisher's key)
        QByteArray digest;     // the SHA-256 the list gives
        qint64 size = -1;      // the size the list gives
        bool script = false;   // a registry script, imported once in place
        bool package = false;  // a package, unpacked beside it once in place
    };
    // The reason the entry is refused before its transfer, empty when `plan` is filled.
    QString PlanInstall(const TUpdateInfo &info, const QStringList &allowedFolders,
                        TInstallPlan &plan) const;
    // Fetches the entry into a new temporary file (its TempFileName); false, with the reason
    // said and no file left, when it did not arrive.
    bool FetchEntry(TUpdateSection &entry, const TInstallPlan &plan);
    // Why what arrived is not what the list offers, or why a script or package may not be
    // installed; empty when nothing speaks against it.
    QString ArrivalProblem(const TInstallPlan &plan) const;
    QString ScriptProblem(const QString &temp);
    QString PackageProblem(const QString &temp, const TUpdateInfo &info, const TInstallPlan &plan,
                           const QStringList &allowedFolders);
    // Marks the setup program, imports a script, unpacks a package once the file is in place;
    // false (said) when that failed.
    bool ApplyInstalled(const TInstallPlan &plan, const QStringList &allowedFolders);
    void RecordVersion(const TUpdateSection &entry);
    QString NewTempFile();
    bool TransferComplete(const QString &address, const QString &entry, bool showErrorPage);
    QString TransferStopText(const QString &address) const;
    QString Refusal(const QString &entry, const QString &why) const;
    QString PublisherKeyProblem(int result) const;

    QStackedWidget *PageControlLeft = nullptr;
    QWidget *ImageTS = nullptr;
    QWidget *CheckTabSheet = nullptr;
    QLabel *ImageLogo = nullptr;
    QListWidget *CheckListBox = nullptr;
    QStackedWidget *PageControl = nullptr;
    QWidget *TSDefault = nullptr;
    QWidget *TSHelp = nullptr;
    QWidget *TSHtml = nullptr;
    QLabel *ImageUpdate = nullptr;
    QLabel *Panel3 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *lbImageError = nullptr;
    QTextEdit *RichEdit1 = nullptr;
    TWebBrowser *WebBrowser1 = nullptr;
    TUpdateStatusBar *StatusBar = nullptr;
    QList<QIcon> ilLight;

    QList<TUpdateSection> m_entries;
    QString m_pendingNavigation;
    bool m_quitRequested = false;
    bool m_shown = false;
    bool m_installing = false;
    bool m_inClick = false;
};

} // namespace dv::update
