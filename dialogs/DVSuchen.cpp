#include "dialogs/DVSuchen.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/TextFormat.h"
#include "data/DVCuvoraBook.h"
#include "data/DVDBUnit.h"
#include "dialogs/DVAdress.h"
#include "dialogs/DVTree.h"
#include "dialogs/DialogParts.h"
#include "platform/db/Collation.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/dbui/DBGrid.h"
#include "platform/shell/Services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSearch, "dorvane.dialogs.search")

namespace
{

using dv::dialogs::Make;

// How an area's alias comes from its caption.
enum class AliasRule {
    Fixed,      // the alias given
    Caption,    // the caption itself
    Stripped,   // the caption without blanks, dots and dashes
    Translated, // the translated text is the alias and nothing else is listed
};

struct AreaDef {
    int textId; // 0: the text is not translated
    const char *text;
    AliasRule rule;
    const char *alias;
    const char *column;
};

// The searched columns are fixed here; no text of a language file reaches a statement.
const AreaDef WineAreas[SearchAreaCount] = {
    {13022, "Lagernummer", AliasRule::Stripped, nullptr, "W_WeinID"},
    {0, "Name", AliasRule::Fixed, "Name", "W_Name2"},
    {13023, "Lagerplatz", AliasRule::Caption, nullptr, "W_LagerPlatz"},
    {40763, "Lagerbemerkungen", AliasRule::Stripped, nullptr, "W_Bem_Lager"},
    {13025, "Bestell-Nr.", AliasRule::Fixed, "Bestell_Nr", "W_Bestell_Nr"},
    {40765, "Internetadresse", AliasRule::Fixed, "URL", "W_URL"},
    {0, "Cuvorá Tag", AliasRule::Fixed, "Cuvora_Tag", "V_TagCode"},
    {40767, "Kellerbuch", AliasRule::Stripped, nullptr, "K_Anlass"},
};
const AreaDef GrapeAreas[] = {
    {40553, "Synonyme", AliasRule::Translated, nullptr, "S_Synonyme"},
    {40551, "Name", AliasRule::Translated, nullptr, "S_Name"},
    {40554, "Vorkommen", AliasRule::Translated, nullptr, "S_Vorkommen"},
    {40555, "Beschreibung", AliasRule::Translated, nullptr, "S_Text"},
};
const AreaDef AddressAreas[] = {
    {40102, "Ansprechpartner", AliasRule::Translated, nullptr, "Z_KPerson"},
    {0, "Name", AliasRule::Translated, nullptr, "Z_Name1"},
    {40104, "Land", AliasRule::Translated, nullptr, "Z_Land"},
    {40116, "PLZ", AliasRule::Translated, nullptr, "Z_PLZ"},
    {40105, "Ort", AliasRule::Translated, nullptr, "Z_Ort"},
};

struct AreaList {
    const AreaDef *defs;
    int count;
};

AreaList AreasOfMode(int mode)
{
    switch (mode) {
    case SearchWines:
        return {WineAreas, int(std::size(WineAreas))};
    case SearchGrapes:
        return {GrapeAreas, int(std::size(GrapeAreas))};
    case SearchAddresses:
        return {AddressAreas, int(std::size(AddressAreas))};
    default:
        return {nullptr, 0};
    }
}

const AreaDef *AreaOf(int mode, int slot)
{
    const AreaList list = AreasOfMode(mode);
    return slot >= 0 && slot < list.count ? &list.defs[slot] : nullptr;
}

QString WindowWord(int mode)
{
    switch (mode) {
    case SearchWines:
        return LangText(40013, "Wein");
    case SearchGrapes:
        return LangText(13004, "Rebsorte");
    default:
        return QStringLiteral("Adressen");
    }
}

// The history's registry value: as many of the texts, from the newest, as fit the value whole.
// A text too long for the value on its own is left out; it does not take the others with it.
QString HistoryValue(const QStringList &texts)
{
    QStringList kept;
    for (const QString &text : texts) {
        if (CommaText({text}).size() > TSuchen_Dlg::HistoryValueLimit)
            continue;
        QStringList next = kept;
        next << text;
        if (CommaText(next).size() > TSuchen_Dlg::HistoryValueLimit)
            break;
        kept = next;
    }
    return kept.isEmpty() ? QString() : CommaText(kept);
}

// The first column holds the "Name" column of the statement: the wine's or the variety's name,
// the address's short name.
QString NameColumnTitle(int mode)
{
    return mode == SearchAddresses ? LangText(40100, "Kurzname") : QStringLiteral("Name");
}

// The second column is titled with the area's alias, unless that would repeat the first
// column's title for another text: the wine's second name, its designation.
QString HitColumnTitle(int mode, const QString &alias)
{
    if (mode == SearchWines && alias == QLatin1String("Name"))
        return LangText(14002, "Bezeichnung");
    return alias;
}

} // namespace

