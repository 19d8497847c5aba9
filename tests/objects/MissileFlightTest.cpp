// Missiles in flight: the cell probe, the flights of the kinds, the blast wave, capture and freeze, kill credit and
// the impact effects.
#include "app/state/CGame.h"
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/C411.h"
#include "objects/CExpl.h"
#include "objects/CMapObject.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "objects/buildings/CBuilding.h"
#include "objects/C80000000.h"
#include "objects/effects/CSmoke.h"
#include "objects/missiles/MissileFlightMath.h"
#include "objects/missiles/MissileProbe.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/TraceCapture.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Units of 1000 hit points and no armour, class 2 (bit 4); missiles of every kind; an explosion category of five
// records for the impact variants.
constexpr const char* kMissileTypes = R"(
category type 5
record "Dummy" size 135 @0 0x300111 @1 "Long" @23 1000 @93 2 @99 1 1 1 1 1 1 @109 "Anim"
record "Frail" size 135 @0 0x300111 @1 "Long" @23 1 @93 2 @99 1 1 1 1 1 1 @109 "Anim"
record "Anim" size 260 @19 1 @20 1
record "Wall" size 94 @0 0x211 @1 "M1" @23 100
record "Screen" size 94 @0 0x211 @1 "M1" @23 100 @33 0x2000000
record "Ball1" size 59 @0 0x10411 @1 "M1" @33 1 @38 10
record "Ball2" size 59 @0 0x10411 @1 "M1" @33 2 @38 10
record "Lob" size 59 @0 0x10411 @1 "M1" @33 3 @34 32 @38 10
record "Still" size 59 @0 0x10411 @1 "M1" @33 3 @34 0 @38 10
record "Fast" size 59 @0 0x10411 @1 "M1" @33 4 @34 400 @38 10
record "Odd" size 59 @0 0x10411 @1 "M1" @33 200 @34 16 @38 10
record "Drop" size 59 @0 0x10411 @1 "M1" @33 5 @34 128 @36 1 @37 2 @38 0 0 80 0 0
record "Blast" size 59 @0 0x10411 @1 "M1" @33 2 @36 1 @37 3 @38 768
record "Spare" size 59 @0 0x10411 @1 "M1" @33 2 @36 1 @37 3 @38 768 @58 1
record "Frost" size 59 @0 0x10411 @1 "M1" @33 2 @38 50 @51 5 @52 4 @53 4
record "FrostOnly" size 59 @0 0x10411 @1 "M1" @33 2 @38 50 @51 5 @52 0 @53 4
record "Flash" size 59 @0 0x10411 @1 "M1" @33 1 @56 "Burst0"
record "Captive" size 135 @0 0x300111 @1 "Long" @23 1000 @37 100 @38 1 @93 2 @99 1 1 1 1 1 1 @109 "Anim"
record "Beam" size 59 @0 0x10411 @1 "M1" @33 6 @34 0 @35 5 @38 40
record "Plank" size 94 @0 0x211 @1 "Plank" @23 100 @33 3
record "Post" size 125 @0 0x10111 @1 "Post" @23 100 @92 5
record "Trail" size 46 @0 0x80411 @1 "M1" @37 12 12 12 @40 3 @41 4 40 8 @44 2 @45 128
record "Wing" size 135 @0 0x300111 @1 "Wing" @23 1000 @31 3 @93 2 @99 1 1 1 1 1 1 1 @109 "Anim"
record "Trailed" size 59 @0 0x10411 @1 "M1" @17 "Trail" @33 3 @34 64 @38 10
category type 7
record "Burst0" size 36 @0 0x20411 @1 "M2" @33 50 @34 0 @35 -1
record "Burst1" size 36 @0 0x20411 @1 "M2" @33 50 @34 0 @35 -1
record "Burst2" size 36 @0 0x20411 @1 "M2" @33 50 @34 0 @35 -1
record "Burst3" size 36 @0 0x20411 @1 "M2" @33 50 @34 0 @35 -1
record "Burst4" size 36 @0 0x20411 @1 "M2" @33 50 @34 0 @35 -1
)";

// SetUp writes this value into both height layers of the whole map, so tests give heights as this
// floor plus an offset. A test that needs a raised cell overwrites that one entry of
// referenceHeight.
constexpr int32_t kMissileFloor = 100;

// Coordinates go in as unsigned 16-bit values, since a far point such as 200 * 256 = 51200 would
// not fit a signed one. Map units are 256 to a cell.
CShort3 MissileAt(int32_t x, int32_t y, int32_t z)
{
    CShort3 position;
    position.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z));
    return position;
}

// The middle of a cell at a height.
CShort3 MissileCell(int32_t x, int32_t y, int32_t z)
{
    // Cell 14 becomes 14 * 256 + 128 = 3712, or 0xe80, and cell 10 becomes 2688, or 0xa80. The
    // trace test spells out these same two numbers in its expected text.
    return MissileAt(x * 256 + 128, y * 256 + 128, z);
}

} // namespace

