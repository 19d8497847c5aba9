/*
 * Tests the packet streams from both ends, with packets laid out byte by byte going in and the
 * recorded sends read back at fixed offsets. In the fixture, what Arrive hands over reaches the
 * receiving stream, what Control hands over reaches the sending one, and NewSends shows what
 * either sent in return. Later a simulated link joins the two ends and carries five megabytes
 * through them. The tests share two globals, the clock g_now and the arrived bytes g_received,
 * which are set anew for each run. The clock and the peer factory go in before the session starts,
 * and both players are announced before a stream is used.
 */
#include "core/CMemoryStream.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CNetStream.h"
#include "tests/support/BridgeSession.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace platform::net;

namespace
{

constexpr PlayerId SenderId = 0x101;
constexpr PlayerId ReceiverId = 0x202;
// Never announced with a CreatePlayer event, so the session does not know this player.
constexpr PlayerId UnknownPeerId = 0x999;
constexpr uint16_t StreamId = COutNet::FileStreamId;
// The clock counts nanoseconds: a million to the millisecond.
constexpr uint64_t Millisecond = 1'000'000;
constexpr uint64_t Second = 1000 * Millisecond;

// ---- Packets made by hand. ----

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    // Low byte first. Bits above the lower 16 are dropped.
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}
// Reads four bytes, low byte first, without a bounds check: at + 3 must lie inside the packet.
// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not run
// into the sign bit of an int.
uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}
uint16_t Get16(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Compresses the bytes the way a packet's payload is compressed, by writing them through a
// compressing memory stream.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    CMemoryStream out(&block, &size, CStream::WriteCompressed);
    out.write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The block and its size are read only after Close, which finishes the compressed data.
    EXPECT_EQ(out.Close(), 1);
    std::vector<uint8_t> payload(block, block + size);
    // The stream leaves the block to its caller, so it is freed here once it has been copied.
    delete[] block;
    return payload;
}

// The bytes packet n carries in these tests: n + 1 bytes of value n.
std::vector<uint8_t> Content(uint32_t n)
{
    return std::vector<uint8_t>(n + 1, static_cast<uint8_t>(n));
}

// Layout: the type word at 0 (type 1 in the low half, the stream id in the high half), the payload
// size at 4, the packet number at 8, the payload from 12 and one closing zero byte. A packet is
// therefore 13 bytes longer than its payload.
std::vector<uint8_t> DataPacket(uint32_t number, const std::vector<uint8_t>& payload, uint16_t id = StreamId)
{
    std::vector<uint8_t> packet;
    Put32(packet, static_cast<uint32_t>(id) << 16 | 1);
    Put32(packet, static_cast<uint32_t>(payload.size()));
    Put32(packet, number);
    packet.insert(packet.end(), payload.begin(), payload.end());
    packet.push_back(0);
    return packet;
}
std::vector<uint8_t> DataPacket(uint32_t number)
{
    return DataPacket(number, Deflate(Content(number)));
}
// Type 2, with the stream id at 4 and the window size at 6. A whole data packet follows at 10, so
// that packet's number stands at 18. Unlike in a data packet, the id is not part of the type word.
std::vector<uint8_t> OpenPacket(uint32_t window, const std::vector<uint8_t>& data, uint16_t id = StreamId)
{
    std::vector<uint8_t> packet;
    Put32(packet, 2);
    Put16(packet, id);
    Put32(packet, window);
    packet.insert(packet.end(), data.begin(), data.end());
    return packet;
}
// Type 5, with the id at 4, the first packet of the old window at 6 and that of the new one at 10.
// The new window's first data packet follows at 14, its number at 22.
std::vector<uint8_t> AdvancePacket(uint32_t previous, uint32_t first, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> packet;
    Put32(packet, 5);
    Put16(packet, StreamId);
    Put32(packet, previous);
    Put32(packet, first);
    packet.insert(packet.end(), data.begin(), data.end());
    return packet;
}
// The count is given apart from the numbers so that a test can make the two disagree. The count
// stands at 4 and the numbers follow from 6, four bytes each.
std::vector<uint8_t> RequestPacket(const std::vector<uint32_t>& numbers, uint32_t count)
{
    std::vector<uint8_t> packet;
    Put32(packet, static_cast<uint32_t>(StreamId) << 16 | 6);
    Put16(packet, count);
    for (uint32_t number : numbers)
        Put32(packet, number);
    return packet;
}
// The end is one past the last packet: a window of four that begins at packet 0 is confirmed with
// 0 and 4.
std::vector<uint8_t> ConfirmPacket(uint32_t start, uint32_t end)
{
    std::vector<uint8_t> packet;
    Put32(packet, 7);
    Put16(packet, StreamId);
    Put32(packet, start);
    Put32(packet, end);
    return packet;
}

// The numbers a type-6 packet asks for.
std::vector<uint32_t> Requested(const std::vector<uint8_t>& packet)
{
    // Believes the packet's own count, so the list must be complete: a count of 2 reads at 6 and
    // at 10.
    std::vector<uint32_t> numbers;
    for (uint32_t i = 0; i < Get16(packet, 4); ++i)
        numbers.push_back(Get32(packet, 6 + 4 * i));
    return numbers;
}

// ---- The producer and the receiver of these tests: a byte buffer sent through the stream, and what arrived. ----

struct SBufferSend : CNetStreamState
{
    std::vector<uint8_t> data;
    // Everything before this index has been taken by the stream.
    size_t position = 0;
};

