// A stored dialog scene replayed over the world shown: the temporary world's cells and slot, the refusals, and the
// world's cells, buckets and game tick put back at the end.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/TalkReplay.h"
#include "core/CConsole.h"
#include "core/CSWDFileSystem.h"
#include "core/ConsoleNames.h"
#include "core/GuidText.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "objects/CGeneric.h"
#include "tests/state/GameFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/TempDir.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"
#include "world/snapshot/CWorldSnapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Counts its ReleaseHeld calls, so a test can tell whether shutting a scene down reached the
// world's own object or only copies of it.
class Probe : public CGeneric
{
public:
    Probe() { SetLinked(); }
    uint32_t GetClassId() const override { return 0x7F0011; }
    void ReleaseHeld(int32_t) override { ++shutDowns; }
    int32_t shutDowns = 0;
    // A cell is 256 units wide and the extra 128 puts the object in its middle: cell 30 becomes 30
    // * 256 + 128 = 7808. Cells up to 255 fit the 16-bit coordinate.
    void PlaceAtCell(int32_t x, int32_t y)
    {
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128), 0);
    }
};

// A world whose scene file holds the area (0, 0)-(64, 64).
class SceneWorld : public CW
{
public:
    // Ignores the rectangle asked for and answers the same area each time, so a request for (20,
    // 20)-(40, 40) ends in a scene of (0, 0)-(64, 64).
    int32_t FindSceneArea(int32_t, int32_t, int32_t, int32_t, CInt4& rect, CStr& name) override
    {
        rect = CInt4(0, 0, 64, 64);
        name = "Area";
        return 1;
    }
};

class NetworkSession : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return SESSION_HOSTING; }
};

// A 128 x 128 world in slot 0 and a dialog scene of its area (0, 0)-(64, 64) stored while its cells held pattern A;
// the world's cells then hold pattern B and a probe stands at (30, 30).
class TalkReplay : public GameFixture
{
protected:
    // The order matters: the file system must be in place before the snapshot is saved, and the
    // snapshot must be taken between the two Paint calls, so that stored and live cells differ.
    // The ticks differ for the same reason, 77 stored against 500 live.
    TalkReplay()
    {
        dir.UseForProgramPaths();
        files.SetOutputFolder((dir.Path().string() + "/").c_str());
        CSWDFileSystem::SetInstance(&files);
        ResetCellLayersForTests();
        world = new SceneWorld();
        EXPECT_EQ(testsupport::CreateEmptyWorld(*world, 128, 128, 0, 0), 1);
        EXPECT_EQ(AddWorld(world, 0), 1);
        Paint(1);
        std::unique_ptr<CWorldSnapshot> talk(world->CreateSnapshot(20, 20, 40, 40, CWStr(u"Meeting"), 0));
        talk->m_nTick = 77;
        // The snapshot is deleted when the constructor ends, so its id is kept here for the tests
        // to find the saved file by.
        guid = talk->m_guid;
        EXPECT_EQ(talk->Save(0), 1);
        Paint(2);
        probe = new Probe();
        probe->PlaceAtCell(30, 30);
        world->AddObjectToGrid(probe);
        // Gives up the creating reference. The one that is left belongs to the grid, which is why
        // the tests expect a count of 1.
        probe->Release();
        g_nGameTick = 500;
    }
    // Ends a replay that a failed ASSERT may have left running; with none running the call just
    // returns 0. The game is closed while the file system is still installed.
    ~TalkReplay() override
    {
        CGame::EndTalkReplay();
        CGame::CloseGame();
        CSWDFileSystem::SetInstance(nullptr);
        ResetCellLayersForTests();
    }

    // The height depends on both coordinates, so shifted or swapped cells show up. At (30, 30)
    // pattern 1 gives 2048 + 30 + 90 = 2168 and pattern 2 gives 2288.
    static void Paint(int32_t pattern)
    {
        CCellLayers& l = CellLayers();
        for (int32_t y = 0; y < 128; ++y)
        {
            for (int32_t x = 0; x < 128; ++x)
            {
                const int32_t i = CellIndex(x, y);
                l.height[i] = static_cast<uint16_t>(2048 + pattern * (x + 3 * y));
                l.surface[i] = static_cast<uint8_t>(pattern);
                l.water[i] = static_cast<uint16_t>(pattern * x);
            }
        }
    }
    // Row by row over the scene's rectangle (0, 0)-(64, 64), a quarter of the 128 x 128 world.
    static std::vector<uint16_t> Heights()
    {
        std::vector<uint16_t> heights;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                heights.push_back(CellLayers().height[CellIndex(x, y)]);
        return heights;
    }

    testsupport::TempDir dir;
    CSWDFileSystem files;
    // Handed to the game by AddWorld; the fixture does not delete it.
    CW* world = nullptr;
    Probe* probe = nullptr;
    CGuid guid;
};

