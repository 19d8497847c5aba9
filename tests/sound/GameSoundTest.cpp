// The game-sound step over a scene of its own (camera, world rectangle, weather) with objects in the object grid, on
// the offline device: the square order, the event and state sounds, replies, the volume switch and the ambient loops.
#include "sound/GameSound.h"

#include "app/state/GameFlowValues.h"
#include "core/CHashStream.h"
#include "objects/CMapObject.h"
#include "sound/CSoundSets.h"
#include "sound/SoundPlay.h"
#include "tests/sound/GoldenWave.h"
#include "tests/sound/SoundWorld.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace
{

using namespace soundtest;

constexpr uint32_t UnitClass = 0x300111;

// An object on the map with a sound set of its own, seen by side 1.
class HeardObject : public CMapObject
{
public:
    explicit HeardObject(uint32_t classId) : m_class(classId)
    {
        SetLinked();
        m_flags |= FlagActive;
        m_wPlayerMask = 1;
        m_wHitPoints = 100;
        m_wMaxHitPoints = 100;
    }
    uint32_t GetClassId() const override { return m_class; }
    void PlaceAt(int32_t cellX, int32_t cellY, int32_t level = 0)
    {
        m_ptLoc.SetU(static_cast<uint16_t>(cellX * 256 + 128), static_cast<uint16_t>(cellY * 256 + 128),
                     static_cast<uint16_t>(level << 13));
    }
    void TakeSet(CSoundSet* set) { m_pSoundSet = set; }
    void SetPoints(uint16_t hitPoints, uint16_t maximum)
    {
        m_wHitPoints = hitPoints;
        m_wMaxHitPoints = maximum;
    }

private:
    uint32_t m_class;
};

void FullGains(float, float, float, float& left, float& right)
{
    left = 1.0f;
    right = 1.0f;
}

// Gains that pan by the lateral offset from the listener at x = 100 and fall with the distance.
void PanningGains(float x, float y, float, float& left, float& right)
{
    const float dx = x - 100.0f;
    const float distance = std::abs(dx) + std::abs(y - 100.0f);
    const float fall = std::clamp(1.0f - distance / 30.0f, 0.0f, 1.0f);
    left = fall * std::clamp(0.5f - dx / 20.0f, 0.0f, 1.0f);
    right = fall * std::clamp(0.5f + dx / 20.0f, 0.0f, 1.0f);
}

class GameSoundTest : public SoundWorldTest
{
protected:
    void SetUp() override
    {
        SoundWorldTest::SetUp();
        AddWave("special\\rain.wav", MonoWave(Tone(300.0, 1.0)));
        AddWave("special\\wind.wav", MonoWave(Tone(120.0, 1.0)));
        AddPack("one", Pack({Record("a.wav")}));
        AddPack("loop", Pack({Record("b.wav")}));
        AddWave("long.wav", MonoWave(Tone(500.0, 4.0)));
        AddPack("reply", Pack({Record("long.wav")}));
        AddPack("hurt", Pack({Record("a.wav")}, {Record("c.wav")}));
        ResetCellLayersForTests();
        g_nGameTick = 1000;
        ClearGameSoundAmbient();
        Start(true);
        m_scene.eyeX = 100.0f;
        m_scene.eyeY = 100.0f;
        m_scene.eyeZ = 12.0f;
        m_scene.lookX = 100.0f;
        m_scene.lookY = 100.0f;
        m_scene.rect = CInt4{0, 0, 256, 256};
        m_scene.visibleMask = 1;
        m_scene.earGains = &FullGains;
    }
    void TearDown() override
    {
        ResetCellLayersForTests();
        for (HeardObject* object : m_heard)
            object->Release();
        ClearGameSoundAmbient();
        SoundListenerLevel = 0;
        g_nGameTick = 0;
        SoundWorldTest::TearDown();
    }
    // A set of slots 0..7 holding the named packs (empty names leave a slot empty).
    static CGameSoundSet* Set(const std::vector<const char*>& slots)
    {
        auto* set = new CGameSoundSet(1);
        for (const char* name : slots)
            set->m_apPacks.push_back(name[0] != '\0' ? WavePackGet(name) : nullptr);
        return set;
    }
    // An object of the grid at a cell, with a set of "one" in slot 0, "hurt" in slot 1 and "loop" in slot 4.
    HeardObject* Heard(int32_t cellX, int32_t cellY, int32_t level = 0, uint32_t classId = UnitClass)
    {
        auto* object = new HeardObject(classId);
        object->PlaceAt(cellX, cellY, level);
        object->TakeSet(Set({"one", "hurt", "", "", "loop"}));
        object->AddRef();
        objectgrid::PutInBucket(object, cellX >> 2, cellY >> 2);
        m_heard.push_back(object);
        return object;
    }
    void Steps(int32_t count, const SGameSoundScene* scene)
    {
        for (int32_t i = 0; i < count; ++i)
            GameSoundStepScene(scene);
    }
    static size_t SoundsOfKind(int32_t kind)
    {
        const std::vector<WAVESound*>& sounds = DXSoundState().normalSounds;
        return static_cast<size_t>(
            std::count_if(sounds.begin(), sounds.end(), [kind](const WAVESound* s) { return s->GetKind() == kind; }));
    }

    SGameSoundScene m_scene;
    std::vector<HeardObject*> m_heard;
};

TEST_F(GameSoundTest, TheSquaresSpiralOutFromTheListenerAndStayInsideTheRanges)
{
    std::vector<int32_t> xs;
    std::vector<int32_t> ys;
    // A listener at (100, 100) of a 256 x 256 world: square (25, 25), ranges 17..32 both ways.
    GameSoundSquareOrder(25, 25, 17, 32, 17, 32, 30, xs, ys);
    const std::pair<int32_t, int32_t> first[] = {{25, 25}, {26, 25}, {26, 26}, {25, 26}, {24, 26},
                                                 {24, 25}, {24, 24}, {25, 24}, {26, 24}};
    ASSERT_GE(xs.size(), std::size(first));
    for (size_t i = 0; i < std::size(first); ++i)
        EXPECT_EQ(std::make_pair(xs[i], ys[i]), first[i]) << i;
    std::set<std::pair<int32_t, int32_t>> seen;
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_TRUE(seen.insert({xs[i], ys[i]}).second) << "square listed twice: " << xs[i] << ", " << ys[i];

    // Near the top-left corner only squares inside the clipped ranges are listed, and the check passes them.
    GameSoundSquareOrder(0, 0, 0, 8, 0, 8, 30, xs, ys);
    ASSERT_FALSE(xs.empty());
    EXPECT_EQ(std::make_pair(xs[0], ys[0]), std::make_pair(0, 0));
    for (size_t i = 0; i < xs.size(); ++i)
    {
        EXPECT_TRUE(xs[i] >= 0 && xs[i] <= 8 && ys[i] >= 0 && ys[i] <= 8) << xs[i] << ", " << ys[i];
    }
    EXPECT_TRUE(GameSoundCheckSquares(CInt4{0, 0, 256, 256}, xs, ys, 1.0f, 1.0f, "418a"));
}

TEST_F(GameSoundTest, TheStepHearsTheObjectsNearTheListenerOnItsLevel)
{
    HeardObject* near = Heard(101, 99);
    HeardObject* below = Heard(110, 104, 1);
    near->SetStateFlagsAndTick(0x1);
    below->SetStateFlagsAndTick(0x1);
    GameSoundStepScene(&m_scene);
    EXPECT_EQ(SoundsOfKind(SoundKind::Effect), 1u) << "the tunnel object is silent while the surface is shown";
    EXPECT_EQ(DXSoundState().normalSounds[0]->m_pSource, near);
    EXPECT_EQ(below->GetStateFlags(), 0x1) << "an object not heard keeps its request";

    // In the tunnels the surface's sounds end and the tunnel object is heard.
    m_scene.tunnel = 1;
    GameSoundStepScene(&m_scene);
    ASSERT_EQ(SoundsOfKind(SoundKind::Effect), 1u);
    EXPECT_EQ(DXSoundState().normalSounds[0]->m_pSource, below);
    EXPECT_EQ(below->GetStateFlags(), 0);

    // An object the local side does not see is silent.
    HeardObject* hidden = Heard(99, 99);
    hidden->SetPlayerMask(2);
    hidden->SetStateFlagsAndTick(0x1);
    m_scene.tunnel = 0;
    GameSoundStepScene(&m_scene);
    EXPECT_EQ(hidden->GetStateFlags(), 0x1);
}

// Scene objects borrow the class ids of buildings and units without being ones: they are heard as plain objects.
TEST_F(GameSoundTest, ObjectsThatOnlyCarryTheIdsOfUnitsAndBuildingsSoundTheirEvents)
{
    HeardObject* hall = Heard(100, 100, 0, 0x10111);
    HeardObject* soldier = Heard(110, 110, 0, 0x300111);
    hall->SetStateFlagsAndTick(0x1);
    soldier->SetStateFlagsAndTick(0x1);
    GameSoundStepScene(&m_scene);
    EXPECT_EQ(SoundsOfKind(SoundKind::Effect), 2u);
}

TEST_F(GameSoundTest, OneShotRequestsLapseAfterThirtyTicksAndLoopedOnesPassEveryStep)
{
    struct Case
    {
        uint32_t age;
        uint8_t flags;
        size_t oneShots;
        size_t loops;
    };
    const Case cases[] = {{30, 0x1, 1, 0}, {31, 0x1, 0, 0}, {31, 0x10, 0, 1}, {0, 0x11, 1, 1}};
    for (const Case& c : cases)
    {
        HeardObject* object = Heard(100, 100);
        g_nGameTick = 1000;
        object->SetStateFlagsAndTick(c.flags);
        g_nGameTick = 1000 + c.age;
        GameSoundStepScene(&m_scene);
        EXPECT_EQ(SoundsOfKind(SoundKind::Effect), c.oneShots) << c.age << " " << int{c.flags};
        EXPECT_EQ(DXSoundState().loopedSounds.size(), c.loops) << c.age << " " << int{c.flags};
        EXPECT_EQ(object->GetStateFlags() & CGeneric::MomentaryFlagMask, 0) << "taken, played or not";
        EXPECT_EQ(object->GetStateFlags() & 0xF0, c.flags & 0xF0) << "looped requests stay";
        if (c.loops != 0)
        {
            GameSoundStepScene(&m_scene);
            EXPECT_EQ(DXSoundState().loopedSounds.size(), 1u) << "the loop is kept, not doubled";
        }
        StopAllBuffers();
        ResetCellLayersForTests();
    }
}

TEST_F(GameSoundTest, AUnitAtHalfItsHitPointsSoundsWounded)
{
    struct Case
    {
        uint16_t hitPoints;
        uint16_t maximum;
        const char* wave;
    };
    const Case cases[] = {{50, 100, "c.wav"}, {51, 100, "a.wav"}, {50, 101, "c.wav"}, {51, 101, "a.wav"}};
    for (const Case& c : cases)
    {
        HeardObject* unit = Heard(100, 100);
        unit->SetPoints(c.hitPoints, c.maximum);
        PlayUnitStateSound(unit, 1, 255, 255);
        ASSERT_EQ(DXSoundState().normalSounds.size(), 1u) << c.hitPoints;
        EXPECT_STREQ(DXSoundState().normalSounds[0]->m_pWave->m_strName.c_str(), c.wave) << c.hitPoints;
        StopAllBuffers();
    }
    // A slot outside the set, or an empty one, plays nothing.
    PlayUnitStateSound(Heard(100, 100), 2, 255, 255);
    PlayUnitStateSound(m_heard.back(), 9, 255, 255);
    EXPECT_TRUE(DXSoundState().normalSounds.empty());
}

TEST_F(GameSoundTest, ARepliesWaitsSixtyStepsAndEndsTheEarlierOne)
{
    CGameSoundSet* set = Set({"reply"});
    ASSERT_EQ(PlayUnitReply(nullptr, set, 0, 0), 1);
    ASSERT_EQ(SoundsOfKind(SoundKind::Reply), 1u);
    // Held, so that a later sound cannot take its place in memory.
    WAVESound* first = DXSoundState().normalSounds[0];
    first->AddRef();
    Steps(59, &m_scene);
    EXPECT_EQ(PlayUnitReply(nullptr, set, 0, 0), 1);
    ASSERT_EQ(SoundsOfKind(SoundKind::Reply), 1u);
    EXPECT_EQ(DXSoundState().normalSounds[0], first) << "59 steps after the last reply: ignored";
    // The ignored one did not restart the count.
    Steps(1, &m_scene);
    PlayUnitReply(nullptr, set, 0, 0);
    ASSERT_EQ(SoundsOfKind(SoundKind::Reply), 1u) << "the earlier reply ended";
    EXPECT_NE(DXSoundState().normalSounds[0], first);
    first->Release();
    set->Release();
}

TEST_F(GameSoundTest, GeneralVolumeZeroStopsEverythingUntilItRises)
{
    HeardObject* object = Heard(100, 100);
    object->SetStateFlagsAndTick(0x11);
    GameSoundStepScene(&m_scene);
    ASSERT_FALSE(DXSoundState().normalSounds.empty());
    ASSERT_FALSE(DXSoundState().loopedSounds.empty());
    SetSoundVolume(VolumeKind::General, 0);
    EXPECT_TRUE(DXSoundState().normalSounds.empty());
    EXPECT_TRUE(DXSoundState().loopedSounds.empty());
    EXPECT_EQ(SoundEffectsEnabled(), 0);
    object->SetStateFlagsAndTick(0x1);
    GameSoundStepScene(&m_scene);
    EXPECT_TRUE(DXSoundState().normalSounds.empty());
    SetSoundVolume(VolumeKind::General, 1);
    EXPECT_EQ(SoundEffectsEnabled(), 1);
    object->SetStateFlagsAndTick(0x1);
    GameSoundStepScene(&m_scene);
    EXPECT_EQ(DXSoundState().normalSounds.size(), 1u);
}

TEST_F(GameSoundTest, HeavyRainKeepsTheLoopAtTheTop)
{
    struct Case
    {
        int64_t sum;
        int64_t squares;
        int32_t target;
    };
    // Full rain over every walked square, a ratio of 10 (which wrapped to 0), half rain, none.
    const Case cases[] = {
        {16 * 255 * 256, 256, 127}, {10 * 255 * 4, 4, 127}, {8 * 255 * 100, 100, 102}, {0, 256, 0}, {255, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GameSoundRainTarget(c.sum, c.squares), c.target) << c.sum << " / " << c.squares;

    // Rain over the whole audible area: the loop starts and rises.
    std::fill(std::begin(CellLayers().cloudDensity), std::end(CellLayers().cloudDensity), uint8_t{255});
    m_scene.hasRain = 1;
    GameSoundStepScene(&m_scene);
    ASSERT_NE(GameSoundAmbient().loopFlags & RainLoopPlaying, 0u);
    Steps(20, &m_scene);
    const int32_t risen = GameSoundAmbient().rainVolume;
    EXPECT_EQ(risen, 20 * 3);
    EXPECT_EQ(DXSoundState().rain->GetVolumeLevel(), 255 * risen / 256);
    // The rain ends: the loop fades and stops.
    m_scene.hasRain = 0;
    Steps(12, &m_scene);
    EXPECT_EQ(GameSoundAmbient().loopFlags & RainLoopPlaying, 0u);
    EXPECT_EQ(GameSoundAmbient().rainVolume, 0);
}

TEST_F(GameSoundTest, TheWindIsHeardFromAStrengthOfFourAndAHalf)
{
    EXPECT_FALSE(GameSoundWindHeard(4.49f));
    EXPECT_TRUE(GameSoundWindHeard(4.5f));
    m_scene.windStrength = 4.5f;
    Steps(11, &m_scene);
    EXPECT_NE(GameSoundAmbient().loopFlags & WindLoopPlaying, 0u);
    EXPECT_EQ(GameSoundAmbient().windVolume, 30);
    m_scene.windStrength = 4.49f;
    Steps(1, &m_scene);
    EXPECT_EQ(GameSoundAmbient().windVolume, 29) << "fading";
    // In the tunnels the wind stops at once.
    m_scene.tunnel = 1;
    Steps(1, &m_scene);
    EXPECT_EQ(GameSoundAmbient().loopFlags & WindLoopPlaying, 0u);
}

TEST_F(GameSoundTest, ObjectsThatDifferOnlyInTakenMomentaryFlagsHashAlike)
{
    const auto hash = [](CGeneric& object, bool stateHash)
    {
        uint64_t value = 0;
        {
            CHashStream stream(value);
            if (stateHash)
            {
                CStateHashScope scope;
                object.Save(stream);
            }
            else
                object.Save(stream);
        }
        return value;
    };
    SoundObject* heard = Object(0, 0);
    SoundObject* unheard = Object(0, 0);
    heard->SetStateFlagsAndTick(0x13);
    unheard->SetStateFlagsAndTick(0x13);
    EXPECT_EQ(heard->TakeStateFlags(), 0x13);
    EXPECT_NE(hash(*heard, false), hash(*unheard, false)) << "a saved game keeps the flags";
    EXPECT_EQ(hash(*heard, true), hash(*unheard, true));
    unheard->ClearStateFlags(0x10);
    EXPECT_NE(hash(*heard, true), hash(*unheard, true)) << "the lasting flags are hashed";
}

// Five seconds of a scene: two units fight near the listener (one-shot hits, one of them keeps a loop going), a side
// replies at the start and again two and a half seconds later, and rain starts after two seconds. The offline mix is
// compared with a golden render byte for byte; "--update-golden" writes it again.
TEST_F(GameSoundTest, AFightWithRepliesAndRainRendersTheGoldenBytes)
{
    m_scene.earGains = &PanningGains;
    HeardObject* left = Heard(97, 100);
    HeardObject* right = Heard(104, 101);
    CGameSoundSet* voices = Set({"reply"});
    constexpr int32_t StepsPerSecond = 30;
    constexpr int32_t Steps = 5 * StepsPerSecond;
    constexpr size_t FramesPerStep = 22050 / StepsPerSecond;
    std::vector<int16_t> pcm;
    for (int32_t step = 0; step < Steps; ++step)
    {
        g_nGameTick = 1000 + static_cast<uint32_t>(step);
        if (step % 11 == 0)
            left->SetStateFlagsAndTick(0x1);
        if (step % 17 == 5)
            right->SetStateFlagsAndTick(0x1);
        if (step == 20)
            right->SetStateFlagsAndTick(0x10);
        if (step == 0 || step == 75)
            PlayUnitReply(nullptr, voices, 0, 0);
        if (step == 2 * StepsPerSecond)
        {
            std::fill(std::begin(CellLayers().cloudDensity), std::end(CellLayers().cloudDensity), uint8_t{200});
            m_scene.hasRain = 1;
        }
        GameSoundStepScene(&m_scene);
        const std::vector<int16_t> block = m_output->Render(FramesPerStep);
        pcm.insert(pcm.end(), block.begin(), block.end());
    }
    voices->Release();
    EXPECT_NE(GameSoundAmbient().loopFlags & RainLoopPlaying, 0u);

    ExpectGoldenWave("fight-and-rain.wav", pcm);
}

} // namespace
