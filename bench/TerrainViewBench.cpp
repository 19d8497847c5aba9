// GraphCheckView on a 256 x 256 demo world at draw distance 50 and 266, terrain shadows on and off, split by its
// three timers (visible area, light map, smoothing), next to one plain pass over the same per-vertex arrays that
// reads each light record and writes its colour. Single-threaded: the view check runs on one core.
#include "app/state/CGame.h"
#include "bench/BenchSupport.h"
#include "core/CCycleCounter.h"
#include "core/MathTables.h"
#include "core/TraceLog.h"
#include "graphics/camera/CCamera.h"
#include "graphics/camera/CGameCameraWorld.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/terrain/DrawDistance.h"
#include "graphics/terrain/FogMode.h"
#include "graphics/terrain/TerrainFeatures.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTimers.h"
#include "graphics/terrain/TerrainView.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/DemoWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{

constexpr int32_t Side = 256;
constexpr int32_t Views = 200;
// Radians from straight down.
constexpr float Pitch = 1.3f;

void SetUpScene(CW& world)
{
    // Runs before any of the scene's calls, so the tables are filled by the time something looks
    // up a value in them.
    InitMathTables();
    ResetCellLayersForTests();
    GraphDeviceState& device = GraphDevice();
    device.screenWidth = 640;
    device.screenHeight = 480;
    device.screenScaleX = 320.0f;
    device.screenScaleY = -320.0f;
    ResetProjection();
    // The shape of the 640 x 480 screen set above: 640 / 480 = 1.333.
    Projection().aspect = 1.333f;
    Projection().active.perspective = 1.0f;
    CProjection::SetGameState(1);
    // A refused world is reported but does not stop the run, so figures printed after this message
    // do not describe the demo world.
    if (MakeDemoWorld(world, Side, 7) == 0)
        std::fprintf(stderr, "the demo world was refused\n");
    CGame::SetCurrentWorld(&world);
    TerrainResetRect(0, 0, Side, Side, 0);
    TerrainState().ready = 1;
    FogModeSetting() = FogWhite;
    CLevelEnvironment::Instance().Clear();
    RendererLightState& light = GetLightState();
    for (int32_t c = 0; c < 3; ++c)
    {
        light.ambient[c] = 0.25f;
        light.sunColor[c] = 0.5f;
    }
    // Three equal components of about 0.577 make a vector of length 1, since 3 * 1/3 = 1.
    const float d = std::sqrt(1.0f / 3.0f);
    light.sunDirection[0] = d;
    light.sunDirection[1] = d;
    light.sunDirection[2] = d;
    const int32_t camera = CProjection::AddCamera();
    const int32_t view = CProjection::AddView();
    CProjection::SetViewRect(view, {0, 0, 640, 480}, camera);
    CProjection::SetViewActive(view, 1);
    CProjection::PlaceCamera(camera, 0, Side / 2, Side / 2, 0.6f, 0, 1);
    CProjection::SelectView(view);
    // Selecting the view made its camera's world (none registered) current.
    CGame::SetCurrentWorld(&world);
}

// The camera over the map's centre, tilted towards the horizon so that the draw distance bounds the view.
void SetDistance(float distance)
{
    // A reference to the shared settings, so the next GraphCheckView sees these values; the camera
    // below is changed in place in the same way.
    DrawDistanceSettings& d = GetDrawDistance();
    d.minDistance = 0.0f;
    d.maxDistance = distance;
    d.distance = distance;
    CCamera& c = CProjection::GetCurrentCamera();
    c.x = Side / 2.0f;
    c.y = Side / 2.0f;
    c.height = 8.0f;
    c.distance = 80.0f;
    // A yaw of zero, given as its sine and cosine. The camera keeps these instead of angles, so
    // each pair must belong to the same angle.
    c.sinYaw = 0.0f;
    c.cosYaw2 = 1.0f;
    // 1.3 radians are about 74.5 degrees from straight down: sine 0.964, cosine 0.267.
    c.sinPitch = std::sin(Pitch);
    c.cosPitch = std::cos(Pitch);
}

// Times are milliseconds for one view, averaged over Views; plainMs is the same for one plain
// pass.
struct Result
{
    double msPerView = 0.0;
    double calcViewMs = 0.0;
    double lightMapMs = 0.0;
    double smoothFogMs = 0.0;
    int32_t vertices = 0;
    double plainMs = 0.0;
};