// One call makes one step: it hands over part of what is left and flushes it, or, once all is
// taken, ends the sending. It returns 0 when there is nothing more to produce and 1 when the
// stream has no room for now, which keeps the position for the next call.
int32_t SendBuffer(COutNet& stream, std::unique_ptr<CNetStreamState>& state)
{
    auto* send = static_cast<SBufferSend*>(state.get());
    if (send == nullptr)
        return 0;
    if (stream.IsFull() != 0)
        return 1;
    if (send->position < send->data.size())
    {
        // Goes in as all that is left; the position then moves on by what the count holds after
        // Fill.
        auto count = static_cast<int32_t>(send->data.size() - send->position);
        if (stream.Fill(send->data.data() + send->position, count) == 0)
            return 1;
        send->position += static_cast<size_t>(count);
        return stream.Flush();
    }
    // Reached only on a call after the one that handed over the last bytes, and only while the
    // window has room, because the check for a full stream comes first.
    stream.SetFinalPokes(COutNet::FinalPokes);
    // Comes last: it replaces the producer and the state that send points into, so send must not
    // be used afterwards.
    stream.SetProducer(nullptr, nullptr);
    return 0;
}

// CollectBytes only appends, so a test compares this with everything that arrived since the last
// clear.
std::vector<uint8_t> g_received;

// Drains the stream: it reads until a call fails or yields no bytes, appending each piece in the
// order it comes. What waits behind a missing packet is picked up on a later call.
int32_t CollectBytes(CInNet& stream, std::unique_ptr<CNetStreamState>& /*state*/)
{
    uint8_t piece[4096];
    for (;;)
    {
        // Set again on every turn, because Read leaves in it the number of bytes it delivered.
        int32_t count = sizeof(piece);
        if (stream.Read(piece, count, 0) == 0 || count == 0)
            return 1;
        g_received.insert(g_received.end(), piece, piece + count);
    }
}

// The end is not included: 0 to 3 gives the contents of packets 0, 1 and 2, which is 1 + 2 + 3 = 6
// bytes.
std::vector<uint8_t> Concatenated(uint32_t from, uint32_t to)
{
    std::vector<uint8_t> bytes;
    for (uint32_t n = from; n < to; ++n)
    {
        const std::vector<uint8_t> content = Content(n);
        bytes.insert(bytes.end(), content.begin(), content.end());
    }
    return bytes;
}

// In nanoseconds. It is a global so that the clock's lambda can read it without a capture; time
// stands still unless a test moves it.
uint64_t g_now = 0;

// Bytes that do not compress: each packet carries one packet size of them.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    // The seed must not be zero: zero stays zero through all three steps, and the result would be
    // zero bytes that compress very well.
    uint32_t x = seed;
    for (uint8_t& byte : bytes)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

bool HasLine(testsupport::TraceLogCapture& trace, const std::string& text)
{
    // Copied once, so that begin and end belong to the same list.
    const std::vector<std::string> lines = trace.Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; });
}

// A session of this machine (the sender) and one more player (the receiver) on a peer session that records every
// send, with the streams' clock in the test's hand.
class NetStream : public testing::Test
{
protected:
    void SetUp() override
    {
        g_received.clear();
        g_now = 100 * Second;
        CNetStream::SetClock([] { return g_now; });
        m_peer = std::make_shared<testsupport::FakePeerSession>();
        // A lambda cannot capture a member by its name, hence the local copy. The factory shares
        // ownership of the fake through it until TearDown sets an empty factory.
        auto peer = m_peer;
        CDPNetBase::SetPeerFactory([peer] { return peer; });
        ASSERT_EQ(CDPNetBase::Init(), 1);
        // Both players must be known to the peer session before the events below announce them.
        m_peer->SetPlayers(SenderId, SenderId,
                           {{SenderId, u"Sam", DPNPLAYER_LOCAL | DPNPLAYER_HOST}, {ReceiverId, u"Rae", 0}});
        CDPNetBase::SetSessionFlags(CNetSession::SESSION_HOSTING);
        for (PlayerId id : {SenderId, ReceiverId})
        {
            SessionEvent event;
            event.id = MessageId::CreatePlayer;
            event.player = id;
            m_peer->Inject(event);
        }
        // Lets the session work through what was injected, so that both players exist before the
        // test's first packet.
        CDPNetBase::ReceivePackets();
        dpnet::SetNewTransferReceiver(CollectBytes);
    }
    void TearDown() override
    {
        // Closed while the clock and the peer session are still in place. The fixture's own
        // pointer keeps the fake and its list of sends alive for the loop below.
        CDPNetBase::CloseSession();
        CDPNetBase::SetPeerFactory({});
        // The fake completes no send: the references the streams gave with their sends come back here.
        for (const auto& sent : m_peer->Sends())
            if (sent.userContext != 0)
                reinterpret_cast<CNetSendContext*>(static_cast<uintptr_t>(sent.userContext))->Release();
        // The receiver and the clock are global to the program, so they are taken out again before
        // the next test.
        dpnet::SetNewTransferReceiver(nullptr);
        CNetStream::SetClock({});
        g_received.clear();
    }

    // A packet of the receiver's stream arriving from the sender.
    void Arrive(const std::vector<uint8_t>& packet, PlayerId from = SenderId)
    {
        // The type word is read from the packet itself, so even a packet cut short needs its first
        // four bytes. The peer session goes along so that the stream's answers are recorded there.
        dpnet::ReceiveStreamPacket(from, Get32(packet, 0), packet.data(), static_cast<uint32_t>(packet.size()), m_peer);
    }
    // Requests and confirmations travel against the data: they come from the receiver and concern
    // this machine's sending stream.
    void Control(const std::vector<uint8_t>& packet, PlayerId from = ReceiverId)
    {
        dpnet::ReceiveStreamControl(from, Get32(packet, 0), packet.data(), static_cast<uint32_t>(packet.size()));
    }
    // Null while no stream from the sender is open, or once it has been closed.
    CInNet* Incoming() { return dpnet::FindInStream(SenderId, StreamId); }
    // The sends since the last call.
    std::vector<testsupport::FakePeerSession::SSend> NewSends()
    {
        // m_seen remembers how far the list was read, and the new entries are copied out, so later
        // sends cannot disturb them. Calling this and ignoring the result drops what was sent so
        // far.
        const auto& all = m_peer->Sends();
        std::vector<testsupport::FakePeerSession::SSend> sends(all.begin() + static_cast<std::ptrdiff_t>(m_seen),
                                                               all.end());
        m_seen = all.size();
        return sends;
    }
    // A sending stream to the receiver with the test's producer over `bytes`.
    COutNet* OpenSender(int32_t window, std::vector<uint8_t> bytes)
    {
        // Adopted takes over the reference that new created. It ends with this method, and the
        // plain pointer returned comes from the lookup, so it holds good only while the stream
        // stays registered.
        auto stream = CRefCountedPtr<COutNet>::Adopted(new COutNet(COutNet::FilePacketData, ReceiverId, StreamId, window));
        EXPECT_EQ(stream->Open(m_peer), 1);
        auto send = std::make_unique<SBufferSend>();
        send->data = std::move(bytes);
        stream->SetProducer(SendBuffer, std::move(send));
        return dpnet::FindOutStream(ReceiverId, StreamId);
    }

