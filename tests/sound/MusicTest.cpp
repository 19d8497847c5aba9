// Streamed music on the offline output, with every wake-up of the music thread driven by the test: starts, fades,
// stops, loops, the disabled game tracks, the streaming buffer's rate, and a minute of output against the decoder.
#include "platform/audio/OfflineAudioOutput.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundMixer.h"
#include "sound/DXSound.h"
#include "sound/Music.h"
#include "sound/Sound.h"
#include "sound/SoundSettings.h"
#include "sound/WAVESound.h"
#include "sound/mpeg/WaveStream.h"
#include "tests/sound/SoundFiles.h"
#include "tests/sound/ToneTrack.h"
#include "tools/mpegenc/LayerTwoEncoder.h"
#include "tools/mpegenc/TuneSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace soundtest;
using platform::OfflineAudioOutput;

// The test tracks: 44.1 kHz tones at about a third of full scale.
constexpr int32_t MusicRate = 44100;
constexpr double MusicLevel = 12000.0;

class MusicTest : public SoundFilesTest
{
protected:
    void SetUp() override
    {
        SoundFilesTest::SetUp();
        MusicSetManualWakeUps(true);
        m_savedVolumes = SoundSettings();
        AddWave("Default\\Default.wav", MonoWave(Tone(200.0, 0.2)));
        AddWave("Default\\Default.wav", MonoWave(Tone(200.0, 0.2)), "Wave44KH");
        AddWave("Tone.tws", ToneTrack(1000.0, 3.0, MusicRate, MusicLevel), "Music");
        AddWave("Low.tws", ToneTrack(300.0, 1.0, MusicRate, MusicLevel), "Music");
        AddWave("Short.tws", ToneTrack(500.0, 0.2, MusicRate, MusicLevel), "Music");
    }
    void TearDown() override
    {
        DXSoundShutdown();
        MusicSetManualWakeUps(false);
        MusicEnable(1);
        SoundSettings() = m_savedVolumes;
        EXPECT_EQ(CachedWaveCount(), 0);
        SoundFilesTest::TearDown();
    }
    void Start(int32_t rate)
    {
        DXSoundState().outputRate = 0;
        ASSERT_EQ(DXSoundInit(nullptr, 2, rate, 0), 1);
    }
    // One wake-up after 5 ms of mixing.
    std::vector<int16_t> Tick()
    {
        std::vector<int16_t> pcm = m_output->Render(110);
        MusicWakeUp();
        return pcm;
    }
    void WakeUntil(const std::function<bool(const SMusicSnapshot&)>& done, int32_t limit, int32_t& count)
    {
        for (count = 0; count < limit && !done(MusicSnapshot()); ++count)
            Tick();
    }

    SoundSettingsState m_savedVolumes;
    OfflineAudioOutput* m_output = nullptr;
    platform::AudioOutputOverride m_override{[this]
                                             {
                                                 auto output = std::make_unique<OfflineAudioOutput>();
                                                 m_output = output.get();
                                                 return output;
                                             }};
};

TEST_F(MusicTest, ATrackStartsAtTheNextWakeUpAndANewOneFadesTheOldOut)
{
    Start(22050);
    SetSoundVolume(1, 200);
    EXPECT_EQ(MusicPlay("Music\\Tone.tws", 0, 0), 1);
    SMusicSnapshot s = MusicSnapshot();
    EXPECT_EQ(s.startRequest, 1);
    EXPECT_EQ(s.kind, MusicKindGame);
    EXPECT_EQ(s.targetVolume, GetSoundVolume(1));
    MusicWakeUp();
    s = MusicSnapshot();
    EXPECT_EQ(s.playing, 1);
    EXPECT_EQ(s.fade, 0) << "nothing played: no fade";
    EXPECT_EQ(s.currentVolume, GetSoundVolume(1));
    EXPECT_EQ(s.writeCursor, 8820 + 17640) << "the first refill writes the lead after the lag";
    EXPECT_EQ(DXSoundState().musicStream->m_pWave->m_nUsers, 1);

    // A new track while this one plays at 200: the old one fades by one level per wake-up.
    ASSERT_EQ(s.currentVolume, 200);
    MusicPlay("Music\\Low.tws", 0, 0);
    int32_t wakeUps = 0;
    WakeUntil([](const SMusicSnapshot& now) { return now.playing != 0 && now.fade == 0; }, 400, wakeUps);
    EXPECT_GE(wakeUps, 199);
    EXPECT_LE(wakeUps, 203);
    s = MusicSnapshot();
    EXPECT_STREQ(s.trackName.c_str(), "Music\\Low.tws");
    EXPECT_EQ(s.currentVolume, 200);

    // A track that ends while it fades for a new one does not take the new one's request with it.
    MusicPlay("Music\\Short.tws", 0, 0);
    WakeUntil([](const SMusicSnapshot& now) { return now.playing != 0 && now.fade == 0; }, 400, wakeUps);
    MusicPlay("Music\\Tone.tws", 0, 0);
    WakeUntil([](const SMusicSnapshot& now) { return now.playing != 0 && now.fade == 0; }, 400, wakeUps);
    EXPECT_LT(wakeUps, 100) << "the short track ended early in the fade";
    EXPECT_STREQ(MusicSnapshot().trackName.c_str(), "Music\\Tone.tws");
    EXPECT_EQ(MusicSnapshot().playing, 1);
}

