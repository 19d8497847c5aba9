#pragma once

#include <cstdint>

class CStream;

// Three 16-bit values. As a map position: x and y, and in z the level (top three bits) and the height (low 13).
class CShort3
{
public:
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;

    CShort3() = default;
    CShort3(int16_t x_, int16_t y_, int16_t z_) : x(x_), y(y_), z(z_) {}

    void Clear() { x = y = z = 0; }
    void Copy(const CShort3& other) { *this = other; }
    int16_t GetHeight() const { return static_cast<int16_t>(z & 0x1FFF); }

    // A map position's values are unsigned 16-bit: x and y count 1/256 of a cell, z holds the level in its top 3
    // bits. These read them so, never shifting the signed fields.
    uint16_t GetUX() const { return static_cast<uint16_t>(x); }
    uint16_t GetUY() const { return static_cast<uint16_t>(y); }
    uint16_t GetUZ() const { return static_cast<uint16_t>(z); }
    int32_t GetCellX() const { return GetUX() >> 8; }
    int32_t GetCellY() const { return GetUY() >> 8; }
    int32_t GetLevel() const { return GetUZ() >> 13; }
    void SetU(uint16_t ux, uint16_t uy, uint16_t uz)
    {
        x = static_cast<int16_t>(ux);
        y = static_cast<int16_t>(uy);
        z = static_cast<int16_t>(uz);
    }

    // Three 16-bit little-endian words, 6 bytes. Answer 0 when the stream is in error afterwards, else 1.
    int Load(CStream& stream);
    int Save(CStream& stream) const;

    friend bool operator==(const CShort3&, const CShort3&) = default;
};
