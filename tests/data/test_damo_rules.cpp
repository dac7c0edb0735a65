// The record rules: questions before a save, the change stamp, cascades, bookings with their
// bottle tags, prices, ratings and what the main window shows of the current wine.
#include "tests/data/test_damo_fixture.h"

#include "core/ErrorText.h"

#include "core/Colors.h"
#include "data/WineStock.h"
#include "platform/db/Error.h"

using dv::shell::MsgResult;
using dv::test::DaMoTest;

namespace
{

// The question text shown before a wine save while AskOnChange is on; each round that is asked
// compares its single recorded message with it.
const QString Question = QStringLiteral("Wollen Sie die Änderung jetzt speichern?");

} // namespace

// A save that the user refuses writes nothing, change stamp included; one that is confirmed
// stamps the row with the clock's time.
TEST_F(DaMoTest, WineSaveQuestionDecidesWhatIsWritten)
{
    // A change stamp in the past: refused rounds must leave exactly this value in W_Datum_G, and
    // written rounds replace it with the scripted clock's time.
    const QDateTime stamp(QDate(2020, 1, 2), QTime(3, 4, 5));
    const qint64 id = addWine(QStringLiteral("Riesling"), {{QStringLiteral("W_Datum_G"), stamp}});
    TDaMo &dm = createModule();
    // Each case gives whether the user is asked, the scripted answer and whether the new name must
    // reach the file. No and Closed both refuse; Yes, or no question at all, writes.
    const struct {
        bool ask;
        MsgResult answer;
        bool written;
    } cases[] = {{true, MsgResult::No, false},
                 {true, MsgResult::Closed, false},
                 {true, MsgResult::Yes, true},
                 {false, MsgResult::Yes, true}};
    // Numbered names ("Riesling 1" to "Riesling 4") make each round's text distinct, so a stored
    // name proves that this round's save reached the file, not an earlier one.
    int round = 0;
    for (const auto &c : cases) {
        setup->AskOnChange = c.ask;
        // Messages and record states are cleared each round, so the count and the first and last
        // states checked below speak only of this round's edit and post.
        shell.prompter->messages.clear();
        notices.recordStates.clear();
        // An answer is queued only when a question is expected; the message count checked after
        // the post shows whether a question came where none should.
        if (c.ask)
            shell.prompter->answers << c.answer;
        const QString name = QStringLiteral("Riesling %1").arg(++round);
        // The cursor is put back on the row before each edit, whatever the previous round left.
        ASSERT_TRUE(dm.TWein.findKey({id}));
        dm.TWein.edit();
        dm.TWein.field(QStringLiteral("W_Name"))->setAsString(name);
        if (c.written) {
            dm.TWein.post();
        } else {
            // A refused save surfaces as dv::db::Abort from post; the checks below show the cursor
            // is still back in Browse and the typed name is gone.
            EXPECT_THROW(dm.TWein.post(), dv::db::Abort);
        }
        EXPECT_EQ(shell.prompter->messages.size(), c.ask ? 1 : 0);
        if (c.ask) {
            EXPECT_EQ(shell.prompter->messages[0].text, Question);
        }
        // Browse in both outcomes: a written save ends the edit, and a refused one drops it
        // instead of leaving the row in Edit.
        EXPECT_EQ(dm.TWein.state(), dv::db::DatasetState::Browse);
        EXPECT_EQ(notices.recordStates.first(), TRecordState::Edit);
        EXPECT_EQ(notices.recordStates.last(), TRecordState::Browse);
        // Read through the fixture's own connection, so the values come from the file and not from
        // the module's cursor buffer.
        const QString stored =
            scalar(QStringLiteral("select W_Name from WWein where W_WeinID = ?"), {id}).toString();
        const QDateTime changed =
            scalar(QStringLiteral("select W_Datum_G from WWein where W_WeinID = ?"), {id})
                .toDateTime();
        if (c.written) {
            EXPECT_EQ(stored, name);
            EXPECT_EQ(changed, shell.clock->current);
        } else {
            EXPECT_NE(stored, name);
            // After a refusal the cursor's field shows the stored name again, so the typed text is
            // discarded on the cursor as well as in the file.
            EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Name"))->asString(), stored);
            EXPECT_EQ(changed, stamp);
        }
    }
}