// --- Areas and statements ---------------------------------------------------------------------

TSearchAreas SearchAreasOf(int mode)
{
    TSearchAreas areas;
    const AreaList list = AreasOfMode(mode);
    for (int slot = 0; slot < list.count; ++slot) {
        const AreaDef &d = list.defs[slot];
        const QString text = d.textId ? LangText(d.textId, d.text) : QString::fromUtf8(d.text);
        TSearchArea &a = areas[slot];
        a.Column = QString::fromLatin1(d.column);
        switch (d.rule) {
        case AliasRule::Fixed:
            a.Caption = text;
            a.Alias = QString::fromLatin1(d.alias);
            break;
        case AliasRule::Caption:
            a.Caption = text;
            a.Alias = text;
            break;
        case AliasRule::Stripped:
            a.Caption = text;
            a.Alias = StripSeparators(text);
            break;
        case AliasRule::Translated:
            a.Alias = text;
            break;
        }
    }
    return areas;
}

QString SearchPattern(const QString &text, bool tolerant, bool caseSensitive)
{
    const QString typed = caseSensitive ? text : dv::db::intlFold(text);
    QString pattern;
    pattern.reserve(typed.size() + 4);
    if (tolerant)
        pattern += QLatin1Char('*');
    bool escaped = false;
    for (QChar c : typed) {
        // "\" before a character searches the character itself, a wildcard sign included.
        if (escaped) {
            escaped = false;
            switch (c.unicode()) {
            case '*':
            case '?':
            case '[':
                pattern += QLatin1Char('[') + c + QLatin1Char(']');
                break;
            default:
                pattern += c;
            }
            continue;
        }
        switch (c.unicode()) {
        case '\\':
            escaped = true;
            break;
        case '*':
        case '%':
            pattern += QLatin1Char('*');
            break;
        case '?':
        case '_':
            pattern += QLatin1Char('?');
            break;
        case '[': // GLOB's character class: a literal bracket is a class of itself
            pattern += QStringLiteral("[[]");
            break;
        default:
            pattern += c;
        }
    }
    // A "\" at the end stands for itself.
    if (escaped)
        pattern += QLatin1Char('\\');
    if (tolerant)
        pattern += QLatin1Char('*');
    return pattern;
}

