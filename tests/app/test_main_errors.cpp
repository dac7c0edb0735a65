// Errors as the user meets them in the main window: one action of the user shows an error
// once, however many parts of the program meet it.
#include "tests/app/test_eventloop_driver.h"
#include "tests/support/TypeText.h"

#include <QComboBox>
#include <QLabel>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace
{

class MainErrorsTest : public MainEventLoopTest
{
protected:
    QTreeWidgetItem *node(const QString &text) const
    {
        for (QTreeWidgetItemIterator it(form->Controls().TreeViewWeine); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }
    void clickTab(int tab)
    {
        QTabBar *tabs = form->Controls().PageControl->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    }
};

// --- A field's error
// ------------------------------------------------------------------------------

// A value out of range in the drinking window is told once, however the user leaves the field:
// the error box that comes up takes the focus from the field, and moving to another wine saves
// the wine with the same value.
TEST_F(MainErrorsTest, AValueOutOfRangeIsToldOnce)
{
    createModule();
    addWine(QStringLiteral("Barolo"));
    addWine(QStringLiteral("Chianti"));
    // The error boxes are the program's own windows.
    dv::shell::Services real = dv::shell::services();
    real.prompter = std::make_shared<dv::shell::QtPrompter>();
    const dv::shell::ServicesScope scope(real);
    const QString expected =
        QStringLiteral("Der Wert 2199 ist für das Feld \"Trinkreif von\" zu groß (erlaubt: 1900 "
                       "bis 2064).");
    struct Leave {
        const char *what;
        std::function<void(QLineEdit *)> leave;
        // The focus goes on to the next field.
        bool movesOn = false;
    };
    const Leave ways[] = {
        {"Tab", [](QLineEdit *edit) { QTest::keyClick(edit, Qt::Key_Tab); }, true},
        {"Enter", [](QLineEdit *edit) { QTest::keyClick(edit, Qt::Key_Return); }, true},
        {"F10", [](QLineEdit *edit) { QTest::keyClick(edit, Qt::Key_F10); }},
        {"another page", [this](QLineEdit *) { clickTab(0); }},
        {"another wine",
         [this](QLineEdit *) {
             QTreeWidget *tree = form->Controls().TreeViewWeine;
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                               tree->visualItemRect(node(QStringLiteral("Chianti"))).center());
         }},
    };
    for (const Leave &way : ways) {
        SCOPED_TRACE(way.what);
        form.reset();
        show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        auto *field = form->findChild<QComboBox *>(QStringLiteral("DBTrinkVon"));
        QStringList boxes;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&boxes] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || !box->isVisible() || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            // The save's question is answered Yes.
            if (ButtonCalled(*box, QStringLiteral("Ja"))) {
                QTimer::singleShot(50, box, [box] { Press(*box, QStringLiteral("Ja")); });
                return;
            }
            QStringList texts;
            for (const QLabel *l : box->findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    texts << l->text();
            boxes << texts.join(QLatin1Char('|'));
            QTimer::singleShot(50, box, [box] { Press(*box, QStringLiteral("OK")); });
        });
        watch.start();
        ASSERT_EQ(RunInEventLoop([&] {
                      clickTab(1);
                      QLineEdit *edit = field->lineEdit();
                      QTest::mouseClick(edit, Qt::LeftButton);
                      edit->selectAll();
                      dv::test::typeText(edit, QStringLiteral("2199"));
                      way.leave(edit);
                  }),
                  BodyDone);
        watch.stop();
        EXPECT_EQ(boxes, QStringList({expected}));
        if (way.movesOn) {
            EXPECT_FALSE(field->hasFocus()) << "the focus stayed in the field";
        }
        EXPECT_TRUE(damo->TWein.isEditing()) << "the typed value waits to be mended";
        // Done with the wine: its change dropped.
        if (damo->TWein.isEditing())
            damo->TWein.cancel();
    }
}

} // namespace
