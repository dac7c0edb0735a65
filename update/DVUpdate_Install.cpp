// The transfer routine and the installation run.
#include "update/DVUpdate_Main.h"

#include "core/DVLNGClass.h"
#include "core/TextFormat.h"
#include "platform/ipc/GlobalAtom.h"
#include "platform/registry/RegKey.h"
#include "platform/shell/Services.h"
#include "update/Package.h"
#include "update/UpdateFiles.h"
#include "update/WebBrowser.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QUrl>

namespace dv::update
{

namespace
{

void errorBox(const QString &text)
{
    dv::shell::messageDlg(text, dv::shell::MsgIcon::Error, dv::shell::kOk);
}

} // namespace

// --- Transfer ------------------------------------------------------------------------------

bool TMainForm::DownloadFile(const QString &address, const QString &fileName)
{
    LastError.clear();
    DownloadName = fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        LastError = FormatText(Text(43051, "Die Datei \"%s\" konnte nicht geschrieben werden."),
                               fileName);
        errorBox(LastError);
        return false;
    }
    if (!HttpClient.Get(QUrl(address.trimmed()), &file)) {
        LastError = FormatText(Text(43059, "Die Adresse \"%s\" kann nicht geladen werden."), address);
        errorBox(LastError);
        return false;
    }
    file.close();
    tiBeenden.start();
    ClearProgress();
    tiWait.stop();
    return TransferComplete(address);
}

bool TMainForm::TransferComplete(const QString &address)
{
    if (HttpClient.Canceled) {
        LastError = Text(43061, "Die Übertragung wurde abgebrochen.");
        return false;
    }
    if (HttpClient.SinkFailed) {
        LastError = FormatText(Text(43051, "Die Datei \"%s\" konnte nicht geschrieben werden."),
                               DownloadName);
        errorBox(LastError);
        return false;
    }
    const int status = HttpClient.StatusCode;
    const QString statusText = QString::number(status) + QLatin1Char(' ') + HttpClient.ReasonPhrase;
    const QString host = QUrl(address.trimmed()).host();
    if (status > 200)
        SetStatusText(2, FormatText(Text(90008, "Fehler [%s]"), statusText));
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
            LastError = FormatText(Text(43055, "Der Server \"%s\" hat die Verbindung abgelehnt."), host);
            break;
        case QNetworkReply::HostNotFoundError:
            LastError = FormatText(Text(43056, "Der Server \"%s\" wurde nicht gefunden."), host);
            break;
        case QNetworkReply::SslHandshakeFailedError:
            LastError = FormatText(Text(43058, "Die gesicherte Verbindung zum Server \"%s\" konnte "
                                               "nicht aufgebaut werden."),
                                   host);
            break;
        default:
            LastError = FormatText(Text(43057, "Die Verbindung zum Server \"%s\" ist fehlgeschlagen."),
                                   host);
            break;
        }
    } else if (status != 200) {
        LastError = FormatText(Text(43054, "Der Server hat die Anfrage nach \"%s\" mit \"%s\" "
                                           "beantwortet."),
                               address, statusText);
    } else if ((HttpClient.ContentLength >= 0 && HttpClient.RcvdCount != HttpClient.ContentLength) ||
               HttpClient.NetError != QNetworkReply::NoError) {
        LastError = FormatText(Text(43053, "Die Datei \"%s\" wurde nicht vollständig übertragen "
                                           "(%d von %d Bytes)."),
                               address, HttpClient.RcvdCount, qMax<qint64>(0, HttpClient.ContentLength));
    } else {
        return true;
    }
    errorBox(LastError);
    return false;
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

