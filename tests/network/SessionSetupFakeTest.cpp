/*
 * Drives the static session code of CDPNetBase through hosting, searching and joining without a
 * network. Events injected into a fake peer change the session flags and the host list at once,
 * while the hooks run only when ReceivePackets is called, so the tests inject first, then step,
 * then compare what was recorded. Since the session state is static, each case of a table starts
 * with a fresh Init.
 */
#include "core/CSettingsKey.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CHostEntry.h"
#include "core/Network2/services/NetSession.h"
#include "platform/net/PeerSessionTypes.h"
#include "tests/support/FakePeerSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using platform::net::SessionEvent;

// A session on a fake peer session; the hooks record what the receive step reports.
class SessionSetupFake : public testing::Test
{
protected:
    void SetUp() override
    {
        // The factory's lambda owns the peer and hands out the same one each time, so the raw
        // pointer in fake stays valid through the repeated Init calls of the tests, until TearDown
        // replaces the factory.
        auto peer = std::make_shared<testsupport::FakePeerSession>();
        fake = peer.get();
        CDPNetBase::SetPeerFactory([peer]() { return peer; });
        ASSERT_EQ(CDPNetBase::Init(), 1);
        CDPNetBase::SelectServiceProvider(0);
        // The records are static because the hooks are plain functions without access to the
        // fixture object. They outlive each test and have to be emptied here.
        s_hosts.clear();
        s_results.clear();
        CDPNetBase::OnHostListEntry = {RecordHost, 0};
        CDPNetBase::OnConnectResult = {RecordResult, 0};
    }
    void TearDown() override
    {
        // The session is closed first, while its hooks and the fake peer are still in place.
        CDPNetBase::CloseSession();
        CDPNetBase::ClearHooks();
        CDPNetBase::SetPeerFactory({});
        // The setting is stored outside the fixture, so a value written by a test would otherwise
        // change the device port in later ones.
        CSettingsKey(CSettingsKey::Root(), "Network\\KavrenNet").RemoveUserValue("AddKNClientDeviceAddress");
    }

    static void RecordHost(CHostEntry* entry, uint32_t /*context*/)
    {
        // A null entry is recorded as "-"; it comes ahead of the entries when a changed list is
        // reported.
        s_hosts.push_back(entry == nullptr ? "-" : entry->strSessionName.ToStr().c_str());
    }
    static void RecordResult(int32_t result, uint32_t /*context*/, const uint8_t* data, uint32_t size)
    {
        s_results.push_back(result);
        s_resultData.assign(data, data + size);
    }

    static SessionEvent Answer(uint8_t instance, const char16_t* name, std::vector<uint8_t> reserved = {})
    {
        SessionEvent event;
        event.id = platform::net::MessageId::EnumHostsResponse;
        event.desc.application = CDPNetBase::GetApplicationGuid();
        // Only the first byte of the instance differs between answers, so equal numbers stand for
        // the same session. The application id has to be the program's own for an answer to be
        // listed.
        event.desc.instance[0] = instance;
        event.desc.sessionName = name;
        event.desc.reservedData = std::move(reserved);
        event.address = "127.0.0.1:7000";
        return event;
    }

    testsupport::FakePeerSession* fake = nullptr;
    static inline std::vector<std::string> s_hosts;
    static inline std::vector<int32_t> s_results;
    static inline std::vector<uint8_t> s_resultData;
};

// Without a password the description asks for none; a port given makes the session answer on it alone.
TEST_F(SessionSetupFake, TheHostedDescriptionCarriesThePasswordAndPortFlags)
{
    const struct
    {
        const char16_t* password;
        // -1 means no port. 0 already counts as a port given, so it sets DPNSESSION_NODPNSVR just
        // as 6100 does.
        int32_t port;
        uint32_t flags;
    } cases[] = {
        {u"", -1, platform::net::DPNSESSION_MIGRATE_HOST},
        {u"", 0, platform::net::DPNSESSION_MIGRATE_HOST | platform::net::DPNSESSION_NODPNSVR},
        {u"pw", 6100,
         platform::net::DPNSESSION_MIGRATE_HOST | platform::net::DPNSESSION_NODPNSVR |
             platform::net::DPNSESSION_REQUIREPASSWORD},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.port);
        ASSERT_EQ(CDPNetBase::Init(), 1);
        ASSERT_EQ(CDPNetBase::Host(CWStr(u"game"), CWStr(u"me"), CWStr(c.password), c.port), 1);
        EXPECT_EQ(fake->Desc().flags, c.flags);
        EXPECT_EQ(fake->Desc().password, CWStr(c.password).ToStr().c_str());
        EXPECT_EQ(fake->Desc().maxPlayers, 8u);
        EXPECT_EQ(fake->Desc().sessionName, u"game");
        EXPECT_EQ(fake->Desc().application, CDPNetBase::GetApplicationGuid());
        EXPECT_NE(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING, 0u);
        // The first byte holds the flags that a joining player reads from the host's answer; the
        // second shows that further bytes reach the description unchanged.
        const uint8_t data[] = {CDPNetBase::SessionDataAcceptsJoiners, 7};
        EXPECT_EQ(CDPNetBase::SetSessionData(data, sizeof(data)), 1);
        EXPECT_EQ(fake->Desc().reservedData, std::vector<uint8_t>(data, data + sizeof(data)));
    }
}

