// Areas of a world: which objects a visit hands over, the kill, clear and damage actions, reveals and covers of the
// discovery grid, a side leaving the world and the building picks that take turns.
#include "players/MapAreas.h"

#include "app/state/GameFlowValues.h"
#include "objects/CActive.h"
#include "objects/CBuilding.h"
#include "objects/CMapObject.h"
#include "objects/units/CRPGUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "tests/players/AreaFixture.h"
#include "tests/support/StubCallLog.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MapVisibility.h"
#include "world/MiniMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

// What a visit handed over: every object, and the number of calls.
struct SVisit
{
    // Bare pointers without references; the tests do no more than count and compare them.
    std::vector<const CRefObject*> objects;
    int32_t calls = 0;
};

// The integer parameter carries the address of the caller's SVisit, which has to stay alive until
// the visit returns. Objects are appended without looking for duplicates, so one handed over twice
// shows up twice.
void Record(const CRefArray& objects, uintptr_t param)
{
    auto& visit = *reinterpret_cast<SVisit*>(param);
    ++visit.calls;
    for (const CRefObject* object : objects)
        visit.objects.push_back(object);
}

SVisit Visit(CW* world, uint16_t mask, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    SVisit visit;
    ForEachObjectInArea(world, mask, x, y, level, radius, reinterpret_cast<uintptr_t>(&visit), &Record);
    return visit;
}

bool Holds(const SVisit& visit, const CGeneric* object)
{
    // Exactly one, not at least one: an object handed over twice fails the check just like a
    // missing one.
    return std::count(visit.objects.begin(), visit.objects.end(), object) == 1;
}

} // namespace

class MapAreas : public AreaFixture
{
};

TEST_F(MapAreas, BlockRadiusRoundsTheRadiusUpToWholeBlocks)
{
    struct Case
    {
        int32_t radius;
        int32_t blocks;
    };
    // A block is 4 cells wide, so 4 still gives 1 block, 5 gives 2, and 255 / 4 = 63.75 gives 64.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{4, 1}, Case{5, 2}, Case{8, 2}, Case{9, 3}, Case{255, 64}})
        EXPECT_EQ(AreaBlockRadius(c.radius), c.blocks) << c.radius;
    // The larger axis difference plus half the smaller, with the half rounded down and signs
    // ignored: 4 + 3 / 2 = 5, and 5 + 2 / 2 = 6.
    EXPECT_EQ(OctagonalDistance(4, 3), 5);
    EXPECT_EQ(OctagonalDistance(-5, 2), 6);
}

TEST_F(MapAreas, AVisitTakesTheMasksObjectsWithinTheOctagonalDistanceOnTheLevel)
{
    // Around (20, 20): (4, 3) away is at distance 5, (5, 2) away at 6.
    CGeneric* centre = Place("Tower", own, 20, 20);
    CGeneric* inside = Place("Tower", own, 24, 23);
    CGeneric* outside = Place("Tower", own, 25, 22);
    CGeneric* foreign = Place("Tower", other, 21, 20);
    CGeneric* below = Place("Tower", own, 20, 21, 1);
    CGeneric* tree = Place("Tree", nullptr, 19, 20);
    CGeneric* rock = Place("Rock", nullptr, 20, 19);
    struct Case
    {
        const char* what;
        uint16_t mask;
        int32_t level;
        int32_t radius;
        std::vector<CGeneric*> found;
    };
    // Bit 0 of the mask selects the objects of the first side and bit 1 those of the second. The
    // tree belongs to no side and is found through bit 15.
    const Case cases[] = {
        {"radius 0: the centre cell only", 0x1, 0, 0, {centre}},
        {"radius 5", 0x1, 0, 5, {centre, inside}},
        {"the other side too", 0x3, 0, 5, {centre, inside, foreign}},
        {"bit 15: the scenery areas reach", 0x8001, 0, 5, {centre, inside, tree}},
        {"the tunnels", 0x1, 1, 5, {below}},
        {"a negative radius selects nothing", 0xFFFF, 0, -1, {}},
    };
    for (const Case& c : cases)
    {
        const SVisit visit = Visit(world, c.mask, 20, 20, c.level, c.radius);
        // Equal size together with each expected object held once proves the same set, whatever
        // order the blocks are visited in.
        EXPECT_EQ(visit.objects.size(), c.found.size()) << c.what;
        for (CGeneric* object : c.found)
            EXPECT_TRUE(Holds(visit, object)) << c.what;
    }
    // With every mask bit set, distance alone keeps this tower out, as it lies at 6 with a radius
    // of 5. The rock is right beside the centre, so there it is not the distance that excludes it.
    EXPECT_FALSE(Holds(Visit(world, 0xFFFF, 20, 20, 0, 5), outside));
    EXPECT_FALSE(Holds(Visit(world, 0xFFFF, 20, 20, 0, 5), rock));
}

