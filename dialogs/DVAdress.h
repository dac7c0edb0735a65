// The address dialog (TAdress_Dlg), kept for the whole run: the producers or the merchants of
// WAdress, one kind per showing, in a tree of short names beside the address's fields. The
// caller sets the kind and the wine's current text, shows the dialog modally and reads the
// chosen address back:
//
//   Adress_Dlg->AddressKind = 1;                       // 1 producers, 2 merchants
//   Adress_Dlg->ShortName = producerLookup->currentText();
//   Adress_Dlg->CurrentAddressID = W_Erzeuger;         // selects the wine's own address
//   Adress_Dlg->exec();
//   if (Adress_Dlg->ShortName != producerLookup->currentText())
//       ... W_Erzeuger := Adress_Dlg->AddressID ...
//
// For German addresses (country "D") a changed postcode fills the town from the postcode files
// of the database folder (DVPostcode.h); so does a postcode typed before the country "D". The mail
// and web buttons open the stored address with the desktop, only as mailto, http or https.
#pragma once

#include "dialogs/DVListDlg.h"

#include <functional>
#include <memory>

class QToolButton;

class TAdress_Dlg : public TListDlg
{
    Q_OBJECT
public:
    static constexpr int ProducerHelpContext = 362;
    static constexpr int MerchantHelpContext = 363;

    // daMo: nullptr for the program's data module (DaMo). The dialog follows its notices of the
    // addresses' record state; while it shows, a post of an address asks the save question
    // (TDaMo::AskAddressSave).
    explicit TAdress_Dlg(QWidget *parent = nullptr, TDaMo *daMo = nullptr);
    ~TAdress_Dlg() override;

    // --- Set before showing, read after closing -------------------------------------------------
    int AddressKind = 1; // 1 producers ("E"), 2 merchants ("H")
    QString ShortName;   // in: the wine's text; out (OK): Z_Name2 of the chosen address
    // in: the wine's address (W_Erzeuger or W_Haendler), selected by its id; 0: by ShortName
    int CurrentAddressID = 0;
    int AddressID = 0; // out (OK): W_AdressID of the chosen address; Cancel keeps both

    // Opens the search dialog in its address mode for the kind letter, modally; a chosen hit
    // comes back through SelectByName. Empty: Search stays disabled.
    std::function<void(TAdress_Dlg &dialog, const QString &kindLetter)> OpenSearchDialog;

    // The letter of Z_HE_Kennz and the list's name ("Erzeuger", "Händler") of the kind.
    QString KindLetter() const;
    QString KindName() const;

    // While shown, a post of an address asks the save question.
    void setVisible(bool visible) override;

    // --- Handlers -------------------------------------------------------------------------------
    void FormShow() override;
    // Leaving the postcode field: a postcode changed since the field was entered fills the town
    // when the country is "D".
    void PLZEditExit();
    // Leaving the country field after it became "D": a postcode typed before is looked up, and
    // its town fills an empty town field.
    void LandEditExit();
    // Entering the town field of a German address while it is empty puts the town found last.
    void ORTEditEnter();
    void SPEmail_BtnClick();
    void SPUrl_BtnClick();

protected:
    void ApplyFilter() override;
    void NewRecord() override;
    void TakeResult() override;
    QString DeleteQuestion(const QString &name) const override;
    QString DiscardQuestion() const override;
    bool SearchAvailable() const override { return bool(OpenSearchDialog); }
    void OpenSearch() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void SetTown(const QString &town);
    // Looks the postcode up in the postcode files; the town found becomes the last found town
    // and, with setTown, the town of the address.
    void LookUpTown(bool setTown);
    bool GermanAddress() const;

    dv::dbui::DBEdit *DBZ_Land, *DBZ_PLZ, *DBZ_Ort, *DBZ_EMail, *DBZ_WWW;
    QToolButton *SPEmail_Btn, *SPUrl_Btn;
    QString m_postcodeOnEnter;
    QString m_countryOnEnter;
    QString m_lastTown;
};

// The address dialog of the running program (nullptr before its creation and after its end).
extern TAdress_Dlg *Adress_Dlg;

// Creates the kept address dialog over the data module (nullptr: DaMo) and makes it Adress_Dlg.
std::unique_ptr<TAdress_Dlg> CreateAddressDialog(QWidget *parent, TDaMo *daMo = nullptr);
