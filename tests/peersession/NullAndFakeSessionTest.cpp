#include "platform/net/PeerSession.h"
#include "tests/support/FakePeerSession.h"

#include <gtest/gtest.h>

namespace peersessiontest
{
namespace
{

using namespace platform::net;

TEST(PeerSessionBackends, TheNullSessionReachesNobody)
{
    const std::unique_ptr<PeerSession> session = CreateNullPeerSession();
    uint32_t handle = 1;
    EXPECT_TRUE(Failed(session->Host(ApplicationDesc{}, u"Me", 0)));
    EXPECT_TRUE(Failed(session->Connect({}, "127.0.0.1", 1, u"Me", "", 0, &handle)));
    EXPECT_EQ(handle, 0u);
    EXPECT_TRUE(Failed(session->SendTo(AllPlayers, "x", 1, 0, 0, 0, &handle)));
    std::vector<PeerInfo> players{PeerInfo{}};
    session->GetPlayers(players);
    EXPECT_TRUE(players.empty());
    EXPECT_EQ(session->GetLocalPlayer(), 0u);
}

TEST(PeerSessionBackends, TheFakeRecordsSendsAndRaisesInjectedEvents)
{
    testsupport::FakePeerSession fake;
    fake.SetPlayers(5, 5, {PeerInfo{5, u"Host", DPNPLAYER_LOCAL | DPNPLAYER_HOST}, PeerInfo{9, u"Guest", 0}});
    std::vector<MessageId> seen;
    fake.SetHandler(
        [&](SessionEvent& event)
        {
            seen.push_back(event.id);
            return DPNSUCCESS_PENDING;
        });
    uint32_t handle = 0;
    EXPECT_EQ(fake.SendTo(9, "ab", 2, 100, 4, DPNSEND_GUARANTEED, &handle), DPNSUCCESS_PENDING);
    EXPECT_EQ(fake.SendTo(3, "ab", 2, 0, 0, 0, nullptr), DPNERR_INVALIDPLAYER);
    ASSERT_EQ(fake.Sends().size(), 1u);
    EXPECT_EQ(fake.Sends()[0].data, (std::vector<uint8_t>{'a', 'b'}));
    EXPECT_EQ(fake.Sends()[0].handle, handle);
    SessionEvent event;
    event.id = MessageId::Receive;
    event.player = 9;
    EXPECT_EQ(fake.Inject(event), DPNSUCCESS_PENDING);
    EXPECT_EQ(seen, std::vector<MessageId>{MessageId::Receive});
}

TEST(PeerSessionBackends, ResultAndMessageNames)
{
    EXPECT_STREQ(ResultName(DPNERR_INVALIDPASSWORD), "DPNERR_INVALIDPASSWORD");
    EXPECT_STREQ(ResultName(DPNSUCCESS_PENDING), "DPNSUCCESS_PENDING");
    EXPECT_STREQ(ResultName(0x12345678), "Unknown");
    EXPECT_EQ(DPNERR_INVALIDPASSWORD, 0x80158410u);
    EXPECT_EQ(DPNSUCCESS_PENDING, 0x0015800Eu);
    EXPECT_EQ(DV_PENDING, 0x00150010u);
    EXPECT_STREQ(MessageName(MessageId::HostMigrate), "DPN_MSGID_HOST_MIGRATE");
}

} // namespace
} // namespace peersessiontest
