// The country, region and site assistant over a small database, with the settings of a new
// user: names through the input box, the questions before a delete and what it takes with it,
// site names in clear and stored enciphered, the vintage chart, INIT, pictures, the Details
// buttons, Esc, and the data module after closing.
#include "dialogs/DVLGL.h"

#include "core/Colors.h"
#include "core/DVTypes.h"
#include "core/Secrets.h"
#include "platform/dbui/DBGrid.h"
#include "platform/dbui/DBNavigator.h"
#include "tests/dialogs/test_listdlg_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <optional>

namespace
{

using dv::db::DatasetState;
using dv::dbui::DBNavigator;
using dv::shell::MsgResult;

// Fixture for the country, region and site assistant: helpers write rows straight into the tables
// with insert() before the form opens, read them back with scalar(), and drive the form only
// through its named child widgets and the scripted shell. Rows added before show() are what the
// form finds when it opens.
class LGLTest : public dv::test::ListDlgTest
{
protected:
    // The data module is created first because the form is built over damo.get(). Tests therefore
    // insert their rows before calling this, and the form reads them on opening.
    TLGLForm &show()
    {
        createModule();
        form = std::make_unique<TLGLForm>(nullptr, damo.get());
        form->show();
        return *form;
    }
    // The form is destroyed before the base tear-down so that it goes while the data module it was
    // built over still exists.
    void TearDown() override
    {
        form.reset();
        DaMoTest::TearDown();
    }

    // Clicks the navigator's button like the user would, so the form's own handlers for that
    // button run, including their prompts.
    void click(const char *navigator, DBNavigator::Button button)
    {
        Child<DBNavigator>(*form, navigator)->button(button)->click();
    }
    // What a grid shows in its first column, top to bottom.
    QStringList shown(const char *grid)
    {
        auto *g = Child<dv::dbui::DBGrid>(*form, grid);
        QStringList out;
        // Reads the grid's model row by row, so the list follows the dataset's current order and
        // filter for the current master record.
        for (int r = 0; r < g->model().rowCount(); ++r)
            out << g->model().index(r, 0).data().toString();
        return out;
    }
    // Queues one answer for the next input box; answers are used in the order queued, and
    // std::nullopt answers as Cancel.
    void input(const std::optional<QString> &answer) { shell.prompter->inputAnswers << answer; }

    // Returns the new row's id. The ISO code defaults to empty; tests that check vintage rows pass
    // one because those rows copy it into J_LandISO.
    qint64 country(const QString &name, const char *key, const char *iso3 = "")
    {
        return insert(QStringLiteral("WLand"), {{QStringLiteral("L_Name"), name},
                                                {QStringLiteral("L_Key"), key},
                                                {QStringLiteral("L_ISO3"), iso3}});
    }
    // Links the region to its country by G_LandID only; no G_LandKey or G_Key is written here,
    // unlike a region added through the navigator.
    qint64 region(qint64 land, const QString &name)
    {
        return insert(QStringLiteral("WGebiet"),
                      {{QStringLiteral("G_LandID"), land}, {QStringLiteral("G_Name"), name}});
    }
    // The tests compare stored site names with this value, so the form must encipher with the same
    // routine and key to pass.
    QByteArray enciphered(const QString &name)
    {
        return EncipherSiteName(THSCrypt(), BuildDataKey(DataKeyConstant()), name);
    }
    // Site names go into La_Name enciphered, so a grid that lists them in clear text shows that
    // the form deciphers on reading.
    qint64 site(qint64 gebiet, const QString &name)
    {
        return insert(QStringLiteral("WLagen"), {{QStringLiteral("La_GebietID"), gebiet},
                                                 {QStringLiteral("La_Name"), enciphered(name)}});
    }
    // A null QVariant stores NULL, e.g. a vintage with no maturity, which the chart shows in
    // MaturityColors[0].
    qint64 vintage(qint64 land, int year, const QVariant &rating, const QVariant &maturity)
    {
        return insert(QStringLiteral("WJahr"), {{QStringLiteral("J_LandID"), land},
                                                {QStringLiteral("J_Jahr"), year},
                                                {QStringLiteral("J_Bewertung"), rating},
                                                {QStringLiteral("J_Trinkreife"), maturity}});
    }
    // The table name is spliced into the SQL text, so only fixed table names from the tests belong
    // here.
    int count(const char *table)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table)))
            .toInt();
    }
    // The band legends carry a dynamic "lit" property; the tests read it to see which band the
    // current rating falls in.
    QLabel *legend(const char *name) { return Child<QLabel>(*form, name); }
    // The maturity panel's Window colour is how the form shows the current vintage's maturity.
    QColor panelColour()
    {
        return Child<QWidget>(*form, "pTrinkreife")->palette().color(QPalette::Window);
    }

    // Kept as a member so that TearDown controls when the form is destroyed.
    std::unique_ptr<TLGLForm> form;
};

