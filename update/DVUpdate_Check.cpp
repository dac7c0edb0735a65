// The check: the update list is fetched, read into entries, each compared with the installed
// version, and shown with its light; a picked entry shows its readme.
#include "update/DVUpdate_Main.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/TextFormat.h"
#include "platform/registry/RegKey.h"
#include "platform/shell/Services.h"
#include "update/ListSignature.h"
#include "update/UpdateFiles.h"
#include "update/WebBrowser.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextEdit>

namespace dv::update
{

using dv::registry::RegKey;
using dv::registry::Root;

namespace
{

// Each line: its background, the light 3 pixels from the left and 4 from the top, the
// section name at 23 pixels.
class TLightDelegate : public QStyledItemDelegate
{
public:
    // needed tells for a row whether its entry needs an update, lights holds the icons and
    // lineHeight gives the row height. These callbacks are asked at each paint, so they see the
    // entries and sizes as they are at that moment.
    TLightDelegate(QObject *parent, std::function<bool(int)> needed, QList<QIcon> lights,
                   std::function<int()> lineHeight)
        : QStyledItemDelegate(parent), m_needed(std::move(needed)), m_lights(std::move(lights)),
          m_lineHeight(std::move(lineHeight))
    {
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &pal = option.palette;
        p->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        const QRect r = option.rect;
        // Icon 1 marks a row that needs an update and icon 2 one that does not. value() gives an
        // empty QIcon when the list has no such icon.
        m_lights.value(m_needed(index.row()) ? 1 : 2)
            .paint(p, QRect(r.left() + 3, r.top() + 4, 16, 16));
        p->setPen(selected ? QColor(Qt::white) : pal.color(QPalette::WindowText));
        p->setFont(option.font);
        // The text starts 23 pixels in, keeps 2 pixels free at the right (width - 25), and is cut
        // with an ellipsis to fit that width.
        const QRect textRect(r.left() + 23, r.top() + 4, r.width() - 25, r.height() - 4);
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                  textRect.width()));
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every line is as high as the lineHeight callback says, whatever the option suggests.
        return QSize(option.rect.width(), m_lineHeight());
    }

private:
    std::function<bool(int)> m_needed;
    QList<QIcon> m_lights;
    std::function<int()> m_lineHeight;
};

} // namespace

void TMainForm::SetListDelegate()
{
    // The delegate is parented to the list. Its row test reads m_entries and bounds the row, so a
    // row without an entry shows as not needed.
    CheckListBox->setItemDelegate(new TLightDelegate(
        CheckListBox,
        [this](int row) {
            return row >= 0 && row < m_entries.size() && m_entries[row].Info.Needed;
        },
        ilLight, [this] { return StatusBar->height() + 1; }));
}

QString TMainForm::UpdateListAddress() const
{
    return dv::update::UpdateListAddress(FormStorage.HomeURLV, ProductId, Language->Filter);
}

QString TMainForm::UpdateListFile() const
{
    return ProgramFolder + QStringLiteral("DVUpdate.ini");
}

QString TMainForm::PublisherKeyPath() const
{
    return ProgramFolder + QLatin1String(PublisherKeyFile);
}

// A missing key file is reported first, whatever result is. Result 5, ReadUpdateList's code for a
// key that cannot be used, gives the read-error text. Any other case gives an empty text.
QString TMainForm::PublisherKeyProblem(int result) const
{
    const QString nothing = QStringLiteral("\r\n") +
                            Text(43066, "Ohne ihn kann keine Update-Liste geprüft werden; es wird "
                                        "nichts installiert.");
    if (!QFileInfo::exists(PublisherKeyPath()))
        return FormatText(Text(43064, "Der öffentliche Schlüssel des Herausgebers (\"%s\") fehlt."),
                          PublisherKeyPath()) +
               nothing;
    if (result == 5)
        return FormatText(Text(43065, "Der öffentliche Schlüssel des Herausgebers (\"%s\") kann "
                                      "nicht gelesen werden."),
                          PublisherKeyPath()) +
               nothing;
    return {};
}

