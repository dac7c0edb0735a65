// The main program: the application object, the desktop's shell services, the start-up.
#include "app/DVMain.h"
#include "app/Startup.h"

#include "data/DVDBUnit.h"
#include "dialogs/DVAdress.h"
#include "dialogs/DVArten.h"
#include "dialogs/DVSorten.h"
#include "dialogs/DVSuchen.h"
#include "platform/shell/QtServices.h"

// The shell services are installed right after the application object exists and before any
// start-up step runs, so every step can already use them.
int main(int argc, char **argv)
{
    TDVApplication app(argc, argv);
    dv::shell::installQtServices();

    // Only the main window, the data module and the three kept dialogs are set here. The other
    // hooks stay empty, and the start-up treats an empty hook as doing nothing or as its default.
    TStartupSeams seams;
    seams.createMainWindow = [] { return std::make_unique<TMainForm>(); };
    seams.createDataModule = []() -> std::unique_ptr<QObject> {
        // The data module is handed TerminateApplication to call when it finds no database. The
        // message loop then ends as soon as it runs.
        return CreateDataModule(TerminateApplication);
    };
    seams.createAddressDialog = []() -> std::unique_ptr<QObject> {
        // MainForm is read when this hook runs, which in the start-up's order comes after the main
        // window is created, not when the lambda is built.
        auto dialog = CreateAddressDialog(MainForm);
        dialog->OpenSearchDialog = [](TAdress_Dlg &d, const QString &kind) {
            OpenAddressSearch(d, kind);
        };
        return dialog;
    };
    seams.createGrapeDialog = []() -> std::unique_ptr<QObject> {
        return std::make_unique<TSorten_Dlg>(MainForm);
    };
    seams.createKindDialog = []() -> std::unique_ptr<QObject> {
        return CreateKindDialog(MainForm);
    };
    TStartup startup(std::move(seams));
    // mid(1) drops the program's own path, since Run expects the command line without the program.
    return startup.Run(QCoreApplication::arguments().mid(1),
                       QCoreApplication::applicationFilePath());
}
