// The main window's life: creation, first showing and closing; its key, wheel and hint filter;
// its view options and its state without a database; the data module's call-outs that show the
// current wine, its cellar book and vintage; the view switch; the update assistant's message.
#include "app/DVLabelPicture.h"
#include "app/DVMain.h"
#include "app/DVRecordControls.h"
#include "app/DVSortViews.h"
#include "app/DVStock.h"
#include "app/DVTagControls.h"
#include "app/DVWineCommands.h"

#include "app/Startup.h"
#include "app/zFormCaption.h"
#include "core/Mnemonic.h"

#include "core/Colors.h"
#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/NumberFormat.h"
#include "core/SetupPara.h"
#include "core/SortViewId.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "dialogs/DVSuchen.h"
#include "dialogs/DVTree.h"
#include "platform/db/Filter.h"
#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBGrid.h"
#include "platform/dbui/DBPanelList.h"
#include "platform/ipc/GlobalAtom.h"
#include "platform/shell/Services.h"
#include "ui/Buttons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMain, "dorvane.app.main")

TMainForm *MainForm = nullptr;

namespace
{

// A round mark in a colour: the pictures of the wine types and of the bottle-tag state.
QIcon colourMark(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::darkGray);
    p.setBrush(colour);
    p.drawEllipse(2, 2, 12, 12);
    return QIcon(pixmap);
}

// The wine types' colours (0 none, 1 red ... 8 other), as stored BGR values.
constexpr uint32_t kTypeColours[WineTypeCount] = {0x808080, 0x0000C0, 0x80FFFF, 0x8080FF, 0xFFFFC0,
                                                  0x00C0FF, 0x0060C0, 0x004080, 0xC0C0C0};

QColor bgr(uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The notice of the maker in status panel 0 and on the logo.
const char *const kNotice = "Dorvane 2000 - Ihr Weinkeller im Griff";

} // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    resize(1100, 760);
    MainForm = this;

    for (int t = 0; t < WineTypeCount; ++t)
        m_wineTypeImages << colourMark(bgr(kTypeColours[t]));
    m_cuvoraImages << colourMark(Qt::lightGray) << colourMark(QColor(0, 160, 0));

    BuildMenus();
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralPanel"));
    setCentralWidget(central);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    auto *strip = new TzFormCaption(this, central);
    strip->UseApplTitle = false;
    column->addWidget(strip);
    column->addWidget(BuildToolbar(central));
    column->addWidget(BuildWebSearchBar(central));

    auto *splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("MainSplitter"));
    column->addWidget(splitter, 1);

    auto *left = new QFrame(splitter);
    left->setObjectName(QStringLiteral("Panel3"));
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    auto *logoPanel = new QFrame(left);
    logoPanel->setObjectName(QStringLiteral("DorvanePanel"));
    auto *logoRow = new QHBoxLayout(logoPanel);
    logoRow->setContentsMargins(0, 0, 0, 0);
    auto *logo = new QLabel(QStringLiteral("Dorvane"), logoPanel);
    logo->setObjectName(QStringLiteral("DVImage"));
    logo->setCursor(Qt::PointingHandCursor);
    logoRow->addWidget(logo);
    CBAnsicht = new QComboBox(logoPanel);
    CBAnsicht->setObjectName(QStringLiteral("CBAnsicht"));
    for (int i = 0; i < 15; ++i)
        CBAnsicht->addItem(QString());
    logoRow->addWidget(CBAnsicht, 1);
    leftColumn->addWidget(logoPanel);
    TreeViewWeine = new QTreeWidget(left);
    TreeViewWeine->setObjectName(QStringLiteral("TreeViewWeine"));
    TreeViewWeine->setHeaderHidden(true);
    TreeViewWeine->setRootIsDecorated(false);
    TreeViewWeine->setEditTriggers(QAbstractItemView::NoEditTriggers);
    leftColumn->addWidget(TreeViewWeine, 1);

    auto *right = new QFrame(splitter);
    right->setObjectName(QStringLiteral("Panel6"));
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QHBoxLayout;
    auto *wineHeading = new QLabel(right);
    wineHeading->setObjectName(QStringLiteral("Label1000"));
    QFont big = wineHeading->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    wineHeading->setFont(big);
    wineHeading->setTextFormat(Qt::PlainText);
    heading->addWidget(wineHeading, 1);
    auto *bottle = new dv::dbui::DBText(right);
    bottle->setObjectName(QStringLiteral("DBLabel1000"));
    heading->addWidget(bottle);
    auto *flag = new dv::dbui::DBImage(right);
    flag->setObjectName(QStringLiteral("DBIFlagge"));
    flag->setFixedSize(32, 20);
    flag->setStretch(true);
    heading->addWidget(flag);
    rightColumn->addLayout(heading);
    PageControl = new TPageControl(right);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    rightColumn->addWidget(PageControl, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 800});
    connect(splitter, &QSplitter::splitterMoved, this, [this] { MainSplitterMoved(); });

    BuildPages();
    BuildStatusBar();
    column->addWidget(StatusBar1);
    ApplyDesignCaptions(this);
    m_ui.Resolve(this);
    // Every control the code works with is there under its name and of its type: a build in
    // which one was renamed or left out cannot work and stops here, naming it.
    if (const QStringList problems = ControlProblems(); !problems.isEmpty())
        qFatal("controls of the main window: %s", qPrintable(problems.join(QStringLiteral(", "))));
    WireControls();

    m_logoClick.setSingleShot(true);
    m_logoClick.setInterval(QApplication::doubleClickInterval());
    connect(&m_logoClick, &QTimer::timeout, this, [this] { DVImageClick(); });
    m_tickerTimer.setInterval(3000);
    connect(&m_tickerTimer, &QTimer::timeout, this, [this] {
        const QStringList lines = TickerLines();
        m_tickerLine = lines.isEmpty() ? 0 : (m_tickerLine + 1) % int(lines.size());
        m_ui.TickerPanel->setText(lines.value(m_tickerLine));
    });

    ZitateTimer.setObjectName(QStringLiteral("ZitateTimer"));
    ZitateTimer.setInterval(300);
    ZitateTimer.setSingleShot(true);

    qApp->installEventFilter(this);
    FormCreate();
}