// Wine kinds are dropped only on an explicit No; addresses are asked about only while their
// dialog is shown.
TEST_F(DaMoTest, KindAndAddressSaveQuestions)
{
    const qint64 kind =
        insert(QStringLiteral("WArten"), {{QStringLiteral("A_Name"), QStringLiteral("Sekt")}});
    const qint64 address =
        insert(QStringLiteral("WAdress"), {{QStringLiteral("Z_Name2"), QStringLiteral("Weingut")}});
    TDaMo &dm = createModule();
    setup->AskOnChange = true;
    // Unlike the wine, a Closed answer still stores a wine kind (only an explicit No drops it) but
    // drops an address; with the address dialog hidden no question comes and the address is
    // written.
    const struct {
        dv::db::Table *table;
        const char *field;
        qint64 key;
        bool dialogShown;
        std::optional<MsgResult> answer;
        bool written;
    } cases[] = {
        {&dm.TArten, "A_Name", kind, true, MsgResult::No, false},
        {&dm.TArten, "A_Name", kind, true, MsgResult::Closed, true},
        {&dm.TArten, "A_Name", kind, true, MsgResult::Yes, true},
        {&dm.TAdressen, "Z_Name2", address, true, MsgResult::No, false},
        {&dm.TAdressen, "Z_Name2", address, true, MsgResult::Closed, false},
        {&dm.TAdressen, "Z_Name2", address, true, MsgResult::Yes, true},
        {&dm.TAdressen, "Z_Name2", address, false, std::nullopt, true},
    };
    int round = 0;
    for (const auto &c : cases) {
        // Only the last case clears AskAddressSave, so every kind case and the first three address
        // cases run with the dialog counted as shown.
        dm.AskAddressSave = c.dialogShown;
        shell.prompter->messages.clear();
        if (c.answer)
            shell.prompter->answers << *c.answer;
        const QString text = QStringLiteral("Name %1").arg(++round);
        const QString field = QString::fromLatin1(c.field);
        // Each table holds one row, so first() lands on the key that the file check below reads.
        c.table->first();
        ASSERT_FALSE(c.table->eof());
        c.table->edit();
        c.table->field(field)->setAsString(text);
        if (c.written)
            c.table->post();
        else
            EXPECT_THROW(c.table->post(), dv::db::Abort);
        // One message exactly when an answer was scripted; the hidden-dialog address case expects
        // none.
        EXPECT_EQ(shell.prompter->messages.size(), c.answer ? 1 : 0) << round;
        const QString sql =
            c.table == &dm.TArten
                ? QStringLiteral("select A_Name from WArten where A_ArtenID = ?")
                : QStringLiteral("select Z_Name2 from WAdress where W_AdressID = ?");
        // Comparing the equality with c.written checks both ways: a written round stores its new
        // text, and a refused round keeps an earlier one, which differs because every text is
        // numbered.
        EXPECT_EQ(scalar(sql, {c.key}).toString() == text, c.written) << round;
    }
    // Over all rounds the kind dialog heard Edit first and Browse last, so even the refused saves
    // leave it browsing.
    EXPECT_EQ(notices.kindStates.first(), TRecordState::Edit);
    EXPECT_EQ(notices.kindStates.last(), TRecordState::Browse);
    EXPECT_EQ(notices.addressStates.first(), TRecordState::Edit);
}

// Browsing is told to the window or dialog only once it holds: a save that the engine refuses
// after the question (the name left empty) keeps the row being inserted, and its save command
// with it; the save that follows is told once the row is stored.
TEST_F(DaMoTest, BrowsingIsToldOnlyOnceTheSaveOrTheCancelHolds)
{
    TDaMo &dm = createModule();
    // The default settings ask before a save, so each post below consumes one scripted Yes before
    // the engine checks the row.
    ASSERT_TRUE(setup->AskOnChange) << "a new user is asked before a save";
    dm.AskAddressSave = true; // the address dialog is shown
    const struct {
        const char *what;
        dv::db::Table *table;
        const char *name;
        QList<TRecordState> *told;
        // A pointer to the member signal lets one connect call watch any of the three record-state
        // signals.
        void (TDaMo::*signal)(TRecordState);
    } cases[] = {
        {"Wein", &dm.TWein, "W_Name", &notices.recordStates, &TDaMo::recordStateChanged},
        {"Weinart", &dm.TArten, "A_Name", &notices.kindStates, &TDaMo::kindStateChanged},
        {"Adresse", &dm.TAdressen, "Z_Name2", &notices.addressStates, &TDaMo::addressStateChanged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The state the row is in while browsing is told.
        QList<dv::db::DatasetState> whenTold;
        // The watch records the cursor's own state at the moment Browse is announced; a notice
        // given while the row was still in Insert would show up here as Insert.
        const QMetaObject::Connection watch =
            QObject::connect(&dm, c.signal, &dm, [&](TRecordState s) {
                if (s == TRecordState::Browse)
                    whenTold << c.table->state();
            });
        c.told->clear();
        // A new row with its name left empty, which the engine refuses only after the user has
        // answered Yes.
        c.table->insert();
        shell.prompter->answers << MsgResult::Yes;
        try {
            // The engine's refusal must be RequiredFieldMissing; any other exception type escapes
            // the catch and fails the test.
            c.table->post();
            ADD_FAILURE() << "a row without a name was stored";
        } catch (const dv::db::EngineError &e) {
            EXPECT_EQ(e.code(), dv::db::RequiredFieldMissing);
        }
        // The refused save keeps the row in Insert with what was typed, so the name can be filled
        // in and the row saved again.
        EXPECT_EQ(c.table->state(), dv::db::DatasetState::Insert);
        EXPECT_FALSE(c.told->contains(TRecordState::Browse)) << "told browsing while inserting";

        // "Benannt" fills the required name so the second post succeeds; another Yes is queued
        // because the question comes again.
        c.table->field(QString::fromLatin1(c.name))->setAsString(QStringLiteral("Benannt"));
        shell.prompter->answers << MsgResult::Yes;
        c.table->post();
        ASSERT_FALSE(c.told->isEmpty());
        EXPECT_EQ(c.told->last(), TRecordState::Browse);
        // Exactly one Browse notice, and the cursor had already left Insert when it came.
        EXPECT_EQ(whenTold, QList<dv::db::DatasetState>{dv::db::DatasetState::Browse});

        // A refused save and a cancel: browsing is told after the cancel.
        whenTold.clear();
        // The second new row is refused the same way and then cancelled; the cancel, not the
        // refused post, must bring the browsing notice.
        c.table->insert();
        shell.prompter->answers << MsgResult::Yes;
        EXPECT_THROW(c.table->post(), dv::db::EngineError);
        c.table->cancel();
        if (c.table == &dm.TWein) { // the dialogs leave their edit themselves
            EXPECT_EQ(whenTold, QList<dv::db::DatasetState>{dv::db::DatasetState::Browse});
        }
        // Disconnecting stops this watch from recording into whenTold during the next case, which
        // connects a watch of its own.
        QObject::disconnect(watch);
    }
}

// A wine's delete cascades over its bookings and its bottle tags, whatever row the cellar-book
// cursor happens to show.
TEST_F(DaMoTest, DeletingAWineRemovesItsWholeCellarBookAndFreesItsTags)
{
    const qint64 wine = addWine(QStringLiteral("Weg"));
    const qint64 other = addWine(QStringLiteral("Bleibt"));
    // Five bookings for the doomed wine, store-ins of 3 at i = 0, 2, 4 and withdrawals of 1 at i =
    // 1, 3, on successive dates.
    for (int i = 0; i < 5; ++i)
        addBooking(wine, i % 2 ? -1 : 3, QDate(2023, 1, 1 + i));
    addBooking(other, 4, QDate(2023, 1, 1));
    // Each tag starts tied to a wine and a booking, with a use date and a note, so the checks
    // below see which of these the delete clears and which it keeps.
    const auto tag = [&](const char *code, qint64 w, bool consumed, bool locked) {
        insert(QStringLiteral("WCuvora"),
               {{QStringLiteral("V_TagCode"), QString::fromLatin1(code)},
                {QStringLiteral("V_WeinID"), w},
                {QStringLiteral("V_BuchID"), 1},
                {QStringLiteral("V_Consumed"), consumed},
                {QStringLiteral("V_Locked"), locked},
                {QStringLiteral("V_DInUse"), QDateTime(QDate(2023, 1, 1), QTime(8, 0))},
                {QStringLiteral("V_Text"), QStringLiteral("Notiz")}});
    };
    // A free, a consumed and a locked tag of the doomed wine, then one tag of the other wine that
    // must stay untouched.
    tag("A0001000", wine, false, false);
    tag("A0001001", wine, true, false);
    tag("A0001002", wine, false, true);
    tag("A0001003", other, false, false);
    TDaMo &dm = createModule();
    setup->AskOnDelete = true;
    // With the wine's controls disabled the cellar book still shows the other wine: its
    // current row must not decide what goes.
    ASSERT_TRUE(dm.TWein.findKey({other}));
    dm.TWein.disableControls();
    ASSERT_TRUE(dm.TWein.findKey({wine}));
    // The delete runs while the cellar cursor still holds the other wine's rows, so the cascade
    // has to go by the deleted wine's key.
    dm.TWein.deleteRecord();
    dm.TWein.enableControls();

    // All five bookings of the deleted wine are gone, and the other wine's single booking remains.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from WKeller where W_WeinID = ?"), {wine}).toInt(),
        0);
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from WKeller where W_WeinID = ?"), {other}).toInt(),
        1);
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from WCuvora where V_WeinID = ?"), {wine}).toInt(),
        0);
    // All three of the wine's tags are freed: wine, booking and use date cleared and the consumed
    // flag reset, the consumed tag A0001001 included.
    EXPECT_EQ(scalar(QStringLiteral(
                         "select count(*) from WCuvora where V_WeinID is null and V_BuchID is null "
                         "and V_DInUse is null and V_Consumed = 0"))
                  .toInt(),
              3);
    // Freeing keeps the lock and the note.
    EXPECT_EQ(
        scalar(QStringLiteral("select V_Locked from WCuvora where V_TagCode = 'A0001002'")).toInt(),
        1);
    EXPECT_EQ(scalar(QStringLiteral("select V_Text from WCuvora where V_TagCode = 'A0001000'"))
                  .toString(),
              QStringLiteral("Notiz"));
    EXPECT_EQ(scalar(QStringLiteral("select V_WeinID from WCuvora where V_TagCode = 'A0001003'"))
                  .toLongLong(),
              other);
    // Back on the other wine, its cellar book still shows its one booking.
    ASSERT_TRUE(dm.TWein.findKey({other}));
    EXPECT_EQ(dm.TKeller.recordCount(), 1);
}

