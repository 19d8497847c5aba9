/*
 * Drives the code by which a player enters a network game that already runs, as host, as client
 * and as the joiner itself. A fake peer session takes the place of the network: the tests inject
 * session events and packets, call CDPNetBase::ReceivePackets to run the steps that act on them,
 * and read the outcome from slot flags, player numbers and the packets the fake recorded. The game
 * is replaced by hooks that note the names of saves and loads. Session, streams and hooks are
 * static state, so SetUp and TearDown must run as a pair around each game, and StartGame comes
 * before a player arrives.
 */
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/CNetPacket.h"
#include "core/Network2/DynamicConnection.h"
#include "core/Network2/NetStreamWire.h"
#include "tests/support/FakePeerSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace platform::net;

namespace joinrunningtest
{
namespace
{

constexpr PlayerId HostId = 0x101;
constexpr PlayerId ClientId = 0x202;
constexpr PlayerId JoinerId = 0x303;
constexpr PlayerId SecondJoinerId = 0x404;

// Builds a packet out of 32-bit words. The low 16 bits of the first word are the packet type and
// the upper 16 the subtype: 0x00090011 is type 17, subtype 9. One word gives a packet of 4 bytes,
// and each value in more adds another 4.
std::vector<uint8_t> Word(uint32_t word, const std::vector<uint32_t>& more = {})
{
    std::vector<uint8_t> bytes;
    netstream::PutWord(bytes, word);
    for (uint32_t value : more)
        netstream::PutWord(bytes, value);
    return bytes;
}

// A running network game on a fake peer session: the host, one client and whoever joins. Sides 2 and 3 are open
// human sides; the game's save and load are recorded instead of done.
class JoinRunningGame : public testing::Test
{
protected:
    void SetUp() override
    {
        m_peer = std::make_shared<testsupport::FakePeerSession>();
        // The factory captures a copy of the pointer and hands out the same session on each call,
        // so the packets CDPNetBase sends end up in the object the test inspects.
        auto peer = m_peer;
        CDPNetBase::SetPeerFactory([peer] { return peer; });
        ASSERT_EQ(CDPNetBase::Init(), 1);
        dynconn::SGameHooks hooks;
        // Both recording hooks capture the fixture and return 1 for success. TearDown replaces
        // them with empty hooks, because the static hook table outlives the fixture.
        hooks.save = [this](const char* name, const CWStr&)
        {
            m_saves.emplace_back(name);
            return 1;
        };
        hooks.load = [this](const char* name)
        {
            m_loads.emplace_back(name);
            return 1;
        };
        hooks.takeOver = [](int32_t) {};
        hooks.openSide = [](int32_t number) { return number == 2 || number == 3; };
        dynconn::SetGameHooks(std::move(hooks));
    }
    // One test also calls this by hand between its cases, so it has to leave the static state
    // ready for another SetUp.
    void TearDown() override
    {
        CDPNetBase::CloseSession();
        // A closing session cancels the sends still in flight, which lets go of the streams they hold.
        for (const auto& send : m_peer->Sends())
        {
            // A context of 0 means the send carried no stream, so there is nothing to complete.
            if (send.userContext == 0)
                continue;
            // The context is the stream's address stored as an integer. The cancel result is set
            // before the completion runs, and Release comes last because it may free the stream.
            auto* stream = reinterpret_cast<CNetSendContext*>(static_cast<uintptr_t>(send.userContext));
            stream->m_hrResult = DPNERR_USERCANCEL;
            stream->OnSendCompleted(m_peer.get());
            stream->Release();
        }
        CDPNetBase::SetPeerFactory({});
        CDPNetBase::ClearHooks();
        // The join answer is static too; left at 1 it would carry over and accept the joiners of
        // the next test.
        CDPNetBase::SetJoinAnswer(-1);
        dynconn::SetGameHooks({});
    }

