// The kept list dialogs opened from the Edit menu: producers, merchants and wine kinds, each
// shown on the wine's current entry.
#include "app/DVMain.h"

#include "dialogs/DVAdress.h"
#include "dialogs/DVArten.h"
#include "platform/dbui/DBControls.h"

void TMainForm::OpenAddressDialog(int kind)
{
    if (!Adress_Dlg)
        return;
    const auto *lookup =
        child<dv::dbui::DBLookupComboBox>(kind == 2 ? "DBLHaendler" : "DBLCErzeuger");
    Adress_Dlg->AddressKind = kind;
    Adress_Dlg->ShortName = lookup ? lookup->currentText() : QString();
    Adress_Dlg->exec();
}

void TMainForm::OpenKindDialog()
{
    if (!Arten_Dlg)
        return;
    const auto *lookup = child<dv::dbui::DBLookupComboBox>("DBLCArt");
    Arten_Dlg->PickMode = 1;
    Arten_Dlg->KindName = lookup ? lookup->currentText() : QString();
    Arten_Dlg->exec();
}
