#pragma once

// A network session on a fake peer session with voice chat: this machine's player and the others with their player
// numbers, the client's devices in memory (a mixer of the test's own, a file microphone on the test's clock) and no
// voice thread, so each receive step steps the client. What voice sends to this machine's own player is delivered
// back to it, as the session's loopback does.
#include "core/Network/CDPNetVoice.h"
#include "core/Network/CVoiceClient.h"
#include "core/Network/VoiceOpus.h"
#include "core/Network/VoiceWire.h"
#include "core/Network2/CDPNetBase.h"
#include "platform/audio/SoundMixer.h"
#include "platform/audio/VoiceCapture.h"
#include "platform/net/PeerSessionTypes.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace voicetest
{

using platform::net::PlayerId;

struct SVoicePlayer
{
    PlayerId id = 0;
    int32_t number = -1;
    const char16_t* name = u"";
};

// Sets an environment variable for the object's life, then puts back what was there.
class CScopedVariable
{
public:
    CScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* before = std::getenv(name))
            m_before = before;
        setenv(name, value.c_str(), 1);
    }
    ~CScopedVariable()
    {
        if (m_before)
            setenv(m_name.c_str(), m_before->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_before;
};

// 20 ms of a sine at 16 kHz from a sample on (so frames join up), at the amplitude (of 32767).
inline std::array<int16_t, voicecodec::FrameSamples> SineFrame(uint32_t first, double hz = 440.0,
                                                               double amplitude = 0.5)
{
    std::array<int16_t, voicecodec::FrameSamples> frame = {};
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<int16_t>(std::lround(
            amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * hz * (first + i) / voicecodec::SampleRate)));
    return frame;
}

// Voice frames of a speaker of a tone: the message of each sequence number in turn (GSM's Opus profile).
class CToneSpeaker
{
public:
    CToneSpeaker() { EXPECT_TRUE(m_encoder.Open(13000)); }
    std::vector<uint8_t> Frame(uint16_t sequence)
    {
        const std::array<int16_t, voicecodec::FrameSamples> pcm = SineFrame(sequence * voicecodec::FrameSamples);
        std::array<uint8_t, voicecodec::MaxPayloadBytes> payload = {};
        const size_t size = m_encoder.Encode(pcm.data(), payload.data(), payload.size());
        EXPECT_GT(size, 0u);
        std::vector<uint8_t> message;
        voicewire::WriteFrame(voicecodec::FindByGuid(voicecodec::DPVCTGUID_GSM)->wireId, sequence, payload.data(), size,
                              message);
        return message;
    }

private:
    CVoiceEncoder m_encoder;
};

class CVoiceSession
{
public:
    // The settings files of the session (Network\NetVoice among them) lie in a folder of its own.
    CVoiceSession()
        : m_user("TARNHELVE_USER_SETTINGS", m_folder / "user.ini"),
          m_machine("TARNHELVE_MACHINE_SETTINGS", m_folder / "machine.ini")
    {
        platform::SetFileCaptureSamples({});
        mixer = std::make_shared<platform::SoundMixer>();
        UseDevices(true, true);
        auto fake = peer;
        CDPNetBase::SetPeerFactory([fake] { return fake; });
        EXPECT_EQ(CDPNetBase::Init(), 1);
    }
    ~CVoiceSession()
    {
        CDPNetBase::CloseSession();
        CDPNetBase::SetPeerFactory({});
        CDPNetBase::ClearHooks();
        CDPNetVoice::SetDevices({});
        platform::SetFileCaptureSamples({});
    }
    CVoiceSession(const CVoiceSession&) = delete;
    CVoiceSession& operator=(const CVoiceSession&) = delete;

    // Which devices the next client finds: the session's mixer or none, the file microphone or none.
    void UseDevices(bool playback, bool microphone)
    {
        SVoiceDevices devices;
        devices.ownThread = false;
        devices.mixer = playback ? mixer : nullptr;
        std::atomic<uint64_t>* now = &nowMs;
        devices.clock = [now]
        {
            return now->load();
        };
        if (microphone)
            devices.capture = [now]
            {
                return std::make_unique<platform::FileVoiceCapture>([now] { return now->load(); });
            };
        else
            devices.capture = []
            {
                return std::make_unique<platform::NullVoiceCapture>();
            };
        CDPNetVoice::SetDevices(devices);
    }
    // The settings file the session reads (user or machine-wide) gets the text.
    void WriteSettings(bool user, const std::string& text) const
    {
        testsupport::WriteFileBytes(m_folder / (user ? "user.ini" : "machine.ini"),
                                    std::vector<unsigned char>(text.begin(), text.end()));
    }

