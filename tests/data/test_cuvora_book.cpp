// Bottle-tag bookkeeping: codes and states, tags given, consumed and given back, what a filter
// left on the shared tag cursor does (nothing), too few free tags, and the data module booking
// the tags of its own postings.
#include "core/Colors.h"
#include "data/DVCuvoraBook.h"
#include "tests/data/test_damo_fixture.h"

using dv::shell::MsgResult;

// TagCode upper-cases only the first character and pads the number to three digits: "aBcD" with 7
// gives "ABcD007". TagBarcodeText drops the first character. TagSequenceStart rounds the last
// three digits down to a multiple of 250 (873 gives 750, 249 gives 000) and keeps the case of the
// letters.
TEST(TagCodes, PrefixNumberBarcodeAndStateColour)
{
    EXPECT_EQ(TagCode(QStringLiteral("k0001"), 250), QStringLiteral("K0001250"));
    EXPECT_EQ(TagCode(QStringLiteral("aBcD"), 7), QStringLiteral("ABcD007"));
    EXPECT_EQ(TagBarcodeText(QStringLiteral("K0001250")), QStringLiteral("0001250"));
    for (const auto &[code, start] : {std::pair{"A0001873", "A0001750"},
                                      {"A0001750", "A0001750"},
                                      {"b0001249", "b0001000"},
                                      {"Abcd999", "Abcd750"},
                                      {"K01", "K01"}})
        EXPECT_EQ(TagSequenceStart(QString::fromLatin1(code)), QString::fromLatin1(start)) << code;

    // Each row fixes one combination of flags. The first row shows that a tag which is locked but
    // also consumed and assigned to a wine still counts as Locked.
    const struct {
        bool locked, consumed, wine;
        TagState state;
        quint32 bgr;
    } cases[] = {
        {true, true, true, TagState::Locked, 0x7B19E9},
        {false, true, true, TagState::Consumed, 0x4BEFCE},
        {false, false, true, TagState::InUse, 0x31E919},
        {false, false, false, TagState::Free, 0xFFFFFF},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TagStateOf(c.locked, c.consumed, c.wine), c.state);
        EXPECT_EQ(TagStateColor(c.state), ColorFromBGR(c.bgr));
    }
}

// The helpers below write tag rows straight into WCuvora and read them back, so each test can set
// up exact tag states before calling TCuvoraBook.
class CuvoraBookTest : public dv::test::DaMoTest
{
protected:
    // A tag row; wine null for a free tag.
    void tag(const QString &code, const QVariant &wine = {}, bool consumed = false,
             bool locked = false)
    {
        // A tag with a wine gets booking 1 and a fixed in-use time; a free tag gets nulls in both.
        // Every tag carries the place "Regal" and the text "Notiz", so tests can check that a
        // release keeps them.
        insert(QStringLiteral("WCuvora"),
               {{QStringLiteral("V_TagCode"), code},
                {QStringLiteral("V_WeinID"), wine},
                {QStringLiteral("V_BuchID"), wine.isValid() ? 1 : QVariant()},
                {QStringLiteral("V_DInUse"),
                 wine.isValid() ? QVariant(QDateTime(QDate(2024, 1, 2), QTime(8, 0))) : QVariant()},
                {QStringLiteral("V_Consumed"), consumed},
                {QStringLiteral("V_Locked"), locked},
                {QStringLiteral("V_Lagerplatz"), QStringLiteral("Regal")},
                {QStringLiteral("V_Text"), QStringLiteral("Notiz")}});
    }
    // Codes come from TagCode with the prefix F0001: freeTags(8) creates F0001000 to F0001007.
    void freeTags(int count, int first = 0)
    {
        for (int i = first; i < first + count; ++i)
            tag(TagCode(QStringLiteral("F0001"), i));
    }

    // "code wine booking consumed" of every tag with a wine or a booking, in code order.
    QStringList used()
    {
        dv::db::Query q(&db);
        q.setSql(QStringLiteral("select V_TagCode, V_WeinID, V_BuchID, V_Consumed from WCuvora "
                                "where V_WeinID is not null or V_BuchID is not null "
                                "order by V_TagCode"));
        q.open();
        QStringList out;
        // Each line reads like "F0001000 5 77 u": a null wine or booking is shown as "-", and a
        // consumed tag as "c".
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.field(0)->asString(),
                            q.field(1)->isNull() ? QStringLiteral("-") : q.field(1)->asString(),
                            q.field(2)->isNull() ? QStringLiteral("-") : q.field(2)->asString(),
                            q.field(3)->asBoolean() ? QStringLiteral("c") : QStringLiteral("u"));
        return out;
    }
    int rows() { return scalar(QStringLiteral("select count(*) from WCuvora")).toInt(); }
};

