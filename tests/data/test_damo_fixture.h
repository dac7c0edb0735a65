// A small cellar database built with the engine's schema code, the data module over it, and
// windows that stand in for the main window, the list dialogs and the bottle-tag bookkeeping:
// real labels and buttons where the rules change what a user sees, call records elsewhere.
#pragma once

#include "core/DVTypes.h"
#include "core/Secrets.h"
#include "core/SetupPara.h"
#include "data/CreateDatabase.h"
#include "data/DVDBUnit.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/shell/ScriptedServices.h"
#include "tests/support/TempRegistry.h"
#include "tests/support/InsertRow.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace dv::test
{

class FakeMainWindow : public TDaMoMainWindow
{
public:
    QList<int> menuStates;
    int updateRecordControls = 0;
    QList<QObject *> viewChanges;
    int view = 0;
    QPushButton saveButton{QStringLiteral("bd_speichern")};
    QPushButton priceButton{QStringLiteral("Preis_KaufBtn")};
    bool priceFocus = false;
    QString countryText, regionText;
    QLabel heading, labelImage, placeholder, entryLabel, vintage1, vintage2;
    QWidget cover;
    QPushButton typeButton, takeOut, stockDown, editBooking, deleteBooking;
    QList<QIcon> typeImages;
    QMap<int, QString> panels;
    QStringList bottleTypes;
    bool cellarPage = true;
    int visibleRows = 5;
    QColor selectionColor;

    void SetMenuState(int state) override { menuStates << state; }
    void UpdateRecordControls() override { ++updateRecordControls; }
    void CBAnsichtChange(QObject *sender) override { viewChanges << sender; }
    int CurrentView() const override { return view; }
    QAbstractButton *SaveButton() override { return &saveButton; }
    QAbstractButton *PriceCurrencyButton() override { return &priceButton; }
    bool PriceEditHasFocus() const override { return priceFocus; }
    QString CountryDropDownText() const override { return countryText; }
    QString RegionDropDownText() const override { return regionText; }
    QLabel *HeadingLabel() override { return &heading; }
    void SetStatusPanel(int panel, const QString &text) override { panels[panel] = text; }
    QAbstractButton *WineTypeButton() override { return &typeButton; }
    QList<QIcon> WineTypeImages() const override { return typeImages; }
    QLabel *LabelImage() override { return &labelImage; }
    QWidget *LabelPlaceholder() override { return &placeholder; }
    void SetBottleTypes(const QStringList &types) override { bottleTypes = types; }
    bool CellarBookPageShown() const override { return cellarPage; }
    QLabel *CellarBookEntryLabel() override { return &entryLabel; }
    QWidget *CellarBookCover() override { return &cover; }
    int CellarBookVisibleRows() const override { return visibleRows; }
    QWidget *TakeOutButton() override { return &takeOut; }
    QWidget *StockDownButton() override { return &stockDown; }
    QWidget *EditBookingButton() override { return &editBooking; }
    QWidget *DeleteBookingButton() override { return &deleteBooking; }
    void SetCellarBookSelectionColor(const QColor &color) override { selectionColor = color; }
    QLabel *VintageLabel1() override { return &vintage1; }
    QLabel *VintageLabel2() override { return &vintage2; }
    QStringList VintageBandLines() const override
    {
        return {QStringLiteral("96 - 100"), QStringLiteral("90 - 95"), QStringLiteral("80 - 89"),
                QStringLiteral("70 - 79")};
    }
    QStringList VintageBandNames() const override
    {
        return {QStringLiteral("Hervorragender Ausnahmejahrgang"),
                QStringLiteral("Ausgezeichneter Jahrgang"),
                QStringLiteral("Guter bis sehr guter Jahrgang"),
                QStringLiteral("Mittlerer Jahrgang")};
    }
    QStringList MaturityLines() const override
    {
        return {QStringLiteral("Warten noch zu jung und tanin-/säurereich"),
                QStringLiteral("Beginnende Trinkreife"), QStringLiteral("Trinkreif"),
                QStringLiteral("Vorsicht, wahrscheinlich zu alt")};
    }
};

class FakeAddressDialog : public TDaMoAddressDialog
{
public:
    QList<int> menuStates;
    bool shown = true;
    int kind = 1;
    void SetMenuState(int state) override { menuStates << state; }
    bool IsShown() const override { return shown; }
};

class FakeKindDialog : public TDaMoKindDialog
{
public:
    QList<int> menuStates;
    void SetMenuState(int state) override { menuStates << state; }
};

class FakeGrapeDialog : public TDaMoGrapeDialog
{
public:
    int refreshes = 0;
    QStringList selected;
    int mode = 0;
    void RefreshTree() override { ++refreshes; }
    void SelectByName(const QString &name) override { selected << name; }
    int FilterMode() const override { return mode; }
};

class FakeTags : public TDaMoTagBookkeeping
{
public:
    QStringList calls;
    int dataChanges = 0;
    bool failRelease = false;
    void AssignTags(int booking, int wine, int quantity, int stock) override
    {
        calls
            << QStringLiteral("Assign %1 %2 %3 %4").arg(booking).arg(wine).arg(quantity).arg(stock);
    }
    void ConsumeTags(int booking, int wine, int quantity) override
    {
        calls << QStringLiteral("Consume %1 %2 %3").arg(booking).arg(wine).arg(quantity);
    }
    void ReleaseTags(int booking, int wine, int quantity, QChar status) override
    {
        calls << QStringLiteral("Release %1 %2 %3 %4")
                     .arg(booking)
                     .arg(wine)
                     .arg(quantity)
                     .arg(status);
        if (failRelease)
            throw dv::db::EngineError(dv::db::KeyViolation, QStringLiteral("Key violation."));
    }
    void DCuvoraDataChange() override { ++dataChanges; }
};

// A prompter that notes whether a write transaction of the connection was open while it asked,
// and passes the question on.
class TransactionWatchingPrompter : public dv::shell::Prompter
{
public:
    TransactionWatchingPrompter(dv::db::Database &db, std::shared_ptr<dv::shell::Prompter> inner)
        : m_db(db), m_inner(std::move(inner))
    {
    }
    int asked = 0;
    int askedInTransaction = 0;
    dv::shell::MsgResult message(const dv::shell::MessageRequest &request) override
    {
        note();
        return m_inner->message(request);
    }
    std::optional<QString> input(const dv::shell::InputRequest &request) override
    {
        note();
        return m_inner->input(request);
    }

private:
    void note()
    {
        ++asked;
        if (m_db.inTransaction())
            ++askedInTransaction;
    }
    dv::db::Database &m_db;
    std::shared_ptr<dv::shell::Prompter> m_inner;
};

// The database of a temporary folder with the system row of "DE", settings with every default,
// the euro and a second currency at 1.95583.
class DaMoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        ASSERT_TRUE(dv::data::createDatabase(folder, TablePassword(), [](dv::db::Database &db) {
            dv::data::ensureSystemRow(db, QStringLiteral("DE"));
        }));
        db.setFolder(folder);
        db.setPassword(TablePassword());
        db.open();
        setup = std::make_unique<TSetupPara>(folder);
        previousSetup = ::Setup;
        ::Setup = setup.get();
        previousCurrencies = Currencies;
        Currencies = {{1.0, QStringLiteral("€"), QStringLiteral("Euro")},
                      {1.95583, QStringLiteral("DM"), QStringLiteral("Deutsche Mark")},
                      {0.0, QStringLiteral("XX"), QStringLiteral("Ohne Kurs")}};
    }

    void TearDown() override
    {
        damo.reset();
        ::Setup = previousSetup;
        Currencies = previousCurrencies;
    }

    // Creates the data module over the folder; every hook is a fake.
    TDaMo &createModule(bool expectSuccess = true)
    {
        damo = std::make_unique<TDaMo>();
        damo->Hooks = {&mainWindow, &addressDialog, &kindDialog, &grapeDialog, &tags};
        const bool ok = damo->DaMoCreate(folder);
        EXPECT_EQ(ok, expectSuccess);
        return *damo;
    }

    // Appends one row through a cursor of its own and returns its key.
    qint64 insert(const QString &table, const QList<QPair<QString, QVariant>> &values)
    {
        return dv::test::insertRow(db, table, values);
    }

    qint64 addWine(const QString &name, const QList<QPair<QString, QVariant>> &more = {})
    {
        QList<QPair<QString, QVariant>> values{{QStringLiteral("W_Name"), name}};
        values += more;
        return insert(QStringLiteral("WWein"), values);
    }

    qint64 addBooking(qint64 wine, int quantity, const QDate &date,
                      const QList<QPair<QString, QVariant>> &more = {})
    {
        QList<QPair<QString, QVariant>> values{
            {QStringLiteral("W_WeinID"), wine},
            {QStringLiteral("K_Anzahl"), quantity},
            {QStringLiteral("K_Status"), quantity < 0 ? QStringLiteral("A") : QStringLiteral("E")},
            {QStringLiteral("K_Datum"), date}};
        values += more;
        return insert(QStringLiteral("WKeller"), values);
    }

    // One value read straight from the file with a statement of its own.
    QVariant scalar(const QString &sql, const QVariantList &params = {})
    {
        dv::db::Query q(&db);
        q.setSql(sql);
        for (int i = 0; i < params.size(); ++i)
            q.setParam(i + 1, params[i]);
        q.open();
        return q.field(0)->value();
    }

    dv::test::TempRegistry registry;
    dv::shell::ScriptedServices shell;
    QTemporaryDir dir;
    QString folder;
    dv::db::Database db;
    std::unique_ptr<TSetupPara> setup;
    TSetupPara *previousSetup = nullptr;
    std::vector<TMyCurrency> previousCurrencies;
    FakeMainWindow mainWindow;
    FakeAddressDialog addressDialog;
    FakeKindDialog kindDialog;
    FakeGrapeDialog grapeDialog;
    FakeTags tags;
    std::unique_ptr<TDaMo> damo;
};

} // namespace dv::test
