#pragma once

#include "core/CRefCountedPtr.h"
#include "graphics/device/CD3DAdapter.h"
#include "platform/GfxDevice.h"

#include <cstdint>
#include <vector>

// The adapter entries the game may draw with, built once at start-up and kept for the whole run.
using AdapterArray = std::vector<CRefCountedPtr<CD3DAdapter>>;
AdapterArray& AdapterList();

// 32 for 32-bit display formats, 16 for the 16-bit ones, 0 for formats the game cannot use.
int32_t BitDepthOfFormat(platform::DisplayFormat format);

// The entry name of a display: "OpenGL" for display 0, "OpenGL (display N)" after.
CStr AdapterNameOfDisplay(int32_t displayIndex);

// Appends the entries of the displays to the list: with `software` an entry for the software renderer (its name
// followed by "(Software)", every usable mode) before each hardware entry, with `hardware` the hardware entry, whose
// modes are merged to one per size and depth with the highest refresh rate unless `showAllRefreshRates`. After the
// display's modes every entry lists the usual window sizes (640 x 480 to 1600 x 1200 and the desktop's size) it
// lacks, at 16 and 32 bits, as windowed modes: a window needs no display mode. The entry keeps the display's desktop
// size and usable area.
void D3DEnumerateModes(const std::vector<platform::DisplayInfo>& displays, int32_t software, int32_t hardware,
                       int32_t showAllRefreshRates, AdapterArray& list);

// Reads "Graphics\Enumeration" and enumerates the displays of the installed backend into AdapterList().
void D3DEnumerateAdapters();
