// Magic items and the spells they cast: availability and the cast tests, reserved cells, the casting abilities of
// units and what the spells do to their targets.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/CPassive.h"
#include "objects/ObjectCreation.h"
#include "objects/effects/CSmoke.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CArmourItem.h"
#include "objects/equipment/CMagic.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/HookPointCache.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"
#include "world/weather/CWorldWeather.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

// "Caster" animations: idle at frame 1; cast kind 1 (animation 62) frames 2 to 6 acting at 4 (pose 14); cast kind
// 2 (animation 63) frames 7 to 9 acting at its last frame 9 (pose 15). Soldiers are of unit class 2, 100 hit points,
// 100 magic points at most.
constexpr const char* kMagicTypes = R"(
category type 5
record "Soldier" size 135 @0 0x300111 @1 "Long" @23 100 @38 100 @93 2 @99 1 1 1 1 1 1 @109 "Caster"
record "Frozen" size 135 @0 0x300111 @1 "Long" @23 100 @38 100 @92 0x800 @93 2 @99 1 1 1 1 1 1 @109 "Caster"
record "Wary" size 135 @0 0x300111 @1 "Long" @23 100 @37 0 @38 101 @40 1 @93 2 @99 1 1 1 1 1 1 @109 "Caster"
record "Docile" size 135 @0 0x300111 @1 "Long" @23 100 @37 100 @38 101 @40 1 @93 2 @99 1 1 1 1 1 1 @109 "Caster"
record "Caster" size 260 @19 1 @20 1 @143 2 @144 6 @145 7 @146 9 @225 4 @226 9
record "Heal" size 100 @0 0x821 @1 "M2" @24 -1 @37 23 @42 0x4 @44 10 @45 5 @52 -1 @55 -1 @58 -1 @95 30
record "SelfHeal" size 100 @0 0x821 @1 "M2" @24 -1 @37 22 @44 10 @52 -1 @55 -1 @58 -1 @95 30
record "Frost" size 100 @0 0x821 @1 "M2" @24 -1 @37 2 @42 0x4 @44 20 @46 3 @47 50 @52 -1 @55 -1 @58 -1
record "SlowFrost" size 100 @0 0x821 @1 "M2" @24 -1 @37 2 @38 1 @42 0x4 @44 20 @46 3 @47 50 @52 -1 @55 -1 @58 -1
record "LateFrost" size 100 @0 0x821 @1 "M2" @24 -1 @37 2 @38 2 @42 0x4 @44 20 @46 3 @47 50 @52 -1 @55 -1 @58 -1
record "Blast" size 100 @0 0x821 @1 "M2" @24 -1 @37 21 @42 0x4 @44 20 @46 3 @52 -1 @55 -1 @58 -1 @81 40 0 0 0 0
record "Tempest" size 100 @0 0x821 @1 "M2" @24 -1 @37 4 @44 10 @45 20 @46 4 @47 100 @52 -1 @55 -1 @58 -1 @63 7 @65 "Flames"
record "Pack" size 100 @0 0x821 @1 "M2" @24 -1 @37 17 @44 10 @47 100 @52 -1 @55 -1 @58 -1 @75 "Soldier"
record "Shield" size 100 @0 0x821 @1 "M2" @24 -1 @37 1 @44 10 @52 -1 @55 -1 @58 -1 @60 -1
record "Seize" size 100 @0 0x821 @1 "M2" @24 -1 @37 16 @42 0x4 @44 10 @45 5 @47 50 @52 -1 @55 -1 @58 -1 @61 1 @62 0
record "Sway" size 100 @0 0x821 @1 "M2" @24 -1 @37 16 @42 0x4 @44 10 @45 5 @47 50 @52 -1 @55 -1 @58 -1 @61 1 @62 100
record "Turn" size 100 @0 0x821 @1 "M2" @24 -1 @37 6 @42 0x4 @44 10 @45 5 @52 -1 @55 -1 @58 -1 @69 "Frozen" @71 1
record "Blaze" size 100 @0 0x821 @1 "M2" @24 -1 @37 25 @44 10 @45 20 @47 40 @52 -1 @55 -1 @58 -1 @90 "Flames" @92 6 @93 0
record "Leap" size 100 @0 0x821 @1 "M2" @24 -1 @37 9 @44 10 @45 20 @52 -1 @55 -1 @58 -1
record "Pit" size 100 @0 0x821 @1 "M2" @24 -1 @37 12 @44 10 @45 20 @52 -1 @55 -1 @58 -1 @79 "Spikes"
record "Spikes" size 77 @0 0x44040211 @1 "M1" @52 2 5 0 90 0 0 0 0 @60 0 0 0 0 @64 0 0 0 @69 0 3 4 6 @75 0
record "Flames" size 57 @0 0x1080411 @1 "M1" @37 3 3 3 @40 2 @41 10 20 10 @46 3 @47 40 @48 0 0 0 0 0
record "Guard" size 100 @0 0x821 @1 "M2" @24 -1 @37 1 @44 10 @47 60 @52 -1 @55 -1 @58 -1 @59 "Ward"
record "Ward" size 53 @0 0x10421 @1 "M2" @14 500 @24 -1 0 @33 -3
record "Wolves" size 100 @0 0x821 @1 "M2" @24 -1 @37 11 @44 10 @45 20 @52 -1 @55 -1 @58 -1 @75 "Soldier"
record "Beasts" size 100 @0 0x821 @1 "M2" @24 -1 @37 17 @44 10 @47 100 @52 -1 @55 -1 @58 -1 @75 "Soldier" @77 2
record "Climber" size 135 @0 0x300111 @1 "Long" @23 100 @30 4 @38 100 @93 2 @99 1 1 1 1 1 1 @109 "Caster"
record "Watch" size 125 @0 0x10111 @1 "Tower" @23 100 @92 5
record "Sage" size 181 @0 0x4300111 @1 "Long" @23 100 @38 100 @93 2 @99 1 1 1 1 1 1 @109 "Caster" @151 "Lvl0" @153 "Hp0" @159 "St0"
category type 8
record "Lvl0" size 4 0 0 0 0
category type 8
record "Hp0" size 2 0 0
category type 8
record "St0" size 2 0 0
)";

// Open ground: cell type 0 with every side of level 0 open.
constexpr uint32_t kOpenCell = 0xF0;

} // namespace