// A 64 x 64 world whose floor lies at 100, a red and a blue side.
class MissileFlight : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // The registered mesh names are the ones the records above carry in field @1. A new mesh
        // name in a record needs a registration here as well.
        m_meshes.Register(Mesh("Long", {40, 1, 1, 1}));
        CMeshInfo post = Mesh("Post", {1, 1, 1, 1});
        // Raises the tower-top slot 300 units above the mesh origin for the building of the
        // manned-tower test.
        post.m_slots[CBuilding::SlotTowerTop].position = CShort3(0, 0, 300);
        m_meshes.Register(post);
        CMeshInfo plank = Mesh("Plank", {1, 1, 1, 1});
        // With the piece set at height 20, this puts its surface at 20 + 40 = 60, the border that
        // the bridge test checks from both sides.
        plank.m_height = 40;
        m_meshes.Register(plank);
        CMeshInfo wing = Mesh("Wing", {1, 1, 1, 1});
        // A flyer at 400 therefore reaches up to 450, and the flyer test probes one unit beyond
        // each end of that span.
        wing.m_height = 50;
        m_meshes.Register(wing);
        partest::LoadText(kMissileTypes);
        RegisterDefaultUnitScripts();
        m_world = AddWorld(0);
        CCellLayers& layers = CellLayers();
        std::fill(std::begin(layers.referenceHeight), std::end(layers.referenceHeight), uint16_t{kMissileFloor});
        std::fill(std::begin(layers.height), std::end(layers.height), uint16_t{kMissileFloor});
        m_red = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        m_blue = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        // A fixed seed makes the random draws repeat from run to run.
        SeedGameRandom(3);
        // The trace test expects this number as "tick=50" in each of its four lines, so changing
        // it means changing those strings too.
        CGame::SetGameTick(50);
    }
    // Undoes SetUp in roughly reverse order: hooks and trace switches first, then objects, then
    // the unit scripts and the tick, and the base fixture last. Objects go while the scripts are
    // still registered.
    void TearDown() override
    {
        // Clears the roll that the reflection test installs, so that it does not carry over into
        // the next test. The two trace resets below do the same for the trace test.
        SetMissilePingRoll(nullptr);
        SetNetTraceOffline(0);
        SetNetTraceSwitch(5, 0);
        // The objects are collected during the walk and unregistered after it, so the grid does
        // not change under the walk. They are looked up here because m_objects lists none of the
        // missiles or explosions the tests make.
        std::vector<CGeneric*> others;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                         [&](CGeneric* object)
                         {
                             if (dynamic_cast<C411*>(object) != nullptr)
                                 others.push_back(object);
                         });
        for (CGeneric* object : others)
            object->UnregisterNet(0);
        // Gives back the references that Unit, Obstacle and some tests stored. A unit also drops
        // what it holds before its own reference goes.
        for (CMapObject* object : m_objects)
        {
            object->UnregisterNet(0);
            if (CMoveable* unit = object->AsMoveable())
                unit->ReleaseHeld(0);
            object->Release();
        }
        UnregisterDefaultUnitScripts();
        CGame::SetGameTick(0);
        ObjectFixture::TearDown();
    }

    // Creates a unit of a type for an owner, which may be null, places it in a cell and makes it
    // visible through all sixteen mask bits. The fixture keeps the reference and releases it in
    // TearDown, so callers must not release it unless they also clear m_objects.
    CMoveable* Unit(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName(type), owner, 1, 0));
        // An ASSERT cannot be used here because it needs a function returning void. The failure is
        // therefore recorded with EXPECT, and the null check below keeps the helper from
        // dereferencing the pointer.
        EXPECT_NE(unit, nullptr) << type;
        if (unit == nullptr)
            return nullptr;
        EXPECT_EQ(unit->CreatePos(x, y, 0, 0, 0, 0), 1);
        unit->SetSeenMask(0xFFFF);
        m_objects.push_back(unit);
        return unit;
    }
    // Makes a map object without an owner, restricted to a single cell, and gives it occupancy so
    // that it counts as standing there. Unlike Unit it has no null check, so the type must exist
    // and be a map object.
    CMapObject* Obstacle(const char* type, int32_t x, int32_t y)
    {
        CMapObject* object = CreateObjectOfType(FindRecordByName(type))->AsMapObject();
        object->SetSingleCell(1);
        EXPECT_EQ(object->CreatePos(x, y, 0, 0, 0, 0), 1);
        object->SetOccupancy(4, -1, -1, -1, -1);
        m_objects.push_back(object);
        return object;
    }
    // A missile of a type fired by a shooter (null: none) from a point with a launch pitch; the map holds it.
    static CMissile* Fire(const char* type, CGeneric* shooter, const CShort3& from, uint8_t pitch, int32_t range = 16)
    {
        // The missile is set up in a fixed order: record, range and shooter, then entry into the
        // map. The target is left to the caller, because for some kinds setting it already
        // triggers the hit.
        auto* missile = new CMissile();
        EXPECT_EQ(missile->InitFromType(FindRecordByName(type)), 1);
        missile->Init(range, shooter, 0);
        missile->SetPosition(from, CByte3(64, pitch, 0), CMapObject::PositionEnter);
        missile->SetPlayerMask(0xFFFF);
        // Once the missile has entered the map, the map's reference keeps it alive and the
        // creator's can go. The returned pointer is borrowed, so callers wrap it in a CRefPtr
        // before anything can end the flight.
        missile->Release();
        return missile;
    }
    // Steps a missile until it leaves the map or the limit is reached, and returns the number of
    // steps made. The step that removes it is counted, so a missile that leaves on its third step
    // gives 3. A result equal to the limit does not tell whether it is still placed.
    static int32_t Steps(CMissile* missile, int32_t most)
    {
        // A step may take the missile off the map and with it the map's reference. This one keeps
        // the object valid for the IsPlaced check that follows.
        CRefPtr<CMissile> held(missile);
        int32_t n = 0;
        while (n < most && missile->IsPlaced())
        {
            missile->Step(0);
            ++n;
        }
        return n;
    }
    // Lists the type ids of the explosions on the map by walking the whole grid. The count matters
    // as well as the ids, since a leftover explosion from an earlier case would show up here.
    static std::vector<int32_t> ExplosionTypes()
    {
        std::vector<int32_t> types;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                         [&](CGeneric* object)
                         {
                             if (dynamic_cast<CExpl*>(object) != nullptr)
                                 types.push_back(object->GetTypeId());
                         });
        return types;
    }

    CW* m_world = nullptr;
    CPlayer* m_red = nullptr;
    CPlayer* m_blue = nullptr;
    // Each entry stands for one reference that TearDown will release. A test that releases its
    // objects itself has to clear the list afterwards, or they would be released twice.
    std::vector<CMapObject*> m_objects;
};

// ---- The cell probe ----

TEST_F(MissileFlight, TheProbeAnswersByHeightAboveTheFloorAndByWhatStandsBelowIt)
{
    CMoveable* unit = Unit("Dummy", m_blue, 20, 20);
    struct Case
    {
        CShort3 point;
        int32_t answer;
        bool withUnit;
    };
    // The borders are exact: 95 above the floor is still near the ground, 96 is free, and one unit
    // below the floor is a strike. Cell 70 lies outside the 64-cell world at low and great height
    // alike. A strike names an object only where a unit stands in the cell.
    const Case cases[] = {
        {MissileCell(70, 10, 0), missileprobe::ProbeOutside, false},
        {MissileCell(70, 10, 4000), missileprobe::ProbeOutside, false},
        {MissileCell(10, 10, kMissileFloor + 95), missileprobe::ProbeNearGround, false},
        {MissileCell(10, 10, kMissileFloor + 96), missileprobe::ProbeFree, false},
        {MissileCell(10, 10, kMissileFloor - 1), missileprobe::ProbeStruck, false},
        {MissileCell(20, 20, kMissileFloor - 1), missileprobe::ProbeStruck, true},
        // The unit's own cell is an obstacle near the path of a point above it.
        {MissileCell(21, 20, kMissileFloor + 500), missileprobe::ProbeNearObstacle, false},
    };
    for (const Case& c : cases)
    {
        // A fresh pointer for each case, so a unit found by one probe cannot be mistaken for the
        // answer of the next.
        CRefPtr<CMapObject> struck;
        EXPECT_EQ(missileprobe::ProbeMissileCell(c.point, nullptr, 1, 0, struck), c.answer)
            << c.point.GetUX() << "," << c.point.GetUY() << "," << c.point.GetUZ();
        EXPECT_EQ(struck.Get(), c.withUnit ? unit : nullptr);
    }
    CRefPtr<CMapObject> struck;
    // With the third argument 0 instead of 1, a point 10 above the floor is free, although that
    // height lies inside the near-ground range checked above.
    EXPECT_EQ(missileprobe::ProbeMissileCell(MissileCell(10, 10, kMissileFloor + 10), nullptr, 0, 0, struck), missileprobe::ProbeFree);
}

