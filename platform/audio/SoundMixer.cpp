/*
 * Renders playing buffers into 16-bit stereo and works out how loud each is on either side. Mix
 * goes block by block: it refreshes a voice's cached gains if they are stale, lets MixVoice
 * resample and add the voice to a 32-bit accumulator, then clamps the sums into the output and
 * copies them to a running capture. One mutex guards the voices, the listener state and the
 * capture. ComputeGains, MixVoice, AddVoice and RemoveVoice don't take it themselves and count on
 * the caller holding it.
 */
#include "platform/audio/SoundMixer.h"

#include "platform/audio/SoundBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace platform
{

namespace
{

double Length(const SoundVector& v)
{
    return std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y + static_cast<double>(v.z) * v.z);
}

double Dot(double ax, double ay, double az, const SoundVector& b)
{
    return ax * b.x + ay * b.y + az * b.z;
}

// One sample of a buffer as 16 bits: 8-bit data is unsigned.
int32_t SampleAt(const SoundBuffer& buffer, const uint8_t* data, uint16_t bits, uint32_t index)
{
    (void)buffer;
    // Byte 128 is silence: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    if (bits == 8)
        return (static_cast<int32_t>(data[index]) - 128) * 256;
    int16_t value;
    std::memcpy(&value, data + static_cast<size_t>(index) * 2, 2);
    return value;
}

} // namespace

SoundMixer::SoundMixer() = default;

uint32_t SoundMixer::GetOutputRate()
{
    const std::lock_guard hold(m_lock);
    return m_outputRate;
}

void SoundMixer::SetOutputRate(uint32_t rate)
{
    // The handler is copied under the lock but called after it is released, because reopening the
    // output may come back to the mixer and std::mutex isn't recursive.
    std::function<void(uint32_t)> handler;
    {
        const std::lock_guard hold(m_lock);
        // Setting the current rate again stops here, so it doesn't trigger another reopening.
        if (m_outputRate == rate)
            return;
        m_outputRate = rate;
        handler = m_rateChanged;
    }
    if (handler)
        handler(rate);
}

void SoundMixer::SetRateChangeHandler(std::function<void(uint32_t)> handler)
{
    const std::lock_guard hold(m_lock);
    m_rateChanged = std::move(handler);
}

double SoundMixer::VolumeFactor(int32_t volume)
{
    // The minimum is treated as true silence; the formula would still give 0.00001 at -10000.
    // Values above 0 count as 0, so nothing is amplified. For example, -2000 gives 0.1.
    if (volume <= SoundVolumeMin)
        return 0.0;
    return std::pow(10.0, std::min(volume, 0) / 2000.0);
}

double SoundMixer::DistanceGain(double distance, double minDistance, double maxDistance, double rolloff,
                                bool muteBeyondMax)
{
    // Past the maximum the sound is either cut or stops fading. With minimum 1, maximum 2 and
    // rolloff 1, distance 3 is taken as 2 and gives 1 / (1 + 1) = 0.5.
    if (distance > maxDistance)
    {
        if (muteBeyondMax)
            return 0.0;
        distance = maxDistance;
    }
    if (distance <= minDistance || minDistance <= 0.0)
        return 1.0;
    return minDistance / (minDistance + rolloff * (distance - minDistance));
}

void SoundMixer::DirectionGains(double x, double z, double& left, double& right)
{
    // The angle from straight ahead, folded to a side position -1 (left) .. 1 (right), then constant power.
    const double side = (x == 0.0 && z == 0.0) ? 0.0 : std::sin(std::atan2(x, z));
    // The side maps to an angle from 0 to a quarter turn, so the squares of the two gains add up
    // to 1. Straight ahead gives about 0.707 on both sides, x = 1 with z = 0 gives 0 and 1. A
    // source behind sounds like its mirror image in front.
    const double angle = (side + 1.0) * std::numbers::pi / 4.0;
    left = std::cos(angle);
    right = std::sin(angle);
}

