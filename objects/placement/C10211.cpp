/*
 * Keeps a foundation on the map in place of an object it holds by counted reference until enough
 * work has gone in. SetLinkedObject takes the held object and sets the work and the starting hit
 * points; PlaceAtCell then marks the cells, and AddWork turns work into hit points and derives the
 * work left from them. When none is left, Finish takes the foundation off the map and puts the
 * held object at the same cell and facing. Line pieces differ from other foundations throughout:
 * they carry their own height and link code, rewrite the floor under them and clear passive
 * objects out of their footprint.
 */
#include "objects/placement/C10211.h"

#include "app/state/CGame.h"
#include "core/CInt4.h"
#include "core/CObjectArchive.h"
#include "core/ArrayTypes.h"
#include "core/TraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CGhostObject.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/Footprints.h"
#include "objects/buildings/CBuilding.h"
#include "objects/buildings/WallPieces.h"
#include "objects/placement/ShoreBuildings.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr int32_t CellTypeHeld = 5;
constexpr int32_t CellTypeWater = 8;
constexpr uint8_t FlagHeldByObject = 0x08;
constexpr uint16_t LowerFloorHeight = 2048;
constexpr int32_t LevelHeight = 8192;
constexpr uint16_t WaterHeightMask = 0x1FFF;
constexpr uint32_t TerrainChangeCells = 0x800;
constexpr uint32_t TerrainChangePlaced = 768;
constexpr uint32_t TerrainChangeRemoved = 256;
constexpr uint8_t NoMapMark = 255;
constexpr uint32_t FoundationOccupancy = 4;

// Gives 0 for a null object or one without a type record, which fails the kind test and every flag
// test made on the result.
int32_t PassiveFlags(const CGeneric* object)
{
    const CParRecord* record = object != nullptr ? object->GetTypeRecord() : nullptr;
    return record != nullptr ? record->GetInt(CPassive::FieldPassiveKind) : 0;
}

// The kind sits in the low four bits and the bits above are separate flags, so they are masked off
// first: 0x12 has kind 2 and passes, 0x10 has kind 0 and fails.
bool IsLineKind(int32_t flags)
{
    const int32_t kind = flags & 0xF;
    return kind >= 1 && kind <= 4;
}

// The fallback may itself be null, so callers must still test the result.
CW* WorldOf(const CMapObject* object)
{
    CW* world = object->GetGridWorld();
    return world != nullptr ? world : CGame::GetCurrentWorld();
}

// The passive objects collected under a footprint; emptied after each use.
std::vector<CMapObject*>& CollectedPassives()
{
    // One list serves every call; each entry carries a reference that the collecting method took
    // and must release before clearing.
    static std::vector<CMapObject*> list;
    return list;
}

} // namespace

C10211::~C10211()
{
    DropLinked();
}

uint32_t C10211::GetClassId() const
{
    return ClassIds::C10211;
}

void C10211::DropLinked()
{
    if (CGeneric* linked = m_pLinked)
    {
        // The member is cleared before the release, so code run by the release finds no held
        // object here and cannot release it twice.
        m_pLinked = nullptr;
        linked->Release();
    }
}

bool C10211::IsLinePiece() const
{
    return IsLineKind(GetPassiveKind());
}

int32_t C10211::InitFromType(int32_t typeId)
{
    if (CPassive::InitFromType(typeId) == 0)
        return 0;
    m_bVariant = 0;
    // Without this flag UpdateSeenMasks returns at once and the player mask stays as it was.
    m_flags |= FlagSeenUpdates;
    return 1;
}

void C10211::ReleaseHeld(int32_t mode)
{
    DropLinked();
    CPassive::ReleaseHeld(mode);
}

void C10211::SetLinkedObject(CGeneric* object, const CShort3*, int32_t)
{
    // The new reference is taken before the old one is dropped, so passing the object already held
    // cannot destroy it in between.
    if (object != nullptr)
        object->AddRef();
    DropLinked();
    m_pLinked = object;
    const CParRecord* record = object != nullptr ? object->GetTypeRecord() : nullptr;
    m_nWorkTotal = m_nWorkLeft = record != nullptr ? record->GetInt(FieldWork) : 0;
    m_bStarted = 0;
    SetStateFlags(VisualUnderWay);
    SetAnimFrame(0, 0);
    const int32_t maximum = GetMaxHitPoints();
    // Building starts at a tenth of the maximum, and the work has to supply the rest. With a
    // maximum of 1000 and a work total of 300, hit points start at 100 and the rate is 900 / 300 =
    // 3 per unit of work. With no work total the rate is the whole missing amount.
    SetHitPoints(static_cast<uint16_t>(maximum / 10));
    m_fHPFraction = 0.0f;
    const int32_t missing = maximum - maximum / 10;
    m_fHPPerWork =
        m_nWorkTotal > 0 ? static_cast<float>(missing) / static_cast<float>(m_nWorkTotal) : static_cast<float>(missing);
}

