#pragma once

#include "graphics/terrain/TunnelProfiles.h"

#include <cstdint>

// The tunnel level of the view: which cells are tunnels and how their walls are shaped. GraphDrawTunnelView and
// DrawTunnelWalls (TerrainPasses.h) draw with them.

// Cell (x, y) has a tunnel; cells outside the map are rock.
bool IsTunnelCell(int32_t x, int32_t y);
// The tunnel number a cell draws with (0 outside the map and for bytes above 63).
int32_t TunnelNumberAt(int32_t x, int32_t y);
// The grey of the unlit tunnels (0..1).
float& TunnelAmbientLevel();

// One profile point at an end of a wall: the averaged profile values and where it lies on the map (cells).
struct TunnelWallPoint
{
    float offset = 0.0f;
    float height = 0.0f;
    float row = 0.0f;
    float brightness = 0.0f;
    float extra = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};

// An end of the wall on one side of a cell (side 0 right, 1 left, 2 bottom, 3 top; end 0 the first corner clockwise
// round the cell): the corner, how the passage continues beyond it (1 diagonally, 0 straight on, -1 not: the wall
// bends to meet it) and the six points, blended with the profile of the continuing tunnel.
struct TunnelWallEnd
{
    int32_t cornerX = 0;
    int32_t cornerY = 0;
    int32_t d = -1;
    TunnelWallPoint points[TunnelPointCount];
};

TunnelWallEnd TunnelWallEndAt(int32_t x, int32_t y, int32_t side, int32_t end);