    // This machine hosts (or is the client) of a game of two players that runs.
    void StartGame(bool hosting)
    {
        const PlayerId local = hosting ? HostId : ClientId;
        m_players = {{HostId, u"Hal", DPNPLAYER_HOST | (hosting ? DPNPLAYER_LOCAL : 0u)},
                     {ClientId, u"Cy", hosting ? 0u : DPNPLAYER_LOCAL}};
        // The session must know the players before their CreatePlayer events are raised, and the
        // events must be worked off before SetPlayerNumber, which needs the players to have slots.
        m_peer->SetPlayers(local, HostId, m_players);
        CDPNetBase::SetSessionFlags(hosting ? CNetSession::SESSION_HOSTING : CNetSession::SESSION_CONNECTED);
        Raise(MessageId::CreatePlayer, HostId);
        Raise(MessageId::CreatePlayer, ClientId);
        CDPNetBase::ReceivePackets();
        CDPNetBase::SetPlayerNumber(HostId, 0);
        CDPNetBase::SetPlayerNumber(ClientId, 1);
        CDPNetBase::SetSessionFlags(CNetSession::SESSION_STARTING | CNetSession::SESSION_ALLOW_JOINING);
        // The commas make the three calls one statement under the if, so a client neither takes
        // the lock nor creates streams. The streams have to exist before the game starts.
        if (hosting)
            CDPNetBase::Lock(), CreateHostStreams(), CDPNetBase::Unlock();
        CDPNetBase::StartGame();
    }
    static void CreateHostStreams()
    {
        gamestream::CreateInputServer();
        gamestream::CreateTurnServer();
        gamestream::CreateExecutingClient();
        gamestream::CreateHostReceiver();
    }
    // A player arrives in the running game.
    void Arrive(PlayerId id, const char16_t* name)
    {
        // The session's player list grows before the event is raised, so the name can already be
        // looked up when the arrival is handled.
        m_players.push_back({id, name, 0});
        m_peer->SetPlayers(m_peer->GetLocalPlayer(), HostId, m_players);
        Raise(MessageId::CreatePlayer, id);
    }
    uint32_t Raise(MessageId id, PlayerId player)
    {
        SessionEvent event;
        event.id = id;
        event.player = player;
        return m_peer->Inject(event);
    }
    void Receive(PlayerId from, std::vector<uint8_t> bytes)
    {
        // The event carries just a pointer to the bytes, and they are read in a later
        // ReceivePackets. The buffer is therefore kept for the life of the fixture, in a deque
        // that leaves its elements in place as it grows.
        m_buffers.push_back(std::move(bytes));
        SessionEvent event;
        event.id = MessageId::Receive;
        event.player = from;
        // The count after the push serves as handle: the first packet gets 1, the second 2, so no
        // handle is 0 and none repeats within a test.
        event.handle = static_cast<uint32_t>(m_buffers.size());
        event.data = m_buffers.back().data();
        event.size = m_buffers.back().size();
        m_peer->Inject(event);
    }
    static uint32_t Flags(PlayerId id)
    {
        const int32_t slot = CDPNetBase::FindSlot(id);
        // A player without a slot yields 0. A check that a flag is clear therefore also passes for
        // a player who was never entered, while a check that a flag is set does not.
        return slot >= 0 ? CDPNetBase::m_aPlayers[static_cast<size_t>(slot)].dwFlags.load() : 0;
    }
    // The type-17 packets sent so far, with their receivers.
    std::vector<std::pair<PlayerId, std::vector<uint8_t>>> JoinSends() const
    {
        std::vector<std::pair<PlayerId, std::vector<uint8_t>>> sends;
        for (const auto& send : m_peer->Sends())
        {
            // The size is tested first because GetWord reads four bytes. The mask drops the
            // subtype, so number messages, notices and finalizes are all collected, in the order
            // they were sent.
            if (send.data.size() >= 4 && (netstream::GetWord(send.data.data()) & 0xFFFF) == 17)
                sends.emplace_back(send.to, send.data);
        }
        return sends;
    }
    // The items the host queued into its local command stream (the stream is made anew when joiners come in).
    static int32_t QueuedCount()
    {
        CGameStreamServer* input = gamestream::Streams().input.Get();
        // History and pending items are added up, so an item that moves from waiting to sent
        // leaves the sum unchanged and a difference between two calls counts newly queued items.
        return input != nullptr ? static_cast<int32_t>(input->GetHistory().size()) + input->GetPendingCount() : 0;
    }
    // The host's game has stopped at the pause the first joiner brought.
    static void HoldGame()
    {
        // No game executes turns here, so the test sets the pause flags itself. Until it does, the
        // host does not save for a joiner.
        gamestream::Turns().hostPaused = true;
        gamestream::Turns().paused = true;
    }

