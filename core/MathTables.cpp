#include "core/MathTables.h"

#include <cmath>
#include <cstdlib>

float CosSinTable[2 * DirectionCount];
float TanTable[DirectionCount];
uint8_t BitCountTable[256];
uint8_t NoiseByteTable[256];
int32_t AtanTable[AtanTableSize];
int32_t DistanceTable[DistanceTableSize][DistanceTableSize];

namespace
{
// One direction step: 6.283185307 / 256, a little less than 2 pi / 256. The angle of direction 64 (a quarter
// turn) therefore stays just below pi / 2, which gives TanTable[64] its very large finite value.
constexpr double AngleStep = 0.02454369260546875;
constexpr long double TwoPi = 6.283185307179586476925286766559L;
constexpr uint32_t NoiseSeed = 17;

// Same rule as the random streams; kept separate so that building the tables never disturbs them.
uint32_t NextNoiseValue(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFF;
}

struct MathTablesInitialiser
{
    MathTablesInitialiser() { InitMathTables(); }
};

// Before the default priority, so that static initialisers elsewhere may read the tables.
[[gnu::init_priority(150)]] MathTablesInitialiser s_mathTablesInitialiser;
} // namespace

void InitMathTables()
{
    for (int i = 0; i < DirectionCount; ++i)
    {
        // i times the double step is exact in extended precision (at most 61 significant bits).
        long double angle = static_cast<long double>(i) * static_cast<long double>(AngleStep);
        SinTable[i] = static_cast<float>(std::sin(angle));
        CosTable[i] = static_cast<float>(std::cos(angle));
        TanTable[i] = static_cast<float>(std::tan(angle));
    }
    SinTable[128] = 0.0f;
    CosTable[64] = 0.0f;
    CosTable[192] = 0.0f;
    TanTable[128] = 0.0f;

    for (int j = 0; j < 256; ++j)
    {
        int bits = 0;
        for (int v = j; v != 0; v >>= 1)
        {
            bits += v & 1;
        }
        BitCountTable[j] = static_cast<uint8_t>(bits);
    }

    uint32_t state = NoiseSeed;
    for (int k = 0; k < 256; ++k)
    {
        NoiseByteTable[k] = static_cast<uint8_t>(NextNoiseValue(state) * 255 / 32767);
    }

    for (int r = 0; r < AtanTableSize; ++r)
    {
        long double turn = std::atan(static_cast<long double>(r) / 256.0L) * 256.0L / TwoPi;
        AtanTable[r] = static_cast<int32_t>(std::llround(turn));
    }

    for (int i = 0; i < DistanceTableSize; ++i)
    {
        for (int k = 0; k < DistanceTableSize; ++k)
        {
            DistanceTable[i][k] =
                static_cast<int32_t>(std::llround(std::sqrt(static_cast<long double>(i * i + k * k))));
        }
    }
}

int32_t AtanOfRatio(int64_t p, int64_t q)
{
    int64_t index = 256 * p / q;
    if (index > 256)
        index = 256;
    return AtanTable[index];
}

int32_t DirectionAngle(int32_t x, int32_t y)
{
    if (y == 0)
        return x < 0 ? 192 : 64;
    if (x == 0)
        return y < 0 ? 0 : 128;
    const int64_t ax = std::llabs(x);
    const int64_t ay = std::llabs(y);
    int32_t angle = 0;
    if (x > 0 && y > 0)
        angle = ay < ax ? 64 + AtanOfRatio(ay, ax) : 128 - AtanOfRatio(ax, ay);
    else if (x > 0)
        angle = ay < ax ? 64 - AtanOfRatio(ay, ax) : AtanOfRatio(ax, ay);
    else if (y > 0)
        angle = ay < ax ? 192 - AtanOfRatio(ay, ax) : 128 + AtanOfRatio(ax, ay);
    else
        angle = ay < ax ? 192 + AtanOfRatio(ay, ax) : 256 - AtanOfRatio(ax, ay);
    return angle & 255;
}
