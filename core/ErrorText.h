// How errors reach the user. The program speaks German (or the language of its language file);
// the engines below it (the table engine, the registry store, Qt, the C++ library) speak
// English. No text of theirs is shown: every place that shows an error to the user shows
// ErrorText(e), which words the error in the user's language through the language texts:
//
//     } catch (const std::exception &e) {
//         dv::shell::messageDlg(ErrorText(e), dv::shell::MsgIcon::Error, dv::shell::kOk);
//     }
//
// The top of every event handler and of the start-up (app/Startup.h) and the entry points of
// the companion libraries (core/CompanionLibs.h) do this already; code below them lets its
// errors travel. Code of the program's own that fails for a reason the user should read throws
// dv::UserError with a translated text, which ErrorText shows as it stands; the data module,
// the import and the companion libraries throw the same class, so that every layer words its
// errors through this one table. e.what() and the engine's message() are for the log and the
// tests only.
//
// Language texts used here:
//   90100            an error of no known kind
//   90101 to 90121   table engine errors by code, with the names the error carries
//                    (table, field, value, folder); 90151 to 90171 the same without names
//   90122            something was thrown that is no exception at all
//   90130 to 90140   the reason of a failure of the storage layer (damaged, disk full, ...),
//   and 90144        appended to the text of the code
//   90141            the settings (registry) store cannot be read or written
#pragma once

#include <QString>

#include <stdexcept>

namespace dv::db
{
class EngineError;
}

namespace dv
{

// An error whose text is already meant for the user (translated).
class UserError : public std::runtime_error
{
public:
    explicit UserError(const QString &text);
    QString text() const { return QString::fromUtf8(what()); }
};

// The text that tells the user of the error, in the user's language; empty for a silent stop
// (dv::db::Abort).
QString ErrorText(const std::exception &e);
QString ErrorText(const dv::db::EngineError &e);
// The text for what a catch (...) caught: no exception, nothing known about it.
QString UnknownErrorText();

} // namespace dv
