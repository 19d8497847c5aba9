#include "graphics/camera/CGameCameraWorld.h"

#include "app/state/CGame.h"
#include "core/CRefObject.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>

bool CGameCameraWorld::GetWorld(int32_t world, CameraWorldInfo& info)
{
    const CW* w = CGame::GetWorld(world);
    if (w == nullptr)
        return false;
    info = CameraWorldInfo();
    info.left = w->m_rect.left;
    info.top = w->m_rect.top;
    info.right = w->m_rect.right;
    info.bottom = w->m_rect.bottom;
    info.border = w->m_nBorder;
    return true;
}

// The corner's terrain height and its water surface, each in their low 13 bits: a camera glides over the water.
int32_t CGameCameraWorld::GetCornerGround(int32_t x, int32_t y)
{
    const CCellLayers& layers = CellLayers();
    const int32_t i = CellIndex(x, y);
    return std::max(layers.height[i] & 0x1FFF, layers.water[i] & 0x1FFF);
}

int32_t CGameCameraWorld::GetCurrentWorld()
{
    return CGame::FindWorldSlot(CGame::GetCurrentWorld());
}

void CGameCameraWorld::SetCurrentWorld(int32_t world)
{
    CGame::SetCurrentWorld(CGame::GetWorld(world));
}

// A game object holds its links (bit 0 of its flag word) while it lives.
bool CGameCameraWorld::IsAlive(CRefObject* object)
{
    return object->IsLinked();
}
