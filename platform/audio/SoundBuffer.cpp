/*
 * Holds the samples and playback settings of one sound, which the mixer knows as a voice. The
 * mixer's own lock guards the state they share. A primary buffer has no samples and is no voice;
 * it carries an output format and gives access to the listener. Sample data changes in two steps:
 * Lock hands out a staged copy and Unlock writes it back. Lifetime goes by reference count, and
 * the last Release takes the voice out of the mixer before deleting the buffer.
 */
#include "platform/audio/SoundBuffer.h"

#include "platform/audio/SoundMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace platform
{

namespace
{

bool IsPrimary(uint32_t flags)
{
    return (flags & SoundBufferFlags::Primary) != 0;
}

} // namespace

// A primary buffer stops early, with no data and no voice, whatever size the description asks for.
// For the others the voice is added last, so the mixer cannot meet a buffer whose samples are not
// filled yet.
SoundBuffer::SoundBuffer(std::shared_ptr<SoundMixer> mixer, const SoundBufferDesc& desc)
    : m_mixer(std::move(mixer)), m_flags(desc.flags), m_bytes(IsPrimary(desc.flags) ? 0 : desc.bytes),
      m_format(desc.format), m_frequency(desc.format.rate)
{
    if (IsPrimary(m_flags))
        return;
    // At least 1, so that a zero block size does not divide by zero below.
    const uint32_t align = std::max<uint32_t>(m_format.BlockAlign(), 1);
    // Silence is the midpoint 0x80 for unsigned 8-bit samples and 0 for signed 16-bit ones.
    m_data.assign(m_bytes, m_format.bits == 8 ? 0x80 : 0);
    // Whole frames only: 10 bytes of 4-byte frames count as 2.
    m_frames = m_bytes / align;
    const std::lock_guard hold(m_mixer->Lock());
    m_mixer->AddVoice(this);
}

SoundBuffer::~SoundBuffer() = default;

int32_t SoundBuffer::Release()
{
    const int32_t left = --m_refs;
    if (left == 0)
    {
        {
            // The voice leaves under the lock, before the memory goes. The inner scope must end
            // before the delete, because the buffer may hold the last reference to the mixer and
            // so to the mutex being held.
            const std::lock_guard hold(m_mixer->Lock());
            m_mixer->RemoveVoice(this);
        }
        delete this;
    }
    return left;
}

SoundFormat SoundBuffer::GetFormat() const
{
    const std::lock_guard hold(m_mixer->Lock());
    return m_format;
}

// Neither this nor Stop moves m_phase, so a stopped buffer goes on from where it was unless
// SetCurrentPosition is called. A call while already playing only changes the looping.
bool SoundBuffer::Play(bool looping)
{
    if (IsPrimary(m_flags))
        return true;
    const std::lock_guard hold(m_mixer->Lock());
    m_playing = true;
    m_looping = looping;
    return true;
}

bool SoundBuffer::Stop()
{
    const std::lock_guard hold(m_mixer->Lock());
    m_playing = false;
    return true;
}

uint32_t SoundBuffer::GetStatus() const
{
    const std::lock_guard hold(m_mixer->Lock());
    // Looping is reported only together with Playing, although m_looping keeps its value after
    // Stop.
    if (!m_playing)
        return 0;
    return SoundStatus::Playing | (m_looping ? SoundStatus::Looping : 0);
}

bool SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const
{
    if (IsPrimary(m_flags))
        return false;
    const std::lock_guard hold(m_mixer->Lock());
    // m_phase is 32.32 fixed point: the high half counts frames, the low half is the fraction of a
    // frame. Frame 100 with 4-byte frames gives offset 400. Play and write positions are reported
    // as the same.
    const uint32_t offset = static_cast<uint32_t>(m_phase >> 32) * m_format.BlockAlign();
    if (play != nullptr)
        *play = offset;
    if (write != nullptr)
        *write = offset;
    return true;
}

bool SoundBuffer::SetCurrentPosition(uint32_t offset)
{
    if (IsPrimary(m_flags) || offset >= m_bytes)
        return false;
    const std::lock_guard hold(m_mixer->Lock());
    // Rounds down to the start of a frame and clears the fraction: offset 403 with 4-byte frames
    // sets frame 100.
    m_phase = static_cast<uint64_t>(offset / m_format.BlockAlign()) << 32;
    return true;
}

bool SoundBuffer::SetVolume(int32_t volume)
{
    if ((m_flags & SoundBufferFlags::CtrlVolume) == 0 || volume < SoundVolumeMin || volume > SoundVolumeMax)
        return false;
    const std::lock_guard hold(m_mixer->Lock());
    m_volume = volume;
    // Volume, pan and the 3D setters must clear this flag so that the cached gains count as stale;
    // the frequency setter leaves it alone.
    m_gainsValid = false;
    return true;
}

bool SoundBuffer::GetVolume(int32_t* volume) const
{
    if ((m_flags & SoundBufferFlags::CtrlVolume) == 0 || volume == nullptr)
        return false;
    const std::lock_guard hold(m_mixer->Lock());
    *volume = m_volume;
    return true;
}

bool SoundBuffer::SetPan(int32_t pan)
{
    if ((m_flags & SoundBufferFlags::CtrlPan) == 0 || pan < SoundPanLeft || pan > SoundPanRight)
        return false;
    const std::lock_guard hold(m_mixer->Lock());
    m_pan = pan;
    m_gainsValid = false;
    return true;
}

bool SoundBuffer::GetPan(int32_t* pan) const
{
    if ((m_flags & SoundBufferFlags::CtrlPan) == 0 || pan == nullptr)
        return false;
    const std::lock_guard hold(m_mixer->Lock());
    *pan = m_pan;
    return true;
}

bool SoundBuffer::SetFrequency(uint32_t frequency)
{
    if (IsPrimary(m_flags) || (frequency != 0 && (frequency < SoundFrequencyMin || frequency > SoundFrequencyMax)))
        return false;
    const std::lock_guard hold(m_mixer->Lock());
    // 0 goes back to the rate of the buffer's own format.
    m_frequency = frequency == 0 ? m_format.rate : frequency;
    return true;
}

bool SoundBuffer::GetFrequency(uint32_t* frequency) const
{
    if (frequency == nullptr)
        return false;
    const std::lock_guard hold(m_mixer->Lock());
    *frequency = m_frequency;
    return true;
}

// Hands out a copy of the range instead of the samples themselves, so the mixer's lock is not held
// while the caller writes, and nothing changes in m_data until Unlock. The range may wrap past the
// end: with 1000 bytes, offset 900 and 300 bytes, first gets 100 and second 200. Only one lock can
// be open at a time, as another call reuses m_staging and the earlier pointers lose their meaning.
bool SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                       uint32_t* secondBytes, uint32_t flags)
{
    if (IsPrimary(m_flags) || first == nullptr || firstBytes == nullptr || m_bytes == 0)
        return false;
    // Replaces the caller's offset and size before the range check, so their values do not matter
    // with this flag.
    if ((flags & SoundLockEntireBuffer) != 0)
    {
        offset = 0;
        bytes = m_bytes;
    }
    if (offset >= m_bytes || bytes == 0 || bytes > m_bytes)
        return false;
    const std::lock_guard hold(m_mixer->Lock());
    // Only the locked bytes are staged: a streaming buffer is locked for a few kilobytes hundreds of times a second.
    const uint32_t head = std::min(bytes, m_bytes - offset);
    // Filled with the current samples, so bytes the caller leaves untouched are written back
    // unchanged.
    m_staging.assign(m_data.begin() + offset, m_data.begin() + offset + head);
    m_staging.insert(m_staging.end(), m_data.begin(), m_data.begin() + (bytes - head));
    m_lockOffset = offset;
    m_lockHead = head;
    *first = m_staging.data();
    *firstBytes = head;
    if (second != nullptr)
        *second = head < bytes ? m_staging.data() + head : nullptr;
    if (secondBytes != nullptr)
        *secondBytes = bytes - head;
    // A range that wraps needs both second arguments; one that does not wrap can do without them.
    return head == bytes || (second != nullptr && secondBytes != nullptr);
}

