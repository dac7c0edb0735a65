// The bottle-tag assistant: the window, what it shows of the current tag, the filters and
// closing. The menu commands are in DVCuvoraCommands.cpp.
#include "dialogs/DVCuvoraMain.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/SetupPara.h"
#include "core/TextCut.h"
#include "core/TextFormat.h"
#include "data/DVCuvoraBook.h"
#include "data/DVDBUnit.h"
#include "data/DVTagCode.h"
#include "dialogs/DVCuvoraDlg.h"
#include "dialogs/DialogParts.h"
#include "platform/barcode/Code128.h"
#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBGrid.h"
#include "platform/shell/Services.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using dv::dialogs::Make;
using dv::dialogs::MakeLabel;

namespace
{

// Module width of the barcode on the screen: wide enough for a scanner to read it there.
constexpr int BarcodeModule = 2;
// Pixel height of the barcode image; imBarcode's minimum height is set to the same value.
constexpr int BarcodeHeight = 48;

// The filter of each item by mode (%1 the wine); empty: no filter.
QString FilterText(int mode, int tag, int wineId)
{
    // The wine clause is built once and used only in Mode 1; for example, mode 1, item 2, wine 17
    // gives "V_WeinID = 17 and V_Consumed = 'FALSE'".
    const QString wine = QStringLiteral("V_WeinID = %1").arg(wineId);
    switch (tag) {
    case 0:
        // "None": the whole table in Mode 0, only the wine's tags in Mode 1.
        return mode == 1 ? wine : QString();
    case 1:
        // Free tags: not assigned to a wine and not locked, in either mode.
        return QStringLiteral("V_WeinID = null and V_Locked = 'FALSE'");
    case 2:
        // In use: unconsumed, either the wine's own or any tag assigned to some wine.
        return mode == 1 ? wine + QStringLiteral(" and V_Consumed = 'FALSE'")
                         : QStringLiteral("V_WeinID <> null and V_Consumed = 'FALSE'");
    case 3:
        // Consumed: the wine's own in Mode 1, every consumed tag in Mode 0.
        return mode == 1 ? wine + QStringLiteral(" and V_Consumed = 'TRUE'")
                         : QStringLiteral("V_Consumed = 'TRUE'");
    case 4:
        // Locked and start-tag items filter the whole table in both modes.
        return QStringLiteral("V_Locked = 'TRUE'");
    case 5:
        return QStringLiteral("V_Startup = 'TRUE'");
    default:
        return QString();
    }
}

void SetShapeColor(QFrame *shape, const QColor &colour)
{
    // The Window role is the fill colour, shown because MakeShape turns on background filling.
    QPalette p = shape->palette();
    p.setColor(QPalette::Window, colour);
    shape->setPalette(p);
}

QFrame *MakeShape(QWidget *parent, const char *name, const QColor &colour)
{
    // A fixed 14 × 14 framed colour swatch used for the legend and the status bar.
    auto *shape = Make<QFrame>(parent, name);
    shape->setFrameShape(QFrame::Box);
    shape->setFixedSize(14, 14);
    shape->setAutoFillBackground(true);
    SetShapeColor(shape, colour);
    return shape;
}

QString WithoutHotKey(const QString &caption)
{
    // Removes hot-key markers while keeping literal ampersands: "Sa&ve && Close" becomes "Save &
    // Close". The doubled form is parked as \x01 so that the single-& removal cannot touch it.
    QString text = caption;
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

} // namespace

TCuvoraForm::TCuvoraForm(TDaMo &daMo, QWidget *parent) : QDialog(parent), m_daMo(daMo)
{
    setObjectName(QStringLiteral("CuvoraForm"));
    setModal(true);
    // The default just runs the dialog modally; cmNewSequence_MenuClick always goes through this
    // member.
    ShowSequenceDialog = [](TCuvora_Dlg &dialog) { dialog.exec(); };

    // This window shows the shared tag cursor while it lives: the bookkeeping re-reads it after
    // a change instead of closing it, and each change of it reaches the window.
    m_viewShownBefore = m_daMo.Tags().ViewShown;
    // Saved here and restored by the destructor.
    m_daMo.Tags().ViewShown = true;
    connect(&m_daMo.DCuvora, &dv::db::DataSource::dataChanged, this,
            [this] { DCuvoraDataChange(); });

    // CreateControls must run first: it sets the outer layout that CreateMenus attaches the menu
    // bar to, and TranslateCaptions needs both the menus and the labels to exist.
    CreateControls();
    CreateMenus();
    TranslateCaptions();

    dv::db::Table &tags = m_daMo.TCuvora;
    if (!tags.isActive())
        tags.open();
    // Lock and Unlock stay off until DCuvoraDataChange finds a suitable current tag.
    m_tag_Lock->setEnabled(false);
    m_tag_Unlock->setEnabled(false);
    // With automatic assignment switched on but no tags yet, the user is first asked to create a
    // sequence.
    if (Setup && Setup->DefSetCuvora && !Book().HasTags())
        dv::shell::messageDlg(QStringLiteral("Bitte legen Sie zuerst eine Sequence an!"),
                              dv::shell::MsgIcon::Information,
                              dv::shell::kOk | dv::shell::MsgButton::Help, HelpContextAll);
}

TCuvoraForm::~TCuvoraForm()
{
    m_daMo.Tags().ViewShown = m_viewShownBefore;
}

void TCuvoraForm::CreateControls()
{
    // A single-column grid of tag codes with no scroll bars and a fixed width.
    DBGrid1 = Make<dv::dbui::DBGrid>(this, "DBGrid1");
    DBGrid1->setDataSource(&m_daMo.DCuvora);
    DBGrid1->setColumns(
        {{QStringLiteral("V_TagCode"), QStringLiteral("Cuvorá Tag"), Qt::AlignCenter, 0}});
    DBGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setFixedWidth(130);
    // Each row in its state's colour; the current row in the selection colour.
    DBGrid1->onDrawColumnCell = [this](QPainter &p, const QRect &r, int row, int, bool selected) {
        const dv::db::Table &tags = m_daMo.TCuvora;
        if (selected || row == tags.recNo() - 1) {
            p.fillRect(r, palette().color(QPalette::Highlight));
            p.setPen(palette().color(QPalette::HighlightedText));
            p.drawText(r, Qt::AlignCenter, tags.field(QStringLiteral("V_TagCode"))->asString());
            return true;
        }
        p.fillRect(r, ::TagStateColor(tags));
        return false;
    };

    Shape1 = MakeShape(this, "Shape1", ::TagStateColor(TagState::Free));
    Shape2 = MakeShape(this, "Shape2", ::TagStateColor(TagState::InUse));
    Shape3 = MakeShape(this, "Shape3", ::TagStateColor(TagState::Consumed));
    Shape4 = MakeShape(this, "Shape4", ::TagStateColor(TagState::Locked));
    Memo1 = Make<QWidget>(this, "Memo1");
    auto *legend = new QGridLayout(Memo1);
    legend->setContentsMargins(0, 0, 0, 0);
    DBText1 = Make<dv::dbui::DBText>(Memo1, "DBText1");
    DBText2 = Make<dv::dbui::DBText>(Memo1, "DBText2");
    DBText3 = Make<dv::dbui::DBText>(Memo1, "DBText3");
    DBText4 = Make<dv::dbui::DBText>(Memo1, "DBText4");
    const struct {
        QFrame *shape;
        dv::dbui::DBText *date;
        const char *field;
    } rows[] = {{Shape1, DBText1, "V_DCreate"},
                {Shape2, DBText2, "V_DInUse"},
                {Shape3, DBText3, "V_DConsumed"},
                {Shape4, DBText4, "V_DLocked"}};
    // Each of the four legend rows holds a swatch, a caption set by TranslateCaptions, and the
    // date field bound for that state.
    for (int i = 0; i < 4; ++i) {
        Legend[i] = new QLabel(Memo1);
        rows[i].date->bind(&m_daMo.DCuvora, QString::fromLatin1(rows[i].field));
        legend->addWidget(rows[i].shape, i, 0);
        legend->addWidget(Legend[i], i, 1);
        legend->addWidget(rows[i].date, i, 2);
    }
    legend->setColumnStretch(2, 1);

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Anhänger Nr."));
    Label2 = MakeLabel(this, "Label2", QStringLiteral("Status"));
    Label3 = MakeLabel(this, "Label3", QStringLiteral("Notiz"));
    Label4 = MakeLabel(this, "Label4", QStringLiteral("Lagerplatz"));

    // The code large on a pale card: the prefix, then the number in bold.
    auto *card = Make<QFrame>(this, "ShapeTag");
    card->setFrameShape(QFrame::Box);
    card->setAutoFillBackground(true);
    QPalette pale = card->palette();
    pale.setColor(QPalette::Window, QColor(0xff, 0xfb, 0xe6));
    card->setPalette(pale);
    // lbTag1st gets the prefix at 1.8 times the font size, and lbTag2st the last three characters
    // in the same size, bold.
    lbTag1st = MakeLabel(card, "lbTag1st", QString());
    lbTag2st = MakeLabel(card, "lbTag2st", QString());
    QFont big = lbTag1st->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    lbTag1st->setFont(big);
    big.setBold(true);
    lbTag2st->setFont(big);
    auto *cardRow = new QHBoxLayout(card);
    cardRow->addStretch(1);
    cardRow->addWidget(lbTag1st);
    cardRow->addWidget(lbTag2st);
    cardRow->addStretch(1);
    cardRow->setSpacing(0);

    imBarcode = Make<QLabel>(this, "imBarcode");
    imBarcode->setMinimumHeight(BarcodeHeight);
    imBarcode->setAlignment(Qt::AlignCenter);

    DBCBLagerplatz = Make<dv::dbui::DBComboBox>(this, "DBCBLagerplatz");
    DBCBLagerplatz->bind(&m_daMo.DCuvora, QStringLiteral("V_Lagerplatz"));
    DBCBLagerplatz->setMaxVisibleItems(12);
    DBCBLagerplatz->onDropDown = [this](dv::dbui::DBComboBox &) { DBCBLagerplatzDropDown(); };
    // A storage place longer than the field is stored cut, and the user is told, as on the
    // wine's page.
    DBCBLagerplatz->onTextCut = [this](const QString &stored) {
        const dv::db::Field *f = DBCBLagerplatz->field();
        TellTextCut(f ? f->displayLabel : QString(), stored);
    };
    DBEdit2 = Make<dv::dbui::DBEdit>(this, "DBEdit2");
    DBEdit2->bind(&m_daMo.DCuvora, QStringLiteral("V_Text"));

    // Hidden, but its checked state drives the close-time question and the stored setting.
    cbUseCuvora = Make<QCheckBox>(this, "cbUseCuvora");
    cbUseCuvora->hide();
    connect(cbUseCuvora, &QCheckBox::clicked, this, [this] { cbUseCuvoraClick(); });

    SBClose = Make<QPushButton>(this, "SBClose");
    SBHilfe = Make<QPushButton>(this, "SBHilfe");
    // Neither button can become the default, so Enter in the editors does not press Close or Help.
    for (QPushButton *b : {SBClose, SBHilfe}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(SBClose, &QPushButton::clicked, this, [this] { SBCloseClick(); });
    connect(SBHilfe, &QPushButton::clicked, this, [this] { SBHilfeClick(); });

    auto *status = Make<QStatusBar>(this, "StatusBar1");
    status->setSizeGripEnabled(false);
    // Panels hold the tag count, the state swatch, the storage number and the filter; width 0
    // means no minimum, and only that last panel stretches.
    const int widths[4] = {205, 14, 180, 0};
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(status);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        if (widths[i] > 0)
            StatusPanels[i]->setMinimumWidth(widths[i]);
        status->addWidget(StatusPanels[i], i == 3 ? 1 : 0);
    }
    // The current tag's state colour, one pixel inside panel 1.
    Shape5 = MakeShape(StatusPanels[1], "Shape5", palette().color(QPalette::Button));
    auto *inPanel = new QHBoxLayout(StatusPanels[1]);
    inPanel->setContentsMargins(1, 1, 1, 1);
    inPanel->addWidget(Shape5);

    auto *right = new QGridLayout;
    int row = 0;
    right->addWidget(Label1, row++, 0, 1, 2);
    right->addWidget(card, row++, 0, 1, 2);
    right->addWidget(imBarcode, row++, 0, 1, 2);
    right->addWidget(Label2, row++, 0, 1, 2);
    right->addWidget(Memo1, row++, 0, 1, 2);
    right->addWidget(Label4, row, 0);
    right->addWidget(DBCBLagerplatz, row++, 1);
    right->addWidget(Label3, row, 0);
    right->addWidget(DBEdit2, row++, 1);
    right->setRowStretch(row++, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SBClose);
    buttons->addWidget(SBHilfe);
    right->addLayout(buttons, row, 0, 1, 2);
    right->setColumnStretch(1, 1);

    auto *body = new QHBoxLayout;
    body->setSpacing(12);
    body->addWidget(DBGrid1);
    body->addLayout(right, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(9, 9, 9, 9);
    inner->addLayout(body);
    outer->addLayout(inner, 1);
    outer->addWidget(status);
    resize(560, 460);
}

void TCuvoraForm::CreateMenus()
{
    auto *bar = Make<QMenuBar>(this, "MainMenu1");
    layout()->setMenuBar(bar);
    const auto menu = [&](const char *name) {
        QMenu *m = bar->addMenu(QString());
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    // Actions start without text; TranslateCaptions fills every caption afterwards.
    const auto item = [](QMenu *m, const char *name) {
        QAction *a = m->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    M_Sequence = menu("M_Sequence");
    m_Seq_New = item(M_Sequence, "m_Seq_New");
    m_Seq_Spread = item(M_Sequence, "m_Seq_Spread");
    m_Seq_Delete = item(M_Sequence, "m_Seq_Delete");
    M_Tags = menu("M_Tags");
    m_tag_Merge = item(M_Tags, "m_tag_Merge");
    m_tag_Lock = item(M_Tags, "m_tag_Lock");
    m_tag_Unlock = item(M_Tags, "m_tag_Unlock");
    M_Filter = menu("M_Filter");
    m_filterGroup = new QActionGroup(this);
    const char *filters[6] = {"m_filter_none",     "m_filter_Unused", "m_filter_InUse",
                              "m_filter_Consumed", "m_filter_Locked", "m_filter_Sequence"};
    // The six filter items are checkable and in one action group, and each passes its index as the
    // filter item to SetFilterClick.
    for (int tag = 0; tag < 6; ++tag) {
        m_filters[tag] = item(M_Filter, filters[tag]);
        m_filters[tag]->setProperty("Tag", tag);
        m_filters[tag]->setCheckable(true);
        m_filterGroup->addAction(m_filters[tag]);
        connect(m_filters[tag], &QAction::triggered, this, [this, tag] { SetFilterClick(tag); });
    }
    connect(m_Seq_New, &QAction::triggered, this, [this] { cmNewSequence_MenuClick(); });
    connect(m_Seq_Spread, &QAction::triggered, this, [this] { m_Seq_SpreadClick(); });
    connect(m_Seq_Delete, &QAction::triggered, this, [this] { m_Seq_DeleteClick(); });
    connect(m_tag_Merge, &QAction::triggered, this, [this] { m_tag_MergeClick(); });
    connect(m_tag_Lock, &QAction::triggered, this, [this] { m_tag_LockClick(); });
    connect(m_tag_Unlock, &QAction::triggered, this, [this] { m_tag_UnlockClick(); });
}

void TCuvoraForm::TranslateCaptions()
{
    const struct {
        QObject *target;
        int id;
        const char *text;
    } captions[] = {
        {M_Sequence, 40805, "Sequenz"},      {m_Seq_New, 40806, "Neu"},
        {m_Seq_Spread, 40807, "Verteilen"},  {m_Seq_Delete, 40808, "Löschen"},
        {M_Tags, 40809, "Anhänger"},         {m_tag_Merge, 40810, "anhängen"},
        {m_tag_Lock, 40811, "sperren"},      {m_tag_Unlock, 40812, "entsperren"},
        {M_Filter, 40813, "Filter"},         {m_filters[0], 40814, "ohne"},
        {m_filters[1], 40815, "unbenutzt"},  {m_filters[2], 40816, "verwendet"},
        {m_filters[3], 40817, "verbraucht"}, {m_filters[4], 40818, "gesperrt"},
        {m_filters[5], 40805, "Sequenz"},    {SBClose, 40012, "Schließen"},
        {SBHilfe, 12001, "Hilfe"},           {Label1, 40802, "Anhänger Nr."},
        {Label2, 40803, "Status"},           {Label3, 40804, "Notiz"},
        {Label4, 1007, "Lagerplatz"},        {Legend[0], 40815, "unbenutzt"},
        {Legend[1], 40816, "verwendet"},     {Legend[2], 40817, "verbraucht"},
        {Legend[3], 40818, "gesperrt"},
    };
    // Each target is matched by type to the setter it needs; a target of none of these types is
    // left unchanged. Item 5 reuses id 40805, the menu's own "Sequenz".
    for (const auto &c : captions) {
        const QString text = LangText(c.id, c.text);
        if (auto *m = qobject_cast<QMenu *>(c.target))
            m->setTitle(text);
        else if (auto *a = qobject_cast<QAction *>(c.target))
            a->setText(text);
        else if (auto *b = qobject_cast<QPushButton *>(c.target))
            b->setText(text);
        else if (auto *l = qobject_cast<QLabel *>(c.target))
            l->setText(text);
    }
}

TCuvoraBook TCuvoraForm::Book() const
{
    // A new book for each call, on the shared database and tag cursor, carrying this window's
    // BookingID and ViewShown set.
    TCuvoraBook book(m_daMo.DbDV, &m_daMo.TCuvora);
    book.BookingID = BookingID;
    book.ViewShown = true;
    return book;
}

int TCuvoraForm::ViewCount() const
{
    const dv::db::Table &tags = m_daMo.TCuvora;
    // A closed table counts as empty, so callers can ask before the table is open.
    return tags.isActive() ? tags.recordCount() : 0;
}

bool TCuvoraForm::CurrentIsStartTag() const
{
    const dv::db::Table &tags = m_daMo.TCuvora;
    // The emptiness check comes first so that no field is read from an empty view.
    return ViewCount() > 0 && tags.field(QStringLiteral("V_Startup"))->asBoolean();
}

QColor TCuvoraForm::TagStateColor() const
{
    return ::TagStateColor(m_daMo.TCuvora);
}

void TCuvoraForm::showEvent(QShowEvent *event)
{
    // Spontaneous shows from the window system, such as restoring after minimizing, do not set the
    // window up again.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TCuvoraForm::FormShow()
{
    SetShapeColor(Shape5, palette().color(QPalette::Button));
    // Mode 1 is the per-wine window titled with WineCaption; Mode 0 is the assistant and takes the
    // checkbox from the setup.
    if (Mode == 1) {
        setWindowTitle(LangText(40801, "Cuvorá Tags Info") + QStringLiteral(" <") + WineCaption +
                       QLatin1Char('>'));
    } else {
        setWindowTitle(LangText(40800, "Cuvorá Tag Assistent"));
        cbUseCuvora->setChecked(Setup && Setup->DefSetCuvora);
    }
    StatusPanels[0]->setText(PadCaption(LangText(40819, "Anzahl Anhänger") + QLatin1Char(':')) +
                             QStringLiteral("0"));
    // The start-tag filter is offered only in Mode 0; the window opens with no filter in Mode 0
    // and with the in-use filter in Mode 1.
    m_filters[5]->setVisible(Mode == 0);
    SetFilterClick(Mode == 0 ? 0 : 2);
    const bool tags = Mode == 0 && Book().HasTags();
    m_Seq_Delete->setEnabled(tags && CurrentIsStartTag());
    m_Seq_Spread->setEnabled(tags);
    m_Seq_New->setEnabled(true);
    // Disabled first, then UpdateMergeCommand decides from the wine's counts.
    m_tag_Merge->setEnabled(false);
    UpdateMergeCommand();
}

void TCuvoraForm::SetFilterClick(int tag)
{
    // Indices outside the six filter items are ignored.
    if (tag < 0 || tag > 5)
        return;
    m_filterTag = tag;
    m_filters[tag]->setChecked(true);
    const QString text = FilterText(Mode, tag, WineID);
    dv::db::Table &tags = m_daMo.TCuvora;
    PostPendingEdit();
    {
        // Linked controls are held off while the filter text and flag change; an empty text turns
        // filtering off. The display is refreshed at the end by DCuvoraDataChange.
        const dv::db::ControlsDisabled held(tags);
        tags.setFilter(text);
        tags.setFiltered(!text.isEmpty());
    }
    StatusPanels[3]->setText(PadCaption(LangText(40813, "Filter") + QLatin1Char(':')) +
                             WithoutHotKey(m_filters[tag]->text()));
    // In Mode 1 locking is offered only under the free-tags filter.
    if (Mode == 1)
        m_tag_Lock->setEnabled(tag == 1);
    DCuvoraDataChange();
}

// Brings the status bar, the code card, the barcode, the command states and the editors' read-only
// state in line with the current row; it runs on every change of the data source as well as
// directly.
void TCuvoraForm::DCuvoraDataChange()
{
    const dv::db::Table &tags = m_daMo.TCuvora;
    const int count = ViewCount();
    StatusPanels[0]->setText(PadCaption(LangText(40819, "Anzahl Anhänger") + QLatin1Char(':')) +
                             QString::number(count));
    if (count == 0) {
        // Nothing to show: no code of a tag the view no longer holds.
        SetShapeColor(Shape5, palette().color(QPalette::Button));
        StatusPanels[2]->clear();
        lbTag1st->clear();
        lbTag2st->clear();
        imBarcode->clear();
        DBCBLagerplatz->setLinkReadOnly(true);
        DBEdit2->setLinkReadOnly(true);
        if (Mode == 0)
            for (QAction *a : {m_tag_Lock, m_tag_Unlock, m_Seq_Delete})
                a->setEnabled(false);
        return;
    }
    SetShapeColor(Shape5, TagStateColor());
    const dv::db::Field *wine = tags.field(QStringLiteral("V_WeinID"));
    const dv::db::Field *booking = tags.field(QStringLiteral("V_BuchID"));
    QString place =
        PadCaption(LangText(13022, "Lagernummer") + QLatin1Char(':')) + wine->asString();
    if (!booking->isNull())
        place += QStringLiteral(" (") + booking->asString() + QLatin1Char(')');
    StatusPanels[2]->setText(place);
    const bool locked = tags.field(QStringLiteral("V_Locked"))->asBoolean();
    if (Mode == 0) {
        // Lock only for a tag that is free and not locked; Unlock for any locked tag.
        m_tag_Lock->setEnabled(wine->isNull() && !locked);
        m_tag_Unlock->setEnabled(locked);
        m_Seq_Delete->setEnabled(CurrentIsStartTag());
    }
    const QString code = tags.field(QStringLiteral("V_TagCode"))->asString();
    lbTag1st->setText(TagCodePrefix(code));
    lbTag2st->setText(code.right(3));
    // The barcode text for the code is encoded as Latin-1 and drawn as Code 128.
    const QImage barcode =
        dv::barcode::code128Image(TagBarcodeText(code).toLatin1(), BarcodeModule, BarcodeHeight);
    imBarcode->setPixmap(QPixmap::fromImage(barcode));
    // A free tag that is not locked carries nothing to note.
    const bool annotated = !wine->isNull() || locked;
    // Storage place and note are writable only for a tag assigned to a wine or locked.
    DBCBLagerplatz->setLinkReadOnly(!annotated);
    DBEdit2->setLinkReadOnly(!annotated);
}

void TCuvoraForm::DBCBLagerplatzDropDown()
{
    // The choices are read from the wines again on each drop-down.
    DBCBLagerplatz->setItems(m_daMo.ValuesFromWines(QStringLiteral("V_Lagerplatz"), 0, true, 2));
}

void TCuvoraForm::PostPendingEdit()
{
    // What is typed into the storage place or the note reaches the field first, so that the
    // post keeps it.
    for (dv::dbui::DataLink *control :
         std::initializer_list<dv::dbui::DataLink *>{DBCBLagerplatz, DBEdit2})
        if (control->hasPendingChange())
            control->commit();
    // Then leaves any edit state through checkBrowseMode, only on an open table.
    dv::db::Table &tags = m_daMo.TCuvora;
    if (tags.isActive())
        tags.checkBrowseMode();
}

void TCuvoraForm::UpdateSequenceCommands()
{
    const bool rows = ViewCount() > 0;
    // Delete needs Mode 0, rows and a start tag as the current row; Spread needs Mode 0 and rows.
    m_Seq_Delete->setEnabled(Mode == 0 && rows && CurrentIsStartTag());
    m_Seq_Spread->setEnabled(Mode == 0 && rows);
}

void TCuvoraForm::UpdateMergeCommand()
{
    // The wine's unconsumed tags, not the rows of the filter shown: another filter lists the
    // free or locked tags of the whole table.
    m_tag_Merge->setEnabled(Mode == 1 && Book().UnconsumedTags(WineID) < Bottles);
}

void TCuvoraForm::SBCloseClick()
{
    PostPendingEdit();
    // The view the cursor keeps after the window: the free tags that are not locked.
    SetFilterClick(1);
    // The free, unlocked tags now in view are counted for the question.
    const int free = ViewCount();
    // Asked only in Mode 0 with free tags and automatic assignment off; Yes ticks the box and
    // stores the setting. The window closes whatever the answer.
    if (free > 0 && !cbUseCuvora->isChecked() && Mode == 0 &&
        dv::shell::messageDlg(
            FormatText(LangText(40840, "Es sind %s freie Anhänger verfügbar!"),
                       QString::number(free)) +
                QStringLiteral("\r\n") +
                LangText(40841, "Bei Verwendung der Cuvorá Tags sollte die automatischen "
                                "Zuordnung aktiviert sein...") +
                QStringLiteral("\r\n") +
                LangText(40842, "Es wir sehr empfohlen diese jetzt zu aktivieren?"),
            dv::shell::MsgIcon::Information, dv::shell::kYesNo | dv::shell::MsgButton::Help,
            HelpContext()) == dv::shell::MsgResult::Yes) {
        cbUseCuvora->setChecked(true);
        cbUseCuvoraClick();
    }
    accept();
}

void TCuvoraForm::cbUseCuvoraClick()
{
    const bool on = cbUseCuvora->isChecked();
    if (Setup)
        Setup->DefSetCuvora = on;
    // Kept both in the running setup, when there is one, and in the stored "Setup" section.
    WriteRegBool(QStringLiteral("Setup"), QStringLiteral("DefSetCuvora"), on);
}

void TCuvoraForm::SBHilfeClick()
{
    dv::shell::help().showContext(HelpContext());
}

void TCuvoraForm::closeEvent(QCloseEvent *event)
{
    // Typed edits are posted however the window is closed.
    PostPendingEdit();
    QDialog::closeEvent(event);
}

void TCuvoraForm::keyPressEvent(QKeyEvent *event)
{
    // Esc pressed alone takes the close path, with its filter reset and question, instead of
    // QDialog's plain reject.
    if (event->key() == Qt::Key_Escape && dv::PressedAlone(*event)) {
        SBCloseClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
