#include "graphics/terrain/TerrainPasses.h"

int32_t LoadTerrainTextures(const char* /*terrainTexture*/)
{
    return 1;
}

void SkyAndWaterInit() {}

void TerrainBuildFrame() {}

void GraphDrawTunnelView() {}

void WaterPrepare(float /*seconds*/) {}

void DrawSurfaceBoxes() {}

void DrawTunnelWalls() {}

void DrawRain() {}

void DrawSnow() {}

void TerrainReleaseResources(int32_t /*partial*/) {}
