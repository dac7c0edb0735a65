// The data module's creation, its tables and lookups, and the fill routines.
#include "tests/data/test_damo_fixture.h"

#include "core/DVLNGClass.h"
#include "core/ErrorText.h"
#include "core/HSCrypt.h"
#include "data/WineStock.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "tests/support/Unwritable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using dv::test::DaMoTest;

// The three countries go in neither in name nor in code order, so the sorted CountryMap below
// shows that the module sorts them itself. For these three, both orders agree: DEU, FRA, ITA.
TEST_F(DaMoTest, CreationOpensTheTenTablesAndReadsTheSystemRow)
{
    insert(QStringLiteral("WLand"), {{QStringLiteral("L_Name"), QStringLiteral("Italien")},
                                     {QStringLiteral("L_ISO3"), QStringLiteral("ITA")}});
    insert(QStringLiteral("WLand"), {{QStringLiteral("L_Name"), QStringLiteral("Deutschland")},
                                     {QStringLiteral("L_ISO3"), QStringLiteral("DEU")}});
    insert(QStringLiteral("WLand"), {{QStringLiteral("L_Name"), QStringLiteral("Frankreich")},
                                     {QStringLiteral("L_ISO3"), QStringLiteral("FRA")}});
    // The bottle types are one text with CRLF after each line, the last line included. The
    // expected list has three items, so the split drops the empty piece after the final break.
    insert(
        QStringLiteral("WSystem"),
        {{QStringLiteral("DV_Filter"), QStringLiteral("EN")},
         {QStringLiteral("DV_Web_URL"), QStringLiteral("www.example-wine-cellar.invalid/english")},
         {QStringLiteral("DV_Bottle_Types"), QStringLiteral("0,375 l\r\n0,75 l\r\nMagnum\r\n")}});

    TDVLanguage language(folder);
    language.Filter = QStringLiteral("EN");
    // Creation reads the system row of the language that Language points to at that moment. The
    // local object is swapped in only around createModule, and the previous pointer is put back
    // for the tests that follow.
    TDVLanguage *previous = Language;
    Language = &language;
    TDaMo &dm = createModule();
    Language = previous;

    // Every table in this list must be open after a start without trouble. TCuvora is not among
    // them and stays closed, as the next check shows.
    for (dv::db::Dataset *ds : std::initializer_list<dv::db::Dataset *>{
             &dm.TSystem, &dm.TWein, &dm.TSorten, &dm.TArten, &dm.TAdressen, &dm.TKeller, &dm.TLand,
             &dm.TGebiet, &dm.TLagen, &dm.TKlass})
        EXPECT_TRUE(ds->isActive()) << qPrintable(ds->objectName());
    EXPECT_FALSE(dm.TCuvora.isActive());
    EXPECT_FALSE(dm.DatabaseFailed);
    // Only the row of the language is visible.
    EXPECT_EQ(dm.TSystem.recordCount(), 1);
    EXPECT_EQ(dm.TSystem.field(QStringLiteral("DV_Filter"))->asString(), QStringLiteral("EN"));
    // The whole address, also beyond the 24 characters of the language header.
    EXPECT_EQ(language.Website, QStringLiteral("www.example-wine-cellar.invalid/english"));
    // The bottle types reach the notices as one item per line.
    EXPECT_EQ(notices.bottleTypes, QStringList({QStringLiteral("0,375 l"), QStringLiteral("0,75 l"),
                                                QStringLiteral("Magnum")}));
    // Each country becomes code=name. With the rows above, the map comes out in the order DEU,
    // FRA, ITA.
    EXPECT_EQ(dm.CountryMap,
              QStringList({QStringLiteral("DEU=Deutschland"), QStringLiteral("FRA=Frankreich"),
                           QStringLiteral("ITA=Italien")}));
    // A start without trouble shows the user no message.
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

TEST_F(DaMoTest, LanguageWithoutSystemRowGivesAnEmptyWebAddress)
{
    // No WSystem row is inserted for FR, so the filtered system table is empty.
    TDVLanguage language(folder);
    language.Filter = QStringLiteral("FR");
    // The old address is set beforehand so the check below shows that creation clears it rather
    // than leaving it.
    language.Website = QStringLiteral("www.old.invalid");
    TDVLanguage *previous = Language;
    Language = &language;
    TDaMo &dm = createModule();
    Language = previous;
    EXPECT_EQ(dm.TSystem.recordCount(), 0);
    EXPECT_EQ(language.Website, QString());
}

TEST_F(DaMoTest, VintageAcceptsYearsFrom1855ToTheCurrentYear)
{
    const qint64 id = addWine(QStringLiteral("Barolo"));
    TDaMo &dm = createModule();
    // findKey positions on the added wine and edit opens it, so each setAsInteger below runs the
    // field's range check on a real row.
    ASSERT_TRUE(dm.TWein.findKey({id}));
    dm.TWein.edit();
    dv::db::Field *vintage = dm.TWein.field(QStringLiteral("W_Jahrgang"));
    const struct {
        int year;
        bool accepted;
    } cases[] = {{1854, false}, {1855, true}, {2024, true}, {2025, false}};
    // Each year is set on its own. The field refuses a year by throwing EngineError, which marks
    // that case as not accepted.
    for (const auto &c : cases) {
        bool accepted = true;
        try {
            vintage->setAsInteger(c.year);
        } catch (const dv::db::EngineError &) {
            accepted = false;
        }
        EXPECT_EQ(accepted, c.accepted) << c.year;
    }
    // cancel drops the last value set, so no year tried here is posted.
    dm.TWein.cancel();
}

// Without a window beside a field (an import, a library run) the engine's errors still name
// it as the user knows it: every field of the module carries a German label, and no error
// text shows an internal field name.
TEST_F(DaMoTest, EngineErrorsNameTheFieldByItsLabelWithoutAWindow)
{
    const qint64 id = addWine(QStringLiteral("Barolo"));
    TDaMo &dm = createModule();
    // Creation leaves these two closed, so they are opened here to give their fields to the label
    // check.
    dm.QJahrTab.open();
    dm.TCuvora.open();
    // Matches an internal name such as W_Jahrgang or La_Name: one or two capitals, an optional
    // small letter, an underscore and a letter. A label or error text that matches would show the
    // user a name they never see in a window.
    const QRegularExpression internalName(QStringLiteral("\\b[A-Z]{1,2}[a-z]?_[A-Za-z]"));
    for (dv::db::Dataset *ds : std::initializer_list<dv::db::Dataset *>{
             &dm.TSystem, &dm.TSorten, &dm.TArten, &dm.TAdressen, &dm.TLand, &dm.TGebiet,
             &dm.TLagen, &dm.TCuvora, &dm.TWein, &dm.TKeller, &dm.TKlass, &dm.QJahrTab}) {
        ASSERT_TRUE(ds->isActive()) << ds->objectName().toStdString();
        for (const dv::db::Field *f : ds->fields()) {
            EXPECT_FALSE(f->displayLabel.isEmpty()) << f->name().toStdString();
            EXPECT_FALSE(internalName.match(f->displayLabel).hasMatch())
                << f->name().toStdString() << ": " << f->displayLabel.toStdString();
        }
    }

    // One refusal per case. The value goes in by the kind of QVariant it holds, and the label is
    // the text the error must show in double quotes.
    struct Case {
        dv::db::Table *table;
        const char *field;
        QVariant value; // set as text (a string) or as a number; null: left empty on post
        const char *label;
    };
    const Case cases[] = {
        {&dm.TWein, "W_Jahrgang", QStringLiteral("neunzehn"), "Jahrgang"}, // no number
        {&dm.TWein, "W_Jahrgang", 1854, "Jahrgang"},                       // too small
        {&dm.TWein, "W_TrinkBis", 2100, "Trinkreif bis"},                  // too large
        {&dm.TWein, "W_Name", QVariant(), "Name"},                         // required
        {&dm.TKeller, "K_Anzahl", QStringLiteral("zwei"), "Anzahl"},       // no number
        {&dm.TAdressen, "Z_Name2", QVariant(), "Firma"},                   // required
    };
    // The TWein cases edit the added wine and so need a current row. The other tables get a new
    // row from append and need no positioning.
    ASSERT_TRUE(dm.TWein.findKey({id}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        if (c.table == &dm.TWein)
            c.table->edit();
        else
            c.table->append();
        QString text;
        try {
            dv::db::Field *f = c.table->field(QString::fromLatin1(c.field));
            // An invalid value means the field is cleared and the record posted, so the required
            // check runs at post and not when a value is set.
            if (!c.value.isValid()) {
                f->clear();
                if (c.table == &dm.TWein) // a new user is asked before the save
                    shell.prompter->answers << dv::shell::MsgResult::Yes;
                c.table->post();
            } else if (c.value.typeId() == QMetaType::QString) {
                f->setAsString(c.value.toString());
            } else {
                f->setAsInteger(c.value.toInt());
            }
        } catch (const dv::db::EngineError &e) {
            // ErrorText builds the text the user would read from the engine error. That text, not
            // the exception's own message, is what is checked.
            text = dv::ErrorText(e);
        }
        // cancel runs whether the case threw or not, so each case leaves its table out of edit or
        // insert for the next one.
        c.table->cancel();
        // An empty text means the case did not throw. The ASSERT stops here rather than check a
        // label against nothing.
        ASSERT_FALSE(text.isEmpty()) << "the engine refused nothing";
        EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.label))))
            << text.toStdString();
        EXPECT_FALSE(internalName.match(text).hasMatch()) << text.toStdString();
    }
}

