// Sight: the range by day, night and snow, the buckets explored, lines of sight over the terrain and through the
// tunnels, hidden units, the enemy-spotted voice and the masks of the visibility periods.
#include "app/state/GameModule.h"
#include "objects/CBuilding.h"
#include "objects/CGhostObject.h"
#include "objects/CMoveable.h"
#include "objects/CPassive.h"
#include "objects/active/SightLines.h"
#include "players/CLocalPlayer.h"
#include "players/Exploration.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/StubCallLog.h"
#include "ui/services/CInterfaceService.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{

// A 3 x 3 block with the object's cell in its middle.
constexpr uint32_t kSightBlock = (1u << 30) | (1u << 28) | 0xEEE0;

// The Eye records differ at @60, and the daytime reach measured below follows it: 5 buckets for
// Eye, 1 for Eye1. The 40 of Eye40 is cut to 31, and the -1 of Blind explores nothing.
constexpr const char* kSightTypes = R"(
category type 5
record "Eye" size 135 @0 0x300111 @1 "M1" @23 100 @60 5 @109 "Anim"
record "Eye1" size 135 @0 0x300111 @1 "M1" @23 100 @60 1 @109 "Anim"
record "Eye40" size 135 @0 0x300111 @1 "M1" @23 100 @60 40 @109 "Anim"
record "Blind" size 135 @0 0x300111 @1 "M1" @23 100 @60 -1 @109 "Anim"
record "Tower" size 92 @0 0x10111 @1 "Block" @23 100 @60 5
record "Shy" size 135 @0 0x300111 @1 "M1" @23 100 @60 0 @61 1 @109 "Anim"
record "Anim" size 1
record "Cairn" size 50 @0 0x211 @1 "Block" @23 100 @33 0x20000
)";

// A unit with the sight rules a test sets, recording its displays and voices.
class SightUnit : public CMoveable
{
public:
    int32_t IsHidden() override { return hidden; }
    int32_t IsRevealed() override { return revealed; }
    int32_t GetRevealDistance() override { return revealDistance; }
    int32_t GetVisibilityRadius() override { return visibilityRadius; }
    int32_t IsConfined() override { return confined; }
    // Keeps the argument instead of drawing, so a test can read the whole sequence of shows and
    // hides.
    void ShowOnMap(int32_t layer) override { shows.push_back(layer); }
    int32_t PlayVoiceAt(int32_t kind, const CShort3& position) override
    {
        voices.push_back(kind);
        voiceCells.push_back(position.GetCellX());
        return 1;
    }

    // The defaults describe an ordinary unit in plain view; a test changes just the rule it is
    // about.
    int32_t hidden = 0;
    int32_t revealed = 1;
    int32_t revealDistance = 0;
    int32_t visibilityRadius = 0;
    int32_t confined = 0;
    std::vector<int32_t> shows;
    std::vector<int32_t> voices;
    std::vector<int32_t> voiceCells;
};

class SightTower : public CBuilding
{
public:
    void ShowOnMap(int32_t) override {}
};

} // namespace

