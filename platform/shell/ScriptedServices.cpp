/*
 * Test doubles of the shell services. Each records its calls in public lists and takes its answers
 * from queues the test fills beforehand. A question with no queued answer throws
 * UnscriptedQuestion naming it. The opener and process starter give back a fixed result.
 * ScriptedServices installs all of them on construction and puts back the services it replaced on
 * destruction, so it must be created before the code under test runs.
 */
#include "platform/shell/ScriptedServices.h"

namespace dv::shell
{

namespace
{
// Answers are taken in the order queued. An empty queue throws instead of giving a default, so an
// unexpected question fails the test with its text.
template <typename T> T next(QQueue<T> &queue, const QString &what)
{
    if (queue.isEmpty())
        throw UnscriptedQuestion(QStringLiteral("no scripted answer for %1").arg(what));
    return queue.dequeue();
}

// Gives a result only when exactly one button is set. Ok|Cancel matches no entry and gives Closed,
// which message reads as "needs a script".
MsgResult onlyAnswer(MsgButtons buttons)
{
    const std::pair<MsgButton, MsgResult> map[] = {
        {MsgButton::Ok, MsgResult::Ok},           {MsgButton::Cancel, MsgResult::Cancel},
        {MsgButton::Yes, MsgResult::Yes},         {MsgButton::No, MsgResult::No},
        {MsgButton::Abort, MsgResult::Abort},     {MsgButton::Retry, MsgResult::Retry},
        {MsgButton::Ignore, MsgResult::Ignore},   {MsgButton::All, MsgResult::All},
        {MsgButton::NoToAll, MsgResult::NoToAll}, {MsgButton::YesToAll, MsgResult::YesToAll},
    };
    for (const auto &[button, result] : map)
        if (buttons == MsgButtons(button))
            return result;
    return MsgResult::Closed;
}
} // namespace

QString ScriptedPrompter::shownTexts() const
{
    QStringList texts;
    for (const MessageRequest &m : messages)
        texts << m.text;
    // The separator lets a test check the texts in the order they were shown.
    return texts.join(QStringLiteral("\n---\n"));
}

MsgResult ScriptedPrompter::message(const MessageRequest &request)
{
    // Recorded before answering, so a box that throws still appears in messages.
    messages.append(request);
    // Only used while no answers are queued. Once answers are queued, even a one-button box takes
    // the next one. Example: Ok|Help with an empty queue is masked to Ok and answered Ok. No
    // buttons counts as kOk, as in QtPrompter.
    if (answers.isEmpty()) {
        // A box with one button (the help button aside) needs no script.
        const MsgButtons shown = request.buttons ? request.buttons : kOk;
        const MsgResult only = onlyAnswer(shown & ~MsgButtons(MsgButton::Help));
        if (only != MsgResult::Closed)
            return only;
    }
    return next(answers, QStringLiteral("the message \"%1\"").arg(request.text));
}

std::optional<QString> ScriptedPrompter::input(const InputRequest &request)
{
    inputs.append(request);
    return next(inputAnswers, QStringLiteral("the input box \"%1\"").arg(request.title));
}

std::optional<QString> ScriptedFileDialogs::openFile(const FileDialogRequest &request)
{
    opened.append(request);
    return next(openAnswers, QStringLiteral("the open dialog \"%1\"").arg(request.title));
}

std::optional<QString> ScriptedFileDialogs::saveFile(const FileDialogRequest &request)
{
    saved.append(request);
    return next(saveAnswers, QStringLiteral("the save dialog \"%1\"").arg(request.title));
}

std::optional<QString> ScriptedFileDialogs::chooseFolder(const QString &title, const QString &)
{
    folderTitles.append(title);
    return next(folderAnswers, QStringLiteral("the folder dialog \"%1\"").arg(title));
}

std::optional<QColor> ScriptedFileDialogs::chooseColor(const QColor &initial)
{
    colorInitials.append(initial);
    return next(colorAnswers, QStringLiteral("the colour dialog"));
}

bool ScriptedPrintDialogs::printerSetup(QPrinter &)
{
    ++setupCalls;
    return next(setupAnswers, QStringLiteral("the printer setup"));
}

bool ScriptedOpener::openUrl(const QUrl &url)
{
    opened.append(url);
    return result;
}

bool ScriptedProcessStarter::startDetached(const QString &program, const QStringList &arguments,
                                           const QString &workingFolder)
{
    started.append(Start{program, arguments, workingFolder});
    return result;
}

namespace
{
class ScriptedLibrary : public LoadedLibrary
{
public:
    ScriptedLibrary(ScriptedLibraryLoader::Symbols symbols, std::shared_ptr<int> unloaded)
        : m_symbols(std::move(symbols)), m_unloaded(std::move(unloaded))
    {
    }
    // Counts each released library in a counter shared with the loader, so a test can check that
    // handles were given up.
    ~ScriptedLibrary() override { ++*m_unloaded; }
    void *resolve(const char *symbol) override { return m_symbols.value(QByteArray(symbol)); }

private:
    ScriptedLibraryLoader::Symbols m_symbols;
    std::shared_ptr<int> m_unloaded;
};
} // namespace

// Every path asked for is recorded, also unknown ones. Only paths in `libraries` load, each with
// its own copy of the symbol table. Others get the same message as the Qt loader's missing file.
LibraryLoad ScriptedLibraryLoader::load(const QString &absolutePath)
{
    loaded.append(absolutePath);
    LibraryLoad result;
    const auto it = libraries.constFind(absolutePath);
    if (it == libraries.constEnd()) {
        result.error = QStringLiteral("file not found: %1").arg(absolutePath);
        return result;
    }
    result.library = std::make_unique<ScriptedLibrary>(*it, m_unloaded);
    return result;
}

bool ScriptedHelpService::showHelp(const QString &helpFile, int context)
{
    calls.append(Call{helpFile, context});
    // Unlike QtHelpService, an empty file name is not replaced by the default file but counts as a
    // failure.
    return !helpFile.isEmpty();
}

// No real wait: the scripted time moves on by the amount. A negative amount moves it back, which
// SystemClock would skip.
void ScriptedClock::sleep(int milliseconds)
{
    sleeps.append(milliseconds);
    current = current.addMSecs(milliseconds);
}

// installServices gives back the services it replaces. The service members must be declared before
// m_previous so they exist when this initializer runs.
ScriptedServices::ScriptedServices()
    : m_previous(installServices(Services{prompter, fileDialogs, printDialogs, opener, processes,
                                          libraries, help, clock, sounds}))
{
}

ScriptedServices::~ScriptedServices()
{
    // Restores what was installed before, so nested instances must end in reverse order of
    // creation.
    installServices(std::move(m_previous));
}

} // namespace dv::shell
