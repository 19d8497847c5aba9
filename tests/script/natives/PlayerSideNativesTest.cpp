// The natives of a script's player that reach its side: money, relations, name and colour, research, commands and
// alerts, the values and units scripts keep for a side, and the switches of the interface.
#include "app/state/CGame.h"
#include "app/state/StatisticsWindowSettings.h"
#include "core/CWStr.h"
#include "core/Translation.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptReports.h"
#include "tests/script/natives/GameObjectNativesFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace playersidetest
{
namespace
{

// The report sink is a plain function pointer and carries no context, so the collected reports sit
// in a global. SetUp empties it for every test, and a test that counts again midway clears it
// itself.
std::vector<std::string> g_sideReports;

void CollectSideReport(const char* text)
{
    g_sideReports.emplace_back(text);
}

// One key has a text of its own; every other key names itself.
int32_t SideNameTexts(CWStr& out, const char* key)
{
    // The result tells the caller whether the key had a text: 1 with "Crimson" written, 0 with the
    // key itself copied to out. Tests can therefore use an untranslated word such as "Azure"
    // directly as a side's name.
    if (std::strcmp(key, "translateSideCrimson") == 0)
    {
        out = u"Crimson";
        return 1;
    }
    out.Assign(key);
    return 0;
}

// Research "Plough" for race 0, with the types of the unit game.
constexpr const char* kResearch = R"(
research grow 0
entry "Plough" race 0
)";

// The unit game's two human sides (0 red, 1 blue), a computer side 2 and the neutral computer side 13, natives
// called by name with guest memory for their texts, and reports collected.
class PlayerSideNatives : public gonbtest::UnitNativesGame
{
protected:
    // Order matters here: the base SetUp has to run first because it provides the red and blue
    // players used below, and the research has to be loaded before the stores are initialised for
    // race 0.
    void SetUp() override
    {
        UnitNativesGame::SetUp();
        partest::LoadText(std::string(gonbtest::kGameTypes) + kResearch);
        for (CPlayer* player : {m_red, m_blue})
            player->GetGamePlayer()->GetResearchStore().Init(player->GetGamePlayer(), 0);
        m_computer = AddPlayer(2, CGamePlayer::ControlComputer, 0);
        m_neutral = AddPlayer(13, CGamePlayer::ControlComputer, 0);
        // The hook in force is remembered before it is replaced, so that TearDown can put the same
        // one back for tests outside this fixture.
        m_previousHook = GetTranslationHook();
        SetTranslationHook(&SideNameTexts);
        g_sideReports.clear();
        SetScriptReportSink(&CollectSideReport);
        // The statistics window settings are global state, so they are reset both before and after
        // each test; otherwise a picture name set by one test would show up in the next.
        ResetStatisticsWindowSettings();
    }
    void TearDown() override
    {
        SetScriptReportSink(nullptr);
        SetTranslationHook(m_previousHook);
        ResetStatisticsWindowSettings();
        UnitNativesGame::TearDown();
    }

    // Calls a native of the player's class by name and parameter list, the player first.
    uint32_t Native(const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        // The member is looked up by class, name and exact parameter list, which keeps overloads
        // such as SetSideColor(int) and SetSideColor(int,int) apart. A misspelt list fails the
        // test here instead of calling another overload.
        CNativeTable& table = CNativeTable::Instance();
        const int32_t index = table.Find("ScriptPlayer", name, parameters);
        EXPECT_GE(index, 0) << name << "(" << parameters << ")";
        // An ASSERT cannot be used in a function that returns a value, so a failed lookup is
        // recorded by the EXPECT above and the call is skipped by hand. Index -1 must not reach
        // the table.
        if (index < 0)
            return 0;
        EXPECT_NE(table.Get(index)->thunk, nullptr) << name << "(" << parameters << ")";
        // The call takes a pointer to the argument words, so the vector is passed by value and
        // lives until the call returns. The guest memory goes along because text arguments are
        // addresses within it.
        return table.Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), &m_memory, nullptr});
    }
    uint32_t Text(const std::string& text)
    {
        // One byte more than the length takes in the terminator, which the native needs to find
        // the end. Nothing frees the block here, so the address can be used for the rest of the
        // test.
        const auto size = static_cast<uint32_t>(text.size() + 1);
        const uint32_t address = m_memory.Allocate(size);
        EXPECT_TRUE(m_memory.Write(address, text.c_str(), size));
        return address;
    }
    std::string WideAt(uint32_t address) const
    {
        const std::optional<CWStr> text = m_memory.ReadWide(address);
        return text.has_value() ? std::string(text->ToStr().c_str()) : std::string("<none>");
    }
    static uint32_t Of(CPlayer* player) { return CScriptHandles::Global().HandleOf(player); }
    // Arguments and results travel as unsigned 32-bit words, so a negative number keeps its bits:
    // -1 becomes 0xFFFFFFFF and -7 becomes 0xFFFFFFF9.
    static uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }

    CGuestMemory m_memory{0x02000000};
    CPlayer* m_computer = nullptr;
    CPlayer* m_neutral = nullptr;
    TranslationHook m_previousHook = nullptr;
};