class Sight : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        CMeshInfo block = Mesh("Block", {1, 1, 1, 1});
        for (uint32_t& word : block.m_footprints)
            word = kSightBlock;
        m_meshes.Register(block);
        partest::LoadText(kSightTypes);
        // Flat ground at height 0: the heights the lines of sight below are set against.
        m_world = new CW();
        EXPECT_EQ(testsupport::CreateBlankWorld(*m_world, 64, 64, 0, 0), 1);
        EXPECT_EQ(::AddWorld(m_world, 0), 1);
        CGame::SetCurrentWorld(m_world);
        g_nDayLengthPercent = 0;
        // Phase 128 lies in the daytime span that RangeByDayNightAndSnow measures, 81 to 194, so
        // tests that leave it alone get the full range.
        g_nDayPhase = 128;
        // Player n owns bit 1 << n in the masks used below: 0x1, 0x2, 0x4 and 0x8.
        for (int32_t n = 0; n < 4; ++n)
            m_players[n] = AddPlayer(n, CGamePlayer::ControlComputer, 0);
    }
    void TearDown() override
    {
        // A test may have taken an object off the map already while it stays in this list, so
        // UnregisterNet can come a second time here. The reference from Place is dropped here,
        // except in the scene test, which empties the list itself.
        for (CActive* object : m_objects)
        {
            object->UnregisterNet(0);
            object->Release();
        }
        GameModule& module = Module();
        // The pointers to the controller are cleared along with it, so the next test starts
        // without a local player. Deleting null does nothing in the tests that never made one.
        delete module.localController;
        module.localController = nullptr;
        InterfaceService().SetController(nullptr);
        MiniMapResetPlayer();
        ObjectFixture::TearDown();
    }

    template <class T = SightUnit>
    T* Place(const char* type, int32_t player, int32_t x, int32_t y, int32_t level = 0)
    {
        // The fixture keeps the reference through m_objects, so a test may unregister the object
        // but must not release it. CreatePos is called below with its class named, which bypasses
        // any override in the unit or building classes.
        auto* object = new T();
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1) << type;
        object->SetPlayer(m_players[player]);
        // On the map without cell marks, in tunnels whether dug or not.
        object->CMapObject::CreatePos(x, y, level, 0, 0, 0);
        m_objects.push_back(object);
        return object;
    }
    static bool Explored(int32_t bx, int32_t by, int32_t player, int32_t level = 0)
    {
        // A set bit means the block is still covered for that side, so exploring clears bits.
        // Blocks are 4 x 4 cells: cell 114 lies in block 28.
        return (CellLayers().hiddenMask[level][BlockIndex(bx, by)] & (1u << player)) == 0;
    }
    // Covers the whole grid for every side again.
    static void CoverAll()
    {
        for (auto& level : CellLayers().hiddenMask)
            std::fill(std::begin(level), std::end(level), uint16_t{0xFFFF});
    }
    // The columns explored on the observer's bucket row to the right of it.
    static int32_t ReachRight(int32_t bx, int32_t by, int32_t player)
    {
        int32_t reach = 0;
        // The grid bound is tested before Explored reads the block. From block 28, with 29 to 33
        // explored and 34 covered, the answer is 5.
        while (bx + reach + 1 < CCellLayers::Blocks && Explored(bx + reach + 1, by, player))
            ++reach;
        return reach;
    }

    CW* m_world = nullptr;
    CPlayer* m_players[4] = {};
    std::vector<CActive*> m_objects;
};

TEST_F(Sight, RangeByDayNightAndSnow)
{
    // The world was made 64 cells wide, which would end exploration at block 13; the observers
    // here stand in block 28 and need up to 31 blocks to their right.
    m_world->m_rect = CInt4(0, 0, 256, 256);
    struct Case
    {
        const char* type;
        int32_t phase;
        int32_t reach;
    };
    // Full range holds from phase 81 to 194 inclusive, and outside it one bucket is lost. Eye1
    // keeps its 1 at night. Eye40 gives 31 by day and 30 by night, so the night's loss is taken
    // after the cut to 31: taken before, 39 would still be cut to 31.
    const Case cases[] = {
        {"Eye", 128, 5}, {"Eye", 80, 4}, {"Eye", 81, 5},     {"Eye", 194, 5},
        {"Eye", 195, 4}, {"Eye1", 0, 1}, {"Eye40", 128, 31}, {"Eye40", 0, 30},
    };
    for (const Case& c : cases)
    {
        CoverAll();
        g_nDayPhase = c.phase;
        SightUnit* eye = Place(c.type, 0, 114, 114);
        eye->UpdateSight();
        EXPECT_EQ(ReachRight(28, 28, 0), c.reach) << c.type << " at " << c.phase;
        EXPECT_FALSE(Explored(28, 28, 1));
        // The next case puts its own eye on this same cell.
        eye->UnregisterNet(0);
    }
    // Snow on the observer's block takes one more bucket, never below 1.
    m_world->m_weather.StartSnow(100, 40, 130, 5, 6, 7, 12);
    ASSERT_EQ(m_world->m_weather.HasSnow(), 1);
    CellLayers().cloudDensity[BlockIndex(28, 28)] = 204;
    // Eye by day goes from 5 to 4, and by night from 5 to 4 to 3. Eye1 would fall below 1 and is
    // held there.
    for (const Case& c : {Case{"Eye", 128, 4}, Case{"Eye", 0, 3}, Case{"Eye1", 0, 1}})
    {
        CoverAll();
        g_nDayPhase = c.phase;
        SightUnit* eye = Place(c.type, 0, 114, 114);
        eye->UpdateSight();
        EXPECT_EQ(ReachRight(28, 28, 0), c.reach) << c.type << " in snow at " << c.phase;
        eye->UnregisterNet(0);
    }
    // The radius-1 disc is the 3 x 3 square.
    CoverAll();
    // Cell 130 is in block 32. The diagonal neighbour 33, 33 is explored, so the disc has its
    // corners, while blocks two away stay covered.
    Place("Eye1", 0, 130, 130)->UpdateSight();
    EXPECT_TRUE(Explored(33, 33, 0));
    EXPECT_FALSE(Explored(34, 32, 0));
    EXPECT_FALSE(Explored(32, 34, 0));
}

