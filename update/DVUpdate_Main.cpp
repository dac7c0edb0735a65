// The window's creation, showing, closing, keys, status bar, busy state and timers.
#include "update/DVUpdate_Main.h"

#include "core/DVFileInfo.h"
#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/TextFormat.h"
#include "platform/registry/RegKey.h"
#include "platform/shell/Services.h"
#include "update/RtfText.h"
#include "update/UpdateFiles.h"
#include "update/WebBrowser.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace dv::update
{

using dv::registry::RegKey;
using dv::registry::Root;

namespace
{

// Every value the assistant stores for itself lies under this one subkey of the current user's
// program key; Restore, Save and updateValue all open it through this function.
QString updateKey()
{
    return ProgramSubkey(QStringLiteral("Update"));
}

// A value of the Update key read straight, with its own fallback.
QString updateValue(const QString &name, const QString &fallback)
{
    // The key is opened read-only for a single value; whenever readString yields no value,
    // value_or hands back the caller's fallback instead.
    const RegKey key = RegKey::open(Root::CurrentUser, updateKey(), RegKey::Mode::ReadOnly);
    return key.readString(name).value_or(fallback);
}

// Draws a 16 by 16 round indicator in the given colour, with a darker rim and a lighter spot, for
// the entries of ilLight.
QIcon light(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(160));
    // The gradient's centre sits up and to the left of the disc's centre at (8, 8), so the light
    // spot looks lit from the upper left and fades to the plain colour at the edge.
    QRadialGradient glow(QPointF(6, 6), 9);
    glow.setColorAt(0, colour.lighter(170));
    glow.setColorAt(1, colour);
    p.setBrush(glow);
    // A 13 pixel circle inset by 1.5 keeps the one pixel rim inside the 16 pixel pixmap, reaching
    // from 1 to 15 on each axis, so no edge is clipped.
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return QIcon(pixmap);
}

// The logo of the left page: a wine-red disc with a downward arrow.
QPixmap logoPicture()
{
    QPixmap pixmap(120, 120);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre lies above and left of the disc's centre at (60, 60), and its radius
    // of 75 reaches past the far edge, so the whole disc is shaded.
    QRadialGradient disc(QPointF(45, 40), 75);
    disc.setColorAt(0, QColor(0xb0, 0x30, 0x4c));
    disc.setColorAt(1, QColor(0x5a, 0x0e, 0x22));
    p.setPen(QPen(QColor(0x3b, 0x0d, 0x1c), 2));
    p.setBrush(disc);
    p.drawEllipse(QRectF(6, 6, 108, 108));
    // The arrow is symmetric about x = 60, the middle of the 120 pixel picture: a shaft from 50 to
    // 70 wide down to y = 60, then a head from 36 to 84 narrowing to its point at (60, 88).
    QPainterPath arrow;
    arrow.moveTo(50, 28);
    arrow.lineTo(70, 28);
    arrow.lineTo(70, 60);
    arrow.lineTo(84, 60);
    arrow.lineTo(60, 88);
    arrow.lineTo(36, 60);
    arrow.lineTo(50, 60);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf4, 0xe9, 0xd8));
    p.drawPath(arrow);
    // The bar below the arrow spans x 36 to 84, the same width as the arrow head.
    p.fillRect(QRectF(36, 94, 48, 5), QColor(0xf4, 0xe9, 0xd8));
    return pixmap;
}

// A page of a page control that one control fills.
QWidget *pageOf(const char *name, QWidget *content)
{
    // The page is made without a parent; adding it to a QStackedWidget reparents it, and zero
    // margins let the content fill it edge to edge.
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(content);
    return page;
}

} // namespace

// --- Stored values -------------------------------------------------------------------------

void TFormStorage::Restore()
{
    // Only values present in the key overwrite the fields; a missing value keeps what the field
    // held, so a value such as AtomName set in FormCreate survives. If the key cannot be opened,
    // nothing changes.
    const RegKey key = RegKey::open(Root::CurrentUser, updateKey(), RegKey::Mode::ReadOnly);
    if (!key.isOpen())
        return;
    const auto restore = [&key](const char *name, QString &value) {
        if (auto v = key.readString(QString::fromLatin1(name)))
            value = *v;
    };
    restore("HomeURLV", HomeURLV);
    restore("DefaultPic", DefaultPic);
    restore("CheckKey", CheckKey);
    restore("CheckPath", CheckPath);
    restore("VersionPath", VersionPath);
    restore("AtomName", AtomName);
    restore("UpdateProg", UpdateProg);
    restore("PackageName", PackageName);
    restore("ProxyPath", ProxyPath);
}

