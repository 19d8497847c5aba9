/*
 * Builds level and mission files, and describes existing ones as text, by running the game's own
 * world code on files in a temporary folder. A writer puts its input files into a scratch file
 * system, fills or loads a world, lets the game code serialise it and reads the result back as
 * loose bytes and body. The describing path loads a level, or reads a mission's description and
 * then its world part on top of the level it names. File system instance, terrain data and cell
 * layers are shared by the whole program, so the scratch object must exist before the world and
 * outlive it, and two of these jobs must not overlap.
 */
#include "tools/leveltext/LevelFileWriter.h"

#include "core/CEntryHeader.h"
#include "core/CMemoryStream.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/NetTraceLog.h"
#include "objects/buildings/RoadBlocks.h"
#include "tools/leveltext/TerrainFileWriter.h"
#include "world/CLevelInfo.h"
#include "world/CTerrainData.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/LevelFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

constexpr uint32_t ReadFlags = CStream::ModeRead | 0x6000;
constexpr uint32_t WriteFlags = CStream::ModeWrite | 0x6000;
// StandardTerrain stamps its file with this GUID, and WriteLevelFile finds the terrain through the
// GUID, not through the file name.
const char kStandardTerrainGuid[] = "5445524e-0001-4000-8000-746572656e31";
constexpr int32_t HillCount = 8;
// The surface kind of bare rock: a cell with it on all four corners cannot be walked.
constexpr uint8_t RockSurface = 4;
// Tunnel bytes from this one on are undug rock; below it a tunnel's shape variant.
constexpr int32_t TunnelRockByte = 64;

// A file system of its own in a fresh temporary folder (its output folder "out" below it); the program's file
// system and terrain come back when it goes.
class ScratchFiles
{
public:
    ScratchFiles()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "leveltext_XXXXXX").string();
        // mkdtemp replaces the X characters in the string's own buffer, so the pattern must be a
        // writable copy. If it fails, m_root stays empty and IsReady reports false.
        if (mkdtemp(pattern.data()) != nullptr)
            m_root = pattern;
        std::error_code error;
        std::filesystem::create_directories(m_root / "out", error);
        m_files.SetOutputFolder((m_root / "out").string().c_str());
        // From here on, code that asks for the file system instance gets this one. Terrain loaded
        // earlier is then dropped, so that the next LoadTerrainData call does not work with
        // leftovers.
        CSWDFileSystem::SetInstance(&m_files);
        FreeTerrainData();
    }
    // The instance pointer is cleared before the member m_files is destroyed, so it does not
    // dangle. The error code overload of remove_all keeps a failed removal from throwing out of
    // the destructor.
    ~ScratchFiles()
    {
        FreeTerrainData();
        CSWDFileSystem::SetInstance(nullptr);
        std::error_code error;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, error);
    }
    // A copy would delete the same folder a second time, and the registered instance points at
    // this object's own m_files.
    ScratchFiles(const ScratchFiles&) = delete;
    ScratchFiles& operator=(const ScratchFiles&) = delete;

    bool IsReady() const { return !m_root.empty(); }

    // Puts a loose file under its name (folders separated by '\') and registers it.
    bool Add(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string relative = name;
        // The folder on disk needs '/', while AddFile below still gets the name with '\', the form
        // in which the file is looked up later.
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const std::filesystem::path path = m_root / "in" / relative;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
        // Closing flushes the bytes to disk before the file is registered.
        out.close();
        m_files.AddFile((m_root / "in").string().c_str(), name.c_str());
        return true;
    }

    // A file the game wrote into the output folder: the loose bytes and the body as the file system reads it.
    bool Take(const std::string& name, SWrittenFile& out)
    {
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        std::ifstream in(m_root / "out" / relative, std::ios::binary);
        out.whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        CSWDFileInfo info;
        // A file that is missing or cannot be opened also ends up as an empty whole, so this one
        // test covers those cases as well.
        if (out.whole.empty() || m_files.Lookup(name.c_str(), info) == nullptr)
            return false;
        out.typeWord = info.typeWord;
        out.guid = info.guid ? info.guid->GetGuid() : CGuid();
        CSWDFile file;
        if (file.open(name.c_str(), ReadFlags) == 0)
            return false;
        out.body.clear();
        uint8_t chunk[4096];
        for (;;)
        {
            // Reset on every turn, so a read that stores no count ends the loop instead of
            // repeating the previous chunk.
            int32_t count = 0;
            file.ReadSome(chunk, sizeof(chunk), count);
            if (count <= 0)
                break;
            out.body.insert(out.body.end(), chunk, chunk + count);
        }
        return true;
    }

    CSWDFileSystem& Files() { return m_files; }

