// The local player tells the mission that the interface's talk layout is ready or left: at once in a game on this
// machine, as command 321 through the turns in a network game.
#include "app/state/CGame.h"
#include "core/NetTraceLog.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "objects/CCommand.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/state/GameFixture.h"
#include "tests/support/TraceCapture.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace localplayertalklayouttest
{
namespace
{

// Keeps the values of a command rather than a pointer to it, so the checks don't depend on how
// long the command lives. In x the test expects the player number, in y the reported value.
struct Sent
{
    int32_t command;
    int32_t x;
    int32_t y;
};

class RecordingController : public CLocalPlayer
{
public:
    // Stands in for the real issuing: the command ends in the list and enters no turn, so nothing
    // here carries it out.
    void IssueCommand(CCommand* command, CGeneric*) override
    {
        sent.push_back({command->m_nCom, command->m_pos1.x, command->m_pos1.y});
    }
    std::vector<Sent> sent;
};

class HostSession : public CNetSession
{
public:
    // The hosting flag alone makes the controller take the game for a network game.
    uint32_t GetSessionFlags() override { return SESSION_HOSTING; }
};

class LocalPlayerTalkLayout : public GameFixture
{
protected:
    LocalPlayerTalkLayout()
    {
        AddWorlds(1);
        side = CreateGamePlayer(3, 3, 0, 16, 0, 0, nullptr);
        controller.SetPlayer(side->GetPlayer(0), 0);
        SetNetTraceSwitch(5, 1);
        // Channel 5 is also traced offline, because the first half of the test runs without a
        // session. The destructor turns both settings back.
        SetNetTraceOffline(1);
    }
    ~LocalPlayerTalkLayout() override
    {
        SetNetTraceOffline(0);
        SetNetTraceSwitch(5, 0);
        // Unbinds while side's player and the controller both still exist.
        controller.SetPlayer(nullptr, -1);
    }

    CGamePlayer* side = nullptr;
    RecordingController controller;
    testsupport::TraceCapture trace;
};

TEST_F(LocalPlayerTalkLayout, TheMissionHearsAtOnceOrEveryPeerThroughCommand321)
{
    ASSERT_NE(CGame::GetWorld(0)->m_script, nullptr);
    const int32_t number = side->GetPlayer(0)->GetNumber();
    for (const int32_t value : {1, 0})
    {
        trace.Clear();
        controller.ReportTalkLayout(value);
        const std::vector<std::string> lines = trace.Channel(5);
        ASSERT_EQ(lines.size(), 1u) << value;
        // Searching back from position 0 makes this a prefix test: for value 1 the line must begin
        // with "AIW::SEEPITT: 1, " and the player number. What follows is left open.
        EXPECT_EQ(lines[0].rfind("AIW::SEEPITT: " + std::to_string(value) + ", " + std::to_string(number) + ",", 0), 0u)
            << lines[0];
    }
    EXPECT_TRUE(controller.sent.empty());

    HostSession session;
    // Installed after the local half, since from here on the same call must send a command instead
    // of writing the trace.
    TServiceInstall<CNetSession> install(&session);
    trace.Clear();
    controller.ReportTalkLayout(1);
    EXPECT_TRUE(trace.Channel(5).empty()) << "a network game's mission hears it when the command executes";
    ASSERT_EQ(controller.sent.size(), 1u);
    EXPECT_EQ(controller.sent[0].command, 321);
    EXPECT_EQ(controller.sent[0].x, number);
    EXPECT_EQ(controller.sent[0].y, 1);
}

TEST_F(LocalPlayerTalkLayout, WithoutAPlayerNothingIsReported)
{
    // This controller never gets a player, unlike the fixture's own.
    RecordingController idle;
    idle.ReportTalkLayout(1);
    EXPECT_TRUE(trace.Channel(5).empty());
    EXPECT_TRUE(idle.sent.empty());
}

} // namespace
} // namespace localplayertalklayouttest
