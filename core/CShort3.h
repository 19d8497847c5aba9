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

    // Three 16-bit little-endian words, 6 bytes. Answer 0 when the stream is in error afterwards, else 1.
    int Load(CStream& stream);
    int Save(CStream& stream) const;

    friend bool operator==(const CShort3&, const CShort3&) = default;
};