bool PrepareSearch(dv::db::Query &query, const TSearchRequest &request)
{
    query.close();
    query.clearSql();
    query.clearParams();
    const AreaDef *area = AreaOf(request.Mode, request.Slot);
    if (!area)
        return false;
    const QString column = QString::fromLatin1(area->column);
    // A column matches when its text (folded like the collation unless case counts) fits the
    // pattern.
    const auto matches = [&](const QString &expression) {
        return (request.CaseSensitive ? expression
                                      : QStringLiteral("intlfold(%1)").arg(expression)) +
               QStringLiteral(" GLOB :pattern");
    };
    // Only the first 20 characters of a wine's column are compared.
    const auto head = [](const QString &c) { return QStringLiteral("substr(%1, 1, 20)").arg(c); };

    QString sql;
    bool ownWines = false;
    switch (request.Mode) {
    case SearchGrapes:
        sql = QStringLiteral("SELECT S_SortenID AS ID, S_Name AS Name, %1 AS Hit FROM WSorten\n"
                             "WHERE %2\nORDER BY S_SortenID")
                  .arg(column, matches(column));
        break;
    case SearchAddresses:
        sql = QStringLiteral("SELECT W_AdressID AS ID, Z_Name2 AS Name, %1 AS Hit FROM WAdress\n"
                             "WHERE (%2) AND Z_HE_Kennz = :kind\nORDER BY W_AdressID")
                  .arg(column, matches(column));
        query.setParam(QStringLiteral("kind"), QString(request.KindLetter));
        break;
    case SearchWines:
        ownWines = true;
        if (request.Slot == WineAreaTagCode) {
            sql = QStringLiteral(
                      "SELECT w.W_WeinID AS ID, w.W_Name AS Name, v.V_TagCode AS Hit,\n"
                      "v.V_WeinID, v.V_Consumed, v.V_Locked\n"
                      "FROM WWein w JOIN WCuvora v ON v.V_WeinID = w.W_WeinID\n"
                      "WHERE (%1) AND w.W_Katalog = :catalog\nORDER BY w.W_WeinID, v.V_TagCode")
                      .arg(matches(QStringLiteral("v.V_TagCode")));
        } else if (request.Slot == WineAreaCellarBook) {
            // Each matching cellar-book row is a hit, showing its occasion and its note. CROSS
            // JOIN passes over the cellar book once and looks up the wine of each matching row,
            // instead of seeking every wine's bookings through the index.
            sql = QStringLiteral("SELECT w.W_WeinID AS ID, w.W_Name AS Name,\n"
                                 "CASE WHEN k.K_Anlass IS NULL THEN k.K_Bemerkung\n"
                                 "WHEN k.K_Bemerkung IS NULL THEN k.K_Anlass\n"
                                 "ELSE k.K_Anlass || ' / ' || k.K_Bemerkung END AS Hit\n"
                                 "FROM WKeller k CROSS JOIN WWein w ON k.W_WeinID = w.W_WeinID\n"
                                 "WHERE (%1 OR %2) AND w.W_Katalog = :catalog\n"
                                 "ORDER BY w.W_WeinID, k.K_BuchID")
                      .arg(matches(QStringLiteral("k.K_Anlass")),
                           matches(QStringLiteral("k.K_Bemerkung")));
        } else {
            QString condition = matches(head(column));
            // The name area searches both names of a wine.
            if (column == QLatin1String("W_Name2"))
                condition += QStringLiteral(" OR ") + matches(head(QStringLiteral("W_Name")));
            sql = QStringLiteral("SELECT W_WeinID AS ID, W_Name AS Name, substr(%1, 1, 64) AS Hit\n"
                                 "FROM WWein\nWHERE (%2) AND W_Katalog = :catalog\n"
                                 "ORDER BY W_WeinID")
                      .arg(column, condition);
        }
        break;
    default:
        return false;
    }
    query.setSql(sql);
    query.setParam(QStringLiteral("pattern"),
                   SearchPattern(request.Text, request.Tolerant, request.CaseSensitive));
    if (ownWines)
        query.setParam(QStringLiteral("catalog"), QString::fromLatin1(CatalogMarker));
    return true;
}

// --- The dialog -------------------------------------------------------------------------------

