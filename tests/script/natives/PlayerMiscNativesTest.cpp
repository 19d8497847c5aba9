// The player natives for spying, statistics, air strikes, the human player's groups and selection, the role-playing
// character's level list and equipment drops: what they change, what they leave alone for a side played elsewhere,
// and their reports.
#include "app/state/CGame.h"
#include "core/GameRandom.h"
#include "objects/CParamDatabase.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptReports.h"
#include "tests/state/GameFixture.h"
#include "tests/support/GuestNativeCalls.h"
#include "tools/partext/ParText.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace playermiscnativestest
{
namespace
{

// Runs further ScriptPlayer natives against real game players and checks the lists, bombs, groups,
// selection and character records they change. The fixture creates four sides, of which only side
// 0 has a local controller, and tests repeat calls for side 1 to see that nothing happens there.
// Units are counted objects shared between the fixture, a side's unit list, the groups and the
// selection, so teardown empties those holders before it releases the fixture's own references.
// Reports arrive in this list through a sink, and the constructor clears it for each test.
std::vector<std::string> g_miscReports;

void CollectMiscReport(const char* text)
{
    g_miscReports.emplace_back(text);
}

// A unit of a side standing in a cell, linked and placed, as the game's lists hold it.
class MiscUnit : public CMoveable
{
public:
    MiscUnit(CPlayer* owner, int32_t x, int32_t y, int32_t level)
    {
        // The flags are set directly, because the unit does not go through the game's own placing.
        m_flags |= FlagLinked | FlagActive | FlagPlaced;
        SetPlayer(owner);
        // Positions have 256 steps to a cell, and adding 128 puts the unit in the middle: x = 5
        // gives 1408. The level goes into the bits from 13 up, so level 1 is 8192.
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                     static_cast<uint16_t>(level << 13));
    }
    // Only the flag is stored, so selecting a unit here has no effect beyond what IsSelected
    // answers. The second argument is ignored.
    void SetSelected(int32_t selected, int32_t) override { m_selected = selected; }
    int32_t IsSelected() override { return m_selected; }
    // Used to show that SelectUnit leaves the selection alone when such a unit is named.
    void MarkUnavailable() { m_flags |= Flag3; }
    int32_t m_selected = 0;
};

// A bomb type and an update line; the bombs are never stepped here, so no missile is made.
constexpr const char* kMiscTypes = R"(
category type 7
record "Bomb" size 59 @0 0x10411 @33 3
category type 5
record "Barn" size 92 @0 0x10111
)";

// World 0 (64 x 64 cells, border 4) past its first ticks; side 0 played here with its controller, side 1 a
// computer side allied with nobody, side 2 allied with side 0, side 3 watched.
class PlayerMisc : public GameFixture
{
protected:
    PlayerMisc()
    {
        RegisterScriptClasses();
        BindScriptNatives();
        AddWorlds(1);
        // A border of 4 makes cell 2 a refused target for the strikes, while cell 30 lies well
        // inside.
        CGame::GetWorld(0)->m_nBorder = 4;
        LoadParTextIntoDatabase(kMiscTypes);
        // Each side takes its own number as its place, and only side 0 gets the values of a player
        // played here.
        for (int32_t number = 0; number < 4; ++number)
            sides.push_back(CreateGamePlayer(number, number, 0, number == 0 ? 1 : 2, number == 0 ? 1 : 0, 0, nullptr));
        controller = CreateLocalController(sides[0], 0);
        g_miscReports.clear();
        SetScriptReportSink(&CollectMiscReport);
        // A fixed seed makes each test start from the same random sequence, whatever ran before
        // it.
        SeedGameRandom(77);
    }
    ~PlayerMisc() override
    {
        SetScriptReportSink(nullptr);
        // Selection, groups and unit lists all refer to the units, so they are emptied before the
        // fixture lets go of its own references below.
        for (int32_t w = 0; w < CLocalPlayer::Worlds; ++w)
            controller->ClearSelection(w);
        for (int32_t g = 0; g < controller->m_aGroups.GetSize(); ++g)
            controller->m_aGroups[g].objects.SetSize(0, -1, 1);
        for (CGamePlayer* side : sides)
        {
            // A side may have no player in world 0, in which case there are no lists to clear.
            if (CPlayer* player = side->GetPlayer(0))
                player->ClearObjectLists();
        }
        // This gives back the reference each unit was created with. It comes last, when the game's
        // holders no longer name the unit.
        for (MiscUnit* unit : units)
            unit->Release();
        // The parameter database is a singleton, so types left in it would be seen by later tests.
        CParamDatabase::Instance().Empty();
    }

