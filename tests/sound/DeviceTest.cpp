// The sound device layer on the offline output: start-up and its failures, the ambient loops, the volume table,
// pause and resume, the buffer cache and the capture of the mix.
#include "platform/audio/OfflineAudioOutput.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundDevice.h"
#include "platform/audio/SoundMixer.h"
#include "sound/CWave.h"
#include "sound/DXSound.h"
#include "sound/OggToWave.h"
#include "sound/Sound.h"
#include "sound/WAVESound.h"
#include "tests/sound/SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace soundtest;
using platform::OfflineAudioOutput;
namespace SoundStatus = platform::SoundStatus;

// Counts the outputs alive at this moment through a reference to the fixture's counter, up on
// construction and down on destruction. The tests can then see whether the device layer destroyed
// an output it was given. The counter must outlive the output.
class CountedOutput : public OfflineAudioOutput
{
public:
    CountedOutput(const Options& options, int32_t& live) : OfflineAudioOutput(options), m_live(live) { ++m_live; }
    ~CountedOutput() override { --m_live; }

private:
    int32_t& m_live;
};

// Each output the device layer asks for comes from the factory in m_override, so a test sets
// m_options first, starts the layer, then drives the mix by hand through m_last->Render. The sound
// state is global, so SetUp and TearDown put its fields back by hand to keep one test from leaking
// into the next.
class DeviceTest : public SoundFilesTest
{
protected:
    void SetUp() override
    {
        SoundFilesTest::SetUp();
        // TearDown leaves the rate alone, so it is cleared here. The test with 48000 expects no
        // wave to be found while no rate has been accepted.
        DXSoundState().outputRate = 0;
        // As the program's start does: the limits and the audible radius.
        SoundSetStartParameters(13, 15, 30, 900);
        AddWave("Default\\Default.wav", MonoWave(Tone(200.0, 0.2)));
        AddWave("special\\rain.wav", MonoWave(Tone(300.0, 0.5)));
        AddWave("effect.wav", MonoWave(Tone(500.0, 0.5)));
        AddWave("Interface\\Click.wav", MonoWave(Tone(900.0, 0.5)));
        // The same name again under the 44 kHz folder. The start at 44100 looks there, and this is
        // the one wave it can fall back on for the ambient loops.
        AddWave("Default\\Default.wav", MonoWave(Tone(200.0, 0.2)), "Wave44KH");
    }
    void TearDown() override
    {
        // Shutdown comes before the checks because it is what destroys the output and empties both
        // caches.
        DXSoundShutdown();
        SDXSoundState& state = DXSoundState();
        EXPECT_EQ(m_live, 0);
        EXPECT_TRUE(state.cache.empty());
        EXPECT_EQ(CachedWaveCount(), 0);
        state.can3D = 0;
        state.stepCounter = 0;
        state.lastSweep = 0;
        state.paused = 0;
        state.resumeCountdown = 0;
        SoundListenerLevel = 0;
        // In this call and the one in SetUp the fourth value is the square of the third: 25 and
        // 625 here, 30 and 900 there. Change them as a pair.
        SoundSetStartParameters(13, 15, 25, 625);
        SoundFilesTest::TearDown();
    }
    // A sound of a wave in the normal list, playing.
    WAVESound* PlayNormal(const char* name)
    {
        CWave* wave = WaveGet(name, 0, 0);
        EXPECT_NE(wave, nullptr) << name;
        auto* sound = new WAVESound;
        EXPECT_EQ(sound->LoadCWave(wave, 0), 1);
        // Gives back the reference from WaveGet once the sound has loaded the wave. The sound
        // counts itself in the wave's m_nUsers.
        wave->Release();
        // The list holds a plain pointer and the sound's only reference goes with it, so callers
        // get a borrowed pointer. A test that releases the sound itself must take it off the list
        // first.
        DXSoundState().normalSounds.push_back(sound);
        sound->Play(0);
        return sound;
    }
    static bool IsPlaying(const WAVESound* sound)
    {
        return (sound->m_pBuffer->GetStatus() & SoundStatus::Playing) != 0;
    }