private:
    std::filesystem::path m_root;
    CSWDFileSystem m_files;
};

// Reads a registered level file into a world at (0, 0) with the terrain it names kept as it is.
bool LoadLevel(CW& world, const char* name, uint32_t& magic, std::string& error)
{
    CSWDFile file;
    if (file.open(name, ReadFlags) == 0)
    {
        error = "the level file cannot be opened";
        return false;
    }
    // The stream is read strictly in order: magic, width, height, then the terrain part. A magic
    // of 0 means the type was not accepted.
    magic = LevelFiles::ReadLandMagic(LevelFiles::GetTypeWord(name), file);
    int32_t width = 0;
    int32_t height = 0;
    file.ReadInt(width).ReadInt(height);
    CSWDFileInfo info;
    CSWDFileSystem::Instance().Lookup(name, info);
    const CGuid id = info.guid ? info.guid->GetGuid() : CGuid();
    world.m_LevelInfo.m_guidLevel = id;
    // The order of the tests matters: LoadTerrain runs only with an accepted magic and two sizes
    // that were really read.
    if (magic == 0 || !file.IsGood() || world.LoadTerrain(file, id, width, height, magic, 0, 0, 0, 1) == 0)
    {
        error = "the level file is damaged";
        return false;
    }
    // This check comes after the terrain part has been read, since it concerns the end of the
    // file. By then the world is already filled, so a caller must drop it on failure.
    if (!file.CheckEnd())
    {
        error = "the level file is cut short or its checksum is wrong";
        return false;
    }
    return true;
}

// Deterministic bumps: HillCount hills of radius 6..21 and 64..575 units, cone-shaped.
void RaiseHills(const CInt4& rect, uint32_t seed)
{
    CCellLayers& layers = CellLayers();
    // The added 1 gives seed 0 a nonzero start. Unsigned arithmetic wraps at 32 bits, so the same
    // seed yields the same hills on every platform.
    uint32_t state = seed * 2654435761u + 1;
    const auto next = [&state]
    {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the modulo operations below.
        return state >> 8;
    };
    for (int32_t n = 0; n < HillCount; ++n)
    {
        // The four draws of a hill must keep their order: x, y, radius, peak. Swapping or adding
        // one changes the map made from an existing seed. The rectangle must not be empty, or the
        // modulo divides by zero.
        const int32_t cx = rect.left + static_cast<int32_t>(next() % static_cast<uint32_t>(rect.right - rect.left));
        const int32_t cy = rect.top + static_cast<int32_t>(next() % static_cast<uint32_t>(rect.bottom - rect.top));
        const int32_t radius = 6 + static_cast<int32_t>(next() % 16);
        const int32_t peak = 64 + static_cast<int32_t>(next() % 512);
        for (int32_t y = rect.top; y < rect.bottom; ++y)
        {
            for (int32_t x = rect.left; x < rect.right; ++x)
            {
                // The distance is the larger of the two axis offsets, so the height rings are
                // squares, not circles.
                const int32_t d = std::max(std::abs(x - cx), std::abs(y - cy));
                if (d >= radius)
                    continue;
                const int32_t i = CellIndex(x, y);
                // The rise falls linearly from the peak to the edge: with peak 100 and radius 10,
                // a point at distance 4 gains 100 * 6 / 10 = 60. Overlapping hills add up until
                // the cap of 8191.
                const int32_t h = std::min(layers.height[i] + peak * (radius - d) / radius, 8191);
                layers.height[i] = static_cast<uint16_t>(h);
                layers.referenceHeight[i] = layers.height[i];
            }
        }
    }
}

std::string GuidText(const CGuid& guid)
{
    // The returned string copies the characters before the temporary from ToText is destroyed at
    // the end of the statement.
    return guid.ToText().data();
}

} // namespace

