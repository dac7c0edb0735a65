/*
 * Qt widgets that each show one field of a dataset through a DataLink and write the user's changes
 * back to it. Every widget overrides readValue(), which fills the widget from the field and
 * empties it when there is no field, and most override writeValue(), which puts the widget's value
 * into the field. User edits go through userChanged() before they are taken; the lambdas hold on
 * to what was typed, because that step can put the stored value back. The focus-out handlers call
 * commitOnLeave() and pass the event to the base class even when it throws. DBLookupComboBox fills
 * its entries from a second DataSource's dataset, keyed by m_keyField and showing m_listField.
 */
#include "platform/dbui/DBControls.h"
#include "platform/dbui/ReadOnlyLook.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QGridLayout>
#include <QImageReader>
#include <QRadioButton>
#include <QResizeEvent>

namespace dv::dbui
{

namespace
{

// Alpha, Memo and FmtMemo count as text; the widgets read and write every other type through
// displayText() and setText().
bool isTextField(const db::Field &f)
{
    return f.type() == db::FieldType::Alpha || f.type() == db::FieldType::Memo ||
           f.type() == db::FieldType::FmtMemo;
}

// Examples: an Alpha field of size 40 with displaySize 20 gives 20, and with displaySize 0 it
// gives 40; a non-Alpha field, or a size of 0 or less, gives 32767.
int textLimit(const db::Field &f)
{
    if (f.type() != db::FieldType::Alpha || f.size() <= 0)
        return 32767;
    return f.displaySize > 0 ? std::min(f.displaySize, f.size()) : f.size();
}

} // namespace

// --- DBEdit ----------------------------------------------------------------------------------

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent), DataLink(this)
{
    connect(this, &QLineEdit::textEdited, this, [this](const QString &typed) {
        // The cursor is taken before userChanged(), since setText() in that step moves it to the
        // end.
        const int cursor = cursorPosition();
        if (userChanged() && text() != typed) {
            // Starting the edit showed the stored value again; keep what was typed.
            setText(typed);
            setCursorPosition(cursor);
        }
    });
    // The box starts read-only until its link says otherwise.
    applyReadOnly(true);
}

void DBEdit::readValue(const db::Field *field)
{
    // With onTextCut set, or with no field, the box takes up to 32767 characters; writeValue()
    // passes the text through fittedText() in any case.
    setMaxLength(field && !onTextCut ? textLimit(*field) : 32767);
    // A focused box shows the field's edit form, an unfocused one its display form.
    if (!field)
        setText(QString());
    else
        setText(hasFocus() ? field->editText() : field->displayText());
    // The cursor goes back to the start, so the beginning of a long text stays in view.
    setCursorPosition(0);
}

void DBEdit::writeValue(db::Field &field)
{
    field.setText(fittedText(field, text()));
}

void DBEdit::applyReadOnly(bool readOnly)
{
    QLineEdit::setReadOnly(readOnly);
    ShowReadOnly(*this, readOnly);
}

void DBEdit::focusInEvent(QFocusEvent *event)
{
    // Entering swaps the display form for the edit form, unless a change is pending (its text
    // would be lost) or the dataset is empty.
    if (!hasPendingChange()) {
        if (const db::Field *f = field(); f && !f->dataset()->isEmpty())
            setText(f->editText());
    }
    QLineEdit::focusInEvent(event);
}

void DBEdit::selectValue()
{
    selectAll();
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    // The base class's focus-out runs whether or not committing throws; the exception then passes
    // on to the caller.
    try {
        commitOnLeave();
    } catch (...) {
        QLineEdit::focusOutEvent(event);
        throw;
    }
    QLineEdit::focusOutEvent(event);
    // With no change left pending, reset() runs once the focus has gone.
    if (!hasPendingChange())
        reset();
}

