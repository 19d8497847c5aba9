// What each magic kind does once its test has passed and its cost is paid.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CRefPtr.h"
#include "core/GameRandom.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeRecordFields.h"
#include "objects/active/BucketWalk.h"
#include "objects/buildings/CBuilding.h"
#include "objects/CExpl.h"
#include "objects/CPassive.h"
#include "objects/effects/CSmoke.h"
#include "objects/flyers/FlyingObjects.h"
#include "objects/equipment/CArmourItem.h"
#include "objects/equipment/CMagic.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <vector>

namespace
{

// Fields 37 and 39 are percentages that scale a chance, while field 36 is added to the chance as
// plain points. A type record without the field reads as 0, which makes a scaled chance 0.
constexpr int32_t SpellTargetSusceptibility = 37;
constexpr int32_t SpellCaptureBonus = 36;
constexpr int32_t SpellConversionSusceptibility = 39;
// The experience table's column of the spells' chances.
constexpr int32_t ExperienceColumn = 11;
// A bit of the unit type's flags word. A unit whose type carries it is passed over by the area
// freeze.
constexpr uint32_t SpellNoFreezeFlag = 0x800;
// The damage values and the modifiers lie in consecutive type fields, so five damages from field
// 81 take 81 to 85 and four modifiers from field 86 take 86 to 89.
constexpr int32_t SpellDamageKinds = 5;
constexpr int32_t SpellModifierKinds = 4;
constexpr int32_t FireWallLineTag = 1649;
constexpr int32_t FireWallBlockTag = 1727;
constexpr int32_t TeleportEffectTag = 1308;
// Divides a storm's or fire rain's duration into one tenth, eight tenths and one tenth. The
// divisions round down: a duration of 105 gives 10, 84 and 10, one tick short of the whole.
constexpr int32_t StormSteps = 10;
constexpr int32_t WeatherLevel = 2;
constexpr uint16_t SpellMovementModeCommand = 21;
constexpr int32_t SpellShieldIcon = 4;

// Reads a word of the object's type record, with 0 standing for a null object, a missing record or
// an absent field, so that callers can use the result in sums without testing.
int32_t SpellRecordWord(const CGeneric* object, int32_t field)
{
    const CParRecord* record = object != nullptr ? object->GetTypeRecord() : nullptr;
    return record != nullptr ? record->GetIntOr(field, 0) : 0;
}

// Swaps a building for the unit on its tower when it has one. Anything else comes back unchanged,
// null included, so callers must still test the result's kind.
CGeneric* SpellStandIn(CGeneric* object)
{
    if (object != nullptr && IsA(object->GetClassId(), ClassIds::Building))
    {
        if (CGeneric* unit = static_cast<CBuilding*>(object)->GetTowerUnit())
            return unit;
    }
    return object;
}

// The objects of the blocks covering the square of radius cells around a cell, each once, in block order; held
// while the spell works on them.
std::vector<CGeneric*> ObjectsAround(int32_t x, int32_t y, int32_t radius)
{
    std::vector<CGeneric*> found;
    // The square is clamped to the map and then widened to whole blocks, so the list can hold
    // objects well outside the radius. Callers must check level and distance themselves.
    const int32_t bx0 = std::max(0, x - radius) >> CCellLayers::BlockShift;
    const int32_t by0 = std::max(0, y - radius) >> CCellLayers::BlockShift;
    const int32_t bx1 = std::min(CCellLayers::Size - 1, x + radius) >> CCellLayers::BlockShift;
    const int32_t by1 = std::min(CCellLayers::Size - 1, y + radius) >> CCellLayers::BlockShift;
    for (int32_t by = by0; by <= by1; ++by)
    {
        for (int32_t bx = bx0; bx <= bx1; ++bx)
        {
            activebuckets::ForEach(bx, by,
                                   [&found](CGeneric* entry)
                                   {
                                       // An entry is resolved to its main object, and the search
                                       // of the list keeps an object met through several entries
                                       // from being hit twice by one spell.
                                       CGeneric* object = entry->GetMainObject();
                                       if (object == nullptr || !object->IsActive() ||
                                           std::find(found.begin(), found.end(), object) != found.end())
                                           return;
                                       // This reference keeps the object alive while the spell
                                       // kills or removes others. ReleaseAll gives it back, so a
                                       // caller must not leave its loop without reaching that
                                       // call.
                                       object->AddRef();
                                       found.push_back(object);
                                   });
        }
    }
    return found;
}

void ReleaseAll(std::vector<CGeneric*>& objects)
{
    for (CGeneric* object : objects)
        object->Release();
    objects.clear();
}

// The yaw from a caster to a cell, rounded to the nearest eighth of a turn.
int32_t RoundedYaw(int32_t yaw)
{
    // A remainder of 15 or more goes up to the next eighth: 46 leaves 14 and becomes 32, 47 leaves
    // 15 and becomes 64. The mask wraps the top end, so 250 becomes 256 and then 0.
    return ((yaw & ~31) + ((yaw & 31) > 14 ? 32 : 0)) & 255;
}

} // namespace

