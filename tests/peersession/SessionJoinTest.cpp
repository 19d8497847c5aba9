#include "SessionPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace peersessiontest
{
namespace
{

bool SameList(std::vector<PeerInfo> a, std::vector<PeerInfo> b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].name != b[i].name ||
            (a[i].playerFlags & DPNPLAYER_HOST) != (b[i].playerFlags & DPNPLAYER_HOST))
            return false;
    return true;
}

TEST(PeerSessionJoin, HostAndThreeJoinersSeeTheSamePlayersEachItsOwnFirst)
{
    SessionPeer host;
    const uint16_t port = host.HostSession(u"Host");
    ASSERT_NE(port, 0);
    std::vector<std::unique_ptr<SessionPeer>> joiners;
    const std::u16string names[] = {u"Ann", u"Bob", u"Cid"};
    for (const std::u16string& name : names)
    {
        joiners.push_back(std::make_unique<SessionPeer>());
        ASSERT_EQ(joiners.back()->Join(port, name), DPN_OK);
    }
    std::vector<SessionPeer*> all{&host};
    for (auto& joiner : joiners)
        all.push_back(joiner.get());
    ASSERT_TRUE(AllSee(all, 4));

    const std::vector<PeerInfo> list = host.Players();
    ASSERT_EQ(list.size(), 4u);
    for (const PeerInfo& info : list)
        EXPECT_NE(info.id, 0u);
    // Joiners get ids after the host's, in the order they came.
    EXPECT_EQ(host.session->GetHostPlayer(), host.session->GetLocalPlayer());
    PlayerId previous = host.session->GetLocalPlayer();
    for (auto& joiner : joiners)
    {
        const PlayerId id = joiner->session->GetLocalPlayer();
        EXPECT_GT(id, previous);
        previous = id;
        EXPECT_EQ(joiner->session->GetHostPlayer(), host.session->GetLocalPlayer());
        EXPECT_TRUE(SameList(joiner->Players(), list));
    }
    for (SessionPeer* peer : all)
    {
        const std::vector<Seen> creates = peer->Events(MessageId::CreatePlayer);
        ASSERT_FALSE(creates.empty());
        EXPECT_EQ(creates.front().player, peer->session->GetLocalPlayer());
        PeerInfo self;
        ASSERT_EQ(peer->session->GetPeerInfo(peer->session->GetLocalPlayer(), self), DPN_OK);
        EXPECT_NE(self.playerFlags & DPNPLAYER_LOCAL, 0u);
    }
    ApplicationDesc desc;
    ASSERT_EQ(joiners[0]->session->GetApplicationDesc(desc), DPN_OK);
    EXPECT_EQ(desc.sessionName, u"Test session");
    EXPECT_EQ(desc.currentPlayers, 4u);
    EXPECT_EQ(desc.reservedData, (std::vector<uint8_t>{1, 2, 3}));
}

// Refusals: what the joiner is told, with the host's reply bytes where the host's handler gave them.
struct Refusal
{
    const char* name;
    std::string hostPassword;
    std::string joinerPassword;
    bool otherApplication;
    bool handlerRefuses;
    uint32_t expected;
};

class PeerSessionRefusal : public testing::TestWithParam<Refusal>
{
};

