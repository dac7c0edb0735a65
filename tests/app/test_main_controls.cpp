// The main window's table of controls: every entry the code works with is filled by the one
// object of its name and type, and a component that is renamed or doubled is reported.
#include "tests/app/test_main_fixture.h"

#include "app/DVSortViews.h"
#include "app/SortViewControls.h"
#include "platform/dbui/DBControls.h"

#include <QComboBox>
#include <QToolButton>

namespace
{

QString joined(const QStringList &lines)
{
    return lines.join(QStringLiteral("\n"));
}

} // namespace

TEST_F(MainFormTest, EveryControlOfTheTableIsTheOneObjectOfItsNameAndType)
{
    // Filled at the window's creation, before its first showing binds it to the data module.
    createModule();
    form = std::make_unique<TMainForm>();
    ASSERT_TRUE(form->ControlProblems().isEmpty()) << joined(form->ControlProblems()).toStdString();
    form->SetDataModule(damo.get());
    form->show();
    form->ZitateTimer.stop();
    EXPECT_TRUE(form->ControlProblems().isEmpty()) << joined(form->ControlProblems()).toStdString();

    const QList<TControlEntry> entries = form->Controls().Entries();
    ASSERT_GT(entries.size(), 200);
    for (const TControlEntry &entry : entries) {
        SCOPED_TRACE(entry.Name);
        ASSERT_TRUE(entry.Object) << entry.Type;
        EXPECT_EQ(entry.Object->objectName(), QString::fromLatin1(entry.Name));
        const QList<QObject *> named =
            form->findChildren<QObject *>(QString::fromLatin1(entry.Name));
        EXPECT_EQ(named, QList<QObject *>{entry.Object});
    }
    // Typed as plainer widgets for the stand-in windows, these are the main window's own kinds,
    // which its code takes them for.
    const TMainControls &c = form->Controls();
    EXPECT_TRUE(qobject_cast<dv::dbui::DBEdit *>(c.DBName));
    EXPECT_TRUE(qobject_cast<dv::dbui::DBMemo *>(c.DBMemo1));
    EXPECT_TRUE(qobject_cast<QComboBox *>(c.cbWebSearch));
    EXPECT_TRUE(qobject_cast<QToolButton *>(c.Cuvora_Btn));
    // The table is the window's: its fixed members name the same controls (ControlProblems
    // reports one that does not, above).
}

TEST_F(MainFormTest, ARenamedOrDoubledControlIsReported)
{
    show();
    ASSERT_TRUE(form->ControlProblems().isEmpty()) << joined(form->ControlProblems()).toStdString();

    // Renamed after the table was filled: the entry holds an object of another name.
    form->Controls().bd_neu->setObjectName(QStringLiteral("bd_neu2"));
    EXPECT_EQ(form->ControlProblems(), QStringList{QStringLiteral("bd_neu: holds \"bd_neu2\"")});
    // Renamed before: nothing of that name fills the entry.
    TMainControls again;
    again.Resolve(form.get());
    EXPECT_FALSE(again.bd_neu);
    EXPECT_TRUE(
        again.Problems(form.get()).contains(QStringLiteral("bd_neu: no QToolButton of this name")));
    form->Controls().bd_neu->setObjectName(QStringLiteral("bd_neu"));

    // A second control of a name makes the name ambiguous.
    auto *twin = new QToolButton(form.get());
    twin->setObjectName(QStringLiteral("bd_speichern"));
    EXPECT_EQ(form->ControlProblems(),
              QStringList{QStringLiteral("bd_speichern: 2 objects of this name")});
    // Of another type the name fills no entry of its type.
    twin->setObjectName(QStringLiteral("TreeViewWeine"));
    TMainControls mixed;
    mixed.Resolve(form.get());
    EXPECT_EQ(mixed.TreeViewWeine, form->Controls().TreeViewWeine);
    delete twin;
    EXPECT_TRUE(form->ControlProblems().isEmpty());
}

TEST_F(MainFormTest, EverySortViewsPageIsAPageOfTheTable)
{
    // The sort views name the information page of their groups in the window's table; the
    // tree takes it from there.
    show();
    int pages = 0;
    for (int view = 0; view < SortViewCount; ++view) {
        SCOPED_TRACE(SortViews[size_t(view)].Item);
        if (!SortViewControls[size_t(view)].Page)
            continue;
        QWidget *page = SortViewPage(form->Controls(), view);
        ASSERT_TRUE(page);
        EXPECT_GE(form->Controls().PageControl->pageIndex(page), 0);
        ++pages;
    }
    EXPECT_EQ(pages, SortViewCount - 1);
    EXPECT_FALSE(SortViewPage(form->Controls(), -1));
    EXPECT_FALSE(SortViewPage(form->Controls(), SortViewCount));
}
