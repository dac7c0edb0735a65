// The kept list dialogs opened from the menus: producers, merchants and wine kinds from the
// Edit menu (each shown on the wine's current entry), grape varieties and the country, region
// and site assistant from the Functions menu.
#include "app/DVMain.h"
#include "app/DVRecordControls.h"

#include "data/DVDBUnit.h"
#include "dialogs/DVAdress.h"
#include "dialogs/DVArten.h"
#include "dialogs/DVLGL.h"
#include "dialogs/DVSorten.h"
#include "platform/dbui/DBControls.h"

// The record pages' controls write the chosen address or kind into the wine; they exist once
// the window is bound to a database.
void TMainForm::OpenAddressDialog(int kind)
{
    if (auto *record = findChild<TRecordControls *>())
        record->OpenAddressDialog(kind);
}

void TMainForm::OpenKindDialog()
{
    if (auto *record = findChild<TRecordControls *>())
        record->OpenKindDialog();
}

void TMainForm::OpenGrapeDialog()
{
    TDaMo *dm = DataModule();
    if (!Sorten_Dlg || !dm)
        return;
    const auto *grape = child<dv::dbui::DBLookupComboBox>("DBLCBRebsorte");
    const auto *blend = child<dv::dbui::DBComboBox>("DBCBRebsorten");
    const QString blendText = blend ? blend->currentText() : QString();
    dv::db::Table &wine = dm->TWein;
    const bool haveWine = wine.isActive() && !wine.isEmpty();
    const int grapeId = haveWine ? int(wine.field(QStringLiteral("W_RebID"))->asInteger()) : 0;
    const auto pick =
        Sorten_Dlg->PickForWine(grape ? grape->currentText() : QString(), blendText, grapeId);
    if (!pick || !haveWine)
        return;
    const bool blendChanged = pick->Blend != blendText;
    // The main variety is written by the id picked, never looked up by its name.
    if (!blendChanged && pick->VarietyID == 0)
        return;
    if (!wine.isEditing())
        wine.edit();
    if (blendChanged)
        wine.field(QStringLiteral("W_Rebsorten"))->setAsString(pick->Blend);
    if (pick->VarietyID != 0)
        wine.field(QStringLiteral("W_RebID"))->setAsInteger(pick->VarietyID);
}

void TMainForm::m_Fkt_LGLClick()
{
    TDaMo *dm = DataModule();
    if (!dm || !dm->DbDV.isOpen())
        return;
    TLGLForm form(this, dm);
    form.CountryName =
        dm->TLand.isActive() ? dm->TLand.field(QStringLiteral("L_Name"))->asString() : QString();
    // The wine's own region, not the country's first.
    if (dm->TWein.isActive() && !dm->TWein.isEmpty())
        form.RegionID = dm->TWein.field(QStringLiteral("W_GebietID"))->asInteger();
    form.exec();
}
