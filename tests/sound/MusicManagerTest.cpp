// The music manager's choices on the offline output, every wake-up of the music thread driven by the test: peace
// music by day and night, battle music after an attack, the in-game music switch, a script's track and a saved
// manager that goes on where it stood.
#include "app/state/GameFlowValues.h"
#include "core/CMemoryStream.h"
#include "platform/audio/OfflineAudioOutput.h"
#include "players/CMusicManager.h"
#include "sound/DXSound.h"
#include "sound/Music.h"
#include "sound/MusicDecisions.h"
#include "sound/SoundSettings.h"
#include "tests/sound/SoundFiles.h"
#include "tests/sound/ToneTrack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace soundtest;

// The test tracks: 32 kHz tones at a quarter of full scale.
constexpr int32_t ManagerTrackRate = 32000;
constexpr double ManagerTrackLevel = 8000.0;

// Fixture that fills a manager by hand and lets the test play both the game loop and the music
// thread. MusicManagerStep makes the choice and posts a request; MusicWakeUp then carries it out,
// so what is audible changes only after both. Sound settings and game globals are shared by the
// whole process, which is why TearDown puts them back.
class MusicManagerTest : public SoundFilesTest
{
protected:
    void SetUp() override
    {
        SoundFilesTest::SetUp();
        MusicSetManualWakeUps(true);
        m_saved = SoundSettings();
        AddWave("Default\\Default.wav", MonoWave(Tone(200.0, 0.2)));
        // Static, so the tone is encoded once and shared by the tests in this process; all five
        // list tracks have the same content and differ only in name.
        static const std::vector<uint8_t> tune = ToneTrack(400.0, 2.0, ManagerTrackRate, ManagerTrackLevel);
        for (const char* name : {"Day1", "Day2", "Night", "Battle1", "Battle2"})
            AddWave(std::string(name) + ".tws", tune, "Music");
        AddWave("Script.tws", ToneTrack(700.0, 0.2, ManagerTrackRate, ManagerTrackLevel), "Music");
        ASSERT_EQ(DXSoundInit(nullptr, 2, 22050, 0), 1);
        // 30 ticks make one second, the unit in which the battle test counts; 1000 is the tick its
        // notes are stamped with.
        g_nGameRate = 30;
        g_nGameTick = 1000;
        g_nDayLengthPercent = 0;
        // The middle of the day range, which runs from 64 to 202, so tests get day music unless
        // they change it.
        g_nDayPhase = 128;
        m_manager.m_nRace = 1;
        // -1 stands before the first track: a pick advances the index first, so the first pick
        // lands on 0.
        m_manager.m_nDayIndex = m_manager.m_nNightIndex = m_manager.m_nBattleIndex = -1;
        m_manager.m_nBattleTick = -1;
        for (const char* name : {"Music\\Day1.tws", "Music\\Day2.tws"})
            m_manager.m_aDayTracks.Add(CStr(name));
        m_manager.m_aNightTracks.Add(CStr("Music\\Night.tws"));
        for (const char* name : {"Music\\Battle1.tws", "Music\\Battle2.tws"})
            m_manager.m_aBattleTracks.Add(CStr(name));
    }
    void TearDown() override
    {
        DXSoundShutdown();
        MusicSetManualWakeUps(false);
        MusicEnable(1);
        SoundSettings() = m_saved;
        ResetGameFlowValues();
        SoundFilesTest::TearDown();
    }
    // A decision now (the 60-step countdown run out), and the music thread taking the request.
    void Decide()
    {
        m_manager.m_nCountdown = 0;
        MusicManagerStep(m_manager, 0);
        MusicWakeUp();
    }
    // The std::string is built before the temporary snapshot goes away, so the returned name does
    // not point into it.
    static std::string Playing() { return MusicSnapshot().trackName.c_str(); }

