/*
 * Turns one speaker's numbered frames into steady sound. Add files frames by sequence in m_slots,
 * and Feed decodes them in order into a ring buffer a little ahead of the mixer. The first frame
 * moves the state from Idle to Buffering, Start moves it to Playing, and Stop returns it to Idle
 * once all is played. m_written and m_played count samples since Start; their difference is the
 * sound still ahead. Nothing here takes a lock, so Add and Feed must be called from the same
 * thread.
 */
#include "core/Network/CVoicePlayback.h"

#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundMixer.h"
#include "platform/audio/SoundTypes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{

// The counters are in samples, the sound buffer's offsets in bytes; this converts between them.
constexpr uint32_t SampleBytes = sizeof(int16_t);

} // namespace

CVoicePlayback::CVoicePlayback(std::shared_ptr<platform::SoundMixer> mixer) : m_mixer(std::move(mixer))
{
    m_decoder.Open();
}

CVoicePlayback::~CVoicePlayback()
{
    if (m_buffer != nullptr)
        m_buffer->Release();
}

// Returns false only for a frame whose turn has passed. A duplicate of a waiting frame returns
// true and changes nothing.
bool CVoicePlayback::Add(uint16_t sequence, const uint8_t* payload, size_t size, uint64_t nowMs)
{
    m_lastHeardMs = nowMs;
    if (m_state == EState::Idle)
    {
        for (SSlot& slot : m_slots)
            slot.present = false;
        m_queued = 0;
        // Each burst starts at its own first frame, so a pause in the sequence is not concealed. A
        // frame overtaken by that first one counts as late.
        m_next = sequence;
        m_state = EState::Buffering;
        m_bufferingSinceMs = nowMs;
    }
    // The signed 16-bit difference survives the wrap: with m_next at 65534, sequence 1 is 3 ahead
    // and 65530 is 4 behind.
    const auto ahead = static_cast<int16_t>(static_cast<uint16_t>(sequence - m_next));
    if (ahead < 0)
    {
        ++m_counts.late;
        return false;
    }
    if (static_cast<uint32_t>(ahead) > MaxAhead)
    {
        // Too much waits (or the speaker jumped ahead): the oldest frames make way.
        const auto next = static_cast<uint16_t>(sequence - MaxAhead);
        for (uint16_t at = m_next; at != next; ++at)
        {
            SSlot& slot = SlotOf(at);
            if (slot.present && slot.sequence == at)
            {
                slot.present = false;
                --m_queued;
                ++m_counts.pushedOut;
            }
        }
        m_next = next;
    }
    SSlot& slot = SlotOf(sequence);
    if (slot.present && slot.sequence == sequence)
        return true;
    // A slot still holding another sequence is overwritten, which leaves the number of waiting
    // frames as it was.
    if (!slot.present)
        ++m_queued;
    slot.present = true;
    slot.sequence = sequence;
    slot.size = static_cast<uint16_t>(std::min<size_t>(size, slot.payload.size()));
    std::copy_n(payload, slot.size, slot.payload.begin());
    return true;
}

