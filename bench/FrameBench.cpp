// Whole frames of the demo scene with its objects at 640 x 480 on the offscreen device: 30 warm-up and 300 measured
// frames with every pass, the renderer's twenty timers per frame (the object passes among them), the same with the
// meshes drawn on the processor and the ratio of the two frame times, then with the terrain translation switched off
// and with the object passes switched off, and the ratios of the frame rates. The lake shows its water in four
// passes; "GraphPrepareWater" and "GraphDrawWater" give the water's shares. Its two fires and spark fountain are
// measured against the same run with particle drawing off. Then the cursor pass with a selection
// frame dragged over most of the scene ("GraphSelectScreen" its share), which keeps the same goal, and last rain, snow,
// the surface boxes and the status bars ("GraphDrawRain", "GraphDrawSnow", "GraphDrawBoxes" and the bars' cost). The
// demo placement previews and two model windows drawn in the interface step are measured against the same frames with
// the previews switched off and with the windows left out.
#include "app/DemoBarUnits.h"
#include "app/DemoEffects.h"
#include "app/DemoParticles.h"
#include "app/DemoPreviews.h"
#include "app/DemoScene.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/CursorParticles.h"
#include "graphics/particles/ParticleDraw.h"
#include "tools/meshtext/EmiterGenerators.h"
#include "graphics/effects/CMeshEffect.h"
#include "tools/meshtext/DemoEffects.h"
#include "tools/meshtext/MeshPack.h"
#include "app/GraphicsServices.h"
#include "app/state/CGame.h"
#include "bench/BenchSupport.h"
#include "bench/OffscreenGlBench.h"
#include "core/CCycleCounter.h"
#include "core/CSWDFileSystem.h"
#include "core/MathTables.h"
#include "core/TraceLog.h"
#include "graphics/FrameRenderer.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CGameCameraWorld.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/frame/FrameEffects.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/FrameTimers.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/frame/ModelViews.h"
#include "graphics/frame/PerformanceReport.h"
#include "graphics/frame/SelectionFrame.h"
#include "graphics/frame/StatusBars.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/resources/DemoTerrainTextures.h"
#include "graphics/resources/TexFileWriter.h"
#include "graphics/resources/TextureFile.h"
#include "graphics/services/CBmpCodec.h"
#include "graphics/services/CMeshService.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "graphics/terrain/DrawDistance.h"
#include "graphics/terrain/SkyAndWater.h"
#include "graphics/terrain/SurfaceBoxes.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTextures.h"
#include "graphics/terrain/TunnelProfiles.h"
#include "players/CLocalPlayer.h"
#include "tests/graphics/DemoSceneMeshes.h"
#include "tests/graphics/DemoTerrainSlots.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/TextStream.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/DemoWorld.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int32_t WarmUp = 30;
constexpr int32_t Measured = 300;
constexpr double GoalFramesPerSecond = 60.0;

void LockDrawDistance()
{
    DrawDistanceSettings& d = GetDrawDistance();
    d.distance = 50.0f;
    d.maxDistance = 50.0f;
    d.minDistance = 143.5f; // a lower bound of 50
    d.lock = 1;
}

struct Run
{
    double framesPerSecond = 0.0;
    std::vector<double> timerMs;
};

Run Measure()
{
    for (int32_t i = 0; i < WarmUp; ++i)
    {
        LockDrawDistance();
        GraphDrawFrame(0);
    }
    FrameTimers& timers = GetFrameTimers();
    timers = FrameTimers();
    const uint64_t cycles0 = ReadTimeStampCounter();
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < Measured; ++i)
    {
        LockDrawDistance();
        GraphDrawFrame(0);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cycles = static_cast<double>(ReadTimeStampCounter() - cycles0);
    Run run;
    run.framesPerSecond = Measured / seconds;
    const double msPerCycle = seconds * 1000.0 / (cycles > 0.0 ? cycles : 1.0);
    const uint64_t* first = &timers.drawInterface;
    for (int32_t t = 0; t < 20; ++t)
        run.timerMs.push_back(static_cast<double>(first[t]) * msPerCycle / Measured);
    return run;
}