QStringList TMainForm::ControlProblems() const
{
    QStringList problems = m_ui.Problems(this);
    // The window's own members for the controls it uses most are the table's.
    const auto same = [&problems](const char *name, const QObject *member, const QObject *entry) {
        if (member != entry)
            problems << QStringLiteral("%1: the window's member is another object")
                            .arg(QLatin1String(name));
    };
    same("PageControl", PageControl, m_ui.PageControl);
    same("TreeViewWeine", TreeViewWeine, m_ui.TreeViewWeine);
    same("CBAnsicht", CBAnsicht, m_ui.CBAnsicht);
    return problems;
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
    DisconnectCallbacks();
    if (m_atom)
        m_atom->remove();
}

QFrame *TMainForm::BuildWebSearchBar(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("PanelWebSearch"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 0, 2, 0);
    auto *engine = new QToolButton(panel);
    engine->setObjectName(QStringLiteral("LMDSpeedButton1"));
    engine->setPopupMode(QToolButton::MenuButtonPopup);
    row->addWidget(engine);
    auto *box = new QComboBox(panel);
    box->setObjectName(QStringLiteral("cbWebSearch"));
    box->setEditable(true);
    row->addWidget(box, 1);
    auto *search = new QToolButton(panel);
    search->setObjectName(QStringLiteral("SBWebSearch"));
    row->addWidget(search);
    panel->hide();
    return panel;
}

TDaMo *TMainForm::DataModule() const
{
    return m_daMo ? m_daMo : DaMo;
}

bool TMainForm::DatabaseFailed() const
{
    TDaMo *dm = DataModule();
    return !dm || dm->DatabaseFailed;
}

bool TMainForm::AtomHeld() const
{
    return m_atom && m_atom->isAdded();
}

