// One-shot sounds over a small world of objects on the offline device: admission, duplicates, voice taking, start
// offsets, volume and pan, 3D placement, the per-step update and the saved rows.
#include "sound/SoundPlay.h"

#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "tests/sound/SoundWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

using namespace soundtest;

class SoundPlayTest : public SoundWorldTest
{
protected:
    SoundPlayParams Request(CGeneric* source, CWave* wave, const void* variant = nullptr, uint8_t priority = 100)
    {
        SoundPlayParams request;
        request.source = source;
        request.wave = wave;
        request.variant = variant;
        // The shift binds before the or, so the low byte holds the priority and the next byte 255:
        // priority 100 gives 0xFF64.
        request.priority = priority | 255u << 8;
        request.volume = 200;
        request.leftVolume = 200;
        request.rightVolume = 200;
        return request;
    }
    static size_t Normal() { return DXSoundState().normalSounds.size(); }
    // Fills a list with playing sounds of priority 255 (no voice is taken from them).
    void Fill(std::vector<WAVESound*>& list, int32_t count)
    {
        CWave* wave = Wave("c.wav");
        for (int32_t i = 0; i < count; ++i)
        {
            auto* sound = new WAVESound;
            ASSERT_EQ(sound->LoadCWave(wave, 0), 1);
            sound->Play(0);
            list.push_back(sound);
        }
    }
};

TEST_F(SoundPlayTest, AdmissionByPriorityAndTheSoftwareVoiceLimit)
{
    struct Case
    {
        int32_t normal;
        int32_t looped;
        bool hardware;
        uint8_t priority;
        bool admitted;
    };
    // Without hardware, 10 + 6 = 16 sounds still let priority 100 in and 11 + 6 = 17 do not.
    // Priority 255 or hardware mixing lifts that limit, but 65 normal sounds refuse the request
    // even with hardware.
    const Case cases[] = {
        {64, 0, false, 255, true}, {10, 6, false, 100, true}, {11, 6, false, 100, false},
        {11, 6, false, 255, true}, {11, 6, true, 100, true},  {65, 0, true, 100, false},
    };
    for (const Case& c : cases)
    {
        Start(false);
        SDXSoundState& state = DXSoundState();
        if (c.hardware)
            DXSoundUseHardware();
        Fill(state.normalSounds, c.normal);
        Fill(state.loopedSounds, c.looped);
        // Voice taking would make room: the fill's sounds all have priority 255.
        ASSERT_EQ(SoundPlay(Request(nullptr, Wave("a.wav"), nullptr, c.priority)), 1);
        // SoundPlay returns 1 for a refused sound too, so the length of the list has to show
        // whether it was admitted.
        EXPECT_EQ(Normal(), static_cast<size_t>(c.normal + (c.admitted ? 1 : 0)))
            << c.normal << "+" << c.looped << " priority " << int(c.priority);
        // The next case starts its own device and counts from empty lists, so this device and its
        // fill have to go first.
        DXSoundShutdown();
    }
}

TEST_F(SoundPlayTest, VoiceTakingStopsTheQuietestOfTheLowestPriority)
{
    Start(true);
    CWave* wave = Wave("a.wav");
    for (int32_t i = 0; i < 13; ++i)
    {
        SoundPlayParams request = Request(nullptr, wave, nullptr, 100);
        // Volumes run from 100 to 112, which would make the first sound the quietest. All thirteen
        // share a wave and a step and still play, because a null source and a null variant do not
        // count as a repeat.
        request.volume = 100 + i;
        ASSERT_EQ(SoundPlay(request), 1);
    }
    SDXSoundState& state = DXSoundState();
    ASSERT_EQ(Normal(), 13u);
    // The quietest is not the first one.
    state.normalSounds[5]->SetVolumeLevel(10);
    WAVESound* quietest = state.normalSounds[5];
    // The extra reference keeps the sound alive after it has left the list, so that its buffer can
    // still be asked for its status below.
    quietest->AddRef();
    ASSERT_EQ(SoundPlay(Request(nullptr, wave, nullptr, 100)), 1);
    EXPECT_EQ(Normal(), 14u) << "equal priority takes no voice";
    // One priority step higher is enough to take a voice: one sound goes and one comes, so the
    // count stays at 14.
    ASSERT_EQ(SoundPlay(Request(nullptr, wave, nullptr, 101)), 1);
    EXPECT_EQ(Normal(), 14u);
    EXPECT_EQ(std::count(state.normalSounds.begin(), state.normalSounds.end(), quietest), 0);
    EXPECT_EQ(quietest->m_pBuffer->GetStatus() & platform::SoundStatus::Playing, 0u);
    quietest->Release();
}

