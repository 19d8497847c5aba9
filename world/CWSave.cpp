// The world in a saved game: the layers as deltas against the level file (which is read again on loading), the
// object grid, the names, the script host and the world's values and lists; and the work after a game is loaded.
#include "app/state/GameFlowValues.h"
#include "app/state/ShellHooks.h"
#include "core/CHashStream.h"
#include "core/CObjectArchive.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/Network2/services/NetSession.h"
#include "core/TraceLog.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/TypeIdStreams.h"
#include "objects/units/CMoveable.h"
#include "script/mission/CAIW.h"
#include "world/CTerrainData.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/LandLayers.h"
#include "world/LevelFiles.h"
#include "world/ObjectGrid.h"
#include "world/terrain/TerrainRules.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr int32_t StageLayers = 2;
constexpr int32_t StageDeltas = 3;
constexpr int32_t StageBucket = 4;
constexpr int32_t StageObjects = 6;
constexpr int32_t StageRecomputed = 7;
constexpr uint32_t LoadRecomputeFlags = 0x80000003;
constexpr uint32_t SettleChange = 0x1000000;
// The settle of a loaded game keeps the split diagonals the saved surface bytes carry: the saving game's local passes
// chose them with tiles and row chains that a pass over the whole map does not see again.
constexpr uint32_t LoadSettleChange = SettleChange | terrain::KeepDiagonals;
// An object is moveable when its class id has all of these bits, so the test in IsMoveable is a
// mask comparison and not an equality of ids.
constexpr uint32_t MoveableClass = 0x300111;

void Fail(CStream& stream, const char* what)
{
    TraceLog("CW::Load: %s: %s\n", stream.TraceName().c_str(), what);
}

// A saved rectangle: on 16-cell edges inside the grid, of the level file's size.
bool IsValidRect(const CInt4& r)
{
    const auto aligned = [](int32_t v)
    {
        return v % CW::SizeStep == 0;
    };
    // The step test alone would let negative edges through, as their remainder is 0 too; hence the
    // separate lower bounds. Whole steps also make the shifts by 2 in the bucket loops exact.
    return aligned(r.left) && aligned(r.top) && aligned(r.right) && aligned(r.bottom) && r.left >= 0 &&
           r.left < r.right && r.right <= CW::GridSize && r.top >= 0 && r.top < r.bottom && r.bottom <= CW::GridSize;
}

void ReadRect(CStream& stream, CInt4& r)
{
    stream.ReadInt(r.left).ReadInt(r.top).ReadInt(r.right).ReadInt(r.bottom);
    // Any read problem becomes StateNotAllowed; the rectangle's values are then tested by the
    // caller.
    if (!stream.IsGood())
        stream.SetState(CStream::StateNotAllowed);
}

template <class List>
void LoadList(CStream& stream, List& list)
{
    // A list's own error is carried over into the stream's state, since this helper returns
    // nothing. An existing failure state is kept.
    if (list.Load(stream) == 0 && stream.GetState() != CStream::StateFailure)
        stream.SetState(CStream::StateNotAllowed);
}

bool IsMoveable(const CGeneric* object)
{
    return (object->GetClassId() & MoveableClass) == MoveableClass;
}

} // namespace

