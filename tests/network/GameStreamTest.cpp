#include "core/CMemoryStream.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/CNetPacket.h"
#include "core/TraceLog.h"
#include "platform/ComputerName.h"
#include "tests/network/StreamSessionFixture.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/FakeSessionPackets.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace platform::net;

namespace
{

constexpr PlayerId GsHost = 0x101;
constexpr PlayerId GsLocal = 0x202;
constexpr PlayerId GsOther = 0x303;

struct SGsItem
{
    uint32_t sender = 0;
    std::vector<uint8_t> data;
};

// A type-11 or type-12 packet of items given newest first.
std::vector<uint8_t> GsPacket(uint32_t type, int32_t number, const std::vector<SGsItem>& newestFirst, int32_t turn = 0,
                              uint32_t checksum = 0)
{
    std::vector<testsupport::SPacketItem> items;
    for (const SGsItem& item : newestFirst)
        items.push_back({item.sender, item.data.data(), item.data.size()});
    return testsupport::BuildItemsPacket(type, number, turn, checksum, items);
}

// Items numbered from `newest` down, each a two-byte command (1, its number).
std::vector<SGsItem> GsCommands(uint32_t sender, int32_t newest, int32_t count)
{
    std::vector<SGsItem> items;
    for (int32_t i = 0; i < count; ++i)
        items.push_back({sender, {1, static_cast<uint8_t>(newest - i)}});
    return items;
}

// A type-11 packet numbered 0 around a payload given uncompressed.
std::vector<uint8_t> GsRawPacket(uint8_t count, const std::vector<uint8_t>& payload)
{
    uint8_t* block = nullptr;
    int32_t length = 0;
    {
        CMemoryStream out(&block, &length, CStream::WriteCompressed);
        out.write(payload.data(), static_cast<int32_t>(payload.size()));
        out.Close();
    }
    std::vector<uint8_t> packet(20 + static_cast<size_t>(length), 0);
    packet[0] = NETPACKET_COMMANDS_TO_HOST;
    packet[16] = static_cast<uint8_t>(length);
    packet[17] = static_cast<uint8_t>(length >> 8);
    packet[18] = count;
    for (int32_t i = 0; i < length; ++i)
        packet[19 + static_cast<size_t>(i)] = block[i];
    delete[] block;
    return packet;
}

using FakePeerSessionSend = testsupport::FakePeerSession::SSend;

gamestream::SDataPacket Parse(const std::vector<uint8_t>& bytes)
{
    gamestream::SDataPacket parsed;
    const char* why = "";
    EXPECT_TRUE(gamestream::ParseDataPacket(bytes.data(), static_cast<uint32_t>(bytes.size()), parsed, why)) << why;
    return parsed;
}

uint32_t GsWord(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// A session on a fake peer session with three players (the host, this machine, one more) and the game streams of
// this machine's role; the game thread's tick is the test's own. Turns go to a recorder, screen messages too.
class GameStreams : public streamsession::StreamSessionFixture
{
protected:
    void SetUp() override
    {
        StreamSessionFixture::SetUp();
        if (HasFatalFailure())
            return;
        gamestream::SetTurnReceiver(
            [this](const uint8_t* data, int32_t size, int32_t player) {
                m_delivered.push_back({static_cast<uint32_t>(player), {data, data + size}});
            });
        gamestream::SetMessageSink([this](const char16_t* text) { m_messages.push_back(CWStr(text).ToStr().c_str()); });
    }
    void TearDown() override
    {
        CDPNetBase::CloseSession();
        // A closing session cancels the sends still in flight, which lets go of the streams they hold.
        CompleteSends(DPNERR_USERCANCEL);
        StreamSessionFixture::TearDown();
    }

    // This machine is GsLocal; it hosts or GsHost does. The game runs from tick 0.
    void Join(bool hosting)
    {
        m_hosting = hosting;
        m_host = hosting ? GsLocal : GsHost;
        testsupport::AnnounceThreePlayers(*m_peer, {GsHost, u"Hal"}, {GsLocal, u"Lou"}, {GsOther, u"Oda"}, hosting);
        CDPNetBase::SetPlayerNumber(GsHost, 0);
        CDPNetBase::SetPlayerNumber(GsLocal, 1);
        CDPNetBase::SetPlayerNumber(GsOther, 2);
        testsupport::StartGameStreams(hosting);
    }

    // A packet arriving from a player, handled as the session handles it.
    void Receive(PlayerId from, std::vector<uint8_t> bytes)
    {
        testsupport::ArriveAndReceive(*m_peer, m_buffers, from, std::move(bytes));
    }
    // One game-thread tick: the receive step with the game streams' steps.
    void Tick(uint32_t tick)
    {
        CDPNetBase::SetGameThreadTick(tick);
        CDPNetBase::ReceivePackets();
    }
    // Completes every send with a context made so far, as the peer session would.
    void CompleteSends(uint32_t result = DPN_OK)
    {
        for (; m_completed < m_peer->Sends().size(); ++m_completed)
        {
            const uint64_t context = m_peer->Sends()[m_completed].userContext;
            if (context == 0)
                continue;
            auto* stream = reinterpret_cast<CNetSendContext*>(static_cast<uintptr_t>(context));
            stream->m_hrResult = result;
            stream->OnSendCompleted(m_peer.get());
            stream->Release();
        }
    }
    // The sends of a type from here on.
    std::vector<FakePeerSessionSend> SendsOfType(uint32_t type, size_t from = 0) const
    {
        std::vector<FakePeerSessionSend> found;
        const auto& sends = m_peer->Sends();
        for (size_t i = from; i < sends.size(); ++i)
            if (sends[i].data.size() >= 4 && GsWord(sends[i].data, 0) == type)
                found.push_back(sends[i]);
        return found;
    }
    static CGameStreamClient& HostReceiver() { return *gamestream::Streams().hostReceiver; }
    static CGameStreamClient& Executing() { return *gamestream::Streams().executing; }
    static int32_t Slot(PlayerId id) { return CDPNetBase::FindSlot(id); }

    std::vector<SGsItem> m_delivered;
    std::vector<std::string> m_messages;
    size_t m_completed = 0;
    bool m_hosting = false;
    PlayerId m_host = 0;
};

TEST(GameStreamTurnLength, FollowsTheGameRateAndIsNeverZero)
{
    struct SCase
    {
        uint32_t rate;
        uint32_t setting;
        uint32_t ticks;
    };
    for (const SCase& c : {SCase{30, 5, 5}, SCase{3, 5, 1}, SCase{1, 1, 1}, SCase{60, 5, 10}, SCase{45, 5, 7}})
        EXPECT_EQ(gamestream::ComputeTurnLength(c.rate, c.setting), c.ticks) << c.rate << " " << c.setting;
}

TEST(GameStreamPackets, AHandMadePacketReadsAsItsItemsNewestFirst)
{
    const std::vector<uint8_t> packet =
        GsPacket(NETPACKET_TURN_FROM_HOST, 7, {{GsHost, {0xFF}}, {GsOther, {1, 2, 3}}}, 32, 0xDEADBEEF);
    // Header fields at their offsets, the payload size and the padding byte.
    EXPECT_EQ(GsWord(packet, 0), 12u);
    EXPECT_EQ(GsWord(packet, 4), 7u);
    EXPECT_EQ(GsWord(packet, 8), 32u);
    EXPECT_EQ(GsWord(packet, 12), 0xDEADBEEFu);
    EXPECT_EQ(packet[16] | packet[17] << 8, static_cast<int>(packet.size()) - 20);
    EXPECT_EQ(packet[18], 2);
    EXPECT_EQ(packet.back(), 0);
    const gamestream::SDataPacket parsed = Parse(packet);
    ASSERT_EQ(parsed.items.size(), 2u);
    EXPECT_EQ(parsed.items[0].sender, GsHost);
    EXPECT_EQ(parsed.items[0].data, std::vector<uint8_t>{0xFF});
    EXPECT_EQ(parsed.items[1].sender, GsOther);
    EXPECT_EQ(parsed.items[1].data, (std::vector<uint8_t>{1, 2, 3}));
}

// The whole road of a command on the host: its local command stream sends it to itself, the command client hands it
// to the turn stream, the turn stream closes turns and sends them to everybody, and the turn client executes them one
// turn length apart; the game thread holds between turns.
TEST_F(GameStreams, TheHostsCommandComesBackInATurnEveryTurnLength)
{
    Join(true);
    // The host plays alone: the others never send.
    CDPNetBase::SetSlotActive(Slot(GsHost), 0);
    CDPNetBase::SetSlotActive(Slot(GsOther), 0);
    const uint8_t command[] = {1, 42};
    ASSERT_EQ(CDPNetBase::QueueLocalCommand(command, 2), 1);
    std::vector<uint32_t> executedAt;
    size_t seen = 0;
    for (uint32_t tick = 0; tick < 60; ++tick)
    {
        const int32_t turn = gamestream::Turns().clientTurn;
        Tick(tick);
        CompleteSends();
        // What the peer session sent to this machine or to everybody comes back to it.
        const std::vector<FakePeerSessionSend> sends(m_peer->Sends().begin() + static_cast<std::ptrdiff_t>(seen),
                                                     m_peer->Sends().end());
        seen = m_peer->Sends().size();
        for (const FakePeerSessionSend& send : sends)
            if (send.to == GsLocal || send.to == AllPlayers)
                Receive(GsLocal, send.data);
        if (gamestream::Turns().clientTurn != turn)
            executedAt.push_back(tick);
    }
    ASSERT_GE(executedAt.size(), 8u);
    for (size_t i = 1; i < executedAt.size(); ++i)
        EXPECT_EQ(executedAt[i] - executedAt[i - 1], CDPNetBase::GetTurnLengthTicks()) << i;
    ASSERT_EQ(m_delivered.size(), 1u);
    EXPECT_EQ(m_delivered[0].data, std::vector<uint8_t>(command, command + 2));
    // Delivered with the sender's player number.
    EXPECT_EQ(m_delivered[0].sender, 1u);
    EXPECT_FALSE(CDPNetBase::IsPaused());
    // Every type-12 packet went to everybody with the host's client turn and at most three items.
    for (const FakePeerSessionSend& send : SendsOfType(NETPACKET_TURN_FROM_HOST))
    {
        EXPECT_EQ(send.to, AllPlayers);
        EXPECT_EQ(send.flags, DPNSEND_NONSEQUENTIAL | DPNSEND_PRIORITY_HIGH);
        EXPECT_EQ(send.timeoutMs, 1000u);
        EXPECT_LE(Parse(send.data).items.size(), 3u);
    }
}

TEST_F(GameStreams, AnIdleCommandStreamSendsAKeepAliveThatTheHostDrops)
{
    Join(false);
    CGameStreamServer& input = *gamestream::Streams().input;
    gamestream::Turns().clientTurn = 1;
    Tick(1);
    EXPECT_TRUE(SendsOfType(NETPACKET_COMMANDS_TO_HOST).empty()) << "one idle turn is not enough";
    gamestream::Turns().clientTurn = 2;
    Tick(2);
    const std::vector<FakePeerSessionSend> sends = SendsOfType(NETPACKET_COMMANDS_TO_HOST);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].to, GsHost);
    const gamestream::SDataPacket keepAlive = Parse(sends[0].data);
    ASSERT_EQ(keepAlive.items.size(), 1u);
    EXPECT_EQ(keepAlive.items[0].data, std::vector<uint8_t>{gamestream::ItemKeepAlive});
    EXPECT_EQ(keepAlive.turn, 2);
    EXPECT_EQ(input.GetLastSendTurn(), 2);

