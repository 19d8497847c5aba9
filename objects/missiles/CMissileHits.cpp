// The end of a missile: the direct hit, the blast wave whose damage falls off with distance, kill credit, capture
// and freeze, and the impact effects.
#include "objects/C411.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"
#include "objects/CActive.h"
#include "objects/CExpl.h"
#include "objects/CExplosionSequence.h"
#include "objects/CParCategory.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/missiles/MissileFlightMath.h"
#include "objects/missiles/MissileProbe.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <unordered_set>

using namespace missilemath;

namespace
{

// Height sits in the low 13 bits of a Z word. Code that writes a height back keeps the bits above
// the mask, so they must survive any change here.
constexpr int32_t HeightMask = 0x1FFF;
constexpr int32_t DeepFloor = 2048;
constexpr int32_t ImpactLift = 12;
constexpr int32_t ImpactLiftReach = 380;
constexpr int32_t GroundBand = 32;
// The front moves 64 units per FlyBlast call. At 256 units to a cell, each cell of radius takes
// four calls to cross.
constexpr int32_t BlastFrontStep = 64;
constexpr uint32_t TypeFlagVariantFive = 0x200;
constexpr uint32_t TypeFlagNoFreeze = 0x800;
// This and the next constant are field numbers in the victim's type record, read through TypeWord:
// a percentage and a bit mask.
constexpr int32_t VictimCaptureChance = 37;
constexpr int32_t VictimCaptureKinds = 38;
constexpr int32_t BuildingRuinState = 6;
constexpr int32_t SlotParalysis = 0;
constexpr int32_t SlotConversion = 1;
// Bit 4 of a unit's script-set flag byte keeps it from being captured.
constexpr uint8_t ScriptFlagNoCapture = 0x10;

// A null object, a missing record and an absent field all read as 0, so callers see no flags and
// no chance instead of having to test each case.
int32_t TypeWord(CGeneric* object, int32_t field)
{
    const CParRecord* record = object != nullptr ? object->GetTypeRecord() : nullptr;
    return record != nullptr ? record->GetIntOr(field, 0) : 0;
}

// The mask with 31 keeps the shift within the width of the word. A unit without a type record
// counts as class 0 and yields bit 0.
uint32_t ClassBit(CGeneric* unit)
{
    return 1u << (TypeWord(unit, UnitTypeFields::UnitClass) & 31);
}

// Field 0 of a type record holds the class id, which decides whether a type is built as an
// explosion or run as a sequence in SpawnEffect.
bool IsExplosionType(int32_t typeId)
{
    const CParRecord* record = GetParamRecord(typeId);
    return record != nullptr && IsA(static_cast<uint32_t>(record->GetInt(0)), ClassIds::Expl);
}

// The category index is the upper half of the type id without its top bit, so it cannot be
// negative. An index past the table counts as an empty category.
int32_t CategorySize(int32_t typeId)
{
    const auto& categories = CParamDatabase::Instance().GetCategories();
    const int32_t category = (typeId >> 16) & 0x7FFF;
    return category < categories.GetSize() ? categories[category].GetCount() : 0;
}

// Swaps the low 16 bits and keeps the category: 0x00120000 with variant 4 becomes 0x00120004. The
// variant must fit in 16 bits, or it would spill into the category.
int32_t WithVariant(int32_t typeId, int32_t variant)
{
    return (typeId & ~0xFFFF) | variant;
}

// The floor an impact stands on: 2048 on deeper levels, on level 0 the higher of the terrain and the surface.
int32_t ImpactFloor(const CShort3& point)
{
    if (point.GetLevel() != 0)
        return DeepFloor;
    const CCellLayers& layers = CellLayers();
    const int32_t index = CellIndex(point.GetCellX(), point.GetCellY());
    return std::max(layers.height[index] & HeightMask, layers.referenceHeight[index] & HeightMask);
}

// A point sunk 1 to 380 below the floor is lifted to 12 above it.
CShort3 Lifted(const CShort3& point, int32_t floor)
{
    // With a floor of 2048, a height of 2000 is 48 below and becomes 2060. A height of 1600 is 448
    // below, beyond the reach of 380, and stays as it is, as does a point exactly on the floor.
    const int32_t height = point.GetUZ() & HeightMask;
    CShort3 out = point;
    if (height < floor && floor - height <= ImpactLiftReach)
        out.SetU(point.GetUX(), point.GetUY(), static_cast<uint16_t>((point.GetUZ() & ~HeightMask) | (floor + ImpactLift)));
    return out;
}

// Sets a counted object field to another object.
void SetCounted(CGeneric*& field, CGeneric* object)
{
    // The new object is counted before the old one is released. In the other order, storing the
    // object a field already holds could drop its last reference.
    if (object != nullptr)
        object->AddRef();
    if (field != nullptr)
        field->Release();
    field = object;
}

} // namespace