TEST_F(MapAreas, AVisitKeepsToTheWorldWhateverItsCentreAndRadius)
{
    // Opposite corners of the 64 x 64 cells, in two different blocks, which is why two calls are
    // expected below.
    Place("Tower", own, 0, 0);
    Place("Tower", own, 63, 63);
    // Blocks are visited one call each, the empty ones of the mask skipped; far-off centres and the largest radius
    // stay inside the world's 16 x 16 blocks.
    EXPECT_EQ(Visit(world, 0x1, 32, 32, 0, 255).objects.size(), 2u);
    EXPECT_EQ(Visit(world, 0x1, 32, 32, 0, 255).calls, 2);
    EXPECT_EQ(Visit(world, 0x8001, 32, 32, 0, 255).calls, 256) << "bit 15 looks at every block";
    // The smallest integer is written as a subtraction because its positive counterpart does not
    // fit an int. The two extremes are where a difference or its absolute value would overflow.
    for (int32_t far : {-2147483647 - 1, -100000, 100000, 2147483647})
        EXPECT_EQ(Visit(world, 0xFFFF, far, 10, 0, 255).calls, 0) << far;
    // From far off, the largest radius takes the whole world, each object once.
    for (int32_t far : {-100000, 100000})
        EXPECT_EQ(Visit(world, 0x1, 10, far, 0, 2147483647).objects.size(), 2u) << far;
}

TEST_F(MapAreas, KillHitsObjectsButTakesACharacterOffTheMap)
{
    auto* tower = Place("Tower", own, 10, 10);
    auto* hero = Place<CRPGUnit>("Hero", own, 11, 10);
    auto* hired = Place<CRPGUnit>("Hero", own, 12, 10);
    auto* spared = Place("Tower", other, 10, 11);
    ASSERT_NE(hero, nullptr);
    // Both heroes are of the same type and side, so this mark alone decides which one is taken off
    // the map and which one is killed.
    hero->SetPlayerCharacter(1);
    // Read before the kill, to compare against points that no hit can have touched yet.
    const uint16_t heroPoints = hero->GetHitPoints();
    KillObjectsInArea(world, 0x1, 10, 10, 0, 4);
    EXPECT_FALSE(tower->IsActive());
    EXPECT_FALSE(hired->IsActive()) << "another role-playing unit is killed";
    EXPECT_FALSE(hero->IsPlaced());
    EXPECT_EQ(hero->GetHitPoints(), heroPoints) << "no hit";
    // One cell from the centre and well within the radius, this tower is spared by the mask, which
    // names the first side alone.
    EXPECT_TRUE(spared->IsActive());
}

TEST_F(MapAreas, ClearTakesObjectsAwayWithoutAHitAndLeavesRolePlayingUnits)
{
    auto* tower = Place("Tower", own, 10, 10);
    auto* hero = Place("Hero", own, 11, 10);
    ClearObjectsInArea(world, 0x1, 10, 10, 0, 4);
    EXPECT_FALSE(tower->IsPlaced());
    // The full 80 points remain, so the tower left the map without any damage.
    EXPECT_EQ(tower->GetHitPoints(), 80);
    // This hero is not marked as a player character, yet it stays: clearing leaves role-playing
    // units in general, while the kill spares just the marked one from the hit.
    EXPECT_TRUE(hero->IsPlaced());
    EXPECT_TRUE(hero->IsActive());
}

