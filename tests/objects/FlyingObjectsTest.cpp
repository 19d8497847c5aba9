// Flying objects and level markers: the bomber's run, the circling flyer, the flight clamp, markers and the saved
// forms.
#include "app/state/GameFlowValues.h"
#include "core/DeterministicMath.h"
#include "objects/ObjectCreation.h"
#include "objects/flyers/FlyingObjects.h"
#include "objects/units/AirBands.h"
#include "world/CellLayers.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/FuzzSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Speeds in 1/256 cell a tick; the bomber leaves 4 cells past its target.
constexpr const char* kFlyingTypes = R"(
category type 5
record "Bomber" size 96 @0 0x1040111 @1 "M1" @23 100 @92 64 @93 1 @95 4
record "FastBomber" size 96 @0 0x1040111 @1 "M1" @23 100 @92 1000 @95 4
record "StillBomber" size 96 @0 0x1040111 @1 "M1" @23 100 @92 0 @95 4
record "Eye" size 95 @0 0x2040111 @1 "M1" @23 100 @92 16 @93 0 @94 2
record "Start" size 93 @0 0x80111 @1 "M1" @23 100 @92 0
record "Beacon" size 93 @0 0x80111 @1 "M1" @23 100 @92 1
record "Bomb" size 59 @0 0x10411 @1 "M1"
record "Caster" size 92 @0 0x111 @1 "M1" @23 100
)";

// Coordinates are in 1/256 cell, so 10 * 256 + 128 is the middle of cell 10. The casts wrap
// anything outside 0 to 65535, so callers must stay within that range.
CShort3 Point(int32_t x, int32_t y, int32_t z)
{
    CShort3 p;
    p.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z));
    return p;
}

// Objects made through Make are kept in m_objects, so TearDown can let go of them even when a
// failed ASSERT leaves a test early. Objects that come from LoadObject are not in that list, and a
// test must release them itself.
class FlyingObjects : public ObjectFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the types, because Make looks its records up by name
        // in what was loaded here.
        ObjectFixture::SetUp();
        partest::LoadText(kFlyingTypes);
        AddWorld(0);
    }
    void TearDown() override
    {
        // The order matters: an object leaves the map first, then gives up what it holds, and only
        // then loses the test's own reference. All of this happens before the base fixture is torn
        // down.
        for (CGeneric* object : m_objects)
        {
            if (object->IsPlaced())
                object->UnregisterNet(0);
            object->ReleaseHeld(0);
            object->Release();
        }
        ObjectFixture::TearDown();
    }

    template <class T>
    T* Make(const char* type)
    {
        // A record of another class makes the cast give null. The check is an EXPECT because
        // ASSERT cannot be used in a function that returns a value, so the test goes on and the
        // caller may get null.
        auto* object = dynamic_cast<T*>(CreateGameObject(FindRecordByName(type), nullptr, 1, 0));
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
            m_objects.push_back(object);
        return object;
    }

    // Steps the bomber until it drops the given number of bombs in all or leaves; the x of each drop.
    static std::vector<int32_t> RunBomber(C1040111* bomber, int32_t ticks)
    {
        // Drops are found by comparing the bomb count before and after each step, so a step adds
        // at most one entry. The x is read after the step, at the bomber's new position.
        std::vector<int32_t> drops;
        for (int32_t i = 0; i < ticks && bomber->IsPlaced(); ++i)
        {
            const int32_t before = bomber->m_nBombsLeft;
            // The extra reference spans the step, which can take the bomber off the map, and the
            // reads that follow it.
            bomber->AddRef();
            bomber->Step(1);
            if (bomber->m_nBombsLeft < before)
                drops.push_back(bomber->GetPosition().GetUX());
            bomber->Release();
        }
        return drops;
    }

    std::vector<CGeneric*> m_objects;
};

} // namespace

