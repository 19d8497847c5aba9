// Level tool: writes terrain data files (tile sets), level files and missions, and describes them.

#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/NewGuid.h"
#include "core/TraceLog.h"
#include "core/Utf8Text.h"
#include "tools/leveltext/LevelFileWriter.h"
#include "tools/leveltext/TerrainFileWriter.h"
#include "tools/support/DataPathMount.h"
#include "tools/support/FileBytes.h"
#include "world/CTerrainData.h"
#include "world/snapshot/CWorldSnapshot.h"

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
    "       leveltool level OUT.lnd NAME W H [--relief flat|hills:SEED] [--border B] [--water H]\n"
    "                 [--resources X,Y,W,H,N]... [--tunnel X,Y,W,H,V]...\n"
    "                 [--terrain NAME --terrain-file FILE.dat] [--guid G]\n"
    "       leveltool mission OUT.mis LEVEL.lnd [--player N X Y]... [--point NAME KEY X Y Z A]...\n"
    "                 [--object LINE]... [--guid G]\n"
    "       leveltool info FILE.dat|FILE.lnd|FILE.mis [LEVEL.lnd]...\n"
    "       leveltool info FILE.tds\n"
    "       leveltool info --data DATAPATH NAME\n"
    "\n"
    "terrain writes a tile set: one tile per corner pattern with at most two distinct surfaces of LIST (numbers\n"
    "0..7 separated by commas), plus the trash variant of each uniform pattern. NAME is the file's display name,\n"
    "K its kind byte (default 0), the environment file name defaults to NAME, the identity to a new one.\n"
    "level writes an empty map of W x H cells (multiples of 16) named NAME: flat ground or hills drawn from SEED,\n"
    "a border of B cells (default 16), water at height H, fields of N resources, tunnels dug with shape variant V\n"
    "(0..63); on the standard tile set TEREN1\n"
    "unless a terrain data file is given.\n"
    "mission writes a mission on a level file: start points, named points and object lines (as levels write\n"
    "them, relative to the map). The mission's name is the file name of OUT without its extension.\n"
    "info describes a file; for a mission also the checksum line its loading traces, with its level file taken\n"
    "from the LEVEL arguments or else from the .lnd files beside it; with --data, NAME is a level or mission in\n"
    "the files DATAPATH names (see wdtool), such as Levels\\Demo.mis. For a stored dialog scene (.tds) it prints\n"
    "the title, the rectangle, the game tick and the GUID.\n";

// The exit codes are 2 for a command line that cannot be used, 1 for work that failed, and 0 for
// success. Returning the code lets a command write "return Usage();" at any point of its parsing.
int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// Gathers the options first and builds the keys only after the loop, so their order on the command
// line does not matter. The environment name starts as the display name and is replaced if --env
// turns up. A repeated --surfaces replaces the earlier list, because ParseSurfaceList clears it
// before reading.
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
        // Each option here takes one value, so a last argument without a partner is refused before
        // its name is even looked at.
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
            // Base 0 lets the number be written in decimal, hexadecimal or octal: "0x1F" is 31 and
            // "010" is 8. The end pointer catches text without digits and anything left behind
            // them, such as "12a".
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
    // An empty result stands for a failed write, so it has to be caught before WriteWholeFile,
    // which would otherwise be handed an empty file to store.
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

// A stored dialog scene: title, rectangle, tick and GUID from its head.
int DescribeTalk(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    CSWDFileSystem files;
    // The file system is installed as the program-wide instance because the header is asked for by
    // bare file name, without a file system argument. It is a local object, so the instance must
    // be set back to null before the function returns; that is why the branches set result instead
    // of returning early.
    CSWDFileSystem::SetInstance(&files);
    const std::string path = argv[2];
    int result = 1;
    if (MountDataPath(files, path))
    {
        const std::string name = std::filesystem::path(path).filename().string();
        CWStr title;
        CInt4 rect;
        CGuid guid;
        uint32_t tick = 0;
        if (ReadTalkHeaderFile(name.c_str(), title, rect, guid, tick) != 0)
        {
            std::printf("title %s\nrectangle %d %d %d %d\ntick %u\nguid %s\n", Utf16ToUtf8(title.c_str()).c_str(),
                        rect.left, rect.top, rect.right, rect.bottom, tick, guid.ToText().data());
            result = 0;
        }
        else
        {
            std::fprintf(stderr, "leveltool: %s: not a dialog scene this game reads\n", path.c_str());
        }
    }
    CSWDFileSystem::SetInstance(nullptr);
    return result;
}

