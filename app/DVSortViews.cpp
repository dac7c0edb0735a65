#include "app/DVSortViews.h"

#include "app/Startup.h"
#include "core/Colors.h"
#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/Mnemonic.h"
#include "core/NumberFormat.h"
#include "core/SetupPara.h"
#include "data/DVDBUnit.h"
#include "platform/db/Error.h"
#include "platform/shell/BusyCursor.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <QSignalBlocker>

#include <memory>
#include <utility>

TDBSheetRec DetailSheet;

const std::array<TSortView, SortViewCount> SortViews = {{
    {"Name", 1001, "m_Sort_Name", "w_name", false, nullptr, true},
    {"Bestand", 1002, "m_Sort_Bestand", "w_bestand ", true, "TSFlaschen", false},
    {"Erzeuger", 1003, "m_Sort_Erzeuger", "w_erzeuger", true, "TSAdress", true},
    {"Gebiet", 1015, "m_Sort_Gebiet", "w_gebietID", true, "TSDetails", true},
    {"Händler", 1004, "m_Sort_Haendler", "w_haendler", true, "TSAdress", true},
    {"Jahrgang", 1005, "m_Sort_Jahrgang", "w_jahrgang", true, "TSJahrgang", false},
    {"Kaufpreis", 1006, "m_Sort_Kaufpreis", "w_preis_kauf", true, "TSLeer", false},
    {"Lagerplatz", 1007, "m_Sort_Lagerplatz", "w_lagerplatz", true, "TSLeer", true},
    {"Land", 1008, "m_Sort_Land", "w_landID", true, "TSLand", true},
    {"Prädikat", 1009, "m_Sort_Praedikat", "w_praedikat", true, "TSLeer", true},
    {"Rebsorte", 1010, "m_Sort_Rebsorte", "w_rebID", true, "TSDetails", true},
    {"Speisen", 1011, "m_Sort_Speisen", "w_menue", true, "TSRegeln", true},
    {"Trinkreife (ideal)", 1012, "m_Sort_Trinkreife", "w_trinkideal", true, "TSStatistik", true},
    {"Weinart", 1013, "m_Sort_Weinart", "w_art", true, "TSDetails", true},
    {"Weintyp", 1014, "m_Sort_Weintyp", "w_typ", true, "TSLeer", false},
}};

namespace {

// Names in plain code order; ReadRows puts them in the collation's order. The group columns
// keep the plain order, which keeps rows with the same group text next to each other. Equal
// names of one vintage keep the order in which they were entered.
constexpr const char *kNameOrder = "w.w_name, w.w_jahrgang, w.w_weinid";

// Every wine of the catalogue is read, so the statements scan the wine table in its own
// order ("not indexed"). Otherwise SQLite walks the catalogue index, which does not narrow
// anything, and looks each wine up from there: at 50,000 wines that was a third of a view.
QString TemplateStatement(const QString &column, const QString &order)
{
    return QStringLiteral("select w.w_weinid, w.w_name, w.w_typ, w.%1 , w.w_jahrgang, "
                          "w.w_verstecken, w.w_subskript from wwein w not indexed "
                          "where w.w_katalog=:Katalog order by %2, %3")
        .arg(column, order, QLatin1String(kNameOrder));
}

QString JoinStatement(const QString &keyColumns, const QString &join,
                      const QString &order)
{
    return QStringLiteral("select w.w_weinid, w.w_name, w.w_typ, %1, w.w_jahrgang, "
                          "w.w_verstecken, w.w_subskript from wwein w not indexed %2 "
                          "where w.w_katalog=:Katalog order by %3, %4")
        .arg(keyColumns, join, order, QLatin1String(kNameOrder));
}

bool InRange(int view)
{
    return view >= 0 && view < SortViewCount;
}

// Query1's statement, filter and switch as they were before a build, put back when the build
// fails part-way; after a good build the query is closed and its filter cleared and off.
class Query1Guard
{
public:
    explicit Query1Guard(dv::db::Query &q)
        : m_q(q), m_sql(q.sql()), m_filter(q.filter()), m_filtered(q.isFiltered())
    {}
    ~Query1Guard()
    {
        try {
            m_q.close();
            if (!m_done)
                m_q.setSql(m_sql);
            m_q.setFilter(m_done ? QString() : m_filter);
            m_q.setFiltered(m_done ? false : m_filtered);
        } catch (const std::exception &) {
            // Closing and filtering a closed query do not fail; nothing more to put back.
        }
    }
    void done() { m_done = true; }

private:
    dv::db::Query &m_q;
    QString m_sql;
    QString m_filter;
    bool m_filtered;
    bool m_done = false;
};

// The nodes of a build, made row by row, until they move into the tree; freed when the build
// fails.
class ResultNodes
{
public:
    ResultNodes(QWidget *page, const QString &noneText, const QList<QIcon> &typeImages)
        : m_page(page), m_none(noneText), m_typeImages(typeImages)
    {}
    ~ResultNodes() { qDeleteAll(top); }
    ResultNodes(const ResultNodes &) = delete;
    ResultNodes &operator=(const ResultNodes &) = delete;

