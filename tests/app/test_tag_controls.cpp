// The main window's bottle-tag commands: which window each control opens with which fields,
// the quick withdrawal's effect on the window's record and tree, an edited wine saved first;
// and the way from a new sequence to a bottle taken out by its code in the program's window.
#include "app/DVMain.h"
#include "app/DVTagControls.h"
#include "core/DVLNGClass.h"
#include "data/DVCuvoraBook.h"
#include "dialogs/DVCuvoraDlg.h"
#include "dialogs/DVCuvoraMain.h"
#include "dialogs/DVKellerbuch.h"
#include "dialogs/DVQuick.h"
#include "tests/data/test_damo_fixture.h"
#include "tests/support/AnswerModal.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using dv::shell::MsgResult;

namespace
{

// Fixture for the tag commands. It sets up one wine, Riesling 2019, holding 2 bottles, with one
// booking and one unconsumed tag, K0001250. The form carries the named actions and widgets that
// the tests find by name. The hooks count saves, indicator updates and tree rebuilds, and record
// each window that would open.
class TagControlsTest : public dv::test::DaMoTest
{
protected:
    void SetUp() override
    {
        DaMoTest::SetUp();
        // The stock of 2 gives the quick withdrawal a bottle to take. Name and vintage together
        // make the caption "Riesling - 2019" that the opened windows report.
        wine = addWine(QStringLiteral("Riesling"),
                       {{QStringLiteral("W_Bestand"), 2}, {QStringLiteral("W_Jahrgang"), 2019}});
        addBooking(wine, 2, QDate(2024, 1, 5));
        // The quick dialog below is typed "0001250", which is the last seven characters of this
        // code.
        insert(QStringLiteral("WCuvora"),
               {{QStringLiteral("V_TagCode"), QStringLiteral("K0001250")},
                {QStringLiteral("V_WeinID"), wine},
                {QStringLiteral("V_Consumed"), false},
                {QStringLiteral("V_Locked"), false}});
        createModule();
        // Puts the wine table on this wine so that every command works on it.
        damo->TWein.findKey({wine});
        for (const char *name : {"m_Fkt_Cuvora", "m_Bearb_CuvoraTagInfo", "m_Fkt_QuickBook"})
            (new QAction(&form))->setObjectName(QString::fromLatin1(name));
        (new QPushButton(&form))->setObjectName(QStringLiteral("Cuvora_Btn"));
        (new QLabel(&form))->setObjectName(QStringLiteral("imCuvora"));
        (new QComboBox(&form))->setObjectName(QStringLiteral("CBAnsicht"));
        // The first callback counts save requests and the second counts indicator updates. The
        // save callback only counts, so a wine in edit stays in edit.
        controls = new TTagControls(
            &form, *damo, [this] { ++saves; }, [this] { ++indicators; });
        controls->RebuildTree = [this] { ++rebuilds; };
        // Stands in for showing a window. For a tag form it records mode, wine id, bottles and
        // caption, for example "0 <id> 1 Riesling - 2019".
        controls->ShowDialog = [this](QDialog &d) {
            if (auto *f = qobject_cast<TCuvoraForm *>(&d))
                opened << QStringLiteral("%1 %2 %3 %4")
                              .arg(f->Mode)
                              .arg(f->WineID)
                              .arg(f->Bottles)
                              .arg(f->WineCaption);
            // The quick dialog is shown and made active so that the typed keys reach its edit. The
            // seven digits and Enter then book the withdrawal of tag K0001250.
            if (auto *q = qobject_cast<TQuick_Dlg *>(&d)) {
                opened << QStringLiteral("quick %1").arg(q->Disabled);
                q->show();
                QApplication::setActiveWindow(q);
                auto *edit = q->findChild<QLineEdit *>(QStringLiteral("edBarcode"));
                edit->setFocus();
                QTest::keyClicks(edit, QStringLiteral("0001250"));
                QTest::keyClick(edit, Qt::Key_Return);
            }
        };
    }

