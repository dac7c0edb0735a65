// Every report of the print assistant with every field of the cellar at its full length and with
// the long values real cellars hold (grape blends, merchants' names, kinds such as "Schaumwein
// (Flaschengärung)", storage places, "Doppelmagnum"): no printed word lies on another, none
// leaves its column or the page, and a word is broken only where it alone is wider than its
// column. Judged from the pages as the engine lays them out, so that it holds with any fonts.
// The forms' own texts (captions, headings, footers, the items of the check boxes) print whole,
// never ending in "…": with this machine's fonts, and in processes whose fontconfig offers
// DejaVu Sans alone or a monospaced font alone.
#include "tests/export/test_printlib_fixture.h"

#include "data/RatingStrings.h"
#include "data/TableDefs.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QProcess>
#include <QTextBoundaryFinder>

#include <set>

using dv::report::Band;
using dv::report::CheckBoxElement;
using dv::report::Document;
using dv::report::Element;
using dv::report::Page;
using dv::report::PrintedWord;
using dv::report::TextElement;
using dv::test::Kirchberg;
using dv::test::LuneRouge;

namespace
{

constexpr double kTolerance = 0.01; // mm
const QChar kEllipsis(0x2026);

// Set in the processes started with fontconfig limited to one family: that family.
constexpr const char *kOnlyFontVariable = "DV_GEOMETRY_ONLY_FONT";

// A text of the form itself, as the layout built it: it holds it before any band prints (the
// values are filled in while they print). A page number or date follows its caption.
struct OwnText {
    QString text;
    bool followedByData;
};

void collectOwnTexts(const Band &band, std::vector<OwnText> &own)
{
    for (const auto &e : band.elements()) {
        if (const auto *t = dynamic_cast<const TextElement *>(e.get());
            t && !t->text.isEmpty() && t->dataField.isEmpty())
            own.push_back({t->text.simplified(), t->systemData != TextElement::SystemData::None});
        else if (const auto *c = dynamic_cast<const CheckBoxElement *>(e.get());
                 c && !c->caption.isEmpty())
            own.push_back({c->caption.simplified(), false});
    }
    if (const Band *child = band.existingChild())
        collectOwnTexts(*child, own);
}

// Keeps the pages of every run the assistant starts, and the texts its report held before it
// ran; with DV_SHOT_DIR set, its pages as pictures for a developer's look.
class PageKeeper : public dv::exportlib::TReportOutput
{
public:
    std::vector<std::unique_ptr<Document>> runs;
    std::vector<std::vector<OwnText>> ownTexts;
    void Print(dv::report::Report &report) override { keep(report); }
    void Preview(dv::report::Report &report) override { keep(report); }

private:
    void keep(dv::report::Report &report)
    {
        std::vector<OwnText> own;
        for (const auto &band : report.bands())
            collectOwnTexts(*band, own);
        ownTexts.push_back(std::move(own));
        runs.push_back(std::make_unique<Document>(report.run()));
        const QString shots = qEnvironmentVariable("DV_SHOT_DIR");
        if (shots.isEmpty() || !QDir().mkpath(shots))
            return;
        const Document &doc = *runs.back();
        for (int p = 0; p < doc.pageCount(); ++p)
            dv::report::renderPage(doc, p, 150)
                .save(QDir(shots).filePath(
                    QStringLiteral("geometry-%1-%2.png").arg(runs.size()).arg(p + 1)));
    }
};

// A text of exactly `size` characters made of the words in turn.
QString fullLength(int size, const QStringList &words, int first = 0)
{
    QString out;
    for (int i = first; out.size() < size; ++i)
        out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + words[i % words.size()];
    out.truncate(size);
    if (out.endsWith(QLatin1Char(' ')))
        out[size - 1] = QLatin1Char('.');
    return out;
}

const QStringList &wineWords()
{
    static const QStringList words{"Johannisberger",
                                   "Hölle",
                                   "Riesling",
                                   "Spätlese",
                                   "trocken",
                                   "Grauburgunder",
                                   "Doppelmagnum",
                                   "(Flaschengärung)",
                                   "Bernkastel-Kues",
                                   "Keller",
                                   "Regal",
                                   "Fach",
                                   "Weinhandlung",
                                   "Schaumwein",
                                   "Trockenbeerenauslese"};
    return words;
}

// A long memo as a cellar book holds one: several sentences over several lines.
QString longMemo(const QString &topic)
{
    QStringList lines;
    for (int i = 1; i <= 6; ++i)
        lines << QStringLiteral("%1 %2: kräftige Frucht, Cassis und Brombeere, feine Tannine, "
                                "langer Abgang mit Noten von Zedernholz und Tabak.")
                     .arg(topic)
                     .arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Whether the line may break between `at - 1` and `at` without breaking a word: where the
// line breaking rules allow it (after a blank, a hyphen, a slash) and after the "\" between
// the parts of an origin.
bool breaksBetweenWords(const QString &text, qsizetype at)
{
    if (at <= 0 || at >= text.size() || text[at - 1].isSpace() || text[at].isSpace() ||
        text[at - 1] == QLatin1Char('\\'))
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    finder.setPosition(at);
    return finder.isAtBoundary();
}

// A text of several lines breaks inside a word only where the word is wider than the column.
void expectWordsWhole(const TextElement &t, const std::string &where)
{
    if (t.oneLine || t.lines.size() < 2)
        return;
    const QString &source = t.text;
    qsizetype pos = -1;
    for (qsizetype k = 0; k < t.lines.size(); ++k) {
        const bool last = k == t.lines.size() - 1;
        if (last && t.cut)
            return; // the line that ends in "…"
        const QString &line = t.lines[k];
        // The first line of a text that went on from the previous page lies further on.
        const qsizetype at = source.indexOf(line, std::max<qsizetype>(0, pos));
        if (at < 0 || (pos >= 0 && !source.mid(pos, at - pos).trimmed().isEmpty())) {
            ADD_FAILURE() << where << ": \"" << line.toStdString() << "\" is not the text's";
            return;
        }
        pos = at + line.size();
        if (last || breaksBetweenWords(source, pos))
            continue;
        qsizetype from = pos, to = pos;
        while (!breaksBetweenWords(source, from))
            --from;
        while (!breaksBetweenWords(source, to))
            ++to;
        const QString word = source.mid(from, to - from).trimmed();
        EXPECT_GT(dv::report::textWidth(t.font, word), t.rect.width() - kTolerance)
            << where << ": \"" << word.toStdString() << "\" broken after \"" << line.toStdString()
            << "\" although it fits its column of " << t.rect.width() << " mm";
    }
}

struct Placed {
    PrintedWord word;
    const Element *element;
};

// Checks one page: every word inside its column and the page's printed area, words whole, and no
// word on another. Returns the number of words.
std::size_t checkPage(const Page &page, const QRectF &printable, const std::string &where)
{
    std::vector<Placed> words;
    for (const auto &e : page.elements) {
        for (const PrintedWord &w : e->printedWords()) {
            EXPECT_GE(w.box.left(), e->rect.left() - kTolerance)
                << where << ": \"" << w.text.toStdString() << "\" leaves its column";
            EXPECT_LE(w.box.right(), e->rect.right() + kTolerance)
                << where << ": \"" << w.text.toStdString() << "\" leaves its column";
            EXPECT_TRUE(printable.contains(w.box))
                << where << ": \"" << w.text.toStdString() << "\" leaves the page";
            words.push_back({w, e.get()});
        }
        if (const auto *t = dynamic_cast<const TextElement *>(e.get()))
            expectWordsWhole(*t, where);
    }
    int overlaps = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        for (std::size_t j = i + 1; j < words.size(); ++j) {
            const QRectF &a = words[i].word.box, &b = words[j].word.box;
            if (!a.adjusted(kTolerance, kTolerance, -kTolerance, -kTolerance).intersects(b))
                continue;
            if (++overlaps <= 5)
                ADD_FAILURE() << where << ": \"" << words[i].word.text.toStdString()
                              << "\" lies on \"" << words[j].word.text.toStdString() << "\"";
        }
    }
    EXPECT_EQ(overlaps, 0) << where << ": words on each other";
    return words.size();
}

// The form's own texts of a page that print cut: a text is the form's own when the report held
// it before it ran; a check box's items are all the form's own. Returns how many own texts the
// page printed.
std::size_t expectOwnTextsWhole(const Page &page, const std::vector<OwnText> &own,
                                const std::string &where)
{
    auto isOwn = [&own](const QString &printed) {
        const QString text = printed.simplified();
        return std::any_of(own.cbegin(), own.cend(), [&text](const OwnText &o) {
            return o.followedByData ? text.startsWith(o.text) : text == o.text;
        });
    };
    std::size_t count = 0;
    for (const auto &e : page.elements) {
        if (const auto *t = dynamic_cast<const TextElement *>(e.get())) {
            if (!isOwn(t->text))
                continue;
            ++count;
            EXPECT_FALSE(t->cut || t->printedText().endsWith(kEllipsis))
                << where << ": the form's own text \"" << t->text.toStdString() << "\" prints as \""
                << t->printedText().toStdString() << "\" in "
                << QFontInfo(t->font).family().toStdString() << " " << t->font.pointSizeF()
                << " pt";
        } else if (const auto *c = dynamic_cast<const CheckBoxElement *>(e.get())) {
            if (c->caption.isEmpty())
                continue;
            ++count;
            EXPECT_FALSE(c->caption.endsWith(kEllipsis))
                << where << ": the item \"" << c->caption.toStdString() << "\" is cut";
        }
    }
    return count;
}

class GeometryTest : public dv::test::LayoutTest
{
protected:
    void SetUp() override
    {
        // In a process limited to one family every text must really be set in it, else the
        // run would prove nothing about that font.
        const QString only = qEnvironmentVariable(kOnlyFontVariable);
        if (!only.isEmpty()) {
            for (bool bold : {false, true}) {
                QFont font = TextElement::defaultFont();
                font.setBold(bold);
                ASSERT_EQ(QFontInfo(font).family(), only) << "fontconfig was not limited";
            }
        }
        LayoutTest::SetUp();
        dv::db::Database db;
        db.setFolder(dbDir);
        db.setPassword(TablePassword());
        db.open(dv::db::Database::OpenExisting);
        fillFullLength(db);
        fillLongValues(db);
        db.close();
    }

