// Talks played by the human player's controller: lines timed by the game-state clock (the test moves the game tick,
// so a tick is 1000 / rate ms), synchronised lines, pauses, camera moves, skipping, the speech window, and the
// network form whose lines start when their command comes back through the exchange.
#include "players/CLocalPlayer.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/GameStateClock.h"
#include "core/Network2/services/NetSession.h"
#include "core/CRefPtr.h"
#include "core/TService.h"
#include "objects/CActive.h"
#include "objects/CClassRegistry.h"
#include "objects/CCommand.h"
#include "objects/ClassIds.h"
#include "platform/Environment.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "sound/services/CSoundService.h"
#include "tests/players/ArchiveRoundTrip.h"
#include "tests/state/GameFixture.h"
#include "ui/services/CInterfaceService.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace talkstest
{
namespace
{

constexpr uint32_t kUnitClass = 0x7F300111;

// A speaker that records the talk commands it gets (25 with its bytes, 26).
class Speaker : public CActive
{
public:
    Speaker() { m_flags |= FlagLinked | FlagActive; }
    uint32_t GetClassId() const override { return kUnitClass; }
    int32_t ExecuteImmediateCommand(CCommand* command) override
    {
        got.push_back({command->m_nCom, command->m_pos1.x, command->m_pos2.x});
        return 1;
    }
    using CActive::SetCommand;
    int32_t SetCommand(CCommand* command) override
    {
        got.push_back({command->m_nCom, 0, 0});
        return 1;
    }
    void Die() { m_flags &= ~FlagActive; }
    struct Got
    {
        int32_t command;
        int32_t first;
        int32_t seconds;
        bool operator==(const Got&) const = default;
    };
    std::vector<Got> got;
};

struct TalkInterface : CInterfaceService
{
    int32_t GetUserOption(int32_t option) override
    {
        return option == OptionTalkTooltips ? tooltips : CInterfaceService::GetUserOption(option);
    }
    int32_t OpenSpeechWindow(const CWStr& text, int32_t, int32_t, int32_t, int32_t choice, int32_t) override
    {
        opened.push_back(text);
        choices += choice;
        return static_cast<int32_t>(opened.size());
    }
    void CloseSpeechWindow(int32_t handle) override { closed.push_back(handle); }
    int32_t GetSpeechChoiceAt(int32_t, int32_t, int32_t) override { return answer; }
    void MoveViewCameraOver(int32_t x, int32_t y, int32_t, int32_t, int32_t, int32_t ticks, int32_t) override
    {
        moves.push_back(x + y + ticks);
    }
    void SetViewCamera(int32_t x, int32_t y, int32_t, int32_t, int32_t) override { jumps.push_back(x + y); }

    int32_t tooltips = 1;
    std::vector<CWStr> opened;
    int32_t choices = 0;
    std::vector<int32_t> closed;
    int32_t answer = -1;
    std::vector<int32_t> moves;
    std::vector<int32_t> jumps;
};

class Talks : public GameFixture
{
protected:
    Talks() : m_interface(&ui)
    {
        AddWorlds(1);
        side = CreateGamePlayer(3, 3, 0, 16, 1, 0, nullptr);
        controller.SetPlayer(side->GetPlayer(0), 3);
        CGame::SetGameTick(100);
        gamestateclock::Reset();
    }
    ~Talks() override
    {
        controller.StartTalkDefinition();
        controller.SetPlayer(nullptr, -1);
        CGame::SetGameTick(0);
        gamestateclock::Reset();
    }
    // One game tick and one controller talk step; answers the steps until the talk ended (or the limit).
    void Tick()
    {
        CGame::SetGameTick(CGame::GetGameTick() + 1);
        controller.StepTalk();
    }
    int32_t TicksUntilLine(int32_t line, int32_t limit = 1000)
    {
        for (int32_t n = 1; n <= limit; ++n)
        {
            Tick();
            if (controller.GetTalkLine() == line)
                return n;
        }
        return -1;
    }

    TalkInterface ui;
    TServiceInstall<CInterfaceService> m_interface;
    CLocalPlayer controller;
    CGamePlayer* side = nullptr;
    Speaker first;
    Speaker second;
};

TEST_F(Talks, ALastSynchronisedLineEndsTheTalkAndBothSpeakersStop)
{
    controller.StartTalkDefinition();
    controller.AddTalk(&first, 1, 2, 3, CStr(), 2, u"Hello");
    controller.AddTalkSyncPrev(&second, 4, 5, 6);
    controller.PlayTalkDefinition();
    // The line started at once: both speakers talk for its two seconds.
    EXPECT_EQ(first.got, (std::vector<Speaker::Got>{{25, 1, 2}}));
    EXPECT_EQ(second.got, (std::vector<Speaker::Got>{{25, 4, 2}}));
    EXPECT_EQ(TicksUntilLine(1), 60);
    Tick();
    EXPECT_EQ(controller.IsTalkPlaying(), 0);
    EXPECT_EQ(controller.GetTalk().GetSize(), 0);
    EXPECT_EQ(first.got.back().command, 26);
    EXPECT_EQ(second.got.back().command, 26);
}

TEST_F(Talks, LinesPausesAndDelayedLooksHoldTheirTime)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        int32_t seconds;
        int32_t ticks; // steps from the start until the next entry is current
    };
    const Case cases[] = {
        {"line without voice or duration lasts 5 s", CLocalPlayer::TalkLine, 0, 150},
        {"line of 1 s", CLocalPlayer::TalkLine, 1, 30},
        {"pause of 0 s ends on the next step", CLocalPlayer::TalkPause, 0, 1},
        {"pause of 2 s", CLocalPlayer::TalkPause, 2, 60},
        {"delayed look-at of 100 ticks", CLocalPlayer::TalkDelayedLookAt, 100, 101},
    };
    for (const Case& c : cases)
    {
        controller.StartTalkDefinition();
        if (c.kind == CLocalPlayer::TalkLine)
            controller.AddTalk(nullptr, -1, 0, 0, CStr(), c.seconds, u"Line");
        else if (c.kind == CLocalPlayer::TalkPause)
            controller.AddTalkPause(c.seconds);
        else
            controller.AddTalkDelayedLookAt(10, 20, 30, 0, 0, 0, c.seconds, 1);
        controller.AddTalkPause(60);
        controller.PlayTalkDefinition();
        EXPECT_EQ(TicksUntilLine(1), c.ticks) << c.what;
    }
    EXPECT_EQ(ui.moves, (std::vector<int32_t>{130}));
}