bool TMainForm::AskMainProgramToEnd()
{
    const QString atom = FormStorage.AtomName;
    while (dv::ipc::atomExists(atom)) {
        const auto answer = dv::shell::messageDlg(
            QStringLiteral("Dorvane 2000 ") + Text(43026, "läuft noch!") + QStringLiteral("\r\n") +
                Text(43027, "Zur Durchführung eines Updates muss das Programm beendet werden.") +
                QStringLiteral("\r\n") + Text(43028, "Soll es jetzt beendet werden?"),
            dv::shell::MsgIcon::Warning, dv::shell::kOkCancel);
        if (answer != dv::shell::MsgResult::Ok)
            return false;
        dv::ipc::broadcastMessage(atom);
        // Up to a second for the program to end; a program that ends sooner is not waited for.
        for (int waited = 0; waited < 1000 && dv::ipc::atomExists(atom, 100); waited += 100)
            dv::shell::clockService().sleep(100);
    }
    return true;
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
    for (qsizetype i = 0; i < m_entries.size() && !CancelRequested; ++i) {
        if (!m_entries[i].Info.Needed)
            continue;
        if (!InstallEntry(m_entries[i], allowedFolders)) {
            ended = true;
            break;
        }
    }
    m_installing = false;
    if (ended)
        return; // the download action stays, so that the rest can be tried again
    CheckListBox->setToolTip(Text(43008, "Ihr System ist aktuell!"));
    aDownloadSelected->setEnabled(false);
    aDownloadSelected->setToolTip(QString());
    // A new check shows what is still needed.
    aCheckForUpdates->setEnabled(true);
    CheckListBoxClick(CheckListBox->currentRow());
}

QString TMainForm::Refusal(const TUpdateSection &entry, const QString &why) const
{
    return FormatText(Text(43040, "Das Update \"%s\" wurde nicht installiert:"), entry.Name) +
           QStringLiteral("\r\n") + why;
}