    // Adds one wine: a flat view's node, or a leaf under the group of its key (a new group
    // when the key differs from the one before). Every group carries the id of its first wine.
    void AddResultNode(const QString &key, const QString &leafText, const QBrush &colour,
                       bool grouped, int recordId, qint64 wineType)
    {
        if (!grouped) {
            auto *leaf = new TTreeNode(leafText, TNodeData(m_groups, m_runningNo, recordId));
            leaf->SetColour(colour);
            if (wineType >= 0 && wineType < m_typeImages.size())
                leaf->setIcon(0, m_typeImages[int(wineType)]);
            top.append(leaf);
            ++m_runningNo;
            return;
        }
        int leafGroup = m_groups;
        if (key != m_lastKey) {
            m_group = new TTreeNode(key, TNodeData(m_groups, 0, recordId, m_page), true);
            top.append(m_group);
            leafGroup = ++m_groups;
        } else if (!m_group) {
            // Rows without a group text open the list: they gather under "- ohne -".
            m_group = new TTreeNode(m_none, TNodeData(m_groups, 0, recordId, m_page), true);
            m_group->SetColour(colour);
            top.append(m_group);
            leafGroup = ++m_groups;
        }
        auto *leaf = new TTreeNode(leafText, TNodeData(leafGroup, m_runningNo, recordId));
        leaf->SetColour(colour);
        m_group->addChild(leaf);
        ++m_runningNo;
        m_lastKey = key;
    }

    QList<QTreeWidgetItem *> take() { return std::exchange(top, {}); }

