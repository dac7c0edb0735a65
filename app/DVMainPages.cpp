// The record pages and information sheets of the main window, and their data connections.
#include "app/DVMain.h"

#include "app/DVLabelPicture.h"
#include "app/DVRecordControls.h"

#include "core/Mnemonic.h"
#include "core/TextCut.h"
#include "data/DVDBUnit.h"
#include "platform/db/Table.h"
#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBGrid.h"
#include "platform/dbui/DBPanelList.h"

#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace dv::dbui;

namespace
{

// The property of a data-aware control that holds the label beside it.
constexpr const char *kCaptionLabel = "dvCaptionLabel";

// Builds one page as a grid of rows: a label and its controls.
class PageBuilder
{
public:
    // Each bound control is appended to the window's list `m_links` together with the name of its
    // data source. BindDataControls later resolves those names to sources, so the builder only
    // records them. The list is held by reference and belongs to the window.
    PageBuilder(QWidget *page, QList<QPair<DataLink *, QString>> &links)
        : m_page(page), m_grid(new QGridLayout(page)), m_links(links)
    {
        // Column 1 takes all extra width, so the labels in column 0 keep their natural width and
        // the controls grow.
        m_grid->setColumnStretch(1, 1);
    }

    // Every widget is made as a child of the page and carries the given object name. These are the
    // same names as the `m_ui` members used later in this file, such as DBGKellerbuch and
    // lbSpeisenKapitel.
    template <typename T> T *make(const char *name)
    {
        auto *w = new T(m_page);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }
    QLabel *label(const char *name, const char *text = "")
    {
        auto *l = make<QLabel>(name);
        l->setText(QString::fromUtf8(text));
        return l;
    }
    // `T` must be a data-aware control that has `setDataField` and derives from DataLink, since it
    // is stored as a `DataLink*`. The control gets no data source here. BindDataControls looks up
    // the source name, `"DWein"` unless given, and a name missing from its table yields a null
    // source.
    template <typename T>
    T *bound(const char *name, const char *field, const char *source = "DWein")
    {
        auto *w = make<T>(name);
        w->setDataField(QString::fromLatin1(field));
        m_links.append({w, QString::fromLatin1(source)});
        return w;
    }
    QToolButton *button(const char *name, const char *text)
    {
        auto *b = make<QToolButton>(name);
        b->setText(QString::fromUtf8(text));
        return b;
    }
    // A speed button of a record page (beside a field, a stepper): the mouse and its menu key
    // reach it, Tab passes it by and goes on from field to field.
    QToolButton *speedButton(const char *name, const char *text)
    {
        QToolButton *b = button(name, text);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    }
    // A row: the label in column 0, the widgets side by side in column 1.
    void row(QWidget *label, std::initializer_list<QWidget *> widgets)
    {
        // The label names the row's fields to the user (NameFieldsByCaptions).
        if (label)
            for (QWidget *w : widgets)
                if (dynamic_cast<DataLink *>(w))
                    w->setProperty(kCaptionLabel, QVariant::fromValue<QObject *>(label));
        // `rowCount()` grows with each row placed, so each call puts its row below all rows added
        // before it.
        const int r = m_grid->rowCount();
        if (label)
            m_grid->addWidget(label, r, 0);
        auto *box = new QHBoxLayout;
        box->setSpacing(2);
        for (QWidget *w : widgets)
            box->addWidget(w, qobject_cast<QToolButton *>(w) ? 0 : 1);
        m_grid->addLayout(box, r, 1);
    }
    // The widget spans both columns. A nonzero stretch gives its row a share of the page's spare
    // height in proportion to the stretch value.
    void full(QWidget *w, int stretch = 0)
    {
        const int r = m_grid->rowCount();
        m_grid->addWidget(w, r, 0, 1, 2);
        if (stretch)
            m_grid->setRowStretch(r, stretch);
    }
    // The stretch goes on the row one past the last one used, an empty row that absorbs leftover
    // height so that the rows above stay packed at the top. A `row()` or `full()` call made after
    // it would land in that stretching row, so it is called last.
    void stretch() { m_grid->setRowStretch(m_grid->rowCount(), 1); }
    void verticalSpacing(int pixels) { m_grid->setVerticalSpacing(pixels); }
    // The row added last takes the page's free height.
    void stretchLastRow() { m_grid->setRowStretch(m_grid->rowCount() - 1, 1); }
    QWidget *page() const { return m_page; }

private:
    // The page the builder fills. The builder holds it only while a Build method runs.
    QWidget *m_page;
    QGridLayout *m_grid;
    // The window's list of links, held by reference. It must outlive the builder, which is a local
    // in each Build method.
    QList<QPair<DataLink *, QString>> &m_links;
};

// The page is made without a parent, and the PageBuilder's grid layout is installed on it.
QWidget *newPage(const char *name)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

// A read-only memo of a legend with a fixed number of lines: it reads like text on the page,
// each line whole, as wide as its longest line and as high as its lines.
QPlainTextEdit *fixedMemo(PageBuilder &b, const char *name, int lines, const QStringList &text = {})
{
    // The memo's base colour is set to the window colour and it has no frame, margins or scroll
    // bars, so its lines read like labels.
    auto *m = b.make<QPlainTextEdit>(name);
    m->setReadOnly(true);
    m->setFrameShape(QFrame::NoFrame);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->document()->setDocumentMargin(0);
    QPalette pal = m->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    m->setPalette(pal);
    // Missing lines are padded with empty strings so that the memo always holds `lines` lines. For
    // example, Memo13 is made with 4 lines and no text, so it gets three newlines.
    QStringList content = text;
    while (content.size() < lines)
        content << QString();
    m->setPlainText(content.join(QLatin1Char('\n')));
    // The height is the line spacing times the line count plus 2. At a spacing of 16, five lines
    // give 82 pixels.
    m->setFixedHeight(m->fontMetrics().lineSpacing() * lines + 2);
    m->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return m;
}

// A legend memo keeps the width of its longest line (its lines are set after it is made).
void FitLegendWidth(QPlainTextEdit *memo)
{
    // The width of each line is measured in the memo's own font.
    int widest = 0;
    for (const QString &line : memo->toPlainText().split(QLatin1Char('\n')))
        widest = std::max(widest, memo->fontMetrics().horizontalAdvance(line));
    // The widest line plus 12 pixels. For example, lines of 60, 74 and 70 pixels give a fixed
    // width of 86.
    memo->setFixedWidth(widest + 12);
}

// The up/down pair beside a number field: buttons "<name>_Up" and "<name>_Down".
QWidget *upDown(PageBuilder &b, const char *name)
{
    // The container carries the given name. Both buttons are speed buttons, so Tab skips them.
    auto *box = b.make<QWidget>(name);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QByteArray base(name);
    column->addWidget(b.speedButton((base + "_Up").constData(), "▴"));
    column->addWidget(b.speedButton((base + "_Down").constData(), "▾"));
    return box;
}

// A 16×12 framed box. `autoFillBackground` makes it paint its palette's window colour, so a colour
// set on its palette fills it.
QFrame *shape(PageBuilder &b, const char *name)
{
    auto *f = b.make<QFrame>(name);
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    f->setFixedSize(16, 12);
    return f;
}

// The height of one cellar-book entry: a line of text and the entry's picture.
int CellarBookRowHeight(const QFont &font)
{
    // The room is at least 16 pixels for the 16×16 picture, plus 6. A font height of 13 gives 22
    // pixels, and a font height of 20 gives 26.
    return std::max(QFontMetrics(font).height(), 16) + 6;
}

// One row of the cellar book, the heading or an entry: the picture, then date, quantity and
// stock in columns of fixed width, then occasion and note sharing the rest. Labels are made
// with the given names ("" leaves the picture's room empty).
void LayOutCellarBookRow(QFrame *row, std::initializer_list<const char *> names)
{
    const QFontMetrics fm(row->font());
    // The date column is as wide as a sample date of the form "00.00.0000" plus 16 pixels.
    const int date = fm.horizontalAdvance(QStringLiteral("00.00.0000")) + 16;
    // Quantity and stock share one width: the widest of their two captions and a four-digit
    // negative number, plus 16 pixels. That width fits both the heading and the entries.
    const int number = std::max({fm.horizontalAdvance(QStringLiteral("Bestand:")),
                                 fm.horizontalAdvance(QStringLiteral("Menge:")),
                                 fm.horizontalAdvance(QStringLiteral("-0000"))}) +
                       16;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(6);
    int column = 0;
    // The labels are added in the order of `names`, and CellarBookCell depends on this. The
    // layout's item index is the CellarBookColumn value, so nothing else may be added to this
    // layout.
    for (const char *name : names) {
        auto *l = new QLabel(row);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        // `column++` switches on the old index. After the increment, `column > 4` holds for
        // indexes 4 and 5 only. So with six names, occasion and note get stretch 1 and share the
        // free width, while indexes 0 to 3 keep their fixed widths.
        switch (column++) {
        case 0:
            l->setFixedSize(16, 16); // the same room with and without a picture
            break;
        case 1:
            l->setFixedWidth(date);
            break;
        case 2:
        case 3:
            l->setFixedWidth(number);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            break;
        default:
            l->setMinimumWidth(0);
            // An Ignored horizontal policy means a long occasion or note never widens the row. The
            // text is cut to the room the layout gives.
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            break;
        }
        layout->addWidget(l, column > 4 ? 1 : 0);
    }
}

} // namespace

