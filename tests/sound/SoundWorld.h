/*
 * Gives the sound tests an offline device, short test waves and objects at chosen places, and puts
 * the shared sound state back after each test. SetUp writes the waves and sets the start values,
 * but the device runs only after a test calls Start, which fills m_options before the output is
 * built from them. Objects and waves handed out by the fixture are released in TearDown. Packs and
 * sound sets that a test fetches itself must be released by that test, because TearDown expects
 * both caches to be empty.
 */
#pragma once

// A small world for the sound player's tests: game objects standing at places (explosions among them), the sound
// device started on the offline output, and wave packs written into the test folder.
#include "graphics/frame/FrameState.h"
#include "objects/CGeneric.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/OfflineAudioOutput.h"
#include "platform/audio/SoundBuffer.h"
#include "sound/CWave.h"
#include "sound/CWavePack.h"
#include "sound/DXSound.h"
#include "sound/Sound.h"
#include "sound/SoundSettings.h"
#include "sound/WAVESound.h"
#include "sound/WavePackFormat.h"
#include "tests/sound/SoundFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace soundtest
{

inline constexpr int32_t Cell = 256;
inline constexpr uint32_t ExplosionClass = 0x20411;

// A game object at a place, alive until killed; its class id is given.
class SoundObject : public CGeneric
{
public:
    SoundObject(int32_t x, int32_t y, uint32_t classId) : m_class(classId)
    {
        // Coordinates are cut to 16 bits, so a place has to stay within 127 cells of the origin:
        // 127 x 256 = 32512 fits, 128 x 256 = 32768 does not.
        m_ptLoc = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        m_flags |= FlagActive;
    }
    uint32_t GetClassId() const override { return m_class; }
    void MoveTo(int32_t x, int32_t y) { m_ptLoc = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), 0); }
    // Clears the flag and frees nothing: the object stays in memory until TearDown, so a sound's
    // source pointer can still be compared with it.
    void Kill() { m_flags &= ~FlagActive; }

private:
    uint32_t m_class;
};

class SoundWorldTest : public SoundFilesTest
{
protected:
    static constexpr double WaveSeconds = 1.0;

