#pragma once

#include "platform/net/PeerSession.h"
#include "platform/net/SessionWire.h"

#include <enet/enet.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform::net
{

// The session over ENet. One worker thread owns the ENet host and makes every call on it: it drains the queue of
// commands, services the host, publishes a snapshot for the queries and raises the events, holding no lock of its own
// while the handler runs. Each link of a session is one ENet peer; channels 0 to 4 carry the players' messages and
// channel 5 the session's own control messages.
class EnetPeerSession final : public PeerSession
{
public:
    explicit EnetPeerSession(const PeerSessionOptions& options);
    ~EnetPeerSession() override;
    EnetPeerSession(const EnetPeerSession&) = delete;
    EnetPeerSession& operator=(const EnetPeerSession&) = delete;

    void SetHandler(SessionHandler handler) override;
    uint32_t Host(const ApplicationDesc& desc, const std::u16string& playerName, uint16_t port) override;
    uint32_t EnumHosts(const SessionGuid& application, const std::string& address, uint16_t port, uint32_t count,
                       uint32_t intervalMs, uint64_t userContext, uint32_t* handle) override;
    uint32_t Connect(const SessionGuid& application, const std::string& address, uint16_t port,
                     const std::u16string& playerName, const std::string& password, uint64_t userContext,
                     uint32_t* handle) override;
    uint32_t SendTo(PlayerId to, const void* data, size_t size, uint32_t timeoutMs, uint64_t userContext,
                    uint32_t flags, uint32_t* handle) override;
    uint32_t CancelAsyncOperation(uint32_t handle) override;
    uint32_t GetSendQueueInfo(PlayerId player, uint32_t* messages, uint32_t* bytes) override;
    uint32_t GetConnectionInfo(PlayerId player, ConnectionInfo& info) override;
    uint32_t GetPeerInfo(PlayerId player, PeerInfo& info) override;
    uint32_t GetPlayers(std::vector<PeerInfo>& players) override;
    uint32_t GetApplicationDesc(ApplicationDesc& desc) override;
    uint32_t SetApplicationDesc(const ApplicationDesc& desc) override;
    PlayerId GetLocalPlayer() override;
    PlayerId GetHostPlayer() override;
    uint32_t DestroyPeer(PlayerId player, const void* terminateData, size_t size) override;
    uint32_t ReturnBuffer(uint32_t handle) override;
    uint32_t Close() override;
    uint16_t GetLocalPort() override;
    void Abandon() override;
    uint32_t SendControlBytes(PlayerId to, const void* data, size_t size) override;

    // Received buffers not yet returned.
    size_t KeptBufferCount();

private:
    // Links of one socket: eight players, and joiners and searchers on their way.
    static constexpr size_t MaxEnetPeers = 32;
    struct PacketTag;
    struct Command
    {
        enum class Kind
        {
            Host,
            EnumHosts,
            Connect,
            Send,
            Cancel,
            DestroyPeer,
            Close,
            Abandon,
            Control,
            SetDesc,
        };
        Kind kind = Kind::Close;
        ApplicationDesc desc;
        std::u16string name;
        ENetHost* host = nullptr;
        SessionGuid application = {};
        std::string address;
        uint16_t port = 0;
        uint32_t count = 0;
        uint32_t intervalMs = 0;
        std::string password;
        uint64_t context = 0;
        uint32_t handle = 0;
        PlayerId to = 0;
        std::vector<uint8_t> data;
        uint32_t timeoutMs = 0;
        uint32_t flags = 0;
    };
    struct Snapshot
    {
        bool open = false;
        PlayerId local = 0;
        PlayerId host = 0;
        ApplicationDesc desc;
        std::vector<PeerInfo> players;
        std::map<PlayerId, ConnectionInfo> connections;
        std::map<PlayerId, std::pair<uint32_t, uint32_t>> queues;
    };
    enum class Role
    {
        None,
        Hosting,
        Joining,
        Member,
    };
    enum class LinkKind
    {
        // The host's end of a joiner's link, until the joiner is admitted.
        JoinIncoming,
        // The joiner's link to the host, until admitted.
        JoinOutgoing,
        // A member's end of a newcomer's link, until the newcomer shows its token.
        MeshIncoming,
        // A newcomer's link to a member, until the member welcomes it.
        MeshOutgoing,
        Member,
        // Refused or thrown out: what it sends is ignored until it is gone.
        Closing,
    };
    struct Link
    {
        ENetPeer* peer = nullptr;
        LinkKind kind = LinkKind::Closing;
        PlayerId id = 0;
        wire::Nonce nonce = {};
        uint64_t token = 0;
        bool hasHello = false;
        // When the link came up: a link that has not become a member's in time is dropped.
        uint32_t sinceMs = 0;
        wire::LinkHello hello;
        // Messages that came before their sender's CREATE_PLAYER.
        std::deque<std::vector<uint8_t>> waiting;
    };
    struct Player
    {
        std::u16string name;
        ENetPeer* link = nullptr;
        bool created = false;
        ConnectionInfo stats;
        uint32_t queuedMessages = 0;
        uint32_t queuedBytes = 0;
    };
    struct SendOp
    {
        uint32_t handle = 0;
        uint64_t context = 0;
        uint32_t deadline = 0;
        bool hasDeadline = false;
        uint32_t parts = 0;
        uint32_t failed = DPN_OK;
    };
    struct EnumOp
    {
        uint32_t handle = 0;
        uint64_t context = 0;
        SessionGuid application = {};
        uint32_t remaining = 0;
        uint32_t intervalMs = 0;
        uint32_t nextAt = 0;
        uint32_t nonce = 0;
        std::vector<ENetAddress> targets;
    };
    struct JoinState
    {
        uint32_t handle = 0;
        uint64_t context = 0;
        SessionGuid application = {};
        std::string password;
        wire::Nonce nonce = {};
        std::vector<uint8_t> reply;
        uint32_t outstanding = 0;
    };

    void Queue(Command command);
    uint32_t NewHandle();

    void Run();
    void Trace(const std::string& line);
    uint32_t Raise(SessionEvent& event);
    void Publish();
    void Execute(Command& command);
    bool EnsureHost();
    void StartHosting(Command& command);
    void StartJoin(Command& command);
    void StartSearch(Command& command);
    void ExecuteSend(Command& command);
    bool SendData(PlayerId to, Player& player, uint8_t channel, uint32_t flags, const std::vector<uint8_t>& data,
                  SendOp& op);
    static void OnPacketFree(ENetPacket* packet);
    void PacketFreed(const PacketTag& tag);
    void DeliverDeferred();
    void CompleteSend(const SendOp& op, uint32_t result);
    void Cancel(uint32_t handle);
    void CheckTimers();
    static int Intercept(ENetHost* host, ENetEvent* event);
    bool OnDatagram(const uint8_t* data, size_t size, const ENetAddress& from);
    void OnEnetEvent(ENetEvent& event);
    void OnLinkUp(ENetPeer* peer, uint32_t data);
    void OnLinkDown(ENetPeer* peer);
    void OnPacket(ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t size);
    void OnControl(Link& link, const uint8_t* data, size_t size);
    void SendControl(ENetPeer* peer, const std::vector<uint8_t>& bytes);
    void DeliverReceive(PlayerId from, const uint8_t* data, size_t size, uint8_t channel = ChannelReliableOrdered);
    void DestroyClient(Link& link, const char* why);
    void Refuse(Link& link, const std::string& why);
    void DropLink(Link& link);
    void Admit(Link& link, const wire::JoinRequest& request);
    void Joined(Link& link, const wire::JoinResult& result);
    void AcceptMeshLink(Link& link);
    void CreatePlayer(PlayerId id);
    void FlushWaiting(PlayerId id);
    void FinishJoin();
    void FailJoin(uint32_t result);
    void RemovePlayer(PlayerId id, uint32_t reason, bool announce, bool disconnectNow);
    void HostLost(uint32_t reason);
    void Leave(bool sayGoodbye);
    void ResetSession();
    // Completes every send still in flight as cancelled, so that their senders get their contexts back.
    void CancelOutstandingSends();
    Link& AddLink(ENetPeer* peer, LinkKind kind);
    void SetLinkTimeouts(ENetPeer* peer);
    PlayerId NextIdAfter(PlayerId id) const;

    const PeerSessionOptions m_options;

    // Shared with the callers.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Command> m_commands;
    std::shared_ptr<SessionHandler> m_handler;
    bool m_stop = false;
    std::atomic<uint32_t> m_nextHandle{1};
    std::atomic<bool> m_inSession{false};
    std::atomic<uint16_t> m_boundPort{0};
    std::mutex m_snapshotMutex;
    Snapshot m_snapshot;
    std::mutex m_buffersMutex;
    std::map<uint32_t, std::vector<uint8_t>> m_buffers;

    // The worker's own.
    ENetHost* m_host = nullptr;
    bool m_closing = false;
    Role m_role = Role::None;
    PlayerId m_localId = 0;
    PlayerId m_hostId = 0;
    PlayerId m_highestId = 0;
    PlayerId m_nextId = 0;
    std::u16string m_localName;
    ApplicationDesc m_desc;
    std::map<PlayerId, Player> m_players;
    std::map<ENetPeer*, std::unique_ptr<Link>> m_links;
    std::map<uint64_t, wire::MemberAnnounce> m_expected;
    std::optional<JoinState> m_join;
    std::map<uint32_t, SendOp> m_sends;
    std::map<uint32_t, EnumOp> m_enums;
    std::vector<std::pair<uint32_t, bool>> m_freed;
    std::deque<SessionEvent> m_deferred;
    uint32_t m_dropState = 1;
    std::thread m_worker;
};

// "a.b.c.d:port".
std::string AddressText(const ENetAddress& address);

} // namespace platform::net
