// The saved form of units: eight groups of fields after the scripted object's part.
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/TypeIdStreams.h"
#include "objects/TypeRecordFields.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitStreams.h"
#include "players/CPlayer.h"
#include "world/route/RegionGraph.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Each poison entry takes at least its two values and a reference.
constexpr int32_t PoisonEntrySize = 12;
// A cap of 65536 entries, which is 786432 bytes at the smallest entry size. LoadPoisonList tests a
// count against it before it reads an entry.
constexpr int32_t MaxPoisonEntries = 1 << 16;
// A region path crosses at most every region of both levels once.
constexpr int32_t MaxSavedRegions = route::ChunkCount * route::ChunkCount * route::MaxRegionsPerChunk * 2;
// One byte each for x, y and flags. It must match what SaveRegionPath writes for an entry, because
// LoadRegionPath multiplies by it to test a count against the bytes left.
constexpr int32_t SavedRegionSize = 3;

// For fields that own a count on their object. A unit that is loaded over may already hold one, so
// the old object is released first. The field is then nulled, so it no longer points at the
// released object whatever the read does.
template <class T>
void ReadCountedRef(CStream& stream, T*& reference)
{
    if (reference != nullptr)
        reference->Release();
    reference = nullptr;
    // The namespace qualifier is needed: without it the name would find this template again and
    // recurse.
    units::ReadCountedRef(stream, reference);
}

// Signed bytes and 64-bit words as the stream's unsigned forms.
CStream& WriteS8(CStream& stream, int8_t value)
{
    // The cast keeps the bit pattern: -1 goes out as 255, and ReadS8 turns 255 back into -1.
    return stream.WriteByte(static_cast<uint8_t>(value));
}

// The stream fills unsigned bytes, so the value passes through a local one. It starts at 0, which
// is what the field gets if the read stores nothing.
CStream& ReadS8(CStream& stream, int8_t& value)
{
    uint8_t byte = 0;
    stream.ReadByte(byte);
    value = static_cast<int8_t>(byte);
    return stream;
}

// Only the type changes, not the bits: a word with its top bit set is written as a negative
// number, and ReadU64 casts it back to the same value.
CStream& WriteU64(CStream& stream, uint64_t value)
{
    return stream.WriteInt64(static_cast<int64_t>(value));
}

CStream& ReadU64(CStream& stream, uint64_t& value)
{
    int64_t word = 0;
    stream.ReadInt64(word);
    value = static_cast<uint64_t>(word);
    return stream;
}

void WriteShort3(CStream& stream, const CShort3& point)
{
    stream.WriteShort(point.x).WriteShort(point.y).WriteShort(point.z);
}

// The loaded units whose saved region entries wait for their world's regions (CMoveable::RestoreLoadedRegionPaths).
// Never destroyed: units may still go while the program's statics are torn down.
std::vector<CMoveable*>& LoadedRegionPaths()
{
    // The list holds bare pointers without a count, so a listed unit has to be taken off through
    // ForgetLoadedRegionPath before it is destroyed.
    static auto* units = new std::vector<CMoveable*>;
    return *units;
}

// Reads in the order WriteShort3 writes. A failed read also marks the stream StateNotAllowed, so
// the caller finds the refusal in the stream and needs no result from here.
void ReadShort3(CStream& stream, CShort3& point)
{
    stream.ReadShort(point.x).ReadShort(point.y).ReadShort(point.z);
    if (!stream.IsGood())
        stream.SetState(CStream::StateNotAllowed);
}
} // namespace

// The base part goes first, and if it fails no group is written. The result speaks for the base
// part alone; trouble while writing the groups has to be looked up in the stream.
int CMoveable::Save(CStream& stream)
{
    if (CScriptedActive::Save(stream) == 0)
        return 0;
    SaveGroups(stream);
    return 1;
}

