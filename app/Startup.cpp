#include "app/Startup.h"

#include "app/DVSplash.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/ErrorText.h"
#include "core/SetupPara.h"
#include "core/TextFormat.h"

#include "app/DBCheckerSplash.h"
#include "data/install/InstallDatabase.h"

#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/registry/RegTypes.h"
#include "platform/shell/Services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QVariant>

#include <algorithm>

Q_LOGGING_CATEGORY(lcStartup, "dorvane.app.startup")

namespace
{

bool terminationRequested = false;

// The start-up owns the settings and the language object for the whole run; the globals point
// at them.
std::unique_ptr<TSetupPara> ownedSetup;
std::unique_ptr<TDVLanguage> ownedLanguage;

// While the start-up shows its splash window (and the check its update window), they stay on
// top of every other window, so a box asked meanwhile would open behind them, unreadable. This
// prompter hides every shown stay-on-top window while a box is open and shows it again after.
class TopWindowsGiveWay : public dv::shell::Prompter
{
public:
    explicit TopWindowsGiveWay(std::shared_ptr<dv::shell::Prompter> inner)
        : m_inner(std::move(inner))
    {
    }

    dv::shell::MsgResult message(const dv::shell::MessageRequest &request) override
    {
        const Hidden hidden;
        return m_inner->message(request);
    }
    std::optional<QString> input(const dv::shell::InputRequest &request) override
    {
        const Hidden hidden;
        return m_inner->input(request);
    }

private:
    class Hidden
    {
    public:
        Hidden()
        {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
                    w->hide();
                    m_windows << w;
                }
        }
        ~Hidden()
        {
            for (const QPointer<QWidget> &w : m_windows)
                if (w)
                    w->show();
        }
        Hidden(const Hidden &) = delete;
        Hidden &operator=(const Hidden &) = delete;

    private:
        QList<QPointer<QWidget>> m_windows;
    };

    std::shared_ptr<dv::shell::Prompter> m_inner;
};

std::unique_ptr<QWidget> placeholderMainWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("MainForm"));
    window->setWindowTitle(QString::fromLatin1(ApplicationTitle));
    window->resize(640, 480);
    return window;
}

} // namespace

QString CurrentHelpFile()
{
    return qApp ? qApp->property("HelpFile").toString() : QString();
}

void SetCurrentHelpFile(const QString &fileName)
{
    if (qApp)
        qApp->setProperty("HelpFile", fileName);
    // F1, the help menu and every Hilfe button of the program ask the help service.
    if (dv::shell::servicesInstalled() && dv::shell::services().help)
        dv::shell::help().setHelpFile(fileName);
}

std::optional<QString> DefaultEngineTest()
{
    try {
        dv::db::Database::testEngine();
    } catch (const dv::db::EngineError &e) {
        qCCritical(lcStartup).noquote() << "engine test:" << e.message();
        return dv::ErrorText(e);
    }
    return std::nullopt;
}

void TerminateApplication()
{
    // QCoreApplication::exit does nothing while no loop runs; the flag keeps the request for
    // the loop that the start-up would enter.
    terminationRequested = true;
    QCoreApplication::exit(0);
}

bool ApplicationTerminating()
{
    return terminationRequested;
}

void ResetApplicationTermination()
{
    // QCoreApplication::exit also ends every later event loop at once, a modal dialog's too,
    // until the application's own loop has run: it runs once here and ends.
    if (terminationRequested && QCoreApplication::instance()) {
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    terminationRequested = false;
}

void ShowExceptionMessage(const std::exception &e)
{
    qCWarning(lcStartup).noquote() << "error:" << e.what();
    const QString text = dv::ErrorText(e);
    if (!text.isEmpty())
        ShowExceptionMessage(text);
}

namespace
{
// Counts the user's key presses and mouse clicks, so that one action of the user shows one
// error once. A click that leaves a field with a value out of range and moves to another wine
// meets the field's error twice (leaving the field, saving the wine), and the error box that
// comes up makes the field lose the focus once more: the user is to read the error once.
// The keys and clicks that answer an error box are not a new action.
quint64 inputSerial = 0;
QString lastErrorShown;
quint64 lastErrorSerial = 0;
bool anyErrorShown = false;
int errorBoxesShowing = 0;

void NoteUserInput(const QEvent *event)
{
    if (!event || errorBoxesShowing > 0)
        return;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        ++inputSerial;
        break;
    default:
        break;
    }
}
} // namespace