// --- DBMemo ----------------------------------------------------------------------------------

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent), DataLink(this)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Changes made while the value is being loaded are not the user's and are ignored.
        if (loading())
            return;
        // The typed text is taken before userChanged() and compared with the text afterwards, to
        // see whether that step replaced it.
        const QString typed = toPlainText();
        const int cursor = textCursor().position();
        if (userChanged() && toPlainText() != typed) {
            // The blocker keeps setPlainText() from running this handler again.
            const QSignalBlocker block(this);
            setPlainText(typed);
            QTextCursor c = textCursor();
            // The cursor is clamped to the length of the restored text.
            c.setPosition(std::min(cursor, int(typed.size())));
            setTextCursor(c);
        }
    });
    // Tab goes on to the next field, as from every other field; a note holds no tab stops.
    setTabChangesFocus(true);
    applyReadOnly(true);
}

void DBMemo::setTextMargins(int left, int right)
{
    // The viewport margins leave strips beside the viewport; painting the background in the Base
    // role gives them the same colour as the text area.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setViewportMargins(left, 0, right, 0);
    viewport()->update();
}

void DBMemo::setScrollBarBeyond(int lines)
{
    // blockCount() counts paragraphs, not wrapped lines, and the policy is set only by this call,
    // not as the text grows.
    setVerticalScrollBarPolicy(document()->blockCount() > lines ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAlwaysOff);
}

void DBMemo::readValue(const db::Field *field)
{
    // Text fields are read raw through asString(); others show their display text, which
    // writeValue() parses back with setText().
    setPlainText(field ? (isTextField(*field) ? field->asString() : field->displayText())
                       : QString());
}

void DBMemo::writeValue(db::Field &field)
{
    if (isTextField(field))
        field.setAsString(toPlainText());
    else
        field.setText(toPlainText());
}

void DBMemo::applyReadOnly(bool readOnly)
{
    QPlainTextEdit::setReadOnly(readOnly);
    ShowReadOnly(*this, readOnly);
}

void DBMemo::selectValue()
{
    selectAll();
}

void DBMemo::focusOutEvent(QFocusEvent *event)
{
    try {
        commitOnLeave();
    } catch (...) {
        QPlainTextEdit::focusOutEvent(event);
        throw;
    }
    QPlainTextEdit::focusOutEvent(event);
}

// --- DBCheckBox ------------------------------------------------------------------------------

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent), DataLink(this)
{
    // clicked is sent for user clicks, not for setChecked(), so loading a value commits nothing.
    connect(this, &QCheckBox::clicked, this, [this] {
        if (userChanged())
            commit();
    });
}

void DBCheckBox::readValue(const db::Field *field)
{
    // No field and a null value both show unchecked, as does whatever asBoolean() gives false for.
    setChecked(field && field->asBoolean());
}

void DBCheckBox::writeValue(db::Field &field)
{
    field.setAsBoolean(isChecked());
}

// --- DBComboBox ------------------------------------------------------------------------------

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent), DataLink(this)
{
    setEditable(true);
    // Pressing Return does not add the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this](int index) {
        // The chosen text is taken before userChanged(), which may change the items or the text.
        const QString chosen = itemText(index);
        if (userChanged()) {
            showText(chosen);
            commit();
        }
    });
    connect(this, &QComboBox::editTextChanged, this, [this](const QString &typed) {
        // Only typing by the user counts: the line edit must hold the focus and be modified, and
        // nothing may be loading.
        if (loading() || !lineEdit() || !lineEdit()->hasFocus() || !lineEdit()->isModified())
            return;
        if (userChanged() && currentText() != typed)
            showText(typed);
    });
}

void DBComboBox::showPopup()
{
    // A list to choose from that the field would not take is not offered.
    if (!canModify())
        return;
    // onDropDown runs before the list opens, so it can still fill the entries, for example through
    // setItems().
    if (onDropDown)
        onDropDown(*this);
    QComboBox::showPopup();
}

void DBComboBox::setItems(const QStringList &items)
{
    // Replacing the entries keeps the text shown before.
    const QString shown = currentText();
    const QSignalBlocker block(this);
    clear();
    addItems(items);
    showText(shown);
}

void DBComboBox::showText(const QString &text)
{
    const QSignalBlocker block(this);
    // findText() gives -1 for a text not among the entries; an editable box then shows the text
    // with no entry selected.
    const int index = findText(text);
    if (isEditable()) {
        setCurrentIndex(index);
        setEditText(text);
    } else {
        setCurrentIndex(index);
    }
}