int32_t SoundMixer::ToQ16(double gain)
{
    // The negated test also turns NaN into silence.
    if (!(gain > 0.0))
        return 0;
    if (gain >= 1.0)
        return UnityGain;
    return static_cast<int32_t>(std::lround(gain * UnityGain));
}

// Multiplies volume, distance and direction (or pan) as doubles and rounds to Q16 only once, at
// the end.
SoundMixer::Gains SoundMixer::ComputeGains(const SoundBuffer& buffer) const
{
    double left = VolumeFactor(buffer.m_volume);
    double right = left;
    const bool positioned = (buffer.m_flags & SoundBufferFlags::Ctrl3D) != 0 && buffer.m_mode != Sound3DMode::Disabled;
    if (positioned)
    {
        const SoundListener::State& listener = m_listener.m_state;
        double x = buffer.m_position.x;
        double y = buffer.m_position.y;
        double z = buffer.m_position.z;
        // A head-relative position is already in the listener's axes and skips this change of
        // axes.
        if (buffer.m_mode == Sound3DMode::Normal)
        {
            const double dx = x - listener.position.x;
            const double dy = y - listener.position.y;
            const double dz = z - listener.position.z;
            // The listener's right hand is top x front (left-handed axes: x right, y up, z ahead).
            const SoundVector& f = listener.front;
            const SoundVector& t = listener.top;
            // With the default top (0, 1, 0) and front (0, 0, 1) this gives (1, 0, 0).
            SoundVector r{t.y * f.z - t.z * f.y, t.z * f.x - t.x * f.z, t.x * f.y - t.y * f.x};
            const double rl = Length(r);
            const double fl = Length(f);
            const double tl = Length(t);
            // Dividing by the length lets callers pass vectors that aren't normalised. A zero
            // vector, such as the right hand when top and front are parallel, falls back to the
            // world axis.
            x = rl > 0.0 ? Dot(dx, dy, dz, r) / rl : dx;
            y = tl > 0.0 ? Dot(dx, dy, dz, t) / tl : dy;
            z = fl > 0.0 ? Dot(dx, dy, dz, f) / fl : dz;
        }
        const double distance = std::sqrt(x * x + y * y + z * z);
        const double gain = DistanceGain(distance, buffer.m_minDistance, buffer.m_maxDistance, listener.rolloffFactor,
                                         (buffer.m_flags & SoundBufferFlags::Mute3DAtMaxDistance) != 0);
        double dl = 0.0;
        double dr = 0.0;
        // Height counts in the distance but not in the direction.
        DirectionGains(x, z, dl, dr);
        left *= gain * dl;
        right *= gain * dr;
    }
    else if ((buffer.m_flags & SoundBufferFlags::CtrlPan) != 0)
    {
        // Pan only lowers the opposite side: 2000 multiplies left by 0.1 and leaves right as it
        // is.
        if (buffer.m_pan > 0)
            left *= VolumeFactor(-buffer.m_pan);
        else if (buffer.m_pan < 0)
            right *= VolumeFactor(buffer.m_pan);
    }
    return Gains{ToQ16(left), ToQ16(right)};
}

void SoundMixer::AddVoice(SoundBuffer* buffer)
{
    // The list holds plain pointers that Mix dereferences, so a buffer must be removed before it
    // is freed.
    m_voices.push_back(buffer);
}

void SoundMixer::RemoveVoice(SoundBuffer* buffer)
{
    m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), buffer), m_voices.end());
}

