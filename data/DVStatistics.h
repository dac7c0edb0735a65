// The figures of the statistics pages of the main window, apart from their widgets (those put
// them on the sheets: app/DVMainStatistics).
//
// The calculators work on plain rows and never index a table with a value that lies outside
// it: a wine type outside 0..8 counts as "no type", a currency without a usable rate as the
// base currency, and a purchase total of 0 gives no percentage. The readers fill those rows
// from the database of the data module with statements of their own (the data module's
// statistics kinds where one fits), every compared value bound, every grouped result in a
// fixed order; they leave Query1 and its filter alone.
#pragma once

#include "data/DVDBUnit.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// --- Stock value ------------------------------------------------------------------------------

// One own wine with stock: the columns of statistics kind 12.
struct TStockRow {
    qint64 Stock = 0;
    double Purchase = 0; // base currency
    double Current = 0;  // in the wine's currency
    int Currency = 0;
};

// The stock's value in the default currency, in units of 1/10000: per wine the stock times the
// purchase price (purchaseOnly, or a current value below 1), else times the current value
// brought into the base currency by the rate of the wine's currency; the sum times the rate of
// the default currency.
int64_t StockValueUnits(const QList<TStockRow> &rows, bool purchaseOnly, int defaultCurrency);
// "  (+12%)" when the current total lies above the purchase total, else "  (-0%)" and the
// like; the percentage is rounded half to even. Empty without a purchase total to compare with.
QString PercentText(int64_t purchaseUnits, int64_t currentUnits);
// "1.234,50 €": an amount in units of 1/10000 of the default currency with its symbol.
QString AmountText(int64_t units, int defaultCurrency);

// --- Stock overview -------------------------------------------------------------------------

// The figures of the stock overview (StockFigures) with the stock rows of its value.
struct TStockOverview {
    TStockFigures Figures;
    QList<TStockRow> Stock;
};
TStockOverview ReadStockOverview(dv::db::Database &db, bool withFinished);
// The number of rows of the table as text, as CountQuery's mode 1 gives it.
QString TableCount(dv::db::Database &db, const QString &languageCode, const QString &table);

// --- Distribution by wine type ---------------------------------------------------------------

inline constexpr int DistributionTypeCount = 9;
// The slice colours by wine type (stored BGR values).
extern const uint32_t DistributionColors[DistributionTypeCount];

struct TSlice {
    int Type = 0; // 0..8
    qint64 Number = 0;
};
struct TDistribution {
    QList<TSlice> Slices; // one per type with a number above 0, in type order
    qint64 Total = 0;     // every row's number, also those not drawn
};
// Rows of (W_Typ, number) as the statistics kinds 5, 15 and 25 give them; a null type or one
// outside 0..8 counts as type 0.
struct TTypeRow {
    qint64 Type = 0;
    bool TypeNull = false;
    qint64 Number = 0;
};
TDistribution Distribution(const QList<TTypeRow> &rows);
QList<TTypeRow> ReadTypeRows(dv::db::Dataset &rows);
// The distribution of the statistics kind (5, 15 or 25) with its value, read from the database.
TDistribution ReadDistribution(dv::db::Database &db, int kind, int value);

// --- Ideal drinking years --------------------------------------------------------------------

struct TIdealYearRow {
    QString Year; // empty: no ideal year
    qint64 Stock = 0;
};
struct TIdealYearChart {
    QStringList Labels;     // the years with stock figures, in the query's order
    QList<qint64> Stock;    // the stock per year
    qint64 Consumption = 0; // the same for every year
    qint64 AxisMax = 1;     // the largest of stock and consumption, plus 1
};
TIdealYearChart IdealYearChart(const QList<TIdealYearRow> &rows, qint64 consumption);
// Opens the stock per ideal drinking year of the own wines in the query, in the order of the
// years, on the first row; returns the number of rows.
int OpenIdealYearQuery(dv::db::Query &query);
QList<TIdealYearRow> ReadIdealYearRows(dv::db::Dataset &rows);
// Bottles of the own wines withdrawn in the 365 days up to today.
qint64 ConsumptionLastYear(dv::db::Database &db);
// The chart of the ideal drinking years as the database gives it: the stock per year and the
// consumption of the last 365 days.
TIdealYearChart ReadIdealYearChart(dv::db::Database &db);
// The ids of the own wines whose ideal drinking year is year.
QSet<qint64> IdealYearWineIds(dv::db::Database &db, int year);

// --- Consumption -----------------------------------------------------------------------------

// Bottles withdrawn in one month; Year 0 for withdrawals without a date.
struct TConsumptionRow {
    int Year = 0;
    int Month = 0;
    qint64 Count = 0;
};
struct TConsumption {
    // Slot 12 (index 11) is the current month, slot 1 (index 0) eleven months back.
    std::array<QString, 12> SlotLabel;
    std::array<qint64, 12> SlotCount{};
    // Index 0 is the current year, index 11 eleven years back.
    std::array<qint64, 12> YearSum{};
    qint64 Total = 0;
    int FirstYear = 0;
};
// Counts every row in the total, the rows of the twelve years up to year in their year's sum,
// and those of the twelve months up to month (of year) in their slot. Rows after the current
// month fit no slot, rows after the year no sum; a row without a date counts in the total only.
TConsumption CountConsumption(const QList<TConsumptionRow> &rows, int year, int month);
// The lines below the headings: slots 12 down to 1, the years from the current one back, and
// the first year with the total.
QStringList MonthLines(const TConsumption &c);
QStringList YearLines(const TConsumption &c, int year);
QStringList TotalLines(const TConsumption &c);
// Withdrawals of the own wines, summed per month, newest month first (those without a date
// last, as year and month 0).
QList<TConsumptionRow> ReadConsumption(dv::db::Database &db);

// One withdrawal of the current month for the cellar-book list.
struct TWithdrawal {
    QDate Date;
    qint64 Bottles = 0; // positive
    QString Name;
    QString Vintage;
};
// "12.05.2024 - 2 Fl. Name (2019)" with the name part padded to 32 characters; the name is
// written as it stands (a "%" in it too).
QString WithdrawalLine(const TWithdrawal &w);
// The withdrawals of the own wines in that month, newest first.
QList<TWithdrawal> ReadMonthWithdrawals(dv::db::Database &db, int year, int month);
// Both readings of the consumption page, ReadConsumption and ReadMonthWithdrawals (of that
// month), taken from one pass over the cellar book.
struct TConsumptionReading {
    QList<TConsumptionRow> Months;
    QList<TWithdrawal> MonthWithdrawals;
};
TConsumptionReading ReadConsumptionPage(dv::db::Database &db, int year, int month);

// The clipboard text of the consumption page: an empty line; "caption [Stand:date]"; an empty
// line; per line of the first upper memo the same line of each upper memo, padded to 18
// characters and followed by "|" (a memo with fewer lines gives blanks); an empty line; the
// lines of the cellar-book memo.
QString ConsumptionClipText(const QString &caption, const QDate &today,
                            const std::array<QStringList, 3> &upper, const QStringList &cellar);

// --- Vintage table ---------------------------------------------------------------------------

// The filter of the vintage query: "j_jahr = year" (year 0: "j_jahr <> 0"), and with a country
// " and l_name = 'country'" with the country quoted as one literal.
QString VintageFilterText(int year, const QString &country);
// The distinct names, sorted as the engine sorts names, without empty ones.
QStringList VintageCountries(const QStringList &names);
// The countries of the rated vintages, read apart from the vintage query (its filter does not
// narrow them), as VintageCountries gives them.
QStringList RatedCountries(dv::db::Database &db);