void Print(const char* title, const Run& run)
{
    const double frameMs = 1000.0 / run.framesPerSecond;
    std::printf("%s: %.1f frames per second (%.2f ms a frame)\n", title, run.framesPerSecond, frameMs);
    const FrameTimers& timers = GetFrameTimers();
    const uint64_t* first = &timers.drawInterface;
    for (size_t t = 0; t < run.timerMs.size(); ++t)
    {
        const char* name = GetFrameTimerName(first + t);
        std::printf("  %-28s %8.3f ms %6.1f %%\n", name != nullptr ? name : "?", run.timerMs[t],
                    100.0 * run.timerMs[t] / frameMs);
    }
}

// The share of a frame timer in a run's frame time, by the timer's name (0 when there is none of that name).
double Share(const Run& run, const char* name)
{
    const FrameTimers& timers = GetFrameTimers();
    const uint64_t* first = &timers.drawInterface;
    for (size_t t = 0; t < run.timerMs.size(); ++t)
    {
        const char* timer = GetFrameTimerName(first + t);
        if (timer != nullptr && std::string(timer) == name)
            return 100.0 * run.timerMs[t] * run.framesPerSecond / 1000.0;
    }
    return 0.0;
}

// The last frame as a PPM picture (a look at what was measured): bench_frame PICTURE.ppm.
void SavePicture(const char* path)
{
    std::vector<uint32_t> pixels(640 * 480);
    if (GetGfxDevice() == nullptr || !GetGfxDevice()->ReadPixels(0, 0, 640, 480, pixels.data()))
        return;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n640 480\n255\n";
    for (const uint32_t p : pixels)
    {
        const char rgb[3] = {static_cast<char>(p & 0xFF), static_cast<char>(p >> 8 & 0xFF),
                             static_cast<char>(p >> 16 & 0xFF)};
        out.write(rgb, 3);
    }
}

// The mouse at the far corner of a selection frame (the input layer counts eighths of a pixel).
bool FrameCornerMouse(int32_t& x, int32_t& y)
{
    x = 584 * 8;
    y = 424 * 8;
    return true;
}

// The local player drags a screen rectangle from (56, 56) to (584, 424) pixels over the scene; the cursor pass gathers
// the objects inside it every frame. Answers the run, or nothing without a local player.
bool MeasureSelectionFrame(Run& run, size_t& gathered)
{
    CLocalPlayer* local = CGame::GetLocalController();
    if (local == nullptr)
        return false;
    const GraphicsHooks saved = GetGraphicsHooks();
    GraphicsHooks hooks = saved;
    hooks.getMousePosition = &FrameCornerMouse;
    SetGraphicsHooks(hooks);
    const uint8_t mode = local->m_nMouseMode;
    local->m_nMouseMode = CLocalPlayer::MouseScreenRect;
    local->m_ptDragStart = CShort3(7, 7, 0);
    local->m_ptDragEnd = CShort3(73, 53, 0);
    run = Measure();
    gathered = GetObjectsInSelectionFrame().size();
    local->m_nMouseMode = mode;
    ReleaseSelectionFrameObjects();
    SetGraphicsHooks(saved);
    return true;
}

// Two model windows of the interface at the bottom corners, each with a model of its own and its own light; drawn in
// the frame's interface step while the windows are on.
struct ModelWindow
{
    const char* model;
    int32_t rect[4];
    uint32_t light;
    float yaw;
    float distance;
    CMeshInfo* mesh = nullptr;
};
ModelWindow g_modelWindows[] = {
    {"Demo\\Tank", {8, 330, 168, 470}, 0x00C0E0FF, 0.8f, 4.0f},
    {"Walker", {472, 330, 632, 470}, 0x0080FF80, 2.4f, 8.0f},
};

void DrawModelWindows()
{
    GraphModelViewBegin();
    for (const ModelWindow& w : g_modelWindows)
    {
        CMeshInfo* const meshes[9] = {w.mesh};
        CParticleSet* const particles[9] = {};
        GraphModelViewSetLights(w.light, 0x00303030, -0.5f, 0.4f, 0.77f);
        ModelViewPlacement placement;
        std::copy(std::begin(w.rect), std::end(w.rect), placement.rect);
        placement.distance = w.distance;
        placement.angle1 = 0.3f;
        placement.angle2 = 0.9f;
        placement.yaw = w.yaw;
        GraphModelViewDraw(meshes, particles, placement);
    }
    GraphModelViewEnd();
}

} // namespace