TEST_F(Sight, TheWorldsBorderIsNotExplored)
{
    CoverAll();
    Place("Eye", 0, 9, 9)->UpdateSight();
    // Columns and rows from (left + 8) / 4 = 2 to (right - 9) / 4 = 13.
    EXPECT_TRUE(Explored(2, 2, 0));
    EXPECT_FALSE(Explored(1, 2, 0));
    EXPECT_FALSE(Explored(2, 1, 0));
    CoverAll();
    // Cell 30 is in block 7: a range of -1 leaves even the observer's own block covered.
    Place("Blind", 0, 30, 30)->UpdateSight();
    EXPECT_FALSE(Explored(7, 7, 0));
}

TEST_F(Sight, OtherSidesObjectsInRangeAreSeenByTheSideAndItsAllies)
{
    // 0x5 joins sides 0 and 2, so whatever side 0 sees is marked for both.
    m_players[0]->SetAllianceMask(0x5);
    SightUnit* eye = Place("Eye", 0, 30, 30);
    SightUnit* near = Place("Eye", 1, 36, 30);
    // Cell 60 is in bucket 15, eight from the eye's bucket 7 and beyond its range of 5; cell 36 is
    // in bucket 9, two away.
    SightUnit* far = Place("Eye", 1, 60, 30);
    EXPECT_EQ(near->IsSeenBy(0x1), 0);
    eye->UpdateSight();
    // The owner's own bit 0x2 stays, and the seeing alliance is added to it.
    EXPECT_EQ(near->GetPlayerMask(), 0x2 | 0x5);
    EXPECT_EQ(near->IsFullySeenBy(0x5), 1);
    EXPECT_EQ(far->IsSeenBy(0x1), 0);
}

// Scenery hidden until seen counts among the neutral objects of its bucket, so that the sides' sight passes look
// at it: in range and in the line of sight it is seen by the side and its allies, for good.
TEST_F(Sight, PassiveObjectsNobodySawAreSeenInRangeAndLineOfSight)
{
    m_players[0]->SetAllianceMask(0x5);
    SightUnit* eye = Place("Eye", 0, 28, 30);
    std::vector<CPassive*> cairns;
    // One cairn in front of the rock at column 35, one behind it, and one in bucket 15, out of
    // range of the eye in bucket 7.
    for (const int32_t x : {34, 36, 60})
    {
        auto* cairn = new CPassive();
        EXPECT_EQ(cairn->InitFromType(FindRecordByName("Cairn")), 1);
        EXPECT_EQ(cairn->CreatePos(x, 37, 0, 0, 0, 1), 1);
        EXPECT_EQ(cairn->GetVisibilityMask(), 0);
        cairns.push_back(cairn);
    }
    // A wall of rock hides the second.
    for (int32_t y = 33; y <= 39; ++y)
        CellLayers().height[CellIndex(35, y)] = 3000;
    eye->UpdateSight();
    EXPECT_EQ(cairns[0]->IsSeenNowBy(0x5), 1);
    EXPECT_EQ(cairns[1]->GetVisibilityMask(), 0);
    EXPECT_EQ(cairns[2]->GetVisibilityMask(), 0);
    // Unhit, it keeps what it was given at the end of a period.
    cairns[0]->UpdateSeenMasks(0);
    EXPECT_EQ(cairns[0]->GetVisibilityMask(), 0x5);
    // The cairns are not in m_objects, so TearDown would not release them.
    for (CPassive* cairn : cairns)
    {
        cairn->UnregisterNet(0);
        cairn->Release();
    }
}

