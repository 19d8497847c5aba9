/*
 * Drives the static session of CDPNetBase through a fake peer session and checks slots, flags,
 * hooks, packet handling, tasks, sends and shutdown. Events enter through the fake's Inject; some
 * take effect at once, while others wait until a test calls ReceivePackets, so many checks come in
 * pairs, before and after that step. Hooks, handlers and tasks write to one global list, whose
 * exact order the tests compare. Since the session state is static, it outlives a test unless it
 * is closed, which the fixture does after each of its tests and the plain tests do for themselves.
 */
#include "core/CSWDFileSystem.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CNetPacket.h"
#include "core/Network2/CNetTask.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace platform::net;

namespace
{

// Join announces the first three in the order host, local, other, so they land in slots 0, 1 and
// 2, the numbers found in the expected strings. StrangerId is never announced and so has no slot.
constexpr PlayerId HostId = 0x101;
constexpr PlayerId LocalId = 0x202;
constexpr PlayerId OtherId = 0x303;
constexpr PlayerId StrangerId = 0x999;

// Writes the word low byte first, then the payload. A word of 0x10000 becomes the bytes 0, 0, 1,
// 0, and a payload of three bytes makes a packet of seven. Without a payload the result is the
// bare word of four bytes.
std::vector<uint8_t> MakePacket(uint32_t word, const std::vector<uint8_t>& payload = {})
{
    std::vector<uint8_t> bytes;
    bytes.reserve(4 + payload.size());
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(word >> shift));
    for (uint8_t byte : payload)
        bytes.push_back(byte);
    return bytes;
}

// Each UTF-16 unit is written low byte first, followed by a two-byte zero unless the caller leaves
// it out to build a malformed packet. "Hi" gives 4 + 4 + 2 = 10 bytes.
std::vector<uint8_t> ChatPacket(const std::u16string& text, bool terminated = true)
{
    std::vector<uint8_t> payload;
    for (char16_t c : text)
    {
        payload.push_back(static_cast<uint8_t>(c & 0xFF));
        payload.push_back(static_cast<uint8_t>(c >> 8));
    }
    if (terminated)
        payload.insert(payload.end(), {0, 0});
    return MakePacket(NETPACKET_CHAT, payload);
}

// What the hooks and handlers saw, in order.
std::vector<std::string> g_seen;

// A null name leaves just the word and the slot, as in "entry -1". The cast keeps one byte of each
// character, so names and texts in these tests have to stay ASCII to compare equal.
void SeeSlot(const char* what, int32_t slot, const char16_t* name)
{
    std::string line = std::string(what) + " " + std::to_string(slot);
    if (name != nullptr)
    {
        line += " ";
        for (const char16_t* c = name; *c != 0; ++c)
            line += static_cast<char>(*c);
    }
    g_seen.push_back(line);
}

// A session on a fake peer session, with this machine's player, the host and one more player announced. Every test
// closes the session and forgets its hooks, handlers and the factory.
class NetSession : public testing::Test
{
protected:
    // The factory has to be in place before Init for the session to run on the fake. The lambda
    // holds its own shared_ptr to the same object as m_peer, so what a test sets on m_peer is what
    // the session sees. If an ASSERT fails here, the test body is skipped but TearDown still runs.
    void SetUp() override
    {
        g_seen.clear();
        m_peer = std::make_shared<testsupport::FakePeerSession>();
        auto peer = m_peer;
        CDPNetBase::SetPeerFactory([peer] { return peer; });
        ASSERT_EQ(CDPNetBase::Init(), 1);
        EXPECT_EQ(CDPNetBase::GetSessionFlags(), uint32_t{CNetSession::SESSION_INITIALISED});
    }
    // The session is closed while m_buffers still exists, because members are destroyed after
    // TearDown; a packet still queued therefore never points at freed bytes. The word unregistered
    // here is the one the handler tests use. Its result is not checked, since a test may have
    // registered nothing or removed the handler itself.
    void TearDown() override
    {
        CDPNetBase::CloseSession();
        CDPNetBase::SetPeerFactory({});
        CDPNetBase::ClearHooks();
        CDPNetBase::UnregisterPacketHandler(NETPACKET_REGISTERED | 0x10000);
        g_seen.clear();
    }

