// The wine-kind dialog (TArten_Dlg), kept for the whole run: the wine kinds of WArten in a tree
// of names beside the kind's name and description. The caller hands in the wine's kind, shows
// the dialog modally and reads the chosen kind back:
//
//   Arten_Dlg->KindName = kindLookup->currentText();
//   Arten_Dlg->CurrentKindID = W_Art_ID;           // selects the wine's own kind
//   Arten_Dlg->exec();
//   if (Arten_Dlg->KindName != kindLookup->currentText())
//       ... W_Art_ID := Arten_Dlg->KindID ...
#pragma once

#include "dialogs/DVListDlg.h"

#include <memory>

class TArten_Dlg : public TListDlg
{
    Q_OBJECT
public:
    static constexpr int KindHelpContext = 374;

    // daMo: nullptr for the program's data module (DaMo). The dialog follows its notices of the
    // kinds' record state.
    explicit TArten_Dlg(QWidget *parent = nullptr, TDaMo *daMo = nullptr);
    ~TArten_Dlg() override;

    // --- Set before showing, read after closing -------------------------------------------------
    int PickMode = 0; // set to 1 by callers that pick a kind for a wine; the dialog is the same
    QString KindName; // in: the wine's kind; out (OK): A_Name of the chosen kind
    int CurrentKindID = 0; // in: the wine's W_Art_ID, selected by its id; 0: by KindName
    int KindID = 0;        // out (OK): A_ArtenID of the chosen kind; Cancel keeps both

    void FormShow() override;

protected:
    void TakeResult() override;
    QString DeleteQuestion(const QString &name) const override;
    QString DiscardQuestion() const override;

private:
    void FormCreate();
};

// The wine-kind dialog of the running program (nullptr before its creation and after its end).
extern TArten_Dlg *Arten_Dlg;

// Creates the kept wine-kind dialog over the data module (nullptr: DaMo) and makes it Arten_Dlg.
std::unique_ptr<TArten_Dlg> CreateKindDialog(QWidget *parent, TDaMo *daMo = nullptr);
