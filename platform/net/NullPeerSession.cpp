#include "platform/net/PeerSession.h"

namespace platform::net
{
namespace
{

// Reaches nobody: the session of a machine without network play, and of tests that need none.
class NullPeerSession final : public PeerSession
{
public:
    void SetHandler(SessionHandler /*handler*/) override {}
    uint32_t Host(const ApplicationDesc& /*desc*/, const std::u16string& /*playerName*/, uint16_t /*port*/) override
    {
        return DPNERR_NOCONNECTION;
    }
    uint32_t EnumHosts(const SessionGuid& /*application*/, const std::string& /*address*/, uint16_t /*port*/,
                       uint32_t /*count*/, uint32_t /*intervalMs*/, uint64_t /*userContext*/, uint32_t* handle) override
    {
        if (handle != nullptr)
            *handle = 0;
        return DPNERR_NOCONNECTION;
    }
    uint32_t Connect(const SessionGuid& /*application*/, const std::string& /*address*/, uint16_t /*port*/,
                     const std::u16string& /*playerName*/, const std::string& /*password*/, uint64_t /*userContext*/,
                     uint32_t* handle) override
    {
        if (handle != nullptr)
            *handle = 0;
        return DPNERR_NOCONNECTION;
    }
    uint32_t SendTo(PlayerId /*to*/, const void* /*data*/, size_t /*size*/, uint32_t /*timeoutMs*/,
                    uint64_t /*userContext*/, uint32_t /*flags*/, uint32_t* handle) override
    {
        if (handle != nullptr)
            *handle = 0;
        return DPNERR_NOCONNECTION;
    }
    uint32_t CancelAsyncOperation(uint32_t /*handle*/) override { return DPNERR_INVALIDHANDLE; }
    uint32_t GetSendQueueInfo(PlayerId /*player*/, uint32_t* /*messages*/, uint32_t* /*bytes*/) override
    {
        return DPNERR_INVALIDPLAYER;
    }
    uint32_t GetConnectionInfo(PlayerId /*player*/, ConnectionInfo& /*info*/) override { return DPNERR_INVALIDPLAYER; }
    uint32_t GetPeerInfo(PlayerId /*player*/, PeerInfo& /*info*/) override { return DPNERR_INVALIDPLAYER; }
    uint32_t GetPlayers(std::vector<PeerInfo>& players) override
    {
        players.clear();
        return DPNERR_NOCONNECTION;
    }
    uint32_t GetApplicationDesc(ApplicationDesc& /*desc*/) override { return DPNERR_NOCONNECTION; }
    uint32_t SetApplicationDesc(const ApplicationDesc& /*desc*/) override { return DPNERR_NOCONNECTION; }
    PlayerId GetLocalPlayer() override { return 0; }
    PlayerId GetHostPlayer() override { return 0; }
    uint32_t DestroyPeer(PlayerId /*player*/, const void* /*terminateData*/, size_t /*size*/) override
    {
        return DPNERR_NOTHOST;
    }
    uint32_t ReturnBuffer(uint32_t /*handle*/) override { return DPNERR_INVALIDHANDLE; }
    uint32_t Close() override { return DPN_OK; }
    uint16_t GetLocalPort() override { return 0; }
    void Abandon() override {}
    uint32_t SendControlBytes(PlayerId /*to*/, const void* /*data*/, size_t /*size*/) override
    {
        return DPNERR_NOCONNECTION;
    }
};

} // namespace

std::unique_ptr<PeerSession> CreateNullPeerSession()
{
    return std::make_unique<NullPeerSession>();
}

} // namespace platform::net