// The points are spent between the test and the spell, so a spell that then answers 0, for example
// because its type field is -1, has already been paid for.
int32_t CMagic::Cast()
{
    if (CanCast() == 0)
        return 0;
    CActive* holder = Caster();
    holder->UseMagicPoints(GetCost());
    return SpellWithoutTarget(GetMagicKind());
}

// The target goes to SpellOn as it was given, tower building or unit. The swap to the unit on the
// tower happens there, because some kinds act on the building itself.
int32_t CMagic::CastAt(CGeneric* target)
{
    if (CanCastOn(target, 1) == 0)
        return 0;
    Caster()->UseMagicPoints(GetCost());
    return SpellOn(GetMagicKind(), target);
}

// When the test fails, the cell reserved at the start of the animation is given up, or it would
// stay blocked. When it passes, the reservation is left standing, because Summon and Teleport take
// their destination from it.
int32_t CMagic::CastAtPoint(int32_t x, int32_t y, int32_t level)
{
    if (CanCastAt(x, y, level, 1) == 0)
    {
        CancelReservation();
        return 0;
    }
    Caster()->UseMagicPoints(GetCost());
    return SpellAt(GetMagicKind(), x, y, level);
}

// Goes straight to FireWall without looking at the magic kind, since a cast with a direction has a
// single spell behind it.
int32_t CMagic::CastWith(int32_t x, int32_t y, int32_t level, int32_t direction)
{
    if (CanCastAtEx(x, y, level, direction, 1) == 0)
    {
        CancelReservation();
        return 0;
    }
    Caster()->UseMagicPoints(GetCost());
    return FireWall(x, y, level, direction);
}

// Runs the kinds that need no target. A kind without a case here answers 1 and does nothing, so a
// new kind needs its own case to have an effect.
int32_t CMagic::SpellWithoutTarget(int32_t kind)
{
    CActive* holder = Caster();
    switch (kind)
    {
    case KindImmortalShield:
    {
        const int32_t shield = TypeWord(FieldShieldType);
        if (shield == -1)
            return 0;
        // A negative index means that no shield was added. The class test guards the cast below
        // it, because the type number comes from data and may name another sort of item.
        const int32_t index = holder->AddEquipmentFromTypeNoOut(shield, 0, 0, 0, 1);
        CGeneric* item = index >= 0 ? holder->GetEquipment(index) : nullptr;
        // The shield lasts the magic's duration and stops the caster's magic from regenerating meanwhile.
        if (item != nullptr && IsA(item->GetClassId(), ClassIds::C10421))
            static_cast<C10421*>(item)->Start(Value(FieldDuration, 0), SpellShieldIcon, 1);
        return 1;
    }
    case KindFreeze:
        FreezeAround();
        return 1;
    case KindOurWildAnimal:
    case KindOurMagicMirror:
        // The last argument matters to KindWildAnimal alone, so these two kinds keep the caster's
        // player as the owner.
        return Summon(kind, TypeWord(FieldSummonType), 0);
    case KindAroundDamage:
        DamageAround();
        return 1;
    case KindSelfHealing:
        // A unit is healed through its curing method. Another holder gets at most the hit points
        // it lacks: a heal of 50 at 180 of 200 adds 20.
        if (CMoveable* unit = holder->AsMoveable())
            unit->AddHitPointsCuring(Value(FieldHeal, 0), 1);
        else
            holder->AddHitPoints(std::min<int32_t>(Value(FieldHeal, 0),
                                                   holder->GetMaxHitPoints() - holder->GetHitPoints()));
        return 1;
    default:
        return 1;
    }
}

// Paralyses the enemy units within the radius on the caster's level. The candidates are gathered
// and held first, and the exact tests are made one by one in the loop.
void CMagic::FreezeAround()
{
    CActive* holder = Caster();
    const CShort3& at = holder->GetPosition();
    const int32_t radius = Value(FieldRadius, 0);
    std::vector<CGeneric*> objects = ObjectsAround(at.GetCellX(), at.GetCellY(), radius);
    for (CGeneric* object : objects)
    {
        // A unit on a tower is reached through its building, and from here on the tests and the
        // effect concern that unit, not the building.
        CMoveable* unit = SpellStandIn(object)->AsMoveable();
        if (unit == nullptr || !unit->IsActive() || !IsEnemy(unit) || !InTargetClasses(unit))
            continue;
        if ((static_cast<uint32_t>(SpellRecordWord(unit, UnitTypeFields::UnitFlags)) & SpellNoFreezeFlag) != 0)
            continue;
        const CShort3& there = unit->GetPosition();
        // Objects on another level are left out even when they stand in the same column of cells.
        // A distance equal to the radius still counts as inside.
        if (there.GetLevel() != at.GetLevel() ||
            CellDistance(there.GetCellX() - at.GetCellX(), there.GetCellY() - at.GetCellY()) > radius)
            continue;
        unit->StartParalysis(Value(FieldDuration, 0), holder);
        AttachMagicEffect(unit, SlotParalysis);
    }
    ReleaseAll(objects);
}

