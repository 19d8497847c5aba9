#pragma once

// The in-game screen the interface tests start from: game mode 1 on a 640 x 480 screen, a box font whose characters
// advance 8 pixels on lines 16 high, the style sets every in-game window uses and the layouts of game 1 (a bar 40
// high above a panel row 100 high, with the panels a test places). TearDown puts back what SetUp changed.
#include "core/INTERFACE3/CIfFont.h"
#include "tests/support/ui/InterfaceStyleSets.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/InterfaceOptions.h"
#include "ui/LayoutFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace inputtest
{

// Every character of the box font advances 8 pixels; lines are 16 high.
constexpr int32_t BoxAdvance = 8;
constexpr int32_t BoxLineHeight = 16;

class InGameScreenTest : public ::testing::Test
{
protected:
    // The screen, the font and the common style sets; a test adds its own sets to `styles` and installs them all.
    void StartInGameScreen();
    // The bar 40 high and the panel row 100 high of game 1, its items placed by index (the others empty).
    static void PlacePanels(const std::vector<std::pair<int32_t, SIfRect>>& items);
    // The panel row most tests use: items 0 to 5, 11 and 12 placed across the screen.
    static std::vector<std::pair<int32_t, SIfRect>> FullPanelRow();
    void TearDown() override;

    std::unique_ptr<testsupport::UiHarness> ui;
    // The box font (the style table owns it).
    CIfFont* font = nullptr;
    testsupport::StyleSetList styles;

private:
    InterfaceOptionsState m_savedOptions;
};

} // namespace inputtest