// Mirrors Save, then finds again what the groups do not hold. The animation record is a pointer,
// so it is looked up through the type record. A group that refuses its data says so through the
// stream's state, not through this result.
int CMoveable::Load(CStream& stream)
{
    if (CScriptedActive::Load(stream) == 0)
        return 0;
    LoadGroups(stream);
    const int32_t animationId =
        m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(UnitTypeFields::AnimationRecord, -1) : -1;
    // A missing type record and a type without the field both give -1, and a negative id is never
    // looked up. Both cases therefore end in the refusal below, with -1 in the log.
    m_pAnimRec = animationId >= 0 ? GetParamRecord(animationId) : nullptr;
    if (m_pAnimRec == nullptr)
    {
        TraceLog("Saved unit refused: its type has no animation record %d\n", animationId);
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    // These two steps come after the refusal above, so they run only for a unit whose type record
    // and animation record are both present.
    BuildHookPoints();
    TakeMovementKindFromType();
    return 1;
}

// The groups carry no tags or lengths, so the order and width of the writes are the format.
// LoadGroups must read the same fields in the same order with the same widths; a field added on
// one side alone shifts everything after it.
void CMoveable::SaveGroups(CStream& stream)
{
    // 1: destination and routes.
    stream.WriteByte(m_destX).WriteByte(m_destY).WriteUInt(m_dwDestFlags).WriteUShort(m_wTurnParam);
    WriteU64(stream, m_route);
    WriteU64(stream, m_airRoute);
    WriteU64(stream, m_savedRoute);
    // 2: the step.
    stream.WriteByte(m_planDestX).WriteByte(m_planDestY).WriteShort(makeWayCost).WriteByte(m_stepCode);
    stream.WriteUShort(m_wStepAux).WriteUShort(m_wStepTicks).WriteUShort(m_wStepLeft);
    stream.WriteUShort(m_stepTargetX).WriteUShort(m_stepTargetY).WriteUShort(m_stepTargetZ);
    stream.WriteByte(m_curveCode).WriteByte(m_targetFacing).WriteByte(m_turnBase).WriteByte(m_curveStart);
    // 3: animation, posture and flags.
    stream.WriteUShort(m_wAnimLast).WriteUShort(m_wAnimFirst);
    stream.WriteShort(m_stepDX).WriteShort(m_stepDY).WriteShort(m_stepDZ);
    WriteS8(stream, m_stepDFacing);
    WriteS8(stream, m_curveSpan);
    stream.WriteShort(m_wAnimDelta);
    WriteS8(stream, m_lean);
    WriteS8(stream, m_pitchA);
    WriteS8(stream, m_pitchB);
    stream.WriteUShort(m_wSpinRate).WriteByte(m_bySpinPhase).WriteUInt(m_dwMoveFlags).WriteUInt(m_dwAnimFlags);
    stream.WriteByte(m_waitCount).WriteByte(m_nRouteGroupFails).WriteUShort(m_wRouteGroup);
    stream.WriteUShort(m_wGroupWaitSeq).WriteInt(m_nReserved).WriteUShort(m_wHeightTotal);
    stream.WriteUShort(m_wHeightTicks);
    // 4: effects, links and talk.
    units::WriteRef(stream, m_effectPairA[0]);
    units::WriteRef(stream, m_effectPairA[1]);
    units::WriteRef(stream, m_effectPairB[0]);
    units::WriteRef(stream, m_effectPairB[1]);
    stream.WriteUShort(m_wHeightOffset);
    units::WriteRef(stream, m_pOrderTarget);
    units::WriteRef(stream, m_pLinkedObject);
    stream.WriteShort(fallTicks).WriteByte(m_specialPosture).WriteByte(m_walkVariants);
    units::WriteRef(stream, m_pSpecialObject);
    // The memory is written as it stands, so the size and layout of m_talk are part of the format.
    stream.write(m_talk, sizeof m_talk);
    stream.WriteInt(m_idleLimit).WriteInt(m_idleTime);
    // The flag tells LoadGroups whether the words follow. Their number is fixed by
    // SpecialRecordWords and is not written, so changing that constant changes the format.
    stream.WriteUInt(m_pSpecialRecord != nullptr ? 1 : 0);
    if (m_pSpecialRecord != nullptr)
        for (int32_t i = 0; i < SpecialRecordWords; ++i)
            stream.WriteInt(m_pSpecialRecord[i]);
    // 5: damage modifiers.
    for (int16_t value : damageAdd)
        stream.WriteShort(value);
    // Arrays like this one are written without a count. Both sides take the length from the
    // member's declaration, so resizing the member moves every later field in the stream.
    for (int32_t value : damageAdd2)
        stream.WriteInt(value);
    for (int32_t value : damagePercent)
        stream.WriteInt(value);
    stream.WriteInt(rangeAdd);
    for (int32_t value : fightDamagePercent)
        stream.WriteInt(value);
    stream.WriteInt(fightDamageProbability).WriteInt(poissonDamageAdd).WriteInt(poissonTicksLimit).WriteInt(reloadAdd);
    for (int32_t value : damageClassModifierAdd)
        stream.WriteInt(value);
    // 6: fighting and tower duty.
    units::WriteRef(stream, weapon);
    units::WriteRef(stream, magicWeapon);
    stream.WriteInt(targetIsObject);
    units::WriteRef(stream, attackTarget);
    WriteShort3(stream, actionPoint);
    stream.WriteInt(shotsLeft).WriteInt(attackKind).WriteInt(aimHint).WriteInt(attackPose).WriteInt(actionFrame);
    stream.WriteByte(abilityNumber);
    stream.WriteByte(abilityTargetKind);
    WriteS8(stream, m_nSpecialMode);
    stream.WriteByte(attackAllies);
    stream.WriteUShort(towerAction);
    for (uint16_t word : towerActionPoint)
        stream.WriteUShort(word);
    stream.WriteUShort(towerActionArg).WriteUShort(towerReserved[0]).WriteUShort(towerReserved[1]);
    stream.WriteUShort(towerActionNumber);
    WriteTypeIdAsName(stream, m_reservedTypeId);
    units::WriteRef(stream, towerActionTarget);
    stream.WriteByte(towerScriptMode).WriteByte(towerAutoAction).WriteByte(towerLookTicks);
    WriteS8(stream, pendingSpecialAnim);
    stream.WriteInt(conversionTicks).WriteInt(conversionTotal).WriteByte(homePlayer);
    stream.WriteInt(lifeTicks).WriteInt(lifeTotal).WriteInt(paralysisTicks).WriteInt(frenzyTicks);
    // 7: timed states and poison.
    units::WriteRef(stream, paralysisEffect);
    units::WriteRef(stream, conversionEffect);
    units::WriteRef(stream, frenzyEffect);
    units::WriteRef(stream, lifeEffect);
    WriteTypeIdAsName(stream, lifeEndEffectType);
    units::WriteRef(stream, master);
    units::WriteRef(stream, timedStateSource);
    stream.WriteInt(m_scriptValue);
    WriteTypeIdAsName(stream, m_actionTypeId);
    // The count must come before the entries, because LoadPoisonList checks it before it reads any
    // of them.
    stream.WriteInt(static_cast<int32_t>(poisonList.size())).WriteInt(poisonListGrowBy);
    for (const PoisonEntry& entry : poisonList)
    {
        stream.WriteInt(entry.ticksLeft);
        stream.WriteFloat(entry.damagePerTick);
        units::WriteRef(stream, entry.poisoner);
    }
    stream.WriteFloat(poisonCarry);
    stream.WriteInt(reloadTicks);
    // 8: armour and modifier values.
    for (uint16_t value : m_anItemArmour)
        stream.WriteUShort(value);
    for (uint16_t value : m_anItemArmour2)
        stream.WriteUShort(value);
    for (int8_t value : m_anArmourPercent)
        WriteS8(stream, value);
    for (int8_t value : timedArmourPercent)
        WriteS8(stream, value);
    stream.WriteInt(timedArmourTicks).WriteInt(poissonArmour);
    for (int32_t value : m_modifiers)
        stream.WriteInt(value);
    units::WriteRef(stream, m_pAuraDamageSource);
    units::WriteRef(stream, m_pAuraPoisonSource);
    // 9: the planned region path.
    SaveRegionPath(stream);
    // 10: whether the last flight step moved the flyer (its arrival check depends on it).
    stream.WriteByte(m_lastFlightStepMoved);
}

// A path has two forms. After a load the raw entries wait in m_savedRegionPath until
// RestoreRegionPath turns them into regions. A unit saved in between writes those entries back
// unchanged, so the path is not lost. Both branches write the same layout: a count, then three
// bytes per region.
void CMoveable::SaveRegionPath(CStream& stream) const
{
    if (!m_savedRegionPath.empty())
    {
        stream.WriteInt(static_cast<int32_t>(m_savedRegionPath.size()));
        for (const SSavedRegion& entry : m_savedRegionPath)
            stream.WriteByte(entry.x).WriteByte(entry.y).WriteByte(entry.flags);
        return;
    }
    stream.WriteInt(static_cast<int32_t>(m_regionPath.size()));
    for (const CRefCountedPtr<CPathRegion>& region : m_regionPath)
    {
        const CPathRegion* r = region.Get();
        // A null region still writes three zero bytes, so the number of entries agrees with the
        // count already written. Coordinates are cut to one byte and come back intact only from 0
        // to 255.
        stream.WriteByte(r != nullptr ? static_cast<uint8_t>(r->m_x) : 0);
        stream.WriteByte(r != nullptr ? static_cast<uint8_t>(r->m_y) : 0);
        stream.WriteByte(r != nullptr ? r->m_flags : 0);
    }
}

// Reads only the raw entries; pointers to regions are made later by RestoreRegionPath. Both forms
// are emptied first, so after a refusal the unit has no path instead of its earlier one.
void CMoveable::LoadRegionPath(CStream& stream)
{
    m_regionPath.clear();
    m_savedRegionPath.clear();
    int32_t count = 0;
    stream.ReadInt(count);
    if (!stream.IsGood())
        return;
    // The count is tested before the resize, so a damaged value cannot cause a huge allocation. A
    // path of 40 regions, for example, needs 120 readable bytes. The product is taken in 64 bits
    // so that it cannot overflow.
    if (count < 0 || count > MaxSavedRegions ||
        static_cast<int64_t>(count) * SavedRegionSize > stream.GetReadableBound())
    {
        TraceLog("Saved unit refused: a region path of %d regions\n", count);
        stream.SetState(CStream::StateNotAllowed);
        return;
    }
    m_savedRegionPath.resize(static_cast<size_t>(count));
    for (SSavedRegion& entry : m_savedRegionPath)
        stream.ReadByte(entry.x).ReadByte(entry.y).ReadByte(entry.flags);
    // A path that was cut short is dropped whole, and the unit does not join the waiting list.
    if (!stream.IsGood())
    {
        m_savedRegionPath.clear();
        stream.SetState(CStream::StateNotAllowed);
        return;
    }
    std::vector<CMoveable*>& waiting = LoadedRegionPaths();
    // An empty path has nothing to restore, so it is not queued. The search keeps a unit that is
    // loaded twice from being listed twice.
    if (count != 0 && std::find(waiting.begin(), waiting.end(), this) == waiting.end())
        waiting.push_back(this);
}

// Restores the waiting units that belong to this world and keeps the others for a later call. The
// lookup in RestoreRegionPath goes by coordinates and names no world, so this has to be called
// when the route regions are those of the given world.
void CMoveable::RestoreLoadedRegionPaths(const CW* world)
{
    std::vector<CMoveable*>& waiting = LoadedRegionPaths();
    std::vector<CMoveable*> kept;
    for (CMoveable* unit : waiting)
    {
        const CPlayer* owner = unit->GetPlayer();
        // A unit waits on only if its owner has a world and it is a different one. Without an
        // owner, or with an owner that has no world, there is nothing to wait for and the unit is
        // restored now.
        if (owner != nullptr && owner->GetWorld() != nullptr && owner->GetWorld() != world)
            kept.push_back(unit);
        else
            unit->RestoreRegionPath();
    }
    waiting.swap(kept);
}

// Takes the unit off the waiting list, where RestoreLoadedRegionPaths would otherwise follow a
// pointer to a destroyed unit. It does nothing for a unit that is not listed, and it leaves the
// saved entries alone.
void CMoveable::ForgetLoadedRegionPath()
{
    std::vector<CMoveable*>& waiting = LoadedRegionPaths();
    waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
}

// Both forms must go: entries left in m_savedRegionPath would be written by the next save, or
// turned back into a path by a later restore. The unit may stay on the waiting list, since
// RestoreRegionPath returns at once when there are no entries.
void CMoveable::ForgetRegionPath()
{
    m_regionPath.clear();
    m_savedRegionPath.clear();
}

// Makes one region per saved entry, in the same order, so the path keeps its length and positions.
// An entry shares the region standing in the graph if that still matches, and otherwise gets a
// region of its own.
void CMoveable::RestoreRegionPath()
{
    if (m_savedRegionPath.empty())
        return;
    // The bits that must agree for a standing region to count as the saved one. They are also the
    // only flags copied to a newly made region.
    constexpr uint8_t shape = CPathRegion::FlagLevel | CPathRegion::ClassMask;
    m_regionPath.clear();
    m_regionPath.reserve(m_savedRegionPath.size());
    for (const SSavedRegion& entry : m_savedRegionPath)
    {
        const int32_t level = entry.flags & CPathRegion::FlagLevel;
        // The class is shifted down and cut to its lowest bit, so class 2 gives slice 0 and class
        // 3 gives slice 1. The level above is only masked, not shifted.
        const int32_t slice = ((entry.flags & CPathRegion::ClassMask) >> CPathRegion::ClassShift) & 1;
        // An entry saved without FlagLive is not looked up, even if a region now stands at its
        // place.
        CPathRegion* standing =
            (entry.flags & CPathRegion::FlagLive) != 0 ? route::RegionAt(entry.x, entry.y, level, slice) : nullptr;
        // The region found is compared with the entry in coordinates, level and full class. The
        // slice alone would not do, because classes 1 and 3 share slice 1.
        if (standing != nullptr && standing->m_x == entry.x && standing->m_y == entry.y &&
            (standing->m_flags & shape) == (entry.flags & shape))
        {
            m_regionPath.emplace_back(standing);
            continue;
        }
        // Keeps the place and shape of a region that has no match in the graph. Nothing else here
        // holds the new object, so Adopted hands it to the path, unlike the shared region above.
        auto* gone = new CPathRegion;
        gone->m_x = entry.x;
        gone->m_y = entry.y;
        gone->m_flags = static_cast<uint8_t>(entry.flags & shape);
        m_regionPath.push_back(CRefCountedPtr<CPathRegion>::Adopted(gone));
    }
    // From here on SaveRegionPath writes from m_regionPath again.
    m_savedRegionPath.clear();
}

// Replaces the whole list. The old poisoners are released before the clear, since their pointers
// are gone afterwards. A bad count leaves the list empty and the stream marked StateNotAllowed.
void CMoveable::LoadPoisonList(CStream& stream)
{
    for (PoisonEntry& entry : poisonList)
        if (entry.poisoner != nullptr)
            entry.poisoner->Release();
    poisonList.clear();
    int32_t count = 0;
    stream.ReadInt(count).ReadInt(poisonListGrowBy);
    if (!stream.IsGood())
        return;
    // The smallest possible size is used: 100 entries need at least 1200 readable bytes. A count
    // that passes can still run out of data, so the loop below watches the stream as well.
    if (count < 0 || count > MaxPoisonEntries ||
        static_cast<int64_t>(count) * PoisonEntrySize > stream.GetReadableBound())
    {
        TraceLog("Saved unit refused: %d poison entries\n", count);
        stream.SetState(CStream::StateNotAllowed);
        return;
    }
    for (int32_t i = 0; i < count && stream.IsGood(); ++i)
    {
        PoisonEntry entry;
        stream.ReadInt(entry.ticksLeft);
        stream.ReadFloat(entry.damagePerTick);
        // The reader is called directly here, not through the releasing template above, because a
        // fresh entry has no earlier poisoner to give back.
        units::ReadCountedRef(stream, entry.poisoner);
        // The list now holds the poisoner's reference, and the loop at the top of this method
        // gives it back on the next load. An entry whose read failed is added too, so a reference
        // it may have taken is not dropped.
        poisonList.push_back(entry);
    }
    if (!stream.IsGood())
        stream.SetState(CStream::StateNotAllowed);
}

// Follows SaveGroups field by field. It does not stop at a failed read, so the steps that allocate
// or loop on stream data check the stream themselves.
void CMoveable::LoadGroups(CStream& stream)
{
    // 1
    stream.ReadByte(m_destX).ReadByte(m_destY).ReadUInt(m_dwDestFlags).ReadUShort(m_wTurnParam);
    ReadU64(stream, m_route);
    ReadU64(stream, m_airRoute);
    ReadU64(stream, m_savedRoute);
    // 2
    stream.ReadByte(m_planDestX).ReadByte(m_planDestY).ReadShort(makeWayCost).ReadByte(m_stepCode);
    stream.ReadUShort(m_wStepAux).ReadUShort(m_wStepTicks).ReadUShort(m_wStepLeft);
    stream.ReadUShort(m_stepTargetX).ReadUShort(m_stepTargetY).ReadUShort(m_stepTargetZ);
    stream.ReadByte(m_curveCode).ReadByte(m_targetFacing).ReadByte(m_turnBase).ReadByte(m_curveStart);
    // 3
    stream.ReadUShort(m_wAnimLast).ReadUShort(m_wAnimFirst);
    stream.ReadShort(m_stepDX).ReadShort(m_stepDY).ReadShort(m_stepDZ);
    ReadS8(stream, m_stepDFacing);
    ReadS8(stream, m_curveSpan);
    stream.ReadShort(m_wAnimDelta);
    ReadS8(stream, m_lean);
    ReadS8(stream, m_pitchA);
    ReadS8(stream, m_pitchB);
    stream.ReadUShort(m_wSpinRate).ReadByte(m_bySpinPhase).ReadUInt(m_dwMoveFlags).ReadUInt(m_dwAnimFlags);
    stream.ReadByte(m_waitCount).ReadByte(m_nRouteGroupFails).ReadUShort(m_wRouteGroup);
    stream.ReadUShort(m_wGroupWaitSeq).ReadInt(m_nReserved).ReadUShort(m_wHeightTotal);
    stream.ReadUShort(m_wHeightTicks);
    // 4
    ReadCountedRef(stream, m_effectPairA[0]);
    ReadCountedRef(stream, m_effectPairA[1]);
    ReadCountedRef(stream, m_effectPairB[0]);
    ReadCountedRef(stream, m_effectPairB[1]);
    stream.ReadUShort(m_wHeightOffset);
    ReadCountedRef(stream, m_pOrderTarget);
    ReadCountedRef(stream, m_pLinkedObject);
    stream.ReadShort(fallTicks).ReadByte(m_specialPosture).ReadByte(m_walkVariants);
    ReadCountedRef(stream, m_pSpecialObject);
    stream.read(m_talk, sizeof m_talk);
    stream.ReadInt(m_idleLimit).ReadInt(m_idleTime);
    uint32_t special = 0;
    stream.ReadUInt(special);
    // An earlier record is freed whatever the flag says, so a unit saved without one ends with a
    // null pointer.
    delete[] m_pSpecialRecord;
    m_pSpecialRecord = nullptr;
    // Any nonzero flag counts as present, though SaveGroups writes 1. The array starts zeroed, so
    // words that a failing stream does not deliver stay 0.
    if (special != 0 && stream.IsGood())
    {
        m_pSpecialRecord = new int32_t[SpecialRecordWords]();
        for (int32_t i = 0; i < SpecialRecordWords; ++i)
            stream.ReadInt(m_pSpecialRecord[i]);
    }
    // 5
    for (int16_t& value : damageAdd)
        stream.ReadShort(value);
    for (int32_t& value : damageAdd2)
        stream.ReadInt(value);
    for (int32_t& value : damagePercent)
        stream.ReadInt(value);
    stream.ReadInt(rangeAdd);
    for (int32_t& value : fightDamagePercent)
        stream.ReadInt(value);
    stream.ReadInt(fightDamageProbability).ReadInt(poissonDamageAdd).ReadInt(poissonTicksLimit).ReadInt(reloadAdd);
    for (int32_t& value : damageClassModifierAdd)
        stream.ReadInt(value);
    // 6
    ReadCountedRef(stream, weapon);
    ReadCountedRef(stream, magicWeapon);
    stream.ReadInt(targetIsObject);
    ReadCountedRef(stream, attackTarget);
    ReadShort3(stream, actionPoint);
    stream.ReadInt(shotsLeft).ReadInt(attackKind).ReadInt(aimHint).ReadInt(attackPose).ReadInt(actionFrame);
    stream.ReadByte(abilityNumber);
    stream.ReadByte(abilityTargetKind);
    ReadS8(stream, m_nSpecialMode);
    stream.ReadByte(attackAllies);
    stream.ReadUShort(towerAction);
    for (uint16_t& word : towerActionPoint)
        stream.ReadUShort(word);
    stream.ReadUShort(towerActionArg).ReadUShort(towerReserved[0]).ReadUShort(towerReserved[1]);
    stream.ReadUShort(towerActionNumber);
    ReadTypeIdByName(stream, m_reservedTypeId);
    ReadCountedRef(stream, towerActionTarget);
    stream.ReadByte(towerScriptMode).ReadByte(towerAutoAction).ReadByte(towerLookTicks);
    ReadS8(stream, pendingSpecialAnim);
    stream.ReadInt(conversionTicks).ReadInt(conversionTotal).ReadByte(homePlayer);
    stream.ReadInt(lifeTicks).ReadInt(lifeTotal).ReadInt(paralysisTicks).ReadInt(frenzyTicks);
    // 7
    ReadCountedRef(stream, paralysisEffect);
    ReadCountedRef(stream, conversionEffect);
    ReadCountedRef(stream, frenzyEffect);
    ReadCountedRef(stream, lifeEffect);
    ReadTypeIdByName(stream, lifeEndEffectType);
    ReadCountedRef(stream, master);
    ReadCountedRef(stream, timedStateSource);
    stream.ReadInt(m_scriptValue);
    ReadTypeIdByName(stream, m_actionTypeId);
    // The list reads its own count and growth step, so it has to stand exactly between the action
    // type and poisonCarry, as in SaveGroups.
    LoadPoisonList(stream);
    stream.ReadFloat(poisonCarry);
    stream.ReadInt(reloadTicks);
    // 8
    for (uint16_t& value : m_anItemArmour)
        stream.ReadUShort(value);
    for (uint16_t& value : m_anItemArmour2)
        stream.ReadUShort(value);
    for (int8_t& value : m_anArmourPercent)
        ReadS8(stream, value);
    for (int8_t& value : timedArmourPercent)
        ReadS8(stream, value);
    stream.ReadInt(timedArmourTicks).ReadInt(poissonArmour);
    for (int32_t& value : m_modifiers)
        stream.ReadInt(value);
    ReadCountedRef(stream, m_pAuraDamageSource);
    ReadCountedRef(stream, m_pAuraPoisonSource);
    // 9
    LoadRegionPath(stream);
    // 10
    stream.ReadByte(m_lastFlightStepMoved);
    // Brings the stored byte down to 0 or 1; a 7 in the stream, for example, becomes 1.
    m_lastFlightStepMoved = m_lastFlightStepMoved != 0 ? 1 : 0;
}
