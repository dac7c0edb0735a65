/*
 * Edits the list of producers or of merchants, one kind at a time, on top of TListDlg with the
 * TAdressen table, Z_Name2 as the shown name and W_AdressID as the key. AddressKind picks a
 * KindRow, whose letter filters the list and stamps new records and whose name and help context
 * dress the dialog. For German addresses, eventFilter remembers the postcode and country on
 * focus-in and looks up the town on focus-out. The found town is kept in m_lastTown and offered
 * when the town field is entered empty. Mail and web buttons are enabled while their fields hold
 * text and open the typed address.
 */
#include "dialogs/DVAdress.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/OpenAddress.h"
#include "core/SetupPara.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "dialogs/DVPostcode.h"
#include "dialogs/DialogParts.h"
#include "platform/db/Table.h"
#include "platform/dbui/DBControls.h"
#include "platform/shell/Services.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeWidget>

// Set by CreateAddressDialog and reset to null by that dialog's destructor, so it never points at
// a destroyed dialog.
TAdress_Dlg *Adress_Dlg = nullptr;

namespace
{

// One address kind: the letter stored in Z_HE_Kennz, the language text id and German fallback of
// its name, and the dialog's help context.
struct KindRow {
    const char *letter;
    int nameId;
    const char *name;
    int helpContext;
};
// Indexed by AddressKind - 1.
constexpr KindRow kKinds[] = {
    {"E", 13005, "Erzeuger", TAdress_Dlg::ProducerHelpContext},
    {"H", 13024, "Händler", TAdress_Dlg::MerchantHelpContext},
};
// The kinds' names are shown in at most this many characters.
constexpr int KindNameLength = 9;
// Country codes are typed as car plates ("D", "F", "CH", "USA").
constexpr int CountryLength = 3;

const KindRow &KindOf(int addressKind)
{
    // Any value other than 2 maps to the producer row, so an unset or out-of-range AddressKind
    // still filters by "E" and never indexes past kKinds.
    return kKinds[addressKind == 2 ? 1 : 0];
}

} // namespace

TAdress_Dlg::TAdress_Dlg(QWidget *parent, TDaMo *daMo)
    : TListDlg(parent, ModuleOf(daMo), QStringLiteral("Adress_Dlg"),
               QStringLiteral("TreeViewAdress"),
               {&ModuleOf(daMo).TAdressen, &ModuleOf(daMo).DAdressen, QStringLiteral("Z_Name2"),
                QStringLiteral("W_AdressID")})
{
    FormCreate();
    // Each change of the address data's record state updates the dialog's menu state.
    connect(&damo(), &TDaMo::addressStateChanged, this,
            [this](TRecordState state) { SetMenuState(state); });
}

TAdress_Dlg::~TAdress_Dlg()
{
    // A dialog destroyed while shown switches AskAddressSave off here, because no later
    // setVisible(false) would.
    if (isVisible())
        damo().AskAddressSave = false;
    if (Adress_Dlg == this)
        Adress_Dlg = nullptr;
}

void TAdress_Dlg::setVisible(bool visible)
{
    TListDlg::setVisible(visible);
    // The flag follows the visibility read back after the base call, not the requested value.
    damo().AskAddressSave = isVisible();
}