TEST_F(MusicTest, StopWithoutReleaseStartsTheTrackAgainAndAMissingFileIsDropped)
{
    Start(22050);
    MusicPlay("Music\\Tone.tws", 0, 0);
    for (int32_t i = 0; i < 20; ++i)
        Tick();
    CWave* first = DXSoundState().musicStream->m_pWave;
    MusicStop();
    SMusicSnapshot s = MusicSnapshot();
    EXPECT_EQ(s.playing, 0);
    EXPECT_EQ(s.startRequest, 1);
    EXPECT_EQ(s.currentVolume, 0);
    Tick();
    s = MusicSnapshot();
    EXPECT_EQ(s.playing, 1) << "the same track from its beginning";
    EXPECT_STREQ(s.trackName.c_str(), "Music\\Tone.tws");
    EXPECT_NE(DXSoundState().musicStream->m_pWave, first);

    MusicSetLoop(1);
    MusicReleaseOnStop();
    MusicStop();
    EXPECT_EQ(DXSoundState().musicStream->m_pWave, nullptr) << "release on stop lets the stream go";
    MusicPlay("Music\\Nothing.tws", 0, 0);
    MusicSetLoop(1);
    Tick();
    s = MusicSnapshot();
    EXPECT_EQ(s.playing, 0);
    EXPECT_EQ(s.startRequest, 0);
    EXPECT_EQ(s.loop, 0);
    EXPECT_TRUE(s.trackName.IsEmpty());
    const std::vector<int16_t> pcm = Tick();
    EXPECT_EQ(pcm, std::vector<int16_t>(pcm.size(), 0)) << "the buffer plays zeros";
}

TEST_F(MusicTest, DisabledGameTracksAreDroppedWhileMovieMusicPlays)
{
    Start(22050);
    MusicPlay("Music\\Tone.tws", 0, 0);
    Tick();
    // What turning the music off in the settings does.
    SetMusicEnabled(0);
    MusicReleaseOnStop();
    MusicSetLoop(0);
    MusicFadeOut();
    int32_t wakeUps = 0;
    WakeUntil([](const SMusicSnapshot& now) { return now.playing == 0; }, 400, wakeUps);
    EXPECT_NEAR(wakeUps, 131, 3) << "a fade-out of 1/130 per wake-up";
    SMusicSnapshot s = MusicSnapshot();
    EXPECT_EQ(s.enabledNow, 0);
    MusicPlay("Music\\Low.tws", 0, 0);
    Tick();
    Tick();
    s = MusicSnapshot();
    EXPECT_EQ(s.playing, 0);
    EXPECT_TRUE(s.trackName.IsEmpty());

    // Movie music still plays, from a file read whole; a preloaded stream dropped unused is freed.
    MusicPlay("Music\\Short.tws", 1, 1);
    EXPECT_TRUE(MusicSnapshot().pendingStream);
    Tick();
    s = MusicSnapshot();
    EXPECT_EQ(s.playing, 1);
    EXPECT_EQ(s.kind, MusicKindMovie);
    EXPECT_FALSE(s.pendingStream);
    MusicPlay("Music\\Short.tws", 1, 1);
    MusicReleaseOnStop();
    MusicStop();
    EXPECT_FALSE(MusicSnapshot().pendingStream);
}