// Gives each test a flat, open world with three players, and helpers that place units and hand
// them magic items built from the records above. A test places a caster, gives it an item, casts
// through the item or the unit, then reads the outcome from points, hit points or a walk over the
// object grid. Units made by Place stay referenced in m_units until TearDown, so a test may take
// one off the map and still read it. Summoned animals, fires and traps are not in that list;
// TearDown finds them by walking the grid.
class MagicSpell : public ObjectFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the mesh list, the world and the players used below
        // come from it.
        ObjectFixture::SetUp();
        CMeshInfo unitMesh = Mesh("Long", {40, 1, 1, 1});
        unitMesh.m_height = 64;
        m_meshes.Register(unitMesh);
        CMeshInfo towerMesh = Mesh("Tower", {1, 1, 1, 1});
        // A cell is 256 units wide, so the entrance lies one cell west of the tower's middle and
        // the exit one cell east. The top is 300 units up.
        towerMesh.m_slots[CBuilding::SlotEntrance].position = CShort3(-256, 0, 0);
        towerMesh.m_slots[CBuilding::SlotExit].position = CShort3(256, 0, 0);
        towerMesh.m_slots[CBuilding::SlotTowerTop].position = CShort3(0, 0, 300);
        m_meshes.Register(towerMesh);
        partest::LoadText(kMagicTypes);
        HookPointCache::Clear();
        RegisterDefaultUnitScripts();
        m_world = AddWorld(0);
        // All ground is put at height 0 and the 64 by 64 cells are opened, so whatever an earlier
        // test wrote with Occupy is gone and only a test's own marks can block a cell.
        CCellLayers& layers = CellLayers();
        std::fill(std::begin(layers.height), std::end(layers.height), uint16_t{0});
        std::fill(std::begin(layers.referenceHeight), std::end(layers.referenceHeight), uint16_t{0});
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                layers.cellWord[CellIndex(x, y)] = kOpenCell;
        m_red = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        m_blue = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        m_green = AddPlayer(2, CGamePlayer::ControlHuman, 0);
        // Red and green are allies; blue is everybody's enemy.
        m_red->GetGamePlayer()->MakeAlly(0x4);
        // Bit n of the mask stands for player n: 0x4 is green, 0x1 is red. The alliance is entered
        // on both sides, because each player keeps its own mask.
        m_green->GetGamePlayer()->MakeAlly(0x1);
        g_bRPGGame = 1; // no research asked
        // A fixed seed makes the chance draws of the capture spells the same in every run.
        SeedGameRandom(7);
        CGame::SetGameTick(100);
    }
    // Objects the tests did not place themselves go first, then the placed units, and last the
    // globals set in SetUp, which would otherwise leak into the next test.
    void TearDown() override
    {
        // The walk only gathers; unregistering happens in a loop of its own, so that the grid is
        // not changed while it is being walked.
        std::vector<CGeneric*> others;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                         [&](CGeneric* object)
                         {
                             // A moveable that is missing from m_units was made by a spell, such
                             // as a summoned animal or a converted unit. Those in the list are
                             // left for the loop below, which also gives back the fixture's
                             // reference.
                             if (object->AsMoveable() == nullptr)
                                 others.push_back(object);
                             else if (std::find(m_units.begin(), m_units.end(), object) == m_units.end())
                                 others.push_back(object);
                         });
        for (CGeneric* object : others)
        {
            // A trap lets go of the unit that laid it.
            if (auto* trap = dynamic_cast<CArtefactHolder*>(object))
                trap->SetOwnerUnit(nullptr);
            object->UnregisterNet(0);
        }
        for (CMoveable* unit : m_units)
        {
            // Many tests have already taken their units off the map, so this call often comes a
            // second time for the same unit. What the unit holds is let go next, and the fixture's
            // own reference is dropped last, as the pointer may not be used after that.
            unit->UnregisterNet(0);
            unit->ReleaseHeld(0);
            unit->Release();
        }
        m_units.clear();
        // SetUp turned role-playing rules on for the whole process; they are put back here, as are
        // the unit scripts and the game tick.
        g_bRPGGame = 0;
        UnregisterDefaultUnitScripts();
        HookPointCache::Free();
        CGame::SetGameTick(0);
        ObjectFixture::TearDown();
    }

    // Creates a unit on level 0 and keeps the creation reference in m_units. The failure of a
    // wrong type name is reported here and answered with null, while a failed placement is only
    // reported and the unit still returned. Facings count 256 to the turn: 0 is north, 64 east,
    // 128 south and 192 west.
    CMoveable* Place(const char* type, CPlayer* owner, int32_t x, int32_t y, uint8_t facing = 0)
    {
        auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName(type), owner, 1, 0));
        EXPECT_NE(unit, nullptr);
        if (unit == nullptr)
            return nullptr;
        EXPECT_EQ(unit->CreatePos(x, y, 0, facing, 0, 0), 1) << type << " at " << x << "," << y;
        // The wanted facing is set to the actual one, so the unit has no turn left to make when a
        // test steps it.
        unit->m_targetFacing = facing;
        // All sixteen bits are set, which keeps sight out of the question of whether a unit can be
        // targeted.
        unit->SetSeenMask(0xFFFF);
        m_units.push_back(unit);
        return unit;
    }
    // Gives the unit a magic item of the type and the magic points; answers the item.
    CMagic* Give(CMoveable* unit, const char* magicType, int32_t points)
    {
        CGeneric* item = CreateObjectOfType(FindRecordByName(magicType));
        EXPECT_NE(item, nullptr) << magicType;
        if (item == nullptr)
            return nullptr;
        // The unit's equipment keeps the item alive once the creation reference is released, so
        // the returned pointer is borrowed and lasts no longer than the item stays with the unit.
        unit->AddEquipment(item, 0);
        item->Release();
        // Points belong to the unit, not to the item: a second Give overwrites what the first one
        // set. They must be in place before the refresh, because an item's availability depends on
        // whether the points cover its cost.
        unit->SetMagicPoints(points);
        unit->RefreshMagicAvailability();
        // The cast is unchecked, so the type name must be that of a magic record.
        return static_cast<CMagic*>(item);
    }
    // Answers how many fires stand in the cell rather than whether there is one, so that a test
    // expecting exactly 1 also catches a fire laid twice.
    static int32_t Burning(int32_t x, int32_t y)
    {
        int32_t count = 0;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                         [&](CGeneric* object)
                         {
                             if (dynamic_cast<CSmokeFire*>(object) != nullptr && object->GetPosition().GetCellX() == x &&
                                 object->GetPosition().GetCellY() == y)
                                 ++count;
                         });
        return count;
    }
    // Changes only the cell word on level 0; no object is put there and a grid walk will not find
    // one. A test undoes it by writing kOpenCell back to the cell.
    static void Occupy(int32_t x, int32_t y)
    {
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = WithCellOccupancy(word, 0, 4);
    }

    CW* m_world = nullptr;
    CPlayer* m_red = nullptr;
    CPlayer* m_blue = nullptr;
    CPlayer* m_green = nullptr;
    // One reference is held for each entry. Entries stay in the list when a test unregisters the
    // unit, and TearDown releases them.
    std::vector<CMoveable*> m_units;
};

