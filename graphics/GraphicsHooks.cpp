/*
 * Keeps the one record of function pointers through which graphics code calls the subsystems above
 * it. WithDefaults completes both the initial record and each one installed later, so callers can
 * use a hook without a null test; getMouseButtons is the exception. SetGraphicsHooks and
 * GetGraphicsHooks both work on the record held by Installed.
 */
#include "graphics/GraphicsHooks.h"

#include "core/CStream.h"
#include "graphics/frame/FrameState.h"

namespace
{

int32_t SizeNothing(int32_t /*width*/, int32_t /*height*/)
{
    return 1;
}

int32_t DoNothing()
{
    return 1;
}

void MoveNothing(int32_t /*x*/, int32_t /*y*/) {}

void DispatchNothing() {}

uint32_t NoFlags()
{
    return 0;
}

void ShowNothing(int32_t /*view*/, int32_t /*surface*/) {}

void ClearNothing(uint32_t /*bits*/) {}

int32_t Foreground()
{
    return 1;
}

// Leaves x and y unwritten, so callers may use them only after a true result.
bool NoMouse(int32_t& /*x*/, int32_t& /*y*/)
{
    return false;
}

uint8_t NoKey(int32_t /*code*/)
{
    return 0;
}

uint32_t NoTick()
{
    return 0;
}

void DrawNothing() {}

void DrawNoDesktop(int32_t /*flag*/) {}

void DestroyNothing(int32_t /*flags*/) {}

void OpenNothing(CIfDialog* /*dialog*/, int32_t /*modal*/, int32_t /*pauseGame*/) {}

void CaptureNothing(int32_t /*on*/) {}

int32_t MapDecides()
{
    return 80;
}

int32_t NoMapCursor(CRefObject* /*object*/, int32_t /*x*/, int32_t /*y*/)
{
    return 25;
}

// The anchor is not written; the 0 tells the caller not to read it.
int32_t NoPan(int16_t* /*anchor*/)
{
    return 0;
}

// Ownership of the stream passes to the decoder hook, so this default must delete it too or it
// would leak. The caller must not touch the stream afterwards.
CVideoPictures* NoVideoDecoder(CStream* stream)
{
    delete stream;
    return nullptr;
}

int32_t NoMusic(const char* /*name*/, int32_t /*preload*/, int32_t /*kind*/, int32_t /*unused*/)
{
    return 0;
}

void NoMusicChange() {}

// The loading screen the frame renderer draws.
int32_t FrameLoadingScreen()
{
    return Frame().interfaceOnly;
}

// Works on its own copy, so the caller's record keeps its null entries. getMouseButtons passes
// through unchanged and may stay null. A new hook needs its pair of lines here, or callers will
// meet a null pointer.
GraphicsHooks WithDefaults(GraphicsHooks hooks)
{
    if (hooks.setMainWindowClientSize == nullptr)
        hooks.setMainWindowClientSize = &SizeNothing;
    if (hooks.removeMainWindowCaption == nullptr)
        hooks.removeMainWindowCaption = &DoNothing;
    if (hooks.restoreMainWindowFrame == nullptr)
        hooks.restoreMainWindowFrame = &DoNothing;
    if (hooks.moveMainWindow == nullptr)
        hooks.moveMainWindow = &MoveNothing;
    if (hooks.dispatchWindowMessages == nullptr)
        hooks.dispatchWindowMessages = &DispatchNothing;
    if (hooks.interfaceFlags == nullptr)
        hooks.interfaceFlags = &NoFlags;
    if (hooks.showWorldLevel == nullptr)
        hooks.showWorldLevel = &ShowNothing;
    if (hooks.clearInterfaceFlags == nullptr)
        hooks.clearInterfaceFlags = &ClearNothing;
    if (hooks.isMainWindowForeground == nullptr)
        hooks.isMainWindowForeground = &Foreground;
    if (hooks.getMousePosition == nullptr)
        hooks.getMousePosition = &NoMouse;
    if (hooks.getKeyState == nullptr)
        hooks.getKeyState = &NoKey;
    if (hooks.getInterfaceTick == nullptr)
        hooks.getInterfaceTick = &NoTick;
    if (hooks.drawGameInterface == nullptr)
        hooks.drawGameInterface = &DrawNothing;
    if (hooks.drawDesktop == nullptr)
        hooks.drawDesktop = &DrawNoDesktop;
    if (hooks.destroyGameInterface == nullptr)
        hooks.destroyGameInterface = &DestroyNothing;
    if (hooks.openDialog == nullptr)
        hooks.openDialog = &OpenNothing;
    if (hooks.setCaptureMode == nullptr)
        hooks.setCaptureMode = &CaptureNothing;
    if (hooks.isLoadingScreenShown == nullptr)
        hooks.isLoadingScreenShown = &FrameLoadingScreen;
    if (hooks.getInterfaceCursor == nullptr)
        hooks.getInterfaceCursor = &MapDecides;
    if (hooks.getMapCursor == nullptr)
        hooks.getMapCursor = &NoMapCursor;
    if (hooks.getPanAnchor == nullptr)
        hooks.getPanAnchor = &NoPan;
    if (hooks.openVideoDecoder == nullptr)
        hooks.openVideoDecoder = &NoVideoDecoder;
    if (hooks.musicPlay == nullptr)
        hooks.musicPlay = &NoMusic;
    if (hooks.musicReleaseOnStop == nullptr)
        hooks.musicReleaseOnStop = &NoMusicChange;
    if (hooks.musicStop == nullptr)
        hooks.musicStop = &NoMusicChange;
    return hooks;
}

// Built on first use, so the record is complete even when another file's static initialisation
// asks for it early.
GraphicsHooks& Installed()
{
    static GraphicsHooks hooks = WithDefaults({});
    return hooks;
}

} // namespace

// The reference stays valid and shows later replacements; a function pointer copied out of it does
// not.
const GraphicsHooks& GetGraphicsHooks()
{
    return Installed();
}

// Replaces the whole record: a hook left null goes back to its default instead of keeping the one
// installed before. To change a single hook, copy the current record, edit the copy and install
// that.
void SetGraphicsHooks(const GraphicsHooks& hooks)
{
    Installed() = WithDefaults(hooks);
}