int32_t C10211::AddWork(float work)
{
    // A held object that needs no work is put down at the first step; a finished foundation only answers 1.
    if (m_nWorkLeft <= 0)
        return m_nWorkTotal <= 0 && m_pLinked != nullptr && IsPlaced() ? Finish() : 1;
    const int32_t maximum = GetMaxHitPoints();
    if (GetHitPoints() < maximum)
    {
        // The part below one hit point is carried to the next call, so small amounts of work add
        // up. At a rate of 3, work of 10.5 gives 31.5: 31 hit points now and 0.5 kept.
        m_fHPFraction += work * m_fHPPerWork;
        // Only whole hit points up to the maximum count: a huge rate gains the maximum, never an integer overflow.
        const int32_t whole =
            m_fHPFraction >= 1.0f ? static_cast<int32_t>(std::min(m_fHPFraction, static_cast<float>(maximum))) : 0;
        if (whole > 0)
        {
            m_fHPFraction -= static_cast<float>(whole);
            SetHitPoints(static_cast<uint16_t>(std::min<int64_t>(int64_t{GetHitPoints()} + whole, maximum)));
        }
    }
    // Work left from the hit points, in 64 bits: hit points times a large work total passes 32 bits.
    const int64_t span = maximum - maximum / 10;
    // Continuing the example, 131 of 1000 hit points means 31 gained out of 900, so 300 - 31 * 300
    // / 900 = 290 work left. The division rounds down, so a positive work total reaches 0 left
    // only at full hit points.
    const int64_t left = span > 0 ? int64_t{m_nWorkTotal} -
                                        (int64_t{GetHitPoints()} - maximum / 10) * m_nWorkTotal / span
                                  : 0;
    // Taking the smaller value keeps the work left from rising again when damage has lowered the
    // hit points.
    m_nWorkLeft = static_cast<int32_t>(std::min<int64_t>(m_nWorkLeft, left));
    if (m_nWorkTotal >= 1)
    {
        const int64_t frames = std::max<int64_t>(GetChannelLength(0), 1);
        // Progress is spread over frames 0 to frames - 1: with 31 frames, 10 of 300 work done
        // shows frame 1, and the last frame comes when no work is left.
        const int64_t frame = (int64_t{m_nWorkTotal} - m_nWorkLeft) * (frames - 1) / m_nWorkTotal;
        if (frame < frames)
            SetAnimFrame(0, static_cast<uint16_t>(frame));
    }
    m_dwFlagTick = CGame::GetGameTick();
    if (m_nWorkLeft > 0)
        return 0;
    return Finish();
}

int32_t C10211::Finish()
{
    // Must be zero before UnregisterNet, which reports to the owner whether work was still left.
    m_nWorkLeft = 0;
    // Taking the foundation off the map can drop the last references to it and to the held object.
    // Both are kept alive here because members and the held object are still used below.
    AddRef();
    CGeneric* linked = m_pLinked;
    if (linked != nullptr)
        linked->AddRef();
    // The place is copied before the foundation leaves the map, and leaving comes before the held
    // object is placed, so clearing the old footprint cannot wipe the new object's marks.
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    const int32_t facing = m_dir.x;
    UnregisterNet(0);
    if (auto* object = linked != nullptr ? linked->AsMapObject() : nullptr; object != nullptr)
    {
        object->SetPlayerMask(GetPlayerMask());
        auto* passive = dynamic_cast<CPassive*>(object);
        if (passive != nullptr && m_pOwnerPlayer != nullptr)
            passive->SetPlacedBy(m_pOwnerPlayer->GetNumber(), GetPlacementClass());
        // The height and link code stored on the foundation go on to the finished piece. The code
        // is passed as a signed byte, so a stored 255 arrives as -1.
        if (passive != nullptr && IsLineKind(PassiveFlags(passive)))
            passive->PlaceBridge(x, y, facing, m_nLinkHeight, static_cast<int8_t>(m_bLinkCode));
        else if (passive != nullptr)
        {
            // Other passive objects built on a foundation are water-edge buildings: they stand at the height the
            // foundation was given (the water's surface, not the bed under it) and take their cells as one placed
            // whole does.
            PutDownShoreBuilding(*passive, x, y, facing, m_nLinkHeight);
        }
        else
        {
            object->CreatePos(x, y, level, facing, 1, 1);
            if (auto* building = dynamic_cast<CBuilding*>(object); building != nullptr)
                building->RegisterWithPlayer(1);
        }
    }
    if (linked != nullptr)
        linked->Release();
    // This may destroy the foundation, so no member may be touched after it.
    Release();
    return 1;
}