    std::shared_ptr<testsupport::FakePeerSession> m_peer;
    size_t m_seen = 0;
};

// Fills a window of four, confirms it in four ways and reads the bytes that go out. A confirmation
// counts if its start is the window's first packet or its end is one past the last; the other
// number may then be anything.
TEST_F(NetStream, AConfirmationMatchingItsStartOrItsEndAdvancesTheWindowAndTheNextPacketCarriesTheAdvance)
{
    struct SCase
    {
        const char* what;
        uint32_t start;
        uint32_t end;
        bool applies;
    };
    const SCase cases[] = {
        {"both match", 0, 4, true},
        {"the start matches", 0, 77, true},
        {"the end matches", 77, 4, true},
        {"neither matches", 4, 8, false},
    };
    for (const SCase& each : cases)
    {
        SCOPED_TRACE(each.what);
        // Each case opens the same stream id to the same player again, so the stream of the case
        // before has to go first.
        dpnet::CloseAllStreams();
        // Nine packets of data: the first window takes 0 to 3, and enough is left to send after
        // the advance.
        COutNet* stream = OpenSender(4, RandomBytes(9 * COutNet::FilePacketData, 9));
        ASSERT_NE(stream, nullptr);
        NewSends();
        // The data outlasts the window, so the producer must not report that it is done; the
        // assertion also keeps the loop from running forever.
        while (stream->IsFull() == 0)
            ASSERT_NE(stream->CallProducer(), 0);
        EXPECT_EQ(stream->GetLastPack(), 3);
        std::vector<testsupport::FakePeerSession::SSend> sends = NewSends();
        ASSERT_EQ(sends.size(), 4u);
        EXPECT_EQ(Get32(sends[0].data, 0), 2u);
        EXPECT_EQ(Get16(sends[0].data, 4), StreamId);
        EXPECT_EQ(Get32(sends[0].data, 6), 4u);
        // The data packet inside the open packet begins at 10, and its number follows 8 bytes
        // later, at 18.
        EXPECT_EQ(Get32(sends[0].data, 10), uint32_t{StreamId} << 16 | 1);
        EXPECT_EQ(Get32(sends[0].data, 18), 0u);
        for (uint32_t n = 1; n < 4; ++n)
        {
            EXPECT_EQ(Get32(sends[n].data, 0), uint32_t{StreamId} << 16 | 1);
            // 12 bytes of header and the closing zero byte make up the 13.
            EXPECT_EQ(Get32(sends[n].data, 4) + 13, sends[n].data.size());
            EXPECT_EQ(Get32(sends[n].data, 8), n);
            EXPECT_EQ(sends[n].data.back(), 0);
            // First sends go out with 0x11, repeats asked for by the receiver with 0x92.
            EXPECT_EQ(sends[n].flags, 0x11u);
            EXPECT_EQ(sends[n].to, ReceiverId);
        }
        // Full: the producer sends nothing.
        EXPECT_EQ(stream->CallProducer(), 1);
        EXPECT_TRUE(NewSends().empty());

        Control(ConfirmPacket(each.start, each.end));
        // Fetched before the branch, because a confirmation that does not apply must send nothing
        // either.
        sends = NewSends();
        if (!each.applies)
        {
            EXPECT_EQ(stream->GetFirst(), 0);
            EXPECT_TRUE(sends.empty());
            continue;
        }
        // The producer sends at once: the window's first packet is an advance from 0 to 4.
        EXPECT_EQ(stream->GetFirst(), 4);
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(Get32(sends[0].data, 0), 5u);
        EXPECT_EQ(Get16(sends[0].data, 4), StreamId);
        EXPECT_EQ(Get32(sends[0].data, 6), 0u);
        EXPECT_EQ(Get32(sends[0].data, 10), 4u);
        // The data packet inside an advance begins at 14, so its number stands at 22.
        EXPECT_EQ(Get32(sends[0].data, 22), 4u);
        // One call of the producer hands over one packet, here number 5.
        ASSERT_EQ(stream->CallProducer(), 1);
        sends = NewSends();
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(Get32(sends[0].data, 0), uint32_t{StreamId} << 16 | 1);
        EXPECT_EQ(Get32(sends[0].data, 8), 5u);
        // A stored packet is sent again as it was, the window's first with its advance.
        Control(RequestPacket({4, 5, 9}, 3));
        // Three numbers were asked for but two are answered: 4 and 5 are stored, while 9 was never
        // sent and lies beyond the window of 4 to 7.
        sends = NewSends();
        ASSERT_EQ(sends.size(), 2u);
        EXPECT_EQ(Get32(sends[0].data, 0), 5u);
        EXPECT_EQ(sends[0].flags, 0x92u);
        EXPECT_EQ(Get32(sends[1].data, 8), 5u);
    }
}