    std::shared_ptr<testsupport::FakePeerSession> m_peer;
    std::vector<PeerInfo> m_players;
    std::deque<std::vector<uint8_t>> m_buffers;
    std::vector<std::string> m_saves;
    std::vector<std::string> m_loads;
};

// Follows one joiner through the whole exchange on the host: accepted, connected, game saved,
// number sent, game loaded, finalize sent to all, player confirmed. Each stage is checked before
// the packet that starts the next one is injected.
TEST_F(JoinRunningGame, AHostAsksSavesOnceSendsTheNumberAndTakesTheJoinerIntoTheGame)
{
    StartGame(true);
    CDPNetBase::SetJoinAnswer(1);
    Arrive(JoinerId, u"Jo");
    EXPECT_NE(Flags(JoinerId) & CDPNetBase::SLOT_JOINER, 0u);
    // The pause is requested by the arrival itself, before any receive step has run.
    EXPECT_NE(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_JOIN_PAUSE_PENDING, 0u);
    CDPNetBase::ReceivePackets();
    EXPECT_NE(Flags(JoinerId) & CDPNetBase::SLOT_JOIN_ACCEPTED, 0u);

    Receive(JoinerId, Word(dynconn::WordConnected));
    CDPNetBase::ReceivePackets();
    EXPECT_NE(Flags(JoinerId) & CDPNetBase::SLOT_JOINER_CONNECTED, 0u);
    EXPECT_TRUE(m_saves.empty()) << "the game is saved only once it stands still for the join";

    HoldGame();
    CDPNetBase::ReceivePackets();
    // The second step must not save again: the list of saves is compared as a whole, so a repeated
    // save would fail the check below.
    CDPNetBase::ReceivePackets();
    ASSERT_EQ(m_saves, std::vector<std::string>{"InternetTemp\\DynamicConnect1.sav"});
    const auto sends = JoinSends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].first, JoinerId);
    ASSERT_EQ(sends[0].second.size(), dynconn::InitPlayerSize);
    // The player number is the second word of the message. Either open side is accepted, and the
    // later checks use the number found here.
    const uint32_t number = netstream::GetWord(sends[0].second.data() + 4);
    EXPECT_TRUE(number == 2 || number == 3);
    EXPECT_NE(Flags(JoinerId) & CDPNetBase::SLOT_GAME_SENT, 0u);

    Receive(JoinerId, Word(dynconn::WordGameLoaded));
    CDPNetBase::ReceivePackets();
    CDPNetBase::ReceivePackets();
    const auto finalize = JoinSends();
    ASSERT_EQ(finalize.size(), 2u);
    EXPECT_EQ(finalize[1].first, AllPlayers);
    const char* why = "";
    const auto message = dynconn::ParseFinalize(finalize[1].second.data(),
                                                static_cast<uint32_t>(finalize[1].second.size()), why);
    ASSERT_TRUE(message) << why;
    // The mask has one bit per player number: number 2 gives 4, number 3 gives 8. The old pairs
    // are the host and the client who played before.
    EXPECT_EQ(message->newMask, 1u << number);
    ASSERT_EQ(message->newPairs.size(), 1u);
    EXPECT_EQ(message->newPairs[0].dpnid, JoinerId);
    EXPECT_EQ(message->oldPairs.size(), 2u);

    // The host gets its own message back and makes the joiner a player of the game, unconfirmed until the game
    // confirms it; then the pause ends.
    Receive(HostId, finalize[1].second);
    CDPNetBase::ReceivePackets();
    EXPECT_EQ(CDPNetBase::GetPlayerNumber(JoinerId), static_cast<int32_t>(number));
    // The comparison covers three flags at once: active and unconfirmed must be set, and the
    // joiner flag must be gone.
    EXPECT_EQ(Flags(JoinerId) & (CDPNetBase::SLOT_ACTIVE | CDPNetBase::SLOT_JOINER | CDPNetBase::SLOT_JOIN_UNCONFIRMED),
              CDPNetBase::SLOT_ACTIVE | CDPNetBase::SLOT_JOIN_UNCONFIRMED);
    CDPNetBase::ReceivePackets();
    const int32_t queued = QueuedCount();
    EXPECT_GE(queued, 1) << "the end of the joiners' pause was not queued";
    // The confirmation takes the same kind of mask as the finalize. After it exactly one more item
    // is queued, which is why the count was taken beforehand.
    CDPNetBase::ConfirmJoinedPlayers(1u << number);
    EXPECT_EQ(Flags(JoinerId) & CDPNetBase::SLOT_JOIN_UNCONFIRMED, 0u);
    CDPNetBase::ReceivePackets();
    EXPECT_EQ(QueuedCount(), queued + 1) << "the pause did not end once the game confirmed the joiner";
}

