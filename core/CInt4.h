#pragma once

#include <cstdint>

class CStream;

// Four 32-bit signed values; among other uses a rectangle (left, top, right, bottom).
class CInt4
{
public:
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    CInt4() = default;
    CInt4(int32_t a, int32_t b, int32_t c, int32_t d) : left(a), top(b), right(c), bottom(d) {}

    // Four 32-bit little-endian words, 16 bytes. Answer 0 when the stream is in error afterwards, else 1.
    int Load(CStream& stream);
    int Save(CStream& stream) const;

    friend bool operator==(const CInt4&, const CInt4&) = default;
};

inline CInt4& InitRect(CInt4& rect, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    rect = CInt4(left, top, right, bottom);
    return rect;
}

inline CInt4& ClearRect(CInt4& rect)
{
    rect = CInt4();
    return rect;
}
