// The address dialog over a small database: producers and merchants listed apart, equal short
// names kept apart by their ids, new addresses, Cancel, delete, the table's filter after
// closing, the postcode lookup, and mail and web addresses.
#include "dialogs/DVAdress.h"
#include "platform/db/Table.h"
#include "tests/dialogs/test_listdlg_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>

#include <memory>

using dv::shell::MsgIcon;

// Each test inserts WAdress rows first and then calls dialog() once; show() then opens that same
// dialog again for each step, so AddressID, ShortName, the selection and the table's state carry
// over from one show to the next.
class AddressDlgTest : public dv::test::ListDlgTest
{
protected:
    // Inserts one address with the short name in Z_Name2 and the kind letter in Z_HE_Kennz ("E" is
    // listed under producers, "H" under merchants), adds any further field values, and returns the
    // new row's W_AdressID.
    qint64 address(const QString &shortName, const char *kind,
                   const QList<QPair<QString, QVariant>> &more = {})
    {
        QList<QPair<QString, QVariant>> values{
            {QStringLiteral("Z_Name2"), shortName},
            {QStringLiteral("Z_HE_Kennz"), QString::fromLatin1(kind)}};
        // The extra values go after the two fixed fields, so a caller can add columns such as
        // Z_EMail and Z_WWW.
        values += more;
        return insert(QStringLiteral("WAdress"), values);
    }

    // The data module over the rows inserted so far, and the dialog over it.
    TAdress_Dlg &dialog()
    {
        createModule();
        // As the main window leaves it: filtering on, no condition.
        damo->TAdressen.setFiltered(true);
        // The dialog has no parent, so the fixture owns it through dlg, and TearDown must destroy
        // it before the module it was given.
        dlg = std::make_unique<TAdress_Dlg>(nullptr, damo.get());
        return *dlg;
    }

    // Kind 1 shows the producers' list and kind 2 the merchants' list, as the window titles in the
    // tests show. Both values are set before show() because the tests expect the list and the
    // selection to follow them once the dialog opens.
    TAdress_Dlg &show(int kind, const QString &shortName)
    {
        dlg->AddressKind = kind;
        dlg->ShortName = shortName;
        dlg->show();
        return *dlg;
    }

    // Reads the field straight from the database rather than through the table's cursor, so the
    // test sees what was really saved. The column name is put into the SQL text because a column
    // cannot be bound; only the id is passed as a parameter.
    QVariant stored(qint64 id, const char *field)
    {
        return scalar(
            QStringLiteral("select %1 from WAdress where W_AdressID = ?").arg(QLatin1String(field)),
            {id});
    }

    // The table the dialog filters and moves on; tests check its filter, its state and the record
    // it stands on.
    dv::db::Table &table() { return damo->TAdressen; }

    // The dialog goes before the data module it works on.
    void TearDown() override
    {
        dlg.reset();
        DaMoTest::TearDown();
    }

    // Null until dialog() runs.
    std::unique_ptr<TAdress_Dlg> dlg;
};

