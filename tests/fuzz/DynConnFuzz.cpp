// Packets of the migration (types 14 and 15) and of joining a running game (type 17), of arbitrary bytes and from
// any sender, into a running game on this machine as host or as client, before and during a host migration. Every
// packet must be refused or handled within its size. Byte 0: bit 0 hosting, bit 1 the game streams and the game
// running, bit 2 the host lost and this machine the new host, bit 3 the host lost and the other player the new host.
// Then records of a pick byte (low 2 bits: the host, this machine, another player, a stranger; bits 2-3: the type
// word kept, or made 14, 15 or 17; bit 7: a receive step after the packet), a length byte and that many bytes.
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

constexpr PlayerId DcHost = 0x11;
constexpr PlayerId DcLocal = 0x22;
constexpr PlayerId DcOther = 0x33;
constexpr PlayerId DcSenders[] = {DcHost, DcLocal, DcOther, 0x4444};
constexpr uint32_t DcTypes[] = {0, NETPACKET_MIGRATION_TURN, NETPACKET_MIGRATION_DATA, NETPACKET_DYNAMIC_CONNECTION};

void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static CSWDFileSystem files;
    CSWDFileSystem::SetInstance(&files);
}

void LoseHost(testsupport::FakePeerSession& peer, PlayerId newHost)
{
    peer.SetPlayers(DcLocal, newHost,
                    {{DcLocal, u"Local", DPNPLAYER_LOCAL | (newHost == DcLocal ? DPNPLAYER_HOST : 0u)},
                     {DcOther, u"Other", newHost == DcOther ? DPNPLAYER_HOST : 0u}});
    SessionEvent gone;
    gone.id = MessageId::DestroyPlayer;
    gone.player = DcHost;
    peer.Inject(gone);
    SessionEvent migrate;
    migrate.id = MessageId::HostMigrate;
    migrate.player = newHost;
    peer.Inject(migrate);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    SetUpOnce();
    const uint8_t mode = data[0];
    const bool hosting = (mode & 1) != 0;
    const std::shared_ptr<testsupport::FakePeerSession> peer =
        testsupport::OpenThreePlayerSession({DcHost, u"Host"}, {DcLocal, u"Local"}, {DcOther, u"Other"}, hosting);
    if (peer == nullptr)
        return 0;
    CDPNetBase::SetPlayerNumber(DcHost, 0);
    CDPNetBase::SetPlayerNumber(DcLocal, 1);
    CDPNetBase::SetPlayerNumber(DcOther, 2);
    if ((mode & 2) != 0)
        testsupport::StartGameStreams(hosting);
    if (!hosting && (mode & 4) != 0)
        LoseHost(*peer, DcLocal);
    else if (!hosting && (mode & 8) != 0)
        LoseHost(*peer, DcOther);

    std::deque<std::vector<uint8_t>> buffers;
    for (size_t at = 1; at + 2 <= size;)
    {
        const uint8_t pick = data[at];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        std::vector<uint8_t> packet(data + at + 2, data + at + 2 + length);
        const uint32_t type = DcTypes[(pick >> 2) & 3];
        if (type != 0 && packet.size() >= 2)
        {
            packet[0] = static_cast<uint8_t>(type);
            packet[1] = 0;
        }
        testsupport::Arrive(*peer, buffers, DcSenders[pick & 3], std::move(packet));
        at += 2 + length;
        if ((pick & 0x80) != 0)
        {
            CDPNetBase::SetGameThreadTick(CDPNetBase::GetGameThreadTick() + 1);
            CDPNetBase::ReceivePackets();
        }
    }
    CDPNetBase::ReceivePackets();
    CDPNetBase::CloseSession();
    // The sends still under way give their streams back as the peer session would.
    for (const auto& send : peer->Sends())
    {
        if (send.userContext == 0)
            continue;
        auto* stream = reinterpret_cast<CNetSendContext*>(static_cast<uintptr_t>(send.userContext));
        stream->m_hrResult = DPNERR_USERCANCEL;
        stream->OnSendCompleted(peer.get());
        stream->Release();
    }
    CDPNetBase::SetPeerFactory({});
    CDPNetBase::SetGameThreadTick(0);
    std::vector<uint32_t> returned = peer->ReturnedBuffers();
    std::sort(returned.begin(), returned.end());
    if (std::adjacent_find(returned.begin(), returned.end()) != returned.end())
        std::abort();
    return 0;
}