// The missile can still hold a shooter that is no longer active, so both the pointer and the
// active state are tested.
bool CMissile::ShooterAlive() const
{
    return m_pShooter.Get() != nullptr && m_pShooter->IsActive();
}

// Decides who at a building suffers the hit. With a tower unit at height 300, a point at 300 or
// above picks the unit and one at 299 the building. Null and anything that is not a building come
// back unchanged.
CGeneric* CMissile::OccupantAt(CGeneric* object, const CShort3& point)
{
    if (object == nullptr || !IsA(object->GetClassId(), ClassIds::Building))
        return object;
    CGeneric* unit = static_cast<CBuilding*>(object)->GetTowerUnit();
    if (unit != nullptr && (point.GetUZ() & HeightMask) >= (unit->GetPosition().GetUZ() & HeightMask))
        return unit;
    return object;
}

// Sparing needs the record's flag and a shooter pointer that is still set, though the shooter need
// not be active. Without a shooter nobody is spared.
bool CMissile::IsSparedAlly(CGeneric* object) const
{
    if (RecordValue(FieldSpareAllies, 0) == 0 || m_pShooter.Get() == nullptr || object == nullptr ||
        !IsA(object->GetClassId(), ClassIds::Active))
        return false;
    CPlayer* theirs = object->GetPlayer();
    CPlayer* own = m_pShooter->GetPlayer();
    // The test runs one way: the target's side is looked up in the shooter's alliance mask, so the
    // target's own alliances play no part.
    return theirs != nullptr && own != nullptr && (theirs->GetIff() & own->GetAllianceMask()) != 0;
}

// Damage goes to the object, while the special effects go to the victim, which may be the unit on
// top of a struck building. Both HitDirectly and FlyBlast end here, so sparing, freezing and kill
// credit follow the same rules for direct hits and blasts.
void CMissile::HitOne(CGeneric* object, CGeneric* victim, const CShort3& point, int32_t part, const int32_t* damage)
{
    if (object == nullptr || IsSparedAlly(object))
        return;
    // Damage can destroy either object, and the victim is still used afterwards, so both are held
    // until the method returns.
    CRefPtr<CGeneric> held(object);
    CRefPtr<CGeneric> victimHeld(victim);
    // The hit points must be read before the damage is dealt, since OnDamageDealt is handed the
    // earlier value.
    const int32_t before = victim != nullptr ? victim->GetHitPoints() : 0;
    CMoveable* victimUnit = victim != nullptr ? victim->AsMoveable() : nullptr;
    // A freezing missile does no damage to the unit classes in this mask; they get the special
    // effects alone. Other classes go on to take normal damage.
    if (RecordValue(FieldFreezeTicks, 0) != 0 && victimUnit != nullptr &&
        (static_cast<uint32_t>(RecordValue(FieldFreezeOnlyClasses, 0)) & ClassBit(victimUnit)) != 0)
    {
        ApplySpecialEffects(victim);
        return;
    }
    CRefPtr<CGeneric> result;
    // Units are tried first because their path also takes the missile's damage modifiers, which
    // HitAt is not given.
    if (CMoveable* unit = object->AsMoveable())
        result = unit->HitByMissile(this, point, part, damage, m_anDamageMod);
    else if (CMapObject* mapObject = object->AsMapObject())
        result = mapObject->HitAt(this, point, part, damage, 0);
    if (g_bRPGGame != 0 && ShooterAlive())
    {
        if (CMoveable* shooterUnit = m_pShooter->AsMoveable())
            shooterUnit->OnDamageDealt(victim, before);
    }
    // A returned object is treated as a kill. Capture and freeze are tried only when nothing came
    // back.
    if (result.Get() != nullptr)
        CreditKill(result.Get());
    else
        ApplySpecialEffects(victim);
}

