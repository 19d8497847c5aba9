// Marked-up text: MeasureMarkupText and the caption layout (LayoutTextObjects through the window's Update) of a
// 200-character tooltip with tags and of a 20 KB credits text, and the same tooltip given to a fixed-width text
// window (CTextWindow::SetText: measuring, laying out and resizing), in characters per second, with the allocations
// made after warm-up counted. Laid-out captions are cached by their windows, so no frame waits on this: the
// figures are reported without a goal.
#include "bench/BenchSupport.h"
#include "core/CRefCountedPtr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/Memory.h"
#include "graphics/device/GraphDevice.h"
#include "ui/CTextWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{

constexpr uint32_t TooltipFormat =
    CaptionFormat::Tags | CaptionFormat::WordWrap | CaptionFormat::AlignLeft | CaptionFormat::AlignTop;
constexpr uint32_t CreditsFormat = CaptionFormat::Tags | CaptionFormat::WordWrap | CaptionFormat::AlignTop;

// Each byte becomes one UTF-16 unit. That is right for plain ASCII, which is all the texts here
// use; UTF-8 sequences would come out as separate wrong characters.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::u16string Tooltip()
{
    return Widen("<f1>Ballista<f->  <0xFFFFD700>300 gold<*>, 120 wood\n"
                 "<l10>Ready to build<l> in the <0xFF80FF80>siege works<*>.\n"
                 "Throws heavy bolts far over walls; <r255><g64>slow<*> to turn and weak up close. "
                 "Needs <a215> 2 crew.\n<t1=0l><t2=50%l>Range<t2>12 cells");
}

std::u16string Credits()
{
    std::string text;
    char line[160];
    // The size is tested before each entry is added, so the text ends at 20,000 characters or
    // slightly above, by less than one line buffer. Entry 2 names persons 6, 7 and 8, so no two
    // entries are alike.
    for (int32_t i = 0; text.size() < 20000; ++i)
    {
        std::snprintf(line, sizeof line,
                      "<f1>Department %d<f->\n<pc,f=0,r=20,i=10>Person %d Someone, Person %d Another and Person %d "
                      "Yet Another<p/>\n\n",
                      i, 3 * i, 3 * i + 1, 3 * i + 2);
        text += line;
    }
    return Widen(text);
}

class TextWindow : public CIfWindow
{
public:
    CWStr caption;
    uint32_t format = 0;
    // Hands out the address of the window's own member, so the pointer is good for as long as the
    // window lives and follows any later change of caption.
    const CWStr* GetCaption() override { return &caption; }
    uint32_t GetCaptionFormat() override { return format; }
};

struct Context
{
    Context()
    {
        GraphDevice().screenWidth = 1024;
        GraphDevice().screenHeight = 768;
        // The order counts: RunText measures with fonts[0], the font of height 14 added first.
        AddFont("Tahoma", 14);
        AddFont("Tahoma", 20);
        // This object holds a reference to look and gives it up in the destructor. The tag font
        // set below is handed to SetStyleSet and not released here.
        look = new CIfStyleSet;
        auto* state = new CIfStyleState;
        state->records = {0u, 0xFFFFFFFFu, 1u, 0xFFE0E0E0u, 0xFFFFFFFFu};
        look->states[0] = state;
        auto* tagFonts = new CIfStyleSet;
        for (uint32_t key = 0; key < 2; ++key)
        {
            auto* tagState = new CIfStyleState;
            tagState->records = {key, 0xFFFFFFFFu, 1u, 0xFFFFFFFFu, 0xFFFFFFFFu};
            tagFonts->states[static_cast<int32_t>(key)] = tagState;
        }
        SetStyleSet(StyleSets::TextTagFonts, tagFonts);
    }
    // Runs at program exit, since the only instance is a static local. The style set is released
    // before the toolkit is reset.
    ~Context()
    {
        look->Release();
        CIfDesktop::ResetToolkit();
    }

    static void AddFont(const char* face, int32_t height)
    {
        auto* font = new CIfFont;
        font->faceName = face;
        font->height = static_cast<int16_t>(height);
        font->pixelHeight = height;
        // When the widths cannot be made, a substitute glyph source is set and they are made
        // again. Its boxes are half as wide as high: 7 by 14 for the first font and 10 by 20 for
        // the second.
        if (!font->MakeWidths())
        {
            // Without the DejaVu faces the text is laid out in boxes of a typical width.
            SetFontGlyphSourceFactory([](const CIfFont& boxed, std::string&) -> std::unique_ptr<IFontGlyphSource>
                                      { return std::make_unique<BoxFont>(boxed.pixelHeight / 2, boxed.pixelHeight); });
            font->MakeWidths();
        }
        InterfaceStyleData().fonts.push_back(font);
    }

