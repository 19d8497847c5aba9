#include "graphics/camera/CGameCameraWorld.h"

#include "app/state/CGame.h"
#include "core/CRefObject.h"
#include "world/CW.h"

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
