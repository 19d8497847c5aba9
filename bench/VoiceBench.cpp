// One 20 ms frame of voice chat end to end, next to bare libopus on the same samples in the same run: the speaker's
// client reads its (file) microphone, applies the record gain and the voice activation, encodes, makes the packet
// and sends it; the listener's client checks and files it, decodes it into its jitter buffer and streaming buffer,
// and the mixer mixes 20 ms of output at 22050 Hz. The bare loop encodes and decodes the same frames with the same
// Opus settings. Both report their share of real time (time per frame / 20 ms); the goal is the pipeline at most 1.5
// times the bare loop.
#include "bench/BenchSupport.h"
#include "core/CRefCountedPtr.h"
#include "core/Network/CVoiceClient.h"
#include "core/Network/VoiceCodecs.h"
#include "core/Network/VoiceOpus.h"
#include "core/Network/VoiceWire.h"
#include "platform/audio/SoundMixer.h"
#include "platform/audio/VoiceCapture.h"
#include "platform/net/PeerSession.h"
#include "tests/support/BridgeSession.h"

#include <benchmark/benchmark.h>
#include <opus.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace
{

using platform::net::PlayerId;

constexpr PlayerId Speaker = 0x21;
constexpr PlayerId Listener = 0x22;
// GSM's Opus profile: the codec a server without a "Codec" setting serves.
const CGuid& BenchCodec()
{
    return voicecodec::DPVCTGUID_GSM;
}

// A second of speech-like sound: two tones with a slow swell, at 16 kHz.
std::vector<int16_t> SpeechLike()
{
    std::vector<int16_t> samples(voicecodec::SampleRate);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const double t = static_cast<double>(i) / voicecodec::SampleRate;
        const double swell = 0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * 3.0 * t);
        samples[i] = static_cast<int16_t>(
            9000.0 * swell *
            (std::sin(2.0 * std::numbers::pi * 220.0 * t) + 0.5 * std::sin(2.0 * std::numbers::pi * 1330.0 * t)));
    }
    return samples;
}

// The wire between the two clients: what the speaker sends to the listener arrives at once.
class CBenchWire : public testsupport::BridgeSession
{
public:
    CVoiceClient* listener = nullptr;

    uint32_t SendTo(PlayerId to, const void* data, size_t size, uint32_t, uint64_t, uint32_t, uint32_t* handle) override
    {
        if (handle != nullptr)
            *handle = 0;
        if (to == Listener && listener != nullptr)
            listener->Receive(Speaker, static_cast<const uint8_t*>(data), size);
        return platform::net::DPNSUCCESS_PENDING;
    }
    uint32_t GetSendQueueInfo(PlayerId, uint32_t*, uint32_t*) override { return platform::net::DPN_OK; }
    uint32_t GetPeerInfo(PlayerId, platform::net::PeerInfo&) override { return platform::net::DPN_OK; }
    uint32_t GetPlayers(std::vector<platform::net::PeerInfo>&) override { return platform::net::DPN_OK; }
    PlayerId GetLocalPlayer() override { return Speaker; }
    // The host is nobody: the clients are answered by hand.
    PlayerId GetHostPlayer() override { return 0; }
    uint32_t ReturnBuffer(uint32_t) override { return platform::net::DPN_OK; }
};

int32_t IgnoreMessage(void*, uint32_t, void*)
{
    return 0;
}

// A client connected as a server would answer it, on the bench's clock, with no thread of its own.
CRefCountedPtr<CVoiceClient> MakeClient(const std::shared_ptr<CBenchWire>& wire, const SVoiceDevices& devices)
{
    auto client = CRefCountedPtr<CVoiceClient>::Adopted(new CVoiceClient());
    client->Initialize(wire, &IgnoreMessage, nullptr);
    client->Connect(devices, SVoiceSoundConfig(), SVoiceClientConfig(), 0);
    voicewire::SConnectResult answer;
    answer.codec = BenchCodec();
    const std::vector<uint8_t> bytes = voicewire::WriteConnectResult(answer);
    // The answer comes from the host, which is nobody here.
    client->Receive(0, bytes.data(), bytes.size());
    client->Step();
    return client;
}

