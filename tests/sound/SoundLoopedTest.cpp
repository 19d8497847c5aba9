// Looped sounds over a small world of objects: range, variant and same-source rules, pair mode, double buffers,
// the fade without the owner's signal, the voice limit and the pan of loops without 3D.
#include "sound/SoundLooped.h"

#include "app/state/GameFlowValues.h"
#include "sound/SoundPlay.h"
#include "tests/sound/SoundWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace soundtest;

// Request fills in a loop whose owner is its own source, and tests then override single fields.
// Looped is the live list, so sizes and entries read through it follow each request and update.
class SoundLoopedTest : public SoundWorldTest
{
protected:
    SoundPlayLoopedParams Request(CGeneric* source, CWave* wave, const void* variant = nullptr, int32_t flags = 0,
                                  uint8_t priority = 100)
    {
        SoundPlayLoopedParams request;
        request.source = source;
        request.owner = source;
        request.wave = wave;
        request.variant = variant;
        request.flags = flags;
        // The shift binds tighter than the or: the low byte holds the priority and the next one
        // 255, so 100 becomes 0xFF64.
        request.priority = priority | 255u << 8;
        return request;
    }
    static std::vector<WAVESound*>& Looped() { return DXSoundState().loopedSounds; }
};

TEST_F(SoundLoopedTest, LoopsStartInsideTheAudibleRadiusOnly)
{
    Start(true);
    CWave* wave = Wave("a.wav");
    // The radius itself is outside: 30 cells is refused on either axis, while 29 cells is
    // accepted.
    EXPECT_EQ(SoundPlayLooped(Request(Object(30 * Cell, 0), wave)), 0);
    EXPECT_EQ(SoundPlayLooped(Request(Object(0, -30 * Cell), wave)), 0);
    EXPECT_TRUE(Looped().empty());
    SoundObject* near = Object(29 * Cell, 0);
    EXPECT_EQ(SoundPlayLooped(Request(near, wave)), 1);
    ASSERT_EQ(Looped().size(), 1u);
    EXPECT_EQ(SoundPlayLooped(Request(near, wave)), 1);
    EXPECT_EQ(Looped().size(), 1u) << "a repeat for the same source changes nothing";
    near->MoveTo(30 * Cell, 0);
    UpdateLoopedSounds();
    EXPECT_TRUE(Looped().empty()) << "left the radius";
}

TEST_F(SoundLoopedTest, AtMostFourLoopsOfOneVariant)
{
    Start(true);
    CWave* wave = Wave("a.wav");
    // A variant is told apart by its address, not its value: other also holds 0, yet it counts as
    // a different variant.
    const int variant = 0;
    // The fifth request still returns 1, so the result does not tell whether a loop was added; the
    // list does.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(SoundPlayLooped(Request(Object(i * Cell, 0), wave, &variant)), 1);
    EXPECT_EQ(Looped().size(), 4u);
    const int other = 0;
    EXPECT_EQ(SoundPlayLooped(Request(Object(0, Cell), wave, &other)), 1);
    EXPECT_EQ(Looped().size(), 5u);
}

TEST_F(SoundLoopedTest, PairModeMovesTheNearerLoopOrElseTheFartherOne)
{
    struct Case
    {
        int32_t cells;
        int32_t moved; // index of the loop that takes the new source, -1 none
    };
    // The loops lie at 10 and 20 cells. A fresh source at 5 or 10 is no farther than the nearer
    // loop and takes it; one at 15 or 20 is no farther than the other loop and takes that; 25
    // changes nothing, though the request still returns 1. Equal distances are enough for a move.
    const Case cases[] = {{5, 0}, {10, 0}, {15, 1}, {20, 1}, {25, -1}};
    for (const Case& c : cases)
    {
        Start(true);
        CWave* wave = Wave("a.wav");
        SoundObject* first = Object(10 * Cell, 0);
        SoundObject* second = Object(0, 20 * Cell);
        ASSERT_EQ(SoundPlayLooped(Request(first, wave, nullptr, LoopedFlags::PairMode)), 1);
        ASSERT_EQ(SoundPlayLooped(Request(second, wave, nullptr, LoopedFlags::PairMode)), 1);
        // The opposite side of the origin is used so that at 10 cells the source equals the first
        // one in distance without sharing its position.
        SoundObject* fresh = Object(-c.cells * Cell, 0);
        EXPECT_EQ(SoundPlayLooped(Request(fresh, wave, nullptr, LoopedFlags::PairMode)), 1);
        ASSERT_EQ(Looped().size(), 2u) << c.cells;
        EXPECT_EQ(Looped()[0]->m_pSource, c.moved == 0 ? fresh : first) << c.cells;
        EXPECT_EQ(Looped()[1]->m_pSource, c.moved == 1 ? fresh : second) << c.cells;
        if (c.moved >= 0)
        {
            EXPECT_EQ(Looped()[static_cast<size_t>(c.moved)]->m_pOwner, fresh);
        }
        DXSoundShutdown();
    }
}