// Writes all nine values back, and only while Active; FormCreate clears Active when the
// installation's key is missing, so an aborted start does not write these values.
void TFormStorage::Save() const
{
    if (!Active)
        return;
    // A registry error ends the writes at the failing value; the ones before it stay written, and
    // the error is only logged.
    try {
        RegKey key = RegKey::open(Root::CurrentUser, updateKey(), RegKey::Mode::Create);
        key.writeString(QStringLiteral("HomeURLV"), HomeURLV);
        key.writeString(QStringLiteral("DefaultPic"), DefaultPic);
        key.writeString(QStringLiteral("CheckKey"), CheckKey);
        key.writeString(QStringLiteral("CheckPath"), CheckPath);
        key.writeString(QStringLiteral("VersionPath"), VersionPath);
        key.writeString(QStringLiteral("AtomName"), AtomName);
        key.writeString(QStringLiteral("UpdateProg"), UpdateProg);
        key.writeString(QStringLiteral("PackageName"), PackageName);
        key.writeString(QStringLiteral("ProxyPath"), ProxyPath);
    } catch (const dv::registry::RegistryError &e) {
        qCWarning(lcUpdate) << "stored values not written:" << e.message();
    }
}

// --- Status bar ----------------------------------------------------------------------------

TUpdateStatusBar::TUpdateStatusBar(QWidget *parent) : QWidget(parent)
{
    // Three parts side by side: text panel 0 for the state, the progress bar in the middle, and
    // text panel 2 for hints, which takes all remaining width.
    setObjectName(QStringLiteral("StatusBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    const auto panel = [this] {
        auto *label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Plain text format keeps texts such as a server's reason phrase or a widget's tooltip
        // from being read as markup.
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    m_state = panel();
    m_state->setFixedWidth(130);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->setFixedWidth(102);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_hint = panel();
    m_hint->setMinimumWidth(10);
    row->addWidget(m_state);
    row->addWidget(m_progress);
    row->addWidget(m_hint, 1);
    setFixedHeight(22);
}

// Only panels 0 and 2 hold text; any other index reads as empty here and is ignored by
// SetPanelText.
QString TUpdateStatusBar::PanelText(int index) const
{
    return index == 0 ? m_state->text() : index == 2 ? m_hint->text() : QString();
}

void TUpdateStatusBar::SetPanelText(int index, const QString &text)
{
    if (index == 0)
        m_state->setText(text);
    else if (index == 2)
        m_hint->setText(text);
}

// --- Creation ------------------------------------------------------------------------------

TMainForm::TMainForm(const QString &programFile, QWidget *parent)
    : QWidget(parent),
      ProgramFile(programFile.isEmpty() ? QCoreApplication::applicationFilePath() : programFile)
{
    setObjectName(QStringLiteral("MainForm"));
    // A window of fixed size with the system menu and minimise only.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Until something else is assigned, every check treats the machine as online.
    IsOnline = [] { return true; };
    // The limits are set before the controls exist and can be replaced afterwards; DownloadFile
    // copies whichever set it is handed into the client for each transfer.
    Bounds = DefaultBounds();
    // Order matters: the events need the controls, and FormCreate fills captions and reads
    // settings into them.
    CreateControls();
    ConnectEvents();
    FormCreate();
}

TMainForm::~TMainForm()
{
    // CreateControls installed this window as an application-wide filter; it must be removed
    // before the object is gone, or later events would reach a destroyed filter.
    qApp->removeEventFilter(this);
    // A page still loading reports to nobody once the window goes.
    disconnect(WebBrowser1, nullptr, this, nullptr);
    // Stopping comes after the disconnect, so any signal the stop itself raises reaches no slot of
    // the dying window.
    WebBrowser1->Stop();
}

// Until FormCreate loads the language, and whenever no language exists, the German text given with
// the id is returned unchanged.
QString TMainForm::Text(int id, const char *german) const
{
    const QString fallback = QString::fromUtf8(german);
    return Language ? Language->Translate(id, fallback) : fallback;
}

void TMainForm::CreateControls()
{
    // The window has a fixed size and is centred on the primary screen's available area; without a
    // screen it keeps its default position.
    setFixedSize(672, 397);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 4);
    body->setSpacing(4);
    outer->addLayout(body, 1);

    // Left: the logo or the list, and the three commands below.
    auto *left = new QWidget(this);
    left->setFixedWidth(190);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    PageControlLeft = new QStackedWidget(left);
    PageControlLeft->setObjectName(QStringLiteral("PageControlLeft"));
    PageControlLeft->setFrameShape(QFrame::StyledPanel);
    ImageTS = new QWidget;
    ImageTS->setObjectName(QStringLiteral("ImageTS"));
    auto *logoBox = new QVBoxLayout(ImageTS);
    ImageLogo = new QLabel(ImageTS);
    ImageLogo->setObjectName(QStringLiteral("ImageLogo"));
    ImageLogo->setPixmap(logoPicture());
    ImageLogo->setAlignment(Qt::AlignCenter);
    ImageLogo->setCursor(Qt::WhatsThisCursor);
    ImageLogo->setToolTip(QStringLiteral("Hilfe?"));
    // The filter lets eventFilter turn a release of the mouse on the logo into ImageLogoClick.
    ImageLogo->installEventFilter(this);
    logoBox->addWidget(ImageLogo);
    CheckListBox = new QListWidget;
    CheckListBox->setObjectName(QStringLiteral("CheckListBox"));
    CheckListBox->setFrameShape(QFrame::NoFrame);
    CheckTabSheet = pageOf("CheckTabSheet", CheckListBox);
    PageControlLeft->addWidget(ImageTS);
    PageControlLeft->addWidget(CheckTabSheet);
    leftColumn->addWidget(PageControlLeft, 1);

    // Each command is an action shown by a flat tool button below the list; the button's name is
    // "SB" plus the action's name without its first letter, so "aExit" gives "SBExit". The texts
    // are set later, after the language is loaded.
    const auto command = [this, left, leftColumn](const char *name, QStyle::StandardPixmap glyph) {
        auto *action = new QAction(style()->standardIcon(glyph), QString(), this);
        action->setObjectName(QString::fromLatin1(name));
        auto *button = new QToolButton(left);
        button->setObjectName(QStringLiteral("SB") + QString::fromLatin1(name).mid(1));
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        leftColumn->addWidget(button);
        return action;
    };
    aCheckForUpdates = command("aCheckForUpdates", QStyle::SP_BrowserReload);
    aDownloadSelected = command("aDownloadSelected", QStyle::SP_ArrowDown);
    aDownloadSelected->setEnabled(false);
    aExit = command("aExit", QStyle::SP_DialogCloseButton);
    // TranslateCaptions replaces this text with the translated one once the language is loaded.
    aExit->setText(QStringLiteral("&Beenden"));
    body->addWidget(left);

    // Right: the welcome page, the help page and the browser page.
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setFrameShape(QFrame::StyledPanel);
    TSDefault = new QWidget;
    TSDefault->setObjectName(QStringLiteral("TSDefault"));
    auto *welcome = new QGridLayout(TSDefault);
    welcome->setContentsMargins(0, 0, 0, 0);
    Panel3 = new QLabel(TSDefault);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setAlignment(Qt::AlignCenter);
    Panel3->setWordWrap(true);
    Panel3->setTextFormat(Qt::PlainText);
    ImageUpdate = new QLabel(TSDefault);
    ImageUpdate->setObjectName(QStringLiteral("ImageUpdate"));
    ImageUpdate->setScaledContents(true);
    auto *labels = new QWidget(TSDefault);
    auto *labelColumn = new QVBoxLayout(labels);
    labelColumn->setContentsMargins(16, 16, 16, 16);
    labelColumn->setSpacing(12);
    const auto label = [labels, labelColumn](const char *name) {
        auto *l = new QLabel(labels);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        labelColumn->addWidget(l);
        return l;
    };
    Label1 = label("Label1");
    Label2 = label("Label2");
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->setIndent(16);
    Label3 = label("Label3");
    lbImageError = label("lbImageError");
    lbImageError->setFont(bold);
    lbImageError->hide();
    labelColumn->addStretch(1);
    // All three widgets share one grid cell; siblings stack in creation order, so the labels lie
    // over the picture and the picture over Panel3, whose text shows only where no picture covers
    // it.
    welcome->addWidget(Panel3, 0, 0);
    welcome->addWidget(ImageUpdate, 0, 0);
    welcome->addWidget(labels, 0, 0);
    RichEdit1 = new QTextEdit;
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setFrameShape(QFrame::NoFrame);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TSHelp = pageOf("TSHelp", RichEdit1);
    WebBrowser1 = new TWebBrowser;
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // The browser translates its own texts through the same lookup, with the same German fallback
    // before a language is loaded.
    WebBrowser1->Text = [this](int id, const char *german) { return Text(id, german); };
    WebBrowser1->setFrameShape(QFrame::NoFrame);
    TSHtml = pageOf("TSHtml", WebBrowser1);
    PageControl->addWidget(TSDefault);
    PageControl->addWidget(TSHelp);
    PageControl->addWidget(TSHtml);
    body->addWidget(PageControl, 1);

    StatusBar = new TUpdateStatusBar(this);
    outer->addWidget(StatusBar);

    // Index 0 is an empty icon, 1 a red and 2 a green indicator.
    ilLight = {QIcon(), light(QColor(0xd0, 0x20, 0x20)), light(QColor(0x20, 0xa0, 0x30))};
    SetListDelegate();

    // As an application filter this sees every widget's events; eventFilter acts only on widgets
    // whose window is this one, apart from the logo.
    qApp->installEventFilter(this);
}

void TMainForm::ConnectEvents()
{
    connect(aCheckForUpdates, &QAction::triggered, this, [this] { aCheckForUpdatesExecute(); });
    connect(aDownloadSelected, &QAction::triggered, this, [this] { aDownloadSelectedExecute(); });
    connect(aExit, &QAction::triggered, this, [this] { aExitExecute(); });
    connect(CheckListBox, &QListWidget::currentRowChanged, this,
            [this](int row) { CheckListBoxClick(row); });

    // The client's and the browser's events: status texts, busy state, progress.
    connect(&HttpClient, &THttpClient::Trace, this,
            [this] { SetStatusText(0, Text(43032, "Suchen...")); });
    connect(&HttpClient, &THttpClient::SessionConnected, this,
            [this] { SetStatusText(0, Text(43033, "Verbunden...")); });
    connect(&HttpClient, &THttpClient::DocBegin, this, [this] {
        SetStatusText(0, Text(43034, "Fertig..."));
        SetBusy(true);
    });
    // Each piece of data resets WaitSteps, so tiWaitTimer only counts steps in which nothing
    // arrived, and restarts tiBeendenSave, postponing its next firing by a full second.
    connect(&HttpClient, &THttpClient::DocData, this, [this](qint64 received, qint64 total) {
        SetProgress(received, total);
        WaitSteps = 0;
        tiBeendenSave.start();
    });
    connect(&HttpClient, &THttpClient::DocEnd, this, [this] {
        SetStatusText(0, Text(43034, "Fertig..."));
        SetBusy(false);
    });
    connect(WebBrowser1, &TWebBrowser::DownloadBegin, this,
            [this] { SetStatusText(0, Text(43035, "Laden...")); });
    connect(WebBrowser1, &TWebBrowser::DownloadComplete, this,
            [this] { SetStatusText(0, Text(43034, "Fertig...")); });
    connect(WebBrowser1, &TWebBrowser::ProgressChange, this, [this](qint64 progress, qint64 max) {
        if (max > 0) {
            // The percentage is rounded to nearest and capped at 100: progress 2 of 3 gives (200 +
            // 1) / 3 = 67, and progress beyond max still shows 100.
            const qint64 percent = qMin<qint64>(100, (progress * 100 + max / 2) / max);
            SetStatusText(0, FormatText(Text(43036, "Laden %s"),
                                        QString::number(percent) + QLatin1Char('%')));
        } else {
            SetStatusText(0, Text(43034, "Fertig..."));
        }
        tiBeendenSave.start();
    });

    // Fires once, two seconds after DownloadFile starts it at the end of a transfer, and returns
    // the bar, cursor and exit caption to rest.
    tiBeenden.setInterval(2000);
    tiBeenden.setSingleShot(true);
    connect(&tiBeenden, &QTimer::timeout, this, [this] {
        ClearProgress();
        unsetCursor();
        aExit->setText(Text(40012, "Be&enden"));
    });
    // Not single-shot: it keeps firing every second and each time restores the exit caption.
    tiBeendenSave.setInterval(1000);
    connect(&tiBeendenSave, &QTimer::timeout, this,
            [this] { aExit->setText(Text(40012, "Be&enden")); });
    // Each 250 ms tick is one wait step counted by tiWaitTimer; WaitStepsMax steps in a row
    // without data end the request.
    tiWait.setInterval(250);
    connect(&tiWait, &QTimer::timeout, this, [this] { tiWaitTimer(); });
    // Repeats each second, and each firing clears ClickGuard.
    tiSecure.setInterval(1000);
    connect(&tiSecure, &QTimer::timeout, this, [this] { ClickGuard = false; });
}

void TMainForm::FormCreate()
{
    // AddBackslash gives the path a trailing separator, so file names can be appended directly, as
    // ShowWelcomePicture does.
    InstallPath =
        AddBackslash(RegString(false, QStringLiteral("System"), QStringLiteral("InstallPath")));
    const QString dbFolder =
        RegString(false, QStringLiteral("Setup"), QStringLiteral("PathDBData"));
    // Without the setting the database lies where the settings put it by default.
    DBPath = AddBackslash(dbFolder.isEmpty() ? InstallPath + QStringLiteral("Data") : dbFolder);

    // From here on Text translates; everything before used the German fallbacks.
    Language = std::make_unique<TDVLanguage>(InstallPath);
    Language->LoadLanguage(RegString(false, QStringLiteral("Setup"), QStringLiteral("LNGFile")));
    TranslateCaptions();

    // A version that cannot be recorded only gets logged; the assistant starts regardless.
    GetVersionInfo(VersionRec, ProgramFile);
    try {
        WriteVersionValue(QFileInfo(ProgramFile).fileName(), VersionRec.FileVersion);
    } catch (const dv::registry::RegistryError &e) {
        qCWarning(lcUpdate) << "version not recorded:" << e.message();
    }
    setWindowIcon(QApplication::windowIcon());
    PageControlLeft->setCurrentWidget(ImageTS);

    TempDir = GetTempDir();
    // Read straight from the Update key here because Restore runs only when the window is first
    // shown, while the atom name is needed as soon as any check runs.
    FormStorage.AtomName = updateValue(QStringLiteral("AtomName"), QStringLiteral("DV2-X118"));
    // Active lets Save write on close; it is cleared again below if the installation's key is
    // missing.
    FormStorage.Active = true;
    // Without a stored CheckPath the key of the installation is looked for where it lies: a
    // bare "." names no key, and the message would blame a key that nobody asked for.
    const QString checkPath = updateValue(QStringLiteral("CheckPath"), FormStorage.CheckPath);
    // The key name appears only in the error message; the check itself looks at the path alone.
    const QString checkKey = updateValue(QStringLiteral("CheckKey"), QStringLiteral("InstallPath"));
    ProductId =
        dv::update::ProductId(RegString(false, QStringLiteral("System"), QStringLiteral("ProID")));

    if (RegKey::keyExists(Root::CurrentUser, checkPath)) {
        // The stored key name is filled by replacement: it is no format of its own.
        QString proxyPath = updateValue(QStringLiteral("ProxyPath"), QStringLiteral("."));
        // Every "%s" in the stored path is replaced by the language's website, not just the first.
        proxyPath.replace(QLatin1String("%s"), Language->Website);
        // The proxy decides where every request goes: no registry script may change it.
        IORegistry1.Protect(proxyPath, QStringLiteral("Proxy*"));
        const RegKey proxy = RegKey::open(Root::CurrentUser, proxyPath, RegKey::Mode::ReadOnly);
        // With no ProxyEnabled value the proxy fields keep what they held; an explicit false
        // clears all four.
        if (const auto enabled = proxy.readBool(QStringLiteral("ProxyEnabled"))) {
            const auto text = [&proxy](const char *name) {
                return proxy.readString(QString::fromLatin1(name)).value_or(QString());
            };
            HttpClient.ProxyHost = *enabled ? text("ProxyAddr") : QString();
            HttpClient.ProxyPort = *enabled ? text("ProxyPort") : QString();
            HttpClient.ProxyUser = *enabled ? text("ProxyUser") : QString();
            HttpClient.ProxyPassword = *enabled ? StoredToPassword(text("ProxyPWD")) : QString();
        }
    } else {
        dv::shell::messageDlg(Text(43010, "Fehler beim Lesen der Registrierungsdatenbank:") +
                                  QLatin1Char('\r') +
                                  FormatText(Text(43011, "Schlüssel \"%s\" nicht vorhanden..."),
                                             checkPath + QLatin1Char('\\') + checkKey),
                              dv::shell::MsgIcon::None, dv::shell::kOk);
        // A failed check must not write the stored values on close, and the window asks to quit.
        FormStorage.Active = false;
        RequestQuit();
    }

    // The welcome page is filled even when a quit is already requested.
    ShowWelcomePicture(updateValue(QStringLiteral("DefaultPic"), QStringLiteral("DVUpdate.txt")));

    // Set before the early return so that FormClose can still use the program folder.
    ProgramFolder = AddBackslash(QFileInfo(ProgramFile).absolutePath());
    // A failed check of the installation's key has said all there is to say.
    if (m_quitRequested)
        return;
    // Both paths are resolved to their canonical form where they exist, else cleaned as given, and
    // compared ignoring case; an empty path never matches, so a missing InstallPath setting counts
    // as a different folder.
    const auto sameFolder = [](const QString &a, const QString &b) {
        const auto canonical = [](const QString &f) {
            const QString c = QFileInfo(f).canonicalFilePath();
            return AddBackslash(QDir::cleanPath(c.isEmpty() ? f : c));
        };
        return !a.isEmpty() && !b.isEmpty() &&
               canonical(a).compare(canonical(b), Qt::CaseInsensitive) == 0;
    };
    // Started from any other folder, the assistant explains where it must run and quits; only in
    // the right folder do the commands get their captions.
    if (!sameFolder(ProgramFolder, InstallPath)) {
        dv::shell::messageDlg(
            FormatText(Text(43013, "%s muss im Pfad der zu aktualisierenden Anwendung\r\n") +
                           Text(43014, "(z.B. %s) gestartet werden!"),
                       QFileInfo(ProgramFile).fileName(), InstallPath.toUpper()),
            dv::shell::MsgIcon::Error, dv::shell::kOk);
        RequestQuit();
    } else {
        aCheckForUpdates->setText(Text(43004, "Auf &Updates prüfen"));
        aCheckForUpdates->setToolTip(
            Text(43005, "Prüfen Sie ob neue Programmteile verfügbar sind..."));
        aDownloadSelected->setText(Text(43006, "&Download"));
        SetStatusText(0, QString());
    }
}

void TMainForm::TranslateCaptions()
{
    Label1->setText(Text(43001, "Folgende Informationen können mit dem Update-Assistenten direkt "
                                "von unserem Internet-Server aktualisiert werden:"));
    Label2->setText(Text(43002, "Länder / Gebiete und Rebsorten"));
    Label3->setText(Text(43003, "Mit dem Update-Assistenten können Sie natürlich auch immer die "
                                "neueste Programmversion herunterladen..."));
    aExit->setText(Text(40012, "Be&enden"));
    ImageLogo->setToolTip(Text(12001, "Hilfe"));
}

void TMainForm::ShowWelcomePicture(const QString &defaultPic)
{
    // Matching is by substring in upper case, so "logo.gif" and "LOGO.GIF.BAK" both count as GIF;
    // the default "DVUpdate.txt" matches no mark and leaves the right pane on its current page.
    const QString upper = defaultPic.toUpper();
    const QString path = InstallPath + defaultPic;
    const QString missing = FormatText(Text(43012, "Die Datei \"%s\" ist nicht vorhanden!"), path);
    // Each test is "contains": a name may match more than one, the later one decides.
    for (const char *mark : {".GIF", ".JPG"}) {
        if (!upper.contains(QLatin1String(mark)))
            continue;
        PageControl->setCurrentWidget(TSDefault);
        const QPixmap picture(path);
        ImageUpdate->setPixmap(picture);
        // For a GIF the message goes into Panel3 beneath the empty picture; for a JPG it goes into
        // the bold label in the text column, which is then shown.
        if (picture.isNull() && QByteArray(mark) == ".GIF") {
            Panel3->setText(missing);
        } else if (picture.isNull()) {
            lbImageError->setText(missing);
            lbImageError->show();
        }
    }
    if (upper.contains(QLatin1String(".HTML"))) {
        PageControl->setCurrentWidget(TSHtml);
        // The HTML page is only opened from FormShow once the window is first shown; the name is
        // handed over as stored, without InstallPath before it.
        m_pendingNavigation = defaultPic;
    }
    if (upper.contains(QLatin1String(".RTF"))) {
        PageControl->setCurrentWidget(TSHelp);
        // A rich text file is loaded at once, with an empty line before its text.
        ShowRichTextFile(path, true);
    }
}

void TMainForm::ShowRichTextFile(const QString &path, bool emptyLineFirst)
{
    RichEdit1->clear();
    if (emptyLineFirst)
        RichEdit1->append(QString());
    QFile file(path);
    // A help text is far smaller than this; a larger file is not read whole.
    constexpr qint64 maxHelpBytes = 4 * 1024 * 1024;
    // A file that cannot be opened and one that is empty both end with the same "not present"
    // message, replacing anything already added.
    if (!file.open(QIODevice::ReadOnly) || !LoadRichText(file.read(maxHelpBytes)))
        RichEdit1->setPlainText(
            FormatText(Text(43012, "Die Datei \"%s\" ist nicht vorhanden!"), path));
}

bool TMainForm::LoadRichText(const QByteArray &bytes)
{
    // Each run is appended at the end with its own bold, italic and underline, so the empty line
    // added by ShowRichTextFile stays in front.
    const QList<RtfRun> runs = ReadRtf(bytes);
    QTextCursor cursor(RichEdit1->document());
    cursor.movePosition(QTextCursor::End);
    for (const RtfRun &run : runs) {
        QTextCharFormat format;
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(run.italic);
        format.setFontUnderline(run.underline);
        cursor.insertText(run.text, format);
    }
    // Scrolled back to the top so that the text starts at its beginning.
    RichEdit1->moveCursor(QTextCursor::Start);
    // Success depends only on bytes having been read, not on how many runs the reader found.
    return !bytes.isEmpty();
}

void TMainForm::RequestQuit()
{
    // The flag is set before the signal, so the rest of FormCreate sees the request even though
    // the window still exists.
    m_quitRequested = true;
    emit QuitRequest();
}

// --- Showing and closing -------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the window reappears, for instance after minimising;
    // FormShow runs only on the first.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    // After a failed start Active is false and the stored values are not read again.
    if (FormStorage.Active)
        FormStorage.Restore();
    // The versions recorded there decide what the assistant fetches: no script may change them.
    IORegistry1.Protect(FormStorage.VersionPath);
    CaptionText = QStringLiteral("Dorvane 2000 ") + QLatin1Char('"') +
                  Text(43000, "Update-Assistent") + QLatin1Char('"');
    UpdateCaption();
    SetStatusText(2, PadCaption(VersionRec.LegalCopyright + QStringLiteral(" - Version ") +
                                VersionRec.FileVersion));
    if (!m_pendingNavigation.isEmpty()) {
        WebBrowser1->Navigate(m_pendingNavigation);
        m_pendingNavigation.clear();
    }
}

