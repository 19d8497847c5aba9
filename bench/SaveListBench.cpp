// The load dialog's list of a save folder of 200 saves: listing the folder (every save's first rows read), sorting
// it into display order and filling a list box, next to reading the 200 saves' first rows with the save reader
// alone in the same run. Goal: the list at most 1.5 times the reading alone (the dialog opens after it). The saves
// are written as the game writes their first rows, each followed by 48 KiB of a body, in a folder of the program's
// own: own saves, the quick-save and autosave rings, the restart points.
#include "app/state/SaveHeader.h"
#include "bench/BenchBoxFont.h"
#include "bench/BenchSupport.h"
#include "core/CEntryHeader.h"
#include "core/CRefCountedPtr.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/CSystemTime.h"
#include "core/CWStr.h"
#include "core/Format.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "ui/dialogs/SaveGameLists.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int32_t Saves = 200;
constexpr int32_t BodyBytes = 48 * 1024;

CSystemTime g_saveTime;

struct Context
{
    Context()
    {
        files.SetOutputFolder((benchsupport::OwnFolder() + "/output").c_str());
        CSWDFileSystem::SetInstance(&files);
        SetSaveClock([] { return g_saveTime; });
        folder = SaveFolderOf(0, 0);
        // The numbers a folder of 200 saves holds: 184 own saves, the six quick saves, four autosaves, the mission's
        // restart point and five restart points of own saves.
        std::vector<int32_t> numbers;
        for (int32_t n = 0; n < 184; ++n)
            numbers.push_back(n);
        for (int32_t n = 20000; n < 20006; ++n)
            numbers.push_back(n);
        for (int32_t n = 90000; n < 90004; ++n)
            numbers.push_back(n);
        numbers.push_back(999999);
        for (int32_t n = 100000; n < 100005; ++n)
            numbers.push_back(n);
        std::vector<uint8_t> body(BodyBytes);
        uint32_t seed = 20261219u;
        for (uint8_t& byte : body)
        {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(seed >> 24);
        }
        for (size_t k = 0; k < numbers.size(); ++k)
        {
            g_saveTime = {2026, 3, 0, static_cast<uint16_t>(1 + k % 28), static_cast<uint16_t>(k % 24), 0, 0, 0};
            const CStr name = folder + StrFormat("%06d.sav", numbers[k]);
            CSWDFile file(name, CStream::WriteCompressed);
            CSavePlayersRecord players;
            players.description = CWStr(StrFormat("Saved game %d", numbers[k]).ToWStr());
            const auto id = players.guid.ToBytes();
            WriteEntryHeader(file, id.data(), nullptr, SaveVersionWord, 1);
            WriteSaveHeader(file, players.description);
            WriteSavePlayersRecord(file, players);
            file.write(body.data(), static_cast<int32_t>(body.size()));
            file.Close();
        }
        benchsupport::UseBoxFontScreen(640, 480);
        auto* look = new CIfStyleSet;
        auto* state = new CIfStyleState;
        state->records = {0u, 0xFFFFFFFFu, 0xFFFFFFFFu};
        look->states[0] = state;
        SetStyleSetCount(16);
        SetStyleSet(StyleSets::ListBox, look);
    }
    ~Context()
    {
        CIfDesktop::ResetToolkit();
        SetFontGlyphSourceFactory(nullptr);
        SetSaveClock(nullptr);
        CSWDFileSystem::SetInstance(nullptr);
    }

    CSWDFileSystem files;
    CStr folder;
};

Context& Shared()
{
    static Context context;
    return context;
}

void BM_ReadSaveHeadersAlone(benchmark::State& state)
{
    Context& context = Shared();
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    for (auto _ : state)
    {
        int32_t read = 0;
        CStr name;
        int handle = files.FindFirst(context.folder + "*.sav", name);
        for (; handle >= 0 && read < 1000; ++read)
        {
            CSystemTime time;
            CWStr description;
            CSavePlayersRecord players;
            benchmark::DoNotOptimize(ReadSaveInfo(name, time, description, players));
            if (files.FindNext(handle, name) != 0)
                break;
        }
        files.FindClose(handle);
        benchmark::DoNotOptimize(read);
    }
    state.counters["saves"] = Saves;
}
BENCHMARK(BM_ReadSaveHeadersAlone)->Unit(benchmark::kMillisecond);

// The listing and sorting alone, to tell them from the list box's part.
void BM_ListAndSortSaves(benchmark::State& state)
{
    Shared();
    for (auto _ : state)
    {
        CSaveFolderList list;
        ListSaveGames({SaveLoadMode::Load, nullptr}, 0, 0, list);
        SortSaveGames(list);
        benchmark::DoNotOptimize(list.GetCount());
    }
}
BENCHMARK(BM_ListAndSortSaves)->Unit(benchmark::kMillisecond);

void BM_ListSortAndFillSaves(benchmark::State& state)
{
    Shared();
    int32_t listed = 0;
    for (auto _ : state)
    {
        CSaveFolderList list;
        ListSaveGames({SaveLoadMode::Load, nullptr}, 0, 0, list);
        SortSaveGames(list);
        auto box = CRefCountedPtr<CIfListBox>::Adopted(new CIfListBox);
        box->Create(0x90800000u, {0, 0, 300, 400}, nullptr, 1369, nullptr);
        uint64_t newest = 0;
        benchmark::DoNotOptimize(FillSaveListBox(*box, list, false, newest));
        listed = list.GetCount();
    }
    state.counters["listed"] = listed;
}
BENCHMARK(BM_ListSortAndFillSaves)->Unit(benchmark::kMillisecond);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: 200 saves written by the game's first-row writers into a folder of its own");
