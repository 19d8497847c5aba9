#include "objects/GroundFollowing.h"

#include "core/GameRandom.h"
#include "core/StableAtan2.h"
#include "objects/CMapObject.h"
#include "objects/CMoveable.h"
#include "objects/CPassive.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"
#include "world/snapshot/CObjectRefList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

namespace
{

// Movement kinds in field 31; "Swimmer" may stand on shallow water.
constexpr const char* kGroundTypes = R"(
category type 5
record "Kind0" size 135 @0 0x300111 @1 "Wide" @23 10 @31 0 @109 "Anim"
record "Kind1" size 135 @0 0x300111 @1 "Wide" @23 10 @31 1 @109 "Anim"
record "Kind2" size 135 @0 0x300111 @1 "Wide" @23 10 @31 2 @109 "Anim"
record "Kind3" size 135 @0 0x300111 @1 "Wide" @23 10 @31 3 @109 "Anim"
record "Kind4" size 135 @0 0x300111 @1 "Wide" @23 10 @31 4 @109 "Anim"
record "Kind5" size 135 @0 0x300111 @1 "Wide" @23 10 @31 5 @109 "Anim"
record "Swimmer" size 135 @0 0x300111 @1 "Wide" @23 10 @31 1 @103 1 @109 "Anim"
record "Bridge" size 110 @0 0x211 @1 "M1" @23 10 @33 2
record "Anim" size 1
)";

CShort3 CellCentreAt(int32_t x, int32_t y, uint16_t z = 0)
{
    CShort3 p;
    p.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128), z);
    return p;
}

// Every corner of the height layer from a function of its cell.
void FillGround(const std::function<uint16_t(int32_t, int32_t)>& height)
{
    for (int32_t y = 0; y < CCellLayers::Size; ++y)
        for (int32_t x = 0; x < CCellLayers::Size; ++x)
            CellLayers().height[CellIndex(x, y)] = height(x, y);
}

void SetCellType(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t type)
{
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
        {
            uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
            word = (word & ~CCellLayers::CellTypeMask) | type;
        }
}

std::vector<int32_t> g_drawTags;

void RecordDraw(int, int32_t tag, int32_t)
{
    g_drawTags.push_back(tag);
}

} // namespace

class GroundHeight : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        CMeshInfo wide = Mesh("Wide", {1, 1, 1, 1});
        for (int16_t& extent : wide.m_groundExtents)
            extent = 256;
        m_meshes.Register(wide);
        partest::LoadText(kGroundTypes);
        AddWorld(0);
    }
    void TearDown() override
    {
        SetRandomTraceHook(nullptr);
        g_nGameTick = 0;
        for (CMapObject* object : m_made)
        {
            object->UnregisterNet(0);
            object->Release();
        }
        ObjectFixture::TearDown();
    }

    template <class T = CMoveable>
    T* Make(const char* name)
    {
        auto* object = new T();
        EXPECT_EQ(object->InitFromType(FindRecordByName(name)), 1);
        m_made.push_back(object);
        return object;
    }

    // A bridge standing in a cell of type 5 at a height.
    void PlaceBridge(int32_t x, int32_t y, uint16_t height)
    {
        auto* bridge = Make<CPassive>("Bridge");
        bridge->CreatePos(x, y, 0, 0, 0, 0);
        CShort3 p = bridge->GetPosition();
        p.z = static_cast<int16_t>(height);
        bridge->SetPositionRaw(p);
        SetCellType(x, y, x, y, 5);
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = WithCellOccupancy(word, 0, 4);
    }

    std::vector<CMapObject*> m_made;
};