TEST_F(DaMoTest, MissingSystemTableEndsTheStartWithMessage90047)
{
    db.dropTable(QStringLiteral("WSystem"));
    int terminated = 0;
    // The callback stands for ending the program. Counting its calls shows that the start asks to
    // end exactly once.
    std::unique_ptr<TDaMo> dm = CreateDataModule([&] { ++terminated; }, folder);
    EXPECT_EQ(terminated, 1);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Datenbanken im Verzeichnis %1 nicht gefunden!").arg(folder));
    // After the refused start, neither the database nor the wine table is open.
    EXPECT_FALSE(dm->DbDV.isOpen());
    EXPECT_FALSE(dm->TWein.isActive());
    // The module sets the global DaMo to itself even when the start fails, and its destruction
    // sets it back to null, as reset shows.
    EXPECT_EQ(DaMo, dm.get());
    dm.reset();
    EXPECT_EQ(DaMo, nullptr);
}

TEST_F(DaMoTest, EmptyFolderEndsTheStartWithMessage90047)
{
    QTemporaryDir empty;
    int terminated = 0;
    std::unique_ptr<TDaMo> dm = CreateDataModule([&] { ++terminated; }, empty.path() + "/");
    EXPECT_EQ(terminated, 1);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_TRUE(shell.prompter->messages[0].text.contains(empty.path()));
    // The start creates no database file in a folder it could not use.
    EXPECT_FALSE(QFile::exists(empty.filePath(QString::fromLatin1(dv::db::Database::FileName))));
}