    QWidget form;
    TTagControls *controls = nullptr;
    qint64 wine = 0;
    int saves = 0;
    int indicators = 0;
    int rebuilds = 0;
    QStringList opened;
};

} // namespace

// The four controls are fired in this order: menu, tag-info item, button, double-click. Only the
// tag-info item and the button open with mode 1. The menu item alone opens with 1 bottle; the
// others open with the wine's 2. Each opening updates the indicator once. No save is asked,
// because the wine is not being edited.
TEST_F(TagControlsTest, EachControlOpensItsWindow)
{
    form.findChild<QAction *>(QStringLiteral("m_Fkt_Cuvora"))->trigger();
    form.findChild<QAction *>(QStringLiteral("m_Bearb_CuvoraTagInfo"))->trigger();
    form.findChild<QPushButton *>(QStringLiteral("Cuvora_Btn"))->click();
    QTest::mouseDClick(form.findChild<QLabel *>(QStringLiteral("imCuvora")), Qt::LeftButton);
    const QString w = QString::number(wine);
    EXPECT_EQ(opened,
              (QStringList{"0 " + w + " 1 Riesling - 2019", "1 " + w + " 2 Riesling - 2019",
                           "1 " + w + " 2 Riesling - 2019", "0 " + w + " 2 Riesling - 2019"}));
    EXPECT_EQ(indicators, 4);
    EXPECT_EQ(saves, 0);
}

TEST_F(TagControlsTest, QuickWithdrawalRefreshesTheRecordAndTheTree)
{
    // The first withdrawal takes the tag's bottle: stock goes from 2 to 1, and the tree is rebuilt
    // once. "quick 0" means the dialog opened with Disabled false.
    form.findChild<QAction *>(QStringLiteral("m_Fkt_QuickBook"))->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("quick 0")});
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Bestand"))->asInteger(), 1);
    EXPECT_EQ(rebuilds, 1);

    // Nothing taken out (the tag is consumed now): the tree stays as it is.
    form.findChild<QAction *>(QStringLiteral("m_Fkt_QuickBook"))->trigger();
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Bestand"))->asInteger(), 1);
}

TEST_F(TagControlsTest, AnEditedWineIsSavedFirstAndARefusedSaveOpensNothing)
{
    // The record is put in edit with a changed field. The save callback only counts and leaves it
    // in edit, so the save counts as refused and the quick dialog never opens.
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_Name2"))->setAsString(QStringLiteral("Kabinett"));
    form.findChild<QAction *>(QStringLiteral("m_Fkt_QuickBook"))->trigger();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(opened.isEmpty());
    // Once the edit is cancelled, the button opens its window without asking for a save, so saves
    // stays at 1.
    damo->TWein.cancel();
    form.findChild<QPushButton *>(QStringLiteral("Cuvora_Btn"))->click();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(opened.size(), 1);
}