// Two producers share the short name "Müller" and a merchant has it too, so the name alone cannot
// say which record is meant.
TEST_F(AddressDlgTest, EqualShortNamesEditAndReturnTheirOwnRecords)
{
    const qint64 first = address(QStringLiteral("Müller"), "E");
    const qint64 second = address(QStringLiteral("Müller"), "E");
    address(QStringLiteral("Adler"), "E");
    address(QStringLiteral("Müller"), "H");
    TAdress_Dlg &d = dialog();
    // The wine's own producer is selected by its id, not the last of the equal names.
    d.CurrentAddressID = int(first);
    show(1, QStringLiteral("Müller"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Liste der Erzeuger bearbeiten"));
    // The merchant "Müller" is left out of the producers' list; both producers are listed, in name
    // order after "Adler".
    EXPECT_EQ(NodeTexts(d), (QStringList{"Adler", "Müller", "Müller"}));
    // Node 1 is the first "Müller" inserted, found through CurrentAddressID; the status "2/3"
    // gives its place in the list and the list's size.
    EXPECT_EQ(d.Tree()->currentItem(), d.Tree()->topLevelItem(1));
    EXPECT_EQ(Status(d), QStringLiteral("2/3"));
    // The table's cursor stands on the same record as the tree, so an edit goes to that row.
    EXPECT_EQ(table().field(QStringLiteral("W_AdressID"))->asInteger(), first);

    // The first "Müller" gets a long name and is taken.
    Type(d, "DBZ_Name1", QStringLiteral("Weingut Müller-Erben"));
    // While a record is being edited, Save is on and New is off.
    EXPECT_TRUE(Enabled(d, "bd_Speichern"));
    EXPECT_FALSE(Enabled(d, "bd_Neu"));
    Answer({MsgResult::Yes}); // "Wollen Sie die Änderung jetzt speichern?"
    // OK asks the save question, which is answered Yes; the dialog then closes as accepted and
    // hands back the short name and the id of the record it saved.
    d.OKBtnClick();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.ShortName, QStringLiteral("Müller"));
    EXPECT_EQ(d.AddressID, first);
    EXPECT_EQ(stored(first, "Z_Name1").toString(), QStringLiteral("Weingut Müller-Erben"));
    // The second "Müller" keeps an empty long name: the edit reached only the first.
    EXPECT_TRUE(stored(second, "Z_Name1").isNull());

    // Shown again, the second one is returned as itself.
    d.CurrentAddressID = 0;
    // With CurrentAddressID at 0, the short name alone picks the node, so "Adler" is selected.
    show(1, QStringLiteral("Adler"));
    EXPECT_EQ(Selected(d), QStringLiteral("Adler"));
    // F7 moves to the last node, which is the second "Müller" in the order Adler, Müller, Müller.
    QTest::keyClick(d.Tree(), Qt::Key_F7); // last
    d.OKBtnClick();
    EXPECT_EQ(d.AddressID, second);
    // Only one question came up in the whole test: the second OK had no change to save.
    EXPECT_EQ(shell.prompter->messages.size(), 1);
}

// Kind 2 shows only merchants, and an address added while that list is shown is stored with the
// letter "H".
TEST_F(AddressDlgTest, ListsKeepTheirKindAndANewAddressTakesTheListsLetter)
{
    address(QStringLiteral("Weinhaus Kern"), "H");
    address(QStringLiteral("Gut Aue"), "E");
    TAdress_Dlg &d = dialog();
    show(2, QString());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Liste der Händler bearbeiten"));
    EXPECT_EQ(NodeTexts(d), QStringList{"Weinhaus Kern"});
    // The help context follows the list being shown.
    EXPECT_EQ(d.HelpContext, TAdress_Dlg::MerchantHelpContext);

    // New puts an empty node at the top, ahead of the name order. The status reads "0/2": the
    // unsaved record has no place yet but is counted in the size.
    d.bd_NeuClick();
    EXPECT_EQ(NodeTexts(d), (QStringList{"", "Weinhaus Kern"}));
    EXPECT_EQ(Status(d), QStringLiteral("0/2"));
    // The node's text follows the short name as it is typed.
    Type(d, "DBZ_Name2", QStringLiteral("Zander"));
    EXPECT_EQ(NodeTexts(d), (QStringList{"Zander", "Weinhaus Kern"}));
    Answer({MsgResult::Yes});
    d.OKBtnClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.ShortName, QStringLiteral("Zander"));
    // No kind is typed: the letter comes from the list the dialog was showing.
    EXPECT_EQ(stored(d.AddressID, "Z_HE_Kennz").toString(), QStringLiteral("H"));
    // Saved, the node stands in name order and is numbered.
    EXPECT_EQ(NodeTexts(d), (QStringList{"Weinhaus Kern", "Zander"}));
    EXPECT_EQ(Status(d), QStringLiteral("2/2"));

    // The same dialog, shown with kind 1, switches to the producers and lists only "Gut Aue".
    show(1, QString());
    EXPECT_EQ(NodeTexts(d), QStringList{"Gut Aue"});
    EXPECT_EQ(d.HelpContext, TAdress_Dlg::ProducerHelpContext);
    // The help button passes the producer context to the help service exactly once.
    d.HilfeBtnClick();
    ASSERT_EQ(shell.help->calls.size(), 1);
    EXPECT_EQ(shell.help->calls[0].context, TAdress_Dlg::ProducerHelpContext);
}