TEST_F(PlayerSideNatives, MoneyIsCappedAtItsMaximumAndCountedWholeInTheStatistics)
{
    // Statistics value 0 is the money earned, value 1 the pending money moved in, value 2 the money given otherwise.
    struct Case
    {
        const char* native;
        int32_t argument;
        float money, maximum, pending;
        float moneyAfter, maximumAfter, pendingAfter;
        float earned, accrued, given;
    };
    // The statistics take the full argument even where the balance is capped: 150 + 500 stops at
    // 200, yet 500 is earned. SetMoney counts its argument and not the difference, so going from
    // 150 to -50 counts -50. Nothing stops the balance at zero. For SetMaxMoney the room is the
    // new maximum less the money: 170 - 150 leaves 20, so 20 of the 30 pending move in and 10
    // wait. Money cut by a lower maximum is not counted as a loss.
    const Case cases[] = {
        {"AddMoney", 500, 150, 200, 0, 200, 200, 0, 500, 0, 500},
        {"AddMoney", -300, 150, 200, 0, -150, 200, 0, -300, 0, -300},
        {"SetMoney", -50, 150, 200, 0, -50, 200, 0, -50, 0, -50},
        {"SetMoney", 500, 150, 200, 0, 200, 200, 0, 500, 0, 500},
        // Nothing of the pending money fits under a lowered maximum; a raised one takes all or part of it.
        {"SetMaxMoney", 100, 150, 200, 30, 100, 100, 30, 0, 0, 0},
        {"SetMaxMoney", 300, 150, 200, 30, 180, 300, 0, 30, 30, 0},
        {"SetMaxMoney", 170, 150, 200, 30, 170, 170, 10, 20, 20, 0},
    };
    for (const Case& c : cases)
    {
        // All three amounts and the statistics are written afresh for each row, so no row depends
        // on the one before it and the rows can be reordered.
        m_red->m_money = c.money;
        m_red->m_moneyMaximum = c.maximum;
        m_red->m_pendingMoney = c.pending;
        m_red->m_statistics = CPlayerStatistics();
        Native(c.native, "int", {Of(m_red), Word(c.argument)});
        const std::string label = std::string(c.native) + " " + std::to_string(c.argument);
        EXPECT_FLOAT_EQ(m_red->m_money, c.moneyAfter) << label;
        EXPECT_FLOAT_EQ(m_red->m_moneyMaximum, c.maximumAfter) << label;
        EXPECT_FLOAT_EQ(m_red->m_pendingMoney, c.pendingAfter) << label;
        EXPECT_FLOAT_EQ(m_red->m_statistics.m_moneyEarned, c.earned) << label;
        EXPECT_FLOAT_EQ(m_red->m_statistics.m_moneyAccrued, c.accrued) << label;
        EXPECT_FLOAT_EQ(m_red->m_statistics.m_moneyEarnedOtherwise, c.given) << label;
    }

    // Both getters truncate toward zero.
    struct Whole
    {
        float money;
        float maximum;
        int32_t wholeMoney;
        int32_t wholeMaximum;
    };
    // The negative rows tell truncation from rounding down: -7.9 must give -7, where a floor would
    // give -8, and -0.5 must give 0.
    for (const Whole w : {Whole{99.9f, 200.7f, 99, 200}, Whole{-0.5f, 0.4f, 0, 0}, Whole{-7.9f, -1.5f, -7, -1}})
    {
        m_red->m_money = w.money;
        m_red->m_moneyMaximum = w.maximum;
        EXPECT_EQ(Native("GetMoney", "", {Of(m_red)}), Word(w.wholeMoney)) << w.money;
        EXPECT_EQ(Native("GetMaxMoney", "", {Of(m_red)}), Word(w.wholeMaximum)) << w.maximum;
    }
    EXPECT_TRUE(g_sideReports.empty());
}

