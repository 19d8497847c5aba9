/*
 * Starts a randomly drawn campaign behind the main menu and keeps the front end's role-playing
 * mode, speed keys and the rebuild after a world change. StartMainMenuScene and
 * IsMainMenuSceneAvailable share SceneWanted and the same folder listing, so they decide by the
 * same conditions. The role-playing mode lives here and is copied to the network set-up service,
 * so it has to be changed through SetFrontEndRPGMode.
 */
#include "ui/MenuScene.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/ShellHooks.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CSettingsKey.h"
#include "core/ConsoleNames.h"
#include "core/INTERFACE3/FrameItems.h"
#include "core/Network2/services/NetworkSetupService.h"
#include "platform/Clock.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceLifecycle.h"
#include "ui/MenuScreens.h"

#include <algorithm>
#include <cstdio>

namespace
{

constexpr char SceneFolder[] = "MainMenu\\";
constexpr int32_t RateStep = 5;
constexpr int32_t SlowestRate = 15;
constexpr int32_t FastestRate = 50;

int32_t g_frontEndRPGMode = 0;

bool SceneWanted()
{
    CSettingsKey key(CSettingsKey::Root(), "Interface");
    if (key.GetDword("MainMenuCutscene", 1) == 0)
        return false;
    return !BenchmarkCampaignNamed();
}

int32_t ChangeRate(int32_t step)
{
    const int32_t rate = static_cast<int32_t>(g_nGameRate.load());
    if (CGame::GetState() == CGame::StateNetwork)
        return rate;
    // Clamping makes a step near an end shorter: 48 goes up to 50, and the next step down gives
    // 45, not 48.
    const int32_t changed = std::clamp(rate + step, SlowestRate, FastestRate);
    ShellHooks().SetGameRate(static_cast<uint32_t>(changed));
    return changed;
}

int32_t SetModeCommand(int32_t value)
{
    // Going through the setter, and not the variable, also hands the value to the network set-up
    // service.
    SetFrontEndRPGMode(value);
    return g_frontEndRPGMode;
}

} // namespace

void OnGameStateChanged(int32_t state)
{
    // This relies on the numeric order of the states: those above StateEditor start the scene.
    if (state > CGame::StateEditor)
        StartMainMenuScene();
}

void StartMainMenuScene()
{
    if (!SceneWanted())
        return;
    const std::vector<CStr> names = ListMenuCampaigns(SceneFolder);
    if (names.empty())
        return;
    SeedInterfaceRandom(static_cast<uint32_t>(platform::MonotonicNanoseconds()));
    // The list is known to be non-empty here, so the modulo is valid; with three names a draw of 7
    // picks the one at index 1.
    const CStr& name = names[static_cast<size_t>(InterfaceRandom()) % names.size()];
    StartMenuCampaign(name.c_str(), 0, 1);
}

int32_t IsMainMenuSceneAvailable()
{
    return SceneWanted() && !ListMenuCampaigns(SceneFolder).empty() ? 1 : 0;
}

int32_t ScreenStopsMenuScene(int32_t screen)
{
    // The low byte is the screen and the byte above it a page, so 0x0114 still counts as the slide
    // show (0x14).
    const int32_t number = screen & 0xFF;
    return number == MenuScreen::Statistics || number == MenuScreen::Lobby || number == MenuScreen::SlideShow ? 0
                                                                                                                : 1;
}

void RefreshInterfaceAfterWorldChange()
{
    if (g_bMenuScene != 0)
    {
        // The in-game windows are made again by their own part; the screen comes back over the new world.
        DestroyGameInterface(1);
        ShowMenuScreen(static_cast<int32_t>(GetInterfaceState().pendingMenuScreen & 0xFFFF));
        return;
    }
    // A missing message window is taken as the sign that the in-game windows are gone; while it
    // exists nothing is loaded.
    if (GetMessageWindow() == nullptr)
        LoadInterface(GetInterfaceScreenWidth(), GetInterfaceScreenHeight(), GetInterfaceSetName(), 0);
}

int32_t HasNumberedCampaigns()
{
    for (int32_t n = 1; n <= 9; ++n)
    {
        char folder[32];
        // The search ends at the first folder that lists a campaign, so the later ones are read
        // only when the earlier ones are empty.
        std::snprintf(folder, sizeof(folder), "Campaigns%d\\", n);
        if (!ListMenuCampaigns(folder).empty())
            return 1;
    }
    return 0;
}

void SetFrontEndRPGMode(int32_t value)
{
    g_frontEndRPGMode = value;
    NetworkSetupService().SetFrontEndRPGMode(value);
}

int32_t GetFrontEndRPGMode()
{
    return g_frontEndRPGMode;
}

void RegisterFrontEndRPGModeConsoleEntry()
{
    CConsoleVar mode;
    mode.InitCommandRetIntInt(ConsoleNames::InterfaceFrontEndRPG, &SetModeCommand)
        .SetHelp("N: the front end's role-playing mode (0: the strategy menus).");
    RegisterConsoleVar(mode);
}

int32_t IncreaseGameSpeedKey()
{
    return ChangeRate(RateStep);
}

int32_t DecreaseGameSpeedKey()
{
    return ChangeRate(-RateStep);
}

void DestroyGameInterfaceKeepPanels()
{
    DestroyGameInterface(2);
}