// The label is the layout item at the column's index. The result is null when the row has no
// layout, when the index is past the last item, or when that item is not a QLabel.
QLabel *CellarBookCell(const QFrame &row, CellarBookColumn column)
{
    const QLayoutItem *item = row.layout() ? row.layout()->itemAt(int(column)) : nullptr;
    return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
}

// Each Build method appends its page to PageControl, so the pages come in the order of these
// calls. Record pages pass `true` and information sheets pass `false`.
void TMainForm::BuildPages()
{
    // --- Record pages --------------------------------------------------------------------
    BuildMasterPage();
    BuildStoragePage();
    BuildRatingPage();
    BuildNotesPage();
    BuildCellarBookPage();
    BuildDishPage();

    // --- Information sheets (no tabs) ----------------------------------------------------
    BuildDetailsSheet();
    BuildAddressSheet();
    BuildDishRulesSheet();
    BuildFlagsSheet();
    // With a null heading, the page is only an empty stretching row.
    BuildHeadingSheet("TSKatalog", nullptr);
    BuildCountrySheet();
    BuildVintageSheet();
    BuildHeadingSheet("TSFlaschen", "lbZusatzFlaschen");
    BuildHeadingSheet("TSLeer", "lbNoSortInfo");
    BuildStatisticsSheet();
    BuildStockFiguresSheet();
    BuildConsumptionSheet();
}

// An information sheet that shows only its heading (none without one).
void TMainForm::BuildHeadingSheet(const char *name, const char *heading)
{
    PageBuilder b(newPage(name), m_links);
    if (heading)
        b.full(b.label(heading));
    b.stretch();
    PageControl->addPage(b.page(), false);
}