void TAdress_Dlg::FormCreate()
{
    auto *grid = new QGridLayout(FieldPanel());
    grid->setContentsMargins(6, 0, 0, 0);
    int row = 0;
    // The field spans columns 1 and 2 unless an extra widget takes column 2, and each call moves
    // to the next grid row.
    const auto addRow = [&](QLabel *label, QWidget *field, QWidget *extra = nullptr) {
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, 1, extra ? 1 : 2);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    const auto makeButton = [this](const char *name, const char *text, const char *hint) {
        auto *b = dv::dialogs::Make<QToolButton>(FieldPanel(), name);
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromUtf8(hint));
        b->setEnabled(false);
        // Both buttons get the width of "www" plus a margin, so they line up in the same column.
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("www")) + 16);
        return b;
    };

    auto *name = NewEdit("DBZ_Name2", "Z_Name2");
    QLabel *nameLabel = NewLabel("Label1", QStringLiteral("Firma (kurz)"));
    addRow(nameLabel, name);
    addRow(NewLabel("Label2", QStringLiteral("Firma (lang)")), NewEdit("DBZ_Name1", "Z_Name1"));
    addRow(NewLabel("Label3", QStringLiteral("Ansprechp.")), NewEdit("DBZ_KPerson", "Z_KPerson"));
    addRow(NewLabel("Label4", QStringLiteral("Straße")), NewEdit("DBZ_Strasse", "Z_Strasse"));
    DBZ_Land = NewEdit("DBZ_Land", "Z_Land", CountryLength);
    DBZ_PLZ = NewEdit("DBZ_PLZ", "Z_PLZ");
    {
        auto *place = new QWidget(FieldPanel());
        auto *h = new QHBoxLayout(place);
        h->setContentsMargins(0, 0, 0, 0);
        // Four wide letters leave room for a three-letter country code such as "USA".
        DBZ_Land->setFixedWidth(DBZ_Land->fontMetrics().horizontalAdvance(QStringLiteral("MMMM")) +
                                12);
        h->addWidget(DBZ_Land);
        h->addWidget(DBZ_PLZ, 1);
        QLabel *label = NewLabel("Label5", QStringLiteral("Land/PLZ"));
        addRow(label, place);
        // The buddy is set again after addRow, so the label's shortcut focuses the country edit
        // rather than the container widget.
        label->setBuddy(DBZ_Land);
    }
    DBZ_Ort = NewEdit("DBZ_Ort", "Z_Ort");
    addRow(NewLabel("Label6", QStringLiteral("Ort")), DBZ_Ort);
    addRow(NewLabel("Label7", QStringLiteral("Telefon")), NewEdit("DBZ_Tel", "Z_Tel"));
    addRow(NewLabel("Label8", QStringLiteral("Fax")), NewEdit("DBZ_Fax", "Z_Fax"));
    addRow(NewLabel("Label9", QStringLiteral("Geschäftszeit")), NewEdit("DBZ_Zeiten", "Z_Zeiten"));
    addRow(NewLabel("Label11", QStringLiteral("Kd-Nr.")), NewEdit("DBZ_KDNo", "Z_KDNo"));
    addRow(NewLabel("Label12", QStringLiteral("Konto-Nr.")), NewEdit("DBZ_KontoNo", "Z_KontoNo"));
    addRow(NewLabel("Label13", QStringLiteral("BLZ")), NewEdit("DBZ_BLZ", "Z_BLZ"));
    addRow(NewLabel("Label17", QStringLiteral("Bank")), NewEdit("DBZ_Bank", "Z_Bank", 32));
    DBZ_EMail = NewEdit("DBZ_EMail", "Z_EMail");
    SPEmail_Btn = makeButton("SPEmail_Btn", "@", "Emailprogramm starten");
    addRow(NewLabel("Label14", QStringLiteral("Email")), DBZ_EMail, SPEmail_Btn);
    DBZ_WWW = NewEdit("DBZ_WWW", "Z_WWW");
    SPUrl_Btn = makeButton("SPUrl_Btn", "www", "Internetbrowser starten");
    addRow(NewLabel("Label15", QStringLiteral("URL")), DBZ_WWW, SPUrl_Btn);
    auto *memo = NewMemo("DBZ_Bemerkung", "Z_Bemerkung");
    QLabel *memoLabel = NewLabel("Label10", QStringLiteral("Bemerkung"));
    memoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    addRow(memoLabel, memo);
    // The last row, the memo, takes all spare height.
    grid->setRowStretch(row - 1, 1);
    grid->setColumnStretch(1, 1);

    connect(DBZ_EMail, &QLineEdit::textChanged, this,
            [this](const QString &text) { SPEmail_Btn->setEnabled(!text.isEmpty()); });
    connect(DBZ_WWW, &QLineEdit::textChanged, this,
            [this](const QString &text) { SPUrl_Btn->setEnabled(!text.isEmpty()); });
    // The edits may already hold the current address's texts: no change would enable them.
    SPEmail_Btn->setEnabled(!DBZ_EMail->text().isEmpty());
    SPUrl_Btn->setEnabled(!DBZ_WWW->text().isEmpty());
    connect(SPEmail_Btn, &QToolButton::clicked, this, [this] { SPEmail_BtnClick(); });
    connect(SPUrl_Btn, &QToolButton::clicked, this, [this] { SPUrl_BtnClick(); });

    OKButton()->setText(QStringLiteral("OK"));
    resize(640, 520);
    SetNameControls(name, nameLabel, memo);

    // With an untranslated language the German captions set above stay, and the remaining steps
    // are skipped.
    if (Language && Language->Untranslated)
        return;
    TranslateFrame({40010, "OK"});
    static const struct {
        const char *label;
        int id;
        const char *text;
    } captions[] = {
        {"Label1", 40100, "Firma (kurz)"}, {"Label2", 40101, "Firma (lang)"},
        {"Label3", 40102, "Ansprechp."},   {"Label4", 40103, "Straße"},
        {"Label6", 40105, "Ort"},          {"Label7", 40106, "Telefon"},
        {"Label8", 40107, "Fax"},          {"Label9", 40108, "Geschäftszeit"},
        {"Label10", 40109, "Bemerkung"},   {"Label11", 40110, "Kd-Nr."},
        {"Label12", 40111, "Konto-Nr."},   {"Label13", 40112, "BLZ"},
        {"Label14", 40113, "Email"},       {"Label15", 40114, "URL"},
        {"Label17", 40115, "Bank"},
    };
    for (const auto &c : captions)
        findChild<QLabel *>(QString::fromLatin1(c.label))->setText(LangText(c.id, c.text));
    // The country and postcode label is joined from two texts, as "Land/PLZ".
    findChild<QLabel *>(QStringLiteral("Label5"))
        ->setText(LangText(40104, "Land") + QLatin1Char('/') + LangText(40116, "PLZ"));
}

