// Adapter entries and their modes from the displays' mode lists.
#include "core/CSettingsKey.h"
#include "tests/graphics/GraphicsFixture.h"

#include <algorithm>
#include <string>

namespace graphicstest
{
namespace
{

using platform::DisplayFormat;
using platform::DisplayModeInfo;

// The modes the display lists (with `windowed` only those it does not), as WxHxDEPTH@RATE.
std::vector<std::string> Modes(const CD3DAdapter& adapter, bool windowed = false)
{
    // Follows the linked list from its head, so the strings keep the list's order and a comparison
    // with an expected vector checks that order as well as the content.
    std::vector<std::string> modes;
    for (const CD3DMode* mode = adapter.m_modes.Get(); mode != nullptr; mode = mode->m_next.Get())
        if (mode->IsDisplayMode() != windowed)
            modes.push_back(std::to_string(mode->m_width) + "x" + std::to_string(mode->m_height) + "x" +
                        std::to_string(mode->m_bitDepth) + "@" + std::to_string(mode->m_refreshRate));
    return modes;
}

// The 4:3 sizes and 1280 x 1024 at 16 and 32 bits and 60, 75, 85 Hz, in rising rate, with sizes that are dropped
// (1280 x 720 is not 4:3, 640 x 400 too low) and a 24-bit mode.
std::vector<DisplayModeInfo> TypicalModes()
{
    // Nine sizes in two formats at three rates make 54 modes, and the 24-bit one added at the end
    // makes 55.
    const int sizes[][2] = {{640, 480},   {800, 600},   {1024, 768}, {1152, 864}, {1280, 960},
                            {1280, 1024}, {1600, 1200}, {1280, 720}, {640, 400}};
    std::vector<DisplayModeInfo> modes;
    for (const auto& size : sizes)
    {
        // The rate loop is the innermost, so the three rates of one size and depth stand next to
        // each other and rise. The merging test relies on this: a rate that falls after a higher
        // one is listed as a mode of its own.
        for (const DisplayFormat format : {DisplayFormat::Rgb565, DisplayFormat::Xrgb8888})
        {
            for (const int rate : {60, 75, 85})
                modes.push_back({size[0], size[1], rate, format});
        }
    }
    // The size is one that is otherwise accepted, so only the 24-bit format can be the reason this
    // mode is left out.
    modes.push_back({800, 600, 60, DisplayFormat::Rgb24});
    return modes;
}

TEST(AdapterList, HardwareEntryMergesToTheHighestRatePerSizeAndDepth)
{
    AdapterArray list;
    // The first number adds the software entries and the third keeps every refresh rate. Both are
    // 0 here, so one display gives one merged hardware entry.
    D3DEnumerateModes({Display(TypicalModes())}, 0, 1, 0, list);
    ASSERT_EQ(list.size(), 1u);
    const CD3DAdapter& entry = *list[0];
    EXPECT_STREQ(entry.m_name.c_str(), "OpenGL");
    EXPECT_EQ(entry.m_kind, 3);
    EXPECT_EQ(entry.m_deviceType, 1);
    EXPECT_EQ(entry.m_fullScreen, 0);
    // Seven sizes at two depths give 14 modes. Each run of 60, 75 and 85 Hz has become the single
    // 85 Hz mode, and 1280 x 720 is gone although it is high enough.
    const std::vector<std::string> expected = {
        "640x480x16@85",   "640x480x32@85",   "800x600x16@85",   "800x600x32@85",  "1024x768x16@85",
        "1024x768x32@85",  "1152x864x16@85",  "1152x864x32@85",  "1280x960x16@85", "1280x960x32@85",
        "1280x1024x16@85", "1280x1024x32@85", "1600x1200x16@85", "1600x1200x32@85"};
    EXPECT_EQ(Modes(entry), expected);
    // Compares the two pointers, so the current mode must be the list's first node itself and not
    // an equal copy.
    EXPECT_EQ(entry.m_currentMode.Get(), entry.m_modes.Get());
}

TEST(AdapterList, ShowAllRefreshRatesAndSoftwareListEveryUsableMode)
{
    std::vector<std::string> all;
    for (const DisplayModeInfo& mode : TypicalModes())
    {
        // Only the height and the format decide here, so 1280 x 720 stays, unlike in the merged
        // list: eight sizes, two depths and three rates leave 48 modes in the order the display
        // gave them.
        if (mode.height >= 480 && mode.format != DisplayFormat::Rgb24)
            all.push_back(std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x" +
                          (mode.format == DisplayFormat::Rgb565 ? "16" : "32") + "@" +
                          std::to_string(mode.refreshRate));
    }
    AdapterArray shown;
    D3DEnumerateModes({Display(TypicalModes())}, 0, 1, 1, shown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(Modes(*shown[0]), all);

    // The software entry comes before its hardware entry and is never merged.
    AdapterArray both;
    // Two displays with software entries switched on give a software and a hardware entry each,
    // ordered display by display. The last number is 0, so the hardware entries are merged.
    D3DEnumerateModes({Display(TypicalModes()), Display(TypicalModes())}, 1, 1, 0, both);
    ASSERT_EQ(both.size(), 4u);
    EXPECT_STREQ(both[0]->m_name.c_str(), "OpenGL(Software)");
    EXPECT_EQ(both[0]->m_deviceType, 2);
    EXPECT_EQ(both[0]->m_hardwareTransform, 0);
    // All 48 modes are here although the call did not ask for every refresh rate.
    EXPECT_EQ(Modes(*both[0]), all);
    EXPECT_STREQ(both[1]->m_name.c_str(), "OpenGL");
    EXPECT_EQ(Modes(*both[1]).size(), 14u);
    // The first display's names carry no number. The second is called display 1, since the count
    // starts at 0.
    EXPECT_STREQ(both[2]->m_name.c_str(), "OpenGL (display 1)(Software)");
    EXPECT_STREQ(both[3]->m_name.c_str(), "OpenGL (display 1)");
    // The ordinal is the display's index and not the entry's: entry 3 belongs to display 1.
    EXPECT_EQ(both[3]->m_adapterOrdinal, 1);
}

TEST(AdapterList, LowerRateAfterAHigherOneIsAFurtherMode)
{
    AdapterArray list;
    // Argb8888 and Xrgb8888 both count as 32 bits, so the first two modes differ in rate alone. As
    // 60 comes after 85 it is not folded in. Rgb555 counts as 16 bits and starts its own mode.
    D3DEnumerateModes({Display({{800, 600, 85, DisplayFormat::Argb8888},
                                {800, 600, 60, DisplayFormat::Xrgb8888},
                                {800, 600, 70, DisplayFormat::Rgb555}})},
                      0, 1, 0, list);
    EXPECT_EQ(Modes(*list[0]), (std::vector<std::string>{"800x600x32@85", "800x600x32@60", "800x600x16@70"}));
}

TEST(AdapterList, EveryEntryOffersTheWindowSizesTheDisplayLacks)
{
    // Nothing usable listed: the window sizes and the desktop's, at 16 and 32 bits, none of them for full screen.
    for (const std::vector<DisplayModeInfo>& modes :
         {std::vector<DisplayModeInfo>{}, std::vector<DisplayModeInfo>{{0, 0, 0, DisplayFormat::Xrgb8888}},
          std::vector<DisplayModeInfo>{{1024, 768, 60, DisplayFormat::Rgb24}}})
    {
        AdapterArray list;
        // The work area is 40 rows shorter than the bounds, so the usable height of 1040 below
        // cannot have come from the desktop's 1080.
        platform::DisplayInfo display = Display(modes);
        display.bounds = {0, 0, 1920, 1080};
        display.workArea = {0, 0, 1920, 1040};
        D3DEnumerateModes({display}, 0, 1, 0, list);
        EXPECT_TRUE(Modes(*list[0]).empty());
        const std::vector<std::string> windowed = Modes(*list[0], true);
        // Eight sizes at 16 bits come first, then eight at 32. The desktop's size closes each
        // half, which puts it at index 7 and index 15. Their rate is 0 because no display mode
        // stands behind them.
        ASSERT_EQ(windowed.size(), 16u);
        EXPECT_EQ(windowed.front(), "640x480x16@0");
        EXPECT_EQ(windowed[7], "1920x1080x16@0");
        EXPECT_EQ(windowed.back(), "1920x1080x32@0");
        EXPECT_EQ(list[0]->m_desktopWidth, 1920);
        EXPECT_EQ(list[0]->m_usableHeight, 1040);
    }

    // A display of one wide mode (dropped by the merging) still offers every window size; one that lists a size
    // keeps it as its own mode, and the window sizes follow.
    AdapterArray list;
    platform::DisplayInfo wide = Display({{1920, 1080, 60, DisplayFormat::Xrgb8888}});
    wide.bounds = {0, 0, 1920, 1080};
    wide.workArea = {};
    // Entries 0 and 1 are the wide display's software and hardware entries, 2 and 3 those of the
    // second display.
    D3DEnumerateModes({wide, Display({{800, 600, 60, DisplayFormat::Xrgb8888}})}, 1, 1, 0, list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(Modes(*list[0]), std::vector<std::string>{"1920x1080x32@60"});
    // The software entry lists 1920x1080x32 as a display mode, so that one is missing from the 16
    // window modes. The hardware entry drops the wide mode and therefore offers all 16.
    EXPECT_EQ(Modes(*list[0], true).size(), 15u);
    EXPECT_TRUE(Modes(*list[1]).empty());
    EXPECT_EQ(Modes(*list[1], true).size(), 16u);
    // Without a work area the whole desktop counts.
    EXPECT_EQ(list[1]->m_usableWidth, 1920);
    EXPECT_EQ(Modes(*list[3]), std::vector<std::string>{"800x600x32@60"});
    const std::vector<std::string> windowed = Modes(*list[3], true);
    // A window mode is left out only when both size and depth are already listed: the display has
    // 800 x 600 at 32 bits, so the 16-bit one is still added.
    EXPECT_EQ(std::count(windowed.begin(), windowed.end(), "800x600x32@0"), 0);
    EXPECT_EQ(std::count(windowed.begin(), windowed.end(), "800x600x16@0"), 1);
}

TEST(AdapterList, EnumerationFollowsItsSettings)
{
    testsupport::TempDir folder;
    folder.UseForProgramPaths();
    // The adapter list is shared by the whole program, so it is emptied before the test and again
    // at its end.
    AdapterList().clear();
    CSettingsKey enumeration(CSettingsKey::Root(), "Graphics\\Enumeration");
    enumeration.SetDword("Direct3D", 0);
    D3DEnumerateAdapters();
    EXPECT_TRUE(AdapterList().empty());

    enumeration.SetDword("Direct3D", 1);
    enumeration.SetDword("Software", 1);
    D3DEnumerateAdapters();
    // One display gives two entries, software first, although the test never switched the hardware
    // entry on.
    ASSERT_EQ(AdapterList().size(), 2u);
    EXPECT_STREQ(AdapterList()[0]->m_name.c_str(), "OpenGL(Software)");
    // The test set neither of these two values, so what is read here are the defaults.
    EXPECT_EQ(UserDword("Graphics\\Enumeration", "Hardware"), 1u);
    EXPECT_EQ(UserDword("Graphics\\Setup", "ShowAllRefreshRates"), 0u);
    AdapterList().clear();
}

} // namespace
} // namespace graphicstest
