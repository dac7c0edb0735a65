// The spreadsheet export (ShowExcelExportDLG's window) on the small cellar, in all three
// versions, read back with python3-xlrd and with Gnumeric's ssconvert.
#include "tests/export/test_printlib_fixture.h"
#include "tests/export/test_xlswrite_readers.h"

#include "core/DVCurrency.h"
#include "export/ExcelExport.h"
#include "export/ExcelExportForm.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace dv::exportlib;
using dv::shell::MsgIcon;

namespace
{

// Every cell with a value of the first sheet as [row, column, type, value] (xlrd's cell types:
// 1 text, 2 number, 4 Boolean), the sheet's name, the format string of each number cell, and
// the number of cells each row holds, empty ones included.
const char *kCellsScript = R"PY(
import json, sys, xlrd
bk = xlrd.open_workbook(sys.argv[1], formatting_info=True, ragged_rows=True)
sh = bk.sheet_by_index(0)
cells = []
for r in range(sh.nrows):
    for c in range(sh.row_len(r)):
        cell = sh.cell(r, c)
        if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK): continue
        fmt = ''
        if bk.biff_version >= 50 and cell.ctype == xlrd.XL_CELL_NUMBER:
            fmt = bk.format_map[bk.xf_list[cell.xf_index].format_key].format_str
        cells.append([r, c, cell.ctype, cell.value, fmt])
rows = [sh.row_len(r) for r in range(sh.nrows)]
print(json.dumps({'name': sh.name, 'cells': cells, 'rows': rows}))
)PY";

struct Cell {
    int type = 0; // 0 empty
    QJsonValue value;
    QString format;
};

class ExcelExportTest : public dv::test::PrintLibTest
{
protected:
    void SetUp() override
    {
        PrintLibTest::SetUp();
        // A second currency; wine 1 is priced in it, wine 2 names a currency that does not
        // exist, wine 5 the euro, wine 3 none.
        LoadSaveCurrencies(dv::registry::Root::CurrentUser, 2,
                           {QStringLiteral("Euro=€=1"), QStringLiteral("Franken=CHF=1,5")});
        dv::db::Database db;
        db.setFolder(dbDir);
        db.setPassword(TablePassword());
        db.open(dv::db::Database::OpenExisting);
        dv::db::Query q(&db);
        for (const char *sql :
             {"update wwein set w_waehrung = 1, w_preis_summe = 42.5, w_alkohol = 11.5, "
              "w_datum_a = '2023-05-02 10:00:00', w_name2 = 'Kabinett' where w_weinid = 1",
              "update wwein set w_waehrung = 7 where w_weinid = 2",
              "update wwein set w_landid = 99 where w_weinid = 3",
              "update wwein set w_waehrung = 0 where w_weinid = 5"}) {
            q.setSql(QString::fromLatin1(sql));
            q.execSql();
        }
        file = dir.filePath(QStringLiteral("out/DVExcel.xls"));
    }

    std::unique_ptr<TExExelForm> open(int version)
    {
        damo = makeDaMo();
        auto form = std::make_unique<TExExelForm>(para, version, *damo, progDir);
        form->findChild<QLineEdit *>(QStringLiteral("FilenameEdit"))->setText(file);
        return form;
    }

    static void ok(TExExelForm &form)
    {
        form.findChild<QPushButton *>(QStringLiteral("SBOK"))->click();
    }

    // The cells xlrd reads, by position; rowLengths gets the cells of each row.
    QMap<QPair<int, int>, Cell> readCells(QString *sheetName = nullptr,
                                          QList<int> *rowLengths = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromUtf8(kCellsScript), file});
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        if (sheetName)
            *sheetName = doc[QStringLiteral("name")].toString();
        if (rowLengths)
            for (const QJsonValue &v : doc[QStringLiteral("rows")].toArray())
                *rowLengths << v.toInt();
        QMap<QPair<int, int>, Cell> cells;
        for (const QJsonValue &v : doc[QStringLiteral("cells")].toArray()) {
            const QJsonArray c = v.toArray();
            cells.insert({c[0].toInt(), c[1].toInt()}, Cell{c[2].toInt(), c[3], c[4].toString()});
        }
        return cells;
    }

    std::unique_ptr<dv::exportlib::TDaMo> damo;
    QString file;
};

