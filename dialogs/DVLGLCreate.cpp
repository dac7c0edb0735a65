// The assistant's creation: its cursors, the three lists, the detail pages, the captions, the
// Details buttons, the keys and closing.
#include "dialogs/DVLGL.h"

#include "core/Colors.h"
#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/Secrets.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "data/ReferenceRules.h"
#include "dialogs/DialogParts.h"
#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBGrid.h"
#include "platform/shell/Services.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValidator>

#include <cassert>

using dv::dbui::DBNavigator;
using dv::dialogs::Make;

namespace
{

constexpr int DesignWidth = 960;
// Fixed height of the detail panel. The dialog grows or shrinks by exactly this amount when the
// panel is shown or hidden, so its height moves between BaseHeight and BaseHeight + 300.
constexpr int PanelHeight = 300;

// Digits up to a largest value; empty text is a valid input (the field becomes empty).
class NumberValidator : public QValidator
{
public:
    NumberValidator(int maximum, QObject *parent) : QValidator(parent), m_max(maximum) {}
    // Accepts only digit strings that are no longer than the maximum's digit count and not above
    // the maximum. With maximum 100, "100" passes, while "101" fails on its value and "0100" fails
    // on its length. Intermediate is never returned, so a keystroke that breaks the limit is
    // simply refused.
    State validate(QString &input, int &) const override
    {
        // The length check comes first, so toInt below never sees more digits than the maximum
        // has. With 9999 that is four digits.
        if (input.size() > QString::number(m_max).size())
            return Invalid;
        for (const QChar c : input)
            if (!c.isDigit())
                return Invalid;
        // Leading zeros pass: "0050" checked against 9999 converts to 50 and is accepted.
        return input.isEmpty() || input.toInt() <= m_max ? Acceptable : Invalid;
    }

private:
    // The largest accepted value. Its decimal length also caps the length of the input.
    int m_max;
};

QLabel *NewLabel(QWidget *parent, const char *name)
{
    return Make<QLabel>(parent, name);
}

// Captions the language sets: component, id, German text.
struct Caption {
    // Object name of the widget that TranslateCaptions looks up. An entry with no matching child
    // is skipped there.
    const char *component;
    // Language id and fallback text, both handed to LangText.
    TLangText text;
};
// Only QLabel and QAbstractButton widgets receive these texts. One id can serve several
// components, as 40919 does for both note labels.
const Caption kLabels[] = {
    {"lbISO", {40910, "ISO-Code"}},         {"lbErtrag", {40911, "Ertrag"}},
    {"lbGroesse", {40912, "Größe"}},        {"lbQuelle", {40913, "Quelle"}},
    {"lbKontakt", {40914, "Kontakt"}},      {"lbInfo", {40915, "Info"}},
    {"lbBemerkung", {40916, "Bemerkung"}},  {"lbQualitaet", {40917, "Qualität"}},
    {"lbQualitaet2", {40918, "Bemerkung"}}, {"lbQNotizen", {40919, "Notizen"}},
    {"lbGNotizen", {40919, "Notizen"}},     {"lbRegionTXT", {40920, "Text zum Gebiet"}},
    {"lbJahrgang", {40921, "Jahrgang"}},    {"lbBeschreibung", {40922, "Beschreibung"}},
    {"CloseBtn", {40012, "Schließen"}},     {"HilfeBtn", {40014, "Hilfe"}},
};

} // namespace

