// Import of wine records from a spreadsheet, without a window: TImportSheet gathers the rows of
// a sheet while the workbook reader reads it, TWineImport writes them into the cellar. The
// import wizard (DVImport.h) is a thin shell over the two.
//
// The sheet has a fixed layout. Row 1 holds the 24 headings of the columns A to X (language
// texts 14000 to 14023); they must be spelled exactly (letter case counts), A excepted, and an
// empty or numeric heading is not checked. Column A numbers the data rows: the rows reach from
// row 2 to the last row whose A holds a number other than 0; what lies below is not read, and a
// row whose A is empty or 0 is passed over. A value keeps the text it has in the sheet: a number
// in a text column becomes its text ("1999"), an order number written as text keeps its leading
// zeros. Numbers in text form are read with the German decimal comma (or a point).
//
// Each row is stored as one unit: the wine, its new producer and merchant and its first
// cellar-book booking (with the bottle tags the booking gives) are written together or not at
// all. The wine's stock is never written from the sheet: it is the sum of its cellar book, and
// column L books the bottles of a wine that has no cellar book yet; that first booking leaves
// the wine's stock, finished flag and last store-in date as every booking does (the stock rule,
// data/WineStock.h). A row whose order number (column V) names a wine of the cellar updates
// exactly that wine, or is passed over; any other row becomes a new wine. On update an empty cell
// leaves the wine's links (type, country, region, grape, producer, merchant) as they were, and
// what the sheet has no column for (the catalogue, the finished flag but for the stock rule, the
// system and subscription flags, the date of entry) stays as it is.
#pragma once

#include "data/WineStock.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class TDaMo;
class TXLSRead;
namespace dv::db
{
class Field;
}

inline constexpr int ImportColumnCount = 24;

// The columns A to X.
enum TImportColumn {
    icNumber,
    icName,
    icName2,
    icVintage,
    icType,
    icCountry,
    icRegion,
    icSite,
    icGrape,
    icProducer,
    icBottle,
    icStock,
    icMerchant,
    icPrice,
    icValue,
    icAlcohol,
    icDrinkFrom,
    icDrinkTo,
    icDrinkIdeal,
    icDrinkTemp,
    icPredicate,
    icOrderNumber,
    icPlace,
    icRemark
};

// The headings row 1 must hold, in the program's language (texts 14000 to 14023).
QStringList ImportHeadings();

// One data row of the sheet. Text columns and the order number hold Text, the others Number
// (whole-number columns a whole number of 16 bits, or 0 when the cell held none).
struct TImportRecord {
    int RunningNumber = 0;
    std::array<QString, ImportColumnCount> Text;
    std::array<double, ImportColumnCount> Number{};
};

// The first heading that is not the expected one: its column (1 to 23) and both texts.
struct TImportHeadingError {
    int Column = 0;
    QString Expected;
    QString Found;
};

// Gathers the rows of the first worksheet from the reader's cell events.
class TImportSheet
{
public:
    explicit TImportSheet(QStringList headings = ImportHeadings());

    // Sets the reader's string and number cell handlers to this sheet and empties it.
    void Connect(TXLSRead &reader);
    void Clear();
    // The cell events.
    void StringCell(int col, int row, const QString &value);
    void NumberCell(int col, int row, double value);

    bool HeadingError() const { return m_headingError; }
    const TImportHeadingError &ErrorRec() const { return m_errorRec; }
    // The rows from sheet row 2 to the last numbered row: element i is sheet row i + 2.
    QList<TImportRecord> ImportRecords() const;
    int RecordCount() const { return m_rowCount; }

    // Called when the number of rows grows while the sheet is read.
    std::function<void(int count)> OnRecordCount;

private:
    void Store(int col, int row, const QString *text, double number);

    QStringList m_headings;
    bool m_headingError = false;
    TImportHeadingError m_errorRec;
    std::vector<TImportRecord> m_rows; // every row read, from sheet row 2 on
    int m_rowCount = 0;                // up to the last numbered row
};

struct TImportCounts {
    int Imported = 0; // new wines stored
    int Updated = 0;  // wines of the cellar updated
    int Skipped = 0;  // rows of wines of the cellar, passed over without update
    int Invalid = 0;  // rows that could not be stored
    bool operator==(const TImportCounts &) const = default;
};

