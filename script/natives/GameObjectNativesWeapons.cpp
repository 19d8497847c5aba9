// The natives of the game-object class that read a unit's weapon and its magic and equipment: the weapon in use
// (the conjured one while there is one, else the unit's own), its range tests, conjured weapons, the magic kinds the
// unit carries and the cast tests. A magic kind outside 0 to 31 and a damage kind outside 0 to 4 answer 0.
#include "objects/CParRecord.h"
#include "objects/equipment/CMagic.h"
#include "objects/equipment/CWeapon.h"
#include "script/natives/GameObjectNativesB.h"
#include "script/natives/GameObjectNativesBRows.h"

namespace gonbweapons
{

using gonb::Unit;

constexpr int32_t MagicKinds = 32;
constexpr int32_t DamageKinds = 5;
// The weapon-type word that tells whether a thrown or lobbed weapon needs a free line.
constexpr int32_t FieldWeaponArc = CWeapon::FieldArc;

// The magic functions below run this test before handing the kind to the unit, so the unit's own
// methods see 0 to 31 and nothing else from here.
bool IsMagicKind(int32_t kind)
{
    return kind >= 0 && kind < MagicKinds;
}

// The conjured weapon counts here, since the unit itself picks which weapon is in use. Null comes
// back both when the id gives no unit and when the unit has no weapon, so callers need one test
// for the two cases.
CWeapon* ActiveWeapon(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->GetActiveWeapon() : nullptr;
}

// Reads the unit's weapon field directly, so a conjured weapon does not show up here. The cast
// gives null when the object in that field is not a CWeapon. A null unit is accepted and also
// gives null, which lets callers pass the result of Unit straight in.
CWeapon* OwnWeapon(CMoveable* unit)
{
    return unit != nullptr && unit->weapon != nullptr ? dynamic_cast<CWeapon*>(unit->weapon) : nullptr;
}

int32_t HasWeapon(uint32_t self)
{
    return ActiveWeapon(self) != nullptr ? 1 : 0;
}

// A missile type of -1 stands for no missile; any other value, 0 included, answers 1.
int32_t WeaponFiresMissiles(uint32_t self)
{
    CWeapon* active = ActiveWeapon(self);
    return active != nullptr && active->GetMissileType() != -1 ? 1 : 0;
}

// The answer hangs on the fire mode of the weapon in use. Mode 5 gives 0, and modes 3, 4 and 6
// give 1 just when the arc word is 0, so mode 4 with an arc word of 1 gives 0. Every other mode
// gives 1, and no weapon gives 0.
int32_t GetWeaponKindTest(uint32_t self)
{
    CWeapon* active = ActiveWeapon(self);
    if (active == nullptr)
        return 0;
    switch (active->GetFireMode())
    {
        case 3:
        case 4:
        case 6:
        {
            const CParRecord* record = active->GetTypeRecord();
            // A weapon without a type record is treated as having an arc word of 0; the null test
            // must stay first because the record is read right after it.
            return record == nullptr || record->GetInt(FieldWeaponArc) == 0 ? 1 : 0;
        }
        case 5:
            return 0;
        default:
            return 1;
    }
}

// The bit is a template argument so that each flag becomes a function of its own, which Row can
// bind by address. The masked bit is returned as it stands and not turned into 1, so scripts
// should test the result against 0.
template <uint16_t Bit>
int32_t WeaponFlag(uint32_t self)
{
    CWeapon* active = ActiveWeapon(self);
    return active != nullptr ? static_cast<int32_t>(active->GetTargetFlags() & Bit) : 0;
}

// The damage is asked of the unit, not of the weapon, and comes back in two parts that are added
// up here.
int32_t GetOwnWeaponDamageSum(uint32_t self)
{
    CMoveable* unit = Unit(self);
    // OwnWeapon gives null for a null unit too, so this one test also covers the use of unit
    // below.
    if (OwnWeapon(unit) == nullptr)
        return 0;
    int32_t sum = 0;
    int32_t weaponSum = 0;
    unit->GetWeaponDamageSum(sum, weaponSum, 1);
    return sum + weaponSum;
}

int32_t GetOwnWeaponDamage(uint32_t self, int32_t kind)
{
    CMoveable* unit = Unit(self);
    // The kind is checked before it indexes the array, and the OwnWeapon test again stands in for
    // a null test of the unit.
    if (kind < 0 || kind >= DamageKinds || OwnWeapon(unit) == nullptr)
        return 0;
    // The unit's method gets the bare array without a length, so its size has to stay in step with
    // what that method fills. Starting at zero means an entry it leaves alone answers 0.
    int32_t damage[DamageKinds] = {};
    unit->GetWeaponDamage(damage, 1);
    return damage[kind];
}

int32_t GetWeaponRangeMin(uint32_t self)
{
    CWeapon* own = OwnWeapon(Unit(self));
    return own != nullptr ? own->GetRange() : 0;
}

int32_t GetWeaponRangeMax(uint32_t self)
{
    CWeapon* own = OwnWeapon(Unit(self));
    // The fine value holds 256 steps to one unit of the result, and the shift drops the rest: 1300
    // >> 8 gives 5.
    return own != nullptr ? own->GetMinRangeFine() >> 8 : 0;
}

// Uses the weapon in use, so a conjured weapon decides the range while there is one. An object id
// that gives no object answers 0 before the weapon is asked.
int32_t CheckRangeTo(uint32_t self, uint32_t object)
{
    CWeapon* active = ActiveWeapon(self);
    CGeneric* target = gonb::Object(object);
    // Only the low byte of the weapon's answer reaches the script: 0x101 would come out as 1.
    return active != nullptr && target != nullptr ? active->CheckRange(target) & 0xFF : 0;
}

int32_t CheckRangeToPoint(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    CWeapon* active = ActiveWeapon(self);
    return active != nullptr ? active->CheckRangePoint(x, y, level) & 0xFF : 0;
}

// Only the unit is tested here. The target goes on to the unit's method just as Object returns it,
// null included, and the same holds for CanCastMagicOn.
int32_t CanCastWeaponMagicOn(uint32_t self, uint32_t object, int32_t typeId)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->CanCastWeaponMagicOn(gonb::Object(object), typeId) : 0;
}