// In each case the wine gets at least its posted quantity in tags. Without own tags it also gets
// one for every bottle in stock: 0 own tags, 2 bottles in and 3 in stock gives 5. The tags are
// taken from the lowest free codes.
TEST_F(CuvoraBookTest, StoringTopsTheWineUpToATagForEveryBottleLowestFreeCodesFirst)
{
    const struct {
        const char *what;
        int ownTags; // unconsumed tags the wine has already
        int quantity, stock;
        int assigned;
    } cases[] = {
        {"bottles without tags", 0, 2, 3, 5},
        {"more tags than bottles", 4, 2, 3, 2},
        {"exactly tagged", 3, 2, 3, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The table is emptied for each case, and a new wine is added each time.
        db.execute(QStringLiteral("delete from WCuvora"));
        const qint64 wine = addWine(QStringLiteral("W"));
        for (int i = 0; i < c.ownTags; ++i)
            tag(TagCode(QStringLiteral("B0001"), i), wine);
        // A0001000 sorts before every F code, so skipping it shows that the locked flag is
        // honoured, not just the code order.
        tag(QStringLiteral("A0001000"), {}, false, true); // locked and free: never given
        freeTags(8);
        TCuvoraBook book(db);
        book.BookingID = 77;
        shell.clock->current = QDateTime(QDate(2024, 5, 1), QTime(9, 15, 0));
        book.AssignTags(int(wine), c.quantity, c.stock);
        EXPECT_EQ(book.Changed(), c.assigned);
        QStringList expected;
        for (int i = 0; i < c.assigned; ++i)
            expected
                << QStringLiteral("%1 %2 77 u").arg(TagCode(QStringLiteral("F0001"), i)).arg(wine);
        // Only the F codes are compared, so the wine's own B tags, which keep booking 1, are left
        // out.
        QStringList given = used().filter(QStringLiteral("F0001"));
        EXPECT_EQ(given, expected);
        // All tags of booking 77 share one in-use time, and it is the shell clock's current time.
        EXPECT_EQ(scalar(QStringLiteral("select count(distinct V_DInUse) from WCuvora "
                                        "where V_BuchID = 77"))
                      .toInt(),
                  1);
        EXPECT_EQ(scalar(QStringLiteral("select min(V_DInUse) from WCuvora where V_BuchID = 77"))
                      .toDateTime(),
                  QDateTime(QDate(2024, 5, 1), QTime(9, 15, 0)));
        EXPECT_TRUE(shell.prompter->messages.isEmpty());
    }
}

// With only two free unlocked tags, a request for six gives those two and warns. The locked tag is
// not used, and no row without a code is added.
TEST_F(CuvoraBookTest, TooFewFreeTagsGivesThoseThereAreAndSaysSo)
{
    const qint64 wine = addWine(QStringLiteral("W"));
    freeTags(2);
    tag(QStringLiteral("A0001000"), {}, false, true);
    TCuvoraBook book(db);
    book.BookingID = 5;
    book.AssignTags(int(wine), 6, 0);
    EXPECT_EQ(book.Changed(), 2);
    EXPECT_EQ(rows(), 3); // no tag without a code came into being
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from WCuvora where V_TagCode is null")).toInt(), 0);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Es sind nicht genügend freie Anhänger (nur 2) zum \"anhängen\" an 6 "
                             "Weinflaschen verfügbar!"));
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Warning);

    // An empty table: nothing happens, nothing is said.
    db.execute(QStringLiteral("delete from WCuvora"));
    shell.prompter->messages.clear();
    TCuvoraBook empty(db);
    // On an empty table nothing is assigned and no message is shown.
    empty.AssignTags(1, 3, 0);
    EXPECT_EQ(empty.Changed(), 0);
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

