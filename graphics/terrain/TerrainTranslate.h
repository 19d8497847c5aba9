#pragma once

#include "graphics/device/ScreenVertex.h"

#include <cstdint>

struct CCellLayers;
struct TerrainVertexScreen;

// Turns the visible surface terrain of the view into screen quads: projects every vertex of the view rectangle,
// converts its colour to 0..255, picks the cell under the mouse and queues a textured quad per visible cell, with
// movement arrows, map symbols and resource tiles on the flags' say, then builds the water of the view. The third
// argument is not used.
void TerrainTranslate(int32_t drawTiles, int32_t drawArrows, int32_t unused, int32_t drawResources);

// 1 when point p lies inside or on the edges of triangle a, b, c of the given winding (1: g < 0, 0: g > 0, with
// g the cross product of the edges ab and bc); points are (x, y) pairs.
int32_t PointInScreenTriangle(const float* a, const float* b, const float* c, const float* p, int32_t winding);

// The animation phase of the water waves for an interface tick (0..255).
uint32_t TerrainWavePhase(uint32_t tick);

// The chain heads of one translation, per texture frame (-1: empty).
struct TerrainChainHeads
{
    int32_t tiles[512];
    int32_t arrows[16];
    int32_t symbols[64];
    int32_t resources[127];

    void Clear();
};

// Projects a world point (cells, height units) with the view's matrix and viewport into a vertex's screen position
// and depth; its shadow factor stays.
void ProjectTerrainVertex(float x, float y, float z, TerrainVertexScreen& screen);
// Opaque grey of a 0..255 brightness.
uint32_t TerrainGrey(float brightness);
// Queues the overlays of cell (x, y) on a quad whose colours are set: its movement arrows (when drawArrows is set)
// and its map symbol, with the overlay texture corners.
void QueueCellOverlays(TerrainChainHeads& chains, const CCellLayers& cells, int32_t x, int32_t y, ScreenVertex* quad,
                       int32_t diagonal, int32_t drawArrows);