void DBComboBox::readValue(const db::Field *field)
{
    showText(field ? field->displayText() : QString());
}

void DBComboBox::writeValue(db::Field &field)
{
    // The shown text, entry or typed, is passed through fittedText() before it is stored.
    field.setText(fittedText(field, currentText()));
}

void DBComboBox::applyReadOnly(bool readOnly)
{
    if (lineEdit())
        lineEdit()->setReadOnly(readOnly);
    ShowReadOnly(*this, readOnly);
}

void DBComboBox::selectValue()
{
    if (lineEdit())
        lineEdit()->selectAll();
}

void DBComboBox::focusOutEvent(QFocusEvent *event)
{
    try {
        commitOnLeave();
    } catch (...) {
        QComboBox::focusOutEvent(event);
        throw;
    }
    QComboBox::focusOutEvent(event);
}

// --- DBLookupComboBox ------------------------------------------------------------------------

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : QComboBox(parent), DataLink(this)
{
    // The box is not editable; the value is the key held as the item data of the chosen entry.
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant key = itemData(index);
        if (userChanged()) {
            // m_chosenKey is set only here, and writeValue() stores it.
            m_chosenKey = key;
            commit();
        }
    });
}

void DBLookupComboBox::setListSource(db::DataSource *source)
{
    // The connection to the previous source is dropped; each stateChanged of the new source runs
    // reset().
    QObject::disconnect(m_listChanged);
    m_listSource = source;
    if (source)
        m_listChanged = connect(source, &db::DataSource::stateChanged, this, [this] { reset(); });
    {
        // Texts read from another list, or from none, are not this list's.
        const QSignalBlocker block(this);
        clear();
    }
    reset();
}

QString DBLookupComboBox::textOfKey(const QVariant &key) const
{
    db::Dataset *list = m_listSource ? m_listSource->dataset() : nullptr;
    // An empty text comes back when there is no active list, the key is invalid, a field name is
    // empty or the lookup finds nothing.
    if (!list || !list->isActive() || !key.isValid() || m_keyField.isEmpty() ||
        m_listField.isEmpty())
        return QString();
    const QVariant v = list->lookup({m_keyField}, {key}, m_listField);
    return v.isValid() ? v.toString() : QString();
}

void DBLookupComboBox::fillList()
{
    db::Dataset *list = m_listSource ? m_listSource->dataset() : nullptr;
    // The current key is taken before the entries are cleared, so that it can be selected again
    // afterwards.
    const QVariant current = currentData();
    const QSignalBlocker block(this);
    clear();
    if (list && list->isActive()) {
        db::Field *key = list->findField(m_keyField);
        db::Field *text = list->findField(m_listField);
        if (key && text) {
            const int count = list->recordCount();
            for (int i = 0; i < count; ++i) {
                // The peek puts the list on row i while it lives, so the fields read the values of
                // that row.
                const db::Dataset::RowPeek peek(*list, i);
                addItem(text->displayText(), key->value());
            }
        }
    }
    int index = -1;
    // The last entry matching the old key is selected; none matches with an invalid key, which
    // leaves the box without a selection (-1).
    for (int i = 0; i < count() && current.isValid(); ++i)
        if (itemData(i) == current)
            index = i;
    setCurrentIndex(index);
}

void DBLookupComboBox::focusInEvent(QFocusEvent *event)
{
    // The list is read once on entering, so that typed letters and the arrow keys find their
    // entries before it was ever dropped down. A drop-down handing the focus back is no
    // entering: the list was read as it dropped down.
    if (event->reason() != Qt::PopupFocusReason)
        fillList();
    QComboBox::focusInEvent(event);
}

void DBLookupComboBox::showPopup()
{
    if (onDropDown)
        onDropDown(*this);
    // The list is read again after onDropDown, so whatever that handler changed is shown.
    fillList();
    QComboBox::showPopup();
}