void TMainForm::aCheckForUpdatesExecute()
{
    // A check does nothing while an install or a transfer runs, so the list file is not replaced
    // under it.
    if (m_installing || HttpClient.Running())
        return;
    // Without a connection the check cannot run; the window stays, so the user can try again.
    if (!IsOnline()) {
        ShowConnectionError();
        return;
    }
    // Without the publisher's key no list can be trusted: none is fetched.
    if (!QFileInfo::exists(PublisherKeyPath())) {
        ErrorBox(PublisherKeyProblem(5));
        return;
    }
    // The action stays disabled during the check. Each failing path below enables it again; the
    // successful path leaves it off.
    aCheckForUpdates->setEnabled(false);
    aCheckForUpdates->setToolTip(QString());
    WaitSteps = 0;
    tiWait.start();
    const QString idAndLanguage = ProductId + Language->Filter;
    // m_errorBoxes counts the message boxes shown. Comparing it with this value tells whether a
    // failed step has already explained itself.
    const int boxesBefore = m_errorBoxes;
    const QString address = UpdateListAddress();
    const QString signatureFile = UpdateListFile() + QStringLiteral(".sig");
    // A signature of an earlier list must not stand beside this one.
    QFile::remove(signatureFile);
    // A list that is not accepted is not left behind, whole or in part, nor its signature.
    const auto dropList = [&] {
        QFile::remove(UpdateListFile());
        QFile::remove(signatureFile);
    };
    bool fetched = DownloadFile(address, UpdateListFile(), Bounds.List);
    if (fetched) {
        // The signature: a server that has none answers with an error, which says no more
        // than that the list is not signed.
        const int before = m_errorBoxes;
        if (!DownloadFile(address + QStringLiteral(".sig"), signatureFile, Bounds.Signature,
                          QString(), false)) {
            QFile::remove(signatureFile);
            // The list stays in play only if the signature fetch failed without a message and
            // without a stop. ReadUpdateList then finds no signature file and reads the list as
            // unsigned.
            fetched = m_errorBoxes == before && HttpClient.Stopped == TStop::None
                          ? true // read as unsigned below
                          : false;
        }
    }
    // Any failed fetch removes the list and any signature, so no partial download is read later.
    if (!fetched) {
        dropList();
        tiWait.stop();
        SetStatusText(0, QString());
        // One message: a transfer that failed has said why; a cancel needs none.
        if (m_errorBoxes == boxesBefore && HttpClient.Stopped != TStop::Canceled &&
            HttpClient.Stopped != TStop::WaitExpired)
            ErrorBox(Text(43023, "Die angeforderten Update-Informationen für die") +
                     QStringLiteral("\r\n") +
                     FormatText(Text(43024, "Produkt-ID \"[%s]\" stehen nicht zur Verfügung!"),
                                idAndLanguage));
        aCheckForUpdates->setEnabled(true);
        return;
    }
    int firstNeeded = -1;
    bool anyNeeded = false;
    // Result codes: 0 accepted, 2 unreadable or bad format, 3 unsigned, 4 wrong signature, 5
    // unusable key, 6 no list version, 7 older than the accepted version. Any other value falls to
    // the unknown-error text below.
    const int result = ReadUpdateList(firstNeeded, anyNeeded);
    if (result != 0) {
        // A list that is not accepted is removed before its error is shown.
        dropList();
        tiWait.stop();
        SetStatusText(0, QString());
        switch (result) {
        case 2:
            ErrorBox(FormatText(Text(43021, "[%s] Ungültiges Format der Update-Information!"),
                                idAndLanguage));
            break;
        case 3:
            ErrorBox(Text(43062, "Die Update-Liste ist nicht signiert. Ohne die Signatur des "
                                 "Herausgebers wird nichts aus ihr installiert."));
            break;
        case 4:
            ErrorBox(Text(43063, "Die Signatur der Update-Liste ist ungültig: Die Liste wurde "
                                 "verändert oder nicht vom Herausgeber signiert. Es wird nichts "
                                 "aus ihr installiert."));
            break;
        case 5:
            ErrorBox(PublisherKeyProblem(result));
            break;
        case 6:
            ErrorBox(Text(43084, "Die Update-Liste nennt keine gültige Listenversion "
                                 "(\"ListVersion\"). Es wird nichts aus ihr installiert."));
            break;
        case 7:
            ErrorBox(FormatText(Text(43085, "Die Update-Liste (Listenversion %s) ist älter als "
                                            "die zuletzt geprüfte (Listenversion %s): Der Server "
                                            "bietet eine überholte Liste an. Es wird nichts aus "
                                            "ihr installiert."),
                                QString::number(ListVersion),
                                QString::number(AcceptedListVersion())));
            break;
        default:
            ErrorBox(FormatText(Text(43022, "Unbekannter Fehler [%s]!"), result));
            break;
        }
        aCheckForUpdates->setEnabled(true);
        return;
    }
    PageControlLeft->setCurrentWidget(CheckTabSheet);
    ClearProgress();
    tiWait.stop();
    // The first entry that needs an update is selected; if none needs one, the first line is
    // selected.
    const int row = anyNeeded ? firstNeeded : 0;
    // LastSelected is reset so that a refused click cannot restore a row of the previous list.
    LastSelected = -1;
    {
        // The row change is made with the list's signals blocked. The direct call below then shows
        // the readme for this row, with no handler of the change running first.
        const QSignalBlocker block(CheckListBox);
        CheckListBox->setCurrentRow(row);
    }
    CheckListBoxClick(row);
    if (anyNeeded) {
        CheckListBox->setToolTip(Text(43009, "Für Ihr System sind Updates verfügbar..."));
        aDownloadSelected->setEnabled(true);
        aDownloadSelected->setToolTip(Text(43007, "Laden Sie jetzt die neuen Programmteile..."));
    } else {
        CheckListBox->setToolTip(Text(43008, "Ihr System ist aktuell!"));
    }
}

