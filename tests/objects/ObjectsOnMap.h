#pragma once

#include "objects/CGeneric.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <vector>

namespace testsupport
{

// The objects of class T placed on the map, in the grid's walking order.
template <class T>
std::vector<T*> OnMap()
{
    std::vector<T*> found;
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false, [&](CGeneric* object) {
        if (auto* typed = dynamic_cast<T*>(object); typed != nullptr && typed->IsPlaced())
            found.push_back(typed);
    });
    return found;
}

} // namespace testsupport
