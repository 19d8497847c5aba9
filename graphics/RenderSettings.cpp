/*
 * Holds the renderer's working settings in one shared record and passes changes on to the parts
 * that keep values of their own. Refreshing from the quality settings goes through
 * SetDetailsLevel, so the level, the LODs and the distances change together.
 */
#include "graphics/RenderSettings.h"

#include "graphics/device/GraphDriver.h"
#include "graphics/frame/ObjectPlacement.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/setup/QualitySettings.h"
#include "graphics/terrain/SurfaceBoxes.h"

namespace
{

// The near and far distance of each details level.
constexpr float DetailDistances[3][2] = {{20.0f, 40.0f}, {30.0f, 60.0f}, {40.0f, 80.0f}};

} // namespace

// Callers get the live record; writing detailsLevel or gamma directly skips what the setters pass
// on.
RenderSettingsState& RenderSettings()
{
    static RenderSettingsState state;
    return state;
}

void ResetRenderDebugToggles()
{
    RenderSettingsState& s = RenderSettings();
    s.showAllObjects = 0;
    s.debugToggles[0] = 0;
    s.debugToggles[1] = 0;
    SurfaceBoxesSwitch() = 0;
    // Only 0 is replaced, so another non-zero value survives the reset.
    if (s.drawTerrain == 0)
        s.drawTerrain = 1;
}

void SetDetailsLevel(int32_t level)
{
    // Rejected before anything is written, so the level and its distances stay a pair: level 1
    // goes with 30 and 60.
    if (level < 0 || level > 2)
        return;
    RenderSettingsState& s = RenderSettings();
    s.detailsLevel = level;
    ApplyDetailsLevelLods(level);
    SetObjectLodThresholds(level);
    s.detailDistance[0] = DetailDistances[level][0];
    s.detailDistance[1] = DetailDistances[level][1];
}

void RefreshRenderWorkingValues()
{
    const QualitySettings quality = GetQualitySettings();
    RenderSettingsState& s = RenderSettings();
    s.textureMode = quality.textureQuality == 1 ? 0 : 1;
    // Clamped first because SetDetailsLevel ignores values out of range and would keep the old
    // level: 5 becomes 2, -1 becomes 0.
    SetDetailsLevel(quality.objectsQuality < 0 ? 0 : quality.objectsQuality > 2 ? 2 : quality.objectsQuality);
    s.shadows = quality.shadowsType;
    s.particleQuality = quality.particlesQuality;
    s.rain = quality.rainSnowEffects;
    s.snow = quality.rainSnowEffects;
    s.waterFoam = quality.waterFoam;
    s.antialiasing = quality.antialiasing;
}

void SetRenderGamma(float red, float green, float blue)
{
    RenderSettingsState& s = RenderSettings();
    s.gamma[0] = red;
    s.gamma[1] = green;
    s.gamma[2] = blue;
    GraphSetupState& setup = GraphSetupData();
    setup.gamma[0] = red;
    setup.gamma[1] = green;
    setup.gamma[2] = blue;
    if (setup.deviceKind != 0 && GraphDriver.GraphSetGamma != nullptr)
        GraphDriver.GraphSetGamma(red, green, blue);
}