void CVoicePlayback::Feed(uint64_t nowMs, int32_t volume)
{
    if (m_state == EState::Buffering)
    {
        const uint32_t frames = JitterSamples / voicecodec::FrameSamples;
        // Playback waits for enough frames, or for JitterMs after the first, so that a short
        // utterance is heard too.
        if ((m_queued >= frames || nowMs - m_bufferingSinceMs >= JitterMs) && !Start())
            return;
    }
    if (m_state != EState::Playing)
        return;
    // The volume is remembered only when the buffer took it, so a failed change is tried again on
    // the next call.
    if (volume != m_volume &&
        m_buffer->SetVolume(std::clamp(volume, platform::SoundVolumeMin, platform::SoundVolumeMax)))
        m_volume = volume;
    UpdatePlayed();
    // The mixer ran past what was written (this thread was late): go on from where it is.
    m_written = std::max(m_written, m_played);
    std::array<int16_t, voicecodec::FrameSamples> frame = {};
    // Ends when nothing waits, so the end of speech is not stretched by concealment.
    while (m_written - m_played < JitterSamples && m_queued > 0)
    {
        SSlot& slot = SlotOf(m_next);
        if (slot.present && slot.sequence == m_next)
        {
            if (!m_decoder.Decode(slot.payload.data(), slot.size, frame.data()))
                ++m_counts.decodeErrors;
            slot.present = false;
            --m_queued;
            ++m_counts.played;
        }
        else
        {
            // A frame lost or late while later ones wait.
            m_decoder.Conceal(frame.data());
            ++m_counts.concealed;
        }
        Write(frame.data());
        ++m_next;
    }
    if (m_queued == 0 && m_played >= m_written)
        Stop();
}

// The buffer is made once and reused by later bursts. It is silenced and rewound because the
// counters below restart at 0 and must match its position.
bool CVoicePlayback::Start()
{
    if (m_buffer == nullptr)
    {
        if (m_mixer == nullptr)
            return false;
        platform::SoundBufferDesc desc;
        desc.flags = platform::SoundBufferFlags::CtrlVolume | platform::SoundBufferFlags::LocSoftware;
        desc.bytes = RingSamples * SampleBytes;
        desc.format.rate = voicecodec::SampleRate;
        desc.format.channels = 1;
        desc.format.bits = 16;
        m_buffer = new platform::SoundBuffer(m_mixer, desc);
    }
    void* first = nullptr;
    uint32_t firstBytes = 0;
    if (m_buffer->Lock(0, 0, &first, &firstBytes, nullptr, nullptr, platform::SoundLockEntireBuffer))
    {
        std::memset(first, 0, firstBytes);
        m_buffer->Unlock(first, firstBytes, nullptr, 0);
    }
    m_buffer->SetCurrentPosition(0);
    m_written = 0;
    m_played = 0;
    m_cursor = 0;
    m_buffer->Play(true);
    m_state = EState::Playing;
    return true;
}

void CVoicePlayback::Stop()
{
    if (m_buffer != nullptr)
        m_buffer->Stop();
    m_state = EState::Idle;
}

// Adds the way the cursor went since the last call, across the ring's end: in a ring of 1000
// samples, from 990 to 10 is 20. A full turn between two calls would go unseen.
void CVoicePlayback::UpdatePlayed()
{
    uint32_t play = 0;
    if (!m_buffer->GetCurrentPosition(&play, nullptr))
        return;
    const uint32_t cursor = (play / SampleBytes) % RingSamples;
    m_played += (cursor + RingSamples - m_cursor) % RingSamples;
    m_cursor = cursor;
}

void CVoicePlayback::Write(const int16_t* frame)
{
    // The frame, then a frame of silence after it: should the mixer run past the end, it plays nothing old.
    constexpr uint32_t Samples = voicecodec::FrameSamples;
    std::array<int16_t, 2 * Samples> bytes = {};
    std::copy_n(frame, Samples, bytes.begin());
    // A range that crosses the ring's end comes back from Lock in two parts.
    const uint32_t offset = static_cast<uint32_t>(m_written % RingSamples) * SampleBytes;
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    if (m_buffer->Lock(offset, static_cast<uint32_t>(sizeof(bytes)), &first, &firstBytes, &second, &secondBytes, 0))
    {
        std::memcpy(first, bytes.data(), firstBytes);
        if (second != nullptr)
            std::memcpy(second, reinterpret_cast<const uint8_t*>(bytes.data()) + firstBytes, secondBytes);
        m_buffer->Unlock(first, firstBytes, second, secondBytes);
    }
    // Advances by one frame only, so the next frame overwrites the silence. It also advances when
    // Lock fails, which keeps the later frames in their time.
    m_written += Samples;
}
