// Small building blocks the record dialogs share.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QGridLayout;
class QLabel;

namespace dv::dialogs
{

// A child widget carrying its component name, so that tests and captions find it.
template <typename T> T *Make(QWidget *parent, const QString &name)
{
    auto *w = new T(parent);
    w->setObjectName(name);
    return w;
}
template <typename T> T *Make(QWidget *parent, const char *name)
{
    return Make<T>(parent, QString::fromLatin1(name));
}

// A framed group of radio buttons of which at most one is chosen. Unlike a plain exclusive
// button group it can show no choice at all (index -1).
class ChoiceGroup : public QGroupBox
{
public:
    // count buttons, named <name>_0, <name>_1, ...
    ChoiceGroup(QWidget *parent, const QString &name, int count);

    void setItems(const QStringList &texts);
    // Lays the items out in rows, each headed by its label: item i goes to row i % rows,
    // column i / rows. Without rows (the default) all items stand in one row.
    void setRows(const QStringList &rowLabels);

    int count() const { return int(m_group.buttons().size()); }
    int itemIndex() const { return m_group.checkedId(); }
    // -1 clears the choice. Calls no onClick: a click is the user's.
    void setItemIndex(int index);
    QAbstractButton *button(int index) const { return m_group.button(index); }

    std::function<void(int)> onClick;

private:
    void relayout();

    QButtonGroup m_group;
    QGridLayout *m_grid;
    QList<QLabel *> m_rowLabels;
};

} // namespace dv::dialogs