// An active shooter settles the matter alone: it gets HitSucs if it is of class Active, and
// otherwise nothing is counted. The credited player's statistics are used only once the shooter is
// gone or inactive.
void CMissile::CreditKill(CGeneric* result)
{
    if (ShooterAlive())
    {
        if (IsA(m_pShooter->GetClassId(), ClassIds::Active))
            static_cast<CActive*>(m_pShooter.Get())->HitSucs(result);
        return;
    }
    CPlayer* victimPlayer = result->GetPlayer();
    if (m_pCredited == nullptr || victimPlayer == nullptr)
        return;
    // The victim's player number indexes the per-side counters, so anything outside 0 to Sides - 1
    // is dropped first.
    const int32_t number = victimPlayer->GetNumber();
    if (number < 0 || number >= CPlayerStatistics::Sides)
        return;
    // Units are counted whatever their state, but a building already in state 6 is not counted.
    if (result->AsMoveable() != nullptr)
        ++m_pCredited->m_statistics.m_unitsDestroyed[number];
    else if (IsA(result->GetClassId(), ClassIds::Building) &&
             static_cast<CBuilding*>(result)->GetBuildingState() != BuildingRuinState)
        ++m_pCredited->m_statistics.m_buildingsDestroyed[number];
}

int32_t CMissile::HitDirectly(CGeneric* object, const CShort3& point)
{
    // The hit and UnregisterNet may drop other references to this missile, so one is held until
    // the return.
    CRefPtr<CMissile> self(this);
    CRefPtr<CGeneric> held(object);
    int32_t typeId = -1;
    int32_t netNumber = -1;
    CShort3 at(-1, -1, -1);
    if (object != nullptr)
    {
        typeId = object->GetTypeId();
        CMapObject* mapObject = object->AsMapObject();
        netNumber = mapObject != nullptr ? mapObject->GetNetNum() : -1;
        at = object->GetPosition();
    }
    CMapObject* shooter = m_pShooter.Get() != nullptr ? m_pShooter->AsMapObject() : nullptr;
    // Traced before any damage, so the log shows positions as they were at the moment of impact.
    // Missing objects appear as -1.
    NetTraceLog5("CMissile::Hit: misPos=(0x%x, 0x%x, 0x%x), pHtTargID=0x%X, targNetNum = %d, pHtTargPos=(0x%x, 0x%x, "
                 "0x%x), shNetNum=%d, tick=%d\n",
                 m_ptLoc.GetUX(), m_ptLoc.GetUY(), m_ptLoc.GetUZ(), typeId, netNumber,
                 object != nullptr ? at.GetUX() : -1, object != nullptr ? at.GetUY() : -1,
                 object != nullptr ? at.GetUZ() : -1, shooter != nullptr ? shooter->GetNetNum() : -1,
                 static_cast<int32_t>(g_nGameTick.load()));
    CGeneric* victim = nullptr;
    // With no object, or one that is already inactive, nothing is harmed and the victim stays
    // null, so SpawnImpact chooses the ground or air effect.
    if (object != nullptr && object->IsActive())
    {
        victim = OccupantAt(object, point);
        // The aimed part is meaningful only on the intended target; anything else struck in its
        // place gets -1.
        HitOne(object, victim, point, object == m_pTarget.Get() ? m_nTargetPart : -1, m_anDamage);
    }
    else
        m_nTicksLeft = -1;
    SpawnImpact(victim, point);
    UnregisterNet(0);
    return 1;
}