    // On the host the same packet is taken and dropped.
    CDPNetBase::CloseSession();
    ASSERT_EQ(CDPNetBase::Init(), 1);
    Join(true);
    Receive(GsOther, sends[0].data);
    EXPECT_EQ(HostReceiver().GetLastNumber(Slot(GsOther)), 0);
    EXPECT_EQ(HostReceiver().GetWaitingCount(), 0);
    EXPECT_TRUE(HostReceiver().GetLog().empty());
}

TEST_F(GameStreams, AFirstPacketNumberedThreeOrMoreIsNotKept)
{
    Join(true);
    testsupport::TraceLogCapture trace;
    Receive(GsOther, GsPacket(NETPACKET_COMMANDS_TO_HOST, 3, GsCommands(GsOther, 3, 3)));
    EXPECT_EQ(HostReceiver().GetLastNumber(Slot(GsOther)), -1);
    EXPECT_EQ(HostReceiver().GetEarlyCount(Slot(GsOther)), 0);
    EXPECT_TRUE(SendsOfType(NETPACKET_RESEND_REQUEST).empty());
    // Numbered 2 it is taken whole.
    Receive(GsOther, GsPacket(NETPACKET_COMMANDS_TO_HOST, 2, GsCommands(GsOther, 2, 3)));
    EXPECT_EQ(HostReceiver().GetLastNumber(Slot(GsOther)), 2);
    ASSERT_EQ(HostReceiver().GetLog().size(), 3u);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(HostReceiver().GetLog()[static_cast<size_t>(i)]->m_pData[1], i);
}

