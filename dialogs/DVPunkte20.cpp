/*
 * Builds and runs the 20-point tasting card: one tab per rating page, a choice group per criterion
 * of Rating20Criteria placed on that criterion's page, a remark and a subtotal per page, and a
 * read-only total in the header. A click on an item stores that item's half points as the
 * criterion's points, and ComputeTotals sums them into the total and the clicked page's subtotal.
 * FormShow parses the Rating string into choices, remarks and last page, then replays each stored
 * choice through GroupClick. OK collects the groups' indexes, the remarks, the shown total and the
 * last page back into Rating. Captions come from the language only while a language file is in
 * use.
 */
#include "dialogs/DVPunkte20.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "dialogs/DialogParts.h"
#include "platform/shell/Services.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using dv::dialogs::ChoiceGroup;
using dv::dialogs::Make;

namespace
{

// The texts the card shows: the language's when a language file is in use, otherwise the
// card's own wording.
bool Translated()
{
    // A missing language object counts as untranslated too, so the card's own German wording
    // shows.
    return Language && !Language->Untranslated;
}
// When translated, id and languageDefault go to LangText; otherwise the design wording shows as it
// is. The two-argument form below passes one text as both.
QString Text(int id, const char *design, const char *languageDefault)
{
    return Translated() ? LangText(id, languageDefault) : QString::fromUtf8(design);
}
QString Text(int id, const char *text)
{
    return Text(id, text, text);
}
QString ItemText(const TRatingChoice &item)
{
    // The colour's blank item has no language text of its own.
    if (item.TextId == 0)
        return QString::fromUtf8(Translated() ? item.Text : item.Design);
    // Other items go through Text, with the design wording for the untranslated card and the
    // item's Text as the language's default.
    return Text(item.TextId, item.Design, item.Text);
}
// Pads the title with one blank on each side, as every group frame shows it.
QString GroupTitle(const QString &text)
{
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}
// page is 1-based: page 1 reads the MaxPoints of Rating20Pages[0] into "Punkte (max. N):".
QString PointsLabel(int page)
{
    return Text(40209, "Punkte") +
           QStringLiteral(" (max. %1):").arg(Rating20Pages[page - 1].MaxPoints);
}
QString UsageText()
{
    return Text(40346, "Der Wein spricht über Auge, Nase und Zunge drei Sinne an.") +
           QLatin1Char(' ') +
           Text(40347, "Dieses Registerblatt vermittelt eine Anleitung zur Analyse des Eindrucks "
                       "und dient als Gedächtnisstütze für die verschiedenen Weine.") +
           QLatin1Char(' ') +
           Text(40348, "Markiere für jeden Teilaspekt jeweils den Begriff, der Ihrem Eindruck "
                       "am nächsten kommt.") +
           QStringLiteral("\n\n") + Text(40349, "Entspechend erscheint dann die Punktbewertung.");
}

} // namespace

// Only builds the widgets; the stored rating is loaded later, by FormShow when the card is shown.
T_20Punkte_Dlg::T_20Punkte_Dlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("_20Punkte_Dlg"));
    setModal(true);

    auto *top = new QVBoxLayout(this);

    m_total = Make<QLineEdit>(this, "EGesamtpunkte");
    m_total->setReadOnly(true);
    m_total->setMaximumWidth(80);
    m_header = dv::dialogs::AddCardHeader(this, top, "LGesamt", m_total);

    // Tabs are added in page order, so tab index p holds page p + 1; FormShow and
    // PageControlChange rely on that.
    PageControl = Make<QTabWidget>(this, "PageControl");
    for (int page = 1; page <= Rating20PageCount; ++page)
        PageControl->addTab(BuildPage(page), QString());
    top->addWidget(PageControl, 1);

    const dv::dialogs::ButtonRow buttons = dv::dialogs::MakeButtonRow(this);
    OKBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    HilfeBtn = buttons.help;
    // Leeren goes to the left of OK, Cancel and Help; with autoDefault off it never becomes the
    // default button when focused, so Enter never empties the card.
    LeerenBtn = Make<QPushButton>(this, "LeerenBtn");
    LeerenBtn->setAutoDefault(false);
    buttons.layout->insertWidget(0, LeerenBtn);
    top->addLayout(buttons.layout);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(HilfeBtn, &QPushButton::clicked, this, [this] { HilfeBtnClick(); });
    connect(LeerenBtn, &QPushButton::clicked, this, [this] { LeerenBtnClick(); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });

    // Captions come last, because TranslateCaptions looks up group boxes by the object names
    // BuildPage gives them.
    dv::dialogs::TranslateGuarded([this] { TranslateCaptions(); });
    resize(660, 500);
}

T_20Punkte_Dlg::~T_20Punkte_Dlg() = default;

