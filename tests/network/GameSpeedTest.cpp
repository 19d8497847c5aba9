// The game speed balance of a running network game and the status line's waiting text, on a fake peer session with
// a recording game clock.
#include "core/CWStr.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/NetGameSpeed.h"
#include "core/Translation.h"
#include "graphics/CDebugScreen.h"
#include "tests/network/StreamSessionFixture.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/FakeSessionPackets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace platform::net;

namespace gamespeedtest
{
namespace
{

constexpr PlayerId SpHost = 0x101;
constexpr PlayerId SpLocal = 0x202;
constexpr PlayerId SpOther = 0x303;

class RecordingGameClock : public CNetGameClock
{
public:
    uint32_t GetTickCountMs() override { return ms; }
    int64_t AdjustTickLength(int32_t change, int32_t limit) override
    {
        adjustments.emplace_back(change, limit);
        return 0;
    }
    uint32_t GetTicksLate() override { return late; }

    uint32_t ms = 5000;
    uint32_t late = 0;
    std::vector<std::pair<int32_t, int32_t>> adjustments;
};

// Texts of the waiting keys as formats that show their numbers.
int32_t SpTranslate(CWStr& out, const char* key)
{
    if (std::strcmp(key, "translateWaitingForInitialisation_i") == 0)
        out = CWStr(u"Starting %d");
    else if (std::strcmp(key, "translateWaitingForCommands") == 0)
        out = CWStr(u"Waiting");
    else
        out = CStr(key).ToWStr();
    return 1;
}

class GameSpeed : public streamsession::StreamSessionFixture
{
protected:
    void SetUp() override
    {
        StreamSessionFixture::SetUp();
        if (HasFatalFailure())
            return;
        gamestream::SetTurnReceiver([](const uint8_t*, int32_t, int32_t) {});
        gamestream::SetMessageSink([](const char16_t*) {});
        m_translation = GetTranslationHook();
        SetTranslationHook(SpTranslate);
        GameSpeedSettings() = {};
    }
    void TearDown() override
    {
        CDPNetBase::CloseSession();
        StreamSessionFixture::TearDown();
        SetTranslationHook(m_translation);
        GameSpeedSettings() = {};
    }

    // A client whose game runs from tick 0 at clock time 5000 ms.
    void StartClient()
    {
        testsupport::AnnounceThreePlayers(*m_peer, {SpHost, u"Hal"}, {SpLocal, u"Lou"}, {SpOther, u"Oda"}, false);
        testsupport::StartGameStreams(false);
    }
    // Turns from the host, numbered on from the last; executed when `execute`.
    void Turns(int32_t count, bool execute)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const uint8_t end = gamestream::ItemEndTurn;
            testsupport::Arrive(*m_peer, m_buffers, SpHost,
                                testsupport::BuildItemsPacket(NETPACKET_TURN_FROM_HOST, m_number++, 0, 0,
                                                              {{SpHost, &end, 1}}));
            CDPNetBase::ReceivePackets();
        }
        if (!execute)
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            m_tick += CDPNetBase::GetTurnLengthTicks();
            CDPNetBase::SetGameThreadTick(m_tick);
            CDPNetBase::ReceivePackets();
        }
    }
    std::string Waiting() const { return CDPNetBase::GetWaitingText().ToStr().c_str(); }

    RecordingGameClock m_clock;
    TServiceInstall<CNetGameClock> m_install{&m_clock};
    TranslationHook m_translation = nullptr;
    int32_t m_number = 0;
    uint32_t m_tick = 0;
};

// With the console's defaults the balance grows by 120 while turns are overdue, stays otherwise, never leaves +-400,
// and every step ends with the tick length adjusted by it within the clamp.
TEST_F(GameSpeed, OverdueTurnsRaiseTheBalanceWithinItsClamp)
{
    StartClient();
    CDPNetBase::BalanceGameSpeed();
    EXPECT_TRUE(m_clock.adjustments.empty()) << "no turn executed yet";
    Turns(1, true);
    m_clock.adjustments.clear();
    // The next turn is overdue from the turn length on.
    CDPNetBase::SetGameThreadTick(m_tick + CDPNetBase::GetTurnLengthTicks());
    for (int32_t expected : {120, 240, 360, 400, 400})
    {
        CDPNetBase::BalanceGameSpeed();
        EXPECT_EQ(CDPNetBase::GetBalance(), expected);
        EXPECT_EQ(CDPNetBase::GetBalanceCount(), -10);
        ASSERT_FALSE(m_clock.adjustments.empty());
        EXPECT_EQ(m_clock.adjustments.back(), std::make_pair(expected, 400));
    }
    EXPECT_EQ(CDebugScreen::GetText(50, 5, 22), "Balance (400, 5, 0, 0)");
    // In time again: the balance stays; the count goes up.
    CDPNetBase::SetGameThreadTick(m_tick);
    CDPNetBase::BalanceGameSpeed();
    EXPECT_EQ(CDPNetBase::GetBalance(), 400);
    EXPECT_EQ(CDPNetBase::GetBalanceCount(), -9);
    // A smaller clamp from the console holds it as well.
    GameSpeedSettings().clamp = 100;
    CDPNetBase::BalanceGameSpeed();
    EXPECT_EQ(CDPNetBase::GetBalance(), 100);
    EXPECT_EQ(m_clock.adjustments.back(), std::make_pair(100, 100));
}