TEST_F(LGLTest, ANewCountryIsNamedInTheInputBoxPostedAndPlacedInOrder)
{
    country(QStringLiteral("Frankreich"), "F");
    country(QStringLiteral("Spanien"), "E");
    TLGLForm &f = show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral(" Länder-Gebiete-Lagen (LGL) Assistent"));
    EXPECT_EQ(shown("DBGrid1"), (QStringList{"Frankreich", "Spanien"}));

    // The answer is queued before the click because the input box is asked for while the click is
    // being handled.
    input(QStringLiteral("Deutschland"));
    click("DBNavTLand", DBNavigator::Insert);
    ASSERT_EQ(shell.prompter->inputs.size(), 1);
    EXPECT_EQ(shell.prompter->inputs[0],
              (dv::shell::InputRequest{QStringLiteral("Land hinzufügen"), QStringLiteral("Name:"),
                                       QString()}));
    // Back in Browse: the form posts the new row itself once the name is given.
    EXPECT_EQ(f.TLand.state(), DatasetState::Browse);
    // The new country sorts to the front, so the grid lists by name and not by insertion.
    EXPECT_EQ(shown("DBGrid1"), (QStringList{"Deutschland", "Frankreich", "Spanien"}));
    EXPECT_EQ(f.TLand.field(QStringLiteral("L_Name"))->asString(), QStringLiteral("Deutschland"));
    // The short key the lookups use.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT L_Key FROM WLand WHERE L_Name = 'Deutschland'")).toString(),
        QStringLiteral("DEU"));

    // Cancel leaves no empty row behind.
    input(std::nullopt);
    // Cancelling the input box adds no row: the count stays at three and the grid shows three.
    click("DBNavTLand", DBNavigator::Insert);
    EXPECT_EQ(f.TLand.state(), DatasetState::Browse);
    EXPECT_EQ(count("WLand"), 3);
    EXPECT_EQ(shown("DBGrid1").size(), 3);

    // A blank name is refused and asked for again; one too long is cut and the user told.
    input(QStringLiteral("   "));
    input(QStringLiteral("Republik der vielen Weinberge an Saar und Ruwer"));
    click("DBNavTLand", DBNavigator::Insert);
    // Four requests in all: one for Deutschland, one cancelled, then the blank name and the retry
    // that followed it.
    EXPECT_EQ(shell.prompter->inputs.size(), 4);
    // The long name is cut to its first 32 characters, "Republik der vielen Weinberge an", and the
    // user is told that value before it is stored.
    EXPECT_EQ(Questions(),
              (QStringList{"Bitte geben Sie einen Namen ein.",
                           "Der Text passt nicht unverändert in das Feld und wird als \"Republik "
                           "der vielen Weinberge an\" gespeichert."}));
    // Only the cut name was stored; the blank answer added nothing, so three plus one.
    EXPECT_EQ(count("WLand"), 4);
    EXPECT_TRUE(f.TLand.locate({QStringLiteral("L_Name")},
                               {QStringLiteral("Republik der vielen Weinberge an")}));
}

TEST_F(LGLTest, ARegionNeedsACountryFirst)
{
    show();
    // With no country in the database the form refuses before asking for a name, so no input
    // request is made and no row is written.
    click("DBNavGebiet", DBNavigator::Insert);
    EXPECT_EQ(Questions(),
              QStringList{"Bitte wählen Sie zuerst einen Eintrag der Liste \"Land\"."});
    EXPECT_TRUE(shell.prompter->inputs.isEmpty());
    EXPECT_EQ(count("WGebiet"), 0);
}

