/*
 * Builds each mode's search areas from fixed tables and runs the modal search dialog over those
 * areas. SearchAreasOf turns a mode's AreaDef rows into captions, aliases and searched columns.
 * FormShow lists only the areas that have an alias and records in m_listedSlots which slot each
 * list item stands for; it also loads the history from the registry. SearchBtnClick hands a
 * TSearchRequest to m_search, opens its rows and retitles the grid, and SelectBtnClick passes the
 * current row's hit to OnSelect while the dialog stays open. done saves the history whenever the
 * dialog closes, trimmed to fit the registry value.
 */
#include "dialogs/DVSuchen.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/TextFormat.h"
#include "data/DVCuvoraBook.h"
#include "data/DVDBUnit.h"
#include "data/Search.h"
#include "dialogs/DVAdress.h"
#include "dialogs/DVTree.h"
#include "dialogs/DialogParts.h"
#include "platform/db/Error.h"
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

// Failed history reads and writes and failed searches are logged to this category as warnings;
// none of them stops the dialog.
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

// One row of a mode's area table: textId and text give the caption, rule says how the alias is
// derived, and alias is read only by the Fixed rule.
struct AreaDef {
    int textId; // 0: the text is not translated
    const char *text;
    AliasRule rule;
    const char *alias;
};

// What each slot of a mode lists; the column it searches is data/Search.h's.
const AreaDef WineAreas[SearchAreaCount] = {
    {13022, "Lagernummer", AliasRule::Stripped, nullptr},
    {0, "Name", AliasRule::Fixed, "Name"},
    {13023, "Lagerplatz", AliasRule::Caption, nullptr},
    {40763, "Lagerbemerkungen", AliasRule::Stripped, nullptr},
    {13025, "Bestell-Nr.", AliasRule::Fixed, "Bestell_Nr"},
    {40765, "Internetadresse", AliasRule::Fixed, "URL"},
    {0, "Cuvorá Tag", AliasRule::Fixed, "Cuvora_Tag"},
    {40767, "Kellerbuch", AliasRule::Stripped, nullptr},
};
// Only four slots are filled; the remaining slots of the TSearchAreas array keep an empty alias,
// so FormShow does not list them.
const AreaDef GrapeAreas[] = {
    {40553, "Synonyme", AliasRule::Translated, nullptr},
    {40551, "Name", AliasRule::Translated, nullptr},
    {40554, "Vorkommen", AliasRule::Translated, nullptr},
    {40555, "Beschreibung", AliasRule::Translated, nullptr},
};
// Under the Translated rule no caption is set, so the list shows the alias; the "Name" row has
// textId 0, so its alias stays the untranslated "Name".
const AreaDef AddressAreas[] = {
    {40102, "Ansprechpartner", AliasRule::Translated, nullptr},
    {0, "Name", AliasRule::Translated, nullptr},
    {40104, "Land", AliasRule::Translated, nullptr},
    {40116, "PLZ", AliasRule::Translated, nullptr},
    {40105, "Ort", AliasRule::Translated, nullptr},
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
        // An unknown mode yields an empty list, so SearchAreasOf returns all-default areas and the
        // area list stays empty.
        return {nullptr, 0};
    }
}

QString WindowWord(int mode)
{
    // The result fills "%s" in the window title; every mode other than wines and grapes, unknown
    // ones included, gets "Adressen".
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
    // Traced with a limit of 255: texts are tried in list order, newest first. A text whose own
    // comma text is over the limit is skipped. The first text that would push the joined value
    // over the limit ends the loop, so it and every older text are dropped, even shorter ones. For
    // lengths 200, 300 and 60, the 200 is kept, the 300 is skipped, and the 60 ends the loop if
    // the joined result exceeds 255.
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
    // With nothing kept, a null string is returned, so the stored value becomes empty.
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

// --- Areas ------------------------------------------------------------------------------------

TSearchAreas SearchAreasOf(int mode)
{
    TSearchAreas areas;
    const AreaList list = AreasOfMode(mode);
    for (int slot = 0; slot < list.count; ++slot) {
        const AreaDef &d = list.defs[slot];
        // With textId 0, the table's UTF-8 text is used untranslated; "Cuvorá Tag" keeps its
        // accent through fromUtf8.
        const QString text = d.textId ? LangText(d.textId, d.text) : QString::fromUtf8(d.text);
        TSearchArea &a = areas[slot];
        // The searched column comes from SearchColumn for every slot, whatever the alias rule.
        a.Column = SearchColumn(mode, slot);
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
            // Caption stays empty here, which is what makes FormShow list the alias instead.
            a.Alias = text;
            break;
        }
    }
    return areas;
}