int TMainForm::ReadUpdateList(int &firstNeeded, bool &anyNeeded)
{
    // The list widget and the entries are cleared before any check, so every failure return leaves
    // them empty.
    CheckListBox->clear();
    m_entries.clear();
    firstNeeded = -1;
    anyNeeded = false;
    QFile file(UpdateListFile());
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    // Reading one byte past the limit tells an oversized list from one exactly at the limit.
    // MaxUpdateListBytes + 1 bytes read means the list is too long.
    const QByteArray list = file.read(MaxUpdateListBytes + 1);
    if (list.size() > MaxUpdateListBytes)
        return 2;
    // The list counts only with its publisher's signature over exactly these bytes.
    QFile keyFile(PublisherKeyPath());
    // Key and signature are read with the same one-over limit. A file that cannot be opened gives
    // an empty array, which VerifyListSignature then judges.
    const QByteArray key =
        keyFile.open(QIODevice::ReadOnly) ? keyFile.read(MaxKeyFileBytes + 1) : QByteArray();
    QFile signatureFile(UpdateListFile() + QStringLiteral(".sig"));
    const QByteArray signature = signatureFile.open(QIODevice::ReadOnly)
                                     ? signatureFile.read(ListSignatureBytes + 1)
                                     : QByteArray();
    switch (VerifyListSignature(key, list, signature)) {
    case SignatureCheck::Valid:
        break;
    case SignatureCheck::BadKey:
        return 5;
    case SignatureCheck::NoSignature:
        // A missing or empty signature file counts as unsigned (3). Signature bytes that are
        // present but rejected count as a wrong signature (4).
        return signature.isEmpty() ? 3 : 4;
    case SignatureCheck::Invalid:
        return 4;
    }
    // Every list the publisher ever signed passes the signature: only its version tells an
    // older one that a server offers again from a newer one.
    ListVersion = ReadListVersion(list);
    if (ListVersion < 0)
        return 6;
    // For example, an accepted version of 12 rejects list 11 with 7. A list of version 12 passes
    // again, because equal versions are allowed.
    if (ListVersion < AcceptedListVersion())
        return 7;
    m_entries = ReadUpdateEntries(list, DBPath);
    if (m_entries.isEmpty())
        return 2;
    // The version is recorded only after the list has given entries, so a signed list without
    // entries does not raise the accepted version.
    RecordListVersion(ListVersion);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        TUpdateInfo &info = m_entries[i].Info;
        info.Needed = IsUpdateNeeded(info.VersionValueName(), info.RegVersionVal);
        // Only the first needed entry sets firstNeeded, so it points to the topmost row that needs
        // an update.
        if (info.Needed && !anyNeeded) {
            firstNeeded = int(i);
            anyNeeded = true;
        }
        // Rows are added in entry order, so a list row is the index into m_entries that the
        // delegate and the click handler use.
        CheckListBox->addItem(m_entries[i].Name);
    }
    return 0;
}

