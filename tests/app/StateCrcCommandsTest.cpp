// The developers' planted difference of the state checksums: one cell's height or one unit's position changed on this
// peer only, only in test runs, with the lines it refuses.
#include "app/StateCrcCommands.h"

#include "app/state/CGame.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CStateCrc.h"
#include "objects/CGeneric.h"
#include "objects/ObjectCreation.h"
#include "players/CGamePlayer.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/TraceLogCapture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

// The position test needs both kinds: the command moves a "Walker" as a unit and passes over a
// "Shrub".
constexpr const char* kPerturbTypes = R"(
category type 5
record "Walker" size 135 @0 0x300111 @1 "M1" @23 100 @99 1 1 1 1 1 1 @109 "Anim"
record "Shrub" size 50 @0 0x211 @1 "M1" @23 10
record "Anim" size 1
)";

// Each test starts with a world, one human player and the test-run variable unset, so a test that
// wants the command to act has to set the variable itself.
class PerturbCommandTest : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kPerturbTypes);
        CGame::WriteState(CGame::StateNetwork);
        AddWorld(0);
        side = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        CDPNetBase::ForgetPeerChecksum();
        // The environment belongs to the whole process, so a value set outside the test would let
        // the command act where a refusal is expected.
        unsetenv("TARNHELVE_TEST_RUN");
    }
    void TearDown() override
    {
        unsetenv("TARNHELVE_TEST_RUN");
        // The references are given up before CloseGame, while the game the objects were created in
        // is still open.
        for (CGeneric* object : m_held)
            object->Release();
        CGame::CloseGame();
        CGame::WriteState(CGame::StateStartUp);
        ResetStateCrc();
        CDPNetBase::ForgetPeerChecksum();
        ObjectFixture::TearDown();
    }

    CGeneric* Place(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        CGeneric* object = CreateGameObject(FindRecordByName(type), owner, 0, 0);
        EXPECT_NE(object, nullptr) << type;
        // EXPECT_NE lets the function go on after a failure, so a null object must be kept away
        // from CreatePos and m_held. The caller gets the null back and has to check it.
        if (object != nullptr)
        {
            object->CreatePos(x, y, 0, 0, 0, 0);
            m_held.push_back(object);
        }
        return object;
    }

    CPlayer* side = nullptr;

private:
    std::vector<CGeneric*> m_held;
    testsupport::TraceLogCapture m_trace;
};

TEST_F(PerturbCommandTest, OnlyTestRunsPlantADifferenceAndBadLinesChangeNothing)
{
    const uint16_t height = CellLayers().height[CellIndex(5, 6)];
    const uint32_t before = ComputeStateCrc();
    // This line is well formed and refused only because the variable is unset; the same line
    // returns 1 below once it is set.
    EXPECT_EQ(PerturbCommand("height 5 6"), 0);
    setenv("TARNHELVE_TEST_RUN", "1", 1);
    // In turn: nothing at all, a missing coordinate, an unknown word, a first coordinate too
    // large, a negative one, a word too many, and a coordinate that is no number.
    for (const char* line : {"", "height 5", "depth 5 6", "height 64 6", "height -1 6", "position 5 6 x", "height x 6"})
        EXPECT_EQ(PerturbCommand(line), 0) << line;
    // No unit stands anywhere.
    EXPECT_EQ(PerturbCommand("position 5 6"), 0);
    EXPECT_EQ(CellLayers().height[CellIndex(5, 6)], height);
    EXPECT_EQ(ComputeStateCrc(), before);

    EXPECT_EQ(PerturbCommand("height 5 6"), 1);
    EXPECT_EQ(CellLayers().height[CellIndex(5, 6)], height + 1);
    EXPECT_NE(ComputeStateCrc(), before);
}

TEST_F(PerturbCommandTest, PositionMovesTheUnitNearestTheCellOneStepEast)
{
    setenv("TARNHELVE_TEST_RUN", "1", 1);
    CGeneric* near = Place("Walker", side, 10, 10);
    // From the cell (30, 30) this walker is 10 away on each axis and the one at (10, 10) is 20, so
    // this is the nearest unit and the one that must move.
    CGeneric* far = Place("Walker", side, 40, 40);
    // Not a unit: a shrub right on the cell is passed over.
    CGeneric* shrub = Place("Shrub", nullptr, 30, 30);
    ASSERT_TRUE(near && far && shrub);
    const CShort3 nearAt = near->GetPosition();
    const CShort3 farAt = far->GetPosition();
    const CShort3 shrubAt = shrub->GetPosition();
    const uint32_t before = ComputeStateCrc();
    EXPECT_EQ(PerturbCommand("position 30 30"), 1);
    EXPECT_EQ(far->GetPosition().GetUX(), farAt.GetUX() + 1);
    EXPECT_EQ(far->GetPosition().GetUY(), farAt.GetUY());
    EXPECT_EQ(near->GetPosition().GetUX(), nearAt.GetUX());
    EXPECT_EQ(shrub->GetPosition().GetUX(), shrubAt.GetUX());
    EXPECT_NE(ComputeStateCrc(), before);
}

} // namespace
