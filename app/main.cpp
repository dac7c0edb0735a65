// The main program: the application object, the desktop's shell services, the start-up.
#include "app/Startup.h"

#include "platform/shell/Services.h"

int main(int argc, char **argv)
{
    TDVApplication app(argc, argv);
    dv::shell::installQtServices();

    TStartupSeams seams;
    TStartup startup(std::move(seams));
    return startup.Run(QCoreApplication::arguments().mid(1),
                       QCoreApplication::applicationFilePath());
}