// The demo scene's meshes, its effects read from their definitions as the development data packs them.
CMeshInfo* SceneMesh(const char* name)
{
    for (const DemoEffect& demo : DemoEffects())
    {
        if (demo.name == name)
        {
            CMeshEffect* effect = LoadEffectText(demo.text, name);
            return effect != nullptr ? &effect->GetInfo() : nullptr;
        }
    }
    // The fires and the spark fountain from their generated definitions.
    for (const auto& [kind, emiter] : {std::pair<const char*, const char*>{"fire", "Fire"}, {"sparks", "Sparks"}})
    {
        if (std::string(name) == emiter)
        {
            CParticlesEmiter* mesh = LoadEmiterText(MakeEmiterText(kind), emiter);
            return mesh != nullptr ? &mesh->GetInfo() : nullptr;
        }
    }
    return testsupport::DemoSceneMeshes::Get(name);
}

int main(int argc, char** argv)
{
    benchsupport::RunApart(argv[0], "none: the demo scene made in memory and its terrain set, written into its folder");
    TraceLogToStandardError();
    InitMathTables();
    OffscreenGlBench gl("frame");
    CGraphicsServices services;
    CGameCameraWorld cameraWorld;
    CCameraWorldReader* previousWorld = TService<CCameraWorldReader>::Install(&cameraWorld);
    if (!gl.Start())
        return 1;
    RegisterFrameTimers(nullptr);
    // The default terrain a new map is made on, as the development data holds it.
    {
        std::filesystem::create_directories(gl.Folder() / "Terrains");
        const std::vector<unsigned char> bytes = testsupport::DefaultTerrain::Bytes();
        std::ofstream(gl.Folder() / "Terrains" / "TEREN1.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        CSWDFileSystem::Instance().AddFile(gl.Folder().string().c_str(), "Terrains\\TEREN1.dat");
        LoadTerrainData(testsupport::DefaultTerrain::Id());
    }
    testsupport::DemoSceneMeshes meshes;
    // The demo effects' pictures in the folder, so that the scene's effects draw as the development data has them.
    std::filesystem::create_directories(gl.Folder() / "Textures");
    for (const DemoTexture& texture : DemoEffectTextures())
    {
        const std::string name = texture.path.substr(std::string("Textures\\").size());
        std::ofstream(gl.Folder() / "Textures" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(texture.bytes.data()), static_cast<std::streamsize>(texture.bytes.size()));
        CSWDFileSystem::Instance().AddFile(gl.Folder().string().c_str(), texture.path.c_str());
    }
    if (EnterDemoScene(&SceneMesh) == 0)
    {
        std::fprintf(stderr, "The demo scene could not be made\n");
        return 1;
    }
    // The environment as the development data holds it, at time of day 100 (fixed clocks).
    CLevelEnvironment::Instance().LoadEnvironmentWith(
        DemoSceneTerrain,
        [](const char*) -> std::unique_ptr<CStream>
        { return std::make_unique<testsupport::TextStream>(DemoEnvironmentText()); });
    SetFixedTimeOfDay(100);
    if (!testsupport::LoadDemoTerrainSlots())
        return 1;
    // The lake's sky and caustics as the development data holds them; the water's textures and spectra from them.
    {
        for (int32_t face = 0; face < 6; ++face)
        {
            const std::vector<uint32_t> pixels = DemoSkyFace(face);
            const std::vector<uint8_t> bytes = CBmpCodec::Encode(pixels.data(), DemoSkySide, DemoSkySide, 24);
            const std::string name = std::string(SkyFaceFiles[face]).substr(9);
            std::ofstream(gl.Folder() / "Terrains" / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            CSWDFileSystem::Instance().AddFile(gl.Folder().string().c_str(), SkyFaceFiles[face]);
        }
        std::string error;
        const std::vector<uint8_t> caustics = WriteTexFile(DemoCaustics(), error);
        std::ofstream(gl.Folder() / "Terrains" / "caustic_A.tex", std::ios::binary)
            .write(reinterpret_cast<const char*>(caustics.data()), static_cast<std::streamsize>(caustics.size()));
        CSWDFileSystem::Instance().AddFile(gl.Folder().string().c_str(), "Terrains\\caustic_A.tex");
        SkyAndWaterInit();
    }

    // The fires and the fountain as they burn after six seconds of the game (their particles stand still while the
    // frames are measured).
    for (int32_t tick = 0; tick < 120; ++tick)
        StepDemoParticles();

    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("bench_frame: the demo scene at 640 x 480, %d warm-up and %d measured frames; LP_NUM_THREADS=%s\n",
                WarmUp, Measured, threads != nullptr ? threads : "(unset)");
    const Run all = Measure();
    Print("every pass", all);
    std::printf("meshes on the device: GraphDrawStatics %.1f %%, GraphDrawDynamics %.1f %% of the frame\n",
                Share(all, "GraphDrawStatics"), Share(all, "GraphDrawDynamics"));
    std::printf("head-light beams and lamp glows: GraphDrawHeadLightBeams %.1f %% of the frame\n",
                Share(all, "GraphDrawHeadLightBeams"));
    MeshForceSoftwarePath() = 1;
    const Run processor = Measure();
    MeshForceSoftwarePath() = 0;
    Print("meshes on the processor (Mesh.ForceSoftwarePath 1)", processor);
    std::printf("meshes on the processor: GraphDrawStatics %.1f %%, GraphDrawDynamics %.1f %% of the frame\n",
                Share(processor, "GraphDrawStatics"), Share(processor, "GraphDrawDynamics"));
    std::printf("ratio of the frame times (processor path / device path): %.2f\n",
                all.framesPerSecond / processor.framesPerSecond);
    TerrainState().features[FeatureTranslation] = 0;
    const Run without = Measure();
    Print("terrain translation off", without);
    TerrainState().features[FeatureTranslation] = 1;
    std::printf("ratio (translation off / every pass): %.2f\n", without.framesPerSecond / all.framesPerSecond);
    GetFrameSwitches().objects = 0;
    const Run noObjects = Measure();
    Print("object passes off", noObjects);
    GetFrameSwitches().objects = 1;
    std::printf("ratio (objects off / every pass): %.2f\n", noObjects.framesPerSecond / all.framesPerSecond);
    SetDemoEffectsRunning(false);
    const Run noEffects = Measure();
    SetDemoEffectsRunning(true);
    Print("the scene's effects off", noEffects);
    std::printf("effects: GraphDrawDynamics %.1f %% of the frame with them, %.1f %% without; they cost %.3f ms a frame\n",
                Share(all, "GraphDrawDynamics"), Share(noEffects, "GraphDrawDynamics"),
                1000.0 / all.framesPerSecond - 1000.0 / noEffects.framesPerSecond);
    ParticleSwitches().draw = 0;
    const Run noParticles = Measure();
    ParticleSwitches().draw = 1;
    Print("particles off (Particles.Draw 0)", noParticles);
    std::printf("particles (%d effects without owner): GraphDrawDynamics %.1f %%, GraphDrawCollectedTriangles %.1f %% of "
                "the frame with them, %.1f %% and %.1f %% without; they cost %.3f ms a frame\n",
                DemoParticleCount(), Share(all, "GraphDrawDynamics"), Share(all, "GraphDrawCollectedTriangles"),
                Share(noParticles, "GraphDrawDynamics"), Share(noParticles, "GraphDrawCollectedTriangles"),
                1000.0 / all.framesPerSecond - 1000.0 / noParticles.framesPerSecond);
    // The performance report on the debug screen (three watched frame timers, memory and processor lines, frame
    // statistics) against the report off, in the same run; the profiler is not reset while it is measured.
    {
        PerformanceReportSettings& report = GetPerformanceReportSettings();
        report.timerResetPeriod = 0;
        report.maximaResetPeriod = 0;
        ReportAddTimer("GraphDrawTerrain,Terrain,3,10");
        ReportAddTimer("GraphDrawStatics,Statics,3,11");
        ReportAddTimer("GraphDrawDynamics,Dynamics,3,12");
        report.timers = report.milliseconds = report.memory = report.frameStatistics = 1;
        const Run reported = Measure();
        report.timers = report.memory = report.frameStatistics = 0;
        const Run unreported = Measure();
        ResetPerformanceReport();
        std::printf("performance report: 3 watched timers, memory and frame statistics cost %.3f ms a frame "
                    "(%.1f frames per second with it, %.1f without)\n",
                    1000.0 / reported.framesPerSecond - 1000.0 / unreported.framesPerSecond,
                    reported.framesPerSecond, unreported.framesPerSecond);
    }
    // The demo placement previews (two towers, one with its turrets, a turret on the cursor's cell and a fire) and
    // two model windows in the interface step: the previews switch on and off, and the windows in and out, in the
    // same run.
    if (CW* shown = CGame::GetCurrentWorld(); shown != nullptr && AddDemoPreviews(*shown, &SceneMesh) > 0)
    {
        for (ModelWindow& w : g_modelWindows)
            w.mesh = SceneMesh(w.model);
        const GraphicsHooks saved = GetGraphicsHooks();
        GraphicsHooks hooks = saved;
        hooks.drawGameInterface = &DrawModelWindows;
        SetGraphicsHooks(hooks);
        const Run previews = Measure();
        Print("with the demo previews and two model windows", previews);
        GetFrameSwitches().previewsAndSelection = 0;
        const Run hidden = Measure();
        GetFrameSwitches().previewsAndSelection = 1;
        SetGraphicsHooks(saved);
        const Run noWindows = Measure();
        std::printf("previews: GraphDrawStatics %.1f %%, GraphDrawInterface %.1f %% of the frame with them, %.1f %% "
                    "and %.1f %% with the switch off; they cost %.3f ms a frame\n",
                    Share(previews, "GraphDrawStatics"), Share(previews, "GraphDrawInterface"),
                    Share(hidden, "GraphDrawStatics"), Share(hidden, "GraphDrawInterface"),
                    1000.0 / previews.framesPerSecond - 1000.0 / hidden.framesPerSecond);
        std::printf("model windows: GraphDrawInterface %.1f %% of the frame with the two windows, %.1f %% without; "
                    "they cost %.3f ms a frame\n",
                    Share(previews, "GraphDrawInterface"), Share(noWindows, "GraphDrawInterface"),
                    1000.0 / previews.framesPerSecond - 1000.0 / noWindows.framesPerSecond);
        for (ModelWindow& w : g_modelWindows)
        {
            if (w.mesh != nullptr)
                MeshRelease(w.mesh);
            w.mesh = nullptr;
        }
        ClearDemoPreviews();
    }
    // The same scene with the camera on the demo tunnel level, beside the surface run of this process.
    if (CW* world = CGame::GetCurrentWorld())
    {
        AddDemoTunnels(*world, 56, 60);
        testsupport::TextStream profiles("Tunnels\n{\nTunnel 0\n{\nPoint 0,0,0,0,0.6,0.9\nPoint 2,0.1,1,0.5,1,0.7\n"
                                         "Point 5,-0.4,1.85,1,0.7,0.4\nLight1 0,0,1,0.8,0.5\nLight2 0,0,0.6,0.7,1\n}\n}\n");
        TerrainState().tunnelProfilesLoaded = 1;
        ReadTunnelProfiles(profiles);
        CProjection::GetCurrentCamera().tunnel = 1;
        const Run underground = Measure();
        CProjection::GetCurrentCamera().tunnel = 0;
        Print("underground (the camera on the tunnel level)", underground);
        std::printf("underground: GraphDrawTerrain (the tunnel view) %.1f %%, GraphDrawTunnels2 %.1f %% of the frame; "
                    "on the surface GraphDrawTerrain %.1f %%\n",
                    Share(underground, "GraphDrawTerrain"), Share(underground, "GraphDrawTunnels2"),
                    Share(all, "GraphDrawTerrain"));
    }
    Run selection;
    size_t gathered = 0;
    bool selectionMet = true;
    if (MeasureSelectionFrame(selection, gathered))
    {
        Print("the cursor pass with a selection frame over the scene", selection);
        std::printf("selection frame: %zu objects in it; GraphSelectScreen %.2f %%, GraphDrawCursor %.2f %% of the "
                    "frame (%.2f %% with no frame); ratio (with the frame / every pass): %.2f\n",
                    gathered, Share(selection, "GraphSelectScreen"), Share(selection, "GraphDrawCursor"),
                    Share(all, "GraphDrawCursor"), selection.framesPerSecond / all.framesPerSecond);
        selectionMet = selection.framesPerSecond >= GoalFramesPerSecond;
    }
    // A click effect at the cursor (the fire, scaled to the screen as the graphics start scales the cursor's
    // emitters) against the cursor's own shape, in the same run; reported, no goal of its own.
    if (CParticlesEmiter* flames = LoadEmiterText(MakeEmiterText("fire"), "Particles\\Cursor32"))
    {
        const GraphicsHooks saved = GetGraphicsHooks();
        GraphicsHooks hooks = saved;
        hooks.getMousePosition = &FrameCornerMouse;
        hooks.getInterfaceCursor = []() -> int32_t { return 32; };
        SetGraphicsHooks(hooks);
        const Run plain = Measure();
        GetFrameEffects().clicks[32].particles = SetupCursorParticles(*flames, 640);
        CMeshCache::Release(flames);
        for (int32_t i = 0; i < 30 && GetClickEffect(32) != nullptr; ++i)
            GetClickEffect(32)->Step();
        const Run clicked = Measure();
        ReleaseFrameEffects();
        SetGraphicsHooks(saved);
        Print("a click effect at the cursor", clicked);
        std::printf("click effect: GraphDrawCursor %.2f %% of the frame with it, %.2f %% with the cursor's shape; it "
                    "costs %.3f ms a frame\n",
                    Share(clicked, "GraphDrawCursor"), Share(plain, "GraphDrawCursor"),
                    1000.0 / clicked.framesPerSecond - 1000.0 / plain.framesPerSecond);
    }
    // Rain and snow under a cloud over the western half, the surface boxes of a raised block and the status bars of
    // the bar units, then the same with the bars switched off; reported, no goal of their own.
    if (CW* world = CGame::GetCurrentWorld())
    {
        const int32_t bars = AddDemoBarUnits(*world, &SceneMesh);
        const int32_t cloud[7] = {32, 64, 32, 1, 1000000, 1, 10};
        world->Rain(cloud);
        world->Snow(cloud);
        for (int32_t by = 0; by < 32; ++by)
        {
            for (int32_t bx = 0; bx < 16; ++bx)
                CellLayers().cloudDensity[BlockIndex(bx, by)] = 255;
        }
        for (int32_t y = 56; y < 60; ++y)
        {
            for (int32_t x = 56; x < 62; ++x)
                CellLayers().referenceHeight[CellIndex(x, y)] =
                    static_cast<uint16_t>(CellLayers().height[CellIndex(x, y)] + 512);
        }
        world->SetWindVector(64.0f, 0.0f);
        SurfaceBoxesSwitch() = 1;
        const Run weather = Measure();
        Print("rain, snow, surface boxes and status bars", weather);
        GetStatusBarSettings().on = 0;
        const Run noBars = Measure();
        GetStatusBarSettings().on = 1;
        SurfaceBoxesSwitch() = 0;
        std::printf("weather: GraphDrawRain %.1f %%, GraphDrawSnow %.1f %%, GraphDrawBoxes %.1f %% of the frame; the "
                    "status bars of %d objects cost %.3f ms a frame (bars off: %.1f frames per second)\n",
                    Share(weather, "GraphDrawRain"), Share(weather, "GraphDrawSnow"), Share(weather, "GraphDrawBoxes"),
                    bars, 1000.0 / weather.framesPerSecond - 1000.0 / noBars.framesPerSecond, noBars.framesPerSecond);
    }
    std::printf("goal (at least %.0f frames per second with every pass, and with the selection frame): %s\n",
                GoalFramesPerSecond, all.framesPerSecond >= GoalFramesPerSecond && selectionMet ? "met" : "NOT met");
    if (argc > 1)
    {
        GraphDrawFrame(0);
        SavePicture(argv[1]);
    }
    CGame::CloseGame();
    ReleaseSkyAndWater();
    ReleaseTerrainTextures();
    TService<CCameraWorldReader>::Install(previousWorld);
    return 0;
}