qint64 TMainForm::AcceptedListVersion() const
{
    const RegKey key = RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Update")),
                                    RegKey::Mode::ReadOnly);
    // The stored version is read from the user's "Update" key. The result is never below 0.
    return qMax<qint64>(
        0,
        ReadWholeNumber(key.readString(QString::fromLatin1(ListVersionValue)).value_or(QString())));
}

void TMainForm::RecordListVersion(qint64 version)
{
    // Only a higher version is written, so the stored value never goes down.
    if (version <= AcceptedListVersion())
        return;
    // A failed registry write is only logged. The list counts as accepted for this check anyway,
    // and the next check compares against the older stored value.
    try {
        RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Update")),
                     RegKey::Mode::Create)
            .writeString(QString::fromLatin1(ListVersionValue), QString::number(version));
    } catch (const dv::registry::RegistryError &e) {
        qCWarning(lcUpdate) << "list version not recorded:" << e.message();
    }
}

bool TMainForm::IsUpdateNeeded(const QString &name, const QString &offered) const
{
    const dv::registry::RegKey key =
        dv::registry::RegKey::open(dv::registry::Root::CurrentUser, FormStorage.VersionPath,
                                   dv::registry::RegKey::Mode::ReadOnly);
    // The installed version is the value of that name under VersionPath. IsVersionOlder compares
    // it with the version the list offers.
    return IsVersionOlder(key.readString(name).value_or(QString()), offered);
}

void TMainForm::CheckListBoxClick(int row)
{
    // m_inClick makes a call that arrives while a click is being handled, for instance through the
    // setCurrentRow below, return at once.
    if (m_inClick)
        return;
    m_inClick = true;
    // A click is refused when the row has no entry, while Busy is set, or while ClickGuard is set
    // from an earlier click.
    if (row < 0 || row >= m_entries.size() || Busy || ClickGuard) {
        // The selection goes back to the line last picked.
        if (CheckListBox->currentRow() != LastSelected)
            CheckListBox->setCurrentRow(LastSelected);
        m_inClick = false;
        return;
    }
    // ClickGuard refuses further clicks from here on, and tiSecure is started at the same time.
    ClickGuard = true;
    tiSecure.start();
    LastSelected = row;
    ShowReadme(m_entries[row].Info);
    m_inClick = false;
}

void TMainForm::ShowReadme(TUpdateInfo &info)
{
    // An entry that needs an update shows its update readme and any other entry shows the other
    // readme. Each readme has its own cache inside info, which is why info is passed by reference.
    const QString readme = info.Needed ? info.ReadmeUpdate : info.ReadmeNoUpdate;
    QByteArray &cached = info.Needed ? info.ReadmeUpdateText : info.ReadmeNoUpdateText;
    if (readme.isEmpty())
        return;
    // The address is matched without regard to case, on any place that contains the extension, not
    // only its end. An address containing several extensions runs more than one branch.
    const QString upper = readme.toUpper();
    if (upper.contains(QLatin1String(".RTF"))) {
        // An RTF readme is downloaded once per entry and kept in cached, and later clicks load it
        // from there. A failed download leaves cached empty, so it is tried again on the next
        // click.
        if (cached.isEmpty()) {
            const QString temp = NewTempFile();
            if (!temp.isEmpty() && DownloadFile(readme, temp, Bounds.Readme)) {
                QFile file(temp);
                if (file.open(QIODevice::ReadOnly))
                    cached = file.read(Bounds.Readme.MaxBytes);
            }
            // The temporary file is removed whether or not the download succeeded.
            if (!temp.isEmpty())
                QFile::remove(temp);
        }
        PageControl->setCurrentWidget(TSHelp);
        RichEdit1->clear();
        LoadRichText(cached);
    }
    if (upper.contains(QLatin1String(".HTML"))) {
        PageControl->setCurrentWidget(TSHtml);
        WebBrowser1->Navigate(readme);
    }
    // A JPG address is opened in the browser without switching the page control.
    if (upper.contains(QLatin1String(".JPG")))
        WebBrowser1->Navigate(readme);
}

} // namespace dv::update
