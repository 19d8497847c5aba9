// The choice of adapter entry and mode from "-renderer" and "Graphics\Default", and writing it back.
#include "core/CSettingsKey.h"
#include "graphics/GraphicsDevice.h"
#include "tests/graphics/GraphicsFixture.h"

namespace graphicstest
{
namespace
{

// Checks how an adapter entry and a mode are picked: the command line is parsed first, otherwise
// the stored defaults are read, and the request is then matched against the entries and modes of
// the enumerated displays. The fixture writes the stored request, the tests run the choice, and
// they look at the index, the entry's current mode, the error text, the trace and the settings
// afterwards. Adapter list and settings are shared state, and a choice made from the settings can
// rewrite the stored size, so the request has to be written again before another choice.
class RendererChoice : public RecordingGraphics
{
protected:
    // Writes neither FullScreen nor RendererType; tests that depend on these set them separately.
    // The casts are needed because the settings store unsigned values.
    void WriteDefault(const char* renderer, int32_t width, int32_t height, int32_t depth, int32_t rate)
    {
        CSettingsKey key(CSettingsKey::Root(), "Graphics\\Default");
        key.SetString("Renderer", renderer);
        key.SetDword("Width", static_cast<uint32_t>(width));
        key.SetDword("Height", static_cast<uint32_t>(height));
        key.SetDword("BitDepth", static_cast<uint32_t>(depth));
        key.SetDword("RefreshRate", static_cast<uint32_t>(rate));
    }
};

TEST(RendererOption, Forms)
{
    struct Case
    {
        std::string line;
        bool valid;
        // Empty in a valid row means that the name is not compared, as in the row with the 259
        // character name.
        const char* device;
        int32_t width;
        int32_t fullScreen;
    };
    // A valid option has a name between two carets, a comma and five numbers, and may follow a
    // space or an equals sign with other options around it. The failing rows drop one piece at a
    // time: the last number, the comma after the name, the opening caret, the closing caret, or
    // the whole value. The last two rows mark the longest name: 259 characters pass and 260 do
    // not.
    const Case cases[] = {
        {"-renderer ^OpenGL^,800,600,32,60,1", true, "OpenGL", 800, 1},
        {"-x -renderer=^My Card^,1024,768,16,75,0 -y", true, "My Card", 1024, 0},
        {"-renderer ^OpenGL^,800,600,32,60", false, "", 0, 0},
        {"-renderer ^OpenGL^800,600,32,60,1", false, "", 0, 0},
        {"-renderer OpenGL^,800,600,32,60,1", false, "", 0, 0},
        {"-renderer ^OpenGL,800,600,32,60,1", false, "", 0, 0},
        {"-renderer", false, "", 0, 0},
        {"-renderer ^" + std::string(259, 'n') + "^,800,600,32,60,1", true, "", 800, 1},
        {"-renderer ^" + std::string(260, 'n') + "^,800,600,32,60,1", false, "", 0, 0},
    };
    for (const Case& c : cases)
    {
        CRendererOption option;
        ASSERT_EQ(ReadRendererOption(c.line.c_str(), option), c.valid) << c.line;
        if (!c.valid)
            continue;
        if (*c.device != '\0')
        {
            EXPECT_EQ(option.deviceName, c.device);
        }
        EXPECT_EQ(option.mode.width, c.width);
        EXPECT_EQ(option.fullScreen, c.fullScreen);
    }
}

// A full set of stored mode values is not enough: without RendererType the type is -1.
TEST_F(RendererChoice, WithoutRendererTypeNothingIsChosen)
{
    WriteDefault("OpenGL", 800, 600, 32, 0);
    EXPECT_EQ(GetRendererType(""), -1);
    // The program enumerates nothing then: with no entries the choice finds nothing.
    AdapterList().clear();
    EXPECT_EQ(ChooseGraphicsDevice(""), -1);
    CSettingsKey(CSettingsKey::Root(), "Graphics\\Default").SetDword("RendererType", 3);
    EXPECT_EQ(GetRendererType(""), 3);
    // A bare option without a value leaves the stored type in force.
    EXPECT_EQ(GetRendererType("-renderer"), 3);
}

TEST_F(RendererChoice, SettingsChooseEntryAndModeWithoutRegardToCase)
{
    // The name differs in case from the entry's "OpenGL", and still has to find it.
    WriteDefault("opengl", 800, 600, 32, 70);
    CSettingsKey(CSettingsKey::Root(), "Graphics\\Default").SetDword("FullScreen", 1);
    ASSERT_EQ(ChooseGraphicsDevice(""), 0);
    // The reference stays usable through the later choices because the list is not rebuilt in this
    // test; they replace the entry's current mode, so it is read afresh after each one.
    const CD3DAdapter& adapter = *AdapterList()[0];
    ASSERT_NE(adapter.m_currentMode.Get(), nullptr);
    // Any listed rate matches; the requested one is then stored in the mode.
    EXPECT_EQ(adapter.m_currentMode->m_width, 800);
    EXPECT_EQ(adapter.m_currentMode->m_refreshRate, 70);
    EXPECT_EQ(adapter.m_fullScreen, 1);

    // With ShowAllRefreshRates the rate must match a listed one; else the desktop's own mode shows the picture.
    CSettingsKey(CSettingsKey::Root(), "Graphics\\Setup").SetDword("ShowAllRefreshRates", 1);
    // 1024x768 is listed at 60 but not at 75. The first request therefore ends on the desktop's
    // mode with a scaled picture, and the second, at 60, gets a real display mode.
    WriteDefault("OpenGL", 1024, 768, 32, 75);
    ASSERT_EQ(ChooseGraphicsDevice(""), 0);
    EXPECT_FALSE(adapter.m_currentMode->IsDisplayMode());
    WriteDefault("OpenGL", 1024, 768, 32, 60);
    ASSERT_EQ(ChooseGraphicsDevice(""), 0);
    EXPECT_TRUE(adapter.m_currentMode->IsDisplayMode());
    EXPECT_EQ(adapter.m_currentMode->m_width, 1024);
}

// Once the command line names a renderer, a broken or unknown choice there fails outright.
TEST_F(RendererChoice, CommandLineWinsAndMustBeWhole)
{
    WriteDefault("OpenGL", 800, 600, 32, 0);
    EXPECT_EQ(ChooseGraphicsDevice(""), 0);
    // The full screen number is missing. The stored 800x600 was accepted one line earlier, so -1
    // shows that there is no fallback to the settings.
    EXPECT_EQ(ChooseGraphicsDevice("-renderer ^OpenGL^,800,600,32,0"), -1);
    EXPECT_EQ(ChooseGraphicsDevice("-renderer ^Other^,800,600,32,0,0"), -1);
    // Size, depth and full screen all differ from the stored values, so the mode read back below
    // can come from the command line alone.
    EXPECT_EQ(ChooseGraphicsDevice("-renderer ^OPENGL^,1280,1024,16,0,1"), 0);
    CDisplayMode mode;
    ASSERT_TRUE(GetDeviceMode(0, mode));
    EXPECT_EQ(mode.width, 1280);
    EXPECT_EQ(mode.height, 1024);
    EXPECT_EQ(mode.depth, 16);
    EXPECT_FALSE(GetDeviceMode(1, mode));
    // A window needs no display mode; the command line's choice is not written to the settings.
    EXPECT_EQ(ChooseGraphicsDevice("-renderer ^OpenGL^,1280,720,32,0,0"), 0);
    ASSERT_TRUE(GetDeviceMode(0, mode));
    EXPECT_EQ(mode.width, 1280);
    EXPECT_EQ(mode.height, 720);
    // Still the width stored at the start of the test, although 1280 was chosen twice since.
    EXPECT_EQ(UserDword("Graphics\\Default", "Width"), 800u);
    EXPECT_EQ(ChooseGraphicsDevice("-renderer ^OpenGL^,1280,720,24,0,0"), -1);
    EXPECT_EQ(GetGraphicsChoiceError(), "the bit depth 24 is neither 16 nor 32");
    // The width is just large enough; the height of 400 alone makes the size fail.
    EXPECT_EQ(ChooseGraphicsDevice("-renderer ^OpenGL^,640,400,32,0,0"), -1);
    EXPECT_EQ(GetGraphicsChoiceError(), "the size 640 x 400 is below the least of 640 x 480");
}

// Builds a display whose full size and usable size can differ in height, as with a task bar.
// Windows are limited by the usable part and full screen by the whole: with 1920x1080 and 1040
// usable lines, a 4096x4096 request becomes 1040x1040 in a window and 1080x1080 on the full
// screen.
platform::DisplayInfo Desktop(std::vector<platform::DisplayModeInfo> modes, int32_t width, int32_t height,
                              int32_t usableHeight)
{
    platform::DisplayInfo display = Display(std::move(modes));
    display.bounds = {0, 0, width, height};
    display.workArea = {0, 0, width, usableHeight};
    return display;
}

// The choice over displays of every kind: the size drawn, whether the display switches to it or the picture is
// scaled on the desktop's mode, what the settings hold afterwards, and why a choice fails.
TEST_F(RendererChoice, WindowsNeedNoDisplayModeAndFullScreenFallsBackToTheDesktop)
{
    using platform::DisplayFormat;
    const std::vector<platform::DisplayInfo> wideOnly = {
        Desktop({{1920, 1080, 60, DisplayFormat::Xrgb8888}}, 1920, 1080, 1040)};
    const std::vector<platform::DisplayInfo> twoModes = {
        Desktop({{800, 600, 60, DisplayFormat::Xrgb8888}, {1024, 768, 60, DisplayFormat::Xrgb8888}}, 1024, 768, 768)};
    const std::vector<platform::DisplayInfo> usual = {Desktop({{640, 480, 60, DisplayFormat::Xrgb8888},
                                                               {800, 600, 60, DisplayFormat::Xrgb8888},
                                                               {1024, 768, 60, DisplayFormat::Xrgb8888},
                                                               {1280, 1024, 60, DisplayFormat::Xrgb8888}},
                                                              1280, 1024, 1024)};
    const std::vector<platform::DisplayInfo> noModes = {Desktop({}, 1280, 1024, 1000)};
    // No modes and a desktop of 0 x 0 stand for a display whose size is unknown, unlike the empty
    // list below, which has no display at all.
    const std::vector<platform::DisplayInfo> noDesktop = {Desktop({}, 0, 0, 0)};
    const std::vector<platform::DisplayInfo> noDisplay;
    struct Case
    {
        const char* name;
        const std::vector<platform::DisplayInfo>* displays;
        int32_t width;
        int32_t height;
        int32_t fullScreen;
        // The mode chosen (0 x 0: none) and whether it is drawn scaled on the desktop's mode.
        int32_t chosenWidth;
        int32_t chosenHeight;
        bool scaled;
        // What the failing rows say.
        const char* error;
    };
    // A request that is too large keeps its shape while shrinking: 4096x4096 on a 1280x1024
    // desktop becomes 1024x1024, not 1280x1024. Full screen takes a listed mode of the same size,
    // then a near larger one, so 640x480 gets 800x600 where that is listed. With 1920x1080 as the
    // sole mode nothing is near, and the picture is scaled. Where the desktop size is unknown, a
    // window keeps the requested size, but full screen without a listed mode fails.
    const Case cases[] = {
        {"1920x1080 only", &wideOnly, 640, 480, 0, 640, 480, false, ""},
        {"1920x1080 only", &wideOnly, 800, 600, 0, 800, 600, false, ""},
        {"1920x1080 only", &wideOnly, 4096, 4096, 0, 1040, 1040, false, ""},
        {"1920x1080 only", &wideOnly, 640, 480, 1, 640, 480, true, ""},
        {"1920x1080 only", &wideOnly, 800, 600, 1, 800, 600, true, ""},
        {"1920x1080 only", &wideOnly, 4096, 4096, 1, 1080, 1080, true, ""},
        {"1024x768, 800x600", &twoModes, 640, 480, 0, 640, 480, false, ""},
        {"1024x768, 800x600", &twoModes, 800, 600, 0, 800, 600, false, ""},
        {"1024x768, 800x600", &twoModes, 4096, 4096, 0, 768, 768, false, ""},
        {"1024x768, 800x600", &twoModes, 640, 480, 1, 800, 600, false, ""},
        {"1024x768, 800x600", &twoModes, 800, 600, 1, 800, 600, false, ""},
        {"1024x768, 800x600", &twoModes, 4096, 4096, 1, 768, 768, true, ""},
        {"640x480 ...", &usual, 640, 480, 0, 640, 480, false, ""},
        {"640x480 ...", &usual, 800, 600, 1, 800, 600, false, ""},
        {"640x480 ...", &usual, 640, 480, 1, 640, 480, false, ""},
        {"640x480 ...", &usual, 4096, 4096, 0, 1024, 1024, false, ""},
        {"640x480 ...", &usual, 4096, 4096, 1, 1024, 1024, true, ""},
        {"none", &noModes, 640, 480, 0, 640, 480, false, ""},
        {"none", &noModes, 800, 600, 1, 800, 600, true, ""},
        {"none", &noModes, 4096, 4096, 0, 1000, 1000, false, ""},
        {"none, no desktop", &noDesktop, 800, 600, 0, 800, 600, false, ""},
        {"none, no desktop", &noDesktop, 640, 480, 1, 0, 0, false,
         "the display lists no mode for full screen near 640 x 480 and its desktop size is unknown"},
        {"no display", &noDisplay, 640, 480, 0, 0, 0, false, "no display was found to draw on"},
        {"no display", &noDisplay, 4096, 4096, 1, 0, 0, false, "no display was found to draw on"},
    };
    for (const Case& c : cases)
    {
        const std::string row = std::string(c.name) + ", " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                (c.fullScreen != 0 ? " full screen" : " windowed");
        // Each row needs its own list, because the entries and their modes come from that row's
        // displays.
        AdapterList().clear();
        D3DEnumerateModes(*c.displays, 0, 1, 0, AdapterList());
        // Has to be repeated for each row, since a successful choice stores the size drawn in
        // place of the size asked for.
        WriteDefault("OpenGL", c.width, c.height, 32, 0);
        CSettingsKey(CSettingsKey::Root(), "Graphics\\Default")
            .SetDword("FullScreen", static_cast<uint32_t>(c.fullScreen));
        const int32_t index = ChooseGraphicsDevice("");
        if (c.chosenWidth == 0)
        {
            EXPECT_EQ(index, -1) << row;
            EXPECT_EQ(GetGraphicsChoiceError(), c.error) << row;
            // A failed choice leaves the requested width in the settings.
            EXPECT_EQ(UserDword("Graphics\\Default", "Width"), static_cast<uint32_t>(c.width)) << row;
            continue;
        }
        // Stops the test on failure, because the lines below read the first entry and its current
        // mode.
        ASSERT_EQ(index, 0) << row;
        EXPECT_EQ(GetGraphicsChoiceError(), "") << row;
        const CD3DAdapter& adapter = *AdapterList()[0];
        const CD3DMode& mode = *adapter.m_currentMode;
        EXPECT_EQ(mode.m_width, c.chosenWidth) << row;
        EXPECT_EQ(mode.m_height, c.chosenHeight) << row;
        EXPECT_EQ(adapter.m_fullScreen, c.fullScreen) << row;
        // A window may have a size that is no display mode either, such as 1040x1040, so being
        // scaled is counted for full screen alone.
        EXPECT_EQ(c.fullScreen != 0 && !mode.IsDisplayMode(), c.scaled) << row;
        // The settings hold what is drawn.
        EXPECT_EQ(UserDword("Graphics\\Default", "Width"), static_cast<uint32_t>(c.chosenWidth)) << row;
        EXPECT_EQ(UserDword("Graphics\\Default", "Height"), static_cast<uint32_t>(c.chosenHeight)) << row;
        EXPECT_EQ(UserDword("Graphics\\Default", "FullScreen"), static_cast<uint32_t>(c.fullScreen)) << row;
    }
    // The shrunk window and the scaled full screen say so in the trace log.
    EXPECT_NE(Trace().find("a window of 4096x4096 does not fit the desktop's usable 1920x1040: it is shrunk to "
                           "1040x1040"),
              std::string::npos);
    EXPECT_NE(Trace().find("the display has no mode close to 640x480; full screen uses the desktop's 1920x1080 with "
                           "the 640x480 picture scaled to fit"),
              std::string::npos);
    EXPECT_NE(Trace().find("the display has no 640x480 mode; full screen uses its nearest larger mode 800x600"),
              std::string::npos);
}

// The display lists no modes, so full screen at 640x480 has to go through the desktop's mode, and
// the device configuration must carry that.
TEST_F(RendererChoice, ScaledFullScreenMakesADesktopDevice)
{
    AdapterList().clear();
    D3DEnumerateModes({Desktop({}, 1920, 1080, 1040)}, 0, 1, 0, AdapterList());
    ASSERT_EQ(Start(640, 480, 1), 1);
    EXPECT_NE(Trace().find("Graphics device: recording, 640x480, 32 bits, full screen on the desktop's mode, scaled"),
              std::string::npos)
        << Trace();
    EXPECT_EQ(s_lastConfig.desktopFullScreen, true);
    // The first device is released before the second start, so that the configuration read below
    // is that of the windowed device.
    GraphRelease(1);
    ASSERT_EQ(Start(1024, 768, 0), 1);
    EXPECT_EQ(s_lastConfig.desktopFullScreen, false);
}

TEST_F(RendererChoice, DefaultChoiceIsRecordedWhole)
{
    AdapterList().clear();
    // The list was emptied just before, so the default choice has to fill it itself to return
    // entry 0.
    EXPECT_EQ(ChooseDefaultGraphicsDevice(), 0);
    CSettingsKey key(CSettingsKey::Root(), "Graphics\\Default");
    EXPECT_STREQ(key.GetString("Renderer", "").c_str(), "OpenGL");
    EXPECT_EQ(UserDword("Graphics\\Default", "Width"), 640u);
    EXPECT_EQ(UserDword("Graphics\\Default", "Height"), 480u);
    EXPECT_EQ(UserDword("Graphics\\Default", "BitDepth"), 32u);
    EXPECT_EQ(UserDword("Graphics\\Default", "RefreshRate"), 0u);
    EXPECT_EQ(UserDword("Graphics\\Default", "FullScreen"), 0u);
    // Without this value GetRendererType would go on answering -1 and the stored mode would not
    // count as a choice.
    EXPECT_EQ(UserDword("Graphics\\Default", "RendererType"), 3u);
    EXPECT_EQ(GetRendererType(""), 3);
    // The recorded default must be complete enough to be chosen again from the settings alone.
    EXPECT_EQ(ChooseGraphicsDevice(""), 0);
}

TEST_F(RendererChoice, ResolutionChangeFindsAndWritesTheMode)
{
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(GetCurrentAdapterIndex(), 0);
    CD3DMode* mode = FindMode(1024, 768, 32, 60);
    ASSERT_NE(mode, nullptr);
    // FindMode compares rate and depth exactly: the size is listed, but not at 75 and not with 24
    // bits.
    EXPECT_EQ(FindMode(1024, 768, 32, 75), nullptr);
    EXPECT_EQ(FindMode(1024, 768, 24, 60), nullptr);
    ASSERT_EQ(GraphSetup(0, nullptr, mode, 0), 1);
    EXPECT_EQ(Device().CountLines("SetViewport 0 0 1024 768"), 1);
    // Saves the mode that GraphSetup just made current, including its rate of 60, so the new
    // resolution is what the settings hold.
    WriteDisplayMode();
    EXPECT_EQ(UserDword("Graphics\\Default", "Width"), 1024u);
    EXPECT_EQ(UserDword("Graphics\\Default", "Height"), 768u);
    EXPECT_EQ(UserDword("Graphics\\Default", "RefreshRate"), 60u);
}

} // namespace
} // namespace graphicstest