// ---- Kinds and flights ----

TEST_F(MissileFlight, KindsOneAndTwoHitTheirObjectAtOnce)
{
    CMoveable* shooter = Unit("Dummy", m_red, 10, 10);
    CMoveable* target = Unit("Dummy", m_blue, 14, 10);
    // Read before the shots, as the expected target point: the second kind aims at this attachment
    // point, while the first keeps the launch point as its target.
    CShort3 aim;
    target->GetAttachPos(0, 0, 0, aim);
    const CShort3 from = MissileCell(10, 10, kMissileFloor + 50);
    for (const char* type : {"Ball1", "Ball2"})
    {
        // Both shots hit the same unit, so the comparison value is taken again for each of them.
        const uint16_t before = target->GetHitPoints();
        CMissile* missile = Fire(type, shooter, from, 0);
        CRefPtr<CMissile> held(missile);
        missile->SetTargetObject(target, 0);
        // No Step has been made: SetTargetObject alone delivers the hit and takes the missile off
        // the map.
        EXPECT_FALSE(missile->IsPlaced()) << type;
        EXPECT_LT(target->GetHitPoints(), before) << type;
        EXPECT_EQ(missile->GetTargetPoint(), std::string(type) == "Ball1" ? from : aim) << type;
    }
}

TEST_F(MissileFlight, AFlatShotFliesStraightAndNosesDownPastItsTarget)
{
    CMissile* missile = Fire("Lob", nullptr, MissileCell(10, 10, kMissileFloor + 200), 0);
    CRefPtr<CMissile> held(missile);
    missile->SetTarget(MissileCell(14, 10, kMissileFloor + 200));
    ASSERT_EQ(missile->GetFlightWord(CMissile::FlightStraight), 1);
    // Four cells at 32 a tick: the height holds for 32 ticks, then the pitch sinks a unit a tick.
    for (int32_t i = 0; i < 33; ++i)
        missile->Step(0);
    EXPECT_EQ(missile->GetPosition().GetUZ(), kMissileFloor + 200);
    // The flight word holds the pitch as 16.16 fixed point, which is why sinking by one unit shows
    // as a difference of 65536.
    const int32_t pitch = missile->GetFlightWord(CMissile::FlightPitch);
    missile->Step(0);
    EXPECT_EQ(missile->GetFlightWord(CMissile::FlightPitch), pitch - 65536);
    EXPECT_LT(missile->GetPosition().GetUZ(), kMissileFloor + 200);
    // The limit of 400 is only a stop for a flight that never lands. The missile is expected to
    // come down well before it.
    Steps(missile, 400);
    EXPECT_FALSE(missile->IsPlaced());
}

TEST_F(MissileFlight, AnArcReaimsAtItsApexUnlessItsAimingCoveredUnderFourUnits)
{
    struct Case
    {
        int32_t distance;
        bool reaims;
    };
    // The targets lie at launch height, so the arc climbs and comes back down. Eight cells are
    // 2048 units and give a re-aim, while 3 units stay below the four-unit limit.
    for (const Case c : {Case{8 * 256, true}, Case{3, false}})
    {
        CMissile* missile = Fire("Lob", nullptr, MissileCell(10, 10, kMissileFloor + 200), 32);
        CRefPtr<CMissile> held(missile);
        CShort3 target = MissileCell(10, 10, kMissileFloor + 200);
        target.SetU(static_cast<uint16_t>(target.GetUX() + c.distance), target.GetUY(), target.GetUZ());
        missile->SetTarget(target);
        ASSERT_EQ(missile->GetFlightWord(CMissile::FlightStraight), 0);
        // Aiming computes the total distance anew, so a later change of this word is taken as the
        // sign of a re-aim.
        const int32_t total = missile->GetFlightWord(CMissile::FlightDistTotal);
        bool changed = false;
        for (int32_t i = 0; i < 200 && missile->IsPlaced(); ++i)
        {
            // Sampled before the step, so that the step which passes the apex still counts as
            // begun while climbing. The signed cast matters: a pitch byte of 255 reads as -1,
            // which is downwards.
            const bool up = static_cast<int8_t>(missile->GetDirection().y) >= 0;
            missile->Step(0);
            // A missile that ended in this very step is left out, so that whatever its flight
            // words hold afterwards cannot pass for a re-aim.
            if (up && missile->IsPlaced() && missile->GetFlightWord(CMissile::FlightDistTotal) != total)
            {
                changed = true;
                break;
            }
        }
        EXPECT_EQ(changed, c.reaims) << c.distance;
    }
}

TEST_F(MissileFlight, UnitsOtherThanTheTargetAreFlownThroughAndObstaclesStopTheFlight)
{
    struct Case
    {
        const char* blocker;
        bool stops;
    };
    // The wall and the screen differ in field @33 alone, and the value there lets the missile pass
    // the screen. The unit is passed because the shot is aimed at a point and not at it.
    const Case cases[] = {{"Dummy", false}, {"Wall", true}, {"Screen", false}};
    for (const Case& c : cases)
    {
        CMoveable* shooter = Unit("Dummy", m_red, 10, 10);
        CMapObject* blocker = std::string(c.blocker) == "Dummy" ? Unit("Dummy", m_blue, 13, 10)
                                                                  : Obstacle(c.blocker, 13, 10);
        // The blocker's top lies above the flight.
        CellLayers().referenceHeight[CellIndex(13, 10)] = kMissileFloor + 400;
        const uint16_t before = blocker->GetHitPoints();
        CMissile* missile = Fire("Lob", shooter, MissileCell(10, 10, kMissileFloor + 200), 0);
        CRefPtr<CMissile> held(missile);
        missile->SetTarget(MissileCell(20, 10, kMissileFloor + 200));
        // 24 steps at 32 units cover 768, from x = 2688 to 3456, which is the middle of the
        // blocker's cell 13. A missile still placed at this point has therefore entered the cell
        // without being stopped.
        Steps(missile, 24);
        EXPECT_EQ(missile->IsPlaced(), !c.stops) << c.blocker;
        EXPECT_EQ(blocker->GetHitPoints() < before, c.stops) << c.blocker;
        // Takes away a missile that was let through, so it is not still on the map when the next
        // case starts.
        missile->UnregisterNet(0);
        CellLayers().referenceHeight[CellIndex(13, 10)] = kMissileFloor;
        // The cases share the same cells, so each one clears its occupancy and objects before the
        // next places its own. The floor height of the blocker's cell is restored just above for
        // the same reason.
        for (CMapObject* object : {static_cast<CMapObject*>(shooter), blocker})
        {
            object->SetOccupancy(0, -1, -1, -1, -1);
            object->UnregisterNet(0);
            object->Release();
        }
        m_objects.clear();
    }
}

