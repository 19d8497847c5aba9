// Session control messages and host search datagrams from arbitrary bytes. Every reader must refuse or take them
// without reading past their end, and what it takes must be written back to the same bytes. Then the bytes go to
// live sessions on 127.0.0.1 (made once): as a control message to the host from a client and to a client from the
// host, and as a datagram to the host's and to a searcher's socket. The first byte picks the reader.
#include "platform/net/Datagram.h"
#include "platform/net/PeerSession.h"
#include "platform/net/SessionWire.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using namespace platform::net;

template <class Message>
void RoundTrip(const uint8_t* data, size_t size)
{
    Message message;
    if (!wire::Read(data, size, message))
        return;
    const std::vector<uint8_t> written = wire::Write(message);
    if (written != std::vector<uint8_t>(data, data + size))
        std::abort();
}

void Readers(uint8_t pick, const uint8_t* data, size_t size)
{
    switch (pick % 10)
    {
        case 0:
            return RoundTrip<wire::Challenge>(data, size);
        case 1:
            return RoundTrip<wire::JoinRequest>(data, size);
        case 2:
            return RoundTrip<wire::JoinResult>(data, size);
        case 3:
            return RoundTrip<wire::MemberAnnounce>(data, size);
        case 4:
            return RoundTrip<wire::LinkHello>(data, size);
        case 5:
            return RoundTrip<wire::MemberLeft>(data, size);
        case 6:
            return RoundTrip<wire::Terminate>(data, size);
        case 7:
            return RoundTrip<wire::SearchQuery>(data, size);
        case 8:
            return RoundTrip<wire::SearchAnswer>(data, size);
        default:
        {
            PlayerId id = 0;
            if (wire::ReadLinkWelcome(data, size, id) &&
                wire::WriteLinkWelcome(id) != std::vector<uint8_t>(data, data + size))
                std::abort();
            wire::ReadGoodbye(data, size);
            wire::PeekType(data, size);
        }
    }
}

SessionGuid Application()
{
    return {'f', 'u', 'z', 'z', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
}

bool WaitUntil(PeerSession& session, bool joined)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((session.GetLocalPlayer() != 0) != joined)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

struct Live
{
    std::unique_ptr<PeerSession> host = CreateEnetPeerSession({});
    std::unique_ptr<PeerSession> client = CreateEnetPeerSession({});
    std::unique_ptr<PeerSession> searcher = CreateEnetPeerSession({});
    uint16_t port = 0;

    Live()
    {
        ApplicationDesc desc;
        desc.application = Application();
        desc.sessionName = u"Fuzz";
        host->Host(desc, u"Host", 0);
        port = host->GetLocalPort();
        WaitUntil(*host, true);
        searcher->EnumHosts(Application(), "127.0.0.1", port, 0xFFFFFFFF, 1000, 0, nullptr);
    }
    // The client, joined again when the host has thrown it out.
    PeerSession* Client()
    {
        if (client->GetLocalPlayer() != 0 && client->GetHostPlayer() == host->GetLocalPlayer())
            return client.get();
        client->Close();
        WaitUntil(*client, false);
        if (client->Connect(Application(), "127.0.0.1", port, u"Client", "", 0, nullptr) != DPNSUCCESS_PENDING)
            return nullptr;
        return WaitUntil(*client, true) ? client.get() : nullptr;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Readers(data[0], data + 1, size - 1);
    static Live live;
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;
    switch (data[0] / 10 % 4)
    {
        case 0:
            if (PeerSession* client = live.Client())
                client->SendControlBytes(live.host->GetLocalPlayer(), body, bodySize);
            break;
        case 1:
            if (PeerSession* client = live.Client())
                live.host->SendControlBytes(client->GetLocalPlayer(), body, bodySize);
            break;
        case 2:
            SendDatagram("127.0.0.1", live.port, body, bodySize);
            break;
        default:
            if (live.searcher->GetLocalPort() != 0)
                SendDatagram("127.0.0.1", live.searcher->GetLocalPort(), body, bodySize);
            break;
    }
    return 0;
}