// Follows the countdown each missing packet has. Steps count it down, the request goes out when it
// runs out, and packets whose countdowns end on the same step share one request.
TEST_F(NetStream, GapsAndDuplicatesScheduleRequestsAfterTheirDelays)
{
    // A window of ten, packets 0 to 9. Packets 8 and 9 never come, so it is never complete and no
    // confirmation mixes with the requests.
    Arrive(OpenPacket(10, DataPacket(0)));
    CInNet* stream = Incoming();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->IsValid());
    NewSends();

    // Packet 7 after a gap of six: the first four missing wait 4 steps, the later ones 9.
    Arrive(DataPacket(7));
    std::vector<int32_t> countdowns;
    for (int32_t j = 0; j < 10; ++j)
        countdowns.push_back(stream->GetCountdown(j));
    // Minus one means nothing is scheduled: 0 and 7 have arrived, and nothing yet shows that 8 and
    // 9 are missing.
    EXPECT_EQ(countdowns, (std::vector<int32_t>{-1, 4, 4, 4, 4, 9, 9, -1, -1, -1}));

    std::vector<std::vector<uint32_t>> requests;
    // Takes one step and checks that whatever it sent is a well-formed request: four numbers make
    // 6 + 4 * 4 = 22 bytes.
    const auto step = [&]
    {
        stream->Step();
        for (const auto& send : NewSends())
        {
            EXPECT_EQ(Get32(send.data, 0), uint32_t{StreamId} << 16 | 6);
            EXPECT_EQ(send.data.size(), 6 + 4 * size_t{Get16(send.data, 4)});
            EXPECT_EQ(send.flags, 0x92u);
            requests.push_back(Requested(send.data));
        }
    };
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_TRUE(requests.empty());
    // The fourth step ends the countdowns of 4. Packets 5 and 6 began at 9 and now have 5 steps
    // left.
    step();
    EXPECT_EQ(requests, (std::vector<std::vector<uint32_t>>{{1, 2, 3, 4}}));

    // A duplicate asks again for what is still missing before it, after 60 steps; later requests stay as they are.
    Arrive(DataPacket(7));
    EXPECT_EQ(stream->GetCountdown(1), 60);
    EXPECT_EQ(stream->GetCountdown(4), 60);
    // Already scheduled, so the duplicate does not push it back to 60.
    EXPECT_EQ(stream->GetCountdown(5), 5);
    requests.clear();
    for (int i = 0; i < 5; ++i)
        step();
    EXPECT_EQ(requests, (std::vector<std::vector<uint32_t>>{{5, 6}}));
    // With the 5 steps before, this makes 59 since the duplicate, and no further request has gone
    // out. The next step is the sixtieth.
    for (int i = 0; i < 54; ++i)
        step();
    EXPECT_EQ(requests.size(), 1u);
    step();
    EXPECT_EQ(requests.back(), (std::vector<uint32_t>{1, 2, 3, 4}));

    // What arrived is read in order: packet 7 waits behind the gap.
    EXPECT_EQ(g_received, Content(0));
    for (uint32_t n = 1; n < 7; ++n)
        Arrive(DataPacket(n));
    // Packet 6 closes the gap, and packet 7, stored since the start, is read right after it.
    EXPECT_EQ(g_received, Concatenated(0, 8));
}

// Data packets may overtake the open packet. The stream then exists but is not yet valid: it keeps
// what comes and asks for packet 0, whose answer brings the window size.
TEST_F(NetStream, AStreamFirstSeenByADataPacketKeepsItAsksForPacketZeroAndReplaysItOnceOpened)
{
    // Packet 2 comes before packet 1, so the bytes compared at the end also show that the replay
    // restores the order.
    Arrive(DataPacket(2));
    Arrive(DataPacket(1));
    CInNet* stream = Incoming();
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->IsValid());
    EXPECT_EQ(stream->GetKeptCount(), 2);
    const auto sends = NewSends();
    // One request for each packet kept, sent on arrival without waiting for a step.
    ASSERT_EQ(sends.size(), 2u);
    for (const auto& send : sends)
    {
        EXPECT_EQ(send.to, SenderId);
        EXPECT_EQ(Requested(send.data), std::vector<uint32_t>{0});
    }
    EXPECT_TRUE(g_received.empty());

    Arrive(OpenPacket(3, DataPacket(0)));
    EXPECT_TRUE(stream->IsValid());
    EXPECT_EQ(stream->GetKeptCount(), 0);
    EXPECT_EQ(g_received, Concatenated(0, 3));
    // The whole window is there: confirmed.
    const auto confirm = NewSends();
    ASSERT_EQ(confirm.size(), 1u);
    EXPECT_EQ(confirm[0].data, ConfirmPacket(0, 3));
}

// A receiver whose window is complete confirms it and waits for the advance. Until that comes it
// looks one window ahead, here to packets 2 and 3.
TEST_F(NetStream, WhileTheAdvanceIsAwaitedTheNextWindowIsKeptAndItsFirstPacketAskedFor)
{
    // A window of two, which packets 0 and 1 complete.
    Arrive(OpenPacket(2, DataPacket(0)));
    Arrive(DataPacket(1));
    CInNet* stream = Incoming();
    ASSERT_NE(stream, nullptr);
    auto sends = NewSends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].data, ConfirmPacket(0, 2));
    EXPECT_EQ(sends[0].flags, 0x92u);
    EXPECT_NE(stream->GetFlags() & CInNet::FlagWaitForConfirm, 0u);

    // Packet 3 is within two windows: kept, and packet 2 is asked for. Packet 4 is not: dropped.
    {
        testsupport::TraceLogCapture trace;
        // The current window and the next reach from 0 to 3, so 3 is the last number that can be
        // kept and 4 the first that cannot.
        Arrive(DataPacket(3));
        Arrive(DataPacket(4));
        EXPECT_TRUE(HasLine(trace, "packet 4 lies outside the window"));
    }
    EXPECT_EQ(stream->GetKeptCount(), 1);
    sends = NewSends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(Requested(sends[0].data), std::vector<uint32_t>{2});

    // A packet of the confirmed window again: the sender missed the confirmation, which goes out once more.
    Arrive(DataPacket(1));
    sends = NewSends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].data, ConfirmPacket(0, 2));

    // The confirmation repeats on four steps, then stops.
    int confirmations = 0;
    // Eight steps are twice what the four repeats need, so a fifth one would be counted too.
    for (int i = 0; i < 8; ++i)
    {
        stream->Step();
        for (const auto& send : NewSends())
            confirmations += Get32(send.data, 0) == 7 ? 1 : 0;
    }
    EXPECT_EQ(confirmations, 4);

    // An advance that names other windows is ignored; the right one opens the window and replays packet 3.
    Arrive(AdvancePacket(2, 4, DataPacket(2)));
    // The receiver still stands at 0, and this advance claims that the old window began at 2.
    EXPECT_EQ(stream->GetFirst(), 0u);
    Arrive(AdvancePacket(0, 2, DataPacket(2)));
    EXPECT_EQ(stream->GetFirst(), 2u);
    EXPECT_EQ(stream->GetKeptCount(), 0);
    EXPECT_EQ(g_received, Concatenated(0, 4));
    sends = NewSends();
    ASSERT_EQ(sends.size(), 1u);
    // Packet 2 came inside the advance and packet 3 from the kept ones, so the new window is
    // complete at once.
    EXPECT_EQ(sends[0].data, ConfirmPacket(2, 4));

    // A late repeat of the open packet, once the window has moved on, begins no new transfer.
    stream->SetReceiver(nullptr);
    Arrive(OpenPacket(2, DataPacket(0)));
    // The receiver was cleared just before; a new transfer would show by a receiver being set
    // again.
    EXPECT_EQ(stream->GetReceiver(), nullptr);
    EXPECT_EQ(stream->GetFirst(), 2u);
}

