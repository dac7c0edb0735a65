// The drinking-temperature guide: the advice of each temperature in both units, what the
// window shows for a stored temperature, and what OK and Cancel hand back.
#include "dialogs/DVTemp.h"
#include "tests/dialogs/dialog_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>

namespace
{

// The exact advice text the tests expect at the lowest temperature of either scale, 5 °C or 41 °F,
// which has text 1 in the table below.
const QString kT1 = QStringLiteral("Sauternes, Gewürztraminer, Muscats, Tokajer, Schaumwein "
                                   "allgemein, Liebfrauenmilch, Vino Verde...");
// Only the start of text 5, the text for 12 °C, so the test compares a prefix and not the whole
// text.
const QString kT5Start = QStringLiteral("Beaujolais, Chinon, Tawny Port");

class TempDlgTest : public dv::test::NewUserDialogTest
{
protected:
    // The unit is set on the setup before the dialog is built, and Temperature is assigned before
    // show(). The tests read the slider, title and texts right after this returns, so the stored
    // value is already applied by then.
    std::unique_ptr<TTemp_Dlg> open(int temperature, bool celsius)
    {
        setup->SetTempUnit(celsius);
        auto d = std::make_unique<TTemp_Dlg>();
        d->Temperature = temperature;
        d->show();
        return d;
    }
    static QSlider *slider(TTemp_Dlg &d)
    {
        return d.findChild<QSlider *>(QStringLiteral("TrackBar1"));
    }
    static QString advice(TTemp_Dlg &d)
    {
        return d.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText();
    }
    static QString group(TTemp_Dlg &d)
    {
        return d.findChild<QGroupBox *>(QStringLiteral("GroupBox1"))->title();
    }
    static QString labels(TTemp_Dlg &d)
    {
        QStringList out;
        // Label1 to Label3 carry the scale's lowest, middle and highest value, for example "5°C
        // 11°C 18°C" or "41°F 53°F 64°F".
        for (int i = 1; i <= 3; ++i)
            out << d.findChild<QLabel *>(QStringLiteral("Label%1").arg(i))->text();
        return out.join(QLatin1Char(' '));
    }
};

} // namespace

TEST(TempAdvice, EachTemperatureHasOneTextAndGroup)
{
    // text and group are the ids TempAdvice is expected to return for one value. A pair of 0s
    // means the value is outside the scale, as with 4 °C, 19 °C, 40 °F and 65 °F.
    const struct {
        int value;
        bool celsius;
        int text, group;
    } cases[] = {
        {5, true, 1, 40654},
        {6, true, 2, 40654},
        {7, true, 2, 40655},
        {9, true, 3, 40655},
        {10, true, 4, 40655},
        {11, true, 5, 40656},
        {12, true, 5, 40656},
        {13, true, 6, 40656},
        {14, true, 6, 40656},
        {15, true, 7, 40657},
        {17, true, 8, 40657},
        {18, true, 8, 40657},
        {4, true, 0, 0},
        {19, true, 0, 0},
        // The guide's own Fahrenheit values.
        {41, false, 1, 40654},
        {43, false, 2, 40654},
        {45, false, 2, 40655},
        {46, false, 3, 40655},
        {50, false, 4, 40655},
        {52, false, 5, 40656},
        {53, false, 5, 40656},
        {54, false, 6, 40656},
        {57, false, 6, 40656},
        {59, false, 7, 40657},
        {61, false, 7, 40657},
        {63, false, 8, 40657},
        {64, false, 8, 40657},
        // The values between them take the Celsius temperature they convert to.
        {42, false, 2, 40654},
        {44, false, 2, 40655},
        {47, false, 3, 40655},
        {49, false, 3, 40655},
        {51, false, 5, 40656},
        {55, false, 6, 40656},
        {56, false, 6, 40656},
        {58, false, 6, 40656},
        {60, false, 7, 40657},
        {62, false, 8, 40657},
        {40, false, 0, 0},
        {65, false, 0, 0},
        {12, false, 0, 0},
    };
    // SCOPED_TRACE tags any failure with the value and its unit, because one loop checks every
    // row.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.celsius ? " °C" : " °F"));
        const TTempAdvice a = TempAdvice(c.value, c.celsius);
        EXPECT_EQ(a.Text, c.text);
        EXPECT_EQ(a.GroupId, c.group);
    }
}