// A database file that is not readable is reported as damaged, with the reason, and left as it
// is; it is not reported as missing.
TEST_F(DaMoTest, DamagedDatabaseFileIsReportedAndLeftAlone)
{
    QTemporaryDir damaged;
    // A file with the database's name, filled with 8192 bytes of one letter, that holds no
    // database.
    const QString file = damaged.filePath(QString::fromLatin1(dv::db::Database::FileName));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    int terminated = 0;
    std::unique_ptr<TDaMo> dm = CreateDataModule([&] { ++terminated; }, damaged.path() + "/");
    EXPECT_EQ(terminated, 1);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    // A damaged file is an error, shown with the reason and with the note that the file was not
    // changed. It is not the missing-database text of the tests above.
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Error);
    EXPECT_EQ(
        shell.prompter->messages[0].text,
        QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden:\r\nFehler beim Zugriff "
                       "auf die Datenbank \"%1\". Die Datei ist keine Datenbank oder "
                       "beschädigt.\r\nAn der Datei wurde nichts geändert.")
            .arg(file));
    // The file still holds its 8192 bytes and is alone in the folder, so the start wrote no side
    // file beside it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(8192, 'x'));
    EXPECT_EQ(QDir(damaged.path()).entryList(QDir::Files), QStringList({"Dorvane.db"}));
}

