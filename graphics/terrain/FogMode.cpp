/*
 * Holds one process-wide terrain fog setting and derives the mode in effect from it on each call,
 * so entering a tunnel view or a black-fog level leaves the setting itself unchanged.
 */
#include "graphics/terrain/FogMode.h"

#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/frame/LevelEnvironment.h"

int32_t& FogModeSetting()
{
    static int32_t mode = FogWhite;
    return mode;
}

int32_t GetFogMode()
{
    const int32_t mode = FogModeSetting();
    if (mode != FogWhite)
        return mode;
    if (GetLevelEnvironment().blackFog != 0 || CProjection::GetCurrentCamera().tunnel != 0)
        return FogBlack;
    return FogWhite;
}

void SetFogMode(int32_t mode)
{
    int32_t& setting = FogModeSetting();
    // A missing driver entry counts as no vertex fog.
    if (GraphDriver.GraphHasVertexFog != nullptr && GraphDriver.GraphHasVertexFog() != 0)
    {
        setting = mode;
        return;
    }
    setting = mode == FogWhite ? FogBlack : mode;
}