TEST_F(PlayerSideNatives, RelationsChangeAtOnceAndAreReadAsZeroExtendedMasks)
{
    const uint32_t red = Of(m_red);
    const uint32_t blue = Of(m_blue);
    const uint32_t computer = Of(m_computer);
    const uint32_t neutral = Of(m_neutral);
    // A side is its own ally and never its own enemy; side 13 is neutral to all and all to it.
    EXPECT_NE(Native("IsAlly", "ScriptPlayer", {red, red}), 0u);
    EXPECT_EQ(Native("IsEnemy", "ScriptPlayer", {red, red}), 0u);
    struct Masks
    {
        uint32_t player;
        uint32_t iff, allies, alliance, neutral, enemy;
        int32_t number;
    };
    // Side n owns bit n, so side 13 is 0x2000. Its neutral mask 0xDFFF is all sixteen bits but its
    // own. Red's enemies are 0xFFFF less its own bit 0 and neutral bit 13, which is 0xDFFE. These
    // masks have bit 15 set, so a sign-extended result would read 0xFFFFDFFF and fail.
    for (const Masks m : {Masks{neutral, 0x2000, 0, 0x2000, 0xDFFF, 0, 13}, Masks{red, 0x1, 0, 0x1, 0x2000, 0xDFFE, 0}})
    {
        EXPECT_EQ(Native("GetIFF", "", {m.player}), m.iff);
        EXPECT_EQ(Native("GetAllyIFF", "", {m.player}), m.allies);
        EXPECT_EQ(Native("GetAllianceIFF", "", {m.player}), m.alliance);
        EXPECT_EQ(Native("GetNeutralIFF", "", {m.player}), m.neutral);
        EXPECT_EQ(Native("GetEnemyIFF", "", {m.player}), m.enemy);
        EXPECT_EQ(Native("GetNumber", "", {m.player}), Word(m.number));
    }
    // The questions answer with the other side's bit and not with 1: blue is side 1, hence 0x2,
    // and the neutral side 13 gives 0x2000. Callers may only test the answer for non-zero.
    EXPECT_EQ(Native("IsEnemy", "ScriptPlayer", {red, blue}), 0x2u);
    EXPECT_EQ(Native("IsNeutral", "ScriptPlayer", {red, neutral}), 0x2000u);

    // Declared neutral: only the declaring side's view changes between sides that were not allied.
    Native("SetNeutral", "ScriptPlayer", {red, blue});
    EXPECT_EQ(Native("IsNeutral", "ScriptPlayer", {red, blue}), 0x2u);
    // Blue still sees red, bit 0, as an enemy, which shows that red's declaration did not touch
    // blue's view.
    EXPECT_EQ(Native("IsEnemy", "ScriptPlayer", {blue, red}), 0x1u);
    // Between human sides an alliance is an offer the other must answer.
    Native("SetAlly", "ScriptPlayer", {red, blue});
    EXPECT_EQ(Native("IsAlly", "ScriptPlayer", {red, blue}), 0u);
    // Each side records the other's bit: red has made an offer to side 1 (0x2), and blue has
    // received one from side 0 (0x1). Until blue answers, neither counts as an ally.
    EXPECT_EQ(m_red->GetGamePlayer()->m_offersMade, 0x2);
    EXPECT_EQ(m_blue->GetGamePlayer()->m_offersReceived, 0x1);
    // Two computer sides ally at once, and an enemy declared between allies breaks the alliance both ways.
    Native("SetAlly", "ScriptPlayer", {computer, neutral});
    EXPECT_EQ(Native("IsAlly", "ScriptPlayer", {computer, neutral}), 0x2000u);
    EXPECT_EQ(Native("IsAlly", "ScriptPlayer", {neutral, computer}), 0x4u);
    EXPECT_EQ(Native("GetAllyIFF", "", {computer}), 0x2000u);
    // The alliance mask is the allies plus the side itself: 0x2000 for side 13 and 0x4 for side 2
    // make 0x2004, while the ally mask above leaves the own bit out.
    EXPECT_EQ(Native("GetAllianceIFF", "", {computer}), 0x2004u);
    Native("SetEnemy", "ScriptPlayer", {neutral, computer});
    EXPECT_EQ(Native("IsEnemy", "ScriptPlayer", {neutral, computer}), 0x4u);
    EXPECT_EQ(Native("IsEnemy", "ScriptPlayer", {computer, neutral}), 0x2000u);
    EXPECT_EQ(Native("IsAlly", "ScriptPlayer", {computer, neutral}), 0u);
    EXPECT_TRUE(g_sideReports.empty());

    // Either player missing: a report with the other printed, and no change.
    Native("SetEnemy", "ScriptPlayer", {red, 0});
    Native("SetAlly", "ScriptPlayer", {0, blue});
    EXPECT_EQ(Native("IsAlly", "ScriptPlayer", {red, 0}), 0u);
    EXPECT_EQ(Native("IsEnemy", "ScriptPlayer", {0, red}), 0u);
    // Four calls had a missing player but only two reports are expected: the setters report, while
    // IsAlly and IsEnemy answer 0 in silence.
    ASSERT_EQ(g_sideReports.size(), 2u);
    char expected[80];
    // Handle values are not fixed, so the expected text is built from the handle at run time. It
    // is printed as eight upper-case hexadecimal digits.
    std::snprintf(expected, sizeof(expected), "\nError in script -> (%08X)->SetEnemy(00000000)", red);
    EXPECT_EQ(g_sideReports[0], expected);
    std::snprintf(expected, sizeof(expected), "\nError in script -> (00000000)->SetAlly(%08X)", blue);
    EXPECT_EQ(g_sideReports[1], expected);
}