TEST_P(PeerSessionRefusal, JoinerIsToldWhyAndThePasswordNeverTravels)
{
    const Refusal& refusal = GetParam();
    const std::vector<uint8_t> reply = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B,
                                        0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27};
    std::mutex datagramsMutex;
    std::vector<std::vector<uint8_t>> datagrams;
    PeerSessionOptions options;
    options.datagramTap = [&](const uint8_t* data, size_t size)
    {
        const std::lock_guard lock(datagramsMutex);
        datagrams.emplace_back(data, data + size);
    };
    SessionPeer host(options,
                     [&](SessionEvent& event) -> uint32_t
                     {
                         if (event.id != MessageId::IndicateConnect)
                             return 0;
                         event.reply = reply;
                         event.replyContext = 99;
                         return refusal.handlerRefuses ? 1 : 0;
                     });
    const uint16_t port = host.HostSession(u"Host", TestDesc(refusal.hostPassword));
    SessionPeer joiner;
    SessionGuid application = TestApplication();
    if (refusal.otherApplication)
        application[15] ^= 0xFF;
    EXPECT_EQ(joiner.Join(port, u"Joiner", refusal.joinerPassword, application), refusal.expected);
    const std::vector<Seen> complete = joiner.Events(MessageId::ConnectComplete);
    ASSERT_EQ(complete.size(), 1u);
    if (refusal.handlerRefuses || refusal.expected == DPN_OK)
    {
        EXPECT_EQ(complete[0].data, reply);
    }
    if (refusal.expected == DPN_OK)
    {
        ASSERT_TRUE(AllSee({&host, &joiner}, 2));
        ASSERT_TRUE(host.WaitForCount(MessageId::ReturnBuffer, 1));
        EXPECT_EQ(host.Events(MessageId::ReturnBuffer)[0].context, 99u);
    }
    else
    {
        EXPECT_TRUE(joiner.Events(MessageId::CreatePlayer).empty());
        EXPECT_EQ(host.Players().size(), 1u);
    }
    for (const std::string& password : {refusal.hostPassword, refusal.joinerPassword})
    {
        if (password.empty())
            continue;
        const std::lock_guard lock(datagramsMutex);
        ASSERT_FALSE(datagrams.empty());
        for (const std::vector<uint8_t>& datagram : datagrams)
            EXPECT_EQ(std::search(datagram.begin(), datagram.end(), password.begin(), password.end()), datagram.end());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeerSessionRefusal,
    testing::Values(Refusal{"RightPassword", "Swordfish-8812", "Swordfish-8812", false, false, DPN_OK},
                    Refusal{"WrongPassword", "Swordfish-8812", "Swordfish-8813", false, false, DPNERR_INVALIDPASSWORD},
                    Refusal{"NoPassword", "Swordfish-8812", "", false, false, DPNERR_INVALIDPASSWORD},
                    Refusal{"OtherApplication", "", "", true, false, DPNERR_INVALIDAPPLICATION},
                    Refusal{"HandlerRefuses", "", "", false, true, DPNERR_HOSTREJECTEDCONNECTION}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(PeerSessionJoin, TheNinthPlayerFindsTheSessionFull)
{
    SessionPeer host;
    const uint16_t port = host.HostSession(u"Host");
    std::vector<std::unique_ptr<SessionPeer>> joiners;
    for (int i = 0; i < 7; ++i)
    {
        joiners.push_back(std::make_unique<SessionPeer>());
        ASSERT_EQ(joiners.back()->Join(port, u"P" + std::u16string(1, static_cast<char16_t>(u'1' + i))), DPN_OK);
    }
    SessionPeer ninth;
    EXPECT_EQ(ninth.Join(port, u"Nine"), DPNERR_SESSIONFULL);
    std::vector<SessionPeer*> all{&host};
    for (auto& joiner : joiners)
        all.push_back(joiner.get());
    ASSERT_TRUE(AllSee(all, 8));
    EXPECT_EQ(host.Players().size(), 8u);
}

TEST(PeerSessionJoin, TerminateDataReachesTheDestroyedPlayerAndTheOthersSeeItLeave)
{
    SessionPeer host;
    const uint16_t port = host.HostSession(u"Host");
    SessionPeer victim;
    SessionPeer other;
    ASSERT_EQ(victim.Join(port, u"Victim"), DPN_OK);
    ASSERT_EQ(other.Join(port, u"Other"), DPN_OK);
    ASSERT_TRUE(AllSee({&host, &victim, &other}, 3));
    const PlayerId victimId = victim.session->GetLocalPlayer();
    const uint32_t terminate = 0x00100000;
    const uint8_t bytes[4] = {0x00, 0x00, 0x10, 0x00};
    EXPECT_EQ(other.session->DestroyPeer(victimId, bytes, 4), DPNERR_NOTHOST);
    ASSERT_EQ(host.session->DestroyPeer(victimId, bytes, 4), DPN_OK);
    ASSERT_TRUE(victim.WaitForCount(MessageId::TerminateSession, 1));
    const Seen seen = victim.Events(MessageId::TerminateSession)[0];
    ASSERT_EQ(seen.data.size(), 4u);
    uint32_t received = 0;
    std::memcpy(&received, seen.data.data(), 4);
    EXPECT_EQ(received, terminate);
    for (SessionPeer* peer : {&host, &other})
    {
        ASSERT_TRUE(peer->WaitForCount(MessageId::DestroyPlayer, 1));
        EXPECT_EQ(peer->Events(MessageId::DestroyPlayer)[0].player, victimId);
    }
    EXPECT_EQ(other.Players().size(), 2u);
}

TEST(PeerSessionJoin, AJoinWithoutAnswerOrCancelledCompletesWithItsError)
{
    PeerSessionOptions quick;
    quick.linkTimeoutMs = 300;
    // A port nobody answers on: a session that was closed again.
    uint16_t silent = 0;
    {
        SessionPeer gone;
        silent = gone.HostSession(u"Gone");
    }
    SessionPeer lonely(quick);
    EXPECT_EQ(lonely.Join(silent, u"Lonely"), DPNERR_NOCONNECTION);
    EXPECT_TRUE(lonely.Events(MessageId::CreatePlayer).empty());

    SessionPeer impatient(quick);
    uint32_t handle = 0;
    ASSERT_EQ(impatient.session->Connect(TestApplication(), "127.0.0.1", silent, u"Impatient", "", 0, &handle),
              DPNSUCCESS_PENDING);
    EXPECT_EQ(impatient.session->Connect(TestApplication(), "127.0.0.1", silent, u"Twice", "", 0, nullptr),
              DPNERR_ALREADYINITIALIZED);
    impatient.session->CancelAsyncOperation(handle);
    ASSERT_TRUE(impatient.WaitForCount(MessageId::ConnectComplete, 1));
    EXPECT_EQ(impatient.Events(MessageId::ConnectComplete)[0].result, DPNERR_USERCANCEL);
    // And the session can join again.
    SessionPeer host;
    const uint16_t port = host.HostSession(u"Host");
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return impatient.session->Connect(TestApplication(), "127.0.0.1", port, u"Again", "", 0, nullptr) ==
                   DPNSUCCESS_PENDING;
        }));
    ASSERT_TRUE(impatient.WaitForCount(MessageId::ConnectComplete, 2));
    EXPECT_EQ(impatient.Events(MessageId::ConnectComplete)[1].result, DPN_OK);
}

} // namespace
} // namespace peersessiontest