// The smallest window: the packet inside an open or advance packet completes it, so each one is
// answered with a confirmation straight away.
TEST_F(NetStream, AWindowOfOnePacketIsConfirmedPacketByPacket)
{
    Arrive(OpenPacket(1, DataPacket(0)));
    auto sends = NewSends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].data, ConfirmPacket(0, 1));
    Arrive(AdvancePacket(0, 1, DataPacket(1)));
    sends = NewSends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].data, ConfirmPacket(1, 2));
    EXPECT_EQ(g_received, Concatenated(0, 2));
}

// No answer ever comes in this test. The sender repeats its last packet, so that a receiver that
// lost the end can notice it, and gives up after the set number of pokes.
TEST_F(NetStream, AfterTheLastDataTheSenderPokesFourTimesMoreThanASecondApart)
{
    COutNet* stream = OpenSender(100, std::vector<uint8_t>(3 * COutNet::FilePacketData, 0x33));
    ASSERT_NE(stream, nullptr);
    // The first step: the budget grows by 2048 (nothing queued) and the producer sends all, then finishes.
    stream->Step();
    EXPECT_EQ(stream->GetBudget(), COutNet::BudgetStart + 2048);
    EXPECT_EQ(stream->GetProducer(), nullptr);
    EXPECT_EQ(stream->GetFinalPokes(), COutNet::FinalPokes);
    // Repeated bytes compress well, so the number of packets is not assumed; the last one is taken
    // as it turns out.
    const int32_t last = stream->GetLastPack();
    EXPECT_GE(last, 0);
    NewSends();

    std::vector<uint64_t> pokes;
    // 40 steps of 250 ms make 10 seconds. At that pace the first gap above one second is 1.25
    // seconds, so four pokes need about 5, and the rest of the time shows that no fifth follows.
    for (int i = 0; i < 40; ++i)
    {
        g_now += 250 * Millisecond;
        stream->Step();
        for (const auto& send : NewSends())
        {
            EXPECT_EQ(send.flags, 0x52u);
            // A poke is the stored packet byte for byte. Stored packets are indexed from the
            // window's first, hence the subtraction.
            EXPECT_EQ(send.data, stream->GetStoredPacket(last - stream->GetFirst()));
            pokes.push_back(g_now);
        }
    }
    ASSERT_EQ(pokes.size(), 4u);
    for (size_t i = 1; i < pokes.size(); ++i)
        EXPECT_GT(pokes[i] - pokes[i - 1], Second);
}

// Without a confirmation the window never moves, so first the budget and then the window of 100
// sets how much goes out.
TEST_F(NetStream, TheBudgetGrowsWithAnEmptyQueueAndTheStepSendsWhatItAllows)
{
    // Twice the window, so the stream stops because it is full and not because the data ran out.
    COutNet* stream = OpenSender(100, RandomBytes(200 * COutNet::FilePacketData, 200));
    ASSERT_NE(stream, nullptr);
    // Nothing queued: the budget grows, and the step sends until the packets it counts as 1024 bytes reach it.
    stream->Step();
    const int32_t budget = COutNet::BudgetStart + 2048;
    EXPECT_EQ(stream->GetBudget(), budget);
    // Division rounded up, as the packet that reaches the budget is still sent: a budget of 5000
    // would allow five packets.
    EXPECT_EQ(NewSends().size(), static_cast<size_t>((budget + 1023) / 1024));
    for (int i = 0; i < 60; ++i)
        stream->Step();
    EXPECT_LE(stream->GetBudget(), COutNet::BudgetMax);
    EXPECT_EQ(stream->IsFull(), 1);
    EXPECT_EQ(stream->GetLastPack(), 99);
}