TEST_F(TalkReplay, TheSceneRunsInSlotThreeAndTheWorldGetsItsCellsBack)
{
    // Taken before the start, while pattern B is live. The heights cover the scene's rectangle,
    // the cell words the whole grid, so a change outside the rectangle is noticed too.
    const std::vector<uint16_t> live = Heights();
    const std::vector<uint32_t> words(CellLayers().cellWord, CellLayers().cellWord + CCellLayers::Cells);
    ASSERT_EQ(CGame::StartTalkReplay(world, guid), 1);
    CW* scene = CGame::GetWorld(CGame::SceneSlot);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->m_rect, CInt4(0, 0, 64, 64));
    EXPECT_TRUE(CGame::IsTalkReplayRunning());
    // Slot 3 is bit 3 of the mask, 1 << 3 = 8.
    EXPECT_EQ(GetActiveWorldsMask() & 8u, 8u);
    EXPECT_EQ(g_nGameTick.load(), 77u);
    // The stored cells (pattern A) inside the blocked border, the probe gone from the cells' buckets.
    EXPECT_EQ(CellLayers().height[CellIndex(30, 30)], 2048 + 30 + 90);
    EXPECT_EQ(CellLayers().cellWord[CellIndex(5, 30)], 255u);
    EXPECT_EQ(GridBucket(7, 7), nullptr);
    // One replay at a time; the camera looks into the rectangle.
    EXPECT_EQ(CGame::StartTalkReplay(world, guid), 0);
    CCameraView camera;
    ASSERT_TRUE(render.GetCameraView(-1, camera));
    EXPECT_EQ(camera.world, CGame::SceneSlot);

    ASSERT_EQ(CGame::EndTalkReplay(), 1);
    EXPECT_EQ(CGame::GetWorld(CGame::SceneSlot), nullptr);
    EXPECT_FALSE(CGame::IsTalkReplayRunning());
    EXPECT_EQ(GetActiveWorldsMask() & 8u, 0u);
    EXPECT_EQ(Heights(), live);
    EXPECT_EQ(std::vector<uint32_t>(CellLayers().cellWord, CellLayers().cellWord + CCellLayers::Cells), words);
    ASSERT_NE(GridBucket(7, 7), nullptr);
    EXPECT_EQ((*GridBucket(7, 7))[0], probe);
    // A count above 1 would mean that the replay kept a reference to the probe after putting it
    // back.
    EXPECT_EQ(probe->GetRefCount(), 1);
    EXPECT_EQ(g_nGameTick.load(), 500u);
    EXPECT_EQ(world->m_pSnapshot, nullptr);
    // Nothing is running any more, so a second end reports 0 and has nothing to restore.
    EXPECT_EQ(CGame::EndTalkReplay(), 0);
}

TEST_F(TalkReplay, ReplaysAreRefusedInNetworkGamesAndForMissingFiles)
{
    const std::vector<uint16_t> live = Heights();
    // No scene was stored under this id; the fixture saved just the one in guid.
    CGuid missing;
    missing.data1 = 9;
    EXPECT_EQ(CGame::StartTalkReplay(world, missing), 0);
    EXPECT_EQ(CGame::StartTalkReplay(nullptr, guid), 0);
    NetworkSession session;
    {
        // The inner block limits the hosting session to this one call. World and id are the valid
        // ones here, so the session alone causes the refusal.
        TServiceInstall<CNetSession> install(&session);
        EXPECT_EQ(CGame::StartTalkReplay(world, guid), 0);
    }
    // A refused start must leave nothing half made: no world in the scene slot, no snapshot on the
    // source world and unchanged cells.
    EXPECT_EQ(CGame::GetWorld(CGame::SceneSlot), nullptr);
    EXPECT_EQ(world->m_pSnapshot, nullptr);
    EXPECT_EQ(Heights(), live);
}

TEST_F(TalkReplay, TheConsoleCommandStartsAndEndsAReplay)
{
    // The command line names a file but no world, so the current world has to be set first.
    CGame::SetCurrentWorld(world);
    CConsole console;
    CConsole::SetInstance(&console);
    RegisterTalkReplayCommands();
    // The argument is the stored scene's file name, the id as text followed by the extension.
    const std::string start = std::string(ConsoleNames::GameReplayTalk) + " " + FormatGuid(guid).c_str() + ".tds";
    console.ExecuteLine(start.c_str(), 0, 0);
    EXPECT_TRUE(CGame::IsTalkReplayRunning());
    console.ExecuteLine((std::string(ConsoleNames::GameReplayTalk) + " end").c_str(), 0, 0);
    EXPECT_FALSE(CGame::IsTalkReplayRunning());
    // Scripts may not run it.
    console.ExecuteLine(start.c_str(), 0, 0, true);
    EXPECT_FALSE(CGame::IsTalkReplayRunning());
    // The console is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    CConsole::SetInstance(nullptr);
}

TEST_F(TalkReplay, AnAreaSceneLeavesTheSourceWorldsCellsAndObjectsAsTheyWere)
{
    const std::vector<uint16_t> live = Heights();
    const std::vector<uint32_t> words(CellLayers().cellWord, CellLayers().cellWord + CCellLayers::Cells);
    // Unlike a replay, this scene is made from the live world and reads no stored file.
    ASSERT_EQ(CGame::StartAreaScene(world, 20, 20, 40, 40), 1);
    CW* scene = CGame::GetWorld(CGame::SceneSlot);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->m_rect, CInt4(0, 0, 64, 64));
    EXPECT_EQ(CellLayers().cellWord[CellIndex(3, 30)], 255u);
    CGame::WriteState(CGame::StateSingle);
    CGame::Step(0);
    // The request is followed by a Step, and the scene slot is checked after that Step, not
    // straight after the request.
    RequestAreaSceneEnd();
    CGame::Step(0);
    EXPECT_EQ(CGame::GetWorld(CGame::SceneSlot), nullptr);
    EXPECT_EQ(Heights(), live);
    EXPECT_EQ(std::vector<uint32_t>(CellLayers().cellWord, CellLayers().cellWord + CCellLayers::Cells), words);
    // The scene shut down copies: the world's own object was never touched and is back in its bucket.
    EXPECT_EQ(probe->shutDowns, 0);
    ASSERT_NE(GridBucket(7, 7), nullptr);
    EXPECT_EQ((*GridBucket(7, 7))[0], probe);
    EXPECT_EQ(probe->GetRefCount(), 1);
    EXPECT_EQ(world->m_pSnapshot, nullptr);
}

} // namespace