    QList<QTreeWidgetItem *> top;

private:
    QWidget *m_page;
    QString m_none;
    QList<QIcon> m_typeImages;
    int m_groups = 0;
    int m_runningNo = 1;
    TTreeNode *m_group = nullptr;
    QString m_lastKey;
};

// One row of a view's statement, with what the tree needs of it.
struct WineRow {
    int id = 0;
    qint64 type = 0;
    QString name;
    bool hasVintage = false;
    qint64 vintage = 0;
    QString vintageText;
    bool hidden = false;
    bool subscribed = false;
    qint64 stock = 0;
    qint64 minimum = 0;
    QString keyText;     // the fourth column as text
    double keyFloat = 0; // the same as a number (the price)
    QString menuText;
    QVariant run1, run2; // the order's columns before the name
};

// Integer and logical columns arrive as such: they are taken as they are, and only another
// kind of value goes through the field's conversion.
qint64 IntegerOf(const dv::db::Field *f)
{
    const QVariant v = f->value();
    return v.typeId() == QMetaType::LongLong ? v.toLongLong() : f->asInteger();
}

bool BooleanOf(const dv::db::Field *f)
{
    const QVariant v = f->value();
    return v.typeId() == QMetaType::Bool ? v.toBool() : f->asBoolean();
}

struct WineRows {
    std::vector<WineRow> rows;   // in the statement's order
    std::vector<size_t> order;   // the rows in the tree's order
};

// Reads the rows of the open query in its order. The statement orders names in plain code
// order, which costs little; the rows that share the order's leading columns are then put in
// the order of the engine's international collation (name, then vintage), as the user sees
// names everywhere. Sorting them here, with every name folded once, is many times faster than
// letting the statement call the collation for each comparison.
WineRows ReadRows(dv::db::Query &q, int view, bool vintageText)
{
    dv::db::Field *fId = q.field(QStringLiteral("w_weinid"));
    dv::db::Field *fName = q.field(QStringLiteral("w_name"));
    dv::db::Field *fType = q.field(QStringLiteral("w_typ"));
    dv::db::Field *fKey = q.field(3);
    dv::db::Field *fVintage = q.field(QStringLiteral("w_jahrgang"));
    dv::db::Field *fHidden = q.field(QStringLiteral("w_verstecken"));
    dv::db::Field *fSubscription = q.field(QStringLiteral("w_subskript"));
    dv::db::Field *fStock = view == 0 ? q.field(QStringLiteral("w_bestand")) : nullptr;
    dv::db::Field *fMinimum = view == 0 ? q.field(QStringLiteral("w_bestand_min")) : nullptr;
    dv::db::Field *fMenuText = view == 11 ? q.field(QStringLiteral("w_menue_txt")) : nullptr;
    // The columns the statement orders by before the name.
    dv::db::Field *fRun = nullptr;
    switch (view) {
    case 0: break;
    case 2: case 4: case 13: fRun = q.field(4); break;
    default: fRun = fKey; break;
    }

    WineRows read;
    std::vector<WineRow> &rows = read.rows;
    rows.reserve(size_t(q.recordCount()));
    for (q.first(); !q.eof(); q.next()) {
        // Filled where it stays: a row is large, moving it costs more than filling it.
        WineRow &r = rows.emplace_back();
        r.id = int(IntegerOf(fId));
        r.type = IntegerOf(fType);
        r.name = fName->asString();
        r.hasVintage = !fVintage->isNull();
        r.vintage = r.hasVintage ? IntegerOf(fVintage) : 0;
        // The vintage's text only where the leaves show it.
        if (vintageText)
            r.vintageText = fVintage->asString();
        r.hidden = BooleanOf(fHidden);
        r.subscribed = BooleanOf(fSubscription);
        if (fStock) {
            r.stock = IntegerOf(fStock);
            r.minimum = IntegerOf(fMinimum);
        }
        // The price view groups by the number alone; its text would only be formatted away.
        if (view == 6)
            r.keyFloat = fKey->asFloat();
        else
            r.keyText = fKey->asString();
        if (fMenuText)
            r.menuText = fMenuText->asString();
        if (fRun)
            r.run1 = fRun->value();
        if (view == 1)
            r.run2 = r.subscribed;
        else if (view == 11)
            r.run2 = r.menuText;
    }

    struct Key {
        QString folded, lower;
    };
    TCollationKeys collation;
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (const WineRow &r : rows) {
        QString folded = collation.Folded(r.name);
        // Plain ASCII folds to its lower case: the fold serves as both keys.
        QString lower = IsAscii(r.name) ? folded : r.name.toLower();
        keys.push_back({std::move(folded), std::move(lower)});
    }
    std::vector<size_t> &order = read.order;
    order.resize(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto less = [&](size_t a, size_t b) {
        if (const int c = keys[a].folded.compare(keys[b].folded); c != 0)
            return c < 0;
        if (const int c = keys[a].lower.compare(keys[b].lower); c != 0)
            return c < 0;
        // A missing vintage sorts first, as in the statement.
        if (rows[a].hasVintage != rows[b].hasVintage)
            return !rows[a].hasVintage;
        return rows[a].vintage < rows[b].vintage;
    };
    for (size_t begin = 0; begin < order.size();) {
        size_t end = begin + 1;
        while (end < order.size() && rows[end].run1 == rows[begin].run1 &&
               rows[end].run2 == rows[begin].run2)
            ++end;
        if (end - begin > 1)
            std::stable_sort(order.begin() + qsizetype(begin), order.begin() + qsizetype(end), less);
        begin = end;
    }
    return read;
}

} // namespace

QString SortViewStatement(int view)
{
    if (!InRange(view))
        return QString();
    const QString column = QString::fromLatin1(SortViews[size_t(view)].Column);
    switch (view) {
    case 0:
        // Only the columns the tree uses; the stock decides the colour in this view.
        return QStringLiteral("select w.w_weinid, w.w_name, w.w_typ, w.w_name as w_key, "
                              "w.w_jahrgang, w.w_verstecken, w.w_subskript, w.w_bestand, "
                              "w.w_bestand_min from wwein w not indexed where w.w_katalog=:Katalog "
                              "order by %1")
            .arg(QLatin1String(kNameOrder));
    case 1:
        // A blank subscription flag counts as "no", so that the stock groups of wines with a
        // blank flag and of wines with "no" are one.
        return TemplateStatement(column, QStringLiteral("coalesce(w.w_subskript, 0) desc, w.") +
                                             column);
    case 2:
        return JoinStatement(QStringLiteral("a.z_name2, w.w_erzeuger"),
                             QStringLiteral("left outer join wadress a on w.w_erzeuger=a.w_adressid"),
                             QStringLiteral("w.w_erzeuger"));
    case 3:
        return JoinStatement(QStringLiteral("g.g_name, w.w_gebietID"),
                             QStringLiteral("left outer join wgebiet g on w.w_gebietID=g.g_gebietID"),
                             QStringLiteral("g.g_name"));
    case 4:
        return JoinStatement(QStringLiteral("a.z_name2, w.w_haendler"),
                             QStringLiteral("left outer join wadress a on w.w_haendler=a.w_adressid"),
                             QStringLiteral("w.w_haendler"));
    case 8:
        return JoinStatement(QStringLiteral("l.l_name, w.w_landID"),
                             QStringLiteral("left outer join wland l on w.w_landID=l.l_landID"),
                             QStringLiteral("l.l_name"));
    case 9:
        // No join: a join on the grape key, which several grapes may share, would list a wine
        // once per grape of that key.
        return JoinStatement(QStringLiteral("w.w_praedikat"), QString(),
                             QStringLiteral("w.w_praedikat"));
    case 10:
        return JoinStatement(QStringLiteral("s.s_name, s.s_sortenID"),
                             QStringLiteral("left outer join wsorten s on w.w_rebID=s.s_sortenID"),
                             QStringLiteral("s.s_name"));
    case 11:
        return QStringLiteral("select w.w_weinid, w.w_name, w.w_typ, w.w_menue , w.w_jahrgang, "
                              "w.w_verstecken, w.w_subskript, w.w_menue_txt from wwein w not indexed "
                              "where w.w_katalog=:Katalog "
                              "order by w.w_menue, w.w_menue_txt, %1")
            .arg(QLatin1String(kNameOrder));
    case 13:
        return JoinStatement(QStringLiteral("a.a_name, w.w_art_id"),
                             QStringLiteral("left outer join warten a on w.w_art_id=a.a_artenid"),
                             QStringLiteral("w.w_art_id"));
    default:
        return TemplateStatement(column, QStringLiteral("w.") + column);
    }
}

int PriceBand(double price)
{
    const int whole = FormatFloat(QStringLiteral("#0"), price).toInt();
    return price > 10 ? whole / 10 * 10 : whole / 5 * 5;
}

QString PriceBandText(int band, const QString &currencySymbol)
{
    return QStringLiteral("ab") + FormatFloat(QStringLiteral(" #0.00 "), band) + QLatin1Char(' ') +
           currencySymbol;
}

// ---------------------------------------------------------------------------------------------

TResultTree::TResultTree(TDaMo &damo, TWineWindow &window, QObject *parent)
    : QObject(parent), TreeView(nullptr), m_damo(damo), m_window(window)
{
    TreeView.Tree = Tree();
}

TResultTree::~TResultTree() = default;

QTreeWidget *TResultTree::Tree() const
{
    return m_window.Form()->findChild<QTreeWidget *>(QStringLiteral("TreeViewWeine"));
}

QComboBox *TResultTree::ViewBox() const
{
    return m_window.Form()->findChild<QComboBox *>(QStringLiteral("CBAnsicht"));
}

QAction *TResultTree::Action(const char *name) const
{
    return m_window.Form()->findChild<QAction *>(QString::fromLatin1(name));
}

QWidget *TResultTree::Control(const char *name) const
{
    return m_window.Form()->findChild<QWidget *>(QString::fromLatin1(name));
}

QWidget *TResultTree::Page(const char *name) const
{
    return name ? Control(name) : nullptr;
}

void TResultTree::Connect()
{
    QTreeWidget *tree = Tree();
    TreeView.Tree = tree;
    if (tree) {
        tree->setHeaderHidden(true);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setExpandsOnDoubleClick(false);
        tree->setRootIsDecorated(false);
        connect(tree, &QTreeWidget::currentItemChanged, this, &TResultTree::CurrentItemChanged);
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { TreeViewWeineDblClick(); });
    }
    if (QComboBox *box = ViewBox())
        connect(box, &QComboBox::activated, this, [this, box] { CBAnsichtChange(box); });
    if (QAction *up = Action("m_sort_Auf"))
        connect(up, &QAction::triggered, this, [this] { m_sort_AufClick(); });
    if (QAction *down = Action("m_sort_Ab"))
        connect(down, &QAction::triggered, this, [this] { m_sort_AbClick(); });
}