TEST_F(AddressDlgTest, CancelAsksBeforeANewAddressIsDropped)
{
    address(QStringLiteral("Gut Aue"), "E");
    TAdress_Dlg &d = dialog();
    // A marker value: after a cancelled insert, the dialog must still hand back this id.
    d.AddressID = 77;
    show(1, QStringLiteral("Gut Aue"));
    d.bd_NeuClick();
    Type(d, "DBZ_Name2", QStringLiteral("Neu"));

    // No keeps the dialog open and the new record pending, with its node still at the top.
    Answer({MsgResult::No});
    d.CancelBtnClick();
    EXPECT_EQ(Questions().last(), QStringLiteral("Wollen Sie die Änderungen wirklich verwerfen?"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(table().state(), dv::db::DatasetState::Insert);
    EXPECT_EQ(NodeTexts(d), (QStringList{"Neu", "Gut Aue"}));

    // Yes drops the new record: its node goes away, no row is written (the count stays 1), and
    // ShortName and AddressID keep the values they had before.
    Answer({MsgResult::Yes});
    d.CancelBtnClick();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(NodeTexts(d), QStringList{"Gut Aue"});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WAdress")).toInt(), 1);
    EXPECT_EQ(d.ShortName, QStringLiteral("Gut Aue"));
    EXPECT_EQ(d.AddressID, 77);

    // Esc drops an edit without asking and stays; the next Esc closes.
    show(1, QStringLiteral("Gut Aue"));
    // The selected node shows the typed name before the edit is dropped.
    Type(d, "DBZ_Name2", QStringLiteral("Gut Auen"));
    EXPECT_EQ(Selected(d), QStringLiteral("Gut Auen"));
    // Esc in the field drops the edit without asking: both the node and the field show the stored
    // name again.
    QTest::keyClick(Child(d, "DBZ_Name2"), Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Selected(d), QStringLiteral("Gut Aue"));
    EXPECT_EQ(Child<QLineEdit>(d, "DBZ_Name2")->text(), QStringLiteral("Gut Aue"));
    // Esc on the tree, with nothing left to drop, closes the dialog.
    QTest::keyClick(d.Tree(), Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    // Two messages in all, the two Cancel questions; neither Esc step asked anything.
    EXPECT_EQ(shell.prompter->messages.size(), 2);
}

TEST_F(AddressDlgTest, DeleteAsksUnlessTheSettingIsOff)
{
    // The cases run in order on one dialog over one table. "Adler" comes twice because the first
    // case refuses the delete, so the second case still finds it; the third case then deletes
    // "Berg" with no question.
    const struct {
        bool ask;
        MsgResult answer;
        const char *name;
        bool deleted;
    } cases[] = {
        {true, MsgResult::No, "Adler", false},
        {true, MsgResult::Yes, "Adler", true},
        {false, MsgResult::Closed, "Berg", true},
    };
    for (const char *name : {"Adler", "Berg", "Club"})
        address(QString::fromLatin1(name), "E");
    TAdress_Dlg &d = dialog();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ask);
        // The setting is changed between cases on the same dialog; the expected messages show that
        // it is read when the delete happens.
        setup->AskOnDelete = c.ask;
        shell.prompter->messages.clear();
        const QString name = QString::fromLatin1(c.name);
        show(1, name);
        const QStringList before = NodeTexts(d);
        if (c.ask)
            Answer({c.answer});
        // F8 deletes the selected record.
        QTest::keyClick(d.Tree(), Qt::Key_F8);
        if (c.ask) {
            ASSERT_EQ(shell.prompter->messages.size(), 1);
            EXPECT_EQ(
                shell.prompter->messages[0].text,
                QStringLiteral("Wollen Sie den Datensatz \"%1\"  wirklich löschen?").arg(name));
            EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::Confirmation);
        } else {
            EXPECT_TRUE(shell.prompter->messages.isEmpty());
        }
        // Counted in the database by short name: 0 once deleted, 1 if kept.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from WAdress where Z_Name2 = ?"), {name})
                      .toInt(),
                  c.deleted ? 0 : 1);
        if (c.deleted) {
            // The next record is selected and the table stands on it.
            EXPECT_EQ(NodeTexts(d), before.mid(1));
            EXPECT_EQ(Selected(d), table().field(QStringLiteral("Z_Name2"))->asString());
            EXPECT_EQ(Status(d), QStringLiteral("1/%1").arg(before.size() - 1));
        } else {
            EXPECT_EQ(NodeTexts(d), before);
        }
        // Cancel closes the dialog so the next case can show it again.
        d.CancelBtnClick();
    }
}

