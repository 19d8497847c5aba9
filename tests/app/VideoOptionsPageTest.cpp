// The video page: the display modes it offers, the gamma and tunnel light that follow their sliders at once, the
// texture reload and the device change its OK asks for, and the quality options it shows and stores.
#include "core/CRefCountedPtr.h"
#include "core/CSettingsKey.h"
#include "graphics/device/CD3DAdapter.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/setup/GraphSetup.h"
#include "platform/RecordingGfxDevice.h"
#include "platform/SettingsValue.h"
#include "tests/app/OptionsPagesFixture.h"
#include "tests/support/FakeRenderHooks.h"
#include "ui/dialogs/options/CSettingsMenu.h"
#include "ui/dialogs/options/CVideoOptionsPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace videooptionstest
{

using optionspages::OptionsPagesFixture;
using namespace VideoOptionsControl;

// An adapter entry on a 1024 x 768 desktop with five modes, two of 800 x 600 x 32 at 60 and 85 Hz, the second in
// use; the device's gamma, antialiasing and set-up values are put back afterwards.
class VideoOptions : public OptionsPagesFixture
{
public:
    VideoOptions()
    {
        auto entry = CRefCountedPtr<CD3DAdapter>::Adopted(new CD3DAdapter);
        entry->m_desktopWidth = 1024;
        entry->m_desktopHeight = 768;
        constexpr int32_t Modes[][3] = {
            {640, 480, 60}, {800, 600, 60}, {800, 600, 85}, {1024, 768, 60}, {1280, 1024, 75}};
        for (const auto& [width, height, rate] : Modes)
        {
            auto mode = CRefCountedPtr<CD3DMode>::Adopted(new CD3DMode(width, height, 32, rate));
            entry->AppendMode(mode.Get());
            if (width == 800 && rate == 85)
                inUse = mode;
        }
        entry->m_currentMode = inUse;
        GraphSetupData().currentAdapter = entry;
        GraphSetupData().fullScreen = 0;
    }
    ~VideoOptions() override
    {
        CloseCurrentScreenWindow();
        CloseAllDialogs();
        GraphSetupData().currentAdapter = m_adapter;
        GraphSetupData().fullScreen = m_fullScreen;
        GraphSetupData().deviceKind = m_deviceKind;
        GraphDeviceState& device = GraphDevice();
        device.device.reset();
        device.gammaAvailable = m_gammaAvailable;
        device.multisampleTypes = m_types;
    }

    CRefCountedPtr<CVideoOptionsPage> Open(bool inGame = false)
    {
        CloseCurrentScreenWindow();
        if (inGame)
        {
            CGame::WriteState(CGame::StateSingle);
            ShowVideoOptions();
        }
        else
            ShowMenuScreen(OptionsScreen::Video);
        return CRefCountedPtr<CVideoOptionsPage>(Top<CVideoOptionsPage>());
    }
    std::vector<std::string> ComboLines(CIfDialog* page, int32_t id)
    {
        const CIfComboBox* combo = Combo(page, id);
        return Lines(combo != nullptr ? combo->GetList() : nullptr);
    }
    // A recording device that takes gamma ramps, as a full-screen display does.
    platform::RecordingGfxDevice& GammaDevice()
    {
        auto device = std::make_unique<platform::RecordingGfxDevice>();
        platform::RecordingGfxDevice& recording = *device;
        GraphDevice().device = std::move(device);
        GraphDevice().gammaAvailable = 1;
        GraphSetupData().deviceKind = CD3DAdapter::KindDevice;
        GraphDriver.GraphSetGamma = &GraphSetGamma;
        return recording;
    }

    CRefCountedPtr<CD3DMode> inUse;
    testsupport::FakeRenderHooks render;

private:
    CRefCountedPtr<CD3DAdapter> m_adapter = GraphSetupData().currentAdapter;
    int32_t m_fullScreen = GraphSetupData().fullScreen;
    int32_t m_deviceKind = GraphSetupData().deviceKind;
    int32_t m_gammaAvailable = GraphDevice().gammaAvailable;
    std::vector<int32_t> m_types = GraphDevice().multisampleTypes;
};

TEST_F(VideoOptions, TheModesOfferedInAWindowAndInFullScreen)
{
    struct SCase
    {
        int32_t fullScreen;
        int32_t showAllRefreshRates;
        std::vector<std::string> lines;
    } const cases[] = {
        // A window smaller than the desktop: neither 1024 x 768 nor larger; the two refresh rates look alike.
        {0, -1, {"640x480x32", "800x600x32", "800x600x32"}},
        {1, 0, {"640x480x32", "800x600x32", "800x600x32", "1024x768x32", "1280x1024x32"}},
        {0, 1, {"640x480x32@60", "800x600x32@60", "800x600x32@85"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.showAllRefreshRates + 10 * c.fullScreen);
        GraphSetupData().fullScreen = c.fullScreen;
        CSettingsKey setup(CSettingsKey::Root(), "Graphics\\Setup");
        if (c.showAllRefreshRates >= 0)
            setup.SetDword("ShowAllRefreshRates", static_cast<uint32_t>(c.showAllRefreshRates));
        const CRefCountedPtr<CVideoOptionsPage> page = Open();
        ASSERT_NE(page.Get(), nullptr);
        EXPECT_EQ(ComboLines(page.Get(), Resolution), c.lines);
        // The mode in use is the line selected.
        EXPECT_EQ(Selection(page.Get(), Resolution), 2);
        ASSERT_EQ(page->modes.size(), c.lines.size());
        EXPECT_EQ(page->modes[2].Get(), inUse.Get());
        // Missing from both settings files, the switch is written to the user's as 0.
        platform::SettingsValue value;
        EXPECT_TRUE(setup.QueryUserValue("ShowAllRefreshRates", value));
    }
}

TEST_F(VideoOptions, GammaAndTunnelLightFollowTheirSlidersAndBackPutsThemBack)
{
    platform::RecordingGfxDevice& device = GammaDevice();
    SetRenderGamma(1.0f, 1.0f, 1.0f);
    RenderSettings().tunnelAmbient[0] = RenderSettings().tunnelAmbient[1] = RenderSettings().tunnelAmbient[2] = 0.3f;
    const CRefCountedPtr<CVideoOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    EXPECT_TRUE(Shown(page.Get(), GammaRed));
    EXPECT_EQ(Position(page.Get(), GammaRed), 25);
    // Red moves the hidden green and blue along; green then moves blue, red staying.
    Drag(page.Get(), GammaRed, 50);
    EXPECT_EQ(Position(page.Get(), GammaGreen), 50);
    EXPECT_EQ(device.GetGammaRamp(), ComputeGammaRamp(2.0f, 2.0f, 2.0f));
    Drag(page.Get(), GammaGreen, 40);
    EXPECT_EQ(Position(page.Get(), GammaBlue), 40);
    EXPECT_EQ(device.GetGammaRamp(), ComputeGammaRamp(2.0f, 1.6f, 1.6f));
    // The links stop at the slider's ends.
    Drag(page.Get(), GammaRed, 100);
    EXPECT_EQ(Position(page.Get(), GammaGreen), 90);
    Drag(page.Get(), GammaRed, 5);
    EXPECT_EQ(Position(page.Get(), GammaGreen), 5);
    Drag(page.Get(), TunnelLight, 70);
    for (const float level : RenderSettings().tunnelAmbient)
        EXPECT_FLOAT_EQ(level, 0.7f);
    Press(page.Get(), OptionsControl::Back);
    EXPECT_EQ(device.GetGammaRamp(), ComputeGammaRamp(1.0f, 1.0f, 1.0f));
    for (const float level : RenderSettings().tunnelAmbient)
        EXPECT_FLOAT_EQ(level, 0.3f);
    EXPECT_TRUE(applied.empty());
}

TEST_F(VideoOptions, ADisplayWithoutAGammaRampHidesTheGammaRows)
{
    GraphDevice().gammaAvailable = 0;
    const CRefCountedPtr<CVideoOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    for (const int32_t id : {GammaLabel, GammaRed, GammaGreen, GammaBlue, GammaLink})
        EXPECT_FALSE(Shown(page.Get(), id)) << id;
    EXPECT_TRUE(Shown(page.Get(), TunnelLight));
    // The three rows the page never shows are gone, and the sliders stand in their place.
    for (const int32_t id : {Reflections, TreeAnimation, CloudShadows, ReflectionsLabel})
        EXPECT_FALSE(Shown(page.Get(), id)) << id;
    EXPECT_EQ(page->GetControl(TunnelLightLabel)->GetRect().top, page->GetControl(ReflectionsLabel)->GetRect().top);
    // Without multisample types one disabled line.
    EXPECT_EQ(ComboLines(page.Get(), Antialiasing), (std::vector<std::string>{"translateOptionsAntialiasingAuto"}));
    EXPECT_NE(Combo(page.Get(), Antialiasing)->GetEdit()->GetFlags() & CIfControl::DisabledFlag, 0u);
}

TEST_F(VideoOptions, TheSameModeAgainReloadsTexturesOnlyWhenTheirQualityChanged)
{
    struct SCase
    {
        int32_t quality;
        int32_t chosen;
        int32_t reloads;
    } const cases[] = {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.quality * 10 + c.chosen);
        QualitySettings quality = GetQualitySettings();
        quality.textureQuality = c.quality;
        StoreQualitySettings(quality);
        textureReloads = 0;
        const CRefCountedPtr<CVideoOptionsPage> page = Open();
        ASSERT_NE(page.Get(), nullptr);
        Choose(page.Get(), TextureQuality, c.chosen);
        Press(page.Get(), OptionsControl::Ok);
        EXPECT_EQ(textureReloads, c.reloads);
        EXPECT_TRUE(modeChanges.empty());
        EXPECT_EQ(GetShownMenuScreen(), OptionsScreen::Menu);
        EXPECT_EQ(GetQualitySettings().textureQuality, c.chosen);
    }
    // The water foam's change rebuilds the water's texture.
    EXPECT_TRUE(render.CallsStartingWith("WaterRebuildTexture").empty());
    const CRefCountedPtr<CVideoOptionsPage> page = Open();
    Choose(page.Get(), WaterFoam, GetQualitySettings().waterFoam != 0 ? 0 : 1);
    Press(page.Get(), OptionsControl::Ok);
    EXPECT_EQ(render.CallsStartingWith("WaterRebuildTexture").size(), 1u);
}

TEST_F(VideoOptions, AStoredShadowsValueOfTwoShowsOnAndIsStoredAsOne)
{
    QualitySettings quality = GetQualitySettings();
    quality.shadowsType = 2;
    StoreQualitySettings(quality);
    const CRefCountedPtr<CVideoOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    EXPECT_EQ(Selection(page.Get(), Shadows), 1);
    EXPECT_EQ(ComboLines(page.Get(), Shadows),
              (std::vector<std::string>{"translateOptionsShadowsOff", "translateOptionsShadowsOn"}));
    Press(page.Get(), OptionsControl::Ok);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].quality[3], 1);
}