TEST_F(MissileFlight, AReflectedMissileTurnsOnItsShooterAndReaimsOnce)
{
    // A remainder by 100 is below 100 in every case, so this roll succeeds whenever it is asked,
    // yet it still draws from the game's random numbers under the ping tag.
    SetMissilePingRoll([](CMoveable&) { return GameRand1(CMissile::PingTag) % 100 < 100 ? 1 : 0; });
    // Flat ground at 0 up to the mirror, whose cell's top lies above the flight.
    std::fill(std::begin(CellLayers().referenceHeight), std::end(CellLayers().referenceHeight), uint16_t{0});
    CMoveable* shooter = Unit("Dummy", m_red, 10, 10);
    CMoveable* mirror = Unit("Dummy", m_blue, 14, 10);
    // The top lies at 500 and the flight at 300, so the missile meets the mirror's cell instead of
    // passing over it.
    CellLayers().referenceHeight[CellIndex(14, 10)] = kMissileFloor + 400;
    CMissile* missile = Fire("Lob", shooter, MissileCell(10, 10, kMissileFloor + 200), 0);
    CRefPtr<CMissile> held(missile);
    missile->SetTargetObject(mirror, 0);
    // Four cells are 1024 units, or 32 steps at speed 32, so 40 steps are enough to reach the
    // mirror. The loop stops at the change of shooter, before the returning missile can get any
    // further.
    for (int32_t i = 0; i < 40 && missile->GetShooterObject() == shooter; ++i)
        missile->Step(0);
    // Reflection swaps the roles: the mirror becomes the shooter and the former shooter the
    // target. The one-shot mark is set, and the mirror takes no damage from the hit it turned
    // away.
    EXPECT_EQ(missile->GetShooterObject(), mirror);
    EXPECT_EQ(missile->GetTargetObject(), shooter);
    EXPECT_EQ(missile->GetOneShot(), 1);
    EXPECT_EQ(mirror->GetHitPoints(), 1000);
}

TEST_F(MissileFlight, LeavingTheWorldEndsWithoutImpactAndSpeedZeroLivesOneTick)
{
    // The flight starts two cells from the edge of the 64-cell world and aims at cell 70, so it
    // has to cross the border before it can arrive.
    CMissile* out = Fire("Lob", nullptr, MissileCell(62, 10, kMissileFloor + 300), 0);
    CRefPtr<CMissile> heldOut(out);
    out->SetTarget(MissileCell(70, 10, kMissileFloor + 300));
    Steps(out, 100);
    EXPECT_FALSE(out->IsPlaced());
    EXPECT_TRUE(ExplosionTypes().empty());

    CMissile* still = Fire("Still", nullptr, MissileCell(10, 10, kMissileFloor + 300), 0);
    CRefPtr<CMissile> heldStill(still);
    EXPECT_EQ(still->GetTicksLeft(), 1);
    still->SetTarget(MissileCell(12, 10, kMissileFloor + 300));
    // Steps counts the ending step as well: one tick of life and the step that takes the missile
    // off the map.
    EXPECT_EQ(Steps(still, 10), 2);
}

TEST_F(MissileFlight, AKindOutsideTheTableFallsByItsSpeedAndStrikesWhatStandsBelow)
{
    CMoveable* victim = Unit("Dummy", m_blue, 10, 10);
    CMissile* missile = Fire("Odd", nullptr, MissileCell(10, 10, kMissileFloor + 40), 0);
    CRefPtr<CMissile> held(missile);
    // A target point does not steer a fall.
    missile->SetTarget(MissileCell(14, 10, kMissileFloor));
    // From 40 above the floor the record's speed of 16 gives 24 and then 8. The next step would
    // give -8, below the floor, and is the landing checked after the loop. The horizontal position
    // must not move at all.
    for (const int32_t above : {24, 8})
    {
        missile->Step(0);
        ASSERT_TRUE(missile->IsPlaced()) << above;
        EXPECT_EQ(missile->GetPosition(), MissileCell(10, 10, kMissileFloor + above));
    }
    // The next fall would end below the floor: it lands and hits the unit standing there.
    missile->Step(0);
    EXPECT_FALSE(missile->IsPlaced());
    EXPECT_EQ(victim->GetHitPoints(), 1000 - 10);
}

TEST_F(MissileFlight, AStrikesBombFallsOnItsCellAndBlastsThere)
{
    CMoveable* victim = Unit("Dummy", m_blue, 20, 20);
    CMoveable* far = Unit("Dummy", m_blue, 26, 20);
    ASSERT_EQ(m_red->MakeBombingAttack(20, 20, FindRecordByName("Drop"), 1, 0, 0, -1), 1);
    // The strike is only requested above. The bomb appears on the map once the player's commands
    // are carried out, so the search has to come after this call.
    m_red->ExecuteCommands(0);
    CMissile* bomb = nullptr;
    // The bomb is created inside the player's code, which hands back no pointer, so it is looked
    // up on the grid.
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                     [&](CGeneric* object)
                     {
                         if (auto* missile = dynamic_cast<CMissile*>(object))
                             bomb = missile;
                     });
    ASSERT_NE(bomb, nullptr);
    // Held here too, so that it can still be asked whether it left the map once its blast has ended.
    const CRefPtr<CMissile> held(bomb);
    EXPECT_EQ(bomb->GetPosition().GetHeight(), kMissileFloor + 4096);
    // 4,096 height units at 128 a tick: the 32nd fall ends on the floor, the 33rd lands; then the blast of radius
    // 2 for 8 ticks and the tick that ends it.
    EXPECT_EQ(Steps(bomb, 100), 33 + 8 + 1);
    EXPECT_FALSE(bomb->IsPlaced());
    // The unit in the cell is the object the bomb landed on: the whole damage.
    EXPECT_EQ(victim->GetHitPoints(), 1000 - 80);
    // Six cells from the impact, this unit lies well outside the blast radius of 2.
    EXPECT_EQ(far->GetHitPoints(), 1000);
}

TEST_F(MissileFlight, FastMissilesOverLongDistancesAimWithoutOverflow)
{
    // Speed 400 over 200 cells against the products taken in 64 bits.
    const int64_t horizontal = 200 * 256;
    // 400 * 51200 * 256 is 5,242,880,000 and would not fit 32 bits. Divided by 51200 again it
    // gives 102400, which is the speed 400 in units of 1/256.
    const auto reference = static_cast<int32_t>(int64_t{400} * horizontal * 256 / horizontal);
    EXPECT_EQ(missilemath::HorizontalSpeed(400, static_cast<int32_t>(horizontal), static_cast<int32_t>(horizontal)),
              reference);
    // The product 60 * 65536 * 400 * 2 is 3,145,728,000, above the signed 32-bit maximum of
    // 2,147,483,647, while the quotient, 61440, fits easily.
    EXPECT_EQ(missilemath::PitchRate(60, 400, 51200), static_cast<int32_t>(int64_t{60} * 65536 * 400 * 2 / 51200));
    CMissile* missile = Fire("Fast", nullptr, MissileAt(0, 0, kMissileFloor), 0);
    CRefPtr<CMissile> held(missile);
    missile->SetTarget(MissileAt(200 * 256, 0, kMissileFloor));
    EXPECT_EQ(missile->GetFlightWord(CMissile::FlightHSpeed), reference);
    // The check concerns the aiming alone. The target lies far outside the 64-cell world, so the
    // missile is removed without making a step.
    missile->UnregisterNet(0);
}

