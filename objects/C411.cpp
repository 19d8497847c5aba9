/*
 * Implements a map object with a limited life and its own particle set, and the missile built on
 * top of it. The base counts its ticks down in Step and unregisters itself when they run out. A
 * missile is first set up from its type, which selects the flight function, and then either Init
 * takes range and damage from a shooter or ExplodeAt makes it arrive at a place at once. Save and
 * Load must handle the same fields in the same order, each starting with the base class's part.
 */
#include "objects/C411.h"

#include "app/state/GameFlowValues.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "core/NetTraceLog.h"
#include "objects/CActive.h"
#include "objects/CellLookups.h"
#include "objects/TypeIdStreams.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitStreams.h"
#include "graphics/services/CParticleSet.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/missiles/MissileProbe.h"
#include "players/CPlayer.h"

#include <algorithm>
#include <utility>

namespace
{

// Words of a missile's type record.
constexpr int32_t KindField = 33;
// Visual flags: every missile is drawn as one; a beam's start is stamped.
constexpr uint8_t VisualFlagMissile = 16;
constexpr uint8_t VisualFlagBeam = 1;

int32_t Tick()
{
    return static_cast<int32_t>(g_nGameTick.load());
}

} // namespace

uint32_t C411::GetClassId() const
{
    return ClassIds::C411;
}

uint32_t CMissile::GetClassId() const
{
    return ClassIds::Missile;
}

// Sets up what depends on the type alone; damage and range come later, from Init or ExplodeAt. A
// failure in the base class ends the set-up before any missile field changes.
int32_t CMissile::InitFromType(int32_t typeId)
{
    if (C411::InitFromType(typeId) == 0)
        return 0;
    m_target = CShort3();
    m_pTarget.Clear();
    const CParRecord* record = GetParamRecord(GetTypeId());
    // A type without a record, or without this field, counts as kind 0.
    m_nKind = record != nullptr ? record->GetIntOr(KindField, 0) : 0;
    m_pfnFlight = FlightOfKind(m_nKind);
    m_bOneShot = 1;
    m_bProbeEveryTick = 1;
    SetStateFlags(VisualFlagMissile);
    if (m_nKind == 7)
        SetStateFlagsAndTick(VisualFlagBeam);
    InitTrailPoint();
    NetTraceLog5("CMissile::Create: type=0x%X, tick=%d\n", GetTypeId(), Tick());
    return 1;
}

// Loads the shot's damage and effect values from the type record, with a fallback for each value,
// so a missing record still leaves every one of these fields defined.
void CMissile::FillFromType()
{
    const CParRecord* record = GetParamRecord(GetTypeId());
    const auto value = [record](int32_t field, int32_t fallback)
    {
        return record != nullptr ? record->GetIntOr(field, fallback) : fallback;
    };
    for (int32_t i = 0; i < DamageKinds; ++i)
        m_anDamage[i] = value(FieldDamage + i, 0);
    for (int32_t i = 0; i < DamageModifiers; ++i)
        m_anDamageMod[i] = value(FieldModifiers + i, 0);
    // A negative poison value in the record is raised to 0.
    m_nPoison = std::max(0, value(FieldPoison, 0));
    m_nPoisonTicks = value(FieldPoisonTicks, 0);
    // The capture values and the extra blast radius are not read from the record here; they are
    // reset so that nothing from earlier use stays behind.
    m_nExtraBlastRadius = m_nCaptureChance = m_nCaptureTicks = 0;
    m_dwCaptureClasses = m_dwCaptureKinds = 0;
    m_captureEffectType = -1;
    m_nFreezeTicks = value(FieldFreezeTicks, 0);
    m_dwFreezeClasses = static_cast<uint32_t>(value(FieldFreezeClasses, 0));
    m_freezeEffectType = value(FieldFreezeEffect, -1);
    m_impactTypes.clear();
}

