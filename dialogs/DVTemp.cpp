/*
 * A guide to drinking temperatures built on a slider in °C or °F. The slider's value goes through
 * TempAdvice to one of eight advice texts and one of four wine groups. A Fahrenheit value is first
 * looked up in a table that gives a Celsius temperature. The constructor builds the widgets and
 * then calls TranslateCaptions, which sets the captions, loads the texts, sets the range and
 * connects the slider. FormShow puts the slider on the stored Temperature without counting that as
 * a user move, and done writes the slider's value back only after a user move or when nothing was
 * stored.
 */
#include "dialogs/DVTemp.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/SetupPara.h"
#include "dialogs/DialogParts.h"
#include "platform/shell/Services.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <iterator>

using dv::dialogs::Make;

namespace
{

// The Celsius temperature whose advice a Fahrenheit value shows, for 41..64 °F. The values of
// the guide's own Fahrenheit table keep their entry (53 °F reads as 12 °C, 54 °F as 13 °C);
// every other value takes the Celsius temperature it converts to, rounded, so that each value
// has one advice whichever way the slider came.
constexpr int kFahrenheitAsCelsius[] = {
    5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 11, 11, // 41..52
    12, 13, 13, 13, 14, 14, 15, 16, 16, 17, 17, 18, // 53..64
};
// The table needs one entry for each of the 24 values from 41 to 64, so a change to the Fahrenheit
// bounds fails to compile until the table matches.
static_assert(std::size(kFahrenheitAsCelsius) ==
              TTemp_Dlg::FahrenheitMax - TTemp_Dlg::FahrenheitMin + 1);

// Shown until the slider gives its first advice; TranslateCaptions replaces it when the language
// is not German.
constexpr const char *kDesignText = "Es ist schwer, einfache Regeln für - den wahren Genuß am \n"
                                    "Wein - die richtigen Temperatur festzulegen.\n"
                                    "Durch das Verschieben des Temperaturreglers bekommen \n"
                                    "Sie allgemeingültige Empfehlungen für verschiedene \n"
                                    "Weine...";

// T1..T8 in order: TempAdvice's Text n shows m_texts[n - 1], which is loaded from kAdvice[n - 1].
constexpr TLangText kAdvice[8] = {
    {40661, "Sauternes, Gewürztraminer, Muscats, Tokajer, Schaumwein allgemein, "
            "Liebfrauenmilch, Vino Verde..."},
    {40662, "Spätlesen und Auslesen, Muscadet, Vouvray, Sancerre/Pouilly, Sylvaner, Frascati, "
            "Orvieto, Riesling..."},
    {40663, "Elsässer Riesling, Champagner ohne Jahrgang, Chenin Blanc, Chardonnay, Barossa "
            "Riesling, Vin Rosé..."},
    {40664, "Chablis, Mâcon, Graves, Fino Sherry, Spitzen-Champagner, deutscher Wein allgemein, "
            "Soave, Verdicchio..."},
    {40665, "Beaujolais, Chinon, Tawny Port, Amontillado, trockene deutsche Weine in "
            "Spitzenqualität, Valpolicella, Valdepenas, feinster kalifornischer Chardonnay - "
            "Sauvignon Blanc..."},
    {40666, "Feinster weißer Burgunder, roter Côtes du Rhône, Cream Sherry, Madeira, deutsche "
            "Beeren- und Trockenbeerenauslesen, Chianti, Barbera, leichter Zinfadel, "
            "kalifonischer \"Burgunder\", alter Hunter Valley Weißwein..."},
    {40667, "Roter Burgunder, feinster roter Rhônewein, einfacher roter Bordeaux, Cahors, "
            "Chianti Reserva, Rioja Reserva, kalifornischer Pinot Noir..."},
    {40668, "Jahrgangs-Port, feiner roter Bordeaux, portugiesischer Rotwein, Barolo, "
            "kalifornischer Spitzen-Carbernet und -Zinfadel, australischer Spitzen-Carbernet..."},
};

// The ids run on from 40654 without gaps, so TrackBar1Change finds a group by subtracting the
// first id from GroupId.
constexpr TLangText kGroups[4] = {
    {40654, "Süße Weißweine / Schaumweine"},
    {40655, "Trockene Weißweine / Champagner"},
    {40656, "Leichte Weine (allgemein)"},
    {40657, "Volle Rotweine"},
};

bool GermanTexts()
{
    // Without a Language object the built-in German texts count as the current language.
    return !Language || Language->Filter == QLatin1String("DE");
}

// Half the range, a remaining half going to the even neighbour (6.5 -> 6, 11.5 -> 12).
int HalfRange(int range)
{
    // For 5..18 °C the range is 13: 13 / 2 = 6, and 6 is even, so the middle label reads 11. For
    // 41..64 °F the range is 23: 11 is odd, so it becomes 12 and the label reads 53.
    int half = range / 2;
    if (range % 2 != 0 && half % 2 != 0)
        ++half;
    return half;
}

} // namespace