// Describes a terrain data file. The file is mounted first so that its entry header supplies the
// type word and the identity, and CTerrainData::Read then parses the body according to that type
// word. As in DescribeTalk, the failing paths run on to the end so that the instance is cleared
// while the local file system still exists.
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
        // This text stays in place if the stream is not good, because the condition below then
        // stops before Read, which is given the pointer to put its own reason in.
        const char* problem = "the file cannot be opened";
        if (stream.IsGood() && CTerrainData::Read(stream, info.typeWord, file, &problem) != 0)
        {
            // The identity is optional in the file information; without one, a default CGuid is
            // printed.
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

// Folds an unreadable file and an empty one into the same result, an empty vector, so callers need
// to test only for emptiness. Bytes left over from a failed read are dropped.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        bytes.clear();
    return bytes;
}

// Takes the whole text as one number in decimal, hexadecimal or octal, and leaves value untouched
// on failure, so a default already in it survives. The accepted range is symmetric: -2147483647
// passes, but -2147483648 does not.
bool ParseInt(const char* text, int32_t& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 0);
    if (end == text || *end != '\0' || parsed < -0x7FFFFFFFL || parsed > 0x7FFFFFFFL)
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

// Numbers separated by commas, exactly count of them.
bool ParseInts(const char* text, std::vector<int32_t>& values, size_t count)
{
    values.clear();
    std::string item;
    for (const char* p = text;; ++p)
    {
        // The terminating zero counts as a separator too, so the last number is parsed by the same
        // branch before the loop ends. "4,4,8,8,10" gives five values, while "4,,8" fails at once
        // because ParseInt refuses the empty item between the commas.
        if (*p == ',' || *p == '\0')
        {
            int32_t value = 0;
            if (!ParseInt(item.c_str(), value))
                return false;
            values.push_back(value);
            item.clear();
            if (*p == '\0')
                break;
        }
        else
        {
            item += *p;
        }
    }
    return values.size() == count;
}

// Prints its own message on failure, so callers return 2 directly instead of going through Usage.
// A text that yields an unset identity counts as a failure, which keeps "not given" and "given
// wrongly" apart.
bool ParseGuid(const char* text, CGuid& id)
{
    id = CGuid::FromText(text);
    if (id.IsSet())
        return true;
    std::fprintf(stderr, "leveltool: \"%s\" is not an identity\n", text);
    return false;
}

int Fail(const std::string& what)
{
    std::fprintf(stderr, "leveltool: %s\n", what.c_str());
    return 1;
}

// Stores the loose form, entry header included, rather than the bare body. The printed identity is
// the only place where the user sees one that was generated for the run.
int WriteOut(const std::string& out, const SWrittenFile& file)
{
    if (!WriteWholeFile(out, file.whole))
        return Fail("cannot write " + out);
    std::printf("%s: %s\n", out.c_str(), file.guid.ToText().data());
    return 0;
}