    void SetUp() override
    {
        SoundFilesTest::SetUp();
        // 30 is the distance in cells at which the flat sounds fall silent in the tests, and 900
        // is its square. TearDown sets 25 and 625 instead.
        SoundSetStartParameters(13, 15, 30, 900);
        AddWave("Default\\Default.wav", MonoWave(Tone(200.0, 0.2)));
        AddWave("a.wav", MonoWave(Tone(440.0, WaveSeconds)));
        AddWave("b.wav", MonoWave(Tone(660.0, WaveSeconds)));
        AddWave("c.wav", MonoWave(Tone(880.0, WaveSeconds)));
        // A fixed seed gives each test the same run of random picks every time.
        SoundRandomSeed(7);
        // At 0 the first purge call of a test does its work at once; the call count in the
        // keep-alive test rests on that.
        WavePackPurgeCountdown() = 0;
        SoundListenerLevel = 0;
        ResetListener();
    }
    void TearDown() override
    {
        // The device goes first, so that no sound is still playing when the waves and objects it
        // uses are released.
        DXSoundShutdown();
        for (CWave* wave : m_waves)
            wave->Release();
        for (SoundObject* object : m_objects)
            object->Release();
        // The keep-alive table holds references of its own, so the pack cache can be empty only
        // after this.
        ReleaseKeptWavePacks();
        EXPECT_EQ(CachedWavePackCount(), 0);
        EXPECT_EQ(CachedWaveCount(), 0);
        // Loading a pack with a forced record turns this on for the whole process, so it would
        // carry over into later tests.
        WavePackForcedVariants() = false;
        SDXSoundState& state = DXSoundState();
        state.can3D = 0;
        state.stepCounter = 0;
        state.lastSweep = 0;
        state.paused = 0;
        state.resumeCountdown = 0;
        state.loopJitter = 0;
        ResetListener();
        SoundSettings() = SoundSettingsState();
        SoundSetStartParameters(13, 15, 25, 625);
        SoundFilesTest::TearDown();
    }
    static void ResetListener()
    {
        SDXSoundState& state = DXSoundState();
        state.listenerX = 0.0f;
        state.listenerY = 0.0f;
        state.listenerZ = 0.0f;
        state.listenerHeading = 0;
    }
    // Starts the device, positioned sounds or not, with that many hardware mixing buffers.
    void Start(bool with3D, int32_t hardwareBuffers = 32)
    {
        // The output factory copies m_options when it is called, so the options must be set before
        // the device is probed.
        m_options.caps.buffers3D = with3D;
        m_options.caps.maxHwMixingAllBuffers = hardwareBuffers;
        DXSoundProbe(nullptr, 2, 22050);
        ASSERT_EQ(DXSoundInit(nullptr, 2, 22050, 1), 1);
        ASSERT_EQ((DXSoundState().m_dwFlags & DXSoundFlags::Listener) != 0, with3D);
        // The update reads the loops' volume through the device, which the ambient loops would share.
        StopLoopedSounds();
    }
    SoundObject* Object(int32_t x, int32_t y, uint32_t classId = 0x11)
    {
        m_objects.push_back(new SoundObject(x, y, classId));
        return m_objects.back();
    }
    CWave* Wave(const char* name)
    {
        // Each call takes one reference, also for a name asked for before, and TearDown gives one
        // back per entry in the list.
        CWave* wave = WaveGet(name, 0, 0);
        EXPECT_NE(wave, nullptr) << name;
        m_waves.push_back(wave);
        return wave;
    }
    // Writes "sounds\NAME.wpk".
    void AddPack(const std::string& name, const SWavePackFile& pack)
    {
        AddFile("sounds\\" + name + ".wpk", WriteWavePack(pack));
    }
    void AddFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = name;
        // On disk the folders are split by slashes, while the name registered below keeps its
        // backslashes. Adding a name again replaces its bytes, which the reload test uses.
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        const std::filesystem::path file = m_dir.Path() / path;
        std::filesystem::create_directories(file.parent_path());
        testsupport::WriteFileBytes(file.string(), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        m_files.AddFile(m_dir.Path().string().c_str(), name.c_str());
    }
    static SWavePackRecord Record(const char* wave, uint32_t flags = 0, uint8_t priority = 100)
    {
        SWavePackRecord record;
        record.wave = wave;
        record.flags = flags;
        record.priority = priority;
        return record;
    }
    static SWavePackFile Pack(std::vector<SWavePackRecord> group0, std::vector<SWavePackRecord> group1 = {})
    {
        SWavePackFile pack;
        pack.group0 = static_cast<uint32_t>(group0.size());
        pack.group1 = static_cast<uint32_t>(group1.size());
        pack.records = std::move(group0);
        // Group 1 follows group 0 directly, and the two counts are all that marks the border. They
        // are taken before the move, which leaves group0 without its records.
        pack.records.insert(pack.records.end(), group1.begin(), group1.end());
        return pack;
    }
    // A new drawn frame: play cursors are asked again.
    static void NextFrame() { ++Frame().frameNumber; }

    platform::OfflineAudioOutput::Options m_options;
    // Borrowed: the factory passes ownership on with the unique_ptr, so this is valid only while
    // that output lives, and it is null until one is built.
    platform::OfflineAudioOutput* m_output = nullptr;
    platform::AudioOutputOverride m_override{[this]
                                             {
                                                 auto output =
                                                     std::make_unique<platform::OfflineAudioOutput>(m_options);
                                                 m_output = output.get();
                                                 return output;
                                             }};
    std::vector<SoundObject*> m_objects;
    std::vector<CWave*> m_waves;
};

} // namespace soundtest
