/*
 * Loads a terrain file into a hash table that maps a pattern of four corner values to the tiles
 * that can show it, and answers which tiles fit a cell. Patterns are reduced to the smallest of
 * their turned and mirrored forms, both when the table is built and when it is asked, so one key
 * serves up to eight orientations. What is loaded sits in one shared state, which LoadTerrainData
 * replaces only after a file has been read in full. Until it has run, GetTerrainTiles has nothing
 * to offer.
 */
#include "world/CTerrainData.h"

#include "app/state/CGame.h"
#include "app/state/ShellHooks.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "graphics/services/CRenderHooks.h"
#include "world/snapshot/CShortList.h"

#include <array>
#include <memory>
#include <utility>

namespace
{

constexpr int32_t StrFolderTerrains = 4352;
constexpr int32_t StrEnvironmentPattern = 4355;
constexpr int32_t StrDataPattern = 4356;
constexpr char DefaultTerrainName[] = "TEREN1";
constexpr uint32_t RecomputeChangeFlags = 0x3000000;
constexpr uint16_t PatternMask = 0x0FFF;
// A table entry packs the tile index into bits 0 to 8, the turns into bits 9 and 10 and the mirror
// into bit 11. Shifting a transform of 0 to 7 by nine fills the last two at once: index 5 with
// transform 6 gives 0xC05, mirrored with two turns.
constexpr uint16_t EntryIndexMask = 0x1FF;
constexpr uint16_t EntryMirror = 0x800;
constexpr int32_t EntryTurnShift = 9;

struct TerrainState
{
    CGuid id;
    CStr name;
    uint8_t kind = 0;
    CStr environmentPath;
    std::unique_ptr<CShortListMap> table;
};

TerrainState& State()
{
    static TerrainState state;
    return state;
}

// The table the program starts with: 17 buckets, nodes in blocks of 10.
std::unique_ptr<CShortListMap> NewTable(uint32_t buckets)
{
    auto table = std::make_unique<CShortListMap>();
    table->InitHashTable(buckets);
    table->SetBlockSize(CShortListMap::DefaultBlockSize);
    return table;
}

// Makes the table on first use, so queries before a load, or after FreeTerrainData, meet an empty
// table instead of null.
CShortListMap& Table()
{
    TerrainState& state = State();
    if (state.table == nullptr)
        state.table = NewTable(CShortListMap::DefaultBucketCount);
    return *state.table;
}

uint16_t RotateRight12(uint16_t value, int32_t bits)
{
    if (bits == 0)
        return value;
    return static_cast<uint16_t>(((value >> bits) | (value << (12 - bits))) & PatternMask);
}

int32_t Fail(const char** problem, const char* why)
{
    if (problem != nullptr)
        *problem = why;
    return 0;
}

// Builds the tile table of a file's keys.
std::unique_ptr<CShortListMap> BuildTable(const STerrainFile& file)
{
    auto table = NewTable(CTerrainData::LoadBuckets);
    for (size_t index = 0; index < file.keys.size(); ++index)
    {
        uint16_t key = file.keys[index];
        const int32_t transform = CanonicalizeTileKey(key);
        COwnedPtr<CShortList>& list = (*table)[static_cast<int16_t>(key)];
        if (!list)
            list.Reset(new CShortList);
        list->Add(static_cast<int16_t>(index | static_cast<size_t>(transform) << EntryTurnShift));
    }
    return table;
}

} // namespace

int32_t CTerrainData::Read(CStream& stream, uint32_t entryTypeWord, STerrainFile& file, const char** problem)
{
    file = STerrainFile();
    // Entries of the older type carry their own type word and name in front; with TypeWord the
    // data begins at the kind byte.
    if (entryTypeWord != TypeWord)
    {
        uint32_t typeWord = 0;
        stream.ReadUInt(typeWord);
        if (!stream.IsGood() || typeWord != OldTypeWord)
            return Fail(problem, "not a terrain data file");
        ReadStr(stream, file.name);
    }
    stream.ReadByte(file.kind);
    // A full list has no end mark, so the size limit must stop the loop before bytes of the
    // environment name are taken for a key. Write leaves the mark out in the same case.
    while (stream.IsGood() && static_cast<int32_t>(file.keys.size()) < MaxTiles)
    {
        uint16_t key = 0;
        stream.ReadUShort(key);
        if (!stream.IsGood() || key == EndKey)
            break;
        file.keys.push_back(key);
    }
    ReadStr(stream, file.environment);
    if (!stream.IsGood())
        return Fail(problem, "the file ends early or is damaged");
    return 1;
}