// A cellar of an older version, put beside the log that version kept: with its own log the
// start takes the log in and says where the state before it is kept; with another database's
// log the file fails its check, is put back without the log, and the start says so truthfully.
TEST_F(DaMoTest, AnOlderVersionsLogIsTakenInOrLeftOutAndTheCopyIsNamed)
{
    // Runs once with the database's own log and once with a log from a different database.
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "its own log" : "another database's log");
        QTemporaryDir old, work;
        const QString name = QString::fromLatin1(dv::db::Database::FileName);
        const QString file = old.filePath(name);
        // The test's database is copied, so the older version works on its own file in work.
        ASSERT_TRUE(QFile::copy(folder + name, work.filePath(name)));
        {
            // The older version kept a write-ahead log: its file is in that format.
            dv::db::Database version;
            // The database closes at the end of this block, before its file is copied to old in
            // WAL format.
            version.setFolder(work.path());
            version.setPassword(TablePassword());
            version.open();
            version.execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        }
        ASSERT_TRUE(QFile::copy(work.filePath(name), file));
        // An empty folder. With another database's log, the second block creates a new database
        // here, so its log belongs to a different file.
        QTemporaryDir stranger;
        {
            // Killed with a change in its log alone: the log as the version left it.
            dv::db::Database version;
            version.setFolder(own ? work.path() : stranger.path());
            version.setPassword(TablePassword());
            version.open(dv::db::Database::CreateIfMissing);
            version.execute(QStringLiteral("PRAGMA journal_mode=WAL"));
            // With automatic checkpoints off, the changes below stay in the log and never reach
            // the main file copied above.
            version.execute(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
            if (own) {
                // The new wine lives only in the log, so the later locate finds it only if the
                // start took the log in.
                version.execute(QStringLiteral("insert into WWein (W_Name) values ('Spätlese')"));
            } else {
                version.execute(QStringLiteral("create table notes (id integer primary key, "
                                               "text text)"));
                // 2000 rows fill the stranger's log with a table the copied file does not have.
                // With this log, the start finds the file damaged, as the expected message says.
                version.execute(QStringLiteral(
                    "with recursive n(i) as (select 1 union all select i + 1 from n where i < "
                    "2000) insert into notes (text) select 'Notiz ' || i from n"));
            }
            const QString from = QDir(version.folder()).filePath(name);
            // The log and its shared-memory file are copied while the database is still open, so
            // the log still holds its changes, as after a kill.
            for (const char *side : {"-wal", "-shm"})
                ASSERT_TRUE(QFile::copy(from + QLatin1String(side), file + QLatin1String(side)));
        }
        // Messages from the setup are dropped, so only the start's own message is counted.
        shell.prompter->messages.clear();
        TDaMo module;
        // DaMoCreate returns true in both runs: the start goes on whether the log is taken in or
        // left out.
        ASSERT_TRUE(module.DaMoCreate(old.path() + QLatin1Char('/')));
        // The state from before the log is kept in one folder named after the database. The
        // pattern leaves the folder's suffix open.
        const QStringList kept =
            QDir(old.path()).entryList({QStringLiteral("Dorvane.db vor Protokoll *")}, QDir::Dirs);
        ASSERT_EQ(kept.size(), 1);
        // The message names that folder with native separators, so the expected text is built the
        // same way.
        const QString keptIn = QDir::toNativeSeparators(old.filePath(kept[0]));
        ASSERT_EQ(shell.prompter->messages.size(), 1) << shell.prompter->shownTexts().toStdString();
        EXPECT_EQ(shell.prompter->messages[0].text,
                  own ? QStringLiteral("Die Datenbank \"%1\" wurde mit dem Protokoll einer älteren "
                                       "Programmversion abgeglichen. Datenbank und Protokoll, wie "
                                       "sie vorher waren, liegen im Ordner \"%2\"; Sie können ihn "
                                       "löschen, wenn Ihr Keller vollständig ist.")
                            .arg(file, keptIn)
                      : QStringLiteral("Das Protokoll einer älteren Programmversion neben der "
                                       "Datenbank \"%1\" gehörte nicht zu ihr: Mit ihm war die "
                                       "Datei beschädigt. Die Datenbank ist wieder wie vor dem "
                                       "Abgleich, ohne das Protokoll.\r\nDatenbank und Protokoll, "
                                       "wie sie vorher waren, liegen im Ordner \"%2\".")
                            .arg(file, keptIn));
        // The wine written only into the log is found with its own log and not with the
        // stranger's.
        EXPECT_EQ(module.TWein.locate({QStringLiteral("W_Name")}, {QStringLiteral("Spätlese")}),
                  own);
        // In both runs the kept folder holds the log as it was.
        EXPECT_TRUE(QFileInfo::exists(QDir(keptIn).filePath(QStringLiteral("Dorvane.db-wal"))));
    }
}

