// The 20-point tasting card as the user works it: what a stored rating opens with, what the
// clicks add up to, what OK, Clear and Cancel hand back.
#include "core/DVSystem.h"
#include "core/ErrorText.h"
#include "dialogs/DVPunkte20.h"
#include "dialogs/DialogParts.h"
#include "tests/dialogs/dialog_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace
{

// A stored rating as the card writes it. Field 0 is the total, fields 1–4, 6–8, 10–14 and 16 hold
// the chosen item of each criterion, fields 5, 9, 15 and 17 hold the remarks of pages 1 to 4, and
// field 18 holds the page last shown. Here the total 14 splits into 2,5, 2,5, 6,5 and 2,5 across
// the pages.
const char *const kExample = "14;3;2;2;4;;1;2;2;;1;3;2;2;4;;2;;3;";
// What OK stores for a card with nothing chosen: total 0, -1 for every criterion, empty remarks,
// and page 4, the page an unrated card opens on.
const char *const kUnrated = "0;-1;-1;-1;-1;;-1;-1;-1;;-1;-1;-1;-1;-1;;-1;;4;";

class Punkte20Test : public dv::test::NewUserDialogTest
{
protected:
    // A card on the screen for a wine with this stored rating.
    std::unique_ptr<T_20Punkte_Dlg> open(const char *rating)
    {
        auto d = std::make_unique<T_20Punkte_Dlg>();
        d->Rating = QString::fromUtf8(rating);
        d->WineName = QStringLiteral("Riesling Kabinett");
        d->Region = QStringLiteral("Mosel");
        d->Producer = QStringLiteral("Weingut Muster");
        d->Vintage = QStringLiteral("2019");
        d->TastingDate = QStringLiteral("15.03.2024");
        d->show();
        return d;
    }
    static QRadioButton *item(T_20Punkte_Dlg &d, const char *group, int index)
    {
        // Radio buttons are named after their group, an underscore and the zero-based index, so
        // item(d, "RGFarbe", 7) looks up "RGFarbe_7". A missing button gives nullptr.
        return d.findChild<QRadioButton *>(QString::fromLatin1(group) + QLatin1Char('_') +
                                           QString::number(index));
    }
    static void click(T_20Punkte_Dlg &d, const char *group, int index)
    {
        // ASSERT in a void helper returns only from the helper, so the failure is recorded and the
        // calling test carries on.
        QRadioButton *b = item(d, group, index);
        ASSERT_NE(b, nullptr) << group << " " << index;
        b->click();
    }
    static QString text(T_20Punkte_Dlg &d, const QString &name)
    {
        return d.findChild<QLineEdit *>(name)->text();
    }
    static QString subtotal(T_20Punkte_Dlg &d, int page)
    {
        // The page subtotals sit in EPunkte1 to EPunkte4. They are compared as text, with a comma
        // as decimal sign ("2,5").
        return text(d, QStringLiteral("EPunkte%1").arg(page));
    }
    static QString total(T_20Punkte_Dlg &d) { return text(d, QStringLiteral("EGesamtpunkte")); }
    static int checkedCount(T_20Punkte_Dlg &d)
    {
        int n = 0;
        // Counts checked buttons across all groups. A full card such as the stored example gives
        // 13, one per criterion.
        for (QRadioButton *b : d.findChildren<QRadioButton *>())
            n += b->isChecked() ? 1 : 0;
        return n;
    }
    static int page(T_20Punkte_Dlg &d)
    {
        // currentIndex is zero-based. Adding one makes it match the page number the rating keeps
        // in its last field.
        return d.findChild<QTabWidget *>(QStringLiteral("PageControl"))->currentIndex() + 1;
    }
};

} // namespace

TEST_F(Punkte20Test, UnratedWineOpensOnTheUsagePageAndOkStoresAnEmptyCard)
{
    auto d = open("");
    EXPECT_EQ(d->windowTitle(), QStringLiteral(" 20-Punkte Bewertungskarte"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("LNameTxt"))->text(),
              QStringLiteral("Riesling Kabinett"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("LDatumTxt"))->text(),
              QStringLiteral("15.03.2024"));
    // An empty rating opens on page 4 with the total blank. OK still writes a total of 0, as
    // kUnrated shows.
    EXPECT_EQ(page(*d), 4);
    EXPECT_EQ(total(*d), QString());
    EXPECT_EQ(checkedCount(*d), 0);
    d->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
    EXPECT_TRUE(d->Accepted);
    EXPECT_EQ(d->Rating, QString::fromLatin1(kUnrated));
    EXPECT_FALSE(d->isVisible());
}