// A ghost is the side's memory of what stood there: the side and its allies forget it when they see its place in
// range and in the line of sight; a side that does not look keeps it.
TEST_F(Sight, GhostsInSightAreForgottenBySideAndAllies)
{
    m_players[0]->SetAllianceMask(0x5);
    SightUnit* eye = Place("Eye", 0, 28, 30);
    std::vector<CGhostObject*> ghosts;
    for (const int32_t x : {34, 36, 60})
    {
        auto* ghost = new CGhostObject();
        EXPECT_EQ(ghost->InitFromType(FindRecordByName("Cairn")), 1);
        EXPECT_EQ(ghost->CreatePos(x, 37, 0, 0, 0, 1), 1);
        // Sides 0, 1 and 2 all remember the ghost at first.
        ghost->SetPlayerMask(0x7);
        ghosts.push_back(ghost);
    }
    for (int32_t y = 33; y <= 39; ++y)
        CellLayers().height[CellIndex(35, y)] = 3000;
    eye->UpdateSight();
    // Taking the alliance 0x5 out of 0x7 leaves 0x2, the side that did not look.
    EXPECT_EQ(ghosts[0]->GetPlayerMask(), 0x2);
    EXPECT_EQ(ghosts[1]->GetPlayerMask(), 0x7);
    EXPECT_EQ(ghosts[2]->GetPlayerMask(), 0x7);
    for (CGhostObject* ghost : ghosts)
    {
        ghost->UnregisterNet(0);
        ghost->Release();
    }
}

TEST_F(Sight, TheTerrainBlocksTheLine)
{
    SightUnit* eye = Place("Eye", 0, 28, 30);
    SightUnit* behind = Place("Eye", 1, 36, 30);
    // The line from (28, 30) to this unit crosses column 32 at about row 33.5, past the end of the
    // wall at row 31. The line to the unit behind runs along row 30, straight into it.
    SightUnit* beside = Place("Eye", 1, 36, 37);
    for (int32_t y = 28; y <= 31; ++y)
        CellLayers().height[CellIndex(32, y)] = 3000;
    eye->UpdateSight();
    EXPECT_EQ(behind->IsSeenBy(0x1), 0);
    EXPECT_NE(beside->IsSeenBy(0x1), 0);
}

TEST_F(Sight, TerrainLineStepsAndReadsTheCellAhead)
{
    CShort3 a;
    a.SetU(CellCentre(10), CellCentre(10), 0);
    CShort3 b;
    b.SetU(CellCentre(14), CellCentre(10), 0);
    // The ray's points lie in cells 11, 12 and 13; each reads the height of the cell to its right.
    for (const auto& [cell, clear] :
         std::vector<std::pair<int32_t, bool>>{{11, true}, {12, false}, {14, false}, {15, true}})
    {
        // Starts from clean layers so that one raised cell stands at a time. The three points read
        // cells 12, 13 and 14, so a rise at 11 or 15 does not block the line.
        ResetCellLayersForTests();
        CellLayers().height[CellIndex(cell, 10)] = 10;
        EXPECT_EQ(sight::IsTerrainLineClear(a, 0, b, 0), clear) << cell;
    }
    // At the last cell of the space the cell ahead is the last one.
    ResetCellLayersForTests();
    CShort3 c;
    c.SetU(0xFFFF, 0xFFFF, 0);
    CShort3 d;
    d.SetU(0xF000, 0xFFFF, 0);
    EXPECT_TRUE(sight::IsTerrainLineClear(c, 0, d, 0));
    // The sign drops out, so -8 counts as 8; in the expected sum the 4 adds 2 and the 2 adds
    // nothing.
    EXPECT_EQ(sight::OctagonalDistance3(-8, 4, 2), 8 + 2 + 0);
}