void BM_VoiceFramePipeline(benchmark::State& state)
{
    platform::SetFileCaptureSamples(SpeechLike());
    auto now = std::make_shared<uint64_t>(1000);
    auto wire = std::make_shared<CBenchWire>();
    auto mixer = std::make_shared<platform::SoundMixer>();
    SVoiceDevices speakerDevices;
    speakerDevices.ownThread = false;
    speakerDevices.clock = [now]
    {
        return *now;
    };
    speakerDevices.capture = [now]
    {
        return std::make_unique<platform::FileVoiceCapture>([now] { return *now; });
    };
    SVoiceDevices listenerDevices = speakerDevices;
    listenerDevices.capture = []
    {
        return std::make_unique<platform::NullVoiceCapture>();
    };
    listenerDevices.mixer = mixer;
    CRefCountedPtr<CVoiceClient> listener = MakeClient(wire, listenerDevices);
    CRefCountedPtr<CVoiceClient> speaker = MakeClient(wire, speakerDevices);
    wire->listener = listener.Get();
    const uint32_t target = Listener;
    speaker->SetTransmitTargets(&target, 1, 0);
    std::vector<int16_t> out(static_cast<size_t>(mixer->GetOutputRate() / 50) * 2);
    for (auto _ : state)
    {
        *now += voicecodec::FrameMs;
        speaker->Step();
        listener->Step();
        mixer->Mix(out.data(), static_cast<int32_t>(out.size() / 2));
        benchmark::DoNotOptimize(out.data());
    }
    // Every frame was sent, and what reached the listener played (the first three wait for the jitter buffer).
    if (speaker->GetStats().framesSent != state.iterations() ||
        (state.iterations() > 3 && listener->GetStats().framesPlayed + 3 < state.iterations()))
        state.SkipWithError("no voice went through");
    state.counters["per second of voice"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * voicecodec::FrameMs / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    speaker->Disconnect(DVFLAGS_SYNC);
    listener->Disconnect(DVFLAGS_SYNC);
    platform::SetFileCaptureSamples({});
}

void BM_BareOpusFrame(benchmark::State& state)
{
    const std::vector<int16_t> samples = SpeechLike();
    int error = OPUS_OK;
    OpusEncoder* encoder =
        opus_encoder_create(static_cast<opus_int32>(voicecodec::SampleRate), 1, OPUS_APPLICATION_VOIP, &error);
    OpusDecoder* decoder = opus_decoder_create(static_cast<opus_int32>(voicecodec::SampleRate), 1, &error);
    opus_encoder_ctl(encoder, OPUS_SET_BITRATE(voicecodec::FindByGuid(BenchCodec())->opusBitRate));
    opus_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(CVoiceEncoder::Complexity));
    opus_encoder_ctl(encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
    std::array<uint8_t, voicecodec::MaxPayloadBytes> payload = {};
    std::array<int16_t, voicecodec::FrameSamples> frame = {};
    std::array<int16_t, voicecodec::FrameSamples> decoded = {};
    const int count = static_cast<int>(voicecodec::FrameSamples);
    size_t at = 0;
    for (auto _ : state)
    {
        // The same frames with the record gain the pipeline applies.
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<int16_t>(std::clamp(samples[at + i] * CVoiceClient::RecordGain, -32768, 32767));
        at = (at + voicecodec::FrameSamples) % samples.size();
        const opus_int32 size =
            opus_encode(encoder, frame.data(), count, payload.data(), static_cast<opus_int32>(payload.size()));
        const int samplesOut = opus_decode(decoder, payload.data(), size, decoded.data(), count, 0);
        benchmark::DoNotOptimize(samplesOut);
        benchmark::DoNotOptimize(decoded.data());
    }
    state.counters["per second of voice"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * voicecodec::FrameMs / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    opus_decoder_destroy(decoder);
    opus_encoder_destroy(encoder);
}

BENCHMARK(BM_VoiceFramePipeline);
BENCHMARK(BM_BareOpusFrame);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: a second of two synthesised tones made in memory, played as the microphone");