    // Read afresh each time the factory runs, so a change made after start-up has no effect on the
    // output already open.
    OfflineAudioOutput::Options m_options;
    // Only ever rises, while m_live also falls. After one restart they stand at 2 and 1.
    int32_t m_made = 0;
    int32_t m_live = 0;
    // Borrowed: the device layer owns the output, so this pointer dangles after a shutdown and is
    // good only while the device is up.
    CountedOutput* m_last = nullptr;
    // Declared last so that it is destroyed first, before the options and counters its factory
    // reaches through the captured this.
    platform::AudioOutputOverride m_override{[this]
                                             {
                                                 ++m_made;
                                                 auto output = std::make_unique<CountedOutput>(m_options, m_live);
                                                 m_last = output.get();
                                                 return output;
                                             }};
};

TEST_F(DeviceTest, AnyRateButTheTwoRunsSilentWithoutTouchingTheDevice)
{
    EXPECT_EQ(DXSoundProbe(nullptr, 2, 48000), 0);
    EXPECT_EQ(DXSoundInit(nullptr, 2, 48000, 1), 0);
    EXPECT_EQ(DXSoundState().m_dwFlags, 0u);
    // Pausing, resuming and stepping have to work with no device open, since the game goes on
    // running without sound.
    DXSoundPause(1);
    DXSoundStep();
    DXSoundPause(0);
    DXSoundStep();
    EXPECT_EQ(m_made, 0);
    EXPECT_EQ(WaveGet("effect.wav", 1, 0), nullptr) << "no rate folder";
}

TEST_F(DeviceTest, StartUpNeedsStereoSixteenBitsAndARealDriver)
{
    namespace Caps = platform::SoundCapsFlags;
    struct Case
    {
        const char* what;
        uint32_t flags;
        int32_t devices;
        int32_t started;
    };
    const Case cases[] = {
        {"a full device", Caps::PrimaryStereo | Caps::Primary16Bit, 1, 1},
        {"an emulated driver", Caps::PrimaryStereo | Caps::Primary16Bit | Caps::EmulatedDriver, 1, 0},
        {"no stereo", Caps::PrimaryMono | Caps::Primary16Bit, 1, 0},
        {"no 16 bits", Caps::PrimaryStereo | Caps::Primary8Bit, 1, 0},
        {"no device", Caps::PrimaryStereo | Caps::Primary16Bit, 0, 0},
        {"the first of twelve", Caps::PrimaryStereo | Caps::Primary16Bit, 12, 1},
    };
    for (const Case& c : cases)
    {
        m_options.caps.flags = c.flags;
        m_options.devices = c.devices;
        EXPECT_EQ(DXSoundInit(nullptr, 2, 22050, 1), c.started) << c.what;
        EXPECT_EQ(DXSoundState().m_dwFlags != 0, c.started == 1) << c.what;
        EXPECT_EQ(DXSoundState().device != nullptr, c.started == 1) << c.what;
        // Matters for the case of twelve devices: the list of found devices stops at ten entries.
        EXPECT_LE(DXSoundState().devices.size(), 10u);
        // Needed inside the loop: DXSoundInit on a device that is already up returns 1 without
        // making an output, so the next failing case would seem to start.
        DXSoundShutdown();
        EXPECT_EQ(m_live, 0) << c.what;
    }
}