// The order of the writes is the format, and Load reads it back step by step, so the two must
// change together. Returns 0 when the description cannot be written or the level file does not
// match the world.
int CW::Save(CStream& stream)
{
    using namespace landlayers;
    // The script reference needs the archive's interface, so the caller must pass a
    // CObjectArchive; the cast does not check it.
    auto& archive = static_cast<CObjectArchive&>(stream);
    CStr landName;
    CSWDFileSystem::Instance().GetNameByGuid(landName, m_LevelInfo.m_guidLevel);
    stream.WriteInt(m_rect.left).WriteInt(m_rect.top).WriteInt(m_rect.right).WriteInt(m_rect.bottom);
    if (!stream.IsGood())
        stream.SetState(CStream::StateNotAllowed);
    if (m_LevelInfo.Write(stream) == 0)
        return 0;
    // The name and the id are both stored, as Load can find the level by either.
    WriteStr(stream, landName);
    m_LevelInfo.m_guidLevel.Save(stream);

    CSWDFile level;
    LevelFiles::SOpenLand land;
    const CCellLayers& layers = CellLayers();
    // Deltas make sense only against a level file of the same size. OpenLand must run first,
    // because it fills in the land fields compared here.
    const bool fitsLand = LevelFiles::OpenLand(level, landName, land) != 0 &&
                          land.width == m_rect.right - m_rect.left && land.height == m_rect.bottom - m_rect.top;
    if (!fitsLand && IsWritingStateHash())
    {
        // An area scene's world covers part of its level: it cannot be saved, but the state hash takes its layers
        // as they are.
        WriteLayer(stream, m_rect, layers.height);
        WriteLayer(stream, m_rect, layers.tunnelByte);
        WriteLayer(stream, m_rect, layers.surface);
        WriteLayer(stream, m_rect, layers.water);
    }
    else if (!fitsLand)
    {
        TraceLog("CW::Save: \"%s\": %s\n", landName.c_str(), land.problem);
        return 0;
    }
    else
    {
        int32_t base = 0;
        // The level file is read along in its own order: heights, tunnel bytes, surface, the
        // terrain words its format has, resources, base height, water. The resource layer and the
        // base height are stepped over just to reach the water, since this method writes both
        // values in full further down.
        if (!WriteDeltas(stream, level, m_rect, layers.height) ||
            !WriteDeltas(stream, level, m_rect, layers.tunnelByte) ||
            !WriteDeltas(stream, level, m_rect, layers.surface) ||
            (HasTerrainWordA(land.magic) && !SkipLayer<uint32_t>(level, m_rect)) ||
            (HasTerrainWordB(land.magic) && !SkipLayer<uint32_t>(level, m_rect)) ||
            !SkipLayer<uint8_t>(level, m_rect) || !level.ReadInt(base).IsGood() ||
            !WriteDeltas(stream, level, m_rect, layers.water))
        {
            TraceLog("CW::Save: \"%s\": the level file is damaged\n", landName.c_str());
            return 0;
        }
    }
    WriteLayer(stream, m_rect, layers.resource);

    // Each bucket is preceded by a byte that tells whether it exists, going row by row. Load walks
    // the same rectangle the same way, so no coordinates are stored.
    for (int32_t by = m_rect.top >> 2; by < m_rect.bottom >> 2; ++by)
    {
        for (int32_t bx = m_rect.left >> 2; bx < m_rect.right >> 2; ++bx)
        {
            CGridBucket* bucket = GridBucket(bx, by);
            stream.WriteByte(bucket != nullptr ? 1 : 0);
            if (bucket != nullptr)
                bucket->Save(stream);
        }
    }
    WriteStr(stream, m_levelName);
    WriteWStr(stream, m_wsName);
    archive.WriteObjectRef(m_script);
    uint32_t scale = 0;
    static_assert(sizeof(scale) == sizeof(m_fMiniMapScale));
    // The float's bits are copied into an integer, so the scale comes back exactly; the assertion
    // above guards the copy's size.
    std::memcpy(&scale, &m_fMiniMapScale, sizeof(scale));
    stream.WriteUInt(scale).WriteInt(m_nCenterX).WriteInt(m_nCenterY).WriteUInt(m_dwFlags);
    SaveMapSigns(stream);
    stream.WriteInt(m_nBaseHeight).WriteInt(m_nShadeStep).WriteInt(m_nBorder);
    stream.WriteUInt(m_nWorldParam1).WriteUInt(m_nWorldParam2).WriteUInt(m_tickCount).WriteInt(m_bModified);
    stream.WriteFloat(m_vWind.x).WriteFloat(m_vWind.y).WriteFloat(m_vWind.length);
    stream.WriteInt(m_vWind.ix).WriteInt(m_vWind.iy).WriteInt(m_vWind.ilength);
    m_weather.Save(stream);
    m_aNamedPoints.Save(stream);
    m_aDelayedCalls.Save(stream);
    m_aAreaEffects.Save(stream);
    m_aObjectsA.Save(stream);
    m_aObjectsB.Save(stream);
    stream.WriteInt(m_bHasTunnels).WriteByte(m_byMaxResources).WriteInt(m_nSRGS);
    for (int32_t phase : m_anSRGS)
        stream.WriteInt(phase);
    stream.WriteFloat(m_fSMPR).WriteInt(m_bHasResources).WriteShort(m_nCommandCounter).WriteInt(m_bLevelLoadRequest);
    SaveLevelTags(stream);
    return 1;
}