TEST_F(VideoOptions, AnotherModeChangesTheDisplayModeWithTheTextureReloadItNeeds)
{
    // In the front end the page stays when the mode cannot be used, and goes back to the menu once it could.
    const CRefCountedPtr<CVideoOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    Choose(page.Get(), Resolution, 0);
    Choose(page.Get(), TextureQuality, GetQualitySettings().textureQuality != 0 ? 0 : 1);
    modeChangeAnswer = 0;
    Press(page.Get(), OptionsControl::Ok);
    ASSERT_EQ(modeChanges.size(), 1u);
    EXPECT_EQ(modeChanges[0].width, 640);
    EXPECT_EQ(modeChanges[0].height, 480);
    EXPECT_EQ(modeChanges[0].bits, 32);
    EXPECT_EQ(modeChanges[0].refresh, 60);
    EXPECT_EQ(modeChanges[0].reload, 1);
    EXPECT_EQ(page->IsOpen(), 1);
    EXPECT_TRUE(applied.empty());
    modeChangeAnswer = 1;
    Press(page.Get(), OptionsControl::Ok);
    EXPECT_EQ(modeChanges.size(), 2u);
    EXPECT_EQ(page->IsOpen(), 0);
    EXPECT_EQ(applied.size(), 1u);
    EXPECT_EQ(GetShownMenuScreen(), OptionsScreen::Menu);
    EXPECT_EQ(textureReloads, 0);

    // In a game the page closes (its settings applied) before the change, and the menu opens after it.
    applied.clear();
    const CRefCountedPtr<CVideoOptionsPage> inGame = Open(true);
    ASSERT_NE(inGame.Get(), nullptr);
    Choose(inGame.Get(), Resolution, 3);
    UiHooks hooks = GetUiHooks();
    hooks.changeDisplayMode = [](int32_t, int32_t, int32_t, int32_t, int32_t)
    {
        EXPECT_EQ(Current()->applied.size(), 1u);
        EXPECT_EQ(Top<CVideoOptionsPage>(), nullptr);
        return 1;
    };
    SetUiHooks(hooks);
    Press(inGame.Get(), OptionsControl::Ok);
    EXPECT_EQ(inGame->IsOpen(), 0);
    EXPECT_NE(Top<CSettingsMenu>(), nullptr);
}

TEST_F(VideoOptions, TheAntialiasingOfferedIsTheDevicesSampleCounts)
{
    GraphDevice().multisampleTypes = {0, 2, 4};
    QualitySettings quality = GetQualitySettings();
    quality.antialiasing = 2;
    StoreQualitySettings(quality);
    const CRefCountedPtr<CVideoOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    EXPECT_EQ(ComboLines(page.Get(), Antialiasing),
              (std::vector<std::string>{"translateOptionsAntialiasingNone", "translateOptionsAntialiasing2x",
                                        "translateOptionsAntialiasing4x"}));
    EXPECT_EQ(Selection(page.Get(), Antialiasing), 1);
    // Another sample count is a change of the device, in the same mode.
    Choose(page.Get(), Antialiasing, 2);
    Press(page.Get(), OptionsControl::Ok);
    ASSERT_EQ(modeChanges.size(), 1u);
    EXPECT_EQ(modeChanges[0].refresh, 85);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].quality[0], 4);
}

} // namespace videooptionstest
