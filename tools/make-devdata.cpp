// Makes the smallest data a fresh machine needs to start the game: the thirteen archives the installation check
// looks for (empty, named by the string table) and a machine-wide settings file whose DataPath mounts them.

#include "core/CArchiveWriter.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    TraceLogToStandardError();
    if (argc != 2)
    {
        std::fputs("usage: make-devdata DIR\n"
                   "Writes DIR/WDFiles/*.wd and DIR/machine-settings.ini (point TARNHELVE_MACHINE_SETTINGS at it).\n",
                   stderr);
        return 2;
    }
    std::error_code error;
    const std::filesystem::path root = std::filesystem::absolute(argv[1], error);
    const std::filesystem::path folder = root / GetResourceString(kStrFolderArchives);
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::fprintf(stderr, "make-devdata: cannot create %s\n", folder.c_str());
        return 1;
    }

    CArchiveWriter archive;
    const auto since1970 =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    archive.time = static_cast<uint64_t>(since1970.count() * 10 + 116444736000000000LL);
    for (int32_t id = kStrFirstArchive; id <= kStrLastArchive; ++id)
    {
        const char* name = GetResourceString(id);
        if (name == nullptr)
            continue;
        CStr problem;
        const std::string path = (folder / name).string();
        if (!archive.Write(path.c_str(), &problem))
        {
            std::fprintf(stderr, "make-devdata: %s: %s\n", path.c_str(), problem.c_str());
            return 1;
        }
    }

    const std::filesystem::path settings = root / "machine-settings.ini";
    std::ofstream out(settings, std::ios::trunc);
    out << "; Machine-wide settings of a development installation, written by make-devdata.\n"
        << "[" << GetResourceString(kStrSettingsRootKey) << "\\" << GetResourceString(kStrFileSystemKey) << "]\n"
        << GetResourceString(kStrDataPathValue) << " = sz:" << root.string() << "|"
        << GetResourceString(kStrFolderArchives) << "/*.wd\n";
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "make-devdata: cannot write %s\n", settings.c_str());
        return 1;
    }
    std::printf("%s\n", settings.c_str());
    return 0;
}
