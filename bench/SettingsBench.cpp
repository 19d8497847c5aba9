// Cost of reading a setting by the look-up rule (user file, machine file, default) and of writing one.
#include "bench/BenchSupport.h"
#include "core/CSettingsKey.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

struct Files
{
    Files()
    {
        // A folder of its own, made safely: no other run or user can own or predict it.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnhelve-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        setenv("TARNHELVE_USER_SETTINGS", (folder / "user.ini").c_str(), 1);
        setenv("TARNHELVE_MACHINE_SETTINGS", (folder / "machine.ini").c_str(), 1);
        CSettingsKey sound(CSettingsKey::Root(), "Sound");
        for (int i = 0; i < 50; ++i)
            sound.SetInt(("Value" + std::to_string(i)).c_str(), i);
    }
    ~Files() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

Files& TheFiles()
{
    static Files files;
    return files;
}

void BM_GetIntFromUserFile(benchmark::State& state)
{
    TheFiles();
    CSettingsKey sound(CSettingsKey::Root(), "Sound");
    for (auto _ : state)
        benchmark::DoNotOptimize(sound.GetInt("Value49", 0));
}
BENCHMARK(BM_GetIntFromUserFile);

void BM_SetInt(benchmark::State& state)
{
    TheFiles();
    CSettingsKey sound(CSettingsKey::Root(), "Sound");
    int32_t value = 0;
    for (auto _ : state)
        sound.SetInt("Changing", ++value);
}
BENCHMARK(BM_SetInt);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: its own settings files, written into its folder");