int Column(const QMap<QPair<int, int>, Cell> &cells, const char *name)
{
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (it.key().first == 0 && it->value.toString() == QLatin1String(name))
            return it.key().second;
    return -1;
}

TEST_F(ExcelExportTest, EveryVersionHoldsTheWinesWithNamesNumbersAndCurrencies)
{
    const struct {
        int version;
        const char *caption;
    } versions[] = {{0, "4.0"}, {1, "5.0/95"}, {2, "97/2000"}};
    for (const auto &v : versions) {
        SCOPED_TRACE(v.caption);
        QFile::remove(file);
        shell.prompter->messages.clear();
        auto form = open(v.version);
        EXPECT_EQ(form->windowTitle(),
                  QStringLiteral("Dorvane 2000 -> Excel-Export ") + QLatin1String(v.caption));
        EXPECT_EQ(form->StatusText(),
                  QStringLiteral("Status: Initialisierung erfolgreich beendet..."));
        dv::test::saveShot(*form, QStringLiteral("excel-export"));
        ok(*form);
        ASSERT_EQ(shell.prompter->messages.size(), 1);
        EXPECT_EQ(shell.prompter->messages[0].text,
                  QStringLiteral("Status: Export erfolgreich beendet..."));
        EXPECT_EQ(form->result(), QDialog::Accepted);

        QString sheet;
        QList<int> rowLengths;
        const auto cells = readCells(&sheet, &rowLengths);
        if (v.version > 0) { // a 4.0 file is one sheet without a name
            EXPECT_EQ(sheet, QStringLiteral("Dorvane 2000 \"Tresquin\""));
        }
        // The heading: every field but memos, pictures and the old keys, in field order.
        QStringList heading;
        for (int c = 0; cells.contains({0, c}); ++c)
            heading << cells[{0, c}].value.toString();
        ASSERT_EQ(heading.size(), 56);
        EXPECT_EQ(heading.first(), QStringLiteral("W_WeinID"));
        EXPECT_EQ(heading.last(), QStringLiteral("W_Zucker"));
        for (const char *gone : {"W_Art", "W_Bem_Bewert", "W_Etikett", "W_Datum_K", "W_Land",
                                 "W_Lage", "W_Gebiet", "W_Menue", "W_Rebsorte"})
            EXPECT_FALSE(heading.contains(QLatin1String(gone))) << gone;
        // One row per own wine, in the order of their numbers; nothing beyond the heading's
        // columns.
        int lastRow = 0;
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            lastRow = std::max(lastRow, it.key().first);
            EXPECT_LT(it.key().second, 56);
        }
        ASSERT_EQ(lastRow, 4);
        // Every row as long as the heading, empty fields included.
        EXPECT_EQ(rowLengths, (QList<int>{56, 56, 56, 56, 56}));
        auto at = [&](int row, const char *field) {
            return cells.value({row, Column(cells, field)});
        };
        auto number = [&](int row, const char *field) {
            const Cell c = at(row, field);
            EXPECT_EQ(c.type, 2) << field << " row " << row;
            return c.value.toDouble();
        };
        auto text = [&](int row, const char *field) {
            const Cell c = at(row, field);
            EXPECT_TRUE(c.type == 1 || c.type == 0) << field << " row " << row;
            return c.value.toString();
        };
        EXPECT_EQ(number(1, "W_WeinID"), 1);
        EXPECT_EQ(number(4, "W_WeinID"), 5);
        EXPECT_EQ(text(1, "W_Name"), QStringLiteral("Kirchberg Riesling"));
        EXPECT_EQ(text(4, "W_Name"), QStringLiteral("Ahr Spätburgunder"));
        EXPECT_EQ(number(1, "W_Jahrgang"), 2015);
        EXPECT_EQ(number(1, "W_Alkohol"), 11.5);
        // Prices: every price of a row in the wine's own currency, the one its W_Waehrung
        // names, two decimals.
        EXPECT_EQ(number(1, "W_Preis_Kauf"), 18.75);
        EXPECT_EQ(number(1, "W_Preis_Summe"), 63.75);
        EXPECT_EQ(number(1, "W_Preis_Zeit"), 22.5);
        EXPECT_EQ(text(1, "W_Waehrung"), QStringLiteral("CHF"));
        EXPECT_EQ(number(2, "W_Preis_Kauf"), 20) << "unknown currency counts as the euro";
        EXPECT_EQ(text(2, "W_Waehrung"), QStringLiteral("EUR"));
        EXPECT_EQ(text(3, "W_Waehrung"), QStringLiteral("EUR"));
        EXPECT_EQ(at(3, "W_Preis_Kauf").type, 0) << "no price, an empty cell";
        EXPECT_EQ(number(4, "W_Preis_Kauf"), 9.99);
        EXPECT_EQ(text(4, "W_Waehrung"), QStringLiteral("EUR"));
        if (v.version > 0) {
            EXPECT_EQ(at(1, "W_Preis_Kauf").format, QStringLiteral("0.00"));
        }
        // Ids become names; an id without a name leaves the cell empty.
        EXPECT_EQ(text(1, "W_LandID"), QStringLiteral("Deutschland"));
        EXPECT_EQ(text(3, "W_LandID"), QString());
        EXPECT_EQ(text(2, "W_GebietID"), QStringLiteral("Bordeaux"));
        EXPECT_EQ(text(1, "W_RebID"), QStringLiteral("Riesling"));
        EXPECT_EQ(text(2, "W_Art_ID"), QStringLiteral("Rotwein"));
        EXPECT_EQ(text(1, "W_Erzeuger"), QStringLiteral("Gut Talberg"));
        EXPECT_EQ(text(1, "W_Haendler"), QStringLiteral("Weinhaus Kiefer"));
        EXPECT_EQ(text(2, "W_Typ"), QString::fromUtf8(WineTypeNames[2]));
        // Dates as text; an empty date stays empty.
        EXPECT_EQ(text(1, "W_Datum_A"), QStringLiteral("02.05.2023"));
        EXPECT_EQ(at(2, "W_Datum_A").type, 0);
        EXPECT_EQ(at(2, "W_Subskript").type, 4);
        EXPECT_EQ(at(2, "W_Subskript").value.toInt(), 1);

        // ssconvert reads the same cells, numbers in plain decimal form.
        const QList<QStringList> csv = xlswtest::readWithSsconvert(file);
        ASSERT_EQ(csv.size(), 5);
        for (int r = 0; r < 5; ++r) {
            int filled = 0;
            for (const QString &c : csv[r])
                filled += c.isEmpty() ? 0 : 1;
            int expected = 0;
            for (auto it = cells.begin(); it != cells.end(); ++it)
                expected += it.key().first == r ? 1 : 0;
            EXPECT_EQ(filled, expected) << "row " << r;
        }
        EXPECT_EQ(xlswtest::csvCell(csv, 1, Column(cells, "W_Preis_Kauf")),
                  QStringLiteral("18.75"));
        EXPECT_EQ(xlswtest::csvCell(csv, 1, Column(cells, "W_Alkohol")), QStringLiteral("11.5"));
        EXPECT_EQ(xlswtest::csvCell(csv, 1, Column(cells, "W_Name2")), QStringLiteral("Kabinett"));
    }
}