TEST_F(Punkte20Test, StoredRatingReopensWithItsChoicesRemarksAndPage)
{
    const char *stored = "14;3;2;2;4;Schöne Farbe;1;2;2;;1;3;2;2;4;;2;lang und fein;3;";
    auto d = open(stored);
    // The card reopens on page 3, taken from field 18 of the stored string.
    EXPECT_EQ(page(*d), 3);
    EXPECT_EQ(total(*d), QStringLiteral("14"));
    const char *subtotals[] = {"2,5", "2,5", "6,5", "2,5"};
    for (int p = 1; p <= 4; ++p)
        EXPECT_EQ(subtotal(*d, p), QString::fromLatin1(subtotals[p - 1])) << "page " << p;
    EXPECT_TRUE(item(*d, "RGKlarheit", 3)->isChecked());
    EXPECT_TRUE(item(*d, "RGFarbe", 4)->isChecked());
    EXPECT_TRUE(item(*d, "RGSuesse", 4)->isChecked());
    EXPECT_TRUE(item(*d, "RGCharakter", 2)->isChecked());
    // 13 checked: four on page 1, three on page 2, five on page 3 and one on page 4.
    EXPECT_EQ(checkedCount(*d), 13);
    EXPECT_EQ(text(*d, QStringLiteral("EBemerkung1")), QStringLiteral("Schöne Farbe"));
    EXPECT_EQ(text(*d, QStringLiteral("EBemerkung4")), QStringLiteral("lang und fein"));
    // Called directly rather than through the button. The stored string comes back unchanged,
    // remarks and page included.
    d->OKBtnClick();
    EXPECT_EQ(d->Rating, QString::fromUtf8(stored));
}

TEST_F(Punkte20Test, EachChoiceSetsItsCriterionAndTheSumsFollow)
{
    const struct {
        const char *group;
        int index, page;
        const char *subtotal;
        const char *total;
    } steps[] = {
        {"RGKlarheit", 3, 1, "0,5", "0,5"}, // klar
        {"RGEindruck", 1, 2, "0,5", "1"},   // sauber
        {"RGEindruck", 2, 2, "1", "1,5"},   // ansprechend replaces sauber
        {"RGKlarheit", 4, 1, "1", "2"},     // funkelnd
        {"RGFarbe", 4, 1, "2", "3"},        // gelb
        {"RGFarbe", 7, 1, "1", "2"},        // the blank colour earns nothing
        {"RGSuesse", 7, 3, "2,5", "4,5"},   // weich
        {"RGCharakter", 4, 4, "3", "7,5"},  // vorzüglich
    };
    auto d = open("");
    for (const auto &s : steps) {
        SCOPED_TRACE(std::string(s.group) + " " + std::to_string(s.index));
        click(*d, s.group, s.index);
        EXPECT_EQ(subtotal(*d, s.page), QString::fromLatin1(s.subtotal));
        EXPECT_EQ(total(*d), QString::fromLatin1(s.total));
    }
    // Stored: Klarheit 4 in field 1, Farbe 7 in field 4, Eindruck 2 in field 6, Suesse 7 in field
    // 14 and Charakter 4 in field 16. The page is 4, since the card was never switched from where
    // it opened.
    d->OKBtnClick();
    EXPECT_EQ(d->Rating, QStringLiteral("7,5;4;-1;-1;7;;2;-1;-1;;-1;-1;-1;-1;7;;4;;4;"));

    // Reopened, the blank colour still counts nothing.
    auto again = open(d->Rating.toUtf8().constData());
    // Page 1 is 1 again: 1 from Klarheit 4 plus 0 from the blank colour.
    EXPECT_EQ(subtotal(*again, 1), QStringLiteral("1"));
    EXPECT_EQ(total(*again), QStringLiteral("7,5"));
}