// Each case must leave a trace line, send nothing and change nothing. They all run against the
// same two streams, so a packet wrongly taken would also spoil the cases after it.
TEST_F(NetStream, HostilePacketsAreRefusedWithATraceLine)
{
    Arrive(OpenPacket(4, DataPacket(0)));
    // The data fills the window exactly, so the loop below ends on a full stream before the
    // producer can finish.
    COutNet* sender = OpenSender(4, RandomBytes(4 * COutNet::FilePacketData, 4));
    ASSERT_NE(sender, nullptr);
    while (sender->IsFull() == 0)
        ASSERT_NE(sender->CallProducer(), 0);
    NewSends();

    std::vector<uint8_t> shortPayload = DataPacket(1);
    // The payload size stands at 4 to 7, low byte first. One less or one more no longer agrees
    // with the packet's real length.
    shortPayload[4] -= 1;
    std::vector<uint8_t> longPayload = DataPacket(1);
    longPayload[4] += 1;
    std::vector<uint8_t> hugeSize = DataPacket(1);
    // The size's top byte: the packet now claims at least 4,278,190,080 bytes, a number that turns
    // negative if read as a signed 32-bit value.
    hugeSize[7] = 0xFF;
    std::vector<uint8_t> cutShort = DataPacket(1);
    // The header takes 12 bytes, so this cut goes through the packet number.
    cutShort.resize(10);
    struct SCase
    {
        const char* what;
        std::vector<uint8_t> packet;
        bool control;
        const char* line;
    };
    // The open packets use the id 0x1234, so that a stream made in spite of the refusal could be
    // found by that id. The requests name numbers inside the window, so the count alone is what
    // makes them fail.
    const SCase cases[] = {
        {"window 0", OpenPacket(0, DataPacket(0), 0x1234), false, "its window is not 1 to 1024 packets"},
        {"window 1025", OpenPacket(1025, DataPacket(0), 0x1234), false, "its window is not 1 to 1024 packets"},
        {"payload size below the packet", shortPayload, false, "payload size does not match"},
        {"payload size beyond the packet", longPayload, false, "payload size does not match"},
        {"payload size near 2^32", hugeSize, false, "payload size does not match"},
        {"cut inside its header", cutShort, false, "payload size does not match"},
        {"open packet whose data packet is cut", OpenPacket(4, cutShort, 0x1234), false,
         "payload size does not match"},
        {"payload inflating beyond 64 KiB", DataPacket(1, Deflate(std::vector<uint8_t>(64 * 1024 + 1, 0))), false,
         "does not inflate to at most 65536 bytes"},
        {"payload that is no zlib data", DataPacket(1, {1, 2, 3, 4, 5}), false, "does not inflate"},
        {"payload larger than a sender makes", DataPacket(1, std::vector<uint8_t>(CInNet::MaxPayload + 1, 0)), false,
         "its payload is larger than any packet's"},
        {"packet number beyond the window", DataPacket(40), false, "lies outside the window"},
        {"request count beyond the packet", RequestPacket({1, 2}, 3), true, "does not fit the packet or the window"},
        {"request count beyond the window", RequestPacket({1, 2, 3, 1, 2}, 5), true,
         "does not fit the packet or the window"},
    };
    for (const SCase& each : cases)
    {
        SCOPED_TRACE(each.what);
        testsupport::TraceLogCapture trace;
        if (each.control)
            Control(each.packet);
        else
            Arrive(each.packet);
        EXPECT_TRUE(HasLine(trace, each.line));
        EXPECT_TRUE(NewSends().empty());
        EXPECT_EQ(dpnet::FindInStream(SenderId, 0x1234), nullptr);
        // Packet 1 must still be missing after every case, since the acceptance below delivers it
        // properly.
        EXPECT_FALSE(Incoming()->IsReceived(1));
    }
    // A payload of exactly 64 KiB is taken; a stranger's packets are not looked at.
    Arrive(DataPacket(2), UnknownPeerId);
    EXPECT_FALSE(Incoming()->IsReceived(2));
    // 65536 bytes are the most that is taken; the case above with one byte more is refused.
    Arrive(DataPacket(1, Deflate(std::vector<uint8_t>(64 * 1024, 7))));
    EXPECT_TRUE(Incoming()->IsReceived(1));
    // A request that fits is answered.
    Control(RequestPacket({1, 2}, 2));
    // Packets 1 and 2 are still stored because nothing has confirmed the window.
    EXPECT_EQ(NewSends().size(), 2u);
}

// Closing a peer's streams takes them out of the lookup at once and counts them as retired;
// closing the session clears the retired ones as well.
TEST_F(NetStream, APeerThatLeavesTakesItsStreamsAlongAndTheSessionsCloseForgetsThemAll)
{
    Arrive(OpenPacket(4, DataPacket(0)));
    COutNet* sender = OpenSender(4, std::vector<uint8_t>(100, 1));
    ASSERT_NE(sender, nullptr);
    sender->CallProducer();
    EXPECT_EQ(dpnet::GetRetiredInStreams() + dpnet::GetRetiredOutStreams(), 0u);

    SessionEvent left;
    left.id = MessageId::DestroyPlayer;
    left.player = ReceiverId;
    m_peer->Inject(left);
    // Already gone when Inject returns, without a call of ReceivePackets.
    EXPECT_EQ(dpnet::FindOutStream(ReceiverId, StreamId), nullptr);
    EXPECT_EQ(dpnet::GetRetiredOutStreams(), 1u);
    // The incoming stream is the sender's (this machine's player in this fixture): it stays.
    ASSERT_NE(Incoming(), nullptr);
    dpnet::ClosePeerStreams(SenderId);
    EXPECT_EQ(Incoming(), nullptr);
    EXPECT_EQ(dpnet::GetRetiredInStreams(), 1u);

    // The same player and id can open a stream again while the old one is still counted as
    // retired.
    Arrive(OpenPacket(4, DataPacket(0)));
    ASSERT_NE(Incoming(), nullptr);
    CDPNetBase::CloseSession();
    EXPECT_EQ(Incoming(), nullptr);
    EXPECT_EQ(dpnet::GetRetiredInStreams() + dpnet::GetRetiredOutStreams(), 0u);
}

// The peer session hands back a send still under way only as it closes, after the session here has closed: the
// reference the sender gave with it comes back all the same.
TEST_F(NetStream, ASendHandedBackAfterTheSessionClosedGivesBackItsReference)
{
    struct SCountedSend final : CNetSendContext
    {
        explicit SCountedSend(bool& freed) : freed(freed) {}
        ~SCountedSend() override { freed = true; }
        void OnSendCompleted(PeerSession* /*peer*/) override {}
        int32_t IsUrgent() override { return 0; }
        // Refers to the test's local, which must outlive the object: the destructor writes to it.
        bool& freed;
    };
    bool freed = false;
    auto* send = new SCountedSend(freed);
    // The creating reference stays with the test and this second one stands for the send. The
    // completion takes the count from 2 to 1, and the test's Release to 0.
    send->AddRef();
    CDPNetBase::CloseSession();
    SessionEvent done;
    done.id = MessageId::SendComplete;
    // Converted to the base class first: whoever gets the number turns it back into a
    // CNetSendContext pointer, so it must be the address of that part.
    done.userContext = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(static_cast<CNetSendContext*>(send)));
    done.result = DPNERR_USERCANCEL;
    // The fake is still held by the fixture and still passes the event on, although the session is
    // closed.
    EXPECT_EQ(m_peer->Inject(done), 0u);
    EXPECT_EQ(send->GetRefCount(), 1);
    send->Release();
    EXPECT_TRUE(freed);
}

} // namespace

