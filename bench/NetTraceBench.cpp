// The network trace logs against the plain C calls they stand for, and the game tick over full tables.
#include "app/state/CGame.h"
#include "bench/BenchSupport.h"
#include "core/NetTraceLog.h"
#include "core/TraceLog.h"
#include "world/CW.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

// Sets trace channels beside stdio code that writes the same lines, and times a game tick
// separately. main makes a temporary folder, stores its path here, opens the trace log in it and
// installs the game query before the benchmarks run; afterwards it closes the files and deletes
// the folder. Channel switches and the query outlive a single benchmark, so what one leaves set
// can affect the next.
std::string& Folder()
{
    static std::string folder;
    return folder;
}

int32_t NetGame()
{
    return 1;
}

// Shared by channel 4 and fprintf so that both format the same text; the first line ends in com=7,
// num=0x1234, iff=3, tick=1.
constexpr const char* Line = "CBuilding::SetCommand: com=%d, num=0x%X, iff=%d, tick=%d\n";

// A kept-open channel flushed per line.
void Channel4(benchmark::State& state)
{
    SetNetTraceSwitch(4, 1);
    int32_t tick = 0;
    for (auto _ : state)
        NetTraceLog4(Line, 7, 0x1234, 3, ++tick);
    // Channel4Off sets no switch itself and relies on this one being off again.
    SetNetTraceSwitch(4, 0);
    state.SetItemsProcessed(state.iterations());
}

// What a switched-off channel costs its callers (every random draw calls one).
void Channel4Off(benchmark::State& state)
{
    int32_t tick = 0;
    for (auto _ : state)
        NetTraceLog4(Line, 7, 0x1234, 3, ++tick);
    state.SetItemsProcessed(state.iterations());
}

void FprintfFflush(benchmark::State& state)
{
    // Mode w+ empties the file, so each run of the benchmark starts afresh.
    FILE* file = std::fopen((Folder() + "plain.txt").c_str(), "w+");
    int32_t tick = 0;
    for (auto _ : state)
    {
        std::fprintf(file, Line, 7, 0x1234, 3, ++tick);
        std::fflush(file);
    }
    std::fclose(file);
    state.SetItemsProcessed(state.iterations());
}

// The game-step channel: open, append and close per line.
void Channel8(benchmark::State& state)
{
    SetNetTraceSwitch(8, 1);
    int32_t tick = 0;
    for (auto _ : state)
        NetTraceLog8("1 #%d\n", ++tick);
    SetNetTraceSwitch(8, 0);
    state.SetItemsProcessed(state.iterations());
}

void FopenFprintfFclose(benchmark::State& state)
{
    const std::string name = Folder() + "reopened.txt";
    int32_t tick = 0;
    for (auto _ : state)
    {
        FILE* file = std::fopen(name.c_str(), "a+");
        std::fprintf(file, "1 #%d\n", ++tick);
        std::fflush(file);
        std::fclose(file);
    }
    state.SetItemsProcessed(state.iterations());
}

// One game tick with 16 players and 4 least-form worlds, trace switches off.
void GameStep(benchmark::State& state)
{
    // Drops the query that main installed and does not put it back: a benchmark registered after
    // this one would run without it.
    SetNetTraceGameQuery(nullptr);
    CGame game;
    game.Init();
    for (int32_t slot = 0; slot < CGame::MaxWorlds; ++slot)
    {
        auto* world = new CW;
        world->CreateEmpty(64, 64, slot * 64, 0);
        AddWorld(world, slot);
    }
    for (int32_t number = 0; number < CGame::MaxPlayers; ++number)
        CreateGamePlayer(number, number, 0, 16, 0, 0, nullptr);
    CGame::WriteState(CGame::StateSingle);
    for (auto _ : state)
        CGame::Step(0);
    CGame::CloseGame();
}

BENCHMARK(Channel4);
BENCHMARK(Channel4Off);
BENCHMARK(FprintfFflush);
BENCHMARK(Channel8);
BENCHMARK(FopenFprintfFclose);
BENCHMARK(GameStep);

} // namespace

int main(int argc, char** argv)
{
    benchsupport::RunApart(argv[0], "none: its own trace logs, written into a folder of its own");
    // mkdtemp writes the chosen name into this array, so it cannot be a string constant, and made
    // points into it.
    char pattern[] = "/tmp/bench_nettrace.XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr)
        return 1;
    // The slash matters: the benchmarks append file names directly.
    Folder() = std::string(made) + "/";
    OpenTraceLog(Folder().c_str());
    SetNetTraceGameQuery(&NetGame);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The logs are closed before their folder is removed.
    ResetNetTraceFiles();
    CloseTraceLog();
    std::filesystem::remove_all(made);
    return 0;
}
