// The blend string of a wine's grape make-up: built from five slots, read back slot by slot,
// and checked before it is stored.
#include "core/GrapeBlend.h"

#include <gtest/gtest.h>

namespace
{

TBlend Slots(std::initializer_list<TBlendSlot> grapes)
{
    TBlend blend;
    int k = 0;
    for (const TBlendSlot &s : grapes)
        blend[k++] = s;
    return blend;
}

} // namespace

TEST(GrapeBlend, BuildsAndReadsBackTheSlots)
{
    const struct {
        const char *what;
        QString variety;
        TBlend grapes;
        QString blend;
        TBlend readBack; // the grapes the string gives back
    } cases[] = {
        {"main variety alone", "Riesling", Slots({{"Riesling", 0}}), "", Slots({{"Riesling", 0}})},
        {"three varieties", "Cabernet Sauvignon",
         Slots({{"Cabernet Sauvignon", 60}, {"Merlot", 30}, {"Cabernet Franc", 10}}),
         "60%/ Merlot 30%/ Cabernet Franc 10%",
         Slots({{"Cabernet Sauvignon", 60}, {"Merlot", 30}, {"Cabernet Franc", 10}})},
        {"one digit", "", Slots({{"", 5}, {"Merlot", 5}}), "5% / Merlot 5% ",
         Slots({{"", 5}, {"Merlot", 5}})},
        {"a hundred", "", Slots({{}, {"Merlot", 100}}), "/ Merlot 100%",
         Slots({{}, {"Merlot", 100}})},
        {"no percentage", "", Slots({{}, {"Merlot", 0}}), "/ Merlot ", Slots({{}, {"Merlot", 0}})},
        {"percentage without a name is dropped", "Syrah",
         Slots({{"Syrah", 80}, {"Grenache", 20}, {"", 15}}), "80%/ Grenache 20%",
         Slots({{"Syrah", 80}, {"Grenache", 20}})},
        {"empty slot 2 moves slot 3 up", "Syrah", Slots({{"Syrah", 0}, {}, {"Viognier", 5}}),
         "/ Viognier 5% ", Slots({{"Syrah", 0}, {"Viognier", 5}})},
        {"names with digits come back whole", "Cot 2",
         Slots({{"Cot 2", 40}, {"Clone 5", 5}, {"Nr 7", 0}}), "40%/ Clone 5 5% / Nr 7 ",
         Slots({{"Cot 2", 40}, {"Clone 5", 5}, {"Nr 7", 0}})},
        {"blanks around names", "", Slots({{}, {"  Merlot ", 30}}), "/ Merlot 30%",
         Slots({{}, {"Merlot", 30}})},
        {"all five", "A", Slots({{"A", 20}, {"B", 20}, {"C", 20}, {"D", 20}, {"E", 20}}),
         "20%/ B 20%/ C 20%/ D 20%/ E 20%",
         Slots({{"A", 20}, {"B", 20}, {"C", 20}, {"D", 20}, {"E", 20}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BuildBlend(c.grapes), c.blend);
        const TBlend read = ParseBlend(c.variety, c.blend);
        EXPECT_EQ(read, c.readBack);
        // Reading and writing again changes nothing, however often.
        EXPECT_EQ(BuildBlend(read), c.blend);
        EXPECT_EQ(BuildBlend(ParseBlend(c.variety, BuildBlend(read))), c.blend);
        EXPECT_EQ(CheckBlend(c.grapes).Fault, BlendFault::None);
    }
}

TEST(GrapeBlend, ReadsStringsTypedByHand)
{
    const struct {
        const char *blend;
        int slot;
        TBlendSlot expected;
    } cases[] = {
        {"60%/ Merlot 30%", 1, {"Main", 60}},
        {"/ Merlot", 2, {"Merlot", 0}},       // no "%": no percentage
        {"/Merlot30%", 2, {"Merlot", 30}},    // no blanks
        {"/ Merlot 30 %", 2, {"Merlot", 30}}, // a blank before the sign
        {"/ Merlot %", 2, {"Merlot", 0}},
        {"/ Merlot 250%", 2, {"Merlot", 100}},
        {"/ Merlot 99999999999999%", 2, {"Merlot", 100}},
        {"60%", 2, {}},             // a part that is not there
        {"60%/ Merlot 30%", 6, {}}, // no such slot
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.blend);
        EXPECT_EQ(ParseBlendSlot(QStringLiteral("Main"), QString::fromUtf8(c.blend), c.slot),
                  c.expected);
    }
}

TEST(GrapeBlend, TellsStringsTheSlotsCannotHoldWhole)
{
    const struct {
        const char *blend;
        bool fits;
    } cases[] = {
        {"", true},
        {"60%/ Merlot 30%/ Cabernet Franc 10%", true},
        {"/Merlot30%", true}, // other spacing, the same slots
        {"/ Merlot", true},
        {"40%/ Clone 5 5% / Nr 7 ", true},
        {"20%/ B 20%/ C 20%/ D 20%/ E 20%", true},
        // A name in part 0, where only slot 1's percentage goes.
        {"Merlot, Cabernet Franc", false},
        {"Merlot 60%/ Cabernet 40%", false},
        {"Main 60%/ Merlot", false},
        // More parts than slots, a percentage without a name, one above 100.
        {"/ B/ C/ D/ E/ F", false},
        {"60%/ 40%", false},
        {"/ Merlot 250%", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.blend);
        EXPECT_EQ(BlendFitsSlots(QStringLiteral("Main"), QString::fromUtf8(c.blend)), c.fits);
    }
    // Slot 1's name is never part of the string: reading it drops "Main".
    EXPECT_EQ(ParseBlendSlot(QStringLiteral("Main"), QStringLiteral("Main 60%/ Merlot"), 1),
              (TBlendSlot{"Main", 60}));
    EXPECT_EQ(BuildBlend(ParseBlend(QStringLiteral("Main"), QStringLiteral("Main 60%/ Merlot"))),
              QStringLiteral("60%/ Merlot "));
}

TEST(GrapeBlend, RefusesWhatCannotComeBack)
{
    EXPECT_EQ(BlendPercentText(0), QString());
    EXPECT_EQ(BlendPercentText(5), QStringLiteral("5% "));
    EXPECT_EQ(BlendPercentText(100), QStringLiteral("100%"));

    // The main variety's name is not in the string: any name is fine there.
    EXPECT_EQ(CheckBlend(Slots({{"Rot/Weiss 50%", 50}})).Fault, BlendFault::None);

    const TBlendCheck slash = CheckBlend(Slots({{"A", 0}, {"B", 0}, {"Rot/Weiss", 10}}));
    EXPECT_EQ(slash.Fault, BlendFault::NameWithSeparator);
    EXPECT_EQ(slash.Slot, 3);
    EXPECT_EQ(CheckBlend(Slots({{}, {"Cuvée 50%", 0}})).Fault, BlendFault::NameWithSeparator);

    // 64 characters fit the field; one more does not.
    const QString name(BlendFieldSize - 6, QLatin1Char('x')); // "/ " + name + " 10%"
    const TBlend fits = Slots({{}, {name, 10}});
    EXPECT_EQ(BuildBlend(fits).size(), BlendFieldSize);
    EXPECT_EQ(CheckBlend(fits).Fault, BlendFault::None);
    const TBlend tooLong = Slots({{"", 5}, {name, 10}});
    const TBlendCheck check = CheckBlend(tooLong);
    EXPECT_EQ(check.Fault, BlendFault::TooLong);
    EXPECT_EQ(check.Length, BlendFieldSize + 3);
}
