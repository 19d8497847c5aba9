/*
 * Handles damage, saving, type switching and simple placement for passive map objects, and answers
 * questions about their kind from the type record's flag word. The hit entry points funnel into
 * one routine, which applies the damage through the base class, then updates sight and tells the
 * mission script. Switching type swaps the record, the meshes and the id together or not at all.
 * Save and Load must keep the same field order, as the stream holds no field names. The short
 * overrides at the end give the derived classes their ids and a few fixed answers.
 */
#include "objects/CPassive.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CInt4.h"
#include "core/CStream.h"
#include "core/NetTraceLog.h"
#include "core/TraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/C411.h"
#include "objects/CGhostObject.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/Footprints.h"
#include "objects/ObjectCreation.h"
#include "players/Exploration.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <bit>

// Each derived class returns its own id here. Code such as HitAt picks a static_cast from these
// ids, so a wrong one would make that cast invalid.
uint32_t CPassive::GetClassId() const
{
    return ClassIds::Passive;
}

CMapObject* CPassive::Hit(const CShort3& impact, int32_t slot, const int32_t* damage, int32_t extra)
{
    return HitFrom(nullptr, nullptr, impact, slot, damage, extra);
}

CMapObject* CPassive::HitAt(CGeneric* shot, const CShort3& impact, int32_t slot, const int32_t* damage, int32_t extra)
{
    CGeneric* source = shot;
    // The mission should hear who fired, so a missile is swapped for its shooter. The shot itself
    // still goes on as the attacker, which the sight update uses.
    if (shot != nullptr && IsA(shot->GetClassId(), ClassIds::Missile))
        source = static_cast<CMissile*>(shot)->GetShooterObject();
    return HitFrom(shot, source, impact, slot, damage, extra);
}

CMapObject* CPassive::HitFrom(CGeneric* attacker, CGeneric* source, const CShort3& impact, int32_t slot,
                              const int32_t* damage, int32_t extra)
{
    // Only hits that carry damage values are refused; a hit with null damage still reaches the
    // base class.
    if ((m_flags & FlagRefusesHits) != 0 && damage != nullptr)
        return nullptr;
    const bool reports = m_pTypeRecord != nullptr &&
                         (static_cast<uint32_t>(m_pTypeRecord->GetInt(FieldPassiveKind)) & FlagReportsHits) != 0;
    // A killing hit may let go of the object's last holder; the mission still hears of it.
    AddRef();
    const uint16_t before = m_wHitPoints;
    CMapObject* killed = CMapObject::Hit(impact, slot, damage, extra);
    // Skipped when the object died, or when it already follows sight from an earlier hit.
    if (m_wHitPoints != before && killed == nullptr && m_wHitPoints > 0 && (m_flags & FlagFollowsSight) == 0)
        NarrowSightAfterHit(attacker);
    // Unlike the sight update, this also runs for a killing hit, which is why the reference is
    // held until after the script call.
    if (reports && m_wHitPoints != before)
    {
        CW* world = GetWorldAt(m_ptLoc.GetCellX(), m_ptLoc.GetCellY());
        if (world != nullptr && world->m_script != nullptr)
            world->m_script->NPD(this, source);
    }
    // This may drop the last reference, so no member may be touched after it.
    Release();
    return killed;
}

int32_t CPassive::GetPassiveKind() const
{
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetInt(FieldPassiveKind) : 0;
}

int32_t CPassive::GetPlacementFlags() const
{
    // With a type word of 0x00010240 the result is 0x0240: random facing (0x40) and one of the
    // random offset bits (0x200).
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetInt(FieldTypeWord) & 0xFFFF : 0;
}

int CPassive::Save(CStream& stream)
{
    if (!CMapObject::Save(stream))
        return 0;
    stream.WriteByte(static_cast<uint8_t>(m_nSide)).WriteByte(m_nSlopeKind);
    stream.WriteUShort(m_wSlopeStart).WriteUShort(m_wSlopeEnd).WriteUShort(m_wHeightStart).WriteUShort(m_wHeightEnd);
    stream.WriteInt(m_tLastHit).WriteInt(m_tLastService).WriteUShort(m_wSeenBefore);
    stream.WriteByte(static_cast<uint8_t>(m_nPlacedBy)).WriteByte(m_nPlacementClass);
    return StreamResult(stream);
}

