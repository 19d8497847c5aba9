#include "SessionPeer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace peersessiontest
{
namespace
{

uint32_t Send(SessionPeer& from, PlayerId to, const std::vector<uint8_t>& data, uint32_t flags, uint32_t timeoutMs = 0,
              uint64_t context = 0)
{
    uint32_t handle = 0;
    EXPECT_EQ(from.session->SendTo(to, data.data(), data.size(), timeoutMs, context, flags, &handle),
              DPNSUCCESS_PENDING);
    return handle;
}

std::vector<Seen> ReceivedFrom(SessionPeer& peer, PlayerId from)
{
    std::vector<Seen> result;
    for (const Seen& event : peer.Events(MessageId::Receive))
        if (event.player == from)
            result.push_back(event);
    return result;
}

TEST(PeerSessionMessages, TenThousandReliableMessagesArriveInOrderUnderTenPercentLoss)
{
    PeerSessionOptions lossy;
    lossy.receiveDropPerMille = 100;
    lossy.dropSeed = 12345;
    SessionPeer host(lossy);
    const uint16_t port = host.HostSession(u"Host");
    lossy.dropSeed = 678;
    SessionPeer joiner(lossy);
    ASSERT_EQ(joiner.Join(port, u"Joiner"), DPN_OK);
    ASSERT_TRUE(AllSee({&host, &joiner}, 2));
    const PlayerId joinerId = joiner.session->GetLocalPlayer();
    constexpr uint32_t Count = 10000;
    for (uint32_t i = 0; i < Count; ++i)
    {
        std::vector<uint8_t> message(4);
        std::memcpy(message.data(), &i, 4);
        Send(joiner, host.session->GetLocalPlayer(), message, DPNSEND_GUARANTEED | DPNSEND_NOCOMPLETE);
    }
    ASSERT_TRUE(host.WaitFor(
        [&](const std::vector<Seen>& seen)
        {
            size_t received = 0;
            for (const Seen& event : seen)
                received += event.id == MessageId::Receive && event.player == joinerId ? 1 : 0;
            return received >= Count;
        }));
    const std::vector<Seen> received = ReceivedFrom(host, joinerId);
    ASSERT_EQ(received.size(), Count);
    for (uint32_t i = 0; i < Count; ++i)
    {
        uint32_t number = 0;
        ASSERT_EQ(received[i].data.size(), 4u);
        std::memcpy(&number, received[i].data.data(), 4);
        ASSERT_EQ(number, i);
    }
    ConnectionInfo info;
    ASSERT_EQ(host.session->GetConnectionInfo(joinerId, info), DPN_OK);
    EXPECT_EQ(info.messagesReceived, Count);
}

// Sends that complete: reliable after acknowledgement, unreliable after transmission; none without completion.
struct Completion
{
    const char* name;
    uint32_t flags;
};

class PeerSessionCompletion : public testing::TestWithParam<Completion>
{
};

TEST_P(PeerSessionCompletion, OnlySendsThatAskCompleteWithTheirContext)
{
    SessionPeer host;
    const uint16_t port = host.HostSession(u"Host");
    SessionPeer joiner;
    ASSERT_EQ(joiner.Join(port, u"Joiner"), DPN_OK);
    ASSERT_TRUE(AllSee({&host, &joiner}, 2));
    const PlayerId to = host.session->GetLocalPlayer();
    const uint32_t flags = GetParam().flags;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Send(joiner, to, {1, 2, 3}, flags | DPNSEND_NOCOMPLETE), 0u);
    const uint32_t handle = Send(joiner, to, {9}, flags, 0, 0xABCDEF);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(joiner.WaitForCount(MessageId::SendComplete, 1));
    const std::vector<Seen> completes = joiner.Events(MessageId::SendComplete);
    ASSERT_EQ(completes.size(), 1u);
    EXPECT_EQ(completes[0].handle, handle);
    EXPECT_EQ(completes[0].result, DPN_OK);
    EXPECT_EQ(completes[0].context, 0xABCDEFu);
    if ((flags & DPNSEND_GUARANTEED) != 0)
    {
        EXPECT_TRUE(host.WaitForCount(MessageId::Receive, 21));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PeerSessionCompletion,
                         testing::Values(Completion{"ReliableOrdered", DPNSEND_GUARANTEED},
                                         Completion{"Reliable", DPNSEND_GUARANTEED | DPNSEND_NONSEQUENTIAL},
                                         Completion{"Unsequenced", DPNSEND_NONSEQUENTIAL},
                                         Completion{"UnreliableOrdered", 0}, Completion{"Voice", DPNSEND_VOICE}),
                         [](const testing::TestParamInfo<Completion>& info) { return std::string(info.param.name); });

TEST(PeerSessionMessages, ASendToAVanishedPeerTimesOut)
{
    SessionPeer host;
    const uint16_t port = host.HostSession(u"Host");
    SessionPeer joiner;
    ASSERT_EQ(joiner.Join(port, u"Joiner"), DPN_OK);
    ASSERT_TRUE(AllSee({&host, &joiner}, 2));
    const PlayerId gone = joiner.session->GetLocalPlayer();
    joiner.session->Abandon();
    ASSERT_TRUE(WaitUntil([&] { return joiner.session->GetLocalPlayer() == 0; }));
    const uint32_t handle = Send(host, gone, std::vector<uint8_t>(64, 7), DPNSEND_GUARANTEED, 200, 5);
    ASSERT_TRUE(host.WaitForCount(MessageId::SendComplete, 1));
    const Seen complete = host.Events(MessageId::SendComplete)[0];
    EXPECT_EQ(complete.handle, handle);
    EXPECT_EQ(complete.result, DPNERR_TIMEDOUT);
    EXPECT_EQ(complete.context, 5u);
    // Sends to nobody fail at once.
    uint32_t none = 0;
    EXPECT_EQ(host.session->SendTo(0x7FFFFFFF - gone, "x", 1, 0, 0, 0, &none), DPNERR_INVALIDPLAYER);
}

// A send to oneself, and to everyone, reaches the sender as a RECEIVE and completes.
class PeerSessionSelfSend : public testing::TestWithParam<bool>
{
};

TEST_P(PeerSessionSelfSend, ReachesTheSender)
{
    const bool toAll = GetParam();
    SessionPeer host;
    const uint16_t port = host.HostSession(u"Host");
    SessionPeer joiner;
    ASSERT_EQ(joiner.Join(port, u"Joiner"), DPN_OK);
    ASSERT_TRUE(AllSee({&host, &joiner}, 2));
    const PlayerId self = joiner.session->GetLocalPlayer();
    const uint32_t handle = Send(joiner, toAll ? AllPlayers : self, {4, 5, 6}, DPNSEND_GUARANTEED);
    ASSERT_TRUE(joiner.WaitForCount(MessageId::SendComplete, 1));
    EXPECT_EQ(joiner.Events(MessageId::SendComplete)[0].handle, handle);
    EXPECT_EQ(joiner.Events(MessageId::SendComplete)[0].result, DPN_OK);
    const std::vector<Seen> own = ReceivedFrom(joiner, self);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].data, (std::vector<uint8_t>{4, 5, 6}));
    if (toAll)
    {
        ASSERT_TRUE(host.WaitForCount(MessageId::Receive, 1));
        EXPECT_EQ(host.Events(MessageId::Receive)[0].player, self);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PeerSessionSelfSend, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "ToAll" : "ToSelf"; });