// Adds one voice to the accumulator and moves its cursor. The phase is kept below the buffer's end
// on every way out, which the indexing relies on at the next call.
void SoundMixer::MixVoice(SoundBuffer& voice, int32_t* acc, int32_t frames, Gains gains)
{
    const uint32_t total = voice.m_frames;
    if (total == 0)
    {
        voice.m_playing = false;
        return;
    }
    // Source frames per output frame in 32.32: 11025 Hz at an output rate of 22050 gives
    // 0x80000000, half a frame.
    const uint64_t step = (static_cast<uint64_t>(voice.m_frequency) << 32) / m_outputRate;
    const uint64_t end = static_cast<uint64_t>(total) << 32;
    uint64_t phase = voice.m_phase;
    // The cursor still advances, so a voice that becomes audible again is where it would have
    // been.
    if (gains.left == 0 && gains.right == 0)
    {
        // Silent: only the cursor moves.
        phase += step * static_cast<uint64_t>(frames);
        if (phase >= end)
        {
            if (voice.m_looping)
                phase %= end;
            else
            {
                voice.m_playing = false;
                phase = 0;
            }
        }
        voice.m_phase = phase;
        return;
    }
    const uint8_t* data = voice.m_data.data();
    const uint16_t bits = voice.m_format.bits;
    const bool stereo = voice.m_format.channels == 2;
    const bool looping = voice.m_looping;
    if (bits == 16 && step == (uint64_t{1} << 32) && (phase & 0xFFFFFFFFu) == 0)
    {
        // At the output rate on a whole frame: no interpolation, runs up to the end of the buffer.
        const int16_t* pcm = reinterpret_cast<const int16_t*>(data);
        uint32_t index = static_cast<uint32_t>(phase >> 32);
        int32_t i = 0;
        while (i < frames)
        {
            // Each run stops at the block's or the buffer's end, whichever is nearer. At frame 900
            // of 1000 with 256 to fill, a looping voice does 100 and then 156 from the start.
            const int32_t run =
                static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(frames - i), total - index));
            int32_t* to = acc + static_cast<ptrdiff_t>(i) * 2;
            if (stereo)
            {
                const int16_t* from = pcm + static_cast<size_t>(index) * 2;
                for (int32_t k = 0; k < run; ++k)
                {
                    // A full-scale sample times UnityGain just fits: 32767 x 65536 is 2147418112.
                    to[k * 2] += (from[k * 2] * gains.left) >> 16;
                    to[k * 2 + 1] += (from[k * 2 + 1] * gains.right) >> 16;
                }
            }
            else
            {
                const int16_t* from = pcm + index;
                for (int32_t k = 0; k < run; ++k)
                {
                    to[k * 2] += (from[k] * gains.left) >> 16;
                    to[k * 2 + 1] += (from[k] * gains.right) >> 16;
                }
            }
            i += run;
            index += static_cast<uint32_t>(run);
            if (index >= total)
            {
                if (!looping)
                {
                    voice.m_playing = false;
                    voice.m_phase = 0;
                    return;
                }
                index = 0;
            }
        }
        voice.m_phase = static_cast<uint64_t>(index) << 32;
        return;
    }
    for (int32_t i = 0; i < frames; ++i)
    {
        const uint32_t index = static_cast<uint32_t>(phase >> 32);
        // 15 bits of the fraction keep (next - this) x fraction within 32 bits.
        const int32_t frac = static_cast<int32_t>((phase >> 17) & 0x7FFF);
        // The last frame of a loop blends into the first. Without looping it blends with itself,
        // so nothing is read past the end.
        uint32_t next = index + 1;
        if (next >= total)
            next = looping ? 0 : index;
        if (stereo)
        {
            int32_t l0;
            int32_t l1;
            int32_t r0;
            int32_t r1;
            if (bits == 16)
            {
                const int16_t* pcm = reinterpret_cast<const int16_t*>(data);
                l0 = pcm[index * 2];
                r0 = pcm[index * 2 + 1];
                l1 = pcm[next * 2];
                r1 = pcm[next * 2 + 1];
            }
            else
            {
                l0 = SampleAt(voice, data, bits, index * 2);
                r0 = SampleAt(voice, data, bits, index * 2 + 1);
                l1 = SampleAt(voice, data, bits, next * 2);
                r1 = SampleAt(voice, data, bits, next * 2 + 1);
            }
            const int32_t l = l0 + (((l1 - l0) * frac) >> 15);
            const int32_t r = r0 + (((r1 - r0) * frac) >> 15);
            acc[i * 2] += (l * gains.left) >> 16;
            acc[i * 2 + 1] += (r * gains.right) >> 16;
        }
        else
        {
            int32_t s0;
            int32_t s1;
            if (bits == 16)
            {
                const int16_t* pcm = reinterpret_cast<const int16_t*>(data);
                s0 = pcm[index];
                s1 = pcm[next];
            }
            else
            {
                s0 = SampleAt(voice, data, bits, index);
                s1 = SampleAt(voice, data, bits, next);
            }
            const int32_t s = s0 + (((s1 - s0) * frac) >> 15);
            acc[i * 2] += (s * gains.left) >> 16;
            acc[i * 2 + 1] += (s * gains.right) >> 16;
        }
        phase += step;
        if (phase >= end)
        {
            if (!looping)
            {
                voice.m_playing = false;
                voice.m_phase = 0;
                return;
            }
            // A remainder rather than one subtraction, since a step can be longer than a very
            // short buffer.
            phase %= end;
        }
    }
    voice.m_phase = phase;
}