// ---- Hits and blasts ----

TEST_F(MissileFlight, ABlastOfRadiusThreeLastsTwelveTicksWithDamageFallingOffWithDistance)
{
    // The shooter stands far outside the radius of three cells, so the hit list below can be
    // expected to hold just the three blue units.
    CMoveable* shooter = Unit("Dummy", m_red, 30, 30);
    CMoveable* centre = Unit("Dummy", m_blue, 10, 10);
    CMoveable* near = Unit("Dummy", m_blue, 11, 10);
    CMoveable* far = Unit("Dummy", m_blue, 12, 10);
    CMissile* missile = Fire("Blast", shooter, MissileCell(10, 10, kMissileFloor), 0);
    CRefPtr<CMissile> held(missile);
    missile->SetTargetObject(centre, 0);
    // The hit on the target does not end this missile: it changes its kind to the blast, collects
    // the units in range and stays on the map.
    ASSERT_EQ(missile->GetKind(), CMissile::KindBlast);
    ASSERT_EQ(missile->GetHitListSize(), 3);
    std::vector<int32_t> distances;
    for (int32_t i = 0; i < 3; ++i)
        distances.push_back(missile->GetHitListDistance(i));
    // The list runs from the farthest unit to the nearest. The last entry is the unit at the
    // centre with distance 0, and entries 0 and 1 belong to the units two cells and one cell away.
    EXPECT_EQ(distances[2], 0);
    EXPECT_GE(distances[0], distances[1]);
    // Four ticks for each cell of radius: 3 gives 12 here, as 2 gives 8 for the bomb of the strike
    // test.
    EXPECT_EQ(missile->GetTicksLeft(), 12);
    for (int32_t i = 0; i < 12; ++i)
        missile->Step(0);
    EXPECT_TRUE(missile->IsPlaced());
    EXPECT_EQ(missile->GetHitListSize(), 0);
    // After twelve steps the list is empty but the missile is still placed. It takes a thirteenth
    // step to leave the map.
    missile->Step(0);
    EXPECT_FALSE(missile->IsPlaced());
    // Damage falls by one point for each unit of distance. The record's 768 equals 3 * 256, so it
    // would reach zero at three cells. The distances come from the hit list and not from the cell
    // numbers.
    EXPECT_EQ(1000 - centre->GetHitPoints(), 768);
    EXPECT_EQ(1000 - far->GetHitPoints(), 768 - distances[0]);
    EXPECT_EQ(1000 - near->GetHitPoints(), 768 - distances[1]);
}

TEST_F(MissileFlight, ABlastThatSparesAlliesLeavesThemUntouched)
{
    CMoveable* shooter = Unit("Dummy", m_red, 30, 30);
    CMoveable* enemy = Unit("Dummy", m_blue, 10, 10);
    // One cell from the centre, this unit is where the plain blast of the previous test does
    // damage. The record used here differs from that one in field @58 alone.
    CMoveable* friendly = Unit("Dummy", m_red, 11, 10);
    CMissile* missile = Fire("Spare", shooter, MissileCell(10, 10, kMissileFloor), 0);
    CRefPtr<CMissile> held(missile);
    missile->SetTargetObject(enemy, 0);
    // Twelve ticks of blast and the step that ends it make 13, so 20 steps cover the whole effect.
    Steps(missile, 20);
    EXPECT_LT(enemy->GetHitPoints(), 1000);
    EXPECT_EQ(friendly->GetHitPoints(), 1000);
}

TEST_F(MissileFlight, AKillWithoutShooterGoesToTheCreditingPlayer)
{
    CMoveable* victim = Unit("Frail", m_blue, 10, 10);
    CMissile* missile = Fire("Ball2", nullptr, MissileCell(9, 10, kMissileFloor + 50), 0);
    CRefPtr<CMissile> held(missile);
    // The credited player has to be set before the target, because this kind strikes inside
    // SetTargetObject and the kill is counted there.
    missile->SetShooter(m_red);
    missile->SetTargetObject(victim, 0);
    // The counter belongs to the player who gets the kill and is indexed by the number of the
    // player who lost the unit.
    EXPECT_EQ(m_red->m_statistics.m_unitsDestroyed[m_blue->GetNumber()], 1);
}

TEST_F(MissileFlight, FreezeOnlyClassesTakeNoDamageAndFreezeWhenAlsoInTheFreezeClasses)
{
    struct Case
    {
        const char* type;
        bool frozen;
    };
    // The two records differ in field @52 alone, 4 against 0. The victim's class bit is 4, so it
    // freezes under the first and not under the second, and it keeps its hit points under both
    // although the damage field holds 50.
    for (const Case c : {Case{"Frost", true}, Case{"FrostOnly", false}})
    {
        CMoveable* shooter = Unit("Dummy", m_red, 30, 30);
        CMoveable* victim = Unit("Dummy", m_blue, 10, 10);
        CMissile* missile = Fire(c.type, shooter, MissileCell(9, 10, kMissileFloor + 50), 0);
        CRefPtr<CMissile> held(missile);
        missile->SetTargetObject(victim, 0);
        EXPECT_EQ(victim->GetHitPoints(), 1000) << c.type;
        EXPECT_EQ(victim->paralysisTicks > 0, c.frozen) << c.type;
        for (CMapObject* object : m_objects)
        {
            object->UnregisterNet(0);
            object->AsMoveable()->ReleaseHeld(0);
            object->Release();
        }
        // TearDown would otherwise release the objects of this pass a second time. The next pass
        // places new units in the same cells.
        m_objects.clear();
    }
}

TEST_F(MissileFlight, AnImpactInTheAirOverWaterOrOnTheGroundTakesItsVariant)
{
    struct Case
    {
        int32_t height;
        uint32_t cellType;
        const char* expected;
    };
    // The record names the first burst alone, so the other variants below are chosen at the moment
    // of impact.
    ASSERT_EQ(GetParamRecord(FindRecordByName("Flash"))->GetIntOr(CMissile::FieldImpact, -1), FindRecordByName("Burst0"));
    // The launch point is the same in all three cases, so the variant follows from the target: 300
    // above the floor counts as the air, 20 above it as the surface, where cell word 8 stands for
    // water and 0 for ground.
    const Case cases[] = {{kMissileFloor + 300, 0, "Burst2"}, {kMissileFloor + 20, 8, "Burst1"}, {kMissileFloor + 20, 0, "Burst0"}};
    for (const Case& c : cases)
    {
        CellLayers().cellWord[CellIndex(12, 10)] = c.cellType;
        CMissile* missile = Fire("Flash", nullptr, MissileCell(10, 10, kMissileFloor + 300), 0);
        CRefPtr<CMissile> held(missile);
        missile->SetTarget(MissileCell(12, 10, c.height));
        const std::vector<int32_t> made = ExplosionTypes();
        ASSERT_EQ(made.size(), 1u) << c.expected;
        EXPECT_EQ(made[0], FindRecordByName(c.expected));
        // Removes the explosion just made, since the next case expects to find exactly one on the
        // map.
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                         [&](CGeneric* object)
                         {
                             if (dynamic_cast<CExpl*>(object) != nullptr)
                                 object->UnregisterNet(0);
                         });
    }
}

