// The HTML export from the assistant's "HTML" leaf: the file read back with python3's
// html.parser, as a browser would see its table.
#include "tests/export/test_printlib_fixture.h"

#include "export/HtmlExport.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace dv::exportlib;
using dv::shell::MsgResult;

namespace
{

// The document as html.parser sees it: the charset the file declares, the caption, the rows
// of the table (header row first) and the text after the table.
const char *kParseScript = R"PY(
import json, sys
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.charset = None; self.rows = []; self.cell = None; self.caption = None
        self.in_caption = False; self.after = ''; self.table_done = False
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'meta' and 'charset' in a: self.charset = a['charset']
        if tag == 'tr': self.rows.append([])
        if tag in ('td', 'th'): self.cell = ''
        if tag == 'caption': self.in_caption = True; self.caption = ''
    def handle_endtag(self, tag):
        if tag in ('td', 'th'): self.rows[-1].append(self.cell); self.cell = None
        if tag == 'caption': self.in_caption = False
        if tag == 'table': self.table_done = True
    def handle_data(self, d):
        if self.cell is not None: self.cell += d
        elif self.in_caption: self.caption += d
        elif self.table_done: self.after += d
raw = open(sys.argv[1], 'rb').read()
p = P(); p.feed(raw.decode('utf-8')); p.close()
print(json.dumps({'charset': p.charset, 'caption': p.caption, 'rows': p.rows,
                  'after': p.after.split(), 'crlf': raw.count(b'\r\n') == raw.count(b'\n')}))
)PY";

class HtmlExportTest : public dv::test::LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        // The file lies in the test's own folder from the fixture, so each test starts without an
        // existing export and the overwrite question only comes up where a test creates the file
        // first.
        file = dir.filePath(QStringLiteral("wines.html"));
        // A fixed clock, so that the date and time written after the table can be compared exactly
        // in the first test.
        shell.clock->current = QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7));
        // A second name, and a name that HTML must escape; Zeltinger keeps no second name.
        dv::db::Database db;
        // The wine rows are changed directly in the fixture's database, opened with the table
        // password, before any test opens the assistant.
        db.setFolder(dbDir);
        db.setPassword(TablePassword());
        db.open(dv::db::Database::OpenExisting);
        dv::db::Query q(&db);
        // Wine 1 is the Kirchberg row: the expected name cell "Kirchberg Riesling Kabinett" shows
        // the export joining name and second name with a space.
        q.setSql(QStringLiteral("update wwein set w_name2 = 'Kabinett' where w_weinid = 1"));
        q.execSql();
        // Wine 5 is the row with LagerNr 5; its ampersand and angle brackets must come back from
        // the parser as plain text, which only happens if the file escapes them.
        q.setSql(QStringLiteral("update wwein set w_name = 'Ahr & <Spätburgunder>' "
                                "where w_weinid = 5"));
        q.execSql();
    }

    // Presses " Export " and answers the file-name box with `answer`.
    void exportTo(const std::optional<QString> &answer)
    {
        // The answer is queued before the click because the prompter is asked during the click
        // itself; std::nullopt answers the box as cancelled, which writes no file.
        shell.prompter->inputAnswers << answer;
        form->findChild<QAbstractButton *>(QStringLiteral("DruckenBtn"))->click();
    }

    QJsonObject parse(const QString &path)
    {
        // Runs the script with python3 -c and the path as its first argument, so the file is read
        // from disk exactly as written. A nonzero exit fails the test and prints python's error
        // output; output that is not a JSON object yields an empty object, whose lookups then fail
        // the comparisons.
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromUtf8(kParseScript), path});
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }

    // Turns the "rows" array into lists of cell strings, header row first, so whole tables compare
    // with one EXPECT_EQ.
    static QList<QStringList> rows(const QJsonObject &doc)
    {
        QList<QStringList> out;
        for (const QJsonValue &r : doc[QStringLiteral("rows")].toArray()) {
            QStringList cells;
            for (const QJsonValue &c : r.toArray())
                cells << c.toString();
            out << cells;
        }
        return out;
    }

    static QString fileText(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened gives an empty string, which fails any content check
        // instead of stopping the test.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString file;
};

