// The game streams' turn state, their packets, the session's stream objects and what the session hands them.
#include "app/state/CGame.h"
#include "core/CMemoryStream.h"
#include "core/CWStr.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/NetStreamWire.h"
#include "core/TraceLog.h"
#include "platform/ComputerName.h"
#include "players/CLocalPlayer.h"
#include "ui/ScreenMessages.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>

using namespace platform::net;

namespace
{

// Set through SetTurnReceiver and SetMessageSink. While either is empty, DeliverCommand and
// ShowMessage fall back to the local controller and the screen.
gamestream::TurnReceiver g_turnReceiver;
gamestream::MessageSink g_messageSink;

void StreamsDropped(uint32_t sender, uint32_t size, const char* why)
{
    DPNetTraceLog("Game-stream packet of %u bytes from %u dropped: %s\n", size, sender, why);
}

// Inflates a payload; false for bytes that are no whole zlib stream or inflate beyond the limit.
bool InflateGamePayload(const uint8_t* payload, uint32_t size, std::vector<uint8_t>& out)
{
    constexpr int32_t Piece = 4096;
    out.clear();
    // The stream takes a pointer to a writable block, so the const payload is copied instead of
    // cast.
    std::vector<uint8_t> copy(payload, payload + size);
    uint8_t* block = copy.data();
    auto length = static_cast<int32_t>(copy.size());
    CMemoryStream in(&block, &length, CStream::ReadCompressed);
    uint8_t piece[Piece];
    for (;;)
    {
        int32_t got = 0;
        in.ReadSome(piece, Piece, got);
        if (got > 0)
        {
            // Checked before the append, so the output never grows past the limit, whatever size
            // the stream would inflate to.
            if (out.size() + static_cast<size_t>(got) > static_cast<size_t>(gamestream::MaxInflatedPayload))
                return false;
            out.insert(out.end(), piece, piece + got);
        }
        // A short read marks the end. A payload of exactly 4096 bytes fills the first piece and
        // ends on a second read that yields nothing.
        if (got < Piece)
            break;
    }
    return in.GetState() == CStream::StateEnd || in.GetState() == CStream::StateOk;
}

} // namespace

