// Costs of the string operations the rest of the program leans on: sharing copies, cuts, appends, formatting.
#include "bench/BenchSupport.h"
#include "core/Format.h"

#include <benchmark/benchmark.h>

static void CopySharesTheBlock(benchmark::State& state)
{
    CStr text = "Data\\Maps\\Campaign\\Mission01.mis";
    for (auto _ : state)
    {
        // The copy is made and destroyed within each iteration, so both are in the figure, while
        // text stays alive throughout.
        CStr copy = text;
        benchmark::DoNotOptimize(copy.c_str());
    }
}
BENCHMARK(CopySharesTheBlock);

static void CutAndConcatenate(benchmark::State& state)
{
    CStr path = "Data\\Maps\\Campaign\\Mission01.mis";
    for (auto _ : state)
    {
        int32_t slash = path.ReverseFind('\\');
        // The last backslash stands at index 18, so the name is "Mission01.mis", and Left(19)
        // keeps the backslash for the joined path "Data\Maps\Campaign\Backup\Mission01.mis".
        CStr name = path.MidFrom(slash + 1);
        CStr joined = path.Left(slash + 1) + "Backup\\" + name;
        benchmark::DoNotOptimize(joined.c_str());
    }
}
BENCHMARK(CutAndConcatenate);

static void AppendCharacters(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Starts empty in every iteration, so the time covers the growth from nothing to 1,000
        // characters as well as the appends.
        CStr text;
        for (int i = 0; i < 1000; ++i)
        {
            text += 'x';
        }
        benchmark::DoNotOptimize(text.c_str());
    }
}
BENCHMARK(AppendCharacters);

static void FormatLine(benchmark::State& state)
{
    CStr name = "Knight";
    for (auto _ : state)
    {
        // Gives "Knight at 120,87: 93.50 hit points (0000BEEF)": a string, two integers, a rounded
        // double and padded hexadecimal in one call.
        CStr line = StrFormat("%s at %d,%d: %.2f hit points (%08X)", name, 120, 87, 93.5, 0xBEEFu);
        benchmark::DoNotOptimize(line.c_str());
    }
}
BENCHMARK(FormatLine);

static void WideFormatLine(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Gives "Gold: 1500 / 2000".
        CWStr line = WStrFormat(u"%s: %d / %d", u"Gold", 1500, 2000);
        benchmark::DoNotOptimize(line.c_str());
    }
}
BENCHMARK(WideFormatLine);

TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark");
