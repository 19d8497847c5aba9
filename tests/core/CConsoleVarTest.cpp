/*
 * Checks how CConsoleVar entries describe themselves, treat their names and get registered in a
 * console. The first tests build entries on their own and look at the description line or the
 * stored name. The ConsoleRegistry tests add them to the fixture's console, then search for them
 * or read what the list command prints.
 */
#include "core/CConsoleVar.h"

#include "core/ConsoleBuiltins.h"
#include "core/ConsoleNames.h"
#include "tests/core/ConsoleFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{

int32_t s_varInt = 0;
uint32_t s_varDword = 0;
float s_varFloat = 0.0f;

void DoNothing() {}

int32_t Twice(int32_t value)
{
    return value * 2;
}

} // namespace

TEST(ConsoleVar, DescriptionLines)
{
    struct Case
    {
        CConsoleVar entry;
        const char* line;
    };
    // A variable's line has the type and name, then default, range and help, and the spaces
    // between them stay when a part is missing. A command shows its default inside the parentheses
    // instead. INT_MAX is the largest int, so [0,] shows no upper bound, and a bit mask gives a
    // range of 0 to 1.
    const Case cases[] = {
        {CConsoleVar().InitInt("Test.Five", &s_varInt).SetDefault(5), "int Test.Five =5  \n"},
        {CConsoleVar().InitCommandRetIntInt("Test.Range", Twice).SetRange(0, 1000), "int Test.Range(int) [0,1000] \n"},
        {CConsoleVar().InitInt("Test.Positive", &s_varInt).SetRange(0, INT_MAX), "int Test.Positive  [0,] \n"},
        {CConsoleVar().InitCommand("Test.Void", DoNothing), "void Test.Void(void)  \n"},
        // A bound equal to the type's own is left out: 0 is the smallest DWORD.
        {CConsoleVar().InitDword("Test.Bit", &s_varDword).SetBitMask(4), "DWORD Test.Bit  [,1] \n"},
        {CConsoleVar().InitInt("Test.IntBit", &s_varInt).SetBitMask(4), "int Test.IntBit  [0,1] \n"},
        {CConsoleVar().InitFloat("Test.Float", &s_varFloat).SetDefault(1.5f), "float Test.Float =1.500000  \n"},
        {CConsoleVar().InitInt("Test.Help", &s_varInt).SetHelp("what it does"), "int Test.Help   - what it does\n"},
        {CConsoleVar().InitCommandStr(ConsoleNames::ListCommands, ConsoleListCommands).SetDefault(""),
         "void Console.List(LPCTSTR=\"\")  \n"},
        {CConsoleVar().InitInt("Test.%s.%i", &s_varInt, "Unit", 3), "int Test.Unit.3   \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.entry.GetDescription().c_str()), c.line);
}

TEST(ConsoleVar, ScrambledNamesAreStoredPlain)
{
    CStr scrambled = CConsoleVar::ScrambleName("Test.Secret");
    // The cast matters where char is signed, since a byte from 0x80 up would then compare as
    // negative.
    ASSERT_GE(static_cast<uint8_t>(scrambled.c_str()[0]), 0x80);
    CConsoleVar entry;
    entry.InitInt(scrambled.c_str(), &s_varInt);
    EXPECT_STREQ(entry.GetName().c_str(), "Test.Secret");
}

TEST(ConsoleVar, LongNamesAreCut)
{
    std::string name(400, 'n');
    CConsoleVar entry;
    entry.InitInt(name.c_str(), &s_varInt);
    EXPECT_EQ(entry.GetName().GetLength(), 259);
}

// Starts without the built-in entries, so a test that does not register them can rely on exact
// counts and indexes.
class ConsoleRegistry : public ConsoleFixture
{
};

TEST_F(ConsoleRegistry, NamesAreUniqueIgnoringCase)
{
    EXPECT_EQ(RegisterConsoleVar(CConsoleVar().InitInt("Test.Value", &s_varInt)), 1);
    // Refused although type and target differ; the int entry registered first stays.
    EXPECT_EQ(RegisterConsoleVar(CConsoleVar().InitDword("TEST.VALUE", &s_varDword)), 0);
    ASSERT_EQ(console.GetEntryCount(), 1);
    EXPECT_EQ(console.GetEntry(0).GetType(), uint32_t{CConsoleVar::TypeInt});
    EXPECT_EQ(console.FindEntry("test.value"), 0);
    EXPECT_EQ(console.FindEntry("Test.Other"), -1);
}

TEST_F(ConsoleRegistry, ListingByPattern)
{
    ASSERT_EQ(RegisterConsoleBuiltins(console), 1);
    // Fails the second time because the names are already taken.
    EXPECT_EQ(RegisterConsoleBuiltins(console), 0);
    RegisterConsoleVar(CConsoleVar().InitInt("Sound.Volume", &s_varInt));
    RegisterConsoleVar(CConsoleVar().InitInt("sky.Fog", &s_varInt));
    RegisterConsoleVar(CConsoleVar().InitInt("Game.Speed", &s_varInt));

    // Case is ignored, so Sound.Volume and sky.Fog both match. The heading appears for these two
    // matches, but neither for the single match below nor for the empty pattern that lists
    // everything.
    ConsoleListCommands("s*");
    EXPECT_EQ(TakeOutput(), "Possible commands are:\nint Sound.Volume   \nint sky.Fog   \n");
    ConsoleListCommands("game.*");
    EXPECT_EQ(TakeOutput(), "int Game.Speed   \n");
    ConsoleListCommands("x*");
    EXPECT_EQ(TakeOutput(), "");
    ConsoleListCommands("");
    std::string all = TakeOutput();
    EXPECT_EQ(all.find("void Console.List"), 0u);
    EXPECT_NE(all.find("int Game.Speed   \n"), std::string::npos);
}