namespace gamestream
{

namespace
{

// Send times of local commands still to be executed, oldest first, and the finished measurements
// in milliseconds. A command carries no mark of its own: the n-th queued one is paired with the
// n-th executed one.
struct SCommandLatency
{
    std::deque<uint64_t> queued;
    std::vector<uint32_t> samples;
};

SCommandLatency& Latency()
{
    static SCommandLatency latency;
    return latency;
}

// Queueing and execution must both filter with this test. If one side counted an item the other
// leaves out, every later pairing would be shifted. Left out are empty items and single bytes from
// ItemHostPauseStart upwards.
bool IsCountedCommand(const uint8_t* data, int32_t size)
{
    return size > 0 && data != nullptr && !(size == 1 && data[0] >= ItemHostPauseStart);
}

// Takes its values by copy because it sorts them, which leaves the caller's samples in order of
// execution.
uint32_t Percentile(std::vector<uint32_t> values, uint32_t percent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index rounds down: with 10 values, percent 50 gives 9 * 50 / 100 = 4, the fifth
    // smallest, and percent 99 gives 8, the ninth and not the largest.
    return values[(values.size() - 1) * percent / 100];
}

} // namespace

STurnState& Turns()
{
    static STurnState turns;
    return turns;
}

SConsoleTurnParameters& ConsoleTurnParameters()
{
    static SConsoleTurnParameters parameters;
    return parameters;
}

void ApplyTurnParameters()
{
    STurnState& turns = Turns();
    const SConsoleTurnParameters& console = ConsoleTurnParameters();
    // With the console switch off, the defaults replace whatever an earlier call had set.
    if (console.enabled == 0)
    {
        turns.turnLength = DefaultTurnLengthSetting;
        turns.turnLengthSetting = DefaultTurnLengthSetting;
        turns.maxLag = DefaultMaxLag;
        turns.maxClientDiff = DefaultMaxClientDiff;
        return;
    }
    constexpr int32_t MostTicks = 300;
    // Clamped while still signed: a negative console value becomes 1, where a cast first would
    // have made it huge and then 300.
    turns.turnLength = static_cast<uint32_t>(std::clamp(console.turnLength, 1, MostTicks));
    turns.turnLengthSetting = static_cast<uint32_t>(std::clamp(console.turnSetting, 1, MostTicks));
    turns.maxLag = static_cast<uint32_t>(std::clamp(console.maxLag, 1, MostTicks));
    // The lower bound here is 2, not 1 as for the others.
    turns.maxClientDiff = static_cast<uint32_t>(std::clamp(console.maxClientDiff, 2, MostTicks));
}

// Scales the setting by rate / 30 and drops the fraction. A rate of 60 with setting 3 gives 6; a
// rate of 10 with setting 1 gives 0.33, which is raised to 1 so that a turn has a length.
uint32_t ComputeTurnLength(uint32_t rate, uint32_t setting)
{
    const float ticks = static_cast<float>(rate) * 0.033333335f * static_cast<float>(setting);
    // 4294967040 is the largest float below 2^32. Converting a float of 2^32 or more to uint32_t
    // is undefined, so large products stop at that value.
    const uint32_t whole = ticks >= 4294967040.0f ? 0xFFFFFF00u : static_cast<uint32_t>(ticks);
    return std::max<uint32_t>(whole, 1);
}

// Restarts counters, pauses and measurements at the given tick. The lengths and limits from
// ApplyTurnParameters stay as they are.
void ResetTurns(uint32_t tick)
{
    STurnState& turns = Turns();
    turns.clientTurn = 0;
    // First and last tick start out equal, so the spans TraceTurnStatistics measures begin at
    // zero.
    turns.lastTurnTick = tick;
    turns.firstTurnTick = tick;
    turns.serverTurn = 0;
    turns.lastClosedTick = tick;
    turns.firstClosedTick = tick;
    turns.serverWaiting = false;
    turns.paused = false;
    turns.hostPaused = false;
    turns.pausedByHost = false;
    turns.pausedByPlayer = false;
    turns.pauseCount.fill(0);
    turns.readyMask = 0xFFFFFFFFu;
    // Send times left from before would be paired with the first commands executed after the
    // reset.
    Latency() = {};
}

void NoteLocalCommandQueued(const void* data, int32_t size)
{
    if (IsCountedCommand(static_cast<const uint8_t*>(data), size))
        Latency().queued.push_back(CNetStream::Now());
}

// Takes the time since the oldest queued command. Only items sent under the local id count, since
// NoteLocalCommandQueued recorded no others.
void NoteLocalCommandExecuted(const CNetPacket& item)
{
    SCommandLatency& latency = Latency();
    // The queue can be empty here, for instance when ResetTurns ran between queueing and
    // execution, and front() on an empty deque is undefined.
    if (item.m_dpnidSender != CDPNetBase::GetLocalId() || !IsCountedCommand(item.m_pData, item.m_nSize) ||
        latency.queued.empty())
        return;
    constexpr uint64_t NanosecondsPerMs = 1000000;
    latency.samples.push_back(static_cast<uint32_t>((CNetStream::Now() - latency.queued.front()) / NanosecondsPerMs));
    latency.queued.pop_front();
}

const std::vector<uint32_t>& GetCommandLatencies()
{
    return Latency().samples;
}

void TraceTurnStatistics()
{
    const STurnState& turns = Turns();
    const double length = turns.turnLength;
    if (turns.serverTurn > 1)
    {
        // The span from first to last tick is divided by the turn number less one: turn 11 with
        // ticks 100 to 160 gives 60 / 10 = 6, which is 100% of a turn length of 6. The test above
        // keeps the divisor from being zero.
        const double mean = static_cast<double>(turns.lastClosedTick - turns.firstClosedTick) / (turns.serverTurn - 1);
        DPNetTraceLog("\tServer turn length was %02f | %02f%%\n", mean, mean * 100 / length);
    }
    if (turns.clientTurn > 1)
    {
        const double mean = static_cast<double>(turns.lastTurnTick - turns.firstTurnTick) / (turns.clientTurn - 1);
        DPNetTraceLog("\tClient turn length was %02f | %02f%%\n", mean, mean * 100 / length);
    }
    const std::vector<uint32_t>& samples = Latency().samples;
    if (!samples.empty())
    {
        // The slowest slot's latency is printed beside the percentiles as the value to compare
        // them with.
        uint32_t roundTrip = 0;
        for (int32_t slot = 0; slot < CDPNetBase::MaxSlots; ++slot)
            roundTrip = std::max(roundTrip, CDPNetBase::GetLatency(slot));
        DPNetTraceLog("\tCommand latency p50 %u ms | p99 %u ms over %d commands, round trip %u ms\n",
                      Percentile(samples, 50), Percentile(samples, 99), static_cast<int32_t>(samples.size()),
                      roundTrip);
    }
}

void SetTurnReceiver(TurnReceiver receiver)
{
    g_turnReceiver = std::move(receiver);
}

void SetMessageSink(MessageSink sink)
{
    g_messageSink = std::move(sink);
}

// The text goes to the trace in either case, then to the sink or the screen, not to both.
void ShowMessage(const char16_t* text)
{
    DPNetTraceLog("%s\n", CWStr(text).ToStr().c_str());
    if (g_messageSink)
        g_messageSink(text);
    else
        AddScreenMessage(text);
}

// An installed receiver takes the command in place of the local controller. With neither present
// the command is dropped without a trace.
void DeliverCommand(const uint8_t* data, int32_t size, int32_t player)
{
    if (g_turnReceiver)
    {
        g_turnReceiver(data, size, player);
        return;
    }
    if (CLocalPlayer* controller = CGame::GetLocalController())
        controller->ReceivedNetworkPacket(data, size, player);
}

// Reads what BuildDataPacket writes: four words (type, number, turn, checksum), a half with the
// payload size, a byte with the item count, the compressed items and a closing byte. On false, why
// names the reason and out may be partly filled, so use it only on true. The checksum is handed
// on, not compared here.
bool ParseDataPacket(const uint8_t* packet, uint32_t size, SDataPacket& out, const char*& why)
{
    out = SDataPacket();
    if (packet == nullptr || size < DataOverhead)
    {
        why = "shorter than its header";
        return false;
    }
    const uint32_t payloadSize = netstream::GetHalf(packet + 16);
    const uint32_t count = packet[18];
    // The size field is 16 bits wide, so this sum cannot overflow. Once it matches, the payload is
    // known to lie inside the packet.
    if (payloadSize + DataOverhead != size)
    {
        why = "its payload size does not match the packet";
        return false;
    }
    if (count < 1 || count > static_cast<uint32_t>(MaxItemsPerPacket))
    {
        why = "its item count is not 1 to 3";
        return false;
    }
    std::vector<uint8_t> payload;
    if (!InflateGamePayload(packet + DataHeaderSize, payloadSize, payload))
    {
        why = "its payload does not inflate within 64 KiB";
        return false;
    }
    // The low half of the first word is the type; ReceiveGameStream masks it the same way.
    out.type = netstream::GetWord(packet) & 0xFFFF;
    out.number = static_cast<int32_t>(netstream::GetWord(packet + 4));
    out.turn = static_cast<int32_t>(netstream::GetWord(packet + 8));
    out.checksum = netstream::GetWord(packet + 12);
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Written as a subtraction because at never exceeds the payload size. The same form below
        // keeps a huge itemSize from wrapping a sum and passing.
        if (payload.size() - at < 8)
        {
            why = "an item's header lies beyond the payload";
            return false;
        }
        SItem item;
        item.sender = netstream::GetWord(payload.data() + at);
        const uint32_t itemSize = netstream::GetWord(payload.data() + at + 4);
        at += 8;
        if (itemSize > payload.size() - at)
        {
            why = "an item's size reaches beyond the payload";
            return false;
        }
        item.data.assign(payload.begin() + static_cast<std::ptrdiff_t>(at),
                         payload.begin() + static_cast<std::ptrdiff_t>(at + itemSize));
        at += itemSize;
        out.items.push_back(std::move(item));
    }
    if (at != payload.size())
    {
        why = "its payload holds more than its items";
        return false;
    }
    return true;
}

