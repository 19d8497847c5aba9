// The natives by which scripts talk to a player: the console line and pinned text (plain and formatted with one to six
// int or string arguments) for the side played here, and the player's goals: texts, switches, states and the count
// of those shown; with the designers' goal commands of the console.
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CWStr.h"
#include "core/ConsoleNames.h"
#include "core/Translation.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/natives/GoalConsoleCommands.h"
#include "script/natives/ScriptConsoleCommands.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptReports.h"
#include "tests/state/GameFixture.h"
#include "tests/support/FakeMissionInterface.h"
#include "tests/support/GuestNativeCalls.h"
#include "tests/support/TranslationTexts.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace playertextstest
{
namespace
{

std::vector<std::string> g_playerTextReports;

void CollectPlayerTextReport(const char* text)
{
    g_playerTextReports.emplace_back(text);
}

// Counts the goal lists announced (each blinks the objectives button).
class AnnouncingInterface : public testsupport::FakeMissionInterface
{
public:
    void BlinkObjectivesButton(uint32_t) override { ++announced; }
    int32_t announced = 0;
};

using Argument = testsupport::TextArgument;
using testsupport::Chars;
using testsupport::NullText;

// The two formatted families of the player's class: where their members start (member m at index first - m) and
// the head before the text arguments.
struct Family
{
    const char* name;
    const char* head;
    int32_t firstIndex;
};
constexpr Family ConsoleFamily{"SetConsoleText2", "string", 1390};
constexpr Family GoalFamily{"RegisterGoal", "int,string", 1516};
constexpr Family Families[] = {ConsoleFamily, GoalFamily};

bool IsGoalFamily(const Family& family)
{
    return std::strcmp(family.name, GoalFamily.name) == 0;
}

// Global indexes of the two plain console members.
constexpr int32_t PinnedIndex = 1602;
constexpr int32_t WorldLineIndex = 1603;

// Worlds 0 and 1 past their first ticks; the human side 0 played here (its controller on world 0) and the computer
// side 2, each with a player in both worlds; a language file's texts and the script reports collected.
class PlayerTexts : public GameFixture
{
protected:
    PlayerTexts()
    {
        RegisterScriptClasses();
        BindScriptNatives();
        AddWorlds(2);
        for (int32_t slot = 0; slot < 2; ++slot)
            CGame::GetWorld(slot)->m_tickCount = 100;
        human = CreateGamePlayer(0, 0, 0, 1, 1, 0, u"Anna");
        computer = CreateGamePlayer(2, 2, 0, 2, 0, 0, u"Rival");
        controller = CreateLocalController(human, 0);
        player = human->GetPlayer(0);
        EXPECT_EQ(testsupport::LoadTranslationTexts({
                      {"translateUnits", u"Units: <%0> of <%1>"},
                      {"translateThree", u"<%0>|<%1>|<%2>"},
                      {"translatePlain", u"Hold <%0> the bridge"},
                      {"translateAll", u"<%0>,<%1>,<%2>,<%3>,<%4>,<%5>,<%6>"},
                      {"translateGoalListUpdated", u"Goals updated"},
                  }),
                  1);
        m_hook = GetTranslationHook();
        SetTranslationHook(TranslateToStr);
        g_playerTextReports.clear();
        SetScriptReportSink(&CollectPlayerTextReport);
        ui.Clear();
    }
    ~PlayerTexts() override
    {
        SetScriptReportSink(nullptr);
        SetTranslationHook(m_hook);
        ResetTranslations();
    }

    static uint32_t Of(CPlayer* target) { return target != nullptr ? CScriptHandles::Global().HandleOf(target) : 0; }
    static uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }
    // A narrow text in guest memory, terminator included; an argument's word.
    uint32_t Text(const std::string& text) { return testsupport::GuestText(memory, text); }
    uint32_t ArgumentWord(const Argument& argument) { return testsupport::TextArgumentWord(memory, argument); }

    uint32_t CallIndex(int32_t index, std::vector<uint32_t> words)
    {
        CNativeTable& table = CNativeTable::Instance();
        const CNativeEntry* entry = table.Get(index);
        EXPECT_NE(entry != nullptr ? entry->thunk : nullptr, nullptr) << index;
        return table.Call({index, words.data(), static_cast<int32_t>(words.size()), &memory, nullptr});
    }
    uint32_t Call(const char* name, const char* parameters, std::vector<uint32_t> words)
    {
        const int32_t index = CNativeTable::Instance().Find("ScriptPlayer", name, parameters);
        EXPECT_GE(index, 0) << name << "(" << parameters << ")";
        return index >= 0 ? CallIndex(index, std::move(words)) : 0;
    }
    // The family member of the arguments' kinds on a player (its handle, 0 for none) with a key (0 for none); the
    // goal family registers goal `goal`.
    void CallFamily(const Family& family, uint32_t target, uint32_t key, const std::vector<Argument>& arguments,
                    int32_t goal = GoalNumber)
    {
        std::vector<uint32_t> words{target};
        std::string parameters = family.head;
        if (IsGoalFamily(family))
            words.push_back(Word(goal));
        words.push_back(key);
        for (const Argument& argument : arguments)
        {
            parameters += std::holds_alternative<int32_t>(argument) ? ",int" : ",string";
            words.push_back(ArgumentWord(argument));
        }
        Call(family.name, parameters.c_str(), words);
    }
    // What a family's last call left on the local player: the console line, or goal `goal`'s text.
    std::u16string FamilyResult(const Family& family, int32_t goal = GoalNumber) const
    {
        if (!IsGoalFamily(family))
            return Chars(controller->GetSlotText(CLocalPlayer::SlotConsoleLine));
        const CPlayerGoal* entry = player->GetGoal(goal);
        return entry != nullptr ? Chars(entry->text) : u"<no goal>";
    }
    std::u16string Line() const { return Chars(controller->GetSlotText(CLocalPlayer::SlotConsoleLine)); }
    std::u16string Pinned() const { return Chars(controller->GetConsoleText()); }

    static constexpr int32_t GoalNumber = 2;

    AnnouncingInterface ui;
    CGuestMemory memory;
    CGamePlayer* human = nullptr;
    CGamePlayer* computer = nullptr;
    CLocalPlayer* controller = nullptr;
    CPlayer* player = nullptr;

private:
    TranslationHook m_hook = nullptr;
};

// ---- The formatted families -----------------------------------------------------------------------------------

// Every member of both families, found by its index: its parameter list has the kinds its place gives (one to six
// arguments, their kinds counting up in binary, string the 1 digit, the first argument the highest), and called
// with arguments of those kinds it puts each into its placeholder and "<null>" past the last.
TEST_F(PlayerTexts, EachOfTheTwoHundredFiftyTwoMembersTakesItsKindsInOrder)
{
    const uint32_t key = Text("translateAll");
    const CNativeTable& table = CNativeTable::Instance();
    int32_t members = 0;
    for (const Family& family : Families)
    {
        int32_t member = 0;
        for (int32_t count = 1; count <= 6; ++count)
        {
            for (int32_t pattern = 0; pattern < (1 << count); ++pattern, ++member)
            {
                const int32_t index = family.firstIndex - member;
                const CNativeEntry* entry = table.Get(index);
                ASSERT_NE(entry, nullptr) << index;
                std::string parameters = family.head;
                std::vector<Argument> arguments;
                std::u16string expected;
                for (int32_t i = 0; i < 7; ++i)
                {
                    std::u16string shown = u"<null>";
                    if (i < count && ((pattern >> (count - 1 - i)) & 1) != 0)
                    {
                        parameters += ",string";
                        shown = u"s" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u"\u00df";
                        arguments.emplace_back(shown);
                    }
                    else if (i < count)
                    {
                        parameters += ",int";
                        const int32_t value = -1000 * (i + 1) - member;
                        arguments.emplace_back(value);
                        const std::string digits = std::to_string(value);
                        shown.assign(digits.begin(), digits.end());
                    }
                    expected += (i > 0 ? u"," : u"") + shown;
                }
                EXPECT_EQ(entry->className, "ScriptPlayer") << index;
                EXPECT_EQ(entry->name, family.name) << index;
                EXPECT_EQ(entry->parameters, parameters) << index;
                std::vector<uint32_t> words{Of(player)};
                if (IsGoalFamily(family))
                    words.push_back(Word(member));
                words.push_back(key);
                for (const Argument& argument : arguments)
                    words.push_back(ArgumentWord(argument));
                CallIndex(index, words);
                EXPECT_EQ(FamilyResult(family, member), expected) << family.name << "(" << parameters << ")";
                ++members;
            }
        }
    }
    EXPECT_EQ(members, 252);
    EXPECT_EQ(player->GetGoalsCount(), 126);
    EXPECT_EQ(player->GetNumberOfEnabledGoals(), 0);
    // The member numbered 11 takes (string, int, string); the plain goal native (int, string) stands before its
    // family; the console family ends with seven strings.
    EXPECT_EQ(table.Get(ConsoleFamily.firstIndex - 11)->parameters, "string,string,int,string");
    EXPECT_EQ(table.Get(1533)->name, "RegisterGoal");
    EXPECT_EQ(table.Get(1533)->parameters, "int,string");
    EXPECT_EQ(table.Get(1265)->parameters, "string,string,string,string,string,string,string");
    EXPECT_TRUE(g_playerTextReports.empty());
}

TEST_F(PlayerTexts, FamiliesFormatTheirKeysWithTheirArguments)
{
    struct Case
    {
        const char* key;
        std::vector<Argument> arguments;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"translateUnits", {3, 10}, u"Units: 3 of 10"},
        {"translateUnits", {3}, u"Units: 3 of <null>"},
        {"translateUnits", {INT_MIN, INT_MAX}, u"Units: -2147483648 of 2147483647"},
        {"translateUnits", {-12, std::u16string(u"Anna \u00c5")}, u"Units: -12 of Anna \u00c5"},
        // A null string ends the list: it and everything after it show "<null>".
        {"translateUnits", {NullText{}, 4}, u"Units: <null> of <null>"},
        {"translateThree", {1, NullText{}, std::u16string(u"x")}, u"1|<null>|<null>"},
        {"translateThree", {std::u16string(), 7}, u"|7|<null>"},
        {"translateThree", {5, 6}, u"5|6|<null>"},
        // A key the language files lack shows its own text, placeholders filled.
        {"no such key <%0>/<%1>", {8, 9}, u"no such key 8/9"},
    };
    for (const Family& family : Families)
    {
        for (const Case& c : cases)
        {
            CallFamily(family, Of(player), Text(c.key), c.arguments);
            EXPECT_EQ(FamilyResult(family), c.expected) << family.name << " " << c.key;
        }
    }
    EXPECT_TRUE(g_playerTextReports.empty());
}