TEST_F(Talks, ALookAtIsAppliedAndLeftInOneStep)
{
    controller.StartTalkDefinition();
    controller.AddTalkLookAt(5, 6, 20, 0, 0, 0);
    controller.AddTalk(&first, 1, 0, 0, CStr(), 1, u"After");
    controller.PlayTalkDefinition();
    EXPECT_EQ(ui.jumps, (std::vector<int32_t>{11}));
    EXPECT_EQ(controller.GetTalkLine(), 1);
    EXPECT_TRUE(first.got.empty());
    Tick();
    EXPECT_EQ(first.got.size(), 1u);
}

TEST_F(Talks, ADeadSpeakerEndsTheWholeTalk)
{
    controller.StartTalkDefinition();
    controller.AddTalk(&first, 1, 0, 0, CStr(), 3, u"One");
    controller.AddTalkSyncPrev(&second, 2, 0, 0);
    controller.AddTalk(&first, 1, 0, 0, CStr(), 3, u"Two");
    controller.PlayTalkDefinition();
    first.Die();
    Tick();
    EXPECT_EQ(controller.IsTalkPlaying(), 0);
    EXPECT_EQ(second.got.back().command, 26);
}

TEST_F(Talks, TheSpeechWindowShowsUnlessVoiceFilesSpeakAndChoicesAlwaysShow)
{
    struct Case
    {
        const char* what;
        int32_t tooltips;
        const char* voice;
        const char16_t* text;
        size_t opened;
    };
    const Case cases[] = {
        {"tooltips on", 1, "hello.wav", u"Hi", 1},
        {"tooltips off, no voice", 0, "", u"Hi", 1},
        {"tooltips off, voice file missing", 0, "missing.wav", u"Hi", 1},
        {"choice", 0, "", u"<choice>Yes|No", 1},
        {"no text", 1, "", u"", 0},
    };
    for (const Case& c : cases)
    {
        ui.opened.clear();
        ui.tooltips = c.tooltips;
        controller.StartTalkDefinition();
        controller.AddTalk(nullptr, -1, 0, 0, CStr(c.voice), 1, c.text);
        controller.PlayTalkDefinition();
        controller.ShowTalkWindow(10, 10, 0);
        controller.ShowTalkWindow(12, 10, 0); // moves the window
        EXPECT_EQ(ui.opened.size(), c.opened) << c.what;
    }
    EXPECT_EQ(ui.choices, 1);
}