TEST_F(LGLTest, DeletingASiteAsksTwiceARegionOnceAndTheRegionTakesItsSites)
{
    const qint64 land = country(QStringLiteral("Deutschland"), "D");
    region(land, QStringLiteral("Ahr"));
    const qint64 mosel = region(land, QStringLiteral("Mosel"));
    for (const char *name : {"Bernkasteler Doctor", "Wehlener Sonnenuhr", "Ürziger Würzgarten"})
        site(mosel, QString::fromUtf8(name));
    TLGLForm &f = show();
    // Moving the region dataset to Mosel makes the site grid follow it, so only Mosel's three
    // sites are listed.
    ASSERT_TRUE(f.TGebiet.locate({QStringLiteral("G_Name")}, {QStringLiteral("Mosel")}));
    EXPECT_EQ(shown("DBGrid3"),
              (QStringList{"Bernkasteler Doctor", "Wehlener Sonnenuhr", "Ürziger Würzgarten"}));

    // Answering No to the first question keeps all three sites.
    Answer({MsgResult::No});
    click("DBNavLage", DBNavigator::Delete);
    EXPECT_EQ(count("WLagen"), 3);
    // A site is deleted only after two answers: Yes to the named question and Ok to the plain
    // "Datensatz löschen?" that follows.
    Answer({MsgResult::Yes, MsgResult::Ok});
    click("DBNavLage", DBNavigator::Delete);
    EXPECT_EQ(count("WLagen"), 2);
    const QString question = QStringLiteral(
        "Möchten Sie den Datensatz \"Bernkasteler Doctor\" inkl. aller Untereinträge löschen?");
    // The named question appears twice because the No attempt and the Yes attempt both asked it;
    // the current site was the first row, Bernkasteler Doctor.
    EXPECT_EQ(Questions(), (QStringList{question, question, "Datensatz löschen?"}));

    // Old messages are cleared so that Questions() shows only the region's prompt.
    shell.prompter->messages.clear();
    Answer({MsgResult::Yes});
    // A region is deleted after one Yes and takes its two remaining sites with it, leaving WLagen
    // empty.
    click("DBNavGebiet", DBNavigator::Delete);
    EXPECT_EQ(
        Questions(),
        QStringList{"Möchten Sie den Datensatz \"Mosel\" inkl. aller Untereinträge löschen?"});
    EXPECT_EQ(shown("DBGrid2"), QStringList{"Ahr"});
    EXPECT_EQ(count("WLagen"), 0);
}

TEST_F(LGLTest, ASiteIsRenamedInClearTextAndStoredEnciphered)
{
    const qint64 land = country(QStringLiteral("Deutschland"), "D");
    const qint64 id =
        site(region(land, QStringLiteral("Mosel")), QStringLiteral("Wehlener Sonnenuhr"));
    TLGLForm &f = show();

    // The input box is opened with the site's clear-text name as its default value, and the answer
    // replaces it.
    input(QStringLiteral("Graacher Himmelreich"));
    click("DBNavLage", DBNavigator::Edit);
    ASSERT_EQ(shell.prompter->inputs.size(), 1);
    EXPECT_EQ(shell.prompter->inputs[0].title, QStringLiteral("Lage ändern"));
    EXPECT_EQ(shell.prompter->inputs[0].value, QStringLiteral("Wehlener Sonnenuhr"));
    // The raw column must equal the enciphered new name and differ from the plain bytes, so the
    // rename is stored enciphered.
    const QByteArray stored =
        scalar(QStringLiteral("SELECT La_Name FROM WLagen WHERE La_LageID = ?"), {id})
            .toByteArray();
    EXPECT_EQ(stored, enciphered(QStringLiteral("Graacher Himmelreich")));
    EXPECT_NE(stored, QByteArray("Graacher Himmelreich"));
    EXPECT_EQ(shown("DBGrid3"), QStringList{"Graacher Himmelreich"});

    // A double click into the grid asks the same; Cancel changes nothing.
    auto *grid = Child<dv::dbui::DBGrid>(f, "DBGrid3");
    // A Cancel is queued for the double click, which must leave the dataset in Browse with the
    // name unchanged.
    input(std::nullopt);
    emit grid->doubleClicked(grid->model().index(0, 0));
    EXPECT_EQ(shell.prompter->inputs.last().value, QStringLiteral("Graacher Himmelreich"));
    EXPECT_EQ(f.TLage.state(), DatasetState::Browse);
    EXPECT_EQ(shown("DBGrid3"), QStringList{"Graacher Himmelreich"});
}

