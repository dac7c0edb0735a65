#include "update/AssistantInstance.h"

#include "platform/ipc/RuntimeFolder.h"
#include "platform/shell/Services.h"
#include "update/DVUpdate_Main.h"
#include "update/HttpClient.h"

#include <QApplication>

namespace dv::update
{

namespace
{

const char *const AssistantName = "Update-Assistent";

// The atom belongs to the user, the lock to the user's session: the atom's name carries the
// session, so that a start on another display does not raise a window there.
QString AtomName()
{
    return QString::fromLatin1(AssistantName) + QLatin1Char('.') + dv::ipc::sessionName();
}

} // namespace

TAssistantInstance::TAssistantInstance()
    : m_lock(QString::fromLatin1(AssistantName)), m_atom(AtomName())
{
    connect(&m_atom, &dv::ipc::GlobalAtom::messageReceived, this, [this] {
        m_atom.answerPending(QStringLiteral("vorn"));
        emit RaiseRequested();
    });
}

TAssistantInstance::TClaim TAssistantInstance::Claim()
{
    if (!m_lock.tryAcquire() && m_lock.heldElsewhere())
        return dv::ipc::broadcastMessage(AtomName()) ? TClaim::Raised : TClaim::Running;
    // A lock that cannot be taken at all does not keep the user from updating.
    m_atom.add();
    return TClaim::First;
}

int RunUpdateAssistant(const QString &programFile)
{
    TAssistantInstance instance;
    switch (instance.Claim()) {
    case TAssistantInstance::TClaim::Raised:
        return 0;
    case TAssistantInstance::TClaim::Running:
        dv::shell::showMessage(QStringLiteral("Der Update-Assistent läuft bereits."));
        return 0;
    case TAssistantInstance::TClaim::First:
        break;
    }
    TMainForm form(programFile);
    // A failed start check has shown its message; the program ends without its window.
    if (form.QuitRequested())
        return 0;
    form.IsOnline = SystemIsOnline;
    QObject::connect(&form, &TMainForm::QuitRequest, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&instance, &TAssistantInstance::RaiseRequested, &form, [&form] {
        if (form.isMinimized())
            form.showNormal();
        form.raise();
        form.activateWindow();
    });
    form.show();
    return QApplication::exec();
}

} // namespace dv::update