TEST_F(MissileFlight, TheLinesOfAShotMatchTheirWrittenForm)
{
    // The capture starts before the missile exists, because creating and initialising it already
    // write two of the four expected lines.
    testsupport::TraceCapture trace;
    SetNetTraceSwitch(5, 1);
    SetNetTraceOffline(1);
    CMoveable* target = Unit("Dummy", m_blue, 14, 10);
    const int32_t type = FindRecordByName("Lob");
    CMissile* missile = Fire("Lob", nullptr, MissileCell(10, 10, kMissileFloor + 50), 0);
    CRefPtr<CMissile> held(missile);
    missile->SetTargetObject(target, 0);
    std::vector<std::string> lines;
    // Other code may write to the trace too, so the comparison keeps the lines that begin with the
    // missile's own prefix.
    for (const auto& line : trace.Lines())
        if (line.second.rfind("CMissile::", 0) == 0)
            lines.push_back(line.second);
    char expected[4][200];
    std::snprintf(expected[0], sizeof(expected[0]), "CMissile::Create: type=0x%X, tick=50\n", type);
    std::snprintf(expected[1], sizeof(expected[1]),
                  "CMissile::Init: ID=0x%X, shooterPos=(0xffffffff, 0xffffffff, 0xffffffff), netnum=-1, tick=50\n", type);
    // Naming the target object writes two lines: first the position the unit stands at, with its
    // net number, then the point aimed at, which is the attachment point read below.
    const CShort3& stands = target->GetPosition();
    std::snprintf(expected[2], sizeof(expected[2]),
                  "CMissile::SetTarget: pStorLoc=(0xe80, 0xa80, 0x%x), targNetNum=%d, tick=50\n", stands.GetUZ(),
                  target->GetNetNum());
    CShort3 aim;
    target->GetAttachPos(0, 0, 0, aim);
    std::snprintf(expected[3], sizeof(expected[3]), "CMissile::SetTarget: ptPoint=(0x%x, 0x%x, 0x%x), tick=50\n",
                  aim.GetUX(), aim.GetUY(), aim.GetUZ());
    // Asserted before the loop, since a shorter list would be read past its end.
    ASSERT_EQ(lines.size(), 4u);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(lines[static_cast<size_t>(i)], expected[i]);
}

// ---- Saved form ----

TEST_F(MissileFlight, MissilesInFlightAndBlastsSaveLoadAndSaveAgainByteForByte)
{
    // Without owners: the saved form then holds the objects alone.
    CMoveable* shooter = Unit("Dummy", nullptr, 30, 30);
    // Nothing here needs the pointer: the unit stands in the blast's cell so that the hit list
    // gets more than one entry to save.
    Unit("Dummy", nullptr, 10, 10);
    CMoveable* victim = Unit("Dummy", nullptr, 11, 10);
    CMissile* arc = Fire("Lob", nullptr, MissileCell(20, 20, kMissileFloor + 50), 32);
    CRefPtr<CMissile> heldArc(arc);
    arc->SetTarget(MissileCell(26, 20, kMissileFloor));
    // Five steps put the arc in mid-flight, so the saved bytes hold flight state that has moved on
    // from its starting values.
    for (int32_t i = 0; i < 5; ++i)
        arc->Step(0);
    ASSERT_TRUE(arc->IsPlaced());
    CMissile* blast = Fire("Blast", shooter, MissileCell(10, 10, kMissileFloor), 0);
    CRefPtr<CMissile> heldBlast(blast);
    blast->SetTargetObject(victim, 0);
    ASSERT_GT(blast->GetHitListSize(), 1);
    CMissile* odd = Fire("Odd", nullptr, MissileCell(40, 40, kMissileFloor + 200), 0);
    CRefPtr<CMissile> heldOdd(odd);

    struct Seed
    {
        const char* name;
        CMissile* missile;
    };
    for (const Seed& seed : {Seed{"missile_arc", arc}, Seed{"missile_blast", blast}, Seed{"missile_kind200", odd}})
    {
        // The first saving is the reference. The loaded copy has to produce the same bytes, which
        // also covers fields that have no getter to compare.
        const std::vector<uint8_t> bytes = SaveObject(seed.missile);
        CGeneric* loaded = LoadObject(bytes);
        ASSERT_NE(loaded, nullptr) << seed.name;
        const std::vector<uint8_t> again = SaveObject(loaded);
        EXPECT_EQ(again, bytes) << seed.name;
        auto* copy = dynamic_cast<CMissile*>(loaded);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetKind(), seed.missile->GetKind());
        EXPECT_EQ(copy->GetHitListSize(), seed.missile->GetHitListSize());
        // The copy is a second object beside the one still in flight, so it is unlinked before its
        // reference is given up.
        copy->Unlink();
        loaded->Release();
        // With this environment variable set, the saved forms are also written as files into the
        // folder it names. Without it the test ends here and writes nothing.
        if (const char* folder = std::getenv("TARNHELVE_UNIT_SEEDS"))
        {
            std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {{seed.name, bytes}};
            if (seed.missile == blast)
            {
                // The same blast with a hit-list count no stream holds, and cut inside its flight state.
                std::vector<uint8_t> count = bytes;
                // The blast's kind, 9, and the size of its hit list stand side by side as 32-bit
                // words, low byte first. Searching for the pair finds the count without depending
                // on its offset in the stream. The size fits one byte, as the blast has just three
                // units on the map to collect.
                const std::vector<uint8_t> kindAndCount = {9, 0, 0, 0, static_cast<uint8_t>(blast->GetHitListSize()), 0,
                                                           0, 0};
                auto at = std::search(count.begin(), count.end(), kindAndCount.begin(), kindAndCount.end());
                if (at != count.end())
                {
                    // Bytes 4 to 7 of the match are the count. FF FF FF 7F, low byte first, is
                    // 0x7FFFFFFF, the largest signed 32-bit number.
                    at[4] = 0xFF;
                    at[5] = 0xFF;
                    at[6] = 0xFF;
                    at[7] = 0x7F;
                    files.emplace_back("missile_hitlist_count", count);
                }
                files.emplace_back("missile_cut_flight",
                                   std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)));
            }
            // A file that cannot be opened is skipped without failing the test. Binary mode keeps
            // the bytes as they are on platforms that translate line ends.
            for (const auto& [name, data] : files)
                if (FILE* file = std::fopen((std::string(folder) + "/" + name).c_str(), "wb"))
                {
                    std::fwrite(data.data(), 1, data.size(), file);
                    std::fclose(file);
                }
        }
    }
}

