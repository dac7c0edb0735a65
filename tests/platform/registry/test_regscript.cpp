/*
 * Tests the REGEDIT4 text layer below RegKey: parseRegScript turns bytes into a RegScript of
 * entries, error messages and unread line numbers. applyRegScript plays those entries into a
 * RegTree, and writeRegScript turns a tree back into text. treeOf and valueOf chain parse, apply
 * and lookup so a test can ask directly whether a value reached the tree. Cases cover each value
 * notation, rejected lines and their messages, deletions, text encodings, a write-and-read round
 * trip and key path limits, then RegTree's own ordering, case and removal rules.
 */
#include "platform/registry/RegScript.h"

#include <gtest/gtest.h>

using namespace dv::registry;

namespace
{
// Parse errors are ignored here; a rejected line simply leaves nothing in the tree.
RegTree treeOf(const QByteArray &script)
{
    RegTree tree;
    applyRegScript(parseRegScript(script), tree);
    return tree;
}

// Null when the key or the value is missing, so absence is tested with one comparison; looks only
// under the current-user root.
const RegValue *valueOf(const RegTree &tree, const char *path, const char *name)
{
    const RegKeyData *key = tree.findKey(Root::CurrentUser, QString::fromLatin1(path));
    return key ? key->findValue(QString::fromLatin1(name)) : nullptr;
}
} // namespace

// Worked values: dword:0000000a is 10; hex(4) is a little-endian dword, so 02,01,00,00 is 0x102;
// hex(1) and hex(2) bytes become text with the closing 00 dropped and %P% left unexpanded; hex(7)
// stays binary, bytes intact; @ is the value with an empty name; a trailing backslash continues
// hex data on the next line.
TEST(RegScript, ReadsEveryValueForm)
{
    struct Case {
        const char *line;
        RegValue expected;
    };
    const Case cases[] = {
        {R"("S"="C:\\Programme\\Dorvane \"2000\"")",
         RegValue::string("S", QStringLiteral("C:\\Programme\\Dorvane \"2000\""))},
        {R"(@="default")", RegValue::string("", "default")},
        {R"("D" = dword:0000000a)", RegValue::integer("D", 10)},
        {R"("Neg"=dword:FFFFFFFF)", RegValue::integer("Neg", 0xFFFFFFFFu)},
        {R"("B"=hex:00,ff,10)", RegValue::binary("B", QByteArray("\x00\xff\x10", 3))},
        {R"("Empty"=hex:)", RegValue::binary("Empty", QByteArray())},
        {"\"Wrapped\"=hex:01,02,\\\n   03,04",
         RegValue::binary("Wrapped", QByteArray("\1\2\3\4", 4))},
        {R"("Sz"=hex(1):41,42,00)", RegValue::string("Sz", "AB")},
        {R"("Expand"=hex(2):25,50,25,00)", RegValue::string("Expand", "%P%")},
        {R"("Dw4"=hex(4):02,01,00,00)", RegValue::integer("Dw4", 0x102)},
        {R"("Multi"=hex(7):41,00,00)", RegValue::binary("Multi", QByteArray("A\0\0", 3))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const RegScript script =
            parseRegScript(QByteArray("REGEDIT4\r\n[HKEY_CURRENT_USER\\K]\r\n") + c.line + "\r\n");
        EXPECT_TRUE(script.hasHeader);
        EXPECT_TRUE(script.errors.isEmpty()) << script.errors.join("; ").toStdString();
        ASSERT_EQ(script.entries.size(), 2);
        EXPECT_EQ(script.entries[1].kind, RegScriptEntry::Kind::Value);
        EXPECT_EQ(script.entries[1].value, c.expected);
    }
}