void TMainForm::FormCreate()
{
    // A child of the window, so that the window's tests can listen to it too.
    m_atom = std::make_unique<dv::ipc::GlobalAtom>(QString::fromLatin1(UpdateAtomName), this);
    if (!m_atom->add())
        qCWarning(lcMain) << "the update atom could not be added";
    connect(m_atom.get(), &dv::ipc::GlobalAtom::messageReceived, this,
            [this](const QString &message) {
                if (message == QLatin1String(UpdateAtomName))
                    UpdateMessage();
            });

    try {
        InitCurrencies(dv::registry::Root::CurrentUser);
    } catch (const std::exception &e) {
        qCWarning(lcMain) << "currencies:" << e.what();
    }
    CheckWineGuideAvailable();

    // A language file that cannot be read, or that is not there, is told; the texts are then
    // the German ones (a missing file's captions are still set, so the wine types have names).
    if (Language && (Language->Untranslated || Language->FileMissing)) {
        const QString file = RegString(false, QStringLiteral("Setup"), QStringLiteral("LNGFile"));
        dv::shell::messageDlg(
            FormatText(LangText(90050, "Die Sprachdatei \"%s\" ist nicht vorhanden!"), file),
            dv::shell::MsgIcon::Information, dv::shell::MsgButton::Yes);
    }
    if (!Language || !Language->Untranslated)
        TranslateCaptions();
    FitLegends();

    AssembleMenus();
    ConnectCommands();
    ConnectStatistics();
    ConnectVintagePage();
    WebSearchEntries.assign(1, TWebSearchRec{});
    m_ui.DBGridJahre->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FitIntoScreen();
        FormShow();
    }
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::FormShow()
{
    setWindowIcon(QApplication::windowIcon());
    setWindowTitle(QStringLiteral(" Dorvane 2000 \"Tresquin\""));
    const QString notice = QString::fromUtf8(kNotice);
    StatusBar1->setPanelText(0, notice);
    auto *splitter = m_ui.MainSplitter;
    StatusBar1->setPanelWidth(0, m_ui.Panel3->width() - splitter->handleWidth() / 2);
    m_ui.DVImage->setToolTip(notice);

    ApplySettings();

    TDaMo *dm = DataModule();
    if (dm && !dm->DatabaseFailed) {
        ConnectDataModule(*dm);
        // The data module read the sizes when it opened, before this window listened.
        SetBottleTypes(dm->BottleTypes);
        SetCatalogFilter(TCatalogFilter::OwnWines, QString::fromLatin1(CatalogMarker));
        dm->TAdressen.setFiltered(true);
    }
    m_rememberedPage = m_ui.TSStamm;
    PageControl->setActivePage(m_rememberedPage);
    if (Setup)
        CBAnsicht->setCurrentIndex(Setup->DefSortBy);

    if (!DatabaseFailed()) {
        BindDataControls();
        // Stock movements and the bottle-tag bookkeeping, the tag windows and the quick
        // withdrawal; each saves an edited wine through the same command as F10.
        const auto saveWine = [this] {
            if (auto *wineTree = m_wineTree)
                wineTree->Commands().bd_speichernClick();
        };
        new TStockControls(this, *dm, saveWine);
        auto *tagControls = new TTagControls(this, *dm, saveWine, [this] { ShowTagIndicator(); });
        tagControls->RebuildTree = [this] { CBAnsichtChange(CBAnsicht); };
        m_recordControls = new TRecordControls(this, *dm, this);
        new TLabelPicture(this, *dm);
        m_wineTree = new TMainWineTree(*this, *dm);
        ReadViewOptions();
        FillDishRules();
        // Nothing is edited yet: the save command is off before the tree selects its first
        // wine, or that selection would "save" and re-read every wine.
        SetMenuState(TRecordState::Browse);
        CBAnsichtChange(CBAnsicht);
        FillVintageCountryFilter();
    }

    qobject_cast<dv::dbui::DBMemo *>(m_ui.DBMemo1)->setTextMargins(10, 10);
    m_ui.DBMemo5->setTextMargins(0, 5);
    m_ui.m_PalmEx->setEnabled(QFile::exists(ProgDir + QStringLiteral("libDVPalm.so")));

    if (DatabaseFailed()) {
        DisableWithoutDatabase();
    } else {
        SetMenuState(TRecordState::Browse);
        if (dm->TWein.recordCount() == 0)
            SetNavigationState(1, 0);
        UpdateRecordControls();
        // The cellar book's change rule last ran before this window listened.
        dm->DKellerDataChange(nullptr);
    }

    ZitateTimer.setSingleShot(true);
    if (Setup && Setup->ShowQuotes)
        ZitateTimer.start();
    else
        ZitateTimer.stop();

    TreeViewWeine->setFocus();
    StatusBar1DrawPanel();
}

