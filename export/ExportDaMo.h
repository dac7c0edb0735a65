// The print library's own data module: a connection of its own to the cellar database,
// opened for reading only while the print assistant runs. It holds the catalogue query of the
// user's own wines that every layout walks (QWein, in the order of the assistant's sort list,
// with the assistant's filter), the address and cellar-book tables, and five id-to-name lists
// that print names instead of numbers. A layout or export that reads other rows (the tag
// lists, the HTML and spreadsheet exports) gets them from a statement of this module
// (OpenTagList, OpenWineTable, OpenSheetWines), each a query of its own over DbDV: the
// library's statements all live here.
//
// The cellar book TKeller follows QWein: it holds the movements of QWein's current wine.
//
// The catalogue's filter (which wines print):
//  - ShowAllWines(): every own wine, or with HideFinished (the View value NoneBottleLeft)
//    every wine that is not marked drunk up; a wine whose flag was never set counts as not
//    drunk up;
//  - ShowMarkedWine(id): the one wine marked in the main window.
// The filter stays when the order changes.
#pragma once

#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <exception>
#include <memory>

namespace dv::exportlib
{

// The German text of any error that reaches the user from the library: the report engine's
// own message, else the program's text of the error (core/ErrorText.h).
QString ErrorText(const std::exception &e);

// Names by id: one entry per row of a reference table. An id without an entry gives "".
class TNameList
{
public:
    void Add(qint64 id, const QString &name) { m_names.insert(id, name); }
    QString Lookup(qint64 id) const { return m_names.value(id); }
    int Count() const { return int(m_names.size()); }
    void Clear() { m_names.clear(); }

private:
    QHash<qint64, QString> m_names;
};

// The dates of the spreadsheet export: OpenSheetWines reads them a second time as text (reading
// a date field's value costs more than the rest of its row).
inline constexpr const char *SheetDateFields[] = {"W_Datum_A", "W_Datum_G", "W_Datum_E"};
inline constexpr const char *SheetDateSuffix = "_Text";

class TDaMo : public QObject
{
    Q_OBJECT
public:
    // Connects to the database of dbDir with the table password of the settings, opens the
    // datasets and fills the name lists. Throws dv::UserError with the message the user sees
    // ("Fehler [...] bei der Datenbankinitialisierung aufgetreten...").
    explicit TDaMo(const QString &dbDir, QObject *parent = nullptr);
    ~TDaMo() override;
    TDaMo(const TDaMo &) = delete;
    TDaMo &operator=(const TDaMo &) = delete;

    // Opens or closes QWein and TAdressen together.
    void SetTablesActive(bool active);

    // The field a sort key (index of the assistant's sort list) is named after; any other
    // index gives W_Name.
    static QString SortFieldName(int index);
    // The catalogue query's ORDER BY for a sort key: fields holding an id order by the name
    // they stand for, texts in the international collation.
    static QString SortOrder(int index);
    // QWein read again in the order of the sort key, its filter kept; the cursor on the first
    // wine.
    void SetSortKey(int index);
    int SortKey() const { return m_sortKey; }

    bool HideFinished = false;
    void ShowAllWines();
    void ShowMarkedWine(qint64 wineId);
    // Whether the hidden-wine filter is what QWein shows now.
    bool HidesFinished() const;

    // How many addresses carry the mark ("H" merchants, "E" producers): the rows of an address
    // list.
    int AddressCount(const QString &kindMark);

    // Reads a name list with "select <name>, <id> from <table>" (identifiers of this module).
    void FillLookup(TNameList &list, const QString &nameField, const QString &idField,
                    const QString &table);

    // --- Rows a layout or export reads on its own; each a query of its own, opened ----------
    // The bottle tags of a tag-list mode (layout TForm8): every tag with its wine's name,
    // vintage and storage number; the tags in use only for modes 1 and 2, by tag code or
    // (mode 2) by wine.
    std::unique_ptr<dv::db::Dataset> OpenTagList(int mode);
    // The HTML export's wine list: one row per own wine in the order of its name (columns c0
    // name and second name, c1 country, c2 region, c3 site, c4 vintage, c5 stock, c6 storage
    // number), with or without the hidden wines.
    std::unique_ptr<dv::db::Dataset> OpenWineTable(bool hideFinished);
    // The spreadsheet export's wines in the order of W_WeinID: every column of the wine table,
    // then each date of SheetDateFields again as its short date text, named with
    // SheetDateSuffix.
    std::unique_ptr<dv::db::Dataset> OpenSheetWines();

    dv::db::Database DbDV;
    dv::db::Query QWein{&DbDV};
    dv::db::DataSource DWein;
    dv::db::Table TAdressen{&DbDV};
    dv::db::DataSource DAdressen;
    dv::db::Table TKeller{&DbDV};

    TNameList GrapeNames;   // W_RebID
    TNameList CountryNames; // W_LandID
    TNameList RegionNames;  // W_GebietID
    TNameList KindNames;    // W_Art_ID
    TNameList AddressNames; // W_Haendler, W_Erzeuger

private:
    int m_sortKey = 0;
};

// The Setup value DefCurrency as an index into Currencies; a missing value or one outside the
// currency table gives 0, the base currency.
int ReadDefCurrency();

} // namespace dv::exportlib
