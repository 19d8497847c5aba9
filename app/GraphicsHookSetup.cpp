/*
 * Connects the graphics, toolkit and interface code to the main window, the game state and the
 * sound through tables of function pointers. InstallGraphicsHooks is the entry point and calls the
 * smaller installers in turn. Several of them change the same table, so each takes the present
 * table, sets its own entries and puts it back; a copy held across another installer's call would
 * undo that installer's entries. The window functions look up the current main window at each
 * call, because the hooks are installed before it exists.
 */
#include "app/GraphicsHookSetup.h"

#include "app/CMainWnd.h"
#include "app/IntroVideoDecoder.h"
#include "app/PlayerSettings.h"
#include "app/SettingsPageHooks.h"
#include "app/ShellState.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/ProgramExit.h"
#include "app/state/ShellHooks.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/INTERFACE3/services/InputState.h"
#include "core/Network2/CDPNetBase.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/device/GfxBackend.h"
#include "lobby/LobbyClient.h"
#include "netgame/CNetworkWizard.h"
#include "platform/media/Events.h"
#include "platform/media/GfxBackends.h"
#include "script/mission/CAIW.h"
#include "sound/Music.h"
#include "sound/Sound.h"
#include "sound/SoundSettings.h"
#include "sound/services/CSoundService.h"
#include "ui/InGameMenu.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceLifecycle.h"
#include "ui/InterfacePanels.h"
#include "ui/InterfaceWindows.h"
#include "ui/MenuScreens.h"
#include "ui/ScreenMessages.h"
#include "world/CW.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

constexpr int32_t FramedLeft = 5;
constexpr int32_t FramedTop = 5;
constexpr int32_t StartWidth = 640;
constexpr int32_t StartHeight = 480;

// Null while there is no main window; the callers below then leave the window alone.
platform::Window* MainWindow()
{
    CMainWnd* main = CMainWnd::Current();
    return main != nullptr ? &main->GetWindow() : nullptr;
}

// Answers 1 even without a window, as do RemoveCaption and RestoreFrame, so the result does not
// tell whether anything changed.
int32_t SetClientSize(int32_t width, int32_t height)
{
    if (platform::Window* window = MainWindow())
        window->SetClientSize(width, height);
    return 1;
}

int32_t RemoveCaption()
{
    if (platform::Window* window = MainWindow())
        window->SetFramed(false);
    return 1;
}

int32_t RestoreFrame()
{
    if (platform::Window* window = MainWindow())
    {
        // Full screen is left first, so that the frame, place and size that follow apply to a
        // windowed window. The client size is set last, after the frame is back.
        window->SetFullScreen(false, 0, 0, 0);
        window->SetFramed(true);
        window->Show();
        window->MoveTo(FramedLeft, FramedTop);
        window->SetClientSize(StartWidth, StartHeight);
    }
    return 1;
}

// Besides moving, this puts the client area back to 640 by 480 and shows the window, so a size set
// earlier through SetClientSize is lost.
void MoveWindow(int32_t x, int32_t y)
{
    if (platform::Window* window = MainWindow())
    {
        window->MoveTo(x, y);
        window->SetClientSize(StartWidth, StartHeight);
        window->Show();
    }
}

int32_t IsForeground()
{
    platform::Window* window = MainWindow();
    return window != nullptr && window->HasInputFocus() ? 1 : 0;
}

uint8_t KeyState(int32_t code)
{
    // The range is tested before the cast to an index: -1 and 256 both answer 0, as a key that is
    // not held does.
    return code >= 0 && code < 256 ? GetInputState().keyState[static_cast<size_t>(code)] : 0;
}

// The input module's pointer in eighths of a pixel, while the pointer is over the window.
bool MousePosition(int32_t& x, int32_t& y)
{
    CMainWnd* main = CMainWnd::Current();
    if (main == nullptr || !main->GetMousePoint(x, y))
        return false;
    // GetMousePoint serves only as the test for the pointer being over the window; the values it
    // wrote are replaced by those of the input state.
    x = GetInputState().x;
    y = GetInputState().y;
    return true;
}