    // Players of the session as the peer session reports them, created in this order; this machine hosts or not.
    void Join(bool hosting)
    {
        // The list has to be set before the CreatePlayer events, which carry an id and nothing
        // else; names and flags are in this list. When this machine hosts, the local player gets
        // the host flag and HostId is an ordinary player named Hal.
        m_peer->SetPlayers(LocalId, hosting ? LocalId : HostId,
                           {{HostId, u"Hal", hosting ? 0u : DPNPLAYER_HOST},
                            {LocalId, u"Lou", DPNPLAYER_LOCAL | (hosting ? DPNPLAYER_HOST : 0u)},
                            {OtherId, u"Oda", 0}});
        CDPNetBase::SetSessionFlags(hosting ? CNetSession::SESSION_HOSTING : CNetSession::SESSION_CONNECTED);
        for (PlayerId id : {HostId, LocalId, OtherId})
            EXPECT_EQ(Raise(MessageId::CreatePlayer, id), 0u);
        // One step announces the three arrivals together. Hooks set before Join therefore see
        // them, while tests that set hooks after Join start with an empty g_seen.
        CDPNetBase::ReceivePackets();
    }
    // Hands back Inject's answer, so a test can check what the session replied to the event as
    // well as what it changed.
    uint32_t Raise(MessageId id, PlayerId player)
    {
        SessionEvent event;
        event.id = id;
        event.player = player;
        return m_peer->Inject(event);
    }
    // A packet arriving from a player; the buffer stays with the fixture until the end of the test.
    uint32_t Receive(PlayerId from, std::vector<uint8_t> bytes)
    {
        // Growing a deque at its end leaves the earlier elements where they are, so data pointers
        // of packets still waiting for a step stay valid when more packets arrive.
        m_buffers.push_back(std::move(bytes));
        SessionEvent event;
        event.id = MessageId::Receive;
        event.player = from;
        // Handles count up from 1 within a test. A test that receives two packets can thus ask for
        // Returned(1) and Returned(2), and m_lastHandle names the newest one.
        event.handle = ++m_lastHandle;
        event.data = m_buffers.back().data();
        event.size = m_buffers.back().size();
        return m_peer->Inject(event);
    }
    bool Returned(uint32_t handle) const
    {
        const auto& returned = m_peer->ReturnedBuffers();
        return std::find(returned.begin(), returned.end(), handle) != returned.end();
    }
    // Matches a trace line of any packet since the capture began. A test that needs the answer for
    // one packet has to open a new capture for it.
    static bool Dropped(testsupport::TraceLogCapture& trace)
    {
        const std::vector<std::string> lines = trace.Lines();
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.find("dropped") != std::string::npos; });
    }

    std::shared_ptr<testsupport::FakePeerSession> m_peer;
    std::deque<std::vector<uint8_t>> m_buffers;
    uint32_t m_lastHandle = 0;
};

// The lock belongs to a thread and counts: two Lock calls need two Unlock calls before another
// thread gets in. This test has no fixture, so it opens and closes the session and resets the
// factory itself.
TEST(NetSessionLock, HeldTwiceByOneThreadItBlocksAnotherUntilTheSecondUnlock)
{
    auto peer = std::make_shared<testsupport::FakePeerSession>();
    CDPNetBase::SetPeerFactory([peer] { return peer; });
    ASSERT_EQ(CDPNetBase::Init(), 1);
    CDPNetBase::Lock();
    CDPNetBase::Lock();
    std::atomic<bool> started{false};
    std::atomic<bool> acquired{false};
    std::thread other(
        [&]
        {
            started = true;
            CDPNetBase::Lock();
            acquired = true;
            CDPNetBase::Unlock();
        });
    // Waits until the other thread is running; otherwise the check below could pass merely because
    // that thread had not started.
    while (!started)
        std::this_thread::yield();
    CDPNetBase::Unlock();
    // Gives the other thread many chances to get through, were the lock already free after one
    // Unlock.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(acquired) << "one Unlock of two let the other thread in";
    // Has to come before the join: the other thread is waiting for this lock, and joining while
    // still holding it would never return.
    CDPNetBase::Unlock();
    other.join();
    EXPECT_TRUE(acquired);
    EXPECT_EQ(CDPNetBase::CloseSession(), 1);
    CDPNetBase::SetPeerFactory({});

    // Without a session the lock is no lock: another thread passes while this one holds it.
    CDPNetBase::Lock();
    std::thread free(
        []
        {
            CDPNetBase::Lock();
            CDPNetBase::Unlock();
        });
    // Returns although this thread has called Lock and not yet Unlock; were the lock real here,
    // the join would hang.
    free.join();
    CDPNetBase::Unlock();
}

