/*
 * Fills and checks the main window's typed control table by name. NamedBelow indexes every named
 * descendant of a root in one findChildren pass, and Resolve and Problems both work from that
 * index. The shared control list expands here into one typed lookup per member (Resolve) and into
 * one name, type and pointer record per member (Entries), which Problems checks in table order.
 * ControlsOf takes a TMainForm's own table and otherwise resolves a new one from the form.
 */
#include "app/DVMainControls.h"

#include "app/DVLabelPicture.h"
#include "app/DVMain.h"
#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBGrid.h"
#include "platform/dbui/DBPanelList.h"

#include <QAction>
#include <QChartView>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace
{

// Every named object below root, by name, in the order findChildren gives them.
QHash<QString, QList<QObject *>> NamedBelow(const QObject *root)
{
    QHash<QString, QList<QObject *>> named;
    if (root)
        for (QObject *o : root->findChildren<QObject *>())
            if (!o->objectName().isEmpty())
                named[o->objectName()].append(o);
    return named;
}

// The first object of that name that is a T, as findChild<T *>(name) finds it.
template <typename T> T *FindNamed(const QHash<QString, QList<QObject *>> &named, const char *name)
{
    // An unknown name gives an empty list and so nullptr. dynamic_cast passes over same-named
    // objects of another type, so a QLabel named bd_neu would leave that QToolButton entry empty.
    for (QObject *o : named.value(QLatin1String(name)))
        if (auto *t = dynamic_cast<T *>(o))
            return t;
    return nullptr;
}

} // namespace

void TMainControls::Resolve(const QObject *root)
{
    const auto named = NamedBelow(root);
// #name turns the member's identifier into the name it is looked up by, so member and objectName
// always match.
#define DV_CONTROL_RESOLVE(Type, name) name = FindNamed<Type>(named, #name);
    DV_MAIN_CONTROLS(DV_CONTROL_RESOLVE)
#undef DV_CONTROL_RESOLVE
}

QList<TControlEntry> TMainControls::Entries() const
{
    QList<TControlEntry> entries;
#define DV_CONTROL_ENTRY(Type, name) entries.append({#name, #Type, name});
    DV_MAIN_CONTROLS(DV_CONTROL_ENTRY)
#undef DV_CONTROL_ENTRY
    return entries;
}

QStringList TMainControls::Problems(const QObject *root) const
{
    const auto named = NamedBelow(root);
    QStringList problems;
    for (const TControlEntry &entry : Entries()) {
        const QString name = QString::fromLatin1(entry.Name);
        const QList<QObject *> same = named.value(name);
        // Only the first failing check is reported for each entry. For example, two objects named
        // DBName give "DBName: 2 objects of this name".
        if (!entry.Object)
            problems << QStringLiteral("%1: no %2 of this name").arg(name, entry.Type);
        else if (entry.Object->objectName() != name)
            problems << QStringLiteral("%1: holds \"%2\"").arg(name, entry.Object->objectName());
        else if (!same.contains(entry.Object))
            problems << QStringLiteral("%1: not part of the window").arg(name);
        else if (same.size() > 1)
            problems << QStringLiteral("%1: %2 objects of this name").arg(name).arg(same.size());
    }
    return problems;
}

TMainControls ControlsOf(QWidget *form)
{
    if (const auto *main = qobject_cast<const TMainForm *>(form))
        return main->Controls();
    TMainControls controls;
    controls.Resolve(form);
    return controls;
}