TEST_F(PlayerSideNatives, NameRaceAndColourOfTheSide)
{
    const uint32_t red = Of(m_red);
    // The argument is a text key and not the name itself: it goes through the translation hook, so
    // the name read back is "Crimson".
    Native("SetName", "string", {red, Text("translateSideCrimson")});
    const uint32_t name = Native("GetName", "", {red});
    ASSERT_NE(name, 0u);
    EXPECT_EQ(WideAt(name), "Crimson");
    // The same copy while the name stays; a new name is a new copy, and the old address reads without faulting.
    EXPECT_EQ(Native("GetName", "", {red}), name);
    Native("SetName", "string", {red, Text("Scarlet and long enough to need another block")});
    const uint32_t renamed = Native("GetName", "", {red});
    EXPECT_EQ(WideAt(renamed), "Scarlet and long enough to need another block");
    // Only readability is checked for the old address, not its content, because a script may still
    // hold it after the side is renamed.
    EXPECT_NE(WideAt(name), "<none>");
    // Blue's name is a copy of its own.
    Native("SetName", "string", {Of(m_blue), Text("Azure")});
    EXPECT_EQ(WideAt(Native("GetName", "", {Of(m_blue)})), "Azure");
    EXPECT_EQ(WideAt(renamed), "Scarlet and long enough to need another block");

    m_red->GetGamePlayer()->m_race = 3;
    EXPECT_EQ(Native("GetRace", "", {red}), 3u);
    EXPECT_EQ(Native("GetSideColor", "", {red}), 0u);
    // A colour outside 0..15 changes nothing; a stored one enters the table of colours in use unless refresh is 0.
    Native("SetSideColor", "int", {red, 16});
    Native("SetSideColor", "int", {red, Word(-1)});
    EXPECT_EQ(Native("GetSideColor", "", {red}), 0u);
    EXPECT_EQ(IsColourInUse(9), 0);
    // The last argument 0 stores colour 9 for the side but leaves the table of used colours alone.
    // The one-argument form below enters its colour, so 11 is in use afterwards and 9 is not.
    Native("SetSideColor", "int,int", {red, 9, 0});
    EXPECT_EQ(Native("GetSideColor", "", {red}), 9u);
    EXPECT_EQ(IsColourInUse(9), 0);
    Native("SetSideColor", "int", {red, 11});
    EXPECT_EQ(Native("GetSideColor", "", {red}), 11u);
    EXPECT_EQ(IsColourInUse(11), 1);
    EXPECT_EQ(IsColourInUse(0), 0);

    EXPECT_EQ(Native("IsHumanPlayer", "", {red}), 1u);
    EXPECT_EQ(Native("IsComputerPlayer", "", {red}), 0u);
    EXPECT_EQ(Native("IsHumanPlayer", "", {Of(m_computer)}), 0u);
    EXPECT_EQ(Native("IsComputerPlayer", "", {Of(m_computer)}), 1u);
    EXPECT_TRUE(g_sideReports.empty());

    // A missing player or key is reported; a player without a side has no name.
    CPlayer sideless;
    Native("SetName", "string", {red, 0});
    Native("SetName", "string", {0, Text("translateSideCrimson")});
    EXPECT_EQ(Native("GetName", "", {0}), 0u);
    // This player exists but has no side behind it, so GetName answers 0 without a report. That
    // differs from handle 0 in the call before, which does report.
    EXPECT_EQ(Native("GetName", "", {Of(&sideless)}), 0u);
    Native("SetName", "string", {Of(&sideless), Text("Nobody")});
    EXPECT_EQ(WideAt(Native("GetName", "", {red})), "Scarlet and long enough to need another block");
    // The three reports are the null key on red, the missing player in SetName and the missing
    // player in GetName. Neither call on the sideless player adds one.
    ASSERT_EQ(g_sideReports.size(), 3u);
    char expected[80];
    std::snprintf(expected, sizeof(expected), "\nError in script -> (%08X)->SetName('(null)')", red);
    EXPECT_EQ(g_sideReports[0], expected);
    EXPECT_EQ(g_sideReports[1], "\nError in script -> (00000000)->SetName('translateSideCrimson')");
    EXPECT_EQ(g_sideReports[2], "\nError in script -> (00000000)->GetName()");
}