// Deals no damage itself. It lists what lies within the radius, turns the missile into a blast and
// shows the impact; FlyBlast then works through the list. Returns 1 if this call found anything to
// harm, otherwise 0.
int32_t CMissile::StartBlast(CGeneric* object, const CShort3& point)
{
    CRefPtr<CMissile> self(this);
    // The radius is summed in cells and scaled to 256 units each: 2 plus an extra 1 gives 768. A
    // negative sum counts as 0.
    const int32_t radius = std::max(0, m_nExtraBlastRadius + RecordValue(FieldBlastRadius, 0)) * 256;
    const int32_t level = point.GetLevel();
    int32_t left = std::max(0, point.GetCellX() - (radius >> 8));
    int32_t top = std::max(0, point.GetCellY() - (radius >> 8));
    int32_t right = std::min(CCellLayers::Size - 1, point.GetCellX() + (radius >> 8));
    int32_t bottom = std::min(CCellLayers::Size - 1, point.GetCellY() + (radius >> 8));
    // The search stays inside the world that holds the impact point. The rectangle's right and
    // bottom edges are exclusive, hence the - 1.
    if (CW* world = GetWorldAt(point.GetCellX(), point.GetCellY()))
    {
        left = std::max(left, world->m_rect.left);
        top = std::max(top, world->m_rect.top);
        right = std::min(right, world->m_rect.right - 1);
        bottom = std::min(bottom, world->m_rect.bottom - 1);
    }
    std::unordered_set<const CGeneric*> seen;
    std::vector<HitListEntry> found;
    if (left <= right && top <= bottom)
    {
        // The walk goes by whole blocks and can offer objects outside the cell rectangle; the
        // distance test below makes the exact cut.
        objectgrid::Walk(left >> CCellLayers::BlockShift, top >> CCellLayers::BlockShift,
                         (right >> CCellLayers::BlockShift) + 1, (bottom >> CCellLayers::BlockShift) + 1, false,
                         [&](CGeneric* candidate)
                         {
                             CMapObject* mapObject = candidate != nullptr ? candidate->AsMapObject() : nullptr;
                             // Effects have nothing a blast could harm; other missiles are shot down.
                             if (mapObject == nullptr || mapObject == this || !mapObject->IsActive() ||
                                 (IsA(mapObject->GetClassId(), ClassIds::C411) &&
                                  !IsA(mapObject->GetClassId(), ClassIds::Missile)) ||
                                 mapObject->IsAttackable() != 1 || mapObject->GetPosition().GetLevel() != level ||
                                 seen.count(mapObject) != 0)
                                 return;
                             CShort3 aim;
                             int32_t unused = 0;
                             if (IsA(mapObject->GetClassId(), ClassIds::Building))
                             {
                                 // A negative result means no hit point was found, and the
                                 // building's own position is used instead.
                                 if (static_cast<CBuilding*>(mapObject)->GetHitPoint(point, 0, m_nAimAtTowerUnit, aim,
                                                                                      unused) < 0)
                                     aim = mapObject->GetPosition();
                             }
                             else
                                 mapObject->GetAttachPos(0, 0, 0, aim);
                             CShort3 centre;
                             mapObject->GetCentrePos(centre);
                             const int32_t height = point.GetUZ() & HeightMask;
                             // The smaller height gap counts, so tall objects are not judged by
                             // one point alone. For a blast at 500, an aim point at 300 and a
                             // centre at 450, dz is 50.
                             const int32_t dz = std::min(std::abs((aim.GetUZ() & HeightMask) - height),
                                                         std::abs((centre.GetUZ() & HeightMask) - height));
                             const CShort3& at = mapObject->GetPosition();
                             const int32_t distance =
                                 std::min(Distance3(aim.GetUX() - point.GetUX(), aim.GetUY() - point.GetUY(), dz),
                                          Distance3(at.GetUX() - point.GetUX(), at.GetUY() - point.GetUY(), dz));
                             // The object struck is harmed however far its middle lies: a bomb on a tall
                             // building's roof is more than a small radius above the building's ground point.
                             if (distance >= radius && mapObject != object)
                                 return;
                             seen.insert(mapObject);
                             HitListEntry entry;
                             entry.object = mapObject;
                             // Distance 0 gives the struck object the full damage in FlyBlast.
                             // With a radius of 0 it is the one object that can get past the
                             // distance test.
                             entry.distance = mapObject == object ? 0 : distance;
                             found.push_back(std::move(entry));
                         });
    }
    // Farthest first; equal distances keep the walk's order.
    std::stable_sort(found.begin(), found.end(),
                     [](const HitListEntry& a, const HitListEntry& b) { return b.distance < a.distance; });
    const bool any = !found.empty();
    // Farthest first puts the nearest entry at the back, where FlyBlast can pop it cheaply.
    for (HitListEntry& entry : found)
        m_hitList.push_back(std::move(entry));
    // The lifetime matches the front's travel: a radius of 768 gives 12 steps of 64.
    SetLifetime(radius / BlastFrontStep);
    // The kind changes before SpawnImpact runs, and SpawnImpact tests m_nKind, so it sees the
    // blast kind and not the kind the missile flew with.
    m_nKind = KindBlast;
    m_pfnFlight = FlightOfKind(KindBlast);
    m_nBlastFront = 0;
    SpawnImpact(OccupantAt(object, point), point);
    m_flags &= ~FlagActive;
    m_ptLoc.SetU(m_ptLoc.GetUX(), m_ptLoc.GetUY(), static_cast<uint16_t>((m_ptLoc.GetUZ() & ~HeightMask) | 1));
    // Must come after SpawnImpact, which passes the missile's player mask on to the effects it
    // creates.
    SetPlayerMask(0);
    return any ? 1 : 0;
}