// Follows the slots through joining, leaving and reuse. The entry hook starts each listing with
// slot -1 and no name, then reports the occupied slots in rising order; a joined or left line
// comes in at the place of its slot.
TEST_F(NetSession, PlayersAreAnnouncedJoinedAndLeftInSlotOrder)
{
    CDPNetBase::OnPlayerListEntry.fn = [](int32_t slot, const char16_t* name, uint32_t context)
    {
        EXPECT_EQ(context, 7u);
        SeeSlot("entry", slot, name);
    };
    CDPNetBase::OnPlayerListEntry.context = 7;
    CDPNetBase::OnPlayerJoined.fn = [](int32_t slot, const char16_t* name, uint32_t)
    {
        SeeSlot("joined", slot, name);
    };
    CDPNetBase::OnPlayerLeft.fn = [](int32_t slot, const char16_t* name, uint32_t)
    {
        SeeSlot("left", slot, name);
    };
    Join(false);
    // A single "entry -1" covers the three players, and each "joined" precedes the "entry" of the
    // same slot.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"entry -1", "joined 0 Hal", "entry 0 Hal", "joined 1 Lou",
                                                "entry 1 Lou", "joined 2 Oda", "entry 2 Oda"}));
    EXPECT_EQ(CDPNetBase::GetLocalSlot(), 1);
    EXPECT_EQ(CDPNetBase::GetLocalId(), LocalId);
    EXPECT_EQ(CDPNetBase::GetHostId(), HostId);
    EXPECT_EQ(CDPNetBase::m_aPlayers[0].dwFlags, uint32_t{CDPNetBase::SLOT_ACTIVE | CDPNetBase::SLOT_HOST});
    EXPECT_EQ(CDPNetBase::m_aPlayers[1].dwFlags, uint32_t{CDPNetBase::SLOT_ACTIVE | CDPNetBase::SLOT_LOCAL});
    EXPECT_EQ(CDPNetBase::IsPlayerConnected(OtherId), 1);
    EXPECT_EQ((std::array<int32_t, 4>{CDPNetBase::IsSlotActive(0), CDPNetBase::IsSlotActive(1),
                                      CDPNetBase::IsSlotActive(2), CDPNetBase::IsSlotActive(3)}),
              (std::array<int32_t, 4>{1, 1, 1, 0}));

    // The host leaves; its player number is kept in the slot for its game player.
    g_seen.clear();
    // Has to run while the host still has its slot, because numbers are set and looked up by id.
    // After the departure GetPlayerNumber(HostId) answers -1, though the slot itself still holds
    // the 3.
    CDPNetBase::SetPlayerNumber(HostId, 3);
    EXPECT_EQ(Raise(MessageId::DestroyPlayer, HostId), 0u);
    // The event alone already clears the host id to all ones and disconnects the player. The
    // "left" hook waits for the step and still gets the name.
    EXPECT_EQ(CDPNetBase::GetHostId(), 0xFFFFFFFFu);
    EXPECT_EQ(CDPNetBase::IsPlayerConnected(HostId), 0);
    CDPNetBase::ReceivePackets();
    EXPECT_EQ(g_seen, (std::vector<std::string>{"entry -1", "left 0 Hal", "entry 1 Lou", "entry 2 Oda"}));
    // An id of 0 does not by itself make a slot free: the 3 kept in iffReserved holds it back.
    EXPECT_EQ(CDPNetBase::m_aPlayers[0].dpnid, 0u);
    EXPECT_EQ(CDPNetBase::m_aPlayers[0].iffReserved, 3);
    EXPECT_EQ(CDPNetBase::FindSlot(HostId), -1);
    EXPECT_EQ(CDPNetBase::GetPlayerNumber(HostId), -1);

    // A newcomer takes the first free slot: the reserved one is not free.
    m_peer->SetPlayers(LocalId, HostId, {{0x404, u"Ned", 0}});
    Raise(MessageId::CreatePlayer, 0x404);
    // Slot 0 is reserved and slots 1 and 2 are taken by Lou and Oda, so the newcomer gets slot 3.
    EXPECT_EQ(CDPNetBase::FindSlot(0x404), 3);
}

// Eight players fill the slots and the ninth finds none. Player 1 is local and host in the player
// list in both passes; only the session flags differ, so it is the flags that decide whether the
// ninth is destroyed.
TEST_F(NetSession, APlayerWithoutAFreeSlotIsDestroyedByTheHostAndIgnoredByAClient)
{
    for (const bool hosting : {true, false})
    {
        SCOPED_TRACE(hosting ? "host" : "client");
        // Ends the session of SetUp or of the previous pass. The new fake starts with an empty
        // Destroyed list, so the count below belongs to this pass alone.
        CDPNetBase::CloseSession();
        m_peer = std::make_shared<testsupport::FakePeerSession>();
        auto peer = m_peer;
        CDPNetBase::SetPeerFactory([peer] { return peer; });
        ASSERT_EQ(CDPNetBase::Init(), 1);
        std::vector<PeerInfo> players;
        for (PlayerId id = 1; id <= 9; ++id)
            players.push_back({id, u"P", id == 1 ? DPNPLAYER_LOCAL | DPNPLAYER_HOST : 0u});
        m_peer->SetPlayers(1, 1, players);
        CDPNetBase::SetSessionFlags(hosting ? CNetSession::SESSION_HOSTING : CNetSession::SESSION_CONNECTED);
        for (PlayerId id = 1; id <= 8; ++id)
            Raise(MessageId::CreatePlayer, id);
        testsupport::TraceLogCapture trace;
        Raise(MessageId::CreatePlayer, 9);
        EXPECT_EQ(CDPNetBase::FindSlot(9), -1);
        EXPECT_EQ(m_peer->Destroyed().size(), hosting ? 1u : 0u);
        const std::vector<std::string> lines = trace.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [](const std::string& line)
                                { return line.find("Player 9 arrived with no free slot") != std::string::npos; }));
    }
}