// The items are compressed in the order given, each as sender, size and bytes. ParseDataPacket
// refuses packets without 1 to 3 items, so the list has to keep to that.
std::vector<uint8_t> BuildDataPacket(uint32_t type, int32_t number, int32_t turn, uint32_t checksum,
                                     const std::vector<const CNetPacket*>& newestFirst)
{
    uint8_t* block = nullptr;
    int32_t length = 0;
    {
        // The stream allocates the block and reports its length through these two variables. The
        // inner scope ends the stream before they are read; the block is then owned here and freed
        // below.
        CMemoryStream out(&block, &length, CStream::WriteCompressed);
        for (const CNetPacket* item : newestFirst)
        {
            std::vector<uint8_t> head;
            netstream::PutWord(head, item->m_dpnidSender);
            netstream::PutWord(head, static_cast<uint32_t>(item->m_nSize));
            out.write(head.data(), static_cast<int32_t>(head.size()));
            // An item without data still gets its sender and size, so the receiver sees it as an
            // empty item.
            if (item->m_nSize > 0)
                out.write(item->m_pData, item->m_nSize);
        }
        out.Close();
    }
    std::vector<uint8_t> packet;
    packet.reserve(DataOverhead + static_cast<size_t>(length));
    netstream::PutWord(packet, type);
    netstream::PutWord(packet, static_cast<uint32_t>(number));
    netstream::PutWord(packet, static_cast<uint32_t>(turn));
    netstream::PutWord(packet, checksum);
    netstream::PutHalf(packet, static_cast<uint16_t>(length));
    packet.push_back(static_cast<uint8_t>(newestFirst.size()));
    if (length > 0)
        packet.insert(packet.end(), block, block + length);
    // The closing byte is part of DataOverhead; without it the receiver's size check fails.
    packet.push_back(0);
    delete[] block;
    return packet;
}