// A withdrawal of -2 consumes the wine's two lowest unlocked codes and books them to the current
// booking. The locked A0001001 and the other wine's A0001002 are skipped. Deleting a withdrawal
// later restores the wine's highest consumed codes.
TEST_F(CuvoraBookTest, WithdrawalConsumesTheLowestAndItsDeletionRestoresTheHighestCodes)
{
    const qint64 wine = addWine(QStringLiteral("W"));
    const qint64 other = addWine(QStringLiteral("Other"));
    tag(QStringLiteral("A0001001"), wine, false, true); // locked: never consumed
    tag(QStringLiteral("A0001003"), wine);
    tag(QStringLiteral("A0001007"), wine);
    tag(QStringLiteral("A0001010"), wine);
    tag(QStringLiteral("A0001002"), other);
    TCuvoraBook book(db);
    book.BookingID = 9;
    book.ConsumeTags(int(wine), -2);
    EXPECT_EQ(used(), QStringList({QStringLiteral("A0001001 %1 1 u").arg(wine),
                                   QStringLiteral("A0001002 %1 1 u").arg(other),
                                   QStringLiteral("A0001003 %1 9 c").arg(wine),
                                   QStringLiteral("A0001007 %1 9 c").arg(wine),
                                   QStringLiteral("A0001010 %1 1 u").arg(wine)}));
    // Changed reports only the last call: here it is 0, although the call before consumed two
    // tags.
    book.ConsumeTags(int(wine), 3); // not a withdrawal
    EXPECT_EQ(book.Changed(), 0);

    book.ConsumeTags(int(wine), -1);
    // Restores A0001010 and A0001007, the highest consumed codes, and leaves A0001003 consumed.
    // The restored tags get booking 0 and a null V_DConsumed.
    book.ReleaseTags(int(wine), -2, QLatin1Char('A'));
    EXPECT_EQ(used(), QStringList({QStringLiteral("A0001001 %1 1 u").arg(wine),
                                   QStringLiteral("A0001002 %1 1 u").arg(other),
                                   QStringLiteral("A0001003 %1 9 c").arg(wine),
                                   QStringLiteral("A0001007 %1 0 u").arg(wine),
                                   QStringLiteral("A0001010 %1 0 u").arg(wine)}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WCuvora where V_BuchID = 0 and "
                                    "V_DConsumed is null"))
                  .toInt(),
              2);
}

// Deleting a store-in of 2 frees the wine's two highest unconsumed codes, including the locked
// A0001002. The consumed A0001003 is skipped, and A0001000 stays assigned.
TEST_F(CuvoraBookTest, DeletedStoreInFreesTheHighestUnconsumedCodesLockedOnesIncluded)
{
    const qint64 wine = addWine(QStringLiteral("W"));
    tag(QStringLiteral("A0001000"), wine);
    tag(QStringLiteral("A0001001"), wine);
    tag(QStringLiteral("A0001002"), wine, false, true);
    tag(QStringLiteral("A0001003"), wine, true);
    TCuvoraBook book(db);
    book.ReleaseTags(int(wine), 2, QLatin1Char('E'));
    EXPECT_EQ(used(), QStringList({QStringLiteral("A0001000 %1 1 u").arg(wine),
                                   QStringLiteral("A0001003 %1 1 c").arg(wine)}));
    // The freed tags lose their in-use time but keep their place and text.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WCuvora where V_DInUse is null and "
                                    "V_Lagerplatz = 'Regal' and V_Text = 'Notiz'"))
                  .toInt(),
              2);
    // Freeing a tag does not clear its lock.
    EXPECT_EQ(
        scalar(QStringLiteral("select V_Locked from WCuvora where V_TagCode = 'A0001002'")).toInt(),
        1);
}

// A book that is given the shared tag cursor works even when the cursor's filter leaves it empty,
// and it keeps the cursor's filter. A view filtered to consumed tags shows each consume and
// release at once.
TEST_F(CuvoraBookTest, AFilterLeftOnTheTagCursorNeitherStopsAnOperationNorChanges)
{
    const qint64 wine = addWine(QStringLiteral("W"));
    tag(QStringLiteral("A0001000"), wine);
    tag(QStringLiteral("A0001001"), wine);
    TDaMo &dm = createModule();
    dm.TCuvora.open();
    // As the tag window leaves it when closed: the free, unlocked tags, of which none is left.
    const QString leftBehind = QStringLiteral("V_WeinID = null and V_Locked = 'FALSE'");
    dm.TCuvora.setFilter(leftBehind);
    dm.TCuvora.setFiltered(true);
    ASSERT_TRUE(dm.TCuvora.isEmpty());

    TCuvoraBook book(dm.DbDV, &dm.TCuvora);
    book.ConsumeTags(int(wine), -1);
    EXPECT_EQ(book.Changed(), 1);
    EXPECT_EQ(dm.TCuvora.filter(), leftBehind);
    EXPECT_TRUE(dm.TCuvora.isFiltered());

    // A window showing the consumed tags sees each change at once.
    dm.TCuvora.setFilter(QStringLiteral("V_Consumed = 'TRUE'"));
    // The single consumed tag is A0001000, the wine's lowest code.
    ASSERT_EQ(dm.TCuvora.recordCount(), 1);
    EXPECT_EQ(dm.TCuvora.field(QStringLiteral("V_TagCode"))->asString(),
              QStringLiteral("A0001000"));
    book.ReleaseTags(int(wine), -1, QLatin1Char('A'));
    // Releasing the withdrawal empties the consumed view at once.
    EXPECT_TRUE(dm.TCuvora.isEmpty());
    EXPECT_EQ(dm.TCuvora.filter(), QStringLiteral("V_Consumed = 'TRUE'"));
}