TEST_F(MagicSpell, WithoutEnoughPointsNothingIsCastAndTheItemReturnsTheStepAfterThePointsReachTheCost)
{
    // Kind, magic points short of the cost.
    for (const auto& [type, cost] : {std::pair{"Frost", 20}, std::pair{"Blast", 20}, std::pair{"SelfHeal", 10}})
    {
        // The caster is wounded to 50 so that \"SelfHeal\", which refuses an unhurt caster, can
        // fail here for want of points alone.
        CMoveable* caster = Place("Soldier", m_red, 10, 10);
        caster->SetHitPoints(50);
        // The cost is field 44 of the record: \"Frost\" gets 19 of its 20 points, \"SelfHeal\" 9
        // of its 10.
        CMagic* magic = Give(caster, type, cost - 1);
        const int32_t kind = magic->GetMagicKind();
        EXPECT_EQ(magic->CanCast(), 0) << type;
        EXPECT_EQ(magic->Cast(), 0) << type;
        // The refusal is tried along three ways, the item's check, the item's cast and the unit's
        // cast by kind, and the points must be untouched after all of them.
        EXPECT_EQ(caster->CActive::CastMagic(kind), 0) << type;
        EXPECT_EQ(caster->GetMagicPoints(), cost - 1) << type;
        EXPECT_EQ(magic->GetAvailableFlag(), 0) << type;

        caster->SetMagicPoints(cost);
        // Setting the points is not followed by a refresh as in Give, so it is the item's own step
        // that has to notice them and raise the flag.
        magic->Step(0);
        EXPECT_EQ(magic->GetAvailableFlag(), 1) << type;
        EXPECT_EQ(caster->CActive::CastMagic(kind), 1) << type;
        EXPECT_EQ(caster->GetMagicPoints(), 0) << type;
        // The next kind is tried from the same cell, so this caster has to leave it.
        caster->UnregisterNet(0);
    }
}

TEST_F(MagicSpell, ResearchIsAskedOnlyOutsideRolePlayingGames)
{
    // SetUp switched research off through this global; here the ordinary rules apply. TearDown
    // sets it to 0 anyway, so nothing needs restoring.
    g_bRPGGame = 0;
    CMoveable* caster = Place("Soldier", m_red, 10, 10);
    CMagic* magic = Give(caster, "Frost", 50);
    // "Frost" asks for no research: available either way.
    int32_t notResearched = -1;
    // The out value starts at -1, which is neither answer, so reading 0 afterwards proves that the
    // call wrote it.
    EXPECT_EQ(magic->IsAvailableEx(notResearched), 1);
    EXPECT_EQ(notResearched, 0);
}

TEST_F(MagicSpell, HealingNeedsAWoundedAllyAndSelfHealingAWoundedCaster)
{
    CMoveable* caster = Place("Soldier", m_red, 10, 10);
    CMagic* heal = Give(caster, "Heal", 100);
    CMagic* self = Give(caster, "SelfHeal", 100);
    EXPECT_EQ(self->CanCast(), 0); // full hit points
    caster->SetHitPoints(50);
    EXPECT_EQ(self->CanCast(), 1);
    EXPECT_EQ(self->Cast(), 1);
    // The record heals 30: 50 becomes 80. The points go from 100 to 90, which leaves plenty for
    // the two casts of \"Heal\" below at 10 each.
    EXPECT_EQ(caster->GetHitPoints(), 80);

    struct Case
    {
        const char* what;
        CPlayer* owner;
        uint16_t hitPoints;
        int32_t castable;
    };
    const Case cases[] = {
        {"own wounded", m_red, 40, 1},     {"own unhurt", m_red, 100, 0},     {"ally wounded", m_green, 40, 1},
        {"enemy wounded", m_blue, 40, 0}, {"out of range", m_red, 40, 0},
    };
    for (const Case& c : cases)
    {
        const bool far = std::string(c.what) == "out of range";
        // Targets stand two cells east of the caster, the far one ten cells east, beyond the reach
        // of \"Heal\". The far one is wounded and red, so distance is the only ground for refusing
        // it.
        CMoveable* target = Place("Soldier", c.owner, far ? 20 : 12, 10);
        target->SetHitPoints(c.hitPoints);
        EXPECT_EQ(heal->CanCastOn(target, 1), c.castable) << c.what;
        if (c.castable != 0)
        {
            EXPECT_EQ(heal->CastAt(target), 1) << c.what;
            // Both castable rows start at 40 and end at 70. The sum is capped at 100, the most a
            // soldier can have.
            EXPECT_EQ(target->GetHitPoints(), std::min(100, c.hitPoints + 30)) << c.what;
        }
        // Four of the five rows use cell (12, 10), so it is cleared before the next target is
        // placed.
        target->UnregisterNet(0);
    }
}

TEST_F(MagicSpell, AReservationTakesTheFacingCellBeforeNearerRingCells)
{
    // Facing 64 (east): the cell east of the caster, though ring order would take the north-west cell first.
    CMoveable* caster = Place("Soldier", m_red, 10, 10, 64);
    CMagic* pack = Give(caster, "Pack", 100);
    // Marking the caster's own cell keeps the search from settling on it.
    Occupy(10, 10);
    pack->PrepareSummon();
    ASSERT_EQ(pack->IsReserved(), 1);
    EXPECT_EQ(pack->GetReservedCell()[0], 11);
    EXPECT_EQ(pack->GetReservedCell()[1], 10);
    // The reservation is written into the map cell itself, not just remembered by the item, so
    // other searches can see it. Cancelling has to clear the cell as well, or it would stay
    // blocked with nobody holding it.
    EXPECT_EQ(CMagic::CellCode(11, 10, 0), CMagic::ReservedCode);
    pack->CancelReservation();
    EXPECT_EQ(CMagic::CellCode(11, 10, 0), 0u);

    // Facing west with the west cell taken: the ring order's first free cell, north-west.
    caster->SetDirectionRaw(CByte3(192, 0, 0));
    Occupy(9, 10);
    pack->PrepareSummon();
    EXPECT_EQ(pack->GetReservedCell()[0], 9);
    EXPECT_EQ(pack->GetReservedCell()[1], 9);
    pack->CancelReservation();
}