TEST_F(JoinRunningGame, TwoJoinersAreAskedOneAtATimeShareOneSaveAndAreFinalizedTogether)
{
    StartGame(true);
    Arrive(JoinerId, u"Jo");
    Arrive(SecondJoinerId, u"Ki");
    // The answer is set after both arrivals, so both requests are open when the first step runs
    // and each step can be seen to answer one of them.
    CDPNetBase::SetJoinAnswer(1);
    CDPNetBase::ReceivePackets();
    EXPECT_NE(Flags(JoinerId) & CDPNetBase::SLOT_JOIN_ACCEPTED, 0u);
    EXPECT_EQ(Flags(SecondJoinerId) & CDPNetBase::SLOT_JOIN_ACCEPTED, 0u) << "asked in the same step";
    CDPNetBase::ReceivePackets();
    EXPECT_NE(Flags(SecondJoinerId) & CDPNetBase::SLOT_JOIN_ACCEPTED, 0u);

    HoldGame();
    Receive(JoinerId, Word(dynconn::WordConnected));
    Receive(SecondJoinerId, Word(dynconn::WordConnected));
    CDPNetBase::ReceivePackets();
    CDPNetBase::ReceivePackets();
    EXPECT_EQ(m_saves.size(), 1u);
    const auto numbers = JoinSends();
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_NE(netstream::GetWord(numbers[0].second.data() + 4), netstream::GetWord(numbers[1].second.data() + 4))
        << "both joiners got the same side";

    Receive(JoinerId, Word(dynconn::WordGameLoaded));
    CDPNetBase::ReceivePackets();
    auto sends = JoinSends();
    // The two number messages are followed by one notice to the first joiner that others are still
    // loading. A finalize at this point would leave the second joiner out.
    ASSERT_EQ(sends.size(), 3u) << "finalized before the second joiner loaded";
    EXPECT_EQ(sends[2].first, JoinerId);
    EXPECT_EQ(netstream::GetWord(sends[2].second.data()), dynconn::WordOtherJoiners);
    Receive(SecondJoinerId, Word(dynconn::WordGameLoaded));
    CDPNetBase::ReceivePackets();
    CDPNetBase::ReceivePackets();
    sends = JoinSends();
    // The earlier three sends are joined by at least two more, and the finalize is the last of
    // them, so it is read from the back of the list.
    ASSERT_GE(sends.size(), 5u);
    const char* why = "";
    const auto message =
        dynconn::ParseFinalize(sends.back().second.data(), static_cast<uint32_t>(sends.back().second.size()), why);
    ASSERT_TRUE(message) << why;
    EXPECT_EQ(message->newPairs.size(), 2u);
}

TEST_F(JoinRunningGame, APeerIsRefusedWhenNoMoreSidesAreFreeThanJoinersAreInProgress)
{
    StartGame(true);
    dynconn::SGameHooks hooks;
    // With side 2 as the single open side, the first arrival uses it up although no number has
    // been given to that player yet: the search gives 2 before and -1 after.
    hooks.openSide = [](int32_t number) { return number == 2; };
    dynconn::SetGameHooks(hooks);
    EXPECT_EQ(CDPNetBase::FindFreeJoinPlayerNumber(), 2);
    Arrive(JoinerId, u"Jo");
    EXPECT_EQ(CDPNetBase::FindFreeJoinPlayerNumber(), -1);

    SessionEvent connect;
    connect.id = MessageId::IndicateConnect;
    // The refusal is the value Inject returns, and the reply data are written into the event
    // itself. A full game still sends a reply with the refused flag in its second word; a game
    // closed to joining sends none.
    EXPECT_EQ(m_peer->Inject(connect), 0xFFFFFFFFu);
    ASSERT_EQ(connect.reply.size(), MaxConnectReplyData);
    EXPECT_EQ(netstream::GetWord(connect.reply.data() + 4), 1u) << "the reply's refused flag";

    CDPNetBase::ClearSessionFlags(CNetSession::SESSION_ALLOW_JOINING);
    SessionEvent closed;
    closed.id = MessageId::IndicateConnect;
    EXPECT_EQ(m_peer->Inject(closed), 0xFFFFFFFFu);
    EXPECT_TRUE(closed.reply.empty());
}

