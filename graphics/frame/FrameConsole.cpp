/*
 * Ties the frame renderer's settings to console names, so that a value typed at the console lands
 * directly in the variable the drawing code reads. One function does the whole registration: it
 * fetches each settings structure by its accessor and passes the addresses of its members to two
 * small helpers, one for integers and one for floats. Colours and the two commands are built by
 * hand, and two other modules add their own entries at the end. Because addresses are registered,
 * the settings must stay where they are for as long as the console can use them.
 */
#include "graphics/frame/FrameConsole.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "graphics/frame/FrameEffects.h"
#include "graphics/frame/FrameOverlays.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/InterfaceLights.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/frame/ModelViews.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/ObjectPlacement.h"
#include "graphics/frame/PerformanceReport.h"
#include "graphics/frame/ScreenExtras.h"
#include "graphics/frame/SelectionFrame.h"
#include "graphics/frame/StatusBars.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/terrain/DrawDistance.h"
#include "graphics/terrain/SurfaceBoxes.h"

namespace
{

// The one name registered here that is spelled out in place; the others come from ConsoleNames.
constexpr char ModelViewFovName[] = "Graph.ModelViewFov";

// Binds an integer by address, with no range given: limits named in the help text are not enforced
// here, so the code that reads the variable has to cope with other values. It serves for counts
// and angles as well as for on/off switches.
void Switch(const char* name, int32_t* target, const char* help)
{
    CConsoleVar entry;
    entry.InitInt(name, target).SetHelp(help);
    RegisterConsoleVar(entry);
}

// The float counterpart of Switch, used for sizes, factors and strengths as well as distances. A
// wrong pairing of helper and variable does not compile, since the pointer types differ.
void Distance(const char* name, float* target, const char* help)
{
    CConsoleVar entry;
    entry.InitFloat(name, target).SetHelp(help);
    RegisterConsoleVar(entry);
}

} // namespace

