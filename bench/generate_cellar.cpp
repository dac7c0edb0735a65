/*
 * Generates a synthetic wine cellar for the benchmarks. createDatabase makes the file and passes
 * the open database to CellarBuilder, which loads the installation's reference content and adds
 * whatever vocabulary is missing, then writes a system row, addresses, wines with their
 * cellar-book bookings, and finally the bottle tags. Every random choice comes from one seeded
 * generator in call order, so a given size and seed give the same rows. Ids and address lists
 * gathered in earlier steps are what later steps pick from; tag assignments are collected in
 * memory while the wines are written and stored only at the end. generateCellar adds timing and
 * file size to the counts, and describeCellar formats them.
 */
#include "bench/generate_cellar.h"
#include "core/Secrets.h"

#include "data/CreateDatabase.h"
#include "data/ReferenceContent.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace dv::bench
{

using dv::data::RowWriter;

namespace
{

using Words = std::vector<const char *>;

// Vocabulary. Each country names its regions, the words its wine names are made of, its
// quality terms and the words of its producers' names.
struct Country {
    // key is what wines store in W_Land, what regions store in G_LandKey, and what existing WLand
    // rows are matched on; iso2 starts generated region keys and ends host names.
    const char *key, *name, *iso2, *iso3;
    // The weights add up to 100, so each is the percentage of wines, and of producers, drawn for
    // that country.
    int weight; // share of the cellar's wines
    Words regions;
    Words nameFirst;  // first word of a wine name (village, estate, brand)
    Words nameSecond; // second word (site, cuvée)
    Words predicates;
    const char *producerWord;
    Words towns;
    // When true, W_Lage_Txt gets that word and the taste is drawn from kTastes; otherwise the
    // taste is always "trocken".
    bool sites; // the second name word is a vineyard site
};

const std::vector<Country> &countries()
{
    // Built on the first call. Index 0 has a special role: every merchant is placed there, and
    // only its wines get an official test number and an Oechsle value. m_ref.country, m_ref.region
    // and m_producers are kept parallel to this order.
    static const std::vector<Country> list = {
        {"D",
         "Deutschland",
         "DE",
         "DEU",
         34,
         {"Mosel", "Rheingau", "Pfalz", "Rheinhessen", "Baden", "Württemberg", "Franken", "Nahe",
          "Ahr", "Mittelrhein", "Sachsen", "Saale-Unstrut"},
         {"Wehlener", "Piesporter", "Graacher", "Forster", "Deidesheimer", "Rüdesheimer", "Erdener",
          "Brauneberger", "Ürziger", "Niersteiner", "Escherndorfer", "Ihringer", "Hattenheimer",
          "Bernkasteler", "Kiedricher", "Oppenheimer"},
         {"Sonnenuhr", "Goldtröpfchen", "Himmelreich", "Kirchenstück", "Jesuitengarten", "Hölle",
          "Domprobst", "Juffer", "Herrenberg", "Schlossberg", "Rosenberg", "Treppchen", "Lump",
          "Winklerberg", "Gräfenberg", "Pechstein"},
         {"Kabinett", "Spätlese", "Auslese", "Qualitätswein", "Großes Gewächs", "Beerenauslese",
          "Eiswein"},
         "Weingut",
         {"Bernkastel-Kues", "Deidesheim", "Rüdesheim", "Nierstein", "Ihringen", "Eltville",
          "Volkach", "Bad Kreuznach", "Ahrweiler", "Meißen", "Freyburg", "Trier"},
         true},
        {"F",
         "Frankreich",
         "FR",
         "FRA",
         20,
         {"Bordeaux", "Burgund", "Champagne", "Elsass", "Loire", "Rhône", "Languedoc", "Provence"},
         {"Château", "Domaine", "Clos", "Mas", "Château", "Domaine"},
         {"Les Charmes", "La Tour", "Saint-Pierre", "des Papes", "du Moulin", "La Croix",
          "de la Roche", "Vieilles Vignes", "des Collines", "Les Graves", "du Vallon", "Bel-Air"},
         {"Grand Cru", "Premier Cru", "AOC", "Cru Bourgeois", "Grand Cru Classé"},
         "Domaine",
         {"Pauillac", "Beaune", "Reims", "Colmar", "Saumur", "Avignon", "Narbonne", "Bandol",
          "Saint-Émilion", "Chablis"},
         false},
        {"I",
         "Italien",
         "IT",
         "ITA",
         15,
         {"Piemont", "Toskana", "Venetien", "Südtirol", "Sizilien", "Apulien", "Friaul"},
         {"Barolo", "Barbaresco", "Brunello", "Chianti Classico", "Amarone", "Vino Nobile", "Soave",
          "Primitivo", "Nero d'Avola", "Lagrein", "Montepulciano"},
         {"Riserva", "Vigna Alta", "Sorì", "Castello", "Poggio", "Bricco", "Classico", "Superiore",
          "Cru"},
         {"DOCG", "DOC", "IGT", "Riserva"},
         "Tenuta",
         {"Alba", "Montalcino", "Greve", "Verona", "Bozen", "Marsala", "Manduria", "Udine"},
         false},
        {"E",
         "Spanien",
         "ES",
         "ESP",
         8,
         {"Rioja", "Ribera del Duero", "Priorat", "Rías Baixas", "Jerez", "Toro", "Navarra"},
         {"Viña", "Finca", "Bodegas", "Pago", "Clos"},
         {"Alta", "del Río", "Real", "Las Lomas", "Monte Rojo", "de la Sierra", "Vieja"},
         {"Crianza", "Reserva", "Gran Reserva", "DOCa", "DO"},
         "Bodega",
         {"Haro", "Logroño", "Aranda de Duero", "Gratallops", "Cambados", "Jerez", "Toro"},
         false},
        {"A",
         "Österreich",
         "AT",
         "AUT",
         7,
         {"Wachau", "Kamptal", "Kremstal", "Burgenland", "Steiermark", "Thermenregion"},
         {"Dürnsteiner", "Loibner", "Langenloiser", "Rusterer", "Kremser", "Weissenkirchner"},
         {"Kellerberg", "Loibenberg", "Heiligenstein", "Achleiten", "Steinertal", "Zöbinger"},
         {"Smaragd", "Federspiel", "Steinfeder", "Reserve", "Ried"},
         "Weingut",
         {"Dürnstein", "Langenlois", "Krems", "Rust", "Gamlitz", "Gumpoldskirchen"},
         true},
        {"P",
         "Portugal",
         "PT",
         "PRT",
         4,
         {"Douro", "Alentejo", "Dão", "Vinho Verde"},
         {"Quinta do", "Quinta da", "Herdade do", "Casa de"},
         {"Vale Alto", "Monte", "Ribeira", "Serra", "Carvalhal", "Fonte"},
         {"Reserva", "Vintage", "Tawny 20 Anos", "LBV"},
         "Quinta",
         {"Pinhão", "Évora", "Viseu", "Porto", "Régua"},
         false},
        {"USA",
         "Vereinigte Staaten",
         "US",
         "USA",
         3,
         {"Napa Valley", "Sonoma", "Oregon", "Washington"},
         {"Red Hill", "Silver", "Eagle", "Coastal", "Oak Creek"},
         {"Reserve", "Estate", "Single Vineyard", "Hillside", "Old Vines"},
         {"AVA", "Reserve"},
         "Winery",
         {"St. Helena", "Healdsburg", "Dundee", "Walla Walla"},
         false},
        {"AUS",
         "Australien",
         "AU",
         "AUS",
         3,
         {"Barossa Valley", "McLaren Vale", "Margaret River", "Hunter Valley", "Coonawarra"},
         {"Kangaroo", "Red Gum", "Blue Hill", "Three Rivers", "Old Bush"},
         {"Estate", "Reserve", "Block 7", "Shiraz Reserve", "Private Bin"},
         {"GI", "Reserve"},
         "Estate",
         {"Tanunda", "McLaren Vale", "Margaret River", "Pokolbin", "Penola"},
         false},
        {"ZA",
         "Südafrika",
         "ZA",
         "ZAF",
         2,
         {"Stellenbosch", "Paarl", "Franschhoek", "Swartland"},
         {"Kloof", "Klein", "Groot", "Bergkant", "Rivierkant"},
         {"Estate", "Reserve", "Heritage", "Cape Blend"},
         {"WO", "Reserve"},
         "Wine Estate",
         {"Stellenbosch", "Paarl", "Franschhoek", "Malmesbury"},
         false},
        {"RCH",
         "Chile",
         "CL",
         "CHL",
         2,
         {"Maipo", "Colchagua", "Casablanca", "Aconcagua"},
         {"Viña", "Casa", "Santa", "Don"},
         {"Reserva Especial", "Gran Reserva", "Los Andes", "del Valle", "Cordillera"},
         {"DO", "Gran Reserva"},
         "Viña",
         {"Santiago", "Santa Cruz", "Casablanca", "Los Andes"},
         false},
        {"RA",
         "Argentinien",
         "AR",
         "ARG",
         1,
         {"Mendoza", "Salta", "Patagonien"},
         {"Bodega", "Finca", "Alto", "Terrazas"},
         {"de los Andes", "Malbec Reserva", "Gran Malbec", "Alta Montaña"},
         {"DOC", "Reserva"},
         "Bodega",
         {"Mendoza", "Luján de Cuyo", "Cafayate", "Neuquén"},
         false},
        {"NZ",
         "Neuseeland",
         "NZ",
         "NZL",
         1,
         {"Marlborough", "Central Otago", "Hawke's Bay"},
         {"Misty", "Kiwi", "Southern", "Blue"},
         {"Bay", "Cross", "Estate", "Pinot Reserve"},
         {"GI", "Reserve"},
         "Estate",
         {"Blenheim", "Cromwell", "Napier"},
         false},
    };
    return list;
}

// Wine kinds with their wine type (`W_Typ`) and how often they occur.
struct Kind {
    // key is used only if the reference content lacks the kind. type goes to W_Typ, where 1 is
    // always red and 6 is red half the time. The weights add up to 100.
    const char *name, *key;
    int type;
    int weight;
};
const std::vector<Kind> kKinds = {
    {"Rotwein", "RW", 1, 46},   {"Weißwein", "WW", 2, 36}, {"Roséwein", "RO", 3, 5},
    {"Schaumwein", "SW", 4, 5}, {"Süßwein", "SÜ", 5, 4},   {"Likörwein", "LW", 6, 2},
    {"Weißherbst", "WH", 3, 1}, {"Perlwein", "PW", 4, 1},
};

// key is used only when the reference content lacks the grape; red decides which wines may draw
// it.
struct Grape {
    const char *name, *key;
    bool red;
};
// Each colour needs at least two grapes. writeWines redraws until the colour matches, and blend
// redraws until it finds another grape of the same colour, so with fewer those loops would never
// end.
const std::vector<Grape> kGrapes = {
    {"Riesling", "RIES", false},       {"Spätburgunder", "SPÄT", true},
    {"Müller-Thurgau", "MÜTH", false}, {"Silvaner", "SILV", false},
    {"Grauburgunder", "GRAU", false},  {"Weißburgunder", "WEIß", false},
    {"Chardonnay", "CHAR", false},     {"Sauvignon Blanc", "SAUV", false},
    {"Gewürztraminer", "GEWÜ", false}, {"Grüner Veltliner", "GRÜV", false},
    {"Chenin Blanc", "CHEN", false},   {"Viognier", "VIOG", false},
    {"Albariño", "ALBA", false},       {"Scheurebe", "SCHE", false},
    {"Muskateller", "MUSK", false},    {"Cabernet Sauvignon", "CASA", true},
    {"Merlot", "MERL", true},          {"Cabernet Franc", "CAFR", true},
    {"Syrah", "SYRA", true},           {"Grenache", "GREN", true},
    {"Tempranillo", "TEMP", true},     {"Sangiovese", "SANG", true},
    {"Nebbiolo", "NEBB", true},        {"Barbera", "BARB", true},
    {"Blaufränkisch", "BLAU", true},   {"Zweigelt", "ZWEI", true},
    {"Malbec", "MALB", true},          {"Touriga Nacional", "TOUR", true},
    {"Pinotage", "PINO", true},        {"Dornfelder", "DORN", true},
    {"Lemberger", "LEMB", true},       {"Trollinger", "TROL", true},
    {"Zinfandel", "ZINF", true},       {"Primitivo", "PRIM", true},
    {"Nero d'Avola", "NERO", true},    {"Carménère", "CARM", true},
};

const Words kSurnames = {
    "Müller", "Schmitt",   "Weber",   "Becker",  "Wagner",   "Hoffmann",  "Schäfer", "Koch",
    "Bauer",  "Richter",   "Klein",   "Wolf",    "Schröder", "Neumann",   "Braun",   "Zimmermann",
    "Krüger", "Hartmann",  "Lange",   "Werner",  "Lehmann",  "Krause",    "Meier",   "Huber",
    "Kaiser", "Fuchs",     "Peters",  "Lang",    "Scholz",   "Möller",    "Jung",    "Hahn",
    "Vogel",  "Friedrich", "Keller",  "Günther", "Frank",    "Berger",    "Winkler", "Roth",
    "Beck",   "Lorenz",    "Baumann", "Franke",  "Albrecht", "Schuster",  "Simon",   "Ludwig",
    "Böhm",   "Winter",    "Kraus",   "Martin",  "Dupont",   "Moreau",    "Lefèvre", "Fontaine",
    "Rossi",  "Bianchi",   "Ferrari", "Romano",  "García",   "Fernández", "López",   "Martínez",
    "Silva",  "Santos",    "Pereira", "Smith",   "Johnson",  "Taylor",
};
const Words kFirstNames = {
    "Hans",   "Peter",     "Klaus",    "Michael",   "Thomas",  "Andreas", "Stefan",
    "Markus", "Anna",      "Maria",    "Katharina", "Julia",   "Sabine",  "Claudia",
    "Georg",  "Friedrich", "Johannes", "Christian", "Martin",  "Eva",     "Jean",
    "Pierre", "Marco",     "Luca",     "José",      "Antonio",
};
const Words kMerchantWords = {"Weinhandel", "Vinothek",  "Weinkontor", "Weinhaus",
                              "Weinkeller", "Weindepot", "Enoteca",    "Weinladen"};
const Words kStreets = {"Hauptstraße", "Weinstraße", "Kirchgasse", "Bahnhofstraße", "Am Markt",
                        "Bergstraße",  "Rebenweg",   "Kellerweg",  "Schlossstraße", "Mühlenweg"};
const Words kMerchantTowns = {"Berlin",    "Hamburg",    "München",  "Köln",    "Frankfurt am Main",
                              "Stuttgart", "Düsseldorf", "Leipzig",  "Dresden", "Nürnberg",
                              "Hannover",  "Bremen",     "Freiburg", "Mainz",   "Wiesbaden",
                              "Bonn"};
// "trocken" appears three times, so it is drawn three times in seven.
const Words kTastes = {"trocken",  "trocken",  "trocken", "halbtrocken",
                       "feinherb", "lieblich", "süß"};
const Words kGlasses = {"Bordeauxglas", "Burgunderglas", "Weißweinglas",
                        "Rieslingglas", "Sektflöte",     "Dessertweinglas"};
const Words kDishes = {"Wild, Lamm, kräftige Schmorgerichte",
                       "Fisch und Meeresfrüchte",
                       "Käse",
                       "Geflügel",
                       "Pasta und Risotto",
                       "Spargel",
                       "Rind, Steak",
                       "Desserts, Blauschimmelkäse",
                       "Asiatische Küche",
                       "Aperitif"};
const Words kOccasions = {"Abendessen mit Freunden",
                          "Geburtstag",
                          "Weihnachten",
                          "Silvester",
                          "Grillabend",
                          "Verkostung",
                          "Geschenk",
                          "Hochzeitstag",
                          "Sonntagsessen",
                          "Besuch"};
const Words kNotes = {
    "Dichte Frucht, reife Tannine, langer Abgang.",
    "Frisch und mineralisch, feine Säure.",
    "Noch verschlossen, braucht Zeit.",
    "Schöne Reife, Noten von Leder und Tabak.",
    "Exotische Frucht, cremige Textur.",
    "Saftig, gut balanciert, Preis-Leistung sehr gut.",
    "Kräftig, etwas alkoholisch, passt zu Wild.",
};

// The cellar's end: every date lies before it, so the same seed gives the same database.
const QDate kEndDate(2026, 6, 30);
// Only wines whose first booking falls on or after this day carry tags, and tag creation dates are
// counted from it.
const QDate kTaggingSince(2015, 1, 1);
// Tags per sequence. Four sequences make up the 1,000 codes of one prefix, the first tag of each
// sequence is a startup tag, and creation dates advance one day per sequence.
constexpr int kSequence = 250;

// Every draw of the build comes from this one engine in call order, so adding, removing or
// reordering a draw changes all data after it. The standard distributions are not specified bit
// for bit, so the same seed gives the same data only with the same standard library.
class Random
{
public:
    explicit Random(quint32 seed) : m_engine(seed) {}
    // Both bounds inclusive.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_engine); }
    double real(double lo, double hi)
    {
        return std::uniform_real_distribution<double>(lo, hi)(m_engine);
    }
    // real(0, 1) lies in [0, 1), so chance(0) never holds and chance(1) always does.
    bool chance(double p) { return real(0, 1) < p; }
    // v must not be empty.
    template <class T> const T &pick(const std::vector<T> &v)
    {
        return v[size_t(between(0, int(v.size()) - 1))];
    }
    QString word(const Words &w) { return QString::fromUtf8(pick(w)); }
    // Index by the weights of the items.
    template <class T> int weighted(const std::vector<T> &v)
    {
        int total = 0;
        for (const T &x : v)
            total += x.weight;
        int r = between(0, total - 1);
        for (int i = 0; i < int(v.size()); ++i) {
            r -= v[size_t(i)].weight;
            if (r < 0)
                return i;
        }
        return int(v.size()) - 1;
    }
    // A price in euros: most bottles cost 6 to 30, a few several hundred.
    double price()
    {
        const double p = std::exp(normal(2.6, 0.7));
        return std::clamp(std::round(p * 2.0) / 2.0 - 0.01, 2.99, 950.0);
    }
    double normal(double mean, double sd)
    {
        return std::normal_distribution<double>(mean, sd)(m_engine);
    }
    QDateTime timeOn(const QDate &d)
    {
        // A time between 08:00:00 and 22:59:59 on the given day.
        return QDateTime(d, QTime(between(8, 22), between(0, 59), between(0, 59)));
    }

private:
    std::mt19937 m_engine;
};

// "Müller" -> "muller": the letters of a name as they may stand in a host name.
QString hostWord(const QString &name)
{
    QString out;
    // Decomposition splits an accented letter into its base letter and a mark. The a–z filter
    // drops the mark, as well as spaces and hyphens: "García" gives "garcia".
    for (QChar ch : name.toLower().normalized(QString::NormalizationForm_KD))
        if (ch >= u'a' && ch <= u'z')
            out += ch;
    return out;
}

double cents(double v)
{
    // Rounds to two decimals: 13.456 gives 13.46.
    return std::round(v * 100) / 100;
}

// id is the WAdress row; shortName is copied into K_Haendler of store-in bookings.
struct Address {
    qint64 id;
    QString shortName;
};

// A row of a reference table: its key number and its short key, which wines carry as well.
struct Region {
    qint64 id;
    QString key;
};

// Each vector is parallel to its vocabulary list (countries(), kKinds, kGrapes), so the index
// drawn for a wine selects the matching reference row.
struct RefIds {
    std::vector<qint64> country;             // per country
    std::vector<std::vector<Region>> region; // per country
    std::vector<Region> kind;
    std::vector<Region> grape;
};

// stockBefore is the wine's stock just before this booking and is written as K_Bestand. id is
// filled in once the row is written, and tagBottles records it.
struct Booking {
    QDate date;
    int quantity; // negative for taking out
    int stockBefore;
    qint64 id = 0;
};

// wine stays 0 for a tag never handed out. booking first holds the store-in and is replaced by the
// withdrawal that consumes the tag. The times stay invalid until set, which writeTags turns into
// nulls.
struct TagUse {
    qint64 wine = 0;
    qint64 booking = 0;
    QDateTime inUse, consumed;
};

// Writes the whole cellar into an open database in one build() call. The database and the counts
// belong to the caller and are filled through references.
class CellarBuilder
{
public:
    CellarBuilder(dv::db::Database &db, const CellarSize &size, quint32 seed, CellarCounts &counts)
        : m_db(db), m_size(size), m_rnd(seed), m_counts(counts)
    {
    }

    // The order is required: addresses need the countries, wines need the reference ids and the
    // producer and merchant lists, and tags come last because tagBottles fills m_tags while the
    // wines are written.
    void build()
    {
        writeReference();
        dv::data::ensureSystemRow(m_db, QStringLiteral("DE"));
        writeAddresses();
        writeWines();
        writeTags();
    }

private:
    // The installation's reference content, then whatever of the vocabulary it lacks.
    void writeReference()
    {
        // Reference content goes in first, so every vocabulary item below is looked up there and
        // added only when missing; existing rows keep their ids and keys.
        dv::data::loadReferenceContent(
            m_db, dv::data::referenceContentFolder(QStringLiteral(DV_PROGDIR)));

        RowWriter land(m_db, QStringLiteral("WLand"),
                       {"L_Key", "L_Name", "L_ISO2", "L_ISO3", "L_System"});
        RowWriter region(m_db, QStringLiteral("WGebiet"),
                         {"G_Key", "G_Name", "G_LandKey", "G_LandID", "G_System"});
        for (const Country &c : countries()) {
            QVariant id =
                scalar(QStringLiteral("select L_LandID from WLand where L_Key = ?"), {c.key});
            // An invalid QVariant means no row has that key, so a new system row is written; write
            // returns its id.
            if (!id.isValid())
                id = land.write({c.key, QString::fromUtf8(c.name), c.iso2, c.iso3, true});
            m_ref.country.push_back(id.toLongLong());

            std::vector<Region> regions;
            dv::db::Query q(&m_db);
            q.setSql(QStringLiteral(
                "select G_GebietID, G_Key from WGebiet where G_LandID = ? order by G_GebietID"));
            q.setParam(1, id);
            // The country's existing regions, in id order; wines pick among these.
            for (q.open(); !q.eof(); q.next())
                regions.push_back({q.field(0)->asInteger(), q.field(1)->asString()});
            int n = 0;
            // Regions are generated only for a country that has none. The check at the top of the
            // loop ends it once regions holds a row, so from an empty start only the first name is
            // written, keyed iso2 plus 1, for example "FR1".
            for (const char *r : c.regions) {
                if (!regions.empty())
                    break;
                const QString key = QStringLiteral("%1%2").arg(QLatin1String(c.iso2)).arg(++n);
                regions.push_back(
                    {region.write({key, QString::fromUtf8(r), c.key, id, true}), key});
            }
            m_ref.region.push_back(std::move(regions));
        }

        // A kind of the reference content keeps its key there ("LIK" for Likörwein): the
        // wines carry the key the table holds.
        RowWriter kind(m_db, QStringLiteral("WArten"), {"A_Name", "A_Key"});
        for (const Kind &k : kKinds) {
            dv::db::Query q(&m_db);
            q.setSql(QStringLiteral(
                "select A_ArtenID, A_Key from WArten where A_Name = ? order by A_ArtenID"));
            q.setParam(1, QString::fromUtf8(k.name));
            q.open();
            // A row found with a null key is not reused; a new row with the vocabulary's key is
            // written instead.
            if (!q.isEmpty() && !q.field(1)->isNull())
                m_ref.kind.push_back({q.field(0)->asInteger(), q.field(1)->asString()});
            else
                m_ref.kind.push_back(
                    {kind.write({QString::fromUtf8(k.name), QString::fromUtf8(k.key)}),
                     QString::fromUtf8(k.key)});
        }

        RowWriter grape(m_db, QStringLiteral("WSorten"),
                        {"S_Key", "S_Name", "S_Rot", "S_Weiss", "S_IsSyno", "S_System"});
        for (const Grape &g : kGrapes) {
            dv::db::Query q(&m_db);
            // Ordering by S_IsSyno puts a row that is not a synonym ahead of one that is, when a
            // name has both.
            q.setSql(QStringLiteral("select S_SortenID, S_Key from WSorten where S_Name = ? order "
                                    "by S_IsSyno, S_SortenID"));
            q.setParam(1, QString::fromUtf8(g.name));
            q.open();
            if (!q.isEmpty() && !q.field(1)->isNull())
                m_ref.grape.push_back({q.field(0)->asInteger(), q.field(1)->asString()});
            else
                m_ref.grape.push_back(
                    {grape.write({QString::fromUtf8(g.key), QString::fromUtf8(g.name), g.red,
                                  !g.red, false, true}),
                     QString::fromUtf8(g.key)});
        }

        // Counted from the tables, so these include all reference content, not only the vocabulary
        // added here.
        m_counts.countries = scalar(QStringLiteral("select count(*) from WLand"), {}).toLongLong();
        m_counts.regions = scalar(QStringLiteral("select count(*) from WGebiet"), {}).toLongLong();
        m_counts.kinds = scalar(QStringLiteral("select count(*) from WArten"), {}).toLongLong();
        m_counts.grapes = scalar(QStringLiteral("select count(*) from WSorten"), {}).toLongLong();
    }

    // The first column of the first row, null without a row.
    QVariant scalar(const QString &sql, const QVariantList &params)
    {
        dv::db::Query q(&m_db);
        q.setSql(sql);
        // Params bind to positions 1, 2, … in list order.
        for (int i = 0; i < params.size(); ++i)
            q.setParam(i + 1, params[i]);
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0)->value();
    }

    void writeAddresses()
    {
        RowWriter adr(m_db, QStringLiteral("WAdress"),
                      {"Z_Name1", "Z_Name2", "Z_KPerson", "Z_KDNo", "Z_Strasse", "Z_PLZ", "Z_Ort",
                       "Z_Land", "Z_Tel", "Z_Fax", "Z_WWW", "Z_EMail", "Z_HE_Kennz"});
        m_producers.resize(countries().size());
        for (int i = 0; i < m_size.addresses; ++i) {
            // One in five addresses is a merchant, nearly all of them in Germany.
            const bool merchant = i % 5 == 4;
            // Addresses 4, 9, 14, … are merchants, so 1,000 addresses give 200. Merchants always
            // take country index 0; producers draw their country by weight.
            const int ci = merchant ? 0 : m_rnd.weighted(countries());
            const Country &c = countries()[size_t(ci)];
            const QString surname = m_rnd.word(kSurnames);
            const QString first = m_rnd.word(kFirstNames);
            const QString shortName =
                (merchant ? m_rnd.word(kMerchantWords) : QString::fromUtf8(c.producerWord)) +
                QLatin1Char(' ') + surname;
            const QString town = merchant ? m_rnd.word(kMerchantTowns) : m_rnd.word(c.towns);
            const QString slug = hostWord(surname);
            const QString host =
                QStringLiteral("www.%1-%2.%3")
                    .arg(merchant ? QStringLiteral("wein") : QStringLiteral("weingut"), slug,
                         QString::fromLatin1(c.iso2).toLower());
            // Values follow the column list by position. The postal code is padded to five digits,
            // so 1000 gives "01000".
            const qint64 id = adr.write({
                shortName + QLatin1Char(' ') +
                    (m_rnd.chance(0.5) ? first : QStringLiteral("& Söhne")),
                shortName,
                m_rnd.chance(0.6) ? QVariant(first + QLatin1Char(' ') + surname) : QVariant(),
                m_rnd.chance(0.3) ? QVariant(QStringLiteral("K-%1").arg(m_rnd.between(1000, 99999)))
                                  : QVariant(),
                QStringLiteral("%1 %2").arg(m_rnd.word(kStreets)).arg(m_rnd.between(1, 120)),
                QStringLiteral("%1").arg(m_rnd.between(1000, 99999), 5, 10, QLatin1Char('0')),
                town,
                QString::fromUtf8(c.name),
                QStringLiteral("0%1 %2")
                    .arg(m_rnd.between(30, 9999))
                    .arg(m_rnd.between(10000, 999999)),
                m_rnd.chance(0.4) ? QVariant(QStringLiteral("0%1 %2")
                                                 .arg(m_rnd.between(30, 9999))
                                                 .arg(m_rnd.between(10000, 999999)))
                                  : QVariant(),
                m_rnd.chance(0.7) ? QVariant(QStringLiteral("http://") + host) : QVariant(),
                m_rnd.chance(0.6) ? QVariant(QStringLiteral("info@") + host.mid(4)) : QVariant(),
                merchant ? QStringLiteral("H") : QStringLiteral("E"),
            });
            (merchant ? m_merchants : m_producers[size_t(ci)]).push_back({id, shortName});
        }
        m_counts.addresses = m_size.addresses;
    }

    // Bookings per wine: at least one each while there are enough, the rest spread at random.
    std::vector<int> bookingsPerWine()
    {
        // Example: 10 wines and 25 bookings give each wine one booking, then spread the other 15
        // at random. 10 wines and 5 bookings give wines 0 to 4 one each and the rest none. The
        // guard on wines keeps between(0, -1) from being called when there are no wines.
        std::vector<int> n(size_t(m_size.wines), 0);
        int left = m_size.bookings;
        for (int i = 0; i < m_size.wines && left > 0; ++i, --left)
            n[size_t(i)] = 1;
        while (left-- > 0 && m_size.wines > 0)
            ++n[size_t(m_rnd.between(0, m_size.wines - 1))];
        return n;
    }

    // The bookings of one wine in date order, each with the stock before it; never below 0.
    std::vector<Booking> bookingsOf(int count, const QDate &from)
    {
        std::vector<QDate> dates;
        // At least one day, so a start on or after the end still gives a valid range. Every later
        // date lies 1 to span days after from, never past kEndDate.
        const int span = std::max<qint64>(1, from.daysTo(kEndDate));
        for (int i = 0; i < count; ++i)
            dates.push_back(from.addDays(i == 0 ? 0 : m_rnd.between(1, span)));
        std::sort(dates.begin(), dates.end());
        // Repeats weight the draw: 6 comes out three times in ten, 3 and 12 twice.
        static const std::vector<int> packs = {1, 2, 3, 6, 6, 6, 12, 12, 3, 24};
        std::vector<Booking> out;
        int stock = 0;
        for (const QDate &d : dates) {
            int q;
            // With no stock the booking is always a store-in, so a wine's first booking always is
            // one. Otherwise 22% are store-ins, and the rest take out 1 bottle (80%) or 2 to 3,
            // capped at the stock. Example: stock 2 and a draw of 3 takes out 2, leaving 0.
            if (stock == 0 || m_rnd.chance(0.22))
                q = m_rnd.pick(packs);
            else
                q = -std::min(stock, m_rnd.chance(0.8) ? 1 : m_rnd.between(2, 3));
            out.push_back({d, q, stock});
            stock += q;
        }
        return out;
    }

    QString blend(int mainGrape, bool red)
    {
        // Three in four wines get no blend, just an empty text or "100%", chosen evenly.
        if (!m_rnd.chance(0.25))
            return m_rnd.chance(0.5) ? QString() : QStringLiteral("100%");
        // The main share is 50 to 90 in steps of ten. The first partner takes 5, 10 or 15, capped
        // at what is left, and the second takes the rest, so the shares add up to 100; the loop
        // ends after the first partner if 100 is reached. Example: 70 gives "70%/ Merlot 10%/
        // Syrah 20%", while 90 with a draw of 15 gives only "90%/ Merlot 10%".
        int share = m_rnd.between(5, 9) * 10;
        QString s = QStringLiteral("%1%").arg(share);
        for (int k = 0; k < 2 && share < 100; ++k) {
            int g;
            // Partners share the main grape's colour and differ from it, but may equal each other.
            do
                g = m_rnd.between(0, int(kGrapes.size()) - 1);
            while (g == mainGrape || kGrapes[size_t(g)].red != red);
            const int part = k == 1 ? 100 - share : std::min(100 - share, m_rnd.between(1, 3) * 5);
            share += part;
            s += QStringLiteral("/ %1 %2%")
                     .arg(QString::fromUtf8(kGrapes[size_t(g)].name))
                     .arg(part);
            // A one-digit share such as 5 gets a trailing space: "… 5% ".
            if (part < 10)
                s += QLatin1Char(' ');
        }
        return s;
    }

    void writeWines()
    {
        // The values passed to wine.write below line up with these names by position, so a column
        // added here needs its value at the same place there.
        static const QStringList wineColumns = {
            "W_WeinID",      "W_Katalog",   "W_Name",        "W_Name2",      "W_Art",
            "W_Art_ID",      "W_Alkohol_G", "W_Alkohol",     "W_AP_Nr",      "W_Bestand",
            "W_Bestand_Min", "W_Bem_Lager", "W_Bem_Notizen", "W_Bestell_Nr", "W_Datum_A",
            "W_Datum_E",     "W_Datum_G",   "W_DekantZeit",  "W_Erzeuger",   "W_Flasche",
            "W_Gebiet",      "W_GebietID",  "W_Geschmack",   "W_Glas",       "W_Haendler",
            "W_Jahrgang",    "W_Land",      "W_LandID",      "W_Lage_Txt",   "W_LagerPlatz",
            "W_Oechsle",     "W_Praedikat", "W_Preis_Kauf",  "W_Preis_Zeit", "W_Punkte_100",
            "W_Rebsorte",    "W_RebID",     "W_Rebsorten",   "W_Saeure",     "W_Speise",
            "W_Subskript",   "W_System",    "W_TrinkBis",    "W_TrinkIdeal", "W_TrinkVon",
            "W_TrinkTemp",   "W_Typ",       "W_URL",         "W_Verstecken", "W_Waehrung",
            "W_Zucker"};
        RowWriter wine(m_db, QStringLiteral("WWein"), wineColumns);
        RowWriter book(m_db, QStringLiteral("WKeller"),
                       {"W_WeinID", "K_Status", "K_Anzahl", "K_Haendler", "K_Preis", "K_Waehrung",
                        "K_Bestand", "K_Datum", "K_Anlass", "K_Bemerkung"});
        const std::vector<int> perWine = bookingsPerWine();
        // Example: 1,000 tags give a budget of 850 to hand out to wines.
        const int tagBudget = m_size.tags * 17 / 20; // the rest stays free or locked
        m_tags.resize(size_t(m_size.tags));

        for (int w = 0; w < m_size.wines; ++w) {
            // Ids are written explicitly and run from 1 to wines, so any key in that range exists.
            const qint64 wineId = w + 1;
            const int ci = m_rnd.weighted(countries());
            const Country &c = countries()[size_t(ci)];
            // A region of the wine's country; writeReference leaves at least one per country.
            const Region &reg = m_rnd.pick(m_ref.region[size_t(ci)]);
            const int ki = m_rnd.weighted(kKinds);
            const Kind &k = kKinds[size_t(ki)];
            // Kind type 1 is always red and type 6 red half the time; every other kind is white.
            // The grape is then redrawn until its colour matches.
            const bool red = k.type == 1 || (k.type == 6 && m_rnd.chance(0.5));
            int gi;
            do
                gi = m_rnd.between(0, int(kGrapes.size()) - 1);
            while (kGrapes[size_t(gi)].red != red);
            const Grape &g = kGrapes[size_t(gi)];
            // The absolute value of a normal draw with sd 9, truncated and capped at 48, is how
            // many years the vintage lies before the base year. A draw of -12.7 gives 12 years
            // back; no vintage lies more than 48 back.
            const int vintage = 2024 - std::min(48, int(std::abs(m_rnd.normal(0, 9))));
            const double price = m_rnd.price();
            const QString second = m_rnd.word(c.nameSecond);
            const QString name = m_rnd.word(c.nameFirst) + QLatin1Char(' ') + second;
            const QString predicate = m_rnd.word(c.predicates);
            // A producer from the wine's country. With none, a merchant stands in, and with
            // neither the producer column stays null.
            const Address *producer =
                m_producers[size_t(ci)].empty()
                    ? (m_merchants.empty() ? nullptr : &m_rnd.pick(m_merchants))
                    : &m_rnd.pick(m_producers[size_t(ci)]);
            // The chance is drawn only when merchants exist, so whether that draw happens shifts
            // every later draw.
            const bool viaMerchant = !m_merchants.empty() && m_rnd.chance(0.7);
            const Address *merchant = viaMerchant ? &m_rnd.pick(m_merchants) : nullptr;

            // Bookings start no earlier than March after the vintage and no earlier than the floor
            // year. from then lands at random up to 30 days before the end, or on earliest itself
            // when less time remains.
            const QDate earliest = std::max(QDate(vintage + 1, 3, 1), QDate(1996, 1, 1));
            const QDate from = earliest.addDays(
                m_rnd.between(0, std::max<int>(0, int(earliest.daysTo(kEndDate)) - 30)));
            std::vector<Booking> bookings = bookingsOf(perWine[size_t(w)], from);
            int stock = 0;
            QDate lastIn;
            // The sum of all quantities is the final stock written as W_Bestand. lastIn, the last
            // store-in date, becomes W_Datum_E, or null when there is none.
            for (const Booking &b : bookings) {
                stock += b.quantity;
                if (b.quantity > 0)
                    lastIn = b.date;
            }
            // The drinking window starts 1–6 years after the vintage for red wine (1–3 otherwise)
            // and lasts 2–25 years (2–12). The ideal year is its midpoint, and each value is
            // clamped into fixed bounds.
            const int trinkVon = std::clamp(vintage + m_rnd.between(1, red ? 6 : 3), 1900, 2060);
            const int trinkBis = std::clamp(trinkVon + m_rnd.between(2, red ? 25 : 12), 1999, 2060);
            const int trinkIdeal = std::clamp((trinkVon + trinkBis) / 2, 1999, 2060);
            // One decimal; type 6 lies between 17 and 21, the others between 10.5 and 15.
            const double alcohol =
                std::round(m_rnd.real(k.type == 6 ? 17 : 10.5, k.type == 6 ? 21 : 15.0) * 10) / 10;
            // Creation and change times fall on the first and last booking days; with no bookings
            // both are the same time on from.
            const QDateTime created =
                bookings.empty() ? m_rnd.timeOn(from) : m_rnd.timeOn(bookings.front().date);
            const QDateTime changed =
                bookings.empty() ? created : m_rnd.timeOn(bookings.back().date);

            // The elements of a braced list are evaluated left to right, so the random draws
            // happen in column order and moving a column changes all later values. W_Verstecken is
            // true exactly for wines with no stock.
            wine.write({
                wineId,
                QStringLiteral("Dorvane"),
                name,
                QString::fromUtf8(g.name) + QLatin1Char(' ') + predicate,
                m_ref.kind[size_t(ki)].key,
                m_ref.kind[size_t(ki)].id,
                cents(alcohol * 7.89),
                alcohol,
                // Official test number of German wines: office, producer, lot and year.
                ci == 0 ? QVariant(QStringLiteral("%1%2%3 %4")
                                       .arg(m_rnd.between(1, 5))
                                       .arg(m_rnd.between(100000, 999999))
                                       .arg(m_rnd.between(1, 60), 3, 10, QLatin1Char('0'))
                                       .arg((vintage + 1) % 100, 2, 10, QLatin1Char('0')))
                        : QVariant(),
                stock,
                m_rnd.chance(0.2) ? QVariant(m_rnd.between(1, 3)) : QVariant(),
                m_rnd.chance(0.1) ? QVariant(QStringLiteral("liegend lagern")) : QVariant(),
                m_rnd.chance(0.3) ? QVariant(m_rnd.word(kNotes)) : QVariant(),
                merchant && m_rnd.chance(0.3)
                    ? QVariant(QStringLiteral("B-%1").arg(m_rnd.between(10000, 99999)))
                    : QVariant(),
                created,
                lastIn.isValid() ? QVariant(lastIn) : QVariant(),
                changed,
                red && m_rnd.chance(0.3) ? QVariant(30 * m_rnd.between(1, 4)) : QVariant(),
                producer ? QVariant(producer->id) : QVariant(),
                m_rnd.chance(0.85)  ? QStringLiteral("0,75 l")
                : m_rnd.chance(0.5) ? QStringLiteral("1,5 l Magnum")
                                    : QStringLiteral("0,375 l"),
                reg.key,
                reg.id,
                c.sites ? m_rnd.word(kTastes) : QStringLiteral("trocken"),
                m_rnd.chance(0.6) ? QVariant(m_rnd.word(kGlasses)) : QVariant(),
                merchant ? QVariant(merchant->id) : QVariant(),
                vintage,
                c.key,
                m_ref.country[size_t(ci)],
                c.sites ? QVariant(second) : QVariant(),
                QStringLiteral("Regal %1 / Fach %2")
                    .arg(m_rnd.between(1, 40))
                    .arg(m_rnd.between(1, 24)),
                ci == 0 ? QVariant(double(m_rnd.between(7000, 13000)) / 100) : QVariant(),
                predicate,
                price,
                m_rnd.chance(0.4) ? QVariant(cents(price * m_rnd.real(0.9, 2.5))) : QVariant(),
                m_rnd.chance(0.4) ? QVariant(m_rnd.between(82, 98)) : QVariant(),
                m_ref.grape[size_t(gi)].key,
                m_ref.grape[size_t(gi)].id,
                blend(gi, red),
                std::round(m_rnd.real(4.0, 9.0) * 10) / 10,
                m_rnd.word(kDishes),
                m_rnd.chance(0.03),
                false,
                trinkBis,
                trinkIdeal,
                trinkVon,
                double(red ? m_rnd.between(15, 18) : m_rnd.between(7, 12)),
                k.type,
                m_rnd.chance(0.2)
                    ? QVariant(
                          QStringLiteral("http://www.%1.de").arg(m_rnd.word(kSurnames).toLower()))
                    : QVariant(QStringLiteral("http://")),
                stock == 0,
                0,
                std::round(m_rnd.real(k.type == 5 ? 60 : 0.5, k.type == 5 ? 180 : 12) * 10) / 10,
            });
            ++m_counts.wines;
            m_counts.bottlesInStock += stock;

            // Store-ins name the merchant if there is one, otherwise the producer.
            const QVariant haendler = merchant   ? QVariant(merchant->shortName)
                                      : producer ? QVariant(producer->shortName)
                                                 : QVariant();
            for (Booking &b : bookings) {
                const bool in = b.quantity > 0;
                // The row id is kept in the booking because tagBottles links tags to it.
                b.id = book.write({
                    wineId,
                    in ? QStringLiteral("E") : QStringLiteral("A"),
                    b.quantity,
                    in ? haendler : QVariant(),
                    in ? QVariant(cents(price * m_rnd.real(0.85, 1.15))) : QVariant(),
                    0,
                    b.stockBefore,
                    b.date,
                    !in && m_rnd.chance(0.4) ? QVariant(m_rnd.word(kOccasions)) : QVariant(),
                    m_rnd.chance(0.05)
                        ? QVariant(QStringLiteral("Kiste %1").arg(m_rnd.between(1, 200)))
                        : QVariant(),
                });
                ++m_counts.bookings;
            }
            // Runs after the bookings have their ids.
            tagBottles(wineId, bookings, tagBudget);
        }
    }

    // Wines stored in since tags were in use carry tags, as the bookkeeping hands them out:
    // a store-in takes the lowest free codes, a withdrawal consumes the wine's lowest
    // unconsumed ones.
    void tagBottles(qint64 wineId, const std::vector<Booking> &bookings, int budget)
    {
        // Once a wine overruns the budget, m_tagsFull stays set, so no later wine gets tags, even
        // one that would fit. Tags are therefore handed out in wine order without gaps.
        if (bookings.empty() || bookings.front().date < kTaggingSince || m_tagsFull)
            return;
        int storedIn = 0;
        for (const Booking &b : bookings)
            storedIn += std::max(0, b.quantity);
        // Example: with 840 tags used, 12 bottles stored in and a budget of 850, 852 > 850 ends
        // tagging.
        if (m_nextTag + storedIn > budget) {
            m_tagsFull = true;
            return;
        }
        std::vector<int> held; // tag numbers of the wine, not consumed, in code order
        for (const Booking &b : bookings) {
            // One booking stamps all its tags with the same time.
            const QDateTime when = m_rnd.timeOn(b.date);
            if (b.quantity > 0) {
                for (int i = 0; i < b.quantity; ++i) {
                    TagUse &t = m_tags[size_t(m_nextTag)];
                    t.wine = wineId;
                    t.booking = b.id;
                    t.inUse = when;
                    held.push_back(m_nextTag++);
                }
            } else {
                // A withdrawal consumes at most as many tags as are held, lowest code first.
                for (int i = 0; i < -b.quantity && !held.empty(); ++i) {
                    TagUse &t = m_tags[size_t(held.front())];
                    // The booking is replaced by the withdrawal's id.
                    t.booking = b.id;
                    t.consumed = when;
                    held.erase(held.begin());
                }
            }
        }
    }

    void writeTags()
    {
        RowWriter tag(m_db, QStringLiteral("WCuvora"),
                      {"V_TagCode", "V_WeinID", "V_BuchID", "V_Consumed", "V_Locked", "V_Startup",
                       "V_DCreate", "V_DInUse", "V_DConsumed", "V_DLocked", "V_Lagerplatz",
                       "V_Text"});
        for (int i = 0; i < m_size.tags; ++i) {
            // Four sequences of 250 per prefix; a prefix is one letter and four digits.
            const int prefix = i / (4 * kSequence);
            // Example: i = 1234 gives prefix 1, so letter A, "0002" and "234", making "A0002234";
            // i = 0 gives "A0001000".
            const QString code = QStringLiteral("%1%2%3")
                                     .arg(QChar(u'A' + (prefix / 10000) % 26))
                                     .arg(prefix % 10000 + 1, 4, 10, QLatin1Char('0'))
                                     .arg(i % (4 * kSequence), 3, 10, QLatin1Char('0'));
            const TagUse &t = m_tags[size_t(i)];
            // Created 30 days before kTaggingSince plus one day per sequence: i = 600 lies in
            // sequence 2, so 28 days before.
            const QDateTime created(kTaggingSince.addDays(-30 + i / kSequence), QTime(10, 0));
            // Only tags never handed out can be locked. Short-circuiting means only those tags
            // consume the random draw.
            const bool locked = !t.wine && m_rnd.chance(0.02);
            tag.write({
                code,
                t.wine ? QVariant(t.wine) : QVariant(),
                t.wine ? QVariant(t.booking) : QVariant(),
                t.consumed.isValid(),
                locked,
                i % kSequence == 0,
                created,
                t.inUse.isValid() ? QVariant(t.inUse) : QVariant(),
                t.consumed.isValid() ? QVariant(t.consumed) : QVariant(),
                locked ? QVariant(created.addDays(m_rnd.between(1, 400))) : QVariant(),
                t.wine && m_rnd.chance(0.3)
                    ? QVariant(QStringLiteral("Regal %1").arg(m_rnd.between(1, 40)))
                    : QVariant(),
                QVariant(),
            });
            ++m_counts.tags;
        }
    }

    dv::db::Database &m_db;
    CellarSize m_size;
    Random m_rnd;
    CellarCounts &m_counts;
    RefIds m_ref;
    std::vector<std::vector<Address>> m_producers; // per country
    std::vector<Address> m_merchants;
    std::vector<TagUse> m_tags;
    int m_nextTag = 0;
    bool m_tagsFull = false;
};

} // namespace

