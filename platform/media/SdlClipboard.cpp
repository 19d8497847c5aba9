/*
 * Passes text to and from SDL's clipboard, failing while the video subsystem is down, and frees
 * SDL's returned string once it has been copied.
 */
#include "platform/media/SdlClipboard.h"

#include <SDL.h>

namespace platform
{

bool SdlClipboard::SetText(const std::string& text)
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(text.c_str()) == 0;
}

bool SdlClipboard::GetText(std::string& text)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_HasClipboardText() != SDL_TRUE)
        return false;
    char* held = SDL_GetClipboardText();
    if (held == nullptr)
        return false;
    text = held;
    SDL_free(held);
    return true;
}

} // namespace platform
