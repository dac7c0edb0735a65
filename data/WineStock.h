// The stock rule, the same for every booking (the cellar-book page's store-in, withdrawal,
// correction and deletion, the quick withdrawal, the import's first booking): a wine's stock
// W_Bestand is the sum of its cellar book's counts; with Setup DefSetEmty on the wine is finished
// (W_Verstecken) exactly when that stock is 0, with it off the flag stays as the user set it; its
// last store-in date W_Datum_E is the latest date of its store-in rows (status "E"), none when it
// has none.
//
// A booking reads the figures once its cellar-book rows are written, inside its transaction,
// and writes them into the wine in the same transaction; the data module's booking routines
// (TDaMo::Book, TDaMo::DeleteEntry) do so:
//
//     DaMo->PostBooking(TMovement::StoreIn);
//     TWineStock::OfBook(DaMo->DbDV, wineId).WriteTo(DaMo->TWein);   // the wine being edited
//     DaMo->TWein.post();
#pragma once

#include <QDate>
#include <QDateTime>

#include <optional>

namespace dv::db
{
class Database;
class Dataset;
} // namespace dv::db

struct TWineStock {
    // The wine's fields the rule writes: the stock, the finished flag, the last store-in date.
    static constexpr const char *StockField = "W_Bestand";
    static constexpr const char *FinishedField = "W_Verstecken";
    static constexpr const char *LastStoredField = "W_Datum_E";

    qint64 Rows = 0;    // rows of the cellar book
    qint64 Bottles = 0; // the sum of their counts: the stock
    QDate LastStored;   // the latest date of a store-in row; invalid without one

    // The figures of the wine's cellar book as the connection reads it now.
    static TWineStock OfBook(dv::db::Database &db, qint64 wineId);

    // Whether the wine is finished by the rule; nothing when the rule leaves the flag alone.
    std::optional<bool> Finished() const;
    // Writes the rule's fields into the wine record being edited or inserted; the caller posts
    // it, and the wine's post rules (the change stamp among them) run then.
    void WriteTo(dv::db::Dataset &wine) const;
    // Writes only the stock into the wine record being edited or inserted: for a write that
    // books nothing, after which the finished flag and the last store-in date stay as they are.
    void WriteStockTo(dv::db::Dataset &wine) const;
    // Writes the rule's fields into the stored wine by a statement, for a booking stored behind
    // the cursors; the change stamp W_Datum_G := now, as a post would set it. RecordNotFound
    // when there is no such wine.
    void Store(dv::db::Database &db, qint64 wineId, const QDateTime &now) const;
};
