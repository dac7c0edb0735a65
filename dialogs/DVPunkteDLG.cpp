/*
 * Runs the DLG tasting card in two steps: a preparation page of six yes/no questions, and a
 * criteria page of three sliders whose positions give a score, a verdict, a quality number and an
 * award. The criteria page opens only when all six questions are answered yes; the tab widget's
 * change handler undoes any other move off the first page. FormShow parses the Rating string back
 * into answers, slider positions, quality text and date. OK writes answers, positions, quality
 * text and today's date into Rating, and stays disabled until the quality number is above zero.
 */
#include "dialogs/DVPunkteDLG.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/NumberFormat.h"
#include "dialogs/DialogParts.h"
#include "platform/shell/Services.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using dv::dialogs::Make;

namespace
{

// Texts of the six preparation questions, in the order of the group boxes GroupBox1 to GroupBox6.
constexpr TLangText kPrerequisites[TRatingDLG::PrerequisiteCount] = {
    {40711, "den Jahrgang"},    {40712, "die Rebsorte(n)"}, {40713, "die Qualitätsstufe"},
    {40714, "das Anbaugebiet"}, {40715, "die Farbe"},       {40716, "ist die Klarheit in Ordnung"},
};
// Titles of the three criteria groups, GBKriterium1 to GBKriterium3.
constexpr TLangText kCriteria[TRatingDLG::CriterionCount] = {
    {40717, "Geruch"}, {40718, "Geschmack"}, {40719, "Harmonie"}};
// The German wording below shows when there is no language object or its filter is "DE"; any other
// language gets three language texts instead.
QString UsageText()
{
    const bool german = !Language || Language->Filter == QLatin1String("DE");
    if (german)
        return QStringLiteral("\n"
                              "Füllen Sie ein Glas zu einem Drittel, \n"
                              "beurteilen Sie Farbe und Klarheit Ihres \n"
                              "Weines und nehmen Sie einen Schluck..\n"
                              "\n"
                              "Nach Ihrer Meinung ist der Wein typisch \n"
                              "für...\n"
                              "\n"
                              "(Hinweis! Erst nach dem Abschluß der \n"
                              "Vorbereitungen, wechselt die Karte zu den \n"
                              "Prüfmerkmalen)");
    // Other languages get LangText ids 40730 to 40732, each passed "?" as its default, set apart
    // by blank lines and the last one in parentheses.
    return QStringLiteral("\n") + LangText(40730, "?") + QStringLiteral("\n\n") +
           LangText(40731, "?") + QStringLiteral("\n\n\n(") + LangText(40732, "?") +
           QLatin1Char(')');
}

} // namespace

T_DLGPunkte_Dlg::T_DLGPunkte_Dlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DLGPunkte_Dlg"));
    setModal(true);
    auto *top = new QVBoxLayout(this);

    // The total of the card's first design stays hidden: the quality number took its place.
    auto *total = Make<QLabel>(this, "LPunkteTxt");
    m_header = dv::dialogs::AddCardHeader(this, top, "LPunkte", total);
    // captions[5] is the sixth header caption, the one belonging to the total, and it is hidden
    // along with it.
    m_header.captions[5]->hide();
    total->hide();

    PageControl1 = Make<QTabWidget>(this, "PageControl1");
    PageControl1->addTab(BuildPreparationPage(), QString());
    PageControl1->addTab(BuildCriteriaPage(), QString());
    top->addWidget(PageControl1, 1);

    const dv::dialogs::ButtonRow buttons = dv::dialogs::MakeButtonRow(this);
    OKBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    HilfeBtn = buttons.help;
    LeerenBtn = Make<QPushButton>(this, "LeerenBtn");
    LeerenBtn->setAutoDefault(false);
    buttons.layout->insertWidget(0, LeerenBtn);
    // Nothing is scored yet.
    OKBtn->setEnabled(false);
    top->addLayout(buttons.layout);

    // The status bar shows the credit line by default, and after a slider moves, the award for the
    // current positions.
    StatusBar1 = Make<QStatusBar>(this, "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    m_status = Make<QLabel>(StatusBar1, "StatusPanel0");
    StatusBar1->addWidget(m_status, 1);
    top->addWidget(StatusBar1);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(HilfeBtn, &QPushButton::clicked, this, [this] { HilfeBtnClick(); });
    connect(LeerenBtn, &QPushButton::clicked, this, [this] { LeerenBtnClick(); });
    // currentChanged arrives after the tab has already changed, so a refused move is undone by
    // switching back to m_page. m_reverting keeps that switch back from being checked and refused
    // again, which would repeat the message.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (m_reverting)
            return;
        if (!PageControl1Changing(page)) {
            m_reverting = true;
            PageControl1->setCurrentIndex(m_page);
            m_reverting = false;
            return;
        }
        // m_page is the page the user was allowed onto; every accepted change puts the credit line
        // back in place of the award.
        m_page = page;
        ShowDefaultStatus();
    });

    TranslateCaptions();
    // The card starts on the preparation page with every score at zero.
    PageControl1->setCurrentIndex(0);
    m_page = 0;
    m_scores.fill(0.0);
    ShowDefaultStatus();
    resize(620, 440);
}

