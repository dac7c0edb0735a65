// The main window's bottle-tag commands: which window each control opens with which fields,
// the quick withdrawal's effect on the window's record and tree, and an edited wine saved first.
#include "app/DVTagControls.h"
#include "dialogs/DVCuvoraBook.h"
#include "dialogs/DVCuvoraMain.h"
#include "dialogs/DVQuick.h"
#include "tests/data/test_damo_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace
{

class TagControlsTest : public dv::test::DaMoTest
{
protected:
    void SetUp() override
    {
        DaMoTest::SetUp();
        wine = addWine(QStringLiteral("Riesling"),
                       {{QStringLiteral("W_Bestand"), 2}, {QStringLiteral("W_Jahrgang"), 2019}});
        addBooking(wine, 2, QDate(2024, 1, 5));
        insert(QStringLiteral("WCuvora"),
               {{QStringLiteral("V_TagCode"), QStringLiteral("K0001250")},
                {QStringLiteral("V_WeinID"), wine},
                {QStringLiteral("V_Consumed"), false},
                {QStringLiteral("V_Locked"), false}});
        createModule();
        damo->TWein.findKey({wine});
        for (const char *name : {"m_Fkt_Cuvora", "m_Bearb_CuvoraTagInfo", "m_Fkt_QuickBook"})
            (new QAction(&form))->setObjectName(QString::fromLatin1(name));
        (new QPushButton(&form))->setObjectName(QStringLiteral("Cuvora_Btn"));
        (new QLabel(&form))->setObjectName(QStringLiteral("imCuvora"));
        (new QComboBox(&form))->setObjectName(QStringLiteral("CBAnsicht"));
        controls = new TTagControls(
            &form, *damo, [this] { ++saves; }, [this] { ++indicators; });
        controls->ShowDialog = [this](QDialog &d) {
            if (auto *f = qobject_cast<TCuvoraForm *>(&d))
                opened << QStringLiteral("%1 %2 %3 %4")
                              .arg(f->Mode)
                              .arg(f->WineID)
                              .arg(f->Bottles)
                              .arg(f->WineCaption);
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
    QStringList opened;
};

} // namespace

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
    form.findChild<QAction *>(QStringLiteral("m_Fkt_QuickBook"))->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("quick 0")});
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Bestand"))->asInteger(), 1);
    EXPECT_EQ(mainWindow.viewChanges.size(), 1);

    // Nothing taken out (the tag is consumed now): the tree stays as it is.
    form.findChild<QAction *>(QStringLiteral("m_Fkt_QuickBook"))->trigger();
    EXPECT_EQ(mainWindow.viewChanges.size(), 1);
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Bestand"))->asInteger(), 1);
}

TEST_F(TagControlsTest, AnEditedWineIsSavedFirstAndARefusedSaveOpensNothing)
{
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_Name2"))->setAsString(QStringLiteral("Kabinett"));
    form.findChild<QAction *>(QStringLiteral("m_Fkt_QuickBook"))->trigger();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(opened.isEmpty());
    damo->TWein.cancel();
    form.findChild<QPushButton *>(QStringLiteral("Cuvora_Btn"))->click();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(opened.size(), 1);
}
