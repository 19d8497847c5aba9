#pragma once

#include <cstdint>

class CStream;

// Three bytes: a cell position (cell x, cell y, level) or a direction (heading, pitch, roll).
class CByte3
{
public:
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t z = 0;

    CByte3() = default;
    CByte3(uint8_t x_, uint8_t y_, uint8_t z_) : x(x_), y(y_), z(z_) {}

    void Clear() { x = y = z = 0; }

    // The three bytes in order. Answer 0 when the stream is in error afterwards, else 1.
    int Load(CStream& stream);
    int Save(CStream& stream) const;

    friend bool operator==(const CByte3&, const CByte3&) = default;
};