TEST_F(MapAreas, DamageTakesPercentagesOfPresentHitPointsThroughResistance)
{
    struct Case
    {
        const char* type;
        int32_t p0;
        int32_t p1;
        // Compared for survivors alone; in the killing case the value is not read.
        int32_t hitPointsLeft;
        bool alive;
    };
    // Percentages apply to the 80 points present: 25 on the Tower takes 20 and leaves 60. The
    // Shield stops the first kind of damage entirely but not the second, where 50 percent leaves
    // 40.
    const Case cases[] = {
        {"Tower", 100, 0, 0, false}, {"Tower", 25, 0, 60, true},  {"Shield", 100, 0, 80, true},
        {"Half", 50, 0, 40, true},   {"Shield", 0, 50, 40, true}, {"Tower", 0, 0, 80, true},
    };
    int32_t x = 4;
    for (const Case& c : cases)
    {
        auto* object = Place(c.type, own, x, 10);
        // Radius 0 reaches the object's own cell, and the objects stand 8 cells apart, so no case
        // damages the object of another.
        DamageObjectsInAreaByType(world, 0x1, x, 10, 0, 0, c.p0, c.p1, 0);
        EXPECT_EQ(object->IsActive(), c.alive) << c.type << " " << c.p0 << " " << c.p1;
        if (c.alive)
        {
            EXPECT_EQ(object->GetHitPoints(), c.hitPointsLeft) << c.type << " " << c.p0 << " " << c.p1;
        }
        x += 8;
    }
    // The packed form: kind 1 in the second byte.
    auto* tower = Place("Tower", own, 60, 60);
    // Shifting by 8 puts the 50 into the second byte and leaves the first kind at 0, so the tower
    // loses half of its 80 points.
    DamageObjectsInArea(world, 0x1, 60, 60, 0, 0, 50u << 8);
    EXPECT_EQ(tower->GetHitPoints(), 40);
}

TEST_F(MapAreas, ALargeObjectMetInSeveralBlocksIsVisitedOnce)
{
    auto* tower = Place("Tower", own, 20, 20);
    // A part of the tower in a neighbouring block (as a large building's grid proxies stand).
    ASSERT_EQ(tower->AddGridProxy(24, 20, 0), 1);
    // The tower stands in block 5 and its proxy in block 6 along x, as 20 / 4 = 5 and 24 / 4 = 6.
    // The visit reaches both blocks and so meets the tower twice.
    const SVisit visit = Visit(world, 0x1, 22, 20, 0, 8);
    EXPECT_EQ(std::count(visit.objects.begin(), visit.objects.end(), tower), 1);
    DamageObjectsInArea(world, 0x1, 22, 20, 0, 8, 50);
    // A second hit would take half of the remaining 40 and leave 20.
    EXPECT_EQ(tower->GetHitPoints(), 40) << "damaged once";
}

class MapReveals : public AreaFixture
{
protected:
    void SetUp() override
    {
        AreaFixture::SetUp();
        // A set bit hides the block from that side. Starting with all bits set makes each revealed
        // block visible as a cleared bit.
        for (auto& level : CellLayers().hiddenMask)
            std::fill(std::begin(level), std::end(level), uint16_t{0xFFFF});
        world->m_script->m_wRevealedIFF = 0;
    }
    void TearDown() override
    {
        // A test may have given the minimap a player of this fixture, so it is reset before the
        // base fixture takes its world down.
        MiniMapResetPlayer();
        AreaFixture::TearDown();
    }
    // Takes block coordinates, not cells: cell 20 lies in block 5.
    static uint16_t Hidden(int32_t bx, int32_t by, int32_t level = 0)
    {
        return CellLayers().hiddenMask[level][BlockIndex(bx, by)];
    }
};