    SoundSettingsState m_saved;
    CMusicManager m_manager;
    platform::AudioOutputOverride m_override{[this]
                                             {
                                                 auto output = std::make_unique<platform::OfflineAudioOutput>();
                                                 m_output = output.get();
                                                 return output;
                                             }};
    // Borrowed pointer: the unique_ptr goes to the caller of the factory, so this is usable only
    // while that output lives.
    platform::OfflineAudioOutput* m_output = nullptr;
};

TEST_F(MusicManagerTest, ABattleNoteBringsBattleMusicUntilFiveSecondsAfterTheLastNote)
{
    Decide();
    EXPECT_EQ(m_manager.m_nPlaying, CMusicManager::PlayingDay);
    EXPECT_EQ(Playing(), "Music\\Day1.tws") << "the first pick of a fresh list is its first track";

    // Decide() is not used here because it would zero the countdown itself and hide whether
    // OnBattle does.
    m_manager.OnBattle();
    EXPECT_EQ(m_manager.m_nCountdown, 0) << "the next step decides";
    MusicManagerStep(m_manager, 0);
    MusicWakeUp();
    EXPECT_EQ(m_manager.m_nPlaying, CMusicManager::PlayingBattle);
    EXPECT_EQ(Playing(), "Music\\Battle1.tws");
    EXPECT_EQ(m_manager.m_nBattleRepeat, 1);

    // 149 ticks after the note, and 149 / 30 is 4 whole seconds. At 1150 the gap is 150 ticks,
    // exactly 5, and battle music ends.
    g_nGameTick = 1000 + 4 * 30 + 29;
    Decide();
    EXPECT_EQ(m_manager.m_nPlaying, CMusicManager::PlayingBattle) << "four whole seconds: still battle";
    g_nGameTick = 1000 + 5 * 30;
    Decide();
    EXPECT_EQ(m_manager.m_nPlaying, CMusicManager::PlayingDay);
    EXPECT_EQ(Playing(), "Music\\Day2.tws") << "the day list goes on round-robin";
    EXPECT_EQ(m_manager.m_nBattleRepeat, 0);

    // Between decisions the countdown runs.
    MusicManagerStep(m_manager, 0);
    EXPECT_EQ(m_manager.m_nCountdown, 59);
}

// Tries both sides of each boundary: 64 and 202 still count as day, 63 and 203 as night.
TEST_F(MusicManagerTest, TheDayFractionChoosesTheNightList)
{
    struct Case
    {
        int32_t fraction;
        int32_t list;
    };
    const Case cases[] = {{63, CMusicManager::PlayingNight},
                          {64, CMusicManager::PlayingDay},
                          {202, CMusicManager::PlayingDay},
                          {203, CMusicManager::PlayingNight}};
    for (const Case& c : cases)
    {
        g_nDayPhase = c.fraction;
        // Each case starts from silence with nothing marked as playing, so the list chosen for the
        // previous fraction cannot carry over into this decision.
        MusicStreamStop();
        MusicWakeUp();
        m_manager.m_nPlaying = CMusicManager::PlayingNothing;
        Decide();
        EXPECT_EQ(m_manager.m_nPlaying, c.list) << c.fraction;
    }
}

TEST_F(MusicManagerTest, TheMusicSwitchFadesAndTheNextStepStartsAgain)
{
    Decide();
    ASSERT_EQ(MusicIsPlaying(), 1);
    SoundSettings().musicEnabled = 0;
    // The countdown was restarted by Decide() and is not zeroed here, so this shows that the
    // switch is noticed between decisions as well.
    MusicManagerStep(m_manager, 0);
    MusicWakeUp();
    EXPECT_EQ(MusicIsFading(), 1);
    // The limit of 400 rounds, about two seconds of mixing at 110 frames each, turns music that
    // never stops into a failed check instead of an endless loop.
    for (int32_t i = 0; i < 400 && MusicIsPlaying() != 0; ++i)
    {
        m_output->Render(110);
        MusicWakeUp();
    }
    EXPECT_EQ(MusicIsPlaying(), 0) << "faded out";

    // On again: what the switch does to the manager, then the next step starts music at once.
    SoundSettings().musicEnabled = 1;
    MusicEnable(1);
    m_manager.m_nCountdown = 0;
    m_manager.m_nPlaying = CMusicManager::PlayingNothing;
    MusicManagerStep(m_manager, 0);
    MusicWakeUp();
    EXPECT_EQ(MusicIsPlaying(), 1);
    EXPECT_EQ(m_manager.m_nPlaying, CMusicManager::PlayingDay);
}