// Both ends are inclusive: 5 and 7 ask for three items. ReceiveResendRequest reads them back at
// offsets 4 and 8 and refuses longer ranges.
std::vector<uint8_t> BuildResendRequest(int32_t first, int32_t last)
{
    std::vector<uint8_t> packet;
    netstream::PutWord(packet, NETPACKET_RESEND_REQUEST);
    netstream::PutWord(packet, static_cast<uint32_t>(first));
    netstream::PutWord(packet, static_cast<uint32_t>(last));
    return packet;
}

// ---- The session's objects. ----

SStreams& Streams()
{
    static SStreams streams;
    return streams;
}

namespace
{

// For a server about to be replaced: a reference in the retired list keeps it alive until
// EmptyRetiredServers, with its history left in place.
void RetireServer(CRefCountedPtr<CGameStreamServer>& server)
{
    if (!server)
        return;
    server->Retire();
    Streams().retired.push_back(server);
    server.Clear();
}

// For a server that ends for good: unlike RetireServer it empties the history, resets the server
// on the peer and keeps no reference.
void DestroyServer(CRefCountedPtr<CGameStreamServer>& server)
{
    if (!server)
        return;
    server->ClearHistory();
    server->Reset(CDPNetBase::GetPeer());
    server->Retire();
    server.Clear();
}

} // namespace

void CreateTurnServer()
{
    RetireServer(Streams().turns);
    Streams().turns = CRefCountedPtr<CGameStreamServer>::Adopted(new CGameStreamServer(true, AllPlayers));
}

void CreateInputServer()
{
    RetireServer(Streams().input);
    // The host's id is read once, at construction, so it must be known before this call. A change
    // of host needs a new input server.
    Streams().input = CRefCountedPtr<CGameStreamServer>::Adopted(new CGameStreamServer(false, CDPNetBase::GetHostId()));
}

void EmptyRetiredServers()
{
    Streams().retired.clear();
}

void DestroyTurnServer()
{
    DestroyServer(Streams().turns);
}

void DestroyInputServer()
{
    DestroyServer(Streams().input);
}

void CreateHostReceiver()
{
    Streams().hostReceiver =
        CRefCountedPtr<CGameStreamClient>::Adopted(new CGameStreamClient(CGameStreamClient::ModeCommand));
}

void CreateExecutingClient()
{
    Streams().executing =
        CRefCountedPtr<CGameStreamClient>::Adopted(new CGameStreamClient(CGameStreamClient::ModeTurn));
}

// Writes the client's log and then releases it. The release also happens when the file cannot be
// opened, so the caller's pointer is empty afterwards in every case.
void WriteServerInputLog(CRefCountedPtr<CGameStreamClient>& client)
{
    if (!client)
        return;
    const std::string path = GetLogFolder() + platform::GetComputerName() + " - server input log.txt";
    if (std::FILE* file = std::fopen(path.c_str(), "wb"))
    {
        const std::string text = client->FormatInputLog();
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    else
        DPNetTraceLog("The server input log %s could not be written\n", path.c_str());
    client.Clear();
}

} // namespace gamestream

