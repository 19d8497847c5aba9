#pragma once

#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "graphics/device/GraphDevice.h"

#include <cstdint>
#include <memory>
#include <string>

namespace benchsupport
{

// The screen of a toolkit benchmark: its size, and the style table's first font a box font ("Box", lines 14 pixels
// high, characters 7 wide) whose glyphs come from no font file, so that the text's layout costs as a real face's
// does without depending on one. The toolkit's reset frees the font.
inline void UseBoxFontScreen(int32_t width, int32_t height)
{
    GraphDevice().screenWidth = width;
    GraphDevice().screenHeight = height;
    SetFontGlyphSourceFactory([](const CIfFont& font, std::string&) -> std::unique_ptr<IFontGlyphSource>
                              { return std::make_unique<BoxFont>(7, font.pixelHeight); });
    auto* font = new CIfFont;
    font->faceName = "Box";
    font->height = 14;
    font->pixelHeight = 14;
    font->MakeWidths();
    InterfaceStyleData().fonts.push_back(font);
}

} // namespace benchsupport
