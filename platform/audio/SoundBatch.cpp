/*
 * Reads the status of many buffers, or applies recorded changes to them. Both loops go through
 * MixerHold, which keeps one mixer's lock across neighbouring buffers of that mixer. They use the
 * buffers' fields directly, since the buffers' own setters and GetStatus would try to take the
 * lock already held.
 */
#include "platform/audio/SoundBatch.h"

#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundMixer.h"

#include <mutex>

namespace platform
{

namespace
{

// Holds the lock of the mixer of the buffer at hand, taking another only when the buffer belongs to another mixer.
class MixerHold
{
public:
    // Buffers of mixers A, A, B, A take a lock three times, so grouping them by mixer saves
    // locking.
    void Take(SoundMixer* mixer)
    {
        if (mixer == m_mixer)
            return;
        // Unlocked by hand because the assignment below locks the new mutex before it lets go of
        // the old one; two mixers' locks would be held together and could deadlock with a thread
        // taking them in the other order.
        if (m_hold.owns_lock())
            m_hold.unlock();
        m_mixer = mixer;
        m_hold = std::unique_lock(mixer->Lock());
    }

private:
    SoundMixer* m_mixer = nullptr;
    std::unique_lock<std::mutex> m_hold;
};

} // namespace

void SoundBatch::GetStatus(SoundBuffer* const* buffers, size_t count, uint32_t* status)
{
    MixerHold hold;
    for (size_t i = 0; i < count; ++i)
    {
        const SoundBuffer* buffer = buffers[i];
        status[i] = 0;
        if (buffer == nullptr)
            continue;
        hold.Take(buffer->m_mixer.get());
        if (buffer->m_playing)
            status[i] = SoundStatus::Playing | (buffer->m_looping ? SoundStatus::Looping : 0);
    }
}

void SoundBatch::Apply()
{
    {
        MixerHold hold;
        for (const Change& change : m_changes)
        {
            SoundBuffer& buffer = *change.buffer;
            hold.Take(buffer.m_mixer.get());
            switch (change.kind)
            {
                case Kind::Volume:
                    buffer.m_volume = change.value;
                    break;
                case Kind::Pan:
                    buffer.m_pan = change.value;
                    break;
                case Kind::Position:
                    buffer.m_position = change.position;
                    break;
            }
            // These writes bypass the setters, so the cached gains must be marked stale here too.
            buffer.m_gainsValid = false;
        }
    }
    m_changes.clear();
}

} // namespace platform
