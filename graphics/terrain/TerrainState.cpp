#include "graphics/terrain/TerrainState.h"

#include "app/state/CGame.h"
#include "graphics/camera/CProjection.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "world/CellLayers.h"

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

DeviceTerrainState& DeviceTerrain()
{
    static DeviceTerrainState state;
    return state;
}
