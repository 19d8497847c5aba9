/*
 * Joins a peer to its host's voice server, then carries microphone frames out and received frames
 * to the speakers. Connect moves the state from Idle to Connecting; Step repeats the request until
 * Handle gets the host's answer or time runs out, and FinishConnect settles on Connected or Idle.
 * Incoming data runs from Receive through m_queue to Handle and one CVoicePlayback per sender,
 * outgoing data from PumpMicrophone through SendFrame to the session. m_queueLock guards the queue
 * and rates, m_targetLock the targets and codec, m_wakeLock the stop flag. Connect and Disconnect
 * join the voice thread before touching the fields it works on.
 */
#include "core/Network/CVoiceClient.h"

#include "core/Network/CVoicePlayback.h"
#include "core/Network/VoiceResults.h"
#include "core/Network/VoiceWire.h"
#include "core/TraceLog.h"
#include "platform/Clock.h"
#include "platform/audio/VoiceCapture.h"
#include "platform/net/PeerSession.h"

#include <algorithm>
#include <chrono>
#include <utility>

using platform::net::DV_PENDING;

namespace
{

// The voice thread's pace when nothing arrives.
constexpr auto StepPeriod = std::chrono::milliseconds(10);
// Messages waiting for the voice thread at most (a second of frames from every player of a full session).
constexpr size_t MaxQueued = 8 * CVoiceClient::MaxFramesPerSecond;
// Speakers with a buffer at once, and how long a silent speaker keeps his.
constexpr size_t MaxSpeakers = 16;
constexpr uint64_t SpeakerKeptMs = 3000;
// Microphone samples kept unsent at most (a late voice thread skips older ones).
constexpr size_t MaxCapturedSamples = 5 * voicecodec::FrameSamples;
// Senders whose recent arrival times Admit remembers at once.
constexpr size_t SenderRates = 64;

uint64_t SystemMilliseconds()
{
    return platform::MonotonicNanoseconds() / 1000000u;
}

// Traces the first drop of a kind from a sender and then every tenfold count, so a flood does not flood the log.
bool WorthTracing(uint32_t count)
{
    // Strips trailing zeros: 1000 ends at 1 and is traced, 300 ends at 3 and is not.
    while (count >= 10 && count % 10 == 0)
        count /= 10;
    return count == 1;
}

} // namespace

// The names stand in the order of EDrop, so a new reason needs its name at the same place. A value
// past the end gives an empty string.
const char* CVoiceClient::DropName(uint32_t why)
{
    static constexpr const char* Names[] = {"an empty frame",   "a frame longer than 1275 bytes",
                                            "an unknown codec", "more than 60 frames a second",
                                            "not a player",     "not a voice message",
                                            "not connected"};
    return why < DropCount ? Names[why] : "";
}

// The clock is set from the start because Receive may ask for the time before any Connect, and
// calling an empty std::function throws.
CVoiceClient::CVoiceClient() : m_clock(&SystemMilliseconds) {}

// A std::thread destroyed while still joinable ends the program, so the thread is joined first.
CVoiceClient::~CVoiceClient()
{
    StopThread();
}

uint32_t CVoiceClient::Initialize(std::shared_ptr<platform::net::PeerSession> peer, VoiceMessageHandler handler,
                                  void* context)
{
    if (peer == nullptr)
        return DVERR_INVALIDPARAM;
    if (m_state != EState::Idle)
        return DVERR_CONNECTED;
    m_peer = std::move(peer);
    m_handler = handler;
    m_context = context;
    return DV_OK;
}

// Meant to be called twice: first with a null `out` to learn the count, then with an array of at
// least that many entries. On success `count` becomes the number written.
uint32_t CVoiceClient::GetCompressionTypes(SVoiceCodecInfo* out, uint32_t* count, uint32_t /*flags*/) const
{
    if (count == nullptr)
        return DVERR_INVALIDPARAM;
    const std::vector<voicecodec::SCodec>& table = voicecodec::Table();
    const auto needed = static_cast<uint32_t>(table.size());
    if (out == nullptr || *count < needed)
    {
        *count = needed;
        return DVERR_BUFFERTOOSMALL;
    }
    for (uint32_t i = 0; i < needed; ++i)
        out[i] = table[i].info;
    *count = needed;
    return DV_OK;
}