TEST_F(MagicSpell, AReservationAtTheMapCornerPassesOverCellsOutsideTheMap)
{
    CMoveable* caster = Place("Soldier", m_red, 0, 0, 0);
    CMagic* pack = Give(caster, "Pack", 100);
    Occupy(0, 0); // the caster's own cell; facing north points off the map
    pack->PrepareSummon();
    ASSERT_EQ(pack->IsReserved(), 1);
    // Facing 0 points to (0, -1), and the ring starts with cells at negative coordinates. Three
    // neighbours lie on the map, (1, 0), (0, 1) and (1, 1), and the ring order meets (1, 0) first.
    EXPECT_EQ(pack->GetReservedCell()[0], 1);
    EXPECT_EQ(pack->GetReservedCell()[1], 0);
    pack->CancelReservation();
}

TEST_F(MagicSpell, ASummonRingedByTakenCellsFailsWithItsPointsSpent)
{
    CMoveable* caster = Place("Soldier", m_red, 20, 20);
    CMagic* pack = Give(caster, "Pack", 100);
    // The block reaches five cells from the caster on every side. Opening (25, 20) further down is
    // enough for the search to succeed, so the fifth ring is still searched.
    for (int32_t y = 15; y <= 25; ++y)
        for (int32_t x = 15; x <= 25; ++x)
            Occupy(x, y);
    pack->PrepareSummon();
    EXPECT_EQ(pack->IsReserved(), 0);
    // The cost of 10 is paid before the missing reservation is noticed, which leaves 90. This
    // differs from a refusal for lack of points, where nothing is spent.
    EXPECT_EQ(pack->Cast(), 0);
    EXPECT_EQ(caster->GetMagicPoints(), 90);

    // With a free cell the animal comes, for the caster's side, serving it for the spell's time.
    CellLayers().cellWord[CellIndex(25, 20)] = kOpenCell;
    pack->PrepareSummon();
    ASSERT_EQ(pack->IsReserved(), 1);
    EXPECT_EQ(pack->Cast(), 1);
    EXPECT_EQ(pack->IsReserved(), 0);
    CMoveable* animal = nullptr;
    // The caster is the only other unit on the map, so any other moveable found must be the
    // summoned one.
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                     [&](CGeneric* object)
                     {
                         if (object->AsMoveable() != nullptr && object != caster)
                             animal = object->AsMoveable();
                     });
    ASSERT_NE(animal, nullptr);
    EXPECT_EQ(animal->GetPosition().GetCellX(), 25);
    EXPECT_EQ(animal->GetPlayer(), m_red);
    EXPECT_EQ(animal->GetMaster(), caster);
    // The life time is field 47 of \"Pack\", 100 ticks, untouched as no step has been run since
    // the cast.
    EXPECT_EQ(animal->GetLifeTicks(), 100);
}

TEST_F(MagicSpell, FreezeAndAreaDamageSpareAlliesOwnUnitsAndOtherLevels)
{
    CMoveable* caster = Place("Soldier", m_red, 20, 20);
    // Both items are given before either is cast. The second Give sets the points to 100 again,
    // and the two casts at 20 each fit into that.
    CMagic* frost = Give(caster, "Frost", 100);
    CMagic* blast = Give(caster, "Blast", 100);
    struct Case
    {
        const char* what;
        const char* type;
        CPlayer* owner;
        int32_t x;
        bool hit;
    };
    // The radius of both spells is 3. The enemy at x 22 is two cells from the caster and is hit,
    // the one at x 24 is four cells off and is not.
    const Case cases[] = {
        {"enemy", "Soldier", m_blue, 22, true},        {"own", "Soldier", m_red, 18, false},
        {"ally", "Soldier", m_green, 20, false},       {"beyond the radius", "Soldier", m_blue, 24, false},
        {"cannot be frozen", "Frozen", m_blue, 21, false},
    };
    std::vector<CMoveable*> units;
    // The ally is moved to row 22, two cells south of the caster, so it stands within the radius
    // and is spared for its side alone. The label is turned into a std::string because comparing
    // two char pointers would compare addresses.
    for (const Case& c : cases)
        units.push_back(Place(c.type, c.owner, c.x, c.what == std::string("ally") ? 22 : 20));
    EXPECT_EQ(frost->Cast(), 1);
    EXPECT_EQ(blast->Cast(), 1);
    for (size_t i = 0; i < units.size(); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(units[i]->paralysisTicks > 0, c.hit) << c.what;
        const bool damaged = units[i]->GetHitPoints() < 100;
        // A unit that cannot be frozen is still an enemy in range, so it escapes the freeze but
        // takes the blast's damage.
        const bool damageExpected = c.hit || std::string(c.what) == "cannot be frozen";
        EXPECT_EQ(damaged, damageExpected) << c.what;
    }
    // The caster stands at the centre of both spells and must come out unharmed.
    EXPECT_EQ(caster->paralysisTicks > 0, false);
    EXPECT_EQ(caster->GetHitPoints(), 100);
}

TEST_F(MagicSpell, AStormOfOneHundredTicksPassesTenEightyTen)
{
    CMoveable* caster = Place("Soldier", m_red, 20, 20);
    CMagic* storm = Give(caster, "Tempest", 100);
    EXPECT_EQ(storm->CanCastAt(22, 20, 1, 1), 0); // storms are for the surface
    // The target is 40 cells off on each axis. A cast refused for range answers 0 before the cost
    // is paid.
    EXPECT_EQ(storm->CastAtPoint(60, 60, 0), 0);   // out of range: nothing spent
    EXPECT_EQ(caster->GetMagicPoints(), 100);
    ASSERT_EQ(storm->CastAtPoint(24, 21, 0), 1);
    // The storm is not carried out here; the cast leaves a request with the world's weather, and
    // the test reads that request back.
    const SWeatherRequest& request = m_world->m_weather.GetLastRequest();
    ASSERT_EQ(request.kind, SWeatherRequest::Storm);
    // Copying exactly count values makes the comparison fail on a wrong length too.
    const std::vector<int32_t> values(request.values, request.values + request.count);
    // The list opens with the cell (24, 21) and the radius 4. The 100 ticks follow as 10, 80 and
    // 10. It closes with the 7 from field 63 and the record index of the fire type.
    EXPECT_EQ(values, (std::vector<int32_t>{24, 21, 4, 10, 80, 10, 10, 2, 7, FindRecordByName("Flames")}));
    EXPECT_EQ(request.object, caster);
}

