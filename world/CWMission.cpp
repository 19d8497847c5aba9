// The world part of a mission file: the layers as deltas against the level file, the named points and the objects
// as text lines; the checksum pair of a loaded mission and the work after its objects are made.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/ShellHooks.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/NetTraceLog.h"
#include "objects/CActive.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/Footprints.h"
#include "objects/ObjectLines.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "world/CTerrainData.h"
#include "world/CW.h"
#include "world/LandLayers.h"
#include "world/LevelFiles.h"
#include "world/ObjectGrid.h"

namespace
{

// This and ObjectCreationOption are bits of the version word that RCRC receives; the version
// number itself sits in that word's high byte.
constexpr uint32_t NoResourcesOption = 0x10;
constexpr uint32_t ObjectCreationOption = 0x20;
constexpr uint32_t FirstNamedPointListVersion = 10;
constexpr int32_t PlayerOwnsActive = 0x4;
constexpr int32_t PlayerValueMask = 0xF0;
constexpr uint8_t AmountMask = 0x7F;
// A full resource cell as RCRC stores it: the flag bit together with the highest amount a mission
// may carry.
constexpr uint8_t ClampedResources = CCellLayers::ResourceFlag | CW::MaxResources;
constexpr uint32_t NoResourcesPassiveFlag = 0x800000;
constexpr int32_t UpperLevelZ = 8192;
constexpr int32_t StageDeltas = 3;
constexpr int32_t StageObjects = 4;
constexpr int32_t StageRecomputed = 7;
constexpr uint32_t MissionRecomputeFlags = 0x80000001;
constexpr uint32_t MissionRecomputeChange = 0x3000000;
constexpr uint32_t SettleChange = 0x1000000;

// One class is left out although it may derive from the active one, so owning nothing but objects
// of that class does not set PlayerOwnsActive for a player.
bool IsActiveObject(CGeneric* object)
{
    const uint32_t id = object->GetClassId();
    return IsA(id, ClassIds::Active) && id != 0x80111;
}

bool HoldsNoResources(uint32_t cellWord)
{
    const uint32_t type = cellWord & CCellLayers::CellTypeMask;
    return type == 6 || type == 8 || type == 9 || type == 10;
}

// The named points of missions before version 10: a uint16 count of (key, packed) pairs, all in the unnamed list.
void ReadOldNamedPoints(CStream& stream, CNamedPointListArray& points)
{
    uint16_t count = 0;
    stream.ReadUShort(count);
    // The count is checked against 8 bytes an entry, the size of the two 32-bit words read for
    // each point, before the loop trusts it.
    if (!stream.IsGood() || !stream.CheckCount(count, 8))
        return;
    for (int32_t i = 0; i < count && stream.IsGood(); ++i)
    {
        uint32_t key = 0;
        uint32_t packed = 0;
        // The second word packs three values: the low byte, the next byte and bit 16. For example
        // 0x00010A05 gives 5, 10 and 1.
        stream.ReadUInt(key).ReadUInt(packed);
        if (stream.IsGood())
            points.Set("", static_cast<int32_t>(key), static_cast<int32_t>(packed & 0xFF),
                       static_cast<int32_t>((packed >> 8) & 0xFF), static_cast<int32_t>((packed >> 16) & 1), 0);
    }
}

} // namespace

// Both sums depend on the order of the cells, so the row-by-row walk must stay as it is. The first
// takes in only where resource cells lie, not their amounts; the second takes in the surface
// values of all cells. If the first resource cell is (2, 3), a becomes 0x02030000 ^ 0x202 =
// 0x02030202, because 0x200 + 0xFFFFFFFF + 3 wraps around.
void CW::ComputeChecksums(const CInt4& rect, uint32_t& a, uint32_t& b)
{
    const CCellLayers& layers = CellLayers();
    a = 0xFFFFFFFF;
    b = 0xFFFFFFFF;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        for (int32_t x = rect.left; x < rect.right; ++x)
        {
            const int32_t i = CellIndex(x, y);
            const uint32_t ux = static_cast<uint32_t>(x);
            const uint32_t uy = static_cast<uint32_t>(y);
            if (layers.resource[i] != 0)
                a = (((ux << 8) | uy) << 16) ^ ((ux << 8) + a + uy);
            const uint32_t s = layers.surface[i];
            b = (b + s) ^ (s << 16);
        }
    }
}