TEST_F(SoundPlayTest, SameVariantNearbyOrTooOftenIsDropped)
{
    Start(true);
    CWave* wave = Wave("a.wav");
    // A variant is told apart by its address, not its value: this one and the later "other" are
    // both 0 and still count as two variants.
    const int variant = 0;
    // Any step from 3 on would do. In steps 0 to 2 no sound counts as recent and the repeats below
    // would play.
    DXSoundState().stepCounter = 10;
    EXPECT_EQ(SoundPlay(Request(Object(0, 0), wave, &variant)), 1);
    EXPECT_EQ(SoundPlay(Request(Object(3 * Cell, 0), wave, &variant)), 1);
    EXPECT_EQ(Normal(), 1u) << "3 cells apart";
    EXPECT_EQ(SoundPlay(Request(m_objects[0], wave, &variant)), 1);
    EXPECT_EQ(Normal(), 1u) << "the same source";
    // Sources stand at 5, 10, 15 and 20 cells. With the sound at 0 that makes five of one variant,
    // and the one at 20 is dropped.
    for (int32_t i = 1; i <= 4; ++i)
        EXPECT_EQ(SoundPlay(Request(Object(5 * Cell * i, 0), wave, &variant)), 1);
    EXPECT_EQ(Normal(), 4u) << "5 cells apart four play, the fifth is one too many";
    const int other = 0;
    EXPECT_EQ(SoundPlay(Request(Object(0, 5 * Cell), wave, &other)), 1);
    EXPECT_EQ(Normal(), 5u) << "another variant";
    DXSoundState().stepCounter = 14;
    EXPECT_EQ(SoundPlay(Request(m_objects[0], wave, &variant)), 1);
    EXPECT_EQ(Normal(), 6u) << "four steps later none is recent";
}

TEST_F(SoundPlayTest, InTheFirstThreeStepsNoSoundIsRecent)
{
    Start(true);
    CWave* wave = Wave("a.wav");
    const int variant = 0;
    SoundObject* source = Object(0, 0);
    for (uint32_t step : {0u, 1u, 2u})
    {
        DXSoundState().stepCounter = step;
        EXPECT_EQ(SoundPlay(Request(source, wave, &variant)), 1);
        EXPECT_EQ(Normal(), step + 1) << step;
    }
    // Step 3 is the first at which the sounds of steps 0 to 2 count as recent, so the same request
    // is now dropped and the count stays at 3.
    DXSoundState().stepCounter = 3;
    EXPECT_EQ(SoundPlay(Request(source, wave, &variant)), 1);
    EXPECT_EQ(Normal(), 3u);
}

TEST_F(SoundPlayTest, ExplosionsRepeatNeitherOnTheirObjectNorNearbyWithTheSameWave)
{
    Start(true);
    DXSoundState().stepCounter = 10;
    const int variant = 0;
    const int other = 0;
    SoundObject* blast = Object(0, 0, ExplosionClass);
    EXPECT_EQ(SoundPlay(Request(blast, Wave("a.wav"), &variant)), 1);
    EXPECT_EQ(SoundPlay(Request(blast, Wave("a.wav"), &variant)), 1);
    EXPECT_EQ(Normal(), 1u) << "same step, object and variant";
    // The variant differs from the first blast's, so this one is dropped for its wave name and
    // nearness alone. The next request keeps the place, changes the wave and plays.
    EXPECT_EQ(SoundPlay(Request(Object(2 * Cell, 0, ExplosionClass), Wave("a.wav"), &other)), 1);
    EXPECT_EQ(Normal(), 1u) << "another explosion 2 cells away, same wave name";
    EXPECT_EQ(SoundPlay(Request(Object(2 * Cell, 0, ExplosionClass), Wave("b.wav"), &other)), 1);
    EXPECT_EQ(Normal(), 2u) << "another wave";
    EXPECT_EQ(SoundPlay(Request(Object(0, 5 * Cell, ExplosionClass), Wave("a.wav"), &other)), 1);
    EXPECT_EQ(Normal(), 3u) << "5 cells away";
}