// Only a merchant exists, so the producers' list is empty and there is no status text.
TEST_F(AddressDlgTest, AnEmptyListHasNothingToDeleteOrWalk)
{
    address(QStringLiteral("Weinhaus Kern"), "H");
    TAdress_Dlg &d = dialog();
    show(1, QString());
    EXPECT_TRUE(NodeTexts(d).isEmpty());
    EXPECT_EQ(Status(d), QString());
    // Delete, the four moves, print and save are all off with no record to act on.
    for (const char *item : {"bd_Loeschen", "bd_Erster", "bd_Zurueck", "bd_Vorwaerts", "bd_Letzter",
                             "bd_Drucken", "bd_Speichern"})
        EXPECT_FALSE(Enabled(d, item)) << item;
    // These keys, pressed on an empty list, show no message, remove no row and do not close the
    // dialog.
    for (Qt::Key key : {Qt::Key_F8, Qt::Key_F4, Qt::Key_F7, Qt::Key_F10})
        QTest::keyClick(d.Tree(), key);
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WAdress")).toInt(), 1);
    EXPECT_TRUE(d.isVisible());
}

TEST_F(AddressDlgTest, ClosingPutsTheTablesFilterBack)
{
    address(QStringLiteral("Gut Aue"), "E");
    address(QStringLiteral("Weinhaus Kern"), "H");
    TAdress_Dlg &d = dialog();
    // Run once with OK and once with Cancel; both ways out must undo the kind filter.
    for (bool ok : {true, false}) {
        show(2, QString());
        // The merchants' list is a filter on the kind letter, so only the merchant is counted.
        EXPECT_EQ(table().filter(), QStringLiteral("[Z_HE_Kennz]='H'"));
        EXPECT_EQ(table().recordCount(), 1);
        ok ? d.OKBtnClick() : d.CancelBtnClick();
        EXPECT_TRUE(table().filter().isEmpty());
        // Filtering stays switched on, as dialog() left it to mirror the main window; only the
        // condition is emptied, so both rows count again.
        EXPECT_TRUE(table().isFiltered());
        EXPECT_EQ(table().recordCount(), 2);
    }
    // The wine's producer is found whichever list was shown last.
    EXPECT_EQ(table().lookup({QStringLiteral("Z_Name2")}, {QStringLiteral("Gut Aue")},
                             QStringLiteral("Z_HE_Kennz")),
              QVariant(QStringLiteral("E")));
}

TEST_F(AddressDlgTest, MovingToAnotherAddressSavesOrKeepsTheChange)
{
    // Both records are producers, listed Adler, Berg.
    const qint64 adler = address(QStringLiteral("Adler"), "E");
    const qint64 berg = address(QStringLiteral("Berg"), "E");
    TAdress_Dlg &d = dialog();
    show(1, QStringLiteral("Adler"));

    // Saved before the selection moves.
    Type(d, "DBZ_Tel", QStringLiteral("06321 12345"));
    // The answer to the save question that moving on asks.
    Answer({MsgResult::Yes});
    // Forward first writes the phone number to Adler and then moves to Berg.
    d.bd_VorwaertsClick();
    EXPECT_EQ(Selected(d), QStringLiteral("Berg"));
    EXPECT_EQ(table().field(QStringLiteral("W_AdressID"))->asInteger(), berg);
    EXPECT_EQ(stored(adler, "Z_Tel").toString(), QStringLiteral("06321 12345"));

    // The user says No: the change is dropped and the selection moves on.
    Type(d, "DBZ_Name2", QStringLiteral("Bergmann"));
    EXPECT_EQ(Selected(d), QStringLiteral("Bergmann"));
    // No drops the typed name: moving to the first record returns to Adler, and Berg keeps its
    // name in both the tree and the database.
    Answer({MsgResult::No});
    d.bd_ErsterClick();
    EXPECT_EQ(NodeTexts(d), (QStringList{"Adler", "Berg"}));
    EXPECT_EQ(Selected(d), QStringLiteral("Adler"));
    EXPECT_EQ(stored(berg, "Z_Name2").toString(), QStringLiteral("Berg"));

    // An empty short name cannot be saved: the selection stays on the record being edited.
    Type(d, "DBZ_Name2", QString());
    Answer({MsgResult::Yes});
    // Picking another node in the tree asks the same question. Yes tries to save, the empty short
    // name is refused with a message naming the field by its caption, and the tree goes back to
    // node 0.
    d.Tree()->setCurrentItem(d.Tree()->topLevelItem(1));
    EXPECT_EQ(Questions().last(),
              QStringLiteral("Bitte füllen Sie das Feld \"Firma (kurz)\" aus."));
    EXPECT_EQ(d.Tree()->currentItem(), d.Tree()->topLevelItem(0));
    // The table stays in Edit mode on Adler, so nothing typed is lost.
    EXPECT_EQ(table().state(), dv::db::DatasetState::Edit);
    EXPECT_EQ(table().field(QStringLiteral("W_AdressID"))->asInteger(), adler);
    // Still being edited: it can be saved once named.
    EXPECT_TRUE(Enabled(d, "bd_Speichern"));
    EXPECT_FALSE(Enabled(d, "bd_Neu"));
}

