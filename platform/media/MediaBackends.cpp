#include "platform/media/MediaBackends.h"

#include "platform/MessageBox.h"
#include "platform/SystemInfo.h"
#include "platform/media/SdlAudioOutput.h"
#include "platform/media/SdlVoiceCapture.h"

#include <SDL.h>

namespace platform
{

namespace
{

bool ShowSdlMessageBox(const std::string& title, const std::string& text, MessageBoxKind kind)
{
    const Uint32 flags = kind == MessageBoxKind::Error     ? SDL_MESSAGEBOX_ERROR
                         : kind == MessageBoxKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                           : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), nullptr) == 0;
}

// The video subsystem keeps the screen saver off once it starts; the hint covers a start that comes later.
void DisableScreenSaver()
{
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    // The input method shows its own candidates; the composition is drawn by the game.
#ifdef SDL_HINT_IME_SHOW_UI
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
#endif
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_DisableScreenSaver();
}

} // namespace

void InstallMediaBackends()
{
    SetMessageBoxBackend(&ShowSdlMessageBox);
    SetKeepDisplayAwakeHandler(&DisableScreenSaver);
    RegisterSdlAudioOutput();
    RegisterSdlVoiceCapture();
}

} // namespace platform
