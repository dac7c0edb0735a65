// The navigator's hooks around a click (veto, the standard delete question, the hook after the
// step, errors of a button) and the grid's bold column title.
#include "platform/dbui/DBGrid.h"
#include "platform/dbui/DBNavigator.h"

#include "platform/shell/ScriptedServices.h"
#include "tests/platform/db/DbFixture.h"

#include <QFont>

using namespace dv::db;
using namespace dv::db::test;
using namespace dv::dbui;
using dv::shell::MsgResult;

namespace
{

// Each test starts with two wines in an open Table, with the navigator already bound. The prompter
// of shell records each message it shows and answers from its queued answers list.
class NavigatorTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        addWine(QStringLiteral("Amarone"));
        addWine(QStringLiteral("Barolo"));
        wines.setTableName(QStringLiteral("TWine"));
        wines.open();
        source.setDataset(&wines);
        nav.setDataSource(&source);
    }

    // Counts rows in the database itself, so only a delete that reached storage changes the count.
    int count() { return scalar(QStringLiteral("SELECT count(*) FROM TWine")).toInt(); }

    dv::shell::ScriptedServices shell;
    Table wines{&db};
    DataSource source;
    DBNavigator nav;
};

TEST_F(NavigatorTest, OnlyTheChosenButtonsShow)
{
    nav.setVisibleButtons({DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit,
                           DBNavigator::Post, DBNavigator::Cancel});
    QString shown;
    // isVisibleTo(&nav) is used because the navigator itself is never shown.
    for (int b = 0; b < DBNavigator::Count; ++b)
        shown += nav.button(DBNavigator::Button(b))->isVisibleTo(&nav) ? QLatin1Char('1')
                                                                       : QLatin1Char('0');
    // first prior next last insert delete edit post cancel refresh
    EXPECT_EQ(shown, "0000111110");
}

TEST_F(NavigatorTest, AVetoStopsTheStepAndTheHookFollowsItsStep)
{
    QList<DBNavigator::Button> asked, clicked;
    bool allow = false;
    // Returning false from beforeAction vetoes the step.
    nav.beforeAction = [&](DBNavigator::Button b) {
        asked << b;
        return allow;
    };
    nav.onClick = [&](DBNavigator::Button b) {
        clicked << b;
        // After an insert the new row is there to be filled.
        if (b == DBNavigator::Insert) {
            EXPECT_EQ(wines.state(), DatasetState::Insert);
        }
    };
    // The vetoed delete removes nothing and never reaches onClick.
    nav.button(DBNavigator::Delete)->click();
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(clicked.isEmpty());

    allow = true;
    nav.button(DBNavigator::Insert)->click();
    EXPECT_EQ(asked, (QList<DBNavigator::Button>{DBNavigator::Delete, DBNavigator::Insert}));
    EXPECT_EQ(clicked, QList<DBNavigator::Button>{DBNavigator::Insert});
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

TEST_F(NavigatorTest, TheStandardDeleteQuestionComesAfterTheVetoAndOnlyOkDeletes)
{
    nav.confirmDelete = true;
    int vetoes = 0;
    nav.beforeAction = [&](DBNavigator::Button) {
        // The window's own question comes first: no box is open yet.
        EXPECT_EQ(shell.prompter->messages.size(), vetoes);
        ++vetoes;
        return true;
    };
    // The answers are used in order: the first delete gets Cancel and keeps both rows, the second
    // gets Ok and deletes one.
    shell.prompter->answers << MsgResult::Cancel << MsgResult::Ok;
    nav.button(DBNavigator::Delete)->click();
    EXPECT_EQ(count(), 2);
    nav.button(DBNavigator::Delete)->click();
    EXPECT_EQ(count(), 1);
    ASSERT_EQ(shell.prompter->messages.size(), 2);
    EXPECT_EQ(shell.prompter->messages[0].text, QStringLiteral("Datensatz löschen?"));
    EXPECT_EQ(shell.prompter->messages[0].buttons, dv::shell::kOkCancel);
}

TEST_F(NavigatorTest, AnErrorOfAButtonGoesToTheHandlerAndAnAbortNowhere)
{
    QStringList errors;
    nav.onError = [&](const std::exception &e) { errors << QString::fromUtf8(e.what()); };
    // An Abort thrown by beforeDelete stops the delete without reaching onError.
    wines.beforeDelete = [](Dataset &) { throw Abort(); };
    nav.button(DBNavigator::Delete)->click();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(count(), 2);

    // A required name left empty: the post fails, the row stays in editing.
    nav.button(DBNavigator::Insert)->click();
    // Posting the empty new row fails. The failure reaches onError once, the dataset stays in
    // Insert, and Cancel remains the way out.
    nav.button(DBNavigator::Post)->click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(wines.state(), DatasetState::Insert);
    EXPECT_TRUE(nav.button(DBNavigator::Cancel)->isEnabled());
}

TEST_F(NavigatorTest, AColumnTitleCanBeBold)
{
    DBGrid grid;
    grid.setDataSource(&source);
    grid.setColumns({{QStringLiteral("W_Name")},
                     {QStringLiteral("W_Jahr"), QStringLiteral("Jahr"), Qt::AlignCenter, 0, true}});
    EXPECT_TRUE(grid.model().headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    // A column that is not bold has no font data at all, not a plain font.
    EXPECT_FALSE(grid.model().headerData(0, Qt::Horizontal, Qt::FontRole).isValid());
    EXPECT_EQ(grid.model().headerData(1, Qt::Horizontal).toString(), QStringLiteral("Jahr"));
}

} // namespace
