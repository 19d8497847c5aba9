#pragma once

#include <cstdint>
#include <vector>

class CW;
struct CCellLayers;
struct TerrainChainHeads;

// The small wave offsets of the water, one record per map cell, indexed (x - left) x 256 + (y - top) relative to
// the drawn world's rectangle. The phases' low bytes index the 256-step sine table; amplitude 0 keeps a corner still.
struct WaterWaveCell
{
    int32_t phase = 0;
    float amplitude = 0.0f;
    int32_t edgePhase = 0;
    int32_t unused = 0;
};
static_assert(sizeof(WaterWaveCell) == 16);

inline constexpr int32_t WaterWaveCellCount = 256 * 256;

WaterWaveCell* WaterWaveCells();
// The record of vertex (x, y) of a world whose rectangle starts at (left, top); a still record outside the table.
const WaterWaveCell& WaterWaveCellAt(int32_t x, int32_t y, int32_t left, int32_t top);
// Every record back to still (graphics release).
void ClearWaterWaveCells();

// A vertex of the water mesh: world position (cells, height units), normal, diffuse and specular colours (the
// specular alpha is the fog factor), and three texture pairs: the surface texture repeating every 8 cells, the
// whole map (0..1 over its size rounded up to a power of two) and the cell (0 or 1).
struct WaterVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 1.0f;
    uint32_t diffuse = 0xFFFFFFFFu;
    uint32_t specular = 0xFF000000u;
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 0.0f;
    float v1 = 0.0f;
    float u2 = 0.0f;
    float v2 = 0.0f;
};
static_assert(sizeof(WaterVertex) == 56);

// The water of the current surface view. The mesh is drawn in runs of at most WaterRunVertices vertices; the indices
// of a cell count from the first vertex of its run.
struct WaterSurfaceState
{
    static constexpr int32_t WaterRunVertices = 10000;

    // The lit water colour of the view: red, green, blue 0..255 and alpha.
    float color[4] = {};
    // Scale the lit colour and give its alpha (the graphics defaults: 1, 1, 1 and 255).
    float colorFactor[3] = {1.0f, 1.0f, 1.0f};
    float alpha = 255.0f;
    // The sun's highlight on the water, grey 0x00SSSSSS per vertex of the view rectangle.
    std::vector<uint32_t> vertexSpecular;
    std::vector<WaterVertex> vertices;
    std::vector<uint16_t> indices;
};

WaterSurfaceState& WaterSurface();
// Back to the graphics defaults with empty lists, storage freed.
void ResetWaterSurface();

// The smallest power of two from 2 to 512 that holds a map side of n cells (n itself at 2 or below, or above 512).
int32_t WaterMapSpan(int32_t n);

// Builds the water of the view after the land cells were queued: the water colour, the sun's highlight per vertex,
// the mesh of every cell at or next to visible water (wet corners moved by their waves and re-projected on the
// screen, dry ones bobbing below the surface), and the movement arrows and symbols of those cells on the
// translation's chains. t is the wave phase of the frame.
void BuildWaterSurface(const CW& world, const CCellLayers& cells, TerrainChainHeads& chains, uint32_t t,
                       int32_t drawArrows);

// The base colour of the water factor: the sky tint of the time of day times (66, 196, 210), alpha 128, each
// channel truncated to 0..255 (0xAARRGGBB).
uint32_t WaterBaseColor(const float* skyTint);
// The water passes of the view (GraphDrawTerrainQuads(QuadsWater)): the mesh BuildWaterSurface made, in a tinted
// base colour, caustics, the sky reflected through the wave texture and the shore foam (graphics/terrain/WaterDraw.h);
// the mesh is emptied afterwards.
void WaterDraw();