uint32_t CVoiceClient::Connect(const SVoiceDevices& devices, const SVoiceSoundConfig& sound,
                               const SVoiceClientConfig& config, uint32_t flags)
{
    if (m_peer == nullptr)
        return DVERR_NOTINITIALIZED;
    if (m_state != EState::Idle)
        return DVERR_CONNECTED;
    // The size fields must hold exactly their defaults, 64 and 32; a caller that fills them
    // differently is refused before anything changes.
    if ((flags & DVFLAGS_SYNC) != 0 || sound.size != SVoiceSoundConfig().size ||
        config.size != SVoiceClientConfig().size)
        return DVERR_INVALIDPARAM;
    // After a failed connect the state is Idle but the thread still loops, so it has to be joined
    // before its fields are set anew and m_thread is assigned again.
    StopThread();
    if (devices.clock)
        m_clock = devices.clock;
    m_ownThread = devices.ownThread;
    m_mixer = devices.mixer;
    m_capture = devices.capture ? devices.capture() : nullptr;
    // A microphone that does not open is let go and the connect goes on: PumpMicrophone does
    // nothing on a null capture, while listening still works.
    if (m_capture != nullptr && !m_capture->Open(voicecodec::SampleRate))
        m_capture.reset();
    m_clientFlags = config.flags;
    m_captured.clear();
    m_hangover = 0;
    m_requested = false;
    m_connectStartMs = Now();
    {
        const std::lock_guard hold(m_targetLock);
        m_targets.clear();
        m_codec = CGuid();
    }
    // Set after the fields above and before the thread starts, since Step returns at once while
    // the state is Idle.
    m_state = EState::Connecting;
    if (m_ownThread)
    {
        {
            const std::lock_guard hold(m_wakeLock);
            m_stop = false;
        }
        m_thread = std::thread([this] { Run(); });
    }
    return DV_PENDING;
}

// Also needed after a failed connect, which leaves the state Idle with the thread still joinable;
// only without both is there nothing to disconnect.
uint32_t CVoiceClient::Disconnect(uint32_t /*flags*/)
{
    if (m_state == EState::Idle && !m_thread.joinable())
        return DVERR_NOTCONNECTED;
    // Everything below belongs to the voice thread or is shared with it, so the thread must have
    // ended before the microphone and the speakers go.
    StopThread();
    m_state = EState::Idle;
    if (m_capture != nullptr)
        m_capture->Close();
    m_capture.reset();
    m_speakers.clear();
    m_stats.speakers = 0;
    {
        const std::lock_guard hold(m_queueLock);
        m_queue.clear();
        m_rates.clear();
    }
    const std::lock_guard hold(m_targetLock);
    m_targets.clear();
    return DV_OK;
}

