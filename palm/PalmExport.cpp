// The export of the handheld window: the script, the compiler run, the install and the
// clean-up (see PalmMain.h).
#include "palm/FolioScript.h"
#include "palm/HotSync.h"
#include "palm/PalmMain.h"

#include "core/DVSystem.h"
#include "core/ErrorText.h"
#include "core/TextFormat.h"
#include "platform/shell/BusyCursor.h"
#include "platform/shell/Services.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryDir>

Q_DECLARE_LOGGING_CATEGORY(lcPalm)

using dv::UserError;

namespace
{

// The compiler needs room beside it for the database it writes.
constexpr qint64 MinimumFreeBytes = 100000;

// False when the file cannot be written whole.
bool WriteScript(const QString &fileName, const QStringList &lines)
{
    QSaveFile file(fileName);
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Puts the compiled database in place of the one in the install folder in one step, so that
// the folder never holds half a file.
bool InstallDatabase(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    QSaveFile out(target);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

} // namespace

void TExPalmForm::OKBtn_Click()
{
    if (m_busy || !ExportEnabled())
        return;
    m_busy = true;
    for (QPushButton *b : {OKBtn, CancelBtn, HilfeBtn})
        b->setEnabled(false);

    int error = 0;
    {
        dv::shell::BusyCursor hourglass;
        SetStepStatus(42905, QStringLiteral("Initialisierung..."));
        // A folder of our own for the script, the compiler and its output: no other user can
        // put or change a file in it, and nothing is run from the current folder.
        QTemporaryDir work(QDir::tempPath() + QStringLiteral("/$DV-XXXXXX"));
        try {
            if (!work.isValid())
                throw UserError(Text(42924, "Der temporäre Ordner kann nicht angelegt werden."));
            const QString folder = AddBackslash(work.path());

            dv::palm::TFolioSettings settings;
            settings.HideHidden = m_hideHidden;
            settings.TempUnit = m_tempUnit;
            settings.LanguageCode = m_language.Filter;
            settings.Website = m_language.Website;
            settings.FileVersion = m_version.FileVersion;
            settings.Notice = m_version.LegalCopyright;
            settings.Now = dv::shell::clockService().now();
            settings.Translate = [this](int id, const QString &text) {
                return m_language.Translate(id, text);
            };
            dv::palm::TFolioScript script(m_db, settings);
            script.OnStep = [this](int id, const QString &text) { SetStepStatus(id, text); };
            script.OnProgress = [this](int position, int maximum) {
                SetProgress(position, maximum);
            };
            script.OnRowFailed = [this](const QString &name) {
                dv::shell::showMessage(
                    FormatText(Text(42925, "Der Wein \"%s\" wurde nicht exportiert."), name));
            };
            const QString scriptFile = folder + QStringLiteral("WWein.txt");
            if (!WriteScript(scriptFile, script.Build()))
                throw UserError(
                    FormatText(Text(42923, "Die Skriptdatei \"%s\" kann nicht geschrieben werden."),
                               QDir::toNativeSeparators(scriptFile)));
            error = RunCompiler(folder, scriptFile);
        } catch (const std::exception &e) {
            dv::shell::messageDlg(dv::ErrorText(e), dv::shell::MsgIcon::Error, dv::shell::kOk);
            error = 92;
        }

        try {
            dv::palm::MarkForInstall(error != 0, m_quickInstall);
        } catch (const std::exception &e) {
            dv::shell::messageDlg(dv::ErrorText(e), dv::shell::MsgIcon::Error, dv::shell::kOk);
            error = 92;
        }
        dv::shell::clockService().sleep(500);
        if (!work.remove())
            qCWarning(lcPalm) << "temporary folder not removed:" << work.path();
        SetProgress(ProgressBar1->maximum(), ProgressBar1->maximum());
    }

    m_lastError = error;
    m_busy = false;
    if (error != 0) {
        const QString text =
            FormatText(Text(90008, "Fehler: [%s] "),
                       QStringLiteral("5F") + QString::number(error) + QStringLiteral("# ")) +
            Text(42913, "Der Export wurde wegen eines Fehlers abgebrochen !!!");
        SetStatus(text);
        dv::shell::messageDlg(text, dv::shell::MsgIcon::Error, dv::shell::kOk);
    } else {
        SetStatus(QLatin1Char(' ') + Text(42904, "Status") + QStringLiteral(": ") +
                  Text(42909, "fertig") + QStringLiteral("..........."));
        dv::shell::messageDlg(Text(42912, "Sie können jetzt den Hotsync durchführen!"),
                              dv::shell::MsgIcon::Information, dv::shell::kOk);
    }
    accept();
}

int TExPalmForm::RunCompiler(const QString &folder, const QString &scriptFile)
{
    // The install folder as the registry names it now.
    m_installDir = dv::palm::FindHotSyncInstallDir(m_quickInstall);
    SetStepStatus(42908, QStringLiteral("Exportdatei wird erstellt... Bitte warten..."));

    const QString compiler = folder + QLatin1String(CompilerFile);
    // A folder whose file system cannot be told (a chroot or container hides the mount) is
    // tried all the same: only a known shortage of space skips the copy.
    const QStorageInfo storage(folder);
    const bool roomKnownShort = storage.isValid() && storage.bytesAvailable() >= 0 &&
                                storage.bytesAvailable() <= MinimumFreeBytes;
    if (!roomKnownShort && !dv::palm::ExtractCompiler(CompilerSource, compiler))
        qCWarning(lcPalm) << "compiler not written:" << CompilerSource;
    const int step = ProgressBar1->maximum() / 25; // a fifth of the wines
    SetProgress(ProgressBar1->value() + step, ProgressBar1->maximum());

    bool started = false;
    dv::palm::TRunResult run;
    const QString output = folder + QLatin1String(DatabaseFile);
    if (QFile::exists(compiler)) {
        run = dv::palm::RunAndWait(compiler,
                                   {scriptFile, output, QLatin1String(dv::palm::EditionTitle)},
                                   folder, CompilerTimeoutMs);
        started = run.outcome != dv::palm::TRunResult::NotStarted;
        if (!started)
            dv::shell::messageDlg(Text(42910, "TealInfo Prozess Fehler") +
                                      QStringLiteral(": 6G2R#!"),
                                  dv::shell::MsgIcon::Error, dv::shell::kOk);
    }
    if (!started) {
        dv::shell::messageDlg(
            FormatText(QStringLiteral("Fehler 5B8D#: Der TealInfo Prozess \"%s\" konnte im "
                                      "Verzeichnis \"%s\" nicht starten!"),
                       QLatin1String(CompilerFile), QDir::toNativeSeparators(folder)),
            dv::shell::MsgIcon::Error, dv::shell::kOk);
        return 91;
    }
    if (!run.succeeded() || !QFile::exists(output))
        return 92;
    if (m_installDir.isEmpty() ||
        !InstallDatabase(output, dv::palm::ShortPath(m_installDir) + QLatin1String(DatabaseFile)))
        return 92;
    return 0;
}
