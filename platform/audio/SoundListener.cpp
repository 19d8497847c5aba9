/*
 * Stores where the listener is and how it hears, for the mixer to use when it places 3D buffers.
 * Each setter writes under the mixer's lock and calls ListenerChanged, whose new version makes Mix
 * recompute the gains it cached for a playing buffer. The lock is a plain std::mutex, so a caller
 * must not already hold it.
 */
#include "platform/audio/SoundListener.h"

#include "platform/audio/SoundMixer.h"

#include <mutex>

namespace platform
{

bool SoundListener::SetPosition(float x, float y, float z)
{
    const std::lock_guard hold(m_mixer.Lock());
    m_state.position = {x, y, z};
    m_mixer.ListenerChanged();
    return true;
}

bool SoundListener::SetVelocity(float x, float y, float z)
{
    const std::lock_guard hold(m_mixer.Lock());
    m_state.velocity = {x, y, z};
    m_mixer.ListenerChanged();
    return true;
}

bool SoundListener::SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ)
{
    const std::lock_guard hold(m_mixer.Lock());
    // Both vectors change under one hold, so no mix sees a new front with an old top.
    m_state.front = {frontX, frontY, frontZ};
    m_state.top = {topX, topY, topZ};
    m_mixer.ListenerChanged();
    return true;
}

bool SoundListener::SetDistanceFactor(float factor)
{
    // Written as a negation so that NaN is refused along with 0 and below.
    if (!(factor > 0.0f))
        return false;
    const std::lock_guard hold(m_mixer.Lock());
    m_state.distanceFactor = factor;
    m_mixer.ListenerChanged();
    return true;
}

bool SoundListener::SetRolloffFactor(float factor)
{
    if (!(factor >= 0.0f && factor <= 10.0f))
        return false;
    const std::lock_guard hold(m_mixer.Lock());
    m_state.rolloffFactor = factor;
    m_mixer.ListenerChanged();
    return true;
}

bool SoundListener::SetDopplerFactor(float factor)
{
    if (!(factor >= 0.0f && factor <= 10.0f))
        return false;
    const std::lock_guard hold(m_mixer.Lock());
    m_state.dopplerFactor = factor;
    m_mixer.ListenerChanged();
    return true;
}

SoundListener::State SoundListener::GetState() const
{
    const std::lock_guard hold(m_mixer.Lock());
    return m_state;
}

} // namespace platform