TEST_F(GameStreams, AnEarlyPacketIsKeptAsideAndJoinsOnceTheGapIsFilled)
{
    Join(true);
    const int32_t slot = Slot(GsOther);
    Receive(GsOther, GsPacket(NETPACKET_COMMANDS_TO_HOST, 0, GsCommands(GsOther, 0, 1)));
    ASSERT_EQ(HostReceiver().GetLastNumber(slot), 0);
    // Items 5, 4 and 3 arrive while 1 and 2 are missing.
    Receive(GsOther, GsPacket(NETPACKET_COMMANDS_TO_HOST, 5, GsCommands(GsOther, 5, 3)));
    EXPECT_EQ(HostReceiver().GetLastNumber(slot), 0);
    EXPECT_EQ(HostReceiver().GetEarlyCount(slot), 3);
    const std::vector<FakePeerSessionSend> requests = SendsOfType(NETPACKET_RESEND_REQUEST);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].to, GsOther);
    EXPECT_EQ(requests[0].data.size(), 12u);
    EXPECT_EQ(GsWord(requests[0].data, 4), 1u);
    EXPECT_EQ(GsWord(requests[0].data, 8), 3u);
    EXPECT_EQ(requests[0].flags, DPNSEND_NOCOMPLETE | DPNSEND_NONSEQUENTIAL | DPNSEND_PRIORITY_HIGH);
    // The answer brings 1 to 3; the kept 4 and 5 follow in order.
    Receive(GsOther, GsPacket(NETPACKET_COMMANDS_TO_HOST, 3, GsCommands(GsOther, 3, 3)));
    EXPECT_EQ(HostReceiver().GetLastNumber(slot), 5);
    EXPECT_EQ(HostReceiver().GetEarlyCount(slot), 0);
    ASSERT_EQ(HostReceiver().GetLog().size(), 6u);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(HostReceiver().GetLog()[static_cast<size_t>(i)]->m_pData[1], i);
}

