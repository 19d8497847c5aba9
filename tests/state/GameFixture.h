#pragma once

#include "app/state/CGame.h"
#include "core/CInt4.h"
#include "players/CGamePlayer.h"
#include "script/natives/CampaignNatives.h"
#include "tests/support/FakeRenderHooks.h"
#include "tests/support/StubCallLog.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <string>

// A world of the given cells, named so that recorded calls tell the worlds apart.
inline CW* MakeWorld(const char* name, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    auto* world = new CW;
    world->m_levelName = name;
    world->m_rect = CInt4(left, top, right, bottom);
    return world;
}

// The game module started afresh, with the renderer's views faked and the stubs' calls recorded; the module is closed
// again at the end.
class GameFixture : public ::testing::Test
{
protected:
    GameFixture()
    {
        game.Init();
        CGame::WriteState(CGame::StateStartUp);
        SetActiveWorldsMask(0xF);
        g_nGameRate = 30;
        calls.Clear();
    }
    ~GameFixture() override
    {
        CGame::CloseGame();
        ResetGameFlowValues();
        GameSwitches() = CGameSwitches();
        ProfileAutosave() = CProfileAutosave();
        g_nGameRate = 30;
    }

    // Worlds 0 to n - 1, each 64 x 64 cells side by side.
    void AddWorlds(int32_t count)
    {
        for (int32_t slot = 0; slot < count; ++slot)
        {
            const std::string name = "W" + std::to_string(slot);
            ASSERT_EQ(AddWorld(MakeWorld(name.c_str(), slot * 64, 0, slot * 64 + 64, 64), slot), 1);
        }
    }
    // The current view shows world slot `slot`.
    void ViewWorld(int32_t slot)
    {
        CCameraView camera;
        camera.world = slot;
        render.SetCamera(0, camera);
        render.SetCurrentView(0);
    }

    CGame game;
    testsupport::FakeRenderHooks render;
    testsupport::StubCallLog calls;
};