// The order matters: the height goes into the position before SetOccupancy, because a line piece
// writes that height into the floor of its cells. Neighbouring walls, the owner's list and the
// clearing of passives follow once the cells are marked.
int32_t C10211::PlaceAtCell(int32_t x, int32_t y, int32_t level, int32_t facing, int32_t, int32_t registerFlag)
{
    const int32_t result = CreatePos(x, y, level, facing, 0, registerFlag);
    int32_t height = 0;
    if (IsLinePiece())
        height = m_nLinkHeight;
    else
        height = level * LevelHeight + (level == 0 && IsCellInside(x, y) ? CellLayers().height[CellIndex(x, y)]
                                                                        : LowerFloorHeight);
    m_ptLoc.z = static_cast<int16_t>(height);
    SetOccupancy(1, x, y, level, facing);
    if ((GetPassiveKind() & FlagUpdatesWalls) != 0)
        wallpieces::UpdateWallNeighbours(this);
    if (m_pOwnerPlayer != nullptr)
        m_pOwnerPlayer->AddFoundation(this);
    if (IsLinePiece())
        RemovePassivesUnder(x, y, level, facing);
    return result;
}

// Foundation and held object change type index together; the held object's result is returned when
// it is a passive or a building, otherwise the foundation's own.
int32_t C10211::SetTypeIndex(int32_t index)
{
    const int32_t own = CPassive::SetTypeIndex(index);
    if (auto* passive = dynamic_cast<CPassive*>(m_pLinked))
        return passive->SetTypeIndex(index);
    if (auto* building = dynamic_cast<CBuilding*>(m_pLinked))
        return building->SetTypeIndex(index);
    return own;
}

// Turns the held object along with the foundation, so both keep the same facing. For a map object
// that is not passive, only the first direction byte changes.
void C10211::SetDirectionByte(uint8_t direction)
{
    CPassive::SetDirectionByte(direction);
    if (auto* passive = dynamic_cast<CPassive*>(m_pLinked))
        passive->SetDirectionByte(direction);
    else if (auto* object = dynamic_cast<CMapObject*>(m_pLinked))
        object->SetDirectionRaw(CByte3(direction, object->GetDirection().y, object->GetDirection().z));
}

int32_t C10211::UnregisterNet(int32_t mode)
{
    AddRef();
    if (m_pOwnerPlayer != nullptr)
        m_pOwnerPlayer->RemoveFoundation(this, m_nWorkLeft > 0 ? 1 : 0);
    // Whether and where it stood is read before the base call, which takes the object off the map;
    // the cells are then cleared only if it had been placed. The extra reference keeps the object
    // alive until that is done.
    const bool wasPlaced = IsPlaced();
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    CPassive::UnregisterNet(mode);
    if (wasPlaced)
        SetOccupancy(0, x, y, level, m_dir.x);
    return Release();
}

void C10211::SetOccupancy(int32_t value, int32_t x, int32_t y, int32_t level, int32_t heading)
{
    UpdateFootprintCells(value != 0 ? 1 : 0, x, y, level, heading);
}

