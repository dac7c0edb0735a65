// The main window driven as a user drives it, inside the application's own event loop: the loop
// runs a body and ends a while after it, windows that come up modally are answered by clicking
// their buttons, menus are opened and their items clicked with the mouse.
#pragma once

#include "core/Mnemonic.h"
#include "platform/db/Query.h"
#include "platform/shell/QtServices.h"
#include "tests/app/test_main_fixture.h"
#include "tests/support/EventDelivery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

inline constexpr int BodyDone = 42;

// Runs `body` inside QApplication::exec(), as the program runs. The loop is ended with BodyDone
// a little while after the body returned; any other result means that something else ended the
// loop (the program quit). A guard ends a loop that hangs.
inline int RunInEventLoop(const std::function<void()> &body)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(99); });
    guard.start(60000);
    QTimer::singleShot(0, qApp, [&body] {
        body();
        // Not at once: a quit the body's work asked for must get its chance to end the loop.
        QTimer::singleShot(300, qApp, [] { QApplication::exit(BodyDone); });
    });
    return QApplication::exec();
}

// Plays the user in the next window that comes up modally: `answer` gets it once it shows. The
// watch ends with its owner.
inline void AnswerNextWindow(QObject *owner, std::function<void(QWidget &)> answer, bool *answered,
                             const QWidget *notThis = nullptr)
{
    auto *poll = new QTimer(owner);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, answer = std::move(answer), answered, notThis] {
                         QWidget *window = QApplication::activeModalWidget();
                         if (!window || !window->isVisible() || window == notThis)
                             return;
                         poll->stop();
                         poll->deleteLater();
                         if (answered)
                             *answered = true;
                         answer(*window);
                     });
    poll->start();
}

inline QAbstractButton *ButtonCalled(QWidget &window, const QString &caption)
{
    for (QAbstractButton *b : window.findChildren<QAbstractButton *>())
        if (b->isVisible() && StripMnemonic(b->text()) == caption)
            return b;
    return nullptr;
}

// Clicks the button with this caption, or presses Escape when the caption is empty.
inline void Press(QWidget &window, const QString &caption)
{
    if (caption.isEmpty()) {
        QTest::keyClick(&window, Qt::Key_Escape);
        return;
    }
    QAbstractButton *b = ButtonCalled(window, caption);
    ASSERT_NE(b, nullptr) << caption.toStdString() << " in " << window.metaObject()->className();
    QTest::mouseClick(b, Qt::LeftButton);
}

// Answers the windows that come up one after the other, each with its caption (see Press). A
// file name field gets `fileName` first.
inline void AnswerInTurn(QObject *owner, const QStringList &captions, bool *answered,
                         const QString &fileName = {}, const QWidget *notThis = nullptr)
{
    AnswerNextWindow(
        owner,
        [owner, captions, fileName](QWidget &window) {
            if (!fileName.isEmpty())
                if (auto *edit = window.findChild<QLineEdit *>(QStringLiteral("FilenameEdit")))
                    edit->setText(fileName);
            if (captions.size() > 1)
                AnswerInTurn(owner, captions.mid(1), nullptr, fileName, &window);
            Press(window, captions.first());
        },
        answered, notThis);
}

// The tree's node with this text, or none.
inline QTreeWidgetItem *TreeNode(QTreeWidget *tree, const QString &text)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

// A click on the tree's node with this text, which becomes the current one.
inline void ClickTreeNode(QTreeWidget *tree, const QString &text)
{
    QTreeWidgetItem *item = TreeNode(tree, text);
    ASSERT_NE(item, nullptr) << "no node " << text.toStdString();
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    ASSERT_EQ(tree->currentItem(), item);
}

// Events are delivered as the program's application object delivers them: an error that leaves
// an event handler is shown in an error box.
class MainEventLoopTest : public MainFormTest
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        previousDelivery = dv::test::setEventDelivery(DeliverShowingErrors);
    }
    void TearDown() override
    {
        dv::test::setEventDelivery(previousDelivery);
        answerers.reset();
        if (!savedProgDir.isNull())
            ProgDir = savedProgDir;
        MainFormTest::TearDown();
    }

    // The menu of the menu bar opened with a click on its title.
    QMenu *openMenu(const char *name)
    {
        auto *menu = form->findChild<QMenu *>(QString::fromLatin1(name));
        QMenuBar *bar = form->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        EXPECT_TRUE(menu->isVisible()) << name;
        return menu;
    }
    // An item clicked in an open menu.
    void clickItem(QMenu *menu, const char *item)
    {
        QAction *a = form->findChild<QAction *>(QString::fromLatin1(item));
        ASSERT_TRUE(a->isEnabled()) << item;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    }
    void closeMenu(QMenu *menu)
    {
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    void click(const char *button)
    {
        auto *b = form->findChild<QToolButton *>(QString::fromLatin1(button));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void useProgramFolder(const QString &programFolder)
    {
        savedProgDir = ProgDir;
        ProgDir = programFolder;
        dv::shell::Services s = dv::shell::services();
        s.libraries = std::make_shared<dv::shell::QtLibraryLoader>();
        libraries = std::make_unique<dv::shell::ServicesScope>(s);
    }
    // A wine saved with some fields set by a statement.
    qint64 wine(const QString &name, const QString &assignments = {})
    {
        addWine(name);
        const qint64 id = damo->TWein.field(QStringLiteral("W_WeinID"))->asInteger();
        if (!assignments.isEmpty())
            damo->DbDV.execute(
                QStringLiteral("update WWein set %1 where W_WeinID = %2").arg(assignments).arg(id));
        return id;
    }
    template <typename T = QWidget> T *find(const char *name) const
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }
    // The view chosen in the view box with the keyboard, as a user picks it.
    void chooseView(int view)
    {
        QComboBox *box = form->Controls().CBAnsicht;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < view; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentIndex(), view);
    }
    // The tree's node with this text, or none.
    QTreeWidgetItem *node(const QString &text) const
    {
        return TreeNode(form->Controls().TreeViewWeine, text);
    }
    // A click on the tree's node with this text, which becomes the current one.
    void clickNode(const QString &text) { ClickTreeNode(form->Controls().TreeViewWeine, text); }
    void clickTab(int tab)
    {
        QTabBar *tabs = form->Controls().PageControl->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    }
    QString page() const { return form->Controls().PageControl->activePage()->objectName(); }
    QString storedName(qint64 id)
    {
        dv::db::Query q(&damo->DbDV);
        q.setSql(QStringLiteral("select W_Name from WWein where W_WeinID = :id"));
        q.setParam(QStringLiteral("id"), id);
        q.open();
        return q.fields().front()->asString();
    }

    QString savedProgDir;
    dv::test::EventDelivery previousDelivery;
    std::unique_ptr<dv::shell::ServicesScope> libraries;
    std::unique_ptr<QObject> answerers = std::make_unique<QObject>();
};
