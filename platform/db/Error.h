// Errors of the table engine. Every failure of the engine reaches the caller as an EngineError
// that carries a numeric code, the names it concerns and, for a failure of the storage layer,
// its reason; callers test the codes below. message() is the engine's own text for logs and
// tests. The program shows no engine text to its user: it shows ErrorText() of core/ErrorText.h,
// which words the code, names and reason in the user's language. A second exception, Abort, is
// the silent stop that a before-event throws to veto an operation.
#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <string>

namespace dv::db
{

// The engine's error codes. The numbers follow the engine's own numbering (category in the high
// byte), so that codes that stored logic or messages refer to keep their meaning.
enum ErrorCode : int {
    NoError = 0,
    AtBeginOfTable = 8705, // no row before the first
    AtEndOfTable = 8706,   // no current row (empty view) or past the last row
    RecordNotFound = 8710,
    KeyViolation = 9729,         // a unique index already holds the key
    MinValueError = 9730,        // value below the field's minimum
    MaxValueError = 9731,        // value above the field's maximum
    RequiredFieldMissing = 9732, // a required field has no value
    NotInEditMode = 10257,       // the dataset is not being edited or inserted
    TableInUse = 10245,          // another user holds the table (exclusive use refused)
    TableNotFound = 10024,       // the database holds no table of that name
    ReadOnlyDataset = 10253,     // the dataset cannot be modified
    InsufficientRights = 10498,  // wrong or missing table password
    IndexNotFound = 10022,
    FieldNotFound = 10750,
    InvalidValue = 10756,     // a value that the field's type cannot take
    IndexOutOfDate = 12034,   // an index of the table is out of date
    ParseError = 11808,       // a filter or statement that cannot be read
    DatabaseNotFound = 11010, // no database file in the folder
    InactiveDataset = 10263,  // the dataset is not open
    EngineFailure = 13059,    // any other failure of the storage layer (message tells)
};

// Why the storage layer failed (EngineFailure, TableInUse and the failures of opening).
enum class EngineReason {
    None,
    Damaged,      // the file's content is inconsistent
    NotADatabase, // the file is no database at all
    CannotOpen,   // the file or its folder cannot be opened
    IoError,      // reading or writing the disk failed
    DiskFull,
    ReadOnly,     // the file or the medium is read-only
    NoPermission, // the system refuses access
    Busy,         // another connection holds a lock
    OutOfMemory,
    TooBig,         // a value or row beyond the engine's limits
    FolderReadOnly, // nothing can be written into the database's folder (its lock files)
    Other,
};

class EngineError : public std::exception
{
public:
    // args: what the error concerns, in the order the code's text names them (see ErrorText):
    // a table, a field and a value, a folder.
    EngineError(int code, const QString &message, const QStringList &args = {},
                EngineReason reason = EngineReason::None)
        : m_code(code), m_message(message), m_args(args), m_reason(reason),
          m_what(message.toStdString())
    {
    }

    int code() const noexcept { return m_code; }
    const QString &message() const noexcept { return m_message; }
    const QStringList &args() const noexcept { return m_args; }
    EngineReason reason() const noexcept { return m_reason; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    int m_code;
    QString m_message;
    QStringList m_args;
    EngineReason m_reason;
    std::string m_what;
};

// Thrown by a before-event handler (before post, before delete, before edit, ...) to stop the
// operation without a message. The engine leaves the dataset as the handler left it and lets
// the exception travel to the caller, whose top level ignores it.
class Abort : public std::exception
{
public:
    const char *what() const noexcept override { return "operation aborted"; }
};

} // namespace dv::db