// --- Changing the view ------------------------------------------------------------------------

void TResultTree::CBAnsichtChange(QObject *sender)
{
    QComboBox *box = ViewBox();
    if (!box || box->currentIndex() < 0)
        return;
    auto *item = qobject_cast<QAction *>(sender);
    if (item && item->objectName().startsWith(QLatin1String("m_Sort_"))) {
        const int tag = item->property("Tag").toInt();
        if (tag >= 0 && tag < box->count()) {
            const QSignalBlocker quiet(box);
            box->setCurrentIndex(tag);
        }
        box->setFocus();
    }
    if (m_inChanging > 0) {
        // A save made while the selection changes asks for the rebuild: it runs when the
        // selection handler is done with the nodes it holds.
        m_rebuildRequested = true;
        m_rebuildSender = sender;
        return;
    }
    {
        const dv::shell::BusyCursor hourglass;
        Rebuild(box->currentIndex());
    }
    QTreeWidget *tree = Tree();
    if (tree && tree->topLevelItemCount() > 0)
        SelectNode(tree, FirstNode(tree));
    if (tree)
        tree->setFocus();
}

void TResultTree::Rebuild(int view)
{
    SetSortType(view);
    if (m_damo.TWein.isActive() && m_damo.TWein.recordCount() > 0) {
        BuildResultTree(view);
        m_damo.TWein.first();
    }
}