// The terrain keeps the default name from STerrainSource. The same name goes into the file's
// contents, and WriteLevelFile later uses it for the file's path.
STerrainSource StandardTerrain()
{
    STerrainSource terrain;
    terrain.guid = CGuid::FromText(kStandardTerrainGuid);
    STerrainFile file;
    file.environment = terrain.name.c_str();
    file.keys = TerrainPatternKeys({0, 1, 2, 3, 4, 5, 6, 7});
    terrain.file = BuildTerrainFile(file, terrain.name.c_str(), terrain.guid);
    return terrain;
}

// Applies the parts of the spec in a fixed order: hills, water, resources, rock, tunnels, rivers.
// Where they write the same layer, the later one wins, so a river replaces the general water
// height and the hills in its bed. The result in out is filled by the last step alone; earlier
// failures leave it untouched and set error.
bool WriteLevelFile(const SLevelSpec& spec, const STerrainSource& terrain, SWrittenFile& out, std::string& error)
{
    ScratchFiles scratch;
    // The terrain file has to be registered before LoadTerrainData below can find it by its GUID.
    if (!scratch.IsReady() || !scratch.Add("Terrains\\" + terrain.name + ".dat", terrain.file))
    {
        error = "no scratch folder";
        return false;
    }
    // The name becomes part of a path below, so separators and drive colons are refused.
    if (spec.name.empty() || spec.name.find_first_of("\\/:") != std::string::npos)
    {
        error = "the level name must be a plain file name";
        return false;
    }
    if (LoadTerrainData(terrain.guid) == 0)
    {
        error = "the terrain data cannot be loaded";
        return false;
    }
    CW world;
    if (world.CreateEmpty(spec.width, spec.height, 0, 0) == 0)
    {
        error = "the size must be 16 to 256 cells in steps of 16";
        return false;
    }
    // Borders on opposite sides must leave cells between them: a map 32 cells wide takes a border
    // of at most 15.
    if (spec.border < 0 || spec.border >= spec.width / 2 || spec.border >= spec.height / 2)
    {
        error = "the border must be below half the width and half the height";
        return false;
    }
    world.m_nBorder = spec.border;
    world.m_levelName = spec.name.c_str();
    if (spec.hills)
        RaiseHills(world.m_rect, spec.seed);
    CCellLayers& layers = CellLayers();
    // A negative value means no general water, while 0 is a real height and is written.
    if (spec.water >= 0)
    {
        // Water heights belong to cell corners, so a map 32 cells wide needs columns 0 to 32. The
        // Size limit stops the extra row and column where the layers end.
        for (int32_t y = 0; y <= spec.height && y < CCellLayers::Size; ++y)
            for (int32_t x = 0; x <= spec.width && x < CCellLayers::Size; ++x)
                world.SetWaterHeight(spec.water, x, y);
    }
    for (const SResourceField& field : spec.resources)
    {
        // Resources belong to cells, hence the "<" here. Parts outside the map are cut off: x = -2
        // with width 5 covers cells 0 to 2.
        for (int32_t y = std::max(field.y, 0); y < std::min(field.y + field.height, spec.height); ++y)
        {
            for (int32_t x = std::max(field.x, 0); x < std::min(field.x + field.width, spec.width); ++x)
            {
                // The low three bits hold the surface kind, and the other bits are kept: 0x1D
                // becomes 0x18 | 2 = 0x1A.
                layers.surface[CellIndex(x, y)] = static_cast<uint8_t>((layers.surface[CellIndex(x, y)] & ~7) | 2);
                world.SetResource(field.amount, x, y);
            }
        }
    }
    for (const SRockCells& cells : spec.rock)
    {
        // Rock is set on corners, hence the "<=": cells 3 and 4 need corners 3, 4 and 5. Without
        // the last one, the outer cells would lack rock on one side and could still be walked.
        for (int32_t y = std::max(cells.y, 0); y <= std::min(cells.y + cells.height, spec.height); ++y)
        {
            for (int32_t x = std::max(cells.x, 0); x <= std::min(cells.x + cells.width, spec.width); ++x)
                layers.surface[CellIndex(x, y)] =
                    static_cast<uint8_t>((layers.surface[CellIndex(x, y)] & ~7) | RockSurface);
        }
    }
    for (const STunnelCells& cells : spec.tunnels)
    {
        // From 64 on the byte would mean undug rock, so such a variant would leave the tunnel
        // closed.
        if (cells.variant < 0 || cells.variant >= TunnelRockByte)
        {
            error = "a tunnel's shape variant must lie below 64";
            return false;
        }
        for (int32_t y = std::max(cells.y, 0); y < std::min(cells.y + cells.height, spec.height); ++y)
        {
            for (int32_t x = std::max(cells.x, 0); x < std::min(cells.x + cells.width, spec.width); ++x)
                layers.tunnelByte[CellIndex(x, y)] = static_cast<uint8_t>(cells.variant);
        }
    }
    for (const SRiverCells& river : spec.rivers)
    {
        if (river.bed < 0 || river.surface <= river.bed || river.surface > 8191)
        {
            error = "a river's surface must lie above its bed, both within 0..8191";
            return false;
        }
        // The water covers the river's outer corners too, so a river 3 cells wide at x = 10 gets
        // water at corners 10 to 13.
        for (int32_t y = std::max(river.y, 0); y <= std::min(river.y + river.height, spec.height); ++y)
        {
            for (int32_t x = std::max(river.x, 0); x <= std::min(river.x + river.width, spec.width); ++x)
            {
                // The strict comparisons lower just the inner corners, 11 and 12 in that example,
                // so the rim keeps its ground height as a bank. A river one cell wide has no inner
                // corner and gets no bed. The unclipped river.x is used on purpose of this test: a
                // river that starts outside the map has no bank at the map's edge.
                if (x > river.x && x < river.x + river.width && y > river.y && y < river.y + river.height)
                {
                    const int32_t i = CellIndex(x, y);
                    layers.height[i] = layers.referenceHeight[i] = static_cast<uint16_t>(river.bed);
                }
                world.SetWaterHeight(river.surface, x, y);
            }
        }
    }
    // SaveLevel writes through the scratch file system into its output folder, and Take fetches
    // the file from there under the name built here.
    if (world.SaveLevel(spec.name.c_str(), spec.guid, 0) == 0 ||
        !scratch.Take("Editor\\Levels\\" + spec.name + ".lnd", out))
    {
        error = "the level file cannot be written";
        return false;
    }
    return true;
}

