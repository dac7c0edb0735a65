/*
 * Implements the wine-kind dialog over the shared list-dialog base, with WArten's table and data
 * source, its name field A_Name and its key A_ArtenID. The constructor builds the name and
 * description fields and ties the menu to the data module's record-state notices. FormShow selects
 * the wine's kind, and TakeResult copies the chosen row's name and id back for the caller.
 * CreateKindDialog publishes the instance in Arten_Dlg, and the destructor withdraws it.
 */
#include "dialogs/DVArten.h"

#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "platform/db/Table.h"
#include "platform/dbui/DBControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

// Non-owning pointer. CreateKindDialog sets it and the registered dialog's destructor clears it.
TArten_Dlg *Arten_Dlg = nullptr;

TArten_Dlg::TArten_Dlg(QWidget *parent, TDaMo *daMo)
    : TListDlg(parent, ModuleOf(daMo), QStringLiteral("Arten_Dlg"), QStringLiteral("TreeViewArten"),
               {&ModuleOf(daMo).TArten, &ModuleOf(daMo).DArten, QStringLiteral("A_Name"),
                QStringLiteral("A_ArtenID")})
{
    FormCreate();
    // The connection has this dialog as its context, so Qt drops it when the dialog is destroyed
    // and the lambda never runs on a dead object.
    connect(&damo(), &TDaMo::kindStateChanged, this,
            [this](TRecordState state) { SetMenuState(state); });
}

TArten_Dlg::~TArten_Dlg()
{
    // Clears the global only for the registered instance, so destroying any other kind dialog
    // leaves Arten_Dlg intact.
    if (Arten_Dlg == this)
        Arten_Dlg = nullptr;
}

void TArten_Dlg::FormCreate()
{
    HelpContext = KindHelpContext;
    auto *grid = new QGridLayout(FieldPanel());
    grid->setContentsMargins(6, 0, 0, 0);
    auto *name = NewEdit("DBA_Name", "A_Name");
    QLabel *nameLabel = NewLabel("Label1", QStringLiteral("Name"));
    nameLabel->setBuddy(name);
    auto *memo = NewMemo("DBA_Bez", "A_Bez");
    QLabel *memoLabel = NewLabel("Label2", QStringLiteral("Beschreibung"));
    memoLabel->setBuddy(memo);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(name, 1, 0);
    grid->addWidget(memoLabel, 2, 0);
    grid->addWidget(memo, 3, 0);
    // Only the description row stretches, so extra height goes to the memo.
    grid->setRowStretch(3, 1);

    setWindowTitle(QStringLiteral("Weinarten bearbeiten"));
    OKButton()->setText(QStringLiteral("Übernehmen"));
    resize(620, 380);
    SetNameControls(name, nameLabel, memo);

    // Untranslated mode keeps the German texts set above; otherwise the early return is skipped
    // and they are replaced by the language's texts.
    if (Language && Language->Untranslated)
        return;
    TranslateFrame({40015, "Übernehmen"});
    setWindowTitle(LangText(40600, "Weinarten bearbeiten"));
    nameLabel->setText(LangText(40601, "Name"));
    memoLabel->setText(LangText(40602, "Beschreibung"));
}

void TArten_Dlg::FormShow()
{
    // A CurrentKindID of 0 makes the list select by KindName instead of by id.
    ShowList(KindName, CurrentKindID);
}

void TArten_Dlg::TakeResult()
{
    // Reads the row the table's cursor is on when the result is taken.
    KindName = table().field(QStringLiteral("A_Name"))->asString();
    KindID = int(table().field(QStringLiteral("A_ArtenID"))->asInteger());
}

QString TArten_Dlg::DeleteQuestion(const QString &name) const
{
    // The second %s is filled with empty text, so only the record's name appears.
    return FormatText(LangText(90010, "Wollen Sie den Datensatz \"%s\" %s wirklich löschen?"), name,
                      QString());
}

QString TArten_Dlg::DiscardQuestion() const
{
    return LangText(90039, "Wollen Sie die Änderungen wirklich verwerfen?");
}

std::unique_ptr<TArten_Dlg> CreateKindDialog(QWidget *parent, TDaMo *daMo)
{
    // The caller's unique_ptr owns the dialog, and Arten_Dlg stays valid only while that pointer
    // lives.
    auto dialog = std::make_unique<TArten_Dlg>(parent, daMo);
    Arten_Dlg = dialog.get();
    return dialog;
}