TEST_F(Sight, TunnelObjectsAreSeenOnlyThroughDugTunnels)
{
    SightUnit* eye = Place("Eye", 0, 30, 30);
    // Two cells from the eye but on level 1, which an observer on the surface does not see into.
    SightUnit* below = Place("Eye", 1, 32, 30, 1);
    eye->UpdateSight();
    EXPECT_EQ(below->IsSeenBy(0x1), 0);

    SightUnit* digger = Place("Eye", 0, 28, 30, 1);
    SightUnit* surface = Place("Eye", 1, 29, 30);
    digger->UpdateSight();
    EXPECT_EQ(below->IsSeenBy(0x1), 0);
    EXPECT_EQ(surface->IsFullySeenBy(0x1), 0);
    // The digger explores the blocks of its own level before anything is dug; seeing an object
    // there still needs the dug cells laid below.
    EXPECT_TRUE(Explored(7, 7, 0, 1));
    EXPECT_TRUE(Explored(9, 9, 0, 1));
    // Digs the whole row from the digger at 28 to the unit at 32. The unit on the surface at 29
    // stays unseen even then.
    for (int32_t x = 28; x <= 32; ++x)
        CellLayers().cellWord[CellIndex(x, 30)] |= CCellLayers::TunnelDug;
    digger->UpdateSight();
    EXPECT_NE(below->IsSeenBy(0x1), 0);
    EXPECT_EQ(surface->IsFullySeenBy(0x1), 0);
}

TEST_F(Sight, HiddenUnitsAreSeenOnlyCloseUp)
{
    SightTower* tower = Place<SightTower>("Tower", 0, 34, 34);
    SightUnit* eye = Place("Eye", 2, 20, 34);
    // Distance counts in cells from the edge of the observer's footprint. The tower ends at 35, so
    // a unit at 36 is one cell away and seen, and one at 37 is not. The eye at 20 likewise sees 21
    // but not 22.
    struct Case
    {
        int32_t x;
        // With 0 a hidden unit shows just to an observer in the next cell. With 1 revealDistance
        // sets the limit: at 2 the tower sees 37 but not 38. A distance of 0 then means no limit,
        // so at 38 both observers see it.
        int32_t revealed;
        int32_t revealDistance;
        bool byTower;
        bool byEye;
    };
    // The tower covers cells 33..35; the eye stands at 20.
    const Case cases[] = {
        {36, 0, 0, true, false},  {37, 0, 0, false, false}, {21, 0, 0, false, true},
        {22, 0, 0, false, false}, {37, 1, 2, true, false},  {38, 1, 2, false, false},
        {38, 1, 0, true, true},   {23, 1, 3, false, true},  {24, 1, 3, false, false},
    };
    for (const Case& c : cases)
    {
        SightUnit* unit = Place("Eye", 1, c.x, 34);
        unit->hidden = 1;
        unit->revealed = c.revealed;
        unit->revealDistance = c.revealDistance;
        tower->UpdateSight();
        eye->UpdateSight();
        EXPECT_EQ(unit->IsSeenBy(0x1) != 0, c.byTower) << c.x << " revealed " << c.revealed;
        EXPECT_EQ(unit->IsSeenBy(0x4) != 0, c.byEye) << c.x << " revealed " << c.revealed;
        unit->UnregisterNet(0);
    }
    // A visibility radius of 2 cells.
    SightUnit* limited = Place("Eye", 1, 23, 34);
    // The unit stands three cells from the eye, so a radius of 2 hides it and a radius of 3 shows
    // it. Its hidden flag stays 0: this limit works by itself.
    limited->visibilityRadius = 2;
    eye->UpdateSight();
    EXPECT_EQ(limited->IsSeenBy(0x4), 0);
    limited->visibilityRadius = 3;
    eye->UpdateSight();
    EXPECT_NE(limited->IsSeenBy(0x4), 0);
}