// Hits enemy units, buildings and other active objects within the radius. Unlike the freeze it
// does not swap a tower building for its unit, so the building itself takes the damage.
void CMagic::DamageAround()
{
    CActive* holder = Caster();
    const CShort3& at = holder->GetPosition();
    const int32_t radius = Value(FieldRadius, 0);
    int32_t damage[SpellDamageKinds];
    int32_t modifiers[SpellModifierKinds];
    // The values are read once before the loop, so the targets start from the same damage. A
    // missing field counts as 0.
    for (int32_t i = 0; i < SpellDamageKinds; ++i)
        damage[i] = Value(FieldAroundDamage + i, 0);
    for (int32_t i = 0; i < SpellModifierKinds; ++i)
        modifiers[i] = Value(FieldAroundModifiers + i, 0);
    CMoveable* casterUnit = holder->AsMoveable();
    std::vector<CGeneric*> objects = ObjectsAround(at.GetCellX(), at.GetCellY(), radius);
    for (CGeneric* object : objects)
    {
        if (!IsA(object->GetClassId(), ClassIds::Active) || !object->IsActive() || !IsEnemy(object))
            continue;
        CMoveable* unit = object->AsMoveable();
        // The target classes restrict units alone. An active object that is not a unit passes this
        // test whatever its class.
        if (unit != nullptr && !InTargetClasses(unit))
            continue;
        // This is the point the blow is given at, the tower unit's position where there is one.
        // The range below is measured from the object itself.
        const CShort3& there = SpellStandIn(object)->GetPosition();
        if (object->GetPosition().GetLevel() != at.GetLevel() ||
            CellDistance(object->GetPosition().GetCellX() - at.GetCellX(),
                         object->GetPosition().GetCellY() - at.GetCellY()) > radius)
            continue;
        // Must be read before the blow, because OnDamageDealt is given the earlier hit points
        // along with the already damaged object.
        const int32_t before = object->GetHitPoints();
        CGeneric* killed = nullptr;
        // Units take the modifiers into account, while other map objects are hit with the plain
        // damage values.
        if (unit != nullptr)
            killed = unit->TakeDamage(there, 0, damage, modifiers);
        else if (CMapObject* target = object->AsMapObject())
            killed = target->Hit(there, 0, damage, 0);
        if (g_bRPGGame != 0 && casterUnit != nullptr)
            casterUnit->OnDamageDealt(object, before);
        // Both damage calls hand back what they killed, or null when the target survived, and the
        // holder is told of the kill.
        if (killed != nullptr)
            holder->HitSucs(killed);
    }
    ReleaseAll(objects);
}

