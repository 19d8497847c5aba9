// Received packets of arbitrary bytes, types and senders through the network session's event handler and its
// receive step, with this machine as host or as client. Every packet must be handed on within its size or dropped,
// never read past its end. Byte 0: bit 0 hosting, bit 1 a host change pending, bit 2 the game running. Then records
// of a sender pick byte (low 3 bits: the host, this machine, another player, a stranger, id 0; bit 7: a receive
// step after the packet), a length byte and that many bytes of packet.
#include "core/CSWDFileSystem.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CNetPacket.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/FakeSessionPackets.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

namespace
{

using namespace platform::net;

constexpr PlayerId HostId = 0x11;
constexpr PlayerId LocalId = 0x22;
constexpr PlayerId OtherId = 0x33;
constexpr PlayerId Senders[] = {HostId, LocalId, OtherId, 0x4444, 0};

volatile uint32_t g_sink = 0;

// Reads every byte it is given, so that a size past the end is found.
void Touch(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    g_sink = sum;
}

void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Closing a session deletes temporary files: of an empty file system here.
    static CSWDFileSystem files;
    CSWDFileSystem::SetInstance(&files);
    CDPNetBase::OnChatText.fn = [](int32_t, const char16_t* text, uint32_t)
    {
        size_t length = 0;
        while (text[length] != 0)
            ++length;
        Touch(reinterpret_cast<const uint8_t*>(text), length * 2);
    };
    for (uint32_t subtype = 0; subtype < 4; ++subtype)
        CDPNetBase::RegisterPacketHandler(NETPACKET_REGISTERED | subtype << 16,
                                          [](int32_t, const uint8_t* packet, uint32_t size) { Touch(packet, size); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    SetUpOnce();
    const bool hosting = (data[0] & 1) != 0;
    const std::shared_ptr<testsupport::FakePeerSession> peer =
        testsupport::OpenThreePlayerSession({HostId, u"Host"}, {LocalId, u"Local"}, {OtherId, u"Other"}, hosting);
    if (peer == nullptr)
        return 0;
    if ((data[0] & 2) != 0)
        CDPNetBase::SetSessionFlags(CNetSession::SESSION_HOST_CHANGED);
    if ((data[0] & 4) != 0)
        CDPNetBase::SetSessionFlags(CNetSession::SESSION_GAME_RUNNING);

    // Each packet in a buffer of its own size, kept until the session has handed it back.
    std::deque<std::vector<uint8_t>> buffers;
    for (size_t at = 1; at + 2 <= size;)
    {
        const uint8_t pick = data[at];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        testsupport::Arrive(*peer, buffers, Senders[(pick & 7) % 5],
                            std::vector<uint8_t>(data + at + 2, data + at + 2 + length));
        at += 2 + length;
        if ((pick & 0x80) != 0)
            CDPNetBase::ReceivePackets();
    }
    CDPNetBase::ReceivePackets();
    CDPNetBase::CloseSession();
    CDPNetBase::SetPeerFactory({});
    // Every packet kept was handed back.
    std::vector<uint32_t> returned = peer->ReturnedBuffers();
    std::sort(returned.begin(), returned.end());
    if (std::adjacent_find(returned.begin(), returned.end()) != returned.end())
        std::abort();
    return 0;
}