// Each group's click reports the criterion's index in Rating20Criteria, not its place on the page;
// m_groups and m_points are indexed the same way.
QWidget *T_20Punkte_Dlg::BuildPage(int page)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("TabSheet%1").arg(page));
    auto *box = new QVBoxLayout(w);
    for (int c = 0; c < Rating20CriterionCount; ++c) {
        const TRatingCriterion &criterion = Rating20Criteria[c];
        if (criterion.Page != page)
            continue;
        auto *group =
            new ChoiceGroup(w, QString::fromLatin1(criterion.Group), int(criterion.Choices.size()));
        group->onClick = [this, c](int index) { GroupClick(c, index); };
        m_groups[c] = group;
        box->addWidget(group);
    }

    const int p = page - 1;
    auto *foot = new QHBoxLayout;
    // TranslateCaptions finds this box again by the name GBBemerkung<page>; a different name here
    // makes that findChild return nullptr.
    auto *remarkGroup = Make<QGroupBox>(w, QStringLiteral("GBBemerkung%1").arg(page));
    auto *remarkBox = new QHBoxLayout(remarkGroup);
    m_remarks[p] = Make<QLineEdit>(remarkGroup, QStringLiteral("EBemerkung%1").arg(page));
    m_remarks[p]->setMaxLength(Rating20Pages[p].RemarkLength);
    // The rating string separates its fields by ";": a remark never holds one.
    m_remarks[p]->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^;]*")), m_remarks[p]));
    remarkBox->addWidget(m_remarks[p]);
    foot->addWidget(remarkGroup, 1);
    m_pointsLabels[p] = Make<QLabel>(w, QStringLiteral("LPunkte%1").arg(page));
    m_subtotals[p] = Make<QLineEdit>(w, QStringLiteral("EPunkte%1").arg(page));
    m_subtotals[p]->setReadOnly(true);
    m_subtotals[p]->setMaximumWidth(60);
    foot->addWidget(m_pointsLabels[p]);
    foot->addWidget(m_subtotals[p]);
    box->addLayout(foot);

    // Only the last page carries the usage text; the other pages fill their remaining height with
    // stretch.
    if (page == Rating20PageCount) {
        auto *usage = Make<QGroupBox>(w, "GBGebrauch");
        auto *usageBox = new QVBoxLayout(usage);
        m_usage = Make<QPlainTextEdit>(usage, "MGebrauch");
        m_usage->setReadOnly(true);
        usageBox->addWidget(m_usage);
        box->addWidget(usage, 1);
    } else {
        box->addStretch(1);
    }
    return w;
}

void T_20Punkte_Dlg::TranslateCaptions()
{
    setWindowTitle(QLatin1Char(' ') + Text(40200, "20-Punkte Bewertungskarte"));
    OKBtn->setText(Text(40010, "OK"));
    CancelBtn->setText(Text(40011, "Abbrechen"));
    HilfeBtn->setText(Text(12001, "Hilfe"));
    LeerenBtn->setText(Text(40206, "Leeren"));
    m_header.setCaptions({Text(40201, "Name/Lage"), Text(40202, "Anbaugebiet"),
                          Text(1003, "Erzeuger"), Text(1005, "Jahrgang"),
                          Text(40203, "Datum der Probe"), Text(40204, "Gesamtpunkte")});

    // Row captions for the nine-item groups, each ending in a colon.
    const QString white = Text(40207, "Weißwein") + QLatin1Char(':');
    const QString red = Text(40208, "Rotwein") + QLatin1Char(':');
    for (int c = 0; c < Rating20CriterionCount; ++c) {
        const TRatingCriterion &criterion = Rating20Criteria[c];
        ChoiceGroup *group = m_groups[c];
        group->setTitle(GroupTitle(Text(criterion.TextId, criterion.Text)));
        QStringList items;
        for (const TRatingChoice &item : criterion.Choices)
            items.append(ItemText(item));
        group->setItems(items);
        // The nine-item groups show white wines in the first row, red wines in the second.
        if (items.size() == 9)
            group->setRows({white, red});
    }
    // p is 0-based here, while PointsLabel and the object names take the 1-based page.
    for (int p = 0; p < Rating20PageCount; ++p) {
        PageControl->setTabText(p, Text(Rating20Pages[p].TextId, Rating20Pages[p].Text));
        m_pointsLabels[p]->setText(PointsLabel(p + 1));
        findChild<QGroupBox *>(QStringLiteral("GBBemerkung%1").arg(p + 1))
            ->setTitle(GroupTitle(Text(40205, "Bemerkung")));
    }
    findChild<QGroupBox *>(QStringLiteral("GBGebrauch"))
        ->setTitle(GroupTitle(Text(40345, "Gebrauch der Karte")));
    m_usage->setPlainText(UsageText());
}

void T_20Punkte_Dlg::FitTabs()
{
    // Every tab takes a sixth of the page control's width.
    PageControl->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { width: %1px; }").arg(PageControl->width() / 6));
}

// Tabs follow the dialog's size: after each resize FitTabs divides the new width, e.g. a page
// control 600 pixels wide gives tabs of 100.
void T_20Punkte_Dlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FitTabs();
}