TEST_F(LGLTest, LookingAtTheVintageChartChangesNothingMovingTheSliderDoes)
{
    const qint64 land = country(QStringLiteral("Deutschland"), "D");
    vintage(land, 2001, 65, 3);
    vintage(land, 2002, 85, QVariant());
    TLGLForm &f = show();
    // The region's Details button opens the panel, and page 3 holds the vintage chart.
    f.ShowDetailPanelClick(Child<QPushButton>(f, "SpeedButton4"));
    Child<QTabWidget>(f, "PageControl1")->setCurrentIndex(3);
    auto *slider = Child<QSlider>(f, "TrackBar1");

    // A rating below the slider's range: the slider stands at its end, no band is lit.
    EXPECT_EQ(f.TJahr.field(QStringLiteral("J_Jahr"))->asInteger(), 2001);
    // A rating of 65 lies below the slider's range, so the slider sits at its end, 70, and no band
    // is lit.
    EXPECT_EQ(slider->value(), 70);
    for (const char *name : {"lbBand96", "lbBand90", "lbBand80", "lbBand70"})
        EXPECT_FALSE(legend(name)->property("lit").toBool()) << name;
    // A maturity of 3 colours the panel with MaturityColors[3].
    EXPECT_EQ(panelColour(), ColorFromBGR(MaturityColors[3]));
    f.TJahr.next();
    // Moving to 2002 shows 85 on the slider and lights the 80 band; its null maturity gives
    // MaturityColors[0].
    EXPECT_EQ(slider->value(), 85);
    EXPECT_TRUE(legend("lbBand80")->property("lit").toBool());
    EXPECT_EQ(panelColour(), ColorFromBGR(MaturityColors[0]));
    f.TJahr.first();
    // Showing 65 on a slider that cannot go below 70 must not write 70 back: the dataset stays in
    // Browse and the table still holds 65.
    EXPECT_EQ(f.TJahr.state(), DatasetState::Browse);
    EXPECT_EQ(scalar(QStringLiteral("SELECT J_Bewertung FROM WJahr WHERE J_Jahr = 2001")).toInt(),
              65);

    // The legend "90-95" sets 92 and lights its band.
    QTest::mouseClick(legend("lbBand90"), Qt::LeftButton);
    EXPECT_EQ(f.TJahr.state(), DatasetState::Edit);
    EXPECT_EQ(f.TJahr.field(QStringLiteral("J_Bewertung"))->asInteger(), 92);
    EXPECT_EQ(slider->value(), 92);
    EXPECT_TRUE(legend("lbBand90")->property("lit").toBool());
    EXPECT_FALSE(legend("lbBand80")->property("lit").toBool());
    f.TJahr.post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT J_Bewertung FROM WJahr WHERE J_Jahr = 2001")).toInt(),
              92);

    // The rating edit takes 100, and nothing above it.
    auto *rating = Child<QLineEdit>(f, "DBEdBewertung");
    // The edit takes at most 100, so when "101" is typed it refuses the last digit and is left
    // with "10".
    Type(f, "DBEdBewertung", QStringLiteral("101"));
    EXPECT_EQ(rating->text(), QStringLiteral("10"));
    Type(f, "DBEdBewertung", QStringLiteral("100"));
    f.TJahr.post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT J_Bewertung FROM WJahr WHERE J_Jahr = 2001")).toInt(),
              100);
    // 100 falls into the top band, which is the one lit.
    EXPECT_TRUE(legend("lbBand96")->property("lit").toBool());
}

TEST_F(LGLTest, DoubleClickOnTheColourPanelEmptiesTheMaturityAndTheYearCellFollows)
{
    const qint64 land = country(QStringLiteral("Deutschland"), "D");
    vintage(land, 2001, 90, 2);
    TLGLForm &f = show();
    f.ShowDetailPanelClick(Child<QPushButton>(f, "SpeedButton4"));
    Child<QTabWidget>(f, "PageControl1")->setCurrentIndex(3);
    auto *grid = Child<dv::dbui::DBGrid>(f, "DBGrid5");
    // Reads the painted colour two pixels inside the first year cell, so the test checks what the
    // grid draws rather than a model value.
    const auto yearCell = [grid] {
        const QRect cell = grid->visualRect(grid->model().index(0, 0));
        return grid->viewport()->grab().toImage().pixelColor(cell.left() + 2, cell.top() + 2);
    };
    EXPECT_EQ(yearCell(), ColorFromBGR(MaturityColors[2]));

    // A double click on the maturity panel clears J_Trinkreife and leaves the record in Edit until
    // it is posted.
    QTest::mouseDClick(Child<QWidget>(f, "pTrinkreife"), Qt::LeftButton);
    EXPECT_EQ(f.TJahr.state(), DatasetState::Edit);
    EXPECT_TRUE(f.TJahr.field(QStringLiteral("J_Trinkreife"))->isNull());
    EXPECT_EQ(panelColour(), ColorFromBGR(MaturityColors[0]));
    f.TJahr.post();
    EXPECT_TRUE(scalar(QStringLiteral("SELECT J_Trinkreife FROM WJahr")).isNull());
    // After the post the year cell is painted in the no-maturity colour too.
    EXPECT_EQ(yearCell(), ColorFromBGR(MaturityColors[0]));
}

