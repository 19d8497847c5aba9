#pragma once

#include "core/CGuid.h"
#include "core/CRefCounted.h"
#include "core/Network/VoiceCodecs.h"
#include "core/Network/VoiceOpus.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform
{
class SoundMixer;
class VoiceCapture;
} // namespace platform
namespace platform::net
{
class PeerSession;
}
class CVoicePlayback;

// Flags of the voice calls.
inline constexpr uint32_t DVFLAGS_SYNC = 0x1;
inline constexpr uint32_t DVFLAGS_QUERYONLY = 0x2;
inline constexpr uint32_t DVFLAGS_ALLOWBACK = 0x4;
// The client's configuration: speech is sent while the microphone is loud enough (and 300 ms after), at a fixed
// record gain.
inline constexpr uint32_t DVCLIENTCONFIG_AUTORECORDVOLUME = 0x08;
inline constexpr uint32_t DVCLIENTCONFIG_AUTOVOICEACTIVATED = 0x20;
inline constexpr uint32_t DVTHRESHOLD_UNUSED = 0xFFFFFFFE;
// Bit 2 of the sound-device configuration's flags: capture and playback cannot run at once (none of our devices).
inline constexpr uint32_t DVSOUNDCONFIG_HALFDUPLEX = 0x4;
// The messages a client's handler gets, on the voice thread, and the server's, on the session's thread (with the
// client's session id).
inline constexpr uint32_t DVMSGID_CONNECTRESULT = 1;
inline constexpr uint32_t DVMSGID_CREATEVOICEPLAYER = 2;

struct SVoiceConnectResult
{
    uint32_t result = 0;
};
// (context, message id, message) → 0.
using VoiceMessageHandler = int32_t (*)(void* context, uint32_t message, void* data);

// Where the client's sound comes from and goes to.
struct SVoiceDevices
{
    // The mixer that plays what others say; null: the sound device's (none while no sound device runs).
    std::shared_ptr<platform::SoundMixer> mixer;
    // The microphone; empty: the backend named by "Network\NetVoice" "Input" and TARNHELVE_VOICE_INPUT.
    std::function<std::unique_ptr<platform::VoiceCapture>()> capture;
    // Whether the client runs a voice thread of its own; without one its owner steps it.
    bool ownThread = true;
    // Milliseconds of a monotonic clock, read on the session's and the voice thread; empty: the system's.
    std::function<uint64_t()> clock;
};

struct SVoiceSoundConfig
{
    uint32_t size = 64;
    uint32_t flags = 0;
};

struct SVoiceClientConfig
{
    uint32_t size = 32;
    uint32_t flags = DVCLIENTCONFIG_AUTOVOICEACTIVATED | DVCLIENTCONFIG_AUTORECORDVOLUME;
    int32_t recordVolume = 1;
    int32_t playbackVolume = 0;
    uint32_t threshold = DVTHRESHOLD_UNUSED;
};

// The voice client of one peer: it connects to the host's voice server (which names the codec), then sends what the
// microphone hears to its transmit targets, peer to peer over the voice channel, and plays what the others send,
// one streaming buffer per speaker. Its voice thread does the work; the session's thread only files what arrives,
// after checking it: frames of 1 to 1275 bytes with a known codec, at most 60 a second from each sender.
class CVoiceClient : public CRefCounted
{
public:
    // Why a received message was dropped.
    enum EDrop : uint32_t
    {
        DropEmpty,
        DropTooLong,
        DropUnknownCodec,
        DropTooMany,
        DropStranger,
        DropMalformed,
        DropNotConnected,
        DropCount
    };
    static const char* DropName(uint32_t why);

    static constexpr uint32_t MaxFramesPerSecond = 60;
    static constexpr uint32_t ConnectRetryMs = 250;
    static constexpr uint32_t ConnectTimeoutMs = 10000;
    // The record gain (2: +6 dB) and the energy above which a frame is speech (about -45 dBFS), kept for 300 ms.
    static constexpr int32_t RecordGain = 2;
    static constexpr int64_t SpeechMeanSquare = 184 * 184;
    static constexpr uint32_t HangoverFrames = 300 / voicecodec::FrameMs;

    struct SStats
    {
        std::atomic<uint32_t> framesSent{0};
        std::atomic<uint32_t> framesAccepted{0};
        std::atomic<uint32_t> framesPlayed{0};
        std::atomic<uint32_t> framesConcealed{0};
        // Frames that came after their turn to play, and frames pushed out by too many waiting.
        std::atomic<uint32_t> framesLate{0};
        std::atomic<uint32_t> decodeErrors{0};
        std::atomic<uint32_t> speakers{0};
        std::array<std::atomic<uint32_t>, DropCount> dropped{};
    };

    CVoiceClient();
    ~CVoiceClient() override;

