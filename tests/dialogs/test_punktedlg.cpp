// The DLG tasting card as the user works it: the prerequisites that open the second page, the
// sliders' quality number and award, and what OK, Clear and Cancel hand back.
#include "dialogs/DVPunkteDLG.h"
#include "tests/dialogs/dialog_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

namespace
{

// The status line text while no award applies, as on an unrated card.
const QString kDefaultStatus = QStringLiteral(
    "  Entwickelt in der  Deutschen Landwirtschafts-Gesellschaft (DLG), Frankfurt 1971 - 1981");

class PunkteDLGTest : public dv::test::NewUserDialogTest
{
protected:
    std::unique_ptr<T_DLGPunkte_Dlg> open(const QString &rating)
    {
        auto d = std::make_unique<T_DLGPunkte_Dlg>();
        d->Rating = rating;
        d->WineName = QStringLiteral("Riesling");
        d->TastingDate = QStringLiteral("14.03.2024");
        d->show();
        return d;
    }
    template <typename T> static T *child(T_DLGPunkte_Dlg &d, const QString &name)
    {
        return d.findChild<T *>(name);
    }
    static QRadioButton *answer(T_DLGPunkte_Dlg &d, int prerequisite, bool yes)
    {
        // Prerequisite p has its yes button at RadioButton(2p+1) and its no button at
        // RadioButton(2p+2). Prerequisite 0 uses RadioButton1 and RadioButton2, prerequisite 5
        // uses RadioButton11 and RadioButton12.
        return child<QRadioButton>(
            d, QStringLiteral("RadioButton%1").arg(2 * prerequisite + (yes ? 1 : 2)));
    }
    static void answerAll(T_DLGPunkte_Dlg &d, bool yes)
    {
        // Clicks the six answers in order. When all six are yes, the last click is the one that
        // moves the card to its second page.
        for (int i = 0; i < 6; ++i)
            answer(d, i, yes)->click();
    }
    static QSlider *slider(T_DLGPunkte_Dlg &d, int i)
    {
        // Sliders are TrackBar1 to TrackBar3 for indexes 0 to 2.
        return child<QSlider>(d, QStringLiteral("TrackBar%1").arg(i + 1));
    }
    static int page(T_DLGPunkte_Dlg &d)
    {
        // Unlike the 20-point card's helper, this page number is zero-based: 0 is the preparation,
        // 1 the criteria.
        return child<QTabWidget>(d, QStringLiteral("PageControl1"))->currentIndex();
    }
    static QString quality(T_DLGPunkte_Dlg &d)
    {
        return child<QLineEdit>(d, QStringLiteral("LSumme"))->text();
    }
    static QString status(T_DLGPunkte_Dlg &d)
    {
        // The award text sits in the status bar's first panel label.
        return child<QLabel>(d, QStringLiteral("StatusPanel0"))->text();
    }
    static bool okEnabled(T_DLGPunkte_Dlg &d)
    {
        return child<QPushButton>(d, QStringLiteral("OKBtn"))->isEnabled();
    }
};

} // namespace

TEST_F(PunkteDLGTest, UnratedWineOpensOnThePreparationWithEveryAnswerNo)
{
    auto d = open(QString());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("DLG-Weinbeurteilungkarte"));
    EXPECT_EQ(page(*d), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(answer(*d, i, false)->isChecked()) << i;
    EXPECT_EQ(d->YesCount(), 0);
    EXPECT_EQ(child<QLabel>(*d, QStringLiteral("LDatumTxt"))->text(), QStringLiteral("14.03.2024"));
    EXPECT_EQ(quality(*d), QString());
    EXPECT_FALSE(okEnabled(*d));
    EXPECT_EQ(status(*d), kDefaultStatus);
    // Label2 is the first slider's verdict. It stays disabled until the answers open the sliders.
    EXPECT_FALSE(child<QLabel>(*d, QStringLiteral("Label2"))->isEnabled());
    EXPECT_TRUE(child<QPlainTextEdit>(*d, QStringLiteral("MGebrauch"))
                    ->toPlainText()
                    .startsWith(QStringLiteral("\nFüllen Sie ein Glas zu einem Drittel, \n")));
}

TEST_F(PunkteDLGTest, OnlySixYesAnswersOpenTheCriteria)
{
    auto d = open(QString());
    for (int i = 0; i < 5; ++i)
        answer(*d, i, true)->click();
    EXPECT_EQ(d->YesCount(), 5);
    EXPECT_EQ(page(*d), 0);
    // The second tab with five answers: refused, with the reason.
    child<QTabWidget>(*d, QStringLiteral("PageControl1"))->setCurrentIndex(1);
    EXPECT_EQ(page(*d), 0);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("\r\nNur wenn alle Punkte mit \"ja\" beantwortet wurden, kann der "
                             "Wein der zweiten Prüfung unterzogen werden!!"));
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Information);

    // Clicking an answer that is already selected counts nothing.
    answer(*d, 0, true)->click();
    // Clicking a yes that is already checked does not count again: the count stays 5.
    EXPECT_EQ(d->YesCount(), 5);
    answer(*d, 5, true)->click();
    // The sixth yes moves the card to page 1 on its own, with no further message.
    EXPECT_EQ(page(*d), 1);
    // Back to the preparation is always allowed.
    child<QTabWidget>(*d, QStringLiteral("PageControl1"))->setCurrentIndex(0);
    EXPECT_EQ(page(*d), 0);
    // Going back raised no second message.
    EXPECT_EQ(shell.prompter->messages.size(), 1);

    // Alt+A answers all six at once.
    auto other = open(QString());
    // Alt+A on the window sets all six answers at once and opens page 1.
    QTest::keyClick(other.get(), Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(other->YesCount(), 6);
    EXPECT_EQ(page(*other), 1);
}