// Reads what Save wrote, laying the deltas over a freshly read level file. It only brings the data
// back: objects are woken, cells settled and tags restored by AfterGameLoad, which must follow.
// Failures of the lists near the end show in the stream's state, not in the result.
int CW::Load(CStream& stream)
{
    using namespace landlayers;
    auto& archive = static_cast<CObjectArchive&>(stream);
    // The objects' type names and their meshes repeat; the database and the meshes stay as they are while they are
    // read.
    const CTypeNameMemo typeNames;
    const CTypeMeshMemo typeMeshes;
    CInt4 rect;
    ReadRect(stream, rect);
    if (!IsValidRect(rect))
    {
        Fail(stream, "the world's rectangle is not a valid map rectangle");
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    // Saved games hold the description in the current format, so the version is given as a
    // constant, placed in the high byte as in a mission's version word.
    if (m_LevelInfo.Read(stream, static_cast<uint32_t>(CLevelInfo::WrittenVersion) << 24) == 0)
    {
        Fail(stream, "damaged level description");
        return 0;
    }
    CStr landName;
    ReadStr(stream, landName);
    CGuid levelId;
    levelId.Load(stream);
    if (!stream.IsGood())
    {
        Fail(stream, "damaged level name");
        return 0;
    }
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    if (IsNetGame() != 0 && (g_dwNetOptions.load() & NetOptionLevelById) != 0)
    {
        CStr registered;
        // In a net game with this option the name registered here for the saved id replaces the
        // saved name. If the id is not registered, the saved name stays.
        if (!files.GetNameByGuid(registered, levelId).IsEmpty())
            landName = registered;
    }
    CSWDFileInfo info;
    // The id is taken from the file found under the final name, not from the saved game; without
    // such a file it is empty.
    m_LevelInfo.m_guidLevel = files.Lookup(landName, info) != nullptr && info.guid ? info.guid->GetGuid() : CGuid();
    m_landGuid = m_LevelInfo.m_guidLevel;

    CSWDFile level;
    LevelFiles::SOpenLand land;
    if (LevelFiles::OpenLand(level, landName, land) == 0 || land.width != rect.right - rect.left ||
        land.height != rect.bottom - rect.top)
    {
        // An empty problem text means the file opened well, so the size must be what differs.
        TraceLog("CW::Load: \"%s\": %s\n", landName.c_str(),
                 *land.problem != '\0' ? land.problem : "the level file has another size");
        return 0;
    }
    // The rectangle is taken over only after it has matched the level file. The layer and bucket
    // loops below all run over m_rect, so it has to be set before them.
    m_rect = rect;
    SetLinked();
    // The level's own layers must be there first, because the deltas only hold differences from
    // them.
    if (ReadLandLayers(level, land.magic, nullptr) == 0)
    {
        TraceLog("CW::Load: \"%s\": the level file is damaged\n", landName.c_str());
        return 0;
    }
    ShellHooks().AdvanceLoadingProgress(StageLayers);
    CCellLayers& layers = CellLayers();
    if (!ReadDeltas(stream, m_rect, layers.height))
        return 0;
    // The reference heights are not saved; they are copied from the heights after the deltas have
    // been applied.
    ForEachCell(m_rect, [&layers](int32_t i) { layers.referenceHeight[i] = layers.height[i]; });
    if (!ReadDeltas(stream, m_rect, layers.tunnelByte))
        return 0;
    ForEachCell(m_rect, [&layers](int32_t i) { layers.tunnelHeight[i] = CCellLayers::TunnelUndugHeight; });
    // The resources come whole and not as deltas, matching WriteLayer in Save.
    if (!ReadDeltas(stream, m_rect, layers.surface) || !ReadDeltas(stream, m_rect, layers.water) ||
        !ReadLayer(stream, m_rect, layers.resource))
        return 0;
    ShellHooks().AdvanceLoadingProgress(StageDeltas);

    for (int32_t by = m_rect.top >> 2; by < m_rect.bottom >> 2; ++by)
    {
        for (int32_t bx = m_rect.left >> 2; bx < m_rect.right >> 2; ++bx)
        {
            uint8_t present = 0;
            stream.ReadByte(present);
            if (!stream.IsGood())
                return 0;
            if (present == 1)
            {
                // An existing bucket is dropped first, so the loaded list does not mix with
                // objects from before. Where the byte says there is no bucket, nothing is touched.
                DropGridBucket(bx, by);
                LoadList(stream, MakeGridBucket(bx, by));
            }
            ShellHooks().AdvanceLoadingProgress(StageBucket);
        }
    }
    ReadStr(stream, m_levelName);
    ReadWStr(stream, m_wsName);
    CAIW* script = nullptr;
    archive.ReadTypedObjectRef(script);
    // The old script is released only when a different one takes its place; releasing it when both
    // are the same would take away the reference still in use.
    if (script != m_script)
    {
        if (m_script != nullptr)
            m_script->Release();
        m_script = script;
    }
    uint32_t scale = 0;
    stream.ReadUInt(scale).ReadInt(m_nCenterX).ReadInt(m_nCenterY).ReadUInt(m_dwFlags);
    std::memcpy(&m_fMiniMapScale, &scale, sizeof(scale));
    LoadList(stream, m_aMapSigns);
    int32_t border = 0;
    // The border goes into a local first, so m_nBorder keeps its old value if the check below
    // refuses it.
    stream.ReadInt(m_nNextSignId).ReadInt(m_nBaseHeight).ReadInt(m_nShadeStep).ReadInt(border);
    // The border frames the map as a level file's does.
    if (stream.IsGood() && !LevelFiles::BorderFits(border, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top))
    {
        Fail(stream, "the world's border does not fit its rectangle");
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    m_nBorder = border;
    stream.ReadUInt(m_nWorldParam1).ReadUInt(m_nWorldParam2).ReadUInt(m_tickCount).ReadInt(m_bModified);
    stream.ReadFloat(m_vWind.x).ReadFloat(m_vWind.y).ReadFloat(m_vWind.length);
    stream.ReadInt(m_vWind.ix).ReadInt(m_vWind.iy).ReadInt(m_vWind.ilength);
    LoadList(stream, m_weather);
    LoadList(stream, m_aNamedPoints);
    LoadList(stream, m_aDelayedCalls);
    LoadList(stream, m_aAreaEffects);
    LoadList(stream, m_aObjectsA);
    LoadList(stream, m_aObjectsB);
    stream.ReadInt(m_bHasTunnels).ReadByte(m_byMaxResources).ReadInt(m_nSRGS);
    for (int32_t& phase : m_anSRGS)
        stream.ReadInt(phase);
    stream.ReadFloat(m_fSMPR).ReadInt(m_bHasResources).ReadShort(m_nCommandCounter).ReadInt(m_bLevelLoadRequest);
    // The tags are only kept in m_loadedLevelTags for now, because the settling in AfterGameLoad
    // still runs over the cells.
    LoadLevelTags(stream);
    return 1;
}

// Stores only tags other than 0, as most compact for sparse layers: a count, then five bytes for
// each entry. The count comes first in the stream, so the cells are walked twice, and both walks
// must use the same condition.
void CW::SaveLevelTags(CStream& stream) const
{
    const CInt4 r = ClampedRect();
    const CCellLayers& layers = CellLayers();
    int32_t count = 0;
    for (int32_t level = 0; level < CCellLayers::Levels; ++level)
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                count += layers.levelTag[level][CellIndex(x, y)] != 0 ? 1 : 0;
    stream.WriteInt(count);
    for (int32_t level = 0; level < CCellLayers::Levels; ++level)
    {
        for (int32_t y = r.top; y < r.bottom; ++y)
        {
            for (int32_t x = r.left; x < r.right; ++x)
            {
                const uint16_t tag = layers.levelTag[level][CellIndex(x, y)];
                if (tag == 0)
                    continue;
                // Coordinates are narrowed to one byte each, so this format holds cells 0 to 255.
                stream.WriteByte(static_cast<uint8_t>(level)).WriteByte(static_cast<uint8_t>(x));
                stream.WriteByte(static_cast<uint8_t>(y)).WriteUShort(tag);
            }
        }
    }
}

void CW::LoadLevelTags(CStream& stream)
{
    constexpr int32_t EntrySize = 5;
    m_loadedLevelTags.clear();
    int32_t count = 0;
    stream.ReadInt(count);
    if (!stream.IsGood())
        return;
    // The count is checked before memory is taken for it. An entry has 1 + 1 + 1 + 2 = 5 bytes, so
    // 1000 tags need at least 5000 readable bytes; the product is formed in 64 bits to avoid
    // overflow.
    if (count < 0 || count > CCellLayers::Levels * CCellLayers::Cells ||
        static_cast<int64_t>(count) * EntrySize > stream.GetReadableBound())
    {
        Fail(stream, "the world's cell tags do not fit the saved game");
        stream.SetState(CStream::StateNotAllowed);
        return;
    }
    const CInt4 r = ClampedRect();
    m_loadedLevelTags.resize(static_cast<size_t>(count));
    for (SLevelTag& entry : m_loadedLevelTags)
    {
        stream.ReadByte(entry.level).ReadByte(entry.x).ReadByte(entry.y).ReadUShort(entry.tag);
        // PutBackLevelTags indexes the layers with these values without testing them again, so
        // each entry must lie inside the world here.
        if (stream.IsGood() && (entry.level >= CCellLayers::Levels || entry.x < r.left || entry.x >= r.right ||
                                entry.y < r.top || entry.y >= r.bottom))
        {
            Fail(stream, "a saved cell tag lies outside the world");
            stream.SetState(CStream::StateNotAllowed);
        }
    }
    // One bad entry discards the whole list, so no partly read tags can reach the layers.
    if (!stream.IsGood())
        m_loadedLevelTags.clear();
}

// Tags of 0 were not saved, so the world's part of both levels is zeroed before the entries are
// written. The list is used up by this: a second call without a new load would leave all tags at
// 0.
void CW::PutBackLevelTags()
{
    const CInt4 r = ClampedRect();
    CCellLayers& layers = CellLayers();
    for (int32_t level = 0; level < CCellLayers::Levels; ++level)
        for (int32_t y = r.top; y < r.bottom; ++y)
            std::fill_n(layers.levelTag[level] + CellIndex(r.left, y), std::max(r.right - r.left, 0), uint16_t{0});
    for (const SLevelTag& entry : m_loadedLevelTags)
        layers.levelTag[entry.level][CellIndex(entry.x, entry.y)] = entry.tag;
    m_loadedLevelTags.clear();
}

// Completes a world after Load, in a fixed order: cell data, weather, objects, settling, tags,
// region paths and finally the terrain image.
void CW::AfterGameLoad()
{
    if (m_script != nullptr)
        m_script->RegisterPlayers();
    // The cell data is rebuilt before the walk, so that the objects' AfterLoad finds it in place.
    RecomputeCellData(LoadRecomputeFlags, 0, 0);
    ShellHooks().AdvanceLoadingProgress(StageRecomputed);
    m_weather.Rebuild();
    const int32_t bx0 = m_rect.left >> 2;
    const int32_t by0 = m_rect.top >> 2;
    const int32_t bx1 = m_rect.right >> 2;
    const int32_t by1 = m_rect.bottom >> 2;
    // Fixed objects first, then moveable ones; a loading-stage notice after each bucket of the first walk.
    objectgrid::WalkEachBucketTwice(
        bx0, by0, bx1, by1, true, [](const CGeneric* object) { return IsMoveable(object); },
        [](CGeneric* object) { object->AfterLoad(); }, [] { ShellHooks().AdvanceLoadingProgress(StageObjects); });
    // Settled twice: the second pass finds cliff feet and kept types the first one read before it set them.
    RecomputeCellData(0, 0, LoadSettleChange);
    SettleAgain(LoadSettleChange);
    // The saved tags go in after both settling passes, so that they are the last to write this
    // layer.
    PutBackLevelTags();
    // The regions stand as they will: the units' saved region paths find theirs.
    CMoveable::RestoreLoadedRegionPaths(this);
    RefreshTerrainImage(0, 1);
}

void CW::DeselectAll()
{
    objectgrid::Walk(m_rect.left >> 2, m_rect.top >> 2, m_rect.right >> 2, m_rect.bottom >> 2, false,
                     [](CGeneric* object) { object->Deselect(); });
}