    // The players as the peer session reports them, created and announced; this machine hosts or not.
    void Join(bool hosting, PlayerId local, PlayerId host, const std::vector<SVoicePlayer>& players)
    {
        localId = local;
        hostId = host;
        std::vector<platform::net::PeerInfo> infos;
        for (const SVoicePlayer& player : players)
        {
            uint32_t flags = 0;
            if (player.id == local)
                flags |= platform::net::DPNPLAYER_LOCAL;
            if (player.id == host)
                flags |= platform::net::DPNPLAYER_HOST;
            infos.push_back({player.id, player.name, flags});
        }
        peer->SetPlayers(local, host, infos);
        if (hosting)
            EXPECT_EQ(CDPNetBase::Host(CWStr(u"voice"), CWStr(u"host"), CWStr(), 0), 1);
        else
            CDPNetBase::SetSessionFlags(CNetSession::SESSION_CONNECTED);
        for (const SVoicePlayer& player : players)
        {
            platform::net::SessionEvent event;
            event.id = platform::net::MessageId::CreatePlayer;
            event.player = player.id;
            peer->Inject(event);
            if (player.number >= 0)
                CDPNetBase::SetPlayerNumber(player.id, player.number);
        }
        CDPNetBase::ReceivePackets();
    }

    CDPNetVoice& Voice() const { return *CDPNetBase::GetVoice(); }
    CVoiceClient* Client() const { return Voice().GetClient(); }

    // A message of the voice channel (or another) arriving from a player; the buffer stays until the session ends.
    uint32_t Receive(PlayerId from, std::vector<uint8_t> bytes, uint8_t channel = platform::net::ChannelVoice)
    {
        m_buffers.push_back(std::move(bytes));
        platform::net::SessionEvent event;
        event.id = platform::net::MessageId::Receive;
        event.player = from;
        event.handle = ++m_handle;
        event.data = m_buffers.back().data();
        event.size = m_buffers.back().size();
        event.channel = channel;
        return peer->Inject(event);
    }
    // The receive step (which steps the client), after voice sent to this machine's own player came back.
    void Step()
    {
        const auto& sends = peer->Sends();
        for (; m_delivered < sends.size(); ++m_delivered)
            if (sends[m_delivered].to == localId && (sends[m_delivered].flags & platform::net::DPNSEND_VOICE) != 0)
                Receive(localId, sends[m_delivered].data);
        CDPNetBase::ReceivePackets();
    }
    // The voice messages sent to a player so far.
    std::vector<std::vector<uint8_t>> VoiceSentTo(PlayerId to) const
    {
        std::vector<std::vector<uint8_t>> sent;
        for (const testsupport::FakePeerSession::SSend& send : peer->Sends())
            if (send.to == to && (send.flags & platform::net::DPNSEND_VOICE) != 0)
                sent.push_back(send.data);
        return sent;
    }
    // A client's connect: its request goes out, the host answers with the codec (or a failure).
    void AnswerConnect(uint32_t result = 0, const CGuid& codec = voicecodec::DPVCTGUID_GSM)
    {
        Step();
        voicewire::SConnectResult answer;
        answer.result = result;
        answer.codec = codec;
        Receive(hostId, voicewire::WriteConnectResult(answer));
        Step();
    }
    void Advance(uint64_t ms) { nowMs += ms; }

    std::shared_ptr<testsupport::FakePeerSession> peer = std::make_shared<testsupport::FakePeerSession>();
    std::shared_ptr<platform::SoundMixer> mixer;
    std::atomic<uint64_t> nowMs{1000};
    PlayerId localId = 0;
    PlayerId hostId = 0;

private:
    testsupport::TempDir m_folder;
    CScopedVariable m_user;
    CScopedVariable m_machine;
    std::deque<std::vector<uint8_t>> m_buffers;
    uint32_t m_handle = 0;
    size_t m_delivered = 0;
};

} // namespace voicetest