TEST_F(GameStreams, APausedEndSetsThePauseAndTheNextEndReleasesIt)
{
    Join(false);
    const uint8_t paused = gamestream::ItemPausedEnd;
    const uint8_t end = gamestream::ItemEndTurn;
    Receive(GsHost, GsPacket(NETPACKET_TURN_FROM_HOST, 1, {{GsHost, {end}}, {GsOther, {1, 9}}}));
    Receive(GsHost, GsPacket(NETPACKET_TURN_FROM_HOST, 2, {{GsHost, {paused}}, {GsHost, {end}}, {GsOther, {1, 9}}}));
    Receive(GsHost, GsPacket(NETPACKET_TURN_FROM_HOST, 3, {{GsHost, {end}}, {GsHost, {paused}}, {GsHost, {end}}}));
    // A turn from anyone but the host is ignored.
    Receive(GsOther, GsPacket(NETPACKET_TURN_FROM_HOST, 4, {{GsOther, {end}}}));
    const uint32_t length = CDPNetBase::GetTurnLengthTicks();
    Tick(length);
    EXPECT_EQ(gamestream::Turns().clientTurn, 1);
    ASSERT_EQ(m_delivered.size(), 1u);
    EXPECT_EQ(m_delivered[0].sender, 2u);
    EXPECT_FALSE(CDPNetBase::IsPaused());
    Tick(2 * length - 1);
    EXPECT_EQ(gamestream::Turns().clientTurn, 1) << "one turn a turn length";
    Tick(2 * length);
    EXPECT_TRUE(CDPNetBase::IsPaused());
    Tick(3 * length);
    EXPECT_FALSE(CDPNetBase::IsPaused());
    EXPECT_EQ(m_messages, (std::vector<std::string>{"Pause set", "Pause released"}));
    Tick(10 * length);
    EXPECT_EQ(gamestream::Turns().clientTurn, 3);
    // Executed items carry the game time and their turn.
    ASSERT_EQ(Executing().GetLog().size(), 4u);
    EXPECT_EQ(Executing().GetLog()[2]->m_dwTurn, 1u);
}

