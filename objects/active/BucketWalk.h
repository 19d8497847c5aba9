#pragma once

#include "core/ArrayTypes.h"
#include "objects/CGeneric.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"
#include "world/snapshot/CObjectRefList.h"

#include <cstdint>
#include <type_traits>

// The walk of one bucket of the object grid that sight and searches make: entries of objects that are no longer
// linked leave the bucket first (released after the walk); the callback must not change the grid.
class CActive;
class CW;

namespace activebuckets
{

// The world an object's sight and searches work in: the one whose grid holds it, its side's, or the current one.
const CW* WorldOf(CActive& object);

// Calls f(entry) for every live entry of the bucket in order; f answers nothing, or false to stop the walk.
template <class F>
void ForEach(int32_t bx, int32_t by, F&& f)
{
    if (bx < 0 || by < 0 || bx >= CCellLayers::Blocks || by >= CCellLayers::Blocks)
        return;
    CGridBucket* bucket = GridBucket(bx, by);
    if (bucket == nullptr)
        return;
    CRefArray dropped;
    objectgrid::PruneGridBucket(bx, by, dropped);
    for (int32_t i = 0; i < bucket->GetSize(); ++i)
    {
        auto* entry = static_cast<CGeneric*>((*bucket)[i]);
        if constexpr (std::is_same_v<decltype(f(entry)), bool>)
        {
            if (!f(entry))
                break;
        }
        else
            f(entry);
    }
}

} // namespace activebuckets