TEST_F(TempDlgTest, StoredCelsiusTemperatureShowsItsAdvice)
{
    // 12 °C lies on the scale, so the slider takes it as is and the title repeats it with its
    // unit.
    auto d = open(12, true);
    EXPECT_EQ(slider(*d)->value(), 12);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Ermittlung der Trinktemperatur 12 Grad °C"));
    EXPECT_TRUE(advice(*d).startsWith(kT5Start));
    EXPECT_EQ(group(*d), QStringLiteral("  Leichte Weine (allgemein)  "));
    EXPECT_EQ(labels(*d), QStringLiteral("5°C 11°C 18°C"));
}

TEST_F(TempDlgTest, WineWithoutTemperatureShowsTheInformation)
{
    // A stored 0 means no temperature. Under Celsius the slider rests at 5, but the window shows
    // the general information text and a title without a number.
    auto c = open(0, true);
    EXPECT_EQ(slider(*c)->value(), 5);
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Ermittlung der Trinktemperatur"));
    EXPECT_TRUE(advice(*c).startsWith(QStringLiteral("Es ist schwer, einfache Regeln")));
    EXPECT_EQ(group(*c), QStringLiteral("  Zur Information  "));

    // In Fahrenheit the slider starts at its lowest value with that value's text.
    auto f = open(0, false);
    // Under Fahrenheit the same 0 behaves differently: the window shows 41's own advice and names
    // 41 °F in the title. Only the group box keeps the information caption.
    EXPECT_EQ(slider(*f)->value(), 41);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Ermittlung der Trinktemperatur 41 Grad °F"));
    EXPECT_EQ(advice(*f), kT1);
    EXPECT_EQ(group(*f), QStringLiteral("  Zur Information  "));
    EXPECT_EQ(labels(*f), QStringLiteral("41°F 53°F 64°F"));

    // A Celsius value under Fahrenheit settings lies below the range.
    auto low = open(12, false);
    // 12 is below the Fahrenheit minimum of 41, so the slider is pinned to 41.
    EXPECT_EQ(slider(*low)->value(), 41);
}

TEST_F(TempDlgTest, AStoredValueReopensAsItWasChosen)
{
    for (const bool celsius : {true, false}) {
        const int min = celsius ? TTemp_Dlg::CelsiusMin : TTemp_Dlg::FahrenheitMin;
        const int max = celsius ? TTemp_Dlg::CelsiusMax : TTemp_Dlg::FahrenheitMax;
        for (int value = min; value <= max; ++value) {
            SCOPED_TRACE(std::to_string(value) + (celsius ? " °C" : " °F"));
            // Chosen once coming down from the top and once coming up from the bottom.
            auto down = open(0, celsius);
            slider(*down)->setValue(max);
            for (int v = max - 1; v >= value; --v)
                slider(*down)->setValue(v);
            auto up = open(0, celsius);
            for (int v = min + 1; v <= value; ++v)
                slider(*up)->setValue(v);
            // OK is clicked only on "up". Its Temperature is then stored and reopened.
            up->findChild<QPushButton *>(QStringLiteral("SBOK"))->click();
            ASSERT_TRUE(up->Accepted);
            ASSERT_EQ(up->Temperature, value);

            auto reopened = open(up->Temperature, celsius);
            EXPECT_EQ(slider(*reopened)->value(), value);
            EXPECT_EQ(advice(*reopened), advice(*down));
            EXPECT_EQ(group(*reopened), group(*down));
            EXPECT_EQ(reopened->windowTitle(), down->windowTitle());
            // When value is the minimum, the upward loop never moves the slider. This check makes
            // sure a stored 5 °C reopens with text 1 rather than the information text shown for 0.
            if (value == min && celsius) { // the slider's starting value gets its advice too
                EXPECT_EQ(advice(*reopened), kT1);
            }
            // SBOKClick is called directly, without a button click, and must still leave the
            // chosen value in Temperature.
            reopened->SBOKClick();
            EXPECT_EQ(reopened->Temperature, value);
        }
    }
}