// The host address gets the default port when none was given; the device's own port is only set for a port given
// while the setting asks for it.
TEST_F(SessionSetupFake, AHostAddressWithoutAPortUsesTheDefaultPort)
{
    const struct
    {
        uint32_t port;
        int32_t setting; // -1: not set
        uint32_t hostPort;
        // Empty means that the device port stays as it was. Port 7100 reaches the device when the
        // setting is missing, since a missing setting counts as 1, but not when it is 0.
        std::optional<uint32_t> devicePort;
    } cases[] = {
        {CDPNetBase::NoPort, -1, CDPNetBase::DefaultPort, std::nullopt},
        {CDPNetBase::NoPort, 1, CDPNetBase::DefaultPort, std::nullopt},
        {7100, -1, 7100, 7100},
        {7100, 0, 7100, std::nullopt},
    };
    CSettingsKey key(CSettingsKey::Root(), "Network\\KavrenNet");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.port);
        SCOPED_TRACE(c.setting);
        // Clears what the case before wrote: the second case stores 1, and the third expects the
        // setting to be missing.
        key.RemoveUserValue("AddKNClientDeviceAddress");
        if (c.setting >= 0)
            key.SetDword("AddKNClientDeviceAddress", static_cast<uint32_t>(c.setting));
        ASSERT_EQ(CDPNetBase::Init(), 1);
        CDPNetBase::SelectServiceProvider(0);
        // Read after the provider is selected and before the host address is set, so that a
        // difference can only come from SetHostAddress.
        const std::optional<uint32_t> before = CDPNetBase::GetDeviceAddress().port;
        ASSERT_EQ(CDPNetBase::SetHostAddress(CWStr(u"127.0.0.1"), c.port, CWStr(u"me"), CWStr(u""), false), 1);
        ASSERT_TRUE(CDPNetBase::GetHostAddress().has_value());
        EXPECT_EQ(CDPNetBase::GetHostAddress()->port, c.hostPort);
        EXPECT_EQ(CDPNetBase::GetDeviceAddress().port, c.devicePort ? c.devicePort : before);
        EXPECT_EQ(CDPNetBase::GetAddKNClientDeviceAddress(), c.setting == 0 ? 0u : 1u);
        const uint32_t flags = CDPNetBase::GetSessionFlags();
        // With false as the last argument, the first host is joined only if its answer carries
        // session data.
        EXPECT_NE(flags & CNetSession::SESSION_CONNECT_FIRST_HOST, 0u);
        EXPECT_EQ(flags & CNetSession::SESSION_ACCEPT_ANY_HOST, 0u);
        CDPNetBase::ReleaseHostAddress();
        EXPECT_FALSE(CDPNetBase::GetHostAddress().has_value());
    }
}

// Answers of the search fill the host list that the receive step reports: two answers of one session are one entry.
TEST_F(SessionSetupFake, TheSearchReportsEachSessionOnce)
{
    ASSERT_EQ(CDPNetBase::StartEnumHosts(), 1);
    EXPECT_NE(CDPNetBase::m_hEnumOp.load(), 0u);
    SessionEvent first = Answer(1, u"alpha");
    SessionEvent second = Answer(2, u"beta");
    SessionEvent again = Answer(1, u"alpha");
    SessionEvent stranger = Answer(3, u"other game");
    // One changed byte makes this the answer of another application, which must not be listed even
    // though its instance is new.
    stranger.desc.application[0] ^= 0xFF;
    for (SessionEvent* event : {&first, &second, &again, &stranger})
        fake->Inject(*event);
    CDPNetBase::ReceivePackets();
    EXPECT_EQ(s_hosts, (std::vector<std::string>{"-", "alpha", "beta"}));
    s_hosts.clear();
    // Nothing has changed since the last step, so not even the null entry is reported again.
    CDPNetBase::ReceivePackets();
    EXPECT_TRUE(s_hosts.empty());
    // Stopping also empties the host list and resets the operation handle to 0.
    EXPECT_EQ(CDPNetBase::StopEnumHosts(), 1);
    EXPECT_TRUE(CDPNetBase::GetHostList().GetEntries().empty());
    EXPECT_EQ(CDPNetBase::m_hEnumOp.load(), 0u);
}