// A short name typed longer than the field holds is stored cut, without a blank at its end,
// and the user is told so, the field named by its caption.
TEST_F(AddressDlgTest, AShortNameTooLongIsToldAndStoredCut)
{
    const qint64 adler = address(QStringLiteral("Adler"), "E");
    TAdress_Dlg &d = dialog();
    show(1, QStringLiteral("Adler"));
    // The expected stored text, kept, is the first 32 characters of typed, up to "Rhein".
    const QString typed = QStringLiteral("Weingut Adler und Söhne am Rhein und Mosel");
    Type(d, "DBZ_Name2", typed);
    // The field still shows everything typed; the cut happens only when the record is saved.
    EXPECT_EQ(Child<QLineEdit>(d, "DBZ_Name2")->text(), typed) << "nothing typed is lost unseen";
    // Two answers in order: Ok for the notice that the text is cut, which comes first, and Yes for
    // the save question.
    Answer({MsgResult::Ok, MsgResult::Yes});
    ASSERT_TRUE(d.bd_SpeichernClick());
    const QString kept = QStringLiteral("Weingut Adler und Söhne am Rhein");
    EXPECT_EQ(stored(adler, "Z_Name2").toString(), kept);
    ASSERT_FALSE(Questions().isEmpty());
    EXPECT_EQ(Questions().first(),
              QStringLiteral("Der Text passt nicht unverändert in das Feld \"Firma (kurz)\" und "
                             "wird als \"%1\" gespeichert.")
                  .arg(kept));
    // The node shows the cut name as stored, not the name as typed.
    EXPECT_EQ(Selected(d), kept);
}