TEST(RegScript, SkipsBadLinesAndKeepsTheRest)
{
    struct Case {
        const char *line;
        const char *error;
    };
    // dword:12345678a has nine hex digits, more than 32 bits hold; hex:100 has three digits for
    // one byte; both are rejected as data not understood.
    const Case cases[] = {
        {R"("N"=dword:12345678a)", "line 3: value data not understood"},
        {R"("N"=dword:zz)", "line 3: value data not understood"},
        {R"("N"=hex:1,2g)", "line 3: value data not understood"},
        {R"("N"=hex:100)", "line 3: value data not understood"},
        {R"("N"="open)", "line 3: string value not closed"},
        {R"("N)", "line 3: value name not closed"},
        {R"("N" dword:1)", "line 3: \"=\" missing after the value name"},
        {R"([HKEY_NOWHERE\X])", "line 3: unknown root key \"HKEY_NOWHERE\""},
        {R"([HKEY_CURRENT_USER\X)", "line 3: key line without \"]\""},
        {"just text", "line 3: not a key or value line"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const QByteArray text = QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n") + c.line +
                                "\n[HKEY_CURRENT_USER\\K]\n\"Good\"=dword:1\n";
        const RegScript script = parseRegScript(text);
        EXPECT_EQ(script.errors, QStringList{QString::fromUtf8(c.error)});
        // Only lines of key or value form count as unread.
        EXPECT_EQ(script.unreadLines,
                  QByteArray(c.line) == "just text" ? QList<int>{} : QList<int>{3});
        const RegTree tree = treeOf(text);
        ASSERT_NE(valueOf(tree, "K", "Good"), nullptr);
        EXPECT_EQ(valueOf(tree, "K", "N"), nullptr);
    }
    EXPECT_EQ(parseRegScript("\"A\"=\"x\"\n").errors,
              (QStringList{"line 1: header missing", "line 1: value outside of a key"}));
    EXPECT_TRUE(parseRegScript("\"A\"=\"x\"\n").unreadLines.isEmpty());
}

TEST(RegScript, DeletionsAndRoots)
{
    // Leading spaces and ; comment lines are ignored; "y"=- deletes Y with the name matched
    // regardless of case, and [-…] deletes a key together with its subkeys.
    const RegTree tree = treeOf("REGEDIT4\n"
                                "; comment\n"
                                "  [HKEY_LOCAL_MACHINE\\Software\\A]\n"
                                "  \"Kept\"=\"1\"\n"
                                "[HKEY_CURRENT_USER\\Gone\\Sub]\n"
                                "\"X\"=\"1\"\n"
                                "[HKEY_CURRENT_USER\\Stay]\n"
                                "\"Y\"=\"1\"\n"
                                "\"Z\"=\"1\"\n"
                                "\"y\"=-\n"
                                "[-HKEY_CURRENT_USER\\Gone]\n"
                                "\"Orphan\"=\"ignored\"\n");
    EXPECT_NE(tree.findKey(Root::LocalMachine, "Software\\A")->findValue("Kept"), nullptr);
    EXPECT_EQ(tree.findKey(Root::CurrentUser, "Gone"), nullptr);
    EXPECT_EQ(tree.findKey(Root::CurrentUser, "Gone\\Sub"), nullptr);
    EXPECT_EQ(valueOf(tree, "Stay", "Y"), nullptr);
    // Z survives, so the deletion removed only the one value named.
    EXPECT_NE(valueOf(tree, "Stay", "Z"), nullptr);
}

TEST(RegScript, DecodesUtf8AndWindows1252)
{
    // "Währung €" in UTF-8, in Windows-1252, and in UTF-8 after a byte-order mark.
    const QByteArray head("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n");
    // Bytes that are not valid UTF-8 are read as Windows-1252, where e4 is ä and 80 is €; a
    // leading byte-order mark is skipped.
    for (const QByteArray &script :
         {head + "\"V\"=\"W\xc3\xa4hrung \xe2\x82\xac\"", head + "\"V\"=\"W\xe4hrung \x80\"",
          "\xef\xbb\xbf" + head + "\"V\"=\"W\xc3\xa4hrung \xe2\x82\xac\""}) {
        const RegTree tree = treeOf(script);
        const RegValue *v = valueOf(tree, "K", "V");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->text, QStringLiteral(u"Währung €"));
    }
}

TEST(RegScript, WrittenTreeReadsBackUnchanged)
{
    // The tree covers what the writer must escape or wrap: an empty key, a second root, the
    // default value, CR/LF and tab in text, quotes and a non-ASCII name, a 210-byte block, and a
    // dword with the top bit set.
    RegTree tree;
    tree.ensureKey(Root::CurrentUser, "Software\\Empty");
    tree.setValue(Root::LocalMachine, "System", RegValue::string("InstallPath", "/opt/dv/"));
    tree.setValue(Root::CurrentUser, "K", RegValue::string("", "default \\ \"quoted\""));
    tree.setValue(Root::CurrentUser, "K", RegValue::string("Lines", "eins\r\nzwei\tdrei"));
    tree.setValue(Root::CurrentUser, "K", RegValue::string("Umlaut \"ä\"", QStringLiteral(u"€ ü")));
    QByteArray block(210, '\0');
    // i * 7 wraps around in char, so the block spans many different byte values; at three
    // characters a byte it must be wrapped over several lines.
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 7);
    tree.setValue(Root::CurrentUser, "K", RegValue::binary("Engine", block));
    tree.setValue(Root::CurrentUser, "K", RegValue::integer("N", 0x80000000u));

    const QByteArray written = writeRegScript(tree);
    // Every written line, wrapped hex continuation lines included, stays within 80 characters.
    for (const QByteArray &line : written.split('\n'))
        EXPECT_LE(line.size(), 80) << line.constData();
    const RegScript back = parseRegScript(written);
    EXPECT_TRUE(back.errors.isEmpty()) << back.errors.join("; ").toStdString();
    RegTree again;
    applyRegScript(back, again);
    // Parsing the written text without errors and applying it must give a tree equal to the
    // original.
    EXPECT_EQ(again, tree);
}