TEST_F(SoundLoopedTest, DoubleSoundsRefillTheHalfThatIsNotPlaying)
{
    Start(true);
    CWave* a = Wave("a.wav");
    CWave* b = Wave("b.wav");
    SoundObject* source = Object(Cell, 0);
    ASSERT_EQ(SoundPlayLooped(Request(source, a, nullptr, LoopedFlags::Double)), 1);
    ASSERT_EQ(Looped().size(), 1u);
    WAVESound* sound = Looped()[0];
    const uint32_t half = a->m_nDataBytes;
    ASSERT_EQ(sound->m_dwLength, 2 * half);
    EXPECT_EQ(sound->m_nHalf, 1);
    // The second half now holds b: a sample of it reads back through the buffer's lock.
    const auto sampleAt = [&](uint32_t offset)
    {
        void* first = nullptr;
        uint32_t bytes = 0;
        void* second = nullptr;
        uint32_t secondBytes = 0;
        EXPECT_TRUE(sound->m_pBuffer->Lock(offset, 2, &first, &bytes, &second, &secondBytes, 0));
        const int16_t value = *static_cast<const int16_t*>(first);
        sound->m_pBuffer->Unlock(first, bytes, second, secondBytes);
        return value;
    };
    // This is a byte offset, so at two bytes a sample it is index 1000 of the wave's data. The
    // waves must differ there, or the reads could not show which of them a half holds.
    const uint32_t probe = 2000;
    const int16_t aSample = a->GetSamples(0)[probe / 2];
    const int16_t bSample = b->GetSamples(0)[probe / 2];
    ASSERT_NE(aSample, bSample);
    struct Step
    {
        uint32_t cursor;
        int32_t half;
        bool secondIsB;
        bool firstIsB;
    };
    // The rows run in order on one sound, so each starts from the halves the row before left. In
    // the first half, 2048 bytes before its end is too close for a refill and 2050 is enough; in
    // the second half, 1024 bytes past its start is too early and 1026 is enough.
    const Step steps[] = {
        {half - 2048, 1, false, false}, // inside the margin: no copy
        {half - 2050, 2, true, false},  // first half playing: the second is refilled
        {half + 1024, 2, true, false},  // inside the margin
        {half + 1026, 1, true, true},   // second half playing: the first is refilled
    };
    for (const Step& step : steps)
    {
        // Stopping first keeps the cursor exactly where it is set, which margins of a few bytes
        // need.
        sound->m_pBuffer->Stop();
        sound->m_pBuffer->SetCurrentPosition(step.cursor);
        NextFrame();
        EXPECT_EQ(SoundPlayLooped(Request(source, b, nullptr, LoopedFlags::Double)), 1);
        EXPECT_EQ(sound->m_nHalf, step.half) << step.cursor;
        EXPECT_EQ(sampleAt(half + probe), step.secondIsB ? bSample : aSample) << step.cursor;
        EXPECT_EQ(sampleAt(probe), step.firstIsB ? bSample : aSample) << step.cursor;
    }
    EXPECT_EQ(Looped().size(), 1u);
}

TEST_F(SoundLoopedTest, WithoutTheOwnersSignalALoopFadesOut)
{
    Start(true);
    SoundSettings().volume[4] = 255;
    SoundObject* source = Object(Cell, 0);
    SoundPlayLoopedParams request = Request(source, Wave("a.wav"));
    request.owner = nullptr;
    request.baseVolume = 100;
    ASSERT_EQ(SoundPlayLooped(request), 1);
    WAVESound* sound = Looped()[0];
    UpdateLoopedSounds();
    EXPECT_EQ(sound->m_bFading, 1);
    EXPECT_EQ(sound->m_nFade, 7) << "started at 100 >> 4 and counted once";
    int32_t updates = 1;
    while (!Looped().empty() && updates < 50)
    {
        UpdateLoopedSounds();
        ++updates;
    }
    // Counters 6 to 15 leave more than 4 of 255; at 16, 255 - 256 <= 4.
    EXPECT_EQ(updates, 11);
}