TEST_F(Sight, ConfinedObserversSeeTwoCellsAndSpotNothing)
{
    SightUnit* eye = Place("Eye", 0, 30, 30);
    eye->confined = 1;
    // Being confined overrides the record's range of 5.
    EXPECT_EQ(eye->GetSightRange(), 1);
    SightUnit* near = Place("Eye", 1, 32, 30);
    // Cells 32 and 33 share bucket 8, so the limit that parts these two is measured in cells, not
    // buckets.
    SightUnit* far = Place("Eye", 1, 33, 30);
    eye->UpdateSight();
    EXPECT_NE(near->IsSeenBy(0x1), 0);
    EXPECT_EQ(far->IsSeenBy(0x1), 0);
    // The near unit was newly seen, yet a confined observer does not announce it.
    EXPECT_TRUE(eye->voices.empty());
}

TEST_F(Sight, TheEnemySpottedVoiceComesOncePerPassForNewEnemies)
{
    SightUnit* eye = Place("Eye", 0, 30, 30);
    Place("Eye", 1, 33, 30);
    Place("Eye", 1, 34, 30);
    SightUnit* neutral = Place("Eye", 3, 31, 31);
    m_players[0]->GetGamePlayer()->MakeNeutral(0x8);
    eye->UpdateSight();
    // Two enemies came into sight in one pass, and one voice was played.
    EXPECT_EQ(eye->voices, std::vector<int32_t>{CActive::EnemySpottedVoice});
    EXPECT_NE(neutral->IsSeenBy(0x1), 0);
    // Seen last period: no voice; once forgotten for two periods the voice comes again.
    for (CActive* object : m_objects)
        object->UpdateSeenMasks(0);
    eye->UpdateSight();
    EXPECT_EQ(eye->voices.size(), 1u);
    // The first period end moves the sighting to the previous mask and the second drops it, so the
    // enemies count as new again.
    for (int32_t period = 0; period < 2; ++period)
    {
        for (CActive* object : m_objects)
            object->UpdateSeenMasks(0);
    }
    eye->UpdateSight();
    EXPECT_EQ(eye->voices.size(), 2u);
}

TEST_F(Sight, PeriodsKeepTheOwnersSideAndDetection)
{
    m_players[1]->SetAllianceMask(0x6);
    SightUnit* unit = Place("Eye", 1, 30, 30);
    SightUnit* shy = Place("Shy", 1, 40, 30);
    unit->AddSeenBy(0x1);
    unit->AddDetectedBy(0x8);
    unit->UpdateSeenMasks(0);
    // The current mask falls back to the owner's alliance 0x6, while the sighting by 0x1 lives on
    // in the previous mask as 0x7. It is gone after the next period.
    EXPECT_EQ(unit->GetPlayerMask(), 0x6);
    EXPECT_EQ(unit->GetPreviousSeenMask(), 0x7);
    EXPECT_EQ(unit->GetSeenMask(), 0x7);
    // IsDetectedBy answers the matching bits, not just 1. A detection also lasts one period beyond
    // its own.
    EXPECT_EQ(unit->IsDetectedBy(0x8), 0x8);
    unit->UpdateSeenMasks(0);
    EXPECT_EQ(unit->GetSeenMask(), 0x6);
    EXPECT_EQ(unit->IsDetectedBy(0xFFFF), 0);
    EXPECT_NE(unit->IsSeenBy(0x2), 0);

    shy->UpdateSeenMasks(0);
    // Everyone outside the owner's alliance gets the bit. The cast is needed because ~0x6 is a
    // negative int, while the mask is the 16-bit 0xFFF9.
    EXPECT_EQ(shy->GetDetectedMask(), static_cast<uint16_t>(~0x6));
    EXPECT_EQ(shy->IsTypeVisible(), 0);
    EXPECT_EQ(unit->IsTypeVisible(), 1);
    EXPECT_EQ(shy->IsHiddenFrom(0x6), 1);
    // Once a side outside the owner's 0x6 has it in sight, the unit no longer counts as hidden.
    shy->AddSeenBy(0x1);
    EXPECT_EQ(shy->IsHiddenFrom(0x6), 0);
    // Detected objects are passed over by the sight pass.
    shy->UpdateSeenMasks(0);
    // Two period ends are needed to clear the sighting by 0x1 just added.
    shy->UpdateSeenMasks(0);
    SightUnit* eye = Place("Eye", 0, 36, 30);
    eye->UpdateSight();
    EXPECT_EQ(shy->IsFullySeenBy(0x1), 0);
    // With the display flag set, the next period gives no detection bits, and AddDetectedBy adds
    // none either.
    shy->SetDisplayFlag(1);
    shy->UpdateSeenMasks(0);
    EXPECT_EQ(shy->GetDetectedMask(), 0);
    shy->AddDetectedBy(0x1);
    EXPECT_EQ(shy->GetDetectedMask(), 0);
}

