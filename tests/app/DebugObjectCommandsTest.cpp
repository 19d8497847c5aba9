// The developers' console commands on players, the selection and the object under the cursor.
#include "app/DebugObjectCommands.h"

#include "app/DebugCreateCommands.h"
#include "app/DebugLevelCommands.h"
#include "core/TraceLog.h"
#include "editor/services/CEditorService.h"
#include "platform/ComputerName.h"
#include "tests/support/TempDir.h"

#include "app/DeveloperConsole.h"
#include "app/state/DebugSwitches.h"
#include "core/CConsole.h"
#include "objects/AreaOperations.h"
#include "objects/CActive.h"
#include "objects/CBuilding.h"
#include "objects/CMoveable.h"
#include "objects/CPassive.h"
#include "objects/ExperienceTable.h"
#include "objects/ObjectCreation.h"
#include "objects/RPGLevelTable.h"
#include "objects/units/HookPointCache.h"
#include "players/CLocalPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/FakeRenderHooks.h"
#include "tests/support/StubCallLog.h"
#include "ui/services/CInterfaceService.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

// The cursor the commands read.
class Cursor : public CInterfaceService
{
public:
    // Always reports a cell, so commands that need one work even while no object is under the
    // cursor.
    bool GetCursorCell(float& x, float& y) override
    {
        x = cellX;
        y = cellY;
        return true;
    }
    CGeneric* GetCursorObject() override { return object; }

    // Cells are fractions here as they are for a real cursor; the teleport test relies on 31.9
    // being cut to 31.
    float cellX = 0;
    float cellY = 0;
    CGeneric* object = nullptr;
};

std::string Records()
{
    // The tests rely on several of these numbers. Field 23 is the full hit points (200 for a Tank,
    // 80 for a Tower), fields 25 and 26 of the Tank are its resistances to damage kinds 0 and 1,
    // and field 33 alone separates a Teleport, which can be linked, from a Passage, which cannot.
    std::string text = "category type 5\n"
                       "record \"Tank\" size 135 @0 0x300111 @1 \"M1\" @23 200 @25 100 @26 50 @99 1 1 1 1 1 1 "
                       "@109 \"Anim\"\n"
                       "record \"Hero\" size 181 @0 0x4300111 @1 \"M1\" @23 100 @99 1 1 1 1 1 1 @109 \"Anim\"\n"
                       "record \"Tower\" size 92 @0 0x111 @1 \"M1\" @23 80 @59 1\n"
                       "record \"Factory\" size 125 @0 0x10111 @1 \"Fac\" @23 100 @92 1\n"
                       "record \"Tree\" size 30 @0 0x211 @1 \"M1\" @23 10\n"
                       "record \"Sword\" size 37 @0 0x21 @1 \"M2\" @24 -1 @25 1\n"
                       "record \"Teleport\" size 40 @0 0x1040211 @1 \"M1\" @33 11\n"
                       "record \"Passage\" size 40 @0 0x1040211 @1 \"M1\" @33 8\n"
                       "record \"Anim\" size 1\n"
                       "category type 5\n";
    // The experience table: level r needs r * 100 points in every column.
    for (int32_t row = 0; row < ExperienceRows; ++row)
        text += StrFormat("record \"Level%d\" size 12 @0 %d @1 %d @2 %d\n", row, row * 100, row * 100, row * 100)
                    .c_str();
    return text;
}

} // namespace

// A view whose cell corners 44..48 (both ways) are all off screen, so that the grid square of cells 44..47 is hidden.
class ViewWithAHiddenSquare : public testsupport::FakeRenderHooks
{
public:
    uint8_t GetVertexVisibility(int32_t x, int32_t y) override
    {
        // Four cells have five corners in a row, which is why 48 belongs to the range; every other
        // corner gets the base class's answer.
        return x >= 44 && x <= 48 && y >= 44 && y <= 48 ? 0 : FakeRenderHooks::GetVertexVisibility(x, y);
    }
};

// Sets up a single player game with one shown world, the human player 0 driven by the local
// controller and the computer player 1 as the enemy. Commands read their target from the replaced
// cursor service or from the controller's selection, so tests steer them through those two.
class DebugObjectCommands : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(Records());
        // The table is found through its first record, so the records must be loaded before this.
        LoadExperienceTable(FindRecordByName("Level0"));
        CGame::WriteState(CGame::StateSingle);
        world = AddWorld(0);
        me = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        enemy = AddPlayer(1, CGamePlayer::ControlComputer, 0);
        // Install hands back the service that was in place, which TearDown needs to restore it.
        m_interface = TService<CInterfaceService>::Install(&cursor);
        controller = CreateLocalController(CGame::GetPlayer(0), 0);
        SetDebugSwitch();
    }
    void TearDown() override
    {
        // The references taken by Place go first, while the game and its world still exist.
        for (CGeneric* object : m_held)
            object->Release();
        ResetDebugSwitches();
        // The level table is shared by all tests, so one that filled it must not leave its rows
        // behind.
        SetRPGLevelTable({});
        CGame::CloseGame();
        // The cursor is a member of this fixture, so the service must stop pointing at it before
        // the fixture is destroyed.
        TService<CInterfaceService>::Install(m_interface);
        CGame::WriteState(CGame::StateStartUp);
        ObjectFixture::TearDown();
    }

    // An object of a type, owned and placed at a cell; the test holds it until its end.
    template <class T = CMapObject>
    T* Place(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        CGeneric* object = CreateGameObject(FindRecordByName(type), owner, 0, 0);
        EXPECT_NE(object, nullptr) << type;
        object->CreatePos(x, y, 0, 0, 0, 0);
        // No reference is added: the Release in TearDown answers the one that creation gave.
        m_held.push_back(object);
        // Gives null when the object is not a T, so a wrong class in a record shows up at the
        // caller.
        return dynamic_cast<T*>(object);
    }

    // How many live objects of a type the shown world has, of an owner (any owner: -1, unowned: -2).
    int32_t CountOf(const char* type, int32_t owner = -1) const
    {
        int32_t count = 0;
        for (int32_t i = 0; i < world->GetGridObjectCount(); ++i)
        {
            CGeneric* object = world->GetGridObject(i);
            const CPlayer* player = object->GetPlayer();
            // Objects without a player get -2 because -1 already means any owner in the argument.
            const int32_t number = player != nullptr ? player->GetNumber() : -2;
            if (object->GetTypeId() == FindRecordByName(type) && (owner == -1 || owner == number))
                ++count;
        }
        return count;
    }

    Cursor cursor;
    CW* world = nullptr;
    CPlayer* me = nullptr;
    CPlayer* enemy = nullptr;
    CLocalPlayer* controller = nullptr;

