// Table definitions as data: the fields of a table in record order with their Paradox type
// letter and size, required flag and default, and every index with its flags. The engine
// creates tables from these, keeps them in its catalogue, and the structure checker compares
// live tables against them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace dv::db
{

// Paradox field type letters, kept as the letters so that catalogue and descriptors can carry
// them unchanged.
enum class FieldType : char {
    Alpha = 'A',    // text of at most `size` characters
    Integer = 'I',  // 32-bit integer
    Short = 'S',    // 16-bit integer
    AutoInc = '+',  // auto-increment 32-bit integer, read-only, never reused
    Number = 'N',   // floating-point number
    Money = '$',    // currency amount (stored as a number)
    Date = 'D',     // date
    Time = 'T',     // time of day
    DateTime = '@', // date and time
    Logical = 'L',  // Boolean
    Memo = 'M',     // text of any length; `size` is the part kept inside the record
    FmtMemo = 'F',  // formatted memo
    Graphic = 'G',  // picture, bytes
    Ole = 'O',      // OLE object, bytes
    Binary = 'B',   // bytes
    Bytes = 'Y',    // fixed bytes
    BCD = '#',      // binary-coded decimal (stored as a number)
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::Alpha;
    int size = 0; // characters for Alpha, in-record part for memos, 0 otherwise
    bool required = false;
    QVariant defaultValue; // null QVariant: no default
    bool bytes = false;    // Alpha only: the values are bytes (ciphertext), stored as BLOB and
                           // read as QByteArray; the size counts bytes
};

enum IndexFlag : unsigned {
    IndexPrimary = 0x01,
    IndexUnique = 0x02,
    IndexCaseInsensitive = 0x04,
    IndexDescending = 0x08,
    IndexMaintained = 0x10,
};

struct IndexDef {
    QString name; // empty for the primary index
    QStringList fields;
    unsigned flags = 0; // IndexFlag bits
};

struct TableDef {
    QString name;            // "WWein", without the ".DB" of the original file name
    QList<FieldDef> fields;  // record order
    QList<IndexDef> indexes; // primary first when there is one
    QString languageDriver = QStringLiteral("ANSIINTL");
    int blockSize = 2048;

    const FieldDef *field(const QString &fieldName) const
    {
        for (const auto &f : fields)
            if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
                return &f;
        return nullptr;
    }
    const IndexDef *index(const QString &indexName) const
    {
        for (const auto &i : indexes)
            if (i.name.compare(indexName, Qt::CaseInsensitive) == 0)
                return &i;
        return nullptr;
    }
};

} // namespace dv::db