// A cascade that fails stops the delete: the wine and its cellar book stay as they were.
TEST_F(DaMoTest, FailedCascadeLeavesTheWineAndItsBookings)
{
    const qint64 wine = addWine(QStringLiteral("Bleibt"));
    addBooking(wine, 6, QDate(2023, 1, 1));
    addBooking(wine, -1, QDate(2023, 2, 1));
    TDaMo &dm = createModule();
    // Dropping the tag table after the module opened makes the tag step of the cascade fail inside
    // the delete.
    db.dropTable(QStringLiteral("WCuvora"));
    ASSERT_TRUE(dm.TWein.findKey({wine}));
    EXPECT_THROW(dm.TWein.deleteRecord(), dv::db::EngineError);
    // Neither the wine nor either of its two bookings was removed in the file.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from WWein where W_WeinID = ?"), {wine}).toInt(), 1);
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from WKeller where W_WeinID = ?"), {wine}).toInt(),
        2);
    // The cursor stays on the wine after the failed delete.
    EXPECT_EQ(dm.TWein.field(QStringLiteral("W_WeinID"))->asInteger(), wine);
}

TEST_F(DaMoTest, DeletingAnAddressClearsItInEveryRoleAndAKindInEveryWine)
{
    const qint64 producer =
        insert(QStringLiteral("WAdress"), {{QStringLiteral("Z_Name2"), QStringLiteral("Gut")}});
    const qint64 keep =
        insert(QStringLiteral("WAdress"), {{QStringLiteral("Z_Name2"), QStringLiteral("Haus")}});
    const qint64 kind =
        insert(QStringLiteral("WArten"), {{QStringLiteral("A_Name"), QStringLiteral("Sekt")}});
    QList<qint64> wines;
    // Three wines with the first address as producer, the second as merchant, and the kind.
    for (int i = 0; i < 3; ++i)
        wines << addWine(QStringLiteral("E%1").arg(i), {{QStringLiteral("W_Erzeuger"), producer},
                                                        {QStringLiteral("W_Haendler"), keep},
                                                        {QStringLiteral("W_Art_ID"), kind}});
    // One wine with the roles swapped, so the delete must clear the merchant column as well as the
    // producer column.
    wines << addWine(QStringLiteral("H"), {{QStringLiteral("W_Haendler"), producer},
                                           {QStringLiteral("W_Erzeuger"), keep}});
    TDaMo &dm = createModule();
    // The address is the merchant of one wine and the producer of three.
    ASSERT_TRUE(dm.TAdressen.locate({QStringLiteral("W_AdressID")}, {producer}));
    dm.TAdressen.deleteRecord();
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from WWein where W_Erzeuger = ? or W_Haendler = ?"),
               {producer, producer})
            .toInt(),
        0);
    // Three null producers, the three E wines; wine H keeps the second address as producer.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WWein where W_Erzeuger is null")).toInt(),
              3);
    // The second address stays the merchant of the three E wines.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from WWein where W_Haendler = ?"), {keep}).toInt(),
        3);
    // The wine cursor shows it at once.
    ASSERT_TRUE(dm.TWein.findKey({wines[0]}));
    // After findKey the wine cursor shows the cleared producer, and its lookup field is empty.
    EXPECT_TRUE(dm.TWein.field(QStringLiteral("W_Erzeuger"))->isNull());
    EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Erzeuger_LU"))->asString(), QString());

    ASSERT_TRUE(dm.TArten.locate({QStringLiteral("A_ArtenID")}, {kind}));
    dm.TArten.deleteRecord();
    // Deleting the kind clears W_Art_ID in every wine; only the three E wines had it.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from WWein where W_Art_ID is not null")).toInt(), 0);
    ASSERT_TRUE(dm.TWein.findKey({wines[1]}));
    EXPECT_TRUE(dm.TWein.field(QStringLiteral("W_Art_ID"))->isNull());
}

