// The update assistant: the application object titled "Update-Assistent", the desktop's shell
// services and the one window of the one assistant (AssistantInstance.h). It takes no
// arguments; only the publisher's tools of ListSignature.h are called with arguments.
#include "platform/shell/QtServices.h"
#include "update/AssistantInstance.h"
#include "update/ListSignature.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The publisher's tools (signing an update list, making a key pair) run without a window.
    if (int code = 0; dv::update::RunPublisherTool(argc, argv, code))
        return code;
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Update-Assistent"));
    dv::shell::installQtServices();

    return dv::update::RunUpdateAssistant(QCoreApplication::applicationFilePath());
}
