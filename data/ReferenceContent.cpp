/*
 * Fills the reference tables of a new database from the CSV files of one folder.
 * loadReferenceContent checks that the nine target tables are empty, then a Loader reads and
 * writes the files in a fixed order, because later files refer by short key to rows of earlier
 * ones. Each file passes through readCsv into a CsvFile; indexByKey and resolve turn a key in a
 * reference column into a row index of another file, and copyRows, which returns the new row ids
 * in file order, turns that index into the id to store. Every fault throws EngineError, naming
 * file and line where a row is known.
 */
#include "data/ReferenceContent.h"

#include "core/DVLNGClass.h"
#include "core/HSCrypt.h"
#include "core/Secrets.h"
#include "data/CreateDatabase.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <functional>
#include <vector>

namespace dv::data
{

using dv::db::Database;
using dv::db::EngineError;
using dv::db::FieldDef;
using dv::db::FieldType;

namespace
{

// Texts of the synonym rows and the S_Synonyme field, which the grape dialog splits at commas
// and in which the parent variety's name ends with "!".
const QString SynonymSeparator = QStringLiteral(", ");
const QString ParentMark = QStringLiteral("!");
// Used as the limit for joinWithin, because the joined synonym list of a synonym row is cut to
// size rather than measured by checkFits.
const int SynonymFieldSize = 255; // S_Synonyme A255

// Every fault of the load ends here as an EngineError of kind EngineFailure; the only catch in
// this file is in copyRows, which throws again with file and line.
[[noreturn]] void fail(const QString &message)
{
    throw EngineError(dv::db::EngineFailure, message);
}

// One record of a file; line is where it begins, so a row whose quoted memo spans several lines
// still reports its first line.
struct CsvRow {
    int line = 0; // line of the file where the row starts, from 1
    QStringList cells;
};

// A parsed file: header is the first non-blank record, rows the rest, each with exactly as many
// cells as header has.
struct CsvFile {
    QString name;
    QStringList header;
    std::vector<CsvRow> rows;

    [[noreturn]] void fail(const CsvRow &row, const QString &message) const
    {
        dv::data::fail(QStringLiteral("%1, line %2: %3").arg(name).arg(row.line).arg(message));
    }

    // Index of the header cell equal to field, compared case-sensitively, or -1 when the file has
    // no such column.
    int column(const QString &field) const { return int(header.indexOf(field)); }

    // Indexing cells needs no bounds check here because readCsv refused every row whose width
    // differs from the header.
    QString value(const CsvRow &row, const QString &field) const
    {
        const int c = column(field);
        if (c < 0)
            dv::data::fail(QStringLiteral("%1: the column %2 is missing.").arg(name, field));
        return row.cells[c];
    }
};

// RFC 4180: fields separated by commas, rows by CR LF (a lone LF is accepted too); a field in
// double quotes may hold commas, line breaks and doubled quotes.
CsvFile readCsv(const QString &folder, const QString &fileName)
{
    CsvFile csv;
    csv.name = fileName;
    QFile file(QDir(folder).filePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1 cannot be read: %2")
                 .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    // Stateless: the bytes are decoded as one complete input, so hasError also reports a sequence
    // cut off at the end of the file.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(file.readAll());
    if (utf8.hasError())
        fail(QStringLiteral("%1 is not valid UTF-8.").arg(fileName));

    // All records, the header included; they are split into header and rows after parsing.
    std::vector<CsvRow> rows;
    CsvRow row;
    QString cell;
    bool quoted = false;    // inside a quoted field
    bool wasQuoted = false; // the current field was quoted (only a separator may follow)
    // Physical line of the file, counted at every line break, inside quotes too, so errors can
    // name the line an editor shows.
    int line = 1;
    row.line = 1;
    // Closing a cell also ends the state that refuses text after a closing quote.
    auto endCell = [&] {
        row.cells << cell;
        cell.clear();
        wasQuoted = false;
    };
    // The next record starts at the current line. A record of one empty cell is a blank line and
    // is dropped wherever it stands; a line holding only a comma is kept as two empty cells.
    auto endRow = [&] {
        endCell();
        if (!(row.cells.size() == 1 && row.cells.first().isEmpty()))
            rows.push_back(row);
        row = CsvRow();
        row.line = line;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes only a quote is special: a doubled quote yields one quote character, a
        // single one closes the field. A lone CR is kept as it stands.
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                // Line breaks inside memos are kept as single LF, however the file was saved.
                cell += u'\n';
                ++line;
                ++i;
            } else {
                if (c == u'\n')
                    ++line;
                cell += c;
            }
            continue;
        }
        // Outside quotes a comma ends the cell, and CR, LF or CR LF ends the record, CR LF
        // counting as one line.
        if (c == u',') {
            endCell();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            ++line;
            endRow();
        } else if (wasQuoted) {
            fail(
                QStringLiteral("%1, line %2: text after a closing quote.").arg(fileName).arg(line));
        } else if (c == u'"' && cell.isEmpty()) {
            quoted = true;
        } else {
            cell += c;
        }
    }
    // Reports the line where the unclosed record began, not the end of the file.
    if (quoted)
        fail(QStringLiteral("%1, line %2: a quoted field is not closed.")
                 .arg(fileName)
                 .arg(row.line));
    // Flushes a last record with no line break after it; when the file ends with a break nothing
    // is pending.
    if (!cell.isEmpty() || !row.cells.isEmpty())
        endRow();

