// The sound page: the general and music volumes that follow their sliders at once and come back with Back, Reset,
// the soundtrack switched off by OK, and a combo box without a choice leaving its setting alone.
#include "core/CRefCountedPtr.h"
#include "tests/app/OptionsPagesFixture.h"
#include "ui/dialogs/options/CSoundOptionsPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace soundoptionstest
{

using optionspages::OptionsPagesFixture;
using namespace SoundOptionsControl;

class SoundOptions : public OptionsPagesFixture
{
public:
    SoundOptions()
    {
        // Volumes of a player who changed them all, with the music on the second soundtrack.
        const int32_t kinds[] = {0, 1, 4, 5, 8, 9};
        const int32_t volumes[] = {240, 180, 150, 120, 90, 60};
        for (size_t k = 0; k < 6; ++k)
            SetSoundVolume(kinds[k], volumes[k]);
        SetMusicEnabled(1);
        SetMusicTrackType(2);
    }
    CRefCountedPtr<CSoundOptionsPage> Open()
    {
        CloseCurrentScreenWindow();
        ShowMenuScreen(OptionsScreen::Sound);
        sound.volumes.clear();
        return CRefCountedPtr<CSoundOptionsPage>(Top<CSoundOptionsPage>());
    }
};

TEST_F(SoundOptions, TheSlidersShowTheVolumesAndTheChoicesTheSoundtrack)
{
    const CRefCountedPtr<CSoundOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    const int32_t expected[] = {240, 180, 150, 120, 90, 60};
    for (size_t k = 0; k < 6; ++k)
        EXPECT_EQ(Position(page.Get(), Volumes[k]), expected[k]) << Volumes[k];
    EXPECT_EQ(Selection(page.Get(), SoundTrack), 2);
    EXPECT_EQ(Selection(page.Get(), SwapChannels), 0);
    // The other sliders change only with OK.
    Drag(page.Get(), Volumes[2], 10);
    EXPECT_TRUE(sound.volumes.empty());
    EXPECT_EQ(GetSoundVolume(4), 150);
    Press(page.Get(), OptionsControl::Ok);
    EXPECT_EQ(GetSoundVolume(4), 10);
}

TEST_F(SoundOptions, TheMusicSliderAtZeroSilencesTheMusicAtOnceAndBackBringsItBack)
{
    const CRefCountedPtr<CSoundOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    Drag(page.Get(), Music, 0);
    ASSERT_FALSE(sound.volumes.empty());
    EXPECT_EQ(sound.volumes.back(), (std::pair<int32_t, int32_t>{1, 0}));
    EXPECT_EQ(GetSoundVolume(1), 0);
    Drag(page.Get(), General, 30);
    EXPECT_EQ(sound.volumes.back(), (std::pair<int32_t, int32_t>{0, 30}));
    Press(page.Get(), OptionsControl::Back);
    EXPECT_EQ(GetSoundVolume(0), 240);
    EXPECT_EQ(GetSoundVolume(1), 180);
    EXPECT_TRUE(applied.empty());
}

TEST_F(SoundOptions, ResetThenBackLeavesEverySoundSetting)
{
    const SoundSettingsState before = SoundSettings();
    const CRefCountedPtr<CSoundOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    Press(page.Get(), OptionsControl::Reset);
    // The defaults show, and the general and music volumes are live at once.
    EXPECT_EQ(Position(page.Get(), General), 255);
    EXPECT_EQ(Position(page.Get(), Volumes[5]), 100);
    EXPECT_EQ(Selection(page.Get(), SoundTrack), 1);
    EXPECT_EQ(GetSoundVolume(1), 200);
    Press(page.Get(), OptionsControl::Back);
    const SoundSettingsState& after = SoundSettings();
    for (int32_t kind = 0; kind < SoundSettingsState::KindCount; ++kind)
        EXPECT_EQ(after.volume[kind], before.volume[kind]) << kind;
    EXPECT_EQ(after.musicEnabled, before.musicEnabled);
    EXPECT_EQ(after.musicTrackType, before.musicTrackType);
    EXPECT_EQ(after.swapChannels, before.swapChannels);
}

TEST_F(SoundOptions, NoSoundtrackAndOkStopsTheMusicWhenThePageCloses)
{
    const CRefCountedPtr<CSoundOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    const int32_t fadeOuts = SoundSettings().musicFadeOuts;
    Choose(page.Get(), SoundTrack, 0);
    EXPECT_EQ(IsMusicEnabled(), 1);
    Press(page.Get(), OptionsControl::Ok);
    EXPECT_EQ(IsMusicEnabled(), 0);
    EXPECT_EQ(SoundSettings().musicFadeOuts, fadeOuts + 1);
}

TEST_F(SoundOptions, AComboBoxWithoutAChoiceLeavesItsSetting)
{
    // The soundtrack must stay a type the music manager has packs for: no choice keeps the one in force.
    const CRefCountedPtr<CSoundOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    Combo(page.Get(), SoundTrack)->GetList()->SetCurSel(-1);
    Combo(page.Get(), SwapChannels)->GetList()->SetCurSel(-1);
    ASSERT_EQ(Selection(page.Get(), SoundTrack), -1);
    Press(page.Get(), OptionsControl::Ok);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].musicTrackType, 2);
    EXPECT_EQ(applied[0].swapChannels, 0);
    EXPECT_EQ(GetMusicTrackType(), 2);
}

} // namespace soundoptionstest