// Does nothing when the id gives no unit, and the script gets no sign of it; HasMagicWeapon can be
// asked afterwards.
void ConjureMagicWeapon(uint32_t self, int32_t typeId)
{
    if (CMoveable* unit = Unit(self))
        unit->ConjureMagicWeapon(typeId);
}

void DropMagicWeapon(uint32_t self)
{
    if (CMoveable* unit = Unit(self))
        unit->DropMagicWeapon();
}

int32_t HasMagicWeapon(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr && unit->magicWeapon != nullptr ? 1 : 0;
}

int32_t HasMagicKind(uint32_t self, int32_t kind)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr && IsMagicKind(kind) ? unit->HasMagicKind(kind) : 0;
}

int32_t HasUsableMagic(uint32_t self, int32_t kind)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr && IsMagicKind(kind) ? unit->HasUsableMagic(kind) : 0;
}

// Finds the unit's equipment entry for a magic kind, for the two value getters below. FindMagic
// answers with an index into the equipment, where 0 is a valid place and a negative number means
// no such magic. Null covers a missing unit, a kind out of range, a kind not found, and an entry
// that is not a CMagic.
CMagic* MagicOfKind(uint32_t self, int32_t kind)
{
    CMoveable* unit = Unit(self);
    if (unit == nullptr || !IsMagicKind(kind))
        return nullptr;
    const int32_t index = unit->FindMagic(kind);
    return index >= 0 ? dynamic_cast<CMagic*>(unit->GetEquipment(index)) : nullptr;
}

int32_t GetMagicValueA(uint32_t self, int32_t kind)
{
    CMagic* magic = MagicOfKind(self, kind);
    return magic != nullptr ? magic->GetRange() : 0;
}

int32_t GetMagicValueB(uint32_t self, int32_t kind)
{
    CMagic* magic = MagicOfKind(self, kind);
    return magic != nullptr ? magic->GetCost() : 0;
}

int32_t CanCastMagic(uint32_t self, int32_t kind)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr && IsMagicKind(kind) ? unit->CanCastMagic(kind) : 0;
}

int32_t CanCastMagicOn(uint32_t self, int32_t kind, uint32_t object)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr && IsMagicKind(kind) ? unit->CanCastMagicOn(kind, gonb::Object(object)) : 0;
}

int32_t CanCastMagicAt(uint32_t self, int32_t kind, int32_t x, int32_t y, int32_t level)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr && IsMagicKind(kind) ? unit->CanCastMagicAt(kind, x, y, level) : 0;
}

int32_t CanCastMagicAtEx(uint32_t self, int32_t kind, int32_t x, int32_t y, int32_t level, int32_t argument)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr && IsMagicKind(kind) ? unit->CanCastMagicAtEx(kind, x, y, level, argument) : 0;
}