TEST_F(SoundLoopedTest, ALoopThatEndsInItsUpdateIsPlacedBeforeItsBufferGoes)
{
    // With a full cache the ending loop's buffer is freed, not parked: the update makes the changes it gathered for
    // the loop (placed, then found faded out) before the loop goes.
    Start(true);
    SDXSoundState& state = DXSoundState();
    // Placeholder entries fill the cache to its limit; the same count at the end shows that the
    // ended loop's buffer was not added.
    for (int32_t i = 0; i < SDXSoundState::CacheLimit; ++i)
        state.cache.push_back(new CSoundBufferCacheEntry);
    SoundObject* quiet = Object(Cell, 0);
    SoundObject* kept = Object(2 * Cell, 0);
    SoundPlayLoopedParams fading = Request(quiet, Wave("a.wav"));
    fading.owner = nullptr;
    ASSERT_EQ(SoundPlayLooped(fading), 1);
    ASSERT_EQ(SoundPlayLooped(Request(kept, Wave("b.wav"))), 1);
    int32_t updates = 0;
    while (Looped().size() == 2 && updates < 50)
    {
        // Only this loop's owner signals, so it outlives the loop without an owner.
        kept->SetStateFlagsAndTick(0x1);
        UpdateLoopedSounds();
        ++updates;
    }
    ASSERT_EQ(Looped().size(), 1u);
    EXPECT_EQ(Looped()[0]->m_pSource, kept);
    EXPECT_EQ(static_cast<int32_t>(state.cache.size()), SDXSoundState::CacheLimit);
    EXPECT_TRUE(state.changes.IsEmpty());
    // An object at 2 * Cell gives 2.0, so buffer positions are in cells. The value also shows that
    // the surviving loop received its own placement.
    EXPECT_FLOAT_EQ(Looped()[0]->m_p3DBuffer->Get3DPosition().x, 2.0f);
}

TEST_F(SoundLoopedTest, TheOwnersSignalKeepsTheLoopUntilItLapses)
{
    Start(true);
    SoundObject* owner = Object(Cell, 0);
    SoundPlayLoopedParams request = Request(owner, Wave("a.wav"));
    ASSERT_EQ(SoundPlayLooped(request), 1);
    const uint32_t tick = g_nGameTick.load();
    owner->SetStateFlagsAndTick(0x1);
    UpdateLoopedSounds();
    EXPECT_EQ(Looped()[0]->m_bFading, 0);
    EXPECT_EQ(owner->GetStateFlags(), 0x1) << "the game's flags are only read";
    // The flag stays set on the owner, so only the age of its tick can lapse: at the same tick the
    // loop is kept, and 31 ticks later it is fading.
    g_nGameTick = tick + 31;
    UpdateLoopedSounds();
    EXPECT_EQ(Looped()[0]->m_bFading, 1);
    g_nGameTick = tick;
}

TEST_F(SoundLoopedTest, AFullLoopListTakesAVoiceOnlyWithEnoughHardwareBuffers)
{
    for (int32_t buffers : {16, 32})
    {
        Start(true, buffers);
        DXSoundUseHardware();
        CWave* wave = Wave("a.wav");
        for (int32_t i = 0; i < 15; ++i)
        {
            SoundPlayLoopedParams request = Request(Object(i * Cell, 0), wave);
            // Each source serves as its own variant, since a shared one would stop at four loops
            // and never fill the list.
            request.variant = request.source;
            // This replaces the whole packed value, so the second byte is 0 here, while the fresh
            // request keeps 255 there. Loop 7 has the lowest priority and is the one expected to
            // give way.
            request.priority = static_cast<uint32_t>(i == 7 ? 50 : 100);
            ASSERT_EQ(SoundPlayLooped(request), 1);
        }
        ASSERT_EQ(Looped().size(), 15u);
        CGeneric* lowest = Looped()[7]->m_pSource;
        SoundObject* fresh = Object(0, Cell);
        SoundPlayLoopedParams request = Request(fresh, wave, fresh, 0, 100);
        EXPECT_EQ(SoundPlayLooped(request), 1);
        ASSERT_EQ(Looped().size(), 15u) << buffers;
        const bool replaced = Looped().back()->m_pSource == fresh;
        EXPECT_EQ(replaced, buffers == 32) << buffers;
        bool lowestPlays = false;
        for (WAVESound* sound : Looped())
            lowestPlays = lowestPlays || sound->m_pSource == lowest;
        EXPECT_EQ(lowestPlays, buffers == 16) << buffers;
        DXSoundShutdown();
    }
}

TEST_F(SoundLoopedTest, LoopsWithout3DPanByTheirLateralOffsetOverTheRadius)
{
    struct Case
    {
        float lateral;
        int32_t pan;
    };
    // The pan is the offset over 30 cells times 10000: 15 cells gives 5000 and 1.5 cells gives
    // 500. Past the radius it is held at the limit, so 90 cells gives the same as 30.
    const Case cases[] = {
        {0.0f, 0},         {15.0f * Cell, 5000}, {-15.0f * Cell, -5000}, {30.0f * Cell, 10000}, {90.0f * Cell, 10000},
        {1.5f * Cell, 500}};
    for (const Case& c : cases)
        EXPECT_EQ(LoopPanForOffset(c.lateral), c.pan) << c.lateral;
    Start(false);
    ASSERT_EQ(SoundPlayLooped(Request(Object(-15 * Cell, 0), Wave("a.wav"))), 1);
    UpdateLoopedSounds();
    int32_t pan = 0;
    ASSERT_TRUE(Looped()[0]->m_pBuffer->GetPan(&pan));
    EXPECT_EQ(pan, -5000);
}

} // namespace
