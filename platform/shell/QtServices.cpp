#include "platform/shell/QtServices.h"
#include "platform/shell/QtTranslations.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLibrary>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

namespace dv::shell
{

namespace
{

QWidget *owner()
{
    return QApplication::activeWindow();
}

struct ButtonSpec {
    MsgButton button;
    const char *caption;
    QDialogButtonBox::ButtonRole role;
    MsgResult result;
};

// Captions of the German desktop's message boxes.
constexpr ButtonSpec kButtons[] = {
    {MsgButton::Yes, "&Ja", QDialogButtonBox::YesRole, MsgResult::Yes},
    {MsgButton::No, "&Nein", QDialogButtonBox::NoRole, MsgResult::No},
    {MsgButton::Ok, "OK", QDialogButtonBox::AcceptRole, MsgResult::Ok},
    {MsgButton::Cancel, "Abbrechen", QDialogButtonBox::RejectRole, MsgResult::Cancel},
    {MsgButton::Abort, "&Abbrechen", QDialogButtonBox::RejectRole, MsgResult::Abort},
    {MsgButton::Retry, "&Wiederholen", QDialogButtonBox::AcceptRole, MsgResult::Retry},
    {MsgButton::Ignore, "&Ignorieren", QDialogButtonBox::AcceptRole, MsgResult::Ignore},
    {MsgButton::All, "&Alle", QDialogButtonBox::AcceptRole, MsgResult::All},
    {MsgButton::NoToAll, "N&ein für alle", QDialogButtonBox::NoRole, MsgResult::NoToAll},
    {MsgButton::YesToAll, "J&a für alle", QDialogButtonBox::YesRole, MsgResult::YesToAll},
    {MsgButton::Help, "&Hilfe", QDialogButtonBox::HelpRole, MsgResult::Closed},
};

QString displayText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QStyle::StandardPixmap pixmapOf(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QStyle::SP_MessageBoxInformation;
    case MsgIcon::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MsgIcon::Error:
        return QStyle::SP_MessageBoxCritical;
    case MsgIcon::Confirmation:
        return QStyle::SP_MessageBoxQuestion;
    case MsgIcon::None:
        break;
    }
    return QStyle::SP_CustomBase;
}

} // namespace

MsgResult QtPrompter::message(const MessageRequest &request)
{
    // A dialog of our own rather than QMessageBox: its help button must open the help and
    // leave the box open, and the captions must be the German ones whatever Qt's locale.
    QDialog box(owner());
    QString title = request.title.isEmpty() ? defaultTitle(request.icon) : request.title;
    if (title.isEmpty())
        title = QApplication::applicationDisplayName();
    box.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&box);
    auto *row = new QHBoxLayout;
    if (request.icon != MsgIcon::None) {
        auto *icon = new QLabel(&box);
        const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        icon->setPixmap(box.style()->standardIcon(pixmapOf(request.icon)).pixmap(size, size));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon);
    }
    auto *label = new QLabel(displayText(request.text), &box);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    layout->addLayout(row);

    auto *buttons = new QDialogButtonBox(&box);
    MsgResult result = MsgResult::Closed;
    const MsgButtons wanted = request.buttons ? request.buttons : kOk;
    for (const ButtonSpec &entry : kButtons) {
        if (!wanted.testFlag(entry.button))
            continue;
        QPushButton *b = buttons->addButton(QString::fromUtf8(entry.caption), entry.role);
        if (entry.button == MsgButton::Help) {
            const int context = request.helpContext;
            QObject::connect(b, &QPushButton::clicked, &box, [context] {
                if (servicesInstalled() && services().help)
                    dv::shell::help().showContext(context);
            });
            continue;
        }
        const MsgResult r = entry.result;
        QObject::connect(b, &QPushButton::clicked, &box, [&box, &result, r] {
            result = r;
            box.done(QDialog::Accepted);
        });
        if (request.defaultButton == entry.button) {
            // The focused button is the one Enter presses, so the default takes the focus.
            b->setDefault(true);
            b->setFocus();
        }
    }
    layout->addWidget(buttons);
    box.exec();
    // Esc or the close box: Cancel where the box has that button, else a result of its own.
    if (result == MsgResult::Closed && wanted.testFlag(MsgButton::Cancel))
        result = MsgResult::Cancel;
    return result;
}