// Joining by name connects to the first host that answers with session data (or to any with the choice given).
TEST_F(SessionSetupFake, TheFirstHostWithSessionDataIsJoined)
{
    for (const bool acceptAny : {false, true})
    {
        SCOPED_TRACE(acceptAny);
        ASSERT_EQ(CDPNetBase::Init(), 1);
        ASSERT_EQ(CDPNetBase::SetHostAddress(CWStr(u"127.0.0.1"), 7000, CWStr(u"me"), CWStr(u"pw"), acceptAny), 1);
        ASSERT_EQ(CDPNetBase::StartEnumHosts(), 1);
        // This host sends no session data. It is passed over when acceptAny is false and starts
        // the connect when it is true, which ends that pass.
        SessionEvent bare = Answer(1, u"bare");
        fake->Inject(bare);
        EXPECT_EQ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_CONNECTING) != 0, acceptAny);
        if (acceptAny)
            continue;
        SessionEvent withData = Answer(2, u"with data", {CDPNetBase::SessionDataAcceptsJoiners});
        fake->Inject(withData);
        const uint32_t flags = CDPNetBase::GetSessionFlags();
        EXPECT_NE(flags & CNetSession::SESSION_CONNECTING, 0u);
        EXPECT_NE(flags & CNetSession::SESSION_JOINING_RUNNING_GAME, 0u) << "the host's game takes joiners";
        // The flag is used up by the first match, so that further answers don't start a second
        // connect.
        EXPECT_EQ(flags & CNetSession::SESSION_CONNECT_FIRST_HOST, 0u);
        EXPECT_TRUE(CDPNetBase::GetHostList().GetEntries().empty());
        // The chosen host's data is kept apart, because the list it came from is already empty.
        EXPECT_EQ(CDPNetBase::m_connectData, std::vector<uint8_t>{CDPNetBase::SessionDataAcceptsJoiners});
    }
}

// The receive step reports one connect result per step, in the order of their bits, and a wrong password as the
// session layer's code.
TEST_F(SessionSetupFake, ConnectResultsAreReportedInTheirOrder)
{
    using S = CNetSession;
    const struct
    {
        const char* name;
        uint32_t bits;
        std::vector<int32_t> reports;
        // Flags that remain after the steps. Reporting a failure also clears the connecting,
        // connected and first-host flags: a full session reports -2 and no 0 after it. A lost host
        // is dropped without a report once the game is running.
        uint32_t left;
    } cases[] = {
        {"all failures",
         S::SESSION_CONNECT_FAILED | S::SESSION_WRONG_PASSWORD | S::SESSION_FULL | S::SESSION_GAME_FILE_MISSING |
             S::SESSION_JOIN_REFUSED | S::SESSION_JOIN_CANCELLED | S::SESSION_JOIN_HOST_LOST,
         {-1, static_cast<int32_t>(platform::net::DPNERR_INVALIDPASSWORD), -2, -3, -4, -5, -6},
         0},
        {"connected", S::SESSION_CONNECTING | S::SESSION_CONNECTED, {0}, S::SESSION_CONNECTED},
        {"full while connecting", S::SESSION_CONNECTING | S::SESSION_CONNECTED | S::SESSION_FULL, {-2}, 0},
        {"host lost in a running game",
         S::SESSION_JOIN_HOST_LOST | S::SESSION_GAME_RUNNING,
         {},
         S::SESSION_GAME_RUNNING},
        {"first host failed", S::SESSION_CONNECT_FAILED | S::SESSION_CONNECT_FIRST_HOST, {-1}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(CDPNetBase::Init(), 1);
        s_results.clear();
        CDPNetBase::SetSessionFlags(c.bits);
        // Seven failures need seven steps, as each step reports one; the eighth shows that nothing
        // is reported twice.
        for (int step = 0; step < 8; ++step)
            CDPNetBase::ReceivePackets();
        EXPECT_EQ(s_results, c.reports);
        EXPECT_EQ(CDPNetBase::GetSessionFlags() & ~CNetSession::SESSION_INITIALISED, c.left);
    }

    // The same wrong password again, this time arriving as an event of the peer instead of a flag
    // set by hand.
    ASSERT_EQ(CDPNetBase::Init(), 1);
    s_results.clear();
    ASSERT_EQ(CDPNetBase::SetHostAddress(CWStr(u"127.0.0.1"), 7000, CWStr(u"me"), CWStr(u"wrong"), true), 1);
    ASSERT_EQ(CDPNetBase::StartEnumHosts(), 1);
    SessionEvent answer = Answer(1, u"locked");
    fake->Inject(answer);
    SessionEvent refused;
    refused.id = platform::net::MessageId::ConnectComplete;
    refused.result = platform::net::DPNERR_INVALIDPASSWORD;
    // The handle exists only after the answer above has started the connect, and it ties this
    // completion to that attempt.
    refused.handle = CDPNetBase::m_hConnectOp;
    fake->Inject(refused);
    CDPNetBase::ReceivePackets();
    // Exactly one entry: a refused password does not also count as the general failure -1.
    EXPECT_EQ(s_results, std::vector<int32_t>{static_cast<int32_t>(platform::net::DPNERR_INVALIDPASSWORD)});
}

} // namespace