TEST_F(Punkte20Test, EveryBestItemGivesTwentyAndTheNextWineStartsAtZero)
{
    auto d = open("");
    // For each criterion this picks the item with the most half points; strict > keeps the first
    // of equal items. It reads the card's own table Rating20Criteria, so the expected sum follows
    // that table.
    for (const TRatingCriterion &c : Rating20Criteria) {
        int best = 0;
        for (int i = 0; i < int(c.Choices.size()); ++i)
            if (c.Choices[i].Halves > c.Choices[best].Halves)
                best = i;
        click(*d, c.Group, best);
    }
    EXPECT_EQ(total(*d), QStringLiteral("20"));
    // Page 3 reaches its maximum of 9, the number its label shows.
    EXPECT_EQ(subtotal(*d, 3), QStringLiteral("9"));
    d->OKBtnClick();

    // A second card after OK starts from zero. One click gives exactly that item's 0,5, so nothing
    // carries over from the previous card.
    auto next = open("");
    click(*next, "RGKlarheit", 3);
    EXPECT_EQ(subtotal(*next, 1), QStringLiteral("0,5"));
    EXPECT_EQ(total(*next), QStringLiteral("0,5"));
}

TEST_F(Punkte20Test, ClearKeepsTheRemarksAndThePageShown)
{
    auto d = open(kExample);
    // Typed into the page 2 remark, which kExample leaves empty; then the tab is set to index 1,
    // page 2.
    QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("EBemerkung2")), "rauchig");
    d->findChild<QTabWidget *>(QStringLiteral("PageControl"))->setCurrentIndex(1);
    d->findChild<QPushButton *>(QStringLiteral("LeerenBtn"))->click();
    EXPECT_EQ(checkedCount(*d), 0);
    // After Clear the total reads 0 while the subtotals go blank, and every criterion's points are
    // 0.
    EXPECT_EQ(total(*d), QStringLiteral("0"));
    for (int p = 1; p <= 4; ++p)
        EXPECT_EQ(subtotal(*d, p), QString());
    for (double points : d->CriterionPoints())
        EXPECT_EQ(points, 0.0);
    d->OKBtnClick();
    // With no choices left, only "rauchig" in field 9 and page 2 in field 18 differ from kUnrated.
    EXPECT_EQ(d->Rating, QStringLiteral("0;-1;-1;-1;-1;;-1;-1;-1;rauchig;-1;-1;-1;-1;-1;;-1;;2;"));
}

TEST_F(Punkte20Test, RemarksTakeNoSeparatorAndStopAtTheirLength)
{
    auto d = open("");
    auto *remark = d->findChild<QLineEdit *>(QStringLiteral("EBemerkung1"));
    // The remark edit drops ';', the rating's field separator. "klar; rein" becomes "klar rein",
    // and the stored string keeps its 19 fields.
    QTest::keyClicks(remark, "klar; rein");
    EXPECT_EQ(remark->text(), QStringLiteral("klar rein"));
    auto *last = d->findChild<QLineEdit *>(QStringLiteral("EBemerkung4"));
    QTest::keyClicks(last, QString(70, QLatin1Char('x')));
    // Of the 70 typed characters only 64 are taken.
    EXPECT_EQ(last->text().size(), 64);
    d->OKBtnClick();
    const TRating20 stored = TRating20::Parse(d->Rating);
    EXPECT_EQ(stored.Remark[0], QStringLiteral("klar rein"));
    EXPECT_EQ(stored.Remark[3], QString(64, QLatin1Char('x')));
    // Page 4 is the page the unrated card opened on and never left.
    EXPECT_EQ(stored.LastPage, 4);
}

TEST_F(Punkte20Test, CancelAndEscapeLeaveTheStoredRating)
{
    // Runs once with the Abbrechen button and once with Esc, each time on a fresh card with one
    // choice changed. Rating must stay kExample.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "Abbrechen");
        auto d = open(kExample);
        click(*d, "RGKlarheit", 0);
        if (escape)
            QTest::keyClick(d.get(), Qt::Key_Escape);
        else
            d->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        EXPECT_FALSE(d->Accepted);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->Rating, QString::fromLatin1(kExample));
    }
}

TEST_F(Punkte20Test, HelpOpensTheCardsTopic)
{
    auto d = open("");
    d->findChild<QPushButton *>(QStringLiteral("HilfeBtn"))->click();
    // The fixture's help recorder must see exactly one call, carrying the card's fixed context
    // number.
    ASSERT_EQ(shell.help->calls.size(), 1);
    EXPECT_EQ(shell.help->calls[0].context, 366);
}