TEST_F(Talks, SkippingAllDuringAChoiceTalkSkipsOneLine)
{
    controller.StartTalkDefinition();
    controller.AddTalk(&first, 1, 0, 0, CStr(), 5, u"First");
    controller.AddTalkPause(1);
    controller.AddTalk(&first, 1, 0, 0, CStr(), 5, u"<choice>Yes|No");
    controller.AddTalk(&first, 1, 0, 0, CStr(), 5, u"Last");
    controller.PlayTalkDefinition();
    controller.SkipTalk(1, 0);
    // The pause is passed over to the next line.
    EXPECT_EQ(controller.GetTalkLine(), 2);
    Tick();
    controller.ShowTalkWindow(0, 0, 0);
    // A choice line waits for the answer: a key does nothing, a click away from the answers neither.
    controller.SkipTalk(1, 0);
    EXPECT_EQ(controller.GetTalkLine(), 2);
    controller.SkipTalk(1, 1);
    EXPECT_EQ(controller.GetTalkLine(), 2);
    for (int32_t i = 0; i < 200; ++i)
        Tick();
    EXPECT_EQ(controller.GetTalkLine(), 2);
    ui.answer = 1;
    controller.SkipTalk(1, 1);
    EXPECT_EQ(controller.GetTalkLine(), 3);
    EXPECT_EQ(controller.GetTalkAnswer(), 1);
}

TEST_F(Talks, AnEmptyDefinitionDoesNothing)
{
    controller.StartTalkDefinition();
    controller.PlayTalkDefinition();
    EXPECT_EQ(controller.IsTalkPlaying(), 0);
    EXPECT_EQ(controller.GetTalkSpeaker(), nullptr);
}

// The command exchange of a network game: what the controller sends is kept, and delivered at a chosen tick.
class ExchangeSession : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return CNetSession::SESSION_CONNECTED; }
    int32_t SendGameStreamData(const void* data, int32_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        sent.emplace_back(bytes, bytes + size);
        return 1;
    }
    std::vector<std::vector<uint8_t>> sent;
};

TEST_F(Talks, InANetworkGameALineStartsWhenItsCommandComesBack)
{
    ExchangeSession session;
    TServiceInstall<CNetSession> install(&session);
    g_nGameState = GameStateNetwork;
    controller.StartTalkDefinition();
    controller.AddTalk(nullptr, -1, 0, 0, CStr(), 1, u"Narrator");
    controller.AddTalk(&first, 1, 0, 0, CStr(), 1, u"Spoken");
    controller.PlayTalkDefinition();
    // A line without a talk command starts at once and lasts its second in game ticks.
    EXPECT_EQ(TicksUntilLine(1), 30);
    Tick();
    // The spoken line waits for its command: no speaker yet, and time does not run.
    EXPECT_EQ(controller.GetTalkSpeaker(), nullptr);
    for (int32_t i = 0; i < 40; ++i)
        Tick();
    EXPECT_EQ(controller.GetTalkLine(), 1);
    // A command for another line is dropped; the line's own starts it.
    // Commands are counted objects: what the controller queues keeps its own reference.
    auto stale = CRefPtr<CCommand>::Adopted(new CCommand(CLocalPlayer::CommandTalk));
    stale->m_dwParam = 0;
    controller.ReceiveTalkCommand(side->GetPlayer(0), stale.Get());
    EXPECT_EQ(controller.GetTalkSpeaker(), nullptr);
    auto start = CRefPtr<CCommand>::Adopted(new CCommand(CLocalPlayer::CommandTalk));
    start->m_dwParam = 1;
    controller.ReceiveTalkCommand(side->GetPlayer(0), start.Get());
    EXPECT_EQ(controller.GetTalkSpeaker(), &first);
    for (int32_t i = 0; i < 29; ++i)
        Tick();
    EXPECT_EQ(controller.IsTalkPlaying(), 1);
    Tick();
    EXPECT_EQ(controller.IsTalkPlaying(), 0);
    g_nGameState = GameStateStartUp;
}

