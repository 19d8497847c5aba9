#pragma once

#include <cstdint>

// Lookup tables filled once during static start-up, before any other static initialiser of the program runs, and
// never changed afterwards. Every network peer computes the same values from them.

inline constexpr int DirectionCount = 256;   // one full turn in 256 steps
inline constexpr int AtanTableSize = 257;    // ratios 0/256 .. 256/256
inline constexpr int DistanceTableSize = 65; // offsets 0..64 on each axis

// The cosine table followed directly by the sine table: the minimap indexes across them.
extern float CosSinTable[2 * DirectionCount];
inline constexpr float* CosTable = CosSinTable;
inline constexpr float* SinTable = CosSinTable + DirectionCount;
extern float TanTable[DirectionCount];
// Number of set bits of each byte value.
extern uint8_t BitCountTable[256];
// Fixed pseudo-random bytes that logic indexes by position instead of drawing from a random stream.
extern uint8_t NoiseByteTable[256];
// round(atan(r / 256) * 256 / (2 pi)) for r = 0..256: the direction (0..32) of a ratio within the first eighth.
extern int32_t AtanTable[AtanTableSize];
// round(sqrt(i * i + k * k)), indexed [i][k].
extern int32_t DistanceTable[DistanceTableSize][DistanceTableSize];

// The arctangent table's entry for the ratio p / q of two positive values with p <= q (0..32).
int32_t AtanOfRatio(int64_t p, int64_t q);
// The byte angle (0..255) in which the vector (x, y) points: 0 along -y, 64 along +x, 128 along +y, 192 along -x.
int32_t DirectionAngle(int32_t x, int32_t y);

// Fills every table above. Runs from a static initialiser; calling it again rebuilds the same values.
void InitMathTables();
