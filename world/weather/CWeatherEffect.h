#pragma once

#include "core/CSerializable.h"

#include <cstdint>

class CPlayer;

// One running weather effect: a rain or snow cloud (centre and radius in blocks of 4 x 4 cells), a lightning area
// or meteor rain (in cells), or a wind. It fades in, runs at full strength and fades out; the two records of a
// storm share their id. In streams (object archives only, for the owner): kind byte, eleven int32 (id .. elevation),
// the owner as an object reference, the missile type as its record's name, fade-out start and end, the phase byte,
// then the seven int32 from the last update age on.
class CWeatherEffect : public CSerializable
{
public:
    enum : uint8_t
    {
        Rain = 0,
        Snow = 1,
        LightningArea = 2,
        MeteorRain = 3,
        Wind = 4,
    };
    enum : uint8_t
    {
        FadingIn = 0,
        Full = 1,
        FadingOut = 2,
    };

    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    bool IsCloud() const { return kind == Rain || kind == Snow; }
    bool IsStrikeArea() const { return kind == LightningArea || kind == MeteorRain; }
    // Ticks left until the end.
    int32_t TicksLeft() const { return end - age; }
    // Sets the fade-out start and the end from the three durations.
    void SetTimes(int32_t fadeInTicks, int32_t fullTicks, int32_t fadeOutTicks);
    // Fades the effect out now: before its fade-out it jumps there, inside it half-way to the end; the next update
    // is due on the next tick.
    void ForceFade();
    // The strength of the phase at the current age, from the intensity.
    int32_t PhaseStrength() const;

    uint8_t kind = Rain;
    int32_t id = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t radius = 0;
    int32_t fadeIn = 1;
    int32_t full = 1;
    int32_t fadeOut = 1;
    int32_t intensity = 0;
    int32_t power = 0;
    int32_t heading = 0;
    int32_t elevation = 0;
    // Not counted: the owner outlives its effects in a running game, and loading gives the archive's object.
    CPlayer* owner = nullptr;
    int32_t missileType = -1;
    int32_t fadeOutStart = 0;
    int32_t end = 0;
    uint8_t phase = FadingIn;
    int32_t lastUpdateAge = 0;
    int32_t age = 0;
    int32_t nextUpdateAge = 0;
    int32_t strength = 0;
    int32_t overlap = 0;
    // In 1/1024 block.
    int32_t driftX = 0;
    int32_t driftY = 0;
};