// A string argument is read as 16-bit text whatever it points at: a narrow literal gives other characters, a text
// that runs into memory the guest cannot read stops there, and one without an end stops at the reader's limit.
TEST_F(PlayerTexts, StringArgumentsAreReadNoFurtherThanTheirMemory)
{
    constexpr uint32_t Page = 4096;
    const uint32_t pages = memory.AllocateRegion(2 * Page, CGuestMemory::ReadWrite);
    ASSERT_NE(pages, 0u);
    ASSERT_TRUE(memory.SetRights(pages + Page, Page, CGuestMemory::RightWrite));
    const uint32_t atEnd = pages + Page - 5;
    ASSERT_TRUE(memory.Write(atEnd, "ABCD", 5));
    const uint32_t inside = pages + 16;
    ASSERT_TRUE(memory.Write(inside, "Hi", 3));

    const std::u16string endless(CGuestMemory::MaxTextLength + 8, u'w');
    const uint32_t longText = memory.Allocate(static_cast<uint32_t>(2 * endless.size()));
    ASSERT_NE(longText, 0u);
    ASSERT_TRUE(memory.Write(longText, endless.data(), static_cast<uint32_t>(2 * endless.size())));

    for (const Family& family : Families)
    {
        std::vector<uint32_t> words{Of(player)};
        if (IsGoalFamily(family))
            words.push_back(GoalNumber);
        words.insert(words.end(), {Text("translateThree"), atEnd, inside, longText});
        Call(family.name, (std::string(family.head) + ",string,string,string").c_str(), words);
        const std::u16string shown = FamilyResult(family);
        const std::u16string expected = u"\x4241\x4443|\x6948|" + std::u16string(CGuestMemory::MaxTextLength, u'w');
        EXPECT_EQ(shown.size(), expected.size()) << family.name;
        EXPECT_TRUE(shown == expected) << family.name;
    }
}

