// The game stream of a network game: the 21-slot send ring toward the host, the local mode, turns that reach every
// peer at the same tick in the same order, and the link that carries them to a peer in another process.
#include "core/Network2/CGameStream.h"
#include "core/Network2/CTurnLink.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

std::vector<uint8_t> Packet(uint8_t value, size_t size = 3)
{
    return std::vector<uint8_t>(size, value);
}

TEST(GameStream, RingHoldsTwentyWaitingPacketsAndRefusesMore)
{
    CGameStreamClient client(3);
    for (uint8_t i = 0; i < CGameStreamClient::MaxWaiting; ++i)
        EXPECT_EQ(client.Send(Packet(i).data(), 3), 1);
    EXPECT_EQ(client.GetFlags(), 0u);
    EXPECT_EQ(client.Send(Packet(99).data(), 3), 0);
    EXPECT_EQ(client.GetFlags(), CGameStreamClient::FlagRingFull);
    const auto waiting = client.TakeWaiting();
    ASSERT_EQ(waiting.size(), 20u);
    for (uint8_t i = 0; i < 20; ++i)
        EXPECT_EQ(waiting[i], Packet(i));
    EXPECT_EQ(client.GetFlags(), 0u);
    // The ring wraps: more packets after the host took the first ones.
    for (uint8_t i = 1; i <= 15; ++i)
        EXPECT_EQ(client.Send(Packet(i, i).data(), i), 1);
    const auto again = client.TakeWaiting();
    ASSERT_EQ(again.size(), 15u);
    EXPECT_EQ(again[14], Packet(15, 15));
}

TEST(GameStream, LocalModeQueuesNothingAndAnswersOne)
{
    CGameStreamClient client(0);
    client.SetLocalMode(true);
    for (int32_t i = 0; i < 30; ++i)
        EXPECT_EQ(client.Send(Packet(1).data(), 3), 1);
    EXPECT_EQ(client.GetWaiting(), 0);
}

TEST(GameStream, EveryPeerGetsEveryTurnAtTheSameTickInTheHostsOrder)
{
    CGameStreamClient first(1);
    CGameStreamClient second(4);
    std::vector<std::string> seen[2];
    uint32_t tick = 0;
    CTurnHost host;
    for (int32_t peer = 0; peer < 2; ++peer)
    {
        host.AddPeer(peer == 0 ? &first : &second,
                     [&, peer](const uint8_t* data, int32_t size, int32_t sender)
                     {
                         seen[peer].push_back(std::to_string(tick) + ":" + std::to_string(sender) + ":" +
                                              std::to_string(data[0]) + "/" + std::to_string(size));
                     });
    }
    for (tick = 0; tick < 21; ++tick)
    {
        if (tick == 1)
        {
            second.Send(Packet(7).data(), 3);
            first.Send(Packet(8, 40).data(), 40);
        }
        if (tick == 6)
            first.Send(Packet(9).data(), 3);
        host.Step(tick);
    }
    // Packets given in ticks 1 to 5 form the turn of tick 5 and arrive at tick 10, peer by peer.
    const std::vector<std::string> expected = {"10:1:8/40", "10:4:7/3", "15:1:9/3"};
    EXPECT_EQ(seen[0], expected);
    EXPECT_EQ(seen[1], expected);
    EXPECT_EQ(host.GetTurnsDelivered(), 4);
}

} // namespace

namespace
{

// Two processes' halves over a socketpair: the host and its own peer here, the linked peer on a thread of its own
// stepping the same ticks.
TEST(GameStream, LinkedPeerGetsTheSameTurnsAsTheHostsOwn)
{
    int sockets[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    constexpr uint32_t ticks = 21;
    std::vector<std::string> remoteSeen;
    std::thread remote(
        [&]
        {
            CTurnLink link(sockets[1]);
            CGameStreamClient client(4);
            CTurnLinkPeer peer(link, client,
                               [&](const uint8_t* data, int32_t size, int32_t sender) {
                                   remoteSeen.push_back(std::to_string(sender) + ":" + std::to_string(data[0]) + "/" +
                                                        std::to_string(size));
                               });
            for (uint32_t tick = 0; tick < ticks; ++tick)
            {
                if (tick == 2)
                    client.Send(Packet(7).data(), 3);
                ASSERT_TRUE(peer.Step(tick));
            }
        });
    std::vector<std::string> hostSeen;
    {
        CTurnLink link(sockets[0]);
        CGameStreamClient own(1);
        CTurnHost host;
        host.AddPeer(&own,
                     [&](const uint8_t* data, int32_t size, int32_t sender) {
                         hostSeen.push_back(std::to_string(sender) + ":" + std::to_string(data[0]) + "/" +
                                            std::to_string(size));
                     });
        host.AddLinkedPeer(&link, 4);
        for (uint32_t tick = 0; tick < ticks; ++tick)
        {
            if (tick == 3)
                own.Send(Packet(8, 40).data(), 40);
            host.Step(tick);
        }
        EXPECT_TRUE(link.IsGood());
    }
    remote.join();
    ::close(sockets[0]);
    ::close(sockets[1]);
    const std::vector<std::string> expected = {"1:8/40", "4:7/3"};
    EXPECT_EQ(hostSeen, expected);
    EXPECT_EQ(remoteSeen, expected);
}

// A message beyond the bounds ends the link instead of allocating what it claims.
TEST(GameStream, LinkRefusesAnOversizedMessage)
{
    int sockets[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const uint8_t forged[] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    ASSERT_EQ(::write(sockets[0], forged, sizeof forged), static_cast<ssize_t>(sizeof forged));
    CTurnLink link(sockets[1]);
    std::vector<std::vector<uint8_t>> packets;
    EXPECT_FALSE(link.ReadPackets(packets));
    EXPECT_FALSE(link.IsGood());
    EXPECT_TRUE(packets.empty());
    ::close(sockets[0]);
    ::close(sockets[1]);
}

} // namespace