// Answers 0 while there is no main window, so a caller can see the tick start from 0.
uint32_t MainLoopInterfaceTick()
{
    CMainWnd* main = CMainWnd::Current();
    return main != nullptr ? static_cast<uint32_t>(main->GetInterfaceClock()) : 0;
}

void SetCaptureMode(int32_t on)
{
    if (CMainWnd* main = CMainWnd::Current())
        main->SetCaptureMode(on);
}

// A created dialog opens with the default callback; one that was never created stays off the desktop.
void OpenDialog(CIfDialog* dialog, int32_t modal, int32_t pauseGame)
{
    if (dialog != nullptr)
        dialog->Open(nullptr, 0, modal, pauseGame);
}

int32_t CurrentGameState()
{
    return CGame::GetState();
}

void PostQuitToMainWindow()
{
    if (CMainWnd* window = CMainWnd::Current())
        window->PostQuit();
}

void* GetInterfaceWave(const char* name)
{
    return SoundService().WaveGet(name);
}

void ReleaseInterfaceWave(void* wave)
{
    SoundService().WaveRelease(wave);
}

// A style sound by its number; numbers outside the table and sounds that did not load play nothing.
void PlayStyleSound(int32_t sound)
{
    const std::vector<void*>& sounds = InterfaceStyleData().sounds;
    // The sign is tested before the cast, since -1 as size_t would be a huge index. An empty entry
    // is skipped.
    if (sound >= 0 && static_cast<size_t>(sound) < sounds.size() && sounds[static_cast<size_t>(sound)] != nullptr)
        SoundService().PlayInterfaceSound(sounds[static_cast<size_t>(sound)]);
}

// No option bits are set without a current world, or in a world without a mission script.
uint32_t CurrentMissionInterfaceOptions()
{
    const CW* world = CGame::GetCurrentWorld();
    return world != nullptr && world->m_script != nullptr ? world->m_script->GetInterfaceOptions() : 0;
}

} // namespace

// The second pass is drawn over the first, and only when the flag is not 0.
void DrawDesktop(int32_t flag)
{
    CIfDesktop::Draw(0);
    if (flag != 0)
        CIfDesktop::Draw(1);
}

void InstallInterfaceWorldHooks()
{
    UiHooks ui = GetUiHooks();
    ui.missionInterfaceOptions = &CurrentMissionInterfaceOptions;
    SetUiHooks(ui);
    // Begins from an empty table, unlike the two others here, so installing it replaces all
    // in-game menu hooks.
    InGameMenuHooks inGame;
    inGame.closeNetworkSession = []
    {
        // The wizard is shut down while the network session is still open; the session closes
        // after it.
        CNetworkWizard::Shutdown();
        CDPNetBase::CloseSession();
    };
    SetInGameMenuHooks(inGame);
    MenuFlowHooks menu = GetMenuFlowHooks();
    menu.isQuitRequested = [] { return IsQuitRequested() != 0; };
    // Either source is enough: a campaign name kept in the shell state, or
    // IsBenchmarkCampaignNamed.
    menu.benchmarkCampaignNamed = [] { return !Shell().benchmarkCampaign.empty() || IsBenchmarkCampaignNamed(); };
    SetMenuFlowHooks(menu);
}

void InstallInterfaceLifecycleHooks()
{
    InterfaceLifecycleHooks hooks;
    hooks.startedForLobbyGame = &IsStartedForLobbyGame;
    hooks.chooseFirstPlayer = &ChooseFirstPlayerAtStartup;
    SetInterfaceLifecycleHooks(hooks);
}

// Changes just the three sound entries; the game entries InstallGraphicsHooks put in the toolkit
// table before this call stay.
void InstallInterfaceSoundHooks()
{
    ToolkitHooks toolkit = GetToolkitHooks();
    toolkit.waveGet = &GetInterfaceWave;
    toolkit.waveRelease = &ReleaseInterfaceWave;
    toolkit.playInterfaceSound = &PlayStyleSound;
    SetToolkitHooks(toolkit);
}