// ---- Console texts --------------------------------------------------------------------------------------------

TEST_F(PlayerTexts, ConsoleTextsShowOnlyForTheSidePlayedHere)
{
    struct Case
    {
        const char* what;
        CPlayer* target;
        int32_t index; // 0: the family member (string, int)
        const char16_t* line;
        const char16_t* pinned;
    };
    CPlayer* otherWorld = human->GetPlayer(1);
    ASSERT_NE(otherWorld, nullptr);
    const Case cases[] = {
        {"line of the side here", player, 0, u"Hold 3 the bridge", u""},
        {"plain line of the side here", player, WorldLineIndex, u"Hold <%0> the bridge", u""},
        {"pinned text of the side here", player, PinnedIndex, u"", u"Hold <%0> the bridge"},
        // The controller shows world 0: a line for world 1 is dropped, a pinned text shows whatever the world.
        {"line of the side here in world 1", otherWorld, 0, u"", u""},
        {"plain line of the side here in world 1", otherWorld, WorldLineIndex, u"", u""},
        {"pinned text of the side here in world 1", otherWorld, PinnedIndex, u"", u"Hold <%0> the bridge"},
        // A computer side shows nothing on this machine.
        {"line of the computer", computer->GetPlayer(0), 0, u"", u""},
        {"plain line of the computer", computer->GetPlayer(0), WorldLineIndex, u"", u""},
        {"pinned text of the computer", computer->GetPlayer(0), PinnedIndex, u"", u""},
    };
    for (const Case& c : cases)
    {
        controller->SetConsoleText2(CGame::GetWorld(0), CWStr());
        controller->SetConsoleText(CWStr());
        ui.Clear();
        const uint32_t key = Text("translatePlain");
        if (c.index == 0)
            Call("SetConsoleText2", "string,int", {Of(c.target), key, 3});
        else
            CallIndex(c.index, {Of(c.target), key});
        EXPECT_EQ(Line(), c.line) << c.what;
        EXPECT_EQ(Pinned(), c.pinned) << c.what;
    }
    // The other side's controller elsewhere: side 2 played here instead, side 0's texts show nothing.
    human->m_input = 0;
    computer->m_input = 1;
    Call("SetConsoleText2", "string,int", {Of(player), Text("translatePlain"), 4});
    EXPECT_EQ(Line(), u"");
    EXPECT_TRUE(g_playerTextReports.empty());
}

