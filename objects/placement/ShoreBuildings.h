#pragma once

#include "core/CInt4.h"

#include <cstdint>

class CMeshInfo;
class CPassive;
class CPlayer;

// Buildings that stand in the water against the shore: their footprint lies on water (or wet shore) cells and at
// least one side rests on land or against a line piece that has no connection on that side. The sides are numbered
// top 0, bottom 1, left 2, right 3; their bits in the side masks are 1, 2, 4 and 8.
namespace shorebuildings
{
inline constexpr int32_t SideTop = 1;
inline constexpr int32_t SideBottom = 2;
inline constexpr int32_t SideLeft = 4;
inline constexpr int32_t SideRight = 8;
} // namespace shorebuildings

// One footprint cell of a side and the cell outside it (side 0..3): 1 when the outer cell takes the building on that
// side (land, or a piece of kind 3 or 4 closed towards the building). Reports whether the outer cell is land or a dry
// shore cell and whether the footprint cell counts as water or is a wet shore cell.
int32_t CheckShoreEdgeCell(int32_t x, int32_t y, int32_t side, int32_t& outOuterIsLand, int32_t& outOuterIsDryShore,
                           int32_t& outCellIsWater, int32_t& outCellIsWetShore);

// Whether a building with the footprint word can stand with its anchor at the cell and facing: 1 or 0. bounds is the
// world's map rectangle; skipSides are sides whose failing cells do not end their walk. outBlocked is 1 when units
// moving on a footprint cell refused it; outHeight the water surface (or anchor ground) it stands at; outLandSides
// the sides resting wholly on land.
int32_t CanPlaceBuilding(int32_t x, int32_t y, int32_t level, int32_t facing, const CInt4& bounds, uint32_t footprint,
                         int32_t heightOffset, int32_t skipSides, int32_t& outBlocked, int32_t& outHeight,
                         int32_t& outLandSides);

// The facing (0, 64, 128, 192) toward the first land side, else toward the first closed piece around the footprint
// within 20 of the height, else 0; the anchor moves so that the facing-0 footprint's top-left corner stays.
int32_t ChooseBuildingFacing(const CMeshInfo* mesh, int32_t landSides, int32_t height, int32_t& x, int32_t& y);

// Creates the building of the type, checks it and places it turned toward its shore, or a foundation holding it when
// asked and the type names one (and there is a player). 1 when placed; the map is unchanged on 0.
int32_t PlaceBuilding(int32_t x, int32_t y, int32_t facing, const CInt4& bounds, int32_t typeId, int32_t withFoundation,
                      CPlayer* player);

// Puts a passive water-edge building down at its anchor cell, facing and height, and marks its cells (line pieces
// enter theirs as they are placed): the same whether it is placed whole or finished on its foundation.
void PutDownShoreBuilding(CPassive& building, int32_t x, int32_t y, int32_t facing, int32_t height);
