// The frame's desktop hook draws the desktop's windows (the menus and the in-game windows) and then its overlay layer.
#include "app/GraphicsHookSetup.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Draws one window on each of three layers through the desktop hook and compares the order in
// which they were drawn. Every window adds its name to a shared list before the normal drawing, so
// the list pointer must be set before the first draw.
class LayeredWindow : public CIfWindow
{
public:
    int32_t layer = 0;
    std::string name;
    std::vector<std::string>* drawn = nullptr;

    int32_t GetLayer() override { return layer; }
    void Draw(uint32_t flags) override
    {
        drawn->push_back(name);
        CIfWindow::Draw(flags);
    }
};

TEST(DesktopDrawHook, AllLayersAreTheWindowsAndThenTheOverlayAbove)
{
    testsupport::UiHarness ui;
    testsupport::StyleSetBuilder look;
    std::vector<std::string> drawn;
    const struct
    {
        // The overlay is added first, so the expected order must come from the layers and not from
        // the order of adding.
        const char* name;
        int32_t layer;
    } windows[] = {{"overlay", CIfDesktop::OverlayLayer}, {"menu", 0}, {"raised", 1}};
    for (const auto& w : windows)
    {
        auto* window = new LayeredWindow;
        window->name = w.name;
        window->layer = w.layer;
        window->drawn = &drawn;
        ASSERT_EQ(window->Create({0, 0, 10, 10}, look.Get()), 1);
        window->Update();
        CIfDesktop::AddWindowAtTop(window);
        // Gives up the creator's reference; the desktop still draws the window afterwards.
        window->Release();
    }

    DrawDesktop(1);
    EXPECT_EQ(drawn, (std::vector<std::string>{"menu", "raised", "overlay"}));
    drawn.clear();
    DrawDesktop(0);
    EXPECT_EQ(drawn, (std::vector<std::string>{"menu", "raised"}));
}

} // namespace
