/*
 * Releases the terrain renderer's resources at two depths: quads, wave cells and water buffers go
 * on each call, while textures, foam, sky and weather drops go only when partial is 0. Either way
 * the view is reset last.
 */
#include "graphics/terrain/TerrainPasses.h"

#include "graphics/terrain/SkyAndWater.h"
#include "graphics/terrain/TerrainQuadStore.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTextures.h"
#include "graphics/terrain/WaterDraw.h"
#include "graphics/terrain/WaterFoam.h"
#include "graphics/terrain/WaterSurface.h"
#include "graphics/terrain/WeatherDrops.h"

void TerrainReleaseResources(int32_t partial)
{
    TerrainQuadStore::Instance().Release();
    ClearWaterWaveCells();
    WaterReleaseBuffers();
    if (partial == 0)
    {
        ReleaseTerrainTextures();
        ResetWaterSurface();
        ReleaseWaterFoamTexture();
        ReleaseSkyAndWater();
        ResetWeatherDropStores();
    }
    ResetTerrainView();
}
