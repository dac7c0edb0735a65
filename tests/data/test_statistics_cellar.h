// The small cellar of the statistics tests: own wines with and without stock, type, ideal
// drinking year and current value, a finished one, a wine of another catalogue, and bookings
// around the scripted today (15 March 2024): a day before the last 365 days, in the current
// month, after today, years back, without a date, and one of the other catalogue's wine.
#pragma once

#include "platform/db/Database.h"
#include "tests/support/InsertRow.h"

#include <QDate>
#include <QVariant>

namespace dv::test
{

struct StatisticsCellar {
    qint64 red = 0;   // "Barolo"
    qint64 white = 0; // "100% Riesling"
};

inline StatisticsCellar FillStatisticsCellar(dv::db::Database &db)
{
    const auto wine = [&db](const char *name, int stock, double price, double current,
                            QVariant type, QVariant ideal, QVariant vintage,
                            QVariant finished = false, const char *catalogue = "Dorvane") {
        return insertRow(db, QStringLiteral("WWein"),
                         {{QStringLiteral("W_Name"), QString::fromUtf8(name)},
                          {QStringLiteral("W_Katalog"), QString::fromUtf8(catalogue)},
                          {QStringLiteral("W_Bestand"), stock},
                          {QStringLiteral("W_Preis_Kauf"), price},
                          {QStringLiteral("W_Preis_Zeit"), current},
                          {QStringLiteral("W_Typ"), type},
                          {QStringLiteral("W_TrinkIdeal"), ideal},
                          {QStringLiteral("W_Jahrgang"), vintage},
                          {QStringLiteral("W_Verstecken"), finished}});
    };
    const auto book = [&db](qint64 wine, int quantity, const QDate &date) {
        insertRow(
            db, QStringLiteral("WKeller"),
            {{QStringLiteral("W_WeinID"), wine},
             {QStringLiteral("K_Anzahl"), quantity},
             {QStringLiteral("K_Status"), quantity < 0 ? QStringLiteral("A") : QStringLiteral("E")},
             {QStringLiteral("K_Datum"), date.isValid() ? QVariant(date) : QVariant()}});
    };
    StatisticsCellar c;
    c.red = wine("Barolo", 6, 20.0, 25.0, 1, 2024, 2015);
    c.white = wine("100% Riesling", 4, 10.0, 0.5, 2, 2026, 2019);
    wine("Rosé", 2, 5.0, 0, 3, QVariant(), 2021);
    wine("Schaum", 0, 50.0, 0, 4, 2020, 1990, true);
    wine("Ohne Typ", 3, 2.5, 0, QVariant(), 2026, QVariant());
    const qint64 foreign = wine("Fremd", 90, 900.0, 0, 1, 2024, 1900, false, "Katalog");
    book(c.red, 10, QDate(2022, 4, 1));
    book(c.red, -2, QDate(2023, 3, 14)); // one day before the last 365 days
    book(c.red, -1, QDate(2023, 12, 24));
    book(c.white, -3, QDate(2024, 3, 2));
    book(c.red, -1, QDate(2024, 3, 2));
    book(c.white, -2, QDate(2024, 3, 10));
    book(c.white, -1, QDate(2024, 5, 1)); // after today
    book(c.red, -4, QDate(2011, 7, 7));
    book(c.red, -1, QDate()); // a withdrawal without a date
    book(foreign, -9, QDate(2024, 3, 1));
    return c;
}

} // namespace dv::test
