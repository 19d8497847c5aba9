// The camera step of a frame (three cameras on a hilly world, ground raised to its surroundings), the worst case
// of ground avoidance (a wall that lowers the pitch from the top to the bottom of its range), and points projected
// through the shared world transform.
#include "bench/BenchSupport.h"
#include "core/MathTables.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/CWorldTransform.h"
#include "tests/graphics/CameraTestObjects.h"

#include <benchmark/benchmark.h>

namespace
{

struct CameraScene
{
    // The fake world is installed before any camera is placed, and the reset clears cameras left
    // by an earlier benchmark.
    CameraScene()
    {
        InitMathTables();
        previous = TService<CCameraWorldReader>::Install(&world);
        world.AddWorld(0, 0, 0, 256, 256, 16);
        for (int32_t y = 0; y < 256; ++y)
        {
            for (int32_t x = 0; x < 256; ++x)
                world.SetGround(x, y, 2048 + ((x * 37 + y * 91) % 17) * 40);
        }
        ResetProjection();
        CProjection::SetGameState(1);
        // The cameras differ only in one coordinate: 60, 100 and 140.
        for (int32_t i = 0; i < 3; ++i)
            CProjection::PlaceCamera(CProjection::AddCamera(), 0, 60 + 40 * i, 80, 0.5f, 0, 1);
    }
    // Cameras are reset while the fake world is still installed; the earlier reader returns before
    // the member world is destroyed.
    ~CameraScene()
    {
        ResetProjection();
        TService<CCameraWorldReader>::Install(previous);
    }

    FakeCameraWorld world;
    CCameraWorldReader* previous = nullptr;
};

void CameraStepOfAFrame(benchmark::State& state)
{
    CameraScene scene;
    for (auto _ : state)
    {
        CProjection::Push(-1, 0.0f, 0.0f);
        CProjection::Step();
        benchmark::DoNotOptimize(CProjection::GetCamera(0)->height);
    }
}
BENCHMARK(CameraStepOfAFrame);

void GroundAvoidanceAcrossThePitchRange(benchmark::State& state)
{
    CameraScene scene;
    // Raises every row from 83 on to 8000, far above the 2688 of the hills. Camera 0 was placed at
    // 60, 80, three rows before the wall.
    for (int32_t y = 83; y < 256; ++y)
    {
        for (int32_t x = 0; x < 256; ++x)
            scene.world.SetGround(x, y, 8000);
    }
    CCamera& camera = *CProjection::GetCamera(0);
    for (auto _ : state)
    {
        camera.SetView(-1.0f, -1.0f, -1.0f, 0.0f, 1.0f, 1);
        benchmark::DoNotOptimize(camera.pitch);
    }
}
BENCHMARK(GroundAvoidanceAcrossThePitchRange);

void ProjectThroughTheWorldTransform(benchmark::State& state)
{
    CWorldTransform transform;
    transform.SetViewProjection(MatrixPerspectiveFovLH(0.48307693f, 1.333f, 0.5f, 580.0f));
    ViewportTransform viewport{320.0f, 240.0f, 320.0f, 240.0f, 320.0f, -240.0f};
    float x = 0.0f;
    for (auto _ : state)
    {
        // The translation changes in every iteration, so its cost is part of the figure, spread
        // over 64 points.
        transform.SetTranslation(x, 2.0f, 30.0f);
        for (int32_t i = 0; i < 64; ++i)
            benchmark::DoNotOptimize(transform.Project({static_cast<float>(i), 1.0f, 0.5f}, viewport));
        x += 0.001f;
    }
    // Reports points, not iterations: 1,000 iterations count as 64,000 items.
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(ProjectThroughTheWorldTransform);

} // namespace

// The macro ends in a bare declaration of main, which this semicolon completes.
TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark (a hilly world and its cameras)");
