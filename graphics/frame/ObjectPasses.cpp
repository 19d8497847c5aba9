#include "graphics/frame/ObjectPasses.h"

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

void GraphDrawHeadLightBeams() {}

void GraphDrawPreviews(int32_t /*level*/) {}

bool IsSingleTrackPreview()
{
    return false;
}

void GraphDrawSelectionEffects() {}

void GraphDrawStatusBars(CRefObject* /*picked*/) {}