// ---- What the session hands the game streams. ----
namespace dpnet
{

// Picks the receiving stream by packet type. A machine set up by CreateClientGameStreams alone has
// no host receiver, so commands addressed to a host are dropped there.
void ReceiveGameStream(uint32_t sender, int32_t slot, uint32_t word, const uint8_t* packet, uint32_t size)
{
    gamestream::SStreams& streams = gamestream::Streams();
    const uint32_t type = word & 0xFFFF;
    CGameStreamClient* client = nullptr;
    if (type == NETPACKET_COMMANDS_TO_HOST)
        client = streams.hostReceiver.Get();
    else if (type == NETPACKET_TURN_FROM_HOST)
        client = streams.executing.Get();
    else
    {
        StreamsDropped(sender, size, "not a game-stream type");
        return;
    }
    if (client == nullptr)
    {
        StreamsDropped(sender, size, "no stream takes its type here");
        return;
    }
    client->Receive(sender, slot, packet, size, CDPNetBase::GetPeer());
}

void StepHostCommandClient()
{
    if (CGameStreamClient* client = gamestream::Streams().hostReceiver.Get())
        client->Step();
}

void ReceiveResendRequest(uint32_t sender, uint32_t /*word*/, const uint8_t* packet, uint32_t size)
{
    if (size != gamestream::ResendRequestSize)
    {
        StreamsDropped(sender, size, "a resend request is 12 bytes");
        return;
    }
    const auto first = static_cast<int32_t>(netstream::GetWord(packet + 4));
    const auto last = static_cast<int32_t>(netstream::GetWord(packet + 8));
    // The difference is taken in 64 bits because both ends come from the wire and could overflow
    // 32. The range is inclusive: 5 to 7 differs by 2 and passes, 5 to 8 differs by 3 and is
    // refused.
    if (last < first || static_cast<int64_t>(last) - first >= gamestream::MaxItemsPerPacket)
    {
        StreamsDropped(sender, size, "a resend range spans more than 3 items");
        return;
    }
    gamestream::SStreams& streams = gamestream::Streams();
    // A host answers the sender from its turn stream. Any other machine answers from its input
    // stream and sends to the host, whoever asked.
    if ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0)
    {
        if (streams.turns)
            streams.turns->ResendRange(sender, first, last, CDPNetBase::GetPeer());
    }
    else if (streams.input)
        streams.input->ResendRange(CDPNetBase::GetHostId(), first, last, CDPNetBase::GetPeer());
}

// Does nothing without a turn server, which is the case on a plain client.
void StartSync()
{
    if (CGameStreamServer* turns = gamestream::Streams().turns.Get())
        turns->StartSync();
}

void StepReceivingGameStreams()
{
    gamestream::SStreams& streams = gamestream::Streams();
    if (streams.hostReceiver)
        streams.hostReceiver->Step();
    if (streams.executing)
        streams.executing->Step();
}

void StepSendingGameStreams()
{
    gamestream::SStreams& streams = gamestream::Streams();
    // A new host sends nothing before its migration ends: its turn history is not complete before.
    if (State().hostAwaitsFinalize)
        return;
    if (streams.turns)
        streams.turns->Step(CDPNetBase::GetPeer());
    if (streams.input)
        streams.input->Step(CDPNetBase::GetPeer());
}

// The servers go first, and the retired ones with them, while the clients stay until their logs
// are written. Calling it again finds empty pointers and does nothing.
void ReleaseGameStreams()
{
    gamestream::SStreams& streams = gamestream::Streams();
    gamestream::DestroyTurnServer();
    gamestream::DestroyInputServer();
    gamestream::EmptyRetiredServers();
    gamestream::WriteServerInputLog(streams.hostReceiver);
    gamestream::WriteServerInputLog(streams.executing);
}

// The host gets an input server and an executing client too, so its own commands take the same
// path as those of a client. The host id must be set by now, as CreateInputServer reads it.
void CreateHostGameStreams()
{
    gamestream::CreateInputServer();
    gamestream::CreateTurnServer();
    gamestream::CreateExecutingClient();
    gamestream::CreateHostReceiver();
}

void CreateClientGameStreams()
{
    gamestream::CreateInputServer();
    gamestream::CreateExecutingClient();
}

} // namespace dpnet