TEST(DeterministicAsin, MatchesExactValues)
{
    const double pi = 3.14159265358979323846;
    // The table covers zero, both ends of the domain, mirrored signs and 0.999, where the arcsine
    // is steep and errors grow fastest.
    const struct
    {
        double x, expected;
    } cases[] = {{0.0, 0.0},          {0.5, pi / 6},           {-0.5, -pi / 6},       {1.0, pi / 2},
                 {-1.0, -pi / 2},     {std::sqrt(0.5), pi / 4}, {std::sqrt(3.0) / 2, pi / 3},
                 {0.0625, 0.0625407618}, {0.999, 1.5260712396}};
    for (const auto& c : cases)
        EXPECT_NEAR(DeterministicAsin(c.x), c.expected, 1e-9) << c.x;
    // An argument just outside the domain must give NaN and not be pulled back to pi / 2;
    // TurnPerTick is tested below with such a ratio.
    EXPECT_TRUE(std::isnan(DeterministicAsin(1.0000001)));
    EXPECT_TRUE(std::isnan(DeterministicAsin(std::nan(""))));
}

TEST_F(FlyingObjects, ThreeBombsSpreadOverSixCellsFallFourTicksApartFromTheFirstAtOnce)
{
    C1040111* bomber = Make<C1040111>("Bomber");
    ASSERT_NE(bomber, nullptr);
    const int32_t targetX = 40 * 256 + 128;
    // The flight is 30 cells, or 7680 units, along x. At 64 a tick, and with 4 more cells to
    // leave, it takes about 136 steps, so the limit of 400 below is ample.
    bomber->Launch(Point(10 * 256 + 128, 32 * 256 + 128, 0), Point(targetX, 32 * 256 + 128, 0),
                   FindRecordByName("Bomb"), 3, 6, 0);
    // Velocity has 8 more fractional bits than position: 64 units a tick is held as 64 * 256. The
    // spread is held in position units, 6 * 256 = 1536.
    EXPECT_EQ(bomber->m_vx, 64 * 256);
    EXPECT_EQ(bomber->m_vy, 0);
    EXPECT_EQ(bomber->m_nSpread, 1536);
    EXPECT_NE(airbands::Mask(10, 32) & airbands::FlyerObjectMark, 0);
    const std::vector<int32_t> drops = RunBomber(bomber, 400);
    // Planned at distance 512, interval (3072 / 3) / 4 / 64 = 4 ticks.
    EXPECT_EQ(bomber->m_nDropInterval, 4);
    ASSERT_EQ(drops.size(), 3u);
    EXPECT_EQ(drops[0], targetX - 512);
    // The countdown runs from the interval down to 0 and drops at 0.
    EXPECT_EQ(drops[1], targetX - 512 + 5 * 64);
    EXPECT_EQ(drops[2], targetX - 512 + 10 * 64);
    // Past the target by the leaving distance it is gone, its air mark with it.
    EXPECT_FALSE(bomber->IsPlaced());
    // The bomber flew along row 32, so the whole row is searched for a mark left behind in any
    // cell it crossed.
    for (int32_t x = 0; x < 64; ++x)
        EXPECT_EQ(airbands::Mask(x, 32) & airbands::FlyerObjectMark, 0) << x;
}

TEST_F(FlyingObjects, OneBombFallsExactlyOverTheTargetAndNoSpreadCountsAsOneCell)
{
    C1040111* bomber = Make<C1040111>("Bomber");
    const int32_t targetX = 40 * 256 + 128;
    // The 20 cells are 5120 units, exactly 80 steps of 64, so a step ends right on the target and
    // the drop can be compared without a tolerance.
    bomber->Launch(Point(20 * 256 + 128, 32 * 256 + 128, 0), Point(targetX, 32 * 256 + 128, 0),
                   FindRecordByName("Bomb"), 1, 0, 0);
    EXPECT_EQ(bomber->m_nSpread, 256);
    const std::vector<int32_t> drops = RunBomber(bomber, 400);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0], targetX);
}

