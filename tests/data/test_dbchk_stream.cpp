// The structure descriptor stream: the shipped bytes against an independent writer of the
// layout, reading back, damaged streams and the limits of the writer.
#include "data/DbDesc.h"
#include "data/TableDefs.h"

#include <QBuffer>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Writes the list with the production writer into an in-memory buffer and returns its bytes; the
// buffer has to be opened for writing before WriteDescriptorTables gets it.
QByteArray Written(const ITblDescList &tables)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteDescriptorTables(buffer, tables);
    return buffer.data();
}

// Reading appends to whatever the list already holds, and any EDescriptorError from
// ReadDescriptorTables passes through to the caller, which is what the EXPECT_THROW tests below
// rely on.
void Read(ITblDescList &tables, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ReadDescriptorTables(buffer, tables);
}

// Returns the script's standard output, or an empty array if the process takes longer than 30
// seconds or exits non-zero; the caller treats empty as "did not run".
QByteArray PythonDescriptor()
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(DV_TEST_DATA_DIR "/fixtures/dbchk/descriptor.py")});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    return python.readAllStandardOutput();
}

TEST(DescriptorStream, ShippedBytesEqualAnIndependentWriterOfTheLayout)
{
    const QByteArray expected = PythonDescriptor();
    ASSERT_FALSE(expected.isEmpty()) << "the python writer did not run";
    const QByteArray shipped = ShippedDescriptor();
    // Counts the leading bytes on which both agree, never going past the shorter array; for
    // example, a 10-byte expected and a 12-byte shipped array that match on their first 10 bytes
    // give 10, so only the size check fails.
    qsizetype firstDifference = 0;
    while (firstDifference < qMin(expected.size(), shipped.size()) &&
           expected[firstDifference] == shipped[firstDifference])
        ++firstDifference;
    EXPECT_EQ(shipped.size(), expected.size());
    // This equals expected.size() only when every expected byte matched, and the message then
    // points at the first byte that differs.
    EXPECT_EQ(firstDifference, expected.size()) << "first difference at byte " << firstDifference;
}

TEST(DescriptorStream, ReadingNumbersEntriesAndFillsOptionSlots)
{
    ITblDescList tables;
    Read(tables, ShippedDescriptor());
    ASSERT_EQ(tables.Count(), 4);
    QStringList names;
    for (int i = 0; i < 4; ++i)
        names << tables.Items(i)->TableName();
    EXPECT_EQ(names, QStringList({"WAbc", "WAdress", "WKeller", "WWein"}));
    // An index past the end yields nullptr instead of throwing.
    EXPECT_EQ(tables.Items(4), nullptr);

    const ITblDesc &wein = *tables.Items(3);
    EXPECT_EQ(wein.Desc.szTblType, "PARADOX");
    ASSERT_EQ(wein.FieldCount(), 67);
    EXPECT_EQ(wein.Field(66)->szName, "W_Zucker");
    // Field numbers are one-based, so the entry at position 66 carries number 67.
    EXPECT_EQ(wein.Field(66)->iFldNum, 67);
    EXPECT_EQ(wein.Field(67), nullptr);
    // W_Etikett, a picture: no part in the record; the next field starts where it starts.
    EXPECT_EQ(wein.Field(22)->iLen, 0);
    EXPECT_EQ(wein.Field(23)->iOffset, wein.Field(22)->iOffset);

    ASSERT_EQ(wein.IndexCount(), 5);
    // Looks the index up by its name, with an empty second argument.
    const IDXDesc *katalog = wein.FindIndex("w_katalog_idx", "");
    ASSERT_NE(katalog, nullptr);
    EXPECT_EQ(katalog->iIndexId, 2);
    EXPECT_EQ(katalog->iKeyLen, 64);
    EXPECT_TRUE(katalog->bCaseInsensitive);
    EXPECT_EQ(katalog->iCost, 0u);
    EXPECT_FALSE(katalog->bOutofDate);
    EXPECT_EQ(katalog->iRestrNum, 0);

    const ITblDesc &abc = *tables.Items(0);
    ASSERT_EQ(abc.OptionCount(), 1);
    EXPECT_EQ(abc.Option(0)->szName, "LANGDRIVER");
    EXPECT_EQ(abc.Option(0)->iFldType, fldZSTRING);
    // The length of 5 for "intl" covers its four characters and one more byte.
    EXPECT_EQ(abc.Option(0)->iLen, 5);
    EXPECT_EQ(abc.OptionValue(0), "intl");
    // The lower-case name still finds the LANGDRIVER option of the second table.
    EXPECT_EQ(tables.Items(1)->OptionValue(QByteArray("langdriver")), "ANSIINTL");

    // What was read writes back to the same bytes.
    EXPECT_EQ(Written(tables), ShippedDescriptor());
}