    CIfStyleSet* look = nullptr;
};

Context& TheContext()
{
    // Built at the first call and shared by all the benchmarks, so the fonts and styles are
    // registered only once, however often a benchmark function is run.
    static Context context;
    return context;
}

void RunText(benchmark::State& state, const std::u16string& text, uint32_t format, const SIfRect& rect)
{
    Context& context = TheContext();
    auto window = CRefCountedPtr<TextWindow>::Adopted(new TextWindow);
    // Text and format are set before Create, so they are in place whenever the window asks for
    // them through its two overrides.
    window->caption = CWStr(text.c_str());
    window->format = format;
    window->Create(rect, context.look);
    CIfFont* font = InterfaceStyleData().fonts[0];
    // Warm-up: glyphs drawn, scratch arrays and the item pool grown.
    for (int32_t i = 0; i < 3; ++i)
    {
        benchmark::DoNotOptimize(MeasureMarkupText(text.c_str(), format, font, rect.Width()));
        window->ResetItems(rect);
        window->Update();
    }
    const auto before = static_cast<int64_t>(AllocationsOnThisThread());
    for (auto _ : state)
    {
        // The text is measured and then laid out in every round, so the time per iteration is the
        // sum of both.
        benchmark::DoNotOptimize(MeasureMarkupText(text.c_str(), format, font, rect.Width()));
        // The laid-out items are cached, so they are dropped before each Update; otherwise only
        // the first round would lay out the text and the rest would time a cache hit.
        window->ResetItems(rect);
        window->Update();
    }
    // The counter is never reset, so the reading taken after the warm-up is subtracted: 600
    // allocations in 200 iterations are reported as 3 per text. The lower limit of 1 on the
    // iterations guards the division.
    const auto made = static_cast<double>(static_cast<int64_t>(AllocationsOnThisThread()) - before);
    const auto iterations = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["allocations/text"] = benchmark::Counter(made / iterations);
    state.counters["items"] = benchmark::Counter(static_cast<double>(window->GetCachedBlock(0)->glyphItems.size()));
    // kIsRate divides by the measured time, so the value given is the total: 20,000 characters in
    // 50 iterations over 0.5 s make 2,000,000 per second. Tags count as characters, because the
    // length is that of the marked-up text.
    state.counters["chars/s"] =
        benchmark::Counter(static_cast<double>(text.size()) * iterations, benchmark::Counter::kIsRate);
}

void BM_Tooltip(benchmark::State& state)
{
    RunText(state, Tooltip(), TooltipFormat, {100, 100, 400, 300});
}
BENCHMARK(BM_Tooltip)->Unit(benchmark::kMicrosecond);

void BM_Credits(benchmark::State& state)
{
    RunText(state, Credits(), CreditsFormat, {0, 0, 1024, 768});
}
BENCHMARK(BM_Credits)->Unit(benchmark::kMillisecond);

void BM_FixedWidthTextWindow(benchmark::State& state)
{
    Context& context = TheContext();
    // The tag in front carries the width inside the text itself, and its seven characters are part
    // of the count for chars/s.
    const CWStr text((u"<d=300>" + Tooltip()).c_str());
    auto window = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
    // CreateText answers 0 on failure. The benchmark is then marked as failed and left before its
    // loop, so no figures are taken from a window that was not made.
    if (window->CreateText(text, {100, 100, 110, 110}, 1, CTextWindow::MarkupFlag, context.look, nullptr, nullptr, -1,
                           0, -1) == 0)
    {
        state.SkipWithError("the window could not be made");
        return;
    }
    // The same warm-up as in RunText: what the first calls allocate and then keep does not reach
    // the allocation count.
    for (int32_t i = 0; i < 3; ++i)
        window->SetText(text);
    const auto before = static_cast<int64_t>(AllocationsOnThisThread());
    for (auto _ : state)
        window->SetText(text);
    const auto made = static_cast<double>(static_cast<int64_t>(AllocationsOnThisThread()) - before);
    const auto iterations = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["allocations/text"] = benchmark::Counter(made / iterations);
    state.counters["chars/s"] =
        benchmark::Counter(static_cast<double>(text.GetLength()) * iterations, benchmark::Counter::kIsRate);
    // Closed explicitly while the pointer still holds the window and the shared style set it was
    // made with still exists.
    window->Close();
}
BENCHMARK(BM_FixedWidthTextWindow)->Unit(benchmark::kMicrosecond);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: a tooltip and a credits text made in code, DejaVu faces (boxes without them)");
