/*
 * Keeps the frame's draw lists in function-local statics and runs two passes over the static one,
 * for head light beams and for selection effects. GraphCollectObjects empties the lists and fills
 * them again, and the passes then walk the static list in order, casting its untyped pointers back
 * to CGeneric. As the lists hold no references, a listed object has to stay alive until the passes
 * are done.
 */
#include "graphics/frame/ObjectPasses.h"

#include "graphics/RenderSettings.h"
#include "graphics/frame/FrameEffects.h"
#include "graphics/frame/ObjectPlacement.h"
#include "graphics/meshes/CMesh.h"
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"

#include <array>

namespace
{

std::array<CPointerArray, LayerDrawListCount>& LayerLists()
{
    static std::array<CPointerArray, LayerDrawListCount> lists;
    return lists;
}

} // namespace

CPointerArray& StaticDrawList()
{
    static CPointerArray list;
    return list;
}

CPointerArray& LayerDrawList(int32_t layer)
{
    // The index is not checked, so callers must pass 0 to 11; collection maps an effect layer
    // outside that range to 11 first.
    return LayerLists()[static_cast<size_t>(layer)];
}

CIntArray& ShadowDecalList()
{
    static CIntArray list;
    return list;
}

void ClearDrawLists()
{
    StaticDrawList().SetSize(0, -1, 0);
    for (CPointerArray& list : LayerLists())
        list.SetSize(0, -1, 0);
}

void GraphDrawHeadLightBeams()
{
    if (RenderSettings().meshSpots == 0)
        return;
    // The level of detail plays no part: the lights are the first mesh's.
    const CPointerArray& list = StaticDrawList();
    for (int32_t i = 0; i < list.GetSize(); ++i)
    {
        auto* object = static_cast<CGeneric*>(list[i]);
        CMesh* mesh = MeshOf(object->GetMainMesh());
        if (mesh == nullptr)
            continue;
        PlaceObject(object);
        // The current frames are kept in the mesh, not in the object, so they must be set for this
        // object before its beams and glows are drawn.
        HandFramesOver(object, mesh);
        mesh->DrawSpotBeams(object);
        mesh->DrawLampGlows(object);
    }
}

bool ShowsSelectionEffect(CGeneric* object)
{
    // An object counts as a building when its class id holds all the bits of ClassIds::Building.
    if (object == nullptr || !object->IsActive() || (object->GetClassId() & ClassIds::Building) == ClassIds::Building)
        return false;
    auto* active = dynamic_cast<CActive*>(object);
    return active != nullptr && active->IsSelected() != 0;
}

void GraphDrawSelectionEffects()
{
    const CPointerArray& list = StaticDrawList();
    for (int32_t i = 0; i < list.GetSize(); ++i)
    {
        auto* object = static_cast<CGeneric*>(list[i]);
        if (ShowsSelectionEffect(object))
            GraphDrawSelectionEffect(object);
    }
}