T_DLGPunkte_Dlg::~T_DLGPunkte_Dlg() = default;

// A question's yes and no buttons share their group box as parent, so Qt keeps each pair exclusive
// on its own; no is checked at the start.
QWidget *T_DLGPunkte_Dlg::BuildPreparationPage()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("TabSheet1"));
    auto *box = new QHBoxLayout(w);
    auto *answers = new QVBoxLayout;
    for (int i = 0; i < TRatingDLG::PrerequisiteCount; ++i) {
        auto *group = Make<QGroupBox>(w, QStringLiteral("GroupBox%1").arg(i + 1));
        auto *row = new QHBoxLayout(group);
        row->setContentsMargins(8, 2, 8, 2);
        // Buttons are numbered in pairs: question i gets RadioButton 2i+1 for yes and 2i+2 for no,
        // e.g. question 0 gets 1 and 2, question 5 gets 11 and 12.
        m_yes[i] = Make<QRadioButton>(group, QStringLiteral("RadioButton%1").arg(2 * i + 1));
        m_no[i] = Make<QRadioButton>(group, QStringLiteral("RadioButton%1").arg(2 * i + 2));
        m_no[i]->setStyleSheet(QStringLiteral("color: red;"));
        m_no[i]->setChecked(true);
        row->addWidget(m_yes[i]);
        row->addWidget(m_no[i]);
        row->addStretch(1);
        answers->addWidget(group);
        // Only a yes turning on reacts; turning a no on unchecks the yes without any call.
        connect(m_yes[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioButton1Click();
        });
    }
    answers->addStretch(1);
    box->addLayout(answers, 1);

    auto *usage = Make<QGroupBox>(w, "GBGebrauch");
    auto *usageBox = new QVBoxLayout(usage);
    auto *text = Make<QPlainTextEdit>(usage, "MGebrauch");
    text->setReadOnly(true);
    // No wrapping: the usage text brings its own line breaks, and TranslateCaptions widens the box
    // to its longest line.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    usageBox->addWidget(text);
    box->addWidget(usage, 1);
    return w;
}