TEST_F(PlayerTexts, ANullKeyDoesNothingAndANullPlayerIsReportedInEachNativesShape)
{
    const uint32_t key = Text("translateUnits");
    controller->SetConsoleText2(CGame::GetWorld(0), CWStr(u"before"));
    // A null key ends a family member at once, player or not, and the plain goal native too.
    for (const Family& family : Families)
    {
        for (const uint32_t target : {Of(player), 0u})
            CallFamily(family, target, 0, {5, std::u16string(u"x")});
    }
    for (const uint32_t target : {Of(player), 0u})
        Call("RegisterGoal", "int,string", {target, 1, 0});
    EXPECT_TRUE(g_playerTextReports.empty());
    EXPECT_EQ(Line(), u"before");
    EXPECT_EQ(player->GetGoalsCount(), 0);

    struct Case
    {
        int32_t index;
        std::vector<uint32_t> words; // after the player
        const char* report;
    };
    const Case cases[] = {
        {1390, {key, 1}, "SetConsoleText2()"},       {1265, {key, 0, 0, 0, 0, 0, 0}, "SetConsoleText2()"},
        {WorldLineIndex, {key}, "SetConsoleText()"}, {PinnedIndex, {key}, "SetConsoleText()"},
        {1516, {3, key, 1}, "RegisterGoal(3)"},      {1533, {3, key}, "RegisterGoal(3,'translateUnits')"},
        {1539, {4, 1}, "EnableGoal(4,1)"},           {1538, {4, 7, 0}, "EnableGoal(4,7)"},
        {1537, {5, 2}, "SetGoalState(5,2)"},         {1536, {5, Word(-1), 1}, "SetGoalState(5,-1)"},
        {1535, {Word(-6)}, "GetGoalState(-6)"},      {1534, {6}, "IsGoalEnabled(6)"},
        {1532, {}, "GetNumberOfEnabledGoals()"},
    };
    for (const Case& c : cases)
    {
        g_playerTextReports.clear();
        std::vector<uint32_t> words{0};
        words.insert(words.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(CallIndex(c.index, words), 0u) << c.report;
        EXPECT_EQ(g_playerTextReports,
                  std::vector<std::string>{std::string("\nError in script -> (00000000)->") + c.report})
            << c.index;
    }
    // The plain console members report a null key on the player as well, and show nothing.
    for (const int32_t index : {WorldLineIndex, PinnedIndex})
    {
        g_playerTextReports.clear();
        CallIndex(index, {Of(player), 0});
        EXPECT_EQ(g_playerTextReports, std::vector<std::string>{"\nError in script -> (00000000)->SetConsoleText()"});
    }
    EXPECT_EQ(Line(), u"before");
    EXPECT_EQ(Pinned(), u"");
    EXPECT_EQ(player->GetGoalsCount(), 0);
}

// ---- Goals ----------------------------------------------------------------------------------------------------

TEST_F(PlayerTexts, GoalsGrowSwitchAndChangeStateAsTheScriptsSay)
{
    const uint32_t me = Of(player);
    const auto state = [&](int32_t goal)
    {
        return static_cast<int32_t>(Call("GetGoalState", "int", {me, Word(goal)}));
    };
    const auto enabled = [&](int32_t goal)
    {
        return static_cast<int32_t>(Call("IsGoalEnabled", "int", {me, Word(goal)}));
    };
    const auto count = [&]
    {
        return static_cast<int32_t>(Call("GetNumberOfEnabledGoals", "", {me}));
    };

    // Registering goal 3 makes goals 0 to 2 empty and hidden, and shows none.
    Call("RegisterGoal", "int,string", {me, 3, Text("translatePlain")});
    ASSERT_EQ(player->GetGoalsCount(), 4);
    for (int32_t goal = 0; goal < 3; ++goal)
    {
        EXPECT_TRUE(player->GetGoal(goal)->text.IsEmpty()) << goal;
        EXPECT_EQ(enabled(goal), 0) << goal;
    }
    EXPECT_EQ(Chars(player->GetGoal(3)->text), u"Hold <%0> the bridge");
    EXPECT_EQ(player->GetCurrentGoal(), 3);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(ui.announced, 0);
    // A reader grows the table too.
    EXPECT_EQ(state(10), 0);
    EXPECT_EQ(player->GetGoalsCount(), 11);
    EXPECT_EQ(count(), 0);

    struct Step
    {
        const char* what;
        const char* name;
        const char* parameters;
        std::vector<int32_t> arguments;
        int32_t announced; // announcements so far
        int32_t current;   // the current goal afterwards
    };
    const Step steps[] = {
        {"enable 2 with 5", "EnableGoal", "int,int", {2, 5}, 1, 2},
        {"enable 2 again", "EnableGoal", "int,int", {2, 1}, 1, 2},
        {"state of disabled 1", "SetGoalState", "int,int", {1, 2}, 1, 1},
        {"state 1 of enabled 2", "SetGoalState", "int,int", {2, 1}, 2, 2},
        {"state 3 of 2", "SetGoalState", "int,int", {2, 3}, 2, 2},
        {"state of 1 again", "SetGoalState", "int,int", {1, 0}, 2, 1},
        {"hide 2", "EnableGoal", "int,int", {2, 0}, 2, 1},
        {"enable 4 quietly", "EnableGoal", "int,int,int", {4, 1, 0}, 2, 4},
        {"state of 4 quietly", "SetGoalState", "int,int,int", {4, 2, 0}, 2, 4},
        {"enable 2 announced", "EnableGoal", "int,int,int", {2, 1, 1}, 3, 2},
        {"state of 4 announced", "SetGoalState", "int,int,int", {4, 1, 9}, 4, 4},
    };
    for (const Step& step : steps)
    {
        std::vector<uint32_t> words{me};
        for (const int32_t argument : step.arguments)
            words.push_back(Word(argument));
        Call(step.name, step.parameters, words);
        EXPECT_EQ(ui.announced, step.announced) << step.what;
        EXPECT_EQ(player->GetCurrentGoal(), step.current) << step.what;
    }
    EXPECT_EQ(state(1), 0);
    EXPECT_EQ(state(2), 1);
    EXPECT_EQ(state(4), 1);
    EXPECT_EQ(enabled(2), 1);
    EXPECT_EQ(count(), 2);
    // Enabling 5 stores 5, which counts once.
    Call("EnableGoal", "int,int", {me, 6, 5});
    EXPECT_EQ(enabled(6), 5);
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(g_playerTextReports.empty());
}

TEST_F(PlayerTexts, GoalsChangeQuietlyInTheFirstTicksAndOnSidesNotPlayedHere)
{
    const uint32_t me = Of(player);
    CGame::GetWorld(0)->m_tickCount = 19;
    Call("EnableGoal", "int,int", {me, 0, 1});
    Call("SetGoalState", "int,int", {me, 0, 1});
    EXPECT_EQ(ui.announced, 0);
    EXPECT_EQ(Call("IsGoalEnabled", "int", {me, 0}), 1u);
    CGame::GetWorld(0)->m_tickCount = 20;
    Call("SetGoalState", "int,int", {me, 0, 2});
    EXPECT_EQ(ui.announced, 1);

    // The computer side keeps its goals without a word to this machine.
    const uint32_t rival = Of(computer->GetPlayer(0));
    ui.Clear();
    Call("RegisterGoal", "int,string,int", {rival, 0, Text("translatePlain"), 9});
    Call("EnableGoal", "int,int", {rival, 0, 1});
    Call("SetGoalState", "int,int", {rival, 0, 2});
    EXPECT_EQ(Call("GetGoalState", "int", {rival, 0}), 2u);
    EXPECT_EQ(Chars(computer->GetPlayer(0)->GetGoal(0)->text), u"Hold 9 the bridge");
    EXPECT_EQ(ui.announced, 1);
    EXPECT_TRUE(ui.GoalChanges().empty());
}

// Goal numbers below 0 or above 1,023 reach no goal: writers change nothing, readers answer 0, and neither grows
// the table.
TEST_F(PlayerTexts, GoalNumbersOutOfReachChangeNothingAndAllocateNothing)
{
    const uint32_t me = Of(player);
    const uint32_t key = Text("translatePlain");
    Call("RegisterGoal", "int,string", {me, 1, key});
    Call("EnableGoal", "int,int", {me, 1, 1});
    Call("SetGoalState", "int,int", {me, 1, 2});
    const int32_t announced = ui.announced;
    for (const int32_t goal : {-1, 1024, 2000000000, INT_MIN})
    {
        const uint32_t g = Word(goal);
        Call("RegisterGoal", "int,string", {me, g, key});
        Call("RegisterGoal", "int,string,int", {me, g, key, 1});
        Call("RegisterGoal", "int,string,string,string,string,string,string", {me, g, key, 0, 0, 0, 0, 0, 0});
        Call("EnableGoal", "int,int", {me, g, 1});
        Call("EnableGoal", "int,int,int", {me, g, 1, 1});
        Call("SetGoalState", "int,int", {me, g, 1});
        Call("SetGoalState", "int,int,int", {me, g, 1, 1});
        EXPECT_EQ(Call("GetGoalState", "int", {me, g}), 0u) << goal;
        EXPECT_EQ(Call("IsGoalEnabled", "int", {me, g}), 0u) << goal;
        EXPECT_EQ(player->GetGoalsCount(), 2) << goal;
        EXPECT_EQ(player->GetCurrentGoal(), 1) << goal;
    }
    EXPECT_EQ(Call("GetNumberOfEnabledGoals", "", {me}), 1u);
    EXPECT_EQ(ui.announced, announced);
    EXPECT_TRUE(g_playerTextReports.empty());
    // The last goal in reach is taken.
    Call("RegisterGoal", "int,string,int", {me, 1023, key, 7});
    EXPECT_EQ(player->GetGoalsCount(), 1024);
    EXPECT_EQ(Chars(player->GetGoal(1023)->text), u"Hold 7 the bridge");
}

// ---- Console commands -----------------------------------------------------------------------------------------

TEST_F(PlayerTexts, DesignersAddGoalsAndSetTheirStatesFromTheConsole)
{
    CConsole console;
    std::vector<std::u16string> printed;
    console.SetOutput([&printed](const char16_t* text) { printed.emplace_back(text); });
    CConsole::SetInstance(&console);
    RegisterScriptConsoleCommands();
    for (const char* name : {ConsoleNames::GoalsAdd, ConsoleNames::GoalsSetState})
    {
        const int32_t entry = console.FindEntry(name);
        ASSERT_GE(entry, 0) << name;
        EXPECT_FALSE(console.GetEntry(entry).IsAllowedInScripts()) << name;
    }

    Call("RegisterGoal", "int,string", {Of(player), 1, Text("translatePlain")});
    const int32_t announced = ui.announced;
    console.ExecuteLine("Goals.Add First line\\nSecond line", 0, 0);
    ASSERT_EQ(player->GetGoalsCount(), 3);
    EXPECT_EQ(Chars(player->GetGoal(2)->text), u"First line\nSecond line");
    EXPECT_NE(player->IsGoalEnabled(2), 0);
    EXPECT_EQ(player->GetCurrentGoal(), 2);
    EXPECT_EQ(ui.announced, announced + 1);
    // A level script's line is refused.
    console.ExecuteLine("Goals.Add from a script", 0, 0, true);
    EXPECT_EQ(player->GetGoalsCount(), 3);

    struct Case
    {
        const char* arguments;
        int32_t answer;
        int32_t goal;
        int32_t state; // the goal's state afterwards
    };
    const Case cases[] = {
        {"2 1", 1, 2, 1},  {"  2   2 trailing words", 1, 2, 2},
        {"2 7", 1, 2, 2}, // handed over, but states beyond 0..2 are ignored
        {"2", 0, 2, 2},   // one number does nothing
        {"", 0, 2, 2},    // neither does none
        {"x 1", 0, 2, 2}, // nor a word
        {"1 -0", 1, 1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SetGoalStateCommand(c.arguments), c.answer) << c.arguments;
        EXPECT_EQ(player->GetGoalState(c.goal), c.state) << c.arguments;
    }
    // One number does nothing, not even grow the table to the goal it names.
    console.ExecuteLine("Goals.SetState 4", 0, 0);
    EXPECT_EQ(player->GetGoalsCount(), 3);

    // A full table takes no more, and says so.
    player->RegisterGoal(CPlayer::MaxGoalNumber, CWStr(u"last"));
    printed.clear();
    EXPECT_EQ(AddGoalCommand("one too many"), 0);
    EXPECT_EQ(player->GetGoalsCount(), CPlayer::MaxGoalNumber + 1);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_NE(printed[0].find(u"Goals.Add"), std::u16string::npos);

    // A controller without a player: adding does nothing, setting a state is a script report.
    controller->SetPlayer(nullptr, -1);
    EXPECT_EQ(AddGoalCommand("nobody"), 0);
    EXPECT_EQ(SetGoalStateCommand("3 1"), 0);
    EXPECT_EQ(g_playerTextReports, std::vector<std::string>{"\nError in script -> (00000000)->SetGoalState(3,1)"});
    CConsole::SetInstance(nullptr);
}

} // namespace
} // namespace playertextstest