// Each call pushes the front outward and strikes the listed objects it has passed, nearest first,
// so distant objects are hit later than close ones.
void CMissile::FlyBlast()
{
    CRefPtr<CMissile> self(this);
    // The test uses the value before the decrement. Starting from 12, twelve calls do work, the
    // twelfth being the last, and the thirteenth unregisters the missile.
    if (m_nTicksLeft-- <= 0)
    {
        UnregisterNet(0);
        return;
    }
    m_nBlastFront += BlastFrontStep;
    // Same sum as in StartBlast, but at least 1 because the damage below is divided by it.
    const int32_t radius = std::max(1, std::max(0, m_nExtraBlastRadius + RecordValue(FieldBlastRadius, 0)) * 256);
    const bool last = m_nTicksLeft == 0;
    // The list is sorted, so the loop can stop at the first entry the front has not reached. The
    // last working call empties the list wherever the front stands.
    while (!m_hitList.empty() && (last || m_hitList.back().distance < m_nBlastFront))
    {
        // The entry leaves the list before the hit is dealt, so nothing that the hit sets off can
        // disturb the entry in use.
        HitListEntry entry = std::move(m_hitList.back());
        m_hitList.pop_back();
        CGeneric* object = entry.object.Get();
        // Objects may have died between the start of the blast and the arrival of the front.
        if (object == nullptr || !object->IsActive())
            continue;
        int32_t damage[DamageKinds];
        // Damage falls off linearly: radius 768, distance 192 and damage 100 give 576 * 100 / 768
        // = 75. The product is formed in 64 bits so that it cannot overflow before the division.
        for (int32_t i = 0; i < DamageKinds; ++i)
            damage[i] = static_cast<int32_t>(static_cast<int64_t>(radius - entry.distance) * m_anDamage[i] / radius);
        // The aim point is taken afresh, but the distance remains the one measured in StartBlast,
        // so moving away in the meantime does not lessen the damage.
        CShort3 aim;
        int32_t part = 0;
        int32_t unused = 0;
        if (IsA(object->GetClassId(), ClassIds::Building))
        {
            part = static_cast<CBuilding*>(object)->GetHitPoint(m_ptLoc, 0, m_nAimAtTowerUnit, aim, unused);
            if (part < 0)
            {
                part = 0;
                aim = object->GetPosition();
            }
        }
        else
            object->GetAttachPos(0, 0, 0, aim);
        // The occupant is judged by the aim point's height and not by the height of the burst.
        HitOne(object, OccupantAt(object, aim), aim, part, damage);
    }
}