void TResultTree::SetSortType(int view)
{
    m_sortsByText = !InRange(view) || SortViews[size_t(view)].ByText;
    for (const char *name : {"m_sort_Ab", "m_sort_Auf"})
        if (QAction *a = Action(name))
            a->setEnabled(m_sortsByText);
    ShowSortCaption();
}

void TResultTree::ShowSortCaption()
{
    QComboBox *box = ViewBox();
    const QString item = box ? box->currentText() : QString();
    m_window.SetStatusPanel(
        6, QLatin1Char(' ') + LangText(1021, "Sortierung") + QStringLiteral(": ") + item +
               (m_order == Qt::AscendingOrder ? QStringLiteral(" (+)") : QStringLiteral(" (-)")));
}

void TResultTree::m_sort_AufClick()
{
    if (QAction *a = Action("m_sort_Auf"))
        a->setChecked(true);
    if (QAction *a = Action("m_sort_Ab"))
        a->setChecked(false);
    SetDirection(Qt::AscendingOrder);
}

void TResultTree::m_sort_AbClick()
{
    if (QAction *a = Action("m_sort_Ab"))
        a->setChecked(true);
    if (QAction *a = Action("m_sort_Auf"))
        a->setChecked(false);
    SetDirection(Qt::DescendingOrder);
}