int32_t CTerrainData::Write(CStream& stream, const STerrainFile& file)
{
    if (static_cast<int32_t>(file.keys.size()) > MaxTiles)
        return 0;
    // EndKey among the keys would cut the list short on reading, so it is refused before a byte is
    // written.
    for (uint16_t key : file.keys)
    {
        if (key == EndKey)
            return 0;
    }
    stream.WriteByte(file.kind);
    for (uint16_t key : file.keys)
        stream.WriteUShort(key);
    if (static_cast<int32_t>(file.keys.size()) < MaxTiles)
        stream.WriteUShort(EndKey);
    WriteStr(stream, file.environment);
    return stream.IsGood() ? 1 : 0;
}

namespace
{

// The smallest of a pattern's four turns and their mirror images, and the transform that gives it (0 to 3 turns,
// 4 to 7 mirrored and turned).
struct SCanonicalKey
{
    uint16_t best;
    uint8_t transform;
};

// A turn by one corner is a rotation by three bits, and m holds the corners in reverse for the
// mirrored forms. Corners 1, 0, 0, 0 give 0x200, whose turns are 0x040, 0x008 and 0x001, so the
// result is 1 with transform 3. The strict comparison lets the first form win a tie, so the equal
// mirrored 0x001 does not replace it.
SCanonicalKey CanonicalOf(uint16_t p)
{
    const uint16_t a = (p >> 9) & 7;
    const uint16_t b = (p >> 6) & 7;
    const uint16_t c = (p >> 3) & 7;
    const uint16_t d = p & 7;
    const uint16_t m = static_cast<uint16_t>(d << 9 | c << 6 | b << 3 | a);
    uint16_t best = p;
    int32_t transform = 0;
    for (int32_t n = 1; n < 4; ++n)
    {
        const uint16_t value = RotateRight12(p, 3 * n);
        if (value < best)
        {
            best = value;
            transform = n;
        }
    }
    for (int32_t n = 0; n < 4; ++n)
    {
        const uint16_t value = RotateRight12(m, 3 * n);
        if (value < best)
        {
            best = value;
            transform = n + 4;
        }
    }
    return SCanonicalKey{best, static_cast<uint8_t>(transform)};
}

// Every cell of a terrain pass asks for its key: the 4,096 patterns are worked out once.
const std::array<SCanonicalKey, PatternMask + 1>& CanonicalKeys()
{
    static const std::array<SCanonicalKey, PatternMask + 1> keys = []
    {
        std::array<SCanonicalKey, PatternMask + 1> all{};
        for (uint16_t p = 0; p <= PatternMask; ++p)
            all[p] = CanonicalOf(p);
        return all;
    }();
    return keys;
}

} // namespace

// Bits above the pattern pass through unchanged, so keys that differ in them stay in separate
// lists.
int32_t CanonicalizeTileKey(uint16_t& key)
{
    const SCanonicalKey canonical = CanonicalKeys()[key & PatternMask];
    key = static_cast<uint16_t>((key & ~PatternMask) | canonical.best);
    return canonical.transform;
}

int32_t LoadTerrainData(const CGuid& id)
{
    TerrainState& state = State();
    if (id == state.id)
        return 1;
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CStr name;
    files.GetNameByGuid(name, id);
    CSWDFileInfo info;
    const uint32_t typeWord = !name.IsEmpty() && files.Lookup(name, info) != nullptr ? info.typeWord : 0;
    CSWDFile stream(id, CStream::ModeRead);
    STerrainFile file;
    const char* problem = "the file cannot be opened";
    if (!stream.IsGood() || CTerrainData::Read(stream, typeWord, file, &problem) == 0)
    {
        const auto text = id.ToText();
        TraceLog("LoadTerrainData: %s (%s): %s; the terrain stays as it was\n",
                 name.IsEmpty() ? "(unknown file)" : name.c_str(), text.data(), problem);
        return 0;
    }
    stream.Close();
    // Nothing in the state is touched before this point, so a failed read keeps the old terrain.
    // The new table has to be in place before RecomputeWorlds runs.
    state.table = BuildTable(file);
    state.name = typeWord == CTerrainData::TypeWord ? name : file.name;
    state.kind = file.kind;
    RecomputeWorlds(nullptr, 0, RecomputeChangeFlags);
    state.id = id;
    FormatPath(state.environmentPath, GetResourceString(StrFolderTerrains), GetResourceString(StrEnvironmentPattern),
               file.environment.c_str());
    // The answer is the environment's alone: by now the tiles and the id are already in place.
    const int32_t result = LoadEnvironment(state.environmentPath.c_str());
    ShellHooks().AdvanceLoadingProgress(CTerrainData::LoadStage);
    return result;
}