    // Lune Rouge and everything it names hold every text field at its full length; its cellar
    // book has ten movements (a second card page) and its tag a full place and note.
    void fillFullLength(dv::db::Database &db)
    {
        using dv::db::FieldType;
        // Fields with a structure of their own, and the catalogue the lists choose by.
        const std::set<QString> structured{"W_Katalog", "W_Punkte_20", "W_Punkte_DLG"};
        int first = 0;
        auto updateRow = [&](const char *table, const char *key, qint64 id,
                             const QVariantMap &more) {
            const dv::db::TableDef *def = dv::data::tableDef(QString::fromLatin1(table));
            ASSERT_NE(def, nullptr);
            QVariantMap values = more;
            for (const dv::db::FieldDef &f : def->fields) {
                if (f.type == FieldType::Alpha && !f.bytes && !structured.count(f.name) &&
                    !values.contains(f.name))
                    values.insert(f.name, fullLength(f.size, wineWords(), ++first));
            }
            QStringList sets;
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                sets << it.key() + QStringLiteral(" = :") + it.key();
            dv::db::Query update(&db);
            update.setSql(QStringLiteral("update %1 set %2 where %3 = %4")
                              .arg(QString::fromLatin1(table), sets.join(QStringLiteral(", ")),
                                   QString::fromLatin1(key))
                              .arg(id));
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                update.setParam(it.key(), it.value());
            update.execSql();
        };

        TRating20 rating;
        rating.Total = QStringLiteral("19,5");
        for (int c = 0; c < Rating20CriterionCount; ++c)
            rating.Choice[std::size_t(c)] =
                int(Rating20Criteria[std::size_t(c)].Choices.size()) - 1;
        for (int p = 0; p < Rating20PageCount; ++p)
            rating.Remark[std::size_t(p)] =
                fullLength(Rating20Pages[std::size_t(p)].RemarkLength, wineWords(), p);
        TRatingDLG dlg;
        dlg.Quality = QStringLiteral("5,00");
        dlg.Yes.fill(true);
        dlg.Position = {10, 10, 10};
        dlg.Date = QStringLiteral("24.12.2023");

        updateRow("WWein", "W_WeinID", LuneRouge,
                  {{"W_Jahrgang", 2019},
                   {"W_Bestand", 12},
                   {"W_Bestand_Min", 32767},
                   {"W_Preis_Kauf", 12345.67},
                   {"W_Preis_Zeit", 23456.78},
                   {"W_TrinkVon", 2024},
                   {"W_TrinkBis", 2049},
                   {"W_TrinkIdeal", 2035},
                   {"W_TrinkTemp", 18.5},
                   {"W_DekantZeit", 240},
                   {"W_Alkohol", 14.5},
                   {"W_Alkohol_G", 114.5},
                   {"W_Saeure", 7.25},
                   {"W_Zucker", 123.4},
                   {"W_Oechsle", 120},
                   {"W_Punkte_100", 100},
                   {"W_Typ", 8},
                   {"W_Datum_E", QDate(2023, 12, 24)},
                   {"W_Datum_A", QDateTime(QDate(2023, 12, 24), QTime(18, 30))},
                   {"W_Punkte_20", rating.Format()},
                   {"W_Punkte_DLG", dlg.Format()},
                   {"W_Bem_Bewert", longMemo(QStringLiteral("Probe"))},
                   {"W_Bem_Notizen", longMemo(QStringLiteral("Notiz"))},
                   {"W_Speise", fullLength(255, wineWords())}});
        updateRow("WLand", "L_LandID", 2, {});
        updateRow("WGebiet", "G_GebietID", 2, {});
        updateRow("WSorten", "S_SortenID", 2, {});
        updateRow("WArten", "A_ArtenID", 2, {});
        // Postcodes and numbers as long as their fields, the way they are written.
        for (qint64 address : {3, 4})
            updateRow("WAdress", "W_AdressID", address,
                      {{"Z_HE_Kennz", address == 4 ? "H" : "E"},
                       {"Z_PLZ", "SW1A 1AA"},
                       {"Z_Tel", "+49 (0)6531 9876-543"},
                       {"Z_Fax", "+49 (0)6531 9876-544"}});
        updateRow("WCuvora", "V_WeinID", LuneRouge, {{"V_TagCode", "K0001001"}});

        dv::data::RowWriter book(db, QStringLiteral("WKeller"),
                                 {"W_WeinID", "K_Status", "K_Anzahl", "K_Datum", "K_Anlass",
                                  "K_Bemerkung", "K_Haendler"});
        for (int m = 1; m <= 10; ++m)
            book.write({LuneRouge, m % 2 ? "E" : "A", m % 2 ? 32767 : -32768, QDate(2023, 1, m),
                        fullLength(64, wineWords(), m), fullLength(128, wineWords(), m + 1),
                        fullLength(32, wineWords(), m + 2)});
    }

