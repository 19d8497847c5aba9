#pragma once

#include "graphics/frame/FrameResources.h"

#include <cstdint>

class CW;

// The special textures the terrain passes load for each level.
struct TerrainTextureSlots
{
    FrameTexture tiles; // one frame per tile number
    FrameTexture lava;
    FrameTexture tunnelWall;
    FrameTexture tunnelFloor;
    FrameTexture tunnelForbidden;
    FrameTexture tunnelAllowed;
    FrameTexture symbols;
    FrameTexture arrows;
    FrameTexture resources;
    FrameTexture water;
};

TerrainTextureSlots& TerrainTextures();

// The most tile frames a terrain texture gives.
inline constexpr int32_t MaxTerrainTiles = 492;

// Releases the textures the terrain quad batches hold (a game is saved or loaded, a level is loaded).
void ReleaseTerrainQuadTextures();
// Releases every terrain texture slot.
void ReleaseTerrainTextures();

// The world's colour map: a texture of one opaque texel per cell of its rectangle, the tile's colour lit by a fixed
// light, or the water colour (0x00RRGGBB) where the cell lies wholly under water. Replaces the texture in the slot.
void BuildTerrainColorMap(const CW& world, CTexture** slot, uint32_t waterColor);
// Fills the texels of cells xFrom..xTo - 1 by yFrom..yTo - 1 (texels row by row from the world's top left; red in
// the low byte).
void FillTerrainColorMap(const CW& world, int32_t xFrom, int32_t yFrom, int32_t xTo, int32_t yTo, uint32_t* texels,
                         uint32_t waterColor);
// Fills a rectangle of cells of the world's own colour map again (right and bottom exclusive).
void RefreshTerrainColorMap(const CW& world, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            uint32_t waterColor);