// The whole way through the program's window, with the settings of a new user: a sequence made
// in the tag assistant (which then switches the automatic tags on), bottles stored that get
// tags, and one of them taken out by typing its code.
class MainWindowTagsTest : public dv::test::DaMoTest
{
protected:
    // The main form goes first, while the language and data module it was built with still exist.
    void TearDown() override
    {
        form.reset();
        Language = nullptr;
        DaMoTest::TearDown();
    }
    template <typename T = QWidget> T *control(const char *name) const
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }

    std::unique_ptr<TDVLanguage> language;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainWindowTagsTest, SequenceMadeBottlesTaggedAndOneTakenOutByItsCode)
{
    const qint64 wine = addWine(QStringLiteral("Riesling"),
                                {{QStringLiteral("W_Katalog"), QString::fromLatin1(CatalogMarker)},
                                 {QStringLiteral("W_Jahrgang"), 2019}});
    // The German language is loaded from the fixture's folder and made the global Language before
    // the main form is built.
    language = std::make_unique<TDVLanguage>(folder);
    language->LoadLanguage(QStringLiteral("Deutsch"));
    Language = language.get();
    createModule();
    form = std::make_unique<TMainForm>();
    form->SetDataModule(damo.get());
    form->show();
    // The quotations box comes 300 ms after showing; on a slow machine it would take the
    // answer meant for the save question.
    form->ZitateTimer.stop();
    ASSERT_TRUE(damo->TWein.findKey({wine}));
    auto *tags = form->findChild<TTagControls *>();
    ASSERT_NE(tags, nullptr);
    // Every dialog is shown and then driven by hand. A tag form gets a new sequence "a0001",
    // created through the sequence dialog, and is then closed. A quick dialog gets the digits
    // typed in and Enter, and is accepted.
    tags->ShowDialog = [](QDialog &d) {
        d.show();
        if (auto *f = qobject_cast<TCuvoraForm *>(&d)) {
            f->ShowSequenceDialog = [](TCuvora_Dlg &s) {
                s.findChild<QComboBox *>(QStringLiteral("ComboBox1"))
                    ->setEditText(QStringLiteral("a0001"));
                s.findChild<QPushButton *>(QStringLiteral("SBCreate"))->click();
            };
            f->findChild<QAction *>(QStringLiteral("m_Seq_New"))->trigger();
            f->findChild<QPushButton *>(QStringLiteral("SBClose"))->click();
        } else if (auto *q = qobject_cast<TQuick_Dlg *>(&d)) {
            QApplication::setActiveWindow(q);
            auto *edit = q->findChild<QLineEdit *>(QStringLiteral("edBarcode"));
            edit->setFocus();
            // These are the last seven characters of A0001000, the first tag the bookings below
            // receive.
            QTest::keyClicks(edit, QStringLiteral("0001000"));
            QTest::keyClick(edit, Qt::Key_Return);
            q->accept();
        }
    };
    // Create the sequence: OK; switch the automatic tags on: Yes.
    shell.prompter->answers << MsgResult::Ok << MsgResult::Yes;
    // Afterwards the automatic tags are switched on, and the sequence has put 250 tags into
    // WCuvora.
    control<QAction>("m_Fkt_Cuvora")->trigger();
    EXPECT_TRUE(setup->DefSetCuvora);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WCuvora")).toInt(), 250);

    // Two bottles stored through the cellar-book page; the wine's save is confirmed.
    form->Controls().PageControl->setActivePage(control("TSKeller"));
    // The entry dialog will get 2 bottles and OK. The Yes queued next confirms the save of the
    // wine.
    dv::test::AnswerModalWhenShown<TKellerbuch_Dlg>(form.get(), [](TKellerbuch_Dlg &d) {
        d.findChild<QSpinBox *>(QStringLiteral("SpinEdit1"))->setValue(2);
        d.OKBtnClick();
    });
    shell.prompter->answers << MsgResult::Yes;
    control<QAbstractButton>("SBEinlagern")->click();
    // Each stored bottle takes the next free code of the new sequence, so two bottles get A0001000
    // and A0001001.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(V_TagCode) from WCuvora where "
                                    "V_WeinID = ?"),
                     {wine})
                  .toString(),
              QStringLiteral("A0001000,A0001001"));
    EXPECT_EQ(control<QLineEdit>("DBBestand")->text(), QStringLiteral("2"));

    // The typed code takes out A0001000. Stored and shown stock drop from 2 to 1, and the tag is
    // marked consumed.
    control<QAction>("m_Fkt_QuickBook")->trigger();
    EXPECT_EQ(
        scalar(QStringLiteral("select W_Bestand from WWein where W_WeinID = ?"), {wine}).toInt(),
        1);
    EXPECT_EQ(control<QLineEdit>("DBBestand")->text(), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select V_Consumed from WCuvora where V_TagCode = "
                                    "'A0001000'"))
                  .toInt(),
              1);
}