// The master data of the wine: name, origin, grapes, producer, label picture.
void TMainForm::BuildMasterPage()
{
    PageBuilder b(newPage("TSStamm"), m_links);
    // The name field's row also holds a small 8×8 box, named shDBName, that starts hidden and
    // whose tooltip tells how to switch the field guard off by double-click.
    auto *name = b.bound<DBEdit>("DBName", "W_Name");
    auto *guard = b.make<QFrame>("shDBName");
    guard->setFrameShape(QFrame::Box);
    guard->setFixedSize(8, 8);
    guard->setToolTip(QStringLiteral("Feldschutz: deaktivieren Sie mit \"doppelclick\""));
    guard->hide();
    b.row(b.label("LName"), {name, guard, b.speedButton("SBWeinTyp", "")});
    b.row(b.label("LJahrgang"), {b.bound<DBComboBox>("DBJahrgang", "W_Jahrgang")});
    // The key and list fields are set here, and the list sources of these lookups are set in
    // BindDataControls.
    auto *country = b.bound<DBLookupComboBox>("DBLCLand", "W_LandID");
    country->setKeyField(QStringLiteral("L_LandID"));
    country->setListField(QStringLiteral("L_Name"));
    b.row(b.label("LLand"), {country});
    auto *region = b.bound<DBLookupComboBox>("DBLCGebiet", "W_GebietID");
    region->setKeyField(QStringLiteral("G_GebietID"));
    region->setListField(QStringLiteral("G_Name"));
    b.row(b.label("LGebiet"), {region});
    b.row(b.label("LLage"), {b.bound<DBComboBox>("DBCBLage", "W_Lage_Txt")});
    auto *quality = b.bound<DBLookupComboBox>("DBLCQualitaet", "W_Klass");
    quality->setKeyField(QStringLiteral("Q_ID"));
    quality->setListField(QStringLiteral("Q_Name"));
    b.row(b.label("LQualitaet"), {quality});
    b.row(b.label("LPraedikat"), {b.bound<DBComboBox>("DBCBPraedikat", "W_Praedikat")});
    auto *grape = b.bound<DBLookupComboBox>("DBLCBRebsorte", "W_RebID");
    grape->setKeyField(QStringLiteral("S_SortenID"));
    grape->setListField(QStringLiteral("S_Name"));
    b.row(b.label("LRebsorte"), {grape, b.speedButton("Rebsorte_SBtn", "...")});
    // This row has no caption, so no caption label is stored on the control and
    // NameFieldsByCaptions leaves the field's name as it is.
    b.row(nullptr, {b.bound<DBComboBox>("DBCBRebsorten", "W_Rebsorten")});
    auto *producer = b.bound<DBLookupComboBox>("DBLCErzeuger", "W_Erzeuger");
    producer->setKeyField(QStringLiteral("W_AdressID"));
    producer->setListField(QStringLiteral("Z_Name2"));
    b.row(b.label("LErzeuger"), {producer, b.speedButton("Erzeuger_SBtn", "...")});
    auto *kind = b.bound<DBLookupComboBox>("DBLCArt", "W_Art_ID");
    kind->setKeyField(QStringLiteral("A_ArtenID"));
    kind->setListField(QStringLiteral("A_Name"));
    b.row(b.label("LWeinart"), {kind, b.speedButton("Weinarten_SBtn", "...")});
    auto *remark = b.bound<DBMemo>("DBMemo5", "W_Bem_Stamm");
    remark->setMaximumHeight(48);
    b.row(b.label("LBem1"), {remark});
    // The picture, the small image, the placeholder and the hidden button share one row.
    // Everything but the button takes stretch 1.
    auto *picture = b.make<TLabelImage>("IEtikett");
    auto *small = b.make<QLabel>("IEtikettx");
    small->setFixedSize(24, 24);
    auto *placeholder = b.make<QLabel>("ILeerRebe");
    placeholder->setToolTip(QStringLiteral("Ein neues Etikett importieren..."));
    // Where the label will stand, the room shows what a double-click does.
    placeholder->setFrameShape(QFrame::StyledPanel);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setText(placeholder->toolTip());
    placeholder->setForegroundRole(QPalette::PlaceholderText);
    placeholder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    placeholder->setMinimumSize(160, 110);
    auto *labelButton = b.speedButton("Etiketten_Btn", "...");
    labelButton->hide();
    b.row(b.label("LEtikett"), {picture, small, placeholder, labelButton});
    // The label picture takes the page's free height.
    b.stretchLastRow();
    auto *guide = b.label("LTamskLex", "Tamskell");
    b.row(nullptr, {b.speedButton("Tamskell_Btn", "Tamskell"), guide,
                    b.speedButton("Zitate_Btn", "Zitate"), b.speedButton("Cuvora_Btn", "Cuvorá")});
    PageControl->addPage(b.page(), true);
}

