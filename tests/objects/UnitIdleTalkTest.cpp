// Idle units: their idle animations chosen by place, facing and tick, their talk in answered lines timed in game
// time, and the timed animation a script plays.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/GameModule.h"
#include "app/state/GameStateClock.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/Exploration.h"
#include "sound/services/CSoundService.h"
#include "tests/objects/UnitFixture.h"
#include "ui/services/CInterfaceService.h"
#include "world/MiniMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace
{

// "Talker": idle animations 0 to 3 at frames 1, 2, 3 and 4, the talk animation (74) at frames 5 to 6.
constexpr const char* kTalkTypes = R"(
category type 5
record "Talker" size 135 @0 0x300111 @1 "TalkMesh" @23 100 @99 1 1 1 1 1 1 @109 "TalkAnim"
record "TalkAnim" size 260 @19 1 @20 1 @21 2 @22 2 @23 3 @24 3 @25 4 @26 4 @93 7 @94 8 @167 5 @168 6
record "Sentry" size 135 @0 0x300111 @1 "TalkMesh" @23 100 @92 0x40 @99 1 1 1 1 1 1 @109 "TalkAnim"
)";

// Lines of one second per 22050 bytes (mono, 22050 Hz, 8 bits): group 20 holds one line answered by group 21 or 22;
// group 21 two lines, group 22 one; group 30 is beyond the talk groups.
class FakeTalkSounds : public CSoundService
{
public:
    int32_t GetTalkWaves(int32_t, int32_t group, STalkWave* out, int32_t capacity) override
    {
        const auto found = groups.find(group);
        if (found == groups.end())
            return 0;
        const auto& waves = found->second;
        for (size_t i = 0; i < waves.size() && static_cast<int32_t>(i) < capacity; ++i)
            out[i] = waves[i];
        return static_cast<int32_t>(waves.size());
    }
    static STalkWave Line(int32_t seconds, uint32_t answers)
    {
        STalkWave wave;
        wave.bytes = static_cast<uint32_t>(22050 * seconds);
        wave.sampleRate = 22050;
        wave.bitsPerSample = 8;
        wave.answerMask = answers;
        return wave;
    }
    void PlayTalkLine(int32_t, int32_t group, int32_t variant, int32_t skipMs, const CShort3&) override
    {
        played.push_back({group, variant, skipMs});
    }
    struct Played
    {
        int32_t group;
        int32_t variant;
        int32_t skipMs;
    };
    std::vector<Played> played;
    std::map<int32_t, std::vector<STalkWave>> groups{
        {20, {Line(2, 0x6)}}, {21, {Line(1, 0), Line(1, 0)}}, {22, {Line(1, 0)}}, {30, {Line(1, 0)}}};
};

// The local player's controller for one test: the module's controller before it is put back afterwards, so no other
// test sees this one's.
class TalkLocalController
{
public:
    explicit TalkLocalController(CGamePlayer* side) : m_previous(Module().localController)
    {
        Module().localController = nullptr;
        m_controller = CreateLocalController(side, 0);
    }
    ~TalkLocalController()
    {
        delete m_controller;
        Module().localController = m_previous;
        InterfaceService().SetController(nullptr);
        MiniMapResetPlayer();
    }
    TalkLocalController(const TalkLocalController&) = delete;
    TalkLocalController& operator=(const TalkLocalController&) = delete;

private:
    CLocalPlayer* m_previous;
    CLocalPlayer* m_controller = nullptr;
};

class IdleTalkSession : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return flags; }
    uint32_t flags = 0;
};

// A unit that keeps the commands it is given and the voices it plays.
class Listener : public CMoveable
{
public:
    int32_t SetCommand(CCommand* command) override
    {
        commands.push_back({command->m_nCom, command->m_dwParam});
        return 1;
    }
    using CMoveable::SetCommand;
    using CMoveable::m_nState;
    int32_t PlayVoiceAt(int32_t kind, const CShort3&) override
    {
        voices.push_back(kind);
        return 1;
    }
    std::vector<std::pair<uint16_t, uint32_t>> commands;
    std::vector<int32_t> voices;
};

} // namespace

