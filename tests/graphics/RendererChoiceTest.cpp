// The choice of adapter entry and mode from "-renderer" and "Graphics\Default", and writing it back.
#include "core/CSettingsKey.h"
#include "graphics/GraphicsDevice.h"
#include "tests/graphics/GraphicsFixture.h"

namespace graphicstest
{
namespace
{

class RendererChoice : public RecordingGraphics
{
protected:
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
        const char* device;
        int32_t width;
        int32_t fullScreen;
    };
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

TEST_F(RendererChoice, WithoutRendererTypeNothingIsChosen)
{
    WriteDefault("OpenGL", 800, 600, 32, 0);
    EXPECT_EQ(GetRendererType(""), -1);
    // The program enumerates nothing then: with no entries the choice finds nothing.
    AdapterList().clear();
    EXPECT_EQ(ChooseGraphicsDevice(""), -1);
    CSettingsKey(CSettingsKey::Root(), "Graphics\\Default").SetDword("RendererType", 3);
    EXPECT_EQ(GetRendererType(""), 3);
    EXPECT_EQ(GetRendererType("-renderer"), 3);
}

TEST_F(RendererChoice, SettingsChooseEntryAndModeWithoutRegardToCase)
{
    WriteDefault("opengl", 800, 600, 32, 70);
    CSettingsKey(CSettingsKey::Root(), "Graphics\\Default").SetDword("FullScreen", 1);
    ASSERT_EQ(ChooseGraphicsDevice(""), 0);
    const CD3DAdapter& adapter = *AdapterList()[0];
    ASSERT_NE(adapter.m_currentMode.Get(), nullptr);
    // Any listed rate matches; the requested one is then stored in the mode.
    EXPECT_EQ(adapter.m_currentMode->m_width, 800);
    EXPECT_EQ(adapter.m_currentMode->m_refreshRate, 70);
    EXPECT_EQ(adapter.m_fullScreen, 1);

    // With ShowAllRefreshRates the rate must match a listed one.
    CSettingsKey(CSettingsKey::Root(), "Graphics\\Setup").SetDword("ShowAllRefreshRates", 1);
    WriteDefault("OpenGL", 1024, 768, 32, 75);
    EXPECT_EQ(ChooseGraphicsDevice(""), -1);
    WriteDefault("OpenGL", 1024, 768, 32, 60);
    EXPECT_EQ(ChooseGraphicsDevice(""), 0);
}

TEST_F(RendererChoice, CommandLineWinsAndMustBeWhole)
{
    WriteDefault("OpenGL", 800, 600, 32, 0);
    EXPECT_EQ(ChooseGraphicsDevice(""), 0);
    EXPECT_EQ(ChooseGraphicsDevice("-renderer ^OpenGL^,800,600,32,0"), -1);
    EXPECT_EQ(ChooseGraphicsDevice("-renderer ^Other^,800,600,32,0,0"), -1);
    EXPECT_EQ(ChooseGraphicsDevice("-renderer ^OPENGL^,1280,1024,16,0,1"), 0);
    CDisplayMode mode;
    ASSERT_TRUE(GetDeviceMode(0, mode));
    EXPECT_EQ(mode.width, 1280);
    EXPECT_EQ(mode.height, 1024);
    EXPECT_EQ(mode.depth, 16);
    EXPECT_FALSE(GetDeviceMode(1, mode));
    EXPECT_EQ(ChooseGraphicsDevice("-renderer ^OpenGL^,1280,720,32,0,0"), -1);
}

TEST_F(RendererChoice, DefaultChoiceIsRecordedWhole)
{
    AdapterList().clear();
    EXPECT_EQ(ChooseDefaultGraphicsDevice(), 0);
    CSettingsKey key(CSettingsKey::Root(), "Graphics\\Default");
    EXPECT_STREQ(key.GetString("Renderer", "").c_str(), "OpenGL");
    EXPECT_EQ(UserDword("Graphics\\Default", "Width"), 640u);
    EXPECT_EQ(UserDword("Graphics\\Default", "Height"), 480u);
    EXPECT_EQ(UserDword("Graphics\\Default", "BitDepth"), 32u);
    EXPECT_EQ(UserDword("Graphics\\Default", "RefreshRate"), 0u);
    EXPECT_EQ(UserDword("Graphics\\Default", "FullScreen"), 0u);
    EXPECT_EQ(UserDword("Graphics\\Default", "RendererType"), 3u);
    EXPECT_EQ(GetRendererType(""), 3);
    EXPECT_EQ(ChooseGraphicsDevice(""), 0);
}

TEST_F(RendererChoice, ResolutionChangeFindsAndWritesTheMode)
{
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(GetCurrentAdapterIndex(), 0);
    CD3DMode* mode = FindMode(1024, 768, 32, 60);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(FindMode(1024, 768, 32, 75), nullptr);
    EXPECT_EQ(FindMode(1024, 768, 24, 60), nullptr);
    ASSERT_EQ(GraphSetup(0, nullptr, mode, 0), 1);
    EXPECT_EQ(Device().CountLines("SetViewport 0 0 1024 768"), 1);
    WriteDisplayMode();
    EXPECT_EQ(UserDword("Graphics\\Default", "Width"), 1024u);
    EXPECT_EQ(UserDword("Graphics\\Default", "Height"), 768u);
    EXPECT_EQ(UserDword("Graphics\\Default", "RefreshRate"), 60u);
}

} // namespace
} // namespace graphicstest
