// The world's side of the minimap: the editor's setters that redraw it, its zooms and the redraw of one level's
// marks and cells.
#include "core/ArrayTypes.h"
#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "world/CMiniMapView.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"
#include "world/ObjectGrid.h"

#include <algorithm>

namespace
{

// Objects whose z (high byte) is at least this stand in the tunnels.
constexpr int32_t TunnelZ = 32;
// RedrawMiniMapLevel passes this as the first argument of MiniMapDrawCell for level 0 and
// TunnelKinds for the other level.
constexpr int32_t SurfaceKinds = 15;
constexpr int32_t TunnelKinds = 3;

} // namespace

// The value is stored whether or not the minimap shows this world; only the redraw depends on
// that, so a world shown later already has the new value. The setters below follow the same
// pattern.
void CW::SetWaterType(uint8_t type)
{
    m_liquidKind = type;
    if (MiniMapGetWorld() == this)
        MiniMapRedrawRect(-1, -1, -1, -1, -1, 1);
}

void CW::SetBaseHeight(int32_t value)
{
    m_nBaseHeight = value;
    if (MiniMapGetWorld() == this)
        MiniMapRedrawRect(-1, -1, -1, -1, -1, 1);
}

void CW::SetMiniMapFlags(uint32_t flags)
{
    m_dwFlags = flags;
    if (MiniMapGetWorld() == this)
        MiniMapRefresh();
}

void CW::ZoomMiniMap(int32_t steps)
{
    if (MiniMapGetWorld() == this)
        MiniMapZoom(steps);
}

void CW::ZoomInMiniMap()
{
    if (MiniMapGetWorld() == this)
        MiniMapZoomIn();
}

void CW::ZoomOutMiniMap()
{
    if (MiniMapGetWorld() == this)
        MiniMapZoomOut();
}

void CW::RedrawMiniMapLevel(const CInt4& rect, int32_t level, int32_t withCells)
{
    // The rectangle is in cells and a bucket covers 4 by 4 of them, so the near edges round down
    // and the far edges round up. Cells 5 to 9 (right exclusive) give buckets 1 and 2, which cover
    // cells 4 to 11. Clamping keeps the bucket loop in the grid.
    const int32_t bx0 = std::max(rect.left >> 2, 0);
    const int32_t by0 = std::max(rect.top >> 2, 0);
    const int32_t bx1 = std::min((rect.right + 3) >> 2, CCellLayers::Blocks);
    const int32_t by1 = std::min((rect.bottom + 3) >> 2, CCellLayers::Blocks);
    CRefArray dropped;
    for (int32_t by = by0; by < by1; ++by)
    {
        for (int32_t bx = bx0; bx < bx1; ++bx)
        {
            if (GridBucket(bx, by) == nullptr)
                continue;
            objectgrid::PruneGridBucket(bx, by, dropped);
            for (int32_t i = 0;; ++i)
            {
                // The bucket and its size are fetched anew for each object, so a bucket that
                // shrinks or goes away during the loop ends it instead of leaving a stale pointer.
                const CGridBucket* bucket = GridBucket(bx, by);
                if (bucket == nullptr || i >= bucket->GetSize())
                    break;
                auto* object = static_cast<CGeneric*>((*bucket)[i]);
                if (!object->IsLinked())
                    continue;
                // The mark belongs to the main object; an object without one stands for itself.
                CGeneric* main = object->GetMainObject();
                if (main == nullptr)
                    main = object;
                CMapObject* mapObject = main->AsMapObject();
                // The cast reads z as unsigned before its high byte is taken: 8191 gives 31 and
                // counts as surface, 8192 gives 32 and counts as tunnel.
                const int32_t z = static_cast<uint16_t>(main->GetPosition().z) >> 8;
                if (mapObject != nullptr && main->GetHolder() == nullptr && (z >= TunnelZ ? 1 : 0) == level)
                    mapObject->ShowOnMap(1);
            }
        }
    }
    if (withCells == 0)
        return;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        for (int32_t x = rect.left; x < rect.right; ++x)
            MiniMapDrawCell(level != 0 ? TunnelKinds : SurfaceKinds, x, y, level != 0 ? 1 : 0);
    }
}