// Every standard count is scaled by wines over the standard wine count and rounded down. The
// product is taken in 64 bits so large counts do not overflow int. Example: half the standard
// wines gives half of each other count.
CellarSize cellarSizeForWines(int wines)
{
    const CellarSize standard;
    const auto scaled = [&](int n) { return int(qint64(n) * wines / standard.wines); };
    return {wines, scaled(standard.bookings), scaled(standard.addresses), scaled(standard.tags)};
}

// The timer covers creation and the whole build. A false return from createDatabase is reported as
// the folder already holding a database, and nothing is counted then.
CellarCounts generateCellar(const QString &folder, const QString &password, const CellarSize &size,
                            quint32 seed)
{
    CellarCounts counts;
    QElapsedTimer timer;
    timer.start();
    const bool created = dv::data::createDatabase(folder, password, [&](dv::db::Database &db) {
        CellarBuilder(db, size, seed, counts).build();
    });
    if (!created)
        throw dv::db::EngineError(
            dv::db::EngineFailure,
            QStringLiteral("%1 holds a database already.").arg(QDir::toNativeSeparators(folder)));
    counts.seconds = double(timer.nsecsElapsed()) / 1e9;
    // Measured after createDatabase has returned.
    counts.fileBytes =
        QFileInfo(QDir(folder).filePath(QLatin1String(dv::db::Database::FileName))).size();
    return counts;
}