TEST_F(GameStreams, APlayersSixthPauseRequestDoesNotPause)
{
    Join(true);
    const uint8_t request = gamestream::ItemPausedEnd;
    int32_t number = 0;
    const auto ask = [&]
    {
        Receive(GsOther, GsPacket(NETPACKET_COMMANDS_TO_HOST, number, {{GsOther, {request}}}));
        ++number;
        return gamestream::Turns().pausedByPlayer;
    };
    for (int32_t pause = 1; pause <= 5; ++pause)
    {
        EXPECT_TRUE(ask()) << "request " << pause;
        EXPECT_FALSE(ask()) << "the toggle back";
    }
    EXPECT_FALSE(ask()) << "the sixth request";
    EXPECT_EQ(HostReceiver().GetWaitingCount(), 0) << "pause requests are not queued";
    // The host pauses and releases for everybody whatever the count.
    const uint8_t start = gamestream::ItemHostPauseStart;
    Receive(GsLocal, GsPacket(NETPACKET_COMMANDS_TO_HOST, 0, {{GsLocal, {start}}}));
    EXPECT_TRUE(gamestream::Turns().hostPaused);
}

// The host closes a turn only while every active player's input is fresh and the reported turns are close.
TEST_F(GameStreams, TheHostWaitsForLaggingOrDivergingPlayers)
{
    Join(true);
    dpnet::SSessionState& state = dpnet::State();
    gamestream::STurnState& turns = gamestream::Turns();
    const uint32_t length = CDPNetBase::GetTurnLengthTicks();
    const auto setInputs = [&](int32_t host, int32_t local, int32_t other)
    {
        CDPNetBase::Lock();
        state.lastInputTurn[static_cast<size_t>(Slot(GsHost))] = host;
        state.lastInputTurn[static_cast<size_t>(Slot(GsLocal))] = local;
        state.lastInputTurn[static_cast<size_t>(Slot(GsOther))] = other;
        // Each call looks for the oldest input again when its slot held it.
        for (const PlayerId id : {GsHost, GsLocal, GsOther})
            CDPNetBase::SetSlotActive(Slot(id), 1);
        CDPNetBase::Unlock();
    };
    const auto setReported = [&](int32_t low, int32_t high)
    {
        CDPNetBase::SetSlotTurns(Slot(GsOther), state.lastInputTurn[static_cast<size_t>(Slot(GsOther))], low);
        CDPNetBase::SetSlotTurns(Slot(GsLocal), state.lastInputTurn[static_cast<size_t>(Slot(GsLocal))], high);
        state.choices.lowestClientTurn = Slot(GsOther);
        state.choices.highestClientTurn = Slot(GsLocal);
    };
    uint32_t tick = 0;
    const auto closes = [&]
    {
        const int32_t before = turns.serverTurn;
        tick += length;
        Tick(tick);
        CompleteSends();
        return turns.serverTurn > before;
    };
    setInputs(0, 0, 0);
    EXPECT_TRUE(closes());
    EXPECT_TRUE(closes());
    EXPECT_TRUE(closes());
    // Server turn 3, oldest input at turn 0.
    EXPECT_FALSE(closes());
    EXPECT_TRUE(turns.serverWaiting);
    setInputs(3, 3, 3);
    EXPECT_TRUE(closes());
    EXPECT_FALSE(turns.serverWaiting);

    setInputs(4, 4, 4);
    setReported(0, 5);
    EXPECT_FALSE(closes()) << "reported turns 5 apart";
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back(), "Clients diff = 5 ... synchronizing ...");
    setReported(2, 4);
    EXPECT_FALSE(closes()) << "synchronizing until they are less than 2 apart";
    setReported(4, 5);
    EXPECT_TRUE(closes());
    EXPECT_EQ(m_messages.back(), "Clients synchronized");
}

TEST_F(GameStreams, AnItemCommandsAsThePlayerWhoSentThePacket)
{
    Join(true);
    // Oda's packet names the host as the sender of its command.
    Receive(GsOther, GsPacket(NETPACKET_COMMANDS_TO_HOST, 0, {{GsHost, {1, 77}}}));
    ASSERT_EQ(HostReceiver().GetLog().size(), 1u);
    EXPECT_EQ(HostReceiver().GetLog()[0]->m_dpnidSender, GsOther);
    const CGameStreamServer& turns = *gamestream::Streams().turns;
    ASSERT_EQ(turns.GetPendingCount() + static_cast<int32_t>(turns.GetHistory().size()), 1);
}