// Gives the missile its shooter, its damage values and its range. A shooter that is a moveable
// fills the shot values itself; for any other shooter, or none, they start from the type record.
void CMissile::Init(int32_t range, CGeneric* shooter, int32_t aimAtTowerUnit)
{
    // These values serve only the trace line, where -1 stands for a missing shooter.
    int32_t x = -1;
    int32_t y = -1;
    int32_t z = -1;
    int32_t netNumber = -1;
    if (shooter != nullptr)
    {
        const CShort3& at = shooter->GetPosition();
        x = at.GetUX();
        y = at.GetUY();
        z = at.GetUZ();
        auto* mapObject = dynamic_cast<CMapObject*>(shooter);
        netNumber = mapObject != nullptr ? mapObject->GetNetNum() : -1;
    }
    NetTraceLog5("CMissile::Init: ID=0x%X, shooterPos=(0x%x, 0x%x, 0x%x), netnum=%d, tick=%d\n", GetTypeId(), x, y, z,
                 netNumber, Tick());
    m_pShooter = shooter;
    m_nAimAtTowerUnit = aimAtTowerUnit;
    if (CMoveable* unit = shooter != nullptr ? shooter->AsMoveable() : nullptr)
        unit->FillShotRecord(this);
    else
    {
        // Other active shooters (buildings) add their own damage values and class percentages to the missile's.
        FillFromType();
        // FillFromType assigns the damage arrays outright, so it has to run before the shooter
        // works on them. The class check makes the static_cast valid.
        if (shooter != nullptr && IsA(shooter->GetClassId(), ClassIds::Active))
            static_cast<CActive*>(shooter)->GetShotValues(GetTypeId(), m_anDamage, m_anDamageMod);
    }
    const CParRecord* record = GetParamRecord(GetTypeId());
    const int32_t kind = record != nullptr ? record->GetInt(KindField) : 0;
    // Kinds 3 and 4 get one and a half times the range, cut to a whole number: 5 gives 15 / 2 = 7.
    // The product is formed in 64 bits so that a large range does not overflow before the
    // division. The lifetime is set afterwards because it depends on this range.
    m_nRange = kind == 3 || kind == 4 ? static_cast<int32_t>(static_cast<int64_t>(range) * 3 / 2) : range;
    SetLifetimeFromRange();
}

// Makes the missile arrive at a given place without a flight, a shooter or a credited player. Only
// the damage values are read from the type record; the other shot values stay as they were.
void CMissile::ExplodeAt(const CShort3& position, const CByte3& direction)
{
    // With one tick left, the next Step ends the object, unless the arrival changes the count.
    SetLifetime(1);
    m_pShooter.Clear();
    m_pCredited = nullptr;
    m_nAimAtTowerUnit = 1;
    const CParRecord* record = GetParamRecord(GetTypeId());
    for (int32_t i = 0; i < DamageKinds; ++i)
        m_anDamage[i] = record != nullptr ? record->GetIntOr(FieldDamage + i, 0) : 0;
    // The missile enters the map at the position before the probe and the arrival use that place.
    SetPosition(position, direction, PositionEnter);
    CRefPtr<CMapObject> struck;
    const bool blast = record != nullptr && record->GetIntOr(FieldBlastType, 0) != 0;
    // Only a type without a blast looks for a single object to strike. With a blast, struck stays
    // null and Arrive is given no object.
    if (!blast)
        missileprobe::ProbeMissileCell(position, nullptr, 1, 0, struck);
    Arrive(position, struck.Get());
}

// The order of the writes is the stream format: a field added or moved here needs the same change
// in Load.
int CMissile::Save(CStream& stream)
{
    if (C411::Save(stream) == 0)
        return 0;
    stream.WriteInt(m_nKind);
    // The list's length goes first, because Load needs it to know how many entries follow.
    stream.WriteInt(static_cast<int32_t>(m_hitList.size())).WriteInt(m_nHitListGrowBy);
    for (const HitListEntry& entry : m_hitList)
    {
        units::WriteRef(stream, entry.object.Get());
        stream.WriteInt(entry.distance);
    }
    stream.WriteInt(m_nBlastFront);
    m_target.Save(stream);
    units::WriteRef(stream, m_pTarget.Get());
    stream.WriteByte(static_cast<uint8_t>(m_nTargetPart < 0 ? 255 : m_nTargetPart));
    units::WriteRef(stream, m_pShooter.Get());
    units::WriteRef(stream, m_pCredited);
    for (const int32_t word : m_flight)
        stream.WriteInt(word);
    for (const int32_t value : m_anDamage)
        stream.WriteInt(value);
    stream.WriteInt(m_nRange).WriteInt(m_bOneShot);
    m_ptSpare.Save(stream);
    stream.WriteInt(m_bProbeEveryTick).WriteInt(m_bHasTrailPoint).WriteInt(m_nTrailOffset);
    units::WriteRef(stream, m_pTrail.Get());
    stream.WriteInt(m_nAimAtTowerUnit).WriteInt(m_nPoison).WriteInt(m_nPoisonTicks).WriteInt(m_nExtraBlastRadius);
    for (const int32_t value : m_anDamageMod)
        stream.WriteInt(value);
    stream.WriteInt(m_nCaptureChance).WriteInt(m_nCaptureTicks).WriteUInt(m_dwCaptureClasses).WriteUInt(m_dwCaptureKinds);
    // Type ids are written as names and looked up again on loading, so the stream does not depend
    // on their numbers.
    WriteTypeIdAsName(stream, m_captureEffectType);
    stream.WriteInt(m_nFreezeTicks).WriteUInt(m_dwFreezeClasses);
    WriteTypeIdAsName(stream, m_freezeEffectType);
    stream.WriteInt(static_cast<int32_t>(m_impactTypes.size()));
    for (const int32_t type : m_impactTypes)
        WriteTypeIdAsName(stream, type);
    return stream.IsGood() ? 1 : 0;
}