namespace
{

// Two players joined by a link that loses, repeats and reorders packets as a seeded generator says. Sends to the
// receiver come from the sender and the reverse, so one peer session serves both ends; every network step delivers
// what is due into the session's receive handling and completes the sends the way the urgent-send thread would.
class LossyBridge final : public testsupport::BridgeSession
{
public:
    // The seed must not be zero, or the generator would return nothing but zeros.
    LossyBridge(uint32_t lossPercent, uint32_t seed) : m_lossPercent(lossPercent), m_random(seed) {}

    // One copy of a packet on its way. It is delivered by the first step whose number has reached
    // due.
    struct SFlight
    {
        PlayerId from = 0;
        PlayerId to = 0;
        std::vector<uint8_t> data;
        uint32_t due = 0;
    };
    // Every data packet sent (not the answers to requests), in order.
    std::vector<std::vector<uint8_t>> firstSends;
    uint32_t sent = 0;

    // Delivers the packets that are due, then completes the sends made up to that point. A packet
    // sent while this runs is due with the next step at the earliest.
    void Step()
    {
        ++m_step;
        // The due packets are taken out before any is delivered, because handling one can send an
        // answer, which adds to m_flight.
        std::vector<SFlight> due;
        for (auto it = m_flight.begin(); it != m_flight.end();)
        {
            if (it->due <= m_step)
            {
                due.push_back(std::move(*it));
                it = m_flight.erase(it);
            }
            else
                ++it;
        }
        for (SFlight& flight : due)
        {
            // The event points into this buffer, so it stays in the map until ReturnBuffer is
            // called with its handle. Adding to the map does not move the buffers already there.
            m_buffers[++m_handle] = std::move(flight.data);
            SessionEvent event;
            event.id = MessageId::Receive;
            event.player = flight.from;
            event.handle = m_handle;
            event.data = m_buffers[m_handle].data();
            event.size = m_buffers[m_handle].size();
            m_handler(event);
        }
        std::vector<uint64_t> completed;
        // Swapped out first: a completion may send again, and that send then completes with the
        // next step.
        completed.swap(m_completions);
        // The completions touch the streams, so they run under the session's lock, as the test's
        // own calls on its stream do.
        CDPNetBase::Lock();
        for (uint64_t context : completed)
        {
            auto* stream = reinterpret_cast<CNetSendContext*>(static_cast<uintptr_t>(context));
            // Set before the callback, which can then read the outcome.
            stream->m_hrResult = DPN_OK;
            stream->OnSendCompleted(this);
            // Gives back the reference that came with the send. It comes last because it may free
            // the object.
            stream->Release();
        }
        CDPNetBase::Unlock();
    }
    // A send without a reply still counts until its completion has been delivered, even if the
    // link lost the packet.
    bool Idle() const { return m_flight.empty() && m_completions.empty(); }
    uint32_t Inject(SessionEvent& event) { return m_handler ? m_handler(event) : 0; }

    uint32_t SendTo(PlayerId to, const void* data, size_t size, uint32_t /*timeoutMs*/, uint64_t userContext,
                    uint32_t flags, uint32_t* handle) override
    {
        // Refused before anything is recorded, so no completion follows for such a send.
        if (to != SenderId && to != ReceiverId)
            return DPNERR_INVALIDPLAYER;
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (flags == 0x11)
            firstSends.emplace_back(bytes, bytes + size);
        ++sent;
        if (handle != nullptr)
            *handle = (flags & DPNSEND_NOCOMPLETE) != 0 ? 0 : ++m_handle;
        // Queued whatever becomes of the packet: completion speaks of the send, not of its
        // arrival.
        if (userContext != 0)
            m_completions.push_back(userContext);
        // At 10 percent, one packet in ten is lost and a tenth of the others is doubled: on
        // average 10 lost, 9 doubled and 81 single in a hundred. At 0 percent exactly one copy
        // goes out, but its delay is still drawn, so packets are reordered all the same.
        const uint32_t copies = Draw(100) < m_lossPercent ? 0 : Draw(100) < m_lossPercent ? 2 : 1;
        for (uint32_t i = 0; i < copies; ++i)
        {
            SFlight flight;
            // The caller does not name itself: with two players, a packet to one comes from the
            // other.
            flight.from = to == SenderId ? ReceiverId : SenderId;
            flight.to = to;
            flight.data.assign(bytes, bytes + size);
            // Arrives with the next step or up to two later: later packets overtake earlier ones.
            flight.due = m_step + 1 + Draw(3);
            m_flight.push_back(std::move(flight));
        }
        // Reported for lost packets too, so the sender learns of a loss only through the stream's
        // own requests and confirmations.
        return DPNSUCCESS_PENDING;
    }
    // The queue is what is still in flight to the player: a doubled packet counts twice, a lost
    // one not at all.
    uint32_t GetSendQueueInfo(PlayerId player, uint32_t* messages, uint32_t* bytes) override
    {
        uint32_t count = 0;
        uint32_t total = 0;
        for (const SFlight& flight : m_flight)
            if (flight.to == player)
            {
                ++count;
                total += static_cast<uint32_t>(flight.data.size());
            }
        if (messages != nullptr)
            *messages = count;
        if (bytes != nullptr)
            *bytes = total;
        return DPN_OK;
    }
    uint32_t GetPeerInfo(PlayerId player, PeerInfo& info) override
    {
        info = {};
        info.id = player;
        info.name = player == SenderId ? u"Sam" : u"Rae";
        info.playerFlags = player == SenderId ? DPNPLAYER_LOCAL | DPNPLAYER_HOST : 0;
        return DPN_OK;
    }
    uint32_t GetPlayers(std::vector<PeerInfo>& players) override
    {
        players = {{SenderId, u"Sam", DPNPLAYER_LOCAL | DPNPLAYER_HOST}, {ReceiverId, u"Rae", 0}};
        return DPN_OK;
    }
    PlayerId GetLocalPlayer() override { return SenderId; }
    PlayerId GetHostPlayer() override { return SenderId; }
    // Frees the bytes of a delivered packet; a handle that is not in the map is ignored.
    uint32_t ReturnBuffer(uint32_t handle) override
    {
        m_buffers.erase(handle);
        return DPN_OK;
    }

private:
    // Gives a number from 0 to below - 1; below must not be zero.
    uint32_t Draw(uint32_t below)
    {
        // xorshift32: the same sequence on every platform.
        m_random ^= m_random << 13;
        m_random ^= m_random >> 17;
        m_random ^= m_random << 5;
        return m_random % below;
    }

