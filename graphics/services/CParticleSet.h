#pragma once

#include <cstdint>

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
};
