// The wine-kind dialog over a small database: a new kind taken, an empty name refused, Cancel,
// a change saved before the selection moves, delete answered No, and the kind of deleted wines.
#include "dialogs/DVArten.h"
#include "platform/db/Table.h"
#include "tests/dialogs/test_listdlg_fixture.h"

#include <QPushButton>
#include <QTimer>

#include <memory>

class KindDlgTest : public dv::test::ListDlgTest
{
protected:
    qint64 kind(const QString &name)
    {
        return insert(QStringLiteral("WArten"), {{QStringLiteral("A_Name"), name}});
    }

    TArten_Dlg &show(const QString &kindName)
    {
        if (!dlg) {
            createModule();
            dlg = std::make_unique<TArten_Dlg>(nullptr, damo.get());
        }
        dlg->KindName = kindName;
        dlg->show();
        return *dlg;
    }

    dv::db::Table &table() { return damo->TArten; }
    int count() { return scalar(QStringLiteral("select count(*) from WArten")).toInt(); }

    // The dialog goes before the data module it works on.
    void TearDown() override
    {
        dlg.reset();
        DaMoTest::TearDown();
    }

    std::unique_ptr<TArten_Dlg> dlg;
};

TEST_F(KindDlgTest, NewKindTypedAndTakenIsSavedSelectedAndReturned)
{
    kind(QStringLiteral("Rotwein"));
    kind(QStringLiteral("Weißwein"));
    TArten_Dlg &d = show(QStringLiteral("Weißwein"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Weinarten bearbeiten"));
    EXPECT_EQ(Child<QPushButton>(d, "OKBtn")->text(), QStringLiteral("Übernehmen"));
    EXPECT_EQ(Selected(d), QStringLiteral("Weißwein"));
    EXPECT_EQ(Status(d), QStringLiteral("2/2"));
    EXPECT_FALSE(Enabled(d, "bd_Suchen"));

    QTest::keyClick(d.Tree(), Qt::Key_F2);
    EXPECT_FALSE(Enabled(d, "bd_Neu"));
    EXPECT_TRUE(Enabled(d, "bd_Speichern"));
    Type(d, "DBA_Name", QStringLiteral("Sekt"));
    EXPECT_EQ(NodeTexts(d), (QStringList{"Sekt", "Rotwein", "Weißwein"}));
    Answer({MsgResult::Yes});
    d.OKBtnClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.KindName, QStringLiteral("Sekt"));
    EXPECT_EQ(scalar(QStringLiteral("select A_Name from WArten where A_ArtenID = ?"), {d.KindID})
                  .toString(),
              QStringLiteral("Sekt"));
    EXPECT_EQ(NodeTexts(d), (QStringList{"Rotwein", "Sekt", "Weißwein"}));
    EXPECT_EQ(Selected(d), QStringLiteral("Sekt"));
    EXPECT_EQ(Status(d), QStringLiteral("2/3"));
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Wollen Sie die Änderung jetzt speichern?"));
}

TEST_F(KindDlgTest, AKindWithoutNameIsRefusedAndStaysToBeNamed)
{
    kind(QStringLiteral("Rotwein"));
    TArten_Dlg &d = show(QString());
    d.bd_NeuClick();
    Answer({MsgResult::Yes});
    d.OKBtnClick();
    EXPECT_EQ(Questions().last(), QStringLiteral("Bitte füllen Sie das Feld \"Name\" aus."));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(table().state(), dv::db::DatasetState::Insert);
    EXPECT_EQ(count(), 1);

    Type(d, "DBA_Name", QStringLiteral("Perlwein"));
    Answer({MsgResult::Yes});
    d.OKBtnClick();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.KindName, QStringLiteral("Perlwein"));
    EXPECT_EQ(count(), 2);
}

TEST_F(KindDlgTest, CancelAnsweredNoKeepsTheNewKindPendingYesRemovesIt)
{
    kind(QStringLiteral("Rotwein"));
    TArten_Dlg &d = show(QStringLiteral("Rotwein"));
    d.KindID = 5;
    d.bd_NeuClick();
    Type(d, "DBA_Name", QStringLiteral("Sekt"));
    Answer({MsgResult::No});
    d.CancelBtnClick();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(NodeTexts(d), (QStringList{"Sekt", "Rotwein"}));
    EXPECT_EQ(table().state(), dv::db::DatasetState::Insert);

    Answer({MsgResult::Yes});
    d.CancelBtnClick();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(NodeTexts(d), QStringList{"Rotwein"});
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(d.KindName, QStringLiteral("Rotwein"));
    EXPECT_EQ(d.KindID, 5);
    EXPECT_EQ(Questions(),
              QStringList(2, QStringLiteral("Wollen Sie die Änderungen wirklich verwerfen?")));
}

TEST_F(KindDlgTest, ChangingTheSelectionSavesThePendingChangeFirst)
{
    const qint64 red = kind(QStringLiteral("Rotwein"));
    kind(QStringLiteral("Weißwein"));
    TArten_Dlg &d = show(QStringLiteral("Rotwein"));
    Type(d, "DBA_Name", QStringLiteral("Rotweine"));
    EXPECT_EQ(Selected(d), QStringLiteral("Rotweine"));
    Answer({MsgResult::Yes});
    d.Tree()->setCurrentItem(d.Tree()->topLevelItem(1));
    EXPECT_EQ(
        scalar(QStringLiteral("select A_Name from WArten where A_ArtenID = ?"), {red}).toString(),
        QStringLiteral("Rotweine"));
    EXPECT_EQ(table().field(QStringLiteral("A_Name"))->asString(), QStringLiteral("Weißwein"));
    EXPECT_EQ(Status(d), QStringLiteral("2/2"));
    EXPECT_FALSE(Enabled(d, "bd_Speichern"));

    // Here only an explicit No drops the change; the renamed node gets its stored name back.
    Type(d, "DBA_Name", QStringLiteral("Weiß"));
    Answer({MsgResult::No});
    d.bd_ErsterClick();
    EXPECT_EQ(NodeTexts(d), (QStringList{"Rotweine", "Weißwein"}));
    EXPECT_EQ(table().field(QStringLiteral("A_Name"))->asString(), QStringLiteral("Rotweine"));
}

