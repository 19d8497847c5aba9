#pragma once

#include <cstdint>

// The grid geometry of walking units: the eight directions, the nine places a unit stands on inside its cell, the
// codes of the curves that carry it through a cell, the curve shapes and the terrain classes of the cell types.
// Positions are in 1/256 cell; facings are 8-bit angles (0 toward -y, 64 toward +x, 128 toward +y, 192 toward -x).
namespace unitwalk
{

inline constexpr int32_t Directions = 8;
// Directions 0 to 3 run along the grid, 4 to 7 across it.
inline constexpr int8_t DirectionDx[Directions] = {0, 1, 0, -1, -1, 1, 1, -1};
inline constexpr int8_t DirectionDy[Directions] = {-1, 0, 1, 0, -1, -1, 1, 1};
inline constexpr uint8_t DirectionAngle[Directions] = {0, 64, 128, 192, 224, 32, 96, 160};
inline constexpr uint8_t Opposite[Directions] = {2, 3, 0, 1, 6, 7, 4, 5};

// The direction whose angle is the facing with its low 5 bits cleared.
inline constexpr int32_t DirectionOfFacing(uint8_t facing)
{
    constexpr int32_t byEighth[Directions] = {0, 5, 1, 6, 2, 7, 3, 4};
    return byEighth[facing >> 5];
}

// Places 0 to 7 are where a unit enters a cell (the edge middles, then the corners), 8 the centre; a unit leaving
// in direction d arrives on place Opposite[d] of the next cell.
inline constexpr int32_t PlaceCentre = 8;
inline constexpr int32_t NoPlace = 9;
inline constexpr uint8_t PlaceLowX[9] = {0x80, 0xFF, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x80};
inline constexpr uint8_t PlaceLowY[9] = {0x00, 0x80, 0xFF, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0x80};

// The place of a position inside its cell (NoPlace when on none of the nine).
inline constexpr int32_t PlaceOf(uint16_t x, uint16_t y)
{
    for (int32_t place = 0; place <= PlaceCentre; ++place)
        if ((x & 0xFF) == PlaceLowX[place] && (y & 0xFF) == PlaceLowY[place])
            return place;
    return NoPlace;
}

// Curve codes: 0xFF leads back the way the unit came, 0xFE is a straight pass; any other code names curve (code &
// 0xF) under symmetry ((code >> 4) & 7), run backwards with the facing turned by 128 when bit 7 is set.
inline constexpr uint8_t CodeBack = 0xFF;
inline constexpr uint8_t CodeStraight = 0xFE;
inline constexpr uint8_t CodeReversed = 0x80;
// The code of a pass from entry place p toward direction w: PassCode[p][w].
extern const uint8_t PassCode[Directions][Directions];
// The curve that brings a unit facing direction f from its entry place to the centre: SettleCode[f] | 0x80.
extern const uint8_t SettleCode[Directions];

inline constexpr int32_t CurveCount = 10;
inline constexpr int32_t CurvePointCount = 47;
struct CurvePoint
{
    int8_t dx;
    int8_t dy;
    uint8_t facing;
};
extern const CurvePoint Curves[CurveCount][CurvePointCount];
// Point index (clamped to 0..46) of the curve that a code names, with the code's symmetry and reversal applied.
CurvePoint MapCurvePoint(uint8_t code, int32_t index);

// The terrain class (0..5) of a cell type, -1 for the types without one.
inline constexpr int32_t TerrainClassOf(int32_t cellType)
{
    constexpr int8_t classes[16] = {0, 2, 0, 2, 1, 1, 3, 2, 4, 5, 5, -1, -1, -1, -1, -1};
    return cellType >= 0 && cellType < 16 ? classes[cellType] : -1;
}

} // namespace unitwalk