TEST_F(GroundHeight, SnapToGroundInterpolatesTheCornersAndKeepsTheLevel)
{
    CCellLayers& layers = CellLayers();
    layers.height[CellIndex(10, 10)] = 100;
    layers.height[CellIndex(11, 10)] = 200;
    layers.height[CellIndex(10, 11)] = 300;
    layers.height[CellIndex(11, 11)] = 401;
    CShort3 p = CellCentreAt(10, 10, 0x1FFF);
    EXPECT_EQ(SnapToGround(p), 250); // 1001 / 4, rounded down
    EXPECT_EQ(p.GetUZ(), 250);
    p.SetU(10 * 256, 10 * 256, 0); // the cell's own corner
    EXPECT_EQ(SnapToGround(p), 100);
    p.SetU(10 * 256 + 255, 10 * 256 + 255, 0); // almost at the far corner
    EXPECT_EQ(SnapToGround(p), 399);

    // Level 1 stands at 2048, on the ground and on the surface.
    p = CellCentreAt(10, 10, 0x2000 | 5);
    EXPECT_EQ(SnapToGround(p), 2048);
    EXPECT_EQ(p.GetUZ(), 0x2000 | 2048);
    SnapToSurface(p);
    EXPECT_EQ(p.GetUZ(), 0x2000 | 2048);

    // A height above 8191 is ORed in as it is.
    FillGround([](int32_t, int32_t) { return uint16_t{9000}; });
    p = CellCentreAt(20, 20, 0);
    EXPECT_EQ(SnapToGround(p), 9000);
    EXPECT_EQ(p.GetUZ(), 9000);
}

TEST_F(GroundHeight, TheLastRowAndColumnReadNothingOutsideTheLayers)
{
    CCellLayers& layers = CellLayers();
    layers.height[CellIndex(255, 255)] = 1000;
    layers.height[CellIndex(254, 255)] = 1000;
    layers.height[CellIndex(255, 254)] = 1000;
    // What lies directly behind the height layer must not enter.
    layers.referenceHeight[0] = 7000;
    layers.referenceHeight[100] = 7000;
    layers.referenceHeight[255] = 7000;
    layers.water[CellIndex(255, 255)] = 500;
    CShort3 p;
    p.SetU(255 * 256 + 200, 255 * 256 + 200, 0);
    EXPECT_EQ(SnapToGround(p), 1000);
    EXPECT_EQ(SnapWaterHeight(p), 500);
    p.SetU(100 * 256 + 128, 255 * 256 + 200, 0);
    EXPECT_EQ(SnapToGround(p), 0);
    p.SetU(255 * 256 + 128, 254 * 256 + 255, 0);
    EXPECT_EQ(SnapToGround(p), 1000);
}

TEST_F(GroundHeight, SnapToSurfaceTakesBridgesAndHigherWater)
{
    FillGround([](int32_t, int32_t) { return uint16_t{2000}; });
    CCellLayers& layers = CellLayers();
    // Water 2100 (level bits in the layer's top are not height) over ground 2000, then ground 2200.
    layers.water[CellIndex(30, 30)] = 0xE000 | 2100;
    CShort3 p = CellCentreAt(30, 30);
    SnapToSurface(p);
    EXPECT_EQ(p.GetUZ(), 2100);
    layers.height[CellIndex(30, 30)] = layers.height[CellIndex(31, 30)] = 2200;
    layers.height[CellIndex(30, 31)] = layers.height[CellIndex(31, 31)] = 2200;
    p = CellCentreAt(30, 30);
    SnapToSurface(p);
    EXPECT_EQ(p.GetUZ(), 2200);

    // The second layer is interpolated and written as the whole z.
    layers.water[CellIndex(31, 30)] = 2200;
    layers.water[CellIndex(30, 31)] = layers.water[CellIndex(31, 31)] = 2100;
    p = CellCentreAt(30, 30, 0x2000);
    EXPECT_EQ(SnapWaterHeight(p), 2125);
    EXPECT_EQ(p.GetUZ(), 2125);

    // A bridge below the ground is taken; a held cell without its bridge keeps the ground.
    PlaceBridge(12, 12, 1500);
    p = CellCentreAt(12, 12);
    SnapToSurface(p);
    EXPECT_EQ(p.GetUZ(), 1500);
    SetCellType(13, 13, 13, 13, 5);
    layers.water[CellIndex(13, 13)] = 4000;
    p = CellCentreAt(13, 13);
    SnapToSurface(p);
    EXPECT_EQ(p.GetUZ(), 2000);
}

TEST(StableAtan2, AgreesWithTheExactAngleInEveryQuadrant)
{
    const double values[] = {0.0, 1.0, -1.0, 3.0, -7.0, 100.0, -256.0, 1e-3, 12345.0, -0.2679491924, 0.27, 65535.0};
    for (double y : values)
        for (double x : values)
        {
            const double expected = std::atan2(y, x);
            EXPECT_NEAR(StableAtan2(y, x), expected, 4e-16 * std::max(1.0, std::fabs(expected))) << y << ", " << x;
        }
    // The slope bytes: atan(100 / 256) = 0.3719 rad, 15.15 steps of 128 / 3.1415, truncated toward zero.
    EXPECT_EQ(SlopeAngle(-100, 256), -15);
    EXPECT_EQ(SlopeAngle(100, 256), 15);
    EXPECT_EQ(SlopeAngle(0, 0), 0);
    EXPECT_EQ(SlopeAngle(5, 0), 64); // pi / 2 of 3.1415: 64.001
}