// Old references are dropped before the base class loads, so a failure there does not leave the
// missile tied to its former target, shooter or trail. A later failure returns 0 with the fields
// read so far already replaced.
int CMissile::Load(CStream& stream)
{
    m_pTarget.Clear();
    m_pShooter.Clear();
    m_pTrail.Clear();
    m_hitList.clear();
    m_pCredited = nullptr;
    if (C411::Load(stream) == 0)
        return 0;
    stream.ReadInt(m_nKind);
    // The flight function is not in the stream; it is derived again from the kind, as in
    // InitFromType.
    m_pfnFlight = FlightOfKind(m_nKind);
    int32_t count = 0;
    int32_t growBy = 0;
    stream.ReadInt(count).ReadInt(growBy);
    // A stored -1 leaves the present growth step unchanged.
    if (growBy != -1)
        m_nHitListGrowBy = growBy;
    // Each entry takes a reference and a distance; they are read and let go.
    if (!stream.IsGood() || !stream.CheckCount(count, 8))
        return 0;
    m_hitList.clear();
    for (int32_t i = 0; i < count && stream.IsGood(); ++i)
    {
        HitListEntry entry;
        units::ReadRef(stream, entry.object);
        stream.ReadInt(entry.distance);
        m_hitList.push_back(std::move(entry));
    }
    stream.ReadInt(m_nBlastFront);
    m_target.Load(stream);
    units::ReadRef(stream, m_pTarget);
    uint8_t part = 0;
    stream.ReadByte(part);
    m_nTargetPart = part;
    units::ReadRef(stream, m_pShooter);
    // The credited player is a link: it holds no reference.
    units::ReadRef(stream, m_pCredited);
    for (int32_t& word : m_flight)
        stream.ReadInt(word);
    for (int32_t& value : m_anDamage)
        stream.ReadInt(value);
    stream.ReadInt(m_nRange).ReadInt(m_bOneShot);
    m_ptSpare.Load(stream);
    stream.ReadInt(m_bProbeEveryTick).ReadInt(m_bHasTrailPoint).ReadInt(m_nTrailOffset);
    units::ReadRef(stream, m_pTrail);
    stream.ReadInt(m_nAimAtTowerUnit).ReadInt(m_nPoison).ReadInt(m_nPoisonTicks).ReadInt(m_nExtraBlastRadius);
    for (int32_t& value : m_anDamageMod)
        stream.ReadInt(value);
    stream.ReadInt(m_nCaptureChance).ReadInt(m_nCaptureTicks).ReadUInt(m_dwCaptureClasses).ReadUInt(m_dwCaptureKinds);
    ReadTypeIdByName(stream, m_captureEffectType);
    stream.ReadInt(m_nFreezeTicks).ReadUInt(m_dwFreezeClasses);
    ReadTypeIdByName(stream, m_freezeEffectType);
    int32_t impacts = 0;
    stream.ReadInt(impacts);
    // The list is emptied before the count is checked, so a rejected count leaves no old types in
    // it.
    m_impactTypes.clear();
    if (!stream.IsGood() || !stream.CheckCount(impacts, 4))
        return 0;
    for (int32_t i = 0; i < impacts && stream.IsGood(); ++i)
    {
        int32_t type = -1;
        ReadTypeIdByName(stream, type);
        m_impactTypes.push_back(type);
    }
    return stream.IsGood() ? 1 : 0;
}

// Lets go of every object the missile refers to before the base class unlinks it.
uint32_t CMissile::Unlink()
{
    m_hitList.clear();
    m_pTarget.Clear();
    m_pShooter.Clear();
    m_pTrail.Clear();
    m_pCredited = nullptr;
    return C411::Unlink();
}