TEST_F(GameStreams, MalformedPacketsAreRefusedWithATraceLine)
{
    Join(true);
    const std::vector<uint8_t> good = GsPacket(NETPACKET_COMMANDS_TO_HOST, 0, GsCommands(GsOther, 0, 1));
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> noItems = good;
    noItems[18] = 0;
    std::vector<uint8_t> fourItems = GsPacket(NETPACKET_COMMANDS_TO_HOST, 0, GsCommands(GsOther, 3, 3));
    fourItems[18] = 4;
    std::vector<uint8_t> twoClaimed = good;
    twoClaimed[18] = 2;
    std::vector<uint8_t> notZlib = good;
    std::fill(notZlib.begin() + 19, notZlib.end() - 1, 0xAB);
    std::vector<uint8_t> huge(gamestream::MaxInflatedPayload, 7);
    const std::vector<uint8_t> inflatesTooFar = GsPacket(NETPACKET_COMMANDS_TO_HOST, 0, {{GsOther, huge}});
    struct SCase
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<SCase> cases = {
        {"payload size too small", longer},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 19)},
        {"no items", noItems},
        {"four items", fourItems},
        {"more items claimed than held", twoClaimed},
        {"payload not zlib", notZlib},
        {"inflates beyond 64 KiB", inflatesTooFar},
    };
    for (const uint8_t hostOnly : {gamestream::ItemHostPauseStart, gamestream::ItemHostPauseEnd,
                                   gamestream::ItemReleasePause, gamestream::ItemEndTurn})
        cases.push_back({"a host-only item", GsPacket(NETPACKET_COMMANDS_TO_HOST, 0, {{GsOther, {hostOnly}}})});
    // Hand-made payloads: an item claiming more bytes than the payload holds, and bytes after the last item.
    cases.push_back({"an item past the payload", GsRawPacket(1, {0x03, 0x03, 0, 0, 200, 0, 0, 0, 1, 2, 3, 4})});
    cases.push_back({"bytes after the items", GsRawPacket(1, {0x03, 0x03, 0, 0, 2, 0, 0, 0, 1, 2, 9, 9, 9})});
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::TraceLogCapture trace;
        Receive(GsOther, c.bytes);
        EXPECT_EQ(HostReceiver().GetLastNumber(Slot(GsOther)), -1);
        EXPECT_TRUE(HostReceiver().GetLog().empty());
        const std::vector<std::string> lines = trace.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("dropped") != std::string::npos; }));
    }
    EXPECT_FALSE(gamestream::Turns().hostPaused);
    // Resend requests: 12 bytes, a range of at most 3 items.
    gamestream::Streams().turns->Queue("\x01\x02", 2, GsLocal, 1);
    gamestream::Streams().turns->Step(m_peer.get());
    const size_t before = m_peer->Sends().size();
    for (const auto& request : {gamestream::BuildResendRequest(0, 3), gamestream::BuildResendRequest(2, 0),
                                std::vector<uint8_t>{13, 0, 0, 0, 0, 0, 0, 0}})
    {
        testsupport::TraceLogCapture trace;
        Receive(GsOther, request);
        const std::vector<std::string> lines = trace.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("dropped") != std::string::npos; }));
    }
    EXPECT_EQ(m_peer->Sends().size(), before);
    Receive(GsOther, gamestream::BuildResendRequest(0, 2));
    ASSERT_EQ(m_peer->Sends().size(), before + 1);
    EXPECT_EQ(m_peer->Sends().back().to, GsOther);
}