// The dialog works on the data module passed in. When none is passed, it uses the global DaMo, and
// the assert catches the case where neither exists. The five tables are built on m_damo's
// database, so m_damo must be declared before them in the class for this initializer order to
// hold.
TLGLForm::TLGLForm(QWidget *parent, TDaMo *daMo)
    : QDialog(parent), m_damo([daMo]() -> TDaMo & {
          assert(daMo || DaMo);
          return daMo ? *daMo : *DaMo;
      }()),
      TLand(&m_damo.DbDV), TGebiet(&m_damo.DbDV), TLage(&m_damo.DbDV), TKlass(&m_damo.DbDV),
      TJahr(&m_damo.DbDV)
{
    setObjectName(QStringLiteral("LGLForm"));
    setModal(true);
    // Tables and data sources are wired before any control binds to a data source. SetupTables
    // also attaches the cursor rules.
    SetupTables();

    // The three lists side by side, the buttons under them.
    auto *lists = new QHBoxLayout;
    // Panels are created in the enum's order. This fills m_listCaption, m_grid and m_nav at
    // indexes 0 to 2, and it sets SpeedButton1 and SpeedButton4, which are used further down.
    for (NameList list : {NameList::Countries, NameList::Regions, NameList::Sites})
        lists->addWidget(CreateListPanel(list), 1);
    CloseBtn = Make<QPushButton>(this, "CloseBtn");
    HilfeBtn = Make<QPushButton>(this, "HilfeBtn");
    // With autoDefault off, pressing Enter in a field does not trigger Close or Help.
    for (QPushButton *b : {CloseBtn, HilfeBtn})
        b->setAutoDefault(false);
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(HilfeBtn, &QPushButton::clicked, this, [this] { HilfeBtnClick(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    buttons->addWidget(HilfeBtn);

    // Panel2 holds the four detail pages. Its visibility is what DetailsShown reports.
    Panel2 = Make<QWidget>(this, "Panel2");
    Panel2->setFixedHeight(PanelHeight);
    PageControl1 = Make<QTabWidget>(Panel2, "PageControl1");
    TSLandInfo = CreateCountryInfoPage();
    TSQualitaet = CreateQualityPage();
    TSGebietInfo = CreateRegionInfoPage();
    TSEditVintage = CreateVintagePage();
    // Tabs are added with empty text and named by index 0 to 3 in TranslateCaptions.
    // ShowDetailPanelClick shows 0 and 1 for the country and 2 and 3 for the region, so this order
    // must stay.
    for (QWidget *page : {TSLandInfo, TSQualitaet, TSGebietInfo, TSEditVintage})
        PageControl1->addTab(page, QString());
    auto *panelLayout = new QVBoxLayout(Panel2);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(PageControl1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    layout->addWidget(Panel2);

    // The lists show no scroll bars; the wheel and the keys still move through them.
    for (dv::dbui::DBGrid *grid : findChildren<dv::dbui::DBGrid *>()) {
        // findChildren also reaches the grids on the detail pages, including the quality and
        // vintage lists.
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The minimum leaves room for the lists without the panel. The start size includes the panel,
    // and ShowDetailPanelClick below then resizes to match the panel's state.
    setMinimumSize(DesignWidth, BaseHeight);
    resize(DesignWidth, BaseHeight + PanelHeight);

    // TranslateCaptions needs every page, list caption, vintage grid and band legend created
    // above, so it can only run at this point.
    TranslateCaptions();
    // Hidden as by the country button that opened it.
    SpeedButton1->setProperty("Tag", true);
    // Tag true marks SpeedButton1 as the button whose pages are open, so ShowDetailPanelClick
    // treats this call like a second click on it.
    ShowDetailPanelClick(SpeedButton1);

    // The key must exist before OpenTables. The site table's afterOpen handler installs text
    // handlers on La_Name that decipher names with this key.
    m_dataKey = BuildDataKey(DataKeyConstant());
    // All controls exist by now, so the event filter loop below reaches each of them. A control
    // created after the constructor would bypass the window's key and mouse handling.
    OpenTables();

    // The window sees every key first, whichever control has the focus.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

// Cursors are shut in detail-first order: vintages, qualities, sites, regions, countries. Each
// exception is swallowed so that none escapes the destructor, and every table still gets its turn.
TLGLForm::~TLGLForm()
{
    // Closing the cursors must not post what the user left unsaved at the end of the program.
    for (dv::db::Dataset *ds :
         std::initializer_list<dv::db::Dataset *>{&TJahr, &TKlass, &TLage, &TGebiet, &TLand}) {
        try {
            ds->cancel();
            ds->close();
        } catch (...) {
        }
    }
}

// Each row describes one cursor: its table file, an index name (or index field names when the
// index is empty), its data source, and an optional master link. The links make regions, quality
// levels and vintages follow the current country, and sites follow the current region.
void TLGLForm::SetupTables()
{
    const struct {
        dv::db::Table *table;
        const char *name, *file, *index, *fields;
        dv::db::DataSource *source;
        const char *sourceName;
        dv::db::DataSource *master;
        const char *masterField, *detailField;
    } tables[] = {
        {&TLand, "TLand", "WLand", "", "L_Name", &DLand, "DLand", nullptr, "", ""},
        {&TGebiet, "TGebiet", "WGebiet", "G_LandID_Idx", "", &DGebiet, "DGebiet", &DLand,
         "L_LandID", "G_LandID"},
        {&TLage, "TLage", "WLagen", "La_GebietID_Idx", "", &DLage, "DLage", &DGebiet, "G_GebietID",
         "La_GebietID"},
        {&TKlass, "TKlass", "WKlass", "Q_LandID_Idx", "", &DKlass, "DKlass", &DLand, "L_LandID",
         "Q_LandID"},
        {&TJahr, "TJahr", "WJahr", "", "J_LandID", &DJahr, "DJahr", &DLand, "L_LandID", "J_LandID"},
    };
    for (const auto &t : tables) {
        t.table->setObjectName(QString::fromLatin1(t.name));
        t.table->setTableName(QString::fromLatin1(t.file));
        // Only the first character is tested. An empty index string selects the field-name
        // ordering, as used for countries by L_Name and for vintages by J_LandID.
        if (*t.index)
            t.table->setIndexName(QString::fromLatin1(t.index));
        else
            t.table->setIndexFieldNames(QString::fromLatin1(t.fields));
        t.source->setObjectName(QString::fromLatin1(t.sourceName));
        t.source->setDataset(t.table);
        // Master link: TGebiet, for example, shows only rows whose G_LandID equals the current
        // country row's L_LandID.
        if (t.master)
            t.table->setMasterSource(t.master, QString::fromLatin1(t.masterField),
                                     QString::fromLatin1(t.detailField));
    }
    // ConnectTableRules runs after the cursors are configured but before OpenTables. This way the
    // site table's afterOpen handler is already in place for its first open.
    ConnectTableRules();
}

// Masters open before their details. An exception ends the loop, so the tables after the failing
// one stay closed. The isActive checks in the list, key and closing handlers then skip them.
void TLGLForm::OpenTables()
{
    try {
        for (dv::db::Table *t : {&TLand, &TGebiet, &TLage, &TJahr, &TKlass})
            t->open();
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

// --- Lists and pages --------------------------------------------------------------------------

QWidget *TLGLForm::CreateListPanel(NameList list)
{
    // One row per list panel, indexed by int(list). Countries, Regions and Sites must therefore be
    // 0, 1 and 2, and Qualities is never passed here. Only countries and regions get a Details
    // button.
    static const struct {
        const char *panel, *caption, *grid, *field, *navigator, *details;
    } kLists[] = {
        {"PanelLand", "Label1", "DBGrid1", "L_Name", "DBNavTLand", "SpeedButton1"},
        {"PanelGebiet", "Label2", "DBGrid2", "G_Name", "DBNavGebiet", "SpeedButton4"},
        {"PanelLage", "Label3", "DBGrid3", "La_Name", "DBNavLage", nullptr},
    };
    const int i = int(list);
    const auto &l = kLists[i];
    auto *panel = Make<QWidget>(this, l.panel);
    m_listCaption[i] = NewLabel(panel, l.caption);
    QFont bold = m_listCaption[i]->font();
    bold.setBold(true);
    m_listCaption[i]->setFont(bold);

    // The grid and the navigator share the data source from Parts, so both act on the same cursor.
    dv::db::DataSource *source = Parts(list).source;
    auto *grid = Make<dv::dbui::DBGrid>(panel, l.grid);
    grid->setDataSource(source);
    grid->setColumns({{QString::fromLatin1(l.field)}});
    grid->horizontalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    // A double click in a list opens the name prompt, just as the navigator's Edit button does.
    connect(grid, &QAbstractItemView::doubleClicked, this,
            [this, list] { DBNavButtonCheck(list, DBNavigator::Edit); });
    m_grid[i] = grid;

    auto *nav = Make<DBNavigator>(panel, l.navigator);
    nav->setDataSource(source);
    // Only the editing buttons are shown. Moving between rows is done in the grid.
    nav->setVisibleButtons({DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit,
                            DBNavigator::Post, DBNavigator::Cancel});
    // beforeAction can veto a button, for example Insert without a master row. onClick hands the
    // pressed button to DBNavButtonCheck.
    nav->beforeAction = [this, list](DBNavigator::Button b) { return BeforeAction(list, b); };
    nav->onClick = [this, list](DBNavigator::Button b) { DBNavButtonCheck(list, b); };
    nav->onError = [this](const std::exception &e) { ShowError(e); };
    // The site list asks its own question after the window's.
    nav->confirmDelete = list == NameList::Sites;
    m_nav[i] = nav;

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(nav);
    bottom->addStretch(1);
    // Sites have no detail pages, so their kLists entry has no button name.
    if (l.details) {
        auto *details = Make<QPushButton>(panel, l.details);
        details->setAutoDefault(false);
        connect(details, &QPushButton::clicked, this,
                [this, details] { ShowDetailPanelClick(details); });
        bottom->addWidget(details);
        (list == NameList::Countries ? SpeedButton1 : SpeedButton4) = details;
    }

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_listCaption[i]);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);
    return panel;
}

namespace
{

dv::dbui::DBEdit *BoundEdit(QWidget *parent, const char *name, dv::db::DataSource *source,
                            const char *field)
{
    auto *edit = Make<dv::dbui::DBEdit>(parent, name);
    edit->bind(source, QString::fromLatin1(field));
    return edit;
}

dv::dbui::DBMemo *BoundMemo(QWidget *parent, const char *name, dv::db::DataSource *source,
                            const char *field)
{
    auto *memo = Make<dv::dbui::DBMemo>(parent, name);
    // Memos wrap at the widget width and never scroll sideways.
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->bind(source, QString::fromLatin1(field));
    return memo;
}

// A picture of a picture field: a double click imports a bitmap, Del empties it.
dv::dbui::DBImage *BoundImage(QWidget *parent, const char *name, dv::db::DataSource *source,
                              const char *field, const QSize &size)
{
    auto *image = Make<dv::dbui::DBImage>(parent, name);
    image->setFixedSize(size);
    image->setStretch(true);
    image->setFrameShape(QFrame::StyledPanel);
    // StrongFocus lets the picture take focus by click or Tab. A Delete pressed on it then reaches
    // the window's event filter with this control as the target.
    image->setFocusPolicy(Qt::StrongFocus);
    image->setToolTip(
        LangText(40961, "Doppelklick: Bitmap-Datei importieren\nEntf: Bild entfernen"));
    image->bind(source, QString::fromLatin1(field));
    return image;
}

} // namespace

QWidget *TLGLForm::CreateCountryInfoPage()
{
    auto *page = Make<QWidget>(this, "TSLandInfo");
    auto *iso2 = BoundEdit(page, "DBEdISO2", &DLand, "L_ISO2");
    auto *iso3 = BoundEdit(page, "DBEdISO3", &DLand, "L_ISO3");
    iso2->setFixedWidth(40);
    iso3->setFixedWidth(50);
    auto *isoRow = new QHBoxLayout;
    isoRow->addWidget(iso2);
    isoRow->addWidget(iso3);
    isoRow->addStretch(1);

    auto *grid = new QGridLayout(page);
    // row counts the rows used in columns 0 and 1. ISO takes row 0 and the five edits take rows 1
    // to 5, which leaves row at 6 after the loop.
    int row = 0;
    grid->addWidget(NewLabel(page, "lbISO"), row, 0);
    grid->addLayout(isoRow, row++, 1);
    const struct {
        const char *label, *edit, *field;
    } edits[] = {{"lbErtrag", "DBEdErtrag", "L_Ertrag"},
                 {"lbGroesse", "DBEdGroesse", "L_Groesse"},
                 {"lbQuelle", "DBEdQuelle", "L_Quelle"},
                 {"lbURL", "DBEdURL", "L_URL"},
                 {"lbBemerkung", "DBEdBemerkung", "L_Bemerkung"}};
    for (const auto &e : edits) {
        grid->addWidget(NewLabel(page, e.label), row, 0);
        grid->addWidget(BoundEdit(page, e.edit, &DLand, e.field), row++, 1);
    }
    // lbURL has no entry in kLabels, so its text is set here and TranslateCaptions leaves it
    // alone.
    page->findChild<QLabel *>(QStringLiteral("lbURL"))->setText(QStringLiteral("URL"));
    // Row 6 absorbs extra height, which keeps the edit rows together at the top.
    grid->setRowStretch(row, 1);

    grid->addWidget(NewLabel(page, "lbKontakt"), 0, 2);
    grid->addWidget(BoundMemo(page, "DBMemoKontakt", &DLand, "L_Kontakt"), 1, 2, 2, 1);
    grid->addWidget(NewLabel(page, "lbInfo"), 3, 2);
    // The Info memo starts at row 4 and spans row - 3 = 3 rows, ending at row 6 like the edit
    // column.
    grid->addWidget(BoundMemo(page, "DBMemoInfo", &DLand, "L_Memo"), 4, 2, row - 3, 1);

    DBIFlagge = BoundImage(page, "DBIFlagge", &DLand, "L_GFlagge", QSize(120, 80));
    DBILand = BoundImage(page, "DBILand", &DLand, "L_GLand", QSize(160, 140));
    grid->addWidget(DBIFlagge, 0, 3, 3, 1, Qt::AlignTop | Qt::AlignHCenter);
    // The map picture starts at row 3 and spans row - 2 = 4 rows, so it also ends at row 6.
    grid->addWidget(DBILand, 3, 3, row - 2, 1, Qt::AlignTop | Qt::AlignHCenter);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    return page;
}

QWidget *TLGLForm::CreateQualityPage()
{
    auto *page = Make<QWidget>(this, "TSQualitaet");
    auto *list = Make<dv::dbui::DBGrid>(page, "DBGrid4");
    list->setDataSource(&DKlass);
    list->setColumns({{QStringLiteral("Q_Name")}});
    list->horizontalHeader()->setVisible(false);
    list->horizontalHeader()->setStretchLastSection(true);
    DBNavQualitaet = Make<DBNavigator>(page, "DBNavQualitaet");
    DBNavQualitaet->setDataSource(&DKlass);
    // BeforeAction lets quality deletes through without its own question, so this flag gives the
    // only confirmation.
    DBNavQualitaet->confirmDelete = true;
    // Insert still needs a current country through BeforeAction, because the quality cursor is a
    // detail of TLand.
    DBNavQualitaet->beforeAction = [this](DBNavigator::Button b) {
        return BeforeAction(NameList::Qualities, b);
    };
    DBNavQualitaet->onClick = [this](DBNavigator::Button b) {
        DBNavButtonCheck(NameList::Qualities, b);
    };
    DBNavQualitaet->onError = [this](const std::exception &e) { ShowError(e); };

    auto *left = new QVBoxLayout;
    left->addWidget(list, 1);
    left->addWidget(DBNavQualitaet);

    auto *fields = new QGridLayout;
    fields->addWidget(NewLabel(page, "lbQualitaet"), 0, 0);
    fields->addWidget(BoundEdit(page, "DBEdQName", &DKlass, "Q_Name"), 0, 1);
    fields->addWidget(NewLabel(page, "lbQualitaet2"), 1, 0);
    fields->addWidget(BoundEdit(page, "DBEdQName2", &DKlass, "Q_Name2"), 1, 1);
    fields->addWidget(NewLabel(page, "lbQNotizen"), 2, 0, Qt::AlignTop);
    fields->addWidget(BoundMemo(page, "DBMemoQualitaet", &DKlass, "Q_Memo"), 2, 1);
    fields->setRowStretch(2, 1);

    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left, 2);
    layout->addLayout(fields, 3);
    return page;
}

QWidget *TLGLForm::CreateRegionInfoPage()
{
    auto *page = Make<QWidget>(this, "TSGebietInfo");
    // This 220 x 220 size is also what a bitmap import is compared against for the region picture.
    DBIGebiet = BoundImage(page, "DBIGebiet", &DGebiet, "G_GGebiet", QSize(220, 220));
    auto *text = new QVBoxLayout;
    text->addWidget(NewLabel(page, "lbGNotizen"));
    text->addWidget(BoundMemo(page, "DBMemoGebiet", &DGebiet, "G_Bem"), 1);
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(text, 1);
    layout->addWidget(DBIGebiet, 0, Qt::AlignTop);
    return page;
}

QWidget *TLGLForm::CreateVintagePage()
{
    auto *page = Make<QWidget>(this, "TSEditVintage");

    // Columns are set in TranslateCaptions, since their titles come from the language.
    DBGrid5 = Make<dv::dbui::DBGrid>(page, "DBGrid5");
    DBGrid5->setDataSource(&DJahr);
    DBGrid5->horizontalHeader()->setStretchLastSection(true);
    // Every cell is drawn through DrawYearCell with its column index. The row argument is not
    // used.
    DBGrid5->onDrawColumnCell = [this](QPainter &painter, const QRect &rect, int, int column,
                                       bool selected) {
        DrawYearCell(painter, rect, column, selected);
        return false;
    };
    DBNavJahrgang = Make<DBNavigator>(page, "DBNavJahrgang");
    DBNavJahrgang->setDataSource(&DJahr);
    DBNavJahrgang->confirmDelete = true;
    DBNavJahrgang->beforeAction = [this](DBNavigator::Button b) {
        // A vintage row belongs to a country.
        return b != DBNavigator::Insert || RequireMaster(NameList::Countries, TLand);
    };
    // Only Insert gets extra handling here. Unlike the other lists, no name prompt follows.
    DBNavJahrgang->onClick = [this](DBNavigator::Button b) {
        if (b == DBNavigator::Insert)
            NewVintageRow();
    };
    DBNavJahrgang->onError = [this](const std::exception &e) { ShowError(e); };
    spBtnINIT = Make<QPushButton>(page, "spBtnINIT");
    spBtnINIT->setText(QStringLiteral("INIT"));
    spBtnINIT->setAutoDefault(false);
    connect(spBtnINIT, &QPushButton::clicked, this, [this] { spBtnINITClick(); });
    auto *left = new QVBoxLayout;
    left->addWidget(DBGrid5, 1);
    left->addWidget(DBNavJahrgang, 0, Qt::AlignLeft);

    DBCBJahr = Make<dv::dbui::DBComboBox>(page, "DBCBJahr");
    DBCBJahr->bind(&DJahr, QStringLiteral("J_Jahr"));
    // Typed years are limited to at most four digits, 0 to 9999. The drop-down list is filled by
    // FillNumberList, starting from today's year.
    DBCBJahr->lineEdit()->setValidator(new NumberValidator(9999, DBCBJahr));
    QStringList years;
    FillNumberList(years, dv::shell::clockService().today().year(), 1, 30);
    DBCBJahr->setItems(years);
    auto *rating = BoundEdit(page, "DBEdBewertung", &DJahr, "J_Bewertung");
    // The rating accepts a whole number from 0 to 100, or an empty field.
    rating->setValidator(new NumberValidator(100, rating));
    rating->setFixedWidth(50);
    DBedRegionTXT = BoundEdit(page, "DBedRegionTXT", &DJahr, "J_Gebiet_TXT");
    auto *fields = new QGridLayout;
    fields->addWidget(NewLabel(page, "lbJahrgang"), 0, 0);
    fields->addWidget(DBCBJahr, 0, 1);
    fields->addWidget(NewLabel(page, "lbBewertung"), 1, 0);
    fields->addWidget(rating, 1, 1, Qt::AlignLeft);
    fields->addWidget(NewLabel(page, "lbRegionTXT"), 2, 0, 1, 2);
    fields->addWidget(DBedRegionTXT, 3, 0, 1, 2);
    fields->addWidget(NewLabel(page, "lbBeschreibung"), 4, 0, 1, 2);
    fields->addWidget(BoundMemo(page, "DBMemoJahr", &DJahr, "J_Memo"), 5, 0, 1, 2);
    fields->addWidget(spBtnINIT, 6, 0, 1, 2, Qt::AlignLeft);
    fields->setRowStretch(5, 1);

    // The slider covers 70 to 100, the span of the four rating bands. Page steps and tick marks
    // both move in fives.
    TrackBar1 = Make<QSlider>(page, "TrackBar1");
    TrackBar1->setOrientation(Qt::Vertical);
    TrackBar1->setRange(70, 100);
    TrackBar1->setPageStep(5);
    TrackBar1->setTickPosition(QSlider::TicksRight);
    TrackBar1->setTickInterval(5);
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int v) { TrackBar1Change(v); });
    auto *legends = new QVBoxLayout;
    // Legends run from the best band down, matching a vertical slider whose largest value sits at
    // the top. VintageBandCount may not exceed the four names listed here.
    static const char *const kLegendNames[] = {"lbBand96", "lbBand90", "lbBand80", "lbBand70"};
    for (int band = 0; band < VintageBandCount; ++band) {
        QLabel *legend = NewLabel(page, kLegendNames[band]);
        // A press on a legend is caught in eventFilter and moves the slider into that band through
        // SetTrackPos.
        legend->setCursor(Qt::PointingHandCursor);
        legend->setMinimumWidth(150);
        legend->setWordWrap(true);
        m_bandLegends[size_t(band)] = legend;
        legends->addWidget(legend, 1);
    }
    // LightBand is called only after every legend exists in m_bandLegends.
    LightBand(-1);
    auto *slider = new QHBoxLayout;
    slider->addWidget(TrackBar1);
    slider->addLayout(legends);

    DBRadioGroup1 = Make<dv::dbui::DBRadioGroup>(page, "DBRadioGroup1");
    // The values 1 to 5 are what J_Trinkreife stores. The captions set in TranslateCaptions are
    // matched to them by position.
    DBRadioGroup1->setValues({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4"), QStringLiteral("5")});
    DBRadioGroup1->bind(&DJahr, QStringLiteral("J_Trinkreife"));
    // A double click on this frame is handled in eventFilter by pTrinkreifeDblClick.
    pTrinkreife = Make<QFrame>(page, "pTrinkreife");
    // The frame is created as a QFrame, so this cast holds whatever type the member is declared
    // with.
    static_cast<QFrame *>(pTrinkreife)->setFrameShape(QFrame::Box);
    pTrinkreife->setAutoFillBackground(true);
    pTrinkreife->setFixedHeight(22);
    pTrinkreife->setToolTip(QStringLiteral("Doppelklick: Trinkreife entfernen"));
    auto *maturity = new QVBoxLayout;
    maturity->addWidget(DBRadioGroup1);
    maturity->addWidget(pTrinkreife);
    maturity->addStretch(1);

    // The stretch factors 6:3:4:6 share the page width between the grid, the fields, the slider
    // and the maturity column.
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left, 6);
    layout->addLayout(fields, 3);
    layout->addLayout(slider, 4);
    layout->addLayout(maturity, 6);
    return page;
}

// --- Captions ---------------------------------------------------------------------------------

void TLGLForm::TranslateCaptions()
{
    setWindowTitle(QStringLiteral(" ") + LangText(40900, "Länder-Gebiete-Lagen (LGL) Assistent"));
    // Components are looked up by object name anywhere under the dialog. A name without a match is
    // skipped silently.
    for (const Caption &c : kLabels)
        if (auto *w = findChild<QWidget *>(QString::fromLatin1(c.component))) {
            if (auto *label = qobject_cast<QLabel *>(w))
                label->setText(LangText(c.text));
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                button->setText(LangText(c.text));
        }
    // The list captions are set before ListWord reads them back just below.
    const TLangText lists[] = {{13001, "Land"}, {13002, "Gebiet"}, {13003, "Lage"}};
    for (int i = 0; i < 3; ++i)
        m_listCaption[i]->setText(LangText(lists[i]));

    const QString country = ListWord(NameList::Countries);
    const QString region = ListWord(NameList::Regions);
    // The four texts follow the tab order: country info, country qualities, region info, region
    // vintages.
    const QString pages[] = {country + QStringLiteral(": ") +
                                 LangText(40901, "Zusatzinformationen"),
                             country + QStringLiteral(": ") + LangText(40902, "Qualitätsstufen"),
                             region + QStringLiteral(": ") + LangText(40901, "Zusatzinformationen"),
                             region + QStringLiteral(": ") + LangText(40903, "Jahrgangsbewertung")};
    for (int i = 0; i < 4; ++i)
        PageControl1->setTabText(i, PadCaption(pages[i]));

    // This title is a fixed text, not a language lookup. The label and the grid column both use
    // it.
    const QString ratingTitle = QStringLiteral("Bewertung");
    findChild<QLabel *>(QStringLiteral("lbBewertung"))->setText(ratingTitle);
    // The region column shows J_Gebiet_TXT under the region list's word. The year and rating
    // columns are centred and have fixed widths of 75 and 85.
    DBGrid5->setColumns(
        {{QStringLiteral("J_Jahr"), LangText(40921, "Jahrgang"), Qt::AlignCenter, 75},
         {QStringLiteral("J_Bewertung"), ratingTitle, Qt::AlignCenter, 85, true},
         {QStringLiteral("J_Gebiet_TXT"), region}});
    // The maturity caption has no id of its own: it shares the year label's.
    DBRadioGroup1->setTitle(LangText(40921, "Trinkreife"));
    DBRadioGroup1->setItems({LangText(40930, "Warten noch zu jung, reifen lassen!"),
                             LangText(40931, "Beginnende Trinkreife"),
                             LangText(40932, "Trinkreife erreicht"),
                             LangText(40933, "Jetzt austrinken!"),
                             LangText(40934, "Vorsicht, wahrscheinlich zu alt!!")});
    // Each legend pairs a score range with a band name. Index 0 is the top band, 96 to 100,
    // matching the order of kLegendNames.
    const QString bandLines[] = {QStringLiteral("96-100 "), QStringLiteral("90-95"),
                                 QStringLiteral("80-89 "), QStringLiteral("70-79 ")};
    const TLangText bandNames[] = {{40943, "Hervorragend"},
                                   {40942, "Ausgezeichnet"},
                                   {40941, "Guter bis sehr guter Jahrgang"},
                                   {40940, "Mittlerer Jahrgang"}};
    for (int band = 0; band < VintageBandCount; ++band)
        m_bandLegends[size_t(band)]->setText(bandLines[band] + QLatin1Char('\n') +
                                             LangText(bandNames[band]));
}

// m_shown makes FormShow run only on the first show, however often the dialog is shown again.
void TLGLForm::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

// Refreshes the captions and moves the cursors to any entries chosen before the dialog appeared.
void TLGLForm::FormShow()
{
    TranslateCaptions();
    const QString details = FormatText(QStringLiteral("Details %s"), QStringLiteral(">>"));
    // While the panel is open, the button that opened it keeps the "<<" text set by
    // ShowDetailPanelClick.
    if (!DetailsShown())
        for (QPushButton *b : {SpeedButton1, SpeedButton4})
            b->setText(details);
    // The country is located first, ignoring case. The region cursor then follows the new country
    // through its master link before RegionID is searched among that country's regions.
    if (!CountryName.isEmpty() && TLand.isActive())
        TLand.locate({QStringLiteral("L_Name")}, {CountryName}, dv::db::LocateCaseInsensitive);
    // A RegionID of 0 means no region was chosen in advance.
    if (RegionID != 0 && TGebiet.isActive())
        TGebiet.locate({QStringLiteral("G_GebietID")}, {RegionID});
}

// --- Details ----------------------------------------------------------------------------------

bool TLGLForm::DetailsShown() const
{
    // True while Panel2 is not explicitly hidden.
    return !Panel2->isHidden();
}

// Tag marks the button whose pages are open. A click hides the panel only when that same button's
// pages are showing; any other click shows its two tabs. Example: with the region pages open
// (SpeedButton4 Tag true), a click on SpeedButton1 gives show true. Tabs 0 and 1 appear, 2 and 3
// are hidden, and only SpeedButton1 reads "<<".
void TLGLForm::ShowDetailPanelClick(QAbstractButton *button)
{
    const bool countryButton = button == SpeedButton1;
    const bool show = !(button->property("Tag").toBool() && DetailsShown());
    Panel2->setVisible(show);
    // Both buttons are reset first, so afterwards at most one carries Tag true and the "<<" text.
    for (QPushButton *b : {SpeedButton1, SpeedButton4}) {
        b->setText(FormatText(QStringLiteral("Details %s"), QStringLiteral(">>")));
        b->setProperty("Tag", false);
    }
    if (show) {
        button->setText(FormatText(QStringLiteral("Details %s"), QStringLiteral("<<")));
        PageControl1->setTabVisible(0, countryButton);
        PageControl1->setTabVisible(1, countryButton);
        PageControl1->setTabVisible(2, !countryButton);
        PageControl1->setTabVisible(3, !countryButton);
    }
    button->setProperty("Tag", show);
    // Only the height changes: BaseHeight without the panel, or BaseHeight + PanelHeight with it.
    resize(width(), BaseHeight + (show ? PanelHeight : 0));
    // A country click always selects tab 0, even while hiding. A region click selects tab 2 only
    // when showing.
    if (countryButton)
        PageControl1->setCurrentIndex(0);
    else if (show)
        PageControl1->setCurrentIndex(2);
}

// --- Keys and closing -------------------------------------------------------------------------

bool TLGLForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Returns true when the key was handled here, which keeps it away from the focused control.
    modifiers = dv::HeldModifiers(modifiers);
    // Ctrl+F1 and Ctrl+F2 toggle the country and region details, just as the Details buttons do.
    if (modifiers == Qt::ControlModifier && (key == Qt::Key_F1 || key == Qt::Key_F2)) {
        ShowDetailPanelClick(key == Qt::Key_F1 ? SpeedButton1 : SpeedButton4);
        return true;
    }
    // Any other key, and Escape with a modifier, is left to the focused control.
    if (modifiers != Qt::NoModifier || key != Qt::Key_Escape)
        return false;
    // Escape cancels the first editing cursor found, in this order, and does nothing more. Only a
    // press with no cursor editing closes the dialog, so two edited cursors take two presses
    // before a third one closes.
    for (dv::db::Table *t : {&TLand, &TGebiet, &TLage, &TJahr, &TKlass}) {
        if (t->isEditing()) {
            t->cancel();
            return true;
        }
    }
    CloseBtnClick();
    return true;
}

bool TLGLForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // Only widgets of this window are handled. Events of controls in other top-level windows pass
    // through unchanged.
    if (!w || w->window() != this)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys go to FormKeyDown first, and a key it handles never reaches the control.
        if (FormKeyDown(key->key(), key->modifiers()))
            return true;
        // Delete pressed alone on any picture control, not only the region picture, empties its
        // field through DBIGebietKeyDown.
        if (key->key() == Qt::Key_Delete && dv::PressedAlone(*key))
            if (auto *image = qobject_cast<dv::dbui::DBImage *>(w)) {
                DBIGebietKeyDown(image);
                return true;
            }
        break;
    }
    case QEvent::MouseButtonDblClick:
        // A double click on any picture control starts a bitmap import.
        if (auto *image = qobject_cast<dv::dbui::DBImage *>(w)) {
            DBImageImportDblClick(image);
            return true;
        }
        if (w == pTrinkreife) {
            pTrinkreifeDblClick();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        // A press on a band legend moves the slider into that band. Index 0 is the top band.
        for (int band = 0; band < VintageBandCount; ++band)
            if (w == m_bandLegends[size_t(band)]) {
                SetTrackPos(band);
                return true;
            }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// close() goes through QDialog's close handling to reject and so to done. When PostPending fails
// there, the dialog stays open.
void TLGLForm::CloseBtnClick()
{
    close();
}

void TLGLForm::HilfeBtnClick()
{
    dv::shell::help().showContext(HelpContext);
}

// Saves pending edits of each open cursor, in list order, through checkBrowseMode. An Abort stops
// silently, and any other error is shown first. Either way the remaining cursors are not tried,
// and false keeps the dialog open.
bool TLGLForm::PostPending()
{
    for (dv::db::Table *t : {&TLand, &TGebiet, &TLage, &TJahr, &TKlass}) {
        try {
            if (t->isActive())
                t->checkBrowseMode();
        } catch (const dv::db::Abort &) {
            return false;
        } catch (const std::exception &e) {
            ShowError(e);
            return false;
        }
    }
    return true;
}

// Closing is refused while a save fails. After a successful save, the reference lists are
// refreshed with the flag that delete cascades set, and the flag is cleared for the next opening.
void TLGLForm::done(int result)
{
    if (!PostPending())
        return;
    dv::data::RefreshReferenceLists(m_damo, m_winesChanged);
    m_winesChanged = false;
    QDialog::done(result);
}

// Every path that rejects the dialog, including close() and Escape through CloseBtnClick, ends in
// done, so each one passes the same checks.
void TLGLForm::reject()
{
    done(QDialog::Rejected);
}
