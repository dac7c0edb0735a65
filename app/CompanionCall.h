// The caller's side of the companion libraries (core/CompanionLibs.h): every call of a library's
// entry point goes through CallLibrary, which keeps the frame the same for all of them:
//
//   1. the window that owns the call is hidden, so that only the library's window is seen;
//      the hourglass is shown while the library loads (not for the settings dialog);
//   2. the library is loaded by absolute path from the program folder and its entry looked up;
//   3. whatever happened — entry called, library or entry missing, an error thrown — the
//      cursor is restored and the window shown again. The library itself stays loaded for the
//      rest of the run (platform/shell/QtServices.cpp says why).
//
// A missing library or entry point is told with 90018 "Funktion oder DLL %s nicht gefunden!"
// (unless the caller asks for silence) and never crashes; no error of a library ends the program.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

class QWidget;

namespace dv::companion
{

struct CallOptions {
    bool hourglass = true;
    // Nothing is told when the library or its entry is missing (the settings dialog).
    bool quietWhenMissing = false;
    // Runs instead of 90018 when the library itself could not be loaded (the quotations tell
    // that with a message of their own); after the window is shown again.
    std::function<void()> onLoadFailure;
};

// Runs `call` with the entry point `entry` of ProgDir + `file`. Returns false when the library
// or the entry was missing, or the call threw; true when the entry ran.
bool CallLibrary(QWidget *owner, const char *file, const char *entry,
                 const std::function<void(void *)> &call, CallOptions options = {});

// The same with the entry point's type.
template <typename Fn, typename Call>
bool CallEntry(QWidget *owner, const char *file, const char *entry, Call &&call,
               CallOptions options = {})
{
    return CallLibrary(
        owner, file, entry, [&call](void *symbol) { call(reinterpret_cast<Fn>(symbol)); }, options);
}

// The handheld export's parameter string: the start date encoded with the fixed key and written
// as hexadecimal digits (so that neither "|" nor NUL can occur inside the field), the
// temperature unit, and an empty field.
QByteArray PalmParameters(const QDate &startDate, const QString &tempUnit);

} // namespace dv::companion