private:
    // The service that was installed before the cursor took its place.
    CInterfaceService* m_interface = nullptr;
    // One reference for each placed object, which keeps the pointers in a test valid after the
    // object is killed or unlinked.
    std::vector<CGeneric*> m_held;
};

TEST_F(DebugObjectCommands, MoneyGiftsStopAtTheMaximumButCountInFull)
{
    me->m_moneyMaximum = 1000;
    me->m_money = 900;
    // 900 + 300 would be 1200, so the money stops at 1000, yet both statistics rise by the whole
    // 300.
    EXPECT_EQ(ConsoleGiveMoney(300), 1);
    EXPECT_EQ(me->m_money, 1000.0f);
    EXPECT_EQ(me->m_statistics.m_moneyEarned, 300.0f);
    EXPECT_EQ(me->m_statistics.m_moneyEarnedOtherwise, 300.0f);

    enemy->m_moneyMaximum = 50;
    // The line gives the amount and then the player's number.
    EXPECT_EQ(ConsoleGiveMoneyTo("70 1"), 1);
    EXPECT_EQ(enemy->m_money, 50.0f);
    EXPECT_EQ(enemy->m_statistics.m_moneyEarned, 70.0f);
    // Neither 16, -1 nor 5 names a player in this game; the last two lines lack a number or have a
    // word in its place.
    for (const char* bad : {"70 16", "70 -1", "70 5", "70", "x 1"})
        EXPECT_EQ(ConsoleGiveMoneyTo(bad), 0) << bad;

    // A new maximum cuts the money, takes the pending money in, then fills up and counts the rise.
    me->m_pendingMoney = 100;
    me->m_money = 400;
    // The 400 lies under the new maximum, so nothing is cut. Of the 100 pending, 50 fill the money
    // up to 450 and 50 stay pending, which leaves no rise to count.
    EXPECT_EQ(ConsoleSetMoneyMaximum(450), 1);
    EXPECT_EQ(me->m_moneyMaximum, 450.0f);
    EXPECT_EQ(me->m_money, 450.0f);
    EXPECT_EQ(me->m_pendingMoney, 50.0f);
    EXPECT_EQ(me->m_statistics.m_moneyEarnedOtherwise, 300.0f) << "the pending money filled it up";
    me->m_money = 100;
    // The remaining 50 pending turn 100 into 150, and the gift of 300 that reaches 450 is what the
    // statistic gains.
    EXPECT_EQ(ConsoleSetMoneyMaximum(450), 1);
    EXPECT_EQ(me->m_money, 450.0f);
    EXPECT_EQ(me->m_statistics.m_moneyEarnedOtherwise, 300.0f + 300.0f);
}

TEST_F(DebugObjectCommands, PlayerLimitsCommandsAndActions)
{
    EXPECT_EQ(ConsoleSetTypeLimit("Tank 7"), 1);
    EXPECT_EQ(me->GetMaxCountLimitForObject(FindRecordByName("Tank")), 7);
    EXPECT_EQ(ConsoleSetTypeLimit("NoSuchType 7"), 0);
    EXPECT_EQ(ConsoleSetTypeLimit("Tank"), 0);
    EXPECT_EQ(ConsoleSetTypeLimit((std::string(1000, 'T') + " 3").c_str()), 0) << "a long name is cut, not overrun";

    // The console's 5 reaches the command that the player object knows as 347, so the two
    // numberings differ.
    EXPECT_EQ(ConsoleDisablePlayerCommand(5), 1);
    EXPECT_EQ(me->IsCommandEnabled(347), 0);
    EXPECT_EQ(ConsoleEnablePlayerCommand(5), 1);
    EXPECT_EQ(me->IsCommandEnabled(347), 1);
    EXPECT_EQ(ConsoleTriggerPlayerAction(), 1);
    // The action is brought about by moving the idle time up to its threshold, not by running
    // anything at once.
    EXPECT_EQ(me->m_idleSeconds, me->m_idleThreshold);

    // The gate shuts them all.
    ResetDebugSwitches();
    // Gifts and limits in this form were accepted above, so it is the gate that refuses them now.
    EXPECT_EQ(ConsoleGiveMoney(1), 0);
    EXPECT_EQ(ConsoleSetTypeLimit("Tank 1"), 0);
    EXPECT_EQ(ConsoleHealSelection(), 0);
    EXPECT_EQ(ConsoleKillCursorObject(), 0);
    EXPECT_EQ(ConsoleViewPlayer(1), 0);
    EXPECT_EQ(ConsoleTeleportSelection("5, 5"), 0);
    EXPECT_EQ(ConsoleLinkHolders("1, 1, 0 2, 2, 0"), 0);
}

