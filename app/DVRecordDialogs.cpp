// The record dialogs opened from the record pages, and the write-back of what the user took
// over into the wine.
#include "app/DVMain.h"
#include "app/DVRecordControls.h"

#include "core/DVTypes.h"
#include "core/NumberFormat.h"
#include "core/SetupPara.h"
#include "data/DVDBUnit.h"
#include "dialogs/DVAdress.h"
#include "dialogs/DVArten.h"
#include "dialogs/DVPunkte20.h"
#include "dialogs/DVPunkteDLG.h"
#include "dialogs/DVTamsk95.h"
#include "dialogs/DVTemp.h"
#include "platform/dbui/DBControls.h"
#include "platform/shell/BusyCursor.h"
#include "platform/shell/Services.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include <memory>

using dv::db::Field;

namespace
{

// The record a reference field of the current wine points at (0: none, or no wine).
int WineReference(const TDaMo &daMo, const char *field)
{
    // An empty table that is being edited is inserting its first wine, whose fields can still be
    // read; only an inactive table, or an empty one not in edit, gives 0.
    const dv::db::Table &wine = daMo.TWein;
    if (!wine.isActive() || (wine.isEmpty() && !wine.isEditing()))
        return 0;
    const Field *f = wine.field(QString::fromLatin1(field));
    // A null reference reads as 0, the same value the dialogs return when nothing was chosen.
    return f->isNull() ? 0 : int(f->asInteger());
}

} // namespace

void TRecordControls::ConnectDialogs()
{
    // Controls missing from the form's table are skipped, so the remaining buttons and menu items
    // are still connected.
    const auto onClick = [this](QAbstractButton *b, auto handler) {
        if (b)
            connect(b, &QAbstractButton::clicked, this, handler);
    };
    const auto onItem = [this](QAction *a, auto handler) {
        if (a)
            connect(a, &QAction::triggered, this, handler);
    };
    // The Edit menu's items for addresses, kinds and grapes are the window's own (they work
    // without the record pages as well); the buttons beside the fields run the same commands.
    onClick(m_ui.Erzeuger_SBtn, [this] { OpenAddressDialog(1); });
    onClick(m_ui.Haendler_Btn, [this] { OpenAddressDialog(2); });
    onClick(m_ui.Weinarten_SBtn, [this] { OpenKindDialog(); });
    // The grape button is connected only when a window was given, and its lambda holds that window
    // rather than this object.
    if (TRecordWindow *window = m_window)
        onClick(m_ui.Rebsorte_SBtn, [window] { window->OpenGrapeDialog(); });
    onClick(m_ui.TempBtn, [this] { OpenTemperatureDialog(); });
    onItem(m_ui.m_Bearb_Trinktemp, [this] { OpenTemperatureDialog(); });
    onClick(m_ui.Punkte20_Btn, [this] { OpenRatingDialog(20); });
    onItem(m_ui.m_Bearbeiten_m_20Punkte, [this] { OpenRatingDialog(20); });
    onClick(m_ui.PunkteDLG_Btn, [this] { OpenRatingDialog(0); });
    onItem(m_ui.m_Bearbeiten_m_DLG, [this] { OpenRatingDialog(0); });
    onClick(m_ui.Tamskell_Btn, [this] { OpenWineGuide(QStringLiteral("1.")); });
    onItem(m_ui.m_Fkt_Tamskell95, [this] { OpenWineGuide(QStringLiteral("1.")); });
}

void TRecordControls::OpenAddressDialog(int kind)
{
    if (!Adress_Dlg)
        return;
    // Kind 2 works on DBLHaendler and W_Haendler; any other kind works on DBLCErzeuger and
    // W_Erzeuger.
    const QComboBox *lookup = kind == 2 ? m_ui.DBLHaendler : m_ui.DBLCErzeuger;
    if (kind == 2)
        if (QWidget *button = m_ui.Haendler_Btn)
            button->setVisible(true);
    // Adress_Dlg is a shared instance, so every input is set again before each run. AddressID is
    // reset to 0 so that an id left over from an earlier run cannot be written.
    Adress_Dlg->AddressKind = kind;
    Adress_Dlg->ShortName = lookup ? lookup->currentText() : QString();
    Adress_Dlg->CurrentAddressID = WineReference(m_daMo, kind == 2 ? "W_Haendler" : "W_Erzeuger");
    Adress_Dlg->AddressID = 0;
    if (Run(*Adress_Dlg) != QDialog::Accepted || Adress_Dlg->AddressID == 0)
        return;
    // By the id chosen: a second producer of the same name is another producer.
    Field *target = WineField(kind == 2 ? "W_Haendler" : "W_Erzeuger");
    // When the chosen id is already stored, nothing is written and the wine is not put into edit
    // state.
    if (!target->isNull() && target->asInteger() == Adress_Dlg->AddressID)
        return;
    // EditIfNeeded is false when there is no wine, and the field is then left unwritten.
    if (EditIfNeeded())
        target->setAsInteger(Adress_Dlg->AddressID);
}