TEST_F(LGLTest, INITLaysOutEighteenYearsOnceAndNotTwice)
{
    // With the clock at mid-2004, INIT lays out the 18 years up to the year before, 1986 to 2003.
    shell.clock->current = QDateTime(QDate(2004, 6, 1), QTime(12, 0));
    const qint64 land = country(QStringLiteral("Deutschland"), "D", "DEU");
    const qint64 mosel = region(land, QStringLiteral("Mosel"));
    TLGLForm &f = show();

    // The first answer is the region text. The box offers the current region's name, Mosel, as its
    // default, and a Yes confirms the range.
    input(QStringLiteral("Mosel"));
    Answer({MsgResult::Yes});
    Child<QPushButton>(f, "spBtnINIT")->click();
    ASSERT_EQ(shell.prompter->inputs.size(), 1);
    EXPECT_EQ(
        shell.prompter->inputs[0],
        (dv::shell::InputRequest{QStringLiteral("Jahrgangstabelle für \"Deutschland\" anlegen"),
                                 QStringLiteral("Text zum Gebiet"), QStringLiteral("Mosel")}));
    EXPECT_EQ(Questions(), QStringList{"Möchten Sie für die Region \"Mosel\" alle Jahrgänge von "
                                       "1986 bis 2003 anlegen?"});
    EXPECT_EQ(count("WJahr"), 18);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT min(J_Jahr) || '-' || max(J_Jahr) FROM WJahr")).toString(),
        QStringLiteral("1986-2003"));
    // Every one of the 18 rows carries the country id, its ISO code, the region text and id, and
    // an empty rating and maturity.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM WJahr WHERE J_LandID = ? AND J_LandISO = "
                                    "'DEU' AND J_Gebiet_TXT = 'Mosel' AND J_Bewertung IS NULL "
                                    "AND J_Trinkreife IS NULL AND J_GebietID = ?"),
                     {land, mosel})
                  .toInt(),
              18);
    EXPECT_EQ(shown("DBGrid5").size(), 18);
    // The grid lists the years newest first, so 2003 heads it.
    EXPECT_EQ(shown("DBGrid5").first(), QStringLiteral("2003"));

    input(QStringLiteral("Mosel"));
    Answer({MsgResult::Yes});
    // A second INIT for the same region and range only reports that the years exist; the count
    // stays at 18.
    f.spBtnINITClick();
    EXPECT_EQ(
        Questions().last(),
        QStringLiteral("Die Jahrgänge von 1986 bis 2003 sind für \"Mosel\" bereits angelegt."));
    EXPECT_EQ(count("WJahr"), 18);
}

TEST_F(LGLTest, ANewVintageRowBelongsToTheCountryAndNamesTheRegion)
{
    const qint64 land = country(QStringLiteral("Deutschland"), "D", "DEU");
    region(land, QStringLiteral("Mosel"));
    TLGLForm &f = show();
    // Inserting from the navigator fills the region text from the current, and only, region.
    click("DBNavJahrgang", DBNavigator::Insert);
    EXPECT_EQ(f.TJahr.state(), DatasetState::Insert);
    EXPECT_EQ(Child<QLineEdit>(f, "DBedRegionTXT")->text(), QStringLiteral("Mosel"));
    EXPECT_EQ(Child<QComboBox>(f, "DBCBJahr")->currentText(), QStringLiteral("2024"));
    click("DBNavJahrgang", DBNavigator::Post);
    // Joining the four columns into one string checks the year, region text, ISO code and country
    // id of the posted row in a single compare.
    EXPECT_EQ(scalar(QStringLiteral("SELECT J_Jahr || J_Gebiet_TXT || J_LandISO || J_LandID "
                                    "FROM WJahr"))
                  .toString(),
              QStringLiteral("2024MoselDEU%1").arg(land));
}