// Loads the given level, lays players, points and roads over it and has the world save a mission
// body into memory. The object lines are then spliced into that body, and the whole goes behind an
// entry header into a file that is read back like a level.
bool WriteMissionFile(const SMissionSpec& spec, const std::vector<uint8_t>& levelFile, SWrittenFile& out,
                      std::string& error)
{
    ScratchFiles scratch;
    if (spec.name.empty() || spec.name.find_first_of("\\/:") != std::string::npos)
    {
        error = "the mission name must be a plain file name";
        return false;
    }
    if (!scratch.IsReady() || !scratch.Add("Levels\\Level.lnd", levelFile))
    {
        error = "no scratch folder";
        return false;
    }
    CW world;
    uint32_t magic = 0;
    if (!LoadLevel(world, "Levels\\Level.lnd", magic, error))
        return false;
    CLevelInfo& info = world.m_LevelInfo;
    info.m_sName = spec.name.c_str();
    info.m_sText1 = spec.gameType.c_str();
    // Done for the whole array, so players without a start point in the spec get these values too.
    for (SLevelPlayer& player : info.m_aPlayers)
        player.x2 = player.y2 = 255;
    for (const SStartPoint& start : spec.players)
    {
        // Checked before SetPlayerStart, with the upper limits excluded: on a map 64 cells wide, x
        // runs from 0 to 63.
        if (start.player < 0 || start.player >= CLevelInfo::MaxPlayers || start.x < 0 || start.y < 0 ||
            start.x >= info.m_wWidth || start.y >= info.m_wHeight)
        {
            error = "a start point lies outside the players or the map";
            return false;
        }
        info.SetPlayerStart(start.player, start.x, start.y);
    }
    for (const SNamedPoint& point : spec.points)
        world.GetNamedPoints().Set(point.name.c_str(), point.key, point.x, point.y, point.z, point.heading);
    CCellLayers& layers = CellLayers();
    for (const SRoadCells& road : spec.roads)
    {
        // A road that sticks out is refused, not cut off as the areas in WriteLevelFile are. On a
        // map 64 cells wide, x = 60 with width 4 still fits, since 64 is not greater than 64.
        if (road.width <= 0 || road.height <= 0 || road.x < 0 || road.y < 0 || road.x + road.width > info.m_wWidth ||
            road.y + road.height > info.m_wHeight)
        {
            error = "a road lies outside the map";
            return false;
        }
        for (int32_t y = road.y; y < road.y + road.height; ++y)
        {
            for (int32_t x = road.x; x < road.x + road.width; ++x)
                layers.surface[CellIndex(x, y)] = static_cast<uint8_t>(
                    (layers.surface[CellIndex(x, y)] & ~CCellLayers::SurfaceKindMask) | roadblocks::RoadSurface);
        }
        // The mission then carries its changes of the level's layers.
        world.m_bModified = 1;
    }

    uint8_t* data = nullptr;
    int32_t size = 0;
    std::vector<uint8_t> body;
    {
        CMemoryStream stream(&data, &size, CStream::ModeWrite);
        const int32_t written = world.SaveMission(stream, LevelFiles::MissionWord);
        stream.Close();
        // Copies the bytes after Close, so that the block can be freed and the two variables used
        // again for the object lines.
        if (written != 0)
            body.assign(data, data + size);
    }
    delete[] data;
    // The body ends in an empty string of four bytes, so anything shorter is no mission. A failed
    // SaveMission leaves the body empty and ends here as well.
    if (body.size() < 4)
    {
        error = "the mission cannot be written";
        return false;
    }
    if (!spec.objects.empty())
    {
        // The lines go behind the world's own objects, before the empty line that ends them.
        body.resize(body.size() - 4);
        // The old block is already freed. Without the reset, the second delete[] could free it
        // again if the stream stored no new one.
        data = nullptr;
        size = 0;
        {
            CMemoryStream stream(&data, &size, CStream::ModeWrite);
            for (const std::string& line : spec.objects)
                WriteStr(stream, CStr(line.c_str()));
            // Puts back the empty string cut off above. An empty entry in spec.objects would look
            // the same and end the list early, so the lines must not be empty.
            WriteStr(stream, CStr());
            stream.Close();
            body.insert(body.end(), data, data + size);
        }
        delete[] data;
    }
    const std::string path = "Editor\\Levels\\" + spec.name + ".mis";
    {
        CSWDFile file(path.c_str(), WriteFlags);
        const CGuid id = spec.guid.IsSet() ? spec.guid : CGuid();
        // Kept in a variable because the header call receives a pointer into it. A mission without
        // a GUID passes a null pointer instead.
        const auto idBytes = id.ToBytes();
        WriteEntryHeader(file, id.IsSet() ? idBytes.data() : nullptr, spec.name.c_str(), LevelFiles::MissionWord, 1);
        file.write(body.data(), static_cast<int32_t>(body.size()));
        // Closing counts as part of writing, and it has to happen before Take opens the same file
        // for reading.
        if (!file.IsGood() || file.Close() == 0)
        {
            error = "the mission file cannot be written";
            return false;
        }
    }
    if (!scratch.Take(path, out))
    {
        error = "the mission file cannot be read back";
        return false;
    }
    return true;
}