// The slope byte is the full series' angle truncated, also where the coarse series lands within 1e-7 of a step (the
// listed pairs) and across a sweep of rises and runs; the coarse angle stays within its stated error.
TEST(StableAtan2, SlopeAnglesTruncateTheFullSeries)
{
    const auto full = [](int32_t rise, int32_t run)
    { return static_cast<int8_t>(static_cast<int32_t>(StableAtan2(rise, run) / 3.1415 * 128.0)); };
    const int32_t nearSteps[][3] = {{2347, -972, 79},  {-2347, -972, -79}, {770, -733, 94},
                                    {28488, -698, 65}, {24325, -596, 64},  {-7027, -518, -66}};
    for (const auto& [rise, run, angle] : nearSteps)
    {
        EXPECT_EQ(full(rise, run), angle) << rise << ", " << run;
        EXPECT_EQ(SlopeAngle(rise, run), angle) << rise << ", " << run;
    }
    for (int32_t run = -300; run <= 300; run += 7)
        for (int32_t rise = -5000; rise <= 5000; rise += 13)
        {
            ASSERT_EQ(SlopeAngle(rise, run), full(rise, run)) << rise << ", " << run;
            ASSERT_NEAR(CoarseStableAtan2(rise, run), StableAtan2(rise, run), CoarseStableAtan2Error);
        }
}

TEST_F(GroundHeight, MovementKindsStandAndTilt)
{
    // A slope rising 100 a corner along y: probes 256 away at heading 0 sit at the diagonal cells' centres.
    FillGround([](int32_t, int32_t y) { return static_cast<uint16_t>(1000 + 100 * y); });
    CMoveable* kind1 = Make("Kind1");
    CShort3 p = CellCentreAt(10, 10);
    CByte3 d(0, 9, 9);
    EXPECT_EQ(FollowGround(*kind1, p, d, 0, 0), 2050);
    EXPECT_EQ(p.GetUZ(), 2050);
    EXPECT_EQ(static_cast<int8_t>(d.y), -15);
    EXPECT_EQ(d.z, 0);

    // Kind 0 follows with the pitch only; height-only touches z alone.
    CMoveable* kind0 = Make("Kind0");
    d = CByte3(0, 9, 9);
    FollowGround(*kind0, p, d, 0, 0);
    EXPECT_EQ(d, CByte3(0, 241, 9));
    d = CByte3(0, 9, 9);
    p = CellCentreAt(10, 10);
    EXPECT_EQ(FollowGround(*kind1, p, d, 0, 1), 2050);
    EXPECT_EQ(p.GetUZ(), 2050);
    EXPECT_EQ(d, CByte3(0, 9, 9));

    // Kind 2 in a valley along x stays level at the higher diagonal mean (1100) over its centre (1050).
    FillGround([](int32_t x, int32_t) { return static_cast<uint16_t>(1000 + 100 * std::abs(x - 10)); });
    CMoveable* kind2 = Make("Kind2");
    p = CellCentreAt(10, 10);
    d = CByte3(0, 9, 9);
    EXPECT_EQ(FollowGround(*kind2, p, d, 0, 0), 1100);
    EXPECT_EQ(d, CByte3(0, 0, 0));

    // Flat ground: kind 1 ends level, kind 3 floats 64 higher with its own sway roll.
    FillGround([](int32_t, int32_t) { return uint16_t{3000}; });
    p = CellCentreAt(20, 20);
    d = CByte3(0, 9, 9);
    EXPECT_EQ(FollowGround(*kind1, p, d, 0, 0), 3000);
    EXPECT_EQ(d, CByte3(0, 0, 0));
    CMoveable* kind3 = Make("Kind3");
    d = CByte3(0, 9, 9);
    EXPECT_EQ(FollowGround(*kind3, p, d, 0, 0), 3064);
    EXPECT_EQ(p.GetUZ(), 3064);
    EXPECT_EQ(d, CByte3(0, 0, 0));
    kind3->m_swayValues[1] = 1;
    kind3->m_swayRoll = 200;
    FollowGround(*kind3, p, d, 0, 0);
    EXPECT_EQ(d.z, 200);
}