int CPassive::Load(CStream& stream)
{
    if (!CMapObject::Load(stream))
        return 0;
    uint8_t side = 0;
    uint8_t placedBy = 0;
    stream.ReadByte(side).ReadByte(m_nSlopeKind);
    stream.ReadUShort(m_wSlopeStart).ReadUShort(m_wSlopeEnd).ReadUShort(m_wHeightStart).ReadUShort(m_wHeightEnd);
    stream.ReadInt(m_tLastHit).ReadInt(m_tLastService).ReadUShort(m_wSeenBefore);
    stream.ReadByte(placedBy).ReadByte(m_nPlacementClass);
    if (!StreamResult(stream))
        return 0;
    // The cast restores the sign: a side of -1 was saved as byte 255 and becomes -1 again.
    m_nSide = static_cast<int8_t>(side);
    m_nPlacedBy = static_cast<int8_t>(placedBy);
    // The side indexes the wall-shape and edge tables of edge, corner and wall pieces.
    const int32_t flags = GetPassiveKind();
    const bool sided = (flags & CornerOrEdgeBits) != 0 || GetKind() == 1 || GetKind() == 2;
    if (sided && (m_nSide < -1 || m_nSide > 3))
    {
        TraceLog("CPassive::Load: side %d out of range refused\n", static_cast<int32_t>(m_nSide));
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    return 1;
}

int32_t CPassive::InitFromType(int32_t typeId)
{
    if (!CMapObject::InitFromType(typeId))
        return 0;
    // Counts the set bits in the low 16 of the footprint; none or one gives 1, while 0x0033 has
    // four and gives 0.
    m_nSingleCell = std::popcount(GetFootprint(0) & 0xFFFFu) <= 1 ? 1 : 0;
    // One bit per player: a type hidden until seen starts with none, any other type with all
    // sixteen.
    m_wPlayerMask = (GetPassiveKind() & HiddenUntilSeenBit) != 0 ? 0 : 0xFFFF;
    return 1;
}

bool CPassive::IsObstacle(int32_t includeSpecial)
{
    const int32_t kind = GetPassiveKind();
    if ((kind & NotObstacleBit) == 0)
        return true;
    return includeSpecial != 0 && (kind & CornerOrEdgeBits) != 0;
}

bool CPassive::IsNetObject()
{
    return (GetPassiveKind() & NotObstacleBit) == 0;
}

int32_t CPassive::IsSeenBy(uint16_t playerMask)
{
    // Returns the matching bits, not 0 or 1: mask 0x0006 against seen bits 0x0005 gives 4. One
    // matching player is enough, whereas IsSeenNowBy needs all of them and ignores earlier sight.
    return playerMask & (m_wSeenBefore | m_wPlayerMask);
}

uint16_t CPassive::GetPlayerMask()
{
    return static_cast<uint16_t>(m_wSeenBefore | m_wPlayerMask);
}

bool CPassive::IsBridge() const
{
    const int32_t nibble = GetPassiveKind() & 0xF;
    return nibble >= 1 && nibble <= 4;
}

bool CPassive::IsCornerOrEdge() const
{
    // The kind wins over the flags: a piece of kind 1 to 4 is not a corner or edge piece even with
    // those bits set.
    return !IsBridge() && (GetPassiveKind() & CornerOrEdgeBits) != 0;
}

int32_t CPassive::SetTypeIndex(int32_t index)
{
    constexpr uint32_t CategoryMask = 0xFFFF0000u;
    const int32_t category = (m_nTypeId >> 16) & 0x7FFF;
    const auto& categories = CParamDatabase::Instance().GetCategories();
    if (index < 0 || category >= categories.GetSize() || index >= categories[category].GetCount())
        return 0;
    // Only the record index changes: id 0x00030005 with index 7 becomes 0x00030007, still in
    // category 3.
    const int32_t typeId =
        static_cast<int32_t>((static_cast<uint32_t>(m_nTypeId) & CategoryMask) | static_cast<uint32_t>(index));
    const CParRecord* record = CParamDatabase::Instance().GetRecord(typeId);
    // Asking for the current type also returns 0, so callers can't tell "no change" from a
    // failure.
    if (typeId == m_nTypeId || record == nullptr)
        return 0;
    const CParRecord* before = m_pTypeRecord;
    m_pTypeRecord = record;
    // A record whose meshes cannot be had leaves the object as it was.
    if (!TakeTypeResources(false))
    {
        m_pTypeRecord = before;
        return 0;
    }
    // The id is stored last, so a failed switch only has to put the record pointer back.
    m_nTypeId = typeId;
    return 1;
}

int32_t CPassive::CollidesWithBuilding(const CMapObject* placed, int32_t x, int32_t y, int32_t level, int32_t facing,
                                       int32_t)
{
    if (placed == nullptr || m_ptLoc.GetLevel() != level)
        return 0;
    // Tests the placed object's footprint against this object's own cell alone, not against this
    // object's footprint.
    return placed->FootprintCoversAt(x, y, facing, m_ptLoc.GetCellX(), m_ptLoc.GetCellY()) ? 1 : 0;
}

int32_t CPassive::CollidesWithBuildingAlt(const CMapObject* placed, int32_t x, int32_t y, int32_t level,
                                          int32_t facing, int32_t unused)
{
    // The qualified name bypasses virtual dispatch, so a subclass that overrides the first test
    // doesn't change this one.
    return CPassive::CollidesWithBuilding(placed, x, y, level, facing, unused);
}

int32_t CPassive::PlaceBridge(int32_t cellX, int32_t cellY, int32_t alpha, int32_t rawZ, int32_t side)
{
    return PlacePiece(cellX, cellY, alpha, rawZ, side);
}

int32_t CPassive::PlaceWithExtra(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t side)
{
    return CreatePosWithParam(cellX, cellY, level, alpha, side);
}

int32_t CPassive::CreatePosWithParam(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t side)
{
    // Stored before CreatePos so that the side is already set while placement runs.
    m_nSide = static_cast<int8_t>(side);
    return CreatePos(cellX, cellY, level, alpha, 0, 1);
}

uint32_t CArtefact::GetClassId() const
{
    return ClassIds::Artefact;
}

bool CArtefact::CountsAsUnowned()
{
    return true;
}

uint32_t C2040211::GetClassId() const
{
    return ClassIds::C2040211;
}

uint32_t C8040211::GetClassId() const
{
    return ClassIds::C8040211;
}

uint32_t C4040211::GetClassId() const
{
    return ClassIds::C4040211;
}

uint32_t C14040211::GetClassId() const
{
    return ClassIds::C14040211;
}

uint32_t C34040211::GetClassId() const
{
    return ClassIds::C34040211;
}

int32_t C34040211::GetCarriedEquipmentType() const
{
    // Without a record the answer is -1, the value that names no type, rather than 0, which is a
    // valid id.
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetInt(FieldCarriedEquipment) : -1;
}

uint32_t CArtefactHolder::GetClassId() const
{
    return ClassIds::ArtefactHolder;
}
