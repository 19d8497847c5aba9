#pragma once

#include "graphics/meshes/CMeshObject.h"
#include "graphics/meshes/StaticMeshLods.h"

#include <algorithm>
#include <cstdint>

// The ground-level outline of a static mesh, shared by the mesh completion (centring, extents, height) and the
// shadow pictures: the hierarchy walk over the flat object list and the bounds of the outline's vertices.
namespace staticmeshoutline
{

// Bounds no vertex has widened: minimum above any maximum.
inline constexpr float NoBoundMinimum = 10000.0f;
inline constexpr float NoBoundMaximum = -10000.0f;

// How many levels an object climbs back up before it is placed.
inline int32_t PopsOf(const CMeshObject& object)
{
    return static_cast<int32_t>(object.m_dwFlags & CMeshObject::PopCountMask);
}

// A child hangs one level below the object before it.
inline bool IsChild(const CMeshObject& object)
{
    return (object.m_dwFlags & CMeshObject::FlagChild) != 0;
}

// The level of detail whose outline and height stand for an object: 0 for an object of one level of detail, else
// the one draw type 2 uses.
inline int32_t OutlineLod(const CMeshObject& object)
{
    return object.m_nLodCount < 2 ? 0 : GetDrawTypeLod(2);
}

// Calls visit(object, depth) for every object of the list from the root, the root at depth 0.
template <class Object, class Visit>
void ForEachWithDepth(Object& root, Visit visit)
{
    int32_t depth = 0;
    for (Object* object = &root; object != nullptr; object = object->m_pNext)
    {
        if (object != &root)
            depth = depth - PopsOf(*object) + (IsChild(*object) ? 1 : 0);
        visit(*object, depth);
    }
}

// The bounds of points in the ground plane.
struct OutlineBounds
{
    float minX = NoBoundMinimum;
    float maxX = NoBoundMaximum;
    float minY = NoBoundMinimum;
    float maxY = NoBoundMaximum;

    void Add(float x, float y)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

} // namespace staticmeshoutline
