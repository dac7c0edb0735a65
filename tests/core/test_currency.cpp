// The currency table from the registry key "Currency", the rates on any locale, and the
// currency button.
#include "core/DVCurrency.h"
#include "core/DVSystem.h"

#include "platform/registry/RegKey.h"
#include "platform/shell/ScriptedServices.h"
#include "tests/support/TempRegistry.h"

#include <QLocale>

#include <gtest/gtest.h>

using dv::registry::RegKey;
using dv::registry::Root;

namespace
{

// ParseCurrencyRate returns an empty optional for refused text. An accepted text gives its value
// rounded to six decimals, so 1,2345678 becomes 1.234568. 0,0000001 is refused just like 0.
TEST(CurrencyRate, AcceptsOnlyPositiveDecimalNumbers)
{
    const struct {
        const char *text;
        double expected; // 0: refused
    } cases[] = {
        {"0,95", 0.95},
        {"0.95", 0.95},
        {" 1,5 ", 1.5},
        {"2", 2.0},
        // Six decimals, as the settings keep them: the mark's rate is not cut to 1,9558.
        {"1.95583", 1.95583},
        {"0,000001", 0.000001},
        {"1,2345678", 1.234568},
        {",5", 0.5},
        {"abc", 0},
        {"", 0},
        {"0", 0},
        {"-1,2", 0},
        {"1,2,3", 0},
        {"1.234,56", 0},
        {"1e3", 0},
        {"0,0000001", 0},
        {"nan", 0},
        {"99999999999999999999", 0},
    };
    // Each case runs under both a German and a C default locale. Comma and point must parse the
    // same way whichever decimal separator the locale uses.
    for (const QLocale &locale : {QLocale(QLocale::German), QLocale::c()}) {
        QLocale::setDefault(locale);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.text);
            const std::optional<double> rate = ParseCurrencyRate(QString::fromUtf8(c.text));
            if (c.expected == 0) {
                EXPECT_FALSE(rate.has_value());
            } else {
                ASSERT_TRUE(rate.has_value());
                EXPECT_DOUBLE_EQ(*rate, c.expected);
            }
        }
    }
    // The default locale is process-wide, so it is reset to C for the tests that follow.
    QLocale::setDefault(QLocale::c());
}

class CurrencyTable : public dv::test::RegistryTest
{
protected:
    // InitCurrencies fills the globals Currencies and CurrencyList. Clearing them here lets the
    // next test start without the previous test's table.
    void TearDown() override
    {
        Currencies.clear();
        CurrencyList.clear();
    }

    // Opens, and creates if needed, the Currency subkey below the program's key in the test
    // registry.
    RegKey currencyKey()
    {
        return RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Currency")),
                            RegKey::Mode::Create);
    }
};

TEST_F(CurrencyTable, WithoutTheKeyOnlyTheEuroExists)
{
    InitCurrencies(Root::CurrentUser);
    // Each CurrencyList line has the form name=symbol=rate. With no key, the Euro is the only
    // line, and its rate is 1.
    EXPECT_EQ(CurrencyList, QStringList{QString::fromUtf8("Euro=€=1")});
    ASSERT_EQ(Currencies.size(), 1u);
    EXPECT_EQ(Currencies[0].Name, QStringLiteral("Euro"));
    EXPECT_EQ(Currencies[0].Symbol, QString::fromUtf8("€"));
    EXPECT_EQ(CurrencyRate(0), 1.0);
}

TEST_F(CurrencyTable, ReadsEveryValueInRegistryOrder)
{
    RegKey key = currencyKey();
    key.writeString(QStringLiteral("US-Dollar"), QStringLiteral("$=0,95"));
    key.writeString(QStringLiteral("Pfund"), QString::fromUtf8("£=0.86"));
    // A value of the wrong type still gets a line, with nothing after the "=". It also keeps its
    // place in the list.
    key.writeInteger(QStringLiteral("Kaputt"), 5); // wrong type: keeps its place
    key.writeString(QStringLiteral("Franken"), QStringLiteral("CHF=abc"));
    key.writeString(QStringLiteral("Kronen"), QStringLiteral("DKKR=-7,4"));
    key.writeString(QStringLiteral("Yen"), QStringLiteral("JPY=0"));

    // The German locale is active while loading, yet "0.86", written with a point, still parses.
    QLocale::setDefault(QLocale(QLocale::German));
    InitCurrencies(Root::CurrentUser);
    QLocale::setDefault(QLocale::c());

    EXPECT_EQ(CurrencyList,
              QStringList({QString::fromUtf8("Euro=€=1"), QStringLiteral("US-Dollar=$=0,95"),
                           QString::fromUtf8("Pfund=£=0.86"), QStringLiteral("Kaputt="),
                           QStringLiteral("Franken=CHF=abc"), QStringLiteral("Kronen=DKKR=-7,4"),
                           QStringLiteral("Yen=JPY=0")}));
    ASSERT_EQ(Currencies.size(), 7u);
    EXPECT_EQ(Currencies[1].Symbol, QStringLiteral("$"));
    EXPECT_EQ(CurrencyRate(1), 0.95);
    EXPECT_EQ(CurrencyRate(2), 0.86);
    EXPECT_EQ(Currencies[3].Name, QStringLiteral("Kaputt"));
    // The four-character symbol DKKR comes back as DKK. Its rate of -7,4 is refused separately.
    EXPECT_EQ(Currencies[5].Symbol, QStringLiteral("DKK"));
    // Rates that are not positive numbers count as missing, never as a factor of 0.
    for (int i : {3, 4, 5, 6}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(CurrencyRate(i).has_value());
    }
    // Numbers outside the table find nothing.
    for (int i : {-1, 7, 1000}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CurrencyAt(i), nullptr);
        EXPECT_FALSE(CurrencyRate(i).has_value());
    }
}

TEST_F(CurrencyTable, SavingWritesEveryLineButTheEuro)
{
    currencyKey().writeString(QStringLiteral("Alt"), QStringLiteral("ALT=2"));
    // With 2 and a list, every line except the Euro line is written under its name. The existing
    // Alt value is overwritten, from ALT=2 to ALT=3.
    LoadSaveCurrencies(Root::CurrentUser, 2,
                       {QString::fromUtf8("Euro=€=1"), QStringLiteral("US-Dollar=$=0,95"),
                        QStringLiteral("Alt=ALT=3")});
    const RegKey key = currencyKey();
    EXPECT_EQ(key.valueNames(), QStringList({QStringLiteral("Alt"), QStringLiteral("US-Dollar")}));
    EXPECT_EQ(key.readString(QStringLiteral("US-Dollar")), QStringLiteral("$=0,95"));
    EXPECT_EQ(key.readString(QStringLiteral("Alt")), QStringLiteral("ALT=3"));
    // With 1, the key is read back. The Euro line comes first, then the values in the key's order,
    // which puts Alt before US-Dollar.
    EXPECT_EQ(LoadSaveCurrencies(Root::CurrentUser, 1),
              QStringList({QString::fromUtf8("Euro=€=1"), QStringLiteral("Alt=ALT=3"),
                           QStringLiteral("US-Dollar=$=0,95")}));
}

} // namespace