// Reads name and size from fixed places, then option and value pairs, then settles the terrain,
// and only then writes. The argument count is tested first in the condition below, which keeps
// argv[4] and argv[5] from being read when they are not there.
int WriteLevel(int argc, char** argv)
{
    SLevelSpec spec;
    if (argc < 6 || !ParseInt(argv[4], spec.width) || !ParseInt(argv[5], spec.height))
        return Usage();
    const std::string out = argv[2];
    spec.name = argv[3];
    STerrainSource terrain = StandardTerrain();
    std::string terrainFile;
    for (int i = 6; i < argc; i += 2)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[i + 1];
        std::vector<int32_t> numbers;
        // Parsing happens inside the conditions: ParseInt stores straight into spec, which is why
        // the --border and --water branches have empty bodies. A value out of range makes its
        // condition false and falls through to the final else, so "--water 8192" ends in Usage. A
        // rejected number may already be in spec by then, but the command stops there.
        if (option == "--relief" && std::strcmp(value, "flat") == 0)
        {
            spec.hills = false;
        }
        else if (option == "--relief" && std::strncmp(value, "hills:", 6) == 0)
        {
            int32_t seed = 0;
            if (!ParseInt(value + 6, seed))
                return Usage();
            spec.hills = true;
            // A negative seed wraps around, so -1 becomes 4294967295; this is how seeds above
            // 2147483647 can be given.
            spec.seed = static_cast<uint32_t>(seed);
        }
        else if (option == "--border" && ParseInt(value, spec.border))
        {
        }
        else if (option == "--water" && ParseInt(value, spec.water) && spec.water >= 0 && spec.water < 8192)
        {
        }
        else if (option == "--resources" && ParseInts(value, numbers, 5) && numbers[4] >= 1 && numbers[4] <= 10)
        {
            spec.resources.push_back({numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]});
        }
        else if (option == "--tunnel" && ParseInts(value, numbers, 5) && numbers[4] >= 0 && numbers[4] < 64)
        {
            spec.tunnels.push_back({numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]});
        }
        else if (option == "--terrain")
        {
            terrain.name = value;
        }
        else if (option == "--terrain-file")
        {
            terrainFile = value;
        }
        else if (option == "--guid")
        {
            if (!ParseGuid(value, spec.guid))
                return 2;
        }
        else
        {
            return Usage();
        }
    }
    if (!terrainFile.empty())
    {
        // The terrain's identity is the one its file carries.
        terrain.file = ReadAll(terrainFile);
        CSWDFileSystem files;
        // This file system serves only to look up the identity. It is uninstalled again before
        // WriteLevelFile runs, and the identity is copied out while it is still mounted.
        CSWDFileSystem::SetInstance(&files);
        CSWDFileInfo info;
        const bool mounted = MountDataPath(files, terrainFile) &&
                             files.Lookup(std::filesystem::path(terrainFile).filename().string().c_str(), info) &&
                             info.guid;
        terrain.guid = mounted ? info.guid->GetGuid() : CGuid();
        CSWDFileSystem::SetInstance(nullptr);
        // Tested only after the instance has been cleared, so that the early return leaves no
        // pointer to the local file system behind. A file that mounts but carries no identity is
        // refused as well.
        if (!mounted || terrain.file.empty())
            return Fail(terrainFile + " is not a terrain data file");
    }
    else if (terrain.name != "TEREN1")
    {
        return Fail("a terrain other than TEREN1 needs its --terrain-file");
    }
    if (!spec.guid.IsSet())
        spec.guid = NewGuid();
    SWrittenFile file;
    std::string error;
    if (!WriteLevelFile(spec, terrain, file, error))
        return Fail(error);
    return WriteOut(out, file);
}

// Loads the level before looking at the options, so an unreadable level is reported ahead of a bad
// option. The mission's name comes from the output path: "out/Demo.mis" gives "Demo". The identity
// is generated only if no --guid was given.
int WriteMission(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    const std::string out = argv[2];
    const std::vector<uint8_t> level = ReadAll(argv[3]);
    if (level.empty())
        return Fail(std::string("cannot read ") + argv[3]);
    SMissionSpec spec;
    spec.name = std::filesystem::path(out).stem().string();
    // The loop has no step of its own because the options differ in length; each branch moves i
    // past its name and its values, four places for --player and seven for --point.
    for (int i = 4; i < argc;)
    {
        const std::string option = argv[i];
        // Tells whether n values follow the option at i. For --player at i = 4, the last value is
        // argv[7], so argc must be at least 8. An option with too few values fails its condition
        // and reaches Usage.
        const auto args = [&](int n)
        {
            return i + n < argc;
        };
        if (option == "--player" && args(3))
        {
            SStartPoint start;
            if (!ParseInt(argv[i + 1], start.player) || !ParseInt(argv[i + 2], start.x) ||
                !ParseInt(argv[i + 3], start.y))
                return Usage();
            spec.players.push_back(start);
            i += 4;
        }
        else if (option == "--point" && args(6))
        {
            SNamedPoint point;
            point.name = argv[i + 1];
            if (!ParseInt(argv[i + 2], point.key) || !ParseInt(argv[i + 3], point.x) ||
                !ParseInt(argv[i + 4], point.y) || !ParseInt(argv[i + 5], point.z) ||
                !ParseInt(argv[i + 6], point.heading))
                return Usage();
            spec.points.push_back(point);
            i += 7;
        }
        else if (option == "--object" && args(1) && argv[i + 1][0] != '\0')
        {
            spec.objects.push_back(argv[i + 1]);
            i += 2;
        }
        else if (option == "--guid" && args(1))
        {
            if (!ParseGuid(argv[i + 1], spec.guid))
                return 2;
            i += 2;
        }
        else
        {
            return Usage();
        }
    }
    if (!spec.guid.IsSet())
        spec.guid = NewGuid();
    SWrittenFile file;
    std::string error;
    if (!WriteMissionFile(spec, level, file, error))
        return Fail(error);
    return WriteOut(out, file);
}