QString describeCellar(const CellarCounts &c)
{
    // One line per figure, meant for stderr; the time has two decimals.
    return QStringLiteral("wines (WWein)            %1\n"
                          "cellar-book rows (WKeller) %2\n"
                          "addresses (WAdress)      %3\n"
                          "bottle tags (WCuvora)    %4\n"
                          "countries, regions, kinds, grapes: %5, %6, %7, %8\n"
                          "bottles in stock         %9\n"
                          "file size                %10 bytes\n"
                          "time                     %11 s")
        .arg(c.wines)
        .arg(c.bookings)
        .arg(c.addresses)
        .arg(c.tags)
        .arg(c.countries)
        .arg(c.regions)
        .arg(c.kinds)
        .arg(c.grapes)
        .arg(c.bottlesInStock)
        .arg(c.fileBytes)
        .arg(c.seconds, 0, 'f', 2);
}

QString generateCellarWithOwnRegistry(const QString &home, CellarCounts *counts)
{
    // Points the program's registry at a file under home before anything is generated.
    qputenv("DORVANE_REGISTRY", QFile::encodeName(home + QStringLiteral("/registry.reg")));
    // Writes into home/db/ with TablePassword(), prints the summary, fills counts only when it is
    // given, and returns the folder path with its trailing slash.
    const QString folder = home + QStringLiteral("/db/");
    const CellarCounts made = generateCellar(folder, TablePassword());
    std::fprintf(stderr, "%s\n", qPrintable(describeCellar(made)));
    if (counts)
        *counts = made;
    return folder;
}

} // namespace dv::bench