void DBLookupComboBox::positionList(const QVariant &key)
{
    db::Dataset *list = m_listSource ? m_listSource->dataset() : nullptr;
    // A list row being edited elsewhere is not moved away from (that would post it).
    if (!list || !list->isActive() || list->isEditing() || !key.isValid() || m_keyField.isEmpty())
        return;
    const db::Field *listKey = list->findField(m_keyField);
    // A list already on the key is not moved; one without the key field is not searched.
    if (!listKey || (!listKey->isNull() && listKey->value() == key))
        return;
    try {
        list->locate({m_keyField}, {key});
    } catch (const std::exception &) {
        // A list that cannot be searched stays where it is; the box shows the key's text all
        // the same.
    }
}

void DBLookupComboBox::readValue(const db::Field *field)
{
    const QSignalBlocker block(this);
    const QVariant key = field ? field->value() : QVariant();
    // The list's current row is the row of the field's key, as the pages and windows that
    // show the list's row (the country's flag, the region's text) expect.
    positionList(key);
    int index = -1;
    // The key is looked up among the entries of the last read list, with the signals still
    // blocked.
    for (int i = 0; i < count() && key.isValid(); ++i)
        if (itemData(i) == key)
            index = i;
    if (index < 0 && key.isValid()) {
        // A key outside the last list read (or before any): show its text alone.
        clear();
        // The single entry may hold an empty text, when textOfKey() finds none.
        addItem(textOfKey(key), key);
        index = 0;
    }
    setCurrentIndex(index);
}

void DBLookupComboBox::writeValue(db::Field &field)
{
    field.setValue(m_chosenKey);
}

// --- DBDateEdit ------------------------------------------------------------------------------

DBDateEdit::DBDateEdit(QWidget *parent) : QDateEdit(parent), DataLink(this)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The minimum date stands for no date; the special value text shows it as a blank.
    setMinimumDate(QDate(1752, 9, 14));
    setSpecialValueText(QStringLiteral(" "));
    // A changed date is committed at once, without waiting for the focus to leave.
    connect(this, &QDateEdit::dateChanged, this, [this](const QDate &typed) {
        if (loading())
            return;
        if (userChanged()) {
            if (date() != typed) {
                const QSignalBlocker block(this);
                setDate(typed);
            }
            commit();
        }
    });
    applyReadOnly(true);
}

QDate DBDateEdit::shownDate() const
{
    // The minimum date reads back as an invalid date, that is, empty.
    return date() == minimumDate() ? QDate() : date();
}

void DBDateEdit::readValue(const db::Field *field)
{
    const QDate d = field ? field->asDate() : QDate();
    // A null or invalid date shows the minimum, and with it the blank text.
    setDate(d.isValid() ? d : minimumDate());
}

void DBDateEdit::writeValue(db::Field &field)
{
    const QDate d = shownDate();
    if (d.isValid())
        field.setValue(field.type() == db::FieldType::DateTime ? QVariant(d.startOfDay())
                                                               : QVariant(d));
    else
        field.clear();
}

void DBDateEdit::applyReadOnly(bool readOnly)
{
    QDateEdit::setReadOnly(readOnly);
    ShowReadOnly(*this, readOnly);
}

// --- DBImage ---------------------------------------------------------------------------------

DBImage::DBImage(QWidget *parent) : QLabel(parent), DataLink(this)
{
    setAlignment(Qt::AlignCenter);
}

void DBImage::setStretch(bool stretch)
{
    m_stretch = stretch;
    showPicture();
}

bool DBImage::loadPicture(const QByteArray &bytes)
{
    // false when userChanged() refuses the change; otherwise the bytes wait in m_pending until
    // writeValue() stores them.
    if (!userChanged())
        return false;
    m_pending = bytes;
    commit();
    return true;
}

void DBImage::readValue(const db::Field *field)
{
    m_picture = QImage();
    if (field && !field->isNull()) {
        const QByteArray bytes = field->asBytes();
        // JPEG is tried first, then any format QImage recognizes from the bytes; a failure leaves
        // no picture.
        if (!m_picture.loadFromData(bytes, "JPEG"))
            m_picture.loadFromData(bytes);
    }
    showPicture();
}

void DBImage::writeValue(db::Field &field)
{
    // Empty pending bytes clear the field.
    if (m_pending.isEmpty())
        field.clear();
    else
        field.setAsBytes(m_pending);
}

