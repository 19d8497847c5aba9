// How a unit's pitch and roll follow the ground: its roll mode (the map object's movement-kind word) apart from its
// own movement kind, the lean that a floating unit shows as its sway roll, the roll a swaying unit drops when it
// stops, and the tilt drawn while it lies down to sleep or wakes up.
#include "objects/CMapObject.h"
#include "objects/GroundFollowing.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitRoute.h"
#include "tests/objects/UnitFixture.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Movement kinds in word 31, body kinds in 97, type flags in 92 (0x10 may sleep, 0x400 no lean while sleeping).
// "RollAnim": 0 stands at frame 1; 34 lies down 10-14, 35 sleeps 15-15, 36 wakes up 16-20.
constexpr const char* kRollTypes = R"(
category type 5
record "Plain" size 135 @0 0x300111 @1 "RollMesh" @23 100 @99 4 4 4 4 4 4 @109 "RollAnim"
record "Amphibian" size 135 @0 0x300111 @1 "RollMesh" @23 100 @31 1 @99 4 4 4 4 4 4 @109 "RollAnim"
record "HoverAmphibian" size 135 @0 0x300111 @1 "RollMesh" @23 100 @31 1 @97 1 @99 4 4 4 4 4 4 @109 "RollAnim"
record "HoverMarked" size 135 @0 0x300111 @1 "RollMesh" @23 100 @31 9 @97 1 @99 4 4 4 4 4 4 @109 "RollAnim"
record "HoverFlyer" size 135 @0 0x300111 @1 "RollMesh" @23 100 @31 3 @97 1 @99 4 4 4 4 4 4 @109 "RollAnim"
record "Flyer" size 135 @0 0x300111 @1 "RollMesh" @23 100 @31 3 @99 4 4 4 4 4 4 @109 "RollAnim"
record "Swayer" size 135 @0 0x300111 @1 "RollMesh" @23 100 @31 4 @99 4 4 4 4 4 4 @109 "RollAnim"
record "Sleeper" size 135 @0 0x300111 @1 "RollMesh" @23 100 @31 1 @92 0x10 @99 4 4 4 4 4 4 @109 "RollAnim"
record "FlatSleeper" size 135 @0 0x300111 @1 "RollMesh" @23 100 @92 0x10 @99 4 4 4 4 4 4 @109 "RollAnim"
record "StiffSleeper" size 135 @0 0x300111 @1 "RollMesh" @23 100 @31 1 @92 0x410 @99 4 4 4 4 4 4 @109 "RollAnim"
record "RollAnim" size 211 @19 1 @20 1 @87 10 @88 14 @89 15 @90 15 @91 16 @92 20
)";

// Ground rising 100 a corner along y: a unit of roll mode 1 facing 0 pitches to -15 there.
constexpr int8_t kSlopePitch = -15;

void SlopeAlongY()
{
    for (int32_t y = 0; y < CCellLayers::Size; ++y)
        for (int32_t x = 0; x < CCellLayers::Size; ++x)
            CellLayers().height[CellIndex(x, y)] = static_cast<uint16_t>(1000 + 100 * y);
}

} // namespace

class UnitRollModes : public UnitFixture
{
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        CMeshInfo mesh = Mesh("RollMesh", {60, 1, 1, 1});
        for (int16_t& extent : mesh.m_groundExtents)
            extent = 256;
        m_meshes.Register(mesh);
        SetUpUnits("UnusedMesh", 60, kRollTypes);
        OpenGround();
    }

    CMoveable* Place(const char* type, int32_t x, int32_t y)
    {
        CMoveable* unit = MakeUnit(type);
        if (unit == nullptr)
            return nullptr;
        EXPECT_EQ(unit->CreatePos(x, y, 0, 0, 0, 0), 1) << type;
        unit->m_stepTargetX = unit->GetPosition().GetUX();
        unit->m_stepTargetY = unit->GetPosition().GetUY();
        unit->m_targetFacing = 0;
        unit->m_dwDestFlags = CMoveable::DestNoFacing;
        return unit;
    }

    static int8_t DrawnPitch(CMoveable* unit)
    {
        uint8_t pitch = 0;
        uint8_t roll = 0;
        unit->GetDisplayTilt(pitch, roll);
        return static_cast<int8_t>(pitch);
    }
};

