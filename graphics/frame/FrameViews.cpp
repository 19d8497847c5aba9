// The views of a frame: each drawn through the fixed sequence of timed passes, the current view last.
#include "app/state/GameFlowValues.h"
#include "core/CCycleCounter.h"
#include "core/CRefObject.h"
#include "graphics/RenderSettings.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/CameraScreen.h"
#include "graphics/camera/CameraWorld.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/frame/FrameRandom.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/FrameSteps.h"
#include "graphics/frame/FrameTimers.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/particles/ParticleQuality.h"
#include "graphics/terrain/DrawDistance.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/TerrainFrame.h"
#include "graphics/terrain/TerrainPick.h"
#include "graphics/terrain/TerrainQuadStore.h"
#include "graphics/terrain/TerrainView.h"

namespace
{

// The largest offset is 128 * strength / 2304, an eighteenth of the strength: strength 36 moves
// the camera by at most 2 units along an axis.
constexpr float ShakeDivisor = 2304.0f;
constexpr float ReservedDepth = 0.001f;
// Half of ReservedDepth and so nearer: a view's mark still passes the depth test over a rectangle
// that has just been reserved.
constexpr float FrameMarkDepth = 0.0005f;
// The tunnel level's ground, in 1/256 height units.
constexpr int32_t TunnelGround = 2048;

// The colours of the view frames by loop index (in the rectangles' colour order).
constexpr uint32_t ViewFrameColors[4] = {0x40FF0000, 0x4000FF00, 0x400000FF, 0x40404040};

// Left and top belong to the rectangle, right and bottom do not, so two views that share an edge
// never both claim the mouse.
bool Inside(const CViewRect& rect, float x, float y)
{
    return x >= static_cast<float>(rect.left) && x < static_cast<float>(rect.right) &&
           y >= static_cast<float>(rect.top) && y < static_cast<float>(rect.bottom);
}

// The frame keeps the mouse in the projection's direction of y, so y is turned back before it is
// compared with the rectangle when scaleY is positive: on a 600-pixel screen a stored 500 becomes
// 100. Terrain picking is begun for the view under the mouse and ended for the others.
void NoteMouse(const CViewRect& rect)
{
    FrameState& frame = Frame();
    float y = frame.mouseY;
    if (GetCameraScreen().scaleY > 0.0f)
        y = static_cast<float>(GraphDevice().screenHeight) - y;
    frame.mouseOverView = Inside(rect, frame.mouseX, y) ? 1 : 0;
    if (frame.mouseOverView != 0)
        BeginTerrainPick();
    else
        EndTerrainPick();
}

// A request shakes the camera from the next frame on.
void ShakeCamera(int32_t view)
{
    CCamera* camera = CProjection::GetViewCamera(view);
    if (camera == nullptr)
        return;
    // This is the strength stored by the previous frame; the present request is copied in only at
    // the end. A pause or shakeHold stops the movement but not that copy.
    const float s = camera->shakeStrength;
    if (s > 0.0f && IsGamePaused() == 0 && camera->shakeHold == 0)
    {
        CProjection::Invalidate(-1);
        const int32_t r1 = FrameRand() & 0xFF;
        const int32_t r2 = FrameRand() & 0xFF;
        const float y = camera->y + static_cast<float>(128 - r1) * s / ShakeDivisor;
        const float x = camera->x + static_cast<float>(128 - r2) * s / ShakeDivisor;
        CProjection::SetCameraView(x, y, -1.0f, -1.0f, -1.0f, -1, 1);
        CProjection::GetCurrentCamera() = *camera;
    }
    FrameState& frame = Frame();
    camera->shakeStrength = static_cast<float>(frame.shakeRequest);
    CProjection::GetCurrentCamera().shakeStrength = camera->shakeStrength;
    // A shake has to be asked for again to go on; otherwise the next copy stores 0 and the camera
    // rests.
    frame.shakeRequest = 0;
}

void Flush()
{
    GraphDriver.GraphFlushParticles(1, 1);
}

// The terrain with its shadow decals, unless the terrain drawing toggle is off.
void DrawTerrain()
{
    if (RenderSettings().drawTerrain == 0)
        return;
    FrameTimers& timers = GetFrameTimers();
    CFrameTimer timer(timers.drawTerrain);
    TerrainBuildFrame();
    GraphDriver.GraphTextureWrap(1);
    {
        // This timer runs inside the terrain timer, so the shadow cycles are counted in both
        // accumulators.
        CFrameTimer shadows(timers.drawShadows);
        GraphDrawShadows();
    }
    GraphDriver.GraphTextureWrap(0);
    GraphDriver.GraphDrawTerrainQuads(QuadsUnlock);
    GraphDriver.GraphDrawTerrainQuads(QuadsTiles);
    GraphDriver.GraphDrawTerrainQuads(QuadsResources);
    GraphDriver.GraphTextureWrap(1);
}

void Dynamics(int32_t first, int32_t last)
{
    CFrameTimer timer(GetFrameTimers().drawDynamics);
    if (GetFrameSwitches().objects != 0)
        GraphDrawDynamics(first, last);
}

// Terrain in front of the picked object hides it.
void CheckPickAgainstTerrain(bool underground)
{
    // Smaller depths are nearer: with pickDepth 0.5, a terrain cell projected to 0.4 drops the
    // object, while 0.6 or exactly 0.5 keeps it. A cell with x or y of 0 or less counts as no
    // terrain pick and leaves the object chosen.
    FrameState& frame = Frame();
    const TerrainPickState& pick = TerrainPick();
    if (frame.picked == nullptr || pick.x <= 0 || pick.y <= 0)
        return;
    const int32_t h = underground ? TunnelGround : CornerGroundAt(pick.x, pick.y);
    const float depth = CProjection::ProjectScreenVertex(static_cast<float>(pick.x), static_cast<float>(pick.y),
                                                         static_cast<float>(h) / 255.0f)
                            .depth;
    if (depth < frame.pickDepth)
    {
        // The frame owns a reference, so it is given back here, and the pointer is cleared to keep
        // the end of the frame from releasing it a second time.
        frame.picked->Release();
        frame.picked = nullptr;
    }
}

void DrawCollected(bool fogOn)
{
    CFrameTimer timer(GetFrameTimers().drawCollectedTriangles);
    // With depth writing off, these triangles do not hide one another through the depth buffer; it
    // must be on again for the passes that follow.
    GraphDriver.GraphZWrite(0);
    if (fogOn)
        GraphDriver.GraphFog(1);
    GraphDriver.GraphDrawCollectedTriangles();
    GraphDriver.GraphZWrite(1);
    if (fogOn)
        Flush();
    // DrawVisibleView calls this twice; emptying the count leaves the second call just the
    // triangles collected since the first.
    Screen().collectedCount = 0;
}

// The passes of a view whose terrain is visible.
void DrawVisibleView(bool underground)
{
    FrameTimers& timers = GetFrameTimers();
    const FrameSwitches& switches = GetFrameSwitches();
    const int32_t editor = g_nGameState == GameStateEditor ? 1 : 0;

    DrawDistanceStep();
    UpdateParticleBudget();
    if (underground)
    {
        {
            CFrameTimer timer(timers.collectObjects);
            GraphCollectObjects(editor, 1);
        }
        GraphDriver.GraphSpecular(0);
        // This branch does not go through DrawTerrain, so ids left from an earlier view would
        // otherwise reach the decal loop below.
        ShadowDecalList().SetSize(0, -1, 0);
        CFrameTimer timer(timers.drawTerrain);
        GraphDrawTunnelView();
    }
    else
    {
        {
            CFrameTimer timer(timers.collectObjects);
            GraphCollectObjects(editor, 0);
        }
        GraphDriver.GraphSpecular(1);
        GraphDriver.GraphTextureWrap(0);
        // The terrain quad store starts again each frame: last frame's decal ids would draw other batches when the
        // shadow pass does not run.
        ShadowDecalList().SetSize(0, -1, 0);
        DrawTerrain();
    }
    if (editor == 0)
        Flush();
    Dynamics(0, 4);

    // A single-track preview underground goes ahead of the statics; the flag also keeps the
    // preview call in the statics section from drawing it twice.
    const bool tracksFirst = switches.objects != 0 && underground && IsSingleTrackPreview();
    if (tracksFirst)
        GraphDrawPreviews(1);
    SetWholeScreen();
    Flush();
    {
        CFrameTimer timer(timers.drawStatics);
        if (switches.objects != 0)
        {
            GraphDrawStatics();
            if (!tracksFirst)
                GraphDrawPreviews(underground ? 1 : 0);
            if (switches.previewsAndSelection != 0)
                GraphDrawSelectionEffects();
        }
    }
    CheckPickAgainstTerrain(underground);
    {
        CFrameTimer timer(timers.prepareWater);
        // Milliseconds become seconds: a tick count of 2500 passes 2.5. This step runs underground
        // too, where only the drawing of the water is left out.
        WaterPrepare(static_cast<float>(ReadTickCount()) * 0.001f);
    }
    {
        CFrameTimer timer(timers.drawWater);
        if (!underground)
        {
            GraphDriver.GraphSpecular(1);
            GraphDriver.GraphDrawTerrainQuads(QuadsWater);
        }
    }
    Dynamics(4, 4);
    {
        CFrameTimer timer(timers.drawShadows);
        if (switches.shadowDecals != 0 && switches.shadowDecalsSecond != 0)
        {
            GraphDriver.GraphTextureWrap(0);
            for (int32_t decal : ShadowDecalList())
                GraphDriver.GraphDrawTerrainQuads(decal);
            GraphDriver.GraphTextureWrap(1);
        }
    }
    GraphDriver.GraphDrawTerrainQuads(QuadsArrows);
    GraphDriver.GraphDrawTerrainQuads(QuadsSymbols);
    Dynamics(4, 8);
    {
        CFrameTimer timer(timers.drawHeadLightBeams);
        GraphDriver.GraphFog(0);
        // The beams and glows belong to the objects: none while the objects are switched off.
        if (switches.objects != 0)
            GraphDrawHeadLightBeams();
        // Fog returns outside the test, so switching the objects off cannot leave it off for the
        // later passes.
        GraphDriver.GraphFog(1);
    }
    DrawCollected(true);
    Dynamics(8, 12);
    {
        CFrameTimer timer(timers.drawDynamics);
        if (switches.objects != 0)
            Flush();
    }
    DrawCollected(false);
    Flush();
    {
        CFrameTimer timer(timers.drawBoxes);
        DrawSurfaceBoxes();
    }
    Flush();
    if (underground)
    {
        CFrameTimer timer(timers.drawTunnels2);
        DrawTunnelWalls();
    }
    else
    {
        {
            CFrameTimer timer(timers.drawRain);
            DrawRain();
        }
        // The rain timer has ended with its block, so the two weather times do not overlap.
        CFrameTimer timer(timers.drawSnow);
        DrawSnow();
    }
    GraphDriver.GraphBlendAlpha();
    Flush();
    GraphDriver.GraphBlendOff();
    GraphDrawStatusBars(Frame().picked);
}

// Works on the view that DrawViews has just selected. When GraphCheckView answers 0 the passes are
// skipped, but the reservation and the mark below still follow.
void DrawView(int32_t view, int32_t loopIndex, bool firstDrawn, int32_t current)
{
    FrameState& frame = Frame();
    ++frame.renderPass;
    Screen().collectedCount = 0;
    GraphUpdateTimeOfDay();

    const CView* record = CProjection::GetView(view);
    const CViewRect rect = record != nullptr ? record->rect : CViewRect();
    NoteMouse(rect);

    const float* fog = GetLightState().fogColor;
    const float fogColor[3] = {ScaledColor(fog[0]), ScaledColor(fog[1]), ScaledColor(fog[2])};
    GraphDriver.GraphSetFogColor(fogColor);

    ViewRect() = {-1, -2, -1, -2};
    CProjection::SetViewport(WholeScreen());
    ShakeCamera(view);
    // Has to follow ShakeCamera, which may replace the current camera; matrices made earlier would
    // miss the change.
    UpdateViewMatrices();

    const float left = static_cast<float>(rect.left);
    const float right = static_cast<float>(rect.right);
    const float top = static_cast<float>(rect.top);
    const float bottom = static_cast<float>(rect.bottom);
    // The first view drawn needs no clear of its own, because GraphBeginFrame cleared the screen
    // with the colour FindClearColor chose for it.
    if (!firstDrawn)
    {
        // A later view clears its own rectangle.
        GraphDriver.GraphTextureEnable(0);
        GraphDriver.GraphZTest(0);
        GraphDriver.GraphDrawLitRect(left, right, top, bottom, 0.0f, 0.0f, 0.0f, 0.0f, FogClearColor(),
                                     GraphDevice().depthFar - 0.001f);
        GraphDriver.GraphZTest(1);
    }
    SetWholeScreen();

    int32_t visible = 0;
    {
        CFrameTimer timer(GetFrameTimers().checkView);
        visible = GraphCheckView();
    }
    if (visible != 0)
        DrawVisibleView(CProjection::GetCurrentCamera().tunnel != 0);

    if (view != current)
    {
        // The rectangle is kept in the depth buffer, so that the views drawn later do not cover it.
        GraphDriver.GraphTextureEnable(0);
        GraphDriver.GraphBlendAlpha();
        GraphDriver.GraphZTest(0);
        GraphDriver.GraphZWrite(1);
        // Colour 0 has zero alpha and, blended, leaves the picture as it is; only the depth
        // changes. With the depth test off it is written whatever depth stood there.
        GraphDriver.GraphDrawRect(left, right, top, bottom, 0.0f, 0.0f, 0.0f, 0.0f, 0, ReservedDepth);
        GraphDriver.GraphZTest(1);
        GraphDriver.GraphBlendOff();
    }
    // The limit keeps the index inside the four colours. The current view comes with the index
    // equal to the view count: with 3 views it gets entry 3, with 4 or more it gets no mark.
    if (GetFrameSwitches().viewFrames != 0 && loopIndex < 4)
    {
        GraphDriver.GraphTextureEnable(0);
        GraphDriver.GraphBlendAlpha();
        GraphDriver.GraphDrawLitRect(left, right, top, bottom, 0.0f, 0.0f, 0.0f, 0.0f, ViewFrameColors[loopIndex],
                                     FrameMarkDepth);
    }
}

} // namespace

// The loop takes one step more than there are views: the current view is skipped at its own index
// and drawn in the extra step, so 3 views with current 1 are drawn as 0, 2, 1. A view that cannot
// be selected leaves firstDrawn set, so the first one really drawn still relies on the frame's
// clear.
void DrawViews(int32_t current)
{
    const int32_t count = CProjection::GetViewCount();
    bool firstDrawn = true;
    for (int32_t i = 0; i <= count; ++i)
    {
        const int32_t view = i == count ? current : i;
        if (i == current || CProjection::SelectView(view) == 0)
            continue;
        DrawView(view, i, firstDrawn, current);
        firstDrawn = false;
    }
}