// Three waiting turns shorten (or lengthen) the tick at once by (b - 50) per mille within the limit, before the
// step's own adjustment by b; with a smoothing factor below 1 the balance decays toward the step down.
TEST_F(GameSpeed, PilingTurnsCorrectTheTickFirst)
{
    StartClient();
    Turns(1, true);
    CDPNetBase::SetGameThreadTick(m_tick + CDPNetBase::GetTurnLengthTicks());
    CDPNetBase::BalanceGameSpeed();
    ASSERT_EQ(CDPNetBase::GetBalance(), 120);
    CDPNetBase::SetGameThreadTick(m_tick);
    Turns(3, false);
    m_clock.adjustments.clear();
    CDPNetBase::BalanceGameSpeed();
    using Adjustments = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(m_clock.adjustments, (Adjustments{{70, 400}, {120, 400}}));
    EXPECT_EQ(CDPNetBase::GetBalanceCount(), 0);

    GameSpeedSettings().factor = 0.5f;
    m_clock.adjustments.clear();
    CDPNetBase::BalanceGameSpeed();
    // (120 - 50) x 0.5 + 0.5 x 120 = 95.
    EXPECT_EQ(m_clock.adjustments, (Adjustments{{70, 400}, {95, 400}}));
    EXPECT_EQ(DecayBalance(-400, GameSpeedSettings()), -425);
}

// While a migration runs the balance rests; the host's loss resets it.
TEST_F(GameSpeed, AMigrationResetsTheBalanceAndHoldsIt)
{
    StartClient();
    Turns(1, true);
    CDPNetBase::SetGameThreadTick(m_tick + CDPNetBase::GetTurnLengthTicks());
    CDPNetBase::BalanceGameSpeed();
    ASSERT_EQ(CDPNetBase::GetBalance(), 120);
    CDPNetBase::OnHostMigrate(0);
    EXPECT_TRUE(CDPNetBase::IsMigrating());
    EXPECT_EQ(CDPNetBase::GetBalance(), 0);
    m_clock.adjustments.clear();
    CDPNetBase::BalanceGameSpeed();
    EXPECT_TRUE(m_clock.adjustments.empty());
    // Once the next turn is not due the waiting screen ends the migration's rest.
    CDPNetBase::SetGameThreadTick(m_tick);
    CDPNetBase::UpdateWaitScreen();
    EXPECT_FALSE(CDPNetBase::IsMigrating());
}

// The first turn's wait counts down from 180 seconds and then shows nothing; a client waiting longer than the turn
// length for a turn says so; a turn that is not due clears the line.
TEST_F(GameSpeed, WaitingTextsCountDownAndClear)
{
    StartClient();
    CDPNetBase::SetGameThreadTick(CDPNetBase::GetTurnLengthTicks());
    struct SCase
    {
        uint32_t ms;
        const char* text;
    };
    for (const SCase& c : {SCase{5000, "Starting 180"}, SCase{35999, "Starting 150"}, SCase{185000, "Starting 0"},
                           SCase{186000, ""}})
    {
        m_clock.ms = c.ms;
        CDPNetBase::UpdateWaitScreen();
        EXPECT_EQ(Waiting(), c.text) << c.ms;
    }
    Turns(1, true);
    CDPNetBase::UpdateWaitScreen();
    EXPECT_EQ(Waiting(), "");
    // Turn length and setting + 1 ticks are no wait yet; one more is.
    CDPNetBase::SetGameThreadTick(m_tick + CDPNetBase::GetTurnLengthSetting() + 1);
    CDPNetBase::UpdateWaitScreen();
    EXPECT_EQ(Waiting(), "");
    CDPNetBase::SetGameThreadTick(m_tick + CDPNetBase::GetTurnLengthSetting() + 2);
    CDPNetBase::UpdateWaitScreen();
    EXPECT_EQ(Waiting(), "Waiting");
}

} // namespace
} // namespace gamespeedtest
