#pragma once

#include "platform/audio/SoundTypes.h"

#include <cstdint>

namespace platform
{

class SoundMixer;

// The one listener of a device: where positioned buffers are heard from. Every setter takes effect at once (the
// next mixed block) and answers true.
class SoundListener
{
public:
    struct State
    {
        SoundVector position;
        SoundVector velocity;
        SoundVector front{0.0f, 0.0f, 1.0f};
        SoundVector top{0.0f, 1.0f, 0.0f};
        float distanceFactor = 1.0f;
        float rolloffFactor = 1.0f;
        float dopplerFactor = 1.0f;
    };

    explicit SoundListener(SoundMixer& mixer) : m_mixer(mixer) {}
    SoundListener(const SoundListener&) = delete;
    SoundListener& operator=(const SoundListener&) = delete;

    bool SetPosition(float x, float y, float z);
    bool SetVelocity(float x, float y, float z);
    bool SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ);
    bool SetDistanceFactor(float factor);
    bool SetRolloffFactor(float factor);
    bool SetDopplerFactor(float factor);
    State GetState() const;
    // The listener lives as long as its device; releasing it only gives back the caller's hold.
    void Release() {}

private:
    friend class SoundMixer;
    SoundMixer& m_mixer;
    State m_state; // guarded by the mixer's lock
};

} // namespace platform