TEST_F(MagicSpell, FailedChancesAndMissingWordsSpendThePoints)
{
    CMoveable* caster = Place("Soldier", m_red, 20, 20);
    CMoveable* enemy = Place("Soldier", m_blue, 22, 20);
    CMagic* seize = Give(caster, "Seize", 100);
    CMagic* shield = Give(caster, "Shield", 100);
    // The capturability mask (word 38 of the target) is 0 for soldiers: nothing to seize.
    EXPECT_EQ(seize->CanCastOn(enemy, 1), 0);
    // A shield without its item type fails once the points are paid.
    EXPECT_EQ(shield->Cast(), 0);
    EXPECT_EQ(caster->GetMagicPoints(), 90);

    // A timed capture: a target that cannot be swayed costs the points and stays; a docile one changes sides for
    // the spell's time, after one draw of stream 1 each.
    CMagic* sway = Give(caster, "Sway", 100);
    // \"Wary\" and \"Docile\" differ only in field 37, 0 against 100, and that decides between
    // resisting and changing sides.
    for (const auto& [type, captured] : {std::pair{"Wary", false}, std::pair{"Docile", true}})
    {
        CMoveable* target = Place(type, m_blue, 23, 20);
        ASSERT_EQ(sway->CanCastOn(target, 1), 1) << type;
        const int32_t before = caster->GetMagicPoints();
        // The cast answers 1 even when the target resists, since the spell was cast and paid for.
        // Whether it worked shows only in the target's conversion and player.
        EXPECT_EQ(sway->CastAt(target), 1) << type;
        EXPECT_EQ(caster->GetMagicPoints(), before - 10) << type;
        EXPECT_EQ(target->HasConversion(), captured ? 1 : 0) << type;
        EXPECT_EQ(target->GetPlayer(), captured ? m_red : m_blue) << type;
        // The second target is placed in the same cell.
        target->UnregisterNet(0);
    }
}

TEST_F(MagicSpell, AConversionReplacesTheUnitInItsCell)
{
    CMoveable* caster = Place("Soldier", m_red, 20, 20);
    CMoveable* target = Place("Wary", m_blue, 22, 21, 96);
    CMagic* turn = Give(caster, "Turn", 100);
    EXPECT_EQ(turn->CanCastOn(caster, 0), 0); // never the caster
    ASSERT_EQ(turn->CastAt(target), 1);
    // The old unit has left the map, but the fixture's reference keeps it alive, so it can still
    // be asked.
    EXPECT_FALSE(target->IsPlaced());
    CMoveable* made = nullptr;
    // The new unit is not returned by the cast and has to be looked up by its type. It keeps the
    // target's owner and cell, not those of the caster.
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                     [&](CGeneric* object)
                     {
                         if (object->GetTypeId() == FindRecordByName("Frozen"))
                             made = object->AsMoveable();
                     });
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetPlayer(), m_blue);
    EXPECT_EQ(made->GetPosition().GetCellX(), 22);
    EXPECT_EQ(made->GetPosition().GetCellY(), 21);
}

TEST_F(MagicSpell, AFireWallOfSixCoversSevenCellsAcrossTheFacing)
{
    for (const auto& [yaw, alongX] : {std::pair{0, true}, std::pair{64, false}, std::pair{128, true}})
    {
        CMoveable* caster = Place("Soldier", m_red, 30, 30);
        CMagic* blaze = Give(caster, "Blaze", 100);
        // The yaw is passed in and need not match the caster, who faces north in all three rounds.
        // Facing north or south the wall runs along x, facing east along y.
        ASSERT_EQ(blaze->CastWith(30, 25, 0, yaw), 1) << yaw;
        // Half the length of 6 is 3, so offsets -3 to 3 burn, seven cells in all. The loop goes
        // one cell further at each end to show that the wall stops there.
        for (int32_t i = -4; i <= 4; ++i)
        {
            const int32_t x = alongX ? 30 + i : 30;
            const int32_t y = alongX ? 25 : 25 + i;
            EXPECT_EQ(Burning(x, y), i >= -3 && i <= 3 ? 1 : 0) << "yaw " << yaw << " offset " << i;
        }
        // All three walls cross the same middle cell, so the fires of one round are removed before
        // the next is counted.
        std::vector<CGeneric*> fires;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                         [&](CGeneric* object)
                         {
                             if (dynamic_cast<CSmokeFire*>(object) != nullptr)
                                 fires.push_back(object);
                         });
        for (CGeneric* fire : fires)
            fire->UnregisterNet(0);
        caster->UnregisterNet(0);
    }
}

TEST_F(MagicSpell, TeleportationLandsOnTheReservedCell)
{
    CMoveable* caster = Place("Soldier", m_red, 20, 20);
    CMagic* leap = Give(caster, "Leap", 100);
    Place("Soldier", m_blue, 30, 20);
    Occupy(30, 20);
    // The target cell is taken, so the spell reserves another near it. Cast and reservation are
    // separate steps, and the cast goes to the reserved cell, not to the one named in its
    // arguments.
    leap->PrepareCastAt(30, 20, 0);
    ASSERT_EQ(leap->IsReserved(), 1);
    EXPECT_EQ(leap->CastAtPoint(30, 20, 0), 1);
    EXPECT_EQ(leap->IsReserved(), 0);
    // The caster faces north, yet (30, 19) is not preferred as it would be for a summon; the ring
    // order gives the north-west cell (29, 19).
    EXPECT_EQ(caster->GetPosition().GetCellX(), 29);
    EXPECT_EQ(caster->GetPosition().GetCellY(), 19);
}

TEST_F(MagicSpell, CastingAbilitiesCastAtTheActionFrameOnce)
{
    struct Case
    {
        const char* type;
        int32_t begins;            // BeginAbility's answer
        int32_t ticksToCast;       // ability steps until the enemy is frozen (0: at once)
        int32_t ticksToEnd;        // ability steps until the unit is idle again
    };
    // No animation: cast at once, the state kept. Kind 1: frames 2..6 acting at 4. Kind 2: acting at its last frame.
    const Case cases[] = {{"Frost", 0, 0, 0}, {"SlowFrost", 1, 3, 5}, {"LateFrost", 1, 3, 3}};
    for (const Case& c : cases)
    {
        CMoveable* caster = Place("Soldier", m_red, 20, 20);
        CMoveable* enemy = Place("Soldier", m_blue, 21, 20);
        Give(caster, c.type, 100);
        const int32_t stateBefore = caster->GetState();
        EXPECT_EQ(caster->BeginAbility(CMagic::KindFreeze), c.begins) << c.type;
        if (c.begins == 0)
        {
            EXPECT_GT(enemy->paralysisTicks, 0) << c.type;
            EXPECT_EQ(caster->GetState(), stateBefore) << c.type;
        }
        else
        {
            EXPECT_EQ(caster->GetState(), CMoveable::StateAbility) << c.type;
            int32_t castAt = 0;
            int32_t endAt = 0;
            // Ten steps are the limit, more than either animation needs, so a cast that does not
            // finish shows up as a wrong endAt instead of an endless loop.
            for (int32_t tick = 1; tick <= 10 && endAt == 0; ++tick)
            {
                caster->AbilityStep();
                // Only the first step that finds the enemy frozen is recorded. Both checks follow
                // the same step, which lets one step count as cast and end.
                if (castAt == 0 && enemy->paralysisTicks > 0)
                    castAt = tick;
                if (caster->GetState() != CMoveable::StateAbility)
                    endAt = tick;
            }
            EXPECT_EQ(castAt, c.ticksToCast) << c.type;
            EXPECT_EQ(endAt, c.ticksToEnd) << c.type;
            // One cost of 20 is gone from 100, though the ability ran over several steps.
            EXPECT_EQ(caster->GetMagicPoints(), 80) << c.type; // cast once
        }
        caster->UnregisterNet(0);
        enemy->UnregisterNet(0);
    }
}