TEST_F(PlayerSideNatives, ResearchIsCopiedOnlyBetweenSidesOfOneRace)
{
    const int32_t plough = FindResearchByName("Plough");
    ASSERT_GE(plough, 0);
    m_red->GetGamePlayer()->AddResearch(plough);
    EXPECT_EQ(Native("IsResearchInvented", "string", {Of(m_red), Text("Plough")}), 1u);
    EXPECT_EQ(Native("IsResearchInvented", "string", {Of(m_blue), Text("Plough")}), 0u);
    // An unknown research and a null key both count as not invented and stay silent; only a
    // missing player is reported, as the end of this test shows.
    EXPECT_EQ(Native("IsResearchInvented", "string", {Of(m_red), Text("Harrow")}), 0u);
    EXPECT_EQ(Native("IsResearchInvented", "string", {Of(m_red), 0}), 0u);

    CGamePlayer* other = m_computer->GetGamePlayer();
    // The computer side starts with race 0 like the others, so it is moved to race 1 and its store
    // initialised again for that race. Without this the copy below would be between equal races
    // and would go through.
    other->m_race = 1;
    other->GetResearchStore().Init(other, 1);
    Native("CopyResearch", "ScriptPlayer", {Of(m_computer), Of(m_red)});
    EXPECT_EQ(other->GetResearchStore().GetCompleted().GetSize(), 0);
    Native("CopyResearch", "ScriptPlayer", {Of(m_blue), Of(m_red)});
    EXPECT_EQ(Native("IsResearchInvented", "string", {Of(m_blue), Text("Plough")}), 1u);
    Native("CopyResearch", "ScriptPlayer", {Of(m_blue), 0});
    Native("CopyResearch", "ScriptPlayer", {0, Of(m_blue)});
    EXPECT_TRUE(g_sideReports.empty());
    Native("IsResearchInvented", "string", {0, Text("Plough")});
    ASSERT_EQ(g_sideReports.size(), 1u);
    EXPECT_EQ(g_sideReports[0], "\nError in script -> (00000000)->IsResearchInvented('Plough')");
}

TEST_F(PlayerSideNatives, CommandsAndAttackAlertsAreSwitchedPerPlayer)
{
    const uint32_t red = Of(m_red);
    Native("EnableCommand", "int,int", {red, 7, 0});
    // 65535 is the highest number taken as a command; 65536 is refused further down.
    Native("EnableCommand", "int,int", {red, 65535, 0});
    EXPECT_EQ(Native("IsCommandDisabled", "int", {red, 7}), 1u);
    EXPECT_EQ(Native("IsCommandEnabled", "int", {red, 7}), 0u);
    EXPECT_EQ(Native("IsCommandDisabled", "int", {red, 65535}), 1u);
    EXPECT_EQ(Native("IsCommandEnabled", "int", {Of(m_blue), 7}), 1u);
    // Any non-zero value enables: 5 takes command 7 out of the disabled set, and the question then
    // answers 1, not 5.
    Native("EnableCommand", "int,int", {red, 7, 5});
    EXPECT_EQ(Native("IsCommandEnabled", "int", {red, 7}), 1u);
    EXPECT_TRUE(g_sideReports.empty());
    // Numbers that are no command are reported and leave the set as it was.
    for (const int32_t number : {-1, 65536, INT32_MIN})
        Native("EnableCommand", "int,int", {red, Word(number), 0});
    // The one entry left is 65535, since 7 was enabled again and the three refused numbers added
    // nothing. Their reports show zeros in the player's place although red was passed.
    EXPECT_EQ(m_red->m_aDisabledCommands.GetSize(), 1);
    ASSERT_EQ(g_sideReports.size(), 3u);
    EXPECT_EQ(g_sideReports[0], "\nError in script -> (00000000)->EnableCommand(-1,0)");
    EXPECT_EQ(g_sideReports[1], "\nError in script -> (00000000)->EnableCommand(65536,0)");

    const int32_t soldier = FindRecordByName("Soldier");
    Native("AddToIgnoreNotifyAttackUnit", "string,int", {red, Text("Soldier"), 1});
    // Adding the same unit type twice keeps a single entry, so one removal is enough to bring the
    // alerts back.
    Native("AddToIgnoreNotifyAttackUnit", "string,int", {red, Text("Soldier"), 1});
    EXPECT_EQ(m_red->IsIgnoreNotifyAttackUnit(soldier), 1);
    EXPECT_EQ(m_red->m_aIgnoreNotify.GetSize(), 1);
    Native("AddToIgnoreNotifyAttackUnit", "string,int", {red, Text("Soldier"), 0});
    EXPECT_EQ(m_red->IsIgnoreNotifyAttackUnit(soldier), 0);
    g_sideReports.clear();
    // An unknown type name and a null name give different reports: the first carries "-badID"
    // after the native's name, the second prints '(null)' in the usual form. Neither changes the
    // list.
    Native("AddToIgnoreNotifyAttackUnit", "string,int", {red, Text("Dragon"), 1});
    Native("AddToIgnoreNotifyAttackUnit", "string,int", {red, 0, 1});
    EXPECT_EQ(m_red->m_aIgnoreNotify.GetSize(), 0);
    ASSERT_EQ(g_sideReports.size(), 2u);
    char expected[96];
    std::snprintf(expected, sizeof(expected),
                  "\nError in script -> (%08X)->AddToIgnoreNotifyAttackUnit-badID('Dragon',1)", red);
    EXPECT_EQ(g_sideReports[0], expected);
    std::snprintf(expected, sizeof(expected), "\nError in script -> (%08X)->AddToIgnoreNotifyAttackUnit('(null)',1)",
                  red);
    EXPECT_EQ(g_sideReports[1], expected);
}