TEST_F(JoinRunningGame, RefusedAndCancelledJoinersAreDestroyedWithTheirReason)
{
    StartGame(true);
    Arrive(JoinerId, u"Jo");
    Arrive(SecondJoinerId, u"Ki");
    CDPNetBase::AnswerJoinRequest(JoinerId, 0);
    CDPNetBase::AnswerJoinRequest(SecondJoinerId, 1);
    CDPNetBase::CancelJoin(SecondJoinerId);
    // Slot 0 is watched because an unknown id has no slot index: a lookup result of -1 turned into
    // a valid index could change another player's flags.
    const uint32_t before = CDPNetBase::m_aPlayers[0].dwFlags;
    CDPNetBase::CancelJoin(0x999);
    EXPECT_EQ(CDPNetBase::m_aPlayers[0].dwFlags.load(), before) << "an unknown id touched slot 0";
    CDPNetBase::ReceivePackets();
    std::vector<std::pair<PlayerId, uint32_t>> destroyed;
    // Data that are not exactly four bytes are recorded as reason 0, which matches neither
    // expected value. Refusal is 0x100000 and cancellation 0x200000.
    for (const auto& [id, data] : m_peer->Destroyed())
        destroyed.emplace_back(id, data.size() == 4 ? netstream::GetWord(data.data()) : 0);
    EXPECT_NE(std::find(destroyed.begin(), destroyed.end(), std::make_pair(JoinerId, 0x100000u)), destroyed.end());
    EXPECT_NE(std::find(destroyed.begin(), destroyed.end(), std::make_pair(SecondJoinerId, 0x200000u)),
              destroyed.end());
}

// A client whose game was not open yet when the joiner arrived never entered it; the host's finalize enters it as a
// player under the name the session gives it.
TEST_F(JoinRunningGame, AClientThatMissedTheJoinerTakesItInAtTheFinalize)
{
    StartGame(false);
    // With joining closed the arrival makes no slot, while the session's own list already holds
    // the name that the finalize needs later.
    CDPNetBase::ClearSessionFlags(CNetSession::SESSION_ALLOW_JOINING);
    Arrive(JoinerId, u"Jo");
    ASSERT_EQ(CDPNetBase::FindSlot(JoinerId), -1);
    dynconn::SFinalize message;
    // Bit 2 of the mask and the number 2 in the new pair must agree, since both name the same
    // player.
    message.newMask = 1u << 2;
    message.oldPairs = {{HostId, 0}, {ClientId, 1}};
    message.newPairs = {{JoinerId, 2}};
    Receive(HostId, dynconn::BuildFinalize(message));
    CDPNetBase::ReceivePackets();
    const int32_t slot = CDPNetBase::FindSlot(JoinerId);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Flags(JoinerId) & (CDPNetBase::SLOT_ACTIVE | CDPNetBase::SLOT_JOINER), CDPNetBase::SLOT_ACTIVE);
    EXPECT_EQ(CDPNetBase::m_aPlayers[static_cast<size_t>(slot)].strName, CWStr(u"Jo"));
    EXPECT_EQ(CDPNetBase::GetPlayerNumber(JoinerId), 2);
    EXPECT_EQ(CDPNetBase::IsSlotActive(slot), 1);
}

