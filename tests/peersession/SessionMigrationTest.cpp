/*
 * Runs several sessions against each other over the loopback address and checks what their
 * handlers recorded: a host's disappearance, control messages that a receiver must refuse, and
 * searches for hosts. A test hosts on one SessionPeer, joins others to the port that call returns,
 * and waits for an event or a trace line before it looks at the recorded lists. That order matters
 * because events arrive on the sessions' own threads. Bad messages start as the output of the wire
 * writers and are then cut, lengthened or changed at one offset, or they are sent whole where they
 * do not belong.
 */
#include "SessionPeer.h"
#include "platform/net/Datagram.h"
#include "platform/net/SessionWire.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace peersessiontest
{
namespace
{

namespace wire = platform::net::wire;

TEST(PeerSessionMigration, EverySurvivorNamesTheSameNewHostWhichAdmitsJoinersAndAnswersSearches)
{
    PeerSessionOptions quick;
    // The SessionPeer constructor replaces a timeout of exactly 3000, so 600 is kept and a lost
    // link is noticed well within the 30 seconds of a wait.
    quick.linkTimeoutMs = 600;
    SessionPeer host(quick);
    const uint16_t port = host.HostSession(u"Host");
    // Held by pointer, because a SessionPeer has a mutex and callbacks that capture its address,
    // so it cannot move when the vector grows.
    std::vector<std::unique_ptr<SessionPeer>> survivors;
    for (const char16_t* name : {u"Ann", u"Bob", u"Cid"})
    {
        survivors.push_back(std::make_unique<SessionPeer>(quick));
        ASSERT_EQ(survivors.back()->Join(port, name), DPN_OK);
    }
    std::vector<SessionPeer*> all{&host};
    for (auto& survivor : survivors)
        all.push_back(survivor.get());
    // The survivors have to know each other before the host goes; otherwise they would not choose
    // from the same list of players.
    ASSERT_TRUE(AllSee(all, 4));
    const PlayerId oldHost = host.session->GetLocalPlayer();
    // Starts at the largest 32-bit value, so the first survivor's id replaces it. The survivor
    // with the lowest id is expected to become the host.
    PlayerId lowest = 0xFFFFFFFF;
    for (auto& survivor : survivors)
        lowest = std::min(lowest, survivor->session->GetLocalPlayer());

    host.session->Abandon();
    for (auto& survivor : survivors)
    {
        // The DestroyPlayer events below are read without a wait of their own, so the old host's
        // removal must already be recorded when HostMigrate is.
        ASSERT_TRUE(survivor->WaitForCount(MessageId::HostMigrate, 1));
        EXPECT_EQ(survivor->Events(MessageId::HostMigrate)[0].player, lowest);
        const std::vector<Seen> destroyed = survivor->Events(MessageId::DestroyPlayer);
        ASSERT_EQ(destroyed.size(), 1u);
        EXPECT_EQ(destroyed[0].player, oldHost);
        EXPECT_EQ(survivor->session->GetHostPlayer(), lowest);
    }
    SessionPeer* newHost = nullptr;
    for (auto& survivor : survivors)
        if (survivor->session->GetLocalPlayer() == lowest)
            newHost = survivor.get();
    ASSERT_NE(newHost, nullptr);

    SessionPeer late(quick);
    ASSERT_EQ(late.Join(newHost->session->GetLocalPort(), u"Late"), DPN_OK);
    std::vector<SessionPeer*> session{&late};
    for (auto& survivor : survivors)
        session.push_back(survivor.get());
    // Four again, by different sums: a survivor has 5 players created and 1 destroyed, the
    // latecomer 4 created and none destroyed.
    ASSERT_TRUE(AllSee(session, 4));
    // Ids continue after the highest ever announced.
    for (auto& survivor : survivors)
        EXPECT_GT(late.session->GetLocalPlayer(), survivor->session->GetLocalPlayer());
    EXPECT_EQ(late.session->GetHostPlayer(), lowest);
    // A newcomer's arrival must not set off a second migration.
    for (auto& survivor : survivors)
        EXPECT_EQ(survivor->Events(MessageId::HostMigrate).size(), 1u);

    // The search goes straight to the new host's port, so an answer shows that it took over this
    // part of hosting as well as admitting players.
    SessionPeer searcher;
    searcher.session->EnumHosts(TestApplication(), "127.0.0.1", newHost->session->GetLocalPort(), 2, 20, 0, nullptr);
    ASSERT_TRUE(searcher.WaitForCount(MessageId::EnumHostsResponse, 1));
}

TEST(PeerSessionMigration, AClientsForgedDepartureOfAnotherMemberIsDropped)
{
    SessionPeer host;
    const uint16_t port = host.HostSession(u"Host");
    SessionPeer forger;
    SessionPeer listener;
    SessionPeer named;
    ASSERT_EQ(forger.Join(port, u"Forger"), DPN_OK);
    ASSERT_EQ(listener.Join(port, u"Listener"), DPN_OK);
    ASSERT_EQ(named.Join(port, u"Named"), DPN_OK);
    ASSERT_TRUE(AllSee({&host, &forger, &listener, &named}, 4));
    // The message is well formed and names a real member, so its sender is the one thing the
    // listener can object to.
    const std::vector<uint8_t> forged =
        wire::Write(wire::MemberLeft{named.session->GetLocalPlayer(), DestroyReasonNormal});
    forger.session->SendControlBytes(listener.session->GetLocalPlayer(), forged.data(), forged.size());
    // The trace line proves that the message has been handled. Without this wait the empty event
    // list below would prove nothing, as the bytes might still be on their way.
    ASSERT_TRUE(listener.WaitForTrace("member departure not from the host"));
    EXPECT_TRUE(listener.Events(MessageId::DestroyPlayer).empty());
    // Players asks the session itself, so this checks its member list as well as the absence of an
    // event.
    EXPECT_EQ(listener.Players().size(), 4u);
}

TEST(PeerSessionSearch, ASearchByAddressListsTheHostWithARoundTrip)
{
    SessionPeer host;
    // A password makes TestDesc set DPNSESSION_REQUIREPASSWORD. The answer must carry that flag
    // but leave the password itself empty.
    ApplicationDesc desc = TestDesc("secret-word");
    const uint16_t port = host.HostSession(u"Host", desc);
    SessionPeer searcher;
    uint32_t handle = 0;
    // The 3 is the caller's context, which has to come back with the answers, as does the handle
    // filled in here.
    ASSERT_EQ(searcher.session->EnumHosts(TestApplication(), "127.0.0.1", port, 2, 20, 3, &handle), DPNSUCCESS_PENDING);
    ASSERT_TRUE(searcher.WaitForCount(MessageId::AsyncOpComplete, 1));
    const std::vector<Seen> answers = searcher.Events(MessageId::EnumHostsResponse);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers[0].handle, handle);
    EXPECT_EQ(answers[0].context, 3u);
    EXPECT_EQ(answers[0].address, "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(answers[0].desc.sessionName, u"Test session");
    // The host counts itself, so a session nobody has joined reports one player.
    EXPECT_EQ(answers[0].desc.currentPlayers, 1u);
    EXPECT_NE(answers[0].desc.flags & DPNSESSION_REQUIREPASSWORD, 0u);
    EXPECT_TRUE(answers[0].desc.password.empty());
    // A loose bound, WaitBound in milliseconds: it catches a nonsensical time, not a slow machine.
    EXPECT_LT(answers[0].roundTripMs, 30000u);
    EXPECT_EQ(searcher.Events(MessageId::AsyncOpComplete)[0].handle, handle);

    // Another application's search gets no answer; a search without an address asks the extra ports.
    SessionGuid other = TestApplication();
    // One changed bit, 0x54 to 0x55 in the first byte, already makes a different application.
    other[0] ^= 1;
    SessionPeer stranger;
    stranger.session->EnumHosts(other, "127.0.0.1", port, 2, 20, 0, nullptr);
    // The search has to be over before an empty list of answers means anything.
    ASSERT_TRUE(stranger.WaitForCount(MessageId::AsyncOpComplete, 1));
    EXPECT_TRUE(stranger.Events(MessageId::EnumHostsResponse).empty());
    PeerSessionOptions extraPorts;
    // The host's port is known only once it is hosting, so it is handed to the searcher here
    // instead of in the call, which passes an empty address and port 0.
    extraPorts.searchPorts = {port};
    SessionPeer local(extraPorts);
    local.session->EnumHosts(TestApplication(), "", 0, 2, 20, 0, nullptr);
    ASSERT_TRUE(local.WaitForCount(MessageId::AsyncOpComplete, 1));
    EXPECT_FALSE(local.Events(MessageId::EnumHostsResponse).empty());
}

// Malformed control messages from a client: the host throws the client out with a trace line.
struct Malformed
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    std::vector<uint8_t> bytes;
};

// Takes the bytes by value, so the caller's message stays intact for further variants. The added
// zero lies beyond what the writer produced and shows whether a reader insists on using up the
// whole message.
std::vector<uint8_t> WithExtraByte(std::vector<uint8_t> bytes)
{
    bytes.push_back(0);
    return bytes;
}

// Leaves the last field one byte short. The message must not be empty, since pop_back on an empty
// vector is undefined.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes)
{
    bytes.pop_back();
    return bytes;
}

class PeerSessionMalformed : public testing::TestWithParam<Malformed>
{
};

TEST_P(PeerSessionMalformed, TheHostDestroysTheClient)
{
    SessionPeer host;
    const uint16_t port = host.HostSession(u"Host");
    SessionPeer client;
    // Stands by to show that the removal is announced to the other members and names the sender.
    SessionPeer bystander;
    ASSERT_EQ(client.Join(port, u"Client"), DPN_OK);
    ASSERT_EQ(bystander.Join(port, u"Bystander"), DPN_OK);
    ASSERT_TRUE(AllSee({&host, &client, &bystander}, 3));
    const std::vector<uint8_t>& bytes = GetParam().bytes;
    // Read before the bytes go out, while the client is certainly still a member.
    const PlayerId clientId = client.session->GetLocalPlayer();
    client.session->SendControlBytes(host.session->GetLocalPlayer(), bytes.data(), bytes.size());
    ASSERT_TRUE(host.WaitForCount(MessageId::DestroyPlayer, 1));
    EXPECT_EQ(host.Events(MessageId::DestroyPlayer)[0].player, clientId);
    // The reason tells a removal by the host from a departure of the client's own accord.
    EXPECT_EQ(host.Events(MessageId::DestroyPlayer)[0].reason, DestroyReasonHostDestroyed);
    EXPECT_TRUE(host.WaitForTrace("Destroyed the client"));
    ASSERT_TRUE(bystander.WaitForCount(MessageId::DestroyPlayer, 1));
    EXPECT_EQ(bystander.Events(MessageId::DestroyPlayer)[0].player, clientId);
    // The client is told it was thrown out.
    ASSERT_TRUE(client.WaitForCount(MessageId::TerminateSession, 1));
}

// Byte 0 is the type and bytes 1 to 4 are the player id, so byte 5 is the low byte of the name's
// count. Only the count changes, from 1 to 65; no units are added to match it.
std::vector<uint8_t> LongName()
{
    std::vector<uint8_t> bytes = wire::Write(wire::MemberAnnounce{5, u"x", 1});
    bytes[5] = 65; // a name of 65 units
    return bytes;
}

// Some cases cannot be read as a message, such as Empty, UnknownType and GoodbyeWithTrailingByte.
// Others, such as JoinResultToTheHost and HelloOnAMemberLink, are kinds of message the host does
// not accept from a client on this link. The lambda turns the case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Cases, PeerSessionMalformed,
                         testing::Values(Malformed{"Empty", {}}, Malformed{"UnknownType", {0x7F, 1, 2, 3}},
                                         Malformed{"CutJoinRequest", Cut(wire::Write(wire::JoinRequest{}))},
                                         Malformed{"JoinResultToTheHost", wire::Write(wire::JoinResult{})},
                                         Malformed{"GoodbyeWithTrailingByte", WithExtraByte(wire::WriteGoodbye())},
                                         Malformed{"ForgedDeparture", wire::Write(wire::MemberLeft{1, 1})},
                                         Malformed{"OverlongName", LongName()},
                                         Malformed{"HelloOnAMemberLink", wire::Write(wire::LinkHello{1, 2})}),
                         [](const testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST(PeerSessionSearch, MalformedSearchDatagramsAreDropped)
{
    SessionPeer host;
    const uint16_t port = host.HostSession(u"Host");
    const std::vector<uint8_t> query = wire::Write(wire::SearchQuery{TestApplication(), 1, 2});
    wire::SearchAnswer answer;
    // A complete description, so that the cut or the bad count is what makes the answer
    // unreadable.
    answer.desc = TestDesc();
    std::vector<uint8_t> badCount = wire::Write(answer);
    // Offset 44 holds the low byte of the count. "Test session" has 12 units, and the change makes
    // the count 255, far more than the datagram carries.
    badCount[4 + 8 + 32] = 0xFF; // the session name's count
    const std::vector<std::vector<uint8_t>> datagrams = {
        Cut(query), WithExtraByte(query), {0x54, 0x48, 0x53}, Cut(wire::Write(answer)), badCount};
    // Sent without a session, straight to the host's port, as a stray datagram would arrive.
    for (const std::vector<uint8_t>& datagram : datagrams)
        ASSERT_TRUE(platform::net::SendDatagram("127.0.0.1", port, datagram.data(), datagram.size()));
    ASSERT_TRUE(host.WaitForTrace("malformed host search"));
    // The host goes on answering.
    SessionPeer searcher;
    searcher.session->EnumHosts(TestApplication(), "127.0.0.1", port, 2, 20, 0, nullptr);
    ASSERT_TRUE(searcher.WaitForCount(MessageId::EnumHostsResponse, 1));
}

} // namespace
// The host replaces the data its answers carry; a member that does not host, or a session not open, cannot.
TEST(PeerSessionSearch, TheHostReplacesTheDataItsAnswersCarry)
{
    SessionPeer host;
    const uint16_t port = host.HostSession(u"Host");
    ApplicationDesc desc;
    // SetApplicationDesc takes a whole description, so the current one is fetched first and just
    // its reserved data is changed.
    ASSERT_EQ(host.session->GetApplicationDesc(desc), DPN_OK);
    desc.reservedData = {0x4, 9, 8};
    ASSERT_EQ(host.session->SetApplicationDesc(desc), DPN_OK);
    // One byte over the limit. The search below still finds {4, 9, 8}, so a refused call leaves
    // the earlier data in place.
    desc.reservedData.assign(MaxReservedData + 1, 0);
    EXPECT_EQ(host.session->SetApplicationDesc(desc), DPNERR_INVALIDPARAM);
    SessionPeer searcher;
    ASSERT_EQ(searcher.session->EnumHosts(TestApplication(), "127.0.0.1", port, 2, 20, 0, nullptr), DPNSUCCESS_PENDING);
    ASSERT_TRUE(searcher.WaitForCount(MessageId::AsyncOpComplete, 1));
    const std::vector<Seen> answers = searcher.Events(MessageId::EnumHostsResponse);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back().desc.reservedData, (std::vector<uint8_t>{0x4, 9, 8}));

    SessionPeer member;
    ASSERT_EQ(member.Join(port, u"Member"), DPN_OK);
    // The member hands back the description it was given, so the refusal is about its role and not
    // about the contents.
    ASSERT_EQ(member.session->GetApplicationDesc(desc), DPN_OK);
    EXPECT_EQ(member.session->SetApplicationDesc(desc), DPNERR_NOTHOST);
    // The temporary peer lives until the end of this statement; its session has neither hosted nor
    // joined.
    EXPECT_EQ(SessionPeer().session->SetApplicationDesc(desc), DPNERR_NOCONNECTION);
    EXPECT_EQ(CreateNullPeerSession()->SetApplicationDesc(desc), DPNERR_NOCONNECTION);
}

} // namespace peersessiontest
