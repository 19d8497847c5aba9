// Level tool: writes terrain data files (tile sets) and describes them.

#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/NewGuid.h"
#include "core/TraceLog.h"
#include "tools/leveltext/TerrainFileWriter.h"
#include "tools/support/DataPathMount.h"
#include "tools/support/FileBytes.h"
#include "world/CTerrainData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

const char* const kUsage =
    "usage: leveltool terrain OUT.dat NAME --surfaces LIST [--kind K] [--env NAME] [--guid G]\n"
    "       leveltool info FILE.dat\n"
    "\n"
    "terrain writes a tile set: one tile per corner pattern with at most two distinct surfaces of LIST (numbers\n"
    "0..7 separated by commas), plus the trash variant of each uniform pattern. NAME is the file's display name,\n"
    "K its kind byte (default 0), the environment file name defaults to NAME, the identity to a new one.\n"
    "info prints the kind, the key count, the environment and the identity of a terrain data file.\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int WriteTerrain(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    const std::string out = argv[2];
    const char* name = argv[3];
    STerrainFile file;
    file.environment = name;
    CGuid id;
    bool haveSurfaces = false;
    std::vector<int32_t> surfaces;
    for (int i = 4; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (option == "--surfaces")
        {
            std::string error;
            if (!ParseSurfaceList(value, surfaces, error))
            {
                std::fprintf(stderr, "leveltool: %s\n", error.c_str());
                return 2;
            }
            haveSurfaces = true;
        }
        else if (option == "--kind")
        {
            char* end = nullptr;
            const long kind = std::strtol(value, &end, 0);
            if (end == value || *end != '\0' || kind < 0 || kind > 255)
            {
                std::fprintf(stderr, "leveltool: the kind is a number from 0 to 255\n");
                return 2;
            }
            file.kind = static_cast<uint8_t>(kind);
        }
        else if (option == "--env")
        {
            file.environment = value;
        }
        else if (option == "--guid")
        {
            id = CGuid::FromText(value);
            if (!id.IsSet())
            {
                std::fprintf(stderr, "leveltool: \"%s\" is not an identity\n", value);
                return 2;
            }
        }
        else
        {
            return Usage();
        }
    }
    if (!haveSurfaces)
        return Usage();
    if (!id.IsSet())
        id = NewGuid();
    file.keys = TerrainPatternKeys(surfaces);
    const std::vector<uint8_t> bytes = BuildTerrainFile(file, name, id);
    if (bytes.empty())
    {
        std::fprintf(stderr, "leveltool: the tile set cannot be written (%zu keys)\n", file.keys.size());
        return 1;
    }
    if (!WriteWholeFile(out, bytes))
    {
        std::fprintf(stderr, "leveltool: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %zu keys\n", out.c_str(), file.keys.size());
    return 0;
}

int Info(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    CSWDFileSystem files;
    CSWDFileSystem::SetInstance(&files);
    const std::string path = argv[2];
    int result = 1;
    if (MountDataPath(files, path))
    {
        const std::string name = std::filesystem::path(path).filename().string();
        CSWDFileInfo info;
        files.Lookup(name.c_str(), info);
        CSWDFile stream(name.c_str(), CStream::ModeRead);
        STerrainFile file;
        const char* problem = "the file cannot be opened";
        if (stream.IsGood() && CTerrainData::Read(stream, info.typeWord, file, &problem) != 0)
        {
            const CGuid id = info.guid ? info.guid->GetGuid() : CGuid();
            std::printf("kind %u\nkeys %zu\nenvironment %s\nguid %s\n", file.kind, file.keys.size(),
                        file.environment.c_str(), id.ToText().data());
            result = 0;
        }
        else
        {
            std::fprintf(stderr, "leveltool: %s: %s\n", path.c_str(), problem);
        }
    }
    CSWDFileSystem::SetInstance(nullptr);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    TraceLogToStandardError();
    if (argc >= 2 && std::strcmp(argv[1], "terrain") == 0)
        return WriteTerrain(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "info") == 0)
        return Info(argc, argv);
    return Usage();
}
