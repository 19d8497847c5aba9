// The streams' clock, the registries of the numbered streams and what the receive step hands them.
#include "core/Network2/CNetStream.h"

#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/NetStreamWire.h"

#include <chrono>
#include <map>
#include <mutex>
#include <utility>

using namespace platform::net;

namespace
{

// The state shared by the functions below. They take the network lock before they touch it, and
// hold it until they return.
struct SStreamRegistry
{
    // Peer, then stream id; each entry holds one reference. Ordered maps: closing goes by peer and id.
    std::map<uint32_t, std::map<uint16_t, CRefCountedPtr<COutNet>>> out;
    std::map<uint32_t, std::map<uint16_t, CRefCountedPtr<CInNet>>> in;
    // Closed streams keep one reference here, so a raw pointer handed out by FindOutStream or
    // FindInStream does not dangle once its stream leaves the maps. CloseAllStreams empties both
    // lists.
    std::vector<CRefCountedPtr<COutNet>> retiredOut;
    std::vector<CRefCountedPtr<CInNet>> retiredIn;
    NetReceiver newTransfer = nullptr;
};

// Lives to the end of the process: streams still registered then are not taken apart after the session state.
SStreamRegistry& Registry()
{
    static auto* registry = new SStreamRegistry;
    return *registry;
}

std::mutex g_clockMutex;
CNetStream::Clock g_clock;

void StreamDropped(uint32_t sender, uint32_t size, const char* why)
{
    DPNetTraceLog("Stream packet of %u bytes from %u dropped: %s\n", size, sender, why);
}

// Whether bytes hold one type-1 packet a stream may take: its payload size matches the packet and is no larger than
// any sender makes.
bool CheckDataPacket(uint32_t sender, const uint8_t* packet, uint32_t size)
{
    // The order matters: the payload size at offset 4 is read only after the packet has passed as
    // whole. The limit is 2 * 65536 + 1024 = 132096 bytes.
    if (!netstream::IsWholeDataPacket(packet, size))
    {
        StreamDropped(sender, size, "its data packet's payload size does not match the packet");
        return false;
    }
    if (netstream::GetWord(packet + 4) > static_cast<uint32_t>(CInNet::MaxPayload))
    {
        StreamDropped(sender, size, "its payload is larger than any packet's");
        return false;
    }
    return true;
}

// A copy of the type-1 packet inside a packet, when it is whole.
bool TakeEmbedded(uint32_t sender, const uint8_t* packet, uint32_t size, uint32_t header, std::vector<uint8_t>& out)
{
    // The size is compared with the header first because size - header is unsigned and would wrap
    // to a huge length for a short packet.
    if (size < header || !CheckDataPacket(sender, packet + header, size - header))
        return false;
    out.assign(packet + header, packet + size);
    return true;
}

// Hands a packet to a stream; when the stream could use it, the packets it kept meanwhile get their turn.
void Deliver(CInNet& stream, std::vector<uint8_t>& packet)
{
    // Keeps the stream alive through both calls, even if its registry entry is replaced or closed
    // while a packet is being handled.
    CRefCountedPtr<CInNet> hold(&stream);
    // Kept packets are replayed only when the stream has a window and is not waiting for that
    // window's confirmation; until then they stay in the ring.
    if (stream.Recv(packet) != 0 && stream.IsValid() && (stream.GetFlags() & CInNet::FlagWaitForConfirm) == 0)
        stream.ReplayKept();
}

} // namespace

// ---- The clock. ----

void CNetStream::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(clock);
}