    CPlayer* Player(int32_t number) const { return sides[static_cast<size_t>(number)]->GetPlayer(0); }
    static uint32_t Of(CScriptHandleTarget* target)
    {
        // Null becomes word 0, the form in which the natives receive a null object.
        return target != nullptr ? CScriptHandles::Global().HandleOf(target) : 0;
    }
    static uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }
    // A handle as the reports print it.
    static std::string Hex(uint32_t handle)
    {
        // Eight digits and the terminating zero fill the buffer exactly.
        char word[9];
        std::snprintf(word, sizeof(word), "%08X", handle);
        return word;
    }
    // The text lives in the fixture's guest memory, so the address is good for the whole test.
    uint32_t Text(const std::string& text) { return testsupport::GuestText(memory, text); }

    uint32_t Call(const char* name, const char* parameters, std::vector<uint32_t> words)
    {
        return testsupport::CallNamedNative(memory, "ScriptPlayer", name, parameters, std::move(words));
    }

    // A unit of a side in its unit list.
    MiscUnit* Unit(int32_t number, int32_t x, int32_t y, int32_t level = 0)
    {
        auto* unit = new MiscUnit(Player(number), x, y, level);
        // The vector keeps the reference from new, and AddRef below makes a second one for the
        // side's list; the two are given up separately at teardown.
        units.push_back(unit);
        // Bound as a reference to the player's own pointer, so a list created here is stored in
        // the player. Units are added in call order, which is the order the group tests expect.
        CPlayerUnitList*& list = *Player(number)->GetUnits();
        if (list == nullptr)
            list = new CPlayerUnitList;
        unit->AddRef();
        list->Add(unit);
        return unit;
    }
    std::vector<CGeneric*> Group(int32_t number) const
    {
        std::vector<CGeneric*> members;
        // Groups are numbered from 1 but stored from index 0. The array may be shorter than the
        // number asked for, and such a group counts as empty. The number must be at least 1.
        if (number - 1 < controller->m_aGroups.GetSize())
        {
            const CSelectionList& list = controller->m_aGroups[number - 1].objects;
            for (int32_t i = 0; i < list.GetSize(); ++i)
                members.push_back(list[i]);
        }
        return members;
    }
    // World 0, the only one the fixture adds.
    std::vector<CGeneric*> Selection() const { return controller->GetSelection(0); }

    int32_t Bomb(int32_t number, int32_t x, int32_t y, int32_t count, int32_t radius, int32_t delay)
    {
        // The answer is 1 when the strike was scheduled and 0 when it was refused. The type name
        // is always Bomb here; tests of other names call the native directly.
        return static_cast<int32_t>(Call(
            "MakeBombingAttack", "int,int,string,int,int,int,int",
            {Of(Player(number)), Word(x), Word(y), Text("Bomb"), Word(count), Word(radius), Word(delay), Word(-1)}));
    }

    CGuestMemory memory{0x02000000};
    std::vector<CGamePlayer*> sides;
    CLocalPlayer* controller = nullptr;
    std::vector<MiscUnit*> units;
};

} // namespace

TEST_F(PlayerMisc, AnAllianceSpiesTogetherUntilItsTimerRunsOutOrEitherStopsIt)
{
    // Alliances are masks with one bit per side and are set on both sides here: bit 2 for side 0
    // and bit 0 for side 2.
    sides[0]->MakeAlly(1u << 2);
    sides[2]->MakeAlly(1u << 0);
    const uint32_t first = Of(Player(0));
    const uint32_t second = Of(Player(2));
    const auto spying = [&](uint32_t who)
    {
        return Call("KC_IsSpyingPlayer", "int", {who, 3});
    };

    // Side 0 starts to watch side 3 for 100 ticks. Its ally side 2 then sees side 3 as well, while
    // side 1, allied with nobody, does not.
    Call("KC_SpyPlayer", "int,int,int", {first, 3, 1, 100});
    EXPECT_NE(spying(first), 0u);
    EXPECT_NE(spying(second), 0u);
    EXPECT_EQ(Call("KC_IsSpyingPlayer", "ScriptPlayer", {Of(Player(1)), Of(Player(3))}), 0u);
    // The time runs with the ticks of the watched side, not of the watchers. After 99 steps one
    // tick is left, and the hundredth ends it for both allies.
    for (int32_t tick = 0; tick < 99; ++tick)
        sides[3]->TickStep(0);
    EXPECT_NE(spying(second), 0u) << "one tick left";
    sides[3]->TickStep(0);
    EXPECT_EQ(spying(first), 0u);
    EXPECT_EQ(spying(second), 0u);

    // Without a timer until either of the alliance ends it.
    Call("KC_SpyPlayer", "ScriptPlayer,int,int", {first, Of(Player(3)), 1, 0});
    // A time of 0 means no limit, so 200 ticks, twice the time used above, change nothing.
    for (int32_t tick = 0; tick < 200; ++tick)
        sides[3]->TickStep(0);
    EXPECT_NE(spying(first), 0u);
    // Side 2 ends what side 0 began, and it ends for both.
    Call("KC_SpyPlayer", "int,int,int", {second, 3, 0, 0});
    EXPECT_EQ(spying(first), 0u);
    EXPECT_EQ(spying(second), 0u);
    EXPECT_TRUE(g_miscReports.empty());
}

