#pragma once

#include <cstdint>

// Saves the screen under the first free "SShot000.bmp" name; 1 on success.
int32_t TakeScreenshot();
// Once per shown frame: starts a requested frame dump or writes its next frame.
void FrameDumpStep();