// Writes the level description, the delta flag with its layers, the named points and then the
// object lines. RCRC reads everything after the description in the same order, so a change here
// needs the same change there. On failure it returns 0, and what was already written stays in the
// stream.
int32_t CW::SaveMission(CStream& stream, uint32_t)
{
    using namespace landlayers;
    for (int32_t n = 0; n < CLevelInfo::MaxPlayers; ++n)
    {
        SLevelPlayer& entry = m_LevelInfo.m_aPlayers[n];
        const CGamePlayer* player = CGame::GetPlayer(n);
        const int32_t value = player != nullptr ? player->m_race & 0xF : 0;
        // The low four bits of the race go to bits 4 to 7, so race 3 is stored as 0x30; a number
        // without a player gets 0. The ownership bit is cleared here as well, because the walk
        // below only ever sets it.
        entry.dwFlags = (entry.dwFlags & ~(PlayerOwnsActive | PlayerValueMask)) | (value << 4);
    }
    objectgrid::Walk(m_rect.left >> 2, m_rect.top >> 2, m_rect.right >> 2, m_rect.bottom >> 2, true,
                     [this](CGeneric* object)
                     {
                         if (!IsActiveObject(object))
                             return;
                         CPlayer* owner = object->GetPlayer();
                         // Objects without an owner get -1 and fail the range test, which also
                         // keeps the array index valid.
                         const int32_t number = owner != nullptr ? owner->GetNumber() : -1;
                         if (number >= 0 && number < CLevelInfo::MaxPlayers)
                             m_LevelInfo.m_aPlayers[number].dwFlags |= PlayerOwnsActive;
                     });
    const CCellLayers& layers = CellLayers();
    int32_t total = 0;
    // The flag bit is masked off, so the total counts amounts only. It has to be known before the
    // description is written.
    ForEachCell(m_rect, [&](int32_t i) { total += layers.resource[i] & AmountMask; });
    m_LevelInfo.m_nResources = total;
    if (m_LevelInfo.Write(stream) == 0)
        return 0;
    // RCRC reads this word to learn whether layer deltas follow. An unmodified map stores none and
    // relies on the level file alone.
    stream.WriteUShort(m_bModified != 0 ? 1 : 0);
    if (m_bModified != 0)
    {
        CStr landName;
        CSWDFileSystem::Instance().GetNameByGuid(landName, m_LevelInfo.m_guidLevel);
        CSWDFile level;
        LevelFiles::SOpenLand land;
        // Deltas compare cell with cell, so the level file must open and have exactly the size of
        // this world.
        if (LevelFiles::OpenLand(level, landName, land) == 0 || land.width != m_rect.right - m_rect.left ||
            land.height != m_rect.bottom - m_rect.top)
            return 0;
        // The level file is read forward alongside the writing, so the calls must follow its layer
        // order. The terrain words are not saved, but where the file's format has them they must
        // be skipped, or the resource deltas would be taken against the wrong bytes.
        if (!WriteDeltas(stream, level, m_rect, layers.height) ||
            !WriteDeltas(stream, level, m_rect, layers.tunnelByte) ||
            !WriteDeltas(stream, level, m_rect, layers.surface) ||
            (HasTerrainWordA(land.magic) && !SkipLayer<uint32_t>(level, m_rect)) ||
            (HasTerrainWordB(land.magic) && !SkipLayer<uint32_t>(level, m_rect)) ||
            !WriteDeltas(stream, level, m_rect, layers.resource))
            return 0;
        // The base height and the water layer are stored whole rather than as differences.
        stream.WriteInt(m_nBaseHeight);
        WriteLayer(stream, m_rect, layers.water);
        if (!stream.IsGood())
            return 0;
    }
    m_aNamedPoints.Save(stream);
    objectgrid::Walk(m_rect.left >> 2, m_rect.top >> 2, m_rect.right >> 2, m_rect.bottom >> 2, true,
                     [this, &stream](CGeneric* object)
                     {
                         CStr line;
                         // Positions are written relative to the map's corner, and RCRC passes its
                         // own corner when it creates the objects. An empty line must not be
                         // written, since it would end the list.
                         if (WriteObjectAsText(object, m_rect.left, m_rect.top, line) != 0 && !line.IsEmpty())
                             WriteStr(stream, line);
                     });
    // This empty string ends the object list; the reading loop in RCRC stops at it.
    WriteStr(stream, CStr());
    return stream.IsGood() ? 1 : 0;
}