// Stock and storage: place, merchant, prices, drinking window, bottle.
void TMainForm::BuildStoragePage()
{
    PageBuilder b(newPage("TSLager"), m_links);
    // `row()` stores the LBestand label on every data-aware widget in the row. So both W_Bestand
    // and the checkbox's W_Verstecken field are named by that one caption in NameFieldsByCaptions.
    b.row(b.label("LBestand"),
          {b.bound<DBEdit>("DBBestand", "W_Bestand"), b.speedButton("SPBestandUP", "▲"),
           b.speedButton("SPBestandDOWN", "▼"),
           b.bound<DBCheckBox>("CBGetrunken", "W_Verstecken")});
    // A DBText only shows the wine's ID and gives no way to edit it.
    b.row(b.label("LLagernr"), {b.bound<DBText>("DBLagerNr", "W_WeinID")});
    b.row(b.label("LLagerplatz"), {b.bound<DBComboBox>("DBCBLagerplatz", "W_LagerPlatz")});
    auto *merchant = b.bound<DBLookupComboBox>("DBLHaendler", "W_Haendler");
    merchant->setKeyField(QStringLiteral("W_AdressID"));
    merchant->setListField(QStringLiteral("Z_Name2"));
    b.row(b.label("LHaendler"), {merchant, b.speedButton("Haendler_Btn", "...")});
    b.row(b.label("LBestellNR"), {b.bound<DBEdit>("DBBestellNr", "W_Bestell_Nr")});
    b.row(b.label("LKaufpreis"),
          {b.bound<DBEdit>("DBPreis_Kauf", "W_Preis_Kauf"), b.speedButton("Preis_KaufBtn", "€")});
    // The € button beside the current value is made but starts hidden.
    auto *valueButton = b.speedButton("Preis_WertBtn", "€");
    valueButton->hide();
    b.row(b.label("LZeitwert"), {b.bound<DBEdit>("DBPreis_Zeit", "W_Preis_Zeit"), valueButton});
    b.row(b.label("LMinbestand"),
          {b.bound<DBEdit>("DBBestand_Min", "W_Bestand_Min"), upDown(b, "UpDBestand_Min")});
    b.row(b.label("LTrink_von"), {b.bound<DBComboBox>("DBTrinkVon", "W_TrinkVon")});
    b.row(b.label("LTrink_bis"), {b.bound<DBComboBox>("DBTrinkBis", "W_TrinkBis")});
    b.row(b.label("LTrink_ideal"), {b.bound<DBComboBox>("DBTrinkIdeal", "W_TrinkIdeal")});
    b.row(b.label("LDekant"),
          {b.bound<DBEdit>("DBDekant", "W_DekantZeit"), upDown(b, "UpDDekant")});
    auto *bottle = b.bound<DBComboBox>("DBFlasche", "W_Flasche");
    // A non-editable combo box allows only values from its list.
    bottle->setEditable(false);
    b.row(b.label("LFlaschentyp"), {bottle});
    b.row(b.label("LTrinkttemp"),
          {b.bound<DBEdit>("DBTrinkTemp", "W_TrinkTemp"), b.speedButton("TempBtn", "...")});
    b.row(b.label("LLagerIn"), {b.bound<DBText>("DBDatum_E", "W_Datum_E")});
    // A checkbox without a row caption keeps its field's own name.
    b.row(nullptr, {b.bound<DBCheckBox>("CBSubskript", "W_Subskript")});
    b.row(b.label("LErfasst"), {b.bound<DBText>("DBDatum_A", "W_Datum_A")});
    b.row(b.label("LBearbeitet"), {b.bound<DBText>("DBDatum_G", "W_Datum_G")});
    b.row(b.label("LBem2"), {b.bound<DBEdit>("DBBem_Lager", "W_Bem_Lager")});
    b.stretch();
    PageControl->addPage(b.page(), true);
}

// Ratings and analysis values.
void TMainForm::BuildRatingPage()
{
    PageBuilder b(newPage("TSBewertung"), m_links);
    b.row(b.label("label1340"),
          {b.bound<DBText>("DBPunkte_DLG", "W_Punkte_DLG"), b.speedButton("PunkteDLG_Btn", "...")});
    b.row(b.label("L20Punkte"),
          {b.bound<DBText>("DBPunkte_20", "W_Punkte_20"), b.speedButton("Punkte20_Btn", "...")});
    b.row(b.label("L100Punkte"), {b.bound<DBEdit>("DBPunkte_100", "W_Punkte_100")});
    // The loop builds three rows. For example, i = 2 gives the label lbPunkte_U2, the combo
    // DBPunkte_U2 and the field W_Punkte_U2. The byte arrays live through the calls, and `bound`
    // copies the names at once.
    for (int i = 1; i <= 3; ++i) {
        const QByteArray label = "lbPunkte_U" + QByteArray::number(i);
        const QByteArray combo = "DBPunkte_U" + QByteArray::number(i);
        const QByteArray field = "W_Punkte_U" + QByteArray::number(i);
        b.row(b.label(label.constData()),
              {b.bound<DBComboBox>(combo.constData(), field.constData())});
    }
    b.row(b.label("LTamskKnz"), {b.bound<DBEdit>("DBTamskellKnz", "W_TamskellKnz")});
    b.row(b.label("LAPNr"), {b.bound<DBEdit>("DBAPNr", "W_AP_Nr")});
    b.row(b.label("LGlas"), {b.bound<DBEdit>("DBGlas", "W_Glas")});
    b.row(b.label("LAlkohol_P"), {b.bound<DBEdit>("DBAlkohol", "W_Alkohol")});
    b.row(b.label("LAlkohol_L"), {b.bound<DBEdit>("DBAlkohol_G", "W_Alkohol_G")});
    b.row(b.label("LSaeure"), {b.bound<DBEdit>("DBSaeure", "W_Saeure")});
    b.row(b.label("LZucker"), {b.bound<DBEdit>("DBZucker", "W_Zucker")});
    b.row(b.label("LMostwaage"), {b.bound<DBEdit>("DBOechsle", "W_Oechsle")});
    b.row(b.label("LGeschmack"), {b.bound<DBComboBox>("DBCBGeschmack", "W_Geschmack")});
    b.row(b.label("LBem3"), {b.bound<DBMemo>("DBMemo3", "W_Bem_Bewert")});
    PageControl->addPage(b.page(), true);
}

// The notes and the wine's web address.
void TMainForm::BuildNotesPage()
{
    PageBuilder b(newPage("TSNotizen"), m_links);
    // The notes end 10 pixels above the address field.
    b.verticalSpacing(10);
    // Stretch 1 lets the notes take all the page's free height.
    b.full(b.bound<DBMemo>("DBMemo1", "W_Bem_Notizen"), 1);
    b.row(nullptr, {b.bound<DBEdit>("DBURL", "W_URL"), b.speedButton("URLButton", "www")});
    PageControl->addPage(b.page(), true);
}