TEST_F(PlayerSideNatives, ScriptDataGrowsWithZerosAndIsSharedByTheSidesPlayers)
{
    const uint32_t red = Of(m_red);
    // Writing index 10 into an empty table makes indexes 0 to 9 as zeros. Index -1 is dropped
    // without a report, and reading past the end, such as index 11, answers 0.
    Native("SetScriptData", "int,int", {red, 10, 77});
    Native("SetScriptData", "int,int", {red, Word(-1), 5});
    struct Read
    {
        int32_t index;
        uint32_t value;
    };
    for (const Read r : {Read{0, 0}, Read{9, 0}, Read{10, 77}, Read{11, 0}, Read{-1, 0}})
        EXPECT_EQ(Native("GetScriptData", "int", {red, Word(r.index)}), r.value) << r.index;
    // The values belong to the side, as the campaign reads them.
    EXPECT_EQ(m_red->GetGamePlayer()->GetScriptData(10), 77);
    EXPECT_EQ(Native("GetScriptData", "int", {Of(m_blue), 10}), 0u);
    EXPECT_TRUE(g_sideReports.empty());
    Native("SetScriptData", "int,int", {0, 3, 4});
    EXPECT_EQ(Native("GetScriptData", "int", {0, 3}), 0u);
    ASSERT_EQ(g_sideReports.size(), 2u);
    EXPECT_EQ(g_sideReports[0], "\nError in script -> (00000000)->SetScriptData(3,4)");
    EXPECT_EQ(g_sideReports[1], "\nError in script -> (00000000)->GetScriptData(3)");
}

TEST_F(PlayerSideNatives, ScriptUnitsKeepDeadUnitsOnlyWithTheKeepFlag)
{
    const uint32_t red = Of(m_red);
    CMoveable* living = PlaceUnit("Soldier", m_red, 10, 10, false);
    CMoveable* dead = PlaceUnit("Soldier", m_red, 12, 10, false);
    CMoveable* dying = PlaceUnit("Soldier", m_blue, 14, 10, false);
    CMapObject* keep = PlaceObject("Keep", m_red, 20, 20);
    ASSERT_NE(living, nullptr);
    ASSERT_NE(dead, nullptr);
    ASSERT_NE(dying, nullptr);
    ASSERT_NE(keep, nullptr);
    // A unit counts as dead here once its active flag is gone. The call removes the flag and
    // returns the bits it took, which are kept so that the flag can be put back at the end.
    const uint32_t deadBits = dead->TakeFlagBits(CGeneric::FlagActive);
    ASSERT_NE(deadBits, 0u);

    struct Store
    {
        int32_t index;
        CGeneric* unit;
        int32_t keep; // -1: the two-argument form
        CGeneric* answered;
    };
    // Slot 1 refuses the dead unit because its keep flag is 0, while slot 2 takes the same unit
    // with keep 1. Slot 5 gets a living unit without the flag, to be killed later in the test.
    const Store stores[] = {
        {0, living, -1, living},  {1, dead, 0, nullptr},
        {2, dead, 1, dead},       {3, keep, 1, nullptr}, // a building is no unit
        {4, nullptr, 1, nullptr}, {5, dying, 0, dying},
    };
    for (const Store& s : stores)
    {
        const uint32_t unit = s.unit != nullptr ? CScriptHandles::Global().HandleOf(s.unit) : 0;
        if (s.keep < 0)
            Native("SetScriptUnit", "int,ScriptUnit", {red, Word(s.index), unit});
        else
            Native("SetScriptUnit", "int,ScriptUnit,int", {red, Word(s.index), unit, Word(s.keep)});
    }
    // The slots are read in a second pass, after all the writes, so that a store which disturbed
    // an earlier slot would be noticed.
    for (const Store& s : stores)
    {
        const uint32_t expected = s.answered != nullptr ? CScriptHandles::Global().HandleOf(s.answered) : 0;
        EXPECT_EQ(Native("GetScriptUnit", "int", {red, Word(s.index)}), expected) << s.index;
    }
    // A dead unit stored without keep flag empties the slot it replaces.
    Native("SetScriptUnit", "int,ScriptUnit", {red, 0, CScriptHandles::Global().HandleOf(dead)});
    EXPECT_EQ(Native("GetScriptUnit", "int", {red, 0}), 0u);

    // The unit of slot 5 dies: the slot lets it go at the next read and answers null.
    const int32_t references = dying->GetRefCount();
    const uint32_t dyingBits = dying->TakeFlagBits(CGeneric::FlagActive);
    EXPECT_EQ(Native("GetScriptUnit", "int", {red, 5}), 0u);
    EXPECT_EQ(dying->GetRefCount(), references - 1);
    // Making the unit active again must not bring it back: the slot gave up its reference at the
    // last read and stays empty.
    dying->SetFlagBits(dyingBits);
    EXPECT_EQ(Native("GetScriptUnit", "int", {red, 5}), 0u);

    for (const int32_t index : {-1, 6, 1000})
        EXPECT_EQ(Native("GetScriptUnit", "int", {red, Word(index)}), 0u) << index;
    EXPECT_TRUE(g_sideReports.empty());
    Native("SetScriptUnit", "int,ScriptUnit", {0, 2, CScriptHandles::Global().HandleOf(living)});
    Native("SetScriptUnit", "int,ScriptUnit,int", {0, 3, 0, 1});
    EXPECT_EQ(Native("GetScriptUnit", "int", {0, 2}), 0u);
    ASSERT_EQ(g_sideReports.size(), 3u);
    EXPECT_EQ(g_sideReports[0], "\nError in script -> (00000000)->SetScriptUnit(2)");
    EXPECT_EQ(g_sideReports[1], "\nError in script -> (00000000)->SetScriptUnit(3)");
    EXPECT_EQ(g_sideReports[2], "\nError in script -> (00000000)->GetScriptUnit(2)");

    // Slot 2 still holds the dead unit because of its keep flag, so every slot is emptied to
    // release what it refers to before the fixture is torn down.
    for (int32_t index = 0; index < 6; ++index)
        m_red->GetGamePlayer()->SetScriptUnit(index, nullptr, 0);
    dead->SetFlagBits(deadBits);
}

