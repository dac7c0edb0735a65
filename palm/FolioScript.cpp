/*
 * Builds the folio script of the handheld export as a list of text lines. Build reads four name
 * lookups, copies the 76-line template, then walks the own wines once per sort order, appending a
 * quoted list row and a footer and popup link for each wine; the detail resources are written only
 * in the first pass. After the passes it appends the resources, the footer window and the popup
 * window with their links. Last, it fills the template's placeholder lines by index, which works
 * because everything else is only appended behind them.
 */
#include "palm/FolioScript.h"

#include "core/DVCurrency.h"
#include "core/Mnemonic.h"
#include "core/NumberFormat.h"
#include "data/OwnWines.h"
#include "palm/mktlinfo/FolioCompiler.h"

#include <QSet>

#include <cmath>
#include <memory>

namespace dv::palm
{

namespace
{

using dv::data::TOwnWineOrder;
using dv::db::Dataset;
using dv::db::F;

// A comment line holds no line break.
QString OneLine(QString text)
{
    // Carriage returns and line feeds both become blanks, so "A\r\nB" turns into "A  B" with two
    // blanks.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The wine's name in the list: at most 20 characters, "..." when it was longer.
QString ListName(const QString &name)
{
    // A 25-character name gives its first 20 characters plus "...", 23 in all; a name of exactly
    // 20 characters stays as it is.
    return name.size() > 20 ? name.left(20) + QStringLiteral("...") : name;
}

// Indexed by the pass minus one in Build: the first pass lists by name, the second by vintage, the
// third by drinking maturity, the same order as the three entries of the "sort" popup list.
constexpr TOwnWineOrder kOrders[3] = {TOwnWineOrder::Name, TOwnWineOrder::Vintage,
                                      TOwnWineOrder::Maturity};

} // namespace

TFolioScript::TFolioScript(dv::db::Database &db, TFolioSettings settings)
    : m_db(db), m_settings(std::move(settings))
{
}

// The fixed lines stay at their indices: FillTemplate overwrites 1, 3, 5, 25 to 27, 29, 30, 45 and
// 61 to 63 by number, and Build appends the rows of the first order directly after the open TEXT
// of the list "wine" that ends the template.
QStringList TFolioScript::Template()
{
    const QString t = QStringLiteral("\t");
    QStringList lines = {
        QStringLiteral("#"),
        QStringLiteral("# %Programm"),
        QStringLiteral("#"),
        QStringLiteral("# %Copyright"),
        QStringLiteral("#"),
        QStringLiteral("# %Version"),
        QStringLiteral("#"),
        QStringLiteral("#"),
        QStringLiteral("# Tealinfo Export"),
        QStringLiteral("#"),
        QString(),
        // 11: the information popup behind the "?" button
        QStringLiteral("POPWINDOW"),
        t + QStringLiteral("BX\t127"),
        t + QStringLiteral("BY\t1"),
        t + QStringLiteral("BW\t15"),
        t + QStringLiteral("BH\t11"),
        t + QStringLiteral("BTEXT\t\"?\""),
        t + QStringLiteral("X\t10"),
        t + QStringLiteral("Y\t20"),
        t + QStringLiteral("W\t140"),
        t + QStringLiteral("H\t125"),
        t + QStringLiteral("STYLE\tALIGN_CENTER\t"),
        t + QStringLiteral("TEXT"),
        QStringLiteral("\t\t\" \""),
        QStringLiteral("\t\t\"") + QLatin1String(EditionTitle) + QLatin1Char('"'),
        QStringLiteral("\t\t\"%Description\""),
        QStringLiteral("\t\t\"%Version\""),
        QStringLiteral("\t\t\"%Copyright\""),
        QStringLiteral("\t\t\"\""),
        QStringLiteral("\t\t\"%Website\""),
        QStringLiteral("\t\t\"%LastSyncTime\""),
        QString(),
        // 32: the title bar
        QStringLiteral("# Top Title"),
        QString(),
        QStringLiteral("LABEL"),
        t + QStringLiteral("X\t1"),
        t + QStringLiteral("Y\t1"),
        t + QStringLiteral("FONT\t1"),
        t + QStringLiteral("STYLE\tINVERTED"),
        t + QStringLiteral("TEXT\t\"") + QLatin1String(EditionTitle) + QLatin1Char('"'),
        QString(),
        QStringLiteral("LABEL"),
        t + QStringLiteral("X\t1"),
        t + QStringLiteral("Y\t17"),
        t + QStringLiteral("FONT\t0"),
        t + QStringLiteral("TEXT\t\"sortiert nach...\""),
        QString(),
        // 47: the sort orders
        QStringLiteral("#"),
        QStringLiteral("# A Popup for selected sort"),
        QStringLiteral("#"),
        QString(),
        QStringLiteral("POPLIST sort"),
        t + QStringLiteral("BX\t60"),
        t + QStringLiteral("BY\t16"),
        t + QStringLiteral("BW\t60"),
        t + QStringLiteral("BH\t15"),
        t + QStringLiteral("X\t60"),
        t + QStringLiteral("Y\t27"),
        t + QStringLiteral("W\t50"),
        t + QStringLiteral("H\t40"),
        t + QStringLiteral("TEXT"),
        QStringLiteral("\t\t\"Name\""),
        QStringLiteral("\t\t\"Jahrgang\""),
        QStringLiteral("\t\t\"Trinkreife\""),
        QString(),
        // 65: the wine list; its rows follow the template
        QStringLiteral("LIST wine"),
        t + QStringLiteral("X\t1"),
        t + QStringLiteral("Y\t32"),
        t + QStringLiteral("W\t158"),
        t + QStringLiteral("H\t110"),
        t + QStringLiteral("STYLE ALIGN_Left_START ALIGN_CENTER_END "),
        QStringLiteral("BUTTON_SCROLL "),
        // The compiler knows this flag as STROKE_FIND (the older template said STOKE_FIND).
        t + QStringLiteral("STROKE_FIND"),
        t + QStringLiteral("TABS\t100 110 125"),
        t + QStringLiteral("LINKS sort"),
        t + QStringLiteral("TEXT"),
    };
    // The count guards those fixed indices: adding or removing a template line without changing
    // FillTemplate trips this check in debug builds.
    Q_ASSERT(lines.size() == 76);
    return lines;
}

QString TFolioScript::Text(int id, const char *germanDefault) const
{
    const QString def = QString::fromUtf8(germanDefault);
    // Without a Translate function every text stays the German default that was passed in.
    return m_settings.Translate ? m_settings.Translate(id, def) : def;
}

QString TFolioScript::PriceText(const Dataset &wine) const
{
    // The stored price is in the base currency; a currency number outside the table, or one
    // without a usable rate, shows the price in the base currency instead.
    int index = int(wine.field(QStringLiteral("W_Waehrung"))->asInteger());
    std::optional<double> rate = CurrencyRate(index);
    // Both conditions fall back together, so the symbol and the rate come from the same currency,
    // index 0 with rate 1.
    if (!CurrencyAt(index) || !rate) {
        index = 0;
        rate = 1.0;
    }
    const TMyCurrency *currency = CurrencyAt(index);
    const QString symbol = currency ? currency->Symbol : QString();
    const dv::db::Field *price = wine.field(QStringLiteral("W_Preis_Kauf"));
    // A missing price is shown as "0" and the symbol, without going through the rate or the number
    // format.
    if (price->isNull())
        return QStringLiteral("0 ") + symbol;
    const double shown = price->asFloat() * *rate;
    // Rounded to ten-thousandths: a price of 12.5 at a rate of 2 gives 25, passed on as 250000
    // units; an infinite or NaN product shows as 0.
    const int64_t units = std::isfinite(shown) ? std::llround(shown * 10000.0) : 0;
    return FormatFixed4(QString(), units) + QLatin1Char(' ') + symbol;
}

void TFolioScript::AddDetailResources(const Dataset &wine, QStringList &footers,
                                      QStringList &popups) const
{
    // The wine's key names both resources, "id_f" plus the key for the footer and "id_p" plus the
    // key for the popup; the links that Build appends refer to them with "@".
    const QString id = F(wine, "W_WeinID")->asString();
    // Each label is cut to three characters to keep the footer short: "Land" gives "Lan",
    // "Bestand" gives "Bes".
    footers << QStringLiteral("\tTRES id_f") + id
            << QStringLiteral("\tTEXT ") +
                   FolioQuote(Text(13001, "Land").left(3) + QStringLiteral(": ") +
                              F(wine, "W_Land")->asString() + QStringLiteral(" | ") +
                              Text(13006, "Art").left(3) + QStringLiteral(": ") +
                              F(wine, "W_Art")->asString() + QStringLiteral(" | ") +
                              Text(13020, "Bestand").left(3) + QStringLiteral(": ") +
                              F(wine, "W_Bestand")->asString());

    // A null reference field gives an empty name; a key missing from the lookup also gives an
    // empty string, since QHash::value returns a default-constructed value.
    const auto name = [](const Lookup &list, const Dataset &q, const char *key) {
        const dv::db::Field *f = F(q, key);
        return f->isNull() ? QString() : list.value(f->asInteger());
    };
    QStringList lines;
    lines << F(wine, "W_Name")->asString() + QStringLiteral(" (") +
                 F(wine, "W_Jahrgang")->asString() + QLatin1Char(')');
    // The second name is added only when the field is set, so wines without it get one popup line
    // fewer.
    if (!wine.field(QStringLiteral("W_Name2"))->isNull())
        lines << F(wine, "W_Name2")->asString();
    // The remaining lines are always added, even when their fields are empty: a wine without a
    // producer still gets an empty producer line.
    lines << name(m_kinds, wine, "W_Art_ID") + QStringLiteral(" - ") +
                 F(wine, "W_Praedikat")->asString()
          << name(m_addresses, wine, "W_Erzeuger")
          << name(m_regions, wine, "W_GebietID") + QLatin1Char('-') +
                 F(wine, "W_Lage_Txt")->asString()
          << name(m_grapes, wine, "W_RebID") + QLatin1Char(' ') + F(wine, "W_Rebsorten")->asString()
          << F(wine, "W_TrinkIdeal")->asString() + QStringLiteral(" [") +
                 F(wine, "W_TrinkVon")->asString() + QLatin1Char('-') +
                 F(wine, "W_TrinkBis")->asString() + QStringLiteral("] - ") +
                 F(wine, "W_TrinkTemp")->asString() + QLatin1Char(' ') + m_settings.TempUnit
          << F(wine, "W_Bestand")->asString() + QStringLiteral(" FL. - ") +
                 F(wine, "W_Flasche")->asString() + QStringLiteral(" - ") + PriceText(wine)
          << Text(13084, "Nr.") + QLatin1Char(' ') + id + QStringLiteral(" - ") +
                 F(wine, "W_LagerPlatz")->asString()
          << F(wine, "W_Glas")->asString()
          << name(m_addresses, wine, "W_Haendler") + QStringLiteral(" - ") +
                 F(wine, "W_Datum_E")->asString();
    // The popup resource is marked COMPRESS, its text follows as one quoted, tab-indented line per
    // entry, and an empty line separates it from the next resource.
    popups << QStringLiteral("\tTRES id_p") + id << QStringLiteral("\tCOMPRESS")
           << QStringLiteral("\tTEXT ");
    for (const QString &l : std::as_const(lines))
        popups << QLatin1Char('\t') + FolioQuote(l);
    popups << QString();
}

void TFolioScript::FillTemplate(QStringList &script) const
{
    const QString version = m_settings.FileVersion;
    // The stamp is the date in the program's format, a blank and the time as "hh:mm:ss".
    const QString stamp = FormatDate(m_settings.Now.date()) + QLatin1Char(' ') +
                          m_settings.Now.time().toString(QStringLiteral("hh:mm:ss"));
    script[1] = QStringLiteral("# Dorvane 2000 \"Brascot\"");
    script[3] = QStringLiteral("# ") + OneLine(m_settings.Notice);
    script[5] = QStringLiteral("# ") + OneLine(version);
    script[25] = QStringLiteral("\t\t") + FolioQuote(Text(42914, "Palm Datenbankexport"));
    script[26] =
        QStringLiteral("\t\t") + FolioQuote(QStringLiteral("V ") + version + QStringLiteral(" - ") +
                                            m_settings.LanguageCode);
    script[27] = QStringLiteral("\t\t") + FolioQuote(m_settings.Notice.left(35));
    script[29] =
        QStringLiteral("\t\t") + FolioQuote(QStringLiteral("http://") + m_settings.Website);
    script[30] = QStringLiteral("\t\t") +
                 FolioQuote(QStringLiteral("[last sync! ") + stamp + QLatin1Char(']'));
    // Index 45 replaces the "sortiert nach..." label, and 61 to 63 the three sort names; the
    // maturity text has its mnemonic marker removed.
    script[45] = QStringLiteral("\tTEXT\t") +
                 FolioQuote(QLatin1Char(' ') + Text(1000, "Sortiert nach") + QStringLiteral("..."));
    script[61] = QStringLiteral("\t\t") + FolioQuote(Text(1001, "Name"));
    script[62] = QStringLiteral("\t\t") + FolioQuote(Text(1005, "Jahrgang"));
    script[63] = QStringLiteral("\t\t") + FolioQuote(StripMnemonic(Text(10604, "Trinkreife")));
}

QStringList TFolioScript::Build()
{
    using dv::data::ReadNames;
    using dv::data::TNameTable;
    // The lookups are read before any row, so AddDetailResources can turn the reference fields
    // into names; a failure here is thrown out of Build.
    m_grapes = ReadNames(m_db, TNameTable::Grapes);
    m_regions = ReadNames(m_db, TNameTable::Regions);
    m_kinds = ReadNames(m_db, TNameTable::Kinds);
    m_addresses = ReadNames(m_db, TNameTable::Addresses);

    if (OnStep)
        OnStep(42906, QStringLiteral("Datenbankeinträge werden gelesen..."));
    QStringList script = Template();
    QStringList footers, popups, footerLinks, popupLinks;
    // A wine whose row failed once stays out of every order, so that the three orders and
    // the links keep the same wines.
    QSet<qint64> skipped;
    int maximum = 0;
    for (int pass = 1; pass <= 3; ++pass) {
        // Each pass opens the wines again in its own order, with the same HideHidden choice.
        const std::unique_ptr<Dataset> rows =
            dv::data::OpenOwnWines(m_db, kOrders[pass - 1], m_settings.HideHidden);
        Dataset &wine = *rows;
        if (pass == 1) {
            // The count of the first order sets the progress maximum at five units per wine.
            m_wineCount = wine.recordCount();
            maximum = 5 * m_wineCount;
        } else {
            // Passes two and three start a new TEXT block after an empty line, so each sort
            // order's rows form their own block, in the same order as the entries of the "sort"
            // popup.
            script << QString() << QStringLiteral("\tTEXT");
        }
        int row = 0;
        for (wine.first(); !wine.eof(); wine.next()) {
            // The row number rises before the skip test, so skipped wines still advance the
            // progress.
            ++row;
            const qint64 key = wine.field(QStringLiteral("W_WeinID"))->asInteger();
            // Only wines whose row failed in an earlier pass are passed over here.
            if (skipped.contains(key))
                continue;
            const QString wineName = F(wine, "W_Name")->asString();
            // The row, its links and, in the first pass, its resources are appended only after the
            // line has been built without an exception.
            try {
                const QString id = QString::number(key);
                const QString line =
                    QLatin1Char('\t') + FolioQuote(ListName(wineName)) + QLatin1Char('\t') +
                    FolioQuote(F(wine, "W_Jahrgang")->asString()) + QLatin1Char('\t') +
                    FolioQuote(F(wine, "W_TrinkIdeal")->asString());
                if (pass == 1)
                    AddDetailResources(wine, footers, popups);
                // Links and row are appended together, so the n-th footer link and the n-th popup
                // link belong to the n-th row counted over all three orders; a wine listed in each
                // order gets three links to the same pair of resources.
                footerLinks << QStringLiteral("\tTEXT @id_f") + id;
                popupLinks << QStringLiteral("\tTEXT @id_p") + id;
                script << line;
            } catch (const std::exception &) {
                // The key is remembered so that later passes leave the wine out; OnRowFailed gets
                // the name that was read before the try.
                skipped.insert(key);
                if (OnRowFailed)
                    OnRowFailed(wineName);
            }
            // With 100 wines the row number times the pass gives 100, 200 and 300 at the ends of
            // the three passes, against a maximum of 500.
            if (OnProgress)
                OnProgress(row * pass, maximum);
        }
    }

    if (OnStep)
        OnStep(42907, QStringLiteral("Detailinformationen einlesen..."));
    const QString date = FormatDate(m_settings.Now.date());
    // The resources come after all list rows: first the footer texts, then the popup texts, then
    // the footer window and the "..." popup window, each linked to the sort list and the wine list
    // and followed by its link lines; a comment with the export date closes the script.
    script << QString() << QStringLiteral("\t# Stringresourcen: Fusszeile") << QString() << footers
           << QString() << QStringLiteral("\t# Stringresourcen: Popup") << QString() << popups
           << QString() << QStringLiteral("# Details für Fußleiste") << QString()
           << QStringLiteral("WINDOW") << QStringLiteral("\tX\t1") << QStringLiteral("\tY\t145")
           << QStringLiteral("\tW\t160") << QStringLiteral("\tH\t13")
           << QStringLiteral("\tSTYLE\tNO_BORDER") << QStringLiteral("\tTABS\t35 55 105")
           << QStringLiteral("\tLINKS\tsort wine") << footerLinks << QString()
           << QStringLiteral("# Details für Popup") << QString() << QStringLiteral("POPWINDOW")
           << QStringLiteral("\tBX\t146") << QStringLiteral("\tBY\t15")
           << QStringLiteral("\tBW\t13") << QStringLiteral("\tBH\t11")
           << QStringLiteral("\tBTEXT \"...\"") << QStringLiteral("\tX\t5")
           << QStringLiteral("\tY\t5") << QStringLiteral("\tW\t150") << QStringLiteral("\tH\t150")
           << QStringLiteral("\tSTYLE\tALIGN_CENTER") << QStringLiteral("\tLINKS\tsort wine")
           << popupLinks << QString() << QString() << QStringLiteral("# ") + date;
    // With 100 wines the bar moves from 300 to 320 here and to 340 after the template is filled;
    // integer division makes both steps zero below five wines.
    int position = 3 * m_wineCount + m_wineCount / 5;
    if (OnProgress)
        OnProgress(position, maximum);

    // Filling by index works here because everything above was appended behind the 76 template
    // lines, which keep their positions.
    FillTemplate(script);
    position += m_wineCount / 5;
    if (OnProgress)
        OnProgress(position, maximum);
    return script;
}

} // namespace dv::palm