TEST_F(DeviceTest, WithThreeDTheAmbientLoopsAreHeadRelative)
{
    m_options.caps.maxHwMixingAllBuffers = 16;
    EXPECT_EQ(DXSoundProbe(nullptr, 2, 22050), 1);
    EXPECT_EQ(m_live, 0) << "the probe leaves no device open";
    ASSERT_EQ(DXSoundInit(nullptr, 2, 22050, 1), 1);
    SDXSoundState& state = DXSoundState();
    EXPECT_EQ(state.m_dwFlags, DXSoundFlags::Up | DXSoundFlags::Listener);
    EXPECT_EQ(state.maxHwMixingAllBuffers, 16);
    ASSERT_NE(state.rain, nullptr);
    ASSERT_NE(state.wind, nullptr) << "no wind file: the default wave";
    platform::SoundBuffer* rain = state.rain->m_p3DBuffer;
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(rain->Get3DMode(), platform::Sound3DMode::HeadRelative);
    EXPECT_EQ(rain->Get3DPosition().y, -2.0f);
    EXPECT_EQ(rain->Get3DPosition().z, 3.0f);
    EXPECT_EQ(rain->GetMinDistance(), 1024.0f);
    // The distances are multiples of 256: 1024 is 4 x 256 and 7680 is 30 x 256, the 30 matching
    // the radius passed in SetUp.
    EXPECT_EQ(rain->GetMaxDistance(), 7680.0f);
    EXPECT_EQ(state.wind->m_p3DBuffer->Get3DPosition().z, 3.0f);
    // The loops let go of their waves: only the buffers hold the samples.
    EXPECT_EQ(state.rain->m_pWave, nullptr);
    EXPECT_EQ(CachedWaveCount(), 0);
    state.rain->SetVolumeLevel(255);
    state.rain->Play(SoundPlayLooping);
    const std::vector<int16_t> pcm = m_last->Render(4410);
    EXPECT_GT(*std::max_element(pcm.begin(), pcm.end()), 1000);
    EXPECT_TRUE(state.musicThread.joinable());
}

TEST_F(DeviceTest, WithoutThreeDTheLoopsArePlainBuffers)
{
    m_options.caps.buffers3D = false;
    // The probe gives 0 here although start-up succeeds on the next line, so a zero from it does
    // not mean that there is no sound.
    EXPECT_EQ(DXSoundProbe(nullptr, 2, 22050), 0);
    ASSERT_EQ(DXSoundInit(nullptr, 2, 22050, 1), 1);
    SDXSoundState& state = DXSoundState();
    EXPECT_EQ(state.m_dwFlags, DXSoundFlags::Up);
    ASSERT_NE(state.rain, nullptr);
    EXPECT_EQ(state.rain->m_p3DBuffer, nullptr);
    EXPECT_NE(state.rain->m_pBuffer->GetFlags() & platform::SoundBufferFlags::CtrlPan, 0u);
    EXPECT_EQ(DXSoundSetRolloffFactor(2.0f), 1) << "no listener: nothing to fail";
}

TEST_F(DeviceTest, At44100TheMixStaysAt22050AndTheStreamHoldsThreeSeconds)
{
    EXPECT_EQ(DXSoundProbe(nullptr, 2, 44100), 1);
    ASSERT_EQ(DXSoundInit(nullptr, 2, 44100, 1), 1);
    SDXSoundState& state = DXSoundState();
    EXPECT_EQ(state.outputRate, 44100);
    // Three seconds of 16-bit stereo at the requested rate: 44100 frames x 4 bytes x 3 = 529200.
    // The stream is sized by 44100 even though the mixer below runs at 22050.
    EXPECT_EQ(state.musicBufferBytes, 529200u);
    ASSERT_NE(state.musicStream, nullptr);
    EXPECT_EQ(state.musicStream->m_dwLength, 529200u);
    EXPECT_EQ(state.device->GetMixer()->GetOutputRate(), 22050u);
    EXPECT_NE(state.rain, nullptr) << "the 44 kHz folder's default wave";
}

