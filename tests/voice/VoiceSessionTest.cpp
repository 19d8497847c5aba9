// Voice chat of a session on a fake peer session: the server's codec, the start without devices, the connect and
// its end, Disconnect and a new start, and what the client refuses of what peers send.
#include "tests/voice/VoiceSession.h"

#include "core/CGuid.h"
#include "core/Network/CDPNetVoice.h"
#include "core/Network/CVoiceClient.h"
#include "core/Network/CVoiceServer.h"
#include "core/Network/CVoiceTargets.h"
#include "core/Network/VoiceCodecs.h"
#include "core/Network/VoiceWire.h"
#include "core/Network2/CDPNetBase.h"
#include "platform/net/PeerSessionTypes.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using platform::net::PlayerId;
using voicetest::CToneSpeaker;
using voicetest::CVoiceSession;

constexpr PlayerId SessionHost = 0x11;
constexpr PlayerId SessionClient = 0x22;
constexpr PlayerId SessionOther = 0x33;
constexpr PlayerId SessionStranger = 0x99;

std::string NetVoiceSettings(const char* value)
{
    return std::string("[Software\\Quillstone\\Tarnhelve\\BaseGame\\Network\\NetVoice]\nCodec = ") + value + "\n";
}

std::string Text(const CGuid& guid)
{
    return std::string("sz:") + guid.ToText().data();
}

// This machine hosts; the others are in.
void HostWithPlayers(CVoiceSession& session)
{
    session.Join(true, SessionHost, SessionHost,
                 {{SessionHost, 0, u"Hal"}, {SessionClient, 1, u"Cid"}, {SessionOther, 2, u"Oda"}});
}

// This machine is a client of the session and its voice has connected.
void ConnectedClient(CVoiceSession& session)
{
    session.Join(false, SessionClient, SessionHost,
                 {{SessionHost, 0, u"Hal"}, {SessionClient, 1, u"Cid"}, {SessionOther, 2, u"Oda"}});
    ASSERT_EQ(session.Voice().Init(session.peer, 0), 0u);
    session.AnswerConnect();
    ASSERT_EQ(session.Voice().GetState(), CDPNetVoice::StateConnected);
}

TEST(VoiceCodecChoice, TheNamedRecordElseTheFirstWithTheLowestBitRate)
{
    const CGuid a = {1, 0, 0, {}};
    const CGuid b = {2, 0, 0, {}};
    const CGuid c = {3, 0, 0, {}};
    const CGuid d = {4, 0, 0, {}};
    const std::vector<SVoiceCodecInfo> list = {{a, "a", 12000}, {b, "b", 6000}, {c, "c", 24000}, {d, "d", 6000}};
    struct SCase
    {
        CGuid wanted;
        const char* chosen;
    } cases[] = {{c, "c"}, {d, "d"}, {CGuid(), "b"}, {CGuid{9, 0, 0, {}}, "b"}};
    for (const SCase& row : cases)
    {
        const SVoiceCodecInfo* chosen = voicecodec::Choose(list, row.wanted);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->name, row.chosen);
    }
    EXPECT_EQ(voicecodec::Choose({}, a), nullptr);
}