// Writes back only the bytes the caller reports, which may be fewer than were locked, then ends
// the lock. Without an open lock the staging is empty and the answer is false.
bool SoundBuffer::Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes)
{
    const std::lock_guard hold(m_mixer->Lock());
    if (m_staging.empty())
        return false;
    uint8_t* base = m_staging.data();
    const size_t staged = m_staging.size();
    const auto copy = [&](void* span, uint32_t count)
    {
        if (span == nullptr || count == 0)
            return true;
        const uint8_t* at = static_cast<const uint8_t*>(span);
        // The span must lie wholly inside the staging; the count is compared with the room left
        // after its start, so no sum can overflow.
        if (at < base || at > base + staged || count > staged - static_cast<size_t>(at - base))
            return false;
        // Staged bytes before the head go back from the lock's offset, the rest to the buffer's start.
        size_t from = static_cast<size_t>(at - base);
        const size_t to = from + count;
        // A span may cross the head. In the 1000-byte example, first given with all 300 bytes
        // sends 100 to offset 900 and the other 200 to offset 0.
        if (from < m_lockHead)
        {
            const size_t n = std::min<size_t>(to, m_lockHead) - from;
            std::memcpy(m_data.data() + m_lockOffset + from, base + from, n);
            from += n;
        }
        if (from < to)
            std::memcpy(m_data.data() + (from - m_lockHead), base + from, to - from);
        return true;
    };
    // A refused first span keeps the second from being copied, and the lock ends all the same.
    const bool ok = copy(first, firstBytes) && copy(second, secondBytes);
    m_staging.clear();
    m_staging.shrink_to_fit();
    return ok;
}