TEST_F(UnitRollModes, SetUpKeepsAHoveringBodyLevelAndTheUnitItsOwnMovementKind)
{
    struct Case
    {
        const char* type;
        uint16_t unitKind;
        int32_t rollMode;
        uint16_t word;
    };
    const std::vector<Case> cases = {
        {"Amphibian", 1, 1, 1},  {"HoverAmphibian", 1, 2, 2}, {"HoverMarked", 9, 2, 10},
        {"HoverFlyer", 3, 3, 3}, {"Plain", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        CMoveable* unit = MakeUnit(c.type);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->GetMovementKind(), c.unitKind);
        EXPECT_EQ(unit->GetWalkMovementKind(), c.unitKind);
        EXPECT_EQ(unit->GetRollMode(), c.rollMode);
        EXPECT_EQ(static_cast<CMapObject*>(unit)->GetMovementKind(), c.word);
    }

    // On a slope the hovering body stays level while the walking amphibian pitches with the ground.
    SlopeAlongY();
    const CShort3 at(static_cast<int16_t>(10 * 256 + 128), static_cast<int16_t>(10 * 256 + 128), 0);
    for (const auto& [type, pitch] : {std::pair{"Amphibian", kSlopePitch}, std::pair{"HoverAmphibian", int8_t{0}}})
    {
        CMoveable* unit = MakeUnit(type);
        ASSERT_NE(unit, nullptr);
        CShort3 p = at;
        CByte3 d(0, 9, 9);
        FollowGround(*unit, p, d, 0, 0);
        EXPECT_EQ(static_cast<int8_t>(d.y), pitch) << type;
        EXPECT_EQ(d.z, 0) << type;
    }

    // A loaded unit takes its own kind from its type and keeps the saved roll mode, upper bits and all.
    auto* marked = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName("HoverMarked"), nullptr, 1, 0));
    ASSERT_NE(marked, nullptr);
    const std::vector<uint8_t> bytes = SaveObject(marked);
    marked->ReleaseHeld(0);
    marked->Release();
    auto* loaded = dynamic_cast<CMoveable*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetMovementKind(), 9);
    EXPECT_EQ(static_cast<CMapObject*>(loaded)->GetMovementKind(), 10);
    loaded->ReleaseHeld(0);
    loaded->Release();
}

TEST_F(UnitRollModes, AFloatingUnitSettlesItsLeanAndShowsItAsItsSwayRoll)
{
    struct Case
    {
        const char* name;
        const char* type;
        uint32_t moveFlags;
        uint64_t airRoute;
        int8_t lean;
        int8_t leanAfter;
        uint8_t swayAfter;
    };
    // A flyer in the air settles twice (as a flyer and as a floating unit); on the ground only as a floating unit.
    const std::vector<Case> cases = {
        {"flyer holding bands", "Flyer", 0, 0x21, 5, 3, 3},
        {"flyer without bands", "Flyer", 0, 0, -5, -3, static_cast<uint8_t>(-3)},
        {"flyer one off level", "Flyer", 0, 0x21, -1, 0, 0},
        {"flyer kept on the ground", "Flyer", CMoveable::MoveFlightOff, 0, 5, 4, 4},
        {"walker that follows the ground", "Amphibian", 0, 0, 5, 5, 77},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMoveable* unit = MakeUnit(c.type);
        ASSERT_NE(unit, nullptr);
        unit->m_dwMoveFlags |= c.moveFlags;
        unit->m_airRoute = c.airRoute;
        unit->m_lean = c.lean;
        unit->m_swayRoll = 77;
        unit->StepState();
        EXPECT_EQ(unit->m_lean, c.leanAfter);
        EXPECT_EQ(unit->m_swayRoll, c.swayAfter);
    }
}