TEST_F(SoundPlayTest, SpeechStartsAtItsOffsetAndOncePerLivingSource)
{
    Start(true);
    CWave* wave = Wave("a.wav");
    ASSERT_EQ(WaveDurationMs(wave), 1000u);
    SoundPlayParams request = Request(Object(0, 0), wave);
    request.kind = SoundKind::Speech;
    request.startOffsetMs = 1000;
    EXPECT_EQ(SoundPlay(request), 1);
    EXPECT_EQ(Normal(), 0u) << "an offset at the end plays nothing";
    request.startOffsetMs = 500;
    // Holding leaves the buffer positioned but stopped, so the cursor can be compared exactly with
    // the offset: 500 of 1000 ms is half the length.
    request.hold = 1;
    EXPECT_EQ(SoundPlay(request), 1);
    ASSERT_EQ(Normal(), 1u);
    WAVESound* sound = DXSoundState().normalSounds[0];
    uint32_t cursor = 0;
    sound->m_pBuffer->GetCurrentPosition(&cursor, nullptr);
    EXPECT_EQ(cursor, sound->m_dwLength / 2);
    EXPECT_EQ(sound->m_pBuffer->GetStatus() & platform::SoundStatus::Playing, 0u) << "held";
    // Source and wave are unchanged, so the line is dropped although the first one is held and not
    // yet playing.
    request.startOffsetMs = -1;
    EXPECT_EQ(SoundPlay(request), 1);
    EXPECT_EQ(Normal(), 1u) << "the same line of the same speaker";
}

TEST_F(SoundPlayTest, TwoDimensionalSoundsFallOffWithDistanceAndPanByTheVolumes)
{
    Start(false);
    CWave* wave = Wave("a.wav");
    struct Case
    {
        int32_t x;
        int32_t y;
        int32_t level;
    };
    // 15 cells: 200 - 15 x 200 / 30 = 100, then 255 x 100 >> 8. Diagonals count the shorter side half.
    const Case cases[] = {{15 * Cell, 0, 99}, {0, -15 * Cell, 99},        {30 * Cell, 0, 0},
                          {40 * Cell, 0, 0},  {10 * Cell, 10 * Cell, 99}, {0, 0, 199}};
    for (const Case& c : cases)
    {
        SoundPlayParams request = Request(Object(c.x, c.y), wave);
        request.leftVolume = 100;
        request.rightVolume = 150;
        ASSERT_EQ(SoundPlay(request), 1);
        WAVESound* sound = DXSoundState().normalSounds.back();
        // The level indexes the volume table. At the listener it is 255 x 200 >> 8 = 199; the
        // diagonal counts as 10 + 10 / 2 = 15 cells and gives 99; at 40 cells 200 - 266 would be
        // negative, and the level stays at 0.
        EXPECT_EQ(sound->m_lVolume, SoundVolumeTable[c.level]) << c.x << "," << c.y;
        int32_t pan = 0;
        sound->m_pBuffer->GetPan(&pan);
        // The pan is right minus left volume times 32, here 150 - 100 = 50. It is the same in each
        // case, so the source's place does not shift it.
        EXPECT_EQ(pan, 50 * 32);
        StopNormalSounds();
    }
}