TEST(PeerSessionMessages, AKeptBufferLivesUntilReturned)
{
    std::mutex keptMutex;
    uint32_t keptHandle = 0;
    const uint8_t* keptData = nullptr;
    SessionPeer host({},
                     [&](SessionEvent& event) -> uint32_t
                     {
                         if (event.id != MessageId::Receive)
                             return 0;
                         const std::lock_guard lock(keptMutex);
                         if (keptHandle != 0)
                             return 0;
                         keptHandle = event.handle;
                         keptData = event.data;
                         return DPNSUCCESS_PENDING;
                     });
    const uint16_t port = host.HostSession(u"Host");
    SessionPeer joiner;
    ASSERT_EQ(joiner.Join(port, u"Joiner"), DPN_OK);
    ASSERT_TRUE(AllSee({&host, &joiner}, 2));
    const std::vector<uint8_t> first(300, 0x5A);
    Send(joiner, host.session->GetLocalPlayer(), first, DPNSEND_GUARANTEED | DPNSEND_NOCOMPLETE);
    for (int i = 0; i < 50; ++i)
        Send(joiner, host.session->GetLocalPlayer(), std::vector<uint8_t>(300, 0x11),
             DPNSEND_GUARANTEED | DPNSEND_NOCOMPLETE);
    ASSERT_TRUE(host.WaitForCount(MessageId::Receive, 51));
    const std::lock_guard lock(keptMutex);
    ASSERT_NE(keptData, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(keptData, keptData + first.size()), first);
    EXPECT_EQ(host.session->ReturnBuffer(keptHandle), DPN_OK);
    EXPECT_EQ(host.session->ReturnBuffer(keptHandle), DPNERR_INVALIDHANDLE);
}

} // namespace
} // namespace peersessiontest
