/*
 * Switches the running graphics device to another display mode and gives the option pages the
 * functions they call. A change first finds the mode and remembers the current one, then remakes
 * the device; only when that succeeds are the interface, the textures if asked for, and the stored
 * mode brought up to date. The pages reach it through the interface's hooks, next to the capture,
 * apply and defaults functions of the settings.
 */
#include "app/SettingsPageHooks.h"

#include "app/CMainWnd.h"
#include "app/PlayerSettings.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CRefCountedPtr.h"
#include "core/TraceLog.h"
#include "graphics/FrameRenderer.h"
#include "graphics/GraphicsDevice.h"
#include "graphics/device/CD3DAdapter.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/setup/GraphSetup.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceSet.h"

namespace
{

// Makes the device in a mode of the adapter entry; 1 on success.
int32_t StartDevice(int32_t adapter, platform::Window& window, CD3DMode* mode)
{
    // The running device is ended first, so after a failed start the caller has to start one
    // again.
    GraphDone(1);
    return GraphInit(adapter, &window, mode, 0);
}

} // namespace

int32_t ChangeDisplayMode(int32_t width, int32_t height, int32_t bits, int32_t refresh, int32_t reloadTextures)
{
    CMainWnd* main = CMainWnd::Current();
    const int32_t adapter = GetCurrentAdapterIndex();
    CD3DMode* mode = FindMode(width, height, bits, refresh);
    if (main == nullptr || adapter < 0 || mode == nullptr)
    {
        TraceLog("Display mode %dx%dx%d@%d: not a mode of the graphics device\n", width, height, bits, refresh);
        return 0;
    }
    // The counted pointer keeps the old mode object alive while the device is remade. It may be
    // null, and then there is nothing to go back to.
    const CRefCountedPtr<CD3DMode> previous = GraphSetupData().currentAdapter->m_currentMode;
    if (StartDevice(adapter, main->GetWindow(), mode) == 0)
    {
        TraceLog("Display mode %dx%dx%d@%d cannot be used: %s\n", width, height, bits, refresh,
                 GetLastDeviceError().c_str());
        if (previous == nullptr || StartDevice(adapter, main->GetWindow(), previous.Get()) == 0)
            TraceLog("The display mode of before cannot be used again either\n");
        return 0;
    }
    // The interface's style and layouts are read again for the new size; a game's windows are made again, the
    // front end's screen is the option page's to show.
    const bool frontEnd = CGame::GetState() == CGame::StateFrontEnd || g_bMenuScene.load() != 0;
    ForgetLoadedInterfaceSet();
    LoadInterface(width, height, nullptr, frontEnd ? 1 : 0);
    if (reloadTextures != 0)
        TextureReloadAll();
    WriteDisplayMode();
    TraceLog("Display mode %dx%dx%d@%d\n", width, height, bits, refresh);
    return 1;
}

void InstallSettingsPageHooks()
{
    // Starting from the present hooks keeps the entries that are not set here.
    UiHooks hooks = GetUiHooks();
    hooks.captureSettings = &CaptureSettings;
    hooks.applySettings = &ApplySettings;
    hooks.loadGameDefaults = &LoadGameDefaults;
    hooks.loadSoundDefaults = &LoadSoundDefaults;
    hooks.loadDisplayDefaults = &LoadDisplayDefaults;
    hooks.changeDisplayMode = &ChangeDisplayMode;
    hooks.reloadTextures = []
    {
        TextureReloadAll();
    };
    SetUiHooks(hooks);
}