// --- The dialog -------------------------------------------------------------------------------

TSuchen_Dlg::TSuchen_Dlg(QWidget *parent, TDaMo *daMo) : QDialog(parent), m_daMo(daMo ? daMo : DaMo)
{
    setObjectName(QStringLiteral("Suchen_Dlg"));
    setModal(true);
    // Without a data module, m_search and m_query stay null. UpdateSearchButton then keeps
    // searching disabled, and SearchBtnClick, HitCount and the cell painter all return early.
    if (m_daMo) {
        m_search = std::make_unique<TSearchQuery>(m_daMo->DbDV);
        // m_query points into the object that m_search owns, so it is valid for the dialog's whole
        // life.
        m_query = &m_search->Rows();
        m_source.setDataset(m_query);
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
    // No button is default or auto-default, so Enter reaches FormKeys instead of pressing
    // whichever button has the focus.
    for (QPushButton *b : {SearchBtn, SelectBtn, CancelBtn, HilfeBtn}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Search is enabled by UpdateSearchButton once text is typed; Select is enabled only after a
    // search with hits.
    SearchBtn->setEnabled(false);
    SelectBtn->setEnabled(false);

    ResultPanel = Make<QWidget>(this, "ResultPanel");
    lbTreffer = Make<QLabel>(ResultPanel, "lbTreffer");
    lbTreffer->setText(LangText(40753, "Suchergebnis"));
    DBSearchGrid = Make<dv::dbui::DBGrid>(ResultPanel, "DBSearchGrid");
    DBSearchGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBSearchGrid->horizontalHeader()->setStretchLastSection(true);
    DBSearchGrid->setDataSource(&m_source);
    // Both column titles are replaced after each search by SearchBtnClick.
    DBSearchGrid->setColumns(
        {{QStringLiteral("Name"), QStringLiteral("Name")}, {QStringLiteral("Hit"), QString()}});
    auto *panelLayout = new QVBoxLayout(ResultPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(lbTreffer);
    panelLayout->addWidget(DBSearchGrid, 1);
    // The panel stays hidden until the first search, which shows it and makes the dialog 220
    // pixels taller.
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
    // FormShow later makes this starting size the dialog's minimum size.
    resize(480, 200);

    connect(SearchBtn, &QPushButton::clicked, this, [this] { SearchBtnClick(); });
    connect(SelectBtn, &QPushButton::clicked, this, [this] { SelectBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HilfeBtn, &QPushButton::clicked, this, [this] { HilfeBtnClick(); });
    connect(cbSuchenText, &QComboBox::editTextChanged, this, [this] { UpdateSearchButton(); });
    // A double click on a row selects it just as the Select button does.
    connect(DBSearchGrid, &QAbstractItemView::doubleClicked, this, [this] { SelectBtnClick(); });

    // Tag codes are painted in the colour of their state, the selected row excepted.
    DBSearchGrid->onDrawColumnCell = [this](QPainter &painter, const QRect &rect, int, int column,
                                            bool selected) {
        // Only a wines search in the tag-code area paints column 1. m_searchedSlot is set before
        // the query opens, so it matches the rows shown. The handler returns false in every case,
        // including after filling the background.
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
        // Enter is reported as handled even while searching is disabled, so it then does nothing
        // at all.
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
    // Members such as m_source are destroyed before QObject deletes child widgets, so the grid is
    // detached first; otherwise it would still point at a destroyed data source.
    DBSearchGrid->setDataSource(nullptr);
}

void TSuchen_Dlg::Run(QWidget *parent, TSearchMode mode,
                      std::function<void(const TSearchHit &)> onSelect, QChar kindLetter,
                      TDaMo *daMo)
{
    // The dialog lives on the stack. Its fields must be set before exec, because FormShow reads
    // SearchMode when the dialog is first shown.
    TSuchen_Dlg dialog(parent, daMo);
    dialog.SearchMode = mode;
    dialog.KindLetter = kindLetter;
    dialog.OnSelect = std::move(onSelect);
    dialog.exec();
}

void TSuchen_Dlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The spontaneous check and m_formShown make FormShow run only on the first real show, so
    // areas and history are loaded once.
    if (!event->spontaneous() && !m_formShown) {
        m_formShown = true;
        FormShow();
    }
}

void TSuchen_Dlg::FormShow()
{
    m_areas = SearchAreasOf(SearchMode);
    // The current size, 480 by 200 from the constructor unless it has been changed, becomes the
    // minimum size.
    setMinimumSize(size());
    cbSuchBereich->clear();
    m_listedSlots.clear();
    // Skipped slots keep list items and slots in step: m_listedSlots[i] is the slot of list item
    // i. For grapes, items 0 to 3 map to slots 0 to 3.
    for (int slot = 0; slot < SearchAreaCount; ++slot) {
        const TSearchArea &a = m_areas[slot];
        if (a.Alias.isEmpty())
            continue;
        cbSuchBereich->addItem(a.Caption.isEmpty() ? a.Alias : a.Caption);
        m_listedSlots << slot;
    }
    setWindowTitle(FormatText(LangText(40750, "Suche nach %s"), WindowWord(SearchMode)));
    // With nothing listed the index is -1, and SearchBtnClick then returns at once.
    cbSuchBereich->setCurrentIndex(cbSuchBereich->count() > 0 ? 0 : -1);

    QStringList history;
    // A failing registry read leaves the history empty; it is only logged.
    try {
        history = SplitCommaText(RegString(false, QStringLiteral("View"), HistoryValueName()));
    } catch (const std::exception &e) {
        qCWarning(lcSearch) << "search history not read:" << e.what();
    }
    cbSuchenText->clear();
    cbSuchenText->addItems(history.mid(0, HistoryLimit));
    // The history items fill the drop-down, but the edit field starts empty.
    cbSuchenText->setEditText(QString());
    cbSuchenText->setFocus();
    UpdateSearchButton();
}

QString TSuchen_Dlg::HistoryValueName() const
{
    // There is one registry value per mode, named after the mode's number.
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
    // These guards repeat the button's conditions for direct calls and also cover an empty area
    // list.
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
        // When Prepare declines, the function returns before the grid, label or history change, so
        // the previous results stay on screen.
        if (!m_search->Prepare(request))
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
    // In the wines name area the second column is titled "Bezeichnung", not a second "Name".
    columns[1].title = HitColumnTitle(SearchMode, m_areas[request.Slot].Alias);
    DBSearchGrid->setColumns(columns);
    // The dialog grows only when the panel is first shown; later searches keep the user's size.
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

    // Only texts that found hits enter the history, at the top. A repeated text is inserted again,
    // and items past HistoryLimit are removed from the end.
    if (hits > 0) {
        cbSuchenText->insertItem(0, text);
        while (cbSuchenText->count() > HistoryLimit)
            cbSuchenText->removeItem(HistoryLimit);
        // The edit text is set again after the insert so the searched text stays in the field.
        cbSuchenText->setEditText(text);
    }
}

int TSuchen_Dlg::HitCount() const
{
    // A query that was never opened, or was closed after an error, counts as having no hits.
    return m_query && m_query->isActive() ? m_query->recordCount() : 0;
}

TSearchHit TSuchen_Dlg::HitAt(int row) const
{
    if (row < 0 || row >= HitCount())
        return {};
    // Name and ID are read through peek for the given row.
    dv::db::Dataset::RowPeek peek(*m_query, row);
    return {m_query->field(QStringLiteral("Name"))->asString(),
            m_query->field(QStringLiteral("ID"))->asInteger()};
}

void TSuchen_Dlg::SelectBtnClick()
{
    // recNo counts rows from 1, so a value below 1 means there is no current row; recNo 3 maps to
    // row 2.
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
        // The history is written trimmed by HistoryValue; a failing write is only logged.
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
    // done is reached through accept and reject alike, which covers Cancel, Esc and closing the
    // window, so the history is saved on every close.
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
    // Traced: with a room of 600 the width is clamped to between 200 and 400, so a content width
    // of 150 becomes 200 and 500 becomes 400. Below a room of 240 both bounds are 80; a room of
    // 120 gives 80.
    DBSearchGrid->setColumnWidth(
        0, std::clamp(names, std::max(room / 3, 80), std::max(room * 2 / 3, 80)));
}

void TSuchen_Dlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Each resize fits the columns again to the new viewport width.
    FitColumns();
}

void OpenAddressSearch(TAdress_Dlg &dialog, const QString &kindLetter, TDaMo *daMo)
{
    // An empty kind letter becomes 'E'; otherwise only the first character is used.
    const QChar kind = kindLetter.isEmpty() ? QLatin1Char('E') : kindLetter.front();
    TSuchen_Dlg::Run(
        &dialog, SearchAddresses,
        [&dialog](const TSearchHit &hit) {
            // The hit is matched by record ID because short names may repeat. Only when no record
            // node has that ID does the dialog fall back to SelectByName.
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