int32_t DropEquipmentByButton(uint32_t self, int32_t button)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->DropEquipmentByButton(button) : 0;
}

int32_t CanCastKind1Linked(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->CanCastKind1Linked() : 0;
}

// A negative tick count means no frenzy. A count of 0 still answers 1, so the test must not become
// a plain "not zero".
int32_t HasFrenzy(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr && unit->frenzyTicks >= 0 ? 1 : 0;
}

// Looks the id up as a role-playing unit, a narrower class than the other functions here use, so
// an ordinary unit answers 0.
int32_t HasLimitedLife(uint32_t self)
{
    CRPGUnit* unit = gonb::RPGUnit(self);
    return unit != nullptr ? unit->HasLimitedLife() : 0;
}

} // namespace gonbweapons

// The number in each row is the native's position in the class, so changing it would bind the
// function to another script method. Positions 230, 235 to 245, 249 to 253 and 266 to 271 are not
// bound here. In the notes the class name comes first and can differ from what the function does:
// position 263 is named DropItemsOfKind but conjures a weapon, so go by the function.
void BindGameObjectWeaponNatives(CNativeTable& table)
{
    using namespace gonbweapons;
    using gonb::Row;
    // Position and name in the class; the function. Units (0x300111) unless noted; null or another class gives 0.
    Row<&HasWeapon>(table, 223);                          // HasWeapon: HasWeapon
    Row<&WeaponFiresMissiles>(table, 224);                // IsWeaponTypeLinked: WeaponFiresMissiles
    Row<&GetWeaponKindTest>(table, 225);                  // QueryOwnWeapon: GetWeaponKindTest
    Row<&WeaponFlag<CWeapon::TargetsAir>>(table, 226);    // IsWeaponFlag2Set: CanAttackObjects (0 or 2)
    Row<&WeaponFlag<CWeapon::TargetsGround>>(table, 227); // IsWeaponFlag4Set: CanAttackPoints (0 or 4)
    Row<&GetOwnWeaponDamageSum>(table, 228);              // GetAttackStrength: GetOwnWeaponDamageSum
    Row<&GetOwnWeaponDamage>(table, 229);                 // GetDamageOfKind: GetOwnWeaponDamage (kinds 0 to 4)
    Row<&GetWeaponRangeMin>(table, 231);                  // GetWeaponRange: GetWeaponRangeMin
    Row<&GetWeaponRangeMax>(table, 232);                  // GetWeaponDistance2: GetWeaponRangeMax
    Row<&CheckRangeTo>(table, 233);                       // CanFireAtObject: CheckRangeTo
    Row<&CheckRangeToPoint>(table, 234);                  // CanFireAtPoint: CheckRangeToPoint
    Row<&CanCastKind1Linked>(table, 246);                 // HasUsableMagicKind1: CanCastKind1Linked
    Row<&HasFrenzy>(table, 247);                          // HasTimedStateA: HasFrenzy
    Row<&HasLimitedLife>(table, 248);                     // HasTimedStateB: HasLimitedLife (role-playing units)
    Row<&HasMagicKind>(table, 254);                       // HasMagicOfKind: HasMagicKind (kinds 0 to 31)
    Row<&HasUsableMagic>(table, 255);                     // HasUsableMagic: HasUsableMagic
    Row<&GetMagicValueA>(table, 256);                     // GetMagicRange: GetMagicValueA
    Row<&GetMagicValueB>(table, 257);                     // GetMagicValueB: GetMagicValueB
    Row<&CanCastMagic>(table, 258);                       // UseMagic: CanCastMagic
    Row<&CanCastMagicOn>(table, 259);                     // UseMagicOnObject: CanCastMagicOn
    Row<&CanCastMagicAt>(table, 260);                     // UseMagicAtPoint: CanCastMagicAt
    Row<&CanCastMagicAtEx>(table, 261);                   // TestMagicAtPoint: CanCastMagicAtEx
    Row<&CanCastWeaponMagicOn>(table, 262);               // CountItemsForObject: CanCastWeaponMagicOn
    Row<&ConjureMagicWeapon>(table, 263);                 // DropItemsOfKind: ConjureMagicWeapon
    Row<&DropMagicWeapon>(table, 264);                    // DropTemporaryWeapon: DropMagicWeapon
    Row<&HasMagicWeapon>(table, 265);                     // HasTemporaryWeapon: HasMagicWeapon
    Row<&DropEquipmentByButton>(table, 272);              // TestOrder: DropEquipmentByButton
}