TEST_F(HtmlExportTest, ExportWritesEveryOwnWineByNameWithTitlesDateAndEncoding)
{
    openAssistant(QStringLiteral("HTML"));
    // The HTML leaf offers no preview, only the export.
    EXPECT_FALSE(form->findChild<QAbstractButton *>(QStringLiteral("VorschauBtn"))->isEnabled());
    exportTo(file);
    ASSERT_EQ(shell.prompter->inputs.size(), 1);
    EXPECT_EQ(shell.prompter->inputs[0].title, QStringLiteral("Export nach HTML"));
    EXPECT_EQ(shell.prompter->inputs[0].prompt, QStringLiteral("Dateiname:"));
    // No message means neither an overwrite question nor an error was shown.
    EXPECT_TRUE(shell.prompter->messages.isEmpty());

    const QJsonObject doc = parse(file);
    EXPECT_EQ(doc[QStringLiteral("charset")].toString(), QStringLiteral("utf-8"));
    // True only when every line feed in the file belongs to a CR LF pair.
    EXPECT_TRUE(doc[QStringLiteral("crlf")].toBool());
    EXPECT_EQ(doc[QStringLiteral("caption")].toString(),
              QStringLiteral("Dorvane 2000 \"Tresquin\" => HTML-Export"));
    // Rows are sorted by name; the names include the changes made in SetUp.
    const QList<QStringList> expected{
        {"Name", "Land", "Gebiet", "Lage", "Jahrgang", "Menge", "LagerNr"},
        // No country or region: still listed, with empty cells.
        {"Ahr & <Spätburgunder>", "", "", "", "2019", "6", "5"},
        {"Kirchberg Riesling Kabinett", "Deutschland", "Mosel", "Kirchberg", "2015", "3", "1"},
        // Hidden, but the assistant shows every wine by default.
        {"Lune Rouge", "Frankreich", "Bordeaux", "", "2010", "1", "2"},
        // No second name and no flags set.
        {"Zeltinger", "Deutschland", "Mosel", "", "2018", "0", "3"},
    };
    EXPECT_EQ(rows(doc), expected);
    // The text after the table, split on whitespace, is the date and the bracketed time from the
    // fixed clock.
    EXPECT_EQ(doc[QStringLiteral("after")].toArray(), (QJsonArray{"14.12.2026", "[09:05:07]"}));
    // The assistant is ready for the next run, which writes the same wines again.
    EXPECT_TRUE(form->isEnabled());
    // A second export to a new file shows the first run left nothing behind that changes the
    // result.
    const QString again = dir.filePath(QStringLiteral("again.html"));
    exportTo(again);
    EXPECT_EQ(rows(parse(again)), expected);
}

TEST_F(HtmlExportTest, HiddenWineFilterLeavesOutHiddenWinesOnly)
{
    // The second argument leaves out hidden wines: Lune Rouge, the hidden wine of the first test,
    // is missing while every other wine stays.
    openAssistant(QStringLiteral("HTML"), true);
    exportTo(file);
    QStringList names;
    // mid(1) skips the header row; value(0) gives an empty name for a row without cells.
    for (const QStringList &row : rows(parse(file)).mid(1))
        names << row.value(0);
    EXPECT_EQ(names,
              (QStringList{"Ahr & <Spätburgunder>", "Kirchberg Riesling Kabinett", "Zeltinger"}));
}

TEST_F(HtmlExportTest, TitlesFromTheLanguageFileReachOnlyTheFileEscaped)
{
    QFile lng(QDir(progDir).filePath(QStringLiteral("titles.lng")));
    ASSERT_TRUE(lng.open(QIODevice::WriteOnly));
    // Each number sets one column title: 1001 the name, 13001 the country, 13002 the region, 13009
    // the vintage and 13022 the store number. The title for 13022 comes back in the header as
    // "NoStore", without its dots, spaces and hyphen.
    lng.write("[System]\nDescription=Titles\nFilter=DE\n[Texts]\n"
              "1001=w_weinid\n13001=Land\"; drop table wwein; --\n13002=<b>Region & Co</b>\n"
              "13009=13009\n13022=No. - Store\n");
    lng.close();
    SetParaText(para.LanguageFile, QStringLiteral("titles.lng"));
    openAssistant(QStringLiteral("HTML"));
    // The second run deletes the file first, so no overwrite question interrupts it, and checks
    // that the titles still apply on a repeated export.
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            ASSERT_TRUE(QFile::remove(file));
        }
        exportTo(file);
        const QList<QStringList> table = rows(parse(file));
        // Five rows: the header and the four wines.
        ASSERT_EQ(table.size(), 5) << "run " << run;
        EXPECT_EQ(table[0],
                  (QStringList{"w_weinid", "Land\"; drop table wwein; --", "<b>Region & Co</b>",
                               "Lage", "13009", "Menge", "NoStore"}));
        EXPECT_EQ(table[2].value(0), QStringLiteral("Kirchberg Riesling Kabinett"));
    }
    // The parser reads the region title back with its tags as text, and the raw file lacks the
    // literal markup, so the title was escaped rather than written as HTML.
    EXPECT_FALSE(fileText(file).contains(QStringLiteral("<b>Region")));
}

