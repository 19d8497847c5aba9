/*
 * Brings the interface up, follows changes of game mode and takes it all down again. The parts
 * meet in one shared string, the name of the interface set: FollowModeWithViews chooses it and
 * LoadInterfaceForMode loads by it, so the first has to run before the second on a mode change. At
 * start-up, InitGameInterface resets the per-session state and lets a hook pick the first screen
 * or player, which is passed on through the pending menu screen in InterfaceState.
 */
#include "ui/InterfaceLifecycle.h"
#include "ui/InGameMenu.h"
#include "ui/InterfaceWindows.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/CSWDFile.h"
#include "core/CStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/Network2/services/NetSession.h"
#include "core/StringTable.h"
#include "graphics/camera/CProjection.h"
#include "ui/CGameInterface.h"
#include "ui/DialogDressing.h"
#include "ui/GameViews.h"
#include "ui/InterfaceSet.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOverlay.h"
#include "ui/MenuScreens.h"
#include "ui/profiles/CPlayerProfile.h"

namespace
{

InterfaceLifecycleHooks g_lifecycleHooks;
// Empty until the first mode change and again after shutdown.
CStr g_setName;

constexpr char MainMenuSet[] = "InterfaceMAINMENU";
// Screen 15 of page 255, kept as it is: the lobby's screen.
constexpr uint32_t LobbyFirstScreen = 0x1FF0F;
constexpr uint32_t MainMenuScreen = 1;
constexpr int32_t StrPlayersFolder = 6912;
constexpr int32_t StrProfileScript = 6913;

// Sets a first player up: the profile script, without history or echo (a missing script changes nothing).
void RunFirstPlayerScript()
{
    CConsole* console = CConsole::GetInstance();
    if (console == nullptr)
        return;
    CStr path;
    FormatPath(path, GetResourceString(StrPlayersFolder), GetResourceString(StrProfileScript));
    console->ExecuteLine((CStr("@") + path).c_str(), 0, 0);
}

void ForgetViewsAndCameras()
{
    DestroyGameViews();
    ReleaseCameraHolders();
    CProjection::ClearViews();
}

bool AnyWorld()
{
    for (int32_t slot = 0; slot < GameWorldSlots; ++slot)
    {
        if (CGame::GetWorld(slot) != nullptr)
            return true;
    }
    return false;
}

} // namespace

// Replaces the whole record, so a hook left null in the new one is switched off, not kept from
// before.
void SetInterfaceLifecycleHooks(const InterfaceLifecycleHooks& hooks)
{
    g_lifecycleHooks = hooks;
}

void SelectMainMenuForProfile()
{
    InterfaceState& s = GetInterfaceState();
    if (CPlayerProfile::GetCurrentName().IsEmpty() || (s.pendingMenuScreen & 0xFFFF) != 0)
        return;
    // Only the low 16 bits (screen and page) are replaced; the keep bit survives, so 0x10000
    // becomes 0x10001. A screen or page already pending never gets here.
    s.pendingMenuScreen = (s.pendingMenuScreen & ~0xFFFFu) | MainMenuScreen;
}

void ChooseFirstPlayerAtStartup()
{
    CPlayerProfile::MountProfileFiles();
    const CStr name = ReadLastPlayerName();
    if (GetInterfaceState().startupProfile != 0)
    {
        // An empty name means there is no last player to load, so the script runs instead.
        if (name.IsEmpty())
            RunFirstPlayerScript();
        else
            CPlayerProfile::Load(name.ToWStr());
        return;
    }
    if (CPlayerProfile::Load(name.ToWStr()) != 0)
        SelectMainMenuForProfile();
}

void InitGameInterface()
{
    InterfaceState& s = GetInterfaceState();
    s.leftPress = s.middlePress = s.rightPress = MapPoint{};
    // Modes up to 3 are games and the editor. Their mode, views and cameras are left alone below,
    // while the front end's mode 4 is turned into 5.
    const bool gameRuns = s.mode <= InterfaceMode::Editor;
    if (!gameRuns)
        s.mode = InterfaceMode::Nothing;
    ResetGameEndState();
    SetMessageWindow(nullptr);
    s.flags &= ~(InterfaceFlag::Disabled | InterfaceFlag::NoCameraMovement);
    g_dwNetOptions = NetSession().GetStoredOptions();

    // A lobby start takes precedence: the first-player hook is then not called at all.
    if (g_lifecycleHooks.startedForLobbyGame != nullptr && g_lifecycleHooks.startedForLobbyGame())
        s.pendingMenuScreen = LobbyFirstScreen;
    else if (g_lifecycleHooks.chooseFirstPlayer != nullptr)
        g_lifecycleHooks.chooseFirstPlayer();

    if (!gameRuns)
    {
        ForgetViewsAndCameras();
        CProjection::SetCamerasActive(false);
        CProjection::ClearCameras();
    }
    CIfDesktop::ReleaseFocusWindow();
}

void ShutdownGameInterface()
{
    InterfaceState& s = GetInterfaceState();
    s.flags &= ~(InterfaceFlag::Disabled | InterfaceFlag::NoCameraMovement);
    g_setName = CStr();
    ForgetLoadedInterfaceSet();
    ForgetViewsAndCameras();
    DestroyGameInterface(0);
    SetCompassTexture(nullptr);
    // Passing 1 also closes the modal dialog kind that 0 would leave open.
    CloseMessageBoxesAndModal(1);
    // These lists don't own their windows, so clearing them destroys nothing.
    s.messageBoxes.clear();
    s.messageBoxKinds.clear();
    ReleaseUnlistedMessageBoxes();
    CIfDesktop::ReleaseFocusWindow();
    // Counting down keeps the indices still to be visited valid as removals shorten the list.
    for (int32_t index = CIfDesktop::GetWindowCount() - 1; index >= 0; --index)
    {
        if (CIfWindow* window = CIfDesktop::GetWindow(index))
            CIfDesktop::RemoveWindow(window);
    }
}

// The bits say what to keep: 2 the interface windows, 1 the current screen window. So 0 removes
// both.
int32_t DestroyGameInterface(int32_t flags)
{
    if ((flags & 2) == 0)
        DestroyInterfaceWindows();
    if ((flags & 1) == 0)
        CloseCurrentScreenWindow();
    return 1;
}

// The pointer refers to the stored name; copy the text if it must outlast the next mode change or
// shutdown.
const char* GetInterfaceSetName()
{
    return g_setName.c_str();
}

void ForgetGameViewsForMode()
{
    ForgetViewsAndCameras();
}

void FollowModeWithViews(int32_t mode)
{
    if (mode > InterfaceMode::Editor)
    {
        // Modes 4 and 5 build no views and always use the main menu's set.
        CProjection::SetCamerasActive(false);
        g_setName = MainMenuSet;
        return;
    }
    MakeGameViews();
    g_setName = GetInGameInterfaceName();
}

void LoadInterfaceForMode(int32_t mode, int32_t load)
{
    if (load == 0)
    {
        DestroyGameInterface(0);
        return;
    }
    // A game leaves the front end's screen behind (the menu's background scene keeps it over its world).
    if (mode <= InterfaceMode::Editor && g_bMenuScene == 0)
        DestroyGameInterface(2);
    // Before the screen size is known there is nothing to load the set for.
    const int32_t width = GetInterfaceScreenWidth();
    // A game or the editor also needs at least one world, while the front end loads without any.
    if (width > 0 && (mode > InterfaceMode::Editor || AnyWorld()))
        LoadInterface(width, GetInterfaceScreenHeight(), g_setName.c_str(), 0);
}
