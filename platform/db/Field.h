// A field of a dataset: typed access to the current row (or the edit buffer while editing),
// display and edit texts, lookup and calculated fields, range checks.
//
// Reading a field of a dataset without a current row (closed, empty, past the end) gives null:
// empty text, 0, false, an invalid date. Assigning needs the dataset in edit or insert state.
// Assignment rules: blank text stores null; text is cut to the field's size; "" assigned to a
// number, date or logical field stores null; a value outside minValue/maxValue raises
// MinValueError/MaxValueError and keeps the old value; onValidate runs with the new value in
// place and may throw to refuse it (the old value comes back); onChange runs after it.
//
// Texts: text()/displayText() is the text shown in a control, editText() the text put in an
// editor. Without an onGetText handler: numbers with the German decimal comma (displayFormat
// "#0.00", "#,##0.00", "00.00" and the like when set), Logical "True"/"False", Date
// "dd.mm.yyyy", DateTime "dd.mm.yyyy hh:nn:ss" (or the displayFormat, e.g. "dd.mm.yy hh:nn"),
// Time "hh:nn:ss", bytes as they are (Latin-1). setText() goes through onSetText when set and
// otherwise parses the text for the field's type (German decimal comma or point).
#pragma once

#include "platform/db/Error.h"
#include "platform/db/TableDef.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace dv::db
{

class Dataset;

class Field
{
public:
    enum Kind { Data, Lookup, Calculated };

    QString name() const { return m_name; }
    FieldType type() const { return m_type; }
    int size() const { return m_size; } // characters for Alpha (bytes when isBytes())
    bool isBytes() const { return m_bytes; }
    Kind kind() const { return m_kind; }
    int index() const { return m_index; } // position in the dataset's field list
    bool isReadOnly() const;              // auto-increment, lookup and calculated fields
    bool isBlob() const;                  // memo, picture and other byte fields
    Dataset *dataset() const { return m_dataset; }

    // Value of the current row or the edit buffer. Typed QVariant: QString (Alpha, Memo),
    // QByteArray (bytes, pictures), qint64 (Integer, Short, AutoInc), double (Number, Money),
    // QDate, QTime, QDateTime, bool; an invalid QVariant for null.
    QVariant value() const;
    bool isNull() const;
    QString asString() const; // the value as text (no onGetText), "" for null
    qint64 asInteger() const; // 0 for null or no number
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const; // dates at midnight
    QDate asDate() const;
    QByteArray asBytes() const; // pictures, memos (UTF-8), bytes fields

    void setValue(const QVariant &value);
    void setAsString(const QString &text);
    void setAsInteger(qint64 value) { setValue(QVariant(value)); }
    void setAsFloat(double value) { setValue(QVariant(value)); }
    void setAsBoolean(bool value) { setValue(QVariant(value)); }
    void setAsDateTime(const QDateTime &value) { setValue(QVariant(value)); }
    void setAsBytes(const QByteArray &value) { setValue(QVariant(value)); }
    void clear() { setValue(QVariant()); }

    QString displayText() const;
    QString editText() const;
    QString text() const { return displayText(); }
    void setText(const QString &text);

    // Properties kept across closing and reopening of the dataset.
    QString displayFormat;
    QVariant minValue; // null: no limit
    QVariant maxValue;
    int displaySize = 0;  // a smaller size of the field's component: controls show
                          // and assignments keep at most this many characters
    QString displayLabel; // the field's name for the user (the caption beside its
                          // control); errors name the field by it
    // displayLabel, or the field's own name while it has none.
    QString displayName() const { return displayLabel.isEmpty() ? m_name : displayLabel; }

    // Handlers. onGetText(field, text, forDisplay) fills text; onSetText(field, text) stores;
    // onValidate(field) runs before a new value is kept; onChange(field) after.
    std::function<void(Field &, QString &, bool)> onGetText;
    std::function<void(Field &, const QString &)> onSetText;
    std::function<void(Field &)> onValidate;
    std::function<void(Field &)> onChange;

    // Lookup fields: value of resultField in the row of lookupDataset whose lookupKeyFields
    // equal this dataset's keyFields (all rows of the lookup dataset, its filter ignored).
    QStringList keyFields;
    Dataset *lookupDataset = nullptr;
    QStringList lookupKeyFields;
    QString lookupResultField;

    // Formatting helpers shared with the widgets.
    static QString formatNumber(double value, const QString &mask);
    static QString formatDateTime(const QDateTime &value, const QString &mask);
    static QString defaultText(FieldType type, const QVariant &value);

private:
    friend class Dataset;
    Field(Dataset *ds, const QString &name, FieldType type, int size, Kind kind);
    QVariant convert(const QVariant &in) const;
    void checkRange(const QVariant &v) const;

    Dataset *m_dataset;
    QString m_name;
    FieldType m_type;
    int m_size;
    Kind m_kind;
    int m_index = -1;  // position in the dataset's field list
    int m_column = -1; // column of the stored row, -1 for lookup and calculated fields
    bool m_required = false;
    bool m_bytes = false;
    QVariant m_default;
};

} // namespace dv::db