TEST_F(PunkteDLGTest, SliderPositionsGiveTheQualityNumberTheAwardAndOk)
{
    // Each slider position scores half its value, except position 1, which scores 0 (10 gives 5, 7
    // gives 3,5). The quality number is the mean of the three scores to two decimals: {2,3,3}
    // gives (1+1,5+1,5)/3 = 1,33. Each award threshold applies from exactly its value on, and OK
    // is off only at 0,00.
    const struct {
        int positions[3];
        const char *quality;
        int award;
        bool ok;
    } cases[] = {
        {{1, 1, 1}, "0,00", 40733, false},  {{1, 1, 2}, "0,33", 40733, true},
        {{2, 3, 3}, "1,33", 40733, true},   {{3, 3, 3}, "1,50", 40734, true}, // exactly 1.5
        {{10, 1, 1}, "1,67", 40734, true},  {{7, 7, 6}, "3,33", 40734, true},
        {{6, 8, 7}, "3,50", 40735, true}, // exactly 3.5
        {{8, 8, 7}, "3,83", 40735, true},   {{8, 8, 8}, "4,00", 40736, true},
        {{9, 9, 8}, "4,33", 40736, true},   {{9, 9, 9}, "4,50", 40737, true},
        {{10, 10, 9}, "4,83", 40737, true},
    };
    // Award texts keyed by the number the table uses; they are the texts the card shows with no
    // language file loaded.
    const QMap<int, QString> awards{
        {40733, QStringLiteral(" Amtliche Prüfnummer (A.P.-Nr.) und keine \"Medaille\"")},
        {40734, QStringLiteral(" Ab 1.50 bekommt der Wein die Amtliche Prüfnummer (A.P.-Nr.)")},
        {40735, QStringLiteral(" Ab 3.50 bekommt der Wein die \"Bronzemedaille\"")},
        {40736, QStringLiteral(" Ab 4.00 bekommt der Wein die \"Silbermedaille\"")},
        {40737, QStringLiteral(" Ab 4.50 bekommt der Wein die \"Goldmedaille\" und den "
                               "\"Großen Preis\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.positions[0]) + "/" + std::to_string(c.positions[1]) + "/" +
                     std::to_string(c.positions[2]));
        auto d = open(QString());
        // All six answers yes, so the sliders count toward the quality number.
        answerAll(*d, true);
        // Moving a slider away and back runs its change even where it starts.
        for (int i = 0; i < 3; ++i) {
            // The slider is set first to 2, or to 3 where the target is 2, so the final setValue
            // always changes the value. Target 1 goes 2 then 1, and target 2 goes 3 then 2.
            slider(*d, i)->setValue(c.positions[i] == 2 ? 3 : 2);
            slider(*d, i)->setValue(c.positions[i]);
        }
        EXPECT_EQ(quality(*d), QString::fromLatin1(c.quality));
        EXPECT_EQ(status(*d), awards.value(c.award));
        EXPECT_EQ(okEnabled(*d), c.ok);
    }
}

TEST_F(PunkteDLGTest, ScoresAndVerdictsFollowTheSliders)
{
    auto d = open(QString());
    answerAll(*d, true);
    slider(*d, 0)->setValue(10);
    // A slider's score shows in the Edit with its number. Its verdict shows in the Label one
    // number higher: slider 1 uses Edit1 and Label2.
    EXPECT_EQ(child<QLineEdit>(*d, QStringLiteral("Edit1"))->text(), QStringLiteral("5"));
    EXPECT_EQ(child<QLabel>(*d, QStringLiteral("Label2"))->text(), QStringLiteral("hervorragend"));
    EXPECT_TRUE(child<QLabel>(*d, QStringLiteral("Label2"))->isEnabled());
    // Only slider 1 has moved: (5+0+0)/3 = 1,67.
    EXPECT_EQ(quality(*d), QStringLiteral("1,67"));
    slider(*d, 1)->setValue(7);
    EXPECT_EQ(child<QLineEdit>(*d, QStringLiteral("Edit2"))->text(), QStringLiteral("3,5"));
    EXPECT_EQ(child<QLabel>(*d, QStringLiteral("Label3"))->text(), QStringLiteral("sehr gut"));
    // CriterionScores holds the same scores as numbers: 3.5 for position 7.
    EXPECT_EQ(d->CriterionScores()[1], 3.5);
}

TEST_F(PunkteDLGTest, OkStoresTheCardWithTodaysDate)
{
    auto d = open(QString());
    answerAll(*d, true);
    const int positions[] = {6, 8, 7};
    for (int i = 0; i < 3; ++i)
        slider(*d, i)->setValue(positions[i]);
    d->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
    EXPECT_TRUE(d->Accepted);
    // The stored string holds the quality, the six answers as 1 or 0, the three slider positions
    // and the yes count. The last field is the clock's date, not the TastingDate given to open().
    EXPECT_EQ(d->Rating, QStringLiteral("3,50;1;1;1;1;1;1;6;8;7;6;15.03.2024;"));

    // Reopened: answers, sliders, quality number and award as they were, on the second page.
    auto again = open(d->Rating);
    // All six answers are yes, so the card reopens on the criteria page.
    EXPECT_EQ(page(*again), 1);
    EXPECT_EQ(again->YesCount(), 6);
    EXPECT_EQ(slider(*again, 1)->value(), 8);
    EXPECT_EQ(quality(*again), QStringLiteral("3,50"));
    EXPECT_EQ(status(*again), QStringLiteral(" Ab 3.50 bekommt der Wein die \"Bronzemedaille\""));
    // The date label shows the stored date rather than the TastingDate passed to open().
    EXPECT_EQ(child<QLabel>(*again, QStringLiteral("LDatumTxt"))->text(),
              QStringLiteral("15.03.2024"));

    // One answer taken back: the quality number is 0, the scores stay.
    child<QTabWidget>(*again, QStringLiteral("PageControl1"))->setCurrentIndex(0);
    answer(*again, 4, false)->click();
    again->OKBtnClick();
    // Taking back prerequisite 4 sets field 5 to 0, the count to 5 and the quality to 0. The
    // slider positions 6, 8 and 7 are kept.
    EXPECT_EQ(again->Rating, QStringLiteral("0;1;1;1;1;0;1;6;8;7;5;15.03.2024;"));
}

TEST_F(PunkteDLGTest, TheAnswersDecideTheStoredCount)
{
    // A stored count that disagrees with the answers is not taken over.
    auto d = open(QStringLiteral("0;1;0;1;0;0;0;5;5;5;6;01.01.2020;"));
    // The answers 1,0,1,0,0,0 give 2 against the stored 6. The card stays on page 0, and OK writes
    // 2 with the clock's date.
    EXPECT_EQ(d->YesCount(), 2);
    EXPECT_EQ(page(*d), 0);
    d->OKBtnClick();
    EXPECT_EQ(d->Rating, QStringLiteral("0;1;0;1;0;0;0;5;5;5;2;15.03.2024;"));
}

TEST_F(PunkteDLGTest, ClearSetsEverySliderBackAndEveryAnswerToNo)
{
    auto d = open(QStringLiteral("3,50;1;1;1;1;1;1;6;8;7;6;12.03.2024;"));
    d->findChild<QPushButton *>(QStringLiteral("LeerenBtn"))->click();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slider(*d, i)->value(), 1);
        EXPECT_EQ(child<QLineEdit>(*d, QStringLiteral("Edit%1").arg(i + 1))->text(),
                  QStringLiteral("0"));
        EXPECT_EQ(child<QLabel>(*d, QStringLiteral("Label%1").arg(i + 2))->text(),
                  QStringLiteral("nicht zufriedenstellend"));
    }
    EXPECT_EQ(d->YesCount(), 0);
    // After Clear the quality reads 0,00, not empty as on an unrated card, and OK is off.
    EXPECT_EQ(quality(*d), QStringLiteral("0,00"));
    EXPECT_FALSE(okEnabled(*d));
}

