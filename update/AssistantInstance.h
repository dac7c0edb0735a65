// One update assistant per user's session, as the main program is one: the first assistant
// holds a lock for its whole run and an atom on which a later start asks it to come to the
// front; the later start then ends. Two assistants installing into the same folders at once
// would overwrite each other's files and versions.
#pragma once

#include "platform/ipc/GlobalAtom.h"
#include "platform/ipc/NamedMutex.h"

#include <QObject>
#include <QString>

namespace dv::update
{

class TAssistantInstance : public QObject
{
    Q_OBJECT
public:
    TAssistantInstance();

    enum class TClaim {
        First,   // this is the one assistant: it holds the lock and hears later starts
        Raised,  // another assistant runs and was asked to come to the front
        Running, // another assistant runs and could not be reached
    };
    TClaim Claim();

signals:
    // A later start asks this assistant's window to come to the front.
    void RaiseRequested();

private:
    dv::ipc::NamedMutex m_lock;
    dv::ipc::GlobalAtom m_atom;
};

// The assistant's run as the program makes it: the one window of the first assistant over the
// program file `programFile`, until it closes; a later start ends at once. Returns the exit
// code.
int RunUpdateAssistant(const QString &programFile);

} // namespace dv::update