QWidget *T_DLGPunkte_Dlg::BuildCriteriaPage()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("TabSheet2"));
    auto *box = new QVBoxLayout(w);
    for (int i = 0; i < TRatingDLG::CriterionCount; ++i) {
        auto *group = Make<QGroupBox>(w, QStringLiteral("GBKriterium%1").arg(i + 1));
        auto *row = new QHBoxLayout(group);
        m_sliders[i] = Make<QSlider>(group, QStringLiteral("TrackBar%1").arg(i + 1));
        m_sliders[i]->setOrientation(Qt::Horizontal);
        // Single and page steps of 1 make every key press or click on the track move exactly one
        // position.
        m_sliders[i]->setRange(TRatingDLG::MinPosition, TRatingDLG::MaxPosition);
        m_sliders[i]->setSingleStep(1);
        m_sliders[i]->setPageStep(1);
        m_sliders[i]->setTickPosition(QSlider::TicksBelow);
        m_sliders[i]->setTickInterval(1);
        // Set before the connection below is made, so this start value triggers no TrackBarChange.
        m_sliders[i]->setValue(TRatingDLG::MinPosition);
        m_scoreEdits[i] = Make<QLineEdit>(group, QStringLiteral("Edit%1").arg(i + 1));
        m_scoreEdits[i]->setReadOnly(true);
        m_scoreEdits[i]->setMaximumWidth(50);
        m_scoreEdits[i]->setText(QStringLiteral("0"));
        // Verdict labels are named Label2 to Label4 and stay disabled until their slider first
        // moves.
        m_verdicts[i] = Make<QLabel>(group, QStringLiteral("Label%1").arg(i + 2));
        m_verdicts[i]->setEnabled(false);
        m_verdicts[i]->setMinimumWidth(150);
        row->addWidget(m_sliders[i], 1);
        row->addWidget(m_scoreEdits[i]);
        row->addWidget(m_verdicts[i]);
        box->addWidget(group);
        connect(m_sliders[i], &QSlider::valueChanged, this, [this, i] { TrackBarChange(i); });
    }
    auto *quality = Make<QGroupBox>(w, "GBQualitaet");
    auto *row = new QHBoxLayout(quality);
    auto *label = Make<QLabel>(quality, "LQualitaet");
    // LSumme shows the quality number as text; OKBtnClick stores that text as the rating's
    // quality.
    LSumme = Make<QLineEdit>(quality, "LSumme");
    LSumme->setReadOnly(true);
    LSumme->setMaximumWidth(80);
    row->addWidget(label);
    row->addWidget(LSumme);
    row->addStretch(1);
    box->addWidget(quality);
    box->addStretch(1);
    return w;
}

void T_DLGPunkte_Dlg::TranslateCaptions()
{
    setWindowTitle(LangText(40700, "DLG-Weinbeurteilungkarte"));
    OKBtn->setText(LangText(40015, "Übernehmen"));
    CancelBtn->setText(LangText(40011, "Abbrechen"));
    HilfeBtn->setText(LangText(12001, "Hilfe"));
    LeerenBtn->setText(LangText(12030, "leeren"));
    m_header.setCaptions({LangText(40701, "Name/Lage"), LangText(40702, "Anbaugebiet"),
                          LangText(40703, "Erzeuger"), LangText(40704, "Jahrgang"),
                          LangText(40705, "Datum der Probe"),
                          LangText(40706, "Punktezahl Gesamt")});
    // Every verdict label starts with the verdict of the lowest position, matching the sliders'
    // start value.
    const TLangText lowest = DlgVerdict(TRatingDLG::MinPosition);
    for (QLabel *l : m_verdicts)
        l->setText(LangText(lowest));
    PageControl1->setTabText(0, PadCaption(LangText(40720, "Vorbereitung")));
    PageControl1->setTabText(1, PadCaption(LangText(40708, "Prüfmerkmale")));
    for (int i = 0; i < TRatingDLG::PrerequisiteCount; ++i) {
        findChild<QGroupBox *>(QStringLiteral("GroupBox%1").arg(i + 1))
            ->setTitle(PadCaption(LangText(kPrerequisites[i])));
        m_yes[i]->setText(LangText(12071, "ja"));
        m_no[i]->setText(LangText(12072, "nein"));
    }
    findChild<QGroupBox *>(QStringLiteral("GBGebrauch"))
        ->setTitle(PadCaption(LangText(40709, "Gebrauch der Karte")));
    // The text is laid out in lines of its own: the box is as wide as the longest.
    auto *usage = findChild<QPlainTextEdit *>(QStringLiteral("MGebrauch"));
    const QString usageText = UsageText();
    usage->setPlainText(usageText);
    int width = 0;
    for (const QString &line : usageText.split(QLatin1Char('\n')))
        width = std::max(width, usage->fontMetrics().horizontalAdvance(line));
    // Example: a longest line of 250 pixels in a box with a 1-pixel frame gives a minimum width of
    // 250 + 2 + 24 = 276.
    usage->setMinimumWidth(width + 2 * usage->frameWidth() + 24);
    for (int i = 0; i < TRatingDLG::CriterionCount; ++i)
        findChild<QGroupBox *>(QStringLiteral("GBKriterium%1").arg(i + 1))
            ->setTitle(PadCaption(LangText(kCriteria[i])));
    const QString quality = LangText(40720, "Qualitätszahl");
    findChild<QGroupBox *>(QStringLiteral("GBQualitaet"))->setTitle(PadCaption(quality));
    auto *label = findChild<QLabel *>(QStringLiteral("LQualitaet"));
    label->setText(quality + QStringLiteral(" =>"));
    // This tooltip stays in German whatever the language.
    label->setToolTip(QStringLiteral("Qualitätszahl = Summe geteilt durch 3"));
}