// Marks or clears each footprint cell inside the map; -1 for a coordinate, level or facing means
// the object's own. Without a world the cell layers are still updated, but cell types and the
// terrain change are skipped.
void C10211::UpdateFootprintCells(int32_t place, int32_t x, int32_t y, int32_t level, int32_t facing)
{
    if (x == -1)
        x = m_ptLoc.GetCellX();
    if (y == -1)
        y = m_ptLoc.GetCellY();
    if (level == -1)
        level = m_ptLoc.GetLevel();
    if (facing == -1)
        facing = m_dir.x;
    if (level < 0 || level >= CCellLayers::Levels)
        return;
    CW* world = WorldOf(this);
    CCellLayers& layers = CellLayers();
    const bool line = IsLinePiece();
    const uint32_t word = GetFootprint(facing);
    const int32_t markKind = m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(FieldMapSignKind, NoMapMark) : NoMapMark;
    ForEachFootprintCell(word, x, y, [&](int32_t, int32_t cx, int32_t cy) {
        if (!IsCellInside(cx, cy))
            return;
        const int32_t index = CellIndex(cx, cy);
        if (line)
        {
            if (place != 0)
            {
                if (world != nullptr)
                    world->SetCellType(CellTypeHeld, cx, cy, 0);
                layers.flags[index] |= FlagHeldByObject;
                // Raises the floor to the deck, so the position's height must already be set when
                // a line piece is marked.
                FloorHeight(layers, level, index) = static_cast<uint16_t>(m_ptLoc.z);
            }
            else
            {
                // Removal puts the floor back to the ground height, or to 2048 on upper levels,
                // and then picks the cell type from it: water at 1200 over a floor of 900 makes a
                // water cell, over 1500 a plain one.
                const uint16_t floor = level > 0 ? LowerFloorHeight : layers.height[index];
                FloorHeight(layers, level, index) = floor;
                const bool water = (layers.water[index] & WaterHeightMask) > floor;
                if (world != nullptr)
                    world->SetCellType(water ? CellTypeWater : 0, cx, cy, 0);
                layers.flags[index] = static_cast<uint8_t>(layers.flags[index] & ~FlagHeldByObject);
            }
        }
        else
            CMapObject::SetOccupancy(place != 0 ? FoundationOccupancy : 0, cx, cy, level, facing);
        if (markKind != NoMapMark)
            UpdateMapVisibility(markKind, cx, cy, level, place);
    });
    if (world == nullptr)
        return;
    CInt4 rect;
    GetFootprintRectAt(rect, x, y, facing);
    // The changed area reaches past the footprint because cells around it are affected too: (10,
    // 10, 12, 12) becomes (8, 8, 15, 15).
    rect = CInt4(rect.left - 2, rect.top - 2, rect.right + 3, rect.bottom + 3);
    world->ApplyTerrainChange(rect, level, 1,
                              TerrainChangeCells |
                                  (line ? (place != 0 ? TerrainChangePlaced : TerrainChangeRemoved) : 0));
}

void C10211::UpdateSeenMasks(int32_t)
{
    if ((m_flags & FlagSeenUpdates) == 0)
        return;
    const uint16_t before = GetPlayerMask();
    const uint16_t now = m_pOwnerPlayer != nullptr ? m_pOwnerPlayer->GetAllianceMask() : 0;
    if (now == before)
        return;
    SetPlayerMask(now);
    // The sides that saw it and no longer do keep a ghost of it.
    const uint16_t lost = static_cast<uint16_t>(before & ~now);
    if (lost != 0)
        MakeGhost(this, lost);
}

int32_t C10211::Step(int32_t flags)
{
    const int32_t result = CPassive::Step(flags);
    const uint16_t frames = std::max<uint16_t>(GetChannelLength(0), 1);
    const uint16_t next = static_cast<uint16_t>(GetAnimFrame(0) + 1);
    // Wraps to frame 0 after the last; a channel of length 0 counts as one frame and stays at 0.
    SetAnimFrame(0, next >= frames ? 0 : next);
    return result;
}