TEST_F(PlayerMisc, StatisticsAnswerTheirValueAndZeroOutsideTheirTables)
{
    CPlayerStatistics& record = Player(0)->m_statistics;
    // The fraction is there to show that the answer is cut to 250 and not rounded to 251.
    record.m_moneyEarned = 250.75f;
    record.m_unitsCreated = 12;
    record.m_unitsDestroyed[15] = 4;
    record.m_unitsByLevel[12] = 6;
    // No case expects 9, so an index of -1 moved up to 0, or type -19 taken as 19, would be
    // noticed.
    record.m_unitsByLevel[0] = 9;
    struct Case
    {
        int32_t type;
        // The marker lies outside the indexes tested through the indexed form, where -1 is itself
        // a case.
        int32_t index; // -2: the form without an index
        uint32_t value;
    } const cases[] = {
        {0, -2, 250},
        {10, -2, 12},
        {17, -2, 0},
        {-1, -2, 0},
        {23, -2, 0},
        {18, 15, 4},
        {19, 12, 6},
        {17, 16, 0},
        {19, 13, 0},
        {19, -1, 0},
        {-19, 0, 0},
        {10, 0, 0},
        {INT32_MIN, INT32_MIN, 0},
    };
    const uint32_t handle = Of(Player(0));
    for (const Case& c : cases)
    {
        // The marker picks the overload with one argument; any other index goes through the one
        // with two.
        const uint32_t value = c.index == -2
                                   ? Call("KC_GetStatisticValue", "int", {handle, Word(c.type)})
                                   : Call("KC_GetStatisticValue", "int,int", {handle, Word(c.type), Word(c.index)});
        EXPECT_EQ(value, c.value) << c.type << "," << c.index;
    }
    EXPECT_TRUE(g_miscReports.empty());
}

