// A running network game that loses its host: the survivors' turn reports, the turns handed to the new host, the
// end of the migration, and what the new host does with departed players; packets of the migration that break the
// rules are refused.
#include "core/CMemoryStream.h"
#include "core/CWStr.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/CNetPacket.h"
#include "tests/network/StreamSessionFixture.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/FakeSessionPackets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace platform::net;

namespace hostmigrationtest
{
namespace
{

constexpr PlayerId MgOldHost = 0x111;
constexpr PlayerId MgLocal = 0x222;
constexpr PlayerId MgOther = 0x333;
using MgSend = testsupport::FakePeerSession::SSend;
int32_t g_migratedHook = -1;

std::vector<uint8_t> MgWords(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    return bytes;
}

uint32_t MgWord(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Items as a survivor writes them for the new host: sender, size, bytes.
std::vector<uint8_t> MgItems(const std::vector<std::vector<uint8_t>>& items)
{
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& item : items)
    {
        const std::vector<uint8_t> head = MgWords({MgOther, static_cast<uint32_t>(item.size())});
        bytes.insert(bytes.end(), head.begin(), head.end());
        bytes.insert(bytes.end(), item.begin(), item.end());
    }
    return bytes;
}

// A type-15 packet: the length, the count, the data and the pad byte.
std::vector<uint8_t> MgData(uint8_t count, const std::vector<uint8_t>& data, uint32_t claimedLength = 0xFFFFFFFF)
{
    const uint32_t length = claimedLength == 0xFFFFFFFF ? static_cast<uint32_t>(data.size()) : claimedLength;
    std::vector<uint8_t> packet = MgWords({NETPACKET_MIGRATION_DATA});
    packet.push_back(static_cast<uint8_t>(length));
    packet.push_back(static_cast<uint8_t>(length >> 8));
    packet.push_back(count);
    packet.insert(packet.end(), data.begin(), data.end());
    packet.push_back(0);
    return packet;
}

std::vector<uint8_t> MgReport(int32_t turn)
{
    return MgWords({NETPACKET_MIGRATION_TURN, static_cast<uint32_t>(turn)});
}

// A session of three players on a fake peer session whose game runs; this machine is a client of MgOldHost and has
// executed some turns. Screen messages are recorded.
class HostMigration : public streamsession::StreamSessionFixture
{
protected:
    void SetUp() override
    {
        StreamSessionFixture::SetUp();
        if (HasFatalFailure())
            return;
        gamestream::SetTurnReceiver([](const uint8_t*, int32_t, int32_t) {});
        gamestream::SetMessageSink([this](const char16_t* text) { m_messages.push_back(CWStr(text).ToStr().c_str()); });
    }
    void TearDown() override
    {
        CDPNetBase::CloseSession();
        for (size_t i = 0; i < m_peer->Sends().size(); ++i)
        {
            const uint64_t context = m_peer->Sends()[i].userContext;
            if (context == 0)
                continue;
            auto* stream = reinterpret_cast<CNetSendContext*>(static_cast<uintptr_t>(context));
            stream->m_hrResult = DPNERR_USERCANCEL;
            stream->OnSendCompleted(m_peer.get());
            stream->Release();
        }
        CDPNetBase::ClearHooks();
        StreamSessionFixture::TearDown();
    }

