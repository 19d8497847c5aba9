#pragma once

#include <cstdint>

class CStream;

// What the game logic holds of a particle emitter instance that draws an object's effect: the object owns it and
// steps it on the ticks that advance animations.
class CParticleSet
{
public:
    CParticleSet() = default;
    virtual ~CParticleSet() = default;
    CParticleSet(const CParticleSet&) = delete;
    CParticleSet& operator=(const CParticleSet&) = delete;

    // One step of the effect; not 0 while it goes on.
    virtual int32_t Step() = 0;
    // Emits no more: the live particles run out.
    virtual void Stop() {}
    // Non-zero: the effect is not stepped (it still counts as running).
    virtual void SetPause(uint8_t pause) { (void)pause; }
    // True while an emitter without end still emits.
    virtual bool IsEndlessRunning() const { return false; }
    // The steps until the particles emitted last have died (0: none alive).
    virtual int32_t GetPendingCount() const { return 0; }
    // The stream form the owning object writes and reads; answer 0 on failure.
    virtual int Save(CStream& stream)
    {
        (void)stream;
        return 1;
    }
    virtual int Load(CStream& stream)
    {
        (void)stream;
        return 1;
    }
};