// The stored view options, each run as if the user chose it. Any error is ignored.
void TMainForm::ReadViewOptions()
{
    try {
        const QString view = QStringLiteral("View");
        if (ReadRegBool(view, QStringLiteral("NameFieldProtect"))) {
            m_ui.m_Ans_NameSchutz->setChecked(true);
            SetNameFieldProtection(true);
        }
        if (ReadRegBool(view, QStringLiteral("StretchLabel"))) {
            m_ui.m_Ans_Etikettpassen->setChecked(true);
            m_ui.puEtikett_einpassen->setChecked(true);
            m_ui.IEtikett->setFitted(true);
        }
        if (ReadRegBool(view, QStringLiteral("VintageInTree"))) {
            m_ui.m_Ans_Jahrzahlen->setChecked(true);
            if (Setup)
                Setup->VintageInTree = true;
        }
        if (ReadRegBool(view, QStringLiteral("NoneBottleLeft"))) {
            m_ui.m_Ans_Getrunken->setChecked(false);
            if (TDaMo *dm = DataModule())
                dm->ShowFinished = !dm->ShowFinished;
        }
        if (ReadRegBool(view, QStringLiteral("WebSearch"))) {
            m_ui.m_Ans_WebSuche->setChecked(true);
            m_ui.PanelWebSearch->setVisible(true);
        }
        if (ReadRegBool(view, QStringLiteral("FensterMax"))) {
            m_ui.m_Fenstermax->setChecked(true);
            setWindowState(windowState() | Qt::WindowMaximized);
        }
    } catch (const std::exception &e) {
        qCWarning(lcMain) << "view options:" << e.what();
    }
}

// Without a database no command that needs one may run.
void TMainForm::DisableWithoutDatabase()
{
    SetMenuState(TRecordState::Off);
    SetNavigationState(99, 0);
    CBAnsicht->setEnabled(false);
    for (QMenu *menu : {m_ui.M_Sortieren, m_ui.M_Bearbeiten, m_ui.M_Statistik, m_ui.M_Datensatz})
        menu->setEnabled(false);
    for (QAction *item : {m_ui.m_Fkt_QuickBook,
                          m_ui.m_Fkt_Cuvora,
                          m_ui.m_Fkt_LGL,
                          m_ui.m_Fkt_Rebsorten,
                          m_ui.m_Fkt_Tamskell95,
                          m_ui.m_Fkt_EssenTrinken,
                          m_ui.m_Datei_Datensicherung,
                          m_ui.m_Datei_Reorganisieren,
                          m_ui.m_Datei_Indexdateien,
                          m_ui.m_Datei_Referenzen,
                          m_ui.m_Datei_Importieren,
                          m_ui.m_Datei_Druckassistent,
                          m_ui.m_ExcelEx95,
                          m_ui.m_ExcelEx97,
                          m_ui.m_PalmEx,
                          m_ui.m_Ans_NameSchutz,
                          m_ui.m_Ans_Jahrzahlen,
                          m_ui.m_Ans_Getrunken,
                          m_ui.m_Ans_Etikettpassen,
                          m_ui.m_KarteiAnsicht})
        item->setEnabled(false);
    for (QToolButton *button :
         {m_ui.SBEinlagern, m_ui.SBEntnehmen, m_ui.SBBearbeiten, m_ui.SBLoeschen})
        button->setEnabled(false);
}

void TMainForm::SetCatalogFilter(TCatalogFilter filter, const QString &catalogue)
{
    TDaMo *dm = DataModule();
    // Either filter selects the wines that carry the catalogue given.
    (void)filter;
    if (!dm)
        return;
    dm->TWein.setFilter(QStringLiteral("[W_Katalog]=") + dv::db::filterLiteral(catalogue));
    dm->TWein.setFiltered(true);
}

void TMainForm::SetNameFieldProtection(bool on)
{
    qobject_cast<dv::dbui::DBEdit *>(m_ui.DBName)->setLinkReadOnly(on);
    m_ui.shDBName->setVisible(on);
}

void TMainForm::CheckWineGuideAvailable()
{
    const QString folder = Setup ? Setup->PathTk95 : QString();
    const bool present =
        !folder.isEmpty() && QFile::exists(AddBackslash(folder) + QStringLiteral("WTk95.DB"));
    m_ui.m_Fkt_Tamskell95->setVisible(present);
    m_ui.Tamskell_Btn->setVisible(present);
    m_ui.LTamskLex->setVisible(present);
}