class UnitIdleTalk : public UnitFixture
{
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        SetUpUnits("TalkMesh", 8, kTalkTypes);
        OpenGround();
        m_rate = g_nGameRate.load();
        g_nGameRate = 20;
        CGame::SetGameTick(1);
        TService<CSoundService>::Install(&m_sounds);
    }
    void TearDown() override
    {
        TService<CSoundService>::Install(nullptr);
        g_nGameRate = m_rate;
        CGame::SetGameTick(0);
        UnitFixture::TearDown();
    }
    CMoveable* Talker(int32_t x, int32_t y)
    {
        CMoveable* unit = MakeUnit("Talker");
        if (unit != nullptr)
        {
            EXPECT_EQ(unit->CreatePos(x, y, 0, 0, 0, 0), 1);
        }
        return unit;
    }
    // The idle animation a unit chooses at the tick when its last one ended.
    static int32_t ChosenVariant(CMoveable* unit, uint32_t tick)
    {
        CGame::SetGameTick(tick);
        unit->m_specialPosture = CMoveable::PostureIdle;
        unit->m_wAnimLast = unit->GetAnimFrame(0);
        unit->IdleStep(1);
        return unit->m_wAnimFirst - 1;
    }

    FakeTalkSounds m_sounds;
    uint32_t m_rate = 0;
};

TEST_F(UnitIdleTalk, IdleVariantsComeFromPlaceFacingAndTick)
{
    CMoveable* first = Talker(10, 10);
    CMoveable* second = Talker(30, 30);
    ASSERT_NE(second, nullptr);
    first->m_walkVariants = second->m_walkVariants = 0xF;
    // Two units at the same place, facing and tick choose alike.
    int32_t counts[4] = {};
    for (uint32_t tick = 0; tick < 3000; ++tick)
    {
        second->SetPositionRaw(first->GetPosition());
        const int32_t a = ChosenVariant(first, tick);
        const int32_t b = ChosenVariant(second, tick);
        ASSERT_EQ(a, b) << tick;
        ASSERT_GE(a, 0);
        ASSERT_LT(a, 4);
        ++counts[a];
    }
    // About one choice in ten is a variant 1 to 3 (the table is not uniform over the hashed indices).
    const int32_t others = counts[1] + counts[2] + counts[3];
    EXPECT_GT(others, 150);
    EXPECT_LT(others, 600);

    // A type without the chosen variant takes the next one it has (3 wraps to 0).
    first->m_walkVariants = 0x5;
    for (uint32_t tick = 0; tick < 3000; ++tick)
    {
        const int32_t variant = ChosenVariant(first, tick);
        ASSERT_TRUE(variant == 0 || variant == 2) << tick;
    }
}

TEST_F(UnitIdleTalk, ATwoSecondLineRunsItsLengthPlusTheTailInGameTime)
{
    CMoveable* speaker = Talker(10, 10);
    CMoveable* partner = Talker(11, 10);
    ASSERT_NE(partner, nullptr);
    speaker->StartTalk(partner, 20, -1, 1);
    ASSERT_EQ(speaker->GetTalkGroup(), 20);
    EXPECT_EQ(speaker->m_idleLimit, 2999);
    EXPECT_EQ(speaker->IsTalkPlayed(), 0);
    // The sound step marks the line played on its first step on every machine; with no local player seeing the
    // speaker (no controller here) nothing is played.
    // 50 ms a tick: the line and its half second take 3499 ms, so the answer comes at the 70th tick.
    uint32_t tick = 1;
    int32_t answeredAt = -1;
    for (int32_t step = 1; step <= 100 && answeredAt < 0; ++step)
    {
        CGame::SetGameTick(++tick);
        speaker->IdleStep(1);
        if (step == 1)
        {
            EXPECT_EQ(speaker->IsTalkPlayed(), 1);
        }
        if (partner->GetTalkGroup() != CMoveable::NoTalk)
            answeredAt = step;
    }
    EXPECT_EQ(answeredAt, 70);
    // The partner's answer too.
    CGame::SetGameTick(++tick);
    partner->IdleStep(1);
    EXPECT_EQ(partner->IsTalkPlayed(), 1);
    EXPECT_TRUE(m_sounds.played.empty());
    EXPECT_TRUE(partner->GetTalkGroup() == 21 || partner->GetTalkGroup() == 22);
    EXPECT_EQ(speaker->GetTalkGroup(), CMoveable::NoTalk);
    EXPECT_EQ(speaker->IsTalkPlayed(), 1);
}

