// The spreadsheet export's core, without a window: every wine of the user's own catalogue as
// one worksheet of a workbook (Excel 4.0, 5.0/95 or 97/2000), field names in row 0 and one row
// per wine below, in the order of W_WeinID.
//
// Columns: every field of the wine table in field order but memo and picture fields and the
// old four-character keys (W_Art, W_Lage, W_Gebiet, W_Land, W_Menue, W_Rebsorte) and W_Datum_K.
// Cells:
//  - ids of kind, wine type, country, region, grape, producer and merchant: the name ("" when
//    the id has none);
//  - numbers and prices: number cells; prices in the number format with two decimals, every
//    price of a row converted into the wine's own currency, whose symbol fills W_Waehrung
//    ("EUR" for the euro). A currency number outside the table or without a rate counts as the
//    euro, so that prices and symbol always agree;
//  - logical fields: Boolean cells; W_Datum_A, W_Datum_G, W_Datum_E: the date as text;
//  - a null value or an empty text: an empty cell, so that every row is as long as the heading.
// A failure discards the file being written (an older file of that name stays as it was) and
// leaves the export ready for the next run.
#pragma once

#include "export/XLSWrite.h"
#include "platform/db/Dataset.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace dv::exportlib
{

class TDaMo;

// One exported column: the field's name and its 1-based position in the rows.
struct TExFormat {
    QString DisplayName;
    int FieldNo = 0;
};

// The export's cell formats, by their index in the writer's formats.
constexpr int fTamskell = 0; // the bottle-tag glyph
constexpr int fDefault = 1;  // text, left-aligned
constexpr int fZahl = 2;     // number with two decimals, left-aligned
constexpr int CellFormatCount = 3;
// Adds the export's cell formats to a writer's formats, in the order of their indexes.
void AddCellFormats(dv::xlsw::TCellFormats &formats);

// The writer version of a version number of the entry point (0 Excel 4.0, 1 Excel 5.0/95,
// 2 Excel 97/2000) and its name ("4.0", "5.0/95", "97/2000"); false outside 0..2.
bool ExcelVersion(int number, dv::xlsw::TXLSVersion *version, QString *name);

class TExcelExport
{
public:
    enum class Step { FileOpened, HeadingWritten, RecordWritten };

    // The currency table must be loaded before Write.
    explicit TExcelExport(TDaMo &damo);
    ~TExcelExport();
    TExcelExport(const TExcelExport &) = delete;
    TExcelExport &operator=(const TExcelExport &) = delete;

    // Opens the wine query and fills ExportColumns.
    void Open();
    int RecordCount() const;

    // Writes the workbook. Throws the writer's or the engine's error after discarding the file,
    // and dv::UserError (text 41718, or 41724 when no version's sheet is large enough) when the
    // version's sheet has too few rows for the wines.
    void Write(const QString &fileName, dv::xlsw::TXLSVersion version);

    QList<TExFormat> ExportColumns;
    QStringList WineTypeNames; // W_Typ 0..8 in the loaded language
    // The text of a language id in the loaded language (the German default until one is set).
    std::function<QString(int id, const char *german)> Translate;
    // Told of each step; for records with the record's number from 0.
    std::function<void(Step step, int record)> OnProgress;

private:
    QString Text(int id, const char *german) const;
    void WriteRecords();
    void WriteNumber(int col, int row, double value, int format);
    void WriteBoolean(int col, int row, bool value);
    void WriteBlank(int col, int row, int format);
    uint16_t Xf(int format) const;

    TDaMo &m_damo;
    // The rows being exported (TDaMo::OpenSheetWines), over the data module's connection.
    std::unique_ptr<dv::db::Dataset> m_wines;
    dv::xlsw::TXLSWrite m_writer;
};

} // namespace dv::exportlib
