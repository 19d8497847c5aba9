// Game-stream packets (types 11, 12 and 13) of arbitrary bytes and senders into the game streams of a session, as
// the host or as a client. Every packet must be taken within its size or refused, never read past its end, and the
// streams' rings and lists must stay within their bounds.
// Byte 0: bit 0 hosts; bits 1 and 2 choose the first sender (the host, this machine, another player, a stranger).
// Then records of an operation byte (low 3 bits) and a length byte with that many bytes:
//   0 a packet of those bytes as they stand;
//   1 a type-11 packet: number and client turn from the first two bytes, then items (a size byte, that many bytes);
//   2 a type-12 packet made the same way;
//   3 a type-13 request: first and last from the first two bytes (signed);
//   4 the game thread's tick on by the first byte, then a receive step;
//   5 a command of the local player of those bytes;
//   6 every send made so far completes (failed when the first byte is odd);
//   7 the next packets come from the sender the first byte chooses.
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CGameStream.h"
#include "core/TraceLog.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/FakeSessionPackets.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

using namespace platform::net;

constexpr PlayerId GsfHost = 0x11;
constexpr PlayerId GsfLocal = 0x22;
constexpr PlayerId GsfOther = 0x33;
constexpr PlayerId GsfStranger = 0x99;
constexpr PlayerId GsfSenders[] = {GsfHost, GsfLocal, GsfOther, GsfStranger};

testsupport::TempDir& GsfFolder()
{
    static testsupport::TempDir folder;
    return folder;
}

void GsfSetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The server input logs and the trace go into a folder of the fuzzer's own.
    OpenTraceLog(GsfFolder().Path().string().c_str());
    gamestream::SetTurnReceiver([](const uint8_t*, int32_t, int32_t) {});
    gamestream::SetMessageSink([](const char16_t*) {});
}

std::vector<uint8_t> GsfDataPacket(uint32_t type, PlayerId sender, const uint8_t* bytes, size_t length)
{
    const auto byteAt = [&](size_t i) -> uint32_t
    {
        return i < length ? bytes[i] : 0;
    };
    std::vector<testsupport::SPacketItem> items;
    for (size_t at = 2; at < length && items.size() < 3;)
    {
        const size_t size = std::min<size_t>(bytes[at], length - at - 1);
        items.push_back({sender, bytes + at + 1, size});
        at += 1 + size;
    }
    return testsupport::BuildItemsPacket(type, static_cast<int8_t>(byteAt(0)), static_cast<int32_t>(byteAt(1)), 0,
                                         items);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    GsfSetUpOnce();
    const bool hosting = (data[0] & 1) != 0;
    PlayerId sender = GsfSenders[(data[0] >> 1) & 3];
    auto peer = std::make_shared<testsupport::FakePeerSession>();
    CDPNetBase::SetPeerFactory([peer] { return peer; });
    CDPNetBase::SetGameThreadTick(0);
    if (CDPNetBase::Init() == 0)
        return 0;
    testsupport::AnnounceThreePlayers(*peer, {GsfHost, u"Host"}, {GsfLocal, u"Local"}, {GsfOther, u"Other"}, hosting);
    testsupport::StartGameStreams(hosting);

    std::vector<std::vector<uint8_t>> buffers;
    size_t completed = 0;
    uint32_t tick = 0;
    for (size_t at = 1; at + 2 <= size;)
    {
        const uint8_t op = data[at] & 7;
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        const uint8_t* bytes = data + at + 2;
        at += 2 + length;
        const auto byteAt = [&](size_t i) -> uint32_t
        {
            return i < length ? bytes[i] : 0;
        };
        switch (op)
        {
            case 0:
                testsupport::ArriveAndReceive(*peer, buffers, sender, std::vector<uint8_t>(bytes, bytes + length));
                break;
            case 1:
                testsupport::ArriveAndReceive(*peer, buffers, sender,
                                              GsfDataPacket(NETPACKET_COMMANDS_TO_HOST, sender, bytes, length));
                break;
            case 2:
                testsupport::ArriveAndReceive(*peer, buffers, sender,
                                              GsfDataPacket(NETPACKET_TURN_FROM_HOST, sender, bytes, length));
                break;
            case 3:
                testsupport::ArriveAndReceive(
                    *peer, buffers, sender,
                    gamestream::BuildResendRequest(static_cast<int8_t>(byteAt(0)), static_cast<int8_t>(byteAt(1))));
                break;
            case 4:
                tick += byteAt(0);
                CDPNetBase::SetGameThreadTick(tick);
                CDPNetBase::ReceivePackets();
                break;
            case 5:
                CDPNetBase::QueueLocalCommand(bytes, static_cast<int32_t>(length));
                break;
            case 6:
                for (; completed < peer->Sends().size(); ++completed)
                {
                    const uint64_t context = peer->Sends()[completed].userContext;
                    if (context == 0)
                        continue;
                    auto* stream = reinterpret_cast<CNetSendContext*>(static_cast<uintptr_t>(context));
                    stream->m_hrResult = (byteAt(0) & 1) != 0 ? DPNERR_GENERIC : DPN_OK;
                    CDPNetBase::Lock();
                    stream->OnSendCompleted(peer.get());
                    CDPNetBase::Unlock();
                    stream->Release();
                }
                break;
            default:
                sender = GsfSenders[byteAt(0) & 3];
                break;
        }
        CDPNetBase::Lock();
        const gamestream::SStreams& streams = gamestream::Streams();
        for (const CGameStreamClient* client : {streams.executing.Get(), streams.hostReceiver.Get()})
        {
            if (client == nullptr)
                continue;
            if (client->GetWaitingCount() > gamestream::MaxWaitingItems)
                std::abort();
            for (int32_t slot = 0; slot < gamestream::SlotCount; ++slot)
                if (client->GetEarlyCount(slot) > gamestream::MaxEarlyItems)
                    std::abort();
        }
        for (const CGameStreamServer* server : {streams.input.Get(), streams.turns.Get()})
            if (server != nullptr && server->GetPendingCount() > gamestream::MaxPending)
                std::abort();
        CDPNetBase::Unlock();
    }
    CDPNetBase::CloseSession();
    CDPNetBase::SetPeerFactory({});
    // The fake completes no send by itself: the references given with the sends left come back here.
    for (; completed < peer->Sends().size(); ++completed)
        if (const uint64_t context = peer->Sends()[completed].userContext; context != 0)
            reinterpret_cast<CNetSendContext*>(static_cast<uintptr_t>(context))->Release();
    return 0;
}