TEST_F(Sight, TheLocalPlayerSeesObjectsComeAndGo)
{
    CreateLocalController(CGame::GetPlayer(0), 0);
    ASSERT_EQ(GetLocalPlayerMask(), 0x1);
    SightUnit* unit = Place("Eye", 1, 30, 30);
    unit->AddSeenBy(0x2);
    unit->AddSeenBy(0x1);
    // The local side sees the unit already, so this adds no second entry; the sighting by 0x2
    // before it added none because side 1 is not the local player.
    unit->AddSeenMask(0x1);
    EXPECT_EQ(unit->shows, std::vector<int32_t>{1});
    unit->UpdateSeenMasks(0);
    unit->UpdateSeenMasks(0);
    // The hide comes at the second period end, when the local bit has left the previous mask too.
    EXPECT_EQ(unit->shows, (std::vector<int32_t>{1, 0}));
    unit->SetSeenMask(0x3);
    unit->SetSeenMask(0x2);
    EXPECT_EQ(unit->shows, (std::vector<int32_t>{1, 0, 1, 0}));
    unit->SetLookIndex(3);
    EXPECT_EQ(unit->shows.size(), 4u);
    unit->AddSeenBy(0x1);
    // Changing the look of a unit in sight hides it and shows it again, which adds 0 and 1. The
    // same call while it was out of sight added nothing.
    unit->SetLookIndex(4);
    EXPECT_EQ(unit->shows, (std::vector<int32_t>{1, 0, 1, 0, 1, 0, 1}));
    // Exploring a block the local side had not seen redraws its sixteen cells on the minimap.
    testsupport::StubCallLog calls;
    CellLayers().hiddenMask[0][BlockIndex(3, 4)] = 0x3;
    // Side 1 is not the local player, so its exploring draws nothing. Of the two calls for side 0
    // the first draws and the second finds the bit already cleared, so the total stays at 16.
    ExploreBucket(3, 4, 0, 0x2);
    ExploreBucket(3, 4, 0, 0x1);
    ExploreBucket(3, 4, 0, 0x1);
    const std::vector<std::string> cells = calls.Matching("MiniMapDrawCell");
    ASSERT_EQ(cells.size(), 16u);
    // Block (3, 4) covers cells 12 to 15 across and 16 to 19 down, drawn from the first corner to
    // the last.
    EXPECT_EQ(cells.front(), "MiniMapDrawCell 15 12 16 0");
    EXPECT_EQ(cells.back(), "MiniMapDrawCell 15 15 19 0");
    EXPECT_EQ(CellLayers().hiddenMask[0][BlockIndex(3, 4)], 0);
}