void TMainForm::UpdateMessage()
{
    // A close whose questions are open answers this request with theirs: nothing more to do.
    if (m_closed || m_closing || m_endRequested)
        return;
    // A window the user works in is not closed under the user's hands: it comes to the front
    // and the assistant hears that the program stays.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        AnswerEndRequests();
        return;
    }
    // The closing questions are asked over the main window, which comes to the front first;
    // they are asked once the activation has arrived, so that their boxes belong to it.
    m_endRequested = true;
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    QTimer::singleShot(0, this, [this] {
        m_endRequested = false;
        // The program ends only by its normal close: its answers decide.
        if (close())
            TerminateApplication();
    });
}

void TMainForm::AnswerEndRequests()
{
    // Any answer tells the update assistant that the program goes on running.
    if (m_atom)
        m_atom->answerPending(QStringLiteral("bleibt"));
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    // A close whose questions are still open decides for every later request.
    if (m_closing) {
        event->ignore();
        return;
    }
    m_closing = true;
    const auto done = qScopeGuard([this] { m_closing = false; });
    const auto stay = [this, event] {
        event->ignore();
        AnswerEndRequests();
    };
    TDaMo *dm = DataModule();
    if (dm && dm->TWein.isEditing()) {
        const auto answer = dv::shell::messageDlg(
            LangText(90009, "Wollen Sie die letzte Änderung jetzt speichern?"),
            dv::shell::MsgIcon::Confirmation, dv::shell::kYesNoCancel);
        if (answer == dv::shell::MsgResult::Yes) {
            try {
                // The question just asked is the save's question: the post asks nothing more.
                dm->PostWineConfirmed();
            } catch (const std::exception &e) {
                // A record that cannot be stored keeps the window open, the typed values
                // with it.
                ShowExceptionMessage(e);
                stay();
                return;
            }
        } else if (answer == dv::shell::MsgResult::No) {
            dm->TWein.cancel();
        } else {
            // Abbrechen: the window stays open with the edit.
            stay();
            return;
        }
    }
    if (Setup && Setup->AskOnFormClose) {
        const auto answer =
            dv::shell::messageDlg(LangText(90032, "Anwendung schließen?"),
                                  dv::shell::MsgIcon::Confirmation, dv::shell::kYesNo);
        if (answer != dv::shell::MsgResult::Yes) {
            stay();
            return;
        }
    }
    m_closed = true;
    ZitateTimer.stop();
    if (m_wineTypeMenu) {
        m_ui.M_Bearbeiten->removeAction(m_wineTypeMenu->menuAction());
    }
    DisconnectCallbacks();
    if (m_atom)
        m_atom->remove();
    event->accept();
}

