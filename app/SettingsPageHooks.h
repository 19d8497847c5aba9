#pragma once

#include <cstdint>

// What the option pages ask of the shell: the settings record's capture, apply and defaults (app/PlayerSettings.h)
// and the change of the display mode, installed into the interface's hooks.
void InstallSettingsPageHooks();

// Switches the main window to a display mode of the current adapter entry (its size, or full screen in it) and
// makes the graphics device again in it, the interface following the new size; with reloadTextures every file
// texture is read again. The mode is written to the settings as the one to start with. 1 on success; on failure the
// device is made again in the mode of before and 0 is answered.
int32_t ChangeDisplayMode(int32_t width, int32_t height, int32_t bits, int32_t refresh, int32_t reloadTextures);