void TResultTree::SetDirection(Qt::SortOrder order)
{
    const bool changed = order != m_order;
    m_order = order;
    if (changed && m_sortsByText)
        ResortTree();
    ShowSortCaption();
}

void TResultTree::ResortTree()
{
    QTreeWidget *tree = Tree();
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    const NodeKey key = KeyOf(tree->currentItem());
    ResultTreeClearing = true;
    SortTreeByText(tree, m_order);
    TreeView.Renumber();
    ResultTreeClearing = false;
    Reselect(key);
}

// --- Building ---------------------------------------------------------------------------------

void TResultTree::BuildResultTree(int view)
{
    QTreeWidget *tree = Tree();
    if (!tree || !InRange(view))
        return;
    const TSortView &sv = SortViews[size_t(view)];
    const bool grouped = sv.Grouped;
    const bool vintageInTree = Setup && Setup->VintageInTree;

    // Leaf colours, first colour of each pair.
    const auto brush = [](uint32_t bgr) { return QBrush(ColorFromBGR(bgr)); };
    const QBrush normal = brush(Setup ? Setup->cColor1.List : 0);
    const QBrush belowMinimum = brush(Setup ? Setup->cColor2.List : 0);
    const QBrush subscription = brush(Setup ? Setup->cColor3.List : 0);
    const QBrush finished = brush(Setup ? Setup->cColor4.List : 0);

    if (view == 3)
        DetailSheet = {LangText(2003, "Gebietsinformationen"), 0, &m_damo.DGebiet,
                       QStringLiteral("G_Name"), QStringLiteral("G_Bem")};
    else if (view == 10)
        DetailSheet = {LangText(2004, "Rebsorteninfos"), 350, &m_damo.DSorten,
                       QStringLiteral("S_Name"), QStringLiteral("S_Text")};
    else if (view == 13)
        DetailSheet = {LangText(2005, "Weinarteninfos"), 353, &m_damo.DArten,
                       QStringLiteral("A_Name"), QStringLiteral("A_Bez")};

    // Group texts that do not come from the row.
    const QStringList dishes = view == 11 ? m_window.DishItems() : QStringList();
    const QString none = LangText(1020, "- ohne -");
    double rate = 1.0;
    QString symbol;
    if (view == 6) {
        int currency = Setup ? Setup->DefCurrency : 0;
        if (!CurrencyAt(currency) || !CurrencyRate(currency))
            currency = 0;
        rate = CurrencyRate(currency).value_or(1.0);
        if (const TMyCurrency *c = CurrencyAt(currency))
            symbol = c->Symbol;
    }
    const QList<QIcon> typeImages = view == 0 ? m_window.WineTypeImages() : QList<QIcon>();
    QWidget *page = Page(sv.Page);

    dv::db::Query &q = m_damo.Query1;
    Query1Guard restore(q);
    ResultNodes built(page, none, typeImages);
    q.close();
    q.setFiltered(false);
    q.setSql(SortViewStatement(view));
    q.setParam(QStringLiteral("Katalog"), QString::fromLatin1(CatalogMarker));
    const QAction *showFinished = Action("m_Ans_Getrunken");
    const bool finishedShown = showFinished ? showFinished->isChecked() : m_damo.ShowFinished;
    q.setFilter(QStringLiteral("w_verstecken <> 'true'"));
    q.setFiltered(!finishedShown);
    q.open();

    const WineRows read = ReadRows(q, view, vintageInTree);
    q.close();
    restore.done();

    QHash<double, int> bands;
    QHash<int, QString> bandTexts;
    for (const size_t index : read.order) {
        const WineRow &row = read.rows[index];
        QString leafText = row.name;
        if (vintageInTree)
            leafText += QStringLiteral(" (") + row.vintageText + QLatin1Char(')');
        const QBrush *colour = &normal;
        if (row.hidden)
            colour = &finished;
        else if (row.subscribed)
            colour = &subscription;
        else if (view == 0 && row.stock < row.minimum)
            colour = &belowMinimum;

        QString key;
        switch (view) {
        case 0:
            break;
        case 1:
            key = row.subscribed ? QStringLiteral("Subskription")
                                 : row.keyText + QStringLiteral(" Flaschen");
            break;
        case 6: {
            // Prices repeat and bands are few: each is rounded and formatted once.
            const double price = row.keyFloat * rate;
            auto band = bands.constFind(price);
            if (band == bands.cend())
                band = bands.insert(price, PriceBand(price));
            auto text = bandTexts.constFind(*band);
            if (text == bandTexts.cend())
                text = bandTexts.insert(*band, PriceBandText(*band, symbol));
            key = *text;
            break;
        }
        case 11: {
            if (row.keyText.isEmpty())
                break;
            if (row.keyText == QLatin1String("00")) {
                key = row.menuText;
                break;
            }
            bool ok = false;
            const int dish = row.keyText.toInt(&ok);
            // The list's items are captions ("Scampi && Hummer"); a group shows the dish.
            key = ok && dish >= 1 && dish <= dishes.size() ? StripMnemonic(dishes[dish - 1]) : none;
            break;
        }
        case 14:
            key = Setup && row.type >= 1 && row.type < qint64(Setup->WineTypeCaptions.size())
                      ? Setup->WineTypeCaptions[size_t(row.type)]
                      : none;
            break;
        default:
            key = row.keyText;
            break;
        }
        built.AddResultNode(key, leafText, *colour, grouped, row.id, row.type);
    }

    // Sorted before the nodes enter the tree: one insertion instead of one move per node.
    if (sv.ByText)
        SortNodesByText(built.top, m_order);

    ResultTreeClearing = true;
    tree->setUpdatesEnabled(false);
    tree->clear();
    TreeView.TreeCleared();
    ++m_generation;
    tree->setRootIsDecorated(grouped);
    tree->invisibleRootItem()->addChildren(built.take());
    // Running numbers follow what the tree shows, also where it sorts by text.
    TreeView.Renumber();
    tree->setUpdatesEnabled(true);
    ResultTreeClearing = false;
}