int32_t LoadDefaultTerrain()
{
    if (State().id.IsSet())
        return 1;
    CStr name;
    FormatPath(name, GetResourceString(StrFolderTerrains), GetResourceString(StrDataPattern), DefaultTerrainName);
    CSWDFileInfo info;
    if (CSWDFileSystem::Instance().Lookup(name, info) == nullptr || !info.guid)
    {
        TraceLog("LoadDefaultTerrain: %s is missing\n", name.c_str());
        return 0;
    }
    return LoadTerrainData(info.guid->GetGuid());
}

// Clears the id alone: the tiles go on being served, and the next LoadTerrainData reads its file
// even if it is the same one.
void ForgetTerrain()
{
    State().id = CGuid();
}

void FreeTerrainData()
{
    TerrainState& state = State();
    state.table.reset();
    state.id = CGuid();
    state.name = CStr();
    state.kind = 0;
    state.environmentPath = CStr();
}

// The array out needs room for every tile listed under the key, as no limit is passed in. Corner
// values enter the key by their low three bits.
int32_t GetTerrainTiles(const int32_t corners[4], int32_t flag, uint16_t* out, int32_t fixedTurn)
{
    // A terrain set without tiles has none for any key.
    if (Table().GetCount() == 0)
        return 0;
    uint16_t key = static_cast<uint16_t>((corners[0] & 7) << 9 | (corners[1] & 7) << 6 | (corners[2] & 7) << 3 |
                                         (corners[3] & 7));
    if (flag != 0)
        key |= CTerrainData::TrashFlag;
    const bool uniform = corners[0] == corners[1] && corners[1] == corners[2] && corners[2] == corners[3];
    const int32_t transform = CanonicalizeTileKey(key);
    const int32_t turns = transform & 3;
    const bool mirrored = (transform & 4) != 0;
    const COwnedPtr<CShortList>* list = Table().Find(static_cast<int16_t>(key));
    if (list == nullptr || !*list)
        return 0;
    const int32_t count = (*list)->GetSize();
    for (int32_t i = 0; i < count; ++i)
    {
        const auto entry = static_cast<uint16_t>((**list)[i]);
        const bool entryMirror = (entry & EntryMirror) != 0;
        // The entry's turns less the cell's, with 4 added because % keeps a negative sign: 0
        // stored and 3 asked give 1. For a mirrored entry the turn runs the other way, so 1
        // becomes 3.
        int32_t q = (((entry >> EntryTurnShift) & 3) - turns + 4) % 4;
        if (entryMirror)
            q = (4 - q) % 4;
        // Two mirrorings cancel out, so the tile is mirrored when just one of the two is.
        const bool mirrorOut = mirrored ? !entryMirror : entryMirror;
        uint16_t tile = static_cast<uint16_t>((mirrorOut ? EntryMirror : 0) | (entry & EntryIndexMask) |
                                              q << EntryTurnShift);
        // Four equal corners form the same pattern in every turn, so the caller picks the turn and
        // the mirror bit is dropped.
        if (uniform)
            tile = static_cast<uint16_t>((tile & EntryIndexMask) | (fixedTurn & 3) << EntryTurnShift);
        out[i] = tile;
    }
    return count;
}

const CGuid& GetCurrentTerrainId()
{
    return State().id;
}

const CStr& GetCurrentTerrainName()
{
    return State().name;
}

uint8_t GetCurrentTerrainKind()
{
    return State().kind;
}

const CStr& GetTerrainEnvironmentPath()
{
    return State().environmentPath;
}

int32_t GetTerrainKeyCount()
{
    return Table().GetCount();
}

uint32_t GetTerrainBucketCount()
{
    return Table().GetHashTableSize();
}