TEST_F(FlyingObjects, BomberSpeedsAndDistancesOutside32BitsAndNoSpeed)
{
    // Speed 1000 across 59 cells on both axes: delta x speed x 256 passes 2^31.
    g_nGameTick = 0;
    C1040111* fast = Make<C1040111>("FastBomber");
    const CShort3 start = Point(1 * 256, 1 * 256, 0);
    const CShort3 target = Point(60 * 256, 60 * 256, 0);
    fast->Launch(start, target, FindRecordByName("Bomb"), 1, 1, 0);
    // The expected value is worked out in 64 bits: d is cut from 21360.28 to 21360, and 15104 *
    // 1000 * 256 / 21360 is cut to 181021. Both roundings go down.
    const int64_t delta = 59 * 256;
    const int64_t d = static_cast<int64_t>(std::sqrt(static_cast<double>(2 * delta * delta)));
    EXPECT_EQ(fast->m_vx, static_cast<int32_t>(delta * 1000 * 256 / d));
    EXPECT_EQ(fast->m_vy, fast->m_vx);
    // Speed 0: the drop timing counts it as 1 instead of dividing by 0.
    C1040111* still = Make<C1040111>("StillBomber");
    // Start and target differ only by 200 - 128 = 72 in y. With the speed counted as 1, those 72
    // units give the interval of 72 expected below.
    still->Launch(Point(30 * 256 + 128, 30 * 256 + 128, 0), Point(30 * 256 + 128, 30 * 256 + 200, 0),
                  FindRecordByName("Bomb"), 1, 1, 0);
    RunBomber(still, 3);
    EXPECT_EQ(still->m_nDropInterval, 72);
}

TEST_F(FlyingObjects, CirclingFlyerStartsOneCellOutAndTurnsAsForRadiusTwo)
{
    auto* caster = Make<CActive>("Caster");
    ASSERT_NE(caster, nullptr);
    caster->CreatePos(20, 20, 0, 0, 0, 0);
    for (uint32_t tick : {1u, 2u})
    {
        // The tick has to be set before Launch, since its parity decides which way the flyer
        // circles.
        g_nGameTick = tick;
        C2040111* eye = Make<C2040111>("Eye");
        ASSERT_NE(eye, nullptr);
        eye->Launch(25, 20, 0, 10, 1, caster->GetPosition(), caster);
        // The cell lies east of the caster: the start is one cell back toward it, its flight height (2 x 256)
        // above the ground.
        EXPECT_EQ(eye->GetPosition().GetUX(), 24 * 256 + 128);
        EXPECT_EQ(eye->GetPosition().GetUY(), 20 * 256 + 128);
        EXPECT_EQ(eye->GetPosition().GetUZ(), C40111::GroundAt(25, 20) + 512);
        // A step of 16 is a chord of a circle of radius 512, so the turn is twice asin(16 / 1024).
        // With 256 heading units to a full circle that comes to asin * 256 / pi, about 1.27.
        const float turn = static_cast<float>(std::asin(16.0 / 1024.0) * 256.0 / 3.1415926535);
        EXPECT_FLOAT_EQ(std::fabs(eye->m_fTurn), turn);
        // Odd ticks circle one way, banked right; even ticks the other, banked left.
        EXPECT_EQ(eye->m_fTurn < 0, tick % 2 == 0);
        // Directions are taken modulo 256, so 248 is a bank of -8, the mirror of 8. The two
        // headings are likewise half a circle apart.
        EXPECT_EQ(eye->GetDirection().z, tick % 2 == 0 ? 248 : 8);
        EXPECT_EQ(static_cast<int32_t>(eye->m_fHeading), tick % 2 == 0 ? 128 : 0);
    }
    // The plain formula would give asin(64 / 1024) * 256 / pi, about 5.1, so this already meets
    // the cap of 4.
    EXPECT_FLOAT_EQ(C2040111::TurnPerTick(64, 512), 4.0f);
    // Faster than twice the radius: the arcsine has no value; the turn is the cap.
    EXPECT_FLOAT_EQ(C2040111::TurnPerTick(2000, 512), 4.0f);
    EXPECT_FLOAT_EQ(C2040111::TurnPerTick(0, 0), 4.0f);
    // Headings wrap at 256: 255.9 + 0.5 is 256.4 and becomes 0.4, while 0.25 - 0.5 becomes 255.75.
    // The tolerance allows for float rounding near 256.
    EXPECT_NEAR(C2040111::AddHeading(255.9f, 0.5f), 0.4f, 1e-4);
    EXPECT_NEAR(C2040111::AddHeading(0.25f, -0.5f), 255.75f, 1e-4);
}