TEST_F(PlayerMisc, StrikesScheduleTheirBombsAlikeInTwoRunsAndRefuseCountsOutOfBounds)
{
    CPlayer* player = Player(1);
    // Two runs from one seed drop on the same cells after the same delays; delay 0 lets all fall on the next step.
    std::vector<std::pair<int32_t, int32_t>> runs[2];
    for (auto& run : runs)
    {
        // The seed and the waiting bombs are both reset, so each run starts from the same random
        // sequence and an empty list.
        SeedGameRandom(4242);
        player->m_aBombs.SetSize(0, -1, 1);
        ASSERT_EQ(Bomb(1, 30, 30, 12, 3, 0), 1);
        ASSERT_EQ(player->m_aBombs.GetSize(), 12);
        for (int32_t i = 0; i < player->m_aBombs.GetSize(); ++i)
        {
            EXPECT_EQ(player->m_aBombs[i].delay, 0);
            run.emplace_back(player->m_aBombs[i].position.GetCellX(), player->m_aBombs[i].position.GetCellY());
        }
    }
    // The comparison is of cells in order, so the bombs must come out in the same sequence and not
    // just cover the same cells.
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_GT(std::count(runs[0].begin(), runs[0].end(), runs[0][0]), 0);

    // Refused strikes answer 0 and add nothing: no bombs, too many in one strike or waiting, bad values, the border.
    player->m_aBombs.SetSize(0, -1, 1);
    // Each case spoils one value of a strike that would otherwise be accepted. 1,025 is one more
    // than the 1,024 accepted below, and x = 2 lies inside the border of 4.
    struct Case
    {
        const char* what;
        int32_t x;
        int32_t count;
        int32_t radius;
        int32_t delay;
    } const refused[] = {
        {"count 0", 30, 0, 2, 0},           {"count -5", 30, -5, 2, 0},       {"1,025 bombs", 30, 1025, 2, 0},
        {"negative radius", 30, 3, -1, 0},  {"negative delay", 30, 3, 2, -1}, {"in the border", 2, 3, 2, 0},
        {"outside the map", 9999, 3, 2, 0},
    };
    for (const Case& c : refused)
        EXPECT_EQ(Bomb(1, c.x, 30, c.count, c.radius, c.delay), 0) << c.what;
    EXPECT_EQ(player->m_aBombs.GetSize(), 0);
    // Four strikes of 1,024 bombs are accepted and fill the list to 4,096, so even a single
    // further bomb is refused.
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_EQ(Bomb(1, 30, 30, 1024, 2, 50), 1) << i;
    EXPECT_EQ(Bomb(1, 30, 30, 1, 2, 50), 0) << "4,096 waiting";
    EXPECT_EQ(player->m_aBombs.GetSize(), 4096);

    // Unknown or null type names answer 0 without a report; an unknown carrier lets the bombs fall as without one.
    player->m_aBombs.SetSize(0, -1, 1);
    const uint32_t handle = Of(player);
    EXPECT_EQ(Call("MakeBombingAttack", "int,int,string,int,int,int,int",
                   {handle, 30, 30, Text("Nothing"), 3, 1, 0, Word(-1)}),
              0u);
    EXPECT_EQ(Call("MakeBombingAttack", "int,int,string,int,int,int,int", {handle, 30, 30, 0, 3, 1, 0, Word(-1)}), 0u);
    // In this form the first name is the carrier and the second the bomb type. The type is null
    // here, so nothing falls although the first name is a known one.
    EXPECT_EQ(Call("MakeBombingAttack", "int,int,string,string,int,int,int,int",
                   {handle, 30, 30, Text("Bomb"), 0, 3, 1, 0, Word(-1)}),
              0u);
    EXPECT_EQ(player->m_aBombs.GetSize(), 0);
    // With the names the other way round the carrier is null but the type is known, and the three
    // bombs are scheduled.
    EXPECT_EQ(Call("MakeBombingAttack", "int,int,string,string,int,int,int,int",
                   {handle, 30, 30, 0, Text("Bomb"), 3, 1, 0, Word(-1)}),
              1u);
    EXPECT_EQ(player->m_aBombs.GetSize(), 3);
    EXPECT_TRUE(g_miscReports.empty());
}