// Slot 3 is still free after Join, so the newcomer is turned away because of the running game and
// not for lack of room.
TEST_F(NetSession, ANewPlayerWhileTheGameRunsWithoutJoiningIsDestroyedByTheHost)
{
    Join(true);
    CDPNetBase::SetSessionFlags(CNetSession::SESSION_GAME_RUNNING);
    m_peer->SetPlayers(LocalId, LocalId, {{0x505, u"Late", 0}});
    Raise(MessageId::CreatePlayer, 0x505);
    EXPECT_EQ(CDPNetBase::FindSlot(0x505), -1);
    ASSERT_EQ(m_peer->Destroyed().size(), 1u);
    EXPECT_EQ(m_peer->Destroyed()[0].first, 0x505u);
}

// Both arrivals answer DPNSUCCESS_PENDING, by which DirectPlay leaves the buffer with the receiver
// until it is returned. What differs is when that happens: during the event, or in the next step
// if SESSION_HOST_CHANGED is set.
TEST_F(NetSession, CommandsToTheHostAreFiledAtOnceUnlessAHostChangeIsPending)
{
    Join(true);
    // Filed on arrival: the buffer goes back before the handler returns.
    EXPECT_EQ(Receive(OtherId, MakePacket(NETPACKET_COMMANDS_TO_HOST, {1, 2})), DPNSUCCESS_PENDING);
    EXPECT_TRUE(Returned(m_lastHandle));
    EXPECT_EQ(CDPNetBase::GetPendingCount(), 0u);

    // While the host changes the packet waits for the next receive step.
    CDPNetBase::SetSessionFlags(CNetSession::SESSION_HOST_CHANGED);
    EXPECT_EQ(Receive(OtherId, MakePacket(NETPACKET_COMMANDS_TO_HOST, {3})), DPNSUCCESS_PENDING);
    EXPECT_FALSE(Returned(m_lastHandle));
    EXPECT_EQ(CDPNetBase::GetPendingCount(), 1u);
    // SESSION_DATA_WAITING goes with the queued packet. The step clears it together with the host
    // change flag; no OnHostChange hook is set here, so nothing stops the step before the
    // dispatch.
    EXPECT_NE(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_DATA_WAITING, 0u);
    CDPNetBase::ReceivePackets();
    EXPECT_TRUE(Returned(m_lastHandle));
    EXPECT_EQ(CDPNetBase::GetPendingCount(), 0u);
    EXPECT_EQ(CDPNetBase::GetSessionFlags() & (CNetSession::SESSION_DATA_WAITING | CNetSession::SESSION_HOST_CHANGED),
              0u);
}

// The hook returns its own context, so the test picks the answer by setting context to 0 or 1. The
// number in "host change 0" is the hosting argument, 0 because this machine joined as a client.
TEST_F(NetSession, AHostChangeHookAnsweringZeroEndsTheStepBeforeTheDispatch)
{
    Join(false);
    CDPNetBase::OnChatText.fn = [](int32_t slot, const char16_t* text, uint32_t)
    {
        SeeSlot("chat", slot, text);
    };
    CDPNetBase::OnHostChange.fn = [](uint32_t hosting, uint32_t context)
    {
        g_seen.push_back("host change " + std::to_string(hosting));
        return static_cast<int32_t>(context);
    };
    Receive(OtherId, ChatPacket(u"hi"));
    CDPNetBase::SetSessionFlags(CNetSession::SESSION_HOST_CHANGED);
    CDPNetBase::OnHostChange.context = 0;
    CDPNetBase::ReceivePackets();
    // The step stopped early, yet the flag is used up while the chat stays queued. A later step
    // would not call the hook again unless the flag were set anew, as is done below.
    EXPECT_EQ(g_seen, std::vector<std::string>{"host change 0"});
    EXPECT_EQ(CDPNetBase::GetPendingCount(), 1u);
    EXPECT_EQ(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOST_CHANGED, 0u);

    // The next step dispatches what waited; a hook answering nonzero lets the step go on.
    CDPNetBase::SetSessionFlags(CNetSession::SESSION_HOST_CHANGED);
    CDPNetBase::OnHostChange.context = 1;
    CDPNetBase::ReceivePackets();
    EXPECT_EQ(g_seen, (std::vector<std::string>{"host change 0", "host change 0", "chat 2 hi"}));
    EXPECT_EQ(CDPNetBase::GetPendingCount(), 0u);
}