TEST_F(FlyingObjects, CirclingFlyerEndsWithItsTicksOrItsCaster)
{
    auto* caster = Make<CActive>("Caster");
    caster->CreatePos(20, 20, 0, 0, 0, 0);
    C2040111* eye = Make<C2040111>("Eye");
    eye->Launch(25, 20, 0, 3, 2, caster->GetPosition(), caster);
    int32_t steps = 0;
    while (eye->IsPlaced() && steps < 10)
    {
        eye->AddRef();
        // This sums the results of Step, so a flyer launched with 3 ticks must return 1 exactly
        // three times before it is gone.
        steps += eye->Step(1);
        eye->Release();
    }
    EXPECT_EQ(steps, 3);

    C2040111* second = Make<C2040111>("Eye");
    second->Launch(25, 20, 0, 50, 2, caster->GetPosition(), caster);
    // One reference is held over both steps, because the flyer is still asked whether it is placed
    // after the step that ends it.
    second->AddRef();
    EXPECT_EQ(second->Step(1), 1);
    // With 50 ticks given, only the loss of the caster can end the flight here. The caster object
    // still exists, held by the fixture, so the flyer has to notice that it has left the game.
    caster->UnregisterNet(0);
    caster->Unlink();
    EXPECT_EQ(second->Step(1), 0);
    EXPECT_FALSE(second->IsPlaced());
    second->Release();
}

TEST_F(FlyingObjects, ClampFlightKeepsTheFlyerInTheWorldAndAboveTheGround)
{
    C2040111* eye = Make<C2040111>("Eye");
    // Ground 1000 at cell (0, 0), 0 at (63, 0).
    CellLayers().height[CellIndex(0, 0)] = 1000;
    CellLayers().height[CellIndex(63, 0)] = 0;
    struct Case
    {
        int32_t x, y, z;
        int32_t ex, ey, ez;
    };
    // The first three points lie in cell (0, 0), whose ground is 1000. In the first, 1100 is only
    // 100 above it, so the flyer climbs by its speed of 16 to 1116.
    const Case cases[] = {
        {100, 200, 1100, 100, 200, 1116},         // less than 256 over the ground: climbs by the speed
        {100, 200, 1300, 100, 200, 1300},         // high enough
        {100, 200, 900, 100, 200, 1000},          // under the ground: on it
        {-50, 70000, -5, 0, 63 * 256, 2048},      // outside the world; below 0 the ground counts as 2048
        {64 * 256, 10, 9000, 63 * 256, 10, 8191}, // the highest height
    };
    for (const Case& c : cases)
    {
        // ClampFlight changes its arguments in place, so it gets copies and the untouched input
        // can name a failing case.
        int32_t x = c.x, y = c.y, z = c.z;
        eye->ClampFlight(x, y, z);
        EXPECT_EQ(x, c.ex) << c.x;
        EXPECT_EQ(y, c.ey) << c.y;
        EXPECT_EQ(z, c.ez) << c.z;
    }
}

TEST_F(FlyingObjects, MarkersKeepTheirSelectionByKindAndAreFoundByLevel)
{
    C80111* start = Make<C80111>("Start");
    C80111* beacon = Make<C80111>("Beacon");
    ASSERT_TRUE(start != nullptr && beacon != nullptr);
    start->CreatePos(5, 5, 0, 0, 0, 0);
    beacon->CreatePos(6, 5, 0, 0, 0, 0);
    EXPECT_EQ(beacon->IsSelected(), 1);
    // The two records differ in field 92. The beacon, with 1, is selected from the start and
    // ignores being deselected; the start marker, with 0, follows what it is told.
    beacon->SetSelected(0, 0);
    EXPECT_EQ(beacon->IsSelected(), 1);
    EXPECT_EQ(start->IsSelected(), 0);
    start->SetSelected(1, 0);
    EXPECT_EQ(start->IsSelected(), 1);
    start->SetSelected(0, 0);
    EXPECT_EQ(start->IsSelected(), 0);
    EXPECT_EQ(start->Step(1), 0);

    CRefPtr<C80111> found;
    EXPECT_EQ(FindMarkerAt(5, 5, 0, found), 1);
    EXPECT_EQ(found.Get(), start);
    // The cell is right but the level is not. A miss must also clear the result left by the search
    // before, not just return 0.
    EXPECT_EQ(FindMarkerAt(5, 5, 1, found), 0);
    EXPECT_EQ(found.Get(), nullptr);
    EXPECT_EQ(FindMarkerAt(7, 5, 0, found), 0);
}