TEST_F(PunkteDLGTest, CancelAndEscapeLeaveTheStoredRating)
{
    const QString stored = QStringLiteral("3,50;1;1;1;1;1;1;6;8;7;6;12.03.2024;");
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "Abbrechen");
        auto d = open(stored);
        // Slider 1 is moved before leaving; the stored string must come back untouched.
        slider(*d, 0)->setValue(10);
        if (escape)
            QTest::keyClick(d.get(), Qt::Key_Escape);
        else
            d->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        EXPECT_FALSE(d->Accepted);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->Rating, stored);
    }
}

TEST_F(PunkteDLGTest, AnotherLanguageGetsItsOwnUsageText)
{
    // The file supplies only the three usage parts and the first criterion's title.
    useLanguageFile("[System]\nDescription=English\nFilter=EN\n[Texts]\n40730=Fill a glass.\n"
                    "40731=Is the wine typical?\n40732=Note\n40717=Smell\n");
    auto d = open(QString());
    // The usage text starts with a newline, separates the first two parts with a blank line and
    // puts the third in brackets after two blank lines. The group title is padded with two spaces
    // on each side.
    EXPECT_EQ(child<QPlainTextEdit>(*d, QStringLiteral("MGebrauch"))->toPlainText(),
              QStringLiteral("\nFill a glass.\n\nIs the wine typical?\n\n\n(Note)"));
    EXPECT_EQ(child<QGroupBox>(*d, QStringLiteral("GBKriterium1"))->title(),
              QStringLiteral("  Smell  "));
}