// --- Selection --------------------------------------------------------------------------------

TResultTree::NodeKey TResultTree::KeyOf(QTreeWidgetItem *node)
{
    NodeKey key;
    if (!node)
        return key;
    key.valid = true;
    key.group = IsGroupNode(node);
    if (const TNodeData *d = NodeData(node))
        key.recordId = d->RecordID;
    key.text = node->text(0);
    return key;
}

void TResultTree::Reselect(const NodeKey &key)
{
    QTreeWidget *tree = Tree();
    if (!tree)
        return;
    QTreeWidgetItem *found = nullptr;
    if (key.valid) {
        QTreeWidgetItemIterator it(tree);
        for (; *it && !found; ++it) {
            const TNodeData *d = NodeData(*it);
            if (key.group ? IsGroupNode(*it) && (*it)->text(0) == key.text
                          : !IsGroupNode(*it) && d && d->RecordID == key.recordId)
                found = *it;
        }
    }
    if (!found)
        found = FirstNode(tree);
    if (found)
        SelectNode(tree, found);
}

void TResultTree::SelectWineNode(const QString &text, int recordId)
{
    (void)text;
    QTreeWidget *tree = Tree();
    if (!tree)
        return;
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it) {
        const TNodeData *d = NodeData(*it);
        if (d && !IsGroupNode(*it) && d->RecordID == recordId) {
            SelectNode(tree, *it);
            return;
        }
    }
}

void TResultTree::TreeViewWeineChanging()
{
    const auto *save = qobject_cast<QAbstractButton *>(Control("bd_speichern"));
    if (save && save->isEnabled() && SavePending)
        SavePending();
}