    // An empty file, or one of blank lines only.
    if (rows.empty())
        fail(QStringLiteral("%1 has no header row.").arg(fileName));
    csv.header = rows.front().cells;
    for (size_t r = 1; r < rows.size(); ++r) {
        // This width check is what lets value() index cells freely: with a three-name header, the
        // row a,b fails with "2 fields instead of 3."
        if (rows[r].cells.size() != csv.header.size())
            csv.fail(rows[r], QStringLiteral("%1 fields instead of %2.")
                                  .arg(rows[r].cells.size())
                                  .arg(csv.header.size()));
        csv.rows.push_back(std::move(rows[r]));
    }
    return csv;
}

// A value that does not fit its field is a fault of the content file: the engine would cut it
// without a word.
void checkFits(const CsvFile &csv, const CsvRow &row, const FieldDef &f, const QVariant &v)
{
    // Only text fields with a set size are measured; an invalid value, such as an empty picture
    // cell, is skipped.
    if (f.type != FieldType::Alpha || f.size <= 0 || !v.isValid())
        return;
    // Byte fields are measured in bytes, others in QString characters: with size 4, abcde (5
    // characters) fails.
    const qsizetype length = f.bytes ? v.toByteArray().size() : v.toString().size();
    if (length > f.size)
        csv.fail(row, QStringLiteral("the value of %1 is longer than %2 %3.")
                          .arg(f.name)
                          .arg(f.size)
                          .arg(f.bytes ? QStringLiteral("bytes") : QStringLiteral("characters")));
}

using Derive = std::function<QVariantList(const CsvRow &)>;

// Writes every row of `csv` into `table`: columns named like fields of the table are copied as
// they stand; `extraFields` take the values `derive` returns for the row. A column that is
// neither a field nor one of the `references` that `derive` reads is refused, so that a
// misspelt header cannot drop a column unnoticed. Returns the keys of the new rows in file order.
QList<qint64> copyRows(Database &db, const QString &table, const CsvFile &csv,
                       const QStringList &references, const QStringList &extraFields,
                       const Derive &derive)
{
    // All header columns are mapped to fields before the first row is written, so a bad header
    // fails with nothing of this file stored.
    const dv::db::TableDef def = db.tableDef(table);
    QStringList columns;
    QList<int> sources;
    for (int c = 0; c < csv.header.size(); ++c) {
        const QString &name = csv.header[c];
        // Reference columns are only read by derive. A column listed both as a reference and as an
        // extra field, as sites and system rows do, is not copied; the derived value takes its
        // place.
        if (references.contains(name))
            continue;
        const FieldDef *f = def.field(name);
        // A column naming one of the extra fields is refused as well, so a copied cell and a
        // derived value never claim the same field; columns takes the name as the table definition
        // spells it.
        if (!f || extraFields.contains(f->name, Qt::CaseInsensitive))
            fail(QStringLiteral("%1: the column %2 is not a field of %3.")
                     .arg(csv.name, name, table));
        columns << f->name;
        sources << c;
    }
    QList<FieldDef> fields;
    // fields runs in the same order as the writer's columns and every values list: copied columns
    // in header order, then extraFields.
    for (const QString &name : columns + extraFields)
        fields << *def.field(name);

    RowWriter writer(db, table, columns + extraFields);
    QList<qint64> keys;
    for (const CsvRow &row : csv.rows) {
        QVariantList values;
        // Copied cells are passed as the strings read from the file.
        for (int c : sources)
            values << row.cells[c];
        // An empty derive adds nothing, which fits only an empty extraFields, as for wine kinds.
        if (derive)
            values << derive(row);
        // Every value, derived ones included, is measured before the row reaches the engine.
        for (int i = 0; i < fields.size(); ++i)
            checkFits(csv, row, fields[i], values[i]);
        try {
            // keys grows by one per row, so keys[i] is the id of csv.rows[i]; the loaders rely on
            // this to turn resolve's row index into an id.
            keys << writer.write(values);
        } catch (const EngineError &e) {
            // Engine errors are thrown again with the file and line of the row.
            csv.fail(row, e.message());
        }
    }
    return keys;
}

// The rows of a file by the value of their key column, which must be unique and non-empty.
QHash<QString, int> indexByKey(const CsvFile &csv, const QString &keyColumn)
{
    // Keys are compared exactly; two rows keyed DE in L_Key fail with "L_Key "DE" occurs twice."
    QHash<QString, int> index;
    for (int r = 0; r < int(csv.rows.size()); ++r) {
        const QString key = csv.value(csv.rows[r], keyColumn);
        if (key.isEmpty())
            csv.fail(csv.rows[r], QStringLiteral("%1 is empty.").arg(keyColumn));
        if (index.contains(key))
            csv.fail(csv.rows[r], QStringLiteral("%1 \"%2\" occurs twice.").arg(keyColumn, key));
        index.insert(key, r);
    }
    return index;
}

// The row of `target` that the reference column of `row` names.
int resolve(const CsvFile &csv, const CsvRow &row, const QString &column,
            const QHash<QString, int> &target)
{
    // Returns an index into the rows of target's file, which that file's list of new ids turns
    // into the id to store.
    const QString key = csv.value(row, column);
    const auto it = target.constFind(key);
    if (it == target.constEnd())
        csv.fail(row, QStringLiteral("%1 \"%2\" names no known entry.").arg(column, key));
    return *it;
}

// Splits at commas, trims each part and drops empty parts: " a, ,b " gives a and b.
QStringList splitList(const QString &text)
{
    QStringList out;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

// Names joined for S_Synonyme, as many whole names as the field holds.
QString joinWithin(const QStringList &names, int size)
{
    // Stops at the first name that would not fit, and shorter names after it are not tried: with
    // size 10, the names Abc!, Defgh, Ij give Abc!, because adding Defgh makes 11 characters. The
    // parent, standing first, is kept whenever it fits alone.
    QString out;
    for (const QString &name : names) {
        const QString next = out.isEmpty() ? name : out + SynonymSeparator + name;
        if (next.size() > size)
            break;
        out = next;
    }
    return out;
}

void requireEmpty(Database &db)
{
    // Only reads, and runs before any file is read, so a database that holds reference rows gets
    // nothing written.
    const char *const tables[] = {"WLand",   "WGebiet", "WLagen", "WKlass", "WJahr",
                                  "WSorten", "WArten",  "WAbc",   "WSystem"};
    for (const char *table : tables) {
        dv::db::Query q(&db);
        q.setSql(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
        q.open();
        const qint64 rows = q.field(0)->asInteger();
        q.close();
        if (rows > 0)
            fail(QStringLiteral("The table %1 already holds rows; the reference content is "
                                "written into a new database only.")
                     .arg(QLatin1String(table)));
    }
}

// State shared by the loaders: countries and regions stay parsed, with their key indexes and new
// ids, because later files resolve keys through them; countryIds[i] is the id of
// countries.rows[i].
struct Loader {
    Database &db;
    QString folder;
    QByteArray siteKey;
    ReferenceContentCounts counts;

    CsvFile countries, regions;
    QHash<QString, int> countryByKey, regionByKey;
    QList<qint64> countryIds, regionIds;

    void loadCountries()
    {
        countries = readCsv(folder, QStringLiteral("countries.csv"));
        countryByKey = indexByKey(countries, QStringLiteral("L_Key"));
        // L_System is set to true on every country row.
        countryIds =
            copyRows(db, QStringLiteral("WLand"), countries, {}, {QStringLiteral("L_System")},
                     [](const CsvRow &) { return QVariantList{true}; });
        counts.countries = countryIds.size();
    }

    void loadRegions()
    {
        regions = readCsv(folder, QStringLiteral("regions.csv"));
        regionByKey = indexByKey(regions, QStringLiteral("G_Key"));
        regionIds = copyRows(
            db, QStringLiteral("WGebiet"), regions, {},
            {QStringLiteral("G_LandID"), QStringLiteral("G_System")}, [this](const CsvRow &row) {
                const int c = resolve(regions, row, QStringLiteral("G_LandKey"), countryByKey);
                return QVariantList{countryIds[c], true};
            });
        counts.regions = regionIds.size();
    }

    void loadSites()
    {
        const CsvFile sites = readCsv(folder, QStringLiteral("sites.csv"));
        THSCrypt crypt;
        const QList<qint64> ids = copyRows(
            db, QStringLiteral("WLagen"), sites, {QStringLiteral("La_Name")},
            {QStringLiteral("La_Name"), QStringLiteral("La_GebietID"), QStringLiteral("La_System")},
            [&](const CsvRow &row) {
                // La_Name is both a reference, so its plain column is not copied, and an extra
                // field, which receives the enciphered bytes instead.
                const QString name = sites.value(row, QStringLiteral("La_Name"));
                if (name.isEmpty())
                    sites.fail(row, QStringLiteral("La_Name is empty."));
                // Characters outside Windows-1252 would come back as "?".
                if (DecodeCp1252(EncodeCp1252(name)) != name)
                    sites.fail(row,
                               QStringLiteral("La_Name holds a character outside Windows-1252."));
                // La_GebietKey is not listed as a reference either, so it is also copied and must
                // be a field of WLagen.
                const int g = resolve(sites, row, QStringLiteral("La_GebietKey"), regionByKey);
                return QVariantList{crypt.Processed(EncodeCp1252(name), siteKey), regionIds[g],
                                    true};
            });
        counts.sites = ids.size();
    }

    void loadQualityLevels()
    {
        const CsvFile levels = readCsv(folder, QStringLiteral("qualities.csv"));
        counts.qualityLevels =
            copyRows(db, QStringLiteral("WKlass"), levels, {QStringLiteral("Q_LandKey")},
                     {QStringLiteral("Q_LandID")},
                     [&](const CsvRow &row) {
                         // Q_LandKey is a reference, so only the resolved country id is stored.
                         const int c =
                             resolve(levels, row, QStringLiteral("Q_LandKey"), countryByKey);
                         return QVariantList{countryIds[c]};
                     })
                .size();
    }

    void loadVintages()
    {
        const CsvFile vintages = readCsv(folder, QStringLiteral("vintages.csv"));
        counts.vintages =
            copyRows(db, QStringLiteral("WJahr"), vintages, {QStringLiteral("J_GebietKey")},
                     {QStringLiteral("J_GebietID"), QStringLiteral("J_Gebiet_TXT"),
                      QStringLiteral("J_LandID"), QStringLiteral("J_LandISO")},
                     [&](const CsvRow &row) {
                         const int g =
                             resolve(vintages, row, QStringLiteral("J_GebietKey"), regionByKey);
                         // The region's country needs no second check: loadRegions already
                         // resolved every G_LandKey, so this lookup finds it.
                         const CsvRow &region = regions.rows[size_t(g)];
                         const int c =
                             countryByKey.value(regions.value(region, QStringLiteral("G_LandKey")));
                         const CsvRow &country = countries.rows[size_t(c)];
                         // These derived values pass checkFits too, so a G_Name longer than
                         // J_Gebiet_TXT fails the vintage row.
                         return QVariantList{
                             regionIds[g], regions.value(region, QStringLiteral("G_Name")),
                             countryIds[c], countries.value(country, QStringLiteral("L_ISO3"))};
                     })
                .size();
    }

    // Each variety's synonyms become rows of their own (S_IsSyno), carrying the variety's
    // colour, origin and countries; their S_Synonyme names the parent first, marked with "!",
    // then the other synonyms.
    void loadGrapes()
    {
        const CsvFile grapes = readCsv(folder, QStringLiteral("grapes.csv"));
        // Variety names must be unique and non-empty; the index also seeds the set of names a
        // synonym may not take.
        const QHash<QString, int> byName = indexByKey(grapes, QStringLiteral("S_Name"));
        // Kept for its checks only: S_Key must be unique and non-empty.
        indexByKey(grapes, QStringLiteral("S_Key"));
        // Variety rows come first, with their S_Synonyme copied as it stands.
        counts.grapes = copyRows(db, QStringLiteral("WSorten"), grapes, {},
                                 {QStringLiteral("S_IsSyno"), QStringLiteral("S_System")},
                                 [](const CsvRow &) {
                                     return QVariantList{false, true};
                                 })
                            .size();

        // Fields each synonym row takes over from its variety.
        const QStringList copied = {QStringLiteral("S_Rot"), QStringLiteral("S_Weiss"),
                                    QStringLiteral("S_Origin"), QStringLiteral("S_Vorkommen"),
                                    QStringLiteral("S_Species")};
        RowWriter writer(db, QStringLiteral("WSorten"),
                         QStringList{QStringLiteral("S_Name"), QStringLiteral("S_Synonyme"),
                                     QStringLiteral("S_Text"), QStringLiteral("S_IsSyno"),
                                     QStringLiteral("S_System")} +
                             copied);
        const FieldDef nameField =
            *db.tableDef(QStringLiteral("WSorten")).field(QStringLiteral("S_Name"));
        // Holds every variety name and each synonym written so far, so a synonym equal to any of
        // them fails.
        QSet<QString> seen(byName.keyBegin(), byName.keyEnd());
        for (const CsvRow &row : grapes.rows) {
            const QString parent = grapes.value(row, QStringLiteral("S_Name"));
            const QStringList synonyms = splitList(grapes.value(row, QStringLiteral("S_Synonyme")));
            for (const QString &synonym : synonyms) {
                if (seen.contains(synonym))
                    grapes.fail(row, QStringLiteral("the name \"%1\" occurs twice.").arg(synonym));
                seen.insert(synonym);
                // Only the synonym's name is measured against its field; the joined S_Synonyme is
                // cut to size by joinWithin instead.
                checkFits(grapes, row, nameField, synonym);
                // For variety P with synonyms A, B: row A gets "P!, B" and row B gets "P!, A".
                QStringList related{parent + ParentMark};
                for (const QString &other : synonyms)
                    if (other != synonym)
                        related << other;
                QVariantList values{synonym, joinWithin(related, SynonymFieldSize),
                                    QStringLiteral("Anderer Name der Rebsorte %1.").arg(parent),
                                    true, true};
                for (const QString &field : copied)
                    values << grapes.value(row, field);
                writer.write(values);
                ++counts.synonyms;
            }
        }
    }

    void loadWineKinds()
    {
        const CsvFile kinds = readCsv(folder, QStringLiteral("wine_kinds.csv"));
        // A_Name must be unique and non-empty; with no extra fields and no derive, every column
        // must be a field of WArten.
        indexByKey(kinds, QStringLiteral("A_Name"));
        counts.wineKinds = copyRows(db, QStringLiteral("WArten"), kinds, {}, {}, {}).size();
    }

    void loadLexicon()
    {
        const CsvFile lexicon = readCsv(folder, QStringLiteral("lexicon.csv"));
        counts.lexicon =
            copyRows(db, QStringLiteral("WAbc"), lexicon, {}, {QStringLiteral("X_System")},
                     [](const CsvRow &) { return QVariantList{true}; })
                .size();
    }

    // Picture columns name PNG files of the pictures folder; the rows hold the files' bytes.
    void loadSystemRows()
    {
        const CsvFile system = readCsv(folder, QStringLiteral("system.csv"));
        // DV_Filter must be unique and non-empty.
        indexByKey(system, QStringLiteral("DV_Filter"));
        QStringList pictures;
        // Columns ending in _Img, in any case, serve as both references and extra fields, so each
        // file name is replaced by the file's bytes in the same column order.
        for (const QString &column : system.header)
            if (column.endsWith(QLatin1String("_Img"), Qt::CaseInsensitive))
                pictures << column;
        const QDir pictureDir(QDir(folder).filePath(QStringLiteral("pictures")));
        counts.systemRows =
            copyRows(db, QStringLiteral("WSystem"), system, pictures, pictures,
                     [&](const CsvRow &row) {
                         QVariantList values;
                         for (const QString &column : pictures) {
                             const QString name = system.value(row, column);
                             if (name.isEmpty()) {
                                 // An empty name stores a null value, which checkFits skips.
                                 values << QVariant();
                                 continue;
                             }
                             QFile file(pictureDir.filePath(name));
                             // A name holding a slash is refused like a file that cannot be
                             // opened.
                             if (name.contains(QLatin1Char('/')) || !file.open(QIODevice::ReadOnly))
                                 system.fail(
                                     row,
                                     QStringLiteral("the picture %1 cannot be read.").arg(name));
                             values << file.readAll();
                         }
                         return values;
                     })
                .size();
    }
};

} // namespace

QString referenceContentFolder(const QString &programDir)
{
    // The program directory joined with ReferenceContentFolderName.
    return QDir(programDir).filePath(QLatin1String(ReferenceContentFolderName));
}

ReferenceContentCounts loadReferenceContent(Database &db, const QString &folder)
{
    // Derives the site key with BuildDataKey from DataKeyConstant().
    return loadReferenceContent(db, folder, BuildDataKey(DataKeyConstant()));
}

ReferenceContentCounts loadReferenceContent(Database &db, const QString &folder,
                                            const QByteArray &siteKey)
{
    // Checked before any file is read.
    requireEmpty(db);
    // Ten members in declaration order: the three inputs, then empty counts, files, indexes and id
    // lists.
    Loader loader{db, folder, siteKey, {}, {}, {}, {}, {}, {}, {}};
    // Order matters: regions, quality levels and vintages use country ids, sites and vintages use
    // region ids. The first throw ends the load, with the tables of earlier steps already written.
    loader.loadCountries();
    loader.loadRegions();
    loader.loadSites();
    loader.loadQualityLevels();
    loader.loadVintages();
    loader.loadGrapes();
    loader.loadWineKinds();
    loader.loadLexicon();
    loader.loadSystemRows();
    return loader.counts;
}

} // namespace dv::data