TEST_F(NetSession, APacketFromAnIdWithoutASlotIsDroppedAndTheIdStaysUnknown)
{
    Join(true);
    CDPNetBase::OnChatText.fn = [](int32_t slot, const char16_t* text, uint32_t)
    {
        SeeSlot("chat", slot, text);
    };
    testsupport::TraceLogCapture trace;
    // The two types take different paths: chat waits for the step, while commands to the host are
    // filed on arrival, as this machine hosts and no host change is pending. Both paths have to
    // turn the unknown sender away and still return the buffer.
    for (uint32_t type : {uint32_t{NETPACKET_CHAT}, uint32_t{NETPACKET_COMMANDS_TO_HOST}})
    {
        Receive(StrangerId, type == NETPACKET_CHAT ? ChatPacket(u"x") : MakePacket(type, std::vector<uint8_t>{1}));
        CDPNetBase::ReceivePackets();
        EXPECT_TRUE(Returned(m_lastHandle));
    }
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(CDPNetBase::FindSlot(StrangerId), -1);
    EXPECT_TRUE(Dropped(trace));
}

// The whole word is the key, upper half included: a handler for 0x10000 does not get a packet with
// 0x20000, although the type in the low half is the same. A second registration of the same word
// is refused with 0.
TEST_F(NetSession, RegisteredHandlersGetTheExactPacketAndOthersAreDropped)
{
    Join(false);
    constexpr uint32_t Word = uint32_t{NETPACKET_REGISTERED} | 0x10000u;
    const CDPNetBase::PacketHandler handler = [](int32_t slot, const uint8_t* packet, uint32_t size)
    {
        // The handler gets the packet with its leading word, so index 4 is the first payload byte.
        // The packet {9, 8, 7} from slot 0 has 4 + 3 = 7 bytes and yields "0:7:9".
        g_seen.push_back(std::to_string(slot) + ":" + std::to_string(size) + ":" + std::to_string(packet[4]));
    };
    EXPECT_EQ(CDPNetBase::RegisterPacketHandler(Word, handler), 1);
    EXPECT_EQ(CDPNetBase::RegisterPacketHandler(Word, handler), 0);
    Receive(HostId, MakePacket(Word, {9, 8, 7}));
    // Another subtype has no handler.
    Receive(HostId, MakePacket(uint32_t{NETPACKET_REGISTERED} | 0x20000u, std::vector<uint8_t>{1}));
    CDPNetBase::ReceivePackets();
    EXPECT_EQ(g_seen, std::vector<std::string>{"0:7:9"});
    EXPECT_TRUE(Returned(1) && Returned(2));
    EXPECT_EQ(CDPNetBase::UnregisterPacketHandler(Word), 1);
    EXPECT_EQ(CDPNetBase::UnregisterPacketHandler(Word), 0);
}