TEST_F(DebugObjectCommands, LinkHoldersLinksTheTeleportsOfTwoCells)
{
    auto* first = Place<C1040211>("Teleport", nullptr, 10, 10);
    auto* second = Place<C1040211>("Teleport", nullptr, 20, 12);
    // The Passage shares the Teleport's class and differs only in its record, so it shows that the
    // class alone is not enough to be linked.
    Place("Passage", nullptr, 30, 14);
    Place("Tree", nullptr, 40, 16);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Teleports stand in their cells as obstacles do (a level's passive objects mark their cells when placed).
    first->SetOccupancy(4, -1, -1, -1, -1);
    second->SetOccupancy(4, -1, -1, -1, -1);
    // A linked teleport marks its own cell with the lowest of the level present bits.
    constexpr uint32_t LinkedBit = 1u << CCellLayers::LevelPresentShift;
    const auto linked = [&](int32_t x, int32_t y) { return (CellLayers().cellWord[CellIndex(x, y)] & LinkedBit) != 0; };
    // In turn: a missing sixth number, a Passage as the target, a Tree as the target, an empty
    // cell, a Passage as the source, and a third number of 1 where no teleport is found.
    for (const char* refused : {"10, 10, 0 20, 12", "10, 10, 0 30, 14, 0", "10, 10, 0 40, 16, 0", "10, 10, 0 11, 11, 0",
                                "30, 14, 0 20, 12, 0", "10, 10, 1 20, 12, 0"})
        EXPECT_EQ(ConsoleLinkHolders(refused), 0) << refused;
    // A refused line must leave no half made link, neither in the object nor in its cell.
    EXPECT_EQ(first->GetContent(), nullptr);
    EXPECT_FALSE(linked(10, 10));

    // A link holds one reference to its target, so the count is measured against this starting
    // value.
    const int32_t held = second->GetRefCount();
    EXPECT_EQ(ConsoleLinkHolders("10, 10, 0 20, 12, 0"), 1);
    EXPECT_EQ(first->GetContent(), second);
    EXPECT_EQ(second->GetRefCount(), held + 1);
    EXPECT_TRUE(linked(10, 10));
    // The mark belongs to the source only; the target's cell gets one when it is linked in turn.
    EXPECT_FALSE(linked(20, 12));
    // The same target again changes nothing; the way back links the second to the first.
    EXPECT_EQ(ConsoleLinkHolders("10, 10, 0 20, 12, 0"), 1);
    // Counting the same target twice would leave a reference that the single release below could
    // not give back.
    EXPECT_EQ(second->GetRefCount(), held + 1);
    // Now each teleport holds the other, and the test ends both links before TearDown gives up its
    // own references.
    EXPECT_EQ(ConsoleLinkHolders("20, 12, 0 10, 10, 0"), 1);
    EXPECT_EQ(second->GetContent(), first);
    // A teleport that leaves gives its target back and clears its cell; the other's link goes the same way.
    first->ReleaseHeld(0);
    EXPECT_EQ(first->GetContent(), nullptr);
    EXPECT_EQ(second->GetRefCount(), held);
    EXPECT_FALSE(linked(10, 10));
    second->ReleaseHeld(0);
    EXPECT_EQ(second->GetContent(), nullptr);
}

TEST_F(DebugObjectCommands, ViewPlayerAttachesTheControllerAndDropsTheSelection)
{
    // Something must be selected first, or the empty selection checked below would prove nothing.
    controller->SelectObject(Place("Tank", me, 3, 3));
    EXPECT_EQ(ConsoleViewPlayer(1), 1);
    EXPECT_EQ(controller->GetPlayer(), enemy);
    EXPECT_TRUE(controller->GetSelection(0).empty());
    // No player has the number 16 or 7 here, and a failed call leaves the controller where it is.
    EXPECT_EQ(ConsoleViewPlayer(16), 0);
    EXPECT_EQ(ConsoleViewPlayer(7), 0);
}

TEST_F(DebugObjectCommands, SelectionCommandsActOnLiveSelectedUnits)
{
    auto* tank = Place<CMoveable>("Tank", me, 3, 3);
    auto* gone = Place<CMoveable>("Tank", me, 4, 4);
    controller->SelectObject(tank);
    controller->AddToSelection(gone);
    tank->SetHitPoints(20);
    tank->SetMagic(1, 30);
    // Unlinking does not touch the selection, so a dead entry stays in it until a command drops
    // it. The reference held by the fixture keeps the pointer usable meanwhile.
    gone->Unlink();
    // Healing fills both values to their own maximum: hit points from 20 to 200 and magic from 1
    // to 30.
    EXPECT_EQ(ConsoleHealSelection(), 1);
    EXPECT_EQ(tank->GetHitPoints(), 200);
    EXPECT_EQ(tank->GetMagicPoints(), 30);
    EXPECT_EQ(controller->GetSelection(0).size(), 1u) << "the dead entry was dropped";

    // Setting a level also sets the points to what the table asks for it, here 3 * 100.
    EXPECT_EQ(ConsoleSetExperienceLevel(3), 1);
    EXPECT_EQ(tank->GetExperienceLevel(), 3);
    EXPECT_EQ(tank->GetExperiencePoints(), 300);
    // The result is still 1: it tells that the command ran, not that a unit changed.
    EXPECT_EQ(ConsoleSetExperienceLevel(13), 1);
    EXPECT_EQ(tank->GetExperienceLevel(), 3) << "levels above 12 are ignored";
    // 550 lies between the 500 of level 5 and the 600 of level 6, so the lower level holds.
    // Negative points end at level 0.
    EXPECT_EQ(ConsoleSetExperiencePoints(550), 1);
    EXPECT_EQ(tank->GetExperienceLevel(), 5);
    EXPECT_EQ(ConsoleSetExperiencePoints(-5), 1);
    EXPECT_EQ(tank->GetExperienceLevel(), 0);

    // Numbers select one of the player's own units.
    tank->SetUnitNumber(17);
    auto* theirs = Place<CMoveable>("Tank", enemy, 6, 6);
    theirs->SetUnitNumber(18);
    // The number belongs to the enemy's unit, so the call fails, but the old selection is gone all
    // the same.
    EXPECT_EQ(ConsoleSelectUnitByNumber(18), 0);
    EXPECT_TRUE(controller->GetSelection(0).empty());
    EXPECT_EQ(ConsoleSelectUnitByNumber(17), 1);
    EXPECT_EQ(controller->GetSelection(0), std::vector<CGeneric*>{tank});

    // A teleport goes to the cell given, or to the cursor cell when fewer than two numbers are given.
    EXPECT_EQ(ConsoleTeleportSelection("20, 21"), 1);
    EXPECT_EQ(tank->GetCellX(), 20);
    EXPECT_EQ(tank->GetCellY(), 21);
    cursor.cellX = 30.2f;
    cursor.cellY = 31.9f;
    // One number is not a cell, so the 7 is ignored and the cursor's 30.2 and 31.9 are cut, not
    // rounded, to 30 and 31.
    EXPECT_EQ(ConsoleTeleportSelection("7"), 1);
    EXPECT_EQ(tank->GetCellX(), 30);
    EXPECT_EQ(tank->GetCellY(), 31);
    EXPECT_EQ(tank->GetGridWorld(), world);
    // This is a complete pair, so it does not fall back to the cursor; a cell in column 0 is
    // refused.
    EXPECT_EQ(ConsoleTeleportSelection("0, 5"), 0);

    EXPECT_EQ(ConsoleKillSelection(), 1);
    EXPECT_FALSE(tank->IsActive());
    EXPECT_TRUE(controller->GetSelection(0).empty());
}

TEST_F(DebugObjectCommands, RpgUnitsRiseThroughTheLevelTable)
{
    // Each row holds the experience a level needs and the status points and skill points it
    // brings.
    SetRPGLevelTable({{100, 2, 1}, {250, 3, 2}, {500, 4, 3}});
    auto* hero = Place<CRPGUnit>("Hero", me, 5, 5);
    auto* tank = Place<CMoveable>("Tank", me, 6, 6);
    controller->SelectObject(hero);
    controller->AddToSelection(tank);
    // 260 passes the rows of 100 and 250 but not 500, which makes level 2 with 2 + 3 status points
    // and 1 + 2 skill points. The Tank in the same selection has no such data and must not disturb
    // the command.
    EXPECT_EQ(ConsoleAddRpgExperience(260), 1);
    const CRPGCharacterData& character = hero->GetCharacterData();
    EXPECT_EQ(character.m_nLevel, 2);
    EXPECT_EQ(character.m_nStatusPoints, 5);
    EXPECT_EQ(character.m_nSkillPoints, 3);
    // Goes to the last row: level 3 with exactly the 500 experience it asks for.
    EXPECT_EQ(ConsoleMaxRpgUnit(), 1);
    EXPECT_EQ(character.m_nLevel, 3);
    EXPECT_EQ(character.m_dExperience, 500.0);
    // The two point commands feed different fields: this one the money, the next one the status
    // points.
    EXPECT_EQ(ConsoleAddRpgPointsC(4), 1);
    EXPECT_EQ(ConsoleAddRpgPointsA(-9), 1);
    EXPECT_EQ(character.m_nMoney, 4);
    EXPECT_EQ(character.m_nStatusPoints, 0);
    // Recomputing writes a player character back into its game player's record.
    EXPECT_EQ(ConsoleAddLevelName("Levels/Castle"), 0) << "no player character yet";
    // From here on the hero counts as a player character, which both the level names and the write
    // back to the game player depend on.
    hero->SetPlayerCharacter(1);
    EXPECT_EQ(ConsoleRecalcRpgUnits(), 1);
    EXPECT_EQ(me->GetGamePlayer()->m_rpgData.m_nLevel, 3);
    // The stored name loses its folder, its extension and the _2, and is put in capitals. The
    // second spelling therefore gives CASTLE again, which succeeds without adding another entry.
    EXPECT_EQ(ConsoleAddLevelName("Levels/Castle_2.lnd"), 1);
    EXPECT_EQ(ConsoleAddLevelName("levels\\CASTLE"), 1);
    EXPECT_EQ(character.m_levelNames, std::vector<std::string>{"CASTLE"});
}

TEST_F(DebugObjectCommands, CursorObjectCommands)
{
    auto* tank = Place<CMoveable>("Tank", enemy, 10, 10);
    cursor.object = tank;
    // Kind 0 resists fully, kind 1 by half: 25% of 200 passes as 50 through kind 1.
    EXPECT_EQ(ConsoleDamageCursorPercent(25), 1);
    EXPECT_EQ(tank->GetHitPoints(), 150);

    // The percentage is taken from the maximum of 100, not from the 40 left: 50% would need 50 and
    // is refused whole, while 30% takes 30 and leaves 10.
    tank->SetMagic(40, 100);
    EXPECT_EQ(ConsoleDrainMagicPercent(50), 0) << "less than half is left";
    EXPECT_EQ(ConsoleDrainMagicPercent(30), 1);
    EXPECT_EQ(tank->GetMagicPoints(), 10);
    // The maximum falls from 100 to 5, and the 10 points left must fall with it.
    EXPECT_EQ(ConsoleAdjustMagicMaximum(-95), 1);
    EXPECT_EQ(tank->GetMaxMagicPoints(), 5);
    EXPECT_EQ(tank->GetMagicPoints(), 5);
    // The counters are held within 0 to 255, so 300 stops at the top and -4 at the bottom.
    EXPECT_EQ(ConsoleAdjustCounterA(300), 1);
    EXPECT_EQ(ConsoleAdjustCounterB(-4), 1);
    EXPECT_EQ(tank->GetCounter(0), 255);
    EXPECT_EQ(tank->GetCounter(1), 0);

    auto* tower = Place<CActive>("Tower", enemy, 12, 12);
    cursor.object = tower;
    EXPECT_EQ(ConsoleDrainMagicPercent(10), 0) << "no magic maximum";
    // Removing takes the object out of the world, which shows as an unlinked object; killing shows
    // as an inactive one.
    EXPECT_EQ(ConsoleRemoveCursorObject(), 1);
    EXPECT_FALSE(tower->IsLinked());
    cursor.object = tank;
    EXPECT_EQ(ConsoleKillCursorObject(), 1);
    EXPECT_FALSE(tank->IsActive());
    cursor.object = nullptr;
    EXPECT_EQ(ConsoleKillCursorObject(), 0);
}

TEST_F(DebugObjectCommands, AreaCommandsAroundTheCursor)
{
    // With the cursor on 20, 20 the tower at 25, 25 is about 7.1 cells away and the one at 27, 27
    // about 9.9, so they lie on either side of the radius. The player's own tower stands in the
    // centre to show whether a command spares its side.
    auto* mine = Place("Tower", me, 20, 20);
    auto* near = Place("Tower", enemy, 25, 25);
    auto* far = Place("Tower", enemy, 27, 27);
    cursor.cellX = 20;
    cursor.cellY = 20;
    EXPECT_EQ(ConsoleDamageEnemiesAround(), 1);
    EXPECT_EQ(near->GetHitPoints(), 40) << "half of its hit points";
    EXPECT_EQ(far->GetHitPoints(), 80) << "beyond the radius of 8";
    EXPECT_EQ(mine->GetHitPoints(), 80);
    EXPECT_EQ(ConsoleKillEnemiesAround(), 1);
    EXPECT_FALSE(near->IsActive());
    EXPECT_TRUE(mine->IsActive());
    // This form makes no difference between sides, so the player's own tower falls too.
    EXPECT_EQ(ConsoleKillAround(), 1);
    EXPECT_FALSE(mine->IsActive());
    EXPECT_TRUE(far->IsActive());

    // Visible enemies: in the view's rectangle (bounds included) and on a grid square the view shows, seen, and
    // near a flagged cell. The view shows cells 0..50 but none of the square of cells 44..47.
    ViewWithAHiddenSquare view;
    view.SetVisibleCells(CVisibleCells{0, 50, 0, 50});
    auto* hidden = Place("Tower", enemy, 40, 40);
    auto* shown = Place("Tower", enemy, 41, 41);
    auto* offSquare = Place("Tower", enemy, 45, 45);
    auto* onEdge = Place("Tower", enemy, 50, 50);
    auto* outside = Place("Tower", enemy, 51, 51);
    // The flag is set one cell away from the tower at 27, 27, and the next one beside the tower at
    // 41, 41, so a neighbouring cell is enough. Flags of 2 and of 4 both count.
    CellLayers().flags[CellIndex(28, 28)] = 2;
    CellLayers().flags[CellIndex(42, 41)] = 4;
    // These three towers get a flag on their own cells, so only the view can decide which of them
    // is hit.
    for (int32_t c : {45, 50, 51})
        CellLayers().flags[CellIndex(c, c)] = 2;
    // Active objects start seen by their own side and its allies only: these are seen by every side.
    for (CMapObject* seen : {far, shown, offSquare, onEdge, outside})
        seen->SetPlayerMask(0xFFFF);
    // Bit 0, that of the controller's player, is missing. The cell is flagged and in view, so this
    // mask alone keeps the tower alive.
    hidden->SetPlayerMask(0xFFFE);
    CellLayers().flags[CellIndex(40, 40)] = 2;
    EXPECT_EQ(ConsoleKillVisibleEnemies(), 1);
    EXPECT_FALSE(far->IsActive());
    EXPECT_FALSE(shown->IsActive());
    EXPECT_FALSE(onEdge->IsActive());
    EXPECT_TRUE(hidden->IsActive());
    EXPECT_TRUE(offSquare->IsActive()) << "its grid square is not on screen";
    EXPECT_TRUE(outside->IsActive());
}

TEST_F(DebugObjectCommands, CreateObjectsInEachForm)
{
    // Both ends of a range count: columns 2 to 4 and rows 5 to 6 make 3 * 2 = 6 towers, owned by
    // the controller's player when no number is given.
    EXPECT_EQ(ConsoleCreateObjects("2-4, 5-6 Tower"), 1);
    EXPECT_EQ(CountOf("Tower", 0), 6);
    // A third number names the owner.
    EXPECT_EQ(ConsoleCreateObjects("2-3, 8-8, 1 Tower"), 1);
    EXPECT_EQ(CountOf("Tower", 1), 2);
    EXPECT_EQ(ConsoleCreateObjects("7, 9 Tower"), 1);
    EXPECT_EQ(ConsoleCreateObjects("7, 10, 1 Tower"), 1);
    EXPECT_EQ(CountOf("Tower", 0), 7);
    EXPECT_EQ(CountOf("Tower", 1), 3);
    // An unknown player number leaves the controller's player as the owner; passive objects have none.
    EXPECT_EQ(ConsoleCreateObjects("8, 10, 9 Tower"), 1);
    EXPECT_EQ(CountOf("Tower", 0), 8);
    EXPECT_EQ(ConsoleCreateObjects("9, 10, 1 Tree"), 1);
    EXPECT_EQ(CountOf("Tree", -2), 1);

    // A reversed rectangle makes nothing; the rectangle is cut to the shown world.
    EXPECT_EQ(ConsoleCreateObjects("5-2, 1-1 Tree"), 1);
    EXPECT_EQ(ConsoleCreateObjects("60-60000, 0-0 Tree"), 1);
    // One Tree was there before, and of the columns from 60 on only 60 to 63 lie in the world,
    // which makes 1 + 4.
    EXPECT_EQ(CountOf("Tree"), 5);
    // An unknown type, a range without rows, a line without cells, an empty line and cells without
    // a type all fail.
    for (const char* bad : {"1, 1 NoSuchType", "1-2 Tower", "Tower", "", "1, 2"})
        EXPECT_EQ(ConsoleCreateObjects(bad), 0) << bad;

    // Items after "#" that the unit takes and does not hold yet.
    EXPECT_EQ(ConsoleCreateObjects("20, 20 Tower # Sword Tree Sword NoSuchType"), 1);
    CGeneric* armed = nullptr;
    // No other object in this test stands in column 20, so the column is enough to find the tower.
    for (int32_t i = 0; i < world->GetGridObjectCount(); ++i)
    {
        if (world->GetGridObject(i)->GetCellX() == 20)
            armed = world->GetGridObject(i);
    }
    ASSERT_NE(armed, nullptr);
    // The Tree is no item to carry, the second Sword is already held and the last name is unknown.
    // Each is skipped without failing the command, which leaves one Sword.
    ASSERT_EQ(armed->GetEquipmentCount(), 1);
    EXPECT_EQ(armed->GetEquipment(0)->GetTypeId(), FindRecordByName("Sword"));
    // An object made by the console is seen by every side, unlike one that was merely placed.
    EXPECT_EQ(dynamic_cast<CMapObject*>(armed)->GetPlayerMask(), 0xFFFF);
    // Once placed, the object and what it carries take their looks.
    EXPECT_LE(armed->GetVariant(), 3);
    EXPECT_LE(armed->GetEquipment(0)->GetVariant(), 3);


    ResetDebugSwitches();
    EXPECT_EQ(ConsoleCreateObjects("30, 30 Tower"), 0);
}

// A placed unit takes its place among its owner's units, once; other active objects do not.
TEST_F(DebugObjectCommands, CreatedUnitsJoinTheirOwnersUnits)
{
    RegisterDefaultUnitScripts();
    struct Unregister
    {
        // Runs at the end of the test even when an ASSERT leaves it early, so the scripts do not
        // stay registered for later tests.
        ~Unregister() { UnregisterDefaultUnitScripts(); }
    } unregister;
    EXPECT_EQ(ConsoleCreateObjects("20, 20 Tower"), 1);
    // The list itself does not exist until the first unit joins, so the pointer is tested, not a
    // size.
    ASSERT_EQ(*me->GetUnits(), nullptr);
    EXPECT_EQ(ConsoleCreateObjects("21-22, 20-20 Tank"), 1);
    EXPECT_EQ(CountOf("Tank", 0), 2);
    ASSERT_NE(*me->GetUnits(), nullptr);
    ASSERT_EQ((*me->GetUnits())->GetSize(), 2);
    EXPECT_EQ(me->m_statistics.m_unitsCreated, 2);
    CMoveable* tank = (**me->GetUnits())[0]->AsMoveable();
    ASSERT_NE(tank, nullptr);
    // This flag records that the unit has joined, and the second registration below finds it set
    // and adds nothing.
    EXPECT_NE(tank->m_dwMoveFlags & CMoveable::MoveRegistered, 0u);
    tank->RegisterWithOwner(0);
    EXPECT_EQ((*me->GetUnits())->GetSize(), 2);
}

// Buildings are put down as a level's buildings are; where a placement fails the console says so.
TEST_F(DebugObjectCommands, CreatedBuildingsArePlacedAsLevelsPlaceThemAndRefusalsAreSaid)
{
    // A factory of three by three cells whose exit lies a cell above its own.
    CMeshInfo mesh = Mesh("Fac", {1, 1, 1, 1});
    for (uint32_t& footprint : mesh.m_footprints)
        footprint = 0x5000EEE0u;
    // Entrance and exit lie 256 units, one cell, on opposite sides of the centre.
    mesh.m_slots[CBuilding::SlotEntrance].position = CShort3(-256, 0, 0);
    mesh.m_slots[CBuilding::SlotExit].position = CShort3(256, 0, 0);
    m_meshes.Register(mesh);
    // Hook points found for an earlier mesh must not be used for the one just registered.
    HookPointCache::Clear();
    RegisterDefaultUnitScripts();
    // Declared before the console, whose output function holds a reference to it, so it outlives
    // the console.
    std::u16string said;
    CConsole console;
    console.SetOutput([&said](const char16_t* text) { said += text; });
    CConsole::SetInstance(&console);
    struct Restore
    {
        // As the later local, this is destroyed before the console, so the global pointer is
        // cleared while the console still exists.
        ~Restore()
        {
            CConsole::SetInstance(nullptr);
            UnregisterDefaultUnitScripts();
            HookPointCache::Free();
        }
    } restore;
    // Gives the first object on the cell or null, which also lets the end of the test see that the
    // factory is still what stands there.
    const auto at = [&](int32_t x, int32_t y) -> CGeneric* {
        for (int32_t i = 0; i < world->GetGridObjectCount(); ++i)
        {
            CGeneric* object = world->GetGridObject(i);
            if (object->GetCellX() == x && object->GetCellY() == y)
                return object;
        }
        return nullptr;
    };

    EXPECT_EQ(ConsoleCreateObjects("20, 20 Factory"), 1);
    EXPECT_EQ(said, u"");
    auto* factory = dynamic_cast<CBuilding*>(at(20, 20));
    ASSERT_NE(factory, nullptr);
    ASSERT_NE(*me->GetBuildings(), nullptr);
    ASSERT_EQ((*me->GetBuildings())->GetSize(), 1);
    EXPECT_EQ((**me->GetBuildings())[0], factory);
    // The footprint reaches one cell to either side of column 20, and column 22 just beyond it
    // must stay free.
    for (int32_t x = 19; x <= 21; ++x)
        EXPECT_EQ(CellOccupancy(CellLayers().cellWord[CellIndex(x, 20)], 0), 4u) << x;
    EXPECT_EQ(CellOccupancy(CellLayers().cellWord[CellIndex(22, 20)], 0), 0u);
    CShort3 assembly;
    // The exit lies one cell above row 20, on row 19, and three more cells lead to 16.
    factory->GetAssemblyPoint(assembly);
    EXPECT_EQ(assembly, CShort3(20, 16, 0)) << "three cells on from the exit";

    // Units are refused the factory's cells: alone, the command fails; in a row, the rest stand.
    EXPECT_EQ(ConsoleCreateObjects("20, 20 Tank"), 0);
    EXPECT_EQ(said, u"Tank could not be placed on 1 of 1 cells (the first 20, 20).");
    // The output function appends, so the old message has to go before the next one is compared
    // whole.
    said.clear();
    // Columns 19, 20 and 21 belong to the factory, so only 18 and 22 take a Tank. One success is
    // enough for the result 1, and the message names the first refused cell.
    EXPECT_EQ(ConsoleCreateObjects("18-22, 20-20 Tank"), 1);
    EXPECT_EQ(said, u"Tank could not be placed on 3 of 5 cells (the first 19, 20).");
    EXPECT_EQ(CountOf("Tank", 0), 2);
    ASSERT_NE(*me->GetUnits(), nullptr);
    // The refused Tanks must not have reached the owner's list either.
    EXPECT_EQ((*me->GetUnits())->GetSize(), 2);
    EXPECT_EQ(dynamic_cast<CBuilding*>(at(20, 20)), factory);
}

TEST_F(DebugObjectCommands, ObjectSizeReportWritesItsEightLines)
{
    Place("Tree", nullptr, 1, 1);
    Place("Tank", me, 2, 2);
    // The Sword carried by the Tower counts as an object of its own, which brings the total to
    // four.
    ConsoleCreateObjects("3, 3 Tower # Sword");
    testsupport::TempDir folder;
    OpenTraceLog(folder.Path().c_str());
    EXPECT_EQ(ConsoleObjectSizes(), 1);
    // Closed before reading, so that everything written is in the file.
    CloseTraceLog();
    const std::vector<unsigned char> bytes =
        testsupport::ReadFileBytes(folder / (platform::GetComputerName() + "-Trace.txt"));
    const std::string text(bytes.begin(), bytes.end());
    // The size of a class depends on the build, so it is computed and padded on the left to the
    // eight columns of the report.
    const std::string passive = std::to_string(sizeof(CPassive));
    const std::string expected[] = {
        "Object sizes:\r\n",
        "All objects:       count=    4      size=",
        "passives:          count=    1      size=" + std::string(8 - passive.size(), ' ') + passive + "\r\n",
        "passivesOnly:      count=    1      size=",
        "moveables:         count=    1      size=",
        "emiters:           count=    0      size=       0\r\n",
        "particles:         count=    0      size=       0\r\n",
        "particleEmiters:   count=    0      size=       0\r\n",
    };
    size_t at = 0;
    for (const std::string& line : expected)
    {
        // The search starts at the last line found, so the lines must come in this order.
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << text;
    }
}

TEST_F(DebugObjectCommands, MeshReloadsOfTheSelectionTheCursorAndTheCell)
{
    // Notes each mesh it is asked to reload, in order, and reports success without loading
    // anything.
    class Reloads : public testsupport::FakeMeshes
    {
    public:
        int32_t Reload(CMeshInfo* mesh) override
        {
            reloaded.push_back(mesh);
            return 1;
        }
        std::vector<CMeshInfo*> reloaded;
    };
    auto* tank = Place("Tank", me, 9, 9);
    Place("Tree", nullptr, 11, 11);
    Reloads meshes;
    controller->SelectObject(tank);
    EXPECT_EQ(ConsoleReloadSelectionMeshes(), 1);
    EXPECT_EQ(meshes.reloaded, std::vector<CMeshInfo*>{tank->GetMainMesh()});
    EXPECT_EQ(ConsoleReloadCursorMeshes(), 1) << "also without a cursor object";
    // Cell 10, 10 lies in the grid square of cells 8 to 11, which holds the Tank at 9, 9 and the
    // Tree at 11, 11.
    cursor.cellX = 10;
    cursor.cellY = 10;
    meshes.reloaded.clear();
    EXPECT_EQ(ConsoleReloadCellMeshes(), 1);
    EXPECT_EQ(meshes.reloaded.size(), 2u) << "both objects of the 4 x 4 square";
    // A cursor in column 0 counts as no usable cell, and the command fails.
    cursor.cellX = 0;
    EXPECT_EQ(ConsoleReloadCellMeshes(), 0);
}

namespace
{

// Levels saved into "Levels" itself, where the console's loads look.
class LevelsFolderEditor : public CEditorService
{
public:
    int32_t IsAltFolderSwitchOn() override { return 1; }
};

} // namespace

TEST_F(DebugObjectCommands, LevelsAndTerrainsRoundTripByName)
{
    // Saves go to a folder of the test's own, kept apart from the files the fixture reads.
    std::filesystem::create_directories(m_dir.Path() / "out");
    m_fs.SetOutputFolder((m_dir.Path() / "out").string().c_str());
    LevelsFolderEditor editor;
    // Declared after the editor, so the service is withdrawn before the object it points to is
    // gone.
    const TServiceInstall<CEditorService> install(&editor);
    testsupport::DefaultTerrain terrain;
    ASSERT_TRUE(terrain.IsLoaded());

    EXPECT_EQ(ConsoleSaveLevel("mine"), 1);
    EXPECT_EQ(ConsoleSaveTerrain("ground"), 1);
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path() / "out" / "Levels" / "mine.mis"));
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path() / "out" / "Levels" / "ground.lnd"));

    // A mission goes to the first free slot, beside the world already there.
    EXPECT_EQ(ConsoleLoadMission("mine"), 1);
    const CW* loaded = CGame::GetWorld(1);
    ASSERT_NE(loaded, nullptr);
    // The shown world takes up columns 0 to 63, so the mission of the same size is set down to its
    // right, from 64 to 128.
    EXPECT_EQ(loaded->m_rect, CInt4(64, 0, 128, 64));
    EXPECT_EQ(CGame::GetWorld(0), world);

    // Names the file system lacks, and names leaving the game's folders, load nothing.
    for (const char* name : {"", "other", "..\\Levels\\mine", "/Levels/mine", "a/../../mine"})
    {
        EXPECT_EQ(ConsoleLoadMission(name), 0) << name;
        EXPECT_EQ(ConsoleLoadTerrain(name), 0) << name;
    }
    // The failed loads must not have used up a slot either.
    EXPECT_EQ(CGame::GetWorld(2), nullptr);

    // A bare terrain replaces every world with one in slot 0.
    EXPECT_EQ(ConsoleLoadTerrain("ground"), 1);
    ASSERT_NE(CGame::GetWorld(0), nullptr);
    EXPECT_EQ(CGame::GetWorld(0)->m_rect, CInt4(0, 0, 64, 64));
    EXPECT_EQ(CGame::GetWorld(1), nullptr);
    // The world this pointer named was replaced by the load, so it must not be used again.
    world = nullptr;
}

TEST_F(DebugObjectCommands, SavedNamesStayInsideTheOutputFolder)
{
    // Records the calls that get through to the game, so the test can tell a refusal by the
    // command from a failure further in.
    testsupport::StubCallLog calls;
    // Names that leave the output folder are refused.
    EXPECT_EQ(ConsoleSaveLevel(""), 0);
    EXPECT_EQ(ConsoleSaveGame(""), 0);
    // A step up, an absolute path, a path that climbs out after first going down, and a drive
    // letter.
    for (const char* bad : {"..\\up", "/etc/x", "a/../../b", "c:x"})
    {
        EXPECT_EQ(ConsoleSaveLevel(bad), 0) << bad;
        EXPECT_EQ(ConsoleSaveTerrain(bad), 0) << bad;
        EXPECT_EQ(ConsoleLoadGame(bad), 0) << bad;
        // The line for a saved game carries a second word, so the bad name is tried as the first
        // of two.
        EXPECT_EQ(ConsoleSaveGame((std::string(bad) + " x").c_str()), 0) << bad;
    }
    EXPECT_TRUE(calls.Calls().empty()) << "nothing reaches the game with such a name";
}
