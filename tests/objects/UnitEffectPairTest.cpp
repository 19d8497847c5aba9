// The smoke a unit carries at pairs of its attachment points (wading, moving, idling): made to follow the unit,
// ended and let go when the pair changes.
#include "app/state/CGame.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/C411.h"
#include "objects/effects/C40411.h"
#include "objects/effects/CSmoke.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitRoute.h"
#include "tests/objects/UnitFixture.h"
#include "tests/support/TraceCapture.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

// "Wader" names "Splash" as its water effect and "Ripple" as its shallow effect (links 113 -> 114, 115 -> 116); its
// walk: start off 8, pass 16, settle 8, turns 4 to 10, straight 64, diagonal 90.
constexpr const char* kPairTypes = R"(
category type 5
record "Wader" size 135 @0 0x300111 @1 "PairMesh" @23 100 @99 4 4 4 4 4 4 @109 "PairAnim" @113 "Splash" @115 "Ripple"
record "PairAnim" size 211 @0 8 @1 16 @2 8 @3 4 @4 6 @5 8 @6 10 @7 64 @8 90 @19 1 @20 1
record "Splash" size 46 @0 0x80411 @1 "M1"
record "Ripple" size 46 @0 0x80411 @1 "M1"
)";

} // namespace

class UnitEffectPairs : public UnitFixture
{
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        CMeshInfo mesh = Mesh("PairMesh", {60, 1, 1, 1});
        mesh.m_slots[68].position = CShort3(64, 0, 10);
        mesh.m_slots[69].position = CShort3(-64, 0, 10);
        mesh.m_slots[64].position = CShort3(32, 0, 0);
        mesh.m_slots[65].position = CShort3(-32, 0, 0);
        m_meshes.Register(mesh);
        SetUpUnits("Unused", 60, kPairTypes);
        OpenGround();
        CGame::SetGameTick(40);
        SetNetTraceOffline(1);
        SetNetTraceSwitch(6, 1);
    }
    void TearDown() override
    {
        SetNetTraceSwitch(6, 0);
        SetNetTraceOffline(0);
        CGame::SetGameTick(0);
        UnitFixture::TearDown();
    }
    static CSmoke* Held(CGeneric* object) { return dynamic_cast<CSmoke*>(object); }

    testsupport::TraceCapture m_trace;
};

TEST_F(UnitEffectPairs, PairsFollowTheUnitAndEndWhenReplaced)
{
    CMoveable* unit = MakeUnit("Wader");
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->CreatePos(10, 10, 0, 64, 0, 0), 1);
    const int32_t splash = unit->GetTypeRecord()->GetInt(CMoveable::FieldWaterEffect);
    ASSERT_NE(splash, -1);
    CGeneric** pair = unit->m_effectPairA;

    // Two points of the mesh, turned with the unit's facing (a quarter turn: the x offsets stay on x).
    unit->PlayEffectPair(pair, splash, 68, 69, 0, 0);
    for (int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        CSmoke* smoke = Held(pair[i]);
        ASSERT_NE(smoke, nullptr);
        EXPECT_EQ(smoke->GetTypeId(), splash);
        EXPECT_TRUE(smoke->IsPlaced());
        EXPECT_EQ(smoke->GetFollowed(), unit);
        EXPECT_EQ(smoke->GetSmokeFlags(), CSmoke::FlagFollowPosition | CSmoke::FlagFollowFacing);
        EXPECT_EQ(smoke->GetTraceTag(), i == 0 ? 7287 : 7304);
        EXPECT_EQ(smoke->GetPlayerMask(), unit->GetPlayerMask());
        EXPECT_EQ(smoke->GetDirection().x, 64);
        EXPECT_EQ(smoke->GetPosition().GetUX(), unit->GetPosition().GetUX() + (i == 0 ? 64 : -64));
        EXPECT_EQ(smoke->GetPosition().GetUZ(), unit->GetPosition().GetUZ() + 10);
    }
    CSmoke* first = Held(pair[0]);
    CSmoke* second = Held(pair[1]);
    first->AddRef();
    second->AddRef();

    // Points the mesh lacks make nothing, but what the pair held is ended with each place's tag and let go.
    m_trace.Clear();
    unit->PlayEffectPair(pair, splash, 66, 67, 0, 0);
    EXPECT_EQ(pair[0], nullptr);
    EXPECT_EQ(pair[1], nullptr);
    EXPECT_EQ(m_trace.Channel(6), (std::vector<std::string>{"EndSm: l=7282, t=40\n", "EndSm: l=7299, t=40\n"}));
    EXPECT_EQ(first->GetRefCount(), 2); // the test's and the map's
    EXPECT_EQ(first->Step(0), 0);       // an ended smoke leaves
    EXPECT_FALSE(first->IsPlaced());
    second->Step(0);
    first->Release();
    second->Release();

    // The unit's own place (77) takes no second smoke; without following the smoke only holds the unit.
    unit->PlayEffectPair(pair, splash, 77, 77, 1, 0);
    ASSERT_NE(Held(pair[0]), nullptr);
    EXPECT_EQ(pair[1], nullptr);
    EXPECT_EQ(pair[0]->GetPosition(), unit->GetPosition());
    EXPECT_EQ(Held(pair[0])->GetSmokeFlags(), 0);
    EXPECT_EQ(Held(pair[0])->GetFollowed(), unit);
    // Type -1 only ends.
    m_trace.Clear();
    unit->PlayEffectPair(pair, -1, 68, 69, 0, 0);
    EXPECT_EQ(pair[0], nullptr);
    EXPECT_EQ(m_trace.Channel(6), std::vector<std::string>{"EndSm: l=7282, t=40\n"});
}

