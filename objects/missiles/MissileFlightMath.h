#pragma once

#include "core/DeterministicMath.h"
#include "core/MathTables.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

// The arithmetic of missile flights: fixed-point pitches with 16 fraction bits, the shared angle tables and the
// approximate distances. Products that fast missiles over long distances make are taken in 64 bits.
namespace missilemath
{

inline int64_t Square(int64_t v)
{
    return v * v;
}

// The integer part of the square root.
inline int32_t ISqrt(int64_t v)
{
    if (v <= 0)
        return 0;
    auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return static_cast<int32_t>(r);
}

// The larger absolute difference plus half the smaller.
inline int32_t Distance2(int32_t dx, int32_t dy)
{
    const int32_t a = std::abs(dx);
    const int32_t b = std::abs(dy);
    return a > b ? a + b / 2 : b + a / 2;
}

// The largest plus half the middle plus a quarter of the smallest.
inline int32_t Distance3(int32_t dx, int32_t dy, int32_t dz)
{
    int32_t a = std::abs(dx);
    int32_t b = std::abs(dy);
    int32_t c = std::abs(dz);
    if (a < b)
        std::swap(a, b);
    if (b < c)
        std::swap(b, c);
    if (a < b)
        std::swap(a, b);
    return a + b / 2 + c / 4;
}

// The signed elevation (-64..64) of a height difference against a horizontal length.
inline int32_t Elevation(int32_t dz, int32_t horizontal)
{
    if (dz == 0)
        return 0;
    if (horizontal == 0)
        return dz > 0 ? 64 : -64;
    const int64_t up = std::abs(static_cast<int64_t>(dz));
    const int64_t across = std::abs(static_cast<int64_t>(horizontal));
    const int32_t angle = up <= across ? AtanOfRatio(up, across) : 64 - AtanOfRatio(across, up);
    return dz < 0 ? -angle : angle;
}

// The 8-bit angle of a fixed-point pitch, and the pitch with that angle read as signed.
inline uint8_t PitchByte(int32_t pitch)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(pitch) >> 16);
}
inline int32_t SignedPitch(int32_t pitch)
{
    return static_cast<int32_t>(static_cast<int8_t>(PitchByte(pitch))) * 65536 + (pitch & 0xFFFF);
}

// round(value * factor), halves away from zero.
inline int32_t RoundedProduct(int32_t value, float factor)
{
    return static_cast<int32_t>(std::lround(static_cast<double>(value) * static_cast<double>(factor)));
}

// The pitch change per tick that turns a pitch difference (angles) over a distance at a speed: difference (16.16)
// times speed times 2 over the distance.
inline int32_t PitchRate(int32_t angleDifference, int32_t speed, int32_t distance)
{
    const int64_t product = static_cast<int64_t>(angleDifference) * 65536 * speed * 2;
    return static_cast<int32_t>(product / (distance != 0 ? distance : 1));
}

// The horizontal speed (times 256) of a speed along a slope: speed times the horizontal length (times 256) over the
// length.
inline int32_t HorizontalSpeed(int32_t speed, int32_t horizontal, int32_t length)
{
    const int64_t product = static_cast<int64_t>(speed) * horizontal * 256;
    return static_cast<int32_t>(product / (length != 0 ? length : 1));
}

// A horizontal velocity raised by the ratio of an arc's length to its chord for a launch pitch (signed angle).
inline int32_t ScaleByArc(int32_t velocity, int32_t launchPitch)
{
    const double theta = std::abs(launchPitch) * 2 * 3.1415926535 / 256;
    const double sine = std::abs(DeterministicSin(theta));
    if (sine == 0)
        return velocity;
    return static_cast<int32_t>(static_cast<double>(velocity) * theta / sine);
}

} // namespace missilemath