void TMainForm::UpdateCaption()
{
    const QString caption = PadCaption(CaptionText);
    // The hint, set by Ctrl+Shift+Alt+I, follows the padded caption after three spaces.
    setWindowTitle(CaptionHint.isEmpty() ? caption : caption + QStringLiteral("   ") + CaptionHint);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A transfer or an installation under way is cancelled first; the window stays.
    if (Busy || m_installing || HttpClient.Running()) {
        // While busy the close only cancels what runs; a second close after the run has ended
        // actually closes.
        aExitExecute();
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMainForm::FormClose()
{
    FormStorage.Save();
    WebBrowser1->Stop();
    // ApplyInstalled sets RunOnClose when the setup program arrives, and each download run clears
    // it first.
    if (!RunOnClose)
        return;
    dv::shell::messageDlg(
        FormatText(Text(43016, "Das Update \"%s\" wird jetzt ausgeführt!"), FormStorage.UpdateProg),
        dv::shell::MsgIcon::Information, dv::shell::kOk);
    const QString command = ProgramFolder + FormStorage.UpdateProg;
    // If the setup program is gone by now, the announcement above was shown and nothing is
    // started.
    if (!QFileInfo::exists(command))
        return;
    // Started detached with the program folder as working directory, so it keeps running after the
    // assistant exits.
    if (!dv::shell::processes().startDetached(command, {}, ProgramFolder))
        dv::shell::messageDlg(
            FormatText(Text(43017, "Der Updateprozess konnte für \"%s\" nicht gestartet werden!"),
                       command),
            dv::shell::MsgIcon::Error, dv::shell::kOk);
}

void TMainForm::aExitExecute()
{
    // The cancel flag ends the download loop after the current entry, while the abort and stop end
    // the transfer and page in progress.
    if (Busy || m_installing || HttpClient.Running()) {
        SetCancel(true);
        HttpClient.Abort();
        WebBrowser1->Stop();
        return;
    }
    close();
}

// From the welcome page the click opens the help text; from the help or browser page it returns to
// the welcome page.
void TMainForm::ImageLogoClick()
{
    if (PageControl->currentWidget() == TSDefault) {
        PageControl->setCurrentWidget(TSHelp);
        ShowRichTextFile(ProgramFolder + QStringLiteral("DVUpdate.rtf"), false);
    } else {
        PageControl->setCurrentWidget(TSDefault);
    }
}

// --- Keys and hints ------------------------------------------------------------------------

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The watched object may be no widget at all; only widgets inside this window count as ours.
    auto *w = qobject_cast<QWidget *>(watched);
    const bool ours = w && w->window() == this;
    if (ours && event->type() == QEvent::KeyPress) {
        if (FormKeyDown(static_cast<QKeyEvent *>(event)))
            return true;
    } else if (ours && event->type() == QEvent::Enter && !w->toolTip().isEmpty()) {
        // Hovering any widget with a tooltip repeats that tooltip in the hint panel.
        SetStatusText(2, PadCaption(w->toolTip()));
    } else if (watched == ImageLogo && event->type() == QEvent::MouseButtonRelease) {
        // The release is consumed, so the logo label gets no further handling of it.
        ImageLogoClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TMainForm::FormKeyDown(QKeyEvent *key)
{
    // Only Shift, Ctrl and Alt count; keypad and meta flags are masked out, so Enter on the keypad
    // still counts as unmodified.
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // With the check disabled the key is not consumed and goes on to the focused widget.
        if (!aCheckForUpdates->isEnabled())
            return false;
        PageControlLeft->setCurrentWidget(ImageTS);
        aCheckForUpdatesExecute();
        return true;
    }
    if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        aExitExecute();
        return true;
    }
    if (key->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
        ImageLogoClick();
        return true;
    }
    if (mods == (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
        if (key->key() == Qt::Key_I) {
            CaptionHint = VersionRec.FileVersion;
            UpdateCaption();
            return true;
        }
        if (key->key() == Qt::Key_J) {
            ShowDiagnostics();
            return true;
        }
    }
    return false;
}

void TMainForm::ShowDiagnostics()
{
    const QString lf = QStringLiteral("\r\n");
    // The proxy password is a secret: the box says only whether one is set.
    const QString password =
        HttpClient.ProxyPassword.isEmpty() ? QString() : QStringLiteral("********");
    dv::shell::showMessage(
        QStringLiteral("DVProgID\t") + ProductId + lf + QStringLiteral("WWW\t\t") +
        UpdateListAddress() + lf + QStringLiteral("Status\t\t") +
        QString::number(HttpClient.StatusCode) + lf + QStringLiteral("LocalIP\t\t") +
        QString::fromLatin1(THttpClient::LocalAddr) + lf + QStringLiteral("Proxy\t\t") +
        HttpClient.ProxyHost + lf + QStringLiteral("Port\t\t") + HttpClient.ProxyPort + lf +
        QStringLiteral("Name\t\t") + HttpClient.ProxyUser + lf + QStringLiteral("Password\t") +
        password + lf);
}

// --- Status, busy state, timers ------------------------------------------------------------

QString TMainForm::StatusText(int panel) const
{
    // Panel 0 holds the state text and panel 2 the hint; any other number reads as empty.
    return StatusBar->PanelText(panel);
}

void TMainForm::SetStatusText(int panel, const QString &text)
{
    StatusBar->SetPanelText(panel, text);
}

void TMainForm::SetBusy(bool busy)
{
    // closeEvent and aExitExecute read this flag to decide whether to cancel instead of close.
    Busy = busy;
    if (busy) {
        setCursor(Qt::WaitCursor);
        aExit->setText(Text(40011, "A&bbrechen"));
    } else {
        unsetCursor();
        // Restarting the timer restores the exit caption about a second after the work ends.
        tiBeendenSave.start();
    }
}

void TMainForm::SetCancel(bool cancel)
{
    // A download run starts by clearing the flag; the exit command sets it while work is under
    // way.
    CancelRequested = cancel;
    if (!cancel)
        tiBeendenSave.start();
}

void TMainForm::SetProgress(qint64 received, qint64 total)
{
    // An unknown or zero total leaves the bar as it is.
    if (total <= 0)
        return;
    QProgressBar *bar = StatusBar->Progress();
    // Totals that fit an int are shown directly; larger ones in thousandths, for example
    // 1,500,000,000 of 3,000,000,000 bytes gives 1,500,000,000 / 3,000,000 = 500 of 1000. Such a
    // total divided by 1000 is never zero.
    if (total <= std::numeric_limits<int>::max()) {
        bar->setMaximum(int(total));
        bar->setValue(int(qMin(received, total)));
    } else {
        bar->setMaximum(1000);
        bar->setValue(int(qMin<qint64>(1000, received / (total / 1000))));
    }
}

void TMainForm::ClearProgress()
{
    StatusBar->Progress()->setMaximum(100);
    StatusBar->Progress()->setValue(0);
}

void TMainForm::tiWaitTimer()
{
    // Data moves the same bar, and a small list fills it completely before the request ends;
    // so the wait is counted on its own and only steps without any data end it.
    QProgressBar *bar = StatusBar->Progress();
    // Each step moves the bar by one, never past its maximum.
    bar->setValue(qMin(bar->value() + 1, bar->maximum()));
    // WaitSteps is reset by every piece of data, so only an unbroken stretch of silent steps
    // reaches the limit.
    if (++WaitSteps < WaitStepsMax)
        return;
    // TransferComplete treats WaitExpired like a cancel and shows no box, so the connection
    // message below is the only one the user sees.
    HttpClient.Abort(TStop::WaitExpired);
    // The check command is enabled again so the user can try once more.
    aCheckForUpdates->setEnabled(true);
    tiWait.stop();
    ShowConnectionError();
}

void TMainForm::ShowConnectionError()
{
    // Goes through ErrorBox, so this message also counts in m_errorBoxes like every other error
    // box.
    ErrorBox(Text(43018, "Konnte die Verbindung zum Server nicht herstellen!") +
             QStringLiteral("\r\n") +
             Text(43019, "Falls Sie einen internen Proxy-Server verwenden,") +
             QStringLiteral("\r\n") + Text(43020, "überprüfen Sie bitte Ihre Einstellungen..."));
}

} // namespace dv::update
