#pragma once

#include "app/DeveloperConsole.h"
#include "app/state/DebugSwitches.h"
#include "core/CConsole.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "script/natives/CampaignNatives.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace developer_console_test
{

// Records the worlds the view switches to, with the active-worlds mask at the switch.
// Also answers a cursor cell, a cursor object and the shown level that tests set.
class ViewSwitches : public CInterfaceService
{
public:
    bool SwitchToWorld(CW* world, int32_t) override
    {
        switches.push_back({world, GetActiveWorldsMask()});
        return true;
    }
    bool GetCursorCell(float& x, float& y) override
    {
        x = cursorX;
        y = cursorY;
        return true;
    }
    CGeneric* GetCursorObject() override { return cursorObject; }
    int32_t GetShownLevel() override { return shownLevel; }

    std::vector<std::pair<CW*, uint32_t>> switches;
    float cursorX = 0;
    float cursorY = 0;
    CGeneric* cursorObject = nullptr;
    int32_t shownLevel = 0;
};

class DeveloperConsole : public ShellFixture
{
protected:
    DeveloperConsole()
    {
        CConsole::SetInstance(&console);
        RegisterDeveloperConsoleEntries();
        m_interface = TService<CInterfaceService>::Install(&view);
    }
    ~DeveloperConsole() override
    {
        ResetDebugSwitches();
        SetActiveWorldsMask(m_mask);
        TService<CInterfaceService>::Install(m_interface);
        CConsole::SetInstance(nullptr);
    }

    int32_t Run(const std::string& line) { return console.ExecuteLine(line.c_str(), 0, 0); }

    // A single game with a human player's controller and worlds in slots 0 and 2 (only 0 active).
    // Built under the frame, so that the game's ticks never see a half-made game.
    void StartGameWithController()
    {
        {
            CFrameGate::Hold frame = window.GetGate().TakeFrame();
            EnterEmptyGame();
        }
        // The commands run on this thread: no game tick may change the game under them.
        window.RunGameThread(0);
        // The default terrain is loaded before any world exists, so that loading it recomputes none of them.
        const testsupport::DefaultTerrain terrain;
        for (int32_t slot : {0, 2})
        {
            auto* world = new CW();
            ASSERT_EQ(world->CreateEmpty(64, 64, 0, 0), 1);
            ASSERT_EQ(AddWorld(world, slot), 1);
            worlds[slot] = world;
        }
        CGame::SetCurrentWorld(worlds[0]);
        SetActiveWorldsMask(1);
        auto* gamePlayer = new CGamePlayer();
        ASSERT_EQ(gamePlayer->Init(1, 0, 0, CGamePlayer::ControlHuman, 0, 0, nullptr), 1);
        AddGamePlayer(gamePlayer);
        controller = CreateLocalController(gamePlayer, 0);
    }

    CConsole console;
    ViewSwitches view;
    CW* worlds[4] = {};
    CLocalPlayer* controller = nullptr;

private:
    CInterfaceService* m_interface = nullptr;
    uint32_t m_mask = GetActiveWorldsMask();
};

} // namespace developer_console_test
