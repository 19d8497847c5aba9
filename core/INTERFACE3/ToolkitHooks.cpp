#include "core/INTERFACE3/ToolkitHooks.h"

#include "graphics/GraphicsHooks.h"
#include "graphics/device/GraphDevice.h"

namespace
{

void NoSuspend(int32_t) {}
void NoDetach() {}
void NoSound(int32_t) {}
int32_t NothingLoaded()
{
    return 5;
}
int32_t NoController()
{
    return 0;
}

void* NoWave(const char*)
{
    return nullptr;
}
void NoWaveRelease(void*) {}
int32_t NotPaused()
{
    return 0;
}
void NoPause(int32_t) {}

ToolkitHooks WithDefaults(ToolkitHooks hooks)
{
    if (hooks.suspendGameCameras == nullptr)
        hooks.suspendGameCameras = &NoSuspend;
    if (hooks.detachMessageWindow == nullptr)
        hooks.detachMessageWindow = &NoDetach;
    if (hooks.playInterfaceSound == nullptr)
        hooks.playInterfaceSound = &NoSound;
    if (hooks.gameState == nullptr)
        hooks.gameState = &NothingLoaded;
    if (hooks.hasViewController == nullptr)
        hooks.hasViewController = &NoController;
    if (hooks.waveGet == nullptr)
        hooks.waveGet = &NoWave;
    if (hooks.waveRelease == nullptr)
        hooks.waveRelease = &NoWaveRelease;
    if (hooks.isGamePaused == nullptr)
        hooks.isGamePaused = &NotPaused;
    if (hooks.pauseGame == nullptr)
        hooks.pauseGame = &NoPause;
    return hooks;
}

// Built on first use, so the defaults are in place even when a hook is wanted before the program
// has installed its own.
ToolkitHooks& Installed()
{
    static ToolkitHooks hooks = WithDefaults({});
    return hooks;
}

} // namespace

const ToolkitHooks& GetToolkitHooks()
{
    return Installed();
}

void SetToolkitHooks(const ToolkitHooks& hooks)
{
    // Replaces the whole record: an entry left empty goes back to its default, not to the function
    // installed before.
    Installed() = WithDefaults(hooks);
}

uint32_t InterfaceTick()
{
    return GetGraphicsHooks().getInterfaceTick();
}

int32_t InterfaceScreenWidth()
{
    return GraphDevice().screenWidth;
}

int32_t InterfaceScreenHeight()
{
    return GraphDevice().screenHeight;
}

uint32_t InterfaceFlags()
{
    return GetGraphicsHooks().interfaceFlags();
}
