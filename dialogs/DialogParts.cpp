#include "dialogs/DialogParts.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>

namespace dv::dialogs
{

ChoiceGroup::ChoiceGroup(QWidget *parent, const QString &name, int count)
    : QGroupBox(parent), m_grid(new QGridLayout(this))
{
    setObjectName(name);
    m_group.setExclusive(true);
    for (int i = 0; i < count; ++i) {
        auto *b = new QRadioButton(this);
        b->setObjectName(name + QLatin1Char('_') + QString::number(i));
        m_group.addButton(b, i);
    }
    connect(&m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (onClick)
            onClick(id);
    });
    relayout();
}

void ChoiceGroup::setItems(const QStringList &texts)
{
    for (int i = 0; i < count(); ++i)
        m_group.button(i)->setText(i < texts.size() ? texts.at(i) : QString());
}

void ChoiceGroup::setRows(const QStringList &rowLabels)
{
    for (int i = 0; i < rowLabels.size(); ++i) {
        if (i == m_rowLabels.size()) {
            auto *l = new QLabel(this);
            l->setObjectName(objectName() + QStringLiteral("_row") + QString::number(i));
            m_rowLabels.append(l);
        }
        m_rowLabels[i]->setText(rowLabels.at(i));
    }
    relayout();
}

void ChoiceGroup::relayout()
{
    const int rows = std::max(1, int(m_rowLabels.size()));
    const int first = m_rowLabels.isEmpty() ? 0 : 1;
    for (int r = 0; r < m_rowLabels.size(); ++r)
        m_grid->addWidget(m_rowLabels[r], r, 0);
    for (int i = 0; i < count(); ++i)
        m_grid->addWidget(m_group.button(i), i % rows, first + i / rows);
}

void ChoiceGroup::setItemIndex(int index)
{
    if (QAbstractButton *b = m_group.button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; let go of it for the moment.
    m_group.setExclusive(false);
    for (QAbstractButton *b : m_group.buttons())
        b->setChecked(false);
    m_group.setExclusive(true);
}

CardHeader AddCardHeader(QWidget *parent, QBoxLayout *layout, const char *totalName, QWidget *total)
{
    static const char *const names[] = {"LName", "LGebiet", "LErzeuger", "LJahrgang", "LDatum"};
    CardHeader h;
    auto *grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        QWidget *value = total;
        if (i < 5) {
            h.captions[i] = Make<QLabel>(parent, names[i]);
            h.values[i] =
                Make<QLabel>(parent, QString::fromLatin1(names[i]) + QStringLiteral("Txt"));
            h.values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
            value = h.values[i];
        } else {
            h.captions[i] = Make<QLabel>(parent, totalName);
        }
        const int row = i % 3;
        const int column = i < 3 ? 0 : 2;
        grid->addWidget(h.captions[i], row, column);
        grid->addWidget(value, row, column + 1);
    }
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    return h;
}

void CardHeader::setCaptions(const std::array<QString, 6> &texts)
{
    for (int i = 0; i < 6; ++i)
        captions[i]->setText(texts[i] + QLatin1Char(':'));
}

void CardHeader::setValues(const std::array<QString, 5> &texts)
{
    for (int i = 0; i < 5; ++i)
        values[i]->setText(texts[i]);
}

} // namespace dv::dialogs