// The rows made in the window belong to the region shown beside them: a region name longer than
// the row's region text is cut with the user told, and deleting the region takes its rows along
// whatever region text they were given.
TEST_F(LGLTest, VintageRowsMadeHereGoWithTheirRegion)
{
    // The clock is set so that the later INIT adds exactly 18 rows.
    shell.clock->current = QDateTime(QDate(2004, 6, 1), QTime(12, 0));
    const qint64 land = country(QStringLiteral("Deutschland"), "D", "DEU");
    const QString longName =
        QStringLiteral("Mittelrhein zwischen Bingen und Bonn mit den Seitentälern");
    // Guards the test's premise that the name is longer than the 32 characters the row's region
    // text can hold.
    ASSERT_GT(longName.size(), 32);
    region(land, QStringLiteral("Ahr"));
    const qint64 rhine = region(land, longName);
    TLGLForm &f = show();
    ASSERT_TRUE(f.TGebiet.locate({QStringLiteral("G_GebietID")}, {rhine}));

    // The insert copies the region name into the row and warns with the 32-character value it will
    // store.
    click("DBNavJahrgang", DBNavigator::Insert);
    EXPECT_EQ(Questions(),
              QStringList{QStringLiteral("Der Text passt nicht unverändert in das Feld "
                                         "und wird als \"%1\" gespeichert.")
                              .arg(longName.left(32))});
    EXPECT_EQ(Child<QLineEdit>(f, "DBedRegionTXT")->text(), longName.left(32));
    // The user names the row otherwise.
    QLineEdit *regionText = Child<QLineEdit>(f, "DBedRegionTXT");
    // The user overwrites the region text; the row still belongs to the region through its region
    // id.
    regionText->selectAll();
    QTest::keyClicks(regionText, QStringLiteral("Loreley"));
    click("DBNavJahrgang", DBNavigator::Post);
    // INIT with a text of the user's own.
    input(QStringLiteral("Mittelrhein (Süd)"));
    Answer({MsgResult::Yes});
    QTest::mouseClick(Child<QPushButton>(f, "spBtnINIT"), Qt::LeftButton);
    // Nineteen rows: the one posted by hand plus the 18 from INIT, all counted under the region's
    // id whatever their text.
    EXPECT_EQ(count("WJahr"), 19);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT count(*) FROM WJahr WHERE J_GebietID = ?"), {rhine}).toInt(),
        19);

    Answer({MsgResult::Yes});
    // Deleting the region removes all 19 rows, because rows are matched by region id rather than
    // by region text.
    click("DBNavGebiet", DBNavigator::Delete);
    EXPECT_EQ(shown("DBGrid2"), QStringList{"Ahr"});
    EXPECT_EQ(count("WJahr"), 0);
}