// Nothing may call into the window once it is closing: it stops listening to the data module
// and takes its drop-down rules back.
void TMainForm::DisconnectCallbacks()
{
    for (TDaMo *dm : {DataModule(), DaMo}) {
        if (!dm || !m_listenedTo.contains(dm))
            continue;
        disconnect(dm, nullptr, this, nullptr);
        for (const char *name : {"W_LandID", "W_GebietID"})
            if (dv::db::Field *f = dm->TWein.findField(QString::fromLatin1(name)))
                f->onValidate = {};
    }
    m_listenedTo.clear();
    if (MainForm == this)
        MainForm = nullptr;
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    const bool ours = w && (w == this || isAncestorOf(w));
    switch (event->type()) {
    case QEvent::Wheel:
        // With the setting on, no control of the program scrolls by the wheel.
        if (Setup && Setup->DefSetMSWheel)
            return true;
        break;
    case QEvent::ShortcutOverride: {
        // The function keys belong to FormKeyDown below, which checks the menu twin and its
        // menu: the twins' own shortcuts (shown in the menus) must not run a command a second
        // time.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (ours && w->window() == this && key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12 &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
        if (ours && w->window() == this && FormKeyDown(static_cast<QKeyEvent *>(event)))
            return true;
        break;
    case QEvent::ToolTip:
        if (ours && !m_showHints)
            return true;
        break;
    case QEvent::Enter:
        if (ours && !w->toolTip().isEmpty())
            ApplicationHint(w->toolTip());
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (ours && WindowMouseEvent(w, event))
            return true;
        break;
    case QEvent::Resize:
        // After the list's layout placed its scroll bar for the new size.
        if (ours && w == m_ui.DBGKellerbuch)
            QTimer::singleShot(0, this, [this] { PlaceCellarBookCover(m_ui); });
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The window sees every key first: function keys run the menu twins; Enter moves on like Tab
// (not in the memos); Esc cancels the record being edited; hidden Ctrl+Alt+Shift keys.
bool TMainForm::FormKeyDown(QKeyEvent *event)
{
    QAction *const functionKeys[12] = {
        m_ui.m_Hilfe_Index,    m_ui.m_Data_neu,      m_ui.m_Data_suchen,
        m_ui.m_Data_erster,    m_ui.m_Data_zurueck,  m_ui.m_Data_vor,
        m_ui.m_Data_letzter,   m_ui.m_Data_loeschen, m_ui.m_Datei_Druckassistent,
        m_ui.m_Data_speichern, m_ui.m_Fkt_Weinkunde, m_ui.m_Fkt_UpdateAssi};
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12 && mods == Qt::NoModifier) {
        QAction *twin = functionKeys[key - Qt::Key_F1];
        // Only while the item and the menu holding it are enabled, as a menu shortcut would.
        const auto *menu = twin ? qobject_cast<QWidget *>(twin->parent()) : nullptr;
        if (twin && twin->isEnabled() && menu && menu->isEnabled())
            twin->trigger();
        return true;
    }
    // Enter, Escape and the hidden Ctrl+Alt+Shift keys act on the wine: the wine commands
    // have the one handler for them. Without a database there is no wine to act on.
    if (auto *wineTree = m_wineTree)
        return wineTree->Commands().FormKeyDown(key, mods);
    return false;
}

// --- Painting from the data module's notices -------------------------------------------------

void TMainForm::ConnectDataModule(TDaMo &dm)
{
    if (m_listenedTo.contains(&dm))
        return;
    m_listenedTo.append(&dm);
    connect(&dm, &TDaMo::wineChanged, this, &TMainForm::ShowWine);
    connect(&dm, &TDaMo::labelChanged, this, &TMainForm::ShowWineLabel);
    connect(&dm, &TDaMo::recordStateChanged, this, &TMainForm::SetMenuState);
    connect(&dm, &TDaMo::recordStateText, this,
            [this](const QString &text) { SetStatusPanel(5, text); });
    connect(&dm, &TDaMo::recordCountChanged, this, &TMainForm::UpdateRecordControls);
    // The region view groups by country: a wine stored with another country moves to another
    // group.
    connect(&dm, &TDaMo::countryStored, this, [this] {
        if (CurrentView() == SortView::Region)
            CBAnsichtChange(m_ui.bd_speichern);
    });
    connect(&dm, &TDaMo::bookChanged, this, &TMainForm::ShowBook);
    connect(&dm, &TDaMo::vintageChanged, this, &TMainForm::ShowVintage);
    connect(&dm, &TDaMo::bottleTypesChanged, this, &TMainForm::SetBottleTypes);

    // Choosing another country in its drop-down takes the old country's region and site away;
    // choosing another region its site. Only a choice that differs from the row the list
    // stands on (the country or region the wine had) does.
    dm.TWein.field(QStringLiteral("W_LandID"))->onValidate = [this, &dm](dv::db::Field &) {
        if (!dm.TLand.isActive())
            return;
        if (m_ui.DBLCLand->currentText() != dm.TLand.field(QStringLiteral("L_Name"))->asString()) {
            dm.TWein.field(QStringLiteral("W_GebietID"))->clear();
            dm.TWein.field(QStringLiteral("W_Lage_Txt"))->clear();
        }
    };
    dm.TWein.field(QStringLiteral("W_GebietID"))->onValidate = [this, &dm](dv::db::Field &) {
        if (!dm.TGebiet.isActive())
            return;
        if (dm.TGebiet.field(QStringLiteral("G_Name"))->asString() !=
            m_ui.DBLCGebiet->currentText())
            dm.TWein.field(QStringLiteral("W_Lage_Txt"))->clear();
    };
}

namespace
{

// The heading's colour by the wine's state, in the settings' order: each state overrides the
// one before it.
QColor HeadingColour(const TWineFigures &wine, const TSetupPara &setup)
{
    uint32_t colour = setup.cColor1.Heading;
    if (wine.Stock < wine.MinimumStock && setup.ShowMinAccount)
        colour = setup.cColor2.Heading;
    if (wine.Subscription)
        colour = setup.cColor3.Heading;
    if (wine.Finished)
        colour = setup.cColor4.Heading;
    return ColorFromBGR(colour);
}

// The stock's worth in the default currency: "39,12 DM".
QString StockValueText(double value, int currency)
{
    return FormatFixed4(QStringLiteral("#0.00 "), MoneyUnits(value * UsableRate(currency))) +
           UsableSymbol(currency);
}

} // namespace

void TMainForm::ShowWine(const TWineFigures &wine)
{
    // Without settings the heading keeps its colour.
    if (Setup) {
        auto *heading = m_ui.Label1000;
        QPalette p = heading->palette();
        p.setColor(QPalette::WindowText, HeadingColour(wine, *Setup));
        heading->setPalette(p);
    }
    SetStatusPanel(2, QString::number(wine.Stock));
    SetStatusPanel(3, StockValueText(wine.StockValue, Setup ? Setup->DefCurrency : 0));
    SetStatusPanel(4, QString::number(wine.WineId));
    if (wine.Type < m_wineTypeImages.size())
        SetGlyph(WineTypeButton(), m_wineTypeImages, wine.Type);
    SetCurrencyButton(m_ui.Preis_KaufBtn, wine.Currency);
}

void TMainForm::ShowWineLabel()
{
    TDaMo *dm = DataModule();
    if (!dm)
        return;
    QLabel *image = LabelImage();
    const bool shown = ShowLabelImage(image, dm->TWein, QStringLiteral("W_Etikett"));
    image->setVisible(shown);
    LabelPlaceholder()->setVisible(!shown);
}

void TMainForm::ShowBook(const TBookFigures &book)
{
    if (PageControl->activePage() == m_ui.TSKeller) {
        m_ui.LKEintraege->setText(LangText(1022, "Einträge") + QStringLiteral(": ") +
                                  QString::number(book.Rows));
        m_ui.PAbdeck->setVisible(book.Rows - 1 < CellarBookVisibleRows());
    }
    for (QToolButton *button : {m_ui.SBEntnehmen, m_ui.SPBestandDOWN})
        button->setEnabled(book.TakeOut);
    for (QToolButton *button : {m_ui.SBBearbeiten, m_ui.SBLoeschen})
        button->setEnabled(book.Change);
    m_ui.DBGKellerbuch->setSelectedColor(
        ColorFromBGR(SystemColor(book.Rows > 0 ? SysColorBtnHighlight : SysColorBtnFace)));
}

void TMainForm::ShowVintage(int band, int maturity)
{
    // The texts are the translated lines of the page's hidden lists; what has none shows "...".
    const auto line = [](const QPlainTextEdit *list, int index) {
        const QStringList lines = list->toPlainText().split(QLatin1Char('\n'));
        return index >= 0 && index < lines.size() ? lines[index] : QString();
    };
    const QString none = QStringLiteral("...");
    const QString range = line(m_ui.Memo9, band);
    const QString name = line(m_ui.Memo13, band);
    m_ui.Label1->setText(band >= 0 && !range.isNull() && !name.isNull()
                             ? range + QStringLiteral("  ") + name
                             : none);
    const QString ripeness = line(m_ui.Memo10, maturity - 1);
    m_ui.Label2->setText(maturity >= 1 && !ripeness.isNull() ? ripeness : none);
}

void TMainForm::UpdateRecordControls()
{
    TDaMo *dm = DataModule();
    if (!dm)
        return;
    const bool rows = dm->TWein.recordCount() > 0;
    const bool a = rows || dm->TWein.state() == dv::db::DatasetState::Insert;
    const bool b = rows && dm->TWein.state() == dv::db::DatasetState::Browse;
    // A group node keeps its group's sheet: no wine heading over it and no wine to delete,
    // whichever command asked for this.
    const bool wine = !GroupNodeSelected();
    m_ui.bd_loeschen->setEnabled(b && wine);
    m_ui.bd_suchen->setEnabled(b);
    PageControl->SetTabsEnabled(a);
    m_ui.M_Statistik->setEnabled(b);
    ShowWineHeading(a && wine, b && wine && !dm->TWein.field(QStringLiteral("W_LandID"))->isNull());
    // Sorting and the view stay off while the first wine is entered, as while any wine is
    // edited (the save button is on then).
    const bool free = a && !m_ui.bd_speichern->isEnabled();
    CBAnsicht->setEnabled(free);
    m_ui.M_Sortieren->setEnabled(free);
    UpdateWineItems();
}

bool TMainForm::GroupNodeSelected() const
{
    const QTreeWidgetItem *node = TreeViewWeine ? TreeViewWeine->currentItem() : nullptr;
    return node && IsGroupNode(node);
}

void TMainForm::ChooseView(SortView::Id view)
{
    if (auto *wineTree = m_wineTree)
        return wineTree->Tree().ChooseView(view);
    if (CBAnsicht->currentIndex() < 0)
        return;
    CBAnsicht->setCurrentIndex(view);
    CBAnsicht->setFocus();
    CBAnsichtChange(CBAnsicht);
}

void TMainForm::CBAnsichtChange(QObject *sender)
{
    if (auto *wineTree = m_wineTree)
        return wineTree->Tree().CBAnsichtChange(sender);
    if (CBAnsicht->currentIndex() < 0)
        return;
    // The sort caption of the view; the tree of the view is built by the result-tree code.
    StatusBar1->setPanelText(6,
                             SortCaption(CBAnsicht->currentText(), m_ui.m_sort_Auf->isChecked()));
    TreeViewWeine->setFocus();
}

int TMainForm::CurrentView() const
{
    return CBAnsicht->currentIndex();
}
QAbstractButton *TMainForm::WineTypeButton()
{
    return m_ui.SBWeinTyp;
}
QList<QIcon> TMainForm::WineTypeImages() const
{
    return m_wineTypeImages;
}
QLabel *TMainForm::LabelImage()
{
    return m_ui.IEtikett;
}
QWidget *TMainForm::LabelPlaceholder()
{
    return m_ui.ILeerRebe;
}

void TMainForm::SetBottleTypes(const QStringList &types)
{
    m_ui.DBFlasche->setItems(types);
}

int TMainForm::CellarBookVisibleRows() const
{
    return m_ui.DBGKellerbuch->rowCount();
}

// --- What the result tree, the wine commands and the record pages reach ------------------------

QWidget *TMainForm::ActivePage() const
{
    return PageControl ? PageControl->activePage() : nullptr;
}

void TMainForm::ShowPage(QWidget *page)
{
    // The page control's change handler runs on its change signal, also for the page shown
    // already: moving between groups or wines refreshes it.
    if (page && PageControl)
        PageControl->showPage(page);
}

QStringList TMainForm::DishItems() const
{
    const dv::dbui::DBRadioGroup *dishes = m_ui.DBSpeisenMenu;
    return dishes ? dishes->items() : QStringList();
}

void TMainForm::ShowSearchDialog()
{
    // F3: the search dialog for wines moves the tree to the chosen hit.
    TDaMo *dm = DataModule();
    auto *wineTree = m_wineTree;
    if (!dm || !wineTree)
        return;
    TSuchen_Dlg::Run(
        this, SearchWines,
        [wineTree](const TSearchHit &hit) {
            wineTree->Tree().SelectWineNode(hit.Name, int(hit.Id));
        },
        QLatin1Char('E'), dm);
}

void TMainForm::ChooseWineType(int type)
{
    // The items of the wine-type menu stand for the types 1 to 8 in order.
    const QMenu *menu = m_ui.PopUpWeinTyp;
    const QList<QAction *> items = menu ? menu->actions() : QList<QAction *>();
    if (type >= 1 && type <= items.size())
        items[type - 1]->trigger();
}

void TMainForm::ClearLabelPicture()
{
    if (QLabel *picture = LabelImage()) {
        picture->clear();
        picture->setVisible(false);
    }
    if (QWidget *placeholder = LabelPlaceholder())
        placeholder->setVisible(true);
}

void TMainForm::SetNameFieldLocked(bool locked)
{
    if (auto *name = qobject_cast<dv::dbui::DBEdit *>(m_ui.DBName))
        name->setLinkReadOnly(locked);
}

void TMainForm::RunWebSearch()
{
    // Enter in the box searches what the box holds, as the bar's button does; the record
    // menu's item would search the wine's name instead.
    if (QToolButton *search = m_ui.SBWebSearch)
        search->click();
}

void TMainForm::ShowReferencesItemOnce()
{
    if (QAction *item = m_ui.m_Datei_Referenzen)
        item->setProperty("ShowOnce", true);
}

void TMainForm::RecordPageShown(QWidget *page)
{
    m_rememberedPage = page;
    // A record page shows the wine's heading again, also after an information or statistics
    // sheet hid it.
    ShowRecordHeading();
}