    uint32_t Initialize(std::shared_ptr<platform::net::PeerSession> peer, VoiceMessageHandler handler, void* context);
    // The codecs it offers: DVERR_BUFFERTOOSMALL with the count needed when `count` is too small (out may be null).
    uint32_t GetCompressionTypes(SVoiceCodecInfo* out, uint32_t* count, uint32_t flags) const;
    // Opens the microphone and starts connecting to the session's host; DV_PENDING, and the result reaches the
    // handler (DVMSGID_CONNECTRESULT). Only asynchronous connects are offered.
    uint32_t Connect(const SVoiceDevices& devices, const SVoiceSoundConfig& sound, const SVoiceClientConfig& config,
                     uint32_t flags);
    // Stops the voice thread and lets go of the microphone and the speakers' buffers.
    uint32_t Disconnect(uint32_t flags);
    // The players (session ids) voice goes to, at most 64; null and 0 for nobody.
    uint32_t SetTransmitTargets(const uint32_t* ids, uint32_t count, uint32_t flags);
    std::vector<uint32_t> GetTransmitTargets() const;
    // DVERR_BUFFERTOOSMALL (and the size) while `size` is below the configuration's; DVERR_NOTCONNECTED before the
    // connect succeeded.
    uint32_t GetSoundDeviceConfig(SVoiceSoundConfig* config, uint32_t* size) const;

    // A message of the voice channel from a player of the session (the session's thread).
    void Receive(uint32_t sender, const uint8_t* data, size_t size);
    // A message of the voice channel from someone who is no player: counted and dropped.
    void DropFromStranger(uint32_t sender);
    // One pass of the voice thread's work: what arrived, the connect, the microphone, the speakers' buffers.
    void Step();
    bool OwnsThread() const { return m_ownThread; }

    // The volume (1/100 dB) received voice plays at.
    void SetPlaybackVolume(int32_t volume) { m_volume = volume; }
    bool IsConnected() const { return m_state == EState::Connected; }
    // The codec the server named (all zero before).
    CGuid GetCodec() const;
    const SStats& GetStats() const { return m_stats; }

private:
    enum class EState : int32_t
    {
        Idle,
        Connecting,
        Connected,
    };
    struct SMessage
    {
        uint32_t sender = 0;
        std::vector<uint8_t> bytes;
        uint64_t arrivedMs = 0;
    };
    // The arrival times of a sender's last accepted frames (a ring).
    struct SRate
    {
        std::array<uint64_t, MaxFramesPerSecond> arrivals = {};
        uint32_t next = 0;
        uint32_t count = 0;
    };

    void Run();
    uint64_t Now() const;
    void Drop(uint32_t sender, EDrop why);
    bool Admit(uint32_t sender, uint64_t nowMs);
    void Handle(SMessage& message, uint64_t nowMs);
    void FinishConnect(uint32_t result, const voicecodec::SCodec* codec);
    void SendConnectRequest(uint64_t nowMs);
    void PumpMicrophone();
    void SendFrame(const int16_t* frame, uint16_t sequence);
    void FeedSpeakers(uint64_t nowMs);
    void StopThread();

    std::shared_ptr<platform::net::PeerSession> m_peer;
    VoiceMessageHandler m_handler = nullptr;
    void* m_context = nullptr;
    std::function<uint64_t()> m_clock;
    bool m_ownThread = true;
    std::atomic<EState> m_state{EState::Idle};
    std::atomic<int32_t> m_volume{0};
    SStats m_stats;

    // What the session's thread files for the voice thread, and the senders' frame rates.
    mutable std::mutex m_queueLock;
    std::vector<SMessage> m_queue;
    std::map<uint32_t, SRate> m_rates;

    // The transmit targets and the codec, set by other threads.
    mutable std::mutex m_targetLock;
    std::vector<uint32_t> m_targets;
    CGuid m_codec;

    std::thread m_thread;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_stop = false;

    // The voice thread's own.
    uint32_t m_host = 0;
    std::shared_ptr<platform::SoundMixer> m_mixer;
    std::unique_ptr<platform::VoiceCapture> m_capture;
    uint32_t m_clientFlags = 0;
    uint64_t m_connectStartMs = 0;
    uint64_t m_lastRequestMs = 0;
    bool m_requested = false;
    CVoiceEncoder m_encoder;
    uint8_t m_wireCodec = 0;
    std::vector<int16_t> m_captured;
    uint16_t m_sequence = 0;
    uint32_t m_hangover = 0;
    std::vector<uint8_t> m_packet;
    std::map<uint32_t, std::unique_ptr<CVoicePlayback>> m_speakers;
    // What the speakers let go of had played.
    struct SRetired
    {
        uint32_t played = 0;
        uint32_t concealed = 0;
        uint32_t late = 0;
        uint32_t decodeErrors = 0;
    } m_retired;
};