// Length checks run before a handler sees the bytes, and the buffer goes back whether the packet
// is accepted or not.
TEST_F(NetSession, ShortPacketsAreDroppedBeforeTheirHandlers)
{
    Join(false);
    CDPNetBase::OnChatText.fn = [](int32_t slot, const char16_t* text, uint32_t)
    {
        SeeSlot("chat", slot, text);
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> packet;
        // True if the trace must report a drop. It is not the reverse of chat: an accepted
        // migration packet, type 9 and an unknown type neither log a drop nor reach the chat hook.
        bool dropped;
        bool chat;
    };
    std::vector<uint8_t> longChat = ChatPacket(std::u16string(MaxChatCharacters + 1, u'a'));
    // Pairs sit on both sides of a limit. A migration turn needs 8 bytes: 4 + 3 = 7 fails, 4 + 4
    // passes. Migration data with length 3 needs 3 + 8 = 11: 4 + 6 = 10 fails, 4 + 7 passes. The
    // chat limit does not count the terminator, so a text of exactly MaxChatCharacters passes. An
    // empty chat is accepted on receipt, though SendChat refuses to send one.
    const Case cases[] = {
        {"less than a word", {0, 0}, true, false},
        {"chat without its terminator", ChatPacket(u"ab", false), true, false},
        {"chat cut inside a character", MakePacket(NETPACKET_CHAT, {'a', 0, 0}), true, false},
        {"chat longer than the limit", longChat, true, false},
        {"chat at the limit", ChatPacket(std::u16string(MaxChatCharacters, u'b')), false, true},
        {"empty chat", ChatPacket(u""), false, true},
        {"migration turn of 7 bytes", MakePacket(NETPACKET_MIGRATION_TURN, {1, 2, 3}), true, false},
        {"migration turn of 8 bytes", MakePacket(NETPACKET_MIGRATION_TURN, {1, 2, 3, 4}), false, false},
        {"migration data shorter than its length and 8", MakePacket(NETPACKET_MIGRATION_DATA, {3, 0, 1, 5, 6, 7}), true,
         false},
        {"migration data of its length and 8", MakePacket(NETPACKET_MIGRATION_DATA, {3, 0, 1, 5, 6, 7, 8}), false,
         false},
        {"type 9", MakePacket(9, {1, 2, 3, 4}), false, false},
        {"unknown type", MakePacket(0x7777, {1, 2, 3, 4}), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_seen.clear();
        // A fresh capture for each case, since Dropped would otherwise still find the line of an
        // earlier case.
        testsupport::TraceLogCapture trace;
        Receive(OtherId, c.packet);
        CDPNetBase::ReceivePackets();
        EXPECT_TRUE(Returned(m_lastHandle));
        EXPECT_EQ(Dropped(trace), c.dropped);
        EXPECT_EQ(g_seen.size(), c.chat ? 1u : 0u);
    }
}

// Slot -1 addresses everyone and becomes AllPlayers; another slot becomes the id of its player.
// The sent bytes include the terminator, so they equal what ChatPacket builds.
TEST_F(NetSession, ChatGoesToOneSlotOrEveryoneAndAnEmptyTextIsNotSent)
{
    Join(false);
    EXPECT_EQ(CDPNetBase::SendChat(-1, CWStr(u"")), 0);
    EXPECT_TRUE(m_peer->Sends().empty());
    EXPECT_EQ(CDPNetBase::SendChat(-1, CWStr(u"Hi")), 1);
    EXPECT_EQ(CDPNetBase::SendChat(2, CWStr(u"Yo")), 1);
    ASSERT_EQ(m_peer->Sends().size(), 2u);
    EXPECT_EQ(m_peer->Sends()[0].to, AllPlayers);
    EXPECT_EQ(m_peer->Sends()[0].data, ChatPacket(u"Hi"));
    EXPECT_EQ(m_peer->Sends()[0].flags, DPNSEND_NOCOMPLETE);
    EXPECT_EQ(m_peer->Sends()[1].to, OtherId);

    // To players by number: only the active slots whose number is in the mask.
    CDPNetBase::SetPlayerNumber(HostId, 0);
    CDPNetBase::SetPlayerNumber(OtherId, 5);
    // The mask has bits 5 and 9. Oda has number 5 and gets the text, Hal has number 0 and is left
    // out, and no player has 9, which is no error. One send is added, from two to three.
    EXPECT_EQ(CDPNetBase::SendChatToPlayers(CWStr(u"All"), 1u << 5 | 1u << 9), 1);
    ASSERT_EQ(m_peer->Sends().size(), 3u);
    EXPECT_EQ(m_peer->Sends()[2].to, OtherId);

    // A peer session that refuses answers 0.
    m_peer->sendResult = DPNERR_GENERIC;
    EXPECT_EQ(CDPNetBase::SendChat(-1, CWStr(u"No")), 0);
    EXPECT_EQ(CDPNetBase::SendTo("ab", 2, HostId), 0);
    m_peer->sendResult = DPN_OK;
    EXPECT_EQ(CDPNetBase::SendTo("ab", 2, HostId), 1);
    // SendTo asks for guaranteed delivery at high priority, whereas the chat above went out with
    // DPNSEND_NOCOMPLETE alone.
    EXPECT_EQ(m_peer->Sends().back().flags, DPNSEND_GUARANTEED | DPNSEND_PRIORITY_HIGH);
}

// A task that counts its steps and leaves after a given number.
class CountingTask : public CNetTask
{
public:
    // Keeps the name as a bare pointer, so it has to outlive the task; the tests pass string
    // literals.
    CountingTask(const char* name, int32_t stepsBeforeLeaving) : m_name(name), m_left(stepsBeforeLeaving) {}
    int32_t IsActive() override { return 1; }
    int32_t Step() override
    {
        g_seen.push_back(m_name);
        // Counts down before comparing: a task made with 1 answers 0 on its first step, one made
        // with 2 answers 1 and then 0.
        return --m_left > 0 ? 1 : 0;
    }

private:
    const char* m_name;
    int32_t m_left;
};

// Tasks run in the order they were added, and one that leaves must not make the step skip its
// neighbour. The three steps give once, twice, always; then twice, always; then always.
TEST_F(NetSession, ATaskWhoseStepAnswersZeroLeavesAndTheNextStillRuns)
{
    Join(false);
    CountingTask once("once", 1);
    CountingTask twice("twice", 2);
    CountingTask always("always", 100);
    EXPECT_EQ(CDPNetBase::AddTask(&once), 1);
    EXPECT_EQ(CDPNetBase::AddTask(&twice), 1);
    EXPECT_EQ(CDPNetBase::AddTask(&always), 1);
    EXPECT_EQ(CDPNetBase::AddTask(&once), 0);
    CDPNetBase::ReceivePackets();
    CDPNetBase::ReceivePackets();
    CDPNetBase::ReceivePackets();
    EXPECT_EQ(g_seen, (std::vector<std::string>{"once", "twice", "always", "twice", "always", "always"}));
    EXPECT_EQ(CDPNetBase::RemoveTask(&once), 0);
    // The tasks are locals of this test, and AddTask was given their addresses. The one still
    // listed has to be taken out here, since it is gone by the time TearDown closes the session.
    EXPECT_EQ(CDPNetBase::RemoveTask(&always), 1);
}

// A send context whose completion the test waits for.
class WaitedContext : public CNetSendContext
{
public:
    explicit WaitedContext(int32_t urgent) : m_urgent(urgent) {}
    // The thread id is stored before set_value, which releases the waiting test and makes the
    // earlier write visible to it. The promise is true only if a peer was passed and the event's
    // result had reached m_hrResult. A second completion of the same context would throw, as a
    // promise can be set once.
    void OnSendCompleted(PeerSession* peer) override
    {
        completedOn = std::this_thread::get_id();
        done.set_value(peer != nullptr && m_hrResult == DPNERR_TIMEDOUT);
    }
    int32_t IsUrgent() override { return m_urgent; }

    std::promise<bool> done;
    std::thread::id completedOn;

private:
    int32_t m_urgent;
};

// The same completion event is sent for both kinds of context, and the flag for completed sends
// must be set either way. What differs is the thread on which OnSendCompleted runs.
TEST_F(NetSession, UrgentCompletionsRunOnTheUrgentThreadAndOthersInTheNextStep)
{
    Join(true);
    for (const int32_t urgent : {1, 0})
    {
        SCOPED_TRACE(urgent);
        auto* context = new WaitedContext(urgent);
        std::future<bool> done = context->done.get_future();
        context->AddRef(); // the reference the send gives the session
        SessionEvent event;
        event.id = MessageId::SendComplete;
        event.result = DPNERR_TIMEDOUT;
        event.userContext = reinterpret_cast<uintptr_t>(context);
        m_peer->Inject(event);
        EXPECT_NE(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_SENDS_COMPLETED, 0u);
        // A context that is not urgent completes in a step on this thread, so the step has to come
        // before done.get(), which would otherwise wait forever. The urgent one must complete
        // without any step.
        if (urgent == 0)
            CDPNetBase::ReceivePackets();
        EXPECT_TRUE(done.get());
        CDPNetBase::Lock();
        EXPECT_EQ(context->completedOn != std::this_thread::get_id(), urgent != 0);
        CDPNetBase::Unlock();
        // The test's own reference keeps the context alive while completedOn is read, whatever
        // became of the reference given to the session.
        context->Release();
    }
}

// The event names a reply by the number AddConnectReply returned, carried in userContext. 77
// matches neither reply and the count stays 2; the first one's number then removes exactly one.
TEST_F(NetSession, ReturnBufferOfAnUnknownReplyChangesNothing)
{
    Join(true);
    const uint32_t first = CDPNetBase::AddConnectReply(0, {});
    CDPNetBase::AddConnectReply(1, {});
    SessionEvent event;
    event.id = MessageId::ReturnBuffer;
    event.userContext = 77;
    m_peer->Inject(event);
    EXPECT_EQ(CDPNetBase::GetConnectReplyCount(), 2u);
    event.userContext = first;
    m_peer->Inject(event);
    EXPECT_EQ(CDPNetBase::GetConnectReplyCount(), 1u);
}

TEST_F(NetSession, EventsOfAClosedSessionAreIgnored)
{
    Join(false);
    CDPNetBase::CloseSession();
    EXPECT_EQ(CDPNetBase::GetSessionFlags(), 0u);
    EXPECT_TRUE(m_peer->Closed());
    // The fixture still owns the fake, so events can be injected after closing. The answer is 0
    // here, not the DPNSUCCESS_PENDING that an open session gave for a packet.
    EXPECT_EQ(Receive(HostId, ChatPacket(u"late")), 0u);
    EXPECT_EQ(Raise(MessageId::CreatePlayer, OtherId), 0u);
    EXPECT_EQ(CDPNetBase::FindSlot(OtherId), -1);
    EXPECT_EQ(CDPNetBase::m_aPlayers[0].dpnid, 0u);
    CDPNetBase::ReceivePackets();
}

// The terminate data is a bare word, low byte first as MakePacket writes it. Two values map to a
// flag each; the third shows that another value sets neither.
TEST_F(NetSession, TheTerminateDataOfAJoinSetsRefusedOrCancelled)
{
    struct Case
    {
        uint32_t datum;
        uint32_t expected;
    };
    for (const Case c : {Case{0x100000, CNetSession::SESSION_JOIN_REFUSED},
                         Case{0x200000, CNetSession::SESSION_JOIN_CANCELLED}, Case{0x300000, 0}})
    {
        // The cases share one session, so the result of the previous case has to be cleared and
        // the joining flag set again before each event.
        CDPNetBase::ClearSessionFlags(CNetSession::SESSION_JOIN_REFUSED | CNetSession::SESSION_JOIN_CANCELLED);
        CDPNetBase::SetSessionFlags(CNetSession::SESSION_JOINING_RUNNING_GAME);
        const std::vector<uint8_t> datum = MakePacket(c.datum);
        SessionEvent event;
        event.id = MessageId::TerminateSession;
        event.data = datum.data();
        event.size = datum.size();
        m_peer->Inject(event);
        EXPECT_EQ(CDPNetBase::GetSessionFlags() &
                      (CNetSession::SESSION_JOIN_REFUSED | CNetSession::SESSION_JOIN_CANCELLED),
                  c.expected);
    }
}

TEST_F(NetSession, AFailedConnectSetsItsReason)
{
    struct Case
    {
        uint32_t result;
        uint32_t expected;
    };
    for (const Case c : {Case{DPNERR_INVALIDPASSWORD, CNetSession::SESSION_WRONG_PASSWORD},
                         Case{DPNERR_SESSIONFULL, CNetSession::SESSION_FULL},
                         Case{DPNERR_TIMEDOUT, CNetSession::SESSION_CONNECT_FAILED}})
    {
        // Replaces the whole flag word, so no failure flag of an earlier case remains. The exact
        // comparison below then proves that connecting and joining are cleared, that
        // SESSION_INITIALISED stays and that one reason is added.
        CDPNetBase::SetSessionWord(CNetSession::SESSION_INITIALISED | CNetSession::SESSION_CONNECTING |
                                   CNetSession::SESSION_JOINING_RUNNING_GAME);
        SessionEvent event;
        event.id = MessageId::ConnectComplete;
        event.result = c.result;
        m_peer->Inject(event);
        EXPECT_EQ(CDPNetBase::GetSessionFlags(), CNetSession::SESSION_INITIALISED | c.expected);
    }
}

// Being in an InternetTemp directory decides what is deleted, not the extension: other.tmp goes as
// well, while Download/keep.sav stays. The second CloseSession finds those files already gone and
// still answers 1.
TEST(NetSessionClose, WithoutASessionItReturnsOneAndStillDeletesTheTemporaryFiles)
{
    testsupport::TempDir dir;
    const std::filesystem::path root = dir.Path() / "data";
    const std::vector<std::string> names = {"InternetTemp/DynamicConnect1.sav", "InternetTemp/other.tmp",
                                            "Download/InternetTemp/DynamicConnect2.sav", "Download/keep.sav",
                                            "keep.txt"};
    for (const std::string& name : names)
    {
        std::filesystem::create_directories((root / name).parent_path());
        testsupport::WriteFileBytes((root / name).string(), {'s', 'a', 'v', 'e', 'd'});
    }
    CSWDFileSystem files;
    // Works on a copy of each name, because the file system gets backslashes while names keeps the
    // forward slashes used for the checks on disk.
    for (std::string name : names)
    {
        std::replace(name.begin(), name.end(), '/', '\\');
        files.AddFile(root.string().c_str(), name.c_str());
    }
    CSWDFileSystem::SetInstance(&files);
    EXPECT_EQ(CDPNetBase::CloseSession(), 1);
    EXPECT_EQ(CDPNetBase::CloseSession(), 1);
    // The instance is a local object, so the global pointer has to be reset before it goes out of
    // scope.
    CSWDFileSystem::SetInstance(nullptr);
    EXPECT_EQ(CDPNetBase::GetSessionFlags(), 0u);
    EXPECT_EQ(CDPNetBase::GetPeer(), nullptr);
    // Runs parallel to names, entry by entry; a name added above needs its value here.
    const std::vector<bool> kept = {false, false, false, true, true};
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(std::filesystem::exists(root / names[i]), kept[i]) << names[i];
}

} // namespace