// ---- Trails, beams and capture protection ----

// The walk of the grid reaches a missile and its trail in bucket order, which a load may turn round: the trail comes
// out the same either way.
TEST_F(MissileFlight, ATrailComesOutTheSameWhicheverTheWalkReachesFirst)
{
    // What a tick looked like once both objects had their turn. The defaulted comparison covers
    // the phase, the placed flag and the x position and life of each puff, in order.
    struct Tick
    {
        int32_t phase = 0;
        bool placed = false;
        std::vector<std::pair<int32_t, int32_t>> puffs;
        bool operator==(const Tick&) const = default;
    };
    const auto fly = [&](bool missileFirst)
    {
        std::vector<Tick> ticks;
        CMissile* missile = Fire("Trailed", nullptr, MissileCell(10, 10, kMissileFloor + 200), 0);
        CRefPtr<CMissile> held(missile);
        missile->SetTarget(MissileCell(22, 10, kMissileFloor));
        // Held on its own, because the trail is still asked for its state after it has left the
        // map.
        CRefPtr<CSmoke> trail(dynamic_cast<CSmoke*>(missile->GetTrail()));
        EXPECT_NE(trail.Get(), nullptr);
        if (trail.Get() == nullptr)
            return ticks;
        for (int32_t n = 0; n < 120 && trail->IsPlaced(); ++n)
        {
            // The test plays the part of the world's loop: it advances the tick counter itself and
            // then steps the two objects in the chosen order.
            const uint32_t tick = ++m_world->m_tickCount;
            CGeneric* order[2] = {missile, trail.Get()};
            if (!missileFirst)
                std::swap(order[0], order[1]);
            for (CGeneric* object : order)
            {
                // An object whose last step already bears this tick is passed over, so one that
                // was advanced during the other's step does not move twice. The mark is set before
                // Step, which lets the object's own code see it.
                if (!object->IsPlaced() || object->GetLastStepTick() == tick)
                    continue;
                object->SetLastStepTick(tick);
                object->Step(0);
            }
            Tick seen;
            seen.phase = trail->GetPhase();
            seen.placed = trail->IsPlaced();
            for (const CSmoke::Puff& puff : trail->GetPuffs())
                seen.puffs.emplace_back(puff.position.GetUX(), puff.life);
            ticks.push_back(seen);
        }
        EXPECT_FALSE(missile->IsPlaced());
        EXPECT_FALSE(trail->IsPlaced());
        return ticks;
    };
    const std::vector<Tick> missileFirst = fly(true);
    const std::vector<Tick> trailFirst = fly(false);
    // Guards against a comparison that holds for lack of content: the flight has to last a while,
    // and at least one tick must show several puffs.
    ASSERT_GT(missileFirst.size(), 10u);
    EXPECT_TRUE(std::any_of(missileFirst.begin(), missileFirst.end(), [](const Tick& t) { return t.puffs.size() > 1; }));
    ASSERT_EQ(missileFirst.size(), trailFirst.size());
    for (size_t i = 0; i < missileFirst.size(); ++i)
        EXPECT_TRUE(missileFirst[i] == trailFirst[i]) << "tick " << i;
}

TEST_F(MissileFlight, ABeamStrikesOnItsLastTickAndAnchorsAFarEndInAnotherBlock)
{
    CMoveable* shooter = Unit("Dummy", m_red, 9, 10);
    struct Case
    {
        int32_t targetX;
        bool anchored;
    };
    // Blocks are four cells wide. The shooter's cell 9 lies in block 2, cell 14 in block 3 and
    // cell 11 in block 2 again, so the first target alone needs an anchor in another block.
    for (const Case c : {Case{14, true}, Case{11, false}})
    {
        CMoveable* target = Unit("Dummy", m_blue, c.targetX, 10);
        CMissile* missile = Fire("Beam", shooter, MissileCell(9, 10, kMissileFloor + 50), 0);
        CRefPtr<CMissile> held(missile);
        missile->SetTargetObject(target, 0);
        C80000000* anchor = missile->GetGridProxy(0);
        ASSERT_EQ(anchor != nullptr, c.anchored) << c.targetX;
        if (anchor != nullptr)
        {
            EXPECT_EQ(anchor->GetPosition().GetCellX(), c.targetX);
            EXPECT_EQ(anchor->GetPosition().GetCellY(), 10);
            EXPECT_TRUE(anchor->IsLinked());
        }
        // The record gives the beam five ticks. Four steps leave the target unharmed, and the
        // fifth strikes, ends the beam and drops the anchor.
        EXPECT_EQ(Steps(missile, 4), 4);
        EXPECT_EQ(target->GetHitPoints(), 1000) << c.targetX;
        EXPECT_TRUE(missile->IsPlaced());
        EXPECT_EQ(Steps(missile, 10), 1);
        EXPECT_LT(target->GetHitPoints(), 1000) << c.targetX;
        EXPECT_EQ(missile->GetGridProxy(0), nullptr);
    }
}

TEST_F(MissileFlight, ACaptureSparesAUnitWhoseFlagsForbidIt)
{
    for (const uint8_t flags : {uint8_t{0}, uint8_t{0x10}})
    {
        CMoveable* shooter = Unit("Dummy", m_red, 30, 30);
        CMoveable* victim = Unit("Captive", m_blue, 10, 10);
        // Set before the shot, since the capture is decided while the hit is delivered. Bit 0x10
        // is the one that forbids it.
        victim->SetScriptFlag(flags);
        CMissile* missile = Fire("Ball2", shooter, MissileCell(9, 10, kMissileFloor + 50), 0);
        CRefPtr<CMissile> held(missile);
        // The capture values are written straight into the missile. A chance of 100 is meant to
        // leave nothing to the roll, and the 40 ticks are read back from the captured unit.
        missile->m_nCaptureChance = 100;
        missile->m_nCaptureTicks = 40;
        missile->m_dwCaptureClasses = 0xFFFFFFFFu;
        missile->m_dwCaptureKinds = 1;
        missile->SetTargetObject(victim, 0);
        const bool captured = flags == 0;
        EXPECT_EQ(victim->GetPlayer(), captured ? m_red : m_blue) << int{flags};
        EXPECT_EQ(victim->GetConversionTicks() == 40, captured) << int{flags};
        // The damage lands in either case: the flag keeps the unit with its owner but does not
        // shield it from the hit.
        EXPECT_LT(victim->GetHitPoints(), 1000) << int{flags};
        for (CMapObject* object : m_objects)
        {
            object->UnregisterNet(0);
            object->AsMoveable()->ReleaseHeld(0);
            object->Release();
        }
        m_objects.clear();
    }
}