// Works like OpenAddressDialog: the inputs are reset, a cancel or id 0 writes nothing, and an id
// equal to the stored one writes nothing.
void TRecordControls::OpenKindDialog()
{
    if (!Arten_Dlg)
        return;
    const QComboBox *lookup = m_ui.DBLCArt;
    Arten_Dlg->PickMode = 1;
    Arten_Dlg->KindName = lookup ? lookup->currentText() : QString();
    Arten_Dlg->CurrentKindID = WineReference(m_daMo, "W_Art_ID");
    Arten_Dlg->KindID = 0;
    if (Run(*Arten_Dlg) != QDialog::Accepted || Arten_Dlg->KindID == 0)
        return;
    Field *target = WineField("W_Art_ID");
    if (!target->isNull() && target->asInteger() == Arten_Dlg->KindID)
        return;
    if (EditIfNeeded())
        target->setAsInteger(Arten_Dlg->KindID);
}

void TRecordControls::OpenTemperatureDialog()
{
    std::unique_ptr<TTemp_Dlg> dialog;
    {
        // The busy cursor lasts only while the dialog is built and is restored before the dialog
        // is shown.
        dv::shell::BusyCursor busy;
        dialog = std::make_unique<TTemp_Dlg>(m_form, Setup);
    }
    // Unlike WineReference, a wine being inserted into an empty list counts as no wine here, and
    // stored is then 0.
    const bool wine = m_daMo.TWein.isActive() && !m_daMo.TWein.isEmpty();
    const int stored = wine ? int(WineField("W_TrinkTemp")->asInteger()) : 0;
    dialog->Temperature = stored;
    Run(*dialog);
    // Taking over the stored value unchanged leaves the wine as it is.
    if (dialog->Accepted && (dialog->Temperature != stored || !wine) && EditIfNeeded())
        WineField("W_TrinkTemp")->setText(QString::number(dialog->Temperature));
}

namespace
{

// The card's heading comes from what the record page shows.
template <typename Card> void FillCardHeading(Card &card, const TMainControls &controls)
{
    // A missing combo box gives an empty heading part.
    const auto text = [](const QComboBox *box) { return box ? box->currentText() : QString(); };
    card.WineName = controls.DBName ? controls.DBName->text() : QString();
    card.Region = text(controls.DBLCGebiet);
    card.Producer = text(controls.DBLCErzeuger);
    card.Vintage = text(controls.DBJahrgang);
    card.TastingDate = FormatDate(dv::shell::clockService().today());
}

} // namespace

void TRecordControls::OpenRatingDialog(int kind)
{
    const bool wine = m_daMo.TWein.isActive() && !m_daMo.TWein.isEmpty();
    const char *fieldName = kind == 20 ? "W_Punkte_20" : "W_Punkte_DLG";
    const QString stored = wine ? WineField(fieldName)->asString() : QString();
    // One generic lambda serves both card types. An accepted card writes its rating even when it
    // equals the stored one.
    const auto run = [&](auto &card) {
        card.Rating = stored;
        FillCardHeading(card, m_ui);
        Run(card);
        if (card.Accepted && EditIfNeeded())
            WineField(fieldName)->setAsString(card.Rating);
    };
    if (kind == 20) {
        std::unique_ptr<T_20Punkte_Dlg> card;
        {
            dv::shell::BusyCursor busy;
            card = std::make_unique<T_20Punkte_Dlg>(m_form);
        }
        run(*card);
    } else {
        std::unique_ptr<T_DLGPunkte_Dlg> card;
        {
            dv::shell::BusyCursor busy;
            card = std::make_unique<T_DLGPunkte_Dlg>(m_form);
        }
        run(*card);
    }
}

void TRecordControls::OpenWineGuide(const QString &searchText)
{
    std::unique_ptr<TTamsk95_Dlg> guide;
    {
        dv::shell::BusyCursor busy;
        // Without Setup the guide gets an empty path.
        guide = std::make_unique<TTamsk95_Dlg>(m_form, Setup ? Setup->PathTk95 : QString());
    }
    // An empty search text falls back to the same start text the buttons pass.
    guide->SearchText = searchText.isEmpty() ? QStringLiteral("1.") : searchText;
    Run(*guide);
    if (!guide->Accepted)
        return;
    dv::db::Table &wine = m_daMo.TWein;
    // As in WineReference, a first wine being inserted into an empty list still takes the entry.
    if (!wine.isActive() || (wine.isEmpty() && !wine.isEditing()))
        return;
    // What the user typed into the notes and has not left yet belongs to them.
    if (auto *notesMemo = qobject_cast<dv::dbui::DBMemo *>(m_ui.DBMemo1);
        notesMemo && notesMemo->hasPendingChange())
        notesMemo->commit();
    Field *notes = WineField("W_Bem_Notizen");
    const QString before = notes->asString();
    QString after = guide->EntryText;
    // Empty notes take the entry without a question.
    if (!before.isEmpty()) {
        const auto answer = dv::shell::messageBox(
            QStringLiteral("Bestätigung"),
            QStringLiteral("Es ist bereits Text im der Notiz enthalten! Möchten Sie den Neuen "
                           "hinzufügen?\r\n(Wählen Sie NEIN, wenn Sie den vorherigen Text "
                           "überschreiben wollen...)"),
            dv::shell::MsgIcon::Confirmation, dv::shell::kYesNoCancel);
        // Cancel takes nothing and leaves the wine as it was, other changes included.
        if (answer == dv::shell::MsgResult::Yes)
            after = before + QStringLiteral("\r\n") + guide->EntryText;
        else if (answer != dv::shell::MsgResult::No)
            return;
    }
    // Edit state is entered only after the question, so a cancel never leaves the wine in edit.
    if (EditIfNeeded())
        notes->setAsString(after);
}