TEST_F(GameStreams, AFullRingRefusesAPacketUntilItsItemsFit)
{
    Join(true);
    const int32_t slot = Slot(GsOther);
    int32_t number = -1;
    // The command client is not stepped: every item waits (the host's own step is not run here).
    CGameStreamClient& client = HostReceiver();
    while (client.GetWaitingCount() < gamestream::MaxWaitingItems)
    {
        number += 3;
        const std::vector<uint8_t> bytes = GsPacket(NETPACKET_COMMANDS_TO_HOST, number, GsCommands(GsOther, number, 3));
        CDPNetBase::Lock();
        const int32_t fit = gamestream::MaxWaitingItems - client.GetWaitingCount();
        if (fit < 3)
        {
            CDPNetBase::Unlock();
            break;
        }
        client.Receive(GsOther, slot, bytes.data(), static_cast<uint32_t>(bytes.size()), m_peer.get());
        CDPNetBase::Unlock();
    }
    const int32_t last = client.GetLastNumber(slot);
    const int32_t waiting = client.GetWaitingCount();
    ASSERT_GT(waiting + 3, gamestream::MaxWaitingItems);
    const std::vector<uint8_t> next = GsPacket(NETPACKET_COMMANDS_TO_HOST, last + 3, GsCommands(GsOther, last + 3, 3));
    testsupport::TraceLogCapture trace;
    CDPNetBase::Lock();
    EXPECT_EQ(client.Receive(GsOther, slot, next.data(), static_cast<uint32_t>(next.size()), m_peer.get()), 0);
    CDPNetBase::Unlock();
    EXPECT_EQ(client.GetLastNumber(slot), last);
    EXPECT_EQ(client.GetWaitingCount(), waiting);
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("would not fit") != std::string::npos; }));
    // Once the turn stream has taken the waiting items, the sender's resend is taken.
    client.Step();
    CDPNetBase::Lock();
    EXPECT_EQ(client.Receive(GsOther, slot, next.data(), static_cast<uint32_t>(next.size()), m_peer.get()), 1);
    CDPNetBase::Unlock();
    EXPECT_EQ(client.GetLastNumber(slot), last + 3);
}

TEST_F(GameStreams, TheServerInputLogGoesIntoTheOutputFolder)
{
    Join(true);
    Receive(GsOther, GsPacket(NETPACKET_COMMANDS_TO_HOST, 1, {{GsOther, {0xAB, 0x01}}, {GsOther, {0x0C}}}));
    ASSERT_EQ(HostReceiver().GetLog().size(), 2u);
    testsupport::TraceLogCapture trace;
    const std::filesystem::path folder = GetLogFolder();
    CDPNetBase::CloseSession();
    const std::filesystem::path file = folder / (platform::GetComputerName() + " - server input log.txt");
    std::ifstream in(file);
    ASSERT_TRUE(in.good()) << file;
    std::stringstream text;
    text << in.rdbuf();
    // The command client's log is replaced by the turn client's, which executed nothing.
    EXPECT_EQ(text.str(), "");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() /
                                         (platform::GetComputerName() + " - server input log.txt")));
    // A client's log of executed items, one line each.
    ASSERT_EQ(CDPNetBase::Init(), 1);
    Join(false);
    Receive(GsHost,
            GsPacket(NETPACKET_TURN_FROM_HOST, 1, {{GsHost, {gamestream::ItemEndTurn}}, {GsOther, {0xAB, 0x01}}}));
    Tick(CDPNetBase::GetTurnLengthTicks());
    CDPNetBase::CloseSession();
    std::ifstream again(file);
    std::stringstream lines;
    lines << again.rdbuf();
    EXPECT_EQ(lines.str(), "Tick   0\tTurn   0\tSender 771\tNumber 0\tSize   2\t[AB01]\n"
                           "Tick   0\tTurn   0\tSender 257\tNumber 1\tSize   1\t[FF]\n");
}

// A new host takes the executed items over as the history of its turn stream: what the log writes, the history
// reads back, and a damaged record is refused.
TEST_F(GameStreams, AnExecutedLogBecomesATurnStreamsHistory)
{
    Join(false);
    Receive(GsHost, GsPacket(NETPACKET_TURN_FROM_HOST, 2,
                             {{GsHost, {gamestream::ItemEndTurn}}, {GsOther, {1, 2, 3}}, {GsHost, {1, 9}}}));
    Tick(CDPNetBase::GetTurnLengthTicks());
    ASSERT_EQ(Executing().GetLog().size(), 3u);
    uint8_t* block = nullptr;
    int32_t length = 0;
    {
        CMemoryStream out(&block, &length, CStream::ModeWrite);
        EXPECT_EQ(Executing().WriteLogSince(out, 0), 2) << "the items after the first";
        out.Close();
    }
    const std::vector<uint8_t> bytes(block, block + length);
    delete[] block;
    // Sender, size, bytes: 8 + 3 and 8 + 1.
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(GsWord(bytes, 0), GsOther);
    EXPECT_EQ(GsWord(bytes, 4), 3u);

    const auto load = [](std::vector<uint8_t> data, int32_t count, CGameStreamServer& server)
    {
        uint8_t* in = data.data();
        auto size = static_cast<int32_t>(data.size());
        CMemoryStream stream(&in, &size, CStream::ModeRead);
        const bool good = server.LoadHistory(stream, count);
        stream.Close();
        return good;
    };
    CGameStreamServer server(true, AllPlayers);
    EXPECT_TRUE(load(bytes, 2, server));
    ASSERT_EQ(server.GetHistory().size(), 2u);
    EXPECT_EQ(server.GetLastSent(), 1);
    EXPECT_EQ(server.GetHistory()[1]->m_nSize, 1);
    EXPECT_EQ(server.GetHistory()[1]->m_dpnidSender, GsHost);
    // A record that claims more bytes than follow, and a negative size.
    std::vector<uint8_t> cut = bytes;
    cut.resize(bytes.size() - 1);
    EXPECT_FALSE(load(cut, 2, server));
    std::vector<uint8_t> negative = bytes;
    negative[7] = 0x80;
    EXPECT_FALSE(load(negative, 1, server));
    // The client sets the sender back to its last executed item.
    Executing().ResetSender(Slot(GsHost));
    EXPECT_EQ(Executing().GetLastNumber(Slot(GsHost)), 2);
}

