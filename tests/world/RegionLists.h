#pragma once

#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"

#include <cstdint>

namespace testsupport
{

// Every region of a level's chunks (chunks x chunks of them) in list order, handed to mix one value at a time: each
// list's size, then of each region its centre, box, flags and link count, and each link as its word above the linked
// region's centre.
template <class Mix>
void MixRegionLists(int32_t level, int32_t chunks, Mix&& mix)
{
    for (int32_t cy = 0; cy < chunks; ++cy)
    {
        for (int32_t cx = 0; cx < chunks; ++cx)
        {
            const CPtrArray<CPathRegion>& list = RegionList(level, cx, cy);
            mix(list.GetSize());
            for (const CPathRegion* region : list)
            {
                for (const int64_t field : {int64_t{region->m_x}, int64_t{region->m_y}, int64_t{region->m_x0},
                                            int64_t{region->m_y0}, int64_t{region->m_x1}, int64_t{region->m_y1},
                                            int64_t{region->m_flags}, int64_t{region->GetLinkCount()}})
                    mix(field);
                for (int32_t i = 0; i < region->GetLinkCount(); ++i)
                {
                    const CPathRegion* other = region->GetLink(i);
                    mix(int64_t{region->GetLinkWord(i)} << 32 | other->m_x << 8 | other->m_y);
                }
            }
        }
    }
}

} // namespace testsupport