// Where the local player sees the speaker, the line goes to the sound service once, on its first step, with the
// milliseconds already spoken; a speaker it does not see is only marked.
TEST_F(UnitIdleTalk, ALineIsPlayedOnceOnItsFirstStepWhereTheLocalPlayerSeesTheSpeaker)
{
    TalkLocalController local(CGame::GetPlayer(0));
    ASSERT_EQ(GetLocalPlayerMask(), m_player->GetIff());
    for (const bool seen : {true, false})
    {
        SCOPED_TRACE(seen);
        m_sounds.played.clear();
        CGame::SetGameTick(1);
        CMoveable* speaker = Talker(10, 10);
        CMoveable* partner = Talker(11, 10);
        ASSERT_NE(partner, nullptr);
        speaker->SetSeenMask(seen ? m_player->GetIff() : 0);
        speaker->StartTalk(partner, 20, -1, 1);
        for (uint32_t tick = 2; tick <= 4; ++tick)
        {
            CGame::SetGameTick(tick);
            speaker->IdleStep(1);
        }
        EXPECT_EQ(speaker->IsTalkPlayed(), 1);
        ASSERT_EQ(m_sounds.played.size(), seen ? 1u : 0u);
        if (seen)
        {
            EXPECT_EQ(m_sounds.played[0].group, 20);
            EXPECT_EQ(m_sounds.played[0].variant, 0);
            EXPECT_EQ(m_sounds.played[0].skipMs, 50);
        }
        speaker->UnregisterNet(0);
        partner->UnregisterNet(0);
    }
}

TEST_F(UnitIdleTalk, AnswersSkipGroupsAlreadySpokenAndGroupsBeyondTheTalkGroupsNeverStart)
{
    CMoveable* speaker = Talker(10, 10);
    CMoveable* partner = Talker(11, 10);
    ASSERT_NE(partner, nullptr);
    speaker->StartTalk(partner, 30, -1, 1);
    EXPECT_EQ(speaker->GetTalkGroup(), CMoveable::NoTalk);

    // The partner has spoken both lines of group 21 already: only group 22 may answer.
    partner->m_pSpecialRecord = new int32_t[CMoveable::SpecialRecordWords]();
    partner->m_pSpecialRecord[1] = 0x3;
    speaker->StartTalk(partner, 20, 4, 0);
    ASSERT_EQ(speaker->GetTalkGroup(), 20);
    speaker->AnswerTalk();
    EXPECT_EQ(partner->GetTalkGroup(), 22);
    partner->AnswerTalk();
    // Once group 22 is spoken too, nothing is left to answer with.
    speaker->StartTalk(partner, 20, 9, 0);
    speaker->AnswerTalk();
    EXPECT_EQ(partner->GetTalkGroup(), CMoveable::NoTalk);
}

TEST_F(UnitIdleTalk, TalkEndsAtTheSameTickOnEveryPeerWhateverTheWallClock)
{
    // Two peers run the same talk from the same tick: the game-time count ends it at the same tick on both.
    std::vector<int32_t> ends;
    for (int32_t peer = 0; peer < 2; ++peer)
    {
        CGame::SetGameTick(500);
        CMoveable* speaker = Talker(10 + 4 * peer, 20);
        CMoveable* partner = Talker(11 + 4 * peer, 20);
        ASSERT_NE(partner, nullptr);
        speaker->StartTalk(partner, 20, 3, 1);
        int32_t end = -1;
        for (uint32_t tick = 501; tick < 700 && end < 0; ++tick)
        {
            CGame::SetGameTick(tick);
            speaker->IdleStep(1);
            if ((speaker->m_specialPosture & CMoveable::PostureTalking) == 0)
                end = static_cast<int32_t>(tick);
        }
        ends.push_back(end);
    }
    EXPECT_EQ(ends[0], ends[1]);
    EXPECT_EQ(ends[0], 570);
}

// A 2-second timed animation: a network game counts game ticks whatever the real time; a single-player game reads
// the game-state clock, which follows the real time the shell feeds it (at most a second a tick) and game time when
// nothing is fed.
TEST_F(UnitIdleTalk, ATimedAnimationLastsItsSecondsOfGameTicksInANetworkGameAndOfTheGameStateClockOtherwise)
{
    struct Case
    {
        uint32_t rate;
        bool network;
        int32_t realMsPerTick; // 0: no reading, as in an unpaced run
        int32_t steps;
    };
    const Case cases[] = {
        {20, true, 200, 40}, {10, true, 0, 20},    {20, false, 0, 40}, {10, false, 0, 20},
        {20, false, 200, 10}, {20, false, 25, 80}, {20, false, 5000, 2},
    };
    IdleTalkSession session;
    TServiceInstall<CNetSession> installed(&session);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << (c.network ? " network " : " single ") << c.realMsPerTick);
        g_nGameRate = c.rate;
        session.flags = c.network ? uint32_t{CNetSession::SESSION_HOSTING} : 0u;
        CMoveable* unit = Talker(10, 10);
        int64_t real = 1000000;
        const auto feed = [&]
        {
            if (c.realMsPerTick != 0)
                gamestateclock::FeedRealTime(real);
            real += c.realMsPerTick;
        };
        CGame::SetGameTick(100);
        feed();
        unit->PlayAnimation(1, 1, 0, 2);
        unit->StartPendingOrder();
        ASSERT_EQ(unit->GetState(), CMoveable::StateTimedAnimation);
        int32_t steps = 0;
        for (uint32_t tick = 101; unit->GetState() == CMoveable::StateTimedAnimation && steps < 200; ++tick)
        {
            feed();
            CGame::SetGameTick(tick);
            gamestateclock::Step();
            unit->StepTimedAnimation();
            ++steps;
        }
        EXPECT_EQ(steps, c.steps);
        unit->UnregisterNet(0);
    }
}

