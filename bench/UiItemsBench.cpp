// A frame of the window toolkit: Update and Draw of a desktop of 300 cached items, next to the same rectangles with
// the same textures drawn straight through the drawing table's GraphDrawRect in the same run. Allocations in the
// steady frames are counted and reported. Runs on the offscreen device of OffscreenGlBench.
#include "bench/BenchSupport.h"
#include "bench/OffscreenGlBench.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/Memory.h"
#include "graphics/device/CGraphQuads.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// Draws one fixed layout of textured rectangles by two routes and compares the cost per frame.
// ItemRect and TextureOf define the layout for both: BenchWindow turns it into toolkit items,
// while BM_DirectRects passes it straight to GraphDrawRect. A single Context, built on first use,
// owns the device, textures, style set and windows that the benchmarks share. Both end a frame
// with FinishFrame, so the device's work is part of the measured time.
constexpr int32_t Windows = 10;
constexpr int32_t ItemsPerWindow = 30;
// Context creates this many textures and TextureOf takes its remainder by it, so its results are
// valid indexes into the texture list.
constexpr int32_t Textures = 6;

// The rectangle of item i of window w: glyph-sized boxes in rows inside the window.
SIfRect ItemRect(int32_t w, int32_t i)
{
    // Windows stand five to a row and items ten to a row, with a one-pixel gap between boxes. For
    // w = 7, i = 23: left = 10 + 250 + 33 = 293 and top = 20 + 200 + 36 = 256. The largest right
    // edge is 619 and the largest bottom 272, inside the 640 x 480 windows.
    const int32_t left = 10 + (w % 5) * 125 + (i % 10) * 11;
    const int32_t top = 20 + (w / 5) * 200 + (i / 10) * 18;
    return {left, top, left + 10, top + 16};
}

// Items of a row share a texture, as the glyphs of a line share their font's page.
int32_t TextureOf(int32_t w, int32_t i)
{
    // For w = 7, i = 23 this is (7 + 2) % 6 = 3. The texture changes after every ten items, also
    // from one window to the next.
    return (w + i / 10) % Textures;
}

class BenchWindow : public CIfWindow
{
public:
    BenchWindow(int32_t number, std::vector<CTexture*>& textures) : m_number(number), m_textures(textures) {}

    void BuildFrameItems(CTextBlock& block, CTextBlock*) override
    {
        // The coordinates from 0 to 1 and the 0xFFFFFFFF are the same values BM_DirectRects
        // passes, which keeps the two routes comparable.
        for (int32_t i = 0; i < ItemsPerWindow; ++i)
        {
            auto* item = new CTextItem(ItemRect(m_number, i));
            item->Set({0.0f, 1.0f, 0.0f, 1.0f}, m_textures[TextureOf(m_number, i)], 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
            block.glyphItems.push_back(item);
        }
    }

private:
    int32_t m_number;
    // Refers to Context's own list, so that list must outlive the window.
    std::vector<CTexture*>& m_textures;
};

struct Context
{
    Context()
    {
        ready = gl.Start();
        if (!ready)
            return;
        // Made before the first texture and reset in the destructor after the last one is
        // released.
        manager = std::make_unique<CTextureManager>();
        for (int32_t t = 0; t < Textures; ++t)
        {
            CTexture* texture = TextureCreate(16, 16, 1, 0, nullptr, -1);
            uint32_t* pixels = texture->GetFrame(0)->Lock();
            // The 256 steps cover the 16 x 16 pixels. Bits 8 to 15 hold t * 40, at most 200 for t
            // = 5; from t = 7 on the value would spill into the next byte.
            for (int32_t p = 0; p < 256; ++p)
                pixels[p] = 0xFF000000u | static_cast<uint32_t>(t * 40) << 8 | static_cast<uint32_t>(p);
            texture->GetFrame(0)->Unlock();
            textures.push_back(texture);
        }
        look = new CIfStyleSet;
        look->states[0] = new CIfStyleState;
        for (int32_t w = 0; w < Windows; ++w)
        {
            auto* window = new BenchWindow(w, textures);
            window->Create({0, 0, 640, 480}, look);
            window->Update();
            CIfDesktop::AddWindowAtTop(window);
            // Gives up the creator's reference once the desktop has the window; doing so before
            // the line above would leave nothing holding it.
            window->Release();
        }
    }
    ~Context()
    {
        // The toolkit is reset first, while the style set and textures its windows point to still
        // exist. After a failed start look is null and textures is empty, so the steps below have
        // nothing to release.
        CIfDesktop::ResetToolkit();
        if (look != nullptr)
            look->Release();
        for (CTexture* texture : textures)
            TextureRelease(texture);
        manager.reset();
    }

