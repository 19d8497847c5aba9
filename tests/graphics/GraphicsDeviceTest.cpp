/*
 * Checks how the graphics device is chosen, first by parsing the renderer option alone and then
 * through the whole choice. A command line or the recorded settings lead to an adapter index, with
 * -1 for no choice, and the chosen mode can be asked for afterwards.
 */
#include "graphics/GraphicsDevice.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{

TEST(GraphicsDevice, RendererOptionForms)
{
    struct Case
    {
        const char* line;
        bool valid;
        const char* device;
        int32_t width;
        int32_t height;
        int32_t fullScreen;
    };
    // The second row shows that "=" may follow the option name and that other options around it
    // are skipped. Each failing row breaks one thing: a missing last number, comma or caret, no
    // value at all, or a width of 0.
    const Case cases[] = {
        {"-renderer ^OpenGL^,800,600,32,60,1", true, "OpenGL", 800, 600, 1},
        {"-x -renderer=^My Card^,1024,768,16,75,0 -y", true, "My Card", 1024, 768, 0},
        {"-renderer ^OpenGL^,800,600,32,60", false, "", 0, 0, 0},
        {"-renderer ^OpenGL^800,600,32,60,1", false, "", 0, 0, 0},
        {"-renderer OpenGL^,800,600,32,60,1", false, "", 0, 0, 0},
        {"-renderer ^OpenGL,800,600,32,60,1", false, "", 0, 0, 0},
        {"-renderer", false, "", 0, 0, 0},
        {"-renderer ^OpenGL^,0,600,32,60,1", false, "", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        CRendererOption option;
        ASSERT_EQ(ReadRendererOption(c.line, option), c.valid) << c.line;
        if (!c.valid)
            continue;
        EXPECT_EQ(option.deviceName, c.device);
        EXPECT_EQ(option.mode.width, c.width);
        EXPECT_EQ(option.mode.height, c.height);
        EXPECT_EQ(option.fullScreen, c.fullScreen);
    }
}

TEST(GraphicsDevice, ChoiceFromTheCommandLineOrTheSettings)
{
    testsupport::TempDir folder;
    // This has to come before the first choice: the checks of an empty command line expect -1,
    // which holds only while no earlier choice is recorded.
    folder.UseForProgramPaths();

    EXPECT_EQ(GetRendererType(""), -1);
    EXPECT_EQ(ChooseGraphicsDevice(""), -1);
    EXPECT_EQ(ChooseGraphicsDevice("-renderer ^Other^,800,600,32,60,1"), -1);
    EXPECT_EQ(ChooseGraphicsDevice("-renderer ^OpenGL^,800,600"), -1);

    EXPECT_EQ(GetRendererType("-renderer ^OpenGL^,800,600,32,60,1"), 3);
    EXPECT_EQ(ChooseGraphicsDevice("-renderer ^opengl^,800,600,32,60,1"), 0);
    CDisplayMode mode;
    ASSERT_TRUE(GetDeviceMode(0, mode));
    EXPECT_EQ(mode.width, 800);
    EXPECT_EQ(mode.height, 600);
    EXPECT_FALSE(GetDeviceMode(1, mode));

    // The default choice is recorded, so the next start finds it.
    EXPECT_EQ(ChooseDefaultGraphicsDevice(), 0);
    EXPECT_EQ(ChooseGraphicsDevice(""), 0);
    EXPECT_NE(GetRendererType(""), -1);
}

} // namespace