bool DescribeLevelFile(const std::vector<uint8_t>& file, const std::vector<std::vector<uint8_t>>& levelFiles,
                       std::string& text, std::string& error)
{
    ScratchFiles scratch;
    if (!scratch.IsReady() || !scratch.Add("Levels\\Described", file))
    {
        error = "the file is not a file of the game's file system";
        return false;
    }
    // Missions refer to their level by GUID, so these files are registered for that lookup. The
    // running number keeps their names apart.
    for (size_t i = 0; i < levelFiles.size(); ++i)
        scratch.Add("Levels\\Level" + std::to_string(i) + ".lnd", levelFiles[i]);
    return DescribeRegisteredLevelFile("Levels\\Described", text, error);
}

// Works on whichever file system is the current instance, so it also serves files registered
// elsewhere. Loading a level here changes the shared cell layers. For a mission, text may already
// hold the first lines when a later step fails.
bool DescribeRegisteredLevelFile(const char* name, std::string& text, std::string& error)
{
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CSWDFileInfo info;
    if (files.Lookup(name, info) == nullptr)
    {
        error = "the file is not a file of the game's file system";
        return false;
    }
    const CGuid id = info.guid ? info.guid->GetGuid() : CGuid();
    CSWDFile stream;
    if (stream.open(name, ReadFlags) == 0)
    {
        error = "the file cannot be opened";
        return false;
    }
    char line[256];
    uint32_t word = info.typeWord;
    // A type word without its upper half is not enough to tell the kind, so the first word of the
    // contents is used. The stream goes back to the start because ReadMissionMagic below begins
    // there again.
    if (word < 0x10000)
    {
        stream.ReadUInt(word);
        stream.Seek(0, 0);
    }
    const uint32_t letters = word & 0xFFFF;
    if (letters == LevelFiles::LandLetters)
    {
        CW world;
        uint32_t magic = 0;
        if (!LoadLevel(world, name, magic, error))
            return false;
        // LoadLevel places the world at (0, 0), so the right and bottom edges equal the width and
        // height.
        std::snprintf(line, sizeof(line), "level\ntype 0x%08X\nversion %u\nsize %d x %d\nborder %d\n", magic,
                      magic >> 24, world.m_rect.right, world.m_rect.bottom, world.m_nBorder);
        text = line;
        // Names are appended as strings, not printed into line, so their length is not bound to
        // its 256 characters.
        text += "name " + std::string(world.m_levelName.c_str()) + "\n";
        text += "guid " + GuidText(id) + "\n";
        return true;
    }
    const uint32_t magic = LevelFiles::ReadMissionMagic(info.typeWord, stream);
    CLevelInfo description;
    // The mask keeps the upper half with the version and drops the type letters: 0x1234ABCD
    // becomes 0x12340000. Reading the description leaves the stream at the mission's world part,
    // which RCRC continues with below.
    if (magic == 0 || description.Read(stream, magic & 0xFFFF0000) == 0)
    {
        error = "neither a level nor a mission of a readable version";
        return false;
    }
    std::snprintf(line, sizeof(line), "mission\ntype 0x%08X\nversion %u\nsize %u x %u\nplayers %d\n", magic,
                  magic >> 24, description.m_wWidth, description.m_wHeight, description.CountPlayers());
    text = line;
    text += "name " + std::string(description.m_sName.c_str()) + "\n";
    text += "guid " + GuidText(id) + "\n";
    text += "level " + GuidText(description.m_guidLevel) + "\n";
    CStr levelName;
    files.GetNameByGuid(levelName, description.m_guidLevel);
    // Without the level, the world part cannot be read, so the description ends here and still
    // counts as a success, just without a checksum line.
    if (levelName.IsEmpty())
        return true;
    CW world;
    world.m_LevelInfo = description;
    uint32_t levelMagic = 0;
    if (!LoadLevel(world, levelName, levelMagic, error))
        return false;
    std::string checksum;
    // The checksum is taken from the trace line that RCRC emits on channel 4. A lambda without
    // captures fits the plain callback, so the target string travels through the user pointer. If
    // several lines match, the last one stays.
    SetNetTraceSink(
        [](int32_t channel, const char* traced, void* user)
        {
            if (channel == 4 && std::string(traced).rfind("CW::RCRC", 0) == 0)
                *static_cast<std::string*>(user) = traced;
        },
        &checksum);
    SetNetTraceSwitch(4, 1);
    SetNetTraceOffline(1);
    const int32_t read = world.RCRC(stream, magic & 0xFFFF0000);
    // Tracing is undone before the result is looked at, so the error returns below do not leave a
    // sink pointing at the local checksum string.
    SetNetTraceOffline(0);
    SetNetTraceSwitch(4, 0);
    SetNetTraceSink(nullptr, nullptr);
    if (read == 0)
    {
        error = "the mission's world part is damaged";
        return false;
    }
    // Comes after RCRC, because the stream must first have been read through the world part.
    if (!stream.CheckEnd())
    {
        error = "the mission file is cut short or its checksum is wrong";
        return false;
    }
    text += checksum;
    return true;
}