void DBImage::showPicture()
{
    if (m_picture.isNull()) {
        setPixmap(QPixmap());
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(m_picture);
    // Stretching scales the picture to the label's size, keeping its proportions; a label of zero
    // width or height shows the picture unscaled.
    if (m_stretch && width() > 0 && height() > 0)
        pixmap = pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    setPixmap(pixmap);
}

void DBImage::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Only a stretched picture depends on the size, so only then is it scaled again.
    if (m_stretch)
        showPicture();
}

// --- DBText ----------------------------------------------------------------------------------

DBText::DBText(QWidget *parent) : QLabel(parent), DataLink(this)
{
    setTextFormat(Qt::PlainText);
}

void DBText::readValue(const db::Field *field)
{
    setText(field ? field->displayText() : QString());
}

// --- DBRadioGroup ----------------------------------------------------------------------------

DBRadioGroup::DBRadioGroup(QWidget *parent) : QGroupBox(parent), DataLink(this)
{
    // Each button's id is its index in the items, which valueOf() and writeValue() rely on.
    m_group.setExclusive(true);
    // The grid becomes the box's layout; relayout() reaches it through layout().
    new QGridLayout(this);
    connect(&m_group, &QButtonGroup::idClicked, this, [this](int) {
        if (userChanged())
            commit();
    });
}

void DBRadioGroup::setItems(const QStringList &items)
{
    // The old buttons are removed from the group and deleted before the new ones are made.
    for (QAbstractButton *b : m_group.buttons()) {
        m_group.removeButton(b);
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        m_group.addButton(button, i);
    }
    relayout();
    reset();
}

QStringList DBRadioGroup::items() const
{
    QStringList out;
    // Ids are walked from 0 until the first one with no button.
    for (int i = 0; m_group.button(i); ++i)
        out << m_group.button(i)->text();
    return out;
}

void DBRadioGroup::setItemText(int index, const QString &text)
{
    if (QAbstractButton *b = m_group.button(index))
        b->setText(text);
}

void DBRadioGroup::setValues(const QStringList &values)
{
    m_values = values;
    reset();
}

void DBRadioGroup::setColumns(int columns)
{
    m_columns = std::max(1, columns);
    relayout();
}

void DBRadioGroup::relayout()
{
    auto *grid = static_cast<QGridLayout *>(layout());
    const int count = int(m_group.buttons().size());
    // Buttons fill the columns top to bottom: 5 buttons in 2 columns give 3 rows, and button 3
    // lands in row 0, column 1.
    const int rows = (count + m_columns - 1) / m_columns;
    for (int i = 0; i < count; ++i)
        grid->addWidget(m_group.button(i), rows ? i % rows : 0, rows ? i / rows : 0);
}

QString DBRadioGroup::valueOf(int index) const
{
    // A value in m_values at that index wins; otherwise the button's caption is the value.
    if (index >= 0 && index < m_values.size())
        return m_values.at(index);
    QAbstractButton *b = m_group.button(index);
    return b ? b->text() : QString();
}

void DBRadioGroup::readValue(const db::Field *field)
{
    const QString value = field ? field->asString() : QString();
    // An exclusive group would not let its checked button be unchecked, so exclusivity is off
    // while every button is cleared.
    m_group.setExclusive(false);
    for (QAbstractButton *b : m_group.buttons())
        b->setChecked(false);
    m_group.setExclusive(true);
    if (!field || field->isNull())
        return;
    for (int i = 0; m_group.button(i); ++i)
        if (valueOf(i) == value) {
            m_group.button(i)->setChecked(true);
            break;
        }
}

void DBRadioGroup::writeValue(db::Field &field)
{
    // checkedId() is -1 when no button is checked, and the field is then cleared.
    const int index = m_group.checkedId();
    if (index < 0)
        field.clear();
    else
        field.setAsString(valueOf(index));
}

void DBRadioGroup::applyReadOnly(bool readOnly)
{
    // Read-only lets mouse events pass through the buttons, so clicks do not change them.
    for (QAbstractButton *b : m_group.buttons())
        b->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
}

} // namespace dv::dbui