TEST_F(LGLTest, EscCancelsTheEditFirstAndClosesTheSecondTime)
{
    const qint64 land = country(QStringLiteral("Deutschland"), "D");
    vintage(land, 2001, 80, QVariant());
    TLGLForm &f = show();
    f.TJahr.edit();
    f.TJahr.field(QStringLiteral("J_Bewertung"))->setAsInteger(95);
    // The first Esc cancels the pending edit and restores 80 while the window stays open.
    QTest::keyClick(Child<QWidget>(f, "DBGrid5"), Qt::Key_Escape);
    EXPECT_EQ(f.TJahr.state(), DatasetState::Browse);
    EXPECT_EQ(f.TJahr.field(QStringLiteral("J_Bewertung"))->asInteger(), 80);
    EXPECT_TRUE(f.isVisible());
    // The second Esc, with nothing left to cancel, closes the window, and the cancelled 95 never
    // reaches the table.
    QTest::keyClick(Child<QWidget>(f, "DBGrid5"), Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(scalar(QStringLiteral("SELECT J_Bewertung FROM WJahr")).toInt(), 80);
}

TEST_F(LGLTest, APictureIsImportedFromABitmapAndTheUserToldWhenItIsLarge)
{
    country(QStringLiteral("Deutschland"), "D");
    TLGLForm &f = show();
    f.ShowDetailPanelClick(Child<QPushButton>(f, "SpeedButton1"));
    const QString bitmap = folder + QStringLiteral("flagge.bmp");
    // 400 by 300 pixels exceeds the recommended 80 by 120, so the import must warn.
    QImage big(400, 300, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(bitmap, "BMP"));
    QFile file(bitmap);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's bytes are kept so the stored blob can be compared with them byte for byte.
    const QByteArray bytes = file.readAll();

    shell.fileDialogs->openAnswers << bitmap;
    // A double click on the flag picture opens the file dialog with the title and filter checked
    // below.
    QTest::mouseDClick(Child<QWidget>(f, "DBIFlagge"), Qt::LeftButton);
    ASSERT_EQ(shell.fileDialogs->opened.size(), 1);
    EXPECT_EQ(shell.fileDialogs->opened[0].title, QStringLiteral("Etikettdatei importieren"));
    EXPECT_EQ(shell.fileDialogs->opened[0].filter, QStringLiteral("Bitmap (*.bmp)| *.bmp"));
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Die Grafik überschreitet die empfohlende Größe von 80 x 120 Pixel"));
    // The warning offers only a Yes button; the picture is still stored and posted, leaving
    // Browse.
    EXPECT_EQ(shell.prompter->messages[0].buttons,
              dv::shell::MsgButtons(dv::shell::MsgButton::Yes));
    EXPECT_EQ(scalar(QStringLiteral("SELECT L_GFlagge FROM WLand")).toByteArray(), bytes);
    EXPECT_EQ(f.TLand.state(), DatasetState::Browse);

    // A file that is no bitmap is named and nothing is stored.
    const QString text = folder + QStringLiteral("karte.bmp");
    QFile other(text);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("keine Grafik");
    other.close();
    shell.fileDialogs->openAnswers << text;
    QTest::mouseDClick(Child<QWidget>(f, "DBILand"), Qt::LeftButton);
    EXPECT_EQ(Questions().last(),
              QStringLiteral("Die Datei \"%1\" ist keine lesbare Bitmap-Grafik.").arg(text));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT L_GLand FROM WLand")).isNull());

    // Del empties the picture; the user saves.
    QTest::keyClick(Child<QWidget>(f, "DBIFlagge"), Qt::Key_Delete);
    EXPECT_EQ(f.TLand.state(), DatasetState::Edit);
    click("DBNavTLand", DBNavigator::Post);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT L_GFlagge FROM WLand")).isNull());
}

TEST_F(LGLTest, TheDetailsButtonsOpenAndCloseThePanelWithTheirPages)
{
    TLGLForm &f = show();
    auto *countryButton = Child<QPushButton>(f, "SpeedButton1");
    auto *regionButton = Child<QPushButton>(f, "SpeedButton4");
    auto *pages = Child<QTabWidget>(f, "PageControl1");
    EXPECT_FALSE(f.DetailsShown());
    // BaseHeight is the window's height with the panel closed.
    EXPECT_EQ(f.height(), TLGLForm::BaseHeight);
    EXPECT_EQ(countryButton->text(), QStringLiteral("Details >>"));

    countryButton->click();
    EXPECT_TRUE(f.DetailsShown());
    EXPECT_GT(f.height(), TLGLForm::BaseHeight);
    EXPECT_EQ(countryButton->text(), QStringLiteral("Details <<"));
    EXPECT_EQ(regionButton->text(), QStringLiteral("Details >>"));
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("  Land: Zusatzinformationen  "));
    // The country's panel shows page 1 and hides page 2; the region's panel below shows the
    // reverse for page 0.
    EXPECT_TRUE(pages->isTabVisible(1));
    EXPECT_FALSE(pages->isTabVisible(2));

    // The region button takes the open panel over; Ctrl+F2 is the same.
    QTest::keyClick(Child<QWidget>(f, "DBGrid1"), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_TRUE(f.DetailsShown());
    EXPECT_EQ(regionButton->text(), QStringLiteral("Details <<"));
    EXPECT_EQ(countryButton->text(), QStringLiteral("Details >>"));
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_EQ(pages->tabText(3), QStringLiteral("  Gebiet: Jahrgangsbewertung  "));
    EXPECT_FALSE(pages->isTabVisible(0));

    // Clicking the button that shows "Details <<" closes the panel and restores the base height.
    regionButton->click();
    EXPECT_FALSE(f.DetailsShown());
    EXPECT_EQ(f.height(), TLGLForm::BaseHeight);
}

TEST_F(LGLTest, AfterClosingTheDataModuleShowsTheNewAndLosesTheDeletedCountry)
{
    const qint64 land = country(QStringLiteral("Deutschland"), "D", "DEU");
    // A wine linked to the country shows what the data module does with references to a deleted
    // country.
    const qint64 wine = addWine(QStringLiteral("Riesling"), {{QStringLiteral("W_LandID"), land}});
    TLGLForm &f = show();
    ASSERT_TRUE(damo->TWein.locate({QStringLiteral("W_WeinID")}, {wine}));

    input(QStringLiteral("Neuseeland"));
    click("DBNavTLand", DBNavigator::Insert);
    f.ShowDetailPanelClick(Child<QPushButton>(f, "SpeedButton1"));
    // The ISO code is typed into the new country so that it appears as "NZL=Neuseeland" in the
    // module's country map.
    Type(f, "DBEdISO3", QStringLiteral("NZL"));
    ASSERT_TRUE(f.TLand.locate({QStringLiteral("L_Name")}, {QStringLiteral("Deutschland")}));
    Answer({MsgResult::Yes});
    click("DBNavTLand", DBNavigator::Delete);
    EXPECT_EQ(shown("DBGrid1"), QStringList{"Neuseeland"});

    // Closing refreshes the data module. The country map and the country table lose Deutschland
    // and gain Neuseeland, and the wine's W_LandID becomes NULL.
    f.CloseBtnClick();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(damo->CountryMap, QStringList{"NZL=Neuseeland"});
    EXPECT_TRUE(damo->TLand.locate({QStringLiteral("L_Name")}, {QStringLiteral("Neuseeland")}));
    EXPECT_FALSE(damo->TLand.locate({QStringLiteral("L_LandID")}, {land}));
    // The wine is located again so that its field is read from the refreshed data.
    ASSERT_TRUE(damo->TWein.locate({QStringLiteral("W_WeinID")}, {wine}));
    EXPECT_TRUE(damo->TWein.field(QStringLiteral("W_LandID"))->isNull());
}

TEST_F(LGLTest, ARegionAndASiteAddedThroughTheNavigatorsCarryTheirMastersAndKeys)
{
    const qint64 land = country(QStringLiteral("Deutschland"), "D");
    TLGLForm &f = show();
    ASSERT_TRUE(f.TLand.locate({QStringLiteral("L_Name")}, {QStringLiteral("Deutschland")}));

    // Adding through the navigators puts each new row under the current master: Mosel under
    // Deutschland, the site under Mosel.
    input(QStringLiteral("Mosel"));
    click("DBNavGebiet", DBNavigator::Insert);
    EXPECT_EQ(shown("DBGrid2"), QStringList{"Mosel"});
    input(QStringLiteral("Wehlener Sonnenuhr"));
    click("DBNavLage", DBNavigator::Insert);
    EXPECT_EQ(shown("DBGrid3"), QStringList{"Wehlener Sonnenuhr"});
    // No message may appear along the way; if one does, the texts are printed joined by '|'.
    EXPECT_TRUE(Questions().isEmpty()) << Questions().join(QLatin1Char('|')).toStdString();

    // What was stored, read with plain SQL.
    ASSERT_EQ(count("WGebiet"), 1);
    ASSERT_EQ(count("WLagen"), 1);
    const qint64 gebiet = scalar(QStringLiteral("SELECT G_GebietID FROM WGebiet")).toLongLong();
    EXPECT_EQ(scalar(QStringLiteral("SELECT G_LandID FROM WGebiet")).toLongLong(), land);
    // G_LandKey copies the country's L_Key, "D", and La_GebietKey copies the new region's
    // generated G_Key.
    EXPECT_EQ(scalar(QStringLiteral("SELECT G_LandKey FROM WGebiet")).toString(),
              QStringLiteral("D"));
    const QString regionKey = scalar(QStringLiteral("SELECT G_Key FROM WGebiet")).toString();
    EXPECT_FALSE(regionKey.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT La_GebietID FROM WLagen")).toLongLong(), gebiet);
    EXPECT_EQ(scalar(QStringLiteral("SELECT La_GebietKey FROM WLagen")).toString(), regionKey);
    const QString siteKey = scalar(QStringLiteral("SELECT La_Key FROM WLagen")).toString();
    EXPECT_FALSE(siteKey.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT La_Name FROM WLagen")).toByteArray(),
              enciphered(QStringLiteral("Wehlener Sonnenuhr")));

    // The lookups of the record pages find both after closing.
    f.CloseBtnClick();
    EXPECT_TRUE(damo->TGebiet.locate({QStringLiteral("G_Key")}, {regionKey}));
    EXPECT_EQ(damo->TGebiet.field(QStringLiteral("G_Name"))->asString(), QStringLiteral("Mosel"));
    EXPECT_TRUE(damo->TLagen.locate({QStringLiteral("La_Key")}, {siteKey}));
    EXPECT_EQ(damo->TLagen.field(QStringLiteral("La_GebietID"))->asInteger(), gebiet);
}

} // namespace
