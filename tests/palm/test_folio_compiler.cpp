// The folio compiler: texts that must survive quoting, scripts it must refuse, and the program
// mktlinfo as the export runs it.
#include "palm/mktlinfo/FolioCompiler.h"
#include "tests/palm/pdb_reader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using dv::palm::FolioQuote;
using dv::palm::ParseFolio;

constexpr char kSmallScript[] = "POPLIST sort\n"
                                "\tTEXT\n"
                                "\t\t\"Name\"\n"
                                "\t\t\"Jahrgang\"\n"
                                "LIST wine\n"
                                "\tSTYLE ALIGN_LEFT_START\n"
                                "BUTTON_SCROLL\n"
                                "\tLINKS sort\n"
                                "\tTEXT\n"
                                "\t\"A\"\t\"1\"\n"
                                "\tTEXT\n"
                                "\t\"A\"\t\"1\"\n"
                                "\tTRES id_f1\n"
                                "\tTEXT \"Fuss\"\n"
                                "WINDOW\n"
                                "\tLINKS\tsort wine\n"
                                "\tTEXT @id_f1\n"
                                "\tTEXT @id_f1\n";

TEST(FolioCompiler, QuotedTextsComeBackUnchanged)
{
    // Covers quotes, a trailing backslash, a tab, a newline, a text made only of quotes and an
    // empty text; the second column checks that the quoted text does not swallow the column
    // separator.
    const QString texts[] = {
        QStringLiteral("Château \"Le Pin\""),
        QStringLiteral("C:\\Keller\\"),
        QStringLiteral("Regal\tunten"),
        QStringLiteral("Zeile 1\nZeile 2"),
        QStringLiteral("\"\""),
        QString(),
    };
    for (const QString &t : texts) {
        QString error;
        const auto objects = ParseFolio(QStringLiteral("LABEL\n\tTEXT ") + FolioQuote(t) +
                                            QStringLiteral(" \"zweite Spalte\"\n"),
                                        error);
        ASSERT_TRUE(objects) << error.toStdString();
        // The first object's first TEXT block's first entry must hold exactly the original text
        // and the second column.
        EXPECT_EQ(objects->at(0).blocks.at(0).at(0).columns,
                  (QStringList{t, QStringLiteral("zweite Spalte")}));
    }
    // A carriage return has no place on the device.
    EXPECT_EQ(FolioQuote(QStringLiteral("a\r\nb")), QStringLiteral("\"a\\nb\""));
}

TEST(FolioCompiler, ASoundScriptKeepsItsObjectsAndLinks)
{
    QString error;
    const auto objects = ParseFolio(QString::fromLatin1(kSmallScript), error);
    ASSERT_TRUE(objects) << error.toStdString();
    ASSERT_EQ(objects->size(), 4);
    const dv::palm::FolioObject &list = objects->at(1);
    EXPECT_EQ(list.kind, dv::palm::FolioObject::List);
    EXPECT_EQ(list.links, QStringList{QStringLiteral("sort")});
    // Only a nonzero style value is required for STYLE ALIGN_LEFT_START; the exact bits are not
    // asserted.
    EXPECT_NE(list.styles, 0u);
    // Object 3 is the WINDOW; its second TEXT block refers to the resource, stored without the
    // leading @.
    EXPECT_EQ(objects->at(3).blocks.at(1).at(0).reference, QStringLiteral("id_f1"));
}