// The built-in unit script turns the cast commands into casts of the magic of kind number - 49: without target
// (Freeze, 51), on the command's object (Healing, 72) and at its cell facing its second cell's x (the fire wall, 74).
TEST_F(MagicSpell, TheBuiltInUnitScriptCastsFromTheCastCommands)
{
    struct Case
    {
        uint16_t number;
        const char* magic;
        bool onAlly;
    };
    // The kinds follow from the numbers: 51 gives 2, 72 gives 23 and 74 gives 25, which are the
    // values in field 37 of \"Frost\", \"Heal\" and \"Blaze\".
    for (const Case& c : {Case{51, "Frost", false}, Case{72, "Heal", true}, Case{74, "Blaze", false}})
    {
        SCOPED_TRACE(c.number);
        CMoveable* caster = Place("Soldier", m_red, 20, 20);
        CMoveable* enemy = Place("Soldier", m_blue, 21, 20);
        CMoveable* ally = Place("Soldier", m_green, 20, 22);
        Give(caster, c.magic, 100);
        ally->SetHitPoints(50);
        auto* command = new CCommand(c.number);
        command->m_pos1 = CByte3(25, 20, 0);
        // Here x is a yaw, not a cell: 64 faces east, so the wall runs along y through (25, 20).
        command->m_pos2 = CByte3(64, 0, 0);
        if (c.onAlly)
            command->SetTarget(ally);
        caster->SetCommand(command, 0, 1, 0);
        // The caster goes on using the command in the steps below, so it holds a reference of its
        // own and the test's one can go.
        command->Release();
        for (int32_t tick = 0; tick < 3; ++tick)
            caster->Step(0);
        EXPECT_LT(caster->GetMagicPoints(), 100) << "cast once";
        if (c.number == 51)
            EXPECT_GT(enemy->paralysisTicks, 0);
        else if (c.number == 72)
            EXPECT_EQ(ally->GetHitPoints(), 80);
        else
            EXPECT_GT(Burning(25, 20), 0);
        for (CMoveable* unit : {caster, enemy, ally})
            unit->UnregisterNet(0);
    }
}

TEST_F(MagicSpell, AnInterruptedCastNeverCasts)
{
    CMoveable* caster = Place("Soldier", m_red, 20, 20);
    CMoveable* enemy = Place("Soldier", m_blue, 21, 20);
    Give(caster, "SlowFrost", 100);
    // Starting the ability costs nothing yet; points are taken at the action frame, which is why
    // all 100 remain at the end.
    ASSERT_EQ(caster->BeginAbility(CMagic::KindFreeze), 1);
    caster->AbilityStep();
    // An order interrupts the cast before its action frame.
    EXPECT_EQ(caster->InterruptForOrder(nullptr), 1);
    // Ten steps outlast the whole five-frame animation, so a cast that was merely delayed would be
    // seen too.
    for (int32_t tick = 0; tick < 10; ++tick)
        caster->Step(0);
    EXPECT_LE(enemy->paralysisTicks, 0);
    EXPECT_EQ(caster->GetMagicPoints(), 100);
    // 255 is the number for no ability under way; without it a later step could take up the
    // dropped cast again.
    EXPECT_EQ(caster->abilityNumber, 255);
}

TEST_F(MagicSpell, ATrapSpellLaysADamageTrapOfTheCastersSide)
{
    CMoveable* caster = Place("Soldier", m_red, 20, 20);
    CMagic* pit = Give(caster, "Pit", 100);
    EXPECT_EQ(pit->CanCastAt(20, 20, 0, 1), 0); // the caster's own cell is taken
    // A trap needs no reservation beforehand: the cell named in the call is used directly.
    ASSERT_EQ(pit->CastAtPoint(24, 20, 0), 1);
    CArtefactHolder* trap = nullptr;
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                     [&](CGeneric* object)
                     {
                         if (auto* found = dynamic_cast<CArtefactHolder*>(object))
                             trap = found;
                     });
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(trap->GetPosition().GetCellX(), 24);
    EXPECT_EQ(trap->GetTrapKind(), CArtefactHolder::KindDamage);
    EXPECT_EQ(trap->GetTrapState(), CArtefactHolder::StateArmed);
    // The trap records its side as a player number, 0 for red, and the unit that laid it as a
    // pointer. TearDown clears that pointer before the units are released.
    EXPECT_EQ(trap->GetOwnerPlayer(), 0);
    EXPECT_EQ(trap->GetOwnerUnit(), caster);
}

TEST_F(MagicSpell, AShieldIsATimedEffectThatStopsMagicRegenerationAndGoesOutInSleep)
{
    CMoveable* caster = Place("Soldier", m_red, 20, 20);
    CMagic* guard = Give(caster, "Guard", 100);
    // Regeneration is turned on first, otherwise the flag being clear after the cast would prove
    // nothing.
    caster->SetMagicRegenFlag(true);
    ASSERT_EQ(guard->Cast(), 1);
    EXPECT_EQ(caster->GetMagicPoints(), 90);
    // The cast answers only success, so the new effect is found among the caster's equipment by
    // its type. A negative index means it is not there.
    const int32_t index = caster->FindEquipmentByType(FindRecordByName("Ward"));
    ASSERT_GE(index, 0);
    auto* ward = dynamic_cast<C10421*>(caster->GetEquipment(index));
    ASSERT_NE(ward, nullptr);
    // The magic's duration and icon 4, whatever the type says.
    EXPECT_EQ(ward->GetTicksLeft(), 60);
    EXPECT_EQ(ward->GetButtonIcon(), 4);
    EXPECT_EQ(ward->BlocksMagicRegen(), 1);
    EXPECT_EQ(caster->GetFlags() & CActive::FlagMagicRegen, 0u);
    // Falling asleep puts the shield out: it is gone after its next step.
    caster->SetPosture1(1);
    // Sleep only sets the remaining time to zero. The effect takes itself out of the equipment on
    // its own step, so the pointer is not used after that.
    EXPECT_EQ(ward->GetTicksLeft(), 0);
    ward->Step(0);
    EXPECT_LT(caster->FindEquipmentByType(FindRecordByName("Ward")), 0);
    caster->SetPosture1(0);
}