    // The game runs with this machine as a client that has executed `items` items (a whole number of turns).
    void RunAsClient(int32_t turns, bool startGame = true)
    {
        testsupport::AnnounceThreePlayers(*m_peer, {MgOldHost, u"Hal"}, {MgLocal, u"Lou"}, {MgOther, u"Oda"}, false);
        CDPNetBase::SetPlayerNumber(MgOldHost, 0);
        CDPNetBase::SetPlayerNumber(MgLocal, 1);
        CDPNetBase::SetPlayerNumber(MgOther, 2);
        if (!startGame)
            return;
        testsupport::StartGameStreams(false);
        // Each turn: a command of the other player and the end item.
        uint32_t tick = 0;
        for (int32_t turn = 0; turn < turns; ++turn)
        {
            const uint8_t command[] = {1, static_cast<uint8_t>(turn)};
            const uint8_t end = gamestream::ItemEndTurn;
            Receive(MgOldHost, testsupport::BuildItemsPacket(NETPACKET_TURN_FROM_HOST, 2 * turn + 1, turn, 0,
                                                             {{MgOldHost, &end, 1}, {MgOther, command, 2}}));
            tick += CDPNetBase::GetTurnLengthTicks();
            Tick(tick);
        }
        ASSERT_EQ(Log().size(), static_cast<size_t>(2 * turns));
    }
    // The old host is gone and the session names the new one.
    void LoseHost(PlayerId newHost, bool otherStays = true)
    {
        std::vector<PeerInfo> players = {{MgLocal, u"Lou", DPNPLAYER_LOCAL | (newHost == MgLocal ? DPNPLAYER_HOST : 0u)}};
        if (otherStays)
            players.push_back({MgOther, u"Oda", newHost == MgOther ? DPNPLAYER_HOST : 0u});
        m_peer->SetPlayers(MgLocal, newHost, players);
        InjectEvent(MessageId::DestroyPlayer, MgOldHost);
        InjectEvent(MessageId::HostMigrate, newHost);
    }
    // A session event about a player, as the peer session reports it.
    void InjectEvent(MessageId id, PlayerId player)
    {
        SessionEvent event;
        event.id = id;
        event.player = player;
        m_peer->Inject(event);
    }
    void Receive(PlayerId from, std::vector<uint8_t> bytes)
    {
        testsupport::ArriveAndReceive(*m_peer, m_buffers, from, std::move(bytes));
    }
    void Tick(uint32_t tick)
    {
        CDPNetBase::SetGameThreadTick(tick);
        CDPNetBase::ReceivePackets();
    }
    std::vector<MgSend> SendsOf(uint32_t type, PlayerId to) const
    {
        std::vector<MgSend> found;
        for (const auto& send : m_peer->Sends())
            if (send.data.size() >= 4 && MgWord(send.data, 0) == type && send.to == to)
                found.push_back(send);
        return found;
    }
    bool Said(const std::string& text) const
    {
        return std::find(m_messages.begin(), m_messages.end(), text) != m_messages.end();
    }
    static const std::vector<CRefCountedPtr<CNetPacket>>& Log() { return gamestream::Streams().executing->GetLog(); }
    static size_t History() { return gamestream::Streams().turns ? gamestream::Streams().turns->GetHistory().size() : 0; }

    std::vector<std::string> m_messages;
};

// The new host of three survivors waits for the other's report; the most advanced peer (compared as signed numbers,
// so -1 is the least) decides whether it finalizes at once or asks for the turns it lacks first.
TEST_F(HostMigration, TheNewHostFinalizesAfterTheReportsOrAfterTheTurnsItLacked)
{
    struct SCase
    {
        const char* name;
        int32_t otherTurn;
        bool asks;
    };
    // This machine holds items 0..5.
    for (const SCase& c : {SCase{"behind", 3, false}, SCase{"holds none", -1, false}, SCase{"even", 5, false},
                           SCase{"ahead", 7, true}})
    {
        SCOPED_TRACE(c.name);
        TearDown();
        m_messages.clear();
        SetUp();
        RunAsClient(3);
        g_migratedHook = -1;
        CDPNetBase::OnHostMigrated = {[](int32_t isNewHost, uint32_t) { g_migratedHook = isNewHost; }, 0};
        LoseHost(MgLocal);
        EXPECT_TRUE(Said("MigrationStarted ...\n"));
        EXPECT_TRUE(Said("I'm new host ...\n"));
        EXPECT_EQ(g_migratedHook, 1);
        EXPECT_NE(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING, 0u);
        EXPECT_EQ(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_CONNECTED, 0u);
        EXPECT_FALSE(Said("Finalize migration\n")) << "the other survivor has not reported";

        Receive(MgOther, MgReport(c.otherTurn));
        const auto asked = SendsOf(NETPACKET_MIGRATION_TURN, MgOther);
        EXPECT_EQ(asked.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(Said("Finalize migration\n"), !c.asks);
        EXPECT_EQ(History(), 6u) << "the executed turns became the turn stream's history";
        if (!c.asks)
            continue;
        EXPECT_EQ(MgWord(asked[0].data, 4), 5u) << "the turns after this machine's last";
        Receive(MgOther, MgData(2, MgItems({{1, 7}, {gamestream::ItemEndTurn}})));
        EXPECT_TRUE(Said("Finalize migration\n"));
        ASSERT_EQ(History(), 8u);
        EXPECT_EQ(gamestream::Streams().turns->GetHistory()[7]->m_pData[0], gamestream::ItemEndTurn);
        EXPECT_EQ(gamestream::Streams().turns->GetLastSent(), 7);
    }
}

// A survivor that is not the new host names it, reports the last turn it holds and hands over the turns asked for.
TEST_F(HostMigration, ASurvivorReportsAndHandsOverTheTurnsAfterTheAskedOne)
{
    RunAsClient(3);
    LoseHost(MgOther);
    EXPECT_TRUE(Said("MigrationStarted ...\n"));
    EXPECT_TRUE(Said("New host : Oda\n"));
    EXPECT_FALSE(Said("I'm new host ...\n"));
    const auto reports = SendsOf(NETPACKET_MIGRATION_TURN, MgOther);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].data.size(), 8u);
    EXPECT_EQ(MgWord(reports[0].data, 4), 5u);
    EXPECT_EQ(reports[0].flags, DPNSEND_GUARANTEED | DPNSEND_PRIORITY_HIGH);