// Works in two passes: matching passives are collected with a reference each, and only then
// unregistered, so the grid buckets are not changed by removals while they are being walked.
void C10211::RemovePassivesUnder(int32_t x, int32_t y, int32_t level, int32_t facing)
{
    CInt4 rect;
    GetFootprintRectAt(rect, x, y, facing);
    rect = CInt4(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
    std::vector<CMapObject*>& collected = CollectedPassives();
    CRefArray dropped;
    // A bucket covers 4 by 4 cells, so cells 9 to 12 fall in buckets 2 and 3. The limits are
    // clamped to the map first.
    const int32_t firstBx = std::max(rect.left, 0) >> 2;
    const int32_t firstBy = std::max(rect.top, 0) >> 2;
    const int32_t lastBx = std::min(rect.right - 1, CCellLayers::Size - 1) >> 2;
    const int32_t lastBy = std::min(rect.bottom - 1, CCellLayers::Size - 1) >> 2;
    for (int32_t by = firstBy; by <= lastBy; ++by)
    {
        for (int32_t bx = firstBx; bx <= lastBx; ++bx)
        {
            CGridBucket* bucket = GridBucket(bx, by);
            for (int32_t i = 0; bucket != nullptr && i < bucket->GetSize();)
            {
                CRefObject* entry = (*bucket)[i];
                if (entry == nullptr || !entry->IsLinked())
                {
                    if (entry != nullptr)
                        dropped.Add(entry);
                    (*bucket)[i] = nullptr;
                    // The index stays put, since the next entry moves into the freed slot.
                    bucket->RemoveAt(i);
                    continue;
                }
                ++i;
                CGeneric* main = static_cast<CGeneric*>(entry)->GetMainObject();
                auto* passive = main != nullptr ? dynamic_cast<CPassive*>(main) : nullptr;
                if (passive == nullptr || passive == this || !IsA(passive->GetClassId(), ClassIds::Passive))
                    continue;
                const int32_t flags = PassiveFlags(passive);
                // Several grid entries can lead to the same main object, so one already collected
                // is skipped; it would otherwise be unregistered twice.
                if ((flags & FlagRemovedUnderPieces) == 0 ||
                    std::find(collected.begin(), collected.end(), passive) != collected.end())
                    continue;
                if (!CoversPassive(*passive, flags, x, y, level, facing))
                    continue;
                passive->AddRef();
                collected.push_back(passive);
            }
        }
    }
    for (CMapObject* passive : collected)
    {
        passive->UnregisterNet(0);
        passive->Release();
    }
    collected.clear();
}

// The type's flags choose the test, the first overlap flag winning over the second. With neither
// set, the passive counts as covered when its own cell lies in the footprint on the same level.
bool C10211::CoversPassive(CPassive& passive, int32_t flags, int32_t x, int32_t y, int32_t level, int32_t facing) const
{
    if ((flags & FlagOverlapTest) != 0)
        return passive.CollidesWithBuilding(this, x, y, level, facing, 0) != 0;
    if ((flags & FlagOverlapTestAlt) != 0)
        return passive.CollidesWithBuildingAlt(this, x, y, level, facing, 0) != 0;
    const CShort3& at = passive.GetPosition();
    return at.GetLevel() == level && FootprintCoversAt(x, y, facing, at.GetCellX(), at.GetCellY());
}

// Load reads the fields in this same order, so a change here needs the matching change there. A
// stream that is not an object archive gets two zero words in place of the references, which Load
// reads and discards.
int C10211::Save(CStream& stream)
{
    if (!CPassive::Save(stream))
        return 0;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
    {
        archive->WriteObjectRef(m_pOwnerPlayer);
        archive->WriteObjectRef(m_pLinked);
    }
    else
        stream.WriteUInt(0).WriteUInt(0);
    stream.WriteInt(m_nWorkLeft).WriteInt(m_nWorkTotal).WriteByte(m_bStarted);
    stream.WriteFloat(m_fHPPerWork).WriteFloat(m_fHPFraction).WriteInt(m_nLinkHeight).WriteByte(m_bLinkCode);
    return stream.IsGood() ? 1 : 0;
}

int C10211::Load(CStream& stream)
{
    if (!CPassive::Load(stream))
        return 0;
    // The old reference is released before the member is overwritten. The held object is read back
    // as a counted reference, while the owner is a plain pointer that this class does not count.
    DropLinked();
    m_pOwnerPlayer = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
    {
        archive->ReadTypedObjectRef(m_pOwnerPlayer);
        archive->ReadTypedCountedRef(m_pLinked);
    }
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity).ReadUInt(identity);
    }
    stream.ReadInt(m_nWorkLeft).ReadInt(m_nWorkTotal).ReadByte(m_bStarted);
    stream.ReadFloat(m_fHPPerWork).ReadFloat(m_fHPFraction).ReadInt(m_nLinkHeight).ReadByte(m_bLinkCode);
    // A rate or fraction that is not a finite number is refused: with NaN the test for a whole hit
    // point would fail on every call, and work would add nothing.
    if (!stream.IsGood() || !std::isfinite(m_fHPPerWork) || !std::isfinite(m_fHPFraction))
    {
        TraceLog("C10211::Load: damaged foundation refused\n");
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    return 1;
}