// Here argv[2] is the --data switch itself, argv[3] the data path and argv[4] the name inside it.
// The description is collected as text and printed only once the cleanup is done.
int DescribeData(int argc, char** argv)
{
    if (argc != 5)
        return Usage();
    CSWDFileSystem files;
    CSWDFileSystem::SetInstance(&files);
    std::string text;
    std::string error;
    const bool described = MountDataPath(files, argv[3]) && DescribeRegisteredLevelFile(argv[4], text, error);
    // Runs whether or not the description succeeded, and while the file system is still installed.
    FreeTerrainData();
    CSWDFileSystem::SetInstance(nullptr);
    // If mounting fails, DescribeRegisteredLevelFile is not called and error stays empty, which is
    // how the two failures are told apart here.
    if (!described)
        return Fail(std::string(argv[4]) + ": " + (error.empty() ? "the data cannot be mounted" : error));
    std::fputs(text.c_str(), stdout);
    return 0;
}

int DescribeLevel(int argc, char** argv)
{
    const std::filesystem::path path = argv[2];
    const std::vector<uint8_t> bytes = ReadAll(path.string());
    if (bytes.empty())
        return Fail("cannot read " + path.string());
    std::vector<std::vector<uint8_t>> levels;
    for (int i = 3; i < argc; ++i)
        levels.push_back(ReadAll(argv[i]));
    // Files beside the mission are searched only when no level was named, so explicit LEVEL
    // arguments are never mixed with them. Every .lnd file in the folder is loaded as a candidate,
    // and DescribeLevelFile gets the whole list.
    if (argc == 3 && path.extension() == ".mis")
    {
        std::error_code error;
        // A bare name such as "Demo.mis" has no parent path, so the current folder is used in its
        // place.
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
        // With the error code passed in, a folder that cannot be opened gives an empty range
        // instead of an exception, and the description goes ahead without candidates.
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        {
            if (entry.path().extension() == ".lnd")
                levels.push_back(ReadAll(entry.path().string()));
        }
    }
    std::string text;
    std::string error;
    if (!DescribeLevelFile(bytes, levels, text, error))
        return Fail(path.string() + ": " + error);
    std::fputs(text.c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    TraceLogToStandardError();
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "terrain")
        return WriteTerrain(argc, argv);
    if (command == "level")
        return WriteLevel(argc, argv);
    if (command == "mission")
        return WriteMission(argc, argv);
    // This test must come before the extension is examined: "--data" has no extension, so the
    // branch below would hand it to Info as a file name.
    if (command == "info" && argc >= 3 && std::strcmp(argv[2], "--data") == 0)
        return DescribeData(argc, argv);
    if (command == "info" && argc >= 3)
    {
        const std::string extension = std::filesystem::path(argv[2]).extension().string();
        if (extension == ".lnd" || extension == ".mis")
            return DescribeLevel(argc, argv);
        if (extension == ".tds")
            return DescribeTalk(argc, argv);
        // Any other extension, or none, is read as a terrain data file.
        return Info(argc, argv);
    }
    return Usage();
}