// Drops links into a world that is going away. An object's world is found through its owning
// player, so a reference to an object without a player is kept.
void CMissile::OnWorldRemoved(CW* world)
{
    // The loop goes over pointers to the members, so that Clear acts on the members themselves and
    // not on copies.
    for (CRefPtr<CGeneric>* held : {&m_pTarget, &m_pShooter, &m_pTrail})
    {
        CPlayer* owner = held->Get() != nullptr ? held->Get()->GetPlayer() : nullptr;
        if (owner != nullptr && owner->GetWorld() == world)
            held->Clear();
    }
    // This plain pointer does not keep the player alive, so it must not outlast the player's
    // world.
    if (m_pCredited != nullptr && m_pCredited->GetWorld() == world)
        m_pCredited = nullptr;
    C411::OnWorldRemoved(world);
}

C411::C411() = default;

// Masking with 3 keeps the variant between 0 and 3: a draw of 7 gives 3. The particle set is built
// last, from the mesh of the object that the base class has set up.
int32_t C411::InitFromType(int32_t typeId)
{
    if (CMapObject::InitFromType(typeId) == 0)
        return 0;
    // Drawn when a creator sets the object up, never when a load builds it: loading must leave the streams as the
    // save found them.
    m_bVariant = static_cast<uint8_t>(Rand() & 3);
    SetParticleSet(ParticlesSetup(this, GetMainMesh()));
    return 1;
}

bool C411::IsNetObject()
{
    return false;
}

int32_t C411::GetScreenEffectLevel()
{
    return 0;
}

int C411::Save(CStream& stream)
{
    if (CMapObject::Save(stream) == 0)
        return 0;
    stream.WriteInt(m_nTicksLeft).WriteInt(m_nLifetime);
    // A fire's smoke is part of the fire a joining player must see at once.
    return WriteOwnedParticles(stream, m_pParticleSet, IsA(GetClassId(), ClassIds::SmokeFire)) ? 1 : 0;
}

// Deletes the old particle set first, then reads the base part, the two tick counts and the
// particles in the order Save wrote them.
int C411::Load(CStream& stream)
{
    SetParticleSet(nullptr);
    if (CMapObject::Load(stream) == 0)
        return 0;
    stream.ReadInt(m_nTicksLeft).ReadInt(m_nLifetime);
    CParticleSet* set = nullptr;
    const bool ok = ReadOwnedParticles(this, GetMainMesh(), stream, set);
    // A good read that yields no set gets a fresh one, as at creation. After a failed read the
    // object still takes over whatever set was returned, and the load reports 0.
    SetParticleSet(ok && set == nullptr ? ParticlesSetup(this, GetMainMesh()) : set);
    return ok ? 1 : 0;
}

C411::~C411()
{
    delete m_pParticleSet;
}

// Counts one tick down and returns 0 on the tick that ends the life. After SetLifetime(3), two
// calls return 1 and the third unregisters the object and returns 0. A count of 0 or less means no
// limit, so the caller has to act on that single 0: a further call would return 1 again.
int32_t C411::Step(int32_t)
{
    if (m_nTicksLeft <= 0)
        return 1;
    if (--m_nTicksLeft > 0)
        return 1;
    UnregisterNet(0);
    return 0;
}

// SetLifetime makes both counts equal and Step only lowers the ticks left, so this gives 0 only if
// the ticks left were set above the lifetime in another way.
int32_t C411::IsWithinLifetime()
{
    return m_nTicksLeft <= m_nLifetime ? 1 : 0;
}

void* C411::GetParticleSet()
{
    return m_pParticleSet;
}

int32_t C411::SetLifetime(int32_t ticks)
{
    m_nTicksLeft = ticks;
    m_nLifetime = ticks;
    return 1;
}

// Particles move on full ticks only. A skipped tick or a missing set returns 1, so 0 comes only
// from the set's own Step.
int32_t C411::StepParticles()
{
    if (g_bFullTick == 0 || m_pParticleSet == nullptr)
        return 1;
    return m_pParticleSet->Step() != 0 ? 1 : 0;
}

// Takes ownership of the set and deletes the one held before. The comparison keeps a repeated call
// with the same set from deleting what it is about to store; null just removes the set.
void C411::SetParticleSet(CParticleSet* set)
{
    if (set != m_pParticleSet)
        delete m_pParticleSet;
    m_pParticleSet = set;
}