// Reads what SaveMission wrote after the level description. The deltas are applied on top of the
// present layers, so the level file's layers must be in place before the call. The high byte of
// versionWord is the version and its low bits are options. Returns 0 when the stream fails.
int32_t CW::RCRC(CStream& stream, uint32_t versionWord)
{
    using namespace landlayers;
    CCellLayers& layers = CellLayers();
    uint16_t deltaFlag = 0;
    stream.ReadUShort(deltaFlag);
    if (!stream.IsGood())
        return 0;
    if (deltaFlag != 0)
    {
        if (!ReadDeltas(stream, m_rect, layers.height))
            return 0;
        // The reference heights are not stored in the mission; they are taken from the heights
        // once the deltas are in.
        ForEachCell(m_rect, [&layers](int32_t i) { layers.referenceHeight[i] = layers.height[i]; });
        if (!ReadDeltas(stream, m_rect, layers.tunnelByte))
            return 0;
        // Tunnel heights are not stored either, so each cell starts from the undug height.
        ForEachCell(m_rect, [&layers](int32_t i) { layers.tunnelHeight[i] = CCellLayers::TunnelUndugHeight; });
        if (!ReadDeltas(stream, m_rect, layers.surface) || !ReadDeltas(stream, m_rect, layers.resource))
            return 0;
        stream.ReadInt(m_nBaseHeight);
        if (!ReadLayer(stream, m_rect, layers.water))
            return 0;
    }
    ShellHooks().AdvanceLoadingProgress(StageDeltas);
    // From version 10 on the points are saved as a list object; earlier missions hold the plain
    // pairs.
    if ((versionWord >> 24) >= FirstNamedPointListVersion)
    {
        // A list that reports an error without a stream failure marks the stream itself, so the
        // error is not lost.
        if (m_aNamedPoints.Load(stream) == 0 && stream.GetState() != CStream::StateFailure)
            stream.SetState(CStream::StateNotAllowed);
    }
    else
    {
        ReadOldNamedPoints(stream, m_aNamedPoints);
    }
    if (stream.GetState() == CStream::StateFailure)
        return 0;

    if ((versionWord & NoResourcesOption) != 0)
    {
        // The option empties the layer, the total and the flag together, so that all three agree
        // that there are no resources.
        ForEachCell(m_rect, [&layers](int32_t i) { layers.resource[i] = 0; });
        m_LevelInfo.m_nResources = 0;
        m_bHasResources = 0;
    }
    else
    {
        m_bHasResources = 0;
        uint32_t a = 0;
        uint32_t b = 0;
        // The pair is only written to the trace here; it does not influence loading.
        ComputeChecksums(m_rect, a, b);
        ForEachCell(m_rect,
                    [this, &layers](int32_t i)
                    {
                        uint8_t& resource = layers.resource[i];
                        // A cell with the flag but no amount is not 0, so it still counts as a
                        // resource cell and sets m_bHasResources.
                        if (resource == 0)
                            return;
                        m_bHasResources = 1;
                        // An amount above MaxResources is replaced by exactly MaxResources with
                        // the flag set; smaller amounts stay as read.
                        if ((resource & AmountMask) > MaxResources)
                            resource = ClampedResources;
                    });
        NetTraceLog4("CW::RCRC  0x%X, 0x%X tick=%d\n", a, b, static_cast<int32_t>(g_nGameTick.load()));
    }
    // The cell data is rebuilt from the new layers before the first object is created on them.
    RecomputeCellData(MissionRecomputeFlags, 0, MissionRecomputeChange);
    ShellHooks().AdvanceLoadingProgress(StageRecomputed);

    // The slot of this world is handed to each created object; it stays -1 when the world is in no
    // slot.
    int32_t worldIndex = -1;
    for (int32_t slot = 0; slot < CGame::MaxWorlds && worldIndex < 0; ++slot)
    {
        if (CGame::GetWorld(slot) == this)
            worldIndex = slot;
    }
    if (m_script != nullptr)
        m_script->SCIL();
    for (;;)
    {
        CStr line;
        ReadStr(stream, line);
        // The id map is emptied on this way out too, so no objects of a broken mission stay
        // registered.
        if (!stream.IsGood())
        {
            m_mapLoadIds.RemoveAll();
            return 0;
        }
        if (line.IsEmpty())
            break;
        CreateObjectFromText(line.c_str(), 1, worldIndex, m_rect.left, m_rect.top,
                             static_cast<int32_t>(versionWord & ObjectCreationOption));
    }
    // The ids serve only while the lines are being read. Objects register with SetLoadObject and
    // are looked up with FindLoadObject, so the map can go once all exist.
    m_mapLoadIds.RemoveAll();
    ShellHooks().AdvanceLoadingProgress(StageObjects);
    AfterMissionLoad();
    // This comes last because it looks for placed objects and reads the cell types; before the
    // loop above it would find none of the mission's passives.
    ClearForbiddenResources();
    return 1;
}

