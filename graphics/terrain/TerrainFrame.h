#pragma once

#include <cstdint>

struct TerrainVertexLight;

// The surface view's terrain step: empties the quad store and translates the terrain into quads (with the overlay
// textures the switches ask for), or with translation switched off only classifies the vertex lights.
void TerrainBuildFrame();

// 1 when the added light and the brightness of two vertex lights are equal.
int32_t LightRecordEqual(const TerrainVertexLight& a, const TerrainVertexLight& b);
// Classifies every vertex light of the view by which neighbours it can be merged with: bit 0 its right neighbour,
// bit 1 the vertex below. Needs at least two rows and two columns.
void ComputeEdgeClasses();
// The colour (0..255 once the view is translated) and the fog factor of vertex (x, y) of the view; the ambient
// colour and no fog outside the view's vertices (only the linear index is tested).
void GetTerrainLightAt(int32_t x, int32_t y, float* color, float* fog);
