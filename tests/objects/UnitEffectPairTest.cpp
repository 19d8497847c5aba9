// The smoke a unit carries at pairs of its attachment points (wading, moving, idling): made to follow the unit,
// ended and let go when the pair changes.
#include "app/state/CGame.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/C411.h"
#include "objects/units/CMoveable.h"
#include "tests/objects/UnitFixture.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// "Wader" names "Splash" as its water effect (link 113 -> 114).
constexpr const char* kPairTypes = R"(
category type 5
record "Wader" size 135 @0 0x300111 @1 "PairMesh" @23 100 @99 4 4 4 4 4 4 @109 "PairAnim" @113 "Splash"
record "PairAnim" size 1
record "Splash" size 46 @0 0x80411 @1 "M1"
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
    unit->PlayEffectPair(pair, splash, 64, 65, 0, 0);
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
