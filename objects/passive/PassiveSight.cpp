// Who sees a passive object (the seen masks, ghosts for the players who lose sight of it, its minimap cells), its hook
// points, and the ground lowered under pieces.
#include "core/CInt4.h"
#include "core/CShort3.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CGhostObject.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/Footprints.h"
#include "players/Exploration.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstdlib>

namespace passivesight
{

// The two flag bits of the second flag word that let searches for objects without a player take the object.
constexpr uint32_t UnownedSearchBits = 0x200 | 0x80000;
// Every player bit but the neutral one.
constexpr uint16_t AllPlayers = 0x7FFF;
// The colour classes without a minimap colour: none, and the level editor's own outside the editor.
constexpr int32_t NoColourClass = 0x10;
// A flat object shows on the minimap while it stands above the ground less this.
constexpr int32_t FlatShowDepth = 128;
constexpr int32_t UpperGround = 2048;
constexpr int32_t SurfaceHeights = 8191;
constexpr int32_t HookSlotsA = 36;
constexpr int32_t HookSlotsB = 40;
constexpr int32_t HookCount = 4;
// Ground lowered under a piece: corners above z - Touching go down to z - Cleared; border corners within Reach of z
// are set to z - Seated.
constexpr int32_t Touching = 10;
constexpr int32_t Cleared = 20;
constexpr int32_t Seated = 3;
constexpr int32_t Reach = 128;

int32_t Octagonal(int32_t dx, int32_t dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

bool CornerInside(int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < CCellLayers::Size && y < CCellLayers::Size;
}

// A terrain corner set to a height; a standing height that followed the ground follows it.
void SetCorner(int32_t x, int32_t y, int32_t height)
{
    if (!CornerInside(x, y))
        return;
    CCellLayers& layers = CellLayers();
    const int32_t i = CellIndex(x, y);
    const auto value = static_cast<uint16_t>(std::clamp(height, 0, SurfaceHeights));
    if (layers.referenceHeight[i] == layers.height[i])
        layers.referenceHeight[i] = value;
    layers.height[i] = value;
}

void LowerCorner(int32_t x, int32_t y, int32_t z)
{
    if (CornerInside(x, y) && CellLayers().height[CellIndex(x, y)] > z - Touching)
        SetCorner(x, y, z - Cleared);
}

} // namespace passivesight

bool CPassive::CountsAsUnowned()
{
    using namespace passivesight;
    if ((m_wPlayerMask & AllPlayers) != AllPlayers)
        return true;
    if (m_pTypeRecord != nullptr &&
        (static_cast<uint32_t>(m_pTypeRecord->GetInt(FieldPassiveFlags2)) & UnownedSearchBits) != 0)
        return true;
    return IsNetObject();
}

int32_t CPassive::IsAttackable()
{
    const int32_t attack = m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(FieldAttackByte, 0) : 0;
    return (attack & 1) != 0 ? 0 : 1;
}

void CPassive::SetSeenMasks(uint16_t seenBefore, uint16_t current)
{
    // The neutral counts of the object's bucket follow the masks: whether it counts there depends on them.
    const bool placed = IsPlaced() && GetGridWorld() != nullptr;
    if (placed)
        CountOut(m_ptLoc);
    m_wSeenBefore = seenBefore;
    m_wPlayerMask = current;
    if (placed)
        CountIn(m_ptLoc);
}

void CPassive::UpdateSeenMasks(int32_t)
{
    // Only objects that were hit follow who sees them; the others keep the mask they were given.
    if ((m_flags & FlagFollowsSight) == 0 || (m_flags & FlagAttachedGhost) != 0)
        return;
    const uint16_t local = GetLocalPlayerMask();
    if ((m_wSeenBefore & local) != 0 && (m_wPlayerMask & local) == 0)
        RefreshMinimap(0);
    const uint16_t before = m_wSeenBefore;
    SetSeenMasks(m_wPlayerMask, 0);
    const auto lost = static_cast<uint16_t>(before & ~m_wSeenBefore);
    if (lost != 0)
        MakeGhost(this, lost);
}

void CPassive::AddSeenMask(uint16_t playerMask)
{
    const uint16_t local = GetLocalPlayerMask();
    const bool shows = (playerMask & local) != 0 && (GetVisibilityMask() & local) == 0;
    if ((m_wPlayerMask | playerMask) != m_wPlayerMask)
        SetSeenMasks(m_wSeenBefore, static_cast<uint16_t>(m_wPlayerMask | playerMask));
    if (shows)
        RefreshMinimap(1);
}

void CPassive::NarrowSightAfterHit(CGeneric* attacker)
{
    const uint16_t through = attacker != nullptr ? attacker->GetPlayerMask() : 0;
    const uint16_t before = GetVisibilityMask();
    const uint16_t local = GetLocalPlayerMask();
    if ((before & local) != 0 && (through & local) == 0)
        RefreshMinimap(0);
    SetSeenMasks(static_cast<uint16_t>(m_wSeenBefore & through), static_cast<uint16_t>(m_wPlayerMask & through));
    const auto lost = static_cast<uint16_t>(before & ~GetVisibilityMask());
    if (lost != 0)
        MakeGhost(this, lost);
    m_flags |= FlagFollowsSight;
}

void CPassive::RefreshMinimap(int32_t show)
{
    using namespace passivesight;
    if (!IsPlaced())
        return;
    const int32_t flags = GetPassiveKind();
    const int32_t colour = MinimapColourOf(flags);
    if ((flags & 0xF0) == NoColourClass || colour == 0)
        return;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    if ((flags & NotObstacleBit) != 0 && IsCellInside(x, y))
    {
        const int32_t z = m_ptLoc.GetUZ();
        const int32_t ground = z > SurfaceHeights ? UpperGround : CellLayers().height[CellIndex(x, y)];
        if ((z & SurfaceHeights) <= ground - FlatShowDepth)
            return;
    }
    if (m_nSingleCell != 0)
    {
        UpdateMapVisibility(colour, x, y, level, show);
        return;
    }
    ForEachFootprintCell(GetFootprint(m_dir.x), x, y,
                         [&](int32_t, int32_t cx, int32_t cy) { UpdateMapVisibility(colour, cx, cy, level, show); });
}

int32_t CPassive::GetNearestHookPointA(const CShort3& position, CShort3& point)
{
    using namespace passivesight;
    point = m_ptLoc;
    int32_t best = -1;
    int32_t bestDistance = 0;
    for (int32_t i = 0; i < HookCount && m_pMesh != nullptr; ++i)
    {
        CShort3 offset;
        if (m_pMesh->GetSlotPos(HookSlotsA + i, m_dir.x, offset) == 0)
            continue;
        const CShort3 at(static_cast<int16_t>(m_ptLoc.x + offset.x), static_cast<int16_t>(m_ptLoc.y + offset.y),
                         static_cast<int16_t>(m_ptLoc.z + offset.z));
        const int32_t distance = Octagonal(at.x - position.x, at.y - position.y);
        if (best < 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
            point = at;
        }
    }
    return std::max(best, 0);
}

int32_t CPassive::GetNearestHookPointB(const CShort3& position, CShort3& point, int32_t& distance)
{
    using namespace passivesight;
    point = m_ptLoc;
    distance = Octagonal(m_ptLoc.x - position.x, m_ptLoc.y - position.y);
    int32_t best = 0;
    for (int32_t i = 0; i < HookCount && m_pMesh != nullptr; ++i)
    {
        // A slot the mesh lacks stands far off the map and is never the nearest of a mesh that has any.
        CShort3 offset;
        m_pMesh->GetSlotPos(HookSlotsB + i, m_dir.x, offset);
        const CShort3 at(static_cast<int16_t>(m_ptLoc.x + offset.x), static_cast<int16_t>(m_ptLoc.y + offset.y),
                         static_cast<int16_t>(m_ptLoc.z + offset.z));
        const int32_t d = Octagonal(at.x - position.x, at.y - position.y);
        if (i == 0 || d < distance)
        {
            best = i;
            distance = d;
            point = at;
        }
    }
    return best;
}

void CPassive::LowerTerrainUnder(int32_t x, int32_t y, int32_t z, int32_t side)
{
    using namespace passivesight;
    // The corners of a cell: north-west, north-east, south-west, south-east.
    const bool south = side == 0 || side == -1;
    const bool north = side == 1 || side == -1;
    const bool east = side == 2 || side == -1;
    const bool west = side == 3 || side == -1;
    if (north || west)
        LowerCorner(x, y, z);
    if (north || east)
        LowerCorner(x + 1, y, z);
    if (south || west)
        LowerCorner(x, y + 1, z);
    if (south || east)
        LowerCorner(x + 1, y + 1, z);
}

void CPassive::LowerTerrainInRect(const CMapObject* object, int32_t x, int32_t y, int32_t direction, int32_t z,
                                  int32_t borders)
{
    using namespace passivesight;
    if (object == nullptr)
        return;
    CInt4 rect;
    object->GetFootprintRectAt(rect, x, y, direction);
    if (rect.left >= rect.right)
        rect = CInt4(x, y, x + 1, y + 1);
    const int32_t left = rect.left - 1;
    const int32_t top = rect.top - 1;
    const int32_t right = rect.right + 1;
    const int32_t bottom = rect.bottom + 1;
    for (int32_t cy = top; cy <= bottom; ++cy)
    {
        for (int32_t cx = left; cx <= right; ++cx)
        {
            if (!CornerInside(cx, cy))
                continue;
            const bool onBorder = ((borders & 1) != 0 && cy == top) || ((borders & 2) != 0 && cy == bottom) ||
                                  ((borders & 4) != 0 && cx == left) || ((borders & 8) != 0 && cx == right);
            const int32_t height = CellLayers().height[CellIndex(cx, cy)];
            if (onBorder && std::abs(height - z) <= Reach)
                SetCorner(cx, cy, z - Seated);
            else
                LowerCorner(cx, cy, z);
        }
    }
}

int32_t CPassive::CheckBorderHeights(const CInt4& rect, int32_t z, int32_t& borders)
{
    using namespace passivesight;
    if (borders == 0)
        return 1;
    const auto far = [z](int32_t cx, int32_t cy)
    {
        return CornerInside(cx, cy) && std::abs(CellLayers().height[CellIndex(cx, cy)] - z) > Reach;
    };
    for (int32_t cx = rect.left; cx <= rect.right; ++cx)
    {
        if (far(cx, rect.top))
            borders &= ~1;
        if (far(cx, rect.bottom))
            borders &= ~2;
    }
    for (int32_t cy = rect.top; cy <= rect.bottom; ++cy)
    {
        if (far(rect.left, cy))
            borders &= ~4;
        if (far(rect.right, cy))
            borders &= ~8;
    }
    return borders != 0 ? 1 : 0;
}