// Type-17 messages that break the rules change nothing: (this machine hosts, sender, bytes).
TEST_F(JoinRunningGame, MessagesFromTheWrongSenderOrOfTheWrongSizeAreDropped)
{
    struct SCase
    {
        const char* what;
        bool hosting;
        PlayerId sender;
        std::vector<uint8_t> bytes;
    };
    dynconn::SFinalize good;
    good.newMask = 1u << 2;
    good.newPairs.push_back({JoinerId, 2});
    std::vector<uint8_t> longFinalize = dynconn::BuildFinalize(good);
    longFinalize.push_back(0);
    // Four header words and 17 pairs of 8 bytes make 152 bytes. The length fits the 17 pairs, so
    // it is the number of pairs that gets the message dropped.
    std::vector<uint8_t> manyPairs = Word(dynconn::WordFinalizeClients, {17, 0, 0});
    manyPairs.resize(16 + 8 * 17);
    const std::vector<SCase> cases = {
        {"connected from a player who is no joiner", true, ClientId, Word(dynconn::WordConnected)},
        {"connected of 8 bytes", true, JoinerId, Word(dynconn::WordConnected, {0})},
        {"loaded before the game was sent", true, JoinerId, Word(dynconn::WordGameLoaded)},
        {"connected on a client", false, JoinerId, Word(dynconn::WordConnected)},
        {"finalize from a client", false, JoinerId, dynconn::BuildFinalize(good)},
        {"finalize longer than its counts", false, HostId, longFinalize},
        {"finalize with 17 pairs", false, HostId, manyPairs},
        {"finalize with player 16", false, HostId, dynconn::BuildFinalize({1u, {}, {{JoinerId, 16}}})},
        {"unknown subtype", true, JoinerId, Word(0x00090011)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The test framework has already run SetUp once, so each case first takes that state down
        // and builds a fresh game. The framework's own TearDown then ends the last case.
        TearDown();
        SetUp();
        StartGame(c.hosting);
        Arrive(JoinerId, u"Jo");
        CDPNetBase::ReceivePackets();
        // Flags and send count are compared with their values from before the packet, because they
        // differ between a host and a client. Two receive steps follow, so an effect that comes
        // one step late is caught too.
        const uint32_t before = Flags(JoinerId);
        const uint32_t senderBefore = Flags(c.sender);
        const size_t sends = JoinSends().size();
        Receive(c.sender, c.bytes);
        CDPNetBase::ReceivePackets();
        CDPNetBase::ReceivePackets();
        EXPECT_EQ(Flags(JoinerId), before);
        EXPECT_EQ(Flags(c.sender), senderBefore);
        EXPECT_EQ(CDPNetBase::GetPlayerNumber(JoinerId), -1);
        EXPECT_EQ(JoinSends().size(), sends);
    }
}

// A joiner takes its number only from the host, keeps only a save received from the host and takes a finalize
// only once it has loaded the game.
TEST_F(JoinRunningGame, AJoinerLoadsOnlyTheHostsSaveAfterItsNumber)
{
    m_players = {{HostId, u"Hal", DPNPLAYER_HOST}, {ClientId, u"Cy", 0}, {JoinerId, u"Jo", DPNPLAYER_LOCAL}};
    m_peer->SetPlayers(JoinerId, HostId, m_players);
    CDPNetBase::SetSessionFlags(CNetSession::SESSION_CONNECTED | CNetSession::SESSION_JOINING_RUNNING_GAME);
    for (PlayerId id : {HostId, ClientId, JoinerId})
        Raise(MessageId::CreatePlayer, id);
    CDPNetBase::ReceivePackets();
    const int32_t hostSlot = CDPNetBase::FindSlot(HostId);
    const int32_t clientSlot = CDPNetBase::FindSlot(ClientId);

    // Two offers must fail: a valid number from a player who is not the host, and the number 16
    // from the host. The local slot keeps -1 until the host sends 3.
    Receive(ClientId, dynconn::BuildInitPlayer(2));
    Receive(HostId, dynconn::BuildInitPlayer(16));
    CDPNetBase::ReceivePackets();
    EXPECT_EQ(CDPNetBase::m_aPlayers[static_cast<size_t>(CDPNetBase::GetLocalSlot())].iffJoin, -1);
    Receive(HostId, dynconn::BuildInitPlayer(3));
    CDPNetBase::ReceivePackets();
    EXPECT_EQ(CDPNetBase::m_aPlayers[static_cast<size_t>(CDPNetBase::GetLocalSlot())].iffJoin, 3);

    // The upload notice is refused twice for different reasons: first the slot is not the host's,
    // then the slot is right but no save with that id has arrived. Neither may lead to a load.
    EXPECT_EQ(CDPNetBase::OnDynamicConnectionUploadComplete(clientSlot, 1, 2, 3, 4), 0) << "from another player";
    EXPECT_EQ(CDPNetBase::OnDynamicConnectionUploadComplete(hostSlot, 1, 2, 3, 4), 0) << "an id of no received save";
    CDPNetBase::ReceivePackets();
    EXPECT_TRUE(m_loads.empty());

    // A finalize before the game loaded is someone else's.
    dynconn::SFinalize other;
    // The message is well formed and comes from the host, so the missing load is what keeps it
    // from being applied: the joining flag stays set and the client gets no number.
    other.newPairs.push_back({ClientId, 1});
    Receive(HostId, dynconn::BuildFinalize(other));
    CDPNetBase::ReceivePackets();
    EXPECT_NE(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_JOINING_RUNNING_GAME, 0u);
    EXPECT_EQ(CDPNetBase::GetPlayerNumber(ClientId), -1);
}

} // namespace
} // namespace joinrunningtest