TEST_F(UnitEffectPairs, WadingStartsOnlyWhenWaterOrShallowsAreEntered)
{
    // East from cell 5 on row 10: land, two water cells (types 8 and 9), land, two shallow cells (1 and 3), land.
    const int32_t types[] = {0, 0, 8, 9, 0, 1, 3, 0, 0};
    for (int32_t i = 0; i < 9; ++i)
        CellLayers().cellWord[CellIndex(5 + i, 10)] = kOpenCell | static_cast<uint32_t>(types[i]);
    RebuildRegions();
    CMoveable* unit = MakeUnit("Wader");
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->CreatePos(5, 10, 0, 64, 0, 0), 1);
    unit->m_stepTargetX = unit->GetPosition().GetUX();
    unit->m_stepTargetY = unit->GetPosition().GetUY();
    unit->m_targetFacing = 64;
    unit->m_dwDestFlags = CMoveable::DestNoFacing;
    unit->m_route = unitroute::Make({1, 1, 1, 1, 1, 1, 1, 1});
    unit->m_destX = unit->m_planDestX = 13;
    unit->m_destY = unit->m_planDestY = 10;
    unit->m_dwDestFlags |= CMoveable::DestFixed;
    unit->m_regionPath.clear();
    unit->m_regionPath.emplace_back(route::RegionAt(5, 10, 0, 0));

    // Each smoke the pair starts, by the cell the unit stood in, and the pair's ends by their cells.
    std::vector<std::pair<int32_t, std::string>> started;
    std::vector<int32_t> ended;
    CGeneric* held = nullptr;
    m_trace.Clear();
    for (int32_t tick = 0; tick < 2000; ++tick)
    {
        bool walking = true;
        if (unit->AdvanceStep() == 0)
        {
            unit->PlanNextStep();
            walking = (unit->m_dwMoveFlags & CMoveable::MoveOnWay) != 0;
        }
        const int32_t cell = unit->GetPosition().GetCellX();
        if (unit->m_effectPairA[0] != held)
        {
            held = unit->m_effectPairA[0];
            if (held != nullptr && held->GetTypeRecord() != nullptr)
                started.emplace_back(cell, held->GetTypeRecord()->GetNameText().c_str());
        }
        for (const std::string& line : m_trace.Channel(6))
        {
            if (line.rfind("EndSm: l=7282", 0) == 0)
                ended.push_back(cell);
        }
        m_trace.Clear();
        if (!walking)
            break;
    }
    ASSERT_EQ(unit->GetPosition().GetCellX(), 13);
    // The second water cell and the second shallow cell on level 0 keep the running smoke.
    EXPECT_EQ(started, (std::vector<std::pair<int32_t, std::string>>{{7, "Splash"}, {10, "Ripple"}}));
    EXPECT_EQ(ended, (std::vector<int32_t>{9, 12}));
    EXPECT_EQ(unit->m_effectPairA[0], nullptr);
    EXPECT_EQ(unit->m_effectPairA[1], nullptr);
}
