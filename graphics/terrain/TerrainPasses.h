#pragma once

#include <cstdint>

// The terrain, tunnel, water and weather passes of a view and the terrain renderer's resources.

// Loads the level's terrain textures and the common terrain textures and rebuilds the sky and the water spectra;
// 0 on failure.
int32_t LoadTerrainTextures(const char* terrainTexture);
// Rebuilds the sky cube and the water wave spectra (level load and display-mode change).
void SkyAndWaterInit();
// The tunnel level of an underground view.
void GraphDrawTunnelView();
// Steps the water to the time in seconds.
void WaterPrepare(float seconds);
// The surface boxes while their switch is on (SurfaceBoxes.h).
void DrawSurfaceBoxes();
void DrawTunnelWalls();
// Rain streaks and snowflakes over the cells under the world's clouds (WeatherDrops.h).
void DrawRain();
void DrawSnow();
// Releases the terrain's textures (full release only) and the quad, water and sky resources.
void TerrainReleaseResources(int32_t partial);