uint64_t CNetStream::Now()
{
    {
        // The mutex stays locked while the installed clock runs, so that function must not call
        // Now or SetClock itself. The inner scope releases the lock before the steady clock is
        // read.
        std::lock_guard<std::mutex> lock(g_clockMutex);
        if (g_clock)
            return g_clock();
    }
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace dpnet
{

// ---- The registries. ----

COutNet* FindOutStream(uint32_t dpnid, uint16_t streamId)
{
    // The lock ends with this call and the pointer carries no reference of its own. A caller that
    // goes on using the stream keeps the network lock or takes a reference.
    CScopedNetLock lock;
    const auto& out = Registry().out;
    const auto peer = out.find(dpnid);
    if (peer == out.end())
        return nullptr;
    const auto found = peer->second.find(streamId);
    return found == peer->second.end() ? nullptr : found->second.Get();
}

CInNet* FindInStream(uint32_t dpnid, uint16_t streamId)
{
    CScopedNetLock lock;
    const auto& in = Registry().in;
    const auto peer = in.find(dpnid);
    if (peer == in.end())
        return nullptr;
    const auto found = peer->second.find(streamId);
    return found == peer->second.end() ? nullptr : found->second.Get();
}

void RegisterOutStream(COutNet& stream)
{
    CScopedNetLock lock;
    // Indexing creates an empty entry when the key is new, and only an empty entry is filled. The
    // first stream registered under a key therefore stays.
    CRefCountedPtr<COutNet>& entry = Registry().out[stream.GetPeerId()][stream.GetStreamId()];
    if (entry.Get() == nullptr)
        entry = &stream;
}

void RegisterInStream(CInNet& stream)
{
    CScopedNetLock lock;
    SStreamRegistry& registry = Registry();
    CRefCountedPtr<CInNet>& entry = registry.in[stream.GetPeerId()][stream.GetStreamId()];
    // Registering the same stream twice must stop here, or the code below would close and retire
    // the stream that is being entered.
    if (entry.Get() == &stream)
        return;
    if (entry.Get() != nullptr)
    {
        // Unlike the sending side, the newest stream wins. The old one is closed and put on the
        // retired list before the entry is overwritten, so its last reference is not lost here.
        entry->Close();
        registry.retiredIn.push_back(entry);
    }
    entry = &stream;
}

size_t GetRetiredOutStreams()
{
    CScopedNetLock lock;
    return Registry().retiredOut.size();
}

size_t GetRetiredInStreams()
{
    CScopedNetLock lock;
    return Registry().retiredIn.size();
}

void SetNewTransferReceiver(NetReceiver receiver)
{
    CScopedNetLock lock;
    Registry().newTransfer = receiver;
}

NetReceiver GetNewTransferReceiver()
{
    CScopedNetLock lock;
    return Registry().newTransfer;
}

void ClosePeerStreams(uint32_t dpnid)
{
    CScopedNetLock lock;
    SStreamRegistry& registry = Registry();
    if (const auto peer = registry.out.find(dpnid); peer != registry.out.end())
    {
        // The peer's streams are moved out and its entry erased before the first Close, so a
        // lookup made during closing finds none of them and the loop's map cannot change
        // underneath it.
        auto streams = std::move(peer->second);
        registry.out.erase(peer);
        for (auto& [id, stream] : streams)
        {
            stream->Close();
            registry.retiredOut.push_back(stream);
        }
    }
    if (const auto peer = registry.in.find(dpnid); peer != registry.in.end())
    {
        auto streams = std::move(peer->second);
        registry.in.erase(peer);
        for (auto& [id, stream] : streams)
        {
            stream->Close();
            registry.retiredIn.push_back(stream);
        }
    }
}

void CloseAllStreams()
{
    CScopedNetLock lock;
    SStreamRegistry& registry = Registry();
    // The maps are emptied before the streams close, for the same reason as in ClosePeerStreams.
    // The clear calls make sure of it, since a moved-from map is only promised to be valid. The
    // new-transfer receiver stays installed for the next session.
    auto out = std::move(registry.out);
    auto in = std::move(registry.in);
    registry.out.clear();
    registry.in.clear();
    for (auto& [peer, streams] : out)
        for (auto& [id, stream] : streams)
            stream->Close();
    for (auto& [peer, streams] : in)
        for (auto& [id, stream] : streams)
            stream->Close();
    // The references go when these locals are destroyed at the end of the function. The lock was
    // declared first and so is released last, which keeps stream destructors under it.
    auto retiredOut = std::move(registry.retiredOut);
    auto retiredIn = std::move(registry.retiredIn);
    registry.retiredOut.clear();
    registry.retiredIn.clear();
}

// ---- The receive step's calls. ----

void ReceiveStreamPacket(uint32_t sender, uint32_t word, const uint8_t* packet, uint32_t size,
                         const std::shared_ptr<PeerSession>& peer)
{
    // FindInStream and the CInNet constructor's registration take this lock again on the same
    // thread, so it has to be re-entrant.
    CScopedNetLock lock;
    if (packet == nullptr || size < 4 || CDPNetBase::IsPlayerConnected(sender) == 0)
        return;
    std::vector<uint8_t> data;
    switch (word & 0xFFFF)
    {
        case netstream::TypeOpen:
        {
            if (!TakeEmbedded(sender, packet, size, netstream::OpenHeader, data))
                return;
            const uint16_t id = netstream::GetHalf(packet + 4);
            const uint32_t window = netstream::GetWord(packet + 6);
            // Checked while still unsigned, so a value above the int32_t range cannot turn
            // negative in the casts below, and a peer cannot make the stream allocate more than
            // 1024 slots.
            if (window < 1 || window > static_cast<uint32_t>(CInNet::MaxWindow))
            {
                StreamDropped(sender, size, "its window is not 1 to 1024 packets");
                return;
            }
            CRefCountedPtr<CInNet> stream(FindInStream(sender, id));
            // The constructor enters the stream in the registry itself. A stream that a data
            // packet created earlier has no window yet and gets it here; one that is already valid
            // keeps its window, whatever this packet says.
            if (stream.Get() == nullptr)
                stream = CRefCountedPtr<CInNet>::Adopted(new CInNet(id, static_cast<int32_t>(window), peer, sender));
            else if (!stream->IsValid())
                stream->AllocateWindow(static_cast<int32_t>(window));
            // A new transfer begins when its first packet has not come yet. Once the window has moved on, an open
            // packet is a late repeat of the one that began this transfer.
            const uint32_t relative = netstream::GetWord(data.data() + 8) - stream->GetFirst();
            // The unsigned difference does two checks at once. With first packet 200 and window
            // 100, number 200 gives 0 and may start a transfer; after the window moves to 300 the
            // same number wraps to 4294967196 and is refused before IsReceived could index with
            // it. The null state clears what the previous transfer left.
            if (relative < static_cast<uint32_t>(stream->GetWindow()) && !stream->IsReceived(static_cast<int32_t>(relative)))
                stream->SetReceiver(Registry().newTransfer, nullptr);
            Deliver(*stream, data);
            return;
        }
        case netstream::TypeData:
        {
            if (!CheckDataPacket(sender, packet, size))
                return;
            data.assign(packet, packet + size);
            const auto id = static_cast<uint16_t>(word >> 16);
            CRefCountedPtr<CInNet> stream(FindInStream(sender, id));
            // Data can overtake the open packet. The stream is then created with window 0, which
            // leaves it invalid until an open packet brings the real window.
            if (stream.Get() == nullptr)
                stream = CRefCountedPtr<CInNet>::Adopted(new CInNet(id, 0, peer, sender));
            Deliver(*stream, data);
            // The sender repeats its open packet when asked for packet 0.
            if (!stream->IsValid())
                stream->RequestLostPacketNow(0);
            return;
        }
        case netstream::TypeAdvance:
        {
            if (!TakeEmbedded(sender, packet, size, netstream::AdvanceHeader, data))
                return;
            CInNet* stream = FindInStream(sender, netstream::GetHalf(packet + 4));
            // The window moves first, so the embedded packet is judged against the new range. An
            // unknown stream is not created here, and a range that does not apply drops the
            // embedded packet too.
            if (stream == nullptr ||
                stream->UpdatePacketRange(netstream::GetWord(packet + 6), netstream::GetWord(packet + 10)) == 0)
                return;
            Deliver(*stream, data);
            return;
        }
        default:
            return;
    }
}

void ReceiveStreamPacket(uint32_t sender, uint32_t word, const uint8_t* packet, uint32_t size)
{
    // Held across the read of the session's peer and the call, so the peer cannot be swapped
    // between them by code that honours the lock.
    CScopedNetLock lock;
    ReceiveStreamPacket(sender, word, packet, size, State().peer);
}

void ReceiveStreamControl(uint32_t sender, uint32_t word, const uint8_t* packet, uint32_t size)
{
    CScopedNetLock lock;
    if (packet == nullptr || size < 4)
        return;
    switch (word & 0xFFFF)
    {
        case netstream::TypeRequest:
        {
            if (size < netstream::RequestHeader)
            {
                StreamDropped(sender, size, "shorter than a request");
                return;
            }
            COutNet* stream = FindOutStream(sender, static_cast<uint16_t>(word >> 16));
            if (stream == nullptr)
                return;
            const uint32_t count = netstream::GetHalf(packet + 4);
            // A bad count drops the whole request before anything is sent. The window limit also
            // caps the work: a stream with window 100 resends at most 100 packets for one request.
            if (netstream::RequestHeader + 4 * static_cast<uint64_t>(count) > size ||
                count > static_cast<uint32_t>(stream->GetWindow()))
            {
                StreamDropped(sender, size, "its count of packet numbers does not fit the packet or the window");
                return;
            }
            CRefCountedPtr<COutNet> hold(stream);
            // The 0 asks for normal priority, unlike a poke. The answers are ignored, so one
            // number that cannot be sent does not hold back the rest.
            for (uint32_t i = 0; i < count; ++i)
                stream->ReplyPacket(netstream::GetWord(packet + netstream::RequestHeader + 4 * i), 0);
            return;
        }
        case netstream::TypeConfirm:
        {
            if (size < netstream::ConfirmSize)
            {
                StreamDropped(sender, size, "shorter than a confirmation");
                return;
            }
            // A confirmation carries the stream id at offset 4, whereas a request carries it in
            // the high half of its first word: 0xF0F00006 is a request for stream 0xF0F0.
            COutNet* stream = FindOutStream(sender, netstream::GetHalf(packet + 4));
            if (stream == nullptr)
                return;
            CRefCountedPtr<COutNet> hold(stream);
            stream->OnConfirmLastPackets(netstream::GetWord(packet + 6), netstream::GetWord(packet + 10));
            return;
        }
        default:
            return;
    }
}

} // namespace dpnet