// Writes the rows of a sheet into the data module's wine, address and cellar-book tables.
class TWineImport
{
public:
    // Builds the look-up lists (order numbers, countries, regions, grape varieties and the
    // wine types of the captions 1 to 8) from the database as it is now.
    TWineImport(TDaMo &daMo, const std::array<QString, 9> &wineTypeCaptions,
                QStringList headings = ImportHeadings());

    // Rows of wines of the cellar update them (true) or are passed over (false).
    bool Update = true;

    // The row being imported (index into the records), before it is written.
    std::function<void(int index)> OnProgress;
    // A row that could not be stored, with the message for the user; false ends the import.
    // Called outside any transaction: what was imported before the row is stored.
    std::function<bool(int index, const QString &message)> OnRowError;

    // Imports the rows. While it runs, the wine table shows every wine (its filter is off),
    // the questions before a save are off, the drink-window years accept 1900 and later, and
    // the rules' calls into the main window rest; all of it is put back however the run ends.
    // Rows are committed in groups; a commit that fails ends the run (see Failure). The counts
    // are what is stored.
    TImportCounts Run(const QList<TImportRecord> &records);

    // After a run that the database ended by refusing to store a group of rows (a full disk):
    // why, and how many rows that would have been written are not stored (that group's and
    // the rows after it, which were not tried). Empty and 0 after a run that ended normally.
    QString Failure() const { return m_failure; }
    int NotStored() const { return m_notStored; }

    // Text with which the rows are logged and booked ("Exelimport", "Excelimport": the log
    // and the booking have different defaults).
    static QString LogTitle();
    static QString BookingTitle();

private:
    struct Region {
        qint64 id = 0;
        qint64 country = 0;
    };
    struct Address {
        QString kind;
        QString name;
    };

    // Writes one row in its own transaction; true when it updated a wine of the cellar.
    bool ImportRow(int index, const TImportRecord &rec, qint64 wineId);

    // The steps of a row, inside its transaction.
    struct RowWine {
        bool updated = false; // a wine of the cellar, in edit; otherwise a new wine, appended
        qint64 wineId = 0;    // of the wine of the cellar
        TWineStock book;      // the figures of its cellar book before the row
    };
    // Puts the wine table into edit on the wine of the cellar, or appends a new wine.
    RowWine OpenRowWine(qint64 wineId);
    // Writes the row's values and its log into the wine, and the stock of its cellar book
    // before the row; the caller posts it.
    void WriteRowWine(int index, const TImportRecord &rec, const RowWine &row);
    // Writes one column's value into the wine and logs it.
    void WriteColumn(TImportColumn col, const TImportRecord &rec, bool updated, qint64 oldCountry,
                     QStringList &log);
    void LogValue(QStringList &log, int col, const QString &value) const;
    qint64 FindOrCreateAddress(const QString &name, const QString &kind);
    void LoadAddresses();
    void ForgetAddresses(const QList<Address> &added);
    QString OrderKey(const QString &orderNumber) const;

    // The wine's fields a row writes, found once per run (a cursor keeps its fields).
    struct WineFields {
        std::array<dv::db::Field *, ImportColumnCount> column{}; // none for A and L
        std::array<dv::db::Field *, 3> flags{}; // finished, system, subscribed: off when new
        dv::db::Field *catalog = nullptr;
        dv::db::Field *entered = nullptr;
        dv::db::Field *notes = nullptr;
        dv::db::Field *currency = nullptr;
    };
    void FindWineFields();

    TDaMo &m_daMo;
    WineFields m_fields;
    int m_orderNumberSize = 16; // the characters of an order number the wine table keeps
    std::array<QString, 9> m_types;
    QStringList m_headings;
    QHash<QString, qint64> m_orderNumbers;   // folded order number -> W_WeinID
    QHash<QString, qint64> m_countries;      // folded name -> L_LandID
    QHash<QString, QList<Region>> m_regions; // folded name -> regions of that name
    QHash<QString, qint64> m_grapes;         // folded name -> S_SortenID
    QHash<QString, int> m_wineTypes;         // folded caption -> 1 to 8
    QHash<QString, qint64> m_addresses;      // kind + name -> W_AdressID
    QList<Address> m_rowAddresses;           // created by the row being written
    QString m_failure;
    int m_notStored = 0;
};