    // The values a tester's cellar showed the fault with: a merchant's name of 32 characters, a
    // kind and a grape blend that need two lines, long storage places, the big bottles.
    static void fillLongValues(dv::db::Database &db)
    {
        db.execute(QStringLiteral("update WAdress set Z_Name2 = 'Weinhandlung Kiefer & Söhne GmbH' "
                                  "where W_AdressID = 1"));
        db.execute(QStringLiteral(
            "update WArten set A_Name = 'Schaumwein (Flaschengärung)' where A_ArtenID = 1"));
        db.execute(QStringLiteral("update WWein set W_Flasche = '3,0 l Doppelmagnum', "
                                  "W_LagerPlatz = 'Keller 2, Regal 14 / Fach 36 (hinten links)' "
                                  "where W_WeinID = 1"));
        db.execute(QStringLiteral(
            "update WWein set W_Rebsorten = 'Cabernet Sauvignon 50%/ Merlot 30%/ Cabernet Franc "
            "20%', W_Flasche = 'Doppelmagnum', W_LagerPlatz = 'Regal 26 / Fach 18', "
            "W_Haendler = 1, W_Erzeuger = 3, W_Art_ID = 1, W_LandID = 1, W_GebietID = 1, "
            "W_Lage_Txt = 'Bernkasteler Doctor', W_RebID = 1 where W_WeinID = 5"));
        dv::data::RowWriter book(db, QStringLiteral("WKeller"),
                                 {"W_WeinID", "K_Status", "K_Anzahl", "K_Datum", "K_Anlass"});
        book.write({Kirchberg, "E", 6, QDate(2022, 5, 2), "Einlagerung vom Weingut"});
        book.write({Kirchberg, "A", -1, QDate(2023, 5, 2), "Geburtstag"});
    }