TEST_F(MagicSpell, AWildAnimalJoinsTheGamesWildAnimalsWhenThereAreAny)
{
    // -1 means the game has no wild animal player, and the animal then joins the caster's side.
    // With 1 it goes to blue, although red cast the spell. The owner is held by address and has to
    // be dereferenced when compared.
    for (const auto& [wild, owner] : {std::pair{-1, &m_red}, std::pair{1, &m_blue}})
    {
        CGame::SetWildAnimalPlayer(wild);
        CMoveable* caster = Place("Soldier", m_red, 20, 20);
        CMagic* wolves = Give(caster, "Wolves", 100);
        wolves->PrepareCastAt(24, 20, 0);
        ASSERT_EQ(wolves->IsReserved(), 1);
        ASSERT_EQ(wolves->CastAtPoint(24, 20, 0), 1) << wild;
        CMoveable* animal = nullptr;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                         [&](CGeneric* object)
                         {
                             if (object->AsMoveable() != nullptr && object != caster)
                                 animal = object->AsMoveable();
                         });
        ASSERT_NE(animal, nullptr) << wild;
        EXPECT_EQ(animal->GetPlayer(), *owner) << wild;
        // A wild animal serves nobody and lives on.
        EXPECT_EQ(animal->GetMaster(), nullptr) << wild;
        // The next round's walk takes any moveable besides its caster as the animal, so neither
        // unit of this round may remain on the map.
        animal->UnregisterNet(0);
        caster->UnregisterNet(0);
    }
    // TearDown does not reset this global, so the test has to do it itself.
    CGame::SetWildAnimalPlayer(-1);
}

TEST_F(MagicSpell, ARolePlayingCasterSummonsUpToItsCreatureLimit)
{
    auto* sage = dynamic_cast<CRPGUnit*>(Place("Sage", m_red, 20, 20));
    ASSERT_NE(sage, nullptr);
    CMagic* beasts = Give(sage, "Beasts", 100);
    // Two creatures of the category; the third is refused while both live.
    for (int32_t i = 0; i < 2; ++i)
    {
        // The limit is field 77 of \"Beasts\", 2. After two casts 80 of the 100 points are left,
        // so the refusal that follows comes from the limit and not from the cost.
        EXPECT_EQ(beasts->CanCast(), 1) << i;
        beasts->PrepareSummon();
        ASSERT_EQ(beasts->Cast(), 1) << i;
    }
    EXPECT_EQ(beasts->CanCast(), 0);
    // No mirror magic: no images at all.
    EXPECT_EQ(sage->MayMakeMirrorImage(), 0);
    // A creature that dies frees its place.
    CMoveable* dead = nullptr;
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                     [&](CGeneric* object)
                     {
                         if (object->AsMoveable() != nullptr && object != sage && dead == nullptr)
                             dead = object->AsMoveable();
                     });
    ASSERT_NE(dead, nullptr);
    // Leaving the map counts as death for the limit. The place is free at once, with no step of
    // the caster in between.
    dead->UnregisterNet(0);
    EXPECT_EQ(beasts->CanCast(), 1);
    sage->ReleaseHeld(0);
}

// A caster lets go of its dead creatures on its own step, on the map and on a tower alike; living ones stay listed.
TEST_F(MagicSpell, ACastersStepLetsGoOfItsDeadCreatures)
{
    for (const bool onTower : {false, true})
    {
        SCOPED_TRACE(onTower ? "tower step" : "step on the map");
        // Nothing of the first round is cleared away, so the second one is played 20 cells further
        // east.
        auto* sage = dynamic_cast<CRPGUnit*>(Place("Sage", m_red, onTower ? 40 : 20, 20));
        ASSERT_NE(sage, nullptr);
        CMagic* beasts = Give(sage, "Beasts", 100);
        for (int32_t i = 0; i < 2; ++i)
        {
            beasts->PrepareSummon();
            ASSERT_EQ(beasts->Cast(), 1) << i;
        }
        // Creatures are listed in the order they were summoned: the front one is made to die, the
        // back one must survive in the list.
        ASSERT_EQ(sage->GetSummoned().size(), 2u);
        CGeneric* dead = sage->GetSummoned().front().Get();
        CGeneric* living = sage->GetSummoned().back().Get();
        if (onTower)
            sage->TowerStep(0);
        else
            EXPECT_EQ(sage->PrepareStep(), 1);
        // The first step runs with both creatures alive, which shows that a step does not simply
        // empty the list.
        EXPECT_EQ(sage->GetSummoned().size(), 2u) << "both live";

        dead->AsMoveable()->UnregisterNet(0);
        if (onTower)
            sage->TowerStep(0);
        else
            EXPECT_EQ(sage->PrepareStep(), 1);
        ASSERT_EQ(sage->GetSummoned().size(), 1u);
        EXPECT_EQ(sage->GetSummoned().front().Get(), living);
    }
}

TEST_F(MagicSpell, ADiagonalFireWallLaysHalfCellStepsAndRepeatsItsFarPoint)
{
    // Length 6 facing yaw 32 from (30, 25): half 3; the first side runs toward smaller x and y, the other toward
    // larger ones.
    CMoveable* caster = Place("Soldier", m_red, 40, 40);
    CMagic* blaze = Give(caster, "Blaze", 100);
    ASSERT_EQ(blaze->CastWith(30, 25, 0, 32), 1);
    // Points are compared in map units, not cells, and a multiset keeps repeats, so the point laid
    // twice must be found exactly twice.
    std::multiset<std::pair<int32_t, int32_t>> fires;
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                     [&](CGeneric* object)
                     {
                         if (dynamic_cast<CSmokeFire*>(object) != nullptr)
                             fires.emplace(object->GetPosition().GetUX(), object->GetPosition().GetUY());
                     });
    // Offsets may pass 255 and reach into the next cell. A point's second lies 128 units further
    // on both axes, from (192, 64) to (320, 192), which is half a cell. For example point(28, 23,
    // 320, 192) is (7488, 6080).
    const auto point = [](int32_t cx, int32_t cy, int32_t dx, int32_t dy) { return std::pair{cx * 256 + dx, cy * 256 + dy}; };
    const std::multiset<std::pair<int32_t, int32_t>> expected = {
        // First side: i = 0, 1, 2 each a point and its second; i = 3 repeats the second of i = 2, then its own.
        point(30, 25, 192, 64), point(30, 25, 320, 192), point(29, 24, 192, 64), point(29, 24, 320, 192),
        point(28, 23, 192, 64), point(28, 23, 320, 192), point(28, 23, 320, 192), point(27, 22, 320, 192),
        // Other side: i = 1 and 2 with their seconds, i = 3 alone.
        point(31, 26, 192, 64), point(31, 26, 320, 192), point(32, 27, 192, 64), point(32, 27, 320, 192),
        point(33, 28, 192, 64)};
    EXPECT_EQ(fires, expected);
}