TEST_F(MusicTest, AStreamEndingMidRefillStopsAndLoopsWhenAsked)
{
    Start(22050);
    MusicSetLoop(0);
    MusicPlay("Music\\Short.tws", 0, 0);
    int32_t wakeUps = 0;
    Tick();
    WakeUntil([](const SMusicSnapshot& now) { return now.playing == 0; }, 400, wakeUps);
    SMusicSnapshot s = MusicSnapshot();
    EXPECT_EQ(s.playing, 0);
    EXPECT_EQ(s.startRequest, 0) << "the end of the stream clears the request";
    Tick();
    EXPECT_EQ(MusicSnapshot().playing, 0);

    MusicSetLoop(1);
    MusicPlay("Music\\Short.tws", 0, 0);
    Tick();
    WakeUntil([](const SMusicSnapshot& now) { return now.playing == 0; }, 400, wakeUps);
    Tick();
    EXPECT_EQ(MusicSnapshot().playing, 1) << "looped: started again";
}

TEST_F(MusicTest, At44100TheStreamPlaysAtItsOwnSpeed)
{
    Start(44100);
    SMusicSnapshot s = MusicSnapshot();
    EXPECT_EQ(DXSoundState().musicBufferBytes, 529200u);
    EXPECT_EQ(s.lead, 17640);
    EXPECT_EQ(s.lag, 8820);
    MusicPlay("Music\\Tone.tws", 0, 1);
    std::vector<int16_t> pcm;
    for (int32_t i = 0; i < 120; ++i)
    {
        const std::vector<int16_t> part = Tick();
        pcm.insert(pcm.end(), part.begin(), part.end());
    }
    uint32_t frequency = 0;
    DXSoundState().musicStream->m_pBuffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 22050u);
    // Rising zero crossings of the left channel over the last 0.25 s of the mix (at 22050 Hz).
    const uint32_t mixRate = 22050;
    const size_t frames = pcm.size() / 2;
    const size_t from = frames - mixRate / 4;
    int32_t crossings = 0;
    for (size_t i = from + 1; i < frames; ++i)
        crossings += (pcm[2 * (i - 1)] < 0 && pcm[2 * i] >= 0) ? 1 : 0;
    EXPECT_NEAR(crossings, 250, 3) << "1 kHz";
}

TEST_F(MusicTest, TheStreamedOutputIsTheDecodedTrackWithoutGaps)
{
    Start(22050);
    SetSoundVolume(3, 255);
    const std::vector<uint8_t> file = ToneTrack(1000.0, 3.0, MusicRate, MusicLevel);
    std::vector<int16_t> decoded;
    int32_t pairRate = 0;
    ASSERT_TRUE(DecodeLayerTwoBytes(file.data(), file.size(), decoded, pairRate));
    MusicPlay("Music\\Tone.tws", 0, 1);
    std::vector<int16_t> pcm;
    for (int32_t i = 0; i < 500; ++i)
    {
        const std::vector<int16_t> part = Tick();
        pcm.insert(pcm.end(), part.begin(), part.end());
    }
    // The first wake-up came after one tick of silence and wrote 2205 pairs after the play cursor (the lag).
    const size_t start = 110 + 2205;
    ASSERT_GT(pcm.size() / 2, start + 40000);
    int32_t worst = 0;
    for (size_t n = 0; n < 40000; ++n)
    {
        for (size_t ch = 0; ch < 2; ++ch)
            worst = std::max(worst, std::abs(pcm[2 * (start + n) + ch] - decoded[2 * n + ch]));
    }
    EXPECT_LE(worst, 1) << "full volume: the mix plays the decoded samples as they are";
}