TEST_F(PlayerSideNatives, InterfaceSwitchesBuildRangeAndStatistics)
{
    const uint32_t red = Of(m_red);
    struct Switch
    {
        const char* setter;
        const char* getter;
    };
    for (const Switch s :
         {Switch{"EnableGiveUnits", "IsGiveUnitsEnabled"}, Switch{"EnableGiveMoney", "IsGiveMoneyEnabled"},
          Switch{"EnableStatistics", "IsEnabledStatistics"}})
    {
        EXPECT_EQ(Native(s.getter, "", {red}), 1u) << s.getter;
        Native(s.setter, "int", {red, 0});
        EXPECT_EQ(Native(s.getter, "", {red}), 0u) << s.getter;
        // The switch stores the number it is given, so 4 is read back as 4 and not reduced to 1.
        // Scripts should test for non-zero only.
        Native(s.setter, "int", {red, 4});
        EXPECT_EQ(Native(s.getter, "", {red}), 4u) << s.getter;
        // Missing players change and answer nothing.
        Native(s.setter, "int", {0, 0});
        EXPECT_EQ(Native(s.getter, "", {0}), 0u) << s.getter;
    }
    // Red still has its 4 although the setter was also called with 0 for a missing player, and
    // blue keeps its starting 1: each side has its own switches.
    EXPECT_EQ(m_red->GetGamePlayer()->m_mayGiveUnits, 4);
    EXPECT_EQ(m_blue->GetGamePlayer()->m_mayGiveMoney, 1);

    EXPECT_EQ(Native("GetBuildRange", "", {red}), 512u);
    Native("SetBuildRange", "int", {red, 40});
    // A negative range is ignored and 40 stays, whereas 0 is a valid range and is stored.
    Native("SetBuildRange", "int", {red, Word(-1)});
    EXPECT_EQ(Native("GetBuildRange", "", {red}), 40u);
    Native("SetBuildRange", "int", {red, 0});
    EXPECT_EQ(Native("GetBuildRange", "", {red}), 0u);
    // Only the statistics question reports a missing player.
    ASSERT_EQ(g_sideReports.size(), 1u);
    EXPECT_EQ(g_sideReports[0], "\nError in script -> (00000000)->IsEnabledStatistics()");
}