TTempAdvice TempAdvice(int value, bool celsius)
{
    // A Fahrenheit value outside 41..64 returns zeros before the table is indexed. For example, 50
    // °F reads index 9, which gives 10 °C, then texts[5] = 4 and group 40655.
    int c = value;
    if (!celsius) {
        if (value < TTemp_Dlg::FahrenheitMin || value > TTemp_Dlg::FahrenheitMax)
            return {};
        c = kFahrenheitAsCelsius[value - TTemp_Dlg::FahrenheitMin];
    }
    if (c < TTemp_Dlg::CelsiusMin || c > TTemp_Dlg::CelsiusMax)
        return {};
    // 5: T1; 6-7: T2; 8-9: T3; 10: T4; 11-12: T5; 13-14: T6; 15-16: T7; 17-18: T8.
    static constexpr int texts[] = {1, 2, 2, 3, 3, 4, 5, 5, 6, 6, 7, 7, 8, 8};
    // The groups cover 5–6, 7–10, 11–14 and 15–18 °C.
    const int group = c <= 6 ? 40654 : c <= 10 ? 40655 : c <= 14 ? 40656 : 40657;
    return {texts[c - TTemp_Dlg::CelsiusMin], group};
}

TTemp_Dlg::TTemp_Dlg(QWidget *parent, const TSetupPara *setup) : QDialog(parent)
{
    setObjectName(QStringLiteral("Temp_Dlg"));
    setModal(true);
    // With no settings at all, m_celsius keeps its default of true and the unit becomes °C.
    if (!setup)
        setup = Setup;
    if (setup) {
        m_celsius = setup->DefSetCelsius;
        m_unit = setup->TempUnit;
    }
    if (m_unit.isEmpty())
        m_unit = m_celsius ? QStringLiteral("°C") : QStringLiteral("°F");

    auto *top = new QVBoxLayout(this);
    TrackBar1 = Make<QSlider>(this, "TrackBar1");
    TrackBar1->setOrientation(Qt::Horizontal);
    TrackBar1->setSingleStep(1);
    TrackBar1->setPageStep(1);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(1);
    TrackBar1->setFocusPolicy(Qt::StrongFocus);
    top->addWidget(TrackBar1);
    auto *scale = new QHBoxLayout;
    // Stretches stand only between the labels, so the three labels sit at the left end, the middle
    // and the right end under the slider.
    for (int i = 0; i < 3; ++i) {
        m_rangeLabels[i] = Make<QLabel>(this, QStringLiteral("Label%1").arg(i + 1));
        if (i > 0)
            scale->addStretch(1);
        scale->addWidget(m_rangeLabels[i]);
    }
    top->addLayout(scale);

    GroupBox1 = Make<QGroupBox>(this, "GroupBox1");
    auto *groupBox = new QVBoxLayout(GroupBox1);
    Memo1 = Make<QPlainTextEdit>(GroupBox1, "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setPlainText(QString::fromUtf8(kDesignText));
    groupBox->addWidget(Memo1);
    top->addWidget(GroupBox1, 1);

    const dv::dialogs::ButtonRow buttons = dv::dialogs::MakeButtonRow(
        this, QStringLiteral("Übernehmen"), {"SBOK", "SBCancel", "SBHilfe"});
    SBOK = buttons.ok;
    SBCancel = buttons.cancel;
    SBHilfe = buttons.help;
    top->addLayout(buttons.layout);

    connect(SBOK, &QPushButton::clicked, this, [this] { SBOKClick(); });
    connect(SBCancel, &QPushButton::clicked, this, [this] { SBCancelClick(); });
    connect(SBHilfe, &QPushButton::clicked, this, [this] { SBHilfeClick(); });

    // Must follow the widget creation above, since it writes into every one of these widgets.
    TranslateCaptions();
    resize(520, 280);
}

TTemp_Dlg::~TTemp_Dlg() = default;

void TTemp_Dlg::TranslateCaptions()
{
    setWindowTitle(LangText(40650, "Ermittlung der Trinktemperatur"));
    SBOK->setText(LangText(40015, "Übernehmen"));
    SBCancel->setText(LangText(40011, "Abbrechen"));
    SBHilfe->setText(LangText(12001, "Hilfe"));
    for (int i = 0; i < 8; ++i)
        m_texts[i] = LangText(kAdvice[i]);

    // The slider starts at 5; a range that excludes 5 (Fahrenheit) moves it, and the new value
    // is shown at once.
    TrackBar1->setRange(CelsiusMin, CelsiusMax);
    TrackBar1->setValue(CelsiusMin);
    // The connection is made after setValue, so presetting the slider to 5 shows nothing. The
    // setRange below emits only under Fahrenheit, showing 41's advice. That emission also sets
    // m_userMoved, which FormShow resets.
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
    const int min = m_celsius ? CelsiusMin : FahrenheitMin;
    const int max = m_celsius ? CelsiusMax : FahrenheitMax;
    TrackBar1->setRange(min, max);

    // Under Celsius the three labels read 5, 11 and 18.
    const int values[] = {min, min + HalfRange(max - min), max};
    for (int i = 0; i < 3; ++i)
        m_rangeLabels[i]->setText(QString::number(values[i]) + m_unit);

    GroupBox1->setTitle(PadCaption(LangText(40653, "Zur Information")));
    if (!GermanTexts())
        Memo1->setPlainText(LangText(40651, "?") + QLatin1Char(' ') + LangText(40652, "?"));
}

void TTemp_Dlg::TrackBar1Change()
{
    // Moves made by FormShow itself run with m_showing set, so they do not count as the user's.
    if (!m_showing)
        m_userMoved = true;
    const int value = TrackBar1->value();
    setWindowTitle(LangText(40650, "Ermittlung der Trinktemperatur") + QLatin1Char(' ') +
                   QString::number(value) + QStringLiteral(" Grad ") + m_unit);
    const TTempAdvice advice = TempAdvice(value, m_celsius);
    // A zero advice (value outside the unit's range) leaves the memo and the group title as they
    // were.
    if (advice.Text > 0)
        Memo1->setPlainText(m_texts[advice.Text - 1]);
    if (advice.GroupId > 0)
        GroupBox1->setTitle(PadCaption(LangText(kGroups[advice.GroupId - kGroups[0].Id])));
}

void TTemp_Dlg::FormShow()
{
    // Kept for done, which compares against it; a value of 0 or less means nothing was stored.
    m_stored = Temperature;
    m_userMoved = false;
    // With nothing stored, the slider stays where TranslateCaptions left it (5 °C or 41 °F).
    if (Temperature <= 0)
        return;
    m_showing = true;
    // A stored value shows its advice even where the slider already stands on it.
    const int before = TrackBar1->value();
    // QSlider clamps a value outside its range to the nearer end. For example, 12 stored under °C
    // opens at 41 under °F, which shows 41's advice without changing the stored value.
    TrackBar1->setValue(Temperature);
    if (TrackBar1->value() == before)
        TrackBar1Change();
    m_showing = false;
}

void TTemp_Dlg::showEvent(QShowEvent *event)
{
    // Spontaneous show events, such as a window restored from minimised, do not reset the stored
    // value or the slider.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

// Called for accept, reject and a closed window alike, so Temperature may change after Cancel too.
void TTemp_Dlg::done(int result)
{
    // The slider cannot show a value outside its range: what the user did not move stays.
    if (m_userMoved || m_stored <= 0)
        Temperature = TrackBar1->value();
    QDialog::done(result);
}

void TTemp_Dlg::SBOKClick()
{
    Accepted = true;
    accept();
}

void TTemp_Dlg::SBCancelClick()
{
    Accepted = false;
    reject();
}

void TTemp_Dlg::SBHilfeClick()
{
    dv::shell::help().showContext(HelpContext);
}

void TTemp_Dlg::keyPressEvent(QKeyEvent *event)
{
    // Enter and Escape go through the click handlers so that Accepted is set as for a button;
    // every other key keeps the dialog's default handling.
    if (dv::PressedAlone(*event)) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            SBOKClick();
            return;
        case Qt::Key_Escape:
            SBCancelClick();
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}