TEST_F(HtmlExportTest, CancelAndRefusedOverwriteWriteNothing)
{
    openAssistant(QStringLiteral("HTML"));
    // A cancelled name box writes nothing and shows no message.
    exportTo(std::nullopt);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(shell.prompter->messages.isEmpty());

    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("alt");
    }
    // The queued No answers the overwrite question, which must leave the old content in place.
    shell.prompter->answers << MsgResult::No;
    exportTo(file);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Die Datei \"%1\" besteht bereits... überschreiben?").arg(file));
    EXPECT_EQ(shell.prompter->messages[0].defaultButton, dv::shell::MsgButton::No)
        << "Enter keeps the file";
    EXPECT_EQ(fileText(file), QStringLiteral("alt"));

    // Yes lets the export replace the old file with the full table.
    shell.prompter->answers << MsgResult::Yes;
    exportTo(file);
    EXPECT_EQ(rows(parse(file)).size(), 5);
}

TEST_F(HtmlExportTest, AFileThatCannotBeWrittenIsReportedInGerman)
{
    openAssistant(QStringLiteral("HTML"));
    // The folder does not exist, so writing fails; the message joins its two parts with CR LF.
    const QString bad = dir.filePath(QStringLiteral("missing/folder/wines.html"));
    exportTo(bad);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Fehler in der Programmbibliothek!\r\n[Die Datei \"%1\" kann nicht "
                             "geschrieben werden.]")
                  .arg(bad));
    EXPECT_FALSE(QFile::exists(bad));
    // The assistant goes on working.
    exportTo(file);
    EXPECT_EQ(rows(parse(file)).size(), 5);
}

// A name typed without a folder, or beginning with "~/", is written into the home folder, where
// the proposed name lies, never into the folder the program was started from; the question
// before overwriting names the whole path.
TEST_F(HtmlExportTest, ANameWithoutAFolderOrWithATildeIsWrittenIntoTheHomeFolder)
{
    // The process's home and current folder, given back at the end whatever happens.
    struct Restore {
        QByteArray home = qgetenv("HOME");
        QString current = QDir::currentPath();
        // The destructor puts HOME and the current folder back however the test ends, including an
        // early return from a failed ASSERT.
        ~Restore()
        {
            QDir::setCurrent(current);
            qputenv("HOME", home);
        }
    } restore;
    // Two separate temporary folders, so a file written relative to the current folder can be told
    // apart from one written into the home folder.
    QTemporaryDir home, started;
    ASSERT_TRUE(home.isValid() && started.isValid());
    qputenv("HOME", home.path().toUtf8());
    ASSERT_TRUE(QDir::setCurrent(started.path()));

    // The third case names a folder that does not exist, yet the file still lands in the home
    // folder, so the path is normalized before writing.
    const struct {
        const char *typed;
        const char *written; // in the home folder
    } cases[] = {
        {"Weine.html", "Weine.html"},
        {"~/Keller.html", "Keller.html"},
        {"Export/../Liste.html", "Liste.html"},
    };
    openAssistant(QStringLiteral("HTML"));
    QString proposed;
    // The clicks run from a zero-delay timer because form->exec() blocks; the timer fires once its
    // event loop is running.
    QTimer::singleShot(0, form.get(), [&] {
        auto *button = form->findChild<QAbstractButton *>(QStringLiteral("DruckenBtn"));
        for (const auto &c : cases) {
            shell.prompter->inputAnswers << QString::fromLatin1(c.typed);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // The name the first box proposed, compared with the home folder afterwards; value() gives
        // an empty string if no box was shown.
        proposed = shell.prompter->inputs.value(0).value;
        // Once more under the first name: the question names the file in the home folder.
        shell.prompter->inputAnswers << QString::fromLatin1(cases[0].typed);
        // Repeats the first name and answers No, so Weine.html keeps its content and exactly one
        // question is recorded.
        shell.prompter->answers << MsgResult::No;
        QTest::mouseClick(button, Qt::LeftButton);
        // Escape closes the form and ends exec().
        QTest::keyClick(form.get(), Qt::Key_Escape);
    });
    form->exec();

    EXPECT_EQ(proposed, home.path() + QStringLiteral("/report.html"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(rows(parse(QDir(home.path()).filePath(QString::fromLatin1(c.written)))).size(),
                  5);
    }
    // Nothing may appear in the folder the process was started from; on failure its entries are
    // printed.
    EXPECT_TRUE(QDir(started.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
        << QDir(started.path()).entryList().join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Die Datei \"%1/Weine.html\" besteht bereits... überschreiben?")
                  .arg(home.path()));
    EXPECT_FALSE(form->isVisible());
}

} // namespace
