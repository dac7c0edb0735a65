// The list dialogs over the small cellar database of the data-module tests: typing into their
// controls, pressing keys, and reading what the tree, the menu and the status bar show.
#pragma once

#include "dialogs/DVListDlg.h"
#include "tests/data/test_damo_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace dv::test
{

class ListDlgTest : public DaMoTest
{
protected:
    using MsgResult = dv::shell::MsgResult;

    template <typename T = QWidget> static T *Child(QWidget &dlg, const char *name)
    {
        T *w = dlg.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Replaces the text of a line edit as the user would: select all, type.
    static void Type(QWidget &dlg, const char *edit, const QString &text)
    {
        auto *e = Child<QLineEdit>(dlg, edit);
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        // One key per character, umlauts included.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &press);
        }
    }

    static void Focus(QWidget &dlg, const char *name, QEvent::Type type)
    {
        QFocusEvent event(type, Qt::TabFocusReason);
        QApplication::sendEvent(Child(dlg, name), &event);
    }

    static QStringList NodeTexts(const TListDlg &dlg)
    {
        QStringList texts;
        for (QTreeWidgetItem *n : AllNodes(dlg.Tree()))
            texts << n->text(0);
        return texts;
    }

    static QString Selected(const TListDlg &dlg)
    {
        QTreeWidgetItem *n = dlg.Tree()->currentItem();
        return n ? n->text(0) : QString();
    }

    static bool Enabled(QWidget &dlg, const char *item)
    {
        auto *a = dlg.findChild<QAction *>(QString::fromLatin1(item));
        EXPECT_NE(a, nullptr) << item;
        return a && a->isEnabled();
    }

    static QString Status(QWidget &dlg) { return Child<QLabel>(dlg, "StatusBar1_Panel0")->text(); }

    QStringList Questions() const
    {
        QStringList texts;
        for (const auto &m : shell.prompter->messages)
            texts << m.text;
        return texts;
    }

    void Answer(std::initializer_list<MsgResult> answers)
    {
        for (MsgResult a : answers)
            shell.prompter->answers << a;
    }
};

} // namespace dv::test