TEST_F(AddressDlgTest, ChangedGermanPostcodeFillsTheTown)
{
    // The lookup files go into the setup's data path, which is created because the temporary
    // folder starts empty.
    const QString data = setup->PathDBData + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(data));
    {
        // Written inside their own block, so both QFile objects are closed and their data flushed
        // before the dialog reads the files.
        QFile names(data + QStringLiteral("plzort.dat"));
        ASSERT_TRUE(names.open(QIODevice::WriteOnly));
        // The length is given because the text holds zero bytes: built from the plain char
        // pointer, it would end at the first one. The count is 7 + 1 + 10 + 1 = 19.
        names.write(QByteArray("Dresden\0Deidesheim\0", 19));
        QFile codes(data + QStringLiteral("plzzahl.dat"));
        ASSERT_TRUE(codes.open(QIODevice::WriteOnly));
        codes.write("01067    10\r\n67146    18\r\n");
    }
    // The cases run in order on one record and each is saved, so a case that looks nothing up
    // still finds the town the case before it stored: after "67146" that town is Deidesheim, and
    // the last three cases leave it so. Lower-case "d" is looked up the same way as "D".
    const struct {
        const char *country, *postcode, *town;
    } cases[] = {
        {"D", "01067", "Dresden"},
        {"d", "67146", "Deidesheim"},
        // No lookup: the town stays.
        {"DE", "01067", "Deidesheim"},
        {"D", "0106", "Deidesheim"},
        {"D", "99999", "Deidesheim"},
    };
    const qint64 id = address(QStringLiteral("Gut Aue"), "E");
    TAdress_Dlg &d = dialog();
    show(1, QStringLiteral("Gut Aue"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.postcode);
        Type(d, "DBZ_Land", QString::fromLatin1(c.country));
        // Focus in before typing and focus out after it, because the lookup is expected on leaving
        // a postcode field that was changed; the block at the end shows that leaving it unchanged
        // keeps a typed town.
        Focus(d, "DBZ_PLZ", QEvent::FocusIn);
        Type(d, "DBZ_PLZ", QString::fromLatin1(c.postcode));
        Focus(d, "DBZ_PLZ", QEvent::FocusOut);
        EXPECT_EQ(Child<QLineEdit>(d, "DBZ_Ort")->text(), QString::fromUtf8(c.town));
        Answer({MsgResult::Yes});
        // Each case is saved so the stored postcode and town can be checked against the database.
        ASSERT_TRUE(d.bd_SpeichernClick());
        EXPECT_EQ(stored(id, "Z_PLZ").toString(), QString::fromLatin1(c.postcode));
        EXPECT_EQ(stored(id, "Z_Ort").toString(), QString::fromUtf8(c.town));
    }

    // The country typed after the postcode: leaving the country field looks the postcode up,
    // and the town fills an empty town field; a town typed already stays.
    for (const auto &[town, expected] :
         {std::pair{"", "Dresden"}, std::pair{"Radebeul", "Radebeul"}}) {
        SCOPED_TRACE(town);
        // With the country empty, the postcode alone looks nothing up, so the town is still the
        // one typed.
        Type(d, "DBZ_Land", QString());
        Type(d, "DBZ_Ort", QString::fromLatin1(town));
        Focus(d, "DBZ_PLZ", QEvent::FocusIn);
        Type(d, "DBZ_PLZ", QStringLiteral("01067"));
        Focus(d, "DBZ_PLZ", QEvent::FocusOut);
        EXPECT_EQ(Child<QLineEdit>(d, "DBZ_Ort")->text(), QString::fromLatin1(town));
        Focus(d, "DBZ_Land", QEvent::FocusIn);
        Type(d, "DBZ_Land", QStringLiteral("D"));
        Focus(d, "DBZ_Land", QEvent::FocusOut);
        // An empty town field takes "Dresden" from the lookup; a town typed in advance
        // ("Radebeul") is kept.
        EXPECT_EQ(Child<QLineEdit>(d, "DBZ_Ort")->text(), QString::fromLatin1(expected));
        Answer({MsgResult::Yes});
        ASSERT_TRUE(d.bd_SpeichernClick());
        EXPECT_EQ(stored(id, "Z_Land").toString(), QStringLiteral("D"));
        EXPECT_EQ(stored(id, "Z_Ort").toString(), QString::fromLatin1(expected));
    }

    // A town typed after the lookup stays when the postcode field is left unchanged.
    Type(d, "DBZ_Land", QStringLiteral("D"));
    Focus(d, "DBZ_PLZ", QEvent::FocusIn);
    Type(d, "DBZ_PLZ", QStringLiteral("01067"));
    Focus(d, "DBZ_PLZ", QEvent::FocusOut);
    // A town typed by hand after the lookup.
    Type(d, "DBZ_Ort", QStringLiteral("Dresden-Neustadt"));
    Focus(d, "DBZ_PLZ", QEvent::FocusIn);
    Focus(d, "DBZ_PLZ", QEvent::FocusOut);
    EXPECT_EQ(Child<QLineEdit>(d, "DBZ_Ort")->text(), QStringLiteral("Dresden-Neustadt"));
    // An emptied town field gets the town found last when it is entered.
    Type(d, "DBZ_Ort", QString());
    // Entering the emptied town field fills it with "Dresden", the town found by the last lookup.
    Focus(d, "DBZ_Ort", QEvent::FocusIn);
    EXPECT_EQ(Child<QLineEdit>(d, "DBZ_Ort")->text(), QStringLiteral("Dresden"));
    Answer({MsgResult::Yes});
    ASSERT_TRUE(d.bd_SpeichernClick());
    EXPECT_EQ(stored(id, "Z_Ort").toString(), QStringLiteral("Dresden"));
}