void ShowExceptionMessage(const QString &message)
{
    qCWarning(lcStartup).noquote() << "error:" << message;
    if (anyErrorShown && message == lastErrorShown && lastErrorSerial == inputSerial)
        return;
    anyErrorShown = true;
    lastErrorShown = message;
    lastErrorSerial = inputSerial;
    ++errorBoxesShowing;
    const auto shown = qScopeGuard([] { --errorBoxesShowing; });
    try {
        if (dv::shell::servicesInstalled())
            dv::shell::messageDlg(message, dv::shell::MsgIcon::Error, dv::shell::kOk);
    } catch (const std::exception &e) {
        qCCritical(lcStartup) << "cannot show the error:" << e.what();
    }
}

TStartup::TStartup(TStartupSeams seams) : m_seams(std::move(seams)) {}

TStartup::~TStartup()
{
    while (!m_kept.empty())
        m_kept.pop_back();
    m_mainWindow.reset();
    if (Language == ownedLanguage.get())
        Language = nullptr;
    if (Setup == ownedSetup.get())
        Setup = nullptr;
    ownedLanguage.reset();
    ownedSetup.reset();
}

int TStartup::Run(const QStringList &parameters, const QString &exeFile)
{
    StartDate = dv::shell::clockService().today();

    // One running instance per user. The lock goes with the process, however it ends.
    const QString title = QString::fromLatin1(ApplicationTitle);
    m_mutex = std::make_unique<dv::ipc::NamedMutex>(title);
    if (!m_mutex->tryAcquire()) {
        if (m_mutex->heldElsewhere()) {
            m_mutex.reset();
            dv::shell::showMessage(FormatText(QStringLiteral("%s läuft bereits!!!"), title) +
                                   QStringLiteral("\r\n") +
                                   FormatText(QStringLiteral("%s already runs!!!"), title));
            return 0;
        }
        // Whether another instance runs cannot be told: the program starts, and the user knows
        // why a second start would not be refused.
        qCWarning(lcStartup).noquote() << "single-instance lock not taken:" << m_mutex->lockPath();
        dv::shell::messageDlg(
            FormatText(LangText(90143, "Die Sperrdatei \"%s\" kann nicht angelegt werden. Ein "
                                       "zweiter Start des Programms wird deshalb nicht "
                                       "verhindert."),
                       m_mutex->lockPath()),
            dv::shell::MsgIcon::Warning, dv::shell::kOk);
        m_mutex.reset();
    }

    try {
        return RunSteps(parameters, exeFile);
    } catch (const std::exception &e) {
        ShowExceptionMessage(e);
    }
    return 1;
}

