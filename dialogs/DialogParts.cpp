/*
 * Builds the pieces the record dialogs are made of: named labels and a foot row of push buttons,
 * captions set by component name, and a key filter that hands a form's Enter, Esc and other keys
 * to callbacks before any control sees them. It also supplies an editable combo that calls back
 * before its list opens, with RefillFromTable as the usual filler, and a radio group whose button
 * ids are their positions. The tasting-card header lays six caption/value pairs into a grid of two
 * halves.
 */
#include "dialogs/DialogParts.h"

#include "core/ErrorText.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "platform/db/Error.h"
#include "platform/shell/Services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace dv::dialogs
{

void TranslateGuarded(const std::function<void()> &translate)
{
    try {
        // Only std::exception is caught here; the dialog shows its text in place of %s, and
        // anything else passes on to the caller.
        translate();
    } catch (const std::exception &e) {
        dv::shell::messageDlg(
            FormatText(QStringLiteral("Es ist ein Fehler [%s] beim Einlesen der Sprachdatei "
                                      "aufgetreten..."),
                       dv::ErrorText(e)),
            dv::shell::MsgIcon::Error, dv::shell::kOk);
    }
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *l = Make<QLabel>(parent, name);
    l->setText(text);
    return l;
}

bool SetChildCaption(QWidget *form, const QString &component, const QString &text)
{
    // findChild searches the whole tree below the form by object name and takes the first match; a
    // label is tried before a button.
    QObject *o = form->findChild<QObject *>(component);
    if (auto *l = qobject_cast<QLabel *>(o))
        l->setText(text);
    else if (auto *b = qobject_cast<QAbstractButton *>(o))
        b->setText(text);
    else
        return false;
    return true;
}

ButtonRow MakeButtonRow(QWidget *parent, const QString &okText, const ButtonNames &names)
{
    ButtonRow row;
    row.ok = Make<QPushButton>(parent, names.ok);
    row.ok->setText(okText);
    row.cancel = Make<QPushButton>(parent, names.cancel);
    row.cancel->setText(QStringLiteral("Abbrechen"));
    row.help = Make<QPushButton>(parent, names.help);
    row.help->setText(QStringLiteral("Hilfe"));
    row.layout = new QHBoxLayout;
    // The stretch comes first, so the buttons stand at the right end of the row.
    row.layout->addStretch(1);
    for (QPushButton *b : {row.ok, row.cancel, row.help}) {
        // With auto-default and default off, a focused push button does not take Enter for itself,
        // which leaves Enter to FormKeys.
        b->setAutoDefault(false);
        b->setDefault(false);
        row.layout->addWidget(b);
    }
    return row;
}

FormKeys::FormKeys(QWidget *form) : QObject(form), m_form(form)
{
    for (QWidget *w : form->findChildren<QWidget *>())
        w->installEventFilter(this);
}

bool FormKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // An open list or menu is a window of its own.
    auto *w = qobject_cast<QWidget *>(watched);
    // Keys in a window other than the form, or while a popup is open, are not touched.
    if (!w || w->window() != m_form || QApplication::activePopupWidget())
        return false;
    const auto &key = static_cast<const QKeyEvent &>(*event);
    const bool plain = dv::PressedAlone(key);
    if (plain && dv::IsEnterKey(key.key()))
        return onEnter && onEnter();
    if (plain && key.key() == Qt::Key_Escape)
        return onEscape && onEscape();
    // Enter or Esc pressed together with a modifier also lands here.
    return onOtherKey && onOtherKey(key);
}

DropDownCombo::DropDownCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    // NoInsert keeps typed text out of the item list.
    setInsertPolicy(QComboBox::NoInsert);
}

void DropDownCombo::showPopup()
{
    // The callback runs before the list opens, so the list shows the items it has just filled in.
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

void RefillFromTable(TDaMo *daMo, QComboBox *combo, const char *table, const char *column, int mode)
{
    // Without either module the list stays empty, but the typed text still comes back.
    TDaMo *dm = daMo ? daMo : DaMo;
    const QString typed = combo->currentText();
    combo->clear();
    if (dm) {
        QStringList items;
        try {
            dm->FillListFromTable(items, QString::fromLatin1(table), QString::fromLatin1(column),
                                  mode);
        } catch (const dv::db::EngineError &e) {
            // The error is shown and whatever items holds is still added; other exceptions pass on
            // to the caller.
            dv::shell::messageDlg(dv::ErrorText(e), dv::shell::MsgIcon::Error, dv::shell::kOk);
        }
        combo->addItems(items);
    }
    // Refilling the list leaves what the user typed.
    combo->setCurrentIndex(-1);
    combo->setEditText(typed);
}

ChoiceGroup::ChoiceGroup(QWidget *parent, const QString &name, int count)
    : QGroupBox(parent), m_grid(new QGridLayout(this))
{
    setObjectName(name);
    // Each button's id is its index, so button(i) and checkedId() speak in positions.
    m_group.setExclusive(true);
    for (int i = 0; i < count; ++i) {
        auto *b = new QRadioButton(this);
        b->setObjectName(name + QLatin1Char('_') + QString::number(i));
        m_group.addButton(b, i);
    }
    // idClicked comes only from clicks, not from setChecked, which is why setItemIndex reaches no
    // onClick.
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
    // Example: 6 items with 2 row labels give rows 2 and first 1, so item 3 goes to row 1, column
    // 2. Without labels, item i goes to row 0, column i.
    const int rows = std::max(1, int(m_rowLabels.size()));
    const int first = m_rowLabels.isEmpty() ? 0 : 1;
    for (int r = 0; r < m_rowLabels.size(); ++r)
        m_grid->addWidget(m_rowLabels[r], r, 0);
    for (int i = 0; i < count(); ++i)
        m_grid->addWidget(m_group.button(i), i % rows, first + i / rows);
}

void ChoiceGroup::setItemIndex(int index)
{
    // button() yields nullptr for -1 or any id it does not have, and every such index clears the
    // choice.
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
    // The first five slots get a named caption and a value label of their own; the sixth takes
    // totalName as its caption and `total` as its value.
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
        // Slots 0 to 2 fill rows 0 to 2 in columns 0 and 1, and slots 3 to 5 do the same in
        // columns 2 and 3; slot 4, for example, goes to row 1, caption column 2, value column 3.
        const int row = i % 3;
        const int column = i < 3 ? 0 : 2;
        grid->addWidget(h.captions[i], row, column);
        grid->addWidget(value, row, column + 1);
    }
    // The left value column gets three shares of the spare width for every one the right value
    // column gets.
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