// The host's server takes "Network\NetVoice" "Codec" (the user's string, else the machine-wide one) when it names a
// codec, else the lowest bit rate; SC03 is served as GSM. The host's own client connects with it.
TEST(VoiceServer, TheCodecComesFromTheSettings)
{
    struct SCase
    {
        const char* name;
        std::string user;
        std::string machine;
        CGuid served;
    } cases[] = {
        {"no value: the lowest (SC03) as GSM", "", "", voicecodec::DPVCTGUID_GSM},
        {"the user's", NetVoiceSettings(Text(voicecodec::Opus24).c_str()), "", voicecodec::Opus24},
        {"SC03 named", NetVoiceSettings(Text(voicecodec::DPVCTGUID_SC03).c_str()), "", voicecodec::DPVCTGUID_GSM},
        {"the machine's", "", NetVoiceSettings(Text(voicecodec::Opus6).c_str()), voicecodec::Opus6},
        {"a number for the user", NetVoiceSettings("dword:7"), NetVoiceSettings(Text(voicecodec::Opus12).c_str()),
         voicecodec::Opus12},
        {"not a GUID", NetVoiceSettings("sz:opus please"), "", voicecodec::DPVCTGUID_GSM},
        {"nobody's GUID", NetVoiceSettings("sz:01234567-89ab-cdef-0123-456789abcdef"), "", voicecodec::DPVCTGUID_GSM},
    };
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        CVoiceSession session;
        session.WriteSettings(true, row.user);
        session.WriteSettings(false, row.machine);
        HostWithPlayers(session);
        ASSERT_NE(session.Voice().GetServer(), nullptr);
        EXPECT_EQ(session.Voice().GetServer()->GetCodec(), row.served);
        session.Step();
        session.Step();
        ASSERT_EQ(session.Voice().GetState(), CDPNetVoice::StateConnected);
        EXPECT_EQ(session.Client()->GetCodec(), row.served);
    }
}

// The answer to a client: kind 2, the result and the codec's 16 bytes, on the voice channel, reliably.
TEST(VoiceServer, AnswersAClientsConnectRequestWithTheCodec)
{
    CVoiceSession session;
    HostWithPlayers(session);
    session.Receive(SessionClient, {1, 1, 0, 0});
    // A second request at once is not answered again; a message of another kind never is.
    session.Receive(SessionClient, {1, 1, 0, 0});
    session.Receive(SessionClient, {3, 5, 0, 0, 1});
    const std::vector<std::vector<uint8_t>> answers = session.VoiceSentTo(SessionClient);
    ASSERT_EQ(answers.size(), 1u);
    std::vector<uint8_t> expected = {2, 0, 0, 0, 0, 0, 0, 0};
    const std::array<uint8_t, 16> codec = voicecodec::DPVCTGUID_GSM.ToBytes();
    expected.insert(expected.end(), codec.begin(), codec.end());
    EXPECT_EQ(answers[0], expected);
    const auto& sends = session.peer->Sends();
    const auto answer =
        std::find_if(sends.begin(), sends.end(), [](const auto& send) { return send.to == SessionClient; });
    EXPECT_NE(answer->flags & platform::net::DPNSEND_GUARANTEED, 0u);
    EXPECT_EQ(session.Voice().GetServer()->GetClientCount(), 1u);
}

// Without a microphone or a sound output the client does not start ("run set-up"); the host's server runs all the
// same. With both the client starts connecting.
TEST(VoiceStart, WithoutDevicesNoClientStartsButTheHostsServerRuns)
{
    struct SCase
    {
        const char* name;
        bool hosting;
        bool playback;
        bool microphone;
        bool client;
    } cases[] = {
        {"a host with both", true, true, true, true},
        {"a host without a microphone", true, true, false, false},
        {"a host without sound output", true, false, true, false},
        {"a client with both", false, true, true, true},
        {"a client without a microphone", false, true, false, false},
    };
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        testsupport::TraceLogCapture trace;
        CVoiceSession session;
        session.UseDevices(row.playback, row.microphone);
        if (row.hosting)
            HostWithPlayers(session);
        else
        {
            session.Join(false, SessionClient, SessionHost, {{SessionHost, 0, u"Hal"}, {SessionClient, 1, u"Cid"}});
            EXPECT_EQ(session.Voice().Init(session.peer, 0), row.client ? 0u : platform::net::DVERR_RUNSETUP);
        }
        EXPECT_EQ(session.Voice().GetServer() != nullptr, row.hosting);
        if (row.hosting)
        {
            EXPECT_TRUE(session.Voice().GetServer()->IsRunning());
        }
        EXPECT_EQ(session.Client() != nullptr, row.client);
        EXPECT_EQ(session.Voice().GetState(),
                  row.client ? CDPNetVoice::StateConnecting : CDPNetVoice::StateDisconnected);
        EXPECT_EQ(CDPNetVoice::GetPendingConnect() == &session.Voice(), row.client);
        const std::vector<std::string> lines = trace.Lines();
        const bool reported = std::any_of(lines.begin(), lines.end(),
                                          [](const std::string& line)
                                          { return line.find("DX Error : DVERR_RUNSETUP") != std::string::npos; });
        EXPECT_EQ(reported, !row.client);
    }
}