TEST_F(DeviceTest, TheVolumeTableAndItsInverse)
{
    BuildSoundVolumeTables();
    // The points sit on both sides of each change in the curve. From 50 to 250 they fit ten units
    // a level, (50 - 250) x 10 = -2000 and (249 - 250) x 10 = -10; level 1 and 49 lie off that
    // line.
    const std::pair<int32_t, int32_t> levels[] = {{0, -8000}, {1, -4939}, {49, -2011}, {50, -2000},
                                                  {249, -10}, {250, 0},   {255, 0}};
    for (const auto& [level, volume] : levels)
        EXPECT_EQ(SoundVolumeTable[level], volume) << level;
    // The inverse is indexed by the volume with its sign dropped, so -8000 is looked up at 8000.
    EXPECT_EQ(SoundVolumeInverse[8000], 0);
    EXPECT_EQ(SoundVolumeInverse[4939], 1);
    EXPECT_EQ(SoundVolumeInverse[2000], 50);
    EXPECT_EQ(SoundVolumeInverse[10], 249);
    // Levels 250 and 255 both have volume 0, and the inverse answers with the highest of them.
    EXPECT_EQ(SoundVolumeInverse[0], 255);
    EXPECT_EQ(SoundVolumeInverse[4938], 0) << "no level has that volume";
}

TEST_F(DeviceTest, PauseAndResumeRestartOnTheSecondStepAndInterfaceSoundsPlayOn)
{
    ASSERT_EQ(DXSoundInit(nullptr, 2, 22050, 0), 1);
    WAVESound* effect = PlayNormal("effect.wav");
    // Spelled in another case than the name registered in SetUp, so both the lookup and the rule
    // that spares interface sounds from the pause must ignore case.
    WAVESound* click = PlayNormal("INTERFACE\\click.wav");
    // Moves the play position to a known place: 1000 frames of 16-bit mono are 2000 bytes, the
    // value expected in m_dwPos and again after the restart.
    m_last->Render(1000);
    DXSoundPause(1);
    EXPECT_EQ(DXSoundIsPaused(), 1);
    EXPECT_FALSE(IsPlaying(effect));
    EXPECT_EQ(effect->m_bPaused, 1);
    EXPECT_EQ(effect->m_dwPos, 2000u);
    EXPECT_TRUE(IsPlaying(click));
    DXSoundPause(0);
    DXSoundStep();
    EXPECT_FALSE(IsPlaying(effect)) << "no restart before the second step";
    DXSoundStep();
    EXPECT_TRUE(IsPlaying(effect));
    EXPECT_EQ(effect->m_bPaused, 0);
    uint32_t play = 0;
    effect->m_pBuffer->GetCurrentPosition(&play, nullptr);
    // Nothing is rendered between the restart and this check, so the position must be exactly the
    // one saved at the pause.
    EXPECT_EQ(play, 2000u);
    EXPECT_TRUE(IsPlaying(click));
}

TEST_F(DeviceTest, TheCacheSweepDropsOnlyOldEntries)
{
    ASSERT_EQ(DXSoundInit(nullptr, 2, 22050, 0), 1);
    SDXSoundState& state = DXSoundState();
    for (const uint32_t stamp : {480u, 490u})
    {
        auto* sound = new WAVESound;
        ASSERT_EQ(sound->CreateEmpty(22050, 1, 16, 1, 0, platform::SoundBufferFlags::CtrlVolume), 1);
        // Set before Release, because parking the buffer stamps it with the counter of that
        // moment.
        state.stepCounter = stamp;
        sound->Release();
    }
    // Two entries also show that CreateEmpty makes a new buffer: had the second call taken the
    // parked one, a single entry would remain.
    ASSERT_EQ(state.cache.size(), 2u);
    // The step raises the counter to 1000, 300 past the last sweep, and a sweep runs. The entry
    // stamped 480 is then 520 steps old and goes; the one stamped 490 is 510 old and stays.
    state.stepCounter = 999;
    state.lastSweep = 700;
    DXSoundStep();
    ASSERT_EQ(state.cache.size(), 1u);
    EXPECT_EQ(state.cache[0]->m_dwStamp, 490u);
    EXPECT_EQ(state.lastSweep, 1000u);
}

