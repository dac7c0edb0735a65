// Where the processes of one user meet: the folder that holds the named locks (NamedMutex.h)
// and the sockets of the global atoms (GlobalAtom.h), and the names made from the session and
// from the program's own texts for the files in it. Only the user can reach the folder; the
// names hold nothing that a file name may not.
#pragma once

#include <QString>

namespace dv::ipc
{

// The user's private folder for locks and sockets: $XDG_RUNTIME_DIR, or a folder of the user
// (mode 0700) in the temporary folder when that is not set. Ends without a separator.
QString runtimeFolder();

// The display this process shows its windows on, made safe as a file name: $WAYLAND_DISPLAY,
// else $DISPLAY; empty without either. The runtime folder belongs to the user, not to one of
// the user's sessions, so what must be one per session carries this in its name.
QString sessionName();

// A name made safe as a file name: characters other than letters, digits, ".", "-" and "_"
// become "_" ("Dorvane 2000" -> "Dorvane_2000").
QString fileNameOf(const QString &name);

} // namespace dv::ipc
