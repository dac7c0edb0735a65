// Data-aware controls, one per kind of field editor. Each is the Qt widget of its kind and a
// DataLink (DataLink.h): bind it with bind(source, "FieldName").
#pragma once

#include "platform/dbui/DataLink.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>

#include <functional>

namespace dv::dbui
{

// One-line text. The length limit is the field's size (its displaySize when smaller) for
// text fields. Shows the display text, and the edit text while it has the focus; the typed
// text goes into the field when the control loses the focus and before a post.
class DBEdit : public QLineEdit, public DataLink
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);

protected:
    void readValue(const db::Field *field) override;
    void writeValue(db::Field &field) override;
    void applyReadOnly(bool readOnly) override;
    void selectValue() override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// Multi-line text of a memo or text field. Tab leaves it for the next field.
class DBMemo : public QPlainTextEdit, public DataLink
{
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);

    // The text area moves in by left pixels on the left and right pixels on the right; the
    // strip beside the text takes the text's background, as the inner margin of an edit does.
    void setTextMargins(int left, int right);
    // A vertical scroll bar only while the memo holds more than the given number of lines.
    void setScrollBarBeyond(int lines);

protected:
    void readValue(const db::Field *field) override;
    void writeValue(db::Field &field) override;
    void applyReadOnly(bool readOnly) override;
    void selectValue() override;
    void focusOutEvent(QFocusEvent *event) override;
};

// A logical field; a click writes the new value at once.
class DBCheckBox : public QCheckBox, public DataLink
{
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);

protected:
    void readValue(const db::Field *field) override;
    void writeValue(db::Field &field) override;
};

// A text field with a list of proposals. Editable by default (the user may type any text);
// setEditable(false) allows only the items. onDropDown runs each time the list is about to
// open, so that its owner can refill the items. Choosing an item writes it at once.
class DBComboBox : public QComboBox, public DataLink
{
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);
    std::function<void(DBComboBox &)> onDropDown;
    void showPopup() override;
    // The items, keeping the text the control shows.
    void setItems(const QStringList &items);

protected:
    void readValue(const db::Field *field) override;
    void writeValue(db::Field &field) override;
    void applyReadOnly(bool readOnly) override;
    void selectValue() override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showText(const QString &text);
};

// A key field chosen by the text of another table: the list shows listField of the rows of
// listSource's dataset (its filter applies) and writing stores their keyField. The list is
// read on entering the box (the focus coming in; an event filter of the owner that sets the
// list's filter on entering runs first), so that typed letters and the arrow keys choose from
// it at once, and again each time it drops down (onDropDown runs first, e.g. to set the list's
// filter);
// the shown text is looked up over all rows of the list dataset. Whenever the field's value is
// shown, the list dataset moves to the key's row (when its filter lets it be found).
class DBLookupComboBox : public QComboBox, public DataLink
{
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    void setListSource(db::DataSource *source);
    void setKeyField(const QString &name) { m_keyField = name; }
    void setListField(const QString &name) { m_listField = name; }
    QString keyField() const { return m_keyField; }
    // The number of rows shown when the list drops down.
    void setDropDownRows(int rows) { setMaxVisibleItems(qMax(1, rows)); }

    std::function<void(DBLookupComboBox &)> onDropDown;
    void showPopup() override;
    // Reads the list from the list dataset (also done at every drop-down).
    void fillList();

protected:
    void readValue(const db::Field *field) override;
    void writeValue(db::Field &field) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QString textOfKey(const QVariant &key) const;
    // Moves the list dataset to the row of the key (when it has one and is not being edited).
    void positionList(const QVariant &key);
    QPointer<db::DataSource> m_listSource;
    QMetaObject::Connection m_listChanged;
    QString m_keyField;
    QString m_listField;
    QVariant m_chosenKey;
};

// A date field. A null date shows as an empty box; a date typed or picked is written at once.
class DBDateEdit : public QDateEdit, public DataLink
{
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget *parent = nullptr);
    // Null when the box stands on its empty value.
    QDate shownDate() const;

protected:
    void readValue(const db::Field *field) override;
    void writeValue(db::Field &field) override;
    void applyReadOnly(bool readOnly) override;
};

// The JPEG picture of a picture field, drawn at its own size or fitted into the control with
// its aspect ratio kept (setStretch).
class DBImage : public QLabel, public DataLink
{
    Q_OBJECT
public:
    explicit DBImage(QWidget *parent = nullptr);
    void setStretch(bool stretch);
    bool stretch() const { return m_stretch; }
    // The decoded picture shown (null when the field is empty or not a picture).
    const QImage &picture() const { return m_picture; }
    // Stores picture bytes in the field (empty bytes clear it); false when the dataset cannot
    // be edited.
    bool loadPicture(const QByteArray &bytes);

protected:
    void readValue(const db::Field *field) override;
    void writeValue(db::Field &field) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPicture();
    QImage m_picture;
    QByteArray m_pending;
    bool m_stretch = false;
};

// The display text of a field, read-only. "&" is shown as it stands.
class DBText : public QLabel, public DataLink
{
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);

protected:
    void readValue(const db::Field *field) override;
};

// A choice among fixed values: one radio button per item; values[i] is stored for item i
// (the item's text when values has no entry for it). A value matching no item checks none.
class DBRadioGroup : public QGroupBox, public DataLink
{
    Q_OBJECT
public:
    explicit DBRadioGroup(QWidget *parent = nullptr);
    void setItems(const QStringList &items);
    QStringList items() const;
    // Replaces the text of one item in place.
    void setItemText(int index, const QString &text);
    void setValues(const QStringList &values);
    QStringList values() const { return m_values; }
    int itemIndex() const { return m_group.checkedId(); }
    void setColumns(int columns);

protected:
    void readValue(const db::Field *field) override;
    void writeValue(db::Field &field) override;
    void applyReadOnly(bool readOnly) override;

private:
    QString valueOf(int index) const;
    void relayout();
    QButtonGroup m_group;
    QStringList m_values;
    int m_columns = 1;
};

} // namespace dv::dbui