TEST_F(GroundHeight, HeldCellsUpperLevelsAndCellKinds)
{
    FillGround([](int32_t, int32_t) { return uint16_t{3000}; });
    CCellLayers& layers = CellLayers();
    // A held cell without its bridge: the corner value, kind 3 answers 64 more without standing higher.
    layers.height[CellIndex(40, 40)] = 3300;
    SetCellType(40, 40, 40, 40, 5);
    CMoveable* kind3 = Make("Kind3");
    CShort3 p = CellCentreAt(40, 40);
    CByte3 d(0, 9, 9);
    EXPECT_EQ(FollowGround(*kind3, p, d, 0, 0), 3364);
    EXPECT_EQ(p.GetUZ(), 3300);
    EXPECT_EQ(d, CByte3(0, 0, 0));
    // With its bridge: the bridge's height.
    PlaceBridge(41, 41, 1800);
    CMoveable* kind1 = Make("Kind1");
    p = CellCentreAt(41, 41);
    d = CByte3(0, 9, 9);
    EXPECT_EQ(FollowGround(*kind1, p, d, 0, 0), 1800);
    EXPECT_EQ(p.GetUZ(), 1800);
    EXPECT_EQ(kind1->GetCellHeight(41, 41, 0), 1800);

    // The upper level: 2048 with the upper flag, untouched without it.
    p = CellCentreAt(20, 20, 0x2000 | 100);
    d = CByte3(0, 9, 9);
    EXPECT_EQ(FollowGround(*kind3, p, d, 1, 0), 2048 + 64);
    EXPECT_EQ(p.GetUZ(), 0x2000 | 2048);
    p = CellCentreAt(20, 20, 0x2000 | 100);
    EXPECT_EQ(FollowGround(*kind1, p, d, 0, 0), 0);
    EXPECT_EQ(p.GetUZ(), 0x2000 | 100);

    // Kind 5 takes the cell's corner: the water corner on water cells, 2048 above level 0, no tilt.
    CMoveable* kind5 = Make("Kind5");
    SetCellType(50, 50, 50, 50, 8);
    layers.water[CellIndex(50, 50)] = 0xE000 | 3500;
    p = CellCentreAt(50, 50, 0x1000);
    d = CByte3(0, 9, 9);
    EXPECT_EQ(FollowGround(*kind5, p, d, 0, 0), 0);
    EXPECT_EQ(p.GetUZ(), 3500);
    EXPECT_EQ(d, CByte3(0, 9, 9));
    p = CellCentreAt(50, 50, 0x2000);
    FollowGround(*kind5, p, d, 0, 0);
    EXPECT_EQ(p.GetUZ(), 0x2000 | 2048);
    EXPECT_EQ(kind5->GetCellHeight(50, 50, 0), 3500);
    EXPECT_EQ(kind5->GetCellHeight(50, 50, 1), 2048);
}

TEST_F(GroundHeight, ASwimmerStandsBelowTheWaterSurface)
{
    FillGround([](int32_t, int32_t) { return uint16_t{1000}; });
    SetCellType(0, 0, 63, 63, 8);
    for (uint16_t& water : CellLayers().water)
        water = 2500;
    CMoveable* swimmer = Make("Swimmer");
    CShort3 p = CellCentreAt(10, 10);
    CByte3 d;
    EXPECT_EQ(FollowGround(*swimmer, p, d, 0, 1), 2500 - 32);
    EXPECT_EQ(p.GetUZ(), 2500 - 32);
    EXPECT_EQ(swimmer->GetCellHeight(10, 10, 0), 2500 - 32);
    // A walker over the same cell stays on the ground, and the surface of the cell is the water's.
    CMoveable* walker = Make("Kind1");
    p = CellCentreAt(10, 10);
    EXPECT_EQ(FollowGround(*walker, p, d, 0, 1), 1000);
    EXPECT_EQ(GetSurfaceHeightAtCell(10, 10), 2500);
}