// Creates a creature in the reserved cell, sets its owner, life and master, and answers 1 once it
// stands on the map. It needs a reserved cell without a reserved object, because a reserved tower
// is a destination for teleporting.
int32_t CMagic::Summon(int32_t kind, int32_t typeId, int32_t animal)
{
    CActive* holder = Caster();
    if (m_bReserved == 0 || m_pReservedObject != nullptr)
        return 0;
    // The cell is copied before the reservation is given up, and that must happen before
    // PlaceAtCellEx, or the spell's own occupancy code would still stand in the cell. The early
    // returns below therefore leave nothing reserved.
    const int32_t x = m_ptReserved[0];
    const int32_t y = m_ptReserved[1];
    const int32_t level = m_ptReserved[2];
    CancelReservation();
    // A mirror without a summon type of its own becomes a unit of the caster's type.
    if (kind == KindOurMagicMirror && typeId == -1)
        typeId = holder->GetTypeId();
    if (typeId == -1)
        return 0;
    CPlayer* owner = holder->GetPlayer();
    if (kind == KindWildAnimal && animal != 0 && owner != nullptr)
    {
        // A wild animal belongs to the game's wild animals in the caster's world when the game keeps them.
        const CGamePlayer* wild = CGame::GetWildAnimalPlayer();
        if (CPlayer* wildHere = wild != nullptr ? wild->GetPlayer(owner->GetWorldIndex()) : nullptr)
            owner = wildHere;
    }
    // Creation gives this method a reference, which each way out below must release exactly once,
    // including the case of an object that is not a unit.
    CGeneric* made = CreateGameObject(typeId, owner, 1, 0);
    CMoveable* unit = made != nullptr ? made->AsMoveable() : nullptr;
    if (unit == nullptr)
    {
        if (made != nullptr)
            made->Release();
        return 0;
    }
    // The new unit's mask joins the caster's bits, those of the owner's alliance and those stored
    // for the destination's block. It is set before the unit enters the map.
    uint16_t mask = holder->GetPlayerMask();
    if (owner != nullptr)
        mask = static_cast<uint16_t>(mask | owner->GetAllianceMask());
    mask = static_cast<uint16_t>(
        mask | CellLayers().blockPlayerMask[BlockIndex(x >> CCellLayers::BlockShift, y >> CCellLayers::BlockShift)]);
    unit->SetPlayerMask(mask);
    const int32_t duration = Value(FieldDuration, 0);
    // These three kinds get a limited life, the caster as master and a life effect. KindWildAnimal
    // gets none of them and stays an independent creature.
    const bool serves = kind == KindOurWildAnimal || kind == KindOurMagicMirror || kind == KindOurHoldWildAnimal;
    if (kind == KindOurMagicMirror)
        unit->StartLimitedLifeWithoutMagic(duration, Value(FieldMirrorPercent, 0), holder);
    else if (serves)
        unit->StartLimitedLife(duration, holder);
    if (serves)
    {
        unit->SetMaster(holder);
        // The caster keeps a register of its creatures only if it is a unit itself; the master is
        // set either way.
        if (CMoveable* casterUnit = holder->AsMoveable())
            casterUnit->RegisterCreature(unit);
    }
    CMoveable* casterUnit = holder->AsMoveable();
    // The creature faces away from the caster, along the line from caster to cell. A holder that
    // is not a unit lends its own facing instead.
    const int32_t yaw = RoundedYaw(casterUnit != nullptr ? casterUnit->DirectionToCell(x, y) : holder->GetDirection().x);
    // The cell may have been refused in spite of the reservation. Then the creature is dropped and
    // the spell answers 0.
    if (unit->PlaceAtCellEx(x, y, level, yaw, 0, 1, 0) == 0)
    {
        unit->Release();
        return 0;
    }
    if (kind == KindOurMagicMirror)
    {
        unit->StartLimitedLifeWithoutMagic(duration, Value(FieldMirrorPercent, 0), holder);
        unit->CopyWeaponFrom(holder);
    }
    if (serves)
        AttachMagicEffect(unit, SlotLife);
    if (kind == KindOurHoldWildAnimal)
    {
        // The held animal keeps to its place.
        auto* command = new CCommand(SpellMovementModeCommand);
        command->m_pos1.x = 1;
        unit->SetCommand(command);
        // SetCommand has been given the command, so the reference that came with new is given up
        // here.
        command->Release();
    }
    unit->Release();
    return 1;
}

// Moves the caster to the reserved cell or onto the reserved tower. It answers 1 on arrival and 0
// when the caster stays or is put back where it was.
int32_t CMagic::Teleport()
{
    CActive* holder = Caster();
    CMoveable* unit = holder->AsMoveable();
    if (m_bReserved == 0 || unit == nullptr)
        return 0;
    CBuilding* building = nullptr;
    if (m_pReservedObject != nullptr)
    {
        // Into a tower: the building must still take the caster, else the nearest free cell around it.
        building = IsA(m_pReservedObject->GetClassId(), ClassIds::Building) ? static_cast<CBuilding*>(m_pReservedObject)
                                                                            : nullptr;
        if (building == nullptr || !building->IsActive() || !building->IsPlaced() ||
            !building->CanTakeTowerUnit(unit))
        {
            building = nullptr;
            const int32_t x = m_ptReserved[0];
            const int32_t y = m_ptReserved[1];
            const int32_t level = m_ptReserved[2];
            // The tower's reservation has to go before a new one is made. If no cell is free near
            // it, the method returns while the caster is still on the map, so nothing needs
            // undoing.
            CancelReservation();
            if (ReserveCellNear(x, y, level, 0) == 0)
                return 0;
            // The new cell differs from the one prepared earlier, so it gets a casting effect of
            // its own.
            MakeCellEffect(m_ptReserved[0], m_ptReserved[1], level, TeleportEffectTag, CShort3());
        }
    }
    // Holds the building across CancelReservation, which ends the item's own hold on it. With no
    // building this is an empty reference.
    CRefPtr<CGeneric> keepBuilding(building);
    // After the fallback above these are the coordinates of the newly reserved cell, not those of
    // the tower.
    const int32_t x = m_ptReserved[0];
    const int32_t y = m_ptReserved[1];
    const int32_t level = m_ptReserved[2];
    CancelReservation();
    // A copy and not a reference, because the unit's position changes with the move and the old
    // one is needed to put it back.
    const CShort3 from = unit->GetPosition();
    // Off the map but not released: the caster keeps its equipment, this item among them.
    CRefPtr<CGeneric> keep(unit);
    // A caster standing on a tower has to leave through the building, which must forget its unit.
    // Otherwise it is lifted off the grid.
    if (CBuilding* up = unit->IsTowerUnit() != 0 ? unit->GetBuildingEntered() : nullptr)
        up->RemoveTowerUnit(unit);
    else
        unit->LeaveGrid(1, 0);
    // Adds the bits of the destination's block before the unit arrives there. The inside test
    // protects the block index.
    if (IsCellInside(x, y))
        unit->SetPlayerMask(static_cast<uint16_t>(
            unit->GetPlayerMask() |
            CellLayers().blockPlayerMask[BlockIndex(x >> CCellLayers::BlockShift, y >> CCellLayers::BlockShift)]));
    int32_t answer = 0;
    if (building != nullptr)
    {
        building->PutUnitOnTower(unit, 1);
        answer = 1;
    }
    else if (unit->PlaceAtCellEx(x, y, level, unit->GetDirection().x, 0, 0, 0) != 0)
        answer = 1;
    else if (unit->PlaceAtCellEx(from.GetCellX(), from.GetCellY(), from.GetLevel(), unit->GetDirection().x, 0, 0, 0) ==
             0)
        return 0;
    // The caster looks round where it arrived.
    if (unit->IsActive())
        unit->UpdateSight();
    return answer;
}