// The credit line: the language's lead-in followed by a fixed name that is never translated.
void T_DLGPunkte_Dlg::ShowDefaultStatus()
{
    m_status->setText(PadCaption(LangText(40726, "Entwickelt in der")) +
                      QStringLiteral("Deutschen Landwirtschafts-Gesellschaft (DLG), "
                                     "Frankfurt 1971 - 1981"));
}

// Counts the questions answered yes; PrerequisiteCount of them lets the criteria page open.
int T_DLGPunkte_Dlg::YesCount() const
{
    int n = 0;
    for (const QRadioButton *b : m_yes)
        n += b->isChecked() ? 1 : 0;
    return n;
}

std::array<int, TRatingDLG::CriterionCount> T_DLGPunkte_Dlg::Positions() const
{
    std::array<int, TRatingDLG::CriterionCount> p{};
    for (int i = 0; i < TRatingDLG::CriterionCount; ++i)
        p[i] = m_sliders[i]->value();
    return p;
}

// Only stored yes answers are checked here; a stored no leaves its pair as it is. Checking the
// sixth yes moves to the criteria page through RadioButton1Click.
void T_DLGPunkte_Dlg::FormShow()
{
    const TRatingDLG stored = TRatingDLG::Parse(Rating);
    // The stored date wins; the caller's TastingDate shows only when the rating has none.
    m_header.setValues(
        {WineName, Region, Producer, Vintage, stored.Date.isEmpty() ? TastingDate : stored.Date});
    // The stored quality text stays shown until a slider moves and Edit1Change replaces it.
    LSumme->setText(stored.Quality);
    for (int i = 0; i < TRatingDLG::PrerequisiteCount; ++i)
        if (stored.Yes[i])
            m_yes[i]->setChecked(true);
    // A slider that moves restores its score, verdict, the quality number and the award.
    for (int i = 0; i < TRatingDLG::CriterionCount; ++i)
        m_sliders[i]->setValue(stored.Position[i]);
}

void T_DLGPunkte_Dlg::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

// Runs on every yes that turns on, and leaves the page alone until all six are yes.
void T_DLGPunkte_Dlg::RadioButton1Click()
{
    if (YesCount() == TRatingDLG::PrerequisiteCount)
        PageControl1->setCurrentIndex(1);
}

// One slider's move enables its verdict label from then on, sets its verdict and score, and then
// recomputes the card's totals through Edit1Change.
void T_DLGPunkte_Dlg::TrackBarChange(int criterion)
{
    const int position = m_sliders[criterion]->value();
    const TLangText verdict = DlgVerdict(position);
    m_verdicts[criterion]->setEnabled(true);
    m_verdicts[criterion]->setText(LangText(verdict));
    m_scores[criterion] = DlgScore(position);
    m_scoreEdits[criterion]->setText(FormatRatingPoints(m_scores[criterion]));
    Edit1Change();
}

