#pragma once

#include "core/CGuid.h"

#include <cstdint>

class CSettingsKey;
class CTexture;

// Pictures of the screen for saved dialog scenes and saved games: a rectangle of the screen (in percent of its width
// and height) scaled to at most 256 x 256 and written as a JPEG picture under the output folder.

// The picture quality: "JPGQuality" of the settings' "Interface" key (the user's value, else the machine's; when
// neither has one, 75 is written to the user's key), limited to 0..100. Without a root, the program's key.
int32_t GetJpegQuality(CSettingsKey* root = nullptr);
// Writes the picture of the rectangle (0 <= left < right <= 100, 0 <= top < bottom <= 100) as `name` (relative to
// the output folder). 0, writing nothing, for a rectangle outside those bounds, without the JPEG library, when the
// screen cannot be read or shows one colour everywhere it is sampled, or when the file is not written.
int32_t MakeScreenShot(const char* name, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The dialog scene's picture ("<talk folder>.jpg").
int32_t SaveTalkScreenShot(const CGuid& guid, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Reads a picture of the game's file system into a new 256 x 256 texture that replaces the caller's (the old one is
// released); width and height get the picture's size. 0, the caller's texture untouched, without the JPEG library
// or when the file is not there; otherwise the reader's answer.
int32_t LoadScreenShot(const char* name, CTexture*& texture, int32_t& width, int32_t& height);
int32_t LoadTalkScreenShot(const CGuid& guid, CTexture*& texture, int32_t& width, int32_t& height);

// The picture's size for a screen rectangle of width x height: 256 on the longer side.
void ScreenShotSize(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight);