// Runs the kinds aimed at an object. The targeted object and the unit standing in for it are kept
// apart: capture changes the player of the object, while the timed effects, draining and healing
// go to the unit.
int32_t CMagic::SpellOn(int32_t kind, CGeneric* object)
{
    CActive* holder = Caster();
    CGeneric* standIn = SpellStandIn(object);
    CMoveable* unit = standIn->AsMoveable();
    const int32_t duration = Value(FieldDuration, 0);
    switch (kind)
    {
    case KindCapturing:
    {
        const int32_t draw = GameRand1(CaptureTag);
        // The two values add up to a percentage: a level bonus of 20 and a capture bonus of 15 let
        // draws ending in 0 to 34 succeed. The bonus comes from the tower unit's type where there
        // is one.
        if (draw % 100 < holder->GetLevelBonus(ExperienceColumn) + SpellRecordWord(standIn, SpellCaptureBonus))
        {
            object->SetPlayer(holder->GetPlayer());
            holder->AddExperience(1, 0);
        }
        // A failed draw also answers 1, since the spell was cast and merely had no effect.
        return 1;
    }
    case KindRandConversion:
    {
        // The chance reads the building's own type when a tower building was targeted.
        const int32_t draw = GameRand1(RandConversionTag);
        // The susceptibility scales the summed chance: (10 + 40) * 50 / 100 gives 25, so
        // remainders 0 to 24 convert and 25 to 99 do not.
        if (draw % 100 >= (holder->GetLevelBonus(ExperienceColumn) + Value(FieldRandConversionChance, 0)) *
                              SpellRecordWord(object, SpellConversionSusceptibility) / 100)
            return 1;
        return unit != nullptr ? Convert(object, unit) : 1;
    }
    case KindConversion:
        return unit != nullptr ? Convert(object, unit) : 1;
    case KindGetHP:
    {
        if (unit == nullptr)
            return 1;
        // The caster gains no more than the victim had: draining 50 from a unit with 30 hit points
        // gives back 30. That is why the hit points are read before the drain.
        const int32_t amount = Value(FieldDrain, 0);
        const int32_t before = unit->GetHitPoints();
        CMoveable* died = unit->DrainHitPoints(amount);
        CMoveable* casterUnit = holder->AsMoveable();
        if (g_bRPGGame != 0 && casterUnit != nullptr)
            casterUnit->OnDamageDealt(unit, before);
        if (died != nullptr)
            holder->HitSucs(died);
        const int32_t gained = std::min(amount, before);
        if (casterUnit != nullptr)
            casterUnit->AddHitPointsCuring(gained, 0);
        else
            holder->AddHitPoints(std::min<int32_t>(gained, holder->GetMaxHitPoints() - holder->GetHitPoints()));
        return 1;
    }
    case KindSingleFreeze:
        if (unit != nullptr)
        {
            unit->StartParalysis(duration, holder);
            AttachMagicEffect(unit, SlotParalysis);
        }
        return 1;
    case KindBlindAttack:
        if (unit != nullptr)
        {
            unit->StartFrenzy(duration, holder);
            AttachMagicEffect(unit, SlotFrenzy);
        }
        return 1;
    case KindTimedCapturing:
    {
        // The draw comes before the unit test, so the random stream advances once whether or not
        // the target is a unit.
        const int32_t draw = GameRand1(TimedCaptureTag);
        if (unit != nullptr &&
            draw % 100 < (holder->GetLevelBonus(ExperienceColumn) + Value(FieldTimedCaptureChance, 0)) *
                                 SpellRecordWord(unit, SpellTargetSusceptibility) / 100)
        {
            unit->StartConversion(holder->GetPlayer(), 0, duration, holder);
            AttachMagicEffect(unit, SlotConversion);
        }
        return 1;
    }
    case KindHealing:
        if (unit != nullptr)
            unit->AddHitPointsCuring(Value(FieldHeal, 0), 1);
        return 1;
    default:
        return 1;
    }
}