bool TMainForm::InstallEntry(TUpdateSection &entry, const QStringList &allowedFolders)
{
    TUpdateInfo &info = entry.Info;
    SetStatusText(2, FormatText(Text(0, "=> %s"), info.UpdateURL));
    if (!info.WhileDownShow.isEmpty())
        WebBrowser1->Navigate(info.WhileDownShow);

    const TargetCheck target = CheckTarget(info.SaveAsPath, ProgramFolder, allowedFolders);
    if (!target.ok()) {
        const bool invalid = target.problem == TargetProblem::Invalid ||
                             target.problem == TargetProblem::Folder;
        errorBox(Refusal(entry, invalid
                                    ? FormatText(Text(43042, "Das Ziel \"%s\" ist kein gültiger "
                                                             "Dateiname."),
                                                 info.SaveAsPath)
                                    : FormatText(Text(43041, "Das Ziel \"%s\" liegt nicht im "
                                                             "Programm- oder Datenbankverzeichnis."),
                                                 info.SaveAsPath)));
        return true;
    }

    info.TempFileName = NewTempFile();
    const QString temp = info.TempFileName;
    if (temp.isEmpty()) {
        errorBox(Refusal(entry, FormatText(Text(43051, "Die Datei \"%s\" konnte nicht geschrieben "
                                                       "werden."),
                                           TempDir)));
        return true;
    }
    const auto dropTemp = [&temp] { QFile::remove(temp); };
    if (!DownloadFile(info.UpdateURL, temp)) {
        dropTemp();
        return true; // the entry stays needed
    }

    // Only what arrived whole and is known to be what the list offers is put in place.
    QString why;
    if (HttpClient.ContentLength < 0) {
        why = Text(43046, "Der Server hat die Länge der Datei nicht angegeben.");
    } else if (!info.Sha256.isEmpty()) {
        const QByteArray expected = QByteArray::fromHex(info.Sha256.toLatin1());
        if (info.Sha256.size() != 64 || expected.size() != 32 ||
            expected.toHex() != info.Sha256.toLower().toLatin1())
            why = FormatText(Text(43045, "Die SHA-256-Prüfsumme \"%s\" der Update-Information ist "
                                         "ungültig."),
                             info.Sha256);
        else if (expected != HttpClient.Sha256)
            why = Text(43044, "Die SHA-256-Prüfsumme der Datei stimmt nicht mit der "
                              "Update-Information überein.");
    } else if (!HttpClient.Secure) {
        why = Text(43043, "Die Datei wurde weder über eine gesicherte Verbindung (https) geladen, "
                          "noch nennt die Update-Information ihre SHA-256-Prüfsumme.");
    }

    const QString upper = info.SaveAsPath.toUpper();
    const bool script = upper.contains(QLatin1String(".REG"));
    const QString packageMark = FormStorage.PackageName.toUpper();
    const bool package = !packageMark.isEmpty() && upper.contains(packageMark);
    if (why.isEmpty() && (script || package)) {
        QFile file(temp);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (script && IORegistry1.CheckScript(bytes) == TIORegistry::Result::Unreadable)
            why = FormatText(Text(43047, "Das Registrierungsskript enthält in Zeile %d einen "
                                         "Eintrag, der nicht gelesen werden kann."),
                             IORegistry1.ProblemLine);
        else if (script && IORegistry1.LastResult == TIORegistry::Result::Outside)
            why = FormatText(Text(43048, "Das Registrierungsskript schreibt in Zeile %d außerhalb "
                                         "der Schlüssel des Programms (\"%s\")."),
                             IORegistry1.ProblemLine, IORegistry1.ProblemKey);
        if (why.isEmpty() && package) {
            const UnpackResult check =
                CheckPackage(bytes, QFileInfo(target.path).path(), allowedFolders);
            if (check.status == UnpackResult::Status::BadMember)
                why = FormatText(Text(43050, "Das Paket enthält die Datei \"%s\", die außerhalb "
                                             "seines Verzeichnisses läge."),
                                 check.member);
            else if (check.status != UnpackResult::Status::Unpacked)
                why = FormatText(Text(43049, "Das Paket \"%s\" kann nicht gelesen werden."),
                                 info.SaveAsPath);
        }
    }
    if (!why.isEmpty()) {
        dropTemp();
        errorBox(Refusal(entry, why));
        return true;
    }

    if (!CopyFileAtomically(temp, target.path)) {
        dropTemp();
        errorBox(FormatText(Text(43051, "Die Datei \"%s\" konnte nicht geschrieben werden."),
                            target.path));
        return false;
    }
    dropTemp();
    info.Needed = false;
    ClearProgress();
    SetStatusText(0, QString());

    // The setup program is started from the program folder when the window closes.
    if (QFileInfo(target.path).fileName().compare(FormStorage.UpdateProg, Qt::CaseInsensitive) == 0) {
        RunOnClose = true;
        QFile::setPermissions(target.path, QFile::permissions(target.path) | QFile::ExeOwner |
                                               QFile::ExeUser);
    }
    if (script && !IORegistry1.ImportRegistryFile(target.path)) {
        errorBox(IORegistry1.LastResult == TIORegistry::Result::WriteFailed
                     ? Text(43052, "Die Registrierungsdatenbank konnte nicht geschrieben werden.")
                     : FormatText(Text(43060, "Das Registrierungsskript \"%s\" kann nicht "
                                              "gelesen werden."),
                                  target.path));
        return false;
    }
    if (package) {
        const UnpackResult unpacked = UnpackPackage(target.path, allowedFolders);
        if (unpacked.status != UnpackResult::Status::Unpacked) {
            errorBox(FormatText(Text(43051, "Die Datei \"%s\" konnte nicht geschrieben werden."),
                                unpacked.member.isEmpty() ? target.path : unpacked.member));
            return false;
        }
        QFile::remove(target.path);
    }

    dv::registry::RegKey versions =
        dv::registry::RegKey::open(dv::registry::Root::CurrentUser, FormStorage.VersionPath,
                                   dv::registry::RegKey::Mode::ReadWrite);
    if (versions.isOpen()) {
        try {
            versions.writeString(info.VersionValueName(), info.RegVersionVal);
        } catch (const dv::registry::RegistryError &e) {
            qCWarning(lcUpdate) << "version of" << entry.Name << "not recorded:" << e.message();
        }
    }
    CheckListBox->viewport()->update();
    return true;
}

} // namespace dv::update