// Recomputes from all three slider positions, not from the score edits; the award replaces
// whatever the status bar showed, and OK is enabled only while the quality number is above zero.
void T_DLGPunkte_Dlg::Edit1Change()
{
    const std::array<int, TRatingDLG::CriterionCount> positions = Positions();
    m_quality = DlgQualityNumber(positions);
    LSumme->setText(FormatQualityNumber(m_quality));
    const TLangText award = DlgAward(positions);
    m_status->setText(QLatin1Char(' ') + LangText(award));
    OKBtn->setEnabled(m_quality > 0);
}

// Only a move from the preparation page to another page is checked: leaving any other page, moving
// to page 0, or having all six yes passes. A refused move shows the message and returns false, and
// the caller switches back.
bool T_DLGPunkte_Dlg::PageControl1Changing(int page)
{
    if (m_page != 0 || page == 0 || YesCount() == TRatingDLG::PrerequisiteCount)
        return true;
    dv::shell::messageDlg(
        QStringLiteral("\r\n") +
            LangText(40710, "Nur wenn alle Punkte mit \"ja\" beantwortet wurden, kann der Wein der "
                            "zweiten Prüfung unterzogen werden!!"),
        dv::shell::MsgIcon::Information, dv::shell::kOk);
    return false;
}

// The rating gets today's date from the clock service, replacing any date it had stored.
void T_DLGPunkte_Dlg::OKBtnClick()
{
    TRatingDLG r;
    r.Quality = LSumme->text();
    for (int i = 0; i < TRatingDLG::PrerequisiteCount; ++i)
        r.Yes[i] = m_yes[i]->isChecked();
    r.Position = Positions();
    r.Date = FormatDate(dv::shell::clockService().today());
    if (r.YesCount() < TRatingDLG::PrerequisiteCount)
        LSumme->setText(QStringLiteral("0"));
    Rating = r.Format();
    Accepted = true;
    accept();
}

void T_DLGPunkte_Dlg::CancelBtnClick()
{
    Accepted = false;
    reject();
}

// The signal is blocked while each slider returns to MinPosition, and TrackBarChange is then
// called directly, so every criterion is recomputed even when its slider was already there. As a
// result the verdict labels end up enabled, showing the lowest verdict.
void T_DLGPunkte_Dlg::LeerenBtnClick()
{
    for (int i = 0; i < TRatingDLG::CriterionCount; ++i) {
        {
            const QSignalBlocker block(m_sliders[i]);
            m_sliders[i]->setValue(TRatingDLG::MinPosition);
        }
        TrackBarChange(i);
    }
    // Checking every no unchecks its yes through the pair's exclusivity; the page shown stays.
    for (QRadioButton *b : m_no)
        b->setChecked(true);
}

void T_DLGPunkte_Dlg::HilfeBtnClick()
{
    dv::shell::help().showContext(HelpContext);
}

// Esc with no modifier cancels; Alt+A answers every question yes, and once all six are yes the
// card switches to the criteria page. Returns true when the key was handled.
bool T_DLGPunkte_Dlg::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Escape && dv::HeldModifiers(modifiers) == Qt::NoModifier) {
        CancelBtnClick();
        return true;
    }
    if (key == Qt::Key_A && dv::HeldModifiers(modifiers) == Qt::AltModifier) {
        for (QRadioButton *b : m_yes)
            b->setChecked(true);
        return true;
    }
    return false;
}

void T_DLGPunkte_Dlg::keyPressEvent(QKeyEvent *event)
{
    // Keys FormKeyDown does not handle go on to QDialog.
    if (FormKeyDown(event->key(), event->modifiers()))
        return;
    QDialog::keyPressEvent(event);
}