namespace
{

// What a scene leaves behind: every object's four masks at every tenth tick and the found lists' orders.
std::vector<int32_t> RunScene(const std::function<SightUnit*(int32_t, int32_t, int32_t, int32_t)>& place)
{
    std::vector<SightUnit*> units;
    // Every input comes from i, with no random draw: four sides in turn, cells 20 to 43, and every
    // ninth unit of the other kind.
    for (int32_t i = 0; i < 40; ++i)
        units.push_back(place(i % 4, 20 + (i * 7) % 24, 20 + (i * 13) % 24, i % 9 == 0 ? 1 : 0));
    std::vector<int32_t> trace;
    for (int32_t tick = 1; tick <= 200; ++tick)
    {
        for (size_t i = 0; i < units.size(); ++i)
        {
            SightUnit* unit = units[i];
            if ((tick + static_cast<int32_t>(i)) % 7 == 0)
            {
                // Steps right by 1 to 3 cells and wraps within 18 to 45: unit 0 goes from 20 to
                // 21, and from 45 back to 18. The walk stays inside the blank world.
                const int32_t x = 18 + (unit->GetPosition().GetCellX() - 18 + 1 + static_cast<int32_t>(i) % 3) % 28;
                const int32_t y = 18 + (unit->GetPosition().GetCellY() - 18 + 2) % 28;
                CShort3 next;
                next.SetU(CellCentre(x), CellCentre(y), unit->GetPosition().GetUZ());
                unit->SetPosition(next, unit->GetDirection(), CMapObject::PositionEnter | CMapObject::PositionLeave);
            }
            // Sight every 19 ticks, periods every 21 and samples every 10 fall at shifting
            // distances, so the masks are read at different stages of a period.
            if (tick % 19 == 0)
                unit->UpdateSight();
        }
        if (tick % 21 == 0)
        {
            for (SightUnit* unit : units)
                unit->UpdateSeenMasks(0);
        }
        if (tick % 10 == 0)
        {
            for (SightUnit* unit : units)
                trace.insert(trace.end(), {unit->GetPlayerMask(), unit->GetPreviousSeenMask(), unit->GetDetectedMask(),
                                           unit->GetPreviousDetectedMask()});
            SightUnit* searcher = units[static_cast<size_t>(tick / 10) % units.size()];
            searcher->FindObjectsNearSelf(0x1F, 0xF, 3);
            // The found list is state shared by the class: it is filled, given keys, sorted and
            // rewound before it can be walked.
            CActive::SetFoundKeys(0);
            CActive::SortFoundDescending();
            CActive::RewindFound();
            // Stores the index in units rather than the pointer, since the second run's objects
            // may lie at other addresses.
            while (CGeneric* found = CActive::NextFound())
                trace.push_back(static_cast<int32_t>(std::find(units.begin(), units.end(), found) - units.begin()));
            // Marks the end of the list, so that lists of different lengths cannot line up by
            // chance.
            trace.push_back(-1);
        }
    }
    // Empties the shared list before the caller releases the units it may still name.
    CActive::ClearFound();
    return trace;
}

} // namespace

TEST_F(Sight, ASceneStepsTheSameEveryTime)
{
    auto place = [this](int32_t player, int32_t x, int32_t y, int32_t shy)
    {
        SightUnit* unit = Place(shy != 0 ? "Shy" : "Eye", player, x, y);
        // Hit points follow from the starting cell, so both runs give each unit the same value.
        unit->SetHitPoints(static_cast<uint16_t>(10 + x + y));
        return unit;
    };
    const std::vector<int32_t> first = RunScene(place);
    for (CActive* object : m_objects)
    {
        object->UnregisterNet(0);
        object->Release();
    }
    // These objects are released already; left in the list, they would be released again by
    // TearDown.
    m_objects.clear();
    // Covers the grid again, so the second run does not start from the blocks explored by the
    // first.
    CoverAll();
    const std::vector<int32_t> second = RunScene(place);
    EXPECT_EQ(first, second);
    // Twenty samples of 40 units with four masks each make 3200 numbers; the end marks and found
    // indexes come on top.
    EXPECT_GT(first.size(), 20u * 160u);
}