// Each object first does its own follow-up work, then the cell data is settled with their changes
// in it. The terrain images are refreshed at the end, for all worlds and not only this one.
void CW::AfterMissionLoad()
{
    objectgrid::Walk(m_rect.left >> 2, m_rect.top >> 2, m_rect.right >> 2, m_rect.bottom >> 2, true,
                     [](CGeneric* object) { object->AfterMissionLoad(); });
    RecomputeCellData(0, 0, SettleChange);
    for (int32_t slot = 0; slot < CGame::MaxWorlds; ++slot)
    {
        if (CW* world = CGame::GetWorld(slot))
            world->RefreshTerrainImage(0, 1);
    }
}

// Works in two steps: first by cell type, then by the passives whose record carries the
// no-resources flag. Clearing writes 0, which removes the flag bit too, so GrowResources will not
// fill these cells again.
void CW::ClearForbiddenResources()
{
    CCellLayers& layers = CellLayers();
    landlayers::ForEachCell(m_rect,
                            [&layers](int32_t i)
                            {
                                if (HoldsNoResources(layers.cellWord[i]))
                                    layers.resource[i] = 0;
                            });
    objectgrid::Walk(
        m_rect.left >> 2, m_rect.top >> 2, m_rect.right >> 2, m_rect.bottom >> 2, true,
        [&layers](CGeneric* object)
        {
            auto* passive = dynamic_cast<CPassive*>(object);
            const CParRecord* record = object->GetTypeRecord();
            // The position is read as unsigned, and only passives below z 8192 count; resources
            // lie on the surface, so objects on the upper z range must not clear them.
            if (passive == nullptr || record == nullptr ||
                (static_cast<uint32_t>(record->GetInt(CPassive::FieldPassiveKind)) & NoResourcesPassiveFlag) == 0 ||
                static_cast<uint16_t>(passive->GetPosition().z) >= UpperLevelZ)
                return;
            const int32_t cx = passive->GetPosition().GetCellX();
            const int32_t cy = passive->GetPosition().GetCellY();
            auto clear = [&layers](int32_t x, int32_t y)
            {
                // A footprint can reach over the edge of the grid, so each cell is tested before
                // it is indexed.
                if (IsCellInside(x, y))
                    layers.resource[CellIndex(x, y)] = 0;
            };
            // A single-cell object clears just its own cell. Others clear the footprint of their
            // present direction, laid out from that cell.
            if (passive->IsSingleCell() != 0)
                clear(cx, cy);
            else
                ForEachFootprintCell(passive->GetFootprint(passive->GetDirection().x), cx, cy,
                                     [&clear](int32_t, int32_t x, int32_t y) { clear(x, y); });
        });
}

void CW::SetLoadObject(int32_t id, CRefObject* object)
{
    m_mapLoadIds.SetAt(id, object);
}

int32_t CW::FindLoadObject(int32_t id, CRefObject*& object) const
{
    return m_mapLoadIds.Lookup(id, object) ? 1 : 0;
}