// A database file that can only be read is said once at the start, and the start goes on.
TEST_F(DaMoTest, AReadOnlyDatabaseIsSaidOnceAtTheStart)
{
    const QString file = folder + QString::fromLatin1(dv::db::Database::FileName);
    db.close();
    dv::test::Unwritable locked(file);
    // Where the file system cannot deny writing, the test stops here.
    ASSERT_TRUE(locked.ok()) << "the file system cannot make a file unwritable";
    TDaMo &module = createModule();
    ASSERT_EQ(shell.prompter->messages.size(), 1) << shell.prompter->shownTexts().toStdString();
    // Exactly one message, a warning. The path in it is cleaned and uses native separators.
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Die Datenbank \"%1\" ist schreibgeschützt: Sie können Ihren Keller "
                             "ansehen, aber keine Änderung speichern.")
                  .arg(QDir::toNativeSeparators(QDir::cleanPath(file))));
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Warning);
    // The start goes on, and the wine table is open for reading.
    EXPECT_TRUE(module.TWein.isActive());
}

TEST_F(DaMoTest, SystemTableInUseEndsTheStartWithMessage41706)
{
    // The exclusive lock on WSystem lasts until the test ends, so the module cannot open that
    // table.
    dv::db::TableLock lock(folder, QStringLiteral("WSystem"), dv::db::TableLock::Exclusive);
    int terminated = 0;
    std::unique_ptr<TDaMo> dm = CreateDataModule([&] { ++terminated; }, folder);
    EXPECT_EQ(terminated, 1);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Error);
    // Only the frame of the text is checked. The part between the brackets is not fixed here.
    EXPECT_TRUE(shell.prompter->messages[0].text.startsWith(QStringLiteral("Es ist ein Fehler [")));
    EXPECT_TRUE(shell.prompter->messages[0].text.endsWith(
        QStringLiteral("] bei der Datenbankinitialisierung aufgetreten...")));
}

TEST_F(DaMoTest, TableThatCannotBeOpenedSwitchesTheProgramOffButKeepsItRunning)
{
    // Locking WLand makes one table fail partway through the opening.
    dv::db::TableLock lock(folder, QStringLiteral("WLand"), dv::db::TableLock::Exclusive);
    // Unlike a failure on WSystem, this start does not end: the module is created, DatabaseFailed
    // is set and one message is shown.
    TDaMo &dm = createModule(true);
    EXPECT_TRUE(dm.DatabaseFailed);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_TRUE(
        shell.prompter->messages[0].text.contains(QStringLiteral("Datenbankinitialisierung")));
    // Opened before the failure: kept open; after it: closed.
    EXPECT_TRUE(dm.TKeller.isActive());
    EXPECT_FALSE(dm.TLand.isActive());
    EXPECT_FALSE(dm.TGebiet.isActive());
    EXPECT_FALSE(dm.TKlass.isActive());
}

TEST_F(DaMoTest, OpenTablesClosesAndReopensAroundMaintenance)
{
    TDaMo &dm = createModule();
    // OpenTables(false) closes the tables and the database itself.
    dm.OpenTables(false);
    EXPECT_FALSE(dm.DbDV.isOpen());
    EXPECT_FALSE(dm.TWein.isActive());
    // OpenTables(true) opens them again, TKlass included.
    dm.OpenTables(true);
    EXPECT_TRUE(dm.TWein.isActive());
    EXPECT_TRUE(dm.TKlass.isActive());
}

TEST_F(DaMoTest, TheStockOfACellarBookAddsTheRowsOfOneWine)
{
    const qint64 a = addWine(QStringLiteral("A"));
    const qint64 b = addWine(QStringLiteral("B"));
    const qint64 c = addWine(QStringLiteral("C"));
    // The bookings for A add up to 6 - 2 + 3 = 7. B has one booking of 12. C has none and so gives
    // 0.
    addBooking(a, 6, QDate(2023, 1, 1));
    addBooking(a, -2, QDate(2023, 2, 1));
    addBooking(a, 3, QDate(2023, 3, 1));
    addBooking(b, 12, QDate(2023, 3, 1));
    TDaMo &dm = createModule();
    EXPECT_EQ(TWineStock::OfBook(dm.DbDV, a).Bottles, 7);
    EXPECT_EQ(TWineStock::OfBook(dm.DbDV, b).Bottles, 12);
    EXPECT_EQ(TWineStock::OfBook(dm.DbDV, c).Bottles, 0);
    // Computing a stock leaves Query1 inactive.
    EXPECT_FALSE(dm.Query1.isActive());
}