TEST_F(PlayerSideNatives, OnlyTheLocalSideChoosesTheStatisticsPicture)
{
    const uint32_t red = Of(m_red);
    // Red's input mark is not set yet, so it is not the side played here and the request is
    // dropped without a report.
    Native("SetStatisticBitmap", "string", {red, Text("Statistics\\Red.tga")});
    EXPECT_TRUE(GetStatisticsWindowSettings().bitmapName.IsEmpty());
    m_red->GetGamePlayer()->m_input = 1;
    Native("SetStatisticBitmap", "string", {red, Text("Statistics\\Red.tga")});
    EXPECT_STREQ(GetStatisticsWindowSettings().bitmapName.c_str(), "Statistics\\Red.tga");
    Native("SetStatisticBitmap", "string", {Of(m_blue), Text("Statistics\\Blue.tga")});
    EXPECT_STREQ(GetStatisticsWindowSettings().bitmapName.c_str(), "Statistics\\Red.tga");
    // A long name is cut at 260 characters; a null one clears the picture.
    const std::string longName = "Statistics\\" + std::string(300, 'x');
    Native("SetStatisticBitmap", "string", {red, Text(longName)});
    // The name is 11 + 300 = 311 characters long, so the prefix and the first 249 of the x's
    // remain.
    EXPECT_EQ(std::string(GetStatisticsWindowSettings().bitmapName.c_str()), longName.substr(0, 260));
    Native("SetStatisticBitmap", "string", {red, 0});
    EXPECT_TRUE(GetStatisticsWindowSettings().bitmapName.IsEmpty());
    EXPECT_TRUE(g_sideReports.empty());
    Native("SetStatisticBitmap", "string", {0, Text("Statistics\\None.tga")});
    ASSERT_EQ(g_sideReports.size(), 1u);
    EXPECT_EQ(g_sideReports[0], "\nError in script -> (00000000)->SetStatisticBitmap()");
    m_red->GetGamePlayer()->m_input = 0;
}

TEST_F(PlayerSideNatives, MissingPlayersAreReportedInTheFormOfEachNative)
{
    struct Case
    {
        const char* name;
        const char* parameters;
        std::vector<uint32_t> arguments;
        const char* report;
    };
    // A row with a null report expects silence. The others give only the part after the arrow, as
    // the loop puts the common beginning with handle 00000000 in front. Some natives print their
    // arguments and others, such as SetSideColor, only empty brackets.
    const Case cases[] = {
        {"AddMoney", "int", {0, 25}, "AddMoney(25)"},
        {"SetMoney", "int", {0, Word(-50)}, "SetMoney(-50)"},
        {"GetMoney", "", {0}, "GetMoney()"},
        {"SetMaxMoney", "int", {0, 100}, "SetMaxMoney(100)"},
        {"GetMaxMoney", "", {0}, "GetMaxMoney()"},
        {"GetIFF", "", {0}, "GetIFF()"},
        {"GetNumber", "", {0}, "GetNumber()"},
        {"GetAllyIFF", "", {0}, "GetAllyIFF()"},
        {"GetAllianceIFF", "", {0}, "GetAllianceIFF()"},
        {"GetNeutralIFF", "", {0}, "GetNeutralIFF()"},
        {"GetEnemyIFF", "", {0}, "GetEnemyIFF()"},
        {"GetRace", "", {0}, "GetRace()"},
        {"GetSideColor", "", {0}, "GetSideColor()"},
        {"SetSideColor", "int", {0, 3}, "SetSideColor()"},
        {"SetSideColor", "int,int", {0, 3, 1}, "SetSideColor()"},
        {"EnableCommand", "int,int", {0, 7, 1}, "EnableCommand(7,1)"},
        {"IsCommandEnabled", "int", {0, 7}, "IsCommandEnabled(7)"},
        {"IsCommandDisabled", "int", {0, 7}, "IsCommandDisabled(7)"},
        {"IsEnabledStatistics", "", {0}, "IsEnabledStatistics()"},
        // Silent ones.
        {"IsAlly", "ScriptPlayer", {0, 0}, nullptr},
        {"IsNeutral", "ScriptPlayer", {0, 0}, nullptr},
        {"IsHumanPlayer", "", {0}, nullptr},
        {"IsComputerPlayer", "", {0}, nullptr},
        {"CopyResearch", "ScriptPlayer", {0, 0}, nullptr},
        {"IsGiveMoneyEnabled", "", {0}, nullptr},
        {"GetBuildRange", "", {0}, nullptr},
    };
    for (const Case& c : cases)
    {
        // The reports are cleared for each row, so the count of one belongs to this call alone.
        // Setters are expected to answer 0 as well.
        g_sideReports.clear();
        EXPECT_EQ(Native(c.name, c.parameters, c.arguments), 0u) << c.name;
        if (c.report == nullptr)
        {
            EXPECT_TRUE(g_sideReports.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(g_sideReports.size(), 1u) << c.name;
        EXPECT_EQ(g_sideReports[0], std::string("\nError in script -> (00000000)->") + c.report);
    }
    // A handle of an object that is no player counts as none.
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10, false);
    ASSERT_NE(unit, nullptr);
    g_sideReports.clear();
    // The handle is valid but names a unit, so it resolves to no player, and the report prints
    // 00000000 instead of the handle that was passed.
    EXPECT_EQ(Native("GetMoney", "", {CScriptHandles::Global().HandleOf(unit)}), 0u);
    ASSERT_EQ(g_sideReports.size(), 1u);
    EXPECT_EQ(g_sideReports[0], "\nError in script -> (00000000)->GetMoney()");
}

} // namespace
} // namespace playersidetest
