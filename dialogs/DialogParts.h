// Small building blocks the record dialogs share.
#pragma once

#include "ui/Keys.h"
#include "ui/MakeWidget.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <array>

class QAbstractButton;
class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class TDaMo;

namespace dv::dialogs
{

using dv::Make;

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text);

// Runs the translation of a window's captions. An error on the way (a language file the texts
// cannot be taken from) is told to the user, "Es ist ein Fehler [%s] beim Einlesen der
// Sprachdatei aufgetreten..." with what went wrong; the window opens with the texts it has.
void TranslateGuarded(const std::function<void()> &translate);
// The caption of the label or button with this component name below the form; false when the
// form has no such label or button.
bool SetChildCaption(QWidget *form, const QString &component, const QString &text);

// Shows a form the keys first, whichever of its controls has the focus: Enter (either key) and
// Esc, pressed without Ctrl, Alt or Shift, go to onEnter and onEscape, every other key to
// onOtherKey; a key one of them takes (returns true for) reaches no control. While a drop-down
// list or menu is open, its keys stay its own. Watches the controls the form holds when made;
// a child of the form.
class FormKeys : public QObject
{
public:
    explicit FormKeys(QWidget *form);

    std::function<bool()> onEnter;
    std::function<bool()> onEscape;
    std::function<bool(const QKeyEvent &key)> onOtherKey;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
};

// The object names of a button row's buttons.
struct ButtonNames {
    const char *ok = "OKBtn";
    const char *cancel = "CancelBtn";
    const char *help = "HilfeBtn";
};

// The row of buttons at a dialog's foot: space, then the button that confirms (okText),
// "Abbrechen" and "Hilfe". None of them is a default button: what Enter does is the form's
// choice. What stands left of the buttons goes in front: layout->insertWidget(0, ...).
struct ButtonRow {
    QHBoxLayout *layout = nullptr; // for the caller to place
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *help = nullptr;
};
ButtonRow MakeButtonRow(QWidget *parent, const QString &okText = QStringLiteral("OK"),
                        const ButtonNames &names = {});

// An editable drop-down that refills its items each time its list opens; the user may also
// type any text.
class DropDownCombo : public QComboBox
{
public:
    explicit DropDownCombo(QWidget *parent);
    std::function<void()> onDropDown;
    void showPopup() override;
};

// Refills the combo's list with the values of a table column (TDaMo::FillListFromTable with
// these arguments), keeping the text the user typed. daMo nullptr: the program's data module.
void RefillFromTable(TDaMo *daMo, QComboBox *combo, const char *table, const char *column,
                     int mode);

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