TEST_F(AddressDlgTest, MailAndWebOpenOnlyAsMailtoHttpOrHttps)
{
    // Each case's web text also serves as its short name, so show() can pick its record; all the
    // web texts differ.
    const struct {
        const char *mail, *web;
        const char *mailOpened, *webOpened; // nullptr: nothing opened
    } cases[] = {
        {"info@weingut-aue.de", "www.weingut-aue.de", "mailto:info@weingut-aue.de",
         "http://www.weingut-aue.de"},
        // A port does not make the host a scheme.
        {"", "www.weingut.de:8080", nullptr, "http://www.weingut.de:8080"},
        {"", "weingut.de:8080/shop", nullptr, "http://weingut.de:8080/shop"},
        {"kein-at", "https://weingut.de/shop?a=1", nullptr, "https://weingut.de/shop?a=1"},
        {"x@y.de", "javascript:alert(1)", "mailto:x@y.de", nullptr},
        {"", "file:///etc/passwd", nullptr, nullptr},
    };
    // All rows are inserted before dialog(), so the one data module holds every case.
    for (const auto &c : cases)
        address(QString::fromLatin1(c.web), "E",
                {{QStringLiteral("Z_EMail"), QString::fromLatin1(c.mail)},
                 {QStringLiteral("Z_WWW"), QString::fromLatin1(c.web)}});
    TAdress_Dlg &d = dialog();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.web);
        show(1, QString::fromLatin1(c.web));
        shell.opener->opened.clear();
        shell.prompter->messages.clear();
        auto *mail = Child<QToolButton>(d, "SPEmail_Btn");
        auto *web = Child<QToolButton>(d, "SPUrl_Btn");
        // The mail button is on only when there is a mail text; every case has a web text, so the
        // web button is always on.
        EXPECT_EQ(mail->isEnabled(), *c.mail != 0);
        EXPECT_TRUE(web->isEnabled());
        // Both buttons are clicked in every case; the opener records each URL it was handed, and
        // the expected list keeps only the non-null ones in the same order.
        QTest::mouseClick(mail, Qt::LeftButton);
        QTest::mouseClick(web, Qt::LeftButton);
        QStringList expected;
        for (const char *url : {c.mailOpened, c.webOpened})
            if (url)
                expected << QString::fromLatin1(url);
        QStringList opened;
        for (const QUrl &u : shell.opener->opened)
            opened << u.toString();
        EXPECT_EQ(opened, expected);
        // A web address that cannot be opened is not passed over in silence.
        if (c.webOpened) {
            EXPECT_TRUE(shell.prompter->messages.isEmpty())
                << shell.prompter->shownTexts().toStdString();
        } else {
            // Exactly one message, naming the web address as it is stored.
            ASSERT_EQ(shell.prompter->messages.size(), 1);
            EXPECT_EQ(shell.prompter->messages[0].text,
                      QStringLiteral("Die Internetadresse \"%1\" kann nicht geöffnet werden.")
                          .arg(QString::fromLatin1(c.web)));
        }
        // Closed before the next case shows the dialog again.
        d.CancelBtnClick();
    }
}

TEST_F(AddressDlgTest, MailAndWebButtonsTellWhatCannotBeOpened)
{
    address(QStringLiteral("Aue"), "E",
            {{QStringLiteral("Z_EMail"), QStringLiteral("info@weingut-aue.de")},
             {QStringLiteral("Z_WWW"), QStringLiteral("www.weingut-aue.de")}});
    TAdress_Dlg &d = dialog();

    // No browser and no mail program on the desktop. (The first address is the current one
    // when the dialog is made: its buttons work all the same.)
    show(1, QStringLiteral("Aue"));
    // The opener now reports failure, and each button shows its own message, the mail one first
    // because it was clicked first.
    shell.opener->result = false;
    QTest::mouseClick(Child<QToolButton>(d, "SPEmail_Btn"), Qt::LeftButton);
    QTest::mouseClick(Child<QToolButton>(d, "SPUrl_Btn"), Qt::LeftButton);
    // shownTexts joins the messages with a "---" line. The mail message names the address as
    // stored; the web message names the http form that was tried.
    EXPECT_EQ(shell.prompter->shownTexts(),
              QStringLiteral("Die E-Mail an \"info@weingut-aue.de\" konnte nicht begonnen werden: "
                             "Es wurde kein E-Mail-Programm gefunden.\n---\n"
                             "Die Adresse \"http://www.weingut-aue.de\" konnte nicht geöffnet "
                             "werden: Es wurde kein Internetbrowser gefunden."));
    d.CancelBtnClick();
}