    Receive(MgOther, MgReport(2));
    const auto data = SendsOf(NETPACKET_MIGRATION_DATA, MgOther);
    ASSERT_EQ(data.size(), 1u);
    const std::vector<uint8_t>& packet = data[0].data;
    const uint32_t length = packet[4] | packet[5] << 8;
    EXPECT_EQ(packet[6], 3) << "items 3, 4 and 5";
    ASSERT_EQ(packet.size(), length + 8u);
    // What the new host reads back.
    std::vector<uint8_t> bytes(packet.begin() + 7, packet.begin() + 7 + length);
    uint8_t* block = bytes.data();
    auto size = static_cast<int32_t>(bytes.size());
    CMemoryStream stream(&block, &size, CStream::ModeRead);
    CGameStreamServer server(true, AllPlayers);
    EXPECT_TRUE(server.LoadHistory(stream, 3));
    stream.Close();
    ASSERT_EQ(server.GetHistory().size(), 3u);
    EXPECT_EQ(server.GetHistory()[0]->m_pData[0], gamestream::ItemEndTurn);
    EXPECT_EQ(server.GetHistory()[1]->m_pData[1], 2);

    // The first turn from the new host carries on after the last item held.
    const uint8_t end = gamestream::ItemEndTurn;
    Receive(MgOther, testsupport::BuildItemsPacket(NETPACKET_TURN_FROM_HOST, 6, 3, 0, {{MgOther, &end, 1}}));
    Tick(100);
    EXPECT_EQ(Log().size(), 7u);
}

// A survivor may notice the host's loss first: its report reaches the new host before the new host knows its role,
// and is kept for then instead of being lost (which would hold the migration for ever).
TEST_F(HostMigration, AReportThatComesBeforeTheNewHostKnowsItIsKept)
{
    RunAsClient(3);
    Receive(MgOther, MgReport(3));
    EXPECT_TRUE(SendsOf(NETPACKET_MIGRATION_DATA, MgOther).empty()) << "a report is no request from the host";
    LoseHost(MgLocal);
    EXPECT_TRUE(Said("Finalize migration\n"));
    EXPECT_EQ(History(), 6u);
}

// The new host that is alone, or whose last fellow survivor leaves during the migration, finalizes at once.
TEST_F(HostMigration, TheLastPlayerFinalizesAtOnce)
{
    RunAsClient(2);
    LoseHost(MgLocal, false);
    // The other is still in the session until its departure is announced.
    EXPECT_FALSE(Said("Finalize migration\n"));
    InjectEvent(MessageId::DestroyPlayer, MgOther);
    CDPNetBase::ReceivePackets();
    EXPECT_TRUE(Said("I'm the last player in the game ...\n"));
    EXPECT_TRUE(Said("Finalize migration\n"));
    EXPECT_EQ(History(), 4u);
    EXPECT_EQ(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOST_CHANGED, 0u);
}

TEST_F(HostMigration, ANewHostAloneFinalizesWithoutWaiting)
{
    RunAsClient(2);
    m_peer->SetPlayers(MgLocal, MgLocal, {{MgLocal, u"Lou", DPNPLAYER_LOCAL | DPNPLAYER_HOST}});
    for (PlayerId id : {MgOldHost, MgOther})
        InjectEvent(MessageId::DestroyPlayer, id);
    InjectEvent(MessageId::HostMigrate, MgLocal);
    EXPECT_TRUE(Said("Finalize migration\n"));
    EXPECT_EQ(History(), 4u);
}

// Migration packets that break the rules change nothing: reports only from a player in the running game, data only
// from the slot asked during a migration and only when its count and length fit.
TEST_F(HostMigration, HostileMigrationPacketsAreRefused)
{
    RunAsClient(3);
    LoseHost(MgLocal);
    // The old host's departure is announced first.
    CDPNetBase::ReceivePackets();
    // A report from a slot that is not an active player of the game counts for nothing.
    CDPNetBase::SPlayerSlot& other = CDPNetBase::m_aPlayers[static_cast<size_t>(CDPNetBase::FindSlot(MgOther))];
    other.dwFlags &= ~CDPNetBase::SLOT_ACTIVE;
    Receive(MgOther, MgReport(7));
    other.dwFlags |= CDPNetBase::SLOT_ACTIVE;
    EXPECT_TRUE(SendsOf(NETPACKET_MIGRATION_TURN, MgOther).empty());
    EXPECT_FALSE(Said("Finalize migration\n"));
    Receive(MgOther, MgReport(7));
    ASSERT_EQ(SendsOf(NETPACKET_MIGRATION_TURN, MgOther).size(), 1u);
    const std::vector<uint8_t> good = MgItems({{1, 7}, {gamestream::ItemEndTurn}});
    struct SCase
    {
        const char* name;
        PlayerId from;
        std::vector<uint8_t> packet;
    };
    const SCase cases[] = {
        {"data from a slot that was not asked", MgLocal, MgData(2, good)},
        {"more items than the data holds", MgOther, MgData(3, good)},
        {"a length beyond the packet", MgOther, MgData(2, good, static_cast<uint32_t>(good.size()) + 40)},
        {"a record whose size runs past the data", MgOther, MgData(1, MgWords({MgOther, 1000}))},
        {"a report shorter than 8 bytes", MgOther, MgWords({NETPACKET_MIGRATION_TURN})},
        {"data shorter than its header", MgOther, MgWords({NETPACKET_MIGRATION_DATA})},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Receive(c.from, c.packet);
        EXPECT_FALSE(Said("Finalize migration\n"));
        EXPECT_EQ(History(), 6u);
    }
    Receive(MgOther, MgData(2, good));
    EXPECT_TRUE(Said("Finalize migration\n"));
    EXPECT_EQ(History(), 8u);
    // After the migration, data is not taken any more, and a report starts nothing.
    m_messages.clear();
    Receive(MgOther, MgData(2, good));
    Receive(MgOther, MgReport(20));
    EXPECT_EQ(History(), 8u);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOST_CHANGED, 0u);
}