TEST_F(MissileFlight, AShotAtAMannedTowerStrikesItsUnitUnlessAimedBelowIt)
{
    CMoveable* shooter = Unit("Dummy", m_red, 10, 10);
    auto* post = new CBuilding();
    ASSERT_EQ(post->InitFromType(FindRecordByName("Post")), 1);
    // A building made by hand gets no owner from a creation call, so it is set before the building
    // is placed.
    post->SetPlayer(m_blue);
    post->CreatePos(14, 10, 0, 0, 0, 0);
    m_objects.push_back(post);
    // The guard starts in a cell away from the line of fire and is then moved onto the tower.
    CMoveable* guard = Unit("Dummy", m_blue, 30, 30);
    post->PutUnitOnTower(guard, 0);
    ASSERT_EQ(post->GetTowerUnit(), guard);
    for (const int32_t atTheUnit : {1, 0})
    {
        const uint16_t guardBefore = guard->GetHitPoints();
        const uint16_t postBefore = post->GetHitPoints();
        auto* missile = new CMissile();
        ASSERT_EQ(missile->InitFromType(FindRecordByName("Ball2")), 1);
        // The missile is built by hand because Fire passes 0 as the last argument of Init. With 1
        // the unit on the tower is struck, with 0 the building.
        missile->Init(16, shooter, atTheUnit);
        missile->SetPosition(MissileCell(10, 10, kMissileFloor + 50), CByte3(64, 0, 0), CMapObject::PositionEnter);
        // Taken before the creator's reference is released, so the missile outlives the hit below,
        // which ends it at once.
        CRefPtr<CMissile> held(missile);
        missile->Release();
        missile->SetTargetObject(post, 0);
        EXPECT_EQ(guard->GetHitPoints() < guardBefore, atTheUnit != 0) << atTheUnit;
        EXPECT_EQ(post->GetHitPoints() < postBefore, atTheUnit == 0) << atTheUnit;
    }
}

TEST_F(MissileFlight, BelowTheFloorOfABridgeCellThePieceIsStruckOnlyUnderItsSurface)
{
    CMapObject* plank = Obstacle("Plank", 30, 30);
    // A piece sunk below the floor: its surface lies at 60, the floor at 100.
    plank->SetPositionRaw(MissileCell(30, 30, 20));
    // A reference into the cell layer, so the assignment below changes the map itself. Only the
    // type bits are replaced, and the saved word is put back at the end.
    uint32_t& word = CellLayers().cellWord[CellIndex(30, 30)];
    const uint32_t before = word;
    word = (word & ~CCellLayers::CellTypeMask) | 5u;
    struct Case
    {
        int32_t height;
        bool piece;
    };
    // All four points lie below the floor at 100 and are therefore struck. At 50 and 59 the point
    // is also below the surface at 60 and the piece is what is hit. At 60 it no longer is, so the
    // border itself does not count.
    for (const Case c : {Case{50, true}, Case{59, true}, Case{60, false}, Case{80, false}})
    {
        CRefPtr<CMapObject> found;
        EXPECT_EQ(missileprobe::ProbeMissileCell(MissileCell(30, 30, c.height), nullptr, 1, 0, found),
                  missileprobe::ProbeStruck)
            << c.height;
        EXPECT_EQ(found.Get() == plank, c.piece) << c.height;
    }
    word = before;
}

TEST_F(MissileFlight, AFlyerInFlightIsStruckWithinItsHeightAndPassedBelowTheFloor)
{
    // A flyer in flight at 400 (its mesh 50 high), a walker standing under it in the same cell.
    auto* flyer = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName("Wing"), m_red, 1, 0));
    ASSERT_NE(flyer, nullptr);
    m_objects.push_back(flyer);
    ASSERT_EQ(flyer->PlaceAtCellEx(40, 40, 0, 64, 0, 0, 0), 1);
    ASSERT_NE(flyer->m_airRoute, 0u);
    flyer->SetPositionRaw(MissileCell(40, 40, 400));
    CMoveable* walker = Unit("Dummy", m_blue, 40, 40);
    // The cases below start from this state: in flight and not hovering. If placing the flyer gave
    // anything else, their answers would say nothing about a flyer in flight.
    ASSERT_EQ(flyer->IsFlying(), 1);
    ASSERT_EQ(flyer->IsHovering(), 0);

    // Names what a case changes. Hovering clears the air route and SecondMode sets the flight-off
    // flag, while Excluded leaves the flyer as it is and passes it to the probe as the object to
    // ignore.
    enum Look
    {
        InFlight,
        Excluded,
        Hovering,
        SecondMode
    };
    struct Case
    {
        Look look;
        int32_t height;
        int32_t answer;
        CMapObject* struck;
    };
    // Both ends of the span count as hits, 400 as well as 450, and one unit beyond either end
    // misses. A flyer that is excluded, hovering or switched off is not struck at 420, inside that
    // span.
    const Case cases[] = {
        {InFlight, 400, missileprobe::ProbeStruck, flyer},
        {InFlight, 450, missileprobe::ProbeStruck, flyer},
        {InFlight, 399, missileprobe::ProbeNearObstacle, nullptr},
        {InFlight, 451, missileprobe::ProbeNearObstacle, nullptr},
        {Excluded, 420, missileprobe::ProbeNearObstacle, nullptr},
        {Hovering, 420, missileprobe::ProbeNearObstacle, nullptr},
        {SecondMode, 420, missileprobe::ProbeNearObstacle, nullptr},
        // Below the floor the flyer in flight is no candidate; landed, it is the first one in the cell.
        {InFlight, kMissileFloor - 1, missileprobe::ProbeStruck, walker},
        {SecondMode, kMissileFloor - 1, missileprobe::ProbeStruck, flyer},
    };
    const uint64_t airRoute = flyer->m_airRoute;
    for (const Case& c : cases)
    {
        // The route and the flag are written anew for every case, so no case depends on what the
        // one before it left behind.
        flyer->m_airRoute = c.look == Hovering ? 0 : airRoute;
        if (c.look == SecondMode)
            flyer->m_dwMoveFlags |= CMoveable::MoveFlightOff;
        else
            flyer->m_dwMoveFlags &= ~CMoveable::MoveFlightOff;
        CRefPtr<CMapObject> struck;
        EXPECT_EQ(missileprobe::ProbeMissileCell(MissileCell(40, 40, c.height), c.look == Excluded ? flyer : nullptr, 1,
                                                 0, struck),
                  c.answer)
            << c.look << " " << c.height;
        EXPECT_EQ(struck.Get(), c.struck) << c.look << " " << c.height;
    }
    flyer->m_airRoute = airRoute;
    flyer->m_dwMoveFlags &= ~CMoveable::MoveFlightOff;
}