void InstallGraphicsHooks()
{
    // Gives the graphics code its device maker and display list from the platform layer.
    SetGfxBackend({&platform::CreateGfxDevice, &platform::ListDisplays});
    GraphicsHooks hooks;
    hooks.setMainWindowClientSize = &SetClientSize;
    hooks.removeMainWindowCaption = &RemoveCaption;
    hooks.restoreMainWindowFrame = &RestoreFrame;
    hooks.moveMainWindow = &MoveWindow;
    hooks.dispatchWindowMessages = &DispatchPendingMessages;
    hooks.isMainWindowForeground = &IsForeground;
    hooks.getKeyState = &KeyState;
    hooks.getMousePosition = &MousePosition;
    hooks.getInterfaceTick = &MainLoopInterfaceTick;
    hooks.setCaptureMode = &SetCaptureMode;
    hooks.drawDesktop = &DrawDesktop;
    hooks.openDialog = &OpenDialog;
    hooks.openVideoDecoder = &OpenIntroVideoDecoder;
    hooks.musicPlay = &MusicPlay;
    hooks.musicReleaseOnStop = &MusicReleaseOnStop;
    hooks.musicStop = &MusicStop;
    // Gets the table before SetGraphicsHooks installs it, so that entries it fills in are
    // installed with the rest.
    InstallInterfaceGraphicsHooks(hooks);
    SetGraphicsHooks(hooks);
    ToolkitHooks toolkit = GetToolkitHooks();
    toolkit.gameState = &CurrentGameState;
    toolkit.isGamePaused = &IsGamePaused;
    toolkit.pauseGame = [](int32_t pause) { ShellHooks().PauseGame(pause); };
    toolkit.detachMessageWindow = &DetachMessageWindow;
    toolkit.suspendGameCameras = &SuspendGameCameras;
    // Must come before InstallInterfaceSoundHooks, which reads the installed table again; set
    // afterwards, this copy would drop the sound entries.
    SetToolkitHooks(toolkit);
    InstallInterfaceSoundHooks();
    InstallInterfaceWorldHooks();
    InstallInterfaceLifecycleHooks();
    InstallSettingsPageHooks();
    // Read only now, so that the missionInterfaceOptions entry set by InstallInterfaceWorldHooks
    // is in the copy and survives SetUiHooks below.
    UiHooks ui = GetUiHooks();
    ui.postQuit = &PostQuitToMainWindow;
    ui.setGameRate = [](uint32_t rate)
    {
        if (CMainWnd* window = CMainWnd::Current())
            window->SetGameRate(rate);
    };
    // Without a main window the default rate is answered, so a caller does not get 0.
    ui.getGameRate = []
    {
        const CMainWnd* window = CMainWnd::Current();
        return window != nullptr ? window->GetGameRate() : CMainWnd::DefaultGameRate;
    };
    // std::exit does not unwind the stack: when the switch is on, the shut-down steps at the end
    // of RunGame and GameMain are not reached. The exit code is the same one a normal end would
    // give.
    ui.endProcessIfImmediate = []
    {
        if (ReadSwitch(Shell().exitAtOnce) != 0)
            std::exit(GetProgramExitCode());
    };
    ui.removeOldestScreenMessage = &RemoveOldestScreenMessage;
    // The argument is ignored; PlayStateMusic takes none.
    ui.playStateMusic = [](int32_t)
    {
        PlayStateMusic();
    };
    SetUiHooks(ui);
    InstallProfileSettingsHooks();
    MenuFlowHooks menu = GetMenuFlowHooks();
    menu.isQuitRequested = [] { return IsQuitRequested() != 0; };
    menu.benchmarkCampaignNamed = [] { return !Shell().benchmarkCampaign.empty() || IsBenchmarkCampaignNamed(); };
    SetMenuFlowHooks(menu);
}