TEST_F(UnitRollModes, ASwayingUnitStopsLevel)
{
    struct Case
    {
        const char* type;
        bool onWay;
        uint8_t rollAfter;
    };
    // Cells whose x times y has bit 3 set: the sway leaves the roll alone at tick 0.
    const std::vector<Case> cases = {
        {"Swayer", true, 0},
        {"Swayer", false, 12},
        {"Plain", true, 12},
    };
    int32_t x = 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + (c.onWay ? " on its way" : " standing"));
        x += 4;
        CMoveable* unit = Place(c.type, x, 1);
        ASSERT_NE(unit, nullptr);
        unit->SetDirectionRaw(CByte3(0, 0, 12));
        unit->m_route = unitroute::Make(std::initializer_list<int32_t>{});
        unit->m_destX = unit->m_planDestX = static_cast<uint8_t>(x);
        unit->m_destY = unit->m_planDestY = 1;
        unit->m_dwDestFlags |= CMoveable::DestFixed | CMoveable::DestNoHold;
        unit->m_regionPath.clear();
        unit->m_regionPath.emplace_back(route::RegionAt(x, 1, 0, 0));
        if (c.onWay)
            unit->m_dwMoveFlags |= CMoveable::MoveOnWay;
        unit->PlanNextStep();
        EXPECT_EQ(unit->m_dwMoveFlags & CMoveable::MoveOnWay, 0u);
        EXPECT_EQ(unit->GetDirection().z, c.rollAfter);
    }
}

TEST_F(UnitRollModes, LyingDownAndWakingUpDrawTheTiltByTheAnimationsProgress)
{
    SlopeAlongY();
    CMoveable* sleeper = Place("Sleeper", 10, 10);
    CMoveable* flat = Place("FlatSleeper", 12, 10);
    CMoveable* stiff = Place("StiffSleeper", 14, 10);
    ASSERT_TRUE(sleeper != nullptr && flat != nullptr && stiff != nullptr);
    // The kind-0 unit keeps the pitch it has (its roll mode does not follow the ground again); so does the unit
    // whose type shows no lean, whatever its roll mode.
    flat->SetDirectionRaw(CByte3(0, 40, 0));
    stiff->SetDirectionRaw(CByte3(0, 40, 0));
    for (CMoveable* unit : {sleeper, flat, stiff})
    {
        unit->StartAnimation(34);
        unit->SetStateQuiet(CMoveable::StateLyingDown);
    }

    // Lying down (frames 10 to 14): a quarter more of the tilt each tick, truncated toward zero; then asleep the
    // whole tilt. The saved pitch is the ground's all along.
    const std::vector<std::vector<int8_t>> lyingDown = {
        {-3, 10, 40}, {-7, 20, 40}, {-11, 30, 40}, {-15, 40, 40}, {-15, 40, 40}};
    for (size_t tick = 0; tick < lyingDown.size(); ++tick)
    {
        SCOPED_TRACE("lying down, tick " + std::to_string(tick + 1));
        for (CMoveable* unit : {sleeper, flat, stiff})
            unit->StepState();
        EXPECT_EQ(DrawnPitch(sleeper), lyingDown[tick][0]);
        EXPECT_EQ(DrawnPitch(flat), lyingDown[tick][1]);
        EXPECT_EQ(DrawnPitch(stiff), lyingDown[tick][2]);
        EXPECT_EQ(static_cast<int8_t>(sleeper->GetDirection().y), kSlopePitch);
        EXPECT_EQ(flat->GetDirection().y, 40);
        EXPECT_EQ(stiff->GetDirection().y, 40);
    }
    EXPECT_EQ(sleeper->GetState(), CMoveable::StateAsleep);

    // Waking up (frames 16 to 20): the tilt goes as the frames left; awake the whole tilt again.
    for (CMoveable* unit : {sleeper, flat, stiff})
    {
        unit->StartAnimation(36);
        unit->SetStateQuiet(CMoveable::StateWaking);
    }
    const std::vector<std::vector<int8_t>> wakingUp = {
        {-11, 30, 40}, {-7, 20, 40}, {-3, 10, 40}, {0, 0, 40}, {-15, 40, 40}};
    for (size_t tick = 0; tick < wakingUp.size(); ++tick)
    {
        SCOPED_TRACE("waking up, tick " + std::to_string(tick + 1));
        for (CMoveable* unit : {sleeper, flat, stiff})
            unit->StepState();
        EXPECT_EQ(DrawnPitch(sleeper), wakingUp[tick][0]);
        EXPECT_EQ(DrawnPitch(flat), wakingUp[tick][1]);
        EXPECT_EQ(DrawnPitch(stiff), wakingUp[tick][2]);
        EXPECT_EQ(flat->GetDirection().y, 40);
    }
    EXPECT_EQ(sleeper->GetState(), CMoveable::StateIdle);
}