// Needs a shooter pointer that still leads to a unit, and an active victim. Capture is tried
// before freezing, and one hit can do both.
void CMissile::ApplySpecialEffects(CGeneric* victim)
{
    CMoveable* shooter = m_pShooter.Get() != nullptr ? m_pShooter->AsMoveable() : nullptr;
    CMoveable* unit = victim != nullptr ? victim->AsMoveable() : nullptr;
    if (shooter == nullptr || unit == nullptr || !unit->IsActive())
        return;
    CPlayer* own = shooter->GetPlayer();
    CPlayer* theirs = unit->GetPlayer();
    // Capture needs a chance and a duration, a unit not barred by script, a match in both the
    // class mask and the kind mask, and two players of different sides.
    if (m_nCaptureChance > 0 && m_nCaptureTicks > 0 && (unit->GetScriptFlag() & ScriptFlagNoCapture) == 0 &&
        (m_dwCaptureClasses & ClassBit(unit)) != 0 &&
        (static_cast<uint32_t>(TypeWord(unit, VictimCaptureKinds)) & m_dwCaptureKinds) != 0 && own != nullptr &&
        theirs != nullptr && theirs->GetIff() != own->GetIff())
    {
        // The number is drawn only after every condition has passed. Moving the draw would change
        // how many random numbers the game uses.
        const int32_t draw = GameRand1(CaptureTag);
        // The two percentages multiply: 50 and 60 give 30, so remainders 0 to 29 succeed. The
        // division rounds down, so 5 and 15 give 0 and such a capture cannot succeed.
        if (draw % 100 < TypeWord(unit, VictimCaptureChance) * m_nCaptureChance / 100)
        {
            // The timed change of owner (a tower unit's building changes with it): back to the unit's side when
            // the time runs out or the shooter dies.
            unit->StartConversion(own, 0, m_nCaptureTicks, shooter);
            AttachEffect(m_captureEffectType, unit, SlotConversion);
        }
    }
    // The active state is checked again because the conversion above may have run in between.
    if (m_nFreezeTicks >= 1 && unit->IsActive() &&
        (static_cast<uint32_t>(TypeWord(unit, UnitTypeFields::UnitFlags)) & TypeFlagNoFreeze) == 0 &&
        (m_dwFreezeClasses & ClassBit(unit)) != 0)
    {
        unit->StartParalysis(m_nFreezeTicks, shooter);
        AttachEffect(m_freezeEffectType, unit, SlotParalysis);
    }
}

// An effect type of -1 means none. A unit whose slot is already filled keeps its present effect,
// so repeated hits do not stack effects.
void CMissile::AttachEffect(int32_t effectType, CGeneric* victim, int32_t slot)
{
    CMoveable* unit = victim != nullptr ? victim->AsMoveable() : nullptr;
    if (effectType == -1 || unit == nullptr)
        return;
    CGeneric** field = slot == SlotParalysis ? &unit->paralysisEffect : &unit->conversionEffect;
    if (*field != nullptr)
        return;
    // The masks of the unit and the missile are joined, so the effect carries the players of both.
    C1020411* effect = C1020411::MakeOfType(effectType, AttachedEffectTag, m_ptLoc, m_dir,
                                            static_cast<uint16_t>(unit->GetPlayerMask() | GetPlayerMask()));
    if (effect == nullptr)
        return;
    effect->SetPosition(unit->GetPosition(), CByte3(unit->GetDirection().x, 0, 0), PositionEnter);
    effect->SetTarget(unit, 1, 1);
    // The unit's field takes its own reference, and the Release after it gives up the one from
    // creation. The field is then what keeps the effect for the unit.
    SetCounted(*field, effect);
    effect->Release();
}

// The shooter's player is asked first, then the credited player, which covers a missile whose
// shooter is gone. The result is null when neither has a world.
CW* CMissile::ImpactWorld() const
{
    CGeneric* shooter = m_pShooter.Get();
    CPlayer* player = shooter != nullptr ? shooter->GetPlayer() : nullptr;
    if (player != nullptr && player->GetWorld() != nullptr)
        return player->GetWorld();
    if (m_pCredited != nullptr && m_pCredited->GetWorld() != nullptr)
        return m_pCredited->GetWorld();
    return nullptr;
}