// Replaces the target with a new unit of the conversion type at the same place or on the same
// tower. The new unit belongs to the target's player, not to the caster's.
int32_t CMagic::Convert(CGeneric* object, CMoveable* target)
{
    CActive* holder = Caster();
    const int32_t newType = TypeWord(FieldConversionType);
    if (newType == -1)
        return 0;
    CGeneric* made = CreateGameObject(newType, target->GetPlayer(), 1, 0);
    CMoveable* unit = made != nullptr ? made->AsMoveable() : nullptr;
    if (unit == nullptr)
    {
        if (made != nullptr)
            made->Release();
        return 0;
    }
    // Timed states, position and facing are taken over while the old unit is still in place,
    // because the steps below remove it.
    unit->CopyTimedStates(target);
    const CShort3 at = target->GetPosition();
    const int32_t yaw = target->GetDirection().x;
    // The building is set only when the target was reached through it. A directly targeted unit
    // leaves it null and is replaced on the grid.
    auto* building = object != target && IsA(object->GetClassId(), ClassIds::Building) ? static_cast<CBuilding*>(object)
                                                                                      : nullptr;
    // The old unit must leave the tower and the map before the new one is placed, since both use
    // the same spot.
    if (building != nullptr)
        building->RemoveTowerUnit(target);
    target->UnregisterNet(0);
    unit->SetPlayerMask(static_cast<uint16_t>(target->GetPlayerMask() | holder->GetPlayerMask()));
    if (building != nullptr)
        building->PutUnitOnTower(unit, 1);
    else
        unit->PlaceAtCellEx(at.GetCellX(), at.GetCellY(), at.GetLevel(), yaw, 0, 1, 1);
    // The casting effect kept from the start of the animation is moved over to the new unit. The
    // item then gives up its reference and clears the pointer, so a later cast does not touch it
    // again.
    if (m_pCastEffect != nullptr)
    {
        if (IsA(m_pCastEffect->GetClassId(), ClassIds::C1020411))
            static_cast<C1020411*>(m_pCastEffect)->SetTarget(unit, 1, 1);
        m_pCastEffect->Release();
        m_pCastEffect = nullptr;
    }
    unit->Release();
    return 1;
}

