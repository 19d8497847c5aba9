/*
 * Keeps the terrain state of the run in function-local statics, built on first call, and answers
 * small queries about the drawn world, the local player and hidden blocks. The per-vertex arrays
 * mean something only together with ViewRect() and viewWidth, so ResetTerrainView clears them as
 * one set, the device layer's copy included.
 */
#include "graphics/terrain/TerrainState.h"

#include "app/state/CGame.h"
#include "graphics/camera/CProjection.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "world/CellLayers.h"

#include <algorithm>

TerrainRendererState& TerrainState()
{
    static TerrainRendererState state;
    return state;
}

CW* DrawnWorld()
{
    if (CW* world = CGame::GetWorld(CProjection::GetCurrentCamera().world))
        return world;
    return CGame::GetCurrentWorld();
}

bool HasLocalPlayer()
{
    const CLocalPlayer* controller = CGame::GetLocalController();
    return controller != nullptr && controller->GetPlayer() != nullptr;
}

uint16_t LocalPlayerMask()
{
    const CLocalPlayer* controller = CGame::GetLocalController();
    const CPlayer* player = controller != nullptr ? controller->GetPlayer() : nullptr;
    return player != nullptr ? player->GetIff() : 0;
}

bool BlockHidden(int32_t level, int32_t bx, int32_t by, uint16_t mask)
{
    return (CellLayers().hiddenMask[level][BlockIndex(bx, by)] & mask) != 0;
}

void SmoothVertexLights(float TerrainVertexLight::*field, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        int32_t passes, float limit)
{
    TerrainRendererState& s = TerrainState();
    const int32_t width = s.viewWidth;
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        for (int32_t y = y0 + 1; y < y1; ++y)
        {
            for (int32_t x = x0 + 1; x < x1; ++x)
            {
                // Only inner vertices get here, so the row above, the row below and both side
                // neighbours exist in the arrays.
                const int32_t i = TerrainVertexIndex(x, y);
                float& value = s.lights[static_cast<size_t>(i)].*field;
                // Written as a negation so that NaN is skipped along with zero and negative
                // values.
                if (!(value > 0.0f))
                    continue;
                float sum = 0.0f;
                for (int32_t row = i - width; row <= i + width; row += width)
                {
                    sum += s.lights[static_cast<size_t>(row - 1)].*field + s.lights[static_cast<size_t>(row)].*field +
                           s.lights[static_cast<size_t>(row + 1)].*field;
                }
                // The factor is 1/9: a lone 90 among eight zeros becomes 10. Skipped neighbours
                // still count in the sum.
                value = std::min(limit, sum * 0.11111111f);
            }
        }
    }
}

DeviceTerrainState& DeviceTerrain()
{
    static DeviceTerrainState state;
    return state;
}

void ResetTerrainView()
{
    TerrainRendererState& s = TerrainState();
    s.colors = {};
    s.lights = {};
    s.screen = {};
    s.aux = {};
    s.viewCount = 0;
    s.viewWidth = 0;
    ViewRect() = TerrainViewRect();
    DeviceTerrain() = DeviceTerrainState();
}