TEST_F(ExcelExportTest, FolderIsMadeAndAFailedWriteLeavesNoFileAndTheNextRunWorks)
{
    auto form = open(2);
    // The folder of the proposed file does not exist yet: it is made.
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("out"))).exists());

    // A folder that cannot be made: the window stays open and says why.
    const QString blocker = dir.filePath(QStringLiteral("plain"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    form->findChild<QLineEdit *>(QStringLiteral("FilenameEdit"))
        ->setText(blocker + QStringLiteral("/sub/book.xls"));
    ok(*form);
    EXPECT_EQ(form->StatusText(),
              QStringLiteral("Fehler: Das Verzeichnis %1 kann nicht erstellt werden!")
                  .arg(blocker + QStringLiteral("/sub")));
    EXPECT_TRUE(shell.prompter->messages.isEmpty());

    // A name the writer cannot store under (a folder of that name): German error, no file.
    const QString taken = dir.filePath(QStringLiteral("taken.xls"));
    ASSERT_TRUE(QDir().mkpath(taken));
    form->findChild<QLineEdit *>(QStringLiteral("FilenameEdit"))->setText(taken);
    ok(*form);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::Error);
    EXPECT_EQ(
        shell.prompter->messages[0].text,
        QStringLiteral("Fehler: Die Datei \"%1\" konnte nicht geschrieben werden.").arg(taken));
    EXPECT_TRUE(QFileInfo(taken).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("plain")});
    EXPECT_TRUE(form->isEnabled());

    // The file chosen in the save dialog goes into the file box; Enter acts as OK.
    shell.fileDialogs->saveAnswers << file;
    form->findChild<QAbstractButton *>(QStringLiteral("FilenameBtn"))->click();
    ASSERT_EQ(shell.fileDialogs->saved.size(), 1);
    EXPECT_EQ(shell.fileDialogs->saved[0].title, QStringLiteral("Speichern unter..."));
    EXPECT_EQ(shell.fileDialogs->saved[0].filter, QStringLiteral("Microsoft Excel|*.xls"));
    EXPECT_EQ(shell.fileDialogs->saved[0].defaultSuffix, QStringLiteral("xls"));
    EXPECT_TRUE(shell.fileDialogs->saved[0].confirmOverwrite);
    EXPECT_EQ(form->findChild<QLineEdit *>(QStringLiteral("FilenameEdit"))->text(), file);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_EQ(shell.prompter->messages.last().text,
              QStringLiteral("Status: Export erfolgreich beendet..."));
    const auto cells = readCells();
    EXPECT_EQ(cells.value({4, 2}).value.toString(), QStringLiteral("Ahr Spätburgunder"));
    EXPECT_EQ(cells.value({0, 55}).value.toString(), QStringLiteral("W_Zucker"));
}