// The cellar book: one panel per entry and the movement buttons.
void TMainForm::BuildCellarBookPage()
{
    PageBuilder b(newPage("TSKeller"), m_links);
    auto *list = b.make<DBPanelList>("DBGKellerbuch");
    // The heading and every panel are laid out alike, so that the captions stand over
    // their columns; each entry takes one line, and the list shows as many as fit.
    auto *heading = new QFrame;
    // The empty first name leaves the 16-pixel picture room blank in the heading. This keeps the
    // captions over the same columns as the entries.
    LayOutCellarBookRow(heading, {"", "LKDatum", "LMenge", "LKBestand", "LAnlass", "LNotiz"});
    // Only the date caption gets a text here.
    CellarBookCell(*heading, CellarBookColumn::Date)->setText(QStringLiteral("Datum"));
    list->setHeader(heading);
    // Every panel the list creates gets the same six columns as the heading. The panel index is
    // not used.
    list->setOnCreatePanel([](QFrame &panel, int) {
        LayOutCellarBookRow(&panel, {"iKellerIcon", "lbKDatum", "lbKAnzahl", "lbKBestand",
                                     "lbKAnlass", "lbKNotiz"});
    });
    // The panels and the heading take their height from the list's font, so the heading lines up
    // with one entry.
    list->setPanelHeight(CellarBookRowHeight(list->font()));
    heading->setFixedHeight(list->panelHeight());
    // The panel index is not used. Each label takes the display text of the TKeller field as it
    // stands when the panel is painted. Without a data module, or when a label or field is
    // missing, the label keeps its previous text.
    list->onPaintPanel = [this](QFrame &panel, int) {
        TDaMo *dm = DataModule();
        if (!dm)
            return;
        auto text = [&](CellarBookColumn column, const char *field) {
            if (QLabel *l = CellarBookCell(panel, column))
                if (dv::db::Field *f = dm->TKeller.findField(QString::fromLatin1(field)))
                    l->setText(f->displayText());
        };
        text(CellarBookColumn::Date, "K_Datum");
        text(CellarBookColumn::Quantity, "K_Anzahl");
        text(CellarBookColumn::Stock, "K_Bestand");
        text(CellarBookColumn::Occasion, "K_Anlass");
        text(CellarBookColumn::Note, "K_Bemerkung");
    };
    b.full(list, 1);
    // The cover lies over the list's scroll bar while every entry is in view.
    auto *cover = new QFrame(list);
    cover->setObjectName(QStringLiteral("PAbdeck"));
    cover->setAutoFillBackground(true);
    cover->hide();
    // Placing the cover is put off to the next pass of the event loop, so it runs after the list
    // has dealt with the change in its rows.
    connect(list, &DBPanelList::rowCountChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { PlaceCellarBookCover(m_ui); }); });
    // These three widgets are children of the page but are never put in the grid, and they start
    // hidden.
    b.make<QFrame>("Panel4")->hide();
    b.make<QLabel>("IEinIcon")->hide();
    b.make<QLabel>("IAusIcon")->hide();
    QToolButton *const movements[] = {
        b.button("SBEinlagern", "Einlagern"), b.button("SBEntnehmen", "Entnehmen"),
        b.button("SBBearbeiten", "Bearbeiten"), b.button("SBLoeschen", "Löschen")};
    b.row(b.label("LKEintraege"), {movements[0], movements[1], movements[2], movements[3]});
    // At the start only Einlagern can be used. Taking out, editing and deleting begin disabled.
    for (QToolButton *button : {movements[1], movements[2], movements[3]})
        button->setEnabled(false);
    PageControl->addPage(b.page(), true);
}