// Refusing to save the wine after a booking undoes the booking: stock and cellar book agree.
TEST_F(DaMoTest, BookingAndStockAreStoredTogetherOrNotAtAll)
{
    const qint64 wine = addWine(QStringLiteral("Lager"), {{QStringLiteral("W_Bestand"), 0}});
    TDaMo &dm = createModule();
    setup->AskOnChange = true;
    // One booking as a window makes it: a store-in of 6, the stock recomputed from the cellar
    // book, then the wine saved with that stock; the wine save is where the question comes.
    const auto movement = [&] {
        dm.TKeller.append();
        dm.TKeller.field(QStringLiteral("K_Status"))->setAsString(QStringLiteral("E"));
        dm.TKeller.field(QStringLiteral("K_Anzahl"))->setAsInteger(6);
        dm.PostBooking(TMovement::StoreIn);
        // The stock is taken from the booking rows, here 6 after the single store-in of 6.
        const int n = int(TWineStock::OfBook(dm.DbDV, wine).Bottles);
        dm.TWein.edit();
        dm.TWein.field(QStringLiteral("W_Bestand"))->setAsInteger(n);
        dm.TWein.post();
    };
    ASSERT_TRUE(dm.TWein.findKey({wine}));
    // The question comes before anything is written: no transaction is open while it is asked.
    auto watching =
        std::make_shared<dv::test::TransactionWatchingPrompter>(dm.DbDV, shell.prompter);
    dv::shell::Services services = dv::shell::services();
    services.prompter = watching;
    // The scope installs the services with the watcher for the rest of the test.
    dv::shell::ServicesScope scope(services);
    shell.prompter->answers << MsgResult::No;
    // With No, RunBooking reports failure and keeps neither the booking nor the stock: file,
    // cursor and field below all still show none.
    EXPECT_FALSE(dm.RunBooking(movement));
    EXPECT_EQ(watching->askedInTransaction, 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WKeller")).toInt(), 0);
    EXPECT_EQ(dm.TKeller.recordCount(), 0);
    EXPECT_EQ(
        scalar(QStringLiteral("select W_Bestand from WWein where W_WeinID = ?"), {wine}).toInt(),
        0);
    EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Bestand"))->asInteger(), 0);

    shell.prompter->answers << MsgResult::Yes;
    EXPECT_TRUE(dm.RunBooking(movement));
    // Two questions over both runs, one per run, and neither asked with a transaction open.
    EXPECT_EQ(watching->asked, 2);
    EXPECT_EQ(watching->askedInTransaction, 0);
    EXPECT_EQ(scalar(QStringLiteral("select sum(K_Anzahl) from WKeller where W_WeinID = ?"), {wine})
                  .toInt(),
              6);
    EXPECT_EQ(
        scalar(QStringLiteral("select W_Bestand from WWein where W_WeinID = ?"), {wine}).toInt(),
        6);
    EXPECT_EQ(dm.TKeller.recordCount(), 1);
    // The new booking is dated today.
    EXPECT_EQ(dm.TKeller.field(QStringLiteral("K_Datum"))->asDate(), shell.clock->current.date());
}

// The tags follow the bookings without any window: a store-in gives tags, a withdrawal consumes
// them, a correction or another post leaves them, and deleting a booking takes its tag change
// back. With the option off, nothing of the tags changes.
TEST_F(DaMoTest, BookingsDriveTheTagBookkeepingOnlyWithTagsSwitchedOn)
{
    const qint64 wine = addWine(QStringLiteral("Tags"), {{QStringLiteral("W_Bestand"), 0}});
    // Six free tags, T0001000 to T0001005, tied to no wine, for the store-ins to draw from.
    for (int i = 0; i < 6; ++i)
        insert(QStringLiteral("WCuvora"),
               {{QStringLiteral("V_TagCode"), QStringLiteral("T000100%1").arg(i)},
                {QStringLiteral("V_Consumed"), false},
                {QStringLiteral("V_Locked"), false}});
    TDaMo &dm = createModule();
    ASSERT_TRUE(dm.TWein.findKey({wine}));
    // Appends a booking of the given quantity, status A for a negative one and E otherwise, posts
    // it with the given movement and returns PostBooking's result, used below as the booking key.
    const auto book = [&](TMovement movement, int quantity) {
        dm.TKeller.append();
        dm.TKeller.field(QStringLiteral("K_Status"))
            ->setAsString(quantity < 0 ? QStringLiteral("A") : QStringLiteral("E"));
        dm.TKeller.field(QStringLiteral("K_Anzahl"))->setAsInteger(quantity);
        dm.TKeller.field(QStringLiteral("K_Bestand"))->setAsInteger(0);
        return dm.PostBooking(movement);
    };
    // The tags as "code booking consumed" of the wine, by code.
    const auto tagsOfWine = [&] {
        // Reads the wine's tags from the file ordered by code, each as code, booking key and
        // consumed flag, so one list comparison checks which tags were taken, for which booking
        // and in what order.
        dv::db::Query q(&db);
        q.setSql(QStringLiteral("select V_TagCode, V_BuchID, V_Consumed from WCuvora where "
                                "V_WeinID = :wine order by V_TagCode"));
        q.setParam(QStringLiteral("wine"), wine);
        q.open();
        QStringList tags;
        for (q.first(); !q.eof(); q.next())
            tags << QStringLiteral("%1 %2 %3")
                        .arg(q.field(0)->asString())
                        .arg(q.field(1)->asInteger())
                        .arg(q.field(2)->asBoolean() ? 1 : 0);
        return tags;
    };
    setup->DefSetCuvora = false;
    // With the option off, a store-in of 2 ties no tag to the wine.
    book(TMovement::StoreIn, 2);
    EXPECT_TRUE(tagsOfWine().isEmpty());

    setup->DefSetCuvora = true;
    // With it on, a store-in of 2 takes the two lowest free codes and ties them to the new
    // booking.
    const qint64 in = book(TMovement::StoreIn, 2);
    const QString i = QString::number(in);
    EXPECT_EQ(tagsOfWine(), QStringList({"T0001000 " + i + " 0", "T0001001 " + i + " 0"}));
    // A withdrawal of 1 consumes the lowest tag and moves it to the withdrawal's booking; the
    // other tag stays with the store-in.
    const qint64 out = book(TMovement::TakeOut, -1);
    const QString o = QString::number(out);
    EXPECT_EQ(tagsOfWine(), QStringList({"T0001000 " + o + " 1", "T0001001 " + i + " 0"}));
    book(TMovement::Correction, 5);
    dm.TKeller.edit(); // a plain post of the current row gives and takes no tag either
    dm.TKeller.field(QStringLiteral("K_Anlass"))->setAsString(QStringLiteral("Fest"));
    dm.TKeller.post();
    // The correction of 5 and the plain edit leave exactly the two tags.
    EXPECT_EQ(tagsOfWine().size(), 2);
    ASSERT_TRUE(dm.TKeller.locate({QStringLiteral("K_BuchID")}, {out}));
    // Deleting the withdrawal takes its change back: T0001000 is unconsumed again and its booking
    // shows 0, while it stays with the wine.
    dm.TKeller.deleteRecord();
    EXPECT_EQ(tagsOfWine(), QStringList({"T0001000 0 0", "T0001001 " + i + " 0"}));

    // A bookkeeping error stops the deletion of the booking.
    db.dropTable(QStringLiteral("WCuvora"));
    ASSERT_TRUE(dm.TKeller.locate({QStringLiteral("K_BuchID")}, {in}));
    // With the tag table gone, the delete of the store-in throws and its booking row is still in
    // the file.
    EXPECT_THROW(dm.TKeller.deleteRecord(), dv::db::EngineError);
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from WKeller where K_BuchID = ?"), {in}).toInt(), 1);
}

TEST_F(DaMoTest, PurchasePriceRoundTripsThroughTheChosenCurrency)
{
    const qint64 wine = addWine(QStringLiteral("Preis"));
    TDaMo &dm = createModule();
    ASSERT_TRUE(dm.TWein.findKey({wine}));
    // One field pointer serves every round; each round edits the wine, picks the currency, types
    // the text and posts.
    dv::db::Field *price = dm.TWein.field(QStringLiteral("W_Preis_Kauf"));
    const auto stored = [&] {
        return scalar(QStringLiteral("select W_Preis_Kauf from WWein where W_WeinID = ?"), {wine})
            .toDouble();
    };
    // The currency indexes the fixture's table: 0 is the euro at 1.0, 1 the second currency at
    // 1.95583, 2 one without a rate. The typed amount is converted to the base: 10,00 / 1.95583 is
    // about 5.11292, stored as 5.1129, and 1.234,56 gives 631.2205, so stored values are rounded
    // to four places while the display converts back to 10,00.
    const struct {
        int currency; // of the price button and of the wine
        QString typed;
        std::optional<double> stored; // nothing: refused, the price stays
        QString shown;
    } cases[] = {
        {1, QStringLiteral("10,00"), 5.1129, QStringLiteral("10,00")},
        {1, QStringLiteral("19,99"), 10.2207, QStringLiteral("19,99")},
        {1, QStringLiteral("1.234,56"), 631.2205, QStringLiteral("1234,56")},
        {0, QStringLiteral("12.50"), 12.5, QStringLiteral("12,50")},
        // A point that groups three digits is a thousands separator, as in a German amount.
        {0, QStringLiteral("1.234"), 1234.0, QStringLiteral("1234,00")},
        {0, QStringLiteral("12,50"), 12.5, QStringLiteral("12,50")},
        // Mistyped amounts are refused with the user's message; the stored price stays.
        {0, QStringLiteral("12,50 €"), std::nullopt, QStringLiteral("12,50")},
        {0, QStringLiteral("1O,00"), std::nullopt, QStringLiteral("12,50")},
        {0, QStringLiteral("abc"), std::nullopt, QStringLiteral("12,50")},
        // A currency without a rate or outside the table counts as the base currency.
        {2, QStringLiteral("7,00"), 7.0, QStringLiteral("7,00")},
        {9, QStringLiteral("8,00"), 8.0, QStringLiteral("8,00")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The price stored before this round, which a refused text must leave in place.
        const double before = stored();
        dm.TWein.edit();
        dm.TWein.field(QStringLiteral("W_Waehrung"))->setAsInteger(c.currency);
        // Accepted texts are set plainly; refused ones must throw InvalidValue with the message
        // that quotes the typed text and names the field Kaufpreis.
        if (c.stored) {
            price->setText(c.typed);
        } else {
            try {
                price->setText(c.typed);
                ADD_FAILURE() << "a mistyped price was taken";
            } catch (const dv::db::EngineError &e) {
                EXPECT_EQ(e.code(), dv::db::InvalidValue);
                EXPECT_EQ(
                    dv::ErrorText(e),
                    QStringLiteral("\"%1\" ist kein gültiger Wert für das Feld \"Kaufpreis\".")
                        .arg(c.typed));
            }
        }
        // The field holds the converted base amount, or the earlier price after a refused text.
        EXPECT_NEAR(price->asFloat(), c.stored.value_or(before), 1e-9);
        // The display converts back to the chosen currency with a decimal comma and no grouping,
        // so "1.234,56" shows as "1234,56".
        EXPECT_EQ(price->displayText(), c.shown);
        // Under the default settings each post asks, so one Yes is queued per round.
        shell.prompter->answers << MsgResult::Yes;
        dm.TWein.post();
        EXPECT_NEAR(stored(), c.stored.value_or(before), 1e-9);
    }
    // An empty text changes nothing; the text to edit has no leading zero.
    dm.TWein.edit();
    // Empty text leaves the value of the last round, 8.0 in currency 9.
    price->setText(QString());
    EXPECT_NEAR(price->asFloat(), 8.0, 1e-9);
    price->setAsFloat(0.5);
    // The text to edit drops the leading zero that the display keeps.
    EXPECT_EQ(price->editText(), QStringLiteral(",50"));
    EXPECT_EQ(price->displayText(), QStringLiteral("0,50"));
    dm.TWein.cancel();
}

TEST_F(DaMoTest, CellarBookPriceShowsItsCurrencyOrNothingForZero)
{
    const qint64 wine = addWine(QStringLiteral("Keller"));
    // The price 12.5 is in the base and the booking's currency is 1, so it shows as 12.5 × 1.95583
    // = 24.447875, rounded to "24,45 DM".
    addBooking(wine, 1, QDate(2023, 1, 3),
               {{QStringLiteral("K_Preis"), 12.5}, {QStringLiteral("K_Waehrung"), 1}});
    // A zero price, and a withdrawal with no price, both show an empty text.
    addBooking(wine, 1, QDate(2023, 1, 2),
               {{QStringLiteral("K_Preis"), 0.0}, {QStringLiteral("K_Waehrung"), 1}});
    addBooking(wine, -1, QDate(2023, 1, 1));
    TDaMo &dm = createModule();
    ASSERT_TRUE(dm.TWein.findKey({wine}));
    QStringList shown;
    // The rows come newest first, dated the 3rd, 2nd and 1st, matching the list below.
    for (dm.TKeller.first(); !dm.TKeller.eof(); dm.TKeller.next())
        shown << dm.TKeller.field(QStringLiteral("K_Preis"))->displayText();
    // Newest first.
    EXPECT_EQ(shown, QStringList({QStringLiteral("24,45 DM"), QString(), QString()}));
}

TEST_F(DaMoTest, RatingsShowTheirFirstPart)
{
    // Ratings are stored as parts separated by semicolons; the display shows only the text before
    // the first one.
    const qint64 wine = addWine(QStringLiteral("Karte"),
                                {{QStringLiteral("W_Punkte_20"), QStringLiteral("17,5;3;2;;Notiz")},
                                 {QStringLiteral("W_Punkte_DLG"), QStringLiteral("4,50;1;0")}});
    TDaMo &dm = createModule();
    ASSERT_TRUE(dm.TWein.findKey({wine}));
    EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Punkte_20"))->displayText(), QStringLiteral("17,5"));
    EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Punkte_DLG"))->displayText(),
              QStringLiteral("4,50"));
}

// The figures as stored; the window colours and formats them.
TEST_F(DaMoTest, TheCurrentWinesFiguresAndStateAreAnnounced)
{
    // Two stocks below the minimum with different flags, and one above it.
    const struct {
        int stock, minimum;
        bool subscription, drunk;
    } cases[] = {
        {2, 5, true, true},
        {2, 5, true, false},
        {2, 5, false, false},
        {6, 5, false, false},
    };
    QList<qint64> ids;
    // Every wine has price 10.0 in currency 1, type 42, vintage 2000 plus its stock and a country
    // key equal to its stock, so the vintage and the value differ by case.
    for (const auto &c : cases)
        ids << addWine(QStringLiteral("Farbe"), {{QStringLiteral("W_Bestand"), c.stock},
                                                 {QStringLiteral("W_Bestand_Min"), c.minimum},
                                                 {QStringLiteral("W_Subskript"), c.subscription},
                                                 {QStringLiteral("W_Verstecken"), c.drunk},
                                                 {QStringLiteral("W_Preis_Kauf"), 10.0},
                                                 {QStringLiteral("W_Waehrung"), 1},
                                                 {QStringLiteral("W_Typ"), 42},
                                                 {QStringLiteral("W_Jahrgang"), 2000 + c.stock},
                                                 {QStringLiteral("W_LandID"), c.stock}});
    const qint64 plain = addWine(QStringLiteral("Schlicht"));
    TDaMo &dm = createModule();
    for (int i = 0; i < ids.size(); ++i) {
        // Resetting the counter shows that findKey itself announces the wine.
        notices.wines = 0;
        ASSERT_TRUE(dm.TWein.findKey({ids[i]}));
        EXPECT_GE(notices.wines, 1);
        EXPECT_EQ(notices.wine.Stock, cases[i].stock);
        EXPECT_EQ(notices.wine.MinimumStock, cases[i].minimum);
        EXPECT_EQ(notices.wine.Subscription, cases[i].subscription);
        EXPECT_EQ(notices.wine.Finished, cases[i].drunk);
        // The stock's worth in the base currency: stock × 10 €.
        EXPECT_DOUBLE_EQ(notices.wine.StockValue, cases[i].stock * 10.0);
        EXPECT_EQ(notices.wine.WineId, ids[i]);
        EXPECT_EQ(notices.wine.Vintage, std::optional<int>(2000 + cases[i].stock));
        // HasCountry holds because W_LandID is 2 or 6 here.
        EXPECT_TRUE(notices.wine.HasCountry);
        EXPECT_EQ(notices.stateText, QStringLiteral("- blättern -"));
        EXPECT_EQ(notices.wine.Currency, 1);
        // A type outside 0..8 is the "no type" one.
        EXPECT_EQ(notices.wine.Type, 0);
        // AnnouncedWine gives the figures last announced, here of the row just found.
        ASSERT_NE(dm.AnnouncedWine(), nullptr);
        EXPECT_EQ(dm.AnnouncedWine()->WineId, ids[i]);
    }
    // The plain wine has neither vintage nor country.
    ASSERT_TRUE(dm.TWein.findKey({plain}));
    EXPECT_EQ(notices.wine.Vintage, std::nullopt);
    EXPECT_FALSE(notices.wine.HasCountry);
    ASSERT_TRUE(dm.TWein.findKey({ids[0]}));

    notices.wines = 0;
    // Entering Edit changes the state text and the record state, but the stock edited next
    // announces no figures.
    dm.TWein.edit();
    EXPECT_EQ(notices.stateText, QStringLiteral("- bearbeiten -"));
    EXPECT_EQ(notices.recordStates.last(), TRecordState::Edit);
    dm.TWein.field(QStringLiteral("W_Bestand"))->setAsInteger(9);
    // What is being edited is no stored figure.
    EXPECT_EQ(notices.wines, 0);
    dm.TWein.cancel();
    EXPECT_EQ(notices.recordStates.last(), TRecordState::Browse);
    // Closing the tables sets the state text to "- - -" and leaves no announced wine.
    dm.OpenTables(false);
    EXPECT_EQ(notices.stateText, QStringLiteral("- - -"));
    EXPECT_EQ(dm.AnnouncedWine(), nullptr);
}

TEST_F(DaMoTest, TheCellarBookOfTheCurrentWineIsAnnounced)
{
    const qint64 empty = addWine(QStringLiteral("Leer"), {{QStringLiteral("W_Bestand"), 0}});
    const qint64 stocked = addWine(QStringLiteral("Voll"), {{QStringLiteral("W_Bestand"), 4}});
    const qint64 drunk = addWine(QStringLiteral("Aus"), {{QStringLiteral("W_Bestand"), 0}});
    addBooking(stocked, 4, QDate(2023, 1, 1));
    addBooking(drunk, 2, QDate(2023, 1, 1));
    addBooking(drunk, -2, QDate(2023, 2, 1));
    TDaMo &dm = createModule();
    // Rows is the wine's booking count; takeOut and change say whether a withdrawal or a change
    // can start.
    const struct {
        qint64 wine;
        int rows;
        bool takeOut, change;
    } cases[] = {
        {empty, 0, false, false},
        {stocked, 1, true, true},
        {drunk, 2, false, true},
    };
    for (const auto &c : cases) {
        // The empty wine allows neither; the stocked wine with 4 bottles allows both; the drunk
        // wine with stock 0 still offers a change of its two bookings but no withdrawal.
        ASSERT_TRUE(dm.TWein.findKey({c.wine}));
        EXPECT_EQ(notices.book.Rows, c.rows);
        EXPECT_EQ(notices.book.TakeOut, c.takeOut);
        EXPECT_EQ(notices.book.Change, c.change);
    }
    // While the wine is edited no booking can start.
    ASSERT_TRUE(dm.TWein.findKey({stocked}));
    dm.TWein.edit();
    // The refresh announces the book again; with the wine in Edit both commands are off though its
    // one row is counted.
    dm.TKeller.refresh();
    EXPECT_EQ(notices.book.Rows, 1);
    EXPECT_FALSE(notices.book.TakeOut);
    EXPECT_FALSE(notices.book.Change);
    dm.TWein.cancel();
}

// The region list filtered for one wine's country, and the site list, are not filtered for the
// next wine; a new wine has no announced figures yet.
TEST_F(DaMoTest, MovingToAnotherWineClearsThePlaceFilters)
{
    const qint64 first = addWine(QStringLiteral("Erster"));
    const qint64 second = addWine(QStringLiteral("Zweiter"));
    TDaMo &dm = createModule();
    ASSERT_TRUE(dm.TWein.findKey({first}));
    for (dv::db::Table *t : {&dm.TGebiet, &dm.TLagen}) {
        // "1 = 0" hides every row, so a list left filtered for the next wine would be empty.
        t->setFilter(QStringLiteral("1 = 0"));
        t->setFiltered(true);
    }
    ASSERT_TRUE(dm.TWein.findKey({second}));
    EXPECT_TRUE(dm.TGebiet.filter().isEmpty());
    EXPECT_TRUE(dm.TLagen.filter().isEmpty());

    ASSERT_NE(dm.AnnouncedWine(), nullptr);
    // A new row has no announced figures; the cancel announces the row the cursor returns to.
    dm.TWein.append();
    EXPECT_EQ(dm.AnnouncedWine(), nullptr);
    dm.TWein.cancel();
    ASSERT_NE(dm.AnnouncedWine(), nullptr);
    EXPECT_EQ(dm.AnnouncedWine()->WineId, dm.TWein.field(QStringLiteral("W_WeinID"))->asInteger());
}

// A stored change of the wine's country is announced once it is committed, for this one save.
TEST_F(DaMoTest, AStoredCountryChangeIsAnnouncedAndRegionFiltersAreCleared)
{
    const qint64 wine = addWine(QStringLiteral("Baum"));
    TDaMo &dm = createModule();
    setup->AskOnChange = false;
    // A region filter for country 3, set before the wine's country changes.
    dm.TGebiet.setFilter(QStringLiteral("G_LandID = 3"));
    dm.TGebiet.setFiltered(true);
    ASSERT_TRUE(dm.TWein.findKey({wine}));
    dm.TWein.edit();
    dm.TWein.field(QStringLiteral("W_LandID"))->setAsInteger(7);
    EXPECT_EQ(notices.countriesStored, 0);
    notices.recordCounts = 0;
    // Inside a transaction the notice waits for the commit.
    {
        // The post runs inside a transaction of the caller; the country notice waits until that
        // commit.
        dv::db::Transaction tx(dm.DbDV);
        dm.TWein.post();
        EXPECT_EQ(notices.countriesStored, 0);
        tx.commit();
    }
    EXPECT_EQ(notices.countriesStored, 1);
    // The commit also clears the region filter.
    EXPECT_TRUE(dm.TGebiet.filter().isEmpty());
    // A table of one row brings the record controls up to date.
    EXPECT_EQ(notices.recordCounts, 1);

    // The next save without a change of country, and a cancelled one, announce nothing.
    dm.TWein.edit();
    dm.TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Strauch"));
    // A name-only save, a cancelled country change and another name-only save give no further
    // country notice.
    dm.TWein.post();
    dm.TWein.edit();
    dm.TWein.field(QStringLiteral("W_LandID"))->setAsInteger(8);
    dm.TWein.cancel();
    dm.TWein.edit();
    dm.TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Hecke"));
    dm.TWein.post();
    EXPECT_EQ(notices.countriesStored, 1);
    // A rolled-back save announces nothing.
    dm.TWein.edit();
    dm.TWein.field(QStringLiteral("W_LandID"))->setAsInteger(9);
    {
        // The transaction ends without a commit, so its rollback drops the country change and its
        // notice with it.
        dv::db::Transaction tx(dm.DbDV);
        dm.TWein.post();
    }
    EXPECT_EQ(notices.countriesStored, 1);
}

// The rating's band (96-100, 90-95, 80-89, 70-79) and the maturity 1 to 4; outside them none.
TEST_F(DaMoTest, TheVintageRowsRatingBandAndMaturityAreAnnounced)
{
    // Each case gives the stored rating and maturity, the expected band index and the maturity
    // shown: 100 is band 0, 85 band 2, 69 and 101 have none (-1); maturity 5 and a null maturity
    // both show 0.
    const struct {
        QVariant rating, maturity;
        int band, maturityShown;
    } cases[] = {
        {100, 1, 0, 1}, {95, 3, 1, 3},   {80, 4, 2, 4},          {70, 2, 3, 2},
        {69, 0, -1, 0}, {101, 5, -1, 0}, {85, QVariant(), 2, 0},
    };
    // One country, whose name joins the region text in the computed "vorkommen" field.
    const qint64 land =
        insert(QStringLiteral("WLand"), {{QStringLiteral("L_Name"), QStringLiteral("Italien")}});
    // One row per case in ascending years from 1990, which gives the case order the loop expects.
    int year = 1990;
    for (const auto &c : cases)
        insert(QStringLiteral("WJahr"),
               {{QStringLiteral("J_LandID"), land},
                {QStringLiteral("J_Gebiet_TXT"), QStringLiteral("Piemont")},
                {QStringLiteral("J_Jahr"), year++},
                {QStringLiteral("J_Bewertung"), c.rating},
                {QStringLiteral("J_Trinkreife"), c.maturity}});
    TDaMo &dm = createModule();
    dm.QJahrTab.open();
    int i = 0;
    // Each row move announces that row's band and maturity; Notices starts band at -2, so a row
    // that announced nothing matches no expected value.
    for (dm.QJahrTab.first(); !dm.QJahrTab.eof(); dm.QJahrTab.next(), ++i) {
        EXPECT_EQ(dm.QJahrTab.field(QStringLiteral("vorkommen"))->asString(),
                  QStringLiteral("Italien - Piemont"));
        EXPECT_EQ(notices.band, cases[i].band) << i;
        EXPECT_EQ(notices.maturity, cases[i].maturityShown) << i;
    }
    // Every row was visited, one per case.
    EXPECT_EQ(i, int(std::size(cases)));
}

TEST_F(DaMoTest, APostedGrapeVarietyIsAnnounced)
{
    TDaMo &dm = createModule();
    // Appending and posting a grape variety announces its name once.
    dm.TSorten.append();
    dm.TSorten.field(QStringLiteral("S_Name"))->setAsString(QStringLiteral("Lemberger"));
    dm.TSorten.post();
    EXPECT_EQ(notices.grapes, QStringList({QStringLiteral("Lemberger")}));
}