std::optional<QString> QtPrompter::input(const InputRequest &request)
{
    bool ok = false;
    const QString text = QInputDialog::getText(owner(), request.title, displayText(request.prompt),
                                               QLineEdit::Normal, request.value, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

namespace
{
std::optional<QString> runFileDialog(const FileDialogRequest &request, bool save)
{
    QFileDialog dlg(owner(), request.title, request.folder, qtFileFilter(request.filter));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save || !request.mustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dlg.selectFile(request.fileName);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return QFileInfo(dlg.selectedFiles().first()).absoluteFilePath();
}
} // namespace

std::optional<QString> QtFileDialogs::openFile(const FileDialogRequest &request)
{
    return runFileDialog(request, false);
}

std::optional<QString> QtFileDialogs::saveFile(const FileDialogRequest &request)
{
    return runFileDialog(request, true);
}

std::optional<QString> QtFileDialogs::chooseFolder(const QString &title, const QString &start)
{
    const QString dir = QFileDialog::getExistingDirectory(owner(), title, start);
    if (dir.isEmpty())
        return std::nullopt;
    return dir;
}

std::optional<QColor> QtFileDialogs::chooseColor(const QColor &initial)
{
    const QColor c = QColorDialog::getColor(initial, owner());
    if (!c.isValid())
        return std::nullopt;
    return c;
}

QStringList QtPrintDialogs::printerNames()
{
    return QPrinterInfo::availablePrinterNames();
}

QString QtPrintDialogs::defaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

bool QtPrintDialogs::printerSetup(QPrinter &printer)
{
    QPrintDialog dlg(&printer, owner());
    return dlg.exec() == QDialog::Accepted;
}

QMarginsF QtPrintDialogs::unprintableMargins(QPrinter &printer, const QPageLayout &layout)
{
    if (printer.outputFormat() != QPrinter::NativeFormat || !printer.isValid())
        return {};
    // The printer knows its limits for its current paper only: asked with the layout's paper,
    // then set back as it was.
    const QPageLayout saved = printer.pageLayout();
    const bool fullPage = printer.fullPage();
    printer.setFullPage(true);
    QMarginsF margins;
    if (printer.setPageLayout(layout)) {
        QPageLayout applied = printer.pageLayout();
        applied.setUnits(QPageLayout::Millimeter);
        margins = applied.minimumMargins();
    }
    printer.setPageLayout(saved);
    printer.setFullPage(fullPage);
    return margins;
}

bool QtOpener::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool QtProcessStarter::startDetached(const QString &program, const QStringList &arguments,
                                     const QString &workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
}

namespace
{
// A library stays in memory once loaded, also after its last handle is gone. What it leaves
// behind cannot all be copied at the boundary: Qt's own caches (fonts, meta types, style data)
// keep texts and objects that point into the library's memory, and the program reads them long
// after the call, e.g. the font name of a web-search engine added in the settings.
class QtLoadedLibrary : public LoadedLibrary
{
public:
    explicit QtLoadedLibrary(const QString &path) : m_lib(path)
    {
        m_lib.setLoadHints(QLibrary::PreventUnloadHint);
    }
    bool load() { return m_lib.load(); }
    QString errorString() const { return m_lib.errorString(); }
    void *resolve(const char *symbol) override
    {
        return reinterpret_cast<void *>(m_lib.resolve(symbol));
    }

private:
    QLibrary m_lib;
};
} // namespace

LibraryLoad QtLibraryLoader::load(const QString &absolutePath)
{
    LibraryLoad result;
    if (!QFileInfo(absolutePath).isAbsolute()) {
        result.error = QStringLiteral("not an absolute path: %1").arg(absolutePath);
        return result;
    }
    // QLibrary tries other suffixes when the exact file is missing; only the named file counts.
    if (!QFileInfo(absolutePath).isFile()) {
        result.error = QStringLiteral("file not found: %1").arg(absolutePath);
        return result;
    }
    auto lib = std::make_unique<QtLoadedLibrary>(absolutePath);
    if (!lib->load()) {
        result.error = lib->errorString();
        return result;
    }
    result.library = std::move(lib);
    return result;
}

QtHelpService::~QtHelpService()
{
    // A library's copy of this service goes with the library's statics at the end of the run:
    // its window must go first. After the application object is gone there is nothing left to
    // delete it with.
    if (m_window && QCoreApplication::instance())
        delete m_window.data();
}

HelpWindow *QtHelpService::windowFor(QWidget *owner)
{
    // The window belongs to the window that asked: a modal dialog would otherwise block it,
    // and it goes with a dialog that is closed for good.
    if (m_window && owner == m_window)
        owner = m_window->parentWidget();
    if (!m_window)
        m_window = new HelpWindow(owner);
    else if (m_window->parentWidget() != owner)
        m_window->setParent(owner, m_window->windowFlags());
    return m_window;
}

bool QtHelpService::showHelp(const QString &helpFile, int context)
{
    const QString name =
        helpFile.trimmed().isEmpty() ? QString::fromLatin1(DefaultHelpFile) : helpFile.trimmed();
    const auto tell = [](const QString &text) {
        messageDlg(text, MsgIcon::Information, kOk);
        return false;
    };
    const QString missing =
        QStringLiteral("Die Hilfedatei \"%1\" ist im Programmverzeichnis \"%2\" nicht vorhanden.")
            .arg(name, QDir::toNativeSeparators(m_folder));
    // The name comes from a language file: only a file of the program folder is read.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        return tell(missing);
    QFile file(m_folder + name);
    if (!QFileInfo(file.fileName()).isFile())
        return tell(missing);
    const QString unreadable =
        QStringLiteral("Die Hilfedatei \"%1\" kann nicht gelesen werden.").arg(name);
    if (file.size() > MaxHelpFileSize || !file.open(QIODevice::ReadOnly))
        return tell(unreadable);
    const QByteArray bytes = file.read(MaxHelpFileSize + 1);
    if (bytes.size() > MaxHelpFileSize)
        return tell(unreadable);
    const QMap<int, QString> topics = parseHelpTopics(QString::fromUtf8(bytes));
    if (!topics.contains(context))
        return tell(missingHelpTopicText(name, context));

    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    HelpWindow *window = windowFor(owner);
    window->setTopics(topics, name);
    window->showTopic(context);
    // Placed each time it opens; while it is open it stays where the user put it.
    if (!window->isVisible())
        window->placeOver(owner);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void QtSoundPlayer::play(Sound sound)
{
    Q_UNUSED(sound)
    QApplication::beep();
}

QDateTime SystemClock::now()
{
    return QDateTime::currentDateTime();
}

void SystemClock::sleep(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void installQtServices(const QString &programFolder)
{
    // Qt's own windows and key names speak German as the program does.
    installQtTranslations();
    QString folder = programFolder;
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    installServices(Services{std::make_shared<QtPrompter>(), std::make_shared<QtFileDialogs>(),
                             std::make_shared<QtPrintDialogs>(), std::make_shared<QtOpener>(),
                             std::make_shared<QtProcessStarter>(),
                             std::make_shared<QtLibraryLoader>(),
                             std::make_shared<QtHelpService>(folder),
                             std::make_shared<SystemClock>(), std::make_shared<QtSoundPlayer>()});
}

void ensureQtServices()
{
    if (!servicesInstalled())
        installQtServices();
}

} // namespace dv::shell