    // Declared first, so it is destroyed last, after the members that depend on the device.
    OffscreenGlBench gl{"ui-items"};
    std::unique_ptr<CTextureManager> manager;
    std::vector<CTexture*> textures;
    CIfStyleSet* look = nullptr;
    bool ready = false;
};

Context& TheContext()
{
    static Context context;
    return context;
}

void FinishFrame()
{
    // The quads must be drawn before the fence is inserted, or the wait would not cover them.
    CGraphQuads::Instance().Draw();
    platform::GfxDevice& device = *GetGfxDevice();
    const platform::GfxId fence = device.InsertFence();
    device.WaitFence(fence);
    device.ReleaseFence(fence);
}

void ReportAllocations(benchmark::State& state, int64_t before)
{
    const auto made = static_cast<double>(static_cast<int64_t>(AllocationsOnThisThread()) - before);
    // Already an average, so it is a plain counter: 600 allocations in 300 frames report 2. The
    // max keeps the divisor above zero when no iteration ran.
    state.counters["allocations/frame"] =
        benchmark::Counter(made / static_cast<double>(std::max<int64_t>(1, state.iterations())));
}

void BM_DesktopItems(benchmark::State& state)
{
    Context& context = TheContext();
    if (!context.ready)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    GraphDriver.GraphBeginFrame(0, 0, 0, 255, 1);
    // One frame to warm every cache, then the steady frames.
    CIfDesktop::Draw(0);
    FinishFrame();
    // Read after the warm-up frame, so allocations that fill caches there do not count towards the
    // steady frames.
    const int64_t before = static_cast<int64_t>(AllocationsOnThisThread());
    for (auto _ : state)
    {
        for (int32_t w = 0; w < CIfDesktop::GetWindowCount(); ++w)
            CIfDesktop::GetWindow(w)->Update();
        CIfDesktop::Draw(0);
        CIfDesktop::Draw(1);
        FinishFrame();
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * Windows * ItemsPerWindow);
}
// Real time is used because FinishFrame waits for the device, and CPU time can leave out such
// waiting.
BENCHMARK(BM_DesktopItems)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DirectRects(benchmark::State& state)
{
    Context& context = TheContext();
    if (!context.ready)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    GraphDriver.GraphBeginFrame(0, 0, 0, 255, 1);
    FinishFrame();
    const int64_t before = static_cast<int64_t>(AllocationsOnThisThread());
    for (auto _ : state)
    {
        for (int32_t w = 0; w < Windows; ++w)
        {
            for (int32_t i = 0; i < ItemsPerWindow; ++i)
            {
                const SIfRect r = ItemRect(w, i);
                // The texture is selected for each rectangle, even when the one before used the
                // same, so a frame makes 300 selections.
                GraphTextureSelect(context.textures[TextureOf(w, i)], 0, CTextureFrame::FullDetail);
                // GraphDrawRect takes left, right, top, bottom, whereas SIfRect is filled as left,
                // top, right, bottom.
                GraphDriver.GraphDrawRect(static_cast<float>(r.left), static_cast<float>(r.right),
                                          static_cast<float>(r.top), static_cast<float>(r.bottom), 0.0f, 1.0f, 0.0f,
                                          1.0f, 0xFFFFFFFF, 0.001f);
            }
        }
        FinishFrame();
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * Windows * ItemsPerWindow);
}
BENCHMARK(BM_DirectRects)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: 300 items in ten windows, six 16 x 16 textures made in code");