TEST_F(DeviceTest, ParkedBuffersAreReusedByLengthStereoAndRate)
{
    ASSERT_EQ(DXSoundInit(nullptr, 2, 22050, 0), 1);
    SDXSoundState& state = DXSoundState();
    WAVESound* first = PlayNormal("effect.wav");
    platform::SoundBuffer* buffer = first->m_pBuffer;
    first->Stop();
    state.normalSounds.clear();
    first->Release();
    ASSERT_EQ(state.cache.size(), 1u);
    CWave* wave = WaveGet("effect.wav", 0, 0);
    auto* second = new WAVESound;
    ASSERT_EQ(second->LoadCWave(wave, 0), 1);
    EXPECT_EQ(second->m_pBuffer, buffer);
    EXPECT_TRUE(state.cache.empty());
    // m_nUsers counts the sounds using the wave, not the references to it: it drops to 0 below
    // while the test still holds its own reference, which keeps the wave readable.
    EXPECT_EQ(wave->m_nUsers, 1);
    second->Release();
    EXPECT_EQ(wave->m_nUsers, 0);
    wave->Release();
    // A full cache releases the buffer instead.
    for (int32_t i = 0; i < SDXSoundState::CacheLimit + 1; ++i)
    {
        auto* sound = new WAVESound;
        ASSERT_EQ(sound->CreateEmpty(11025, 1, 16, 1, 0, platform::SoundBufferFlags::CtrlVolume), 1);
        sound->Release();
    }
    EXPECT_EQ(state.cache.size(), static_cast<size_t>(SDXSoundState::CacheLimit));
    EXPECT_EQ(DXSoundFlushCache(), 1);
    EXPECT_TRUE(state.cache.empty());
}

TEST_F(DeviceTest, StartingWhileUpShutsTheOldDeviceDownFirst)
{
    ASSERT_EQ(DXSoundStart(22050, 1), 1);
    // Left playing on purpose, so that the restart has a live sound to end and a buffer to flush.
    WAVESound* effect = PlayNormal("effect.wav");
    (void)effect;
    ASSERT_EQ(DXSoundStart(22050, 1), 1);
    EXPECT_EQ(m_made, 2);
    EXPECT_EQ(m_live, 1);
    SDXSoundState& state = DXSoundState();
    EXPECT_TRUE(state.normalSounds.empty());
    EXPECT_TRUE(state.cache.empty()) << "flushed with the old device";
    EXPECT_TRUE(state.musicThread.joinable());
    // Unlike DXSoundStart, DXSoundInit leaves a running device as it is and reports success, so
    // m_made stays at 2.
    EXPECT_EQ(DXSoundInit(nullptr, 2, 22050, 1), 1) << "already up";
    EXPECT_EQ(m_made, 2);
}

TEST_F(DeviceTest, TheCaptureWritesWhatTheMixerPlayed)
{
    ASSERT_EQ(DXSoundInit(nullptr, 2, 22050, 0), 1);
    PlayNormal("effect.wav")->SetVolumeLevel(200);
    EXPECT_EQ(DXSoundCapture("../outside.wav 1"), 0);
    EXPECT_EQ(DXSoundCapture("short.wav 0"), 0);
    ASSERT_EQ(DXSoundCapture("capture.wav 1"), 1);
    const std::vector<int16_t> first = m_last->Render(20000);
    DXSoundStep();
    const std::vector<int16_t> second = m_last->Render(5000);
    DXSoundStep();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadVirtualFile("capture.wav", bytes, 1u << 24));
    SWaveImage image;
    ASSERT_TRUE(ParseRiffWave(bytes.data(), bytes.size(), false, image));
    EXPECT_EQ(image.channels, 2);
    EXPECT_EQ(image.rate, 22050u);
    ASSERT_EQ(image.samples.size(), 22050u * 2);
    std::vector<int16_t> expected = first;
    // One second is 22050 frames: all 20000 of the first block and 2050 of the second, times 2 for
    // the interleaved channels. The other 2950 frames rendered must not reach the file.
    expected.insert(expected.end(), second.begin(), second.begin() + 2050 * 2);
    EXPECT_EQ(image.samples, expected);
}

} // namespace
