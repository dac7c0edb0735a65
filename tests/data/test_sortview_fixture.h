// A cellar of ten wines with producers, a merchant, countries, regions, kinds and grapes, the
// views the result tree shows of it, and the dish list of the main window: for the rows that
// the sort views read (tests/data) and the result tree that shows them (tests/app).
#pragma once

#include "core/DVTypes.h"
#include "data/SortViewRows.h"
#include "tests/data/test_damo_fixture.h"

#include <QMap>
#include <QStringList>

namespace dv::test
{

// The items of the dish list DBSpeisenMenu, as captions.
inline QStringList SortViewDishes()
{
    return {QStringLiteral("Antipasti"),  QStringLiteral("Suppen"),
            QStringLiteral("Salate"),     QStringLiteral("Pasteten"),
            QStringLiteral("Terrinen"),   QStringLiteral("Nudeln"),
            QStringLiteral("Gemüse"),     QStringLiteral("Scampi && Hummer"),
            QStringLiteral("Fisch"),      QStringLiteral("Schalentiere"),
            QStringLiteral("Entenbrust"), QStringLiteral("Pute"),
            QStringLiteral("Hühnchen"),   QStringLiteral("Braten"),
            QStringLiteral("Lamm"),       QStringLiteral("Käse"),
            QStringLiteral("Dessert")};
}

// Every view of the cellar as the tree shows it with finished wines, ascending and without
// vintages: "Group{Leaf#1N|Leaf#2S} ..." (flat: "Leaf#1N Leaf#2M ..."), each wine with its
// running number and the letter of its colour, a group with a colour of its own with the
// letter in parentheses. Letters: N normal, M stock below minimum, S subscription, F finished.
// Names sort case- and accent-blind ("abendrot", "Äbtissin", "Abtsberg"); views that sort by
// text sort their groups and leaves, the stock, vintage, price and type views keep the
// statement's order. Running numbers count the wines from the top.
inline const char *const ExpectedViews[SortViewCount] = {
    // 0 Name (flat; the stock colour only here)
    "abendrot#1N Äbtissin#2N Abtsberg#3M Bergwein#4N Crianza#5N Dornfelder#6F Eiswein#7S "
    "Fino#8N Gran Reserva#9F Hochgewächs#10N",
    // 1 Bestand: subscriptions first, then the stock in ascending order
    "Subskription{Gran Reserva#1F|Eiswein#2S} 0 Flaschen{abendrot#3N|Dornfelder#4F} "
    "3 Flaschen{Abtsberg#5N} 4 Flaschen{Äbtissin#6N} 6 Flaschen{Crianza#7N|Fino#8N} "
    "12 Flaschen{Bergwein#9N|Hochgewächs#10N}",
    // 2 Erzeuger: rows without a producer open the list under "- ohne -"
    "- ohne -(N){abendrot#1N|Dornfelder#2F} Adler{Äbtissin#3N|Abtsberg#4N|Eiswein#5S} "
    "Bergmann{Bergwein#6N|Hochgewächs#7N} Sol{Crianza#8N|Fino#9N|Gran Reserva#10F}",
    // 3 Gebiet
    "- ohne -(N){abendrot#1N|Dornfelder#2F|Fino#3N} Mosel{Äbtissin#4N|Abtsberg#5N|Eiswein#6S} "
    "Pfalz{Bergwein#7N|Hochgewächs#8N} Rioja{Crianza#9N|Gran Reserva#10F}",
    // 4 Händler
    "- ohne -(N){abendrot#1N|Bergwein#2N|Dornfelder#3F|Eiswein#4S|Gran "
    "Reserva#5F|Hochgewächs#6N} "
    "Zentral{Äbtissin#7N|Abtsberg#8N|Crianza#9N|Fino#10N}",
    // 5 Jahrgang
    "- ohne -(F){Dornfelder#1F} 2010{Gran Reserva#2F} 2015{Abtsberg#3N} 2016{Crianza#4N} "
    "2017{Hochgewächs#5N} 2018{Bergwein#6N} 2019{Äbtissin#7N|Eiswein#8S} 2020{Fino#9N} "
    "2021{abendrot#10N}",
    // 6 Kaufpreis: an empty price is band 0; 4.50 rounds to 5
    "ab 0,00  €{Dornfelder#1F|abendrot#2N} ab 5,00  €{Fino#3N} "
    "ab 10,00  €{Abtsberg#4N|Bergwein#5N|Äbtissin#6N|Hochgewächs#7N} ab 20,00  €{Crianza#8N} "
    "ab 50,00  €{Eiswein#9S} ab 100,00  €{Gran Reserva#10F}",
    // 7 Lagerplatz
    "- ohne -(F){Dornfelder#1F|Gran Reserva#2F} "
    "Regal 1{Abtsberg#3N|Bergwein#4N|Fino#5N|Hochgewächs#6N} Regal 2{Crianza#7N|Eiswein#8S} "
    "Regal 3{abendrot#9N|Äbtissin#10N}",
    // 8 Land
    "- ohne -(F){Dornfelder#1F} "
    "Deutschland{Äbtissin#2N|Abtsberg#3N|Bergwein#4N|Eiswein#5S|Hochgewächs#6N} "
    "Frankreich{abendrot#7N} Spanien{Crianza#8N|Fino#9N|Gran Reserva#10F}",
    // 9 Prädikat: each wine once, although two grapes share the key "RI"
    "- ohne -(N){abendrot#1N|Crianza#2N|Dornfelder#3F|Fino#4N|Gran Reserva#5F} "
    "Eiswein{Eiswein#6S} Kabinett{Bergwein#7N|Hochgewächs#8N} "
    "Spätlese{Äbtissin#9N|Abtsberg#10N}",
    // 10 Rebsorte
    "- ohne -(N){abendrot#1N|Dornfelder#2F|Fino#3N} Rieslaner{Eiswein#4S} "
    "Riesling{Äbtissin#5N|Abtsberg#6N|Bergwein#7N|Hochgewächs#8N} Tempranillo{Crianza#9N|Gran "
    "Reserva#10F}",
    // 11 Speisen: "00" shows the free text, "03" the third dish, "99" is no dish
    "- ohne -(N){abendrot#1N|Dornfelder#2F|Hochgewächs#3N} - ohne -{Fino#4N} "
    "Amuse geule{Bergwein#5N} Braten{Crianza#6N} Dessert{Eiswein#7S} "
    "Salate{Äbtissin#8N|Abtsberg#9N|Gran Reserva#10F}",
    // 12 Trinkreife
    "- ohne -(N){abendrot#1N|Dornfelder#2F} 2024{Abtsberg#3N|Crianza#4N|Fino#5N} "
    "2025{Bergwein#6N|Hochgewächs#7N} 2026{Äbtissin#8N} 2028{Gran Reserva#9F} "
    "2030{Eiswein#10S}",
    // 13 Weinart
    "- ohne -(F){Dornfelder#1F|Hochgewächs#2N} Landwein{abendrot#3N|Bergwein#4N|Fino#5N} "
    "Qualitätswein{Äbtissin#6N|Abtsberg#7N|Crianza#8N|Eiswein#9S|Gran Reserva#10F}",
    // 14 Weintyp: type 9 has no caption
    "Rotwein{Crianza#1N|Dornfelder#2F|Gran Reserva#3F} "
    "Weißwein{Äbtissin#4N|Abtsberg#5N|Bergwein#6N|Hochgewächs#7N} Rosé{abendrot#8N} "
    "Süßwein{Eiswein#9S} - ohne -{Fino#10N}",
};

// The cellar in the database of DaMoTest, with the wine types' captions of the settings.
class SortViewTest : public DaMoTest
{
protected:
    void SetUp() override
    {
        DaMoTest::SetUp();
        for (int i = 0; i < WineTypeCount; ++i)
            setup->WineTypeCaptions[size_t(i)] = QString::fromUtf8(WineTypeNames[i]);
        fillCellar();
    }