TEST_F(TempDlgTest, OkAcceptsAndCancelKeepsTheStoredTemperature)
{
    const struct {
        const char *what;
        std::function<void(TTemp_Dlg &)> close;
        bool accepted;
    } cases[] = {
        {"OK", [](TTemp_Dlg &d) { d.findChild<QPushButton *>(QStringLiteral("SBOK"))->click(); },
         true},
        {"Enter", [](TTemp_Dlg &d) { QTest::keyClick(&d, Qt::Key_Return); }, true},
        {"Cancel",
         [](TTemp_Dlg &d) { d.findChild<QPushButton *>(QStringLiteral("SBCancel"))->click(); },
         false},
        {"Esc", [](TTemp_Dlg &d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = open(12, true);
        slider(*d)->setValue(15);
        c.close(*d);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->Accepted, c.accepted);
        // Temperature reads 15 in every case, including both rejections. Only Accepted tells the
        // caller whether to keep the value.
        EXPECT_EQ(d->Temperature, 15); // the slider's value; the caller writes it only after OK
    }
}

TEST_F(TempDlgTest, HelpAndAnotherLanguage)
{
    // The language file replaces texts 40651 to 40653. The expected advice is 40651 and 40652
    // joined by a space, and the group title is 40653 with two spaces on each side.
    useLanguageFile("[System]\nDescription=English\nFilter=EN\n[Texts]\n40651=Choose\n"
                    "40652=a temperature.\n40653=Information\n");
    auto d = open(0, true);
    EXPECT_EQ(advice(*d), QStringLiteral("Choose a temperature."));
    EXPECT_EQ(group(*d), QStringLiteral("  Information  "));
    d->findChild<QPushButton *>(QStringLiteral("SBHilfe"))->click();
    ASSERT_EQ(shell.help->calls.size(), 1);
    // The help button must make exactly one help request, with context 365.
    EXPECT_EQ(shell.help->calls[0].context, 365);
}

// The stored number carries no unit: opened under the other unit, the slider stands at its end,
// and taking it over without a move gives the stored number back unchanged.
TEST_F(TempDlgTest, TakingOverWithoutAMoveKeepsTheStoredTemperatureInEitherUnit)
{
    const struct {
        int stored;
        bool celsius;
        int shown;
    } cases[] = {
        {12, false, 41}, // chosen under °C, opened under °F
        {54, true, 18},  // chosen under °F, opened under °C
        {12, true, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + (c.celsius ? " under °C" : " under °F"));
        setup->SetTempUnit(c.celsius);
        TTemp_Dlg d;
        d.Temperature = c.stored;
        int shown = 0;
        // The single-shot timer fires inside exec()'s event loop, so the slider is read while the
        // dialog is shown modally. Clicking OK then ends exec().
        QTimer::singleShot(0, &d, [&] {
            shown = slider(d)->value();
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("SBOK")), Qt::LeftButton);
        });
        d.exec();
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(d.Accepted);
        EXPECT_EQ(d.Temperature, c.stored);

        // Opened again and moved one step: the user's choice is taken.
        d.Temperature = c.stored;
        // One arrow key moves the slider a single step: Left when it stands at its maximum and
        // cannot go higher, Right otherwise. For example, 54 opened under °C shows 18, the
        // maximum, and Left gives 17. A stored 12 under °F shows 41, and Right gives 42.
        QTimer::singleShot(0, &d, [&] {
            slider(d)->setFocus();
            QTest::keyClick(slider(d),
                            c.shown == slider(d)->maximum() ? Qt::Key_Left : Qt::Key_Right);
            // Keypad Enter accepts the dialog, just as Return does.
            QTest::keyClick(&d, Qt::Key_Enter, Qt::KeypadModifier);
        });
        d.exec();
        EXPECT_TRUE(d.Accepted);
        EXPECT_EQ(d.Temperature, c.shown == slider(d)->maximum() ? c.shown - 1 : c.shown + 1);
    }
}