void TResultTree::CurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (ResultTreeClearing || m_inChanging > 0)
        return;
    const auto *save = qobject_cast<QAbstractButton *>(Control("bd_speichern"));
    if (!(save && save->isEnabled() && SavePending)) {
        TreeViewWeineChange(current);
        return;
    }
    // The pending record is saved first. The save runs the change handler for the node itself;
    // a rebuild that the save asks for waits until then, and afterwards the node is found
    // again by its wine, since the nodes held here are gone with the old tree.
    const NodeKey key = KeyOf(current);
    const int generation = m_generation;
    m_rebuildRequested = false;
    ++m_inChanging;
    try {
        SavePending();
    } catch (const dv::db::Abort &) {
        // A refused save: the record is back as stored.
    } catch (const std::exception &e) {
        // The record stays in edit; so does the selection on its node.
        if (previous && generation == m_generation) {
            ResultTreeClearing = true;
            Tree()->setCurrentItem(previous);
            ResultTreeClearing = false;
        }
        --m_inChanging;
        m_rebuildRequested = false;
        ShowExceptionMessage(e);
        return;
    }
    --m_inChanging;
    if (m_rebuildRequested) {
        m_rebuildRequested = false;
        if (QComboBox *box = ViewBox()) {
            const dv::shell::BusyCursor hourglass;
            Rebuild(box->currentIndex());
        }
    }
    if (generation != m_generation) {
        Reselect(key);
        return;
    }
    // Still the node the user chose: the save showed it already, unless it refused.
    if (Tree()->currentItem() == current)
        TreeViewWeineChange(current);
}

void TResultTree::TreeViewWeineChange(QTreeWidgetItem *node)
{
    if (ResultTreeClearing || !node)
        return;
    QTreeWidget *tree = Tree();
    TNodeData *data = NodeData(node);
    const bool wine = !IsGroupNode(node);
    const int runningNo = data ? data->RunningNo : 0;

    auto *name = qobject_cast<QLineEdit *>(Control("DBName"));
    TreeView.TrackChange(name ? name->text() : QString(), node);
    m_window.SetNavigationState(TreeView.LastIndex, NodeCount(tree));
    if (QWidget *del = Control("bd_loeschen"))
        del->setEnabled(wine && runningNo > 0);
    m_window.SetStatusPanel(1, QString::number(runningNo) + QLatin1Char('/') +
                                   QString::number(RecordNodeCount(tree)));

    dv::db::Table &wines = m_damo.TWein;
    if (TreeView.EditMode == 0 && !TreeView.Busy && data && wines.isActive() &&
        !wines.isEditing())
        wines.findKey({data->RecordID});

    m_window.ShowPage(wine ? m_window.RememberedPage() : data ? data->Sheet : nullptr);

    QString heading = EscapeMnemonic(node->text(0));
    if (wine && wines.isActive()) {
        const dv::db::Field *vintage = wines.field(QStringLiteral("W_Jahrgang"));
        if (!vintage->isNull() && !(Setup && Setup->VintageInTree))
            heading += QStringLiteral(" (") + vintage->displayText() + QLatin1Char(')');
    }
    if (auto *label = qobject_cast<QLabel *>(Control("Label1000"))) {
        // A wine name is shown as it stands, never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(LabelCaption(heading, label->buddy() != nullptr));
    }
    const bool country = wine && wines.isActive() &&
                         !wines.field(QStringLiteral("W_LandID"))->isNull();
    m_window.ShowWineHeading(wine, country);

    m_damo.TGebiet.setFilter(QString());
    m_damo.TLagen.setFilter(QString());

    QWidget *active = m_window.ActivePage();
    if (active && active == Page("TSJahrgang"))
        m_window.FilterVintageTable(node->text(0).trimmed().toInt());

    const int bookings = m_damo.TKeller.isActive() ? m_damo.TKeller.recordCount() : 0;
    if (auto *entries = qobject_cast<QLabel *>(Control("LKEintraege")))
        entries->setText(LangText(1022, "Einträge") + QStringLiteral(": ") +
                         QString::number(bookings));
    if (QWidget *cover = Control("PAbdeck"))
        cover->setVisible(bookings <= m_window.CellarBookVisibleRows());
}

void TResultTree::TreeViewWeineDblClick()
{
    QTreeWidget *tree = Tree();
    if (!tree)
        return;
    if (!TreeExpanded)
        tree->expandAll();
    else
        tree->collapseAll();
    TreeExpanded = !TreeExpanded;
}
