// Adapter entries and their modes from the displays' mode lists.
#include "core/CSettingsKey.h"
#include "tests/graphics/GraphicsFixture.h"

#include <string>

namespace graphicstest
{
namespace
{

using platform::DisplayFormat;
using platform::DisplayModeInfo;

std::vector<std::string> Modes(const CD3DAdapter& adapter)
{
    std::vector<std::string> modes;
    for (const CD3DMode* mode = adapter.m_modes.Get(); mode != nullptr; mode = mode->m_next.Get())
        modes.push_back(std::to_string(mode->m_width) + "x" + std::to_string(mode->m_height) + "x" +
                        std::to_string(mode->m_bitDepth) + "@" + std::to_string(mode->m_refreshRate));
    return modes;
}

// The 4:3 sizes and 1280 x 1024 at 16 and 32 bits and 60, 75, 85 Hz, in rising rate, with sizes that are dropped
// (1280 x 720 is not 4:3, 640 x 400 too low) and a 24-bit mode.
std::vector<DisplayModeInfo> TypicalModes()
{
    const int sizes[][2] = {{640, 480},   {800, 600},   {1024, 768}, {1152, 864}, {1280, 960},
                            {1280, 1024}, {1600, 1200}, {1280, 720}, {640, 400}};
    std::vector<DisplayModeInfo> modes;
    for (const auto& size : sizes)
    {
        for (const DisplayFormat format : {DisplayFormat::Rgb565, DisplayFormat::Xrgb8888})
        {
            for (const int rate : {60, 75, 85})
                modes.push_back({size[0], size[1], rate, format});
        }
    }
    modes.push_back({800, 600, 60, DisplayFormat::Rgb24});
    return modes;
}

TEST(AdapterList, HardwareEntryMergesToTheHighestRatePerSizeAndDepth)
{
    AdapterArray list;
    D3DEnumerateModes({Display(TypicalModes())}, 0, 1, 0, list);
    ASSERT_EQ(list.size(), 1u);
    const CD3DAdapter& entry = *list[0];
    EXPECT_STREQ(entry.m_name.c_str(), "OpenGL");
    EXPECT_EQ(entry.m_kind, 3);
    EXPECT_EQ(entry.m_deviceType, 1);
    EXPECT_EQ(entry.m_fullScreen, 0);
    const std::vector<std::string> expected = {
        "640x480x16@85",   "640x480x32@85",   "800x600x16@85",   "800x600x32@85",  "1024x768x16@85",
        "1024x768x32@85",  "1152x864x16@85",  "1152x864x32@85",  "1280x960x16@85", "1280x960x32@85",
        "1280x1024x16@85", "1280x1024x32@85", "1600x1200x16@85", "1600x1200x32@85"};
    EXPECT_EQ(Modes(entry), expected);
    EXPECT_EQ(entry.m_currentMode.Get(), entry.m_modes.Get());
}

TEST(AdapterList, ShowAllRefreshRatesAndSoftwareListEveryUsableMode)
{
    std::vector<std::string> all;
    for (const DisplayModeInfo& mode : TypicalModes())
    {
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
    D3DEnumerateModes({Display(TypicalModes()), Display(TypicalModes())}, 1, 1, 0, both);
    ASSERT_EQ(both.size(), 4u);
    EXPECT_STREQ(both[0]->m_name.c_str(), "OpenGL(Software)");
    EXPECT_EQ(both[0]->m_deviceType, 2);
    EXPECT_EQ(both[0]->m_hardwareTransform, 0);
    EXPECT_EQ(Modes(*both[0]), all);
    EXPECT_STREQ(both[1]->m_name.c_str(), "OpenGL");
    EXPECT_EQ(Modes(*both[1]).size(), 14u);
    EXPECT_STREQ(both[2]->m_name.c_str(), "OpenGL (display 1)(Software)");
    EXPECT_STREQ(both[3]->m_name.c_str(), "OpenGL (display 1)");
    EXPECT_EQ(both[3]->m_adapterOrdinal, 1);
}

TEST(AdapterList, LowerRateAfterAHigherOneIsAFurtherMode)
{
    AdapterArray list;
    D3DEnumerateModes({Display({{800, 600, 85, DisplayFormat::Argb8888},
                                {800, 600, 60, DisplayFormat::Xrgb8888},
                                {800, 600, 70, DisplayFormat::Rgb555}})},
                      0, 1, 0, list);
    EXPECT_EQ(Modes(*list[0]), (std::vector<std::string>{"800x600x32@85", "800x600x32@60", "800x600x16@70"}));
}

TEST(AdapterList, DisplayWithoutUsableModesGetsTheUsualSizes)
{
    for (const std::vector<DisplayModeInfo>& modes :
         {std::vector<DisplayModeInfo>{}, std::vector<DisplayModeInfo>{{0, 0, 0, DisplayFormat::Xrgb8888}},
          std::vector<DisplayModeInfo>{{1024, 768, 60, DisplayFormat::Rgb24}}})
    {
        AdapterArray list;
        D3DEnumerateModes({Display(modes)}, 0, 1, 0, list);
        const std::vector<std::string> found = Modes(*list[0]);
        ASSERT_EQ(found.size(), 14u);
        EXPECT_EQ(found.front(), "640x480x16@60");
        EXPECT_EQ(found.back(), "1600x1200x32@60");
    }
}

TEST(AdapterList, EnumerationFollowsItsSettings)
{
    testsupport::TempDir folder;
    folder.UseForProgramPaths();
    AdapterList().clear();
    CSettingsKey enumeration(CSettingsKey::Root(), "Graphics\\Enumeration");
    enumeration.SetDword("Direct3D", 0);
    D3DEnumerateAdapters();
    EXPECT_TRUE(AdapterList().empty());

    enumeration.SetDword("Direct3D", 1);
    enumeration.SetDword("Software", 1);
    D3DEnumerateAdapters();
    ASSERT_EQ(AdapterList().size(), 2u);
    EXPECT_STREQ(AdapterList()[0]->m_name.c_str(), "OpenGL(Software)");
    EXPECT_EQ(UserDword("Graphics\\Enumeration", "Hardware"), 1u);
    EXPECT_EQ(UserDword("Graphics\\Setup", "ShowAllRefreshRates"), 0u);
    AdapterList().clear();
}

} // namespace
} // namespace graphicstest
