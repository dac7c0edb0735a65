// The Edit menu opens the kept address and wine-kind dialogs on the wine's producer, merchant
// and kind.
#include "app/DVMain.h"
#include "core/DVLNGClass.h"
#include "dialogs/DVAdress.h"
#include "dialogs/DVArten.h"
#include "tests/data/test_damo_fixture.h"
#include "tests/support/AnswerModal.h"

#include <QAction>
#include <QTreeWidget>

#include <memory>

// The fixture opens the main form and both list dialogs on one wine and releases them in a fixed
// order.
class ListDialogMenuTest : public dv::test::DaMoTest
{
protected:
    void TearDown() override
    {
        // The dialogs and the form are released first, then the global Language pointer is
        // cleared, so nothing reads it once the fixture's language object is gone.
        addresses.reset();
        kinds.reset();
        form.reset();
        Language = nullptr;
        DaMoTest::TearDown();
    }

    void showOn(qint64 wine)
    {
        // The German language file comes from the test folder and must be loaded before the form
        // is built, because the form reads its captions through the global Language.
        language = std::make_unique<TDVLanguage>(folder);
        language->LoadLanguage(QStringLiteral("Deutsch"));
        Language = language.get();
        TDaMo &dm = createModule();
        form = std::make_unique<TMainForm>();
        form->SetDataModule(&dm);
        form->show();
        // The quotations library is not delivered: its box 300 ms after showing has a test of
        // its own and must not land in the middle of another test's dialogs.
        form->ZitateTimer.stop();
        // Both dialogs are created with the form as their parent on the same data module.
        addresses = CreateAddressDialog(form.get(), &dm);
        kinds = CreateKindDialog(form.get(), &dm);
        // findKey makes the given wine the current TWein record, and the Edit menu opens its lists
        // on that wine's entries.
        ASSERT_TRUE(dm.TWein.findKey({wine}));
    }

    void trigger(const char *item)
    {
        auto *a = form->findChild<QAction *>(QString::fromLatin1(item));
        ASSERT_NE(a, nullptr);
        a->trigger();
    }

    std::unique_ptr<TDVLanguage> language;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TAdress_Dlg> addresses;
    std::unique_ptr<TArten_Dlg> kinds;
};

// Two addresses are marked "H" and one "E", and there are two kinds. The merchant list therefore
// shows 2 entries and the producer list 1, and each dialog selects the wine's own entry.
TEST_F(ListDialogMenuTest, EditMenuShowsTheListsOnTheWinesEntries)
{
    const qint64 producer =
        insert(QStringLiteral("WAdress"), {{QStringLiteral("Z_Name2"), QStringLiteral("Gut Aue")},
                                           {QStringLiteral("Z_HE_Kennz"), QStringLiteral("E")}});
    const qint64 merchant =
        insert(QStringLiteral("WAdress"), {{QStringLiteral("Z_Name2"), QStringLiteral("Kern")},
                                           {QStringLiteral("Z_HE_Kennz"), QStringLiteral("H")}});
    insert(QStringLiteral("WAdress"), {{QStringLiteral("Z_Name2"), QStringLiteral("Lager")},
                                       {QStringLiteral("Z_HE_Kennz"), QStringLiteral("H")}});
    const qint64 kind =
        insert(QStringLiteral("WArten"), {{QStringLiteral("A_Name"), QStringLiteral("Sekt")}});
    insert(QStringLiteral("WArten"), {{QStringLiteral("A_Name"), QStringLiteral("Rotwein")}});
    const qint64 wine =
        addWine(QStringLiteral("Riesling"), {{QStringLiteral("W_Erzeuger"), producer},
                                             {QStringLiteral("W_Haendler"), merchant},
                                             {QStringLiteral("W_Art_ID"), kind}});
    showOn(wine);

    QString title, selected;
    int count = 0;
    // look records the dialog's title, its selected item and the number of top-level items, then
    // cancels the dialog, so nothing is changed.
    const auto look = [&](TListDlg &d) {
        title = d.windowTitle();
        selected = d.Tree()->currentItem() ? d.Tree()->currentItem()->text(0) : QString();
        count = d.Tree()->topLevelItemCount();
        d.CancelBtnClick();
    };
    // The answerer is registered before the trigger, because the dialog runs modally inside
    // trigger().
    dv::test::AnswerModalWhenShown<TAdress_Dlg>(form.get(), look);
    trigger("m_Bearb_m_Haendler");
    EXPECT_EQ(title, QStringLiteral("Liste der Händler bearbeiten"));
    EXPECT_EQ(selected, QStringLiteral("Kern"));
    EXPECT_EQ(count, 2);

    dv::test::AnswerModalWhenShown<TAdress_Dlg>(form.get(), look);
    trigger("m_Bearb_m_Erzeuger");
    EXPECT_EQ(title, QStringLiteral("Liste der Erzeuger bearbeiten"));
    EXPECT_EQ(selected, QStringLiteral("Gut Aue"));
    EXPECT_EQ(count, 1);

    dv::test::AnswerModalWhenShown<TArten_Dlg>(form.get(), look);
    trigger("m_Bearb_Weinarten");
    EXPECT_EQ(title, QStringLiteral("Weinarten bearbeiten"));
    EXPECT_EQ(selected, QStringLiteral("Sekt"));
    EXPECT_EQ(count, 2);
    // None of the three dialogs may bring up a message.
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}
