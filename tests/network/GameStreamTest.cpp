// The game stream of a network game: the 21-slot send ring toward the host, the local mode, and turns that reach
// every peer at the same tick in the same order.
#include "core/Network2/CGameStream.h"

#include <gtest/gtest.h>

#include <string>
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
        host.AddPeer(peer == 0 ? &first : &second, [&, peer](const uint8_t* data, int32_t size, int32_t sender) {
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