TEST(FolioCompiler, ScriptsWithAnErrorAreRefusedWithTheirLine)
{
    const struct {
        const char *script;
        const char *error;
    } cases[] = {
        {"LABEL\n\tTEXT \"offen\n", "Zeile 2: Text ohne schließendes Anführungszeichen"},
        {"LABEL\n\tTEXT \"a\\qb\"\n", "Zeile 2: unbekannte Escape-Folge \\q"},
        {"LABEL\n\tTEXT \"a\" \"b\" c\n",
         "Zeile 2: ein Eintrag besteht aus Texten in Anführungszeichen"},
        {"LABEL\n\tFARBE 3\n", "Zeile 2: unbekanntes Schlüsselwort \"FARBE\""},
        {"LABEL\n\tX zehn\n", "Zeile 2: X braucht eine ganze Zahl"},
        {"LABEL\n\tX 40000\n", "Zeile 2: X braucht eine ganze Zahl"},
        {"LABEL\n\tSTYLE STOKE_FIND\n", "Zeile 2: unbekannter Stil \"STOKE_FIND\""},
        {"\tTEXT \"a\"\n", "Zeile 1: \"TEXT\" steht vor dem ersten Objekt"},
        {"LABEL\n\t\"lose\"\n", "Zeile 2: Eintrag außerhalb eines TEXT-Blocks"},
        {"LIST\n", "Zeile 1: LIST braucht einen Namen"},
        {"TRES a\nTRES a\n", "Zeile 2: der Name \"a\" ist schon vergeben"},
        {"WINDOW\n\tTEXT @fehlt\n", "Zeile 1: die Textressource \"fehlt\" fehlt"},
        {"WINDOW\n\tLINKS sort\n", "Zeile 1: das verknüpfte Objekt \"sort\" fehlt"},
        {"POPLIST sort\n\tTEXT \"a\"\n\t\"b\"\nWINDOW\n\tLINKS sort\n\tTEXT \"x\"\n",
         "Zeile 4: 2 TEXT-Blöcke erwartet, 1 gefunden"},
        {"LABEL\n\tTEXT \"a\x01\"\n", "Zeile 2: Steuerzeichen im Text"},
    };
    for (const auto &c : cases) {
        QString error;
        // A refused script must both return an empty result and leave exactly the expected message
        // in error.
        EXPECT_FALSE(ParseFolio(QString::fromUtf8(c.script), error)) << c.script;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.script;
    }
}

class CompilerProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The QFile closes when it leaves scope, so the bytes are written to disk before the program
    // reads the file.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.path() + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    int run(const QStringList &arguments)
    {
        QProcess p;
        // DV_PROGDIR is joined to the program name by literal concatenation, so it must end with a
        // separator.
        p.start(QStringLiteral(DV_PROGDIR "mktlinfo"), arguments);
        EXPECT_TRUE(p.waitForFinished(30000));
        messages = QString::fromLocal8Bit(p.readAllStandardError());
        // A crash returns -1, which cannot be confused with the exit codes 0, 1 and 2 checked
        // below.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QTemporaryDir dir;
    QString messages;
};

TEST_F(CompilerProgramTest, WritesTheDatabaseUnderPathsWithBlanks)
{
    const QString script = write(QStringLiteral("mein skript.txt"), kSmallScript);
    const QString output = dir.path() + QStringLiteral("/Install Ordner/WWein.pdb");
    // The output folder is made beforehand, so the test does not depend on the program creating
    // it.
    QDir().mkpath(dir.path() + QStringLiteral("/Install Ordner"));
    ASSERT_EQ(
        run({script, output, QStringLiteral("Dorvane 2000 'Brascot'"), QStringLiteral("/v2")}), 0)
        << messages.toStdString();
    // The name keeps its blanks and quotes, /v2 sets the version field to 2, and the four records
    // match the script's four objects.
    EXPECT_EQ(dv::test::DumpPdbHeader(output),
              QStringLiteral("Dorvane 2000 'Brascot'|8|2|Info|TlIf|4|sound"));
    // Without a name the database is named after its file.
    ASSERT_EQ(run({script, output}), 0);
    // The name comes from the file name without its extension, and without /v2 the version is 0.
    EXPECT_EQ(dv::test::DumpPdbHeader(output), QStringLiteral("WWein|8|0|Info|TlIf|4|sound"));
}

TEST_F(CompilerProgramTest, ABadScriptFailsAndLeavesAnEarlierDatabaseAlone)
{
    const QString output = write(QStringLiteral("WWein.pdb"), "frueher");
    const struct {
        QStringList arguments;
        int status;
    } cases[] = {
        {{write(QStringLiteral("bad.txt"), "LABEL\n\tTEXT \"offen\n"), output}, 1},
        {{dir.path() + QStringLiteral("/fehlt.txt"), output}, 2},
        {{write(QStringLiteral("ok.txt"), kSmallScript)}, 2},
        {{write(QStringLiteral("ok.txt"), kSmallScript), output, QStringLiteral("x"),
          QStringLiteral("bild.pdb")},
         2},
        {{write(QStringLiteral("ok.txt"), kSmallScript), output,
          QStringLiteral("Ein Name mit mehr als einunddreissig Zeichen")},
         1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run(c.arguments), c.status) << c.arguments.join(QLatin1Char(' ')).toStdString();
        // Every failure must also explain itself on standard error.
        EXPECT_FALSE(messages.isEmpty());
        QFile f(output);
        // ASSERT stops the loop when a failing run deleted the earlier database; otherwise its
        // bytes must be unchanged.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("frueher"));
    }
}

} // namespace