TEST_F(GroundHeight, TheSwayMovesOnEveryOtherEightTicksAndDrawsLoggedNumbers)
{
    FillGround([](int32_t, int32_t) { return uint16_t{3000}; });
    SetRandomTraceHook(RecordDraw);
    g_drawTags.clear();
    CMoveable* kind4 = Make("Kind4");
    // Cell (5, 3): 15 has bit 3 set, so tick 0 passes over the sway and tick 8 sways.
    const CShort3 start = CellCentreAt(5, 3);
    CByte3 d(0, 9, 100);
    CShort3 p = start;
    g_nGameTick = 0;
    FollowGround(*kind4, p, d, 0, 0);
    EXPECT_EQ(d, CByte3(0, 0, 100));
    EXPECT_TRUE(g_drawTags.empty());
    g_nGameTick = 8;
    p = start;
    FollowGround(*kind4, p, d, 0, 0);
    // Pulled within 16 of the ground's roll 0, then at most one step down.
    EXPECT_TRUE(d.z == 16 || d.z == 15) << int{d.z};
    EXPECT_EQ(g_drawTags, std::vector<int32_t>({SwayRandomTag}));
}

TEST_F(GroundHeight, UnitsOfTheSecondGridFollowTheChangedGround)
{
    FillGround([](int32_t, int32_t) { return uint16_t{1000}; });
    CMoveable* inside = Make("Kind1");
    CMoveable* outside = Make("Kind1");
    CMoveable* upper = Make("Kind1");
    const CShort3 positions[] = {CellCentreAt(10, 10), CellCentreAt(30, 30), CellCentreAt(11, 11, 0x2000)};
    CMoveable* units[] = {inside, outside, upper};
    for (int32_t i = 0; i < 3; ++i)
    {
        units[i]->SetPositionRaw(positions[i]);
        units[i]->SetSingleCell(1);
        units[i]->SetLinked();
        CObjectRefList*& bucket = SecondGridBucket(positions[i].GetCellX() >> 2, positions[i].GetCellY() >> 2);
        if (bucket == nullptr)
            bucket = new CObjectRefList();
        units[i]->AddRef();
        bucket->Add(units[i]);
    }
    FillGround([](int32_t, int32_t) { return uint16_t{1500}; });
    // Cells 9..12 grown by one: the unit at (10, 10) follows, the one at (30, 30) and the upper-level one do not.
    EXPECT_TRUE(RefollowUnitsInRect(CInt4(9, 9, 12, 12), 0));
    EXPECT_EQ(inside->GetPosition().GetUZ(), 1500);
    EXPECT_EQ(outside->GetPosition().GetUZ(), 0);
    EXPECT_EQ(upper->GetPosition().GetUZ(), 0x2000);
    EXPECT_FALSE(RefollowUnitsInRect(CInt4(40, 40, 44, 44), 0));
    // Dead entries leave the grid on the way.
    inside->ClearLinked();
    EXPECT_FALSE(RefollowUnitsInRect(CInt4(9, 9, 12, 12), 0));
    EXPECT_EQ(SecondGridBucket(2, 2)->GetSize(), 1);
}

// The row form answers what the cell form answers, on random ground and water under every cell type (a bridge in one
// held cell), along the map's last row and column too.
TEST_F(GroundHeight, SurfaceHeightsOfARowMatchTheCellByCell)
{
    CCellLayers& layers = CellLayers();
    uint32_t state = 5;
    const auto next = [&state]()
    {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int32_t i = 0; i < CCellLayers::Cells; ++i)
    {
        layers.height[i] = static_cast<uint16_t>(next() * 2 + next() % 2);
        layers.water[i] = static_cast<uint16_t>(next() % 3 == 0 ? 0xE000 | next() % 8192 : next() % 8192);
        layers.cellWord[i] = (layers.cellWord[i] & ~CCellLayers::CellTypeMask) | next() % 16;
    }
    PlaceBridge(7, 9, 3000);
    for (const auto& [x0, x1, y] : {std::tuple{0, 256, 0}, std::tuple{0, 256, 9}, std::tuple{200, 256, 255},
                                    std::tuple{3, 4, 254}, std::tuple{250, 256, 128}})
    {
        std::vector<int32_t> row(static_cast<size_t>(x1 - x0));
        GetSurfaceHeightsOfRow(x0, x1, y, row.data());
        for (int32_t x = x0; x < x1; ++x)
            ASSERT_EQ(row[static_cast<size_t>(x - x0)], GetSurfaceHeightAtCell(x, y)) << x << ", " << y;
    }
    EXPECT_EQ(GetSurfaceHeightAtCell(7, 9), 3000);
}
