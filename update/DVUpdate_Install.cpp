// The transfer routine and the installation run.
#include "update/DVUpdate_Main.h"

#include "core/DVLNGClass.h"
#include "core/TextFormat.h"
#include "platform/ipc/GlobalAtom.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/registry/RegKey.h"
#include "platform/shell/Services.h"
#include "update/ListSignature.h"
#include "update/Package.h"
#include "update/UpdateFiles.h"
#include "update/WebBrowser.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

namespace dv::update
{

// --- Transfer ------------------------------------------------------------------------------

TMainForm::TTransferBounds TMainForm::DefaultBounds()
{
    TTransferBounds b;
    b.List.MaxBytes = MaxUpdateListBytes;
    b.Signature.MaxBytes = 1024;
    b.Readme.MaxBytes = 4 * 1024 * 1024;
    for (TTransferLimits *l : {&b.List, &b.Signature, &b.Readme}) {
        l->IdleMs = 30 * 1000;
        l->TotalMs = 2 * 60 * 1000;
    }
    // A file to install is as large as its server announces, when there is room for it; a
    // slow line may take its time, but not forever.
    b.Entry.RequireLength = true;
    b.Entry.IdleMs = 60 * 1000;
    b.Entry.TotalMs = 60 * 60 * 1000;
    return b;
}

void TMainForm::ErrorBox(const QString &text)
{
    ++m_errorBoxes;
    dv::shell::messageDlg(text, dv::shell::MsgIcon::Error, dv::shell::kOk);
}

bool TMainForm::DownloadFile(const QString &address, const QString &fileName,
                             const TTransferLimits &limits, const QString &entry,
                             bool showErrorPage)
{
    const auto fail = [&](const QString &text) {
        LastError = text;
        ErrorBox(entry.isEmpty() ? text : Refusal(entry, text));
        return false;
    };
    LastError.clear();
    DownloadName = fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(
            FormatText(Text(43051, "Die Datei \"%s\" konnte nicht geschrieben werden."), fileName));
    HttpClient.Limits = limits;
    // From the request on, Esc and the exit button cancel it instead of closing the window.
    SetBusy(true);
    const bool made = HttpClient.Get(QUrl(address.trimmed()), &file);
    SetBusy(false);
    if (!made)
        return fail(
            FormatText(Text(43059, "Die Adresse \"%s\" kann nicht geladen werden."), address));
    file.close();
    tiBeenden.start();
    ClearProgress();
    tiWait.stop();
    if (TransferComplete(address, entry, showErrorPage))
        return true;
    SetStatusText(0, QString());
    return false;
}

QString TMainForm::TransferStopText(const QString &address) const
{
    const QString host = QUrl(address.trimmed()).host();
    const auto text = [this](int id, const char *german) { return Text(id, german); };
    switch (HttpClient.Stopped) {
    case TStop::None:
    case TStop::Canceled:
    case TStop::WaitExpired:
        return {};
    case TStop::SinkFailed:
        return FormatText(Text(43051, "Die Datei \"%s\" konnte nicht geschrieben werden."),
                          DownloadName);
    case TStop::TooLarge:
        return FormatText(Text(43067, "Die Datei \"%s\" ist größer als erwartet (mehr als %d "
                                      "Bytes); die Übertragung wurde abgebrochen."),
                          address, HttpClient.BytesLimit);
    case TStop::NoLength:
        return FormatText(Text(43068, "Der Server hat die Länge der Datei \"%s\" nicht "
                                      "angegeben; sie wurde nicht geladen."),
                          address);
    case TStop::NoSpace:
        return FormatText(Text(43069, "Für die Datei \"%s\" (%d Bytes) ist im Ordner \"%s\" nicht "
                                      "genug Platz frei; sie wurde nicht geladen."),
                          address, HttpClient.ContentLength, HttpClient.FullFolder);
    case TStop::Stalled:
        return FormatText(Text(43070, "Der Server \"%s\" hat %s lang keine Daten gesendet; die "
                                      "Übertragung von \"%s\" wurde abgebrochen."),
                          host, LimitText(HttpClient.Limits.IdleMs, text), address);
    case TStop::TooSlow:
        return FormatText(Text(43071, "Die Übertragung von \"%s\" hat länger als %s gedauert und "
                                      "wurde abgebrochen."),
                          address, LimitText(HttpClient.Limits.TotalMs, text));
    }
    return {};
}

bool TMainForm::TransferComplete(const QString &address, const QString &entry, bool showErrorPage)
{
    const auto fail = [&](const QString &text) {
        LastError = text;
        ErrorBox(entry.isEmpty() ? text : Refusal(entry, text));
        return false;
    };
    if (HttpClient.Stopped == TStop::Canceled || HttpClient.Stopped == TStop::WaitExpired) {
        LastError = Text(43061, "Die Übertragung wurde abgebrochen.");
        return false;
    }
    if (HttpClient.Stopped != TStop::None)
        return fail(TransferStopText(address));
    const int status = HttpClient.StatusCode;
    const QString statusText = QString::number(status) + QLatin1Char(' ') + HttpClient.ReasonPhrase;
    const QString host = QUrl(address.trimmed()).host();
    if (status > 200)
        SetStatusText(2, FormatText(Text(90008, "Fehler [%s]"), statusText));
    if (status > 200 && !showErrorPage) {
        // The caller says what the answer means.
        LastError = statusText;
        return false;
    }
    if (status >= 400 && HttpClient.RcvdCount > 0) {
        // The server's own error page says what went wrong.
        QFile page(DownloadName);
        if (page.open(QIODevice::ReadOnly)) {
            PageControl->setCurrentWidget(TSHtml);
            WebBrowser1->ShowReceived(page.read(TWebBrowser::MaxPageBytes));
        }
        LastError = statusText;
        return false;
    }
    if (status == 0) {
        switch (HttpClient.NetError) {
        case QNetworkReply::ConnectionRefusedError:
            return fail(
                FormatText(Text(43055, "Der Server \"%s\" hat die Verbindung abgelehnt."), host));
        case QNetworkReply::HostNotFoundError:
            return fail(FormatText(Text(43056, "Der Server \"%s\" wurde nicht gefunden."), host));
        case QNetworkReply::SslHandshakeFailedError:
            return fail(FormatText(Text(43058, "Die gesicherte Verbindung zum Server \"%s\" konnte "
                                               "nicht aufgebaut werden."),
                                   host));
        default:
            return fail(FormatText(
                Text(43057, "Die Verbindung zum Server \"%s\" ist fehlgeschlagen."), host));
        }
    }
    if (status != 200)
        return fail(FormatText(Text(43054, "Der Server hat die Anfrage nach \"%s\" mit \"%s\" "
                                           "beantwortet."),
                               address, statusText));
    if ((HttpClient.ContentLength >= 0 && HttpClient.RcvdCount != HttpClient.ContentLength) ||
        HttpClient.NetError != QNetworkReply::NoError)
        return fail(FormatText(Text(43053, "Die Datei \"%s\" wurde nicht vollständig übertragen "
                                           "(%d von %d Bytes)."),
                               address, HttpClient.RcvdCount,
                               qMax<qint64>(0, HttpClient.ContentLength)));
    return true;
}

QString TMainForm::NewTempFile()
{
    QTemporaryFile file(TempDir + QStringLiteral("TalvernXXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName();
}

// --- Installation --------------------------------------------------------------------------

namespace
{

// The name the main program runs under: its single-instance lock, held for its whole run.
const char *const MainProgramName = "Dorvane 2000";
// How long the assistant waits for the main program's end: its questions may take the user a
// while, but the assistant does not wait forever for a program that never answers.
constexpr int MainProgramEndWaitMs = 2 * 60 * 1000;
constexpr int MainProgramPollMs = 250;

// The main program has ended when its atom is gone (its window closed) and its process with it
// (the lock falls only when the process ends). A lock that cannot be tried at all leaves the
// atom alone to tell.
bool MainProgramEnded(const QString &atom)
{
    if (dv::ipc::atomExists(atom, 100))
        return false;
    dv::ipc::NamedMutex lock(QString::fromLatin1(MainProgramName));
    return lock.tryAcquire() || !lock.heldElsewhere();
}

} // namespace

bool TMainForm::WaitForMainProgramEnd(const QString &atom)
{
    dv::ipc::AtomRequest request;
    if (!request.send(atom))
        return MainProgramEnded(atom); // it went between the question and the request

    // The main program asks its closing questions now; this box says what is going on and
    // lets the user give up waiting.
    QDialog box(this);
    box.setObjectName(QStringLiteral("WaitForMainProgram"));
    box.setWindowTitle(Text(43000, "Update-Assistent"));
    auto *layout = new QVBoxLayout(&box);
    auto *label = new QLabel(Text(43090, "Dorvane 2000 wird beendet. Bitte beantworten Sie die "
                                         "Fragen des Programms."),
                             &box);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *bar = new QProgressBar(&box);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    auto *buttons = new QDialogButtonBox(&box);
    buttons->addButton(Text(40011, "A&bbrechen"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);

    enum { Stays = QDialog::Rejected, Ended = QDialog::Accepted };
    // Any answer means that the user kept the program running.
    connect(&request, &dv::ipc::AtomRequest::answered, &box, [&box] { box.done(Stays); });
    const auto poll = [&box, &atom] {
        if (MainProgramEnded(atom))
            box.done(Ended);
    };
    connect(&request, &dv::ipc::AtomRequest::closed, &box, poll);
    QTimer pollTimer;
    pollTimer.setInterval(MainProgramPollMs);
    connect(&pollTimer, &QTimer::timeout, &box, poll);
    pollTimer.start();
    QTimer::singleShot(MainProgramEndWaitMs, &box, [&box] { box.done(Stays); });
    // The main program's questions come to the front now: nothing of the assistant may stand
    // over them. The box shows without taking the activation and is not kept on top, and once
    // it is up the assistant steps back behind the other windows.
    box.setAttribute(Qt::WA_ShowWithoutActivating);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, false);
    QTimer::singleShot(0, &box, [this, &box] {
        box.lower();
        lower();
    });
    const bool ended = box.exec() == Ended;
    // What the assistant says next is seen in front again.
    raise();
    activateWindow();
    return ended;
}

bool TMainForm::AskMainProgramToEnd()
{
    const QString atom = FormStorage.AtomName;
    if (!dv::ipc::atomExists(atom))
        return true;
    const auto answer = dv::shell::messageDlg(
        QStringLiteral("Dorvane 2000 ") + Text(43026, "läuft noch!") + QStringLiteral("\r\n") +
            Text(43027, "Zur Durchführung eines Updates muss das Programm beendet werden.") +
            QStringLiteral("\r\n") + Text(43028, "Soll es jetzt beendet werden?"),
        dv::shell::MsgIcon::Warning, dv::shell::kOkCancel);
    if (answer != dv::shell::MsgResult::Ok)
        return false;
    // The program ends through its own close, whose questions the user answers there; the
    // installation waits for its real end.
    if (WaitForMainProgramEnd(atom))
        return true;
    dv::shell::messageDlg(Text(43091, "Dorvane 2000 läuft weiter, deshalb wurde nichts "
                                      "installiert. Beenden Sie das Programm und wählen Sie dann "
                                      "erneut \"Download\"."),
                          dv::shell::MsgIcon::Information, dv::shell::kOk);
    return false;
}

void TMainForm::aDownloadSelectedExecute()
{
    // One transfer at a time: a readme may still be on its way.
    if (m_installing || HttpClient.Running())
        return;
    SetCancel(false);
    RunOnClose = false;
    SetStatusText(0, Text(43025, "Downloadfortschritt"));
    if (!AskMainProgramToEnd())
        return;
    m_installing = true;
    PageControl->setCurrentWidget(TSHtml);
    const QStringList allowedFolders{ProgramFolder, DBPath};
    bool ended = false;
    QStringList installed;
    for (qsizetype i = 0; i < m_entries.size() && !CancelRequested; ++i) {
        if (!m_entries[i].Info.Needed)
            continue;
        if (!InstallEntry(m_entries[i], allowedFolders)) {
            ended = true;
            break;
        }
        if (!m_entries[i].Info.Needed)
            installed.append(m_entries[i].Name);
    }
    m_installing = false;
    if (ended)
        return; // the download action stays, so that the rest can be tried again
    // What is still needed was refused, failed or cancelled; the hint says which, not that all
    // is well, and says that reasons were given only when no cancel cut the run short.
    QStringList left;
    for (const TUpdateSection &entry : std::as_const(m_entries))
        if (entry.Info.Needed)
            left.append(entry.Name);
    QString hint = Text(43008, "Ihr System ist aktuell!");
    if (!left.isEmpty() && CancelRequested)
        hint = FormatText(Text(43086, "Die Installation wurde abgebrochen. Nicht installiert: %s; "
                                      "eine neue Prüfung bietet sie wieder an."),
                          left.join(QStringLiteral(", ")));
    else if (!left.isEmpty())
        hint = FormatText(Text(43072, "Nicht installiert: %s. Die Gründe wurden "
                                      "gemeldet; eine neue Prüfung bietet sie wieder an."),
                          left.join(QStringLiteral(", ")));
    CheckListBox->setToolTip(hint);
    aDownloadSelected->setEnabled(false);
    aDownloadSelected->setToolTip(QString());
    // A new check shows what is still needed.
    aCheckForUpdates->setEnabled(true);
    CheckListBoxClick(CheckListBox->currentRow());
    // The right pane tells the outcome in words; a click on a line shows its readme again.
    QString result = hint;
    if (!installed.isEmpty())
        result.prepend(
            FormatText(Text(43095, "Installiert: %s."), installed.join(QStringLiteral(", "))) +
            QStringLiteral("\n"));
    PageControl->setCurrentWidget(TSHelp);
    RichEdit1->setPlainText(result);
}

QString TMainForm::Refusal(const QString &entry, const QString &why) const
{
    return FormatText(Text(43040, "Das Update \"%s\" wurde nicht installiert:"), entry) +
           QStringLiteral("\r\n") + why;
}

bool TMainForm::InstallEntry(TUpdateSection &entry, const QStringList &allowedFolders)
{
    TUpdateInfo &info = entry.Info;
    SetStatusText(2, FormatText(Text(0, "=> %s"), info.UpdateURL));
    if (!info.WhileDownShow.isEmpty())
        WebBrowser1->Navigate(info.WhileDownShow);
    // A refused entry stays needed and the run goes on with the next one.
    const auto refuse = [&](const QString &why) {
        ErrorBox(Refusal(entry.Name, why));
        return true;
    };

    TInstallPlan plan;
    if (const QString why = PlanInstall(info, allowedFolders, plan); !why.isEmpty())
        return refuse(why);
    if (!FetchEntry(entry, plan))
        return true; // what went wrong was said; the entry stays needed
    const QString temp = info.TempFileName;
    const auto dropTemp = [&temp] { QFile::remove(temp); };

    // Only what arrived whole and is what the list offers is put in place.
    QString why = ArrivalProblem(plan);
    if (why.isEmpty() && plan.script)
        why = ScriptProblem(temp);
    if (why.isEmpty() && plan.package)
        why = PackageProblem(temp, info, plan, allowedFolders);
    if (!why.isEmpty()) {
        dropTemp();
        return refuse(why);
    }

    if (!CopyFileAtomically(temp, plan.target)) {
        dropTemp();
        ErrorBox(FormatText(Text(43051, "Die Datei \"%s\" konnte nicht geschrieben werden."),
                            plan.target));
        return false;
    }
    dropTemp();
    info.Needed = false;
    ClearProgress();
    SetStatusText(0, QString());

    if (!ApplyInstalled(plan, allowedFolders))
        return false;
    RecordVersion(entry);
    CheckListBox->viewport()->update();
    return true;
}

QString TMainForm::PlanInstall(const TUpdateInfo &info, const QStringList &allowedFolders,
                               TInstallPlan &plan) const
{
    const TargetCheck target = CheckTarget(info.SaveAsPath, ProgramFolder, allowedFolders);
    if (!target.ok()) {
        const bool invalid =
            target.problem == TargetProblem::Invalid || target.problem == TargetProblem::Folder;
        return invalid ? FormatText(Text(43042, "Das Ziel \"%s\" ist kein gültiger Dateiname."),
                                    info.SaveAsPath)
                       : FormatText(Text(43041, "Das Ziel \"%s\" liegt nicht im Programm- oder "
                                                "Datenbankverzeichnis."),
                                    info.SaveAsPath);
    }
    plan.target = target.path;
    // The key that decides which lists are trusted is never replaced by one of them.
    const QString keyPath = QFileInfo(PublisherKeyPath()).canonicalFilePath();
    plan.forbidden = keyPath.isEmpty() ? QStringList() : QStringList{keyPath};
    if (plan.forbidden.contains(plan.target))
        return FormatText(Text(43073, "Das Ziel \"%s\" ist der öffentliche Schlüssel des "
                                      "Herausgebers; er wird durch kein Update ersetzt."),
                          info.SaveAsPath);
    // Only what the signed list vouches for is installed: its digest must be given.
    plan.digest = info.Digest();
    if (info.Sha256.isEmpty())
        return Text(43074, "Die Update-Information nennt keine SHA-256-Prüfsumme der Datei.");
    if (plan.digest.isEmpty())
        return FormatText(Text(43045, "Die SHA-256-Prüfsumme \"%s\" der Update-Information ist "
                                      "ungültig."),
                          info.Sha256);
    // Its exact size too: no server may send more than that.
    plan.size = info.FileSize();
    if (info.Size.isEmpty())
        return Text(43087, "Die Update-Information nennt keine Größe der Datei.");
    if (plan.size < 0)
        return FormatText(Text(43088, "Die Größe \"%s\" der Update-Information ist ungültig."),
                          info.Size);

    const QString upper = info.SaveAsPath.toUpper();
    plan.script = upper.contains(QLatin1String(".REG"));
    const QString packageMark = FormStorage.PackageName.toUpper();
    plan.package = !packageMark.isEmpty() && upper.contains(packageMark);
    return {};
}

bool TMainForm::FetchEntry(TUpdateSection &entry, const TInstallPlan &plan)
{
    TUpdateInfo &info = entry.Info;
    info.TempFileName = NewTempFile();
    const QString temp = info.TempFileName;
    if (temp.isEmpty()) {
        ErrorBox(Refusal(entry.Name, FormatText(Text(43051, "Die Datei \"%s\" konnte nicht "
                                                            "geschrieben werden."),
                                                TempDir)));
        return false;
    }
    TTransferLimits limits = Bounds.Entry;
    // A body longer than the list says is ended as soon as the server announces or sends more.
    limits.MaxBytes = plan.size;
    // Room for the temporary file and for the copy beside the target.
    limits.SpaceFolders = QStringList{TempDir, QFileInfo(plan.target).path()};
    if (!DownloadFile(info.UpdateURL, temp, limits, entry.Name)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

QString TMainForm::ArrivalProblem(const TInstallPlan &plan) const
{
    if (HttpClient.ContentLength < 0)
        return Text(43046, "Der Server hat die Länge der Datei nicht angegeben.");
    if (HttpClient.RcvdCount != plan.size)
        return FormatText(Text(43089, "Die Datei ist %d Bytes lang, die Update-Information nennt "
                                      "%d Bytes."),
                          HttpClient.RcvdCount, plan.size);
    if (plan.digest != HttpClient.Sha256)
        return Text(43044, "Die SHA-256-Prüfsumme der Datei stimmt nicht mit der "
                           "Update-Information überein.");
    return {};
}

QString TMainForm::ScriptProblem(const QString &temp)
{
    QFile file(temp);
    const QByteArray bytes =
        file.open(QIODevice::ReadOnly) ? file.read(TIORegistry::MaxScriptBytes + 1) : QByteArray();
    switch (IORegistry1.CheckScript(bytes)) {
    case TIORegistry::Result::Unreadable:
        return FormatText(Text(43047, "Das Registrierungsskript enthält in Zeile %d einen "
                                      "Eintrag, der nicht gelesen werden kann."),
                          IORegistry1.ProblemLine);
    case TIORegistry::Result::Outside:
        return FormatText(Text(43048, "Das Registrierungsskript schreibt in Zeile %d außerhalb "
                                      "der Schlüssel des Programms (\"%s\")."),
                          IORegistry1.ProblemLine, IORegistry1.ProblemKey);
    case TIORegistry::Result::Protected:
        return IORegistry1.ProblemValue.isEmpty()
                   ? FormatText(Text(43077, "Das Registrierungsskript löscht in Zeile %d den "
                                            "Schlüssel \"%s\", den der Update-Assistent für "
                                            "seine Arbeit braucht."),
                                IORegistry1.ProblemLine, IORegistry1.ProblemKey)
                   : FormatText(Text(43078, "Das Registrierungsskript ändert in Zeile %d den "
                                            "Wert \"%s\" im Schlüssel \"%s\", der festlegt, "
                                            "wohin der Update-Assistent schreibt oder was er "
                                            "lädt."),
                                IORegistry1.ProblemLine, IORegistry1.ProblemValue,
                                IORegistry1.ProblemKey);
    case TIORegistry::Result::TooLarge:
        return FormatText(Text(43079, "Das Registrierungsskript ist größer als %d Bytes."),
                          TIORegistry::MaxScriptBytes);
    default:
        return {};
    }
}

QString TMainForm::PackageProblem(const QString &temp, const TUpdateInfo &info,
                                  const TInstallPlan &plan, const QStringList &allowedFolders)
{
    QFile file(temp);
    UnpackResult check;
    if (file.open(QIODevice::ReadOnly))
        check = CheckPackage(file, QFileInfo(plan.target).path(), allowedFolders, plan.forbidden);
    else
        check.status = UnpackResult::Status::Unreadable;
    if (check.status == UnpackResult::Status::BadMember)
        return FormatText(Text(43050, "Das Paket enthält die Datei \"%s\", die außerhalb "
                                      "seines Verzeichnisses läge."),
                          check.member);
    if (check.status != UnpackResult::Status::Unpacked)
        return FormatText(Text(43049, "Das Paket \"%s\" kann nicht gelesen werden."),
                          info.SaveAsPath);
    return {};
}

bool TMainForm::ApplyInstalled(const TInstallPlan &plan, const QStringList &allowedFolders)
{
    const QString &target = plan.target;
    // The setup program is started from the program folder when the window closes.
    if (QFileInfo(target).fileName().compare(FormStorage.UpdateProg, Qt::CaseInsensitive) == 0) {
        RunOnClose = true;
        QFile::setPermissions(target,
                              QFile::permissions(target) | QFile::ExeOwner | QFile::ExeUser);
    }
    if (plan.script && !IORegistry1.ImportRegistryFile(target)) {
        ErrorBox(IORegistry1.LastResult == TIORegistry::Result::WriteFailed
                     ? Text(43052, "Die Registrierungsdatenbank konnte nicht geschrieben werden.")
                     : FormatText(Text(43060, "Das Registrierungsskript \"%s\" kann nicht "
                                              "gelesen werden."),
                                  target));
        return false;
    }
    if (plan.package) {
        const UnpackResult unpacked = UnpackPackage(target, allowedFolders, plan.forbidden);
        if (unpacked.status != UnpackResult::Status::Unpacked) {
            ErrorBox(FormatText(Text(43051, "Die Datei \"%s\" konnte nicht geschrieben werden."),
                                unpacked.member.isEmpty() ? target : unpacked.member));
            return false;
        }
        QFile::remove(target);
    }
    return true;
}

void TMainForm::RecordVersion(const TUpdateSection &entry)
{
    dv::registry::RegKey versions =
        dv::registry::RegKey::open(dv::registry::Root::CurrentUser, FormStorage.VersionPath,
                                   dv::registry::RegKey::Mode::ReadWrite);
    if (!versions.isOpen())
        return;
    try {
        versions.writeString(entry.Info.VersionValueName(), entry.Info.RegVersionVal);
    } catch (const dv::registry::RegistryError &e) {
        qCWarning(lcUpdate) << "version of" << entry.Name << "not recorded:" << e.message();
    }
}

} // namespace dv::update
