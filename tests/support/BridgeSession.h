#pragma once

#include "platform/net/PeerSession.h"

#include <cstdint>
#include <string>

namespace testsupport
{

// The part of a peer session that a two-player bridge (one session object speaking for both ends of a link) has no
// use for: hosting and connecting succeed or fail at once, the session description and the player list are fixed,
// and closing does nothing. A bridge overrides the sending, receiving and player entries it serves.
class BridgeSession : public platform::net::PeerSession
{
public:
    void SetHandler(platform::net::SessionHandler handler) override { m_handler = std::move(handler); }
    uint32_t Host(const platform::net::ApplicationDesc& /*desc*/, const std::u16string& /*playerName*/,
                  uint16_t /*port*/) override
    {
        return platform::net::DPN_OK;
    }
    uint32_t EnumHosts(const platform::net::SessionGuid& /*application*/, const std::string& /*address*/,
                       uint16_t /*port*/, uint32_t /*count*/, uint32_t /*intervalMs*/, uint64_t /*userContext*/,
                       uint32_t* /*handle*/) override
    {
        return platform::net::DPNERR_GENERIC;
    }
    uint32_t Connect(const platform::net::SessionGuid& /*application*/, const std::string& /*address*/,
                     uint16_t /*port*/, const std::u16string& /*playerName*/, const std::string& /*password*/,
                     uint64_t /*userContext*/, uint32_t* /*handle*/) override
    {
        return platform::net::DPNERR_GENERIC;
    }
    uint32_t CancelAsyncOperation(uint32_t /*handle*/) override { return platform::net::DPN_OK; }
    uint32_t GetConnectionInfo(platform::net::PlayerId /*player*/, platform::net::ConnectionInfo& info) override
    {
        info = {};
        return platform::net::DPN_OK;
    }
    uint32_t GetApplicationDesc(platform::net::ApplicationDesc& desc) override
    {
        desc = {};
        return platform::net::DPN_OK;
    }
    uint32_t SetApplicationDesc(const platform::net::ApplicationDesc& /*desc*/) override
    {
        return platform::net::DPN_OK;
    }
    uint32_t DestroyPeer(platform::net::PlayerId /*player*/, const void* /*terminateData*/, size_t /*size*/) override
    {
        return platform::net::DPN_OK;
    }
    uint32_t Close() override { return platform::net::DPN_OK; }
    uint16_t GetLocalPort() override { return 0; }
    void Abandon() override {}
    uint32_t SendControlBytes(platform::net::PlayerId /*to*/, const void* /*data*/, size_t /*size*/) override
    {
        return platform::net::DPN_OK;
    }

protected:
    platform::net::SessionHandler m_handler;
};

} // namespace testsupport