int TStartup::RunSteps(const QStringList &parameters, const QString &exeFile)
{
    if (qApp) {
        QApplication::setApplicationDisplayName(QString::fromLatin1(ApplicationTitle));
        SetCurrentHelpFile(QString::fromLatin1(ApplicationHelpFile));
    }
    const QFileInfo exe(exeFile);
    ProgDir = AddBackslash(exe.absolutePath());

    ownedSetup = std::make_unique<TSetupPara>(ProgDir);
    Setup = ownedSetup.get();
    Setup->LoadFromRegistry();
    // Settings that began empty lack what the installation writes; the update assistant
    // needs it to start. The program itself runs without it.
    try {
        dv::data::writeInstallationValues(ProgDir);
    } catch (const dv::registry::RegistryError &e) {
        qCWarning(lcStartup).noquote() << "installation values not written:" << e.message();
    }

    ownedLanguage = std::make_unique<TDVLanguage>(ProgDir);
    Language = ownedLanguage.get();
    Language->LoadLanguage(Setup->LNGFile);

    DBPath = AddBackslash(Setup->PathDBData);
    if (m_seams.setEngineFolders)
        m_seams.setEngineFolders(Setup->PathNetFile);

    // Boxes of the start-up come before its stay-on-top windows (until the splash goes).
    std::optional<dv::shell::ServicesScope> startPrompter;
    if (dv::shell::servicesInstalled()) {
        dv::shell::Services startServices = dv::shell::services();
        startServices.prompter = std::make_shared<TopWindowsGiveWay>(startServices.prompter);
        startPrompter.emplace(std::move(startServices));
    }

    // The splash window stays until the kept objects exist, also when a step fails.
    std::unique_ptr<QWidget> splash =
        m_seams.createSplash ? m_seams.createSplash(exe.absoluteFilePath())
                             : std::make_unique<TSplashForm>(nullptr, exe.absoluteFilePath());
    if (splash) {
        splash->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        splash->show();
        // Painted now: the steps below block the loop.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // The splash shows for its pause at the least; the steps run meanwhile instead of after
    // it, and only what is left of the pause is waited before the splash goes.
    const QDateTime splashShown = dv::shell::clockService().now();

    m_mainWindow = m_seams.createMainWindow ? m_seams.createMainWindow() : placeholderMainWindow();

    const auto testEngine = m_seams.testEngine ? m_seams.testEngine : DefaultEngineTest;
    {
        if (const std::optional<QString> error = testEngine()) {
            const QString text =
                LangText(90006, "Der Programmstart ist leider nicht möglich") +
                QStringLiteral("\r\n") +
                LangText(90007, "Der Datenbanktreiber (BDE) konnte nicht initialisiert werden!") +
                QStringLiteral("\r\n") + LangText(90008, "Fehler: [%s]");
            dv::shell::messageDlg(FormatText(text, *error), dv::shell::MsgIcon::Error,
                                  dv::shell::kOk);
            return 1;
        }
    }

    DBAccessErrorText = LangText(90041, "Fehler beim Zugriff auf Pdoxusrs.net");

    TDBCheckerStart check;
    check.UpdateFlag = !parameters.isEmpty() && parameters.front() == QLatin1String(UpdateSwitch);
    check.CheckActionText = LangText(90036, "Die Datenbank \"%s\" wird aktualisiert...");
    check.IndexRepairText = LangText(90037, "Fehler in Datenbank-Index \"%s\" wird beseitigt...");
    check.ConvertText = LangText(90038, "Die \"%s\" werden konvertiert...");
    check.ConvertDoneText = LangText(90039, "Die Konvertierung ist abgeschlossen...");
    check.ConvertErrorText =
        LangText(90043, "Fehler [%s] bei der Datenbankinitialisierung aufgetreten...");
    check.DatabaseConvertText = LangText(90044, "Ihre \"Redovodazived\" wird konvertiert...");
    if (m_seams.runStructureCheck)
        m_seams.runStructureCheck(check);
    else
        RunDBCheckerSplash(check, TerminateApplication);

    // Only now: the conversions compare against the version of the previous run.
    WriteVersionValue(exe.fileName(), VersionRec.FileVersion);

    if (m_seams.createDataModule)
        m_kept.push_back(m_seams.createDataModule());
    // Without a database the program is ending: no dialog is built over tables that were
    // never opened.
    if (!ApplicationTerminating()) {
        for (const auto &create :
             {m_seams.createAddressDialog, m_seams.createGrapeDialog, m_seams.createKindDialog}) {
            if (create)
                m_kept.push_back(create());
        }
    }

    // The main window does its first-show work (the tree of the wines among it) under the
    // splash, which stays on top until it goes.
    if (!ApplicationTerminating())
        m_mainWindow->show();
    const qint64 shown = splashShown.msecsTo(dv::shell::clockService().now());
    if (const int left = SplashPauseMs - int(std::clamp<qint64>(shown, 0, SplashPauseMs)); left > 0)
        dv::shell::clockService().sleep(left);
    splash.reset();
    startPrompter.reset();

    if (ApplicationTerminating())
        return 0;
    return m_seams.runMessageLoop ? m_seams.runMessageLoop() : QApplication::exec();
}

TDVApplication::TDVApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool DeliverShowingErrors(const std::function<bool()> &deliver, const QEvent *event)
{
    NoteUserInput(event);
    try {
        return deliver();
    } catch (const dv::db::Abort &) {
        // A refused save or delete stops its operation on purpose; the user already answered.
    } catch (const std::exception &e) {
        ShowExceptionMessage(e);
    } catch (...) {
        ShowExceptionMessage(dv::UnknownErrorText());
    }
    return false;
}

bool TDVApplication::notify(QObject *receiver, QEvent *event)
{
    return DeliverShowingErrors([&] { return QApplication::notify(receiver, event); }, event);
}