namespace
{

// Both packets are already queued when the first handler closes the session in the middle of the
// step. The step must notice this, leave the chat undelivered and still give both buffers back.
TEST_F(NetSession, AHandlerThatClosesTheSessionEndsTheStepAndTheRestIsDropped)
{
    Join(false);
    constexpr uint32_t Word = uint32_t{NETPACKET_REGISTERED} | 0x10000u;
    EXPECT_EQ(CDPNetBase::RegisterPacketHandler(Word,
                                                [](int32_t, const uint8_t*, uint32_t)
                                                {
                                                    g_seen.push_back("closing");
                                                    CDPNetBase::CloseSession();
                                                }),
              1);
    CDPNetBase::OnChatText.fn = [](int32_t slot, const char16_t* text, uint32_t)
    {
        SeeSlot("chat", slot, text);
    };
    Receive(HostId, MakePacket(Word));
    Receive(HostId, ChatPacket(u"after"));
    CDPNetBase::ReceivePackets();
    EXPECT_EQ(g_seen, std::vector<std::string>{"closing"});
    EXPECT_EQ(CDPNetBase::GetSessionFlags(), 0u);
    EXPECT_TRUE(Returned(1) && Returned(2));

    // A new session works as before, on this thread and on another.
    ASSERT_EQ(CDPNetBase::Init(), 1);
    std::thread other(
        []
        {
            CDPNetBase::Lock();
            CDPNetBase::Unlock();
        });
    // Returns only if closing from inside the step left no lock held by this thread; otherwise the
    // other thread would wait and the join would hang.
    other.join();
    CDPNetBase::Lock();
    CDPNetBase::Unlock();
}

} // namespace
