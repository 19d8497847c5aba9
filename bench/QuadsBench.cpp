// Rectangles per second through the quad batcher (GraphDrawRect to the finished draw) for an interface-like frame,
// next to a raw path on the same context: one invalidating map, a copy of the same bytes, one draw per texture run.
// Runs on the offscreen device of OffscreenGlBench.
#include "bench/BenchSupport.h"
#include "bench/OffscreenGlBench.h"
#include "graphics/GraphicsDevice.h"
#include "graphics/device/CGraphQuads.h"
#include "graphics/device/GfxBackend.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/device/TextureState.h"
#include "graphics/services/CTexture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Both benchmarks draw the same load: 20000 rectangles over 50 textures give runs of 400, so the
// batcher meets a new texture every 400 rectangles and the raw path makes 50 draws a frame.
constexpr int32_t Rectangles = 20000;
constexpr int32_t Textures = 50;
constexpr int32_t PerTexture = Rectangles / Textures;

// One device and one set of textures serve both benchmarks, so each has to put back the texture
// state it changed before it ends.
struct Context
{
    Context()
    {
        // A failed start is only remembered here; each benchmark tests the flag first and skips
        // itself, so GetGfxDevice is never dereferenced without a device.
        ready = gl.Start();
        for (int32_t i = 0; i < Textures; ++i)
            textures.push_back(new CTexture);
    }

    OffscreenGlBench gl{"quads"};
    std::vector<CTexture*> textures;
    bool ready = false;
};

Context& TheContext()
{
    // Built on the first call, so the device starts once, and only when one of the benchmarks
    // really runs.
    static Context context;
    return context;
}

// The frame's rectangles: small panels and glyph-sized boxes spread over the screen.
void RectangleAt(int32_t i, float& x, float& y)
{
    // The corner wraps at 620 and 460, so with the size of 12 no rectangle goes beyond x = 631 or
    // y = 471. Rectangle 20 lands at 740 % 620 = 120 and 1060 % 460 = 140.
    x = static_cast<float>((i * 37) % 620);
    y = static_cast<float>((i * 53) % 460);
}

void FinishFrame(platform::GfxDevice& device)
{
    // Waiting for the fence puts the drawing itself inside the iteration, not just the submission
    // of it. The wait may use little processor time, which is why both benchmarks are measured in
    // real time.
    const platform::GfxId fence = device.InsertFence();
    device.WaitFence(fence);
    device.ReleaseFence(fence);
}

void BM_QuadBatcher(benchmark::State& state)
{
    Context& context = TheContext();
    if (!context.ready)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    platform::GfxDevice& device = *GetGfxDevice();
    GraphDriver.GraphBeginFrame(0, 0, 0, 255, 1);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < Rectangles; ++i)
        {
            float x = 0;
            float y = 0;
            RectangleAt(i, x, y);
            GraphTextureSetCurrent(context.textures[i / PerTexture], 0);
            GraphDriver.GraphDrawRect(x, x + 12, y, y + 12, 0, 1, 0, 1, 0xFFC0C0C0, 0.5f);
        }
        // The last run has no texture change after it, so whatever is still batched must be drawn
        // here, ahead of the fence that ends the frame.
        CGraphQuads::Instance().Draw();
        FinishFrame(device);
    }
    GraphTextureResetState();
    state.SetItemsProcessed(state.iterations() * Rectangles);
}
BENCHMARK(BM_QuadBatcher)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawDraws(benchmark::State& state)
{
    Context& context = TheContext();
    if (!context.ready)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    platform::GfxDevice& device = *GetGfxDevice();
    const uint32_t vertexBytes = Rectangles * 4 * sizeof(ScreenVertex);
    const platform::GfxId vertices =
        device.CreateBuffer(platform::GfxBufferKind::Vertex, vertexBytes, platform::GfxBufferUsage::Dynamic);
    // One run's indices are enough for all 50 draws, because each draw shifts them by its own base
    // vertex. The size is 400 quads of 6 indices of 2 bytes, 4800 bytes.
    const platform::GfxId indices =
        device.CreateBuffer(platform::GfxBufferKind::Index, PerTexture * 6 * 2, platform::GfxBufferUsage::Static);
    std::vector<uint16_t> pattern(PerTexture * 6);
    for (int32_t q = 0; q < PerTexture; ++q)
    {
        const uint16_t b = static_cast<uint16_t>(4 * q);
        // Two triangles share the edge between corners 1 and 2. Quad 1 has b = 4 and gives 6, 5, 4
        // and 7, 5, 6; the last quad ends at 1599, well inside 16 bits.
        const uint16_t quad[6] = {
            static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 1), b,
            static_cast<uint16_t>(b + 3), static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2)};
        std::memcpy(&pattern[6 * q], quad, sizeof(quad));
    }
    std::memcpy(device.MapBuffer(indices, 0, PerTexture * 12, platform::GfxMapMode::Write), pattern.data(),
                PerTexture * 12);
    device.UnmapBuffer(indices);
    std::vector<ScreenVertex> bytes(Rectangles * 4);
    for (int32_t i = 0; i < Rectangles; ++i)
    {
        float x = 0;
        float y = 0;
        RectangleAt(i, x, y);
        // The corners go left to right, then top to bottom, which is the order the index pattern
        // above counts on.
        const float xs[4] = {x, x + 12, x, x + 12};
        const float ys[4] = {y, y, y + 12, y + 12};
        for (int32_t c = 0; c < 4; ++c)
            bytes[4 * i + c] = {xs[c], ys[c], 0.5f, 1.0f, 0xFFC0C0C0, 0xFF000000, 0, 0};
    }
    GraphDriver.GraphBeginFrame(0, 0, 0, 255, 1);
    GraphDriver.GraphTextureEnable(0);
    for (auto _ : state)
    {
        void* target = device.MapBuffer(vertices, 0, vertexBytes, platform::GfxMapMode::Discard);
        std::memcpy(target, bytes.data(), vertexBytes);
        device.UnmapBuffer(vertices);
        for (int32_t run = 0; run < Textures; ++run)
        {
            // The binding is repeated for each run although it stays the same, so the raw path
            // also pays for one bind per draw. Run 3 starts at vertex 3 * 400 * 4 = 4800.
            device.BindTexture(0, 0);
            device.DrawIndexed(platform::GfxPrimitive::Triangles, platform::GfxVertexFormat::Screen, vertices, indices,
                               run * PerTexture * 4, 0, PerTexture * 6);
        }
        FinishFrame(device);
    }
    GraphDriver.GraphTextureEnable(1);
    device.ReleaseBuffer(vertices);
    device.ReleaseBuffer(indices);
    state.SetItemsProcessed(state.iterations() * Rectangles);
}
BENCHMARK(BM_RawDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark (drawn on the offscreen device)");