// The references taken below are to the live settings, not to copies; a local copy in their place
// would leave the console writing to a dead variable.
void RegisterFrameConsoleEntries()
{
    DrawDistanceSettings& d = GetDrawDistance();
    Distance(ConsoleNames::GraphDrawDistance, &d.distance, "How far the terrain is drawn, in cells.");
    // The value is not in cells: by the formula in the help, p = 64 gives 262144 / 65536 + 5 = 9
    // cells, and p = 128 gives 32 + 5 = 37.
    Distance(ConsoleNames::GraphMinDrawDistance, &d.minDistance,
             "Curve parameter p of the least draw distance, p^3 / 65536 + 5 cells.");
    Distance(ConsoleNames::GraphMaxDrawDistance, &d.maxDistance, "The greatest draw distance, in cells.");
    Switch(ConsoleNames::GraphDrawDistanceLock, &d.lock, "1: fast frames do not make the draw distance grow.");

    FrameSwitches& s = GetFrameSwitches();
    Switch(ConsoleNames::GraphDrawObjects, &s.objects, "0: no objects, previews or selection effects are drawn.");
    Switch(ConsoleNames::GraphCursor3D, &s.cursor3d, "0: no cursor is drawn.");
    // The two decal switches share a help text but write to separate variables, so setting one
    // back to 1 does not change the other.
    Switch(ConsoleNames::GraphShadowDecals, &s.shadowDecals, "0: no shadow decals are drawn.");
    Switch(ConsoleNames::GraphShadowDecals2, &s.shadowDecalsSecond, "0: no shadow decals are drawn.");
    Switch(ConsoleNames::GraphShadowHeight, &ObjectShadowSettings().heightOffset,
           "How far below the objects (1/256 cell) ellipse and silhouette shadows lie.");
    // ShadowStrength gives a reference to the stored value, and its address is what gets
    // registered. A new value is not seen at once, as the help says, because it is taken up with a
    // change of the time of day.
    Distance(ConsoleNames::GraphShadowStrength, &CStaticMesh::ShadowStrength(),
             "How dark the sun-cast shadows of buildings are (0..1); takes effect when the time of day changes.");
    Switch(ConsoleNames::GraphShadowTextureTest, &ObjectShadowSettings().textureTest,
           "1: buildings' sun-cast shadows are drawn with a test texture.");
    Switch(ConsoleNames::GraphPreviews, &s.previewsAndSelection,
           "0: no placement previews or command-selection effects are drawn.");
    Distance(ModelViewFovName, &ModelViewFov(), "The field of view value of the models shown in windows.");
    Switch(ConsoleNames::GraphHideInterface, &s.hideInterface, "1: the interface is not drawn.");
    Switch(ConsoleNames::GraphViewFrames, &s.viewFrames, "1: a coloured rectangle marks each view.");
    Switch(ConsoleNames::GraphTextureStress, &s.textureStress, "Textures made, selected and released every frame.");
    Switch(ConsoleNames::GraphDayCycle, &DayCycleSwitch(), "1: the day runs with the views drawn.");
    // This variable belongs to the level environment rather than to the frame switches, so the
    // console changes the level's own angle.
    Switch(ConsoleNames::GraphSunLightAngle, &GetLevelEnvironment().sunLightAngle, "The level's sun light angle.");

    // The off value has to be -1, because 0 is itself one of the directions 0 to 255.
    Switch(ConsoleNames::GraphObjectDirection, &StaticDirectionOverride(),
           "The direction (0..255) every object of the static pass is drawn in; -1: its own.");
    LodThresholds& lod = ObjectLodThresholds();
    // Both thresholds are squared, which spares the distance test a root: for a change of mesh at
    // 20 cells the value to enter is 400.
    Distance(ConsoleNames::GraphObjectDetailNear, &lod.nearDistance,
             "Squared distance in cells beyond which objects take their second mesh.");
    Distance(ConsoleNames::GraphObjectDetailFar, &lod.farDistance,
             "Squared distance in cells beyond which objects take their third mesh.");

    StatusBarSettings& bars = GetStatusBarSettings();
    Switch(ConsoleNames::GraphBars, &bars.on, "0: no status bars over units and buildings.");
    Switch(ConsoleNames::GraphBarsDamage, &bars.damage, "1: objects show their bars for a while after damage.");
    Switch(ConsoleNames::GraphBarsRepair, &bars.repair, "1: own objects show their bars for a while after repair.");
    Switch(ConsoleNames::GraphBarsDamageTicks, &bars.damageTicks, "Game ticks the bars show after damage.");
    Switch(ConsoleNames::GraphBarsRepairTicks, &bars.repairTicks, "Game ticks the bars show after repair.");
    Distance(ConsoleNames::GraphBarsSmallSize, &bars.smallSize, "Size factor of the bars of single-cell objects.");
    Distance(ConsoleNames::GraphBarsLargeSize, &bars.largeSize, "Size factor of the bars of larger objects.");
    Distance(ConsoleNames::GraphBarsScale, &bars.viewScale, "Scale of every status bar.");
    Switch(ConsoleNames::GraphBoxes, &SurfaceBoxesSwitch(),
           "1: translucent quads where objects raise the walkable surface (blue) or it lies below the ground (red).");

    CursorOverlaySettings& cursor = GetCursorOverlaySettings();
    Distance(ConsoleNames::GraphCursorSize, &cursor.size, "The cursor's size in pixels; 0: from the screen's width.");
    Switch(ConsoleNames::GraphCursorShape, &cursor.shape, "A cursor shape drawn instead of the interface's; -1: none.");
    Switch(ConsoleNames::GraphMagnifier, &cursor.magnifier, "The magnifier's factor at the mouse point: 0 off, 1 to 4.");
    Switch(ConsoleNames::GraphTexelTest, &TexelTestSwitch(),
           "Checkerboards one texel a pixel at the top left: 0 off, 1 the plain adjustments, 2 the blurred ones.");
    Switch(ConsoleNames::GraphFrameGrid, &FrameGridSwitch(), "1: the banner's images in a grid at the top left.");
    SelectionFrameLook& look = GetSelectionFrameLook();
    // The position in this array is the index into look.colours, so the names must stay in the
    // order of the modes.
    const char* const colours[3] = {ConsoleNames::GraphFrameColour0, ConsoleNames::GraphFrameColour1,
                                    ConsoleNames::GraphFrameColour2};
    for (int32_t i = 0; i < 3; ++i)
    {
        CConsoleVar colour;
        // An unsigned entry is needed for the alpha in the top byte: 0xFF000000 is 4278190080,
        // above the largest signed 32-bit value of 2147483647.
        colour.InitDword(colours[i], &look.colours[i]).SetHelp("The selection frame's colour (0xAARRGGBB) in a mode.");
        RegisterConsoleVar(colour);
    }

    RegisterScreenExtrasConsoleEntries();
    RegisterPerformanceReportConsoleEntries();

    CConsoleVar lights;
    // Registered as a command taking a string and returning an integer, so LoadLights must keep
    // that signature.
    lights.InitCommandRetIntStr(ConsoleNames::GraphLoadLights, &LoadLights)
        .SetHelp("Reads an interface lights file (no name: the lights are reset).");
    RegisterConsoleVar(lights);

    CConsoleVar reload;
    reload.InitCommand(ConsoleNames::GraphReloadEffectMeshes, &GraphReloadEffectMeshes)
        .SetHelp("Takes the five status-effect meshes again from their files.");
    RegisterConsoleVar(reload);
}
