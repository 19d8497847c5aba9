// What users wait for on a first start: the width table of an interface font measured through FreeType (all 65,535
// code units of DejaVu Sans at 13 pixels), next to a bare FreeType loop that measures the same glyphs, and the warm
// start that reads the widths back from their cache file instead; and the first use of the printable Latin-1
// characters, each rasterised into the font's glyph atlases.
#include "bench/BenchSupport.h"
#include "core/CMemoryStream.h"
#include "core/CSettingsKey.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/INTERFACE3/FontWidthCache.h"
#include "platform/GlyphRasterizer.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace
{

// Looks for the font beside the rasteriser's default font. A file that cannot be opened gives an
// empty vector, which the caller has to test for.
std::vector<uint8_t> SansBytes()
{
    const auto path =
        std::filesystem::path(platform::GlyphRasterizer::DefaultFontPath).parent_path() / "DejaVuSans.ttf";
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes a font definition into memory and reads it back, because the benchmarks want a font made
// by CIfFont::Read. The result is null when reading fails.
std::unique_ptr<CIfFont> ReadSans13()
{
    // The writing stream sets both through the pointers it is given. The block belongs to this
    // function, which frees it after the reading stream is gone.
    uint8_t* block = nullptr;
    int32_t size = 0;
    CIfFont definition;
    definition.faceName = "Tahoma";
    definition.height = 13;
    {
        CMemoryStream out(&block, &size, CStream::ModeWrite);
        definition.Write(out);
        out.Close();
    }
    std::unique_ptr<CIfFont> font;
    {
        CMemoryStream in(&block, &size, CStream::ModeRead);
        // The first byte is taken off here and handed to Read as its length argument.
        uint8_t length = 0;
        in.ReadByte(length);
        font.reset(CIfFont::Read(in, length, 1.0f));
    }
    delete[] block;
    return font;
}

} // namespace

static void ColdWidthTable(benchmark::State& state)
{
    // With the cache switched off each pass has to measure the widths instead of reading them
    // back.
    CSettingsKey(CSettingsKey::Root(), "Interface").SetDword("UseFontsCache", 0);
    for (auto _ : state)
    {
        std::unique_ptr<CIfFont> font = ReadSans13();
        if (font == nullptr)
        {
            state.SkipWithError("DejaVu Sans cannot be read");
            return;
        }
        benchmark::DoNotOptimize(font->widest);
    }
}
BENCHMARK(ColdWidthTable)->Unit(benchmark::kMillisecond);

static void BareFreeTypeLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Read inside the loop, so loading the file is part of the time. FreeType does not copy a
        // memory font, so the bytes must live until FT_Done_Face.
        const std::vector<uint8_t> bytes = SansBytes();
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        if (bytes.empty() || FT_Init_FreeType(&library) != 0 ||
            FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
        {
            state.SkipWithError("DejaVu Sans cannot be read");
            return;
        }
        // A width of 0 means the same as the height, so this asks for 13 by 13 pixels.
        FT_Set_Pixel_Sizes(face, 0, 13);
        std::vector<int32_t> widths(65536, 0);
        // Width of the missing-glyph picture, index 0, or -1 until it has been measured. Later
        // codes without a glyph reuse it and skip the load.
        int32_t missing = -1;
        for (uint32_t code = 0; code < 65535; ++code)
        {
            const FT_UInt index = FT_Get_Char_Index(face, code);
            if (index == 0 && missing >= 0)
            {
                widths[code] = missing;
                continue;
            }
            // The advance is in 64ths of a pixel, and adding 32 rounds to the nearest: 480 (7.5
            // pixels) becomes 512 / 64 = 8, and 460 becomes 7. A glyph that fails to load keeps
            // width 0.
            if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) == 0)
                widths[code] = static_cast<int32_t>((face->glyph->advance.x + 32) / 64);
            if (index == 0)
                missing = widths[code];
        }
        benchmark::DoNotOptimize(widths.data());
        // The face goes before the library it was made from.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
}
BENCHMARK(BareFreeTypeLoop)->Unit(benchmark::kMillisecond);

static void WarmCacheRead(benchmark::State& state)
{
    // One key serves both for writing the stream and for reading it.
    SFontWidthKey key;
    key.height = -13;
    key.faceName = "Tahoma";
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream out(&block, &size, CStream::ModeWrite);
        // Made-up widths, 65,536 times 7, so no font is needed here.
        FontWidthCache::WriteStream(out, key, std::vector<int32_t>(65536, 7));
        out.Close();
    }
    for (auto _ : state)
    {
        std::vector<int32_t> widths;
        // A fresh copy for each pass, since the stream gets a pointer to it; size itself stays
        // untouched. The data comes from memory, so disk access is not in the figure.
        int32_t length = size;
        CMemoryStream in(&block, &length, CStream::ModeRead);
        benchmark::DoNotOptimize(FontWidthCache::ReadStream(in, size, key, widths));
    }
    delete[] block;
}
BENCHMARK(WarmCacheRead)->Unit(benchmark::kMillisecond);

static void FirstUseGlyphs(benchmark::State& state)
{
    CSettingsKey(CSettingsKey::Root(), "Interface").SetDword("UseFontsCache", 0);
    std::unique_ptr<CIfFont> font = ReadSans13();
    if (font == nullptr)
    {
        state.SkipWithError("DejaVu Sans cannot be read");
        return;
    }
    for (auto _ : state)
    {
        // Measuring the widths is kept out of the time. Without new atlases only the first pass
        // would meet unused glyphs.
        state.PauseTiming();
        font->MakeWidths(); // fresh, empty atlases
        state.ResumeTiming();
        // Leaves out the control codes 0x7F to 0x9F: 95 characters below them and 96 above make
        // 191 glyphs a pass.
        for (uint16_t code = 0x20; code < 0x100; ++code)
            if (code < 0x7F || code >= 0xA0)
                font->AllocGlyph(code);
        benchmark::DoNotOptimize(font->GetGlyphTextures().data());
    }
}
// Each pass also does the untimed MakeWidths(), so a fixed count keeps the whole run short.
BENCHMARK(FirstUseGlyphs)->Unit(benchmark::kMillisecond)->Iterations(20);

TARNHELVE_BENCHMARK_MAIN("none: DejaVu Sans of the system's font folder");