    uint32_t m_lossPercent = 0;
    uint32_t m_random = 1;
    uint32_t m_step = 0;
    // Sends and receive buffers draw from this one counter, so no handle stands for both.
    uint32_t m_handle = 0;
    std::vector<SFlight> m_flight;
    std::vector<uint64_t> m_completions;
    std::map<uint32_t, std::vector<uint8_t>> m_buffers;
};

// Plays the whole transfer in simulated time, once without loss and once with 10 percent, and then
// checks the bytes that arrived and the order and kind of the first sends.
TEST(NetStreamBridge, FiveMegabytesArriveWholeOverALinkThatLosesRepeatsAndReorders)
{
    const std::vector<uint8_t> data = RandomBytes(5 * 1024 * 1024, 0x5EED);
    for (const uint32_t loss : {0u, 10u})
    {
        SCOPED_TRACE(std::to_string(loss) + " % lost");
        g_received.clear();
        g_now = 1000 * Second;
        CNetStream::SetClock([] { return g_now; });
        auto bridge = std::make_shared<LossyBridge>(loss, 0xB41D6E + loss);
        // The factory and the stream take the interface, while the test keeps the bridge itself to
        // step and inspect it.
        std::shared_ptr<PeerSession> peer = bridge;
        CDPNetBase::SetPeerFactory([peer] { return peer; });
        ASSERT_EQ(CDPNetBase::Init(), 1);
        CDPNetBase::SetSessionFlags(CNetSession::SESSION_HOSTING);
        for (PlayerId id : {SenderId, ReceiverId})
        {
            SessionEvent event;
            event.id = MessageId::CreatePlayer;
            event.player = id;
            bridge->Inject(event);
        }
        CDPNetBase::ReceivePackets();
        dpnet::SetNewTransferReceiver(CollectBytes);

        // The stream is opened and started from outside the session's own handling, so the lock is
        // held until the first packet is out.
        CDPNetBase::Lock();
        auto stream = CRefCountedPtr<COutNet>::Adopted(
            new COutNet(COutNet::FilePacketData, ReceiverId, StreamId, COutNet::FileWindow));
        ASSERT_EQ(stream->Open(peer), 1);
        auto send = std::make_unique<SBufferSend>();
        send->data = data;
        stream->SetProducer(SendBuffer, std::move(send));
        stream->CallProducer();
        CDPNetBase::Unlock();

        int steps = 0;
        // Ends when all bytes are there and the link is empty. The limit of 20000 steps, 660
        // simulated seconds, turns a stalled transfer into a failure and not a hang.
        for (; steps < 20000 && (g_received.size() < data.size() || !bridge->Idle()); ++steps)
        {
            // Time moves first, so that everything in this step sees the new time.
            g_now += 33 * Millisecond;
            bridge->Step();
            CDPNetBase::ReceivePackets();
        }
        EXPECT_LT(steps, 20000);
        // Compared inside EXPECT_TRUE, so that a mismatch prints two sizes and not five megabytes.
        EXPECT_TRUE(g_received == data) << g_received.size() << " bytes of " << data.size() << " arrived";

        // Every packet went out once in order of its number: the first an open packet, each later window's first
        // an advance, the rest plain data.
        ASSERT_FALSE(bridge->firstSends.empty());
        bool typesRight = true;
        for (size_t n = 0; n < bridge->firstSends.size(); ++n)
        {
            const std::vector<uint8_t>& packet = bridge->firstSends[n];
            const uint32_t type = Get32(packet, 0) & 0xFFFF;
            // Packet 0 is checked first, because it too is a multiple of the window and would
            // otherwise count as an advance.
            const uint32_t expected = n == 0 ? 2 : n % COutNet::FileWindow == 0 ? 5 : 1;
            // Where the inner data packet begins: at 10 in an open packet, at 14 in an advance, at
            // 0 in a plain one. Its number follows 8 bytes later.
            const size_t at = expected == 2 ? 10 : expected == 5 ? 14 : 0;
            typesRight = typesRight && type == expected && Get32(packet, at + 8) == n;
            if (expected == 5)
                typesRight = typesRight && Get32(packet, 6) + COutNet::FileWindow == n && Get32(packet, 10) == n;
        }
        EXPECT_TRUE(typesRight);
        if (loss == 0)
        {
            // Rounded up: a last packet that is only partly filled counts as one.
            EXPECT_EQ(bridge->firstSends.size(),
                      (data.size() + COutNet::FilePacketData - 1) / COutNet::FilePacketData);
        }

        // Undone in every pass, since the next one builds a new bridge and starts a new session.
        CDPNetBase::CloseSession();
        CDPNetBase::SetPeerFactory({});
        dpnet::SetNewTransferReceiver(nullptr);
        CNetStream::SetClock({});
    }
    g_received.clear();
}

} // namespace