TEST_F(DaMoTest, ValuesFromWinesListsOwnWinesInOrder)
{
    const QString cat = QStringLiteral("W_Katalog");
    addWine(QStringLiteral("W1"), {{QStringLiteral("W_Lagerplatz"), QStringLiteral("B")},
                                   {QStringLiteral("W_LandID"), 1}});
    addWine(QStringLiteral("W2"), {{QStringLiteral("W_Lagerplatz"), QStringLiteral("A")},
                                   {QStringLiteral("W_LandID"), 2}});
    addWine(QStringLiteral("W3"), {{QStringLiteral("W_Lagerplatz"), QStringLiteral("A")},
                                   {QStringLiteral("W_LandID"), 1}});
    // W4 belongs to another catalogue and W5 has no place. Neither shows in any expected list, so
    // only the program's own wines with a place are listed.
    addWine(QStringLiteral("W4"), {{QStringLiteral("W_Lagerplatz"), QStringLiteral("Fremd")},
                                   {cat, QStringLiteral("Anderer")}});
    addWine(QStringLiteral("W5"));
    insert(QStringLiteral("WCuvora"), {{QStringLiteral("V_TagCode"), QStringLiteral("A0001001")}});
    insert(QStringLiteral("WCuvora"), {{QStringLiteral("V_TagCode"), QStringLiteral("A0001000")}});
    TDaMo &dm = createModule();

    const QString column = QStringLiteral("w_lagerplatz");
    const struct {
        int mode;
        QString column;
        int country;
        bool distinct;
        QStringList expected;
    } cases[] = {
        {0, column, 0, true, {"A", "B"}},
        {0, column, 0, false, {"A", "A", "B"}},
        {1, column, 1, true, {"A", "B"}},
        {1, column, 2, true, {"A"}},
        {2, QStringLiteral("v_tagcode"), 0, true, {"A0001000", "A0001001"}},
        // A column the table does not have: no items, no message.
        {0, QStringLiteral("w_lagerplatz; drop table wwein"), 0, true, {}},
    };
    // Mode 0 with country 0 gives W2's and W3's A and W1's B, and distinct keeps one A. Mode 1
    // limits the list to a country: country 1 gives W1's B and W3's A, country 2 only W2's A. Mode
    // 2 reads WCuvora's tag codes in sorted order.
    for (const auto &c : cases) {
        EXPECT_EQ(dm.ValuesFromWines(c.column, c.country, c.distinct, c.mode), c.expected)
            << c.mode << " " << qPrintable(c.column);
    }
    // The column text with a second statement in it gives an empty list, and WWein still exists
    // afterwards.
    EXPECT_TRUE(dm.DbDV.hasTable(QStringLiteral("WWein")));
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

// The lists sort without regard to letter case, and hold such values once: the first of them.
TEST_F(DaMoTest, DropDownListsHoldValuesDifferingOnlyInCaseOnce)
{
    // Three places differ only in case and one only by an accent, so the list holds three values.
    for (const char *place :
         {"Keller links", "keller links", "KELLER LINKS", "Keller rechts", "Kellér links"})
        addWine(QStringLiteral("Wein"),
                {{QStringLiteral("W_Lagerplatz"), QString::fromUtf8(place)}});
    // Bookings of wine 1, with two occasions that differ only in case.
    for (const char *occasion : {"Geburtstag", "geburtstag", "Hochzeit"})
        addBooking(1, 1, QDate(2024, 1, 1),
                   {{QStringLiteral("K_Anlass"), QString::fromUtf8(occasion)}});
    TDaMo &dm = createModule();

    const QStringList places = dm.ValuesFromWines(QStringLiteral("w_lagerplatz"), 0, true, 0);
    ASSERT_EQ(places.size(), 3) << places.join(QLatin1Char('|')).toStdString();
    // Which spelling of the case variants stays is checked only in lower case. The expected order
    // puts the accented value before Keller rechts.
    EXPECT_EQ(places[0].toLower(), QStringLiteral("keller links"));
    // An accent makes another value.
    EXPECT_EQ(places.mid(1), (QStringList{QString::fromUtf8("Kellér links"), "Keller rechts"}));

    QStringList occasions;
    // The table may be named with its .db ending.
    dm.FillListFromTable(occasions, QStringLiteral("wkeller.db"), QStringLiteral("k_anlass"), 0);
    ASSERT_EQ(occasions.size(), 2) << occasions.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(occasions[0].toLower(), QStringLiteral("geburtstag"));
    EXPECT_EQ(occasions[1], QStringLiteral("Hochzeit"));
}

TEST_F(DaMoTest, FillListFromTableAppendsAndKeepsQuery1sFilter)
{
    // Two of the three addresses are marked H. Mode 1 lists only those, mode 0 lists all.
    insert(QStringLiteral("WAdress"), {{QStringLiteral("Z_Name2"), QStringLiteral("Zeller")},
                                       {QStringLiteral("Z_HE_Kennz"), QStringLiteral("H")}});
    insert(QStringLiteral("WAdress"), {{QStringLiteral("Z_Name2"), QStringLiteral("Bauer")},
                                       {QStringLiteral("Z_HE_Kennz"), QStringLiteral("E")}});
    insert(QStringLiteral("WAdress"), {{QStringLiteral("Z_Name2"), QStringLiteral("Adler")},
                                       {QStringLiteral("Z_HE_Kennz"), QStringLiteral("H")}});
    TDaMo &dm = createModule();
    dm.Query1.setFilter(QStringLiteral("w_verstecken <> 'true'"));
    dm.Query1.setFiltered(true);

    // The list is not cleared. The names are appended after the item already there and are sorted
    // among themselves.
    QStringList list{QStringLiteral("zuerst")};
    dm.FillListFromTable(list, QStringLiteral("wadress"), QStringLiteral("z_name2"), 0);
    EXPECT_EQ(list, QStringList({"zuerst", "Adler", "Bauer", "Zeller"}));
    QStringList merchants;
    dm.FillListFromTable(merchants, QStringLiteral("wadress"), QStringLiteral("z_name2"), 1);
    EXPECT_EQ(merchants, QStringList({"Adler", "Zeller"}));

    // An unknown column, or a table text that carries more SQL, makes the engine throw
    // EngineError.
    EXPECT_THROW(
        dm.FillListFromTable(merchants, QStringLiteral("wadress"), QStringLiteral("nosuch"), 0),
        dv::db::EngineError);
    EXPECT_THROW(dm.FillListFromTable(merchants, QStringLiteral("wadress where 1=1 --"),
                                      QStringLiteral("z_name2"), 0),
                 dv::db::EngineError);
    // After the fills, the failed ones included, Query1 is closed and its filter and filtered
    // state are as they were set above.
    EXPECT_FALSE(dm.Query1.isActive());
    EXPECT_EQ(dm.Query1.filter(), QStringLiteral("w_verstecken <> 'true'"));
    EXPECT_TRUE(dm.Query1.isFiltered());
}

TEST_F(DaMoTest, SiteNamesAreDecipheredForDisplayAndEncipheredWhenTyped)
{
    TDaMo &dm = createModule();
    const QByteArray key = BuildDataKey(DataKeyConstant());
    THSCrypt crypt;
    // The name is stored enciphered: converted to code page 1252, then put through Processed with
    // the key.
    insert(QStringLiteral("WLagen"),
           {{QStringLiteral("La_Key"), QStringLiteral("L1")},
            {QStringLiteral("La_Name"),
             crypt.Processed(EncodeCp1252(QStringLiteral("Würzgarten")), key)}});
    // refresh lets the module see the row that the test inserted outside it.
    dm.TLagen.refresh();
    ASSERT_EQ(dm.TLagen.recordCount(), 1);
    // The displayed text is the name deciphered again.
    EXPECT_EQ(dm.TLagen.field(QStringLiteral("La_Name"))->displayText(),
              QStringLiteral("Würzgarten"));

    // Text typed into the field is enciphered on post. The stored bytes differ from the plain
    // name, and Processed with the same key turns them back, so one call both ciphers and
    // deciphers.
    dm.TLagen.edit();
    dm.TLagen.field(QStringLiteral("La_Name"))->setText(QStringLiteral("Sonnenuhr"));
    dm.TLagen.post();
    const QByteArray stored = scalar(QStringLiteral("select La_Name from WLagen")).toByteArray();
    EXPECT_EQ(crypt.Processed(stored, key), QByteArray("Sonnenuhr"));
    EXPECT_NE(stored, QByteArray("Sonnenuhr"));

    // FillLookup with true lists each entry as key=name, with the name deciphered.
    EXPECT_EQ(dm.FillLookup(QStringLiteral("la_name"), QStringLiteral("la_key"),
                            QStringLiteral("wlagen"), true),
              QStringList({QStringLiteral("L1=Sonnenuhr")}));
    // With false, DecodeName returns the bytes as text unchanged.
    EXPECT_EQ(dm.DecodeName(QByteArray("plain"), false), QStringLiteral("plain"));
}

TEST_F(DaMoTest, GrapeNamesShowDigraphsOutsideGermanAndFollowTheDialogFilter)
{
    // Müller-Thurgau is white. Spätburgunder is red. Pinot Noir is red and marked as a synonym.
    insert(QStringLiteral("WSorten"), {{QStringLiteral("S_Name"), QStringLiteral("Müller-Thurgau")},
                                       {QStringLiteral("S_Weiss"), true}});
    insert(QStringLiteral("WSorten"), {{QStringLiteral("S_Name"), QStringLiteral("Spätburgunder")},
                                       {QStringLiteral("S_Rot"), true}});
    insert(QStringLiteral("WSorten"), {{QStringLiteral("S_Name"), QStringLiteral("Pinot Noir")},
                                       {QStringLiteral("S_Rot"), true},
                                       {QStringLiteral("S_IsSyno"), true}});
    TDaMo &dm = createModule();
    dv::db::Field *name = dm.TSorten.field(QStringLiteral("S_Name"));
    // In the default language, the stored name shows unchanged.
    EXPECT_EQ(name->displayText(), QStringLiteral("Müller-Thurgau"));
    TDVLanguage language(folder);
    language.Filter = QStringLiteral("EN");
    TDVLanguage *previous = Language;
    Language = &language;
    // With the language filter EN, the ü is shown as ue. Only the display text changes.
    EXPECT_EQ(name->displayText(), QStringLiteral("Mueller-Thurgau"));
    Language = previous;

    // Reads S_Name with asString, the stored form, for each row the filter lets through.
    const auto names = [&dm] {
        QStringList list;
        for (dm.TSorten.first(); !dm.TSorten.eof(); dm.TSorten.next())
            list << dm.TSorten.field(QStringLiteral("S_Name"))->asString();
        return list;
    };
    // GrapeFilter acts only while TSorten is filtered, and refilter applies each new mode.
    dm.TSorten.setFiltered(true);
    const struct {
        int mode;
        QStringList expected;
    } cases[] = {{0, {"Müller-Thurgau", "Pinot Noir", "Spätburgunder"}},
                 {1, {"Pinot Noir", "Spätburgunder"}},
                 {2, {"Müller-Thurgau"}},
                 {3, {"Müller-Thurgau", "Spätburgunder"}}};
    // Mode 0 shows all grapes, 1 the red ones, 2 the white one, and 3 all but the synonym. Each
    // list is in name order.
    for (const auto &c : cases) {
        dm.GrapeFilter = c.mode;
        dm.TSorten.refilter();
        EXPECT_EQ(names(), c.expected) << c.mode;
    }
}

TEST_F(DaMoTest, SaveRestoreFilterPutsQuery1sFilterBack)
{
    TDaMo &dm = createModule();
    dm.Query1.setFilter(QStringLiteral("w_verstecken <> 'true'"));
    dm.Query1.setFiltered(true);
    // 1 saves Query1's filter and filtered state. 0 puts them back over the cleared values.
    dm.SaveRestoreFilter(1);
    dm.Query1.setFilter(QString());
    dm.Query1.setFiltered(false);
    dm.SaveRestoreFilter(0);
    EXPECT_EQ(dm.Query1.filter(), QStringLiteral("w_verstecken <> 'true'"));
    EXPECT_TRUE(dm.Query1.isFiltered());
}

TEST_F(DaMoTest, StateTextsFollowTheLanguage)
{
    TDaMo &dm = createModule();
    // StateTexts 0, 1 and 2 are the browse, new and edit states in the current language.
    dm.TranslateStateTexts();
    EXPECT_EQ(dm.StateTexts[0], QStringLiteral("- blättern -"));
    EXPECT_EQ(dm.StateTexts[1], QStringLiteral("- neu -"));
    EXPECT_EQ(dm.StateTexts[2], QStringLiteral("- bearbeiten -"));
}