    PageKeeper pages;
};

TEST_F(GeometryTest, EveryLayoutPrintsItsLongestValuesWithoutWordsOnEachOther)
{
    struct Layout {
        const char *leaf;
        int entry;
    };
    const Layout layouts[] = {
        {"Etiketten", 0}, {"Etiketten", 1},   {"Formulare", 0},    {"Formulare", 1},
        {"Formulare", 2}, {"Formulare", 3},   {"Karteikarten", 0}, {"Karteikarten", 1},
        {"Listen", 0},    {"Listen", 1},      {"Listen", 2},       {"Listen", 3},
        {"Listen", 4},    {"Cuvorá Tags", 0}, {"Cuvorá Tags", 1},  {"Cuvorá Tags", 2},
    };
    openAssistant(QStringLiteral("Etiketten"));
    form->SetReportOutput(&pages);
    auto *entries = form->findChild<QComboBox *>(QStringLiteral("CBPrintItem"));
    for (const Layout &layout : layouts) {
        pick(QString::fromUtf8(layout.leaf));
        chooseEntry(layout.entry);
        const std::string name = entries->currentText().toStdString();
        SCOPED_TRACE(name);
        if (QString::fromUtf8(layout.leaf) == QLatin1String("Etiketten"))
            shell.prompter->inputAnswers << QStringLiteral("0"); // no label left free
        const std::size_t before = pages.runs.size();
        form->findChild<QAbstractButton *>(QStringLiteral("VorschauBtn"))->click();
        ASSERT_EQ(pages.runs.size(), before + 1);
        const Document &doc = *pages.runs.back();
        const QSizeF paper = doc.paperSize();
        const QRectF printable = QRectF(QPointF(0, 0), paper)
                                     .marginsRemoved(doc.printMargins)
                                     .adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance);
        std::size_t words = 0, own = 0;
        for (int p = 0; p < doc.pageCount(); ++p) {
            const std::string where = name + ", Seite " + std::to_string(p + 1);
            words += checkPage(doc.page(p), printable, where);
            own += expectOwnTextsWhole(doc.page(p), pages.ownTexts.back(), where);
        }
        EXPECT_GT(words, 20u) << name << " printed next to nothing";
        EXPECT_GT(own, 3u) << name << " printed next to none of its own texts";
    }
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

// A fonts.conf that offers the fonts of one family and no other.
QString onlyFamilyConfig(const QString &family)
{
    return QStringLiteral(
               "<?xml version=\"1.0\"?>\n"
               "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
               "<fontconfig>\n"
               "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
               "  <selectfont>\n"
               "    <acceptfont><pattern><patelt name=\"family\"><string>%1</string></patelt>"
               "</pattern></acceptfont>\n"
               "    <rejectfont><pattern></pattern></rejectfont>\n"
               "  </selectfont>\n"
               "</fontconfig>\n")
        .arg(family.toHtmlEscaped());
}

// The layouts again, each in a process of this test program whose fontconfig offers one family
// only: DejaVu Sans, wider than the usual sans-serif faces, and a monospaced font, wider still.
TEST(GeometryFonts, EveryLayoutPrintsItsOwnTextsWholeWithOnlyAWideOrAMonospacedFont)
{
    if (qEnvironmentVariableIsSet(kOnlyFontVariable))
        GTEST_SKIP() << "started by this test";
    const QStringList installed = QFontDatabase::families();
    const QStringList monospaced{"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono",
                                 "Nimbus Mono PS"};
    QStringList families{QStringLiteral("DejaVu Sans")};
    for (const QString &m : monospaced)
        if (installed.contains(m)) {
            families << m;
            break;
        }
    int ran = 0;
    for (const QString &family : families) {
        SCOPED_TRACE(family.toStdString());
        if (!installed.contains(family)) {
            ADD_FAILURE() << family.toStdString() << " is not installed (fonts-dejavu-core)";
            continue;
        }
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile conf(dir.filePath(QStringLiteral("fonts.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(onlyFamilyConfig(family).toUtf8());
        conf.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FONTCONFIG_FILE"), conf.fileName());
        env.insert(QString::fromLatin1(kOnlyFontVariable), family);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=GeometryTest.*")});
        ASSERT_TRUE(child.waitForFinished(-1));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        ++ran;
    }
    EXPECT_EQ(ran, 2) << "no monospaced font among " << monospaced.join(", ").toStdString();
}

} // namespace
