#include "exchange/WineImport.h"

#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/ErrorText.h"
#include "core/NumberFormat.h"
#include "core/SetupPara.h"
#include "core/TextFormat.h"
#include "data/DVCuvoraBook.h"
#include "data/DVDBUnit.h"
#include "data/ImportLookups.h"
#include "exchange/XLSRead.h"
#include "platform/db/Error.h"
#include "platform/db/Table.h"
#include "platform/shell/Services.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using dv::db::Field;
using dv::db::Table;

namespace
{

// What the columns hold and where a row's values go.
enum class Kind {
    Number,      // A: selects the row
    Text,        // written as it stands
    Whole,       // whole number, written when not 0
    Real,        // written as it stands
    WholeReal,   // T: read as a whole number, written as a real when not 0
    OrderNumber, // V: text; a number gives its whole number's digits
    WineType,    // E: the number of the caption, 0 when none
    Country,     // F, G, I: the key of the name in its list, none when the list lacks it
    Region,
    Grape,
    Producer, // J, M: the address of that name and kind, created when missing
    Merchant,
    Stock, // L: booked, never written
};

struct Column {
    Kind kind;
    const char *field;
};

constexpr std::array<Column, ImportColumnCount> Columns{{
    {Kind::Number, nullptr},        {Kind::Text, "W_Name"},
    {Kind::Text, "W_Name2"},        {Kind::Whole, "W_Jahrgang"},
    {Kind::WineType, "W_Typ"},      {Kind::Country, "W_LandID"},
    {Kind::Region, "W_GebietID"},   {Kind::Text, "W_Lage_Txt"},
    {Kind::Grape, "W_RebID"},       {Kind::Producer, "W_Erzeuger"},
    {Kind::Text, "W_Flasche"},      {Kind::Stock, nullptr},
    {Kind::Merchant, "W_Haendler"}, {Kind::Real, "W_Preis_Kauf"},
    {Kind::Real, "W_Preis_Zeit"},   {Kind::Real, "W_Alkohol"},
    {Kind::Whole, "W_TrinkVon"},    {Kind::Whole, "W_TrinkBis"},
    {Kind::Whole, "W_TrinkIdeal"},  {Kind::WholeReal, "W_TrinkTemp"},
    {Kind::Text, "W_Praedikat"},    {Kind::OrderNumber, "W_Bestell_Nr"},
    {Kind::Text, "W_LagerPlatz"},   {Kind::Text, "W_Bem_Lager"},
}};

// The order in which a row's columns are written and logged; the currency comes after O.
constexpr std::array<TImportColumn, 22> WriteOrder{
    icName,      icName2,       icVintage,   icType,     icCountry,    icRegion,
    icSite,      icGrape,       icProducer,  icMerchant, icBottle,     icPrice,
    icValue,     icAlcohol,     icDrinkFrom, icDrinkTo,  icDrinkIdeal, icDrinkTemp,
    icPredicate, icOrderNumber, icPlace,     icRemark};

constexpr std::array<const char *, 3> DrinkWindowFields{"W_TrinkIdeal", "W_TrinkVon", "W_TrinkBis"};
constexpr int DrinkWindowImportMinimum = 1900;
constexpr int TextCapacity = 255;
// Rows stored per commit: each row is its own unit (a savepoint), and a commit with its sync
// per row would cost more than the row itself.
constexpr int RowsPerCommit = 100;

bool IsNumberKind(Kind kind)
{
    return kind == Kind::Number || kind == Kind::Whole || kind == Kind::Real ||
           kind == Kind::WholeReal || kind == Kind::Stock;
}

// A whole number of 16 bits, truncated toward zero; nothing when the value has none.
std::optional<int> SmallWhole(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double t = std::trunc(value);
    if (t < std::numeric_limits<qint16>::min() || t > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return int(t);
}

std::optional<int> SmallWhole(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return v;
}

// A sheet text as the record keeps it: without trailing blanks and control characters, at
// most 255 characters.
QString CellText(const QString &value)
{
    qsizetype end = value.size();
    while (end > 0 && value.at(end - 1).unicode() <= ' ')
        --end;
    return value.left(std::min<qsizetype>(end, TextCapacity));
}

// A number in a text column: its shortest decimal text, as the sheet shows it.
QString NumberText(double value)
{
    return std::isfinite(value) ? FormatFloat(QString(), value) : QString();
}

QString Fold(const QString &name)
{
    return name.toCaseFolded();
}

// Lines joined by commas; a line holding a blank, comma, double quote or control character is
// put in double quotes with its double quotes doubled.
QString CommaText(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines) {
        bool quote = line.isEmpty();
        for (const QChar c : line)
            if (c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"'))
                quote = true;
        if (quote) {
            QString q = line;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out << line;
        }
    }
    return out.join(QLatin1Char(','));
}

// Everything the run changes outside its rows, put back however it ends.
class RunState
{
public:
    explicit RunState(TDaMo &daMo)
        : m_daMo(daMo), m_wineControls(daMo.TWein), m_bookControls(daMo.TKeller),
          m_addressControls(daMo.TAdressen)
    {
        if (Setup) {
            m_askOnChange = Setup->AskOnChange;
            Setup->AskOnChange = false;
        }
        // The data module's notices would have the main window rebuild its tree after a post
        // (moving the wine cursor away from the row being written) and paint rows it does not
        // show; the window rebuilds itself afterwards.
        m_wasQuiet = daMo.blockSignals(true);
        Table &wine = daMo.TWein;
        for (size_t i = 0; i < DrinkWindowFields.size(); ++i) {
            Field *f = F(wine, DrinkWindowFields[i]);
            m_minimums[i] = f->minValue;
            f->minValue = DrinkWindowImportMinimum;
        }
        // The window behind the wizard goes on showing the wine it shows now, under its
        // heading: the cursor comes back to it once the rows are in.
        if (wine.isActive() && !wine.isEditing() && !wine.isEmpty())
            m_wineId = F(wine, "W_WeinID")->asInteger();
        // A wine of the cellar is updated wherever the window's filter puts it.
        m_filtered = wine.isFiltered();
        if (m_filtered)
            wine.setFiltered(false);
        // Too few bottle tags are told once for the whole run, not once per row.
        daMo.Tags().HoldWarnings();
    }

    ~RunState()
    {
        Table &wine = m_daMo.TWein;
        for (size_t i = 0; i < DrinkWindowFields.size(); ++i)
            if (Field *f = wine.findField(QString::fromLatin1(DrinkWindowFields[i])))
                f->minValue = m_minimums[i];
        m_daMo.blockSignals(m_wasQuiet);
        if (m_askOnChange && Setup)
            Setup->AskOnChange = *m_askOnChange;
        try {
            if (m_filtered && wine.isActive())
                wine.setFiltered(true);
        } catch (const std::exception &e) {
            qWarning("the wine filter was not switched on again: %s", e.what());
        }
        try {
            if (m_wineId != 0 && wine.isActive() && !wine.isEditing())
                wine.findKey({m_wineId});
        } catch (const std::exception &e) {
            qWarning("the wine shown before the import was not found again: %s", e.what());
        }
        m_daMo.Tags().ReleaseWarnings();
    }
    RunState(const RunState &) = delete;
    RunState &operator=(const RunState &) = delete;

private:
    TDaMo &m_daMo;
    dv::db::ControlsDisabled m_wineControls, m_bookControls, m_addressControls;
    std::optional<bool> m_askOnChange;
    bool m_wasQuiet = false;
    std::array<QVariant, DrinkWindowFields.size()> m_minimums;
    bool m_filtered = false;
    qint64 m_wineId = 0;
};

} // namespace

QStringList ImportHeadings()
{
    static constexpr std::array<const char *, ImportColumnCount> Defaults{
        "Lfd.",     "Name",          "Bezeichnung",   "Jahrgang",        "Typ",
        "Land",     "Gebiet",        "Lage",          "Rebsorte",        "Erzeuger",
        "Flasche",  "Bestand",       "Händler",       "Kaufpreis",       "Zeitwert",
        "Alkohol",  "Trinkreif von", "Trinkreif bis", "Trinkreif ideal", "Trinktemp.",
        "Prädikat", "Bestell-Nr.",   "Lagerplatz",    "Bemerkung"};
    QStringList headings;
    for (int i = 0; i < ImportColumnCount; ++i)
        headings << LangText(14000 + i, Defaults[size_t(i)]);
    return headings;
}

// --- Reading --------------------------------------------------------------------------------

TImportSheet::TImportSheet(QStringList headings) : m_headings(std::move(headings)) {}

void TImportSheet::Connect(TXLSRead &reader)
{
    Clear();
    reader.OnStringCell = [this](TXLSRead *, int col, int row, int, const QString &value, bool) {
        StringCell(col, row, value);
    };
    reader.OnNumberCell = [this](TXLSRead *, int col, int row, int, double value, bool) {
        NumberCell(col, row, value);
    };
}

void TImportSheet::Clear()
{
    m_headingError = false;
    m_errorRec = {};
    m_rows.clear();
    m_rowCount = 0;
}

void TImportSheet::StringCell(int col, int row, const QString &value)
{
    if (m_headingError || col < 0 || col >= ImportColumnCount || row < 0)
        return;
    if (row == 0) {
        if (col >= 1 && col < m_headings.size() && value != m_headings.at(col)) {
            m_headingError = true;
            m_errorRec = {col, m_headings.at(col), value};
        }
        return;
    }
    Store(col, row, &value, 0);
}

void TImportSheet::NumberCell(int col, int row, double value)
{
    if (col < 0 || col >= ImportColumnCount || row < 1)
        return;
    if (col == icNumber && value != 0 && row > m_rowCount) {
        m_rowCount = row;
        if (OnRecordCount)
            OnRecordCount(m_rowCount);
    }
    Store(col, row, nullptr, value);
}

void TImportSheet::Store(int col, int row, const QString *text, double number)
{
    // Cells are kept whatever their order in the file; the numbered rows are taken at the end.
    if (size_t(row) > m_rows.size())
        m_rows.resize(size_t(row));
    TImportRecord &rec = m_rows[size_t(row - 1)];
    const Kind kind = Columns[size_t(col)].kind;
    if (col == icNumber) {
        const double v = text ? SmallWhole(*text).value_or(0) : number;
        rec.RunningNumber = std::isfinite(v) && std::abs(v) < 2147483648.0 ? int(std::trunc(v)) : 0;
    } else if (kind == Kind::OrderNumber) {
        if (text)
            rec.Text[size_t(col)] = CellText(*text);
        else if (std::isfinite(number) && std::abs(number) < 1e15)
            rec.Text[size_t(col)] = QString::number(qint64(std::trunc(number)));
        else
            rec.Text[size_t(col)].clear();
    } else if (!IsNumberKind(kind)) {
        rec.Text[size_t(col)] = text ? CellText(*text) : NumberText(number);
    } else if (kind == Kind::Real) {
        rec.Number[size_t(col)] =
            text ? dv::ParseAmount(*text).value_or(0) : (std::isfinite(number) ? number : 0);
    } else {
        rec.Number[size_t(col)] = (text ? SmallWhole(*text) : SmallWhole(number)).value_or(0);
    }
}

QList<TImportRecord> TImportSheet::ImportRecords() const
{
    QList<TImportRecord> out;
    out.reserve(m_rowCount);
    for (int i = 0; i < m_rowCount; ++i)
        out << (size_t(i) < m_rows.size() ? m_rows[size_t(i)] : TImportRecord{});
    return out;
}

// --- Import ---------------------------------------------------------------------------------

TWineImport::TWineImport(TDaMo &daMo, const std::array<QString, 9> &wineTypeCaptions,
                         QStringList headings)
    : m_daMo(daMo), m_types(wineTypeCaptions), m_headings(std::move(headings))
{
    if (const Field *f = daMo.TWein.findField(QStringLiteral("W_Bestell_Nr")); f && f->size() > 0)
        m_orderNumberSize = f->size();
    dv::db::Database &db = daMo.DbDV;
    for (const TKeyedName &o : TImportLookups::OrderNumbers(db)) {
        const QString key = OrderKey(o.Name);
        if (!key.isEmpty() && !m_orderNumbers.contains(key))
            m_orderNumbers.insert(key, o.Key);
    }
    // A name that occurs twice keeps its first key.
    const auto keepFirst = [](QHash<QString, qint64> &list, const QList<TKeyedName> &rows) {
        for (const TKeyedName &row : rows) {
            const QString key = Fold(row.Name);
            if (!list.contains(key))
                list.insert(key, row.Key);
        }
    };
    keepFirst(m_countries, TImportLookups::Countries(db));
    for (const TKeyedName &r : TImportLookups::Regions(db))
        m_regions[Fold(r.Name)].append({r.Key, r.Parent});
    keepFirst(m_grapes, TImportLookups::Grapes(db));
    for (int t = 8; t >= 1; --t)
        if (!m_types[size_t(t)].isEmpty())
            m_wineTypes.insert(Fold(m_types[size_t(t)]), t);
}

QString TWineImport::LogTitle()
{
    return LangText(40425, "Exelimport");
}

QString TWineImport::BookingTitle()
{
    return LangText(40425, "Excelimport");
}

QString TWineImport::OrderKey(const QString &orderNumber) const
{
    return Fold(orderNumber.left(m_orderNumberSize));
}

void TWineImport::FindWineFields()
{
    Table &wine = m_daMo.TWein;
    for (size_t i = 0; i < Columns.size(); ++i)
        m_fields.column[i] = Columns[i].field ? F(wine, Columns[i].field) : nullptr;
    m_fields.flags = {F(wine, "W_Verstecken"), F(wine, "W_System"), F(wine, "W_Subskript")};
    m_fields.catalog = F(wine, "W_Katalog");
    m_fields.entered = F(wine, "W_Datum_A");
    m_fields.notes = F(wine, "W_Bem_Notizen");
    m_fields.currency = F(wine, "W_Waehrung");
}

void TWineImport::LoadAddresses()
{
    m_addresses.clear();
    for (const TKeyedName &a : TImportLookups::Addresses(m_daMo.DbDV)) {
        const QString key = a.Kind + QLatin1Char('\n') + a.Name;
        if (!m_addresses.contains(key))
            m_addresses.insert(key, a.Key);
    }
}

void TWineImport::ForgetAddresses(const QList<Address> &added)
{
    for (const Address &a : added)
        m_addresses.remove(a.kind + QLatin1Char('\n') + a.name);
}

qint64 TWineImport::FindOrCreateAddress(const QString &name, const QString &kind)
{
    if (name.isEmpty())
        return 0;
    Table &addresses = m_daMo.TAdressen;
    // The name as the address table keeps it, so that the next import finds it again.
    Field *nameField = F(addresses, "Z_Name2");
    const QString stored = nameField->size() > 0 ? name.left(nameField->size()) : name;
    const QString key = kind + QLatin1Char('\n') + stored;
    if (const auto it = m_addresses.constFind(key); it != m_addresses.constEnd())
        return it.value();
    addresses.append();
    F(addresses, "Z_Name2")->setAsString(stored);
    F(addresses, "Z_HE_Kennz")->setAsString(kind);
    const qint64 id = addresses.post();
    m_addresses.insert(key, id);
    m_rowAddresses.append({kind, stored});
    return id;
}

TImportCounts TWineImport::Run(const QList<TImportRecord> &records)
{
    TImportCounts stored;
    m_failure.clear();
    m_notStored = 0;
    if (records.isEmpty())
        return stored;
    const RunState state(m_daMo);
    FindWineFields();
    LoadAddresses();

    // Rows are grouped into commits; counted once their commit has stored them.
    std::unique_ptr<dv::db::Transaction> batch;
    TImportCounts pending;
    int rowsInBatch = 0;
    const auto commit = [&] {
        if (batch)
            batch->commit();
        batch.reset();
        stored.Imported += pending.Imported;
        stored.Updated += pending.Updated;
        pending = {};
        rowsInBatch = 0;
    };

    // The wine of the cellar a row updates (0: none), and whether the row writes at all.
    const auto knownWine = [this](const TImportRecord &rec) {
        const QString order = OrderKey(rec.Text[icOrderNumber]);
        return order.isEmpty() ? 0 : m_orderNumbers.value(order);
    };
    const auto writes = [&](const TImportRecord &rec) {
        return rec.RunningNumber != 0 && !rec.Text[icName].isEmpty() &&
               (Update || knownWine(rec) == 0);
    };

    int i = 0;
    try {
        for (; i < records.size(); ++i) {
            const TImportRecord &rec = records.at(i);
            if (rec.RunningNumber == 0 || rec.Text[icName].isEmpty())
                continue;
            if (OnProgress)
                OnProgress(i);
            const qint64 known = knownWine(rec);
            if (known && !Update) {
                ++stored.Skipped;
                continue;
            }
            QString failure;
            try {
                if (!batch)
                    batch = std::make_unique<dv::db::Transaction>(m_daMo.DbDV);
                (ImportRow(i, rec, known) ? pending.Updated : pending.Imported)++;
            } catch (const std::exception &e) {
                failure = dv::ErrorText(e);
            }
            if (failure.isNull()) {
                if (++rowsInBatch >= RowsPerCommit)
                    commit();
                continue;
            }
            ++stored.Invalid;
            // What came before the row is stored before the user is asked.
            commit();
            const QString message = FormatText(LangText(40423, "Fehler im Datensatz Nr.") +
                                                   QStringLiteral(" %d %s [%s]"),
                                               QVariantList{i + 1, QStringLiteral("\n"), failure});
            if (OnRowError && !OnRowError(i, message))
                break;
        }
        commit();
    } catch (const std::exception &e) {
        // A commit failed (a full disk): the rows of that batch are not stored, and the cursors
        // must not show them. What is stored stays counted; the rest is told as not stored.
        batch.reset();
        for (Table *t : {&m_daMo.TWein, &m_daMo.TKeller, &m_daMo.TAdressen}) {
            try {
                t->cancel();
                if (t->isActive())
                    t->refresh();
            } catch (const std::exception &refresh) {
                qWarning("cursor not re-read after a failed import: %s", refresh.what());
            }
        }
        m_failure = dv::ErrorText(e);
        m_notStored = pending.Imported + pending.Updated;
        for (int rest = i + 1; rest < records.size(); ++rest)
            m_notStored += writes(records.at(rest)) ? 1 : 0;
    }
    return stored;
}

namespace
{

// The booking into the cellar, today, of the bottles the new cellar book of the wine starts with
// (the wine had `before`).
TBooking FirstStock(qint64 wineId, int stock, const TWineStock &before, const TImportRecord &rec)
{
    const QDate today = dv::shell::clockService().today();
    TBooking entry;
    entry.Movement = TMovement::StoreIn;
    entry.WineId = wineId;
    entry.Stock = int(before.Bottles);
    entry.Date = today;
    entry.Occasion = TWineImport::BookingTitle() + QStringLiteral(": ") + FormatDate(today);
    entry.Quantity = stock;
    entry.Price = rec.Number[icPrice];
    return entry;
}

} // namespace

bool TWineImport::ImportRow(int index, const TImportRecord &rec, qint64 wineId)
{
    m_rowAddresses.clear();
    bool updated = false;
    try {
        m_daMo.RunBooking(
            [&] {
                const RowWine row = OpenRowWine(wineId);
                updated = row.updated;
                WriteRowWine(index, rec, row);
                // A wine without a cellar book has its stock booked from the sheet: the wine
                // takes the figures of its cellar book once the booking is written, as after
                // any booking, and is posted once. A new wine needs its key before the booking:
                // it is posted first, and the figures are stored into its row afterwards.
                const int stock = int(rec.Number[icStock]);
                if (stock <= 0 || row.book.Rows != 0) {
                    m_daMo.TWein.post();
                } else if (row.updated) {
                    m_daMo.WriteBooking(FirstStock(row.wineId, stock, row.book, rec));
                } else {
                    const qint64 id = m_daMo.TWein.post();
                    m_daMo.WriteBookingOfPostedWine(FirstStock(id, stock, row.book, rec));
                }
            },
            // An imported row is stored as read; it asks no save question of its own.
            false);
    } catch (...) {
        if (!m_rowAddresses.isEmpty()) {
            ForgetAddresses(m_rowAddresses);
            try {
                m_daMo.TAdressen.cancel();
                m_daMo.TAdressen.refresh();
            } catch (const std::exception &e) {
                qWarning("address cursor not re-read after a failed row: %s", e.what());
            }
        }
        throw;
    }
    return updated;
}

TWineImport::RowWine TWineImport::OpenRowWine(qint64 wineId)
{
    Table &wine = m_daMo.TWein;
    RowWine row;
    row.updated = wineId != 0 && wine.findKey({wineId});
    if (!row.updated) {
        wine.append();
        return row;
    }
    row.wineId = wineId;
    row.book = TWineStock::OfBook(m_daMo.DbDV, wineId);
    wine.edit();
    return row;
}

void TWineImport::WriteRowWine(int index, const TImportRecord &rec, const RowWine &row)
{
    Table &wine = m_daMo.TWein;
    const QDateTime now = dv::shell::clockService().now();
    QStringList log{LogTitle() + QStringLiteral(": ") +
                    Field::formatDateTime(now, QStringLiteral("dd.mm.yyyy hh:nn:ss"))};
    // A new wine is the user's own, shown, and entered now; an updated one keeps what the sheet
    // does not name (finished, subscribed, when it was entered).
    if (!row.updated) {
        m_fields.catalog->setAsString(QString::fromLatin1(CatalogMarker));
        for (Field *flag : m_fields.flags)
            flag->setAsBoolean(false);
        m_fields.entered->setAsDateTime(now);
    }
    LogValue(log, icNumber, QString::number(index));

    const qint64 oldCountry = m_fields.column[icCountry]->asInteger();
    for (const TImportColumn col : WriteOrder)
        WriteColumn(col, rec, row.updated, oldCountry, log);

    Field *notes = m_fields.notes;
    const QString old = row.updated ? notes->asString() : QString();
    notes->setAsString(old.isEmpty() ? CommaText(log)
                                     : old + QStringLiteral("\n\n") + CommaText(log));
    row.book.WriteStockTo(wine);
}

void TWineImport::LogValue(QStringList &log, int col, const QString &value) const
{
    log << m_headings.value(col) + QStringLiteral(": ") + value;
}

void TWineImport::WriteColumn(TImportColumn col, const TImportRecord &rec, bool updated,
                              qint64 oldCountry, QStringList &log)
{
    const Column &c = Columns[size_t(col)];
    Field *f = m_fields.column[size_t(col)];
    const QString &text = rec.Text[size_t(col)];
    const double number = rec.Number[size_t(col)];
    // A link keeps its target on update when the cell is empty.
    const auto link = [&](std::optional<qint64> id) {
        if (!text.isEmpty() || !updated) {
            if (id && *id != 0)
                f->setAsInteger(*id);
            else
                f->clear();
        }
        LogValue(log, col, f->isNull() ? QString() : QString::number(f->asInteger()));
    };
    const auto keyOf = [&text](const QHash<QString, qint64> &list) {
        const auto it = list.constFind(Fold(text));
        return it == list.constEnd() ? std::optional<qint64>() : it.value();
    };
    switch (c.kind) {
    case Kind::Text:
    case Kind::OrderNumber:
        f->setAsString(text);
        LogValue(log, col, text);
        break;
    case Kind::Whole:
    case Kind::WholeReal:
        if (number != 0) {
            f->setValue(c.kind == Kind::Whole ? QVariant(qint64(number)) : QVariant(number));
            LogValue(log, col, NumberText(number));
        }
        break;
    case Kind::Real:
        f->setAsFloat(number);
        LogValue(log, col, NumberText(number));
        if (col == icValue)
            m_fields.currency->setAsInteger(0);
        break;
    case Kind::WineType:
        if (!text.isEmpty() || !updated)
            f->setAsInteger(m_wineTypes.value(Fold(text)));
        LogValue(log, col, QString::number(f->asInteger()));
        break;
    case Kind::Country:
        link(keyOf(m_countries));
        break;
    case Kind::Grape:
        link(keyOf(m_grapes));
        break;
    case Kind::Region: {
        // A region of the wine's country where several countries have one of that name.
        std::optional<qint64> id;
        const qint64 country = m_fields.column[icCountry]->asInteger();
        for (const Region &r : m_regions.value(Fold(text))) {
            if (r.country == country) {
                id = r.id;
                break;
            }
            if (!id)
                id = r.id;
        }
        // The region of another country does not stay with a wine that moved.
        if (text.isEmpty() && updated && country != oldCountry)
            f->clear();
        link(id);
        break;
    }
    case Kind::Producer:
        link(FindOrCreateAddress(text, QStringLiteral("E")));
        break;
    case Kind::Merchant:
        link(FindOrCreateAddress(text, QStringLiteral("H")));
        break;
    case Kind::Number:
    case Kind::Stock:
        break;
    }
}
