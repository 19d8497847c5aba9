// What the game set-up screen reads from outside: the official game-type list ("gamescripts.txt", any text) and its
// stored settings record (a binary settings value of any size). The first byte picks which.
#include "core/CGuid.h"
#include "core/CSWDFileSystem.h"
#include "core/TraceLog.h"
#include "ui/GameSetupScreen.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{

// A folder of the fuzzer's own holding "Scripts/gamescripts.txt".
const std::string& Folder()
{
    static const std::string folder = []
    {
        DiscardTraceLog();
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("fuzz_setup_files." + std::to_string(std::random_device{}()));
        std::error_code error;
        std::filesystem::create_directories(path / "Scripts", error);
        if (error)
            std::abort();
        return path.string();
    }();
    return folder;
}

void OfficialList(const uint8_t* data, size_t size)
{
    const std::string path = Folder() + "/Scripts/gamescripts.txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
    CSWDFileSystem files;
    files.AddFile(Folder().c_str(), "Scripts\\gamescripts.txt");
    CSWDFileSystem::SetInstance(&files);
    std::vector<CGuid> list;
    CGameSetupScreen::ReadOfficialGameTypes(list, "Scripts\\gamescripts.txt");
    CSWDFileSystem::SetInstance(nullptr);
    for (const CGuid& id : list)
    {
        if (!id.IsSet())
            __builtin_trap();
    }
}

void Record(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    SGameSetupSettings settings;
    const bool read = SGameSetupSettings::Read(bytes, settings);
    if (read != (size == static_cast<size_t>(SGameSetupSettings::Size)))
        __builtin_trap();
    if (!read)
        return;
    // The names stay within their fields, and what is read is written back the same way.
    if (settings.level.GetLength() >= SGameSetupSettings::NameSize ||
        settings.gameType.GetLength() >= SGameSetupSettings::NameSize)
        __builtin_trap();
    SGameSetupSettings again;
    if (!SGameSetupSettings::Read(settings.Write(), again) || again.options != settings.options ||
        again.slotTypes != settings.slotTypes || again.choices != settings.choices ||
        again.randomPositions != settings.randomPositions ||
        std::string(again.level.c_str()) != settings.level.c_str())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0)
        OfficialList(data + 1, size - 1);
    else
        Record(data + 1, size - 1);
    return 0;
}