// PostBooking books tags only while DefSetCuvora is on. Each tag gets the new booking id that
// PostBooking returns, and deleting the booking record frees the tags again.
TEST_F(CuvoraBookTest, TheDataModuleBooksTagsItselfOnlyWithTheOptionOn)
{
    const qint64 wine = addWine(QStringLiteral("W"), {{QStringLiteral("W_Bestand"), 0}});
    freeTags(4);
    TDaMo &dm = createModule();
    ASSERT_TRUE(dm.TWein.findKey({wine}));
    // Appends a cellar record with status "A" for a negative quantity and "E" otherwise, posts it
    // with TMovement(mode) and returns the booking id. This test uses mode 1 for store-ins and
    // mode 2 for withdrawals.
    const auto book = [&](int mode, int quantity, int stock) {
        dm.TKeller.append();
        dm.TKeller.field(QStringLiteral("K_Status"))
            ->setAsString(quantity < 0 ? QStringLiteral("A") : QStringLiteral("E"));
        dm.TKeller.field(QStringLiteral("K_Anzahl"))->setAsInteger(quantity);
        dm.TKeller.field(QStringLiteral("K_Bestand"))->setAsInteger(stock);
        return dm.PostBooking(TMovement(mode));
    };
    setup->DefSetCuvora = false;
    // The posting is made with the option off, and no tag is assigned.
    book(1, 2, 0);
    EXPECT_TRUE(used().isEmpty());

    setup->DefSetCuvora = true;
    // One bottle in with 2 in stock and no own tags gives three tags: the lowest free codes
    // F0001000 to F0001002.
    const qint64 in = book(1, 1, 2);
    EXPECT_EQ(used(), QStringList({QStringLiteral("F0001000 %1 %2 u").arg(wine).arg(in),
                                   QStringLiteral("F0001001 %1 %2 u").arg(wine).arg(in),
                                   QStringLiteral("F0001002 %1 %2 u").arg(wine).arg(in)}));
    ASSERT_TRUE(dm.TKeller.locate({QStringLiteral("K_BuchID")}, {in}));
    dm.TKeller.deleteRecord();
    // Deleting the store-in of one bottle frees one of its three tags.
    EXPECT_EQ(used().size(), 2);

    // Without a tag window an open tag view is closed by a change and shows the new states,
    // under the filter it had, when it opens again; with one it is re-read at once.
    const QString consumed = QStringLiteral("V_Consumed = 'TRUE'");
    dm.TCuvora.setFilter(consumed);
    dm.TCuvora.setFiltered(true);
    dm.TCuvora.open();
    ASSERT_TRUE(dm.TCuvora.isEmpty());
    // A withdrawal consumes one tag, and the open view is closed.
    book(2, -1, 2);
    EXPECT_FALSE(dm.TCuvora.isActive());
    dm.TCuvora.open();
    // Reopened, the view keeps its filter and shows the one consumed tag.
    EXPECT_EQ(dm.TCuvora.recordCount(), 1);
    EXPECT_EQ(dm.TCuvora.filter(), consumed);
    int changes = 0;
    QObject::connect(&dm.DCuvora, &dv::db::DataSource::dataChanged, [&] { ++changes; });
    dm.Tags().ViewShown = true;
    // With ViewShown set, the next withdrawal re-reads the view at once and emits dataChanged.
    book(2, -1, 1);
    EXPECT_TRUE(dm.TCuvora.isActive());
    EXPECT_EQ(dm.TCuvora.recordCount(), 2);
    EXPECT_GT(changes, 0);

    // Without any tag the user is asked to create a sequence first.
    dm.TCuvora.close();
    db.execute(QStringLiteral("delete from WCuvora"));
    // With the table empty, a store-in makes the user create a sequence first; the message carries
    // help context 375.
    book(1, 1, 0);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Bitte legen Sie zuerst eine Sequence an!"));
    EXPECT_EQ(shell.prompter->messages[0].helpContext, 375);
}
