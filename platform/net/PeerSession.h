#pragma once

#include "platform/net/PeerSessionTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::net
{

// The handler of a session's events. It runs on the session's own thread with no lock of the session held, so it may
// call every method of the session. For RECEIVE it answers DPNSUCCESS_PENDING to keep the buffer until ReturnBuffer;
// for INDICATE_CONNECT 0 accepts the joiner and anything else refuses it; other answers are ignored.
using SessionHandler = std::function<uint32_t(SessionEvent&)>;

// Receives the session's trace lines (one line each, ending with "\n").
using SessionTrace = std::function<void(const std::string&)>;

struct PeerSessionOptions
{
    // A link that answers nothing for this long is lost.
    uint32_t linkTimeoutMs = 3000;
    // Ports a search without an address asks on besides DefaultSearchPort.
    std::vector<uint16_t> searchPorts;
    // The address a search without an address goes to besides 127.0.0.1 (empty: none).
    std::string broadcastAddress = "255.255.255.255";
    // Tests: the share of received datagrams dropped (per mille) and the seed of the drops.
    uint32_t receiveDropPerMille = 0;
    uint32_t dropSeed = 1;
    SessionTrace trace;
    // Tests: sees every datagram the session's socket receives, before anything else.
    std::function<void(const uint8_t*, size_t)> datagramTap;
};

// One peer-to-peer session with at most eight players. Every method answers at once; the work is done by the
// session's thread, which raises the events. Operations that complete later answer DPNSUCCESS_PENDING and a handle.
class PeerSession
{
public:
    virtual ~PeerSession() = default;

    // Set before Host, Connect or EnumHosts.
    virtual void SetHandler(SessionHandler handler) = 0;
    // Opens a session on the port (0: any free port) with this machine's player as its host.
    virtual uint32_t Host(const ApplicationDesc& desc, const std::u16string& playerName, uint16_t port) = 0;
    // Asks for hosts of the application: at the address alone, or (empty) on the broadcast address and 127.0.0.1,
    // on DefaultSearchPort and the extra ports. Raises ENUM_HOSTS_RESPONSE per answer and ASYNC_OP_COMPLETE after
    // `count` queries `intervalMs` apart.
    virtual uint32_t EnumHosts(const SessionGuid& application, const std::string& address, uint16_t port,
                               uint32_t count, uint32_t intervalMs, uint64_t userContext, uint32_t* handle) = 0;
    virtual uint32_t Connect(const SessionGuid& application, const std::string& address, uint16_t port,
                             const std::u16string& playerName, const std::string& password, uint64_t userContext,
                             uint32_t* handle) = 0;
    // Sends to a player, to oneself, or to everyone including oneself (AllPlayers). timeoutMs 0: none.
    virtual uint32_t SendTo(PlayerId to, const void* data, size_t size, uint32_t timeoutMs, uint64_t userContext,
                            uint32_t flags, uint32_t* handle) = 0;
    virtual uint32_t CancelAsyncOperation(uint32_t handle) = 0;
    // Messages and bytes not yet transmitted (unreliable) or acknowledged (reliable) toward a player.
    virtual uint32_t GetSendQueueInfo(PlayerId player, uint32_t* messages, uint32_t* bytes) = 0;
    virtual uint32_t GetConnectionInfo(PlayerId player, ConnectionInfo& info) = 0;
    virtual uint32_t GetPeerInfo(PlayerId player, PeerInfo& info) = 0;
    // Every player of the session, by id.
    virtual uint32_t GetPlayers(std::vector<PeerInfo>& players) = 0;
    virtual uint32_t GetApplicationDesc(ApplicationDesc& desc) = 0;
    // The host replaces the reserved data of the description its answers to searches carry.
    virtual uint32_t SetApplicationDesc(const ApplicationDesc& desc) = 0;
    // This machine's player and the current host (0 while none).
    virtual PlayerId GetLocalPlayer() = 0;
    virtual PlayerId GetHostPlayer() = 0;
    // The host throws a player out; the player sees TERMINATE_SESSION with the four bytes.
    virtual uint32_t DestroyPeer(PlayerId player, const void* terminateData, size_t size) = 0;
    virtual uint32_t ReturnBuffer(uint32_t handle) = 0;
    // Leaves the session (a host hands it over); the session can host or connect again afterwards.
    virtual uint32_t Close() = 0;
    // The port the session's socket is bound to (0 until it is).
    virtual uint16_t GetLocalPort() = 0;
    // Leaves without a word to anyone, as a process that dies would (the others find out by their links' time-out).
    virtual void Abandon() = 0;
    // Sends bytes to a player as a session control message as they stand: diagnostics, and the tests of the checks
    // peers make on what they receive.
    virtual uint32_t SendControlBytes(PlayerId to, const void* data, size_t size) = 0;
};

// A session over UDP (ENet).
std::unique_ptr<PeerSession> CreateEnetPeerSession(const PeerSessionOptions& options);
// A session that reaches nobody: Host and Connect fail, sends to unknown players fail.
std::unique_ptr<PeerSession> CreateNullPeerSession();

} // namespace platform::net