// An idle unit of a type with the alarm flag wakes its side's sleepers on its level within range blocks (octagonal
// distance) and plays its alarm; without a sleeper in reach, or when busy or of another type, it only calls out.
TEST_F(UnitIdleTalk, TheAlarmWakesSleepersInReachOnlyFromAnIdleAlarmType)
{
    std::vector<Listener*> made;
    const auto place = [&](const char* type, int32_t x, int32_t y, int32_t level, bool asleep)
    {
        auto* unit = new Listener();
        EXPECT_EQ(unit->InitFromType(FindRecordByName(type)), 1);
        unit->SetPlayer(m_player);
        unit->CreatePos(x, y, level, 0, 0, 1);
        if (asleep)
            m_player->SetInSleepingList(unit, 1);
        made.push_back(unit);
        return unit;
    };
    // Range 1 reaches 1024 (four cells): (4, 0) and (3, 2) are in reach (4 and 3 + 1), (4, 1) and (0, 5) are not.
    Listener* sentry = place("Sentry", 20, 20, 0, false);
    Listener* near = place("Talker", 24, 20, 0, true);
    Listener* diagonal = place("Talker", 23, 22, 0, true);
    Listener* beyond = place("Talker", 24, 21, 0, true);
    Listener* far = place("Talker", 20, 25, 0, true);
    Listener* below = place("Talker", 21, 20, 1, true);
    Listener* awake = place("Talker", 21, 21, 0, false);
    Listener* plain = place("Talker", 19, 20, 0, false);

    // A unit without the alarm flag, and a busy sentry, only call out.
    plain->OnEnemySpotted(CShort3(0, 0, 0), 1);
    EXPECT_EQ(plain->voices, (std::vector<int32_t>{CActive::EnemySpottedVoice}));
    sentry->m_nState = CMoveable::StateMove;
    sentry->OnEnemySpotted(CShort3(0, 0, 0), 1);
    EXPECT_EQ(sentry->voices, (std::vector<int32_t>{CActive::EnemySpottedVoice}));
    EXPECT_TRUE(near->commands.empty());

    sentry->voices.clear();
    sentry->m_nState = 0;
    sentry->OnEnemySpotted(CShort3(0, 0, 0), 1);
    const std::vector<std::pair<uint16_t, uint32_t>> wake{{15, 0}};
    EXPECT_EQ(near->commands, wake);
    EXPECT_EQ(diagonal->commands, wake);
    for (Listener* untouched : {beyond, far, below, awake, plain})
        EXPECT_TRUE(untouched->commands.empty());
    EXPECT_EQ(sentry->voices, (std::vector<int32_t>{CMoveable::AlarmVoice}));
    EXPECT_EQ(sentry->m_nState, CMoveable::StatePlayToEnd);
    EXPECT_EQ(sentry->m_wAnimFirst, 7);

    // While it plays its alarm to the end, a second sighting does nothing at all.
    sentry->OnEnemySpotted(CShort3(0, 0, 0), 1);
    EXPECT_EQ(sentry->voices.size(), 1u);
    EXPECT_EQ(near->commands.size(), 1u);

    // Nobody asleep in reach: a call-out only.
    for (Listener* sleeper : {near, diagonal})
        m_player->SetInSleepingList(sleeper, 0);
    sentry->m_nState = 0;
    sentry->OnEnemySpotted(CShort3(0, 0, 0), 1);
    EXPECT_EQ(sentry->voices.back(), CActive::EnemySpottedVoice);
    EXPECT_EQ(sentry->m_nState, 0);

    for (Listener* unit : made)
    {
        m_player->SetInSleepingList(unit, 0);
        unit->UnregisterNet(0);
        unit->Release();
    }
}