    qint64 address(const char *shortName, const char *kind)
    {
        return insert(QStringLiteral("WAdress"),
                      {{QStringLiteral("Z_Name2"), QString::fromUtf8(shortName)},
                       {QStringLiteral("Z_HE_Kennz"), QString::fromLatin1(kind)}});
    }

    // Producers Sol, Adler, Bergmann (stored in that order, so their ids do not follow their
    // names), the merchant Zentral; three countries, three regions, two kinds, three grapes of
    // which two share the key "RI"; ten wines.
    void fillCellar()
    {
        const qint64 sol = address("Sol", "E"), adler = address("Adler", "E"),
                     bergmann = address("Bergmann", "E"), zentral = address("Zentral", "H");
        const auto one = [this](const char *table, const char *field, const char *value) {
            return insert(QString::fromLatin1(table),
                          {{QString::fromLatin1(field), QString::fromUtf8(value)}});
        };
        const qint64 de = one("WLand", "L_Name", "Deutschland"),
                     es = one("WLand", "L_Name", "Spanien"),
                     fr = one("WLand", "L_Name", "Frankreich");
        const qint64 mosel = one("WGebiet", "G_Name", "Mosel"),
                     rioja = one("WGebiet", "G_Name", "Rioja"),
                     pfalz = one("WGebiet", "G_Name", "Pfalz");
        const qint64 quality = one("WArten", "A_Name", "Qualitätswein"),
                     country = one("WArten", "A_Name", "Landwein");
        const auto grape = [this](const char *n, const char *key) {
            return insert(QStringLiteral("WSorten"),
                          {{QStringLiteral("S_Name"), QString::fromUtf8(n)},
                           {QStringLiteral("S_Key"), QString::fromLatin1(key)}});
        };
        const qint64 riesling = grape("Riesling", "RI"), tempranillo = grape("Tempranillo", "TE"),
                     rieslaner = grape("Rieslaner", "RI");
        (void)fr;
        const QVariant none;
        struct Wine {
            const char *name;
            QVariant vintage, stock, minimum, price, producer, merchant, land, region, kind, grape;
            const char *grapeKey, *place, *level, *menu, *menuText;
            QVariant ideal, type;
            bool subscription, finished;
        };
        const Wine wines[] = {
            {"Abtsberg", 2015, 3,         6,          9.60, adler,   zentral, de, mosel, quality,
             riesling,   "RI", "Regal 1", "Spätlese", "03", nullptr, 2024,    2,  false, false},
            {"Bergwein", 2018,          12,      none,     10.40, bergmann,  none,
             de,         pfalz,         country, riesling, "RI",  "Regal 1", "Kabinett",
             "00",       "Amuse geule", 2025,    2,        false, false},
            {"Crianza",   2016, 6,         none,    23.40, sol,     zentral, es, rioja, quality,
             tempranillo, "TE", "Regal 2", nullptr, "14",  nullptr, 2024,    1,  false, false},
            {"Dornfelder", none,    0,       none,    none,    none,    none, none, none,  none,
             none,         nullptr, nullptr, nullptr, nullptr, nullptr, none, 1,    false, true},
            {"Eiswein", 2019, 2,         none,      57.00, adler,   none, de, mosel, quality,
             rieslaner, "RI", "Regal 2", "Eiswein", "17",  nullptr, 2030, 5,  true,  false},
            {"Fino", 2020,    6,         none,    4.50, sol,     zentral, es, none,  country,
             none,   nullptr, "Regal 1", nullptr, "99", nullptr, 2024,    9,  false, false},
            {"Gran Reserva", 2010, 1,       2,       99.50, sol,     none, es, rioja, quality,
             tempranillo,    "TE", nullptr, nullptr, "03",  nullptr, 2028, 1,  true,  true},
            {"Hochgewächs", 2017, 12,        none,       14.50,   bergmann, none, de, pfalz, none,
             riesling,      "RI", "Regal 1", "Kabinett", nullptr, nullptr,  2025, 2,  false, false},
            {"abendrot", 2021,    0,         none,    0.0,     none,    none, fr, none,  country,
             none,       nullptr, "Regal 3", nullptr, nullptr, nullptr, none, 3,  false, false},
            {"Äbtissin", 2019, 4,         4,          12.49, adler,   zentral, de, mosel, quality,
             riesling,   "RI", "Regal 3", "Spätlese", "03",  nullptr, 2026,    2,  false, false},
        };
        const auto text = [](const char *s) {
            return s ? QVariant(QString::fromUtf8(s)) : QVariant();
        };
        for (const Wine &w : wines) {
            QList<QPair<QString, QVariant>> values{
                {QStringLiteral("W_Jahrgang"), w.vintage},
                {QStringLiteral("W_Bestand"), w.stock},
                {QStringLiteral("W_Bestand_Min"), w.minimum},
                {QStringLiteral("W_Preis_Kauf"), w.price},
                {QStringLiteral("W_Erzeuger"), w.producer},
                {QStringLiteral("W_Haendler"), w.merchant},
                {QStringLiteral("W_LandID"), w.land},
                {QStringLiteral("W_GebietID"), w.region},
                {QStringLiteral("W_Art_ID"), w.kind},
                {QStringLiteral("W_RebID"), w.grape},
                {QStringLiteral("W_Rebsorte"), text(w.grapeKey)},
                {QStringLiteral("W_LagerPlatz"), text(w.place)},
                {QStringLiteral("W_Praedikat"), text(w.level)},
                {QStringLiteral("W_Menue"), text(w.menu)},
                {QStringLiteral("W_Menue_Txt"), text(w.menuText)},
                {QStringLiteral("W_TrinkIdeal"), w.ideal},
                {QStringLiteral("W_Typ"), w.type}};
            if (w.subscription)
                values.append({QStringLiteral("W_Subskript"), true});
            if (w.finished)
                values.append({QStringLiteral("W_Verstecken"), true});
            ids[QString::fromUtf8(w.name)] = addWine(QString::fromUtf8(w.name), values);
        }
    }

    QMap<QString, qint64> ids;
};

} // namespace dv::test