// Works for mono buffers only. The answer is this same object with one more reference, which the
// caller gives back through Release.
SoundBuffer* SoundBuffer::Query3D()
{
    if ((m_flags & SoundBufferFlags::Ctrl3D) == 0 || IsPrimary(m_flags) || m_format.channels != 1)
        return nullptr;
    AddRef();
    return this;
}

// Forms the rest of a setter's body, returns included, so a setter's own argument checks must come
// before it. The parentheses around SoundVector{x, y, z} in the calls are needed: braces do not
// stop the preprocessor from splitting an argument at commas.
#define SOUND_3D_SETTER(body)                                                                                          \
    if ((m_flags & SoundBufferFlags::Ctrl3D) == 0 || IsPrimary(m_flags))                                               \
        return false;                                                                                                  \
    const std::lock_guard hold(m_mixer->Lock());                                                                       \
    body;                                                                                                              \
    m_gainsValid = false;                                                                                              \
    return true

bool SoundBuffer::Set3DPosition(float x, float y, float z)
{
    SOUND_3D_SETTER(m_position = (SoundVector{x, y, z}));
}

bool SoundBuffer::Set3DVelocity(float x, float y, float z)
{
    SOUND_3D_SETTER(m_velocity = (SoundVector{x, y, z}));
}

bool SoundBuffer::SetMinDistance(float distance)
{
    // Written as a negation so that NaN is refused along with zero and negative distances.
    if (!(distance > 0.0f))
        return false;
    SOUND_3D_SETTER(m_minDistance = distance);
}

bool SoundBuffer::SetMaxDistance(float distance)
{
    if (!(distance > 0.0f))
        return false;
    SOUND_3D_SETTER(m_maxDistance = distance);
}

bool SoundBuffer::Set3DMode(Sound3DMode mode)
{
    SOUND_3D_SETTER(m_mode = mode);
}

bool SoundBuffer::SetConeAngles(uint32_t inside, uint32_t outside)
{
    if (inside > 360 || outside > 360 || inside > outside)
        return false;
    // Cones are kept at full circles by every user; the angles are accepted and not modelled.
    SOUND_3D_SETTER((void)0);
}

bool SoundBuffer::SetConeOrientation(float x, float y, float z)
{
    SOUND_3D_SETTER(m_coneOrientation = (SoundVector{x, y, z}));
}

bool SoundBuffer::SetConeOutsideVolume(int32_t volume)
{
    if (volume < SoundVolumeMin || volume > SoundVolumeMax)
        return false;
    SOUND_3D_SETTER((void)0);
}

#undef SOUND_3D_SETTER

SoundVector SoundBuffer::Get3DPosition() const
{
    // The lock keeps the three coordinates from one update together.
    const std::lock_guard hold(m_mixer->Lock());
    return m_position;
}

float SoundBuffer::GetMinDistance() const
{
    const std::lock_guard hold(m_mixer->Lock());
    return m_minDistance;
}

float SoundBuffer::GetMaxDistance() const
{
    const std::lock_guard hold(m_mixer->Lock());
    return m_maxDistance;
}

Sound3DMode SoundBuffer::Get3DMode() const
{
    const std::lock_guard hold(m_mixer->Lock());
    return m_mode;
}

bool SoundBuffer::SetFormat(const SoundFormat& format)
{
    // Only a primary buffer may change format; the frame count and byte offsets of the others rest
    // on the format they were made with.
    if (!IsPrimary(m_flags) || format.channels < 1 || format.channels > 2 || (format.bits != 8 && format.bits != 16) ||
        format.rate < SoundFrequencyMin || format.rate > SoundFrequencyMax)
        return false;
    // Called before the lock is taken: the mutex is not recursive, so a callee that locks it would
    // hang if this moved below.
    m_mixer->SetOutputRate(format.rate);
    const std::lock_guard hold(m_mixer->Lock());
    m_format = format;
    return true;
}

SoundListener* SoundBuffer::QueryListener()
{
    if (!IsPrimary(m_flags) || (m_flags & SoundBufferFlags::Ctrl3D) == 0)
        return nullptr;
    // Unlike Query3D this adds no reference, so the caller has nothing to release, and the pointer
    // must not outlive the mixer.
    return &m_mixer->GetListener();
}

} // namespace platform
