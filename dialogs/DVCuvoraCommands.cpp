// The bottle-tag assistant's menu commands: new sequence, spread, delete a sequence, lock,
// unlock and merge. Questions are asked first; the writes run afterwards, each command's in
// one transaction of TCuvoraBook.
#include "dialogs/DVCuvoraMain.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/TextFormat.h"
#include "data/DVCuvoraBook.h"
#include "data/DVDBUnit.h"
#include "data/DVTagCode.h"
#include "dialogs/DVCuvoraDlg.h"
#include "platform/shell/BusyCursor.h"
#include "platform/shell/Services.h"

#include <QAction>
#include <QStringList>

using dv::shell::MsgButton;
using dv::shell::MsgIcon;
using dv::shell::MsgResult;

namespace
{

// Button sets for the messages below: Help adds a help button, and each call passes the window's
// help context with it.
constexpr dv::shell::MsgButtons OkHelp = dv::shell::kOk | MsgButton::Help;
constexpr dv::shell::MsgButtons OkCancelHelp = dv::shell::kOkCancel | MsgButton::Help;

} // namespace

// Builds the new-sequence dialog on a fresh book, replaces its default captions and message texts
// with translated ones, and shows it through ShowSequenceDialog, which runs exec() unless it has
// been replaced. Afterwards Spread's state is derived again (Mode 0 with rows in view), whether or
// not a sequence was created.
void TCuvoraForm::cmNewSequence_MenuClick()
{
    TCuvoraBook book = Book();
    TCuvora_Dlg dialog(book, this);
    dialog.setWindowTitle(LangText(40846, "Sequenz erstellen"));
    dialog.SetCaption(QStringLiteral("SBCreate"), LangText(40806, "Neu"));
    dialog.SetCaption(QStringLiteral("SBCancel"), LangText(40011, "Abbrechen"));
    dialog.SetCaption(QStringLiteral("SBHelp"), LangText(12001, "Hilfe"));
    dialog.SetCaption(QStringLiteral("Label1"), LangText(40845, "Beginne Sequenz bei"));
    dialog.ConfirmText = LangText(40843, "Neue Sequenz erstellen beginnend mit \"%s\"?");
    dialog.ErrorText = LangText(40844, "Indexfehler: Diese Cuvorá Tag Sequenz gibt es bereits!");
    dialog.SetCaption(QStringLiteral("lbPrefixHint"),
                      LangText(40847, "Der Anfang ist ein Buchstabe mit vier Ziffern, z. B. "
                                      "K0001."));
    dialog.ClashText = LangText(40848, "Die Sequenz \"%s\" hätte dieselben Barcodes wie die "
                                       "vorhandene Sequenz \"%s\": ein Barcode enthält nur die "
                                       "Ziffern des Codes.");
    dialog.SameText = LangText(40849, "Die Sequenz \"%s\" gibt es bereits.");
    // Typed edits are posted before the book is asked for the prefixes in use and before the
    // dialog can write.
    PostPendingEdit();
    dialog.SetPrefixes(book.SequencePrefixes());
    ShowSequenceDialog(dialog);
    m_Seq_Spread->setEnabled(Mode == 0 && ViewCount() > 0);
}

void TCuvoraForm::m_Seq_SpreadClick()
{
    PostPendingEdit();
    TCuvoraBook book = Book();
    const QList<TCuvoraBook::TagNeed> wines = book.UntaggedWines();
    int bottles = 0;
    // Total bottles still lacking a tag over all untagged wines; for example, wines needing 3 and
    // 5 give 8.
    for (const TCuvoraBook::TagNeed &w : wines)
        bottles += w.bottles;
    const int free = book.FreeTags();
    // Nothing untagged: the user is told, and nothing is written.
    if (bottles < 1) {
        dv::shell::messageDlg(LangText(40833, "Nichts zu tun! Alle Weinflaschen haben bereits "
                                              "einen Anhänger..."),
                              MsgIcon::Information, OkHelp, HelpContext());
        return;
    }
    // When there are more bottles than free tags, nothing is spread, and the warning names both
    // counts.
    if (bottles > free || Bottles < 1) {
        dv::shell::messageDlg(
            FormatText(LangText(40832, "Es sind nicht genügend freie Anhänger (nur %s) zum "
                                       "\"anhängen\" an %s Weinflaschen verfügbar!"),
                       QString::number(free), QString::number(bottles)),
            MsgIcon::Warning, OkHelp, HelpContext());
        return;
    }
    // With 8 bottles and 20 free tags the question reads "8 von 20 … an 8 …"; any answer but OK
    // stops here.
    if (dv::shell::messageDlg(
            FormatText(LangText(40830, "%s von %s freien Anhängern an %s Weinflaschen "
                                       "\"anhängen\"?!"),
                       QString::number(bottles), QString::number(free), QString::number(bottles)),
            MsgIcon::Confirmation, OkCancelHelp, HelpContext()) != MsgResult::Ok)
        return;
    {
        // The busy cursor lasts only for the write; the success message comes after it is gone.
        const dv::shell::BusyCursor busy;
        book.Spread(wines);
    }
    // The remaining count is read from the book again after the spread.
    dv::shell::messageDlg(
        FormatText(LangText(40831, "Erfolgreich! Es sind jetzt noch %s Anhänger unbenutzt!"),
                   QString::number(book.FreeTags())),
        MsgIcon::Information, OkHelp, HelpContext());
    UpdateSequenceCommands();
}