TEST_F(SoundPlayTest, ThreeDSoundsArePlacedAroundTheListenerAndBehindCountsDouble)
{
    Start(true);
    CWave* wave = Wave("a.wav");
    struct Case
    {
        uint8_t heading;
        int32_t x;
        int32_t y;
        bool swap;
        float ex, ez;
    };
    // At heading 0 the listener looks along -y, which becomes +z. A source 4 cells ahead lands at
    // z 4, one 4 cells behind at z -8 because its distance doubles. Heading 64 is a quarter of the
    // byte's 256 steps: the listener then faces +x, and the source at -y is 4 to the left. Swapped
    // channels negate x.
    const Case cases[] = {
        {0, 0, 4 * Cell, false, 0.0f, -8.0f},   {0, 0, -4 * Cell, false, 0.0f, 4.0f},
        {0, 3 * Cell, 0, false, 3.0f, 0.0f},    {0, 3 * Cell, 0, true, -3.0f, 0.0f},
        {64, 0, -4 * Cell, false, -4.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        DXSoundState().listenerHeading = c.heading;
        SoundSettings().swapChannels = c.swap ? 1 : 0;
        ASSERT_EQ(SoundPlay(Request(Object(c.x, c.y), wave)), 1);
        WAVESound* sound = DXSoundState().normalSounds.back();
        ASSERT_NE(sound->m_p3DBuffer, nullptr);
        EXPECT_EQ(sound->m_p3DBuffer->Get3DPosition().z, 256000.0f) << "silent until the first update";
        // SoundPlay leaves the buffer parked far away; it is the update that moves it to its place
        // around the listener.
        UpdateNormalSounds();
        const platform::SoundVector p = sound->m_p3DBuffer->Get3DPosition();
        EXPECT_NEAR(p.x, c.ex, 1e-4) << int(c.heading) << " " << c.x << "," << c.y;
        EXPECT_NEAR(p.y, 0.0f, 1e-4);
        EXPECT_NEAR(p.z, c.ez, 1e-4) << int(c.heading) << " " << c.x << "," << c.y;
        StopNormalSounds();
    }
}

TEST_F(SoundPlayTest, TheUpdateDropsFinishedSoundsAndThoseWhoseSourceDied)
{
    Start(true);
    CWave* wave = Wave("a.wav");
    SoundObject* bound = Object(Cell, 0);
    SoundObject* free = Object(2 * Cell, 0);
    SoundPlayParams request = Request(bound, wave);
    request.flags = SoundFlagStopWithSource;
    ASSERT_EQ(SoundPlay(request), 1);
    ASSERT_EQ(SoundPlay(Request(free, wave)), 1);
    ASSERT_EQ(SoundPlay(Request(nullptr, Wave("b.wav"))), 1);
    std::vector<int32_t> removed;
    SDXSoundState& state = DXSoundState();
    // The hook lambda captures nothing, so it reaches the local vector through this static
    // pointer.
    static std::vector<int32_t>* s_removed = nullptr;
    s_removed = &removed;
    state.removeHook = [](int32_t index)
    {
        s_removed->push_back(index);
    };
    // Both sources die, but only the first sound carries the stop flag. It leaves from index 0,
    // which the hook reports, and the sound of the other dead source moves up into that index.
    bound->Kill();
    free->Kill();
    UpdateNormalSounds();
    ASSERT_EQ(Normal(), 2u);
    EXPECT_EQ(state.normalSounds[0]->m_pSource, free) << "plays on at its last place";
    EXPECT_EQ(removed, std::vector<int32_t>{0});
    SoundListenerLevel = 1;
    UpdateNormalSounds();
    EXPECT_EQ(Normal(), 0u) << "the listener went to the tunnels";
    // The hook writes into a vector local to this test, so it must be cleared before the test
    // ends.
    state.removeHook = nullptr;
    // Left at 1, the level alone would make the next update drop the sound, and the last check
    // would say nothing about reaching the end.
    SoundListenerLevel = 0;
    ASSERT_EQ(SoundPlay(Request(nullptr, wave)), 1);
    // 22050 is one second at the device's rate, the length of the wave; the 4096 on top carry the
    // cursor past its end.
    m_output->Render(22050 + 4096);
    UpdateNormalSounds();
    EXPECT_EQ(Normal(), 0u) << "played to its end";
}

TEST_F(SoundPlayTest, TheSavedRowsCountEachListAndNameSourceAndOwner)
{
    Start(true);
    ASSERT_EQ(SoundPlay(Request(nullptr, Wave("a.wav"))), 1);
    ASSERT_EQ(SoundPlay(Request(nullptr, Wave("b.wav"))), 1);
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    {
        // The stream hands its bytes over through the two addresses. They are read after Close and
        // after the archive is gone, and the test frees the buffer itself.
        CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::ModeWrite));
        SaveSoundState(archive);
        EXPECT_EQ(archive.Close(), 1);
    }
    // Two sounds without source or owner (four null references), then no loop.
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + size), expected);
    delete[] buffer;
}

} // namespace
