// The update assistant: the application object titled "Update-Assistent", the desktop's shell
// services and the one window. It takes no arguments and allows more than one instance; only
// the publisher's tools of ListSignature.h are called with arguments.
#include "platform/shell/QtServices.h"
#include "update/DVUpdate_Main.h"
#include "update/HttpClient.h"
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

    dv::update::TMainForm form;
    // A failed start check has shown its message; the program ends without its window.
    if (form.QuitRequested())
        return 0;
    form.IsOnline = dv::update::SystemIsOnline;
    QObject::connect(&form, &dv::update::TMainForm::QuitRequest, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    form.show();
    return app.exec();
}
