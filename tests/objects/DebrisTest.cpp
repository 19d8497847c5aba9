#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/GameRandom.h"
#include "objects/CExpl.h"
#include "objects/effects/C40411.h"
#include "objects/effects/CSmoke.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/objects/ObjectsOnMap.h"
#include "tests/support/TraceCapture.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testsupport::OnMap;

// Names of the trail in 17 and of the impact in 19 (their ids follow), of the children in 34, 37, 40 and 43 with
// their direction offsets in 36, 39, 42 and 45; 46 lifetime, 47 speed, 48 range, 49 pitch.
constexpr const char* kDebrisTypes = R"(
category type 5
record "Faller" size 50 @0 0x40411 @1 "M1" @46 100 @47 8 @48 10 @49 0
record "Dud" size 50 @0 0x40411 @1 "M1" @19 "Boom" @34 "Faller" @36 64 @40 "Faller" @42 0 @46 0
record "Lobber" size 50 @0 0x40411 @1 "M1" @19 "Boom" @34 "Faller" @46 100 @47 200 @48 40 @49 30
record "Dropper" size 50 @0 0x40411 @1 "M1" @19 "Boom" @46 100 @47 100
record "Slow" size 50 @0 0x40411 @1 "M1" @46 100 @47 0
record "Sinking" size 50 @0 0x40411 @1 "M1" @46 100 @47 -3
record "Crawler" size 50 @0 0x40411 @1 "M1" @46 100 @47 1 @48 10 @49 20
record "Steady" size 50 @0 0x40411 @1 "M1" @46 100 @47 12
record "Smoker" size 50 @0 0x40411 @1 "M1" @17 "Trail" @46 100 @47 8 @48 10 @49 20
record "Boom" size 36 @0 0x20411 @1 "M1" @33 2 @34 0 @35 -1
record "Trail" size 46 @0 0x80411 @1 "M1" @37 9 9 9 @40 2 @41 5 5 5 @45 100
)";

} // namespace

class Debris : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        m_meshes.Register(Mesh(CSmoke::DefaultPuffMesh, {1, 1, 1, 1}));
        partest::LoadText(kDebrisTypes);
        AddWorld(0);
        // Ground at 50 everywhere: a fragment coming down lands on it.
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                CellLayers().height[CellIndex(x, y)] = CellLayers().referenceHeight[CellIndex(x, y)] = 50;
        SeedGameRandom(11);
        g_bFullTick = 1;
        SetNetTraceOffline(1);
        SetNetTraceSwitch(6, 1);
    }
    void TearDown() override
    {
        SetNetTraceSwitch(6, 0);
        SetNetTraceOffline(0);
        for (CMapObject* object : OnMap<CMapObject>())
            object->UnregisterNet(0);
        ObjectFixture::TearDown();
    }

    static CShort3 At(int32_t cellX, int32_t cellY, int32_t z)
    {
        CShort3 position;
        position.SetU(CellCentre(cellX), CellCentre(cellY), static_cast<uint16_t>(z));
        return position;
    }
    // A fragment of a type launched (or dropped) at a position; the caller holds the reference.
    static C40411* Launch(const char* type, const CShort3& at, uint8_t yaw, int32_t drop)
    {
        auto* fragment = new C40411();
        EXPECT_EQ(fragment->InitFromType(FindRecordByName(type)), 1);
        fragment->SetPlayerMask(1);
        fragment->Setup(at, CByte3(yaw, 0, 0), drop);
        return fragment;
    }
    static int32_t RunOut(C40411* fragment, int32_t limit = 200)
    {
        for (int32_t step = 1; step <= limit; ++step)
        {
            if (fragment->Step(0) == 0)
                return step;
        }
        return -1;
    }

    testsupport::TraceCapture m_trace;
};