// The type decides the route: an explosion type becomes a bound effect when there is a map object
// to follow and a free explosion otherwise, while any other type with a record is run as a
// sequence.
void CMissile::SpawnEffect(int32_t typeId, int32_t traceTag, const CShort3& point, const CByte3& direction,
                           CGeneric* boundTo)
{
    const uint16_t mask = GetPlayerMask();
    if (IsExplosionType(typeId))
    {
        if (boundTo != nullptr && boundTo->AsMapObject() != nullptr)
        {
            if (C1020411* bound = C1020411::MakeOfType(typeId, traceTag, point, direction, mask))
            {
                bound->SetTarget(boundTo->AsMapObject(), 1, 1);
                bound->Release();
            }
            return;
        }
        if (CExpl* explosion = CExpl::MakeOfType(typeId, traceTag, point, direction, mask))
            explosion->Release();
        return;
    }
    // A type id without a record produces no effect at all.
    if (GetParamRecord(typeId) == nullptr)
        return;
    auto* sequence = new CExplosionSequence();
    if (sequence == nullptr)
        return;
    sequence->Start(typeId, ImpactWorld(), point, direction, mask);
    sequence->Release();
}

// The object decides the family of variants: 3 to 5 for something struck, 0 to 2 for ground or
// air. Variants apply only to explosion types; other types are used as they stand.
void CMissile::SpawnImpact(CGeneric* object, const CShort3& point)
{
    const int32_t impact = RecordValue(FieldImpact, -1);
    if (impact == -1)
        return;
    // Only the x part of the direction is kept, so the effect does not take on the missile's other
    // angles.
    const CByte3 direction(m_dir.x, 0, 0);
    const int32_t floor = ImpactFloor(point);
    const CShort3 at = Lifted(point, floor);
    const bool explosion = IsExplosionType(impact);
    if (object != nullptr)
    {
        int32_t type = impact;
        if (explosion)
        {
            // Units get variant 4 and everything else struck gets 3. Flagged units get 5, provided
            // the category has more than five entries, so that index 5 exists.
            int32_t variant = 4;
            if (object->AsMoveable() == nullptr)
                variant = 3;
            else if ((static_cast<uint32_t>(TypeWord(object, UnitTypeFields::UnitFlags)) & TypeFlagVariantFive) != 0 &&
                     CategorySize(impact) > 5)
                variant = 5;
            type = WithVariant(impact, variant);
        }
        // Only a missile of kind 6 ties the effect to the object it struck; for other kinds the
        // effect stays at the point.
        SpawnEffect(type, m_nKind == 6 ? BoundImpactTag : ObjectImpactTag, at, direction,
                    m_nKind == 6 ? object : nullptr);
    }
    else
    {
        int32_t type = impact;
        if (explosion)
        {
            // Measured from the original point, not the lifted one. Over a floor of 2048, a height
            // of 2080 still counts as ground, while 2081 gets the air variant 2.
            const int32_t above = (point.GetUZ() & HeightMask) - floor;
            int32_t variant = 2;
            if (above <= GroundBand)
            {
                const int32_t cellType =
                    missileprobe::CellTypeAt(point.GetCellX(), point.GetCellY(), std::min(point.GetLevel(), 1));
                // Cell types 8, 9 and 10 select variant 1, all others variant 0.
                variant = cellType >= 8 && cellType <= 10 ? 1 : 0;
            }
            type = WithVariant(impact, variant);
        }
        SpawnEffect(type, GroundImpactTag, at, direction, nullptr);
    }
    // Further effects use the original, unlifted point and their type unchanged. They depend on
    // the main impact: when that is -1, the early return above skips them too.
    for (const int32_t further : m_impactTypes)
    {
        if (further != -1)
            SpawnEffect(further, FurtherImpactTag, point, direction, nullptr);
    }
}
