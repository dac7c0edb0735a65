// Small building blocks the record dialogs share.
#pragma once

#include "core/MakeWidget.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <array>

class QAbstractButton;
class QBoxLayout;
class QGridLayout;
class QLabel;

namespace dv::dialogs
{

using dv::Make;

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

// The head of a tasting card: the wine's name, region and producer on the left, its vintage,
// the tasting date and the card's total on the right, each a caption and a value. The captions
// are named LName, LGebiet, LErzeuger, LJahrgang, LDatum and totalName, the first five values
// the same with "Txt" appended; `total` stands beside the last caption.
struct CardHeader {
    std::array<QLabel *, 6> captions{};
    std::array<QLabel *, 5> values{};
    // Each caption text followed by ":".
    void setCaptions(const std::array<QString, 6> &texts);
    void setValues(const std::array<QString, 5> &texts);
};
CardHeader AddCardHeader(QWidget *parent, QBoxLayout *layout, const char *totalName,
                         QWidget *total);

} // namespace dv::dialogs