TEST_F(Debris, FallsFromRestAndDropsAtItsSpeed)
{
    struct Case
    {
        const char* type;
        int32_t drop;
        std::vector<int32_t> heights;
        int32_t grace;
    };
    // Launched without pitch it falls from rest by 0, 7, 14, 21; dropped it falls at its speed, a speed below 1
    // counting as 5 (never rising, never dividing by 0).
    const Case cases[] = {
        {"Faller", 0, {1000, 993, 979, 958}, -1},
        {"Slow", 1, {995, 990, 985, 980}, 384 / 5 + 1},
        {"Sinking", 1, {995, 990, 985, 980}, 384 / 5 + 1},
        {"Steady", 1, {988, 976, 964, 952}, 384 / 12 + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        C40411* fragment = Launch(c.type, At(10, 10, 1000), 0, c.drop);
        if (c.grace >= 0)
        {
            EXPECT_EQ(fragment->GetGrace(), c.grace);
        }
        for (const int32_t height : c.heights)
        {
            EXPECT_EQ(fragment->Step(0), 1);
            EXPECT_EQ(fragment->GetPosition().GetHeight(), height);
        }
        EXPECT_EQ(fragment->GetPosition().GetUX(), CellCentre(10));
        fragment->UnregisterNet(0);
        fragment->Release();
    }
    // Launched at speed 1 the flight still takes at least one unit a tick: no division by 0.
    C40411* crawler = Launch("Crawler", At(10, 10, 1000), 0, 0);
    EXPECT_EQ(crawler->GetGrace(), 384 + 1);
    EXPECT_EQ(crawler->Step(0), 1);
    crawler->UnregisterNet(0);
    crawler->Release();
}

TEST_F(Debris, ImpactAndChildrenWhereItEndsButNothingBeyondTheWorld)
{
    // Lifetime 0: the impact where it was placed, then its two children.
    C40411* dud = Launch("Dud", At(12, 12, 0), 0, 0);
    m_trace.Clear();
    EXPECT_EQ(dud->Step(0), 0);
    EXPECT_FALSE(dud->IsPlaced());
    const std::vector<std::string> lines = m_trace.Channel(6);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "CEx: 335 0xc800xc800x0 0\n");
    EXPECT_EQ(OnMap<CExpl>().size(), 1u);
    EXPECT_EQ(OnMap<C40411>().size(), 2u);
    dud->Release();
    for (CMapObject* object : OnMap<CMapObject>())
        object->UnregisterNet(0);

    // Flying east over the world's edge (64 cells): gone without impact or children.
    C40411* lobber = Launch("Lobber", At(63, 20, 100), 64, 0);
    EXPECT_GT(lobber->GetVelX(), 0);
    EXPECT_GE(RunOut(lobber), 1);
    EXPECT_FALSE(lobber->IsPlaced());
    EXPECT_TRUE(OnMap<CExpl>().empty());
    EXPECT_TRUE(OnMap<C40411>().empty());
    lobber->Release();

    // Within the world it lands on the ground with its impact and child.
    C40411* inside = Launch("Lobber", At(20, 20, 100), 64, 0);
    const int32_t steps = RunOut(inside);
    EXPECT_GT(steps, 1);
    EXPECT_EQ(OnMap<CExpl>().size(), 1u);
    EXPECT_EQ(OnMap<C40411>().size(), 1u);
    EXPECT_GT(OnMap<CExpl>()[0]->GetPosition().GetUX(), CellCentre(20));
    inside->Release();
}

TEST_F(Debris, LandsOnTheCoarseHeightsDuringItsGrace)
{
    // Level 1 during the grace ticks: the floor is 2048 within the level.
    const int32_t level1 = 1 << 13;
    C40411* dropper = Launch("Dropper", At(30, 30, level1 | 2300), 0, 1);
    EXPECT_EQ(dropper->GetGrace(), 384 / 100 + 1);
    EXPECT_EQ(dropper->Step(0), 1);
    EXPECT_EQ(dropper->Step(0), 1);
    EXPECT_EQ(dropper->GetPosition().GetHeight(), 2100);
    EXPECT_EQ(dropper->Step(0), 0);
    EXPECT_EQ(OnMap<CExpl>().size(), 1u);
    dropper->Release();

    // On level 0 after the grace the reference height counts, not the height layer.
    CellLayers().referenceHeight[CellIndex(31, 30)] = 900;
    C40411* late = Launch("Dropper", At(31, 30, 1200), 0, 1);
    EXPECT_EQ(late->Step(0), 1); // 1100, grace
    EXPECT_EQ(late->Step(0), 1); // 1000
    EXPECT_EQ(late->Step(0), 1); // 900
    EXPECT_EQ(late->Step(0), 1); // 800, the last grace tick: above the height layer (50)
    EXPECT_EQ(late->Step(0), 0); // 700, below the reference height
    late->Release();
}