TEST_F(KindDlgTest, DeleteAnsweredNoKeepsTheKindYesClearsItFromTheWines)
{
    const qint64 red = kind(QStringLiteral("Rotwein"));
    const qint64 wine =
        addWine(QStringLiteral("Spätburgunder"), {{QStringLiteral("W_Art_ID"), red}});
    TArten_Dlg &d = show(QStringLiteral("Rotwein"));
    Answer({MsgResult::No});
    d.bd_LoeschenClick();
    EXPECT_EQ(Questions().last(),
              QStringLiteral("Wollen Sie den Datensatz \"Rotwein\"  wirklich löschen?"));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(NodeTexts(d), QStringList{"Rotwein"});

    Answer({MsgResult::Yes});
    d.bd_LoeschenClick();
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(NodeTexts(d).isEmpty());
    EXPECT_FALSE(Enabled(d, "bd_Loeschen"));
    EXPECT_TRUE(
        scalar(QStringLiteral("select W_Art_ID from WWein where W_WeinID = ?"), {wine}).isNull());
    // Taken from the empty list: no kind.
    d.OKBtnClick();
    EXPECT_EQ(d.KindName, QString());
    EXPECT_EQ(d.KindID, 0);
}

// Opened on a wine whose kind shares its name with another, OK at once gives the wine's own
// kind back: the dialog selects by the id, not the last of the equal names.
TEST_F(KindDlgTest, OkAtOnceReturnsTheWinesOwnKindAmongEqualNames)
{
    const qint64 own = kind(QStringLiteral("Rotwein"));
    const qint64 other = kind(QStringLiteral("Rotwein"));
    ASSERT_LT(own, other);
    createModule();
    dlg = std::make_unique<TArten_Dlg>(nullptr, damo.get());
    for (const qint64 id : {own, other}) {
        dlg->KindName = QStringLiteral("Rotwein");
        dlg->CurrentKindID = int(id);
        QTimer::singleShot(0, dlg.get(), [this] {
            QTest::mouseClick(Child<QPushButton>(*dlg, "OKBtn"), Qt::LeftButton);
        });
        EXPECT_EQ(dlg->exec(), QDialog::Accepted);
        EXPECT_EQ(dlg->KindID, id);
    }
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

// Blanks alone are no name: the engine keeps blank text as none, and the required name is asked
// for.
TEST_F(KindDlgTest, ANameOfBlanksOnlyIsRefusedLikeAnEmptyOne)
{
    kind(QStringLiteral("Rotwein"));
    TArten_Dlg &d = show(QStringLiteral("Rotwein"));
    QTest::keyClick(d.Tree(), Qt::Key_F2);
    Type(d, "DBA_Name", QStringLiteral("   "));
    Answer({MsgResult::Yes});
    QTest::mouseClick(Child<QPushButton>(d, "OKBtn"), Qt::LeftButton);
    EXPECT_EQ(Questions().last(), QStringLiteral("Bitte füllen Sie das Feld \"Name\" aus."));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(table().state(), dv::db::DatasetState::Insert);
    EXPECT_EQ(count(), 1);
    // Still being entered: it can be saved once named, and nothing else starts meanwhile.
    EXPECT_TRUE(Enabled(d, "bd_Speichern"));
    EXPECT_FALSE(Enabled(d, "bd_Neu"));
}

// A save the engine refuses for another reason than an empty name (here the file refuses every
// change of a kind) is told in German; the row stays in editing and the selection where it was.
TEST_F(KindDlgTest, ARefusedSaveIsToldAndTheSelectionStays)
{
    kind(QStringLiteral("Rotwein"));
    kind(QStringLiteral("Weißwein"));
    db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON WArten "
                              "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    TArten_Dlg &d = show(QStringLiteral("Rotwein"));
    Type(d, "DBA_Name", QStringLiteral("Rotweine"));
    Answer({MsgResult::Yes});
    QTest::mouseClick(d.Tree()->viewport(), Qt::LeftButton, {},
                      d.Tree()->visualItemRect(d.Tree()->topLevelItem(1)).center());
    ASSERT_EQ(shell.prompter->messages.size(), 2) << shell.prompter->shownTexts().toStdString();
    const dv::shell::MessageRequest &told = shell.prompter->messages[1];
    EXPECT_EQ(told.icon, dv::shell::MsgIcon::Error);
    EXPECT_FALSE(told.text.contains(QLatin1String("disk I/O error"))) << told.text.toStdString();
    EXPECT_FALSE(told.text.isEmpty());
    EXPECT_EQ(d.Tree()->currentItem(), d.Tree()->topLevelItem(0));
    EXPECT_EQ(Selected(d), QStringLiteral("Rotweine"));
    EXPECT_EQ(table().state(), dv::db::DatasetState::Edit);
    EXPECT_EQ(table().field(QStringLiteral("A_Name"))->asString(), QStringLiteral("Rotweine"));
    EXPECT_TRUE(d.isVisible());
}
