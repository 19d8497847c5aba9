/*
 * Turns byte angles into rotation rows, carries vectors through them, and estimates lengths and
 * elevation angles in integers.
 */
#include "graphics/device/ByteAngles.h"

#include "core/MathTables.h"

#include <cstdlib>

void RotationFromAngles(int32_t a, int32_t b, int32_t c, float (&rows)[3][3])
{
    const int32_t ia = a & 255;
    // Negated as unsigned, since negating the smallest int32_t would overflow; b = 16 looks up
    // step 240.
    const int32_t ib = static_cast<int32_t>((0u - static_cast<uint32_t>(b)) & 255u);
    const int32_t ic = c & 255;
    const float sa = SinTable[ia];
    const float ca = CosTable[ia];
    const float sb = SinTable[ib];
    const float cb = CosTable[ib];
    const float sc = SinTable[ic];
    const float cc = CosTable[ic];

    rows[0][0] = cb * sa;
    rows[0][1] = -cb * ca;
    rows[0][2] = -sb;
    rows[1][0] = cc * ca - sc * sa * sb;
    rows[1][1] = cc * sa + sc * sb * ca;
    rows[1][2] = -sc * cb;
    rows[2][0] = cc * sa * sb + sc * ca;
    rows[2][1] = sc * sa - cc * sb * ca;
    rows[2][2] = cc * cb;
}

Vec3 TurnVector(const float (&rows)[3][3], const Vec3& v)
{
    Vec3 r;
    r.x = v.x * rows[1][0] - v.y * rows[0][0] + v.z * rows[2][0];
    r.y = v.x * rows[1][1] - v.y * rows[0][1] + v.z * rows[2][1];
    r.z = v.x * rows[1][2] - v.y * rows[0][2] + v.z * rows[2][2];
    return r;
}

int32_t HorizontalLength(int32_t x, int32_t y)
{
    const int64_t ax = std::llabs(x);
    const int64_t ay = std::llabs(y);
    // For (3, 4) this gives 4 + 3 / 2 = 5. The 64-bit sum cannot overflow and is capped at
    // INT32_MAX below.
    const int64_t length = ax > ay ? ax + ay / 2 : ay + ax / 2;
    return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

int32_t ElevationAngle(int32_t z, int32_t length)
{
    if (z == 0)
        return 0;
    if (length == 0)
        return z < 0 ? 192 : 64;
    const int64_t az = std::llabs(z);
    const int64_t al = std::llabs(length);
    int32_t angle = 0;
    // The smaller value goes over the larger, so the ratio stays at 1 or less; steep angles are
    // measured from straight up (64) or straight down (192).
    if (z > 0)
        angle = az < al ? AtanOfRatio(az, al) : 64 - AtanOfRatio(al, az);
    else
        angle = az < al ? 256 - AtanOfRatio(az, al) : 192 + AtanOfRatio(al, az);
    // A slight fall whose arctangent comes out as 0 gives 256, which wraps to 0.
    return angle & 255;
}