TEST_F(MagicSpell, TeleportingOntoATowerEntersItWhileItTakesTheCasterElseLandsNearby)
{
    for (const bool taken : {false, true})
    {
        SCOPED_TRACE(taken ? "taken meanwhile" : "free");
        // Place handles only moveable units, so the tower is built by hand and the test must
        // unregister and release it itself.
        auto* tower = new CBuilding();
        ASSERT_EQ(tower->InitFromType(FindRecordByName("Watch")), 1);
        tower->SetPlayer(m_red);
        tower->CreatePos(30, 20, 0, 0, 0, 0);
        tower->SetSeenMask(0xFFFF);
        Occupy(30, 20);
        CMoveable* caster = Place("Climber", m_red, 20, 20);
        CMagic* leap = Give(caster, "Leap", 100);
        leap->PrepareCastAt(30, 20, 0);
        ASSERT_EQ(leap->IsReserved(), 1);
        // The building is marked as well as the item, so both marks must be gone after the cast,
        // whichever way it ends.
        EXPECT_EQ(leap->GetReservedObject(), tower);
        EXPECT_TRUE(tower->IsReservedBySpell());
        CMoveable* other = nullptr;
        if (taken)
        {
            // The place is taken after the reservation was made, so the cast itself has to find
            // out that the tower is full. The other unit leaves the grid before it is put on the
            // tower.
            other = Place("Climber", m_red, 10, 10);
            other->LeaveGrid(1, 0);
            tower->PutUnitOnTower(other, 1);
        }
        // A full tower does not make the cast fail: the caster lands in a free cell within
        // SearchRings of it.
        EXPECT_EQ(leap->CastAtPoint(30, 20, 0), 1);
        EXPECT_EQ(leap->IsReserved(), 0);
        EXPECT_FALSE(tower->IsReservedBySpell());
        if (!taken)
        {
            EXPECT_EQ(tower->GetTowerUnit(), caster);
            EXPECT_NE(caster->IsTowerUnit(), 0);
            // The unit comes off before the tower goes, since TearDown still has to release it.
            tower->RemoveTowerUnit(caster);
        }
        else
        {
            EXPECT_EQ(caster->IsTowerUnit(), 0);
            const CShort3& at = caster->GetPosition();
            EXPECT_LE(CMagic::CellDistance(at.GetCellX() - 30, at.GetCellY() - 20), CMagic::SearchRings);
            tower->RemoveTowerUnit(other);
        }
        tower->UnregisterNet(0);
        tower->Release();
        // The next round marks this cell again and needs it open until then. The loop covers units
        // of earlier rounds as well, as the list is not emptied in between.
        CellLayers().cellWord[CellIndex(30, 20)] = kOpenCell;
        for (CMoveable* unit : m_units)
            unit->UnregisterNet(0);
    }
}

TEST_F(MagicSpell, AReservationReadsBackWithTheItem)
{
    // An item of nobody's, so that its form holds no owner.
    auto* pack = dynamic_cast<CMagic*>(CreateObjectOfType(FindRecordByName("Pack")));
    ASSERT_NE(pack, nullptr);
    // With no caster to supply a position or facing, the cell to search from is given directly.
    ASSERT_EQ(pack->ReserveCellNear(20, 20, 0, 0), 1);
    const std::vector<uint8_t> bytes = SaveObject(pack);
    auto* copy = dynamic_cast<CMagic*>(LoadObject(bytes));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->IsReserved(), 1);
    // The reserved cell has three parts: x, y and level.
    EXPECT_TRUE(std::equal(pack->GetReservedCell(), pack->GetReservedCell() + 3, copy->GetReservedCell()));
    EXPECT_EQ(copy->GetAvailableFlag(), pack->GetAvailableFlag());
    // Saving the copy must give the same bytes, which also covers whatever the checks above do not
    // compare.
    EXPECT_EQ(SaveObject(copy), bytes);
    // The copy leaves the cell to the original.
    copy->ReleaseHeld(0);
    copy->LowerRefCount(1);
    copy->Release();

    // Seeds of the object-archive fuzz target (a first byte, then the object) and of the unit-load target.
    const auto write = [](const char* variable, const char* name, const std::vector<uint8_t>& form, bool kindByte)
    {
        const char* folder = std::getenv(variable);
        if (folder == nullptr)
            return;
        if (FILE* file = std::fopen((std::string(folder) + "/" + name).c_str(), "wb"))
        {
            const uint8_t kind = 1;
            // The object-archive form starts with one extra byte, 1, ahead of the object; the unit
            // form has none.
            if (kindByte)
                std::fwrite(&kind, 1, 1, file);
            std::fwrite(form.data(), 1, form.size(), file);
            std::fclose(file);
        }
    };
    write("TARNHELVE_OBJARCHIVE_SEEDS", "magic_reserved", bytes, true);
    // The bytes were taken while the cell was reserved, so giving it up now does not change the
    // seed.
    pack->CancelReservation();
    pack->Release();
    // The rest serves only to write the second seed, so the caster is not even created when no
    // folder is given.
    if (std::getenv("TARNHELVE_UNIT_SEEDS") == nullptr)
        return;
    // A caster of no side (a side's player is no part of a unit's form) in the middle of summoning.
    CMoveable* caster = Place("Soldier", nullptr, 20, 20, 64);
    CMagic* beasts = Give(caster, "Beasts", 100);
    // The unit is saved between reserving and casting, so the form holds a reservation in
    // progress.
    beasts->PrepareSummon();
    ASSERT_EQ(beasts->IsReserved(), 1);
    write("TARNHELVE_UNIT_SEEDS", "caster_with_magic", SaveObject(caster), false);
    beasts->CancelReservation();
}
