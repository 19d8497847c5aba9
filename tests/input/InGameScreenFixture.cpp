/*
 * Builds a small in-game screen for window tests and takes it down again. StartInGameScreen sets
 * up the glyph factory, harness, interface state, font and style sets; PlacePanels then fills the
 * global layouts, for example with the row from FullPanelRow. Much of this state is global and
 * outlives the fixture, so TearDown has to put it back before another test runs.
 */
#include "tests/input/InGameScreenFixture.h"

#include "core/INTERFACE3/FontGlyphSource.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceWindows.h"
#include "ui/ScreenMessages.h"

#include <string>

namespace inputtest
{

namespace
{

std::unique_ptr<IFontGlyphSource> ScreenBoxGlyphs(const CIfFont& font, std::string&)
{
    // A box 8 - 1 = 7 pixels wide leaves one pixel for the gap in an advance of 8.
    return std::make_unique<BoxFont>(BoxAdvance - 1, font.pixelHeight);
}

} // namespace

void InGameScreenTest::StartInGameScreen()
{
    SetFontGlyphSourceFactory(&ScreenBoxGlyphs);
    ui = std::make_unique<testsupport::UiHarness>();
    ResetInterfaceState();
    GetInterfaceState().mode = 1;
    SetInterfaceScreenSizeOnly(640, 480);
    // Copied before outputLines changes, since TearDown writes this copy back.
    m_savedOptions = InterfaceOptions();
    InterfaceOptions().outputLines = 8;
    font = testsupport::AddBoxFont(BoxLineHeight);
    ASSERT_NE(font, nullptr);
    styles.Add(ScreenMessageStyleSet).State(0, 0);
    styles.Add(2).State(0, 0);
    styles.Add(CSkinPanel::StyleSet).State(0);
    styles.AddBarButtonLooks();
}

void InGameScreenTest::PlacePanels(const std::vector<std::pair<int32_t, SIfRect>>& items)
{
    PanelLayout& bar = GetBarLayout(1);
    bar = PanelLayout{};
    bar.sizeY = 40;
    PanelLayout& panels = GetPanelLayout(1);
    panels = PanelLayout{};
    panels.sizeY = 100;
    // Thirteen slots hold indexes 0 to 12; an index outside that range would write outside the
    // vector.
    panels.items.assign(13, SIfRect{});
    for (const auto& [index, rect] : items)
        panels.items[static_cast<size_t>(index)] = rect;
}

std::vector<std::pair<int32_t, SIfRect>> InGameScreenTest::FullPanelRow()
{
    return {{0, {0, 10, 100, 100}},  {1, {100, 20, 300, 100}}, {2, {300, 20, 400, 100}},  {3, {400, 20, 450, 100}},
            {4, {450, 0, 600, 100}}, {5, {600, 0, 640, 100}},  {11, {300, 30, 500, 100}}, {12, {500, 30, 640, 100}}};
}

void InGameScreenTest::TearDown()
{
    GetBarLayout(1) = PanelLayout{};
    GetPanelLayout(1) = PanelLayout{};
    InterfaceOptions() = m_savedOptions;
    ResetInterfaceState();
    SetInterfaceScreenSizeOnly(0, 0);
    styles.Clear();
    ui.reset();
    SetFontGlyphSourceFactory(nullptr);
}

} // namespace inputtest