// A minute of a game track while the general and the track volume change every 1.5 s: each 5 ms of the mix is the
// decoded track, sample for sample, at the gain of the level the last refill set, with no gap and no repeat.
TEST_F(MusicTest, AMinuteOfStreamedOutputIsTheDecodedTrackAtEachRefillsVolume)
{
    Start(22050);
    std::vector<uint8_t> file;
    {
        const std::vector<int16_t> tune = mpegenc::SynthesiseTune(7, "battle", 60.0, 44100);
        std::string problem;
        ASSERT_TRUE(mpegenc::EncodeLayerTwo(tune.data(), tune.size() / 2, 44100, 2, mpegenc::SEncodeOptions(), file,
                                            problem))
            << problem;
    }
    AddWave("Minute.tws", file, "Music");
    std::vector<int16_t> decoded;
    int32_t pairRate = 0;
    ASSERT_TRUE(DecodeLayerTwoBytes(file.data(), file.size(), decoded, pairRate));
    ASSERT_EQ(pairRate, 22050);
    const size_t pairs = decoded.size() / 2;
    ASSERT_GE(pairs, 60u * 22050u);

    struct Volumes
    {
        int32_t general, track;
    };
    const Volumes schedule[] = {{255, 200}, {255, 255}, {128, 255}, {200, 90}, {0, 220}, {255, 31},
                                {90, 180},  {255, 1},   {255, 0},   {170, 170}, {255, 128}};
    SetSoundVolume(0, 255);
    SetSoundVolume(1, 200);
    MusicSetLoop(0);
    MusicPlay("Music\\Minute.tws", 0, 0);
    constexpr int32_t TickFrames = 110;
    constexpr int32_t TicksPerChange = 300;
    const int32_t ticks = static_cast<int32_t>((pairs + 2205) / TickFrames) + 2;
    std::vector<int16_t> mix;
    std::vector<int32_t> gains;
    mix.reserve(static_cast<size_t>(ticks) * TickFrames * 2);
    int32_t badLevels = 0;
    int32_t stopTick = -1;
    for (int32_t t = 0; t < ticks; ++t)
    {
        int32_t volume = 0;
        ASSERT_TRUE(DXSoundState().musicStream->m_pBuffer->GetVolume(&volume));
        // The level of the last refill: the track's volume with a jitter of 0 or 1, scaled by the general volume.
        if (t > 0 && stopTick < 0)
        {
            const int32_t general = GetSoundVolume(0);
            const int32_t current = MusicSnapshot().currentVolume;
            const int32_t low = std::clamp(general * current >> 8, 0, 255);
            const int32_t high = std::clamp(general * (current + 1) >> 8, 0, 255);
            badLevels += volume != SoundVolumeTable[low] && volume != SoundVolumeTable[high] ? 1 : 0;
        }
        if (t > 0 && t % TicksPerChange == 0)
        {
            const Volumes& v = schedule[(t / TicksPerChange) % std::size(schedule)];
            SetSoundVolume(0, v.general);
            SetSoundVolume(1, v.track);
        }
        gains.push_back(platform::SoundMixer::ToQ16(platform::SoundMixer::VolumeFactor(volume)));
        const std::vector<int16_t> part = Tick();
        ASSERT_EQ(part.size(), static_cast<size_t>(TickFrames) * 2);
        mix.insert(mix.end(), part.begin(), part.end());
        if (t > 0 && stopTick < 0 && MusicSnapshot().playing == 0)
            stopTick = t;
    }
    EXPECT_EQ(badLevels, 0) << "wake-ups whose level is not the volumes' own";
    ASSERT_GT(stopTick, 0) << "the track ended";

    // The first wake-up came after one tick of silence and wrote the track 2205 pairs (the lag) after the cursor.
    // The refill that meets the end stops the music with up to lead + lag bytes of the track not yet played; all
    // that played before is the track.
    const size_t start = TickFrames + 2205;
    const size_t played = static_cast<size_t>(stopTick + 1) * TickFrames - start;
    ASSERT_LE(played, pairs);
    EXPECT_GE(played + (17640 + 8820) / 4 + TickFrames, pairs) << "the whole track up to the last refill played";
    size_t mismatches = 0;
    size_t firstMismatch = 0;
    std::vector<int32_t> gainsHeard;
    for (size_t n = 0; n < played; ++n)
    {
        const size_t frame = start + n;
        const int32_t gain = gains[frame / TickFrames];
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const int32_t expected = std::clamp((decoded[2 * n + ch] * gain) >> 16, -32768, 32767);
            if (mix[2 * frame + ch] != expected && mismatches++ == 0)
                firstMismatch = n;
        }
        if (std::find(gainsHeard.begin(), gainsHeard.end(), gain) == gainsHeard.end())
            gainsHeard.push_back(gain);
    }
    EXPECT_EQ(mismatches, 0u) << "first at pair " << firstMismatch;
    EXPECT_GE(gainsHeard.size(), 10u) << "the volumes changed";
    // After the stop the buffer plays zeros.
    for (size_t i = 2 * (start + played); i < mix.size(); ++i)
        ASSERT_EQ(mix[i], 0) << "sample " << i;
}

TEST_F(MusicTest, CallsFromTwoThreadsWhileTheThreadRuns)
{
    MusicSetManualWakeUps(false);
    Start(22050);
    std::thread other(
        []
        {
            for (int32_t i = 0; i < 50; ++i)
            {
                MusicPlay("Music\\Low.tws", 0, 0);
                MusicSetLoop(i % 2);
                MusicIsPlaying();
            }
        });
    for (int32_t i = 0; i < 50; ++i)
    {
        MusicPlay("Music\\Tone.tws", 0, i % 2);
        MusicFadeOut();
        MusicStop();
    }
    other.join();
    MusicReleaseOnStop();
    MusicStop();
}

} // namespace