TEST_F(PlayerMisc, UnitsInARectangleJoinAGroupWhicheverCornerComesFirst)
{
    // The three units lie inside or on the rim of the rectangle from (5, 5) to (10, 10), so both
    // bounds count as inside.
    MiscUnit* inside = Unit(0, 5, 5);
    MiscUnit* corner = Unit(0, 10, 10);
    MiscUnit* edge = Unit(0, 7, 10);
    Unit(0, 11, 7);                  // outside
    Unit(0, 6, 6, 1);                // another level
    MiscUnit* enemy = Unit(1, 8, 8); // another side's
    const uint32_t handle = Of(Player(0));
    // Members are expected in the order of the side's unit list, not by position.
    const std::vector<CGeneric*> expected{inside, corner, edge};
    struct Case
    {
        int32_t x1;
        int32_t y1;
        int32_t x2;
        int32_t y2;
    } const corners[] = {{5, 5, 10, 10}, {10, 10, 5, 5}, {10, 5, 5, 10}, {5, 10, 10, 5}};
    // Each order of the corners fills a group of its own: the units move there from the group before.
    int32_t group = 5;
    // The groups filled are 6 to 9. Each pass also checks that the group before is empty, which
    // shows that a unit belongs to one group at a time.
    for (const Case& c : corners)
    {
        ++group;
        Call("AddUnitsToGroup", "int,int,int,int,int,int",
             {handle, Word(c.x1), Word(c.y1), Word(c.x2), Word(c.y2), 0, Word(group)});
        EXPECT_EQ(Group(group), expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_TRUE(Group(group - 1).empty());
    }
    // The enemy stands at (8, 8) within the rectangle, so it is its side that kept it out.
    EXPECT_EQ(enemy->GetGroupNumber(), -1);
    // The units move on to group 3, which then serves as the witness: the refused calls below must
    // neither fill group 4 nor take units out of 3.
    Call("AddUnitsToGroup", "int,int,int,int,int,int", {handle, 5, 5, 10, 10, 0, 3});

    // Cells outside the world, groups outside 1..10 and a side played elsewhere add nothing.
    Call("AddUnitsToGroup", "int,int,int,int,int,int", {handle, Word(-900), Word(-900), Word(-10), Word(-10), 0, 4});
    Call("AddUnitsToGroup", "int,int,int,int,int,int", {handle, 64, 64, Word(INT32_MAX), Word(INT32_MAX), 0, 4});
    Call("AddUnitsToGroup", "int,int,int,int,int,int", {handle, 0, 0, 63, 63, 0, 11});
    Call("AddUnitsToGroup", "int,int,int,int,int,int", {Of(Player(1)), 0, 0, 63, 63, 0, 4});
    EXPECT_TRUE(Group(4).empty());
    EXPECT_EQ(Group(3), expected);
    // The whole map as one rectangle, bounds far outside it.
    Call("AddUnitsToGroup", "int,int,int,int,int,int",
         {handle, Word(INT32_MIN), Word(INT32_MIN), Word(INT32_MAX), Word(INT32_MAX), 0, 5});
    // The unit at (11, 7) is now taken too, which makes four; the one on level 1 and the enemy
    // stay out. The width of this rectangle does not fit in 32 signed bits.
    EXPECT_EQ(Group(5).size(), 4u);
    EXPECT_TRUE(g_miscReports.empty());
}

TEST_F(PlayerMisc, OneUnitJoinsAGroupOrTheSelectionOfThePlayerPlayedHere)
{
    MiscUnit* a = Unit(0, 5, 5);
    MiscUnit* b = Unit(0, 6, 5);
    MiscUnit* away = Unit(0, 7, 5);
    MiscUnit* enemy = Unit(1, 8, 5);
    const uint32_t handle = Of(Player(0));

    Call("AddUnitToGroup", "ScriptUnit,int", {handle, Of(a), 2});
    // A unit of another side is passed over without a report, and so is a call for a side not
    // played here.
    Call("AddUnitToGroup", "ScriptUnit,int", {handle, Of(enemy), 2});
    Call("AddUnitToGroup", "ScriptUnit,int", {Of(Player(1)), Of(enemy), 2}); // side 1 is not played here
    EXPECT_EQ(Group(2), std::vector<CGeneric*>{a});

    // The last argument chooses between replacing the selection, 0, and adding to it, 1.
    Call("SelectUnit", "ScriptUnit,int", {handle, Of(a), 0});
    Call("SelectUnit", "ScriptUnit,int", {handle, Of(b), 1});
    EXPECT_EQ(Selection(), (std::vector<CGeneric*>{a, b}));
    away->MarkUnavailable();
    // Called with 0, which would replace the selection, so an unchanged list shows that the unit
    // was turned down before anything was cleared.
    Call("SelectUnit", "ScriptUnit,int", {handle, Of(away), 0});
    EXPECT_EQ(Selection(), (std::vector<CGeneric*>{a, b})) << "an unavailable unit changes nothing";
    Call("SelectUnit", "ScriptUnit,int", {handle, Of(b), 0});
    EXPECT_EQ(Selection(), std::vector<CGeneric*>{b});
    Call("SelectUnit", "ScriptUnit,int", {Of(Player(1)), 0, 1});
    EXPECT_EQ(Selection(), std::vector<CGeneric*>{b}) << "side 1 is not played here";
    // A null unit for the side played here empties the selection, even with the adding argument,
    // and is no error. AddUnitToGroup below does report a null unit.
    Call("SelectUnit", "ScriptUnit,int", {handle, 0, 1});
    EXPECT_TRUE(Selection().empty());
    EXPECT_TRUE(g_miscReports.empty());

    // A null player, and a unit argument that is no unit (a player), are reported with both.
    Call("AddUnitToGroup", "ScriptUnit,int", {0, Of(a), 1});
    Call("AddUnitToGroup", "ScriptUnit,int", {handle, 0, 1});
    // The handle is a valid one but names a player, so the class of the object is what makes this
    // an error.
    Call("SelectUnit", "ScriptUnit,int", {handle, Of(Player(1)), 0});
    const std::string player = Hex(handle);
    // The reports show the unit's handle alone and leave out the group number and the adding
    // argument.
    EXPECT_EQ(g_miscReports, (std::vector<std::string>{
                                 "\nError in script -> (00000000)->AddUnitToGroup(" + Hex(Of(a)) + ")",
                                 "\nError in script -> (" + player + ")->AddUnitToGroup(00000000)",
                                 "\nError in script -> (" + player + ")->SelectUnit(" + Hex(Of(Player(1))) + ")",
                             }));
    EXPECT_EQ(Group(1).size(), 0u);
}

TEST_F(PlayerMisc, TheLevelJoinsTheCharacterOfTheSidePlayedHereOnce)
{
    // No character unit on the map: the side's own character record takes the level, if it has a hero type.
    for (CGamePlayer* side : sides)
        side->m_rpgData.m_typeId = 5;
    CW* world = CGame::GetWorld(0);
    // A world without a level name adds nothing, not even an empty entry.
    world->m_levelName = "";
    Call("AddLevelToRPGCharacter", "", {Of(Player(0))});
    EXPECT_TRUE(sides[0]->m_rpgData.m_levelNames.empty());
    world->m_levelName = "Levels\\Marsh";
    // The second call with the same name finds it already listed, so the size stays 1.
    Call("AddLevelToRPGCharacter", "", {Of(Player(0))});
    Call("AddLevelToRPGCharacter", "", {Of(Player(0))});
    Call("AddLevelToRPGCharacter", "", {Of(Player(1))}); // played elsewhere
    EXPECT_EQ(sides[0]->m_rpgData.m_levelNames.size(), 1u);
    EXPECT_EQ(sides[0]->m_rpgData.HasLevelName("Levels\\Marsh"), 1);
    EXPECT_TRUE(sides[1]->m_rpgData.m_levelNames.empty());
    sides[0]->m_rpgData.m_typeId = -1;
    // A new name is needed, since Marsh is already listed and could not show whether the call was
    // refused.
    world->m_levelName = "Levels\\Fen";
    Call("AddLevelToRPGCharacter", "", {Of(Player(0))});
    EXPECT_EQ(sides[0]->m_rpgData.HasLevelName("Levels\\Fen"), 0) << "no hero type";
    EXPECT_TRUE(g_miscReports.empty());
}

TEST_F(PlayerMisc, TheDropSwitchIsSetAndNullPlayersAreReportedInEachNativesShape)
{
    // The switch works for a side played elsewhere too. Both values are set and read, so the test
    // does not depend on the starting value.
    Call("SetDropSubObjectsOnKill", "int", {Of(Player(1)), 0});
    EXPECT_EQ(Player(1)->GetDropSubObjectsOnKill(), 0);
    Call("SetDropSubObjectsOnKill", "int", {Of(Player(1)), 1});
    EXPECT_EQ(Player(1)->GetDropSubObjectsOnKill(), 1);

    struct Case
    {
        const char* name;
        const char* parameters;
        std::vector<uint32_t> words;
        // The reports expected here have empty brackets: these natives name themselves but not
        // their arguments. AddLevelToRPGCharacter is the one that takes a null player silently.
        const char* report; // null: none
    };
    const std::vector<Case> cases = {
        {"KC_GetStatisticValue", "int", {0, 1}, "KC_GetStatisticValue()"},
        {"KC_GetStatisticValue", "int,int", {0, 17, 1}, "KC_GetStatisticValue()"},
        {"MakeBombingAttack",
         "int,int,string,int,int,int,int",
         {0, 30, 30, Text("Bomb"), 3, 1, 0, Word(-1)},
         "MakeBombingAttack()"},
        {"MakeBombingAttack",
         "int,int,string,string,int,int,int,int",
         {0, 30, 30, 0, Text("Bomb"), 3, 1, 0, Word(-1)},
         "MakeBombingAttack()"},
        {"AddUnitsToGroup", "int,int,int,int,int,int", {0, 0, 0, 9, 9, 0, 1}, "AddUnitsToGroup()"},
        {"SetDropSubObjectsOnKill", "int", {0, 0}, "SetDropSubObjectsOnKill()"},
        {"AddLevelToRPGCharacter", "", {0}, nullptr},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so a report is compared with its own call only.
        g_miscReports.clear();
        // Each native must answer 0 for a null player, the silent one included.
        EXPECT_EQ(Call(c.name, c.parameters, c.words), 0u) << c.name;
        const std::vector<std::string> expected =
            c.report != nullptr ? std::vector<std::string>{std::string("\nError in script -> (00000000)->") + c.report}
                                : std::vector<std::string>{};
        EXPECT_EQ(g_miscReports, expected) << c.name << "(" << c.parameters << ")";
    }
}

} // namespace playermiscnativestest