// Right after connecting nobody is a target; the client sends nothing though the microphone hears a tone.
TEST(VoiceStart, RightAfterConnectingNobodyIsATarget)
{
    CVoiceSession session;
    ConnectedClient(session);
    EXPECT_EQ(CDPNetVoice::GetPendingConnect(), nullptr);
    EXPECT_TRUE(session.Voice().GetTargets().empty());
    EXPECT_TRUE(session.Client()->GetTransmitTargets().empty());
    std::vector<int16_t> tone;
    for (uint32_t at = 0; at < 16000; at += voicecodec::FrameSamples)
    {
        const auto frame = voicetest::SineFrame(at);
        tone.insert(tone.end(), frame.begin(), frame.end());
    }
    platform::SetFileCaptureSamples(tone);
    for (int i = 0; i < 10; ++i)
    {
        session.Advance(20);
        session.Step();
    }
    EXPECT_EQ(session.Client()->GetStats().framesSent, 0u);
    // Only the connect request went out.
    EXPECT_EQ(session.VoiceSentTo(SessionHost).size(), 1u);
}

// A connect the host refuses, or one nobody answers within 10 seconds, ends in state 3 and is no longer pending.
TEST(VoiceStart, AFailedConnectEndsDisconnected)
{
    for (const bool answered : {true, false})
    {
        SCOPED_TRACE(answered ? "refused" : "no answer");
        CVoiceSession session;
        session.Join(false, SessionClient, SessionHost, {{SessionHost, 0, u"Hal"}, {SessionClient, 1, u"Cid"}});
        ASSERT_EQ(session.Voice().Init(session.peer, 0), 0u);
        if (answered)
            session.AnswerConnect(platform::net::DVERR_NOVOICESESSION);
        else
        {
            for (uint64_t waited = 0; waited < CVoiceClient::ConnectTimeoutMs; waited += CVoiceClient::ConnectRetryMs)
            {
                session.Step();
                EXPECT_EQ(session.Voice().GetState(), CDPNetVoice::StateConnecting);
                session.Advance(CVoiceClient::ConnectRetryMs);
            }
            session.Step();
            // It asked again every quarter second meanwhile.
            EXPECT_GE(session.VoiceSentTo(SessionHost).size(), 30u);
        }
        EXPECT_EQ(session.Voice().GetState(), CDPNetVoice::StateDisconnected);
        EXPECT_EQ(CDPNetVoice::GetPendingConnect(), nullptr);
        EXPECT_EQ(CDPNetVoice::SetTransmitTargets(0xFF), 0);
    }
}

// Disconnect lets go of the client, the targets and the server; Init starts everything again. Closing the session
// releases the voice object.
TEST(VoiceStart, DisconnectReleasesEverythingAndInitStartsAgain)
{
    CVoiceSession session;
    HostWithPlayers(session);
    session.Step();
    session.Step();
    ASSERT_EQ(session.Voice().GetState(), CDPNetVoice::StateConnected);
    session.Voice().Disconnect();
    EXPECT_EQ(session.Client(), nullptr);
    EXPECT_EQ(session.Voice().GetServer(), nullptr);
    EXPECT_TRUE(session.Voice().GetTargets().empty());
    EXPECT_EQ(session.Voice().GetState(), CDPNetVoice::StateDisconnected);
    EXPECT_EQ(session.Voice().UpdateTargets([](CVoiceTargets&) {}), platform::net::DVERR_NOTCONNECTED);

    ASSERT_EQ(session.Voice().Init(session.peer, 1), 0u);
    ASSERT_NE(session.Voice().GetServer(), nullptr);
    session.Step();
    session.Step();
    EXPECT_EQ(session.Voice().GetState(), CDPNetVoice::StateConnected);
    CDPNetBase::CloseSession();
    EXPECT_EQ(CDPNetBase::GetVoice(), nullptr);
}

