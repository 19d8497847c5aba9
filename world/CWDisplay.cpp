// The world's display flags, its terrain overview image and the frame of the game rectangle on the minimap.
#include "world/CW.h"

#include "app/state/CGame.h"
#include "graphics/services/CRenderHooks.h"
#include "players/CLocalPlayer.h"
#include "world/CTerrainData.h"
#include "world/MiniMap.h"

namespace
{

// Applies a world's display flags and copies their view bits to the local controller and to the
// worlds in the other slots. When the terrain-texture flag goes from off to on, the overview
// texture is refreshed, and RefreshTerrainImage decides whether a rebuild is due. The minimap is
// told to redraw only if it shows the world concerned.
constexpr int32_t WorldSlots = 4;

void TellMiniMap(const CW* world)
{
    if (MiniMapGetWorld() == world)
        MiniMapRedrawRect(-1, -1, -1, -1, 0, 1);
}

} // namespace

// The hide bit in flags beats the show bit in showFrom. If showing wins, 0x2 is set and 0x4
// cleared, so 0x4 becomes 0x2; otherwise only 0x2 is cleared and 0x4 stays as it was.
uint32_t CW::ApplyViewRule(uint32_t flags, uint32_t showFrom)
{
    if ((showFrom & ViewShowBit) != 0 && (flags & ViewHideBit) == 0)
        return (flags | 0x2) & ~0x4u;
    return flags & ~0x2u;
}

void CW::SetDisplayFlags(uint32_t flags)
{
    const uint32_t before = m_dwFlags;
    m_dwFlags = ApplyViewRule(flags, flags);
    if (CLocalPlayer* controller = CGame::GetLocalController())
        controller->m_dwDisplayFlags = (controller->m_dwDisplayFlags & ~ViewBits) | (m_dwFlags & ViewBits);
    for (int32_t slot = 0; slot < WorldSlots; ++slot)
    {
        CW* other = CGame::GetWorld(slot);
        if (other == nullptr || other == this)
            continue;
        const uint32_t old = other->m_dwFlags;
        // The other world keeps its own bits outside ViewBits; the show bit is judged from this
        // world's finished flags.
        other->m_dwFlags = ApplyViewRule((old & ~ViewBits) | (m_dwFlags & ViewBits), m_dwFlags);
        if ((old & FlagTerrainTexture) == 0 && (other->m_dwFlags & FlagTerrainTexture) != 0)
        {
            other->RefreshTerrainImage(0, 0);
            TellMiniMap(other);
        }
    }
    if ((before & FlagTerrainTexture) == 0 && (m_dwFlags & FlagTerrainTexture) != 0)
        RefreshTerrainImage(CGame::GetState() == CGame::StateEditor ? 1 : 0, 0);
    TellMiniMap(this);
}

void CW::RefreshTerrainImage(int32_t force, int32_t notify)
{
    if ((m_dwFlags & FlagTerrainTexture) == 0)
        return;
    const CGuid& terrain = GetCurrentTerrainId();
    // An existing texture is reused while its recorded terrain id matches the current one; a
    // nonzero force skips this test.
    if (force == 0 && m_pTerrainTexture != nullptr && m_guidTextureTerrain == terrain)
        return;
    m_guidTextureTerrain = terrain;
    // The renderer draws the current world.
    CW* current = CGame::GetCurrentWorld();
    CGame::SetCurrentWorld(this);
    RenderHooks().BuildTerrainOverview(this, &m_pTerrainTexture, 0);
    CGame::SetCurrentWorld(current);
    if (notify != 0)
        TellMiniMap(this);
}

void CW::UpdateGameRectFrame()
{
    if (MiniMapGetWorld() == this)
        MiniMapUpdateGameRect();
}