// Subtotals are indexed by 1-based page; slot 0 would only collect criteria of page 0 and is left
// out of the total. The total edit is always rewritten, but only the asked page's subtotal is
// returned, so the other pages' subtotal edits keep what they showed.
double T_20Punkte_Dlg::ComputeTotals(int page)
{
    if (page == 0)
        m_points.fill(0.0);
    std::array<double, Rating20PageCount + 1> subtotal{};
    for (int c = 0; c < Rating20CriterionCount; ++c)
        subtotal[Rating20Criteria[c].Page] += m_points[c];
    double total = 0;
    for (int p = 1; p <= Rating20PageCount; ++p)
        total += subtotal[p];
    m_total->setText(FormatRatingPoints(total));
    // Page 0 or a page out of range returns 0, after the total has still been shown.
    return page >= 1 && page <= Rating20PageCount ? subtotal[page] : 0.0;
}

// A criterion or item index out of range is ignored and changes neither points nor totals.
void T_20Punkte_Dlg::GroupClick(int criterion, int index)
{
    if (criterion < 0 || criterion >= Rating20CriterionCount)
        return;
    const TRatingCriterion &c = Rating20Criteria[criterion];
    if (index < 0 || index >= int(c.Choices.size()))
        return;
    // Every item, the colour's blank one included, sets the criterion's points: a blank
    // colour earns nothing, whatever was chosen before.
    m_points[criterion] = c.Choices[index].Halves / 2.0;
    // Example: an item with Halves 3 gives 1.5 points; the total is summed anew over all criteria,
    // and only the subtotal of this criterion's page is refreshed.
    const double subtotal = ComputeTotals(c.Page);
    m_subtotals[c.Page - 1]->setText(FormatRatingPoints(subtotal));
}

void T_20Punkte_Dlg::FormShow()
{
    m_points.fill(0.0);
    m_header.setValues({WineName, Region, Producer, Vintage, TastingDate});
    const TRating20 stored = TRating20::Parse(Rating);
    // A stored total the card cannot reach (0 to 20 in half points) shows as the choices' sum.
    m_total->setText(stored.TotalText());
    for (QLineEdit *e : m_subtotals)
        e->clear();

    // Each stored choice is replayed through GroupClick, which rewrites the total as the choices'
    // sum. The stored total text shown above therefore remains only when no choice is stored, and
    // only pages with a stored choice show a subtotal.
    for (int c = 0; c < Rating20CriterionCount; ++c) {
        m_groups[c]->setItemIndex(stored.Choice[c]);
        if (stored.Choice[c] >= 0)
            GroupClick(c, stored.Choice[c]);
    }
    for (int p = 0; p < Rating20PageCount; ++p)
        m_remarks[p]->setText(stored.Remark[p]);
    // setCurrentIndex emits currentChanged only when the index changes; PageControlChange then
    // stores the same page again and moves the focus to the tabs.
    m_lastPage = stored.LastPage;
    PageControl->setCurrentIndex(m_lastPage - 1);
    FitTabs();
}

// Only a show the program causes reloads the rating; a spontaneous show from the window system,
// such as restoring the window, keeps the card as the user left it.
void T_20Punkte_Dlg::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

// A group with nothing chosen, as LeerenBtnClick leaves it, goes into the rating with whatever
// index it reports for that.
TRating20 T_20Punkte_Dlg::Choices() const
{
    TRating20 r;
    for (int c = 0; c < Rating20CriterionCount; ++c)
        r.Choice[c] = m_groups[c]->itemIndex();
    return r;
}

// The total is taken as the header's text, so it is whatever ComputeTotals or FormShow last
// showed; an empty total is stored as "0".
void T_20Punkte_Dlg::OKBtnClick()
{
    if (m_total->text().isEmpty())
        m_total->setText(QStringLiteral("0"));
    TRating20 r = Choices();
    r.Total = m_total->text();
    for (int p = 0; p < Rating20PageCount; ++p)
        r.Remark[p] = m_remarks[p]->text();
    r.LastPage = m_lastPage;
    Rating = r.Format();
    Accepted = true;
    accept();
}

void T_20Punkte_Dlg::CancelBtnClick()
{
    Accepted = false;
    reject();
}

// Clears choices, points, total and subtotals; the remarks and the last page shown stay as they
// are.
void T_20Punkte_Dlg::LeerenBtnClick()
{
    for (ChoiceGroup *g : m_groups)
        g->setItemIndex(-1);
    // ComputeTotals(0) zeroes every criterion's points; the total text is then forced to "0".
    ComputeTotals(0);
    m_total->setText(QStringLiteral("0"));
    for (QLineEdit *e : m_subtotals)
        e->clear();
}

void T_20Punkte_Dlg::HilfeBtnClick()
{
    dv::shell::help().showContext(HelpContext);
}

// Stores the 1-based page, which OK saves as the rating's last page.
void T_20Punkte_Dlg::PageControlChange()
{
    m_lastPage = PageControl->currentIndex() + 1;
    PageControl->setFocus();
}

// Esc with no modifier held cancels as the Cancel button does, leaving Accepted false; every other
// key, including Esc with a modifier, goes to QDialog.
void T_20Punkte_Dlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && dv::PressedAlone(*event)) {
        CancelBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
