#pragma once

#include "graphics/terrain/TerrainView.h"

#include <bit>
#include <cstdint>
#include <vector>

class CW;

// Per vertex of the visible rectangle: the lit colour (0..1; lava may exceed 1).
struct TerrainVertexColor
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

// Per vertex: light added by effects and lamps, the fog-of-war brightness (0 hidden .. 255 visible), the edge class
// of the tunnel passes, the fog factor (0 fogged .. 255 clear) and the distance to the eye.
struct TerrainVertexLight
{
    float added[3] = {};
    float brightness = 0.0f;
    float edge = 0.0f;
    float fog = 0.0f;
    float eyeDistance = 0.0f;
};

// The edge class (0..3) is an integer kept in the bits of its float, as the meshes' terrain lighting reads it.
inline void SetEdgeClass(TerrainVertexLight& light, int32_t edgeClass)
{
    light.edge = std::bit_cast<float>(edgeClass);
}
inline int32_t GetEdgeClass(const TerrainVertexLight& light)
{
    return std::bit_cast<int32_t>(light.edge);
}

// Per vertex: where the drawing passes put it on the screen, and its sun shadow factor (0..1).
struct TerrainVertexScreen
{
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
    float shadow = 0.0f;
};

// Per vertex: the translation's own record.
struct TerrainVertexAux
{
    uint8_t bytes[16] = {};
};

// The renderer's numbered feature switches (the game options and the level editor set them).
enum TerrainFeature : int32_t
{
    FeatureRain = 0,
    FeatureSnow = 1,
    FeatureTranslation = 2,
    FeatureTunnelView = 5,
    FeatureTunnelWalls = 6,
    FeatureTunnels = 7,
    FeatureTransparentTunnels = 8,
    FeatureAtmosphericFog = 9,
    FeatureTerrainShadows = 10,
    FeatureMovementArrows = 11,
    FeatureResourceTiles = 12,
    FeatureLowResTextures = 13,
    FeatureCount = 14,
};

// Full brightness of a vertex.
inline constexpr float TerrainFullBrightness = 255.0f;

// What the terrain passes share for the whole run: the visible rectangle and its per-vertex arrays, the cell marks
// of the search, the switches and the ready flag.
struct TerrainRendererState
{
    // Set by the first level's terrain textures; no terrain pass runs before.
    int32_t ready = 0;
    int32_t tunnelProfilesLoaded = 0;
    int32_t features[FeatureCount] = {1, 1, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0};
    int32_t cloudShadows = 1;
    int32_t smoothFogPasses = 10;

    // The visible rectangle's size: ViewRect() holds its corners.
    int32_t viewWidth = 0;
    int32_t viewCount = 0;
    // One byte a cell, indexed x * 256 + y: bit 0 searched, 1 land, 2 water, 3 deep water, 4 translated.
    uint8_t cellMarks[256 * 256] = {};
    std::vector<TerrainVertexColor> colors;
    std::vector<TerrainVertexLight> lights;
    std::vector<TerrainVertexScreen> screen;
    std::vector<TerrainVertexAux> aux;
};

TerrainRendererState& TerrainState();

// The world the current view shows: the world of its camera's slot, else the current world; null when none.
CW* DrawnWorld();
// Whether the human player's controller has a player (the surface terrain is translated only then).
bool HasLocalPlayer();
// The local player's bit, tested against the map's hidden blocks (0 without a local player).
uint16_t LocalPlayerMask();
// Whether block (bx, by) of a level is hidden from the players of the mask: they have not all seen it. Nothing is
// hidden from no player.
bool BlockHidden(int32_t level, int32_t bx, int32_t by, uint16_t mask);

// The index of vertex (x, y) in the per-vertex arrays.
inline int32_t TerrainVertexIndex(int32_t x, int32_t y)
{
    const TerrainViewRect& r = ViewRect();
    return (y - r.y0) * TerrainState().viewWidth + (x - r.x0);
}

// Averages one field of the vertex lights over the 3 x 3 vertices around each inner vertex of the rectangle
// (x0, y0)-(x1, y1), passes times, in place row by row (a vertex sees its neighbours above and left already
// smoothed), capped at limit. Vertices at 0 or below keep their value.
void SmoothVertexLights(float TerrainVertexLight::*field, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        int32_t passes, float limit);

// The terrain state the device layer reads to light meshes: the rectangle and a copy of the vertex lights.
struct DeviceTerrainState
{
    int32_t x0 = 0;
    int32_t x1 = -1;
    int32_t y0 = 0;
    int32_t y1 = -1;
    int32_t width = 0;
    int32_t rows = 0;
    std::vector<TerrainVertexLight> lights;
};
DeviceTerrainState& DeviceTerrain();

// Forgets the visible rectangle, its per-vertex records and the device layer's copy of them: the next view is found
// and lit from nothing. A level is loaded, or the renderer lets its resources go; the records of an earlier level's
// last frame must not light the first frame of the next.
void ResetTerrainView();