TEST(RegScript, KeyPathsBeyondTheBoundsAreNotRead)
{
    // MaxKeyDepth segments is the deepest path allowed and MaxKeyPathLength characters the
    // longest; one more segment or character makes the key unreadable.
    const QString deepest = QStringList(MaxKeyDepth, QStringLiteral("a")).join(QLatin1Char('\\'));
    const QString tooDeep = deepest + QStringLiteral("\\a");
    const QString tooLong = QString(MaxKeyPathLength + 1, QLatin1Char('x'));
    struct Case {
        QString path;
        bool read;
    };
    const Case cases[] = {
        {deepest, true},
        {tooDeep, false},
        {QString(MaxKeyPathLength, QLatin1Char('x')), true},
        {tooLong, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.size());
        const QByteArray text = "REGEDIT4\n[HKEY_CURRENT_USER\\" + c.path.toUtf8() +
                                "]\n\"V\"=\"1\"\n[-HKEY_CURRENT_USER\\" + c.path.toUtf8() + "]\n";
        const RegScript script = parseRegScript(text);
        EXPECT_EQ(script.unreadLines, (c.read ? QList<int>{} : QList<int>{2, 4}));
        RegTree tree;
        // Only the text before the deletion line is applied, so a readable path keeps V in the
        // tree and a rejected one has nowhere to put it.
        applyRegScript(parseRegScript(text.left(text.lastIndexOf("[-"))), tree);
        EXPECT_EQ(valueOf(tree, c.path.toUtf8().constData(), "V") != nullptr, c.read);
    }
}

TEST(RegTree, KeysKeepTheirOrderThroughRemovalsAndCase)
{
    RegTree tree;
    // ensureKey creates every missing parent, so Software and Software\B come into being before
    // Software\A.
    tree.ensureKey(Root::CurrentUser, "Software\\B\\Tief\\Tiefer");
    tree.ensureKey(Root::CurrentUser, "Software\\A");
    tree.ensureKey(Root::LocalMachine, "Software\\C");
    tree.setValue(Root::CurrentUser, "software\\a", RegValue::string("x", "1"));
    // SOFTWARE finds Software, and names keep their stored spelling; B is listed first because its
    // chain was made first.
    EXPECT_EQ(tree.subkeyNames(Root::CurrentUser, "SOFTWARE"), (QStringList{"B", "A"}));
    EXPECT_EQ(tree.subkeyNames(Root::CurrentUser, ""), QStringList{"Software"});
    // Leading, trailing and doubled backslashes are ignored in lookups, and value names match
    // regardless of case.
    EXPECT_NE(tree.findKey(Root::CurrentUser, "\\software\\\\a\\")->findValue("X"), nullptr);
    EXPECT_EQ(tree.findKey(Root::CurrentUser, "Software\\C"), nullptr); // another root

    // A removed key goes with everything below it; created again, it comes last.
    EXPECT_TRUE(tree.removeKey(Root::CurrentUser, "software\\b"));
    EXPECT_FALSE(tree.removeKey(Root::CurrentUser, "Software\\B"));
    EXPECT_EQ(tree.findKey(Root::CurrentUser, "Software\\B\\Tief\\Tiefer"), nullptr);
    tree.ensureKey(Root::CurrentUser, "Software\\B");
    EXPECT_EQ(tree.subkeyNames(Root::CurrentUser, "Software"), (QStringList{"A", "B"}));
    QStringList order;
    for (const RegKeyData &k : tree.keys())
        order.append(rootName(k.root) + QLatin1Char('\\') + k.path);
    // keys() lists keys across roots in creation order: the recreated B comes last, after the
    // local-machine keys, and the Tief keys under the old B are gone.
    EXPECT_EQ(order, (QStringList{"HKEY_CURRENT_USER\\Software", "HKEY_CURRENT_USER\\Software\\A",
                                  "HKEY_LOCAL_MACHINE\\Software", "HKEY_LOCAL_MACHINE\\Software\\C",
                                  "HKEY_CURRENT_USER\\Software\\B"}));

    // Removing a root's own key removes every key of that root, and no other.
    EXPECT_TRUE(tree.removeKey(Root::CurrentUser, ""));
    // What remains are the local-machine Software and Software\C.
    EXPECT_EQ(tree.keyCount(), 2);
    EXPECT_NE(tree.findKey(Root::LocalMachine, "Software\\C"), nullptr);
}