// While this peer waits for a turn, its command stream sends its last three items again, at most once a turn length.
TEST_F(GameStreams, WaitingStreamsSendTheirLastItemsAgain)
{
    Join(false);
    for (uint8_t i = 0; i < 4; ++i)
    {
        const uint8_t command[] = {1, i};
        ASSERT_EQ(CDPNetBase::QueueLocalCommand(command, 2), 1);
        Tick(0);
        CompleteSends();
    }
    ASSERT_EQ(SendsOfType(NETPACKET_COMMANDS_TO_HOST).size(), 4u);
    const size_t before = m_peer->Sends().size();
    const uint32_t length = CDPNetBase::GetTurnLengthTicks();
    // The first turn is not due before a turn length.
    Tick(length - 1);
    EXPECT_EQ(m_peer->Sends().size(), before);
    Tick(length + 1);
    std::vector<FakePeerSessionSend> resends = SendsOfType(NETPACKET_COMMANDS_TO_HOST, before);
    ASSERT_EQ(resends.size(), 1u);
    EXPECT_EQ(resends[0].to, GsHost);
    EXPECT_EQ(resends[0].flags, DPNSEND_NOCOMPLETE | DPNSEND_NONSEQUENTIAL | DPNSEND_PRIORITY_HIGH);
    const gamestream::SDataPacket again = Parse(resends[0].data);
    EXPECT_EQ(again.number, 3);
    ASSERT_EQ(again.items.size(), 3u);
    EXPECT_EQ(again.items[2].data, (std::vector<uint8_t>{1, 1}));
    // Not again within the same turn length.
    Tick(length + 2);
    EXPECT_EQ(SendsOfType(NETPACKET_COMMANDS_TO_HOST, before).size(), 1u);
    Tick(2 * length + 2);
    EXPECT_EQ(SendsOfType(NETPACKET_COMMANDS_TO_HOST, before).size(), 2u);
}

// With the console's switch on, a new session takes the four turn values of the console (within bounds); off, the
// built-in ones.
TEST_F(GameStreams, ANewSessionTakesTheConsolesTurnValuesWhileTheSwitchIsOn)
{
    gamestream::SConsoleTurnParameters& console = gamestream::ConsoleTurnParameters();
    // The console's values go back as they were however the test ends.
    const std::unique_ptr<gamestream::SConsoleTurnParameters, void (*)(gamestream::SConsoleTurnParameters*)> kept(
        new gamestream::SConsoleTurnParameters(console),
        [](gamestream::SConsoleTurnParameters* values)
        {
            gamestream::ConsoleTurnParameters() = *values;
            delete values;
        });
    console = {1, 7, 0, 2, 9};
    ASSERT_EQ(CDPNetBase::Init(), 1);
    const gamestream::STurnState& turns = gamestream::Turns();
    EXPECT_EQ(turns.turnLength, 7u);
    EXPECT_EQ(turns.turnLengthSetting, 1u) << "a setting of 0 is raised to 1";
    EXPECT_EQ(turns.maxLag, 2u);
    EXPECT_EQ(turns.maxClientDiff, 9u);
    console.enabled = 0;
    ASSERT_EQ(CDPNetBase::Init(), 1);
    EXPECT_EQ(turns.turnLength, 5u);
    EXPECT_EQ(turns.turnLengthSetting, 5u);
    EXPECT_EQ(turns.maxLag, 3u);
    EXPECT_EQ(turns.maxClientDiff, 4u);
}

} // namespace
