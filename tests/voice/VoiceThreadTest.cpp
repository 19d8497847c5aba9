// A host's voice on its own voice thread, over a peer session whose own thread delivers what is sent: the client
// connects to the host's server, sends its microphone's tone to another player, who says it back, and plays that
// in the mixer, while the test's thread changes the targets and pulls the mix.
#include "core/Network/CDPNetVoice.h"
#include "core/Network/CVoiceClient.h"
#include "core/Network/CVoiceTargets.h"
#include "core/Network/VoiceCodecs.h"
#include "core/Network/VoiceWire.h"
#include "core/Network2/CDPNetBase.h"
#include "platform/audio/SoundMixer.h"
#include "platform/audio/VoiceCapture.h"
#include "tests/support/BridgeSession.h"
#include "tests/voice/VoiceSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using platform::net::PlayerId;
constexpr PlayerId LoopHost = 0x41;
constexpr PlayerId LoopEcho = 0x42;
// Only a broken run waits this long.
constexpr auto LoopBound = std::chrono::seconds(60);

// Two players: this machine's (the host) and one that says back every voice frame it is sent. Sends are delivered
// by the session's own thread, as a real session's are.
class CLoopSession : public testsupport::BridgeSession
{
public:
    CLoopSession() : m_thread([this] { Run(); }) {}
    ~CLoopSession() override
    {
        {
            // The flag changes under the lock, so Run cannot test its condition, miss the change
            // and then sleep through the wake-up.
            const std::lock_guard hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        // The join has to finish before the members go, as Run uses them to the last. A batch
        // already taken is still delivered; messages left in m_queue are dropped.
        m_thread.join();
    }
    uint32_t SendTo(PlayerId to, const void* data, size_t size, uint32_t /*timeoutMs*/, uint64_t /*userContext*/,
                    uint32_t /*flags*/, uint32_t* handle) override
    {
        // Only the two players exist here; a send to another id is refused and never queued.
        if (to != LoopHost && to != LoopEcho)
            return platform::net::DPNERR_INVALIDPLAYER;
        const auto* bytes = static_cast<const uint8_t*>(data);
        {
            const std::lock_guard hold(m_lock);
            // The bytes are copied because delivery happens later on the session's thread, when
            // the caller's buffer may be gone.
            m_queue.push_back({to, std::vector<uint8_t>(bytes, bytes + size)});
        }
        m_wake.notify_all();
        if (handle != nullptr)
            *handle = 0;
        return platform::net::DPNSUCCESS_PENDING;
    }
    uint32_t GetSendQueueInfo(PlayerId /*player*/, uint32_t* messages, uint32_t* bytes) override
    {
        // The backlog is reported as empty whatever m_queue holds, so a sender that asks is never
        // held back.
        if (messages != nullptr)
            *messages = 0;
        if (bytes != nullptr)
            *bytes = 0;
        return platform::net::DPN_OK;
    }
    uint32_t GetPeerInfo(PlayerId player, platform::net::PeerInfo& info) override
    {
        info.id = player;
        info.name = player == LoopHost ? u"Hal" : u"Eco";
        info.playerFlags = player == LoopHost ? platform::net::DPNPLAYER_LOCAL | platform::net::DPNPLAYER_HOST : 0;
        return platform::net::DPN_OK;
    }
    uint32_t GetPlayers(std::vector<platform::net::PeerInfo>& players) override
    {
        players.resize(2);
        GetPeerInfo(LoopHost, players[0]);
        GetPeerInfo(LoopEcho, players[1]);
        return platform::net::DPN_OK;
    }
    PlayerId GetLocalPlayer() override { return LoopHost; }
    PlayerId GetHostPlayer() override { return LoopHost; }
    // Nothing to release: the batch in Run owns the delivered bytes and frees them after its pass.
    uint32_t ReturnBuffer(uint32_t /*handle*/) override { return platform::net::DPN_OK; }
    // Raises an event on the test's thread (before the session's thread delivers anything).
    uint32_t Raise(platform::net::SessionEvent& event) { return m_handler(event); }
    size_t Echoed() const
    {
        const std::lock_guard hold(m_lock);
        return m_echoed;
    }

private:
    struct SMessage
    {
        PlayerId to = 0;
        std::vector<uint8_t> bytes;
    };
    void Run()
    {
        for (;;)
        {
            std::deque<SMessage> due;
            {
                std::unique_lock hold(m_lock);
                m_wake.wait(hold, [this] { return m_stop || !m_queue.empty(); });
                if (m_stop)
                    return;
                // The whole queue is taken in one go and delivered with the lock released. The
                // handler may send in turn, and SendTo takes the same lock, so holding it here
                // would deadlock.
                due.swap(m_queue);
            }
            for (const SMessage& message : due)
            {
                voicewire::EKind kind{};
                const bool frame = voicewire::ReadKind(message.bytes.data(), message.bytes.size(), kind) &&
                                   kind == voicewire::EKind::Frame;
                // The echo player runs no voice of its own, so it answers frames only. Messages to
                // the host pass whatever their kind, which is how its client and server reach each
                // other.
                if (message.to == LoopEcho && !frame)
                    continue;
                platform::net::SessionEvent event;
                event.id = platform::net::MessageId::Receive;
                // The addressee becomes the sender. A frame sent to 0x42 comes back as if 0x42 had
                // spoken, and the client's request to 0x41 reaches the server as coming from 0x41,
                // this machine's own player.
                event.player = message.to;
                event.data = message.bytes.data();
                event.size = message.bytes.size();
                event.channel = platform::net::ChannelVoice;
                m_handler(event);
                if (message.to == LoopEcho)
                {
                    // Counted once the handler has returned, so Echoed() tells of frames already
                    // handed back.
                    const std::lock_guard hold(m_lock);
                    ++m_echoed;
                }
            }
        }
    }

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<SMessage> m_queue;
    size_t m_echoed = 0;
    bool m_stop = false;
    // Declared last so that the lock, the queue and the stop flag exist before Run starts using
    // them.
    std::thread m_thread;
};

// Waits for something the other threads do, stepping the session and pulling the mix meanwhile.
template <class Done>
bool WhileTheMixPlays(platform::SoundMixer& mixer, std::vector<int16_t>& played, Done done)
{
    // Each call counts time and mixed frames afresh. The result is false only when LoopBound
    // passes before done() holds.
    const auto start = std::chrono::steady_clock::now();
    const uint32_t rate = mixer.GetOutputRate();
    uint64_t mixed = 0;
    while (!done())
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - start > LoopBound)
            return false;
        CDPNetBase::ReceivePackets();
        // The mix as fast as an output would pull it.
        const auto due = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(now - start).count() * rate / 1000000);
        // The amount due is reckoned from the start and not from the last pass, so rounding does
        // not add up. At 48000 Hz, 10 ms after the start 480 frames are due; if 400 were mixed,
        // this pass pulls 80.
        if (due > mixed)
        {
            // Two interleaved samples for each frame, left and right.
            std::vector<int16_t> block(static_cast<size_t>(due - mixed) * 2);
            mixer.Mix(block.data(), static_cast<int32_t>(due - mixed));
            played.insert(played.end(), block.begin(), block.end());
            mixed = due;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(VoiceThread, TheHostsClientConnectsSendsAndPlaysOnItsOwnThread)
{
    auto loop = std::make_shared<CLoopSession>();
    auto mixer = std::make_shared<platform::SoundMixer>();
    // ownThread keeps its default here, unlike in CVoiceSession, which turns it off; the
    // OwnsThread check below relies on that.
    SVoiceDevices devices;
    devices.mixer = mixer;
    devices.capture = []
    {
        return std::make_unique<platform::FileVoiceCapture>();
    };
    CDPNetVoice::SetDevices(devices);
    std::vector<int16_t> tone;
    // One second of tone in frames of 20 ms; each starts at the sample where the last ended, so
    // the sine has no jumps.
    for (uint32_t at = 0; at < voicecodec::SampleRate; at += voicecodec::FrameSamples)
    {
        const auto frame = voicetest::SineFrame(at);
        tone.insert(tone.end(), frame.begin(), frame.end());
    }
    platform::SetFileCaptureSamples(tone);
    CDPNetBase::SetPeerFactory([loop] { return loop; });
    ASSERT_EQ(CDPNetBase::Init(), 1);
    ASSERT_EQ(CDPNetBase::Host(CWStr(u"voice"), CWStr(u"Hal"), CWStr(), 0), 1);
    for (const PlayerId id : {LoopHost, LoopEcho})
    {
        platform::net::SessionEvent created;
        created.id = platform::net::MessageId::CreatePlayer;
        created.player = id;
        loop->Raise(created);
    }
    CDPNetBase::SetPlayerNumber(LoopHost, 0);
    CDPNetBase::SetPlayerNumber(LoopEcho, 1);

    std::vector<int16_t> played;
    CDPNetVoice* voice = CDPNetBase::GetVoice();
    ASSERT_TRUE(WhileTheMixPlays(*mixer, played, [voice] { return voice->GetState() == CDPNetVoice::StateConnected; }));
    ASSERT_TRUE(voice->GetClient()->OwnsThread());
    const auto echoOnly = [](CVoiceTargets& targets)
    {
        // Clearing first makes the update repeatable: however often it runs, the echo player is
        // the one target.
        targets.Clear();
        targets.Add(LoopEcho);
    };
    ASSERT_EQ(voice->UpdateTargets(echoOnly), 0u);
    // The targets change under the voice thread's feet now and then; the tone comes back all the same.
    uint32_t passes = 0;
    const CVoiceClient::SStats& stats = voice->GetClient()->GetStats();
    EXPECT_TRUE(WhileTheMixPlays(*mixer, played,
                                 [&]
                                 {
                                     if (++passes % 64 == 0)
                                         voice->UpdateTargets(echoOnly);
                                     // 25 frames of 20 ms are half a second of tone that went out,
                                     // came back and was played.
                                     return stats.framesPlayed >= 25;
                                 }));
    EXPECT_GT(loop->Echoed(), 0u);
    EXPECT_GE(stats.framesSent, 25u);
    // The silence from before the echo is thrown away, so the loudness below is measured over the
    // next ten played frames, about 200 ms.
    played.clear();
    const uint32_t playedBefore = stats.framesPlayed;
    EXPECT_TRUE(WhileTheMixPlays(*mixer, played, [&] { return stats.framesPlayed >= playedBefore + 10; }));
    double sum = 0.0;
    // Every second sample, so one channel of the interleaved mix is measured.
    for (size_t i = 0; i < played.size(); i += 2)
        sum += static_cast<double>(played[i]) * played[i];
    EXPECT_GT(played.size(), 0u);
    // The mean square is held against 1000 squared. The sine at half amplitude has an RMS near
    // 11585, so the limit leaves room for codec loss and gaps. The divisor is at least 1 because
    // the check above lets the test go on with an empty mix.
    EXPECT_GT(sum / std::max<size_t>(played.size() / 2, 1), 1000.0 * 1000.0) << "the tone is heard";

    // The session closes while its peer and devices are still set; then the process-wide settings
    // are emptied for the tests that follow.
    EXPECT_EQ(CDPNetBase::CloseSession(), 1);
    CDPNetBase::SetPeerFactory({});
    CDPNetVoice::SetDevices({});
    platform::SetFileCaptureSamples({});
}

} // namespace