TEST(DescriptorStream, ReadingAppendsAndAnEmptyDescriptorReadsNothing)
{
    ITblDescList tables;
    // Two zero bytes are a table count of zero and nothing else.
    Read(tables, QByteArray("\0\0", 2));
    EXPECT_EQ(tables.Count(), 0);
    Read(tables, ShippedDescriptor());
    Read(tables, ShippedDescriptor());
    // Two full reads give 4 + 4 = 8 tables, because reading never clears the list.
    EXPECT_EQ(tables.Count(), 8);
}

TEST(DescriptorStream, TableDefinitionsSurviveTheDescriptor)
{
    for (const dv::db::TableDef &def : dv::data::tableDefs()) {
        SCOPED_TRACE(def.name.toStdString());
        // Turns each definition into a descriptor and back, then compares what the descriptor can
        // carry.
        const dv::db::TableDef back = TableDefFromDesc(DescFromTableDef(def));
        EXPECT_EQ(back.name, def.name);
        EXPECT_EQ(back.languageDriver, def.languageDriver);
        EXPECT_EQ(back.blockSize, def.blockSize);
        ASSERT_EQ(back.fields.size(), def.fields.size());
        for (int i = 0; i < def.fields.size(); ++i) {
            const dv::db::FieldDef &a = def.fields[i], &b = back.fields[i];
            EXPECT_EQ(b.name, a.name);
            EXPECT_EQ(b.type, a.type) << a.name.toStdString();
            EXPECT_EQ(b.size, a.size) << a.name.toStdString();
            EXPECT_EQ(b.bytes, a.bytes) << a.name.toStdString();
            EXPECT_EQ(b.required, a.required) << a.name.toStdString();
            EXPECT_EQ(b.defaultValue.toString(), a.defaultValue.toString()) << a.name.toStdString();
        }
        ASSERT_EQ(back.indexes.size(), def.indexes.size());
        for (int i = 0; i < def.indexes.size(); ++i) {
            EXPECT_EQ(back.indexes[i].name, def.indexes[i].name);
            EXPECT_EQ(back.indexes[i].fields, def.indexes[i].fields);
            // A primary index is unique whether or not its definition says so.
            EXPECT_EQ(back.indexes[i].flags & ~dv::db::IndexUnique,
                      def.indexes[i].flags & ~dv::db::IndexUnique);
        }
    }
}

TEST(DescriptorStream, EveryCutShortStreamIsRefusedAndKeepsTheTablesBeforeIt)
{
    const QByteArray shipped = ShippedDescriptor();
    // Every cut in the first table, then a spread over the rest.
    for (qsizetype length = 0; length < shipped.size(); length += length < 300 ? 1 : 11) {
        ITblDescList tables;
        EXPECT_THROW(Read(tables, shipped.left(length)), EDescriptorError) << "length " << length;
        // The table cut short is never added, so fewer than the full four remain.
        EXPECT_LT(tables.Count(), 4);
    }
}

// A stream of one table "T" with the given records of one kind (0 fields, 1 indexes, 2 checks,
// 3 options, 4 rules); the other kinds are empty.
QByteArray OneTable(int kind, const QList<QByteArray> &records)
{
    // Holds a two-byte table count of 1 (low byte first), a length byte and the name "T", then a
    // length byte and "PARADOX": 2 + 2 + 8 = 12 bytes.
    QByteArray s("\x01\x00\x01T\x07PARADOX", 12);
    for (int k = 0; k < 5; ++k) {
        if (k != kind) {
            s.append('\0');
            continue;
        }
        // The record count is a single byte, so the list passed in must have fewer than 256
        // records.
        s.append(char(records.size()));
        for (const QByteArray &r : records) {
            // Each record is preceded by its size as two bytes, low byte first.
            s.append(char(r.size() & 0xff));
            s.append(char(r.size() >> 8));
            s.append(r);
        }
    }
    return s;
}

TEST(DescriptorStream, RecordsBeyondTheirKindAreRefused)
{
    // A field record made of a name length of 1, the name "A" and 23 zero bytes, 25 bytes in all.
    const QByteArray field = QByteArray("\x01"
                                        "A",
                                        2) +
                             QByteArray(23, '\0');
    QByteArray seventeenKeys("\0\0\0"
                             "\0\0\0\0\0\0"
                             "\x11\0"
                             "\0\0"
                             "\0\0",
                             15);
    seventeenKeys += QByteArray(17 * 2, '\x01') +
                     QByteArray("\0\0"
                                "\0"
                                "\0\0",
                                5) +
                     QByteArray(34, '\0');
    QByteArray wideCheck("\x01\x01\x01\0"
                         "\0\0\0\0",
                         8); // value length 257
    wideCheck += QByteArray(3 * 257, '\0') + QByteArray("\0"
                                                        "\0\0\0\0"
                                                        "\0",
                                                        6);
    const QByteArray longOption = QByteArray("\x01"
                                             "X"
                                             "\x40",
                                             3) +
                                  QByteArray(64, 'v');
    QByteArray seventeenLinks("\x01R\0\0\0\0\x01T\0\0\0\0\0\0\0\0\x11\0", 18);
    seventeenLinks += QByteArray(68, '\x01');

    const struct {
        const char *what;
        QByteArray stream;
    } cases[] = {
        {"a field record with bytes after its content", OneTable(0, {field + 'x'})},
        {"an index with 17 key fields", OneTable(1, {seventeenKeys})},
        {"a validity check of 257 bytes", OneTable(2, {wideCheck})},
        {"an option value of 64 characters", OneTable(3, {longOption})},
        {"a rule with 17 linked fields", OneTable(4, {seventeenLinks})},
        {"a table type of 32 characters",
         QByteArray("\x01\x00\x01T\x20", 5) + QByteArray(32, 'P') + QByteArray(5, '\0')},
    };
    // Every case has a single table that must be refused, so the list must stay empty after the
    // throw.
    for (const auto &c : cases) {
        ITblDescList tables;
        EXPECT_THROW(Read(tables, c.stream), EDescriptorError) << c.what;
        EXPECT_EQ(tables.Count(), 0) << c.what;
    }
    // The well-formed field record reads.
    ITblDescList tables;
    // The same field record without the trailing byte reads, which ties the first failure above to
    // that extra byte alone.
    Read(tables, OneTable(0, {field}));
    ASSERT_EQ(tables.Count(), 1);
    EXPECT_EQ(tables.Items(0)->Field(0)->szName, "A");
}