TEST_F(HostMigration, ReportsOutsideARunningGameAreRefused)
{
    RunAsClient(0, false);
    LoseHost(MgLocal);
    Receive(MgOther, MgReport(3));
    EXPECT_FALSE(Said("Finalize migration\n"));
    EXPECT_EQ(CDPNetBase::GetMigrationTurn(CDPNetBase::FindSlot(MgOther)), 0);
}

// Departed players leave the game only through the host, and not while somebody joins.
TEST_F(HostMigration, KillingDepartedPlayersIsTheHostsAndWaitsForJoiners)
{
    RunAsClient(1);
    EXPECT_EQ(CDPNetBase::SpecialCommandKillNetworkPlayer(), 0) << "a client";
    LoseHost(MgLocal);
    Receive(MgOther, MgReport(0));
    ASSERT_TRUE(Said("Finalize migration\n"));
    CDPNetBase::SPlayerSlot& other = CDPNetBase::m_aPlayers[static_cast<size_t>(CDPNetBase::FindSlot(MgOther))];
    other.dwFlags |= CDPNetBase::SLOT_JOIN_UNCONFIRMED;
    EXPECT_EQ(CDPNetBase::SpecialCommandKillNetworkPlayer(), 0) << "a player joins";
    other.dwFlags &= ~CDPNetBase::SLOT_JOIN_UNCONFIRMED;
    // The old host's number stays reserved after its departure until the host removes it.
    const auto reserved = [] {
        for (const CDPNetBase::SPlayerSlot& slot : CDPNetBase::m_aPlayers)
            if (slot.iffReserved == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(reserved());
    EXPECT_EQ(CDPNetBase::SpecialCommandKillNetworkPlayer(), 1);
    EXPECT_FALSE(reserved());
    EXPECT_EQ(dpnet::State().pendingRemovals, std::vector<int32_t>{0}) << "its removal waits for the receive step";
    CDPNetBase::ReceivePackets();
    EXPECT_TRUE(dpnet::State().pendingRemovals.empty());
}

} // namespace
} // namespace hostmigrationtest