TEST_F(MapReveals, ARevealLeavesTheOuterTwoBlocksAndACoverDoesNot)
{
    // Radius 12 around cell (2, 2): block radius 3 from block (0, 0).
    ShowMapArea(world, 0x6, 2, 2, 0, 12, 0);
    for (int32_t b : {0, 1})
    {
        EXPECT_EQ(Hidden(b, 0), 0xFFFF) << b;
        EXPECT_EQ(Hidden(b, 2), 0xFFFF) << b;
    }
    // Sides 1 and 2 are bits 0x2 and 0x4, and clearing 0x6 from 0xFFFF gives 0xFFF9. The block is
    // at distance 2 + 1 = 3, just inside the radius.
    EXPECT_EQ(Hidden(2, 2), 0xFFF9);
    EXPECT_EQ(Hidden(3, 2), 0xFFFF) << "block distance 3 + 1";
    EXPECT_EQ(Hidden(2, 2, 1), 0xFFFF) << "the other level";
    // Cell 30 lies in block 7 and radius 40 is 10 blocks. Block (14, 14) is at 7 + 3 = 10 and so
    // within reach; it stays hidden because it belongs to the outer two of the 16 blocks.
    ShowMapArea(world, 0x6, 30, 30, 0, 40, 0);
    EXPECT_EQ(Hidden(13, 13), 0xFFF9);
    EXPECT_EQ(Hidden(14, 14), 0xFFFF) << "the far edge too";

    // All blocks start revealed this time, so that each bit the cover sets stands out.
    for (auto& level : CellLayers().hiddenMask)
        std::fill(std::begin(level), std::end(level), uint16_t{0});
    HideMapArea(world, 0x6, 2, 2, 0, 12);
    EXPECT_EQ(Hidden(0, 0), 0x6);
    EXPECT_EQ(Hidden(3, 0), 0x6);
    EXPECT_EQ(Hidden(0, 0, 1), 0) << "the other level";
    EXPECT_EQ(Hidden(3, 3), 0) << "block distance 3 + 1";
    EXPECT_EQ(Hidden(16, 0), 0) << "outside the world";
}

TEST_F(MapReveals, OnlyTheViewedSideRedrawsAndTellsTheMission)
{
    testsupport::StubCallLog calls;
    CGamePlayer* viewer = CGame::GetPlayer(0);
    MiniMapSetPlayer(viewer);
    // Drops whatever setting the viewer logged, so that the checks below see just the calls made
    // by the reveals and covers.
    calls.Clear();

    // Sides 1 and 2 are not viewed: the bits go, nothing is drawn and the mission hears nothing.
    ShowMapArea(world, 0x6, 20, 20, 0, 4, 0);
    EXPECT_EQ(Hidden(5, 5), 0xFFF9);
    EXPECT_TRUE(calls.Matching("MiniMapDrawCell").empty());
    EXPECT_EQ(world->m_script->m_wRevealedIFF, 0);
    HideMapArea(world, 0x6, 20, 20, 0, 4);
    EXPECT_EQ(Hidden(5, 5), 0xFFFF);
    EXPECT_TRUE(calls.Matching("MiniMapRedrawRect").empty());

    // With the viewed side the changed blocks are drawn (the ones already revealed for it are not) and the mission
    // hears of the sides whose bits went.
    CellLayers().hiddenMask[0][BlockIndex(5, 5)] = 0x4;
    ShowMapArea(world, 0x3, 20, 20, 0, 4, 0);
    EXPECT_EQ(world->m_script->m_wRevealedIFF, 0x3);
    // At radius 1 the corner blocks count too, as 1 + 1 / 2 = 1, which gives 9 blocks. The centre
    // block was already revealed for the viewer, leaving 8 blocks of 4 x 4 = 16 cells each.
    EXPECT_EQ(calls.Matching("MiniMapDrawCell").size(), 8u * 16u) << "the 9 blocks of block radius 1 but one";
    EXPECT_EQ(Hidden(5, 5), 0x4);
    HideMapArea(world, 0x1, 20, 20, 0, 4);
    // One call covers the whole area: blocks 4 to 6 span the cells from 16 up to, but not
    // including, 28 on both axes.
    EXPECT_EQ(calls.Matching("MiniMapRedrawRect"), std::vector<std::string>{"MiniMapRedrawRect 16 16 28 28 1"});
}

TEST_F(MapReveals, FlagsLetTheSidesSeeTheChosenObjects)
{
    auto* factory = Place<CActive>("Factory", other, 20, 20);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->IsSeenBy(0x4), 0);
    ShowMapArea(world, 0x4, 20, 20, 0, 4, 0x1 | 0x4);
    EXPECT_EQ(factory->IsSeenBy(0x4), 0) << "passive objects and moving units only";
    // Area, side and radius are the same as before, so the changed flag alone makes the factory
    // visible.
    ShowMapArea(world, 0x4, 20, 20, 0, 4, 0x2);
    EXPECT_NE(factory->IsSeenBy(0x4), 0);
}