QString TAdress_Dlg::KindLetter() const
{
    return QString::fromLatin1(KindOf(AddressKind).letter);
}

QString TAdress_Dlg::KindName() const
{
    const KindRow &k = KindOf(AddressKind);
    // Example: a translated name longer than nine characters is cut to its first nine.
    return LangText(k.nameId, k.name).left(KindNameLength);
}

void TAdress_Dlg::FormShow()
{
    // The title is set only when a translation applies, including when no language is loaded at
    // all.
    if (!Language || !Language->Untranslated)
        setWindowTitle(FormatText(LangText(40120, "Liste der %s bearbeiten"), KindName()));
    // A town found during an earlier showing must not be offered for the next address.
    m_lastTown.clear();
    ShowList(ShortName, CurrentAddressID);
}

void TAdress_Dlg::ApplyFilter()
{
    const KindRow &k = KindOf(AddressKind);
    HelpContext = k.helpContext;
    // Example: for merchants the filter reads [Z_HE_Kennz]='H'.
    table().setFilter(QStringLiteral("[Z_HE_Kennz]='%1'").arg(QLatin1String(k.letter)));
    table().setFiltered(true);
}

void TAdress_Dlg::NewRecord()
{
    // Stamping the kind letter keeps a new record inside the dialog's own filter.
    table().field(QStringLiteral("Z_HE_Kennz"))->setAsString(KindLetter());
}

void TAdress_Dlg::TakeResult()
{
    ShortName = table().field(QStringLiteral("Z_Name2"))->asString();
    // The key is narrowed to int.
    AddressID = int(table().field(QStringLiteral("W_AdressID"))->asInteger());
}

QString TAdress_Dlg::DeleteQuestion(const QString &name) const
{
    return FormatText("Wollen Sie den Datensatz \"%s\" %s wirklich löschen?", name, QString());
}

QString TAdress_Dlg::DiscardQuestion() const
{
    return QStringLiteral("Wollen Sie die Änderungen wirklich verwerfen?");
}

void TAdress_Dlg::OpenSearch()
{
    // The search hook is optional; without it the call does nothing.
    if (OpenSearchDialog)
        OpenSearchDialog(*this, KindLetter());
}

// --- Postcode
// -------------------------------------------------------------------------------------

bool TAdress_Dlg::GermanAddress() const
{
    // Compared in upper case, so "d" counts as German as well.
    return DBZ_Land->text().toUpper() == QLatin1String("D");
}

void TAdress_Dlg::PLZEditExit()
{
    // Leaving the field as it was entered keeps the town, also one the user typed since.
    const QString postcode = DBZ_PLZ->text();
    // Leaving an unchanged postcode, or a non-German address, does nothing. Otherwise the stored
    // text is updated, so leaving again without a change does not repeat the lookup.
    if (postcode == m_postcodeOnEnter || !GermanAddress())
        return;
    m_postcodeOnEnter = postcode;
    LookUpTown(true);
}