// Runs the kinds aimed at a cell. Teleportation and the two summons ignore x and y here and go to
// the reserved cell, which may be a neighbour of the cell aimed at.
int32_t CMagic::SpellAt(int32_t kind, int32_t x, int32_t y, int32_t level)
{
    CActive* holder = Caster();
    CPlayer* player = holder->GetPlayer();
    CW* world = player != nullptr ? player->GetWorld() : nullptr;
    const auto duration = static_cast<uint32_t>(Value(FieldDuration, 0));
    switch (kind)
    {
    case KindStorm:
        if (world != nullptr)
        {
            // The order of the values is fixed by what Storm reads. With a duration of 200 the
            // three time values are 20, 160 and 20.
            const int32_t values[9] = {x,
                                       y,
                                       Value(FieldRadius, 0),
                                       static_cast<int32_t>(duration / StormSteps),
                                       static_cast<int32_t>(duration * 8 / StormSteps),
                                       static_cast<int32_t>(duration / StormSteps),
                                       StormSteps,
                                       WeatherLevel,
                                       Value(FieldStormValue, 0)};
            world->Storm(values, Value(FieldWeatherValue, 0), holder);
        }
        return 1;
    case KindFireRain:
        if (world != nullptr)
        {
            // Shorter by one than the storm's list: the step count is left out, so the level
            // follows the time values directly.
            const int32_t values[8] = {x,
                                       y,
                                       Value(FieldRadius, 0),
                                       static_cast<int32_t>(duration / StormSteps),
                                       static_cast<int32_t>(duration * 8 / StormSteps),
                                       static_cast<int32_t>(duration / StormSteps),
                                       WeatherLevel,
                                       Value(FieldFireRainValue, 0)};
            CMoveable* unit = holder->AsMoveable();
            const int32_t yaw = unit != nullptr ? unit->DirectionToCell(x, y) : holder->GetDirection().x;
            // Adding 128 turns the direction by half a circle: a yaw of 200 from caster to cell
            // becomes 328 and, masked, 72.
            world->MeteorRain(values, Value(FieldWeatherValue, 0), (yaw + 128) & 255, -1, holder);
        }
        return 1;
    case KindTeleportation:
        return Teleport();
    case KindSeeing:
    {
        const int32_t flyerType = TypeWord(FieldSeeingFlyer);
        if (flyerType == -1)
            return 0;
        CGeneric* made = CreateGameObject(flyerType, player, 1, 0);
        if (made == nullptr)
            return 0;
        // The type number comes from data, so the class is checked before the cast. An object of
        // another class is simply released, and the spell still answers 1.
        if (IsA(made->GetClassId(), ClassIds::C2040111))
        {
            auto* flyer = static_cast<C2040111*>(made);
            flyer->Launch(x, y, level, Value(FieldDuration, 0), Value(FieldRadius, 0), holder->GetPosition(), holder);
            // The eye shows its surroundings from the tick it is cast.
            if (flyer->IsActive())
                flyer->UpdateSight();
        }
        made->Release();
        return 1;
    }
    case KindTrap:
    {
        const int32_t trapType = TypeWord(FieldTrapType);
        if (trapType == -1)
            return 1;
        // The trap is created without a player. Its owner is given as a number when it is armed,
        // with NoOwner for a caster that has no player.
        CGeneric* made = CreateGameObject(trapType, nullptr, 1, 0);
        if (made == nullptr)
            return 1;
        if (IsA(made->GetClassId(), ClassIds::ArtefactHolder))
        {
            auto* trap = static_cast<CArtefactHolder*>(made);
            // The trap is put in its cell first and then armed and tied to the caster. It takes
            // its facing from this item's own direction.
            trap->CreatePos(x, y, level, m_dir.x, 0, 1);
            trap->ArmAsSpellTrap(nullptr, player != nullptr ? player->GetNumber() : CArtefactHolder::NoOwner);
            trap->SetOwnerUnit(holder);
        }
        made->Release();
        return 1;
    }
    case KindRemoveStormFireRain:
        if (world != nullptr)
            world->RemoveHostileStorms(x, y, player);
        return 1;
    case KindGhost:
    {
        const int32_t ghostType = TypeWord(FieldGhostType);
        if (ghostType == -1)
            return 0;
        CGeneric* made = CreateGameObject(ghostType, nullptr, 1, 0);
        if (made == nullptr)
            return 0;
        if (IsA(made->GetClassId(), ClassIds::C2040211))
        {
            auto* ghost = static_cast<C2040211*>(made);
            // The mask, duration and radius are set before CreatePos, so the ghost has them when
            // it enters the map.
            ghost->SetPlayerMask(static_cast<uint16_t>(
                holder->GetPlayerMask() |
                CellLayers().blockPlayerMask[BlockIndex(x >> CCellLayers::BlockShift, y >> CCellLayers::BlockShift)]));
            ghost->SetParams(Value(FieldDuration, 0), Value(FieldRadius, 0));
            CMoveable* casterUnit = holder->AsMoveable();
            const int32_t yaw = casterUnit != nullptr ? casterUnit->DirectionToCell(x, y) : holder->GetDirection().x;
            ghost->CreatePos(x, y, level, yaw, 0, 1);
        }
        made->Release();
        return 1;
    }
    case KindWildAnimal:
    case KindOurHoldWildAnimal:
        return Summon(kind, TypeWord(FieldSummonType), 1);
    default:
        (void)level;
        return 1;
    }
}