// Where an entry's record starts in the stream of a one-table list: kind 0 fields, 1 indexes,
// 2 checks, 3 options, 4 rules; entry -1 is the count of that kind.
qsizetype EntryOffset(const ITblDesc &d, int kind, int entry)
{
    // Skips the two-byte table count, then a length byte plus the name and a length byte plus the
    // type; for "WAdress" and "PARADOX" that is 2 + 1 + 7 + 1 + 7 = 18.
    qsizetype pos = 2 + 1 + d.Desc.szTblName.size() + 1 + d.Desc.szTblType.size();
    // Record sizes come from the descriptor's own per-kind writers, so the offsets follow exactly
    // what the writer would emit.
    const std::function<QByteArray(int)> records[] = {
        [&](int i) { return d.WriteField(i); }, [&](int i) { return d.WriteIndex(i); },
        [&](int i) { return d.WriteValCheck(i); }, [&](int i) { return d.WriteOption(i); },
        [&](int i) { return d.WriteRefInt(i); }};
    const int counts[] = {d.FieldCount(), d.IndexCount(), d.ValCheckCount(), d.OptionCount(),
                          d.RefIntCount()};
    // Walks the kinds in stream order, adding one count byte per kind and, for each record, its
    // two-byte size plus its content.
    for (int k = 0; k <= kind; ++k) {
        // An entry of -1 stops at the count byte of that kind, for failures raised by the count
        // itself.
        if (k == kind && entry < 0)
            return pos;
        pos += 1;
        for (int i = 0; i < counts[k]; ++i) {
            if (k == kind && i == entry)
                return pos;
            pos += 2 + records[k](i).size();
        }
    }
    // Only reached when entry is at or past the count of its kind.
    return pos;
}

TEST(DescriptorStream, WritingStopsWithARangeErrorAtTheFirstItemBeyondItsLimit)
{
    const dv::db::TableDef &adress = *dv::data::tableDef(QStringLiteral("WAdress"));
    const struct {
        const char *what;
        std::function<void(ITblDesc &)> spoil;
        int kind, entry; // the item that fails
    } cases[] = {
        {"a field name of 256 bytes",
         [](ITblDesc &d) { d.Field(2)->szName = QByteArray(256, 'n'); }, 0, 2},
        {"256 fields", [](ITblDesc &d) { d.SetFieldCount(256); }, 0, -1},
        {"an index with 17 key fields", [](ITblDesc &d) { d.Index(1)->iFldsInKey = 17; }, 1, 1},
        {"an index format of 300 bytes",
         [](ITblDesc &d) { d.Index(0)->szFormat = QByteArray(300, 'f'); }, 1, 0},
        {"a check on a field of 257 bytes", [](ITblDesc &d) { d.Field(2)->iLen = 257; }, 2, 0},
    };
    for (const auto &c : cases) {
        ITblDescList tables;
        // Add puts a new descriptor into the list and returns a pointer to it; the assignment
        // below then fills it from the WAdress definition.
        ITblDesc &desc = *tables.Add();
        desc = DescFromTableDef(adress);
        c.spoil(desc);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_THROW(WriteDescriptorTables(buffer, tables), std::range_error) << c.what;
        // The buffer must end exactly where the failing item would start, so nothing of that item,
        // nor anything after it, is written; for "256 fields" this is the offset of the field
        // count byte.
        EXPECT_EQ(buffer.data().size(), EntryOffset(desc, c.kind, c.entry)) << c.what;
    }

    ITblDesc desc;
    // SetOption refuses a 64-character value on its own, matching the reader's refusal of such a
    // value in a stream.
    EXPECT_THROW(desc.SetOption("LANGDRIVER", QByteArray(64, 'x')), std::range_error);
}

} // namespace