TSuchen_Dlg::TSuchen_Dlg(QWidget *parent, TDaMo *daMo) : QDialog(parent), m_daMo(daMo ? daMo : DaMo)
{
    setObjectName(QStringLiteral("Suchen_Dlg"));
    setModal(true);
    if (m_daMo) {
        m_query = std::make_unique<dv::db::Query>(&m_daMo->DbDV);
        m_query->setObjectName(QStringLiteral("QSearch"));
        m_source.setDataset(m_query.get());
    }

    auto *label1 = Make<QLabel>(this, "Label1");
    label1->setText(LangText(40751, "Suchbereich"));
    cbSuchBereich = Make<QComboBox>(this, "cbSuchBereich");
    auto *label2 = Make<QLabel>(this, "Label2");
    label2->setText(LangText(40752, "Suchbegriff"));
    cbSuchenText = Make<QComboBox>(this, "cbSuchenText");
    cbSuchenText->setEditable(true);
    cbSuchenText->setInsertPolicy(QComboBox::NoInsert);
    cbSuchenText->lineEdit()->setMaxLength(255);
    cbSuchenText->setToolTip(
        LangText(40757, "* oder % steht für beliebig viele Zeichen, ? oder _ für ein Zeichen.\n"
                        "Ein \\ davor sucht das Zeichen selbst: 100\\% findet \"100%\"."));
    label1->setBuddy(cbSuchBereich);
    label2->setBuddy(cbSuchenText);
    cbTolerant = Make<QCheckBox>(this, "cbTolerant");
    cbTolerant->setText(LangText(40754, "tolerant"));
    cbTolerant->setChecked(true);
    cbGrossKlein = Make<QCheckBox>(this, "cbGrossKlein");
    cbGrossKlein->setText(LangText(40755, "Gross-/Kleinschreibung beachten"));
    SearchBtn = Make<QPushButton>(this, "SearchBtn");
    SearchBtn->setText(LangText(12120, "Suchen"));
    SelectBtn = Make<QPushButton>(this, "SelectBtn");
    SelectBtn->setText(LangText(12121, "Auswählen"));
    CancelBtn = Make<QPushButton>(this, "CancelBtn");
    CancelBtn->setText(LangText(40011, "Abbrechen"));
    HilfeBtn = Make<QPushButton>(this, "HilfeBtn");
    HilfeBtn->setText(LangText(12001, "Hilfe"));
    for (QPushButton *b : {SearchBtn, SelectBtn, CancelBtn, HilfeBtn}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    SearchBtn->setEnabled(false);
    SelectBtn->setEnabled(false);

    ResultPanel = Make<QWidget>(this, "ResultPanel");
    lbTreffer = Make<QLabel>(ResultPanel, "lbTreffer");
    lbTreffer->setText(LangText(40753, "Suchergebnis"));
    DBSearchGrid = Make<dv::dbui::DBGrid>(ResultPanel, "DBSearchGrid");
    DBSearchGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBSearchGrid->horizontalHeader()->setStretchLastSection(true);
    DBSearchGrid->setDataSource(&m_source);
    DBSearchGrid->setColumns(
        {{QStringLiteral("Name"), QStringLiteral("Name")}, {QStringLiteral("Hit"), QString()}});
    auto *panelLayout = new QVBoxLayout(ResultPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(lbTreffer);
    panelLayout->addWidget(DBSearchGrid, 1);
    ResultPanel->setVisible(false);

    auto *grid = new QGridLayout;
    grid->addWidget(label1, 0, 0);
    grid->addWidget(cbSuchBereich, 0, 1, 1, 2);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(cbSuchenText, 1, 1, 1, 2);
    grid->addWidget(cbTolerant, 2, 1);
    grid->addWidget(cbGrossKlein, 2, 2);
    grid->setColumnStretch(2, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {SearchBtn, SelectBtn, CancelBtn, HilfeBtn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addSpacing(8);
    top->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(ResultPanel, 1);
    resize(480, 200);

    connect(SearchBtn, &QPushButton::clicked, this, [this] { SearchBtnClick(); });
    connect(SelectBtn, &QPushButton::clicked, this, [this] { SelectBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HilfeBtn, &QPushButton::clicked, this, [this] { HilfeBtnClick(); });
    connect(cbSuchenText, &QComboBox::editTextChanged, this, [this] { UpdateSearchButton(); });
    connect(DBSearchGrid, &QAbstractItemView::doubleClicked, this, [this] { SelectBtnClick(); });

    // Tag codes are painted in the colour of their state, the selected row excepted.
    DBSearchGrid->onDrawColumnCell = [this](QPainter &painter, const QRect &rect, int, int column,
                                            bool selected) {
        if (SearchMode != SearchWines || m_searchedSlot != WineAreaTagCode || column != 1 ||
            selected || !m_query)
            return false;
        painter.fillRect(rect, TagStateColor(*m_query));
        return false;
    };

    // Enter searches (while the search button is enabled), Esc closes, whichever control has
    // the focus.
    auto *keys = new dv::dialogs::FormKeys(this);
    keys->onEnter = [this] {
        if (SearchBtn->isEnabled())
            SearchBtnClick();
        return true;
    };
    keys->onEscape = [this] {
        reject();
        return true;
    };
}

TSuchen_Dlg::~TSuchen_Dlg()
{
    DBSearchGrid->setDataSource(nullptr);
}

void TSuchen_Dlg::Run(QWidget *parent, TSearchMode mode,
                      std::function<void(const TSearchHit &)> onSelect, QChar kindLetter,
                      TDaMo *daMo)
{
    TSuchen_Dlg dialog(parent, daMo);
    dialog.SearchMode = mode;
    dialog.KindLetter = kindLetter;
    dialog.OnSelect = std::move(onSelect);
    dialog.exec();
}

void TSuchen_Dlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous() && !m_formShown) {
        m_formShown = true;
        FormShow();
    }
}

void TSuchen_Dlg::FormShow()
{
    m_areas = SearchAreasOf(SearchMode);
    setMinimumSize(size());
    cbSuchBereich->clear();
    m_listedSlots.clear();
    for (int slot = 0; slot < SearchAreaCount; ++slot) {
        const TSearchArea &a = m_areas[slot];
        if (a.Alias.isEmpty())
            continue;
        cbSuchBereich->addItem(a.Caption.isEmpty() ? a.Alias : a.Caption);
        m_listedSlots << slot;
    }
    setWindowTitle(FormatText(LangText(40750, "Suche nach %s"), WindowWord(SearchMode)));
    cbSuchBereich->setCurrentIndex(cbSuchBereich->count() > 0 ? 0 : -1);

    QStringList history;
    try {
        history = SplitCommaText(RegString(false, QStringLiteral("View"), HistoryValueName()));
    } catch (const std::exception &e) {
        qCWarning(lcSearch) << "search history not read:" << e.what();
    }
    cbSuchenText->clear();
    cbSuchenText->addItems(history.mid(0, HistoryLimit));
    cbSuchenText->setEditText(QString());
    cbSuchenText->setFocus();
    UpdateSearchButton();
}

QString TSuchen_Dlg::HistoryValueName() const
{
    return QStringLiteral("HSearch%1").arg(int(SearchMode));
}

void TSuchen_Dlg::UpdateSearchButton()
{
    SearchBtn->setEnabled(!cbSuchenText->currentText().isEmpty() && m_query);
}

void TSuchen_Dlg::SearchBtnClick()
{
    const QString text = cbSuchenText->currentText();
    const int listed = cbSuchBereich->currentIndex();
    if (text.isEmpty() || !m_query || listed < 0 || listed >= m_listedSlots.size())
        return;
    TSearchRequest request;
    request.Mode = SearchMode;
    request.Slot = m_listedSlots[listed];
    request.Text = text;
    request.Tolerant = cbTolerant->isChecked();
    request.CaseSensitive = cbGrossKlein->isChecked();
    request.KindLetter = KindLetter;

    m_searchedSlot = request.Slot;
    try {
        if (!PrepareSearch(*m_query, request))
            return;
        m_query->open();
    } catch (const dv::db::EngineError &e) {
        qCWarning(lcSearch) << "search failed:" << e.message();
        m_query->close();
        dv::shell::messageDlg(LangText(40758, "Die Suche konnte nicht ausgeführt werden."),
                              dv::shell::MsgIcon::Error, dv::shell::kOk);
    }

    QList<dv::dbui::GridColumn> columns = DBSearchGrid->model().columns();
    columns[0].title = NameColumnTitle(SearchMode);
    columns[1].title = HitColumnTitle(SearchMode, m_areas[request.Slot].Alias);
    DBSearchGrid->setColumns(columns);
    if (!ResultPanel->isVisible()) {
        const int grow = 220;
        ResultPanel->setVisible(true);
        resize(width(), height() + grow);
    }
    const int hits = HitCount();
    lbTreffer->setText(LangText(40753, "Suchergebnis") + QStringLiteral(": ") +
                       FormatText(LangText(40756, "%s Treffer"), QString::number(hits)));
    SelectBtn->setEnabled(hits > 0);
    FitColumns();

    if (hits > 0) {
        cbSuchenText->insertItem(0, text);
        while (cbSuchenText->count() > HistoryLimit)
            cbSuchenText->removeItem(HistoryLimit);
        cbSuchenText->setEditText(text);
    }
}

int TSuchen_Dlg::HitCount() const
{
    return m_query && m_query->isActive() ? m_query->recordCount() : 0;
}

TSearchHit TSuchen_Dlg::HitAt(int row) const
{
    if (row < 0 || row >= HitCount())
        return {};
    dv::db::Dataset::RowPeek peek(*m_query, row);
    return {m_query->field(QStringLiteral("Name"))->asString(),
            m_query->field(QStringLiteral("ID"))->asInteger()};
}

void TSuchen_Dlg::SelectBtnClick()
{
    if (HitCount() == 0 || m_query->recNo() < 1)
        return;
    const TSearchHit hit = HitAt(m_query->recNo() - 1);
    if (OnSelect)
        OnSelect(hit);
}

void TSuchen_Dlg::HilfeBtnClick()
{
    dv::shell::help().showContext(HelpContext);
}

QStringList TSuchen_Dlg::History() const
{
    QStringList texts;
    for (int i = 0; i < cbSuchenText->count(); ++i)
        texts << cbSuchenText->itemText(i);
    return texts;
}

void TSuchen_Dlg::SaveHistory()
{
    try {
        RegString(true, QStringLiteral("View"), HistoryValueName(), HistoryValue(History()));
    } catch (const std::exception &e) {
        qCWarning(lcSearch) << "search history not stored:" << e.what();
    }
}

void TSuchen_Dlg::FormClose()
{
    SaveHistory();
}

void TSuchen_Dlg::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TSuchen_Dlg::FitColumns()
{
    // The names are shown whole as far as two thirds of the grid allow, and take at least a
    // third; the hit's text (the last column, stretched) takes what is left.
    const int room = DBSearchGrid->viewport()->width();
    DBSearchGrid->resizeColumnToContents(0);
    const int names = DBSearchGrid->columnWidth(0);
    DBSearchGrid->setColumnWidth(
        0, std::clamp(names, std::max(room / 3, 80), std::max(room * 2 / 3, 80)));
}

void TSuchen_Dlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FitColumns();
}

void OpenAddressSearch(TAdress_Dlg &dialog, const QString &kindLetter, TDaMo *daMo)
{
    const QChar kind = kindLetter.isEmpty() ? QLatin1Char('E') : kindLetter.front();
    TSuchen_Dlg::Run(
        &dialog, SearchAddresses,
        [&dialog](const TSearchHit &hit) {
            for (QTreeWidgetItem *node : AllNodes(dialog.Tree())) {
                if (IsRecordNode(node) && NodeData(node)->RecordID == hit.Id) {
                    SelectNode(dialog.Tree(), node);
                    return;
                }
            }
            dialog.SelectByName(hit.Name);
        },
        kind, daMo);
}