// Collects the points of the wall first, as a filled block or a line through the cell, and then
// lights a flame at each point that can burn. Without a flame type it answers 1 and does nothing.
int32_t CMagic::FireWall(int32_t x, int32_t y, int32_t level, int32_t direction)
{
    const int32_t smokeType = TypeWord(FieldFireWallType);
    if (smokeType == -1)
        return 1;
    const int32_t length = Value(FieldFireWallLength, 0);
    const int32_t width = Value(FieldFireWallWidth, 0);
    // Being static, the list keeps its storage from one cast to the next. It is shared by all
    // magic items, so a fire wall must not be started while another is being built.
    static std::vector<CShort3> points;
    points.clear();
    // Takes coordinates in 1/256 of a cell and drops points off the map. The level goes into the
    // upper bits of the height: level 1 is stored as 8192.
    const auto add = [level](int32_t px, int32_t py)
    {
        if (px < 0 || py < 0 || !IsCellInside(px >> 8, py >> 8))
            return;
        points.emplace_back(static_cast<int16_t>(px), static_cast<int16_t>(py), static_cast<int16_t>(level << 13));
    };
    // Turns a cell into the point at its middle: cell 10 gives 2688, and 2688 >> 8 is 10 again.
    const auto centre = [&add](int32_t cx, int32_t cy) { add(cx * 256 + 128, cy * 256 + 128); };
    int32_t yaw = direction & 255;
    int32_t tag = FireWallLineTag;
    if (width > 1)
    {
        // A block lies along the axes, so the direction is cut down to its quarter: 100 becomes
        // 64. Quarters 0 and 128 run the length along x, 64 and 192 along y.
        const int32_t q = yaw & 0xC0;
        int32_t x0 = 0;
        int32_t x1 = 0;
        int32_t y0 = 0;
        int32_t y1 = 0;
        if (q == 0)
        {
            // Both ends are included by the loops below, so length 4 and width 2 at x 10 cover x 8
            // to 12 and three rows. An odd length reaches further on one side: 5 gives 8 to 13
            // here and 7 to 12 for quarter 128.
            x0 = x - length / 2, x1 = x0 + length, y0 = y - width / 2, y1 = y0 + width;
        }
        else if (q == 128)
        {
            x1 = x + length / 2, x0 = x1 - length, y1 = y + width / 2, y0 = y1 - width;
        }
        else if (q == 192)
        {
            x0 = x - width / 2, x1 = x0 + width, y1 = y + length / 2, y0 = y1 - length;
        }
        else
        {
            x1 = x + width / 2, x0 = x1 - width, y0 = y - length / 2, y1 = y0 + length;
        }
        for (int32_t cy = y0; cy <= y1; ++cy)
            for (int32_t cx = x0; cx <= x1; ++cx)
                centre(cx, cy);
        yaw = q;
        tag = FireWallBlockTag;
    }
    else
    {
        // A line looks the same from both ends, so opposite directions are folded together: 200
        // becomes 72, which is octant 2, a line along y. Octant 0 runs along x, and 1 and 3 are
        // the diagonals.
        const int32_t folded = yaw >= 128 ? yaw - 128 : yaw;
        // Half the length goes to each side of the middle cell, rounded down, so lengths 4 and 5
        // both give five cells.
        const int32_t half = length / 2;
        const int32_t octant = folded / 32;
        if (octant == 0 || octant == 2)
        {
            for (int32_t i = 0; i <= half; ++i)
            {
                const int32_t dx = octant == 0 ? i : 0;
                const int32_t dy = octant == 0 ? 0 : i;
                centre(x - dx, y - dy);
                // The middle cell has been added already, and without this test it would get two
                // flames.
                if (i != 0)
                    centre(x + dx, y + dy);
            }
        }
        else
        {
            // The diagonals: two points a cell along the line, half a cell apart across it. The far end of the
            // first side repeats the point before it in place of its own first point.
            const int32_t sign = octant == 1 ? 1 : -1;
            // Offsets in y of a cell's two points. In octant 1, cell (10, 10) gives (2752, 2624)
            // and (2880, 2752); the second lies in the next cell along x, which needs its own test
            // against the map edge.
            const int32_t near = octant == 1 ? 64 : 192;
            const int32_t far = octant == 1 ? 192 : 64;
            int32_t lastX = -1;
            int32_t lastY = -1;
            for (int32_t i = 0; i <= half; ++i)
            {
                const int32_t cx = x - i;
                const int32_t cy = y - sign * i;
                // The side ends at the first cell off the map, as the cells beyond it are outside
                // too.
                if (!IsCellInside(cx, cy))
                    break;
                if (i == half && i > 0 && lastX >= 0)
                    add(lastX, lastY);
                else
                    add(cx * 256 + 192, cy * 256 + near);
                // Marks that this cell has no second point until one is added, so the repeat above
                // cannot use a point from an earlier cell.
                lastX = -1;
                if (IsCellInside(cx + 1, cy))
                {
                    lastX = cx * 256 + 320;
                    lastY = cy * 256 + far;
                    add(lastX, lastY);
                }
            }
            // Starts at 1 because the first loop has done the middle cell. The last cell on this
            // side gets its first point alone.
            for (int32_t i = 1; i <= half; ++i)
            {
                const int32_t cx = x + i;
                const int32_t cy = y + sign * i;
                if (!IsCellInside(cx, cy))
                    break;
                add(cx * 256 + 192, cy * 256 + near);
                if (i < half && IsCellInside(cx + 1, cy))
                    add(cx * 256 + 320, cy * 256 + far);
            }
        }
    }
    const int32_t life = Value(FieldDuration, 0);
    for (const CShort3& point : points)
    {
        const int32_t cx = point.GetCellX();
        const int32_t cy = point.GetCellY();
        // Tested per point after the shape is complete, so an obstacle leaves a gap in the wall
        // and does not end it.
        if (!IsCellPassable(cx, cy, level) || CellCode(cx, cy, level) == BlockedCode)
            continue;
        auto* smoke = new CSmokeFire(tag, point);
        if (smoke->InitFromType(smokeType) != 0)
        {
            smoke->SetPlayerMask(0xFFFF);
            smoke->SetExactPosition();
            smoke->SetPosition(point, CByte3(static_cast<uint8_t>(yaw), 0, 0), 1);
            smoke->RandomizeFromPos();
            smoke->SetLifeTicks(life);
        }
        // Gives up the reference from new, also for a flame whose type could not be set up.
        smoke->Release();
    }
    points.clear();
    return 1;
}