TEST_F(MusicManagerTest, AScriptTrackPlaysOnceAndTheListsResume)
{
    Decide();
    MusicManagerPlayCustomTrack(m_manager, "Music\\Script.tws");
    MusicWakeUp();
    EXPECT_EQ(m_manager.m_nPlaying, CMusicManager::PlayingCustom);
    EXPECT_EQ(Playing(), "Music\\Script.tws");
    for (int32_t i = 0; i < 400 && MusicIsPlaying() != 0; ++i)
    {
        m_output->Render(110);
        MusicWakeUp();
    }
    ASSERT_EQ(MusicIsPlaying(), 0) << "the short track ended";
    // The decision after the script's track clears its name and takes the day list's next entry:
    // the index stayed at 0 during the script's track and now moves to 1.
    Decide();
    EXPECT_TRUE(m_manager.m_strCustomTrack.IsEmpty());
    EXPECT_EQ(m_manager.m_nPlaying, CMusicManager::PlayingDay);
    EXPECT_EQ(Playing(), "Music\\Day2.tws");

    // With the music switched off a script's track is not played.
    SoundSettings().musicEnabled = 0;
    MusicManagerPlayCustomTrack(m_manager, "Music\\Script.tws");
    // The name was already empty, so this shows the refused track was not kept for later either.
    EXPECT_TRUE(m_manager.m_strCustomTrack.IsEmpty());
}

TEST_F(MusicManagerTest, ASavedManagerGoesOnWhereItsListsStood)
{
    Decide();
    m_manager.OnBattle();
    // No wake-up follows, because the fields checked below are the manager's own and do not depend
    // on the music thread having started the track.
    MusicManagerStep(m_manager, 0);
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The stream reports the block and its size through these pointers. It is closed before
        // they are read back, and the test frees the block with delete[] once loading is done.
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        ASSERT_EQ(m_manager.Save(stream), 1);
        stream.Close();
    }
    CMusicManager loaded;
    {
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        ASSERT_EQ(loaded.Load(stream), 1);
    }
    MusicManagerLoaded(loaded);
    delete[] block;
    EXPECT_EQ(loaded.m_nRace, 1);
    // One day pick and one battle pick were made, so those indices are 0, while the untouched
    // night list is still at -1.
    EXPECT_EQ(loaded.m_nDayIndex, 0);
    EXPECT_EQ(loaded.m_nNightIndex, -1);
    EXPECT_EQ(loaded.m_nBattleIndex, 0);
    EXPECT_EQ(loaded.m_nLastList, CMusicManager::PlayingBattle);
    EXPECT_EQ(loaded.m_nBattleTick, 1000);
    // Nothing playing and a countdown of 0 make the first step after loading decide at once.
    EXPECT_EQ(loaded.m_nPlaying, CMusicManager::PlayingNothing);
    EXPECT_EQ(loaded.m_nCountdown, 0);
    // The test supplies the track list itself; the position in it comes from the saved block, so
    // the next pick moves from 0 to 1.
    loaded.m_aBattleTracks = m_manager.m_aBattleTracks;
    MusicManagerPlayNext(loaded, CMusicManager::PlayingBattle);
    EXPECT_EQ(loaded.m_nBattleIndex, 1) << "the battle list goes on with its second track";
}

} // namespace