// The talk entries and the assistant's block go with the controller's record. A developer who sets
// TARNHELVE_WRITE_FUZZ_SEEDS to a folder gets the record there as a seed of the controller's load fuzzing.
TEST_F(Talks, TalkEntriesAndTheAssistantSurviveTheControllersRecord)
{
    CClassRegistry registry;
    registry.Register(CClassInfo::For<CLocalPlayer>(ClassIds::LocalPlayer));
    CLocalPlayer saved;
    saved.AddTalk(nullptr, -1, 2, 3, CStr("voice.wav"), 4, u"Line <choice>Yes|No");
    saved.AddTalkPause(2);
    saved.AddTalkDelayedLookAt(300, 400, 20, 5, 6, 1, 100, 2);
    saved.GetAssistant().ShowHint(12, CShort3(512, 768, 0));
    saved.GetAssistant().SetCounts(4, 6, 7);
    const std::vector<uint8_t> bytes = playertests::SaveThrough(registry, &saved);
    int32_t state = -1;
    CLocalPlayer* loaded = playertests::LoadThrough<CLocalPlayer>(registry, bytes, state);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetTalk().GetSize(), 3);
    const CTalkEntry& line = loaded->GetTalk()[0];
    EXPECT_EQ(line.voice, CStr("voice.wav"));
    EXPECT_EQ(line.text, CWStr(u"Line <choice>Yes|No"));
    EXPECT_EQ(line.word7, 4);
    EXPECT_EQ(loaded->GetTalk()[2].tail[6], 100);
    EXPECT_EQ(loaded->GetAssistant().m_current, 12);
    EXPECT_EQ(loaded->GetAssistant().m_position.y, 768);
    EXPECT_EQ(loaded->GetAssistant().m_secondThreshold, 6);
    if (const auto folder = platform::GetEnvironmentValue("TARNHELVE_WRITE_FUZZ_SEEDS"))
    {
        std::ofstream out(*folder + "/talk_and_assistant", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    delete loaded;
}

// A voice whose wave is 2.3 seconds long: 16-bit mono at 22,050 samples a second.
class VoiceWaves : public CSoundService
{
public:
    void* WaveGet(const char* name) override { return std::string(name) == "Voice.wav" ? &m_wave : nullptr; }
    void WaveRelease(void*) override {}
    bool GetWaveFormat(void* wave, STalkWave& format) override
    {
        if (wave != &m_wave)
            return false;
        format.bytes = 22050 * 2 * 23 / 10;
        format.sampleRate = 22050;
        format.bitsPerSample = 16;
        format.stereo = 0;
        return true;
    }

private:
    int32_t m_wave = 0;
};

TEST_F(Talks, AVoiceLastsItsWholeSecondsRoundedUpAndANegativeGestureSendsNoTalkCommand)
{
    VoiceWaves waves;
    TServiceInstall<CSoundService> sound(&waves);
    controller.StartTalkDefinition();
    controller.AddTalk(&first, -1, 0, 0, CStr("Voice.wav"), 0, u"Line");
    controller.AddTalkPause(60);
    controller.PlayTalkDefinition();
    EXPECT_EQ(TicksUntilLine(1), 90);
    EXPECT_TRUE(first.got.empty());
}

} // namespace
} // namespace talkstest