// A cellar too large for the chosen version's sheet: the advice names a version that holds it,
// or says that neither does; no file is written.
TEST_F(ExcelExportTest, ACellarTooLargeForTheSheetIsToldWhatHoldsIt)
{
    int wines = 0;
    {
        dv::db::Database db;
        db.setFolder(dbDir);
        db.setPassword(TablePassword());
        db.open(dv::db::Database::OpenExisting);
        dv::db::Query q(&db);
        q.setSql(QStringLiteral("select count(*) from wwein"));
        q.open();
        wines = int(q.field(0)->asInteger());
    }
    const auto grow = [&](int total) {
        dv::db::Database db;
        db.setFolder(dbDir);
        db.setPassword(TablePassword());
        db.open(dv::db::Database::OpenExisting);
        dv::db::Query q(&db);
        q.setSql(QStringLiteral("with recursive n(i) as (select :from union all select i + 1 "
                                "from n where i < :to) insert into wwein (w_weinid, w_name) "
                                "select 100000 + i, 'Wein ' || i from n"));
        q.setParam(QStringLiteral("from"), wines + 1);
        q.setParam(QStringLiteral("to"), total);
        q.execSql();
        wines = total;
    };
    // The export leaves out a wine of the small cellar: one more than the limit over it.
    const QString choose97 = QStringLiteral("Wählen Sie den Export nach Excel 97/2000.");
    const QString tooLarge = QStringLiteral("Er ist für beide Excel-Versionen zu groß.");
    const struct {
        int wines;
        int version;
        QString told;
        QString notTold;
    } cases[] = {{16385, 1,
                  QStringLiteral("Eine Exceldatei dieser Version fasst höchstens 16383 "
                                 "Weine, Ihr Weinkeller hat 16384. ") +
                      choose97,
                  tooLarge},
                 {65537, 1,
                  QStringLiteral("Eine Exceldatei fasst höchstens 65535 Weine, Ihr Weinkeller "
                                 "hat 65536: ") +
                      tooLarge,
                  choose97},
                 {65537, 2,
                  QStringLiteral("Eine Exceldatei fasst höchstens 65535 Weine, Ihr Weinkeller "
                                 "hat 65536: ") +
                      tooLarge,
                  choose97}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wines);
        SCOPED_TRACE(c.version);
        if (c.wines > wines)
            grow(c.wines);
        shell.prompter->messages.clear();
        auto form = open(c.version);
        ok(*form);
        const QString told = shell.prompter->shownTexts();
        EXPECT_TRUE(told.contains(c.told)) << told.toStdString();
        EXPECT_FALSE(told.contains(c.notTold)) << told.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

} // namespace
