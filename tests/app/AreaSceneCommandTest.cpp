// The developers' console command that plays an area of the shown world as an area scene.
#include "app/AreaSceneCommand.h"

#include "app/state/CGame.h"
#include "app/state/DebugSwitches.h"
#include "players/CLocalPlayer.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <vector>

// Each test starts in a single player game with one world in slot 0, a human player with a local
// controller, and the debug gate open, so a refusal comes from the line itself until a test shuts
// the gate.
class AreaSceneCommand : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        CGame::WriteState(CGame::StateSingle);
        world = AddWorld(0);
        AddPlayer(0, CGamePlayer::ControlHuman, 0);
        CreateLocalController(CGame::GetPlayer(0), 0);
        SetDebugSwitch();
    }
    void TearDown() override
    {
        ResetDebugSwitches();
        CGame::CloseGame();
        CGame::WriteState(CGame::StateStartUp);
        ObjectFixture::TearDown();
    }

    // Returns a copy of the shared cell layer, because the scene changes the live words and the
    // comparison needs the state from before.
    static std::vector<uint32_t> CellWords()
    {
        return std::vector<uint32_t>(CellLayers().cellWord, CellLayers().cellWord + CCellLayers::Cells);
    }

    CW* world = nullptr;
};

TEST_F(AreaSceneCommand, PlaysTheAreaWidenedToTheGridAndEndsItAtTheNextTick)
{
    const std::vector<uint32_t> before = CellWords();
    ASSERT_EQ(ConsoleAreaScene("3 5 20 40"), 1);
    ASSERT_TRUE(CGame::IsAreaSceneRunning());
    CW* scene = CGame::GetWorld(CGame::SceneSlot);
    ASSERT_NE(scene, nullptr);
    // Corners go outwards to multiples of 16: 3 and 5 drop to 0, 20 rises to 32 and 40 to 48.
    EXPECT_EQ(scene->m_rect, CInt4(0, 0, 32, 48));
    // One scene at a time.
    EXPECT_EQ(ConsoleAreaScene("0 0 16 16"), 0);

    ASSERT_EQ(ConsoleAreaScene(" end "), 1);
    // The command only asks for the end; this step removes the scene's world and puts the cell
    // words back.
    CGame::Step(0);
    EXPECT_FALSE(CGame::IsAreaSceneRunning());
    EXPECT_EQ(CGame::GetWorld(CGame::SceneSlot), nullptr);
    EXPECT_EQ(CellWords(), before);
    EXPECT_EQ(ConsoleAreaScene("end"), 0);
}

TEST_F(AreaSceneCommand, RefusesBadLinesAreasOffTheWorldAndStaysShutBehindTheGate)
{
    for (const char* bad : {"", "1 2 3", "a b c d", "1 2 3 4 5", "100 100 120 120", "20 20 10 10", "start"})
        EXPECT_EQ(ConsoleAreaScene(bad), 0) << bad;
    EXPECT_EQ(ConsoleAreaScene(nullptr), 0);
    // The area tried next is well formed, so only the shut gate can refuse it.
    ResetDebugSwitches();
    EXPECT_EQ(ConsoleAreaScene("0 0 32 32"), 0);
    EXPECT_FALSE(CGame::IsAreaSceneRunning());
}