TEST(VoiceTargets, TheListTakesSixtyFourPlayersAtMost)
{
    CVoiceTargets targets;
    for (uint32_t id = 1; id <= 64; ++id)
        ASSERT_EQ(targets.Add(id), id);
    EXPECT_EQ(targets.Add(65), 0u);
    EXPECT_FALSE(targets.Contains(65));
    targets.Remove(10);
    EXPECT_EQ(targets.GetCount(), 63u);
    EXPECT_EQ(targets.Get(9), 11u);
    EXPECT_EQ(targets.Add(5), 4u);
    EXPECT_EQ(targets.Add(65), 64u);
    EXPECT_TRUE(targets.Contains(65));
}

// Peers' frames are outside input: each of these is dropped and counted, and the client goes on.
TEST(VoiceFrames, HostileFramesAreDropped)
{
    struct SCase
    {
        const char* name;
        PlayerId from;
        std::vector<std::vector<uint8_t>> messages;
        uint32_t why;
        uint32_t dropped;
        uint32_t accepted;
    };
    CToneSpeaker speaker;
    const std::vector<uint8_t> good = speaker.Frame(0);
    std::vector<uint8_t> tooLong(voicewire::FrameHeaderSize + voicecodec::MaxPayloadBytes + 1, 0x55);
    std::copy_n(good.begin(), voicewire::FrameHeaderSize, tooLong.begin());
    std::vector<uint8_t> unknownCodec = good;
    unknownCodec[1] = 0;
    std::vector<uint8_t> otherCodec = good;
    otherCodec[1] = 9;
    std::vector<std::vector<uint8_t>> flood;
    for (uint16_t i = 0; i < 200; ++i)
        flood.push_back(speaker.Frame(i));
    const SCase cases[] = {
        {"empty", SessionOther, {{3, 5, 0, 0}}, CVoiceClient::DropEmpty, 1, 0},
        {"1276 bytes", SessionOther, {tooLong}, CVoiceClient::DropTooLong, 1, 0},
        {"unknown codec", SessionOther, {unknownCodec, otherCodec}, CVoiceClient::DropUnknownCodec, 2, 0},
        {"from a non-member", SessionStranger, {good}, CVoiceClient::DropStranger, 1, 0},
        {"200 a second", SessionOther, flood, CVoiceClient::DropTooMany, 140, 60},
        {"not voice", SessionOther, {{}, {7}, {9, 0, 0, 0, 1}, {1, 1, 0, 0}}, CVoiceClient::DropMalformed, 4, 0},
        {"a second answer", SessionHost, {voicewire::WriteConnectResult({})}, CVoiceClient::DropMalformed, 1, 0},
    };
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        CVoiceSession session;
        ConnectedClient(session);
        // The flood comes within one second: a frame every 5 ms.
        for (const std::vector<uint8_t>& message : row.messages)
        {
            session.Receive(row.from, message);
            session.Advance(5);
        }
        session.Step();
        const CVoiceClient::SStats& stats = session.Client()->GetStats();
        EXPECT_EQ(stats.dropped[row.why], row.dropped);
        EXPECT_EQ(stats.framesAccepted, row.accepted);
        // The client still plays what a member sends right.
        session.Advance(1000);
        session.Receive(SessionOther, good);
        session.Step();
        EXPECT_EQ(stats.framesAccepted, row.accepted + 1);
    }
}

} // namespace