// Works only while the current row is a sequence's start tag; the code is taken from that row
// before any question is asked.
void TCuvoraForm::m_Seq_DeleteClick()
{
    if (!CurrentIsStartTag())
        return;
    PostPendingEdit();
    dv::db::Table &tags = m_daMo.TCuvora;
    const QString code = tags.field(QStringLiteral("V_TagCode"))->asString();
    // A locked start tag blocks deleting its whole sequence.
    if (tags.field(QStringLiteral("V_Locked"))->asBoolean()) {
        dv::shell::messageDlg(LangText(40838, "Eine gesperrte Sequenz kann nicht gelöscht werden!"),
                              MsgIcon::Error, OkHelp, HelpContext());
        return;
    }
    if (dv::shell::messageDlg(
            FormatText(LangText(40839, "Die ganze Sequenz \"%s\" jetzt löschen?"), code),
            MsgIcon::Confirmation, OkCancelHelp, HelpContext()) != MsgResult::Ok)
        return;
    // Both questions must be answered OK before anything is deleted.
    if (dv::shell::messageDlg(
            QStringLiteral("Wenn aus dieser Sequenz Tags verwendet wurden, werden nur die freien "
                           "Tags gelöscht!\r\nDie Sequenz kann in diesem Fall NICHT mehr neu "
                           "angelegt werden!"),
            MsgIcon::Warning, OkCancelHelp, HelpContext()) != MsgResult::Ok)
        return;
    {
        const dv::shell::BusyCursor busy;
        // A fresh book does the delete; the window then derives its commands again and redraws the
        // current tag itself.
        Book().DeleteSequence(code);
    }
    UpdateSequenceCommands();
    DCuvoraDataChange();
}

void TCuvoraForm::m_tag_LockClick()
{
    SetLock(true);
}

void TCuvoraForm::m_tag_UnlockClick()
{
    SetLock(false);
}

// Locks or unlocks the current tag by writing its flag and date straight into the shared cursor.
// An empty view, a start tag or a row without a code ends the call before anything is asked.
void TCuvoraForm::SetLock(bool lock)
{
    if (ViewCount() == 0)
        return;
    dv::db::Table &tags = m_daMo.TCuvora;
    // A sequence's start tag is locked only with its sequence, and stays so.
    if (CurrentIsStartTag()) {
        // The refusal text is chosen by the direction of the request.
        dv::shell::messageDlg(
            lock ? LangText(40834, "Das Sperren des ersten Anhängers einer Sequenz nicht "
                                   "möglich!")
                 : LangText(40836, "Das Entsperren einer gesperrten Sequenz ist nicht mehr "
                                   "möglich!"),
            MsgIcon::Error, OkHelp, HelpContext());
        return;
    }
    const QString code = tags.field(QStringLiteral("V_TagCode"))->asString();
    if (code.isEmpty())
        return;
    // Locking is confirmed with OK/Cancel, unlocking with Yes/No; only OK or Yes respectively
    // counts as agreement.
    const bool asked =
        lock ? dv::shell::messageDlg(
                   FormatText(LangText(40835, "Anhänger \"%s\" jetzt sperren?"), code),
                   MsgIcon::Confirmation, dv::shell::kOkCancel) == MsgResult::Ok
             : dv::shell::messageDlg(
                   FormatText(LangText(40837, "Anhänger \"%s\" jetzt entsperren?"), code),
                   MsgIcon::Confirmation, dv::shell::kYesNo) == MsgResult::Yes;
    if (!asked)
        return;
    // The write bypasses the book: pending edits are posted, then the row is edited, the flag and
    // date set, and the row posted.
    PostPendingEdit();
    tags.edit();
    tags.field(QStringLiteral("V_Locked"))->setAsBoolean(lock);
    // Locking stamps V_DLocked with the clock service's time; unlocking clears it, so the legend's
    // date for the locked state empties.
    if (lock)
        tags.field(QStringLiteral("V_DLocked"))->setAsDateTime(dv::shell::clockService().now());
    else
        tags.field(QStringLiteral("V_DLocked"))->clear();
    tags.post();
}

void TCuvoraForm::m_tag_MergeClick()
{
    // The wine's own tags count, whichever filter the window shows.
    const int missing = Bottles - Book().UnconsumedTags(WineID);
    // Only the per-wine window (Mode 1) merges, and only when tags are missing; otherwise the
    // command state is just refreshed. For example, Bottles 6 with 4 unconsumed tags gives 2
    // missing.
    if (Mode != 1 || missing <= 0) {
        UpdateMergeCommand();
        return;
    }
    // The question is the missing count followed by the padded caption and a line break.
    if (dv::shell::messageDlg(QString::number(missing) +
                                  PadCaption(QStringLiteral("Anhänger \"anhängen\"?")) +
                                  QStringLiteral("\r\n"),
                              MsgIcon::Confirmation, OkCancelHelp, HelpContext()) != MsgResult::Ok)
        return;
    PostPendingEdit();
    {
        const dv::shell::BusyCursor busy;
        // AssignTags gets the full Bottles count rather than the missing one, with 0 as its second
        // argument.
        Book().AssignTags(WineID, 0, Bottles);
    }
    // Checked again afterwards, so the command is disabled once the wine has as many unconsumed
    // tags as bottles.
    UpdateMergeCommand();
}
