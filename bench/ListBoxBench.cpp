// A list box of 10,000 lines: sorted insertion of generated names and a wheel scroll from the first line to the
// last, next to a vector of the same strings kept sorted by binary-search insertion in the same run. No screen
// holds lists this long, so the figures are reported without a goal; they show what the line windows and scroll
// bars add to the sorted insertion itself.
#include "bench/BenchBoxFont.h"
#include "bench/BenchSupport.h"
#include "core/CRefCountedPtr.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/INTERFACE3/StyleSetNumbers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int32_t Lines = 10000;
constexpr int32_t LineSet = 120;
constexpr int32_t ThumbSet = 121;

// The same names every run: "Name" and a number drawn by a fixed congruential sequence.
std::vector<std::u16string> Names()
{
    std::vector<std::u16string> names;
    uint32_t seed = 20261216u;
    char text[24];
    for (int32_t i = 0; i < Lines; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        std::snprintf(text, sizeof text, "Name %06u", (seed >> 8) % 1000000u);
        names.emplace_back(text, text + std::char_traits<char>::length(text));
    }
    return names;
}

// A look of one state: its font, its part list (record 2) and a fixed size.
CIfStyleSet* MakeLook(int32_t font, const std::vector<uint32_t>& parts, int32_t width, int32_t height)
{
    auto* set = new CIfStyleSet;
    auto* state = new CIfStyleState;
    state->records = {static_cast<uint32_t>(font), 0xFFFFFFFFu};
    if (!parts.empty())
    {
        state->records.push_back(2u << 16 | static_cast<uint32_t>(parts.size()));
        state->records.insert(state->records.end(), parts.begin(), parts.end());
    }
    state->records.push_back(0xFFFFFFFFu);
    set->states[0] = state;
    set->widthWord = width;
    set->heightWord = height;
    return set;
}

struct Context
{
    Context()
    {
        benchsupport::UseBoxFontScreen(1024, 768);
        SetStyleSetCount(128);
        SetStyleSet(StyleSets::ListBox,
                    MakeLook(-1,
                             {static_cast<uint32_t>(StyleSets::HorizontalScrollBar),
                              static_cast<uint32_t>(StyleSets::VerticalScrollBar),
                              static_cast<uint32_t>(StyleSets::ScrollCorner), static_cast<uint32_t>(LineSet)},
                             0, 0));
        SetStyleSet(StyleSets::VerticalScrollBar, MakeLook(-1, {static_cast<uint32_t>(ThumbSet)}, 16, 0));
        SetStyleSet(StyleSets::HorizontalScrollBar, MakeLook(-1, {static_cast<uint32_t>(ThumbSet)}, 0, 16));
        SetStyleSet(StyleSets::ScrollCorner, MakeLook(-1, {}, 16, 16));
        SetStyleSet(LineSet, MakeLook(0, {}, 0, 0));
        SetStyleSet(ThumbSet, MakeLook(-1, {}, 0, 0));
    }
    ~Context()
    {
        CIfDesktop::ResetToolkit();
        SetFontGlyphSourceFactory(nullptr);
    }
};

Context& Shared()
{
    static Context context;
    return context;
}

void BM_ListBoxSortedInsertAndScroll(benchmark::State& state)
{
    Shared();
    const std::vector<std::u16string> names = Names();
    int64_t scrolls = 0;
    for (auto _ : state)
    {
        auto list = CRefCountedPtr<CIfListBox>::Adopted(new CIfListBox);
        list->Create(0x10000000u | 0x80000000u | CIfListBox::SortStyle, {0, 0, 300, 400}, nullptr, 1, nullptr);
        for (const std::u16string& name : names)
            list->AddString(name.c_str());
        int32_t top = -1;
        while (top != list->GetTopIndex())
        {
            top = list->GetTopIndex();
            list->OnMouseWheel(10, 10, -120, 0);
            ++scrolls;
        }
        benchmark::DoNotOptimize(list->GetLineWindowCount());
    }
    const auto iterations = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["insertions/s"] =
        benchmark::Counter(static_cast<double>(Lines) * iterations, benchmark::Counter::kIsRate);
    state.counters["wheel notches"] = benchmark::Counter(static_cast<double>(scrolls) / iterations);
}
BENCHMARK(BM_ListBoxSortedInsertAndScroll)->Unit(benchmark::kMillisecond);

void BM_SortedVectorInsert(benchmark::State& state)
{
    const std::vector<std::u16string> names = Names();
    for (auto _ : state)
    {
        std::vector<std::u16string> sorted;
        for (const std::u16string& name : names)
            sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), name), name);
        benchmark::DoNotOptimize(sorted.data());
    }
    const auto iterations = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["insertions/s"] =
        benchmark::Counter(static_cast<double>(Lines) * iterations, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SortedVectorInsert)->Unit(benchmark::kMillisecond);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: 10,000 names made in code, box glyphs");