void TAdress_Dlg::LandEditExit()
{
    // The country typed after the postcode: the postcode is looked up now. A town the user
    // typed already stays.
    const QString country = DBZ_Land->text();
    if (country == m_countryOnEnter || !GermanAddress() || DBZ_PLZ->text().isEmpty())
        return;
    m_countryOnEnter = country;
    // The town is filled in only when its field is still empty; the found town is remembered
    // either way.
    LookUpTown(DBZ_Ort->text().isEmpty());
}

void TAdress_Dlg::LookUpTown(bool setTown)
{
    // The postcode and the country go into their fields first: the town's change must not
    // reset the controls.
    DBZ_Land->commit();
    DBZ_PLZ->commit();
    m_lastTown.clear();
    const std::optional<QString> town =
        TownOfPostcode(AddBackslash(Setup ? Setup->PathDBData : DBPath), DBZ_PLZ->text());
    if (!town)
        return;
    m_lastTown = *town;
    if (setTown)
        SetTown(*town);
}

void TAdress_Dlg::ORTEditEnter()
{
    // Entering an empty town field of a German address fills in the last town found.
    if (GermanAddress() && DBZ_Ort->text().isEmpty() && !m_lastTown.isEmpty())
        SetTown(m_lastTown);
}

void TAdress_Dlg::SetTown(const QString &town)
{
    dv::db::Table &t = table();
    // Nothing is written when the table is closed, when it is empty and not being edited, or when
    // the data source cannot enter edit mode.
    if (!t.isActive() || (!t.isEditing() && t.isEmpty()) || !damo().DAdressen.edit())
        return;
    t.field(QStringLiteral("Z_Ort"))->setAsString(town);
    // The town replaces what the field showed, also a text typed and not yet taken.
    DBZ_Ort->reset();
}

bool TAdress_Dlg::eventFilter(QObject *watched, QEvent *event)
{
    // Focus-in records the text that the exit handlers compare against, and focus-out runs those
    // handlers. The event is always passed on to the base filter.
    if (watched == DBZ_PLZ && event->type() == QEvent::FocusIn)
        m_postcodeOnEnter = DBZ_PLZ->text();
    else if (watched == DBZ_Land && event->type() == QEvent::FocusIn)
        m_countryOnEnter = DBZ_Land->text();
    else if (watched == DBZ_Land && event->type() == QEvent::FocusOut)
        LandEditExit();
    else if (watched == DBZ_PLZ && event->type() == QEvent::FocusOut)
        PLZEditExit();
    else if (watched == DBZ_Ort && event->type() == QEvent::FocusIn)
        ORTEditEnter();
    return TListDlg::eventFilter(watched, event);
}

// --- Mail and web
// ---------------------------------------------------------------------------------

void TAdress_Dlg::SPEmail_BtnClick()
{
    const QString address = DBZ_EMail->text().trimmed();
    // Only a text with an "@" is opened, as a "mailto:" address.
    if (address.contains(QLatin1Char('@')))
        OpenAddressForUser(QStringLiteral("mailto:") + address);
}

void TAdress_Dlg::SPUrl_BtnClick()
{
    const QString text = DBZ_WWW->text().trimmed();
    if (text.isEmpty())
        return;
    // "www.weingut.de" and "www.weingut.de:8080" open in the browser as the desktop's shell
    // did: only an address that names its scheme ("https://...", "mailto:...") keeps it. Any
    // other scheme than http, https or mailto is refused by the opener.
    QString address = text;
    static const QRegularExpression withScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!withScheme.match(address).hasMatch() &&
        !address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        address.prepend(QStringLiteral("http://"));
    const std::optional<QUrl> url = dv::shell::storedAddressUrl(address);
    // An address the opener rejects is reported with the text as the user typed it, not the
    // prefixed form.
    if (!url) {
        dv::shell::messageDlg(
            FormatText(LangText(40117, "Die Internetadresse \"%s\" kann nicht geöffnet werden."),
                       text),
            dv::shell::MsgIcon::Information, dv::shell::kOk);
        return;
    }
    // An address the desktop has no browser for is told as well.
    OpenUrlForUser(*url);
}

// --- Creation
// --------------------------------------------------------------------------------------

std::unique_ptr<TAdress_Dlg> CreateAddressDialog(QWidget *parent, TDaMo *daMo)
{
    auto dialog = std::make_unique<TAdress_Dlg>(parent, daMo);
    // The caller owns the dialog, and the global pointer only refers to it.
    Adress_Dlg = dialog.get();
    return dialog;
}