class SideRemoval : public AreaFixture
{
};

TEST_F(SideRemoval, ALeavingSidesObjectsDieOnBothLevelsAndOthersStay)
{
    // Two towers near opposite corners and one on the other level show that the removal covers the
    // whole world and not an area around some point.
    auto* near = Place("Tower", own, 1, 1);
    auto* far = Place("Tower", own, 62, 62);
    auto* below = Place("Tower", own, 30, 30, 1);
    auto* stays = Place("Tower", other, 30, 31);
    // Set beforehand, so the 0 checked after the removal can only come from a reset.
    CGame::GetPlayer(0)->m_observer = 1;
    RemovePlayerFromWorld(0, 0, 1);
    for (CMapObject* gone : {near, far, below})
        EXPECT_FALSE(gone->IsActive());
    EXPECT_TRUE(stays->IsActive());
    EXPECT_EQ(CGame::GetPlayer(0)->m_observer, 0);

    // Cleared instead: taken away without a hit.
    auto* cleared = Place("Tower", other, 40, 40);
    RemovePlayerFromWorld(1, 1, 0);
    EXPECT_FALSE(cleared->IsPlaced());
    EXPECT_EQ(cleared->GetHitPoints(), 80);
}

TEST_F(SideRemoval, NothingHappensWithoutAWorldOrASide)
{
    auto* tower = Place("Tower", own, 10, 10);
    // None of these indices names a side, and the tower of side 0 shows that none of them is
    // mistaken for it.
    for (int32_t index : {16, -1, 5})
        RemovePlayerFromWorld(index, 0, 1);
    EXPECT_TRUE(tower->IsActive());
    // Index 0 does name a side, so now the missing world is the one thing that stops the removal.
    CGame::SetCurrentWorld(nullptr);
    RemovePlayerFromWorld(0, 0, 1);
    EXPECT_TRUE(tower->IsActive());
}

class BuildingPicks : public AreaFixture
{
protected:
    // The names of the picks' buildings by their x, in turn; -1 for none.
    std::vector<int32_t> Picks(int32_t count, int32_t x, int32_t y)
    {
        std::vector<int32_t> found;
        for (int32_t i = 0; i < count; ++i)
        {
            CGeneric* building = own->PickBuildingOfKind(1, x, y);
            // The x identifies a building, since no two sites of the test share one.
            found.push_back(building != nullptr ? building->GetCellX() : -1);
            // A pick hands its caller a reference, which has to be given back here; an empty pick
            // has none.
            if (building != nullptr)
                building->Release();
        }
        return found;
    }
};

TEST_F(BuildingPicks, PicksTakeTurnsAmongTheBuildingsNearEnough)
{
    EXPECT_EQ(Picks(1, 0, 0), std::vector<int32_t>{-1}) << "no building";
    // From (10, 10): the first at distance 10, then 14 and 16; the limit is 15.
    struct Site
    {
        CPlayer* owner;
        int32_t x;
    };
    // The other side's factory at x 21 is at distance 11 and within the limit, so it would turn up
    // in the picks if ownership were ignored.
    for (const Site& site : {Site{own, 20}, Site{own, 24}, Site{own, 26}, Site{other, 21}})
    {
        auto* factory = Place<CBuilding>("Factory", site.owner, site.x, 10);
        ASSERT_NE(factory, nullptr);
        factory->RegisterWithPlayer(0);
    }
    ASSERT_NE(*own->GetBuildings(), nullptr);
    // The counter decides whose turn it is, so it is set back to 0 for a known start.
    own->m_pickCounter = 0;
    // With two buildings near enough the turn goes 20, 24 and back to 20. The one at x 26 is at
    // distance 16, over the limit of 15, and takes no turn.
    EXPECT_EQ(Picks(4, 10, 10), (std::vector<int32_t>{20, 24, 20, 24}));
    EXPECT_EQ(own->m_pickCounter, 4);
    // x -1: every building of the kind in turn.
    own->m_pickCounter = 0;
    EXPECT_EQ(Picks(3, -1, 0), (std::vector<int32_t>{20, 24, 26}));
    EXPECT_EQ(own->PickBuildingOfKind(2, -1, 0), nullptr) << "another kind";
}
