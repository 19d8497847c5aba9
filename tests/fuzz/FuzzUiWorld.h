// The world of the window harnesses: the toolkit harness, the looks a harness installs and a box font in the style
// table, all alive for the whole run (a fuzzer never tears them down between inputs).
#pragma once

#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/TraceLog.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace fuzzsupport
{

struct UiWorld
{
    testsupport::UiHarness ui;
    std::vector<std::unique_ptr<testsupport::StyleSetBuilder>> looks;

    // A new look; the harness installs it under its number.
    testsupport::StyleSetBuilder& Look()
    {
        looks.push_back(std::make_unique<testsupport::StyleSetBuilder>());
        return *looks.back();
    }
};

// The font lives for the whole run; this keeps it reachable after the style data's lists are gone at exit.
inline CIfFont* volatile g_boxFont = nullptr;

inline std::unique_ptr<IFontGlyphSource> SevenPixelBoxGlyphs(const CIfFont& font, std::string&)
{
    return std::make_unique<BoxFont>(7, font.pixelHeight);
}

// Silences the trace log, draws every glyph as a box 7 pixels wide and adds a box font of that height to the style
// table.
inline void InstallBoxFont(int32_t height)
{
    DiscardTraceLog();
    SetFontGlyphSourceFactory(&SevenPixelBoxGlyphs);
    auto* font = new CIfFont;
    g_boxFont = font;
    font->faceName = "Box7";
    font->height = height;
    font->pixelHeight = height;
    if (!font->MakeWidths())
        std::abort();
    InterfaceStyleData().fonts.push_back(font);
}

} // namespace fuzzsupport
