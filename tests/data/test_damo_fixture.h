// A small cellar database built with the engine's schema code, the data module over it, and a
// record of every notice the module gave, as the main window and the list dialogs hear them.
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
#include "tests/support/InsertRow.h"
#include "tests/support/TempRegistry.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace dv::test
{

// The data module's notices as the windows hear them: the last of each kind and how often it
// came.
class Notices : public QObject
{
public:
    void listen(TDaMo &dm)
    {
        connect(&dm, &TDaMo::wineChanged, this, [this](const TWineFigures &w) {
            wine = w;
            ++wines;
        });
        connect(&dm, &TDaMo::labelChanged, this, [this] { ++labels; });
        connect(&dm, &TDaMo::recordStateChanged, this,
                [this](TRecordState s) { recordStates << s; });
        connect(&dm, &TDaMo::recordStateText, this, [this](const QString &t) { stateText = t; });
        connect(&dm, &TDaMo::recordCountChanged, this, [this] { ++recordCounts; });
        connect(&dm, &TDaMo::countryStored, this, [this] { ++countriesStored; });
        connect(&dm, &TDaMo::bookChanged, this, [this](const TBookFigures &b) {
            book = b;
            ++books;
        });
        connect(&dm, &TDaMo::vintageChanged, this, [this](int b, int m) {
            band = b;
            maturity = m;
            ++vintages;
        });
        connect(&dm, &TDaMo::bottleTypesChanged, this,
                [this](const QStringList &t) { bottleTypes = t; });
        connect(&dm, &TDaMo::addressStateChanged, this,
                [this](TRecordState s) { addressStates << s; });
        connect(&dm, &TDaMo::kindStateChanged, this, [this](TRecordState s) { kindStates << s; });
        connect(&dm, &TDaMo::grapeStored, this, [this](const QString &n) { grapes << n; });
    }

    TWineFigures wine;
    int wines = 0;
    int labels = 0;
    QList<TRecordState> recordStates;
    QString stateText;
    int recordCounts = 0;
    int countriesStored = 0;
    TBookFigures book;
    int books = 0;
    int band = -2;
    int maturity = -2;
    int vintages = 0;
    QStringList bottleTypes;
    QList<TRecordState> addressStates;
    QList<TRecordState> kindStates;
    QStringList grapes;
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

    // Creates the data module over the folder; its notices are recorded.
    TDaMo &createModule(bool expectSuccess = true)
    {
        damo = std::make_unique<TDaMo>();
        notices.listen(*damo);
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
    Notices notices;
    std::unique_ptr<TDaMo> damo;
};

} // namespace dv::test