// What one plain pass over the view's vertices costs: each light record read, its colour written.
double PlainPass()
{
    TerrainRendererState& s = TerrainState();
    // The shorter array sets the limit, so neither is read or written past its end. With no
    // vertices the answer is 0, and main then prints a ratio of 0 instead of dividing by it.
    const size_t n = std::min(s.lights.size(), s.colors.size());
    if (n == 0)
        return 0.0;
    const auto start = std::chrono::steady_clock::now();
    float sum = 0.0f;
    for (int32_t round = 0; round < Views; ++round)
    {
        for (size_t i = 0; i < n; ++i)
        {
            const TerrainVertexLight& l = s.lights[i];
            // Brightness is scaled so that 255 becomes 1. With 127.5 and an added light of 0.25
            // the colour is (0.25 + 0.25) * 0.5 = 0.25.
            const float b = l.brightness * (1.0f / 255.0f);
            // This overwrites the colours left by the view check, so Measure calls the pass last,
            // once its other figures are taken.
            TerrainVertexColor& c = s.colors[i];
            c.r = (0.25f + l.added[0]) * b;
            c.g = (0.25f + l.added[1]) * b;
            c.b = (0.25f + l.added[2]) * b;
        }
        // Reading one colour back per round and testing the sum afterwards gives the loop a result
        // that is used, so the optimiser has no ground to drop the work.
        sum += s.colors[n / 2].r;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (sum < -1.0f)
        std::printf("%f\n", static_cast<double>(sum));
    return seconds * 1000.0 / Views;
}

Result Measure(float distance, bool shadows)
{
    SetDistance(distance);
    TerrainState().features[FeatureTerrainShadows] = shadows ? 1 : 0;
    // Ten untimed views after the change of distance and shadows keep first-time costs out of the
    // figures.
    for (int32_t i = 0; i < 10; ++i)
        GraphCheckView();
    TerrainTimers& timers = GetTerrainTimers();
    // The timers are shared and add up, so they are zeroed after the warm-up; otherwise its ten
    // views would be counted into the 200.
    timers = TerrainTimers();
    const uint64_t cycles0 = ReadTimeStampCounter();
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < Views; ++i)
        GraphCheckView();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cycles = static_cast<double>(ReadTimeStampCounter() - cycles0);
    // The timers count cycles, and the rate comes from reading the cycle counter and the steady
    // clock round the same loop. If 200 views take 400 ms and 800,000,000 cycles, a timer showing
    // 200,000,000 stands for 100 ms, or 0.5 ms per view. The test for zero avoids a division by a
    // counter that did not move.
    const double msPerCycle = seconds * 1000.0 / (cycles > 0.0 ? cycles : 1.0);
    Result r;
    r.msPerView = seconds * 1000.0 / Views;
    r.calcViewMs = static_cast<double>(timers.calcView) * msPerCycle / Views;
    r.lightMapMs = static_cast<double>(timers.lightMap) * msPerCycle / Views;
    r.smoothFogMs = static_cast<double>(timers.smoothFog) * msPerCycle / Views;
    // The count left by the last view; the camera does not move between views.
    r.vertices = TerrainState().viewCount;
    r.plainMs = PlainPass();
    return r;
}

} // namespace

int main()
{
    benchsupport::RunApart("bench_terrain_view", "none: the demo world made in memory");
    TraceLogToStandardError();
    CGameCameraWorld cameraWorld;
    // Installed before SetUpScene, which selects a view and so changes the current world. The
    // previous reader is kept and put back at the end, because cameraWorld lives only as long as
    // main.
    CCameraWorldReader* previousWorld = TService<CCameraWorldReader>::Install(&cameraWorld);
    // The world is large for the stack.
    auto world = std::make_unique<CW>();
    SetUpScene(*world);
    std::printf("bench_terrain_view: GraphCheckView on a %d x %d demo world, %d views a case\n", Side, Side, Views);
    std::printf("%-9s %-8s %9s %8s %10s %10s %10s %10s %10s %8s\n", "distance", "shadows", "vertices", "ms/view",
                "calc view", "light map", "smooth fog", "the rest", "plain pass", "ratio");
    for (const float distance : {50.0f, 266.0f})
    {
        for (const bool shadows : {true, false})
        {
            const Result r = Measure(distance, shadows);
            // What the three timers leave over from the whole: 2.0 ms with parts of 0.8, 0.5 and
            // 0.2 leaves 0.5. The whole and the parts share one cycle rate, so the difference is
            // meaningful.
            const double rest = r.msPerView - r.calcViewMs - r.lightMapMs - r.smoothFogMs;
            std::printf("%-9.0f %-8s %9d %8.3f %10.3f %10.3f %10.3f %10.3f %10.3f %8.1f\n",
                        static_cast<double>(distance), shadows ? "on" : "off", r.vertices, r.msPerView, r.calcViewMs,
                        r.lightMapMs, r.smoothFogMs, rest, r.plainMs, r.plainMs > 0.0 ? r.msPerView / r.plainMs : 0.0);
        }
    }
    std::printf("the rest: shadows, border cut and lit colours (untimed); ratio = ms per view / ms of the plain pass;\n"
                "goal: at most 2 ms per view at distance 50\n");
    // Cleared while the world still exists; it is destroyed when main returns, and the global
    // pointer would otherwise dangle.
    CGame::SetCurrentWorld(nullptr);
    TService<CCameraWorldReader>::Install(previousWorld);
    return 0;
}