void SoundMixer::Mix(int16_t* out, int32_t frames)
{
    // Held for the whole render, so changes made by other threads land between calls to Mix.
    const std::lock_guard hold(m_lock);
    if (m_accumulator.size() < static_cast<size_t>(BlockFrames) * 2)
        m_accumulator.resize(static_cast<size_t>(BlockFrames) * 2);
    for (int32_t start = 0; start < frames; start += BlockFrames)
    {
        // 600 frames are rendered as 256, 256 and 88.
        const int32_t count = std::min(BlockFrames, frames - start);
        int32_t* acc = m_accumulator.data();
        std::fill(acc, acc + count * 2, 0);
        for (SoundBuffer* voice : m_voices)
        {
            if (!voice->m_playing)
                continue;
            // Gains are recomputed after a change to the buffer or, seen by the version number, to
            // the listener.
            if (!voice->m_gainsValid || voice->m_gainsListener != m_listenerVersion)
            {
                const Gains gains = ComputeGains(*voice);
                voice->m_gainLeft = gains.left;
                voice->m_gainRight = gains.right;
                voice->m_gainsListener = m_listenerVersion;
                voice->m_gainsValid = true;
            }
            MixVoice(*voice, acc, count, Gains{voice->m_gainLeft, voice->m_gainRight});
        }
        int16_t* block = out + static_cast<ptrdiff_t>(start) * 2;
        // Clamping waits until all voices are summed: 30000 + 30000 - 40000 comes out as 20000,
        // while 60000 alone becomes 32767.
        for (int32_t i = 0; i < count * 2; ++i)
            block[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
        if (m_captureLeft > 0)
        {
            const int32_t taken = std::min(count, m_captureLeft);
            m_capture.insert(m_capture.end(), block, block + taken * 2);
            m_captureLeft -= taken;
        }
    }
}

void SoundMixer::StartCapture(int32_t frames)
{
    const std::lock_guard hold(m_lock);
    m_capture.clear();
    // Reserving here spares Mix from growing the vector while it renders.
    m_capture.reserve(static_cast<size_t>(std::max(frames, 0)) * 2);
    m_captureLeft = std::max(frames, 0);
}

bool SoundMixer::IsCaptureDone()
{
    const std::lock_guard hold(m_lock);
    // The second test makes this false when no capture was started, after TakeCapture, and for a
    // capture of 0 frames.
    return m_captureLeft == 0 && !m_capture.empty();
}

std::vector<int16_t> SoundMixer::TakeCapture()
{
    const std::lock_guard hold(m_lock);
    std::vector<int16_t> taken;
    // Taking early ends the capture and returns just the frames gathered so far.
    taken.swap(m_capture);
    m_captureLeft = 0;
    return taken;
}

} // namespace platform