// The menu and the dishes the wine goes with.
void TMainForm::BuildDishPage()
{
    PageBuilder b(newPage("TSSpeise"), m_links);
    b.row(b.label("LMenue"), {b.bound<DBComboBox>("DBCBoxMenue", "W_Menue_Txt")});
    auto *dishes = b.bound<DBRadioGroup>("DBSpeisenMenu", "W_Menue");
    QStringList items, values;
    // There are 17 choices with empty captions, and each stores a two-digit value. For example, i
    // = 3 gives "03" and i = 17 gives "17". In two columns they fill 9 and 8 rows.
    for (int i = 1; i <= 17; ++i) {
        items << QString();
        values << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    dishes->setColumns(2);
    dishes->setItems(items);
    dishes->setValues(values);
    // FillDishRules later sets the picture and tooltip of this label.
    auto *rules = b.make<QLabel>("ISpeisen");
    rules->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rules->setCursor(Qt::PointingHandCursor);
    b.row(b.label("LSpeise"), {dishes, rules});
    b.row(b.label("LBem4"), {b.bound<DBMemo>("DBMemo2", "W_Bem_Speise")});
    PageControl->addPage(b.page(), true);
}

// The generic detail sheet of the sort views.
void TMainForm::BuildDetailsSheet()
{
    PageBuilder b(newPage("TSDetails"), m_links);
    b.full(b.label("lbInfos"));
    // These controls are made without `bound`, so they are not in `m_links` and BindDataControls
    // does not give them a source.
    b.full(b.make<DBText>("DBTextDetail"));
    b.full(b.make<DBMemo>("DBMemoDetail"), 1);
    auto *detail = b.make<DBGrid>("DBGW_Detail");
    // Its one column, titled with the sheet's caption, spans the grid.
    detail->horizontalHeader()->setStretchLastSection(true);
    b.full(detail, 1);
    PageControl->addPage(b.page(), false);
}

// The address of the producer or merchant of the group.
void TMainForm::BuildAddressSheet()
{
    PageBuilder b(newPage("TSAdress"), m_links);
    b.full(b.label("lbZusatzAdress"));
    // Each entry gives the caption label, the control name and the field, all read from DAdressen.
    // NameFieldsByCaptions handles only DWein, so these captions never rename fields.
    const char *rows[][3] = {
        {"Label30", "DBZ_Name2", "Z_Name2"},       {"Label31", "DBZ_Name1", "Z_Name1"},
        {"Label32", "DBZ_KPerson", "Z_KPerson"},   {"Label33", "DBZ_Strasse", "Z_Strasse"},
        {"Label34", "DBZ_Land", "Z_Land"},         {"Label35", "DBZ_Ort", "Z_Ort"},
        {"Label36", "DBZ_Tel", "Z_Tel"},           {"Label37", "DBZ_Fax", "Z_Fax"},
        {"Label38", "DBZ_EMail", "Z_EMail"},       {"Label39", "DBZ_WWW", "Z_WWW"},
        {"Label40", "DBZ_KDNo", "Z_KDNo"},         {"Label44", "DBZ_Zeiten", "Z_Zeiten"},
        {"Label43", "DBZ_HE_Kennz", "Z_HE_Kennz"},
    };
    for (const auto &r : rows) {
        auto *edit = b.bound<DBEdit>(r[1], r[2], "DAdressen");
        edit->setLinkReadOnly(true);
        // The comparison is on contents, not on pointers. The Label34 row also gets the postcode
        // edit beside its edit.
        if (QByteArray(r[0]) == "Label34")
            b.row(b.label(r[0]), {edit, b.bound<DBEdit>("DBZ_PLZ", "Z_PLZ", "DAdressen")});
        else
            b.row(b.label(r[0]), {edit});
    }
    b.row(b.label("Label41"), {b.bound<DBMemo>("DBZ_Bemerkung", "Z_Bemerkung", "DAdressen")});
    b.row(nullptr, {b.label("Label42"), b.label("Label11")});
    b.row(nullptr, {b.button("SBAdress2Clip", "Kopie in Zwischenablage")});
    PageControl->addPage(b.page(), false);
}

void TMainForm::BuildDishRulesSheet()
{
    // Which wine goes with which dish: the chapters of the system texts, each with its
    // text and picture, chosen in the list on the left.
    PageBuilder b(newPage("TSRegeln"), m_links);
    b.full(b.label("Label28"));
    auto *body = b.make<QWidget>("PanelRegeln");
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    auto *chapters = new QListWidget(body);
    chapters->setObjectName(QStringLiteral("lbSpeisenKapitel"));
    chapters->setMaximumWidth(260);
    row->addWidget(chapters);
    auto *chapter = new QVBoxLayout;
    auto *picture = new QLabel(body);
    picture->setObjectName(QStringLiteral("ISpeisenKapitel"));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    chapter->addWidget(picture);
    auto *text = new QPlainTextEdit(body);
    text->setObjectName(QStringLiteral("MemoSpeisenKapitel"));
    text->setReadOnly(true);
    chapter->addWidget(text, 1);
    row->addLayout(chapter, 1);
    // When the list is cleared, the current row becomes -1 and `item(-1)` is null. This empties
    // both the text and the picture. The two data roles hold the text and the picture stored by
    // FillDishRules.
    connect(chapters, &QListWidget::currentRowChanged, this, [chapters, picture, text](int r) {
        const QListWidgetItem *item = chapters->item(r);
        text->setPlainText(item ? item->data(Qt::UserRole).toString() : QString());
        picture->setPixmap(item ? item->data(Qt::UserRole + 1).value<QPixmap>() : QPixmap());
    });
    b.full(body, 1);
    PageControl->addPage(b.page(), false);
}

// The flags of the countries.
void TMainForm::BuildFlagsSheet()
{
    PageBuilder b(newPage("TSFlaggen"), m_links);
    // The flag image is bound to the country source. The grid below it gets its source and column
    // in BindDataControls.
    b.full(b.bound<DBImage>("IFlagge", "L_GFlagge", "DLand"));
    b.full(b.make<DBGrid>("DBGW_Land"), 1);
    PageControl->addPage(b.page(), false);
}

// The country of the group: name, description and map.
void TMainForm::BuildCountrySheet()
{
    PageBuilder b(newPage("TSLand"), m_links);
    b.full(b.label("Label20"));
    b.row(b.label("Label15"), {b.bound<DBText>("DBL_Name", "L_Name", "DLand")});
    b.row(b.label("Label9"), {b.bound<DBMemo>("DBL_Memo", "L_Memo", "DLand")});
    b.full(b.bound<DBImage>("DBL_GLand", "L_GLand", "DLand"), 1);
    PageControl->addPage(b.page(), false);
}

// The vintage chart with its legend.
void TMainForm::BuildVintageSheet()
{
    PageBuilder b(newPage("TSJahrgang"), m_links);
    b.row(b.label("lbZusatzJahrgang"), {b.make<QComboBox>("cbJahrFilter")});
    auto *grid = b.make<DBGrid>("DBGridJahre");
    // The vintage grid shows no scroll bars in either direction.
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    b.full(grid, 1);
    // The vintage note is shown read-only and is capped at 60 pixels in height.
    auto *memo = b.bound<DBMemo>("DBMemo4", "J_Memo", "DJahrTab");
    memo->setLinkReadOnly(true);
    memo->setMaximumHeight(60);
    b.full(memo);
    b.row(b.label("Label1"), {b.label("Label2")});
    // The legend: the rating bands beside their names, and each maturity colour beside
    // its text, line by line.
    auto *legend = b.make<QWidget>("PanelJahrLegende");
    auto *row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    auto *bands = fixedMemo(b, "Memo9", 4,
                            {QStringLiteral("96 - 100"), QStringLiteral("90 - 95"),
                             QStringLiteral("80 - 89"), QStringLiteral("70 - 79")});
    auto *bandNames = fixedMemo(b, "Memo13", 4);
    auto *maturity = fixedMemo(b, "Memo10", 5);
    auto *colours = new QWidget(legend);
    colours->setObjectName(QStringLiteral("PanelReifeFarben"));
    auto *column = new QVBoxLayout(colours);
    column->setContentsMargins(0, 1, 0, 1);
    column->setSpacing(0);
    // Each colour place is exactly one line high, so the five colours stand beside the five lines
    // of Memo10. With a line spacing of 16, the places fill 80 pixels, and the 1-pixel top and
    // bottom margins make 82. That is the memo's own height of 16×5+2.
    const int line = maturity->fontMetrics().lineSpacing();
    for (const char *name : {"Shape3", "Shape4", "Shape5", "Shape6", "Shape7"}) {
        auto *place = new QWidget(colours);
        place->setFixedHeight(line);
        auto *centre = new QHBoxLayout(place);
        centre->setContentsMargins(0, 0, 0, 0);
        // The colour box is made on the page and then moved into its place.
        QFrame *colour = shape(b, name);
        colour->setParent(place);
        centre->addWidget(colour, 0, Qt::AlignVCenter);
        column->addWidget(place);
    }
    colours->setFixedHeight(maturity->height());
    for (QWidget *w : std::initializer_list<QWidget *>{bands, bandNames})
        row->addWidget(w, 0, Qt::AlignTop);
    row->addSpacing(16);
    row->addWidget(colours, 0, Qt::AlignTop);
    row->addWidget(maturity, 0, Qt::AlignTop);
    row->addStretch(1);
    // The memos were made on the page by fixedMemo and now belong to the legend panel.
    for (QWidget *w : std::initializer_list<QWidget *>{bands, bandNames, maturity})
        w->setParent(legend);
    b.full(legend);
    PageControl->addPage(b.page(), false);
}

// The statistics chart.
void TMainForm::BuildStatisticsSheet()
{
    PageBuilder b(newPage("TSStatistik"), m_links);
    b.full(b.label("LStatistik"));
    auto *chart = b.make<QChartView>("Chart1");
    chart->setMinimumHeight(200);
    b.full(chart, 1);
    auto *count = b.make<QRadioButton>("RBAnzahl");
    // Both radio buttons are children of the page, so checking one unchecks the other. Counting
    // starts out checked.
    count->setChecked(true);
    b.row(nullptr, {count, b.make<QRadioButton>("RBProzent"),
                    b.button("SBZKopie", "Grafik in Zwischenablage")});
    auto *legend = b.make<QFrame>("PLegende");
    auto *legendRows = new QVBoxLayout(legend);
    for (const char *n : {"Label12", "Label13"}) {
        auto *l = new QLabel(legend);
        l->setObjectName(QString::fromLatin1(n));
        legendRows->addWidget(l);
    }
    // The legend panel starts hidden.
    legend->hide();
    b.full(legend);
    PageControl->addPage(b.page(), false);
}

// The stock figures and the figures of the database.
void TMainForm::BuildStockFiguresSheet()
{
    PageBuilder b(newPage("TSStatistik2"), m_links);
    b.full(b.label("lbStatistikBestand"));
    auto *first = b.make<QTableWidget>("sgStatistik1");
    first->setRowCount(9);
    first->setColumnCount(2);
    b.full(first, 1);
    b.full(b.label("lbStatistikDBs"));
    auto *second = b.make<QTableWidget>("sgStatistik2");
    second->setRowCount(10);
    second->setColumnCount(2);
    b.full(second, 1);
    // Both tables get no headers, no grid lines and no editing, and use a fixed-pitch font.
    for (QTableWidget *t : {first, second}) {
        t->horizontalHeader()->hide();
        t->verticalHeader()->hide();
        t->setShowGrid(false);
        t->setFont(QFont(QStringLiteral("Courier New")));
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    PageControl->addPage(b.page(), false);
}

// The consumption by month, year and in all.
void TMainForm::BuildConsumptionSheet()
{
    PageBuilder b(newPage("TSVerbrauch"), m_links);
    b.full(b.label("lbStatistikVerbrauch"));
    QList<QWidget *> memos;
    for (const char *n : {"MemoMonat", "MemoJahr", "MemoGesamt"}) {
        auto *m = b.make<QPlainTextEdit>(n);
        m->setReadOnly(true);
        memos << m;
    }
    // The three read-only memos stand side by side with equal stretch.
    b.row(nullptr, {memos[0], memos[1], memos[2]});
    auto *cellar = b.make<QPlainTextEdit>("MemoKeller");
    cellar->setReadOnly(true);
    b.full(cellar, 1);
    b.row(nullptr, {b.button("SBCopy2Clip", "Kopie in Zwischenablage")});
    PageControl->addPage(b.page(), false);
}

// Data connections, made at the first showing because the data module did not exist when the
// window was created.
void TMainForm::BindDataControls()
{
    // Without a data module, nothing is bound and the method returns at once.
    TDaMo *dm = DataModule();
    if (!dm)
        return;
    // A name missing from this table yields a null source through `QHash::value`.
    const QHash<QString, dv::db::DataSource *> sources = {
        {QStringLiteral("DWein"), &dm->DWein},         {QStringLiteral("DKeller"), &dm->DKeller},
        {QStringLiteral("DLand"), &dm->DLand},         {QStringLiteral("DGebiet"), &dm->DGebiet},
        {QStringLiteral("DSorten"), &dm->DSorten},     {QStringLiteral("DArten"), &dm->DArten},
        {QStringLiteral("DAdressen"), &dm->DAdressen}, {QStringLiteral("DKlass"), &dm->DKlass},
        {QStringLiteral("DJahrTab"), &dm->DJahrTab},
    };
    for (const auto &link : m_links) {
        link.first->setDataSource(sources.value(link.second));
        // A text longer than its field is stored cut, and the user is told.
        if (link.second == QLatin1String("DWein")) {
            dv::dbui::DataLink *control = link.first;
            // The field's display label is read when the text is cut, not here. So it reflects the
            // caption that NameFieldsByCaptions sets at the end of this method.
            control->onTextCut = [control](const QString &stored) {
                const dv::db::Field *f = control->field();
                TellTextCut(f ? f->displayLabel : QString(), stored);
            };
        }
    }

    // The cellar-book list, the country grid and the vintage grid were made without `bound`, so
    // they are given their sources here.
    m_ui.DBGKellerbuch->setDataSource(&dm->DKeller);
    auto *countries = m_ui.DBGW_Land;
    countries->setDataSource(&dm->DLand);
    countries->setColumns({{QStringLiteral("L_Name"), QStringLiteral("Land")}});
    m_ui.DBIFlagge->bind(&dm->DLand, QStringLiteral("L_GFlagge"));
    // These are the lists from which the lookups on the record pages choose. Producer and merchant
    // both choose from DAdressen.
    m_ui.DBLCLand->setListSource(&dm->DLand);
    m_ui.DBLCGebiet->setListSource(&dm->DGebiet);
    m_ui.DBLCBRebsorte->setListSource(&dm->DSorten);
    m_ui.DBLCArt->setListSource(&dm->DArten);
    m_ui.DBLCErzeuger->setListSource(&dm->DAdressen);
    m_ui.DBLHaendler->setListSource(&dm->DAdressen);
    m_ui.DBLCQualitaet->setListSource(&dm->DKlass);
    m_ui.DBLabel1000->bind(&dm->DWein, QStringLiteral("W_Flasche"));
    auto *vintages = m_ui.DBGridJahre;
    vintages->setDataSource(&dm->DJahrTab);
    // Each column is given as its field, its title and optionally its alignment. The year and the
    // rating are centred.
    vintages->setColumns(
        {{QStringLiteral("vorkommen"), QStringLiteral("Land - Gebiet")},
         {QStringLiteral("j_jahr"), QStringLiteral("Jahr"), Qt::AlignCenter},
         {QStringLiteral("j_bewertung"), QStringLiteral("Bewertung"), Qt::AlignCenter},
         {QStringLiteral("j_memo"), QStringLiteral("Memo")}});
    // This runs after the loop above has given every linked control its data source.
    NameFieldsByCaptions();
}

// A wine field is named to the user by the caption beside its control, in the errors of the
// table engine too ("abc" ist kein gültiger Wert für das Feld "Zeitwert"). Run again whenever
// the captions change.
void TMainForm::NameFieldsByCaptions()
{
    // Only DWein controls that have a field and a caption label stored by `row()` are renamed.
    for (const auto &[link, source] : m_links) {
        auto *control = dynamic_cast<QWidget *>(link);
        dv::db::Field *field = link->field();
        if (!control || !field || source != QLatin1String("DWein"))
            continue;
        const auto *label =
            qobject_cast<QLabel *>(control->property(kCaptionLabel).value<QObject *>());
        if (!label)
            continue;
        // For example, "&Zeitwert:" loses its mnemonic marker, becomes "Zeitwert:" and then
        // "Zeitwert". A caption that ends up empty leaves the field's label unchanged.
        QString caption = StripMnemonic(label->text()).trimmed();
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        if (!caption.trimmed().isEmpty())
            field->displayLabel = caption.trimmed();
    }
}

// The chapters of the dish rules on TSRegeln, from the system texts of the language: titles
// one per line, each with its text and picture. The picture of the first chapter leads from
// the dish page to the rules.
void TMainForm::FillDishRules()
{
    auto *chapters = m_ui.lbSpeisenKapitel;
    // The list is cleared first, so refilling it adds nothing twice. Clearing also empties the
    // chapter text and picture through the current-row handler.
    chapters->clear();
    TDaMo *dm = DataModule();
    dv::db::Table *system = dm ? &dm->TSystem : nullptr;
    // Without an active, non-empty system table, the list stays empty and the dish-page picture
    // keeps what it showed before.
    if (!system || !system->isActive() || system->isEmpty())
        return;
    const auto text = [system](const QString &name) {
        const dv::db::Field *f = system->findField(name);
        return f ? f->asString() : QString();
    };
    const auto picture = [system](const QString &name) {
        QPixmap pixmap;
        if (const dv::db::Field *f = system->findField(name); f && !f->isNull())
            pixmap.loadFromData(f->asBytes());
        return pixmap;
    };
    const QStringList titles = text(QStringLiteral("DV_Dish_Chapter")).split(QLatin1Char('\n'));
    constexpr int ChapterCount = 7;
    // At most 7 titles are read. A blank title is skipped but still uses up its number. For
    // example, if the third line is blank, the title on the fourth line gets DV_Dish4_Txt and
    // DV_Dish4_Img.
    for (int i = 0; i < ChapterCount && i < titles.size(); ++i) {
        const QString title = titles.at(i).trimmed();
        if (title.isEmpty())
            continue;
        auto *item = new QListWidgetItem(title, chapters);
        item->setData(Qt::UserRole, text(QStringLiteral("DV_Dish%1_Txt").arg(i + 1)));
        item->setData(Qt::UserRole + 1, picture(QStringLiteral("DV_Dish%1_Img").arg(i + 1)));
    }
    // Selecting the first row fires the current-row handler, which shows that chapter's text and
    // picture.
    if (chapters->count() > 0)
        chapters->setCurrentRow(0);
    auto *rules = m_ui.ISpeisen;
    // The picture always comes from chapter 1, even when its title was blank. It is scaled into
    // 48×48 keeping its proportions, and a null picture clears the label.
    const QPixmap first = picture(QStringLiteral("DV_Dish1_Img"));
    rules->setPixmap(first.isNull()
                         ? first
                         : first.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    rules->setToolTip(StripMnemonic(m_ui.Label28->text()));
}

void TMainForm::FitLegends()
{
    // Call this after the legend lines have been set, since each memo takes the width of its
    // widest line then.
    for (QPlainTextEdit *memo : {m_ui.Memo9, m_ui.Memo13, m_ui.Memo10})
        FitLegendWidth(memo);
}