TEST_F(Debris, YawLeavesSixteenStepsToTheSideChosenByBitFive)
{
    bool sawLeft = false;
    bool sawRight = false;
    for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
    {
        SCOPED_TRACE(seed);
        SeedGameRandom(seed);
        const int32_t r = GameRand2(C40411::RandomTag);
        SeedGameRandom(seed);
        C40411* fragment = Launch("Lobber", At(20, 40, 100), 100, 0);
        const uint8_t expected = (r & 0x20) != 0 ? 116 : 84;
        EXPECT_EQ(fragment->GetDirection().x, expected);
        sawLeft |= expected == 84;
        sawRight |= expected == 116;
        // The pitch is three quarters of the type's and up to half of it more.
        EXPECT_GE(static_cast<int8_t>(fragment->GetDirection().y), 22);
        EXPECT_LE(static_cast<int8_t>(fragment->GetDirection().y), 37);
        fragment->UnregisterNet(0);
        fragment->Release();
    }
    EXPECT_TRUE(sawLeft);
    EXPECT_TRUE(sawRight);
}

TEST_F(Debris, TrailFollowsAndEndsAndTheSaveRoundTrips)
{
    C40411* smoker = Launch("Smoker", At(40, 40, 500), 0, 0);
    ASSERT_NE(smoker->GetTrail(), nullptr);
    EXPECT_EQ(smoker->GetTrail()->GetTraceTag(), C40411::TrailTag);
    EXPECT_EQ(smoker->Step(0), 1);
    EXPECT_EQ(smoker->GetTrail()->GetPosition(), smoker->GetPosition());

    const std::vector<uint8_t> bytes = SaveObject(smoker);
    CGeneric* loaded = LoadObject(bytes);
    auto* again = dynamic_cast<C40411*>(loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetVelZ(), smoker->GetVelZ());
    EXPECT_EQ(again->GetVelZDec(), smoker->GetVelZDec());
    EXPECT_EQ(again->GetGrace(), smoker->GetGrace());
    ASSERT_NE(again->GetTrail(), nullptr);
    EXPECT_EQ(SaveObject(again), bytes);
    loaded->Release();

    CSmoke* trail = smoker->GetTrail();
    trail->AddRef();
    m_trace.Clear();
    smoker->UnregisterNet(0);
    EXPECT_EQ(smoker->GetTrail(), nullptr);
    EXPECT_EQ(trail->GetPhase(), CSmoke::PhaseEnded);
    EXPECT_EQ(m_trace.Channel(6), std::vector<std::string>{"EndSm: l=87, t=0\n"});
    trail->Release();
    smoker->Release();
}

TEST_F(Debris, LoadingAnEffectLeavesTheRandomStreamsAlone)
{
    // A fragment with its trail smoke inside, and an explosion: a load builds them without drawing.
    C40411* smoker = Launch("Smoker", At(44, 44, 500), 0, 0);
    CExpl* boom = CExpl::MakeOfType(FindRecordByName("Boom"), 1, At(45, 44, 0), CByte3(), 1);
    ASSERT_NE(boom, nullptr);
    for (CGeneric* effect : std::initializer_list<CGeneric*>{smoker, boom})
    {
        SCOPED_TRACE(effect->GetClassId());
        const std::vector<uint8_t> bytes = SaveObject(effect);
        SeedGameRandom(5);
        const int32_t expected = Rand();
        SeedGameRandom(5);
        CGeneric* loaded = LoadObject(bytes);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(Rand(), expected);
        EXPECT_EQ(loaded->GetVariant(), effect->GetVariant());
        loaded->Release();
    }
    smoker->UnregisterNet(0);
    smoker->Release();
    boom->UnregisterNet(0);
    boom->Release();
}