TEST_F(FlyingObjects, SavedFormsRoundTrip)
{
    C1040111* bomber = Make<C1040111>("Bomber");
    bomber->Launch(Point(10 * 256 + 128, 32 * 256 + 128, 0), Point(40 * 256 + 128, 32 * 256 + 128, 0),
                   FindRecordByName("Bomb"), 3, 6, -7);
    // Five steps move the bomber away from its launch values, so the copy is compared on state
    // that has changed in flight. No bomb has dropped yet.
    RunBomber(bomber, 5);
    // Off the map, so that the one reference saved is the test's own.
    bomber->UnregisterNet(0);
    const std::vector<uint8_t> bytes = SaveObject(bomber);
    auto* copy = dynamic_cast<C1040111*>(LoadObject(bytes));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_nBombType, bomber->m_nBombType);
    // Launch was given -7, and the distance is kept without its sign.
    EXPECT_EQ(copy->m_nOvershoot, 7);
    EXPECT_EQ(copy->m_fx, bomber->m_fx);
    EXPECT_EQ(copy->m_nSpread, 1536);
    EXPECT_EQ(copy->GetSpinPhase(), bomber->GetSpinPhase());
    // Saving the copy again also covers the fields not compared one by one above.
    EXPECT_EQ(SaveObject(copy), bytes);
    copy->Release();
    testsupport::WriteObjectArchiveSeed("flyer_bomber", bytes);

    auto* caster = Make<CActive>("Caster");
    caster->CreatePos(20, 20, 0, 0, 0, 0);
    g_nGameTick = 3;
    C2040111* eye = Make<C2040111>("Eye");
    eye->Launch(25, 20, 0, 10, 2, caster->GetPosition(), caster);
    eye->UnregisterNet(0);
    caster->UnregisterNet(0);
    const std::vector<uint8_t> eyeBytes = SaveObject(eye);
    auto* eyeCopy = dynamic_cast<C2040111*>(LoadObject(eyeBytes));
    ASSERT_NE(eyeCopy, nullptr);
    EXPECT_EQ(eyeCopy->m_fTurn, eye->m_fTurn);
    EXPECT_EQ(eyeCopy->m_nTicksLeft, 10);
    // The loaded flyer cannot point at the same caster object, so only whether it has one is
    // compared.
    EXPECT_EQ(eyeCopy->GetCaster() != nullptr, eye->GetCaster() != nullptr);
    EXPECT_EQ(SaveObject(eyeCopy), eyeBytes);
    // The copy is let go of in the same order as in TearDown: first what it holds, then the object
    // itself.
    eyeCopy->ReleaseHeld(0);
    eyeCopy->Release();
    testsupport::WriteObjectArchiveSeed("flyer_circling", eyeBytes);

    C80111* marker = Make<C80111>("Beacon");
    // This marker was never placed, so it needs no UnregisterNet before it is saved.
    const std::vector<uint8_t> markerBytes = SaveObject(marker);
    auto* markerCopy = dynamic_cast<C80111*>(LoadObject(markerBytes));
    ASSERT_NE(markerCopy, nullptr);
    EXPECT_EQ(SaveObject(markerCopy), markerBytes);
    markerCopy->Release();
    testsupport::WriteObjectArchiveSeed("marker", markerBytes);
}