// Joins, so it must not run on the voice thread itself: a handler called from FinishConnect there
// may not call Disconnect or Connect.
void CVoiceClient::StopThread()
{
    if (!m_thread.joinable())
        return;
    {
        // Run reads the flag under the same lock, so the change cannot fall between its check and
        // its sleep, where the notification would be missed.
        const std::lock_guard hold(m_wakeLock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

// Replaces the whole list, and one id of 0 refuses all of it, leaving the old list in place. It
// works only once connected, which is already so when the handler hears of success.
uint32_t CVoiceClient::SetTransmitTargets(const uint32_t* ids, uint32_t count, uint32_t /*flags*/)
{
    if (count > 64 || (count != 0 && ids == nullptr))
        return DVERR_INVALIDPARAM;
    if (m_state != EState::Connected)
        return DVERR_NOTCONNECTED;
    if (std::find(ids, ids + count, 0u) != ids + count)
        return DVERR_INVALIDTARGET;
    const std::lock_guard hold(m_targetLock);
    m_targets.assign(ids, ids + count);
    return DV_OK;
}

std::vector<uint32_t> CVoiceClient::GetTransmitTargets() const
{
    const std::lock_guard hold(m_targetLock);
    return m_targets;
}

uint32_t CVoiceClient::GetSoundDeviceConfig(SVoiceSoundConfig* config, uint32_t* size) const
{
    if (size == nullptr)
        return DVERR_INVALIDPARAM;
    if (m_state != EState::Connected)
        return DVERR_NOTCONNECTED;
    if (config == nullptr || *size < SVoiceSoundConfig().size)
    {
        *size = SVoiceSoundConfig().size;
        return DVERR_BUFFERTOOSMALL;
    }
    *config = SVoiceSoundConfig();
    return DV_OK;
}

CGuid CVoiceClient::GetCodec() const
{
    const std::lock_guard hold(m_targetLock);
    return m_codec;
}

uint64_t CVoiceClient::Now() const
{
    return m_clock();
}

// ---- The session's thread. ----

void CVoiceClient::Drop(uint32_t sender, EDrop why)
{
    // Drops are counted from the session's thread and the voice thread alike; the atomic increment
    // gives each caller its own count, so a traced count appears once.
    const uint32_t count = ++m_stats.dropped[why];
    if (WorthTracing(count))
        TraceLog("Voice: dropped a message from %u: %s (%u so far)\n", sender, DropName(why), count);
}

// Once the ring is full, `next` points at the oldest arrival. With 60 frames accepted from 5000 to
// 5900 ms, one at 5990 is refused (990 ms) and one at 6000 is taken, overwriting the 5000. Refused
// frames are not recorded, so they do not prolong the wait. The caller holds m_queueLock.
bool CVoiceClient::Admit(uint32_t sender, uint64_t nowMs)
{
    // Bounds the map: a new sender beyond 64 takes the place of the one with the lowest id, whose
    // count starts over if he sends again.
    if (m_rates.size() >= SenderRates && m_rates.count(sender) == 0)
        m_rates.erase(m_rates.begin());
    SRate& rate = m_rates[sender];
    // The oldest of the last 60 accepted frames must be a second old before another is taken.
    if (rate.count == MaxFramesPerSecond && nowMs - rate.arrivals[rate.next] < 1000)
        return false;
    rate.arrivals[rate.next] = nowMs;
    rate.next = (rate.next + 1) % MaxFramesPerSecond;
    rate.count = std::min(rate.count + 1, MaxFramesPerSecond);
    return true;
}

// Only frames and connect results get through. The cheap checks of a frame come before Admit, so a
// frame refused for its size or codec does not use up the sender's rate.
void CVoiceClient::Receive(uint32_t sender, const uint8_t* data, size_t size)
{
    voicewire::EKind kind{};
    if (!voicewire::ReadKind(data, size, kind))
    {
        Drop(sender, DropMalformed);
        return;
    }
    const uint64_t now = Now();
    {
        const std::lock_guard hold(m_queueLock);
        if (kind == voicewire::EKind::Frame)
        {
            voicewire::SFrame frame;
            voicewire::ReadFrame(data, size, frame);
            if (frame.size == 0)
            {
                Drop(sender, DropEmpty);
                return;
            }
            if (frame.size > voicecodec::MaxPayloadBytes)
            {
                Drop(sender, DropTooLong);
                return;
            }
            if (voicecodec::FindByWireId(frame.codec) == nullptr)
            {
                Drop(sender, DropUnknownCodec);
                return;
            }
            if (!Admit(sender, now))
            {
                Drop(sender, DropTooMany);
                return;
            }
        }
        else if (kind != voicewire::EKind::ConnectResult)
        {
            Drop(sender, DropMalformed);
            return;
        }
        // Frames and connect results share this limit of 480. A frame dropped here has already
        // been counted by Admit.
        if (m_queue.size() >= MaxQueued)
        {
            Drop(sender, DropTooMany);
            return;
        }
        // The bytes are copied because the voice thread reads them after this call has returned.
        m_queue.push_back(SMessage{sender, std::vector<uint8_t>(data, data + size), now});
    }
    m_wake.notify_one();
}

void CVoiceClient::DropFromStranger(uint32_t sender)
{
    Drop(sender, DropStranger);
}

// ---- The voice thread. ----

void CVoiceClient::Run()
{
    for (;;)
    {
        {
            std::unique_lock hold(m_wakeLock);
            m_wake.wait_for(hold, StepPeriod, [this] { return m_stop; });
            if (m_stop)
                return;
        }
        // Runs without m_wakeLock, so StopThread can set the flag during a pass; its join then
        // waits for that pass to end.
        Step();
    }
}

void CVoiceClient::Step()
{
    if (m_state == EState::Idle)
        return;
    const uint64_t now = Now();
    std::vector<SMessage> arrived;
    {
        const std::lock_guard hold(m_queueLock);
        // Taking the whole queue in one swap keeps the lock short: the session's thread can go on
        // filing while the messages are handled.
        arrived.swap(m_queue);
    }
    // Messages come before the timeout check, so an answer already waiting wins over a timeout due
    // in the same pass.
    for (SMessage& message : arrived)
        Handle(message, now);
    if (m_state == EState::Connecting)
    {
        if (now - m_connectStartMs >= ConnectTimeoutMs)
            FinishConnect(DVERR_TIMEOUT, nullptr);
        else if (!m_requested || now - m_lastRequestMs >= ConnectRetryMs)
            SendConnectRequest(now);
    }
    PumpMicrophone();
    FeedSpeakers(now);
}

// Sent at once on the first pass and then every 250 ms, which allows about 40 tries before the 10
// seconds are over.
void CVoiceClient::SendConnectRequest(uint64_t nowMs)
{
    m_lastRequestMs = nowMs;
    // Set even when no host is known, so that case also waits for the retry period instead of
    // asking on every pass.
    m_requested = true;
    // The host may not be known yet right after the session was hosted: the next try asks again.
    m_host = m_peer->GetHostPlayer();
    if (m_host == 0)
        return;
    const std::vector<uint8_t> request = voicewire::WriteConnectRequest();
    uint32_t handle = 0;
    m_peer->SendTo(m_host, request.data(), request.size(), 0, 0,
                   platform::net::DPNSEND_VOICE | platform::net::DPNSEND_GUARANTEED | platform::net::DPNSEND_NOCOMPLETE,
                   &handle);
}

void CVoiceClient::Handle(SMessage& message, uint64_t nowMs)
{
    voicewire::EKind kind{};
    // The result needs no check: Receive queued only messages whose kind it could read.
    voicewire::ReadKind(message.bytes.data(), message.bytes.size(), kind);
    if (kind == voicewire::EKind::ConnectResult)
    {
        voicewire::SConnectResult result;
        // Repeated requests can bring repeated answers. The first one ends the Connecting state,
        // so the others are dropped here and cannot open the encoder again.
        if (m_state != EState::Connecting || message.sender != m_host ||
            !voicewire::ReadConnectResult(message.bytes.data(), message.bytes.size(), result))
        {
            Drop(message.sender, DropMalformed);
            return;
        }
        const voicecodec::SCodec* codec = voicecodec::FindByGuid(result.codec);
        uint32_t code = result.result;
        if (code == DV_OK && codec == nullptr)
            code = DVERR_COMPRESSIONNOTSUPPORTED;
        // A server that answers success with a pending code or another success code has still refused.
        if (code != DV_OK && !platform::net::Failed(code))
            code = DVERR_GENERIC;
        FinishConnect(code, codec);
        return;
    }
    voicewire::SFrame frame;
    voicewire::ReadFrame(message.bytes.data(), message.bytes.size(), frame);
    if (m_state != EState::Connected)
    {
        Drop(message.sender, DropNotConnected);
        return;
    }
    auto found = m_speakers.find(message.sender);
    if (found == m_speakers.end())
    {
        // A seventeenth speaker waits until FeedSpeakers lets one go. The drop counts under the
        // same reason as a sender over his rate.
        if (m_speakers.size() >= MaxSpeakers)
        {
            Drop(message.sender, DropTooMany);
            return;
        }
        found = m_speakers.emplace(message.sender, std::make_unique<CVoicePlayback>(m_mixer)).first;
    }
    // Counts frames handed to a speaker, including those Add then finds late.
    ++m_stats.framesAccepted;
    found->second->Add(frame.sequence, frame.payload, frame.size, nowMs);
}

// `codec` may be null only with a failed result. An encoder that does not open turns a success
// into a failure.
void CVoiceClient::FinishConnect(uint32_t result, const voicecodec::SCodec* codec)
{
    if (result == DV_OK && !m_encoder.Open(codec->opusBitRate))
        result = DVERR_COMPRESSIONNOTSUPPORTED;
    if (result == DV_OK)
    {
        m_wireCodec = codec->wireId;
        {
            const std::lock_guard hold(m_targetLock);
            m_codec = codec->info.guid;
        }
        // The codec is stored before the state changes, so whoever sees Connected also finds the
        // codec.
        m_state = EState::Connected;
    }
    else
        m_state = EState::Idle;
    SVoiceConnectResult message;
    message.result = result;
    // Called after the state is set, so the handler can already set transmit targets. The message
    // lives on this stack and is valid only during the call.
    if (m_handler != nullptr)
        m_handler(m_context, DVMSGID_CONNECTRESULT, &message);
}

void CVoiceClient::PumpMicrophone()
{
    if (m_capture == nullptr)
        return;
    constexpr size_t Chunk = 4 * voicecodec::FrameSamples;
    std::array<int16_t, Chunk> read = {};
    // Empties the device completely, also while still connecting, so no old speech piles up to be
    // sent later.
    for (size_t got = m_capture->Read(read.data(), Chunk); got > 0; got = m_capture->Read(read.data(), Chunk))
        m_captured.insert(m_captured.end(), read.begin(), read.begin() + static_cast<std::ptrdiff_t>(got));
    // Keeps the newest five frames and drops what is older.
    if (m_captured.size() > MaxCapturedSamples)
        m_captured.erase(m_captured.begin(),
                         m_captured.end() - static_cast<std::ptrdiff_t>(MaxCapturedSamples / voicecodec::FrameSamples *
                                                                        voicecodec::FrameSamples));
    size_t at = 0;
    for (; at + voicecodec::FrameSamples <= m_captured.size(); at += voicecodec::FrameSamples)
    {
        int16_t* frame = m_captured.data() + at;
        // 64 bits, because a few full-scale samples squared (about 2^30 each) already overflow 32.
        // The energy is taken after the gain, so the gain also makes the speech threshold easier
        // to reach.
        int64_t energy = 0;
        for (size_t i = 0; i < voicecodec::FrameSamples; ++i)
        {
            int32_t sample = frame[i];
            if ((m_clientFlags & DVCLIENTCONFIG_AUTORECORDVOLUME) != 0)
                sample = std::clamp(sample * RecordGain, -32768, 32767);
            frame[i] = static_cast<int16_t>(sample);
            energy += static_cast<int64_t>(sample) * sample;
        }
        // The sequence counts every 20 ms of the microphone, sent or not: a receiver tells pauses from losses.
        const uint16_t sequence = m_sequence++;
        const bool loud = energy >= SpeechMeanSquare * static_cast<int64_t>(voicecodec::FrameSamples);
        // A loud frame sets the count to 15. The quiet frames after it count down first and are
        // sent while the count is above 0, so 14 of them follow, which keeps soft word endings.
        if (loud)
            m_hangover = HangoverFrames;
        else if (m_hangover > 0)
            --m_hangover;
        const bool speaking = (m_clientFlags & DVCLIENTCONFIG_AUTOVOICEACTIVATED) == 0 || loud || m_hangover > 0;
        if (speaking && m_state == EState::Connected)
            SendFrame(frame, sequence);
    }
    // Less than one frame is left over and is completed by the next read.
    m_captured.erase(m_captured.begin(), m_captured.begin() + static_cast<std::ptrdiff_t>(at));
}

void CVoiceClient::SendFrame(const int16_t* frame, uint16_t sequence)
{
    std::vector<uint32_t> targets;
    {
        const std::lock_guard hold(m_targetLock);
        // Copied, so that encoding and sending run without the lock and SetTransmitTargets need
        // not wait for them.
        targets = m_targets;
    }
    if (targets.empty())
        return;
    std::array<uint8_t, voicecodec::MaxPayloadBytes> payload = {};
    const size_t size = m_encoder.Encode(frame, payload.data(), payload.size());
    if (size == 0)
        return;
    voicewire::WriteFrame(m_wireCodec, sequence, payload.data(), size, m_packet);
    // One encoded packet serves every target. It goes without the guaranteed flag: a lost frame is
    // concealed by the receiver's playback.
    for (const uint32_t target : targets)
    {
        uint32_t handle = 0;
        m_peer->SendTo(target, m_packet.data(), m_packet.size(), 0, 0,
                       platform::net::DPNSEND_VOICE | platform::net::DPNSEND_NOCOMPLETE, &handle);
    }
    ++m_stats.framesSent;
}

// Feeds each speaker and sums the counts anew. A speaker's counts are moved to m_retired before he
// is erased, so the totals do not fall: 100 retired and 40 live frames give 140 played before and
// after.
void CVoiceClient::FeedSpeakers(uint64_t nowMs)
{
    const int32_t volume = m_volume;
    uint32_t speaking = 0;
    uint32_t played = 0;
    uint32_t concealed = 0;
    uint32_t late = 0;
    uint32_t errors = 0;
    for (auto it = m_speakers.begin(); it != m_speakers.end();)
    {
        CVoicePlayback& speaker = *it->second;
        speaker.Feed(nowMs, volume);
        const CVoicePlayback::SCounts& counts = speaker.GetCounts();
        // Only an idle speaker is erased, so nothing still waiting or playing is cut off. The
        // buffer is kept through short pauses.
        if (speaker.IsIdle() && nowMs - speaker.GetLastHeardMs() >= SpeakerKeptMs)
        {
            m_retired.played += counts.played;
            m_retired.concealed += counts.concealed;
            m_retired.late += counts.late + counts.pushedOut;
            m_retired.decodeErrors += counts.decodeErrors;
            it = m_speakers.erase(it);
            continue;
        }
        played += counts.played;
        concealed += counts.concealed;
        late += counts.late + counts.pushedOut;
        errors += counts.decodeErrors;
        speaking += speaker.IsPlaying() ? 1 : 0;
        ++it;
    }
    // Counts those playing now, not the buffers held.
    m_stats.speakers = speaking;
    m_stats.framesPlayed = m_retired.played + played;
    m_stats.framesConcealed = m_retired.concealed + concealed;
    m_stats.framesLate = m_retired.late + late;
    m_stats.decodeErrors = m_retired.decodeErrors + errors;
}