TEST_F(Punkte20Test, TextsComeFromTheLanguage)
{
    // Built-in German texts: the language's wording, with the colour's blank as "-".
    {
        // The built-in texts: the blank colour item shows "-", the group box title has a space on
        // each side, and the page 3 points label ends in its maximum.
        auto d = open("");
        EXPECT_EQ(item(*d, "RGKlarheit", 1)->text(), QStringLiteral("mit Schwebteilchen"));
        EXPECT_EQ(item(*d, "RGBukett", 0)->text(), QStringLiteral("flach"));
        EXPECT_EQ(item(*d, "RGFarbe", 7)->text(), QStringLiteral("-"));
        EXPECT_EQ(d->findChild<QGroupBox *>(QStringLiteral("RGKlarheit"))->title(),
                  QStringLiteral(" Klarheit "));
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("LPunkte3"))->text(),
                  QStringLiteral("Punkte (max. 9):"));
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("RGSuesse_row1"))->text(),
                  QStringLiteral("Rotwein:"));
    }
    // The language file supplies only three texts: the first tab, Klarheit item 4 and the points
    // label. The label still gets " (max. 4)" added to the loaded "Points".
    useLanguageFile("[System]\nDescription=English\nFilter=EN\n[Texts]\n40210=Appearance\n"
                    "40216=sparkling\n40209=Points\n");
    auto d = open("");
    EXPECT_EQ(d->findChild<QTabWidget *>(QStringLiteral("PageControl"))->tabText(0),
              QStringLiteral("Appearance"));
    EXPECT_EQ(item(*d, "RGKlarheit", 4)->text(), QStringLiteral("sparkling"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("LPunkte1"))->text(),
              QStringLiteral("Points (max. 4):"));
}

// A stored total the card cannot reach is neither shown nor stored again: the card shows and
// keeps the total of its choices.
TEST_F(Punkte20Test, ATotalOutsideTheCardGivesWayToTheChoices)
{
    // 999 is above the card's maximum of 20, and 1e308 parses as a huge number. The choices give 0
    // for the first string and 0,5 (Klarheit 3 in field 1) for the second.
    for (const char *stored : {"999;-1;-1;-1;-1;;-1;-1;-1;;-1;-1;-1;-1;-1;;-1;;4;",
                               "1e308;3;-1;-1;-1;;-1;-1;-1;;-1;-1;-1;-1;-1;;-1;;1;"}) {
        SCOPED_TRACE(stored);
        T_20Punkte_Dlg d;
        d.Rating = QString::fromLatin1(stored);
        QString shown;
        // The card runs modally through exec(). The zero timer fires inside exec's event loop once
        // the card is up, reads the total and clicks OK, which ends exec.
        QTimer::singleShot(0, &d, [&] {
            shown = total(d);
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
        });
        d.exec();
        ASSERT_TRUE(d.Accepted);
        const TRating20 choices = TRating20::Parse(d.Rating);
        // FormatRatingPoints gives the same comma text the card shows. The shown total must
        // therefore be the sum of the choices, not the stored one.
        EXPECT_EQ(shown, FormatRatingPoints(choices.ChoiceTotal()));
        // Field 0 of the string written on OK must be that same total, so the out-of-range value
        // is not stored again.
        EXPECT_EQ(GetToken(d.Rating, QLatin1Char(';'), 0), shown);
    }
}

// An error while the card takes its texts from the language file is told, in German, with
// what went wrong; the card still opens.
TEST_F(Punkte20Test, AnErrorWhileTranslatingIsToldWithItsCause)
{
    // The UserError's text goes between the brackets of the German message. It is shown once, with
    // an error icon and only an OK button.
    dv::dialogs::TranslateGuarded(
        [] { throw dv::UserError(QStringLiteral("Die Datei ist beschädigt.")); });
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Es ist ein Fehler [Die Datei ist beschädigt.] beim Einlesen der "
                             "Sprachdatei aufgetreten..."));
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Error);
    EXPECT_EQ(shell.prompter->messages[0].buttons, dv::shell::kOk);

    // Translated without an error, nothing is said.
    bool translated = false;
    // A function that throws nothing still runs, and no message is added, so the count stays at
    // one.
    dv::dialogs::TranslateGuarded([&] { translated = true; });
    EXPECT_TRUE(translated);
    EXPECT_EQ(shell.prompter->messages.size(), 1);
}
