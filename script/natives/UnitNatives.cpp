// The natives by which scripts change single objects. Each resolves its object by class (a stale, foreign or
// wrong-class handle is no object), acts through one operation of the object and reports a wrong call on the script
// report channel with the object as the script passed it and the arguments; the silent ones answer 0 instead. They
// keep nothing: what they change lives in the objects and their saved forms.
#include "script/natives/UnitNatives.h"

#include "core/CGuid.h"
#include "core/CRefPtr.h"
#include "core/CStr.h"
#include "core/ResourcePath.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CMapObject.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/CRPGCharacterData.h"
#include "objects/ClassIds.h"
#include "objects/FreePlaceSearch.h"
#include "objects/ObjectCreation.h"
#include "objects/ObjectLines.h"
#include "objects/active/BucketWalk.h"
#include "objects/buildings/CBuilding.h"
#include "objects/effects/CSmoke.h"
#include "objects/passive/C1040211.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CScriptedActive.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/ShopNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace unitstate
{
namespace
{

// Turns script calls into changes on live game objects, from hit points and ownership to position
// and depots. BindUnitNatives at the end enters the functions in the native table; each call then
// arrives as a handle plus plain arguments, and the small helpers at the top turn the handle into
// a typed pointer or null. Percentage damage runs through DamageByShares, RaisedShare and
// TakeDamage, while interface and protection switches meet in SetScriptBit. Order matters most
// where an object leaves the map: tower units are detached through their building, references are
// held across the removal, and CreateDepot settles the old object only once the new one stands or
// has failed.
constexpr int32_t kDamageKinds = CMapObject::DamageKinds;
constexpr int64_t kMaxHitPoints = 32767;
// A resistance of 100 or more lets nothing through, so no amount can be raised past it.
constexpr int32_t kFullResistance = 100;
// The interface bits read by the human player's interface, and the protection bits (set: forbidden).
constexpr uint8_t kSelectionBit = 0x01;
constexpr uint8_t kTargetBit = 0x02;
constexpr uint8_t kUnitsListBit = 0x04;
constexpr uint8_t kNoCaptureBit = 0x10;
constexpr uint8_t kNoMagicConversionBit = 0x20;
constexpr uint8_t kNoPlaceConversionBit = 0x40;
// The unit scripts: "Scripts" and "Units\%s.kco"; a name is one plain file name.
constexpr int32_t kUnitScriptPattern = 6145;
// Counted by strlen on the narrowed name, without the folder or extension that the resource
// pattern adds.
constexpr size_t kMaxScriptNameLength = 255;
// The word of a unit's type record that its script reads as its parameter (a word the unit classes leave alone).
constexpr int32_t kScriptParamField = 33;
// The trace tag of an emitter smoke a script ends.
constexpr int32_t kRemovedSmokeTag = 3258;
// A depot faces one of four directions.
constexpr int32_t kDepotDirectionMask = 0xC0;

// Meant for reports only: no class is asked for, so a handle of the wrong class can still show its
// object in the message. The natives act on the typed lookups below.
CScriptHandleTarget* Passed(uint32_t handle)
{
    return CScriptHandles::Global().Resolve(handle, 0);
}

// The mask decides which objects pass and T only gives the pointer its type, so both must name the
// same class. The pointer comes back without a reference; a caller whose steps may drop the object
// takes a CRefPtr first, as RemoveUnit and SetImmediatePosition do.
template <class T>
T* As(uint32_t handle, uint32_t mask)
{
    return CScriptHandles::Global().ResolveAs<T>(handle, mask);
}

CMapObject* MapObjectOf(uint32_t handle)
{
    return As<CMapObject>(handle, ClassIds::MapObject);
}

CActive* ActiveOf(uint32_t handle)
{
    return As<CActive>(handle, ClassIds::Active);
}

CScriptedActive* ScriptedOf(uint32_t handle)
{
    return As<CScriptedActive>(handle, ClassIds::ScriptedActive);
}

CMoveable* MoveableOf(uint32_t handle)
{
    return As<CMoveable>(handle, ClassIds::Moveable);
}

CRPGUnit* RPGUnitOf(uint32_t handle)
{
    return As<CRPGUnit>(handle, ClassIds::RPGUnit);
}

CPlayer* PlayerOf(uint32_t handle)
{
    return As<CPlayer>(handle, ClassIds::Player);
}

// Null becomes handle 0, the value that stands for no object; SetHolderContent reads 0 the same
// way on the way in.
uint32_t HandleOf(CGeneric* object)
{
    return object != nullptr ? CScriptHandles::Global().HandleOf(object) : 0;
}

bool IsLiving(const CGeneric& object)
{
    return (object.GetFlags() & CGeneric::FlagActive) != 0;
}

// The living map object of the handle, or null.
CMapObject* LivingOf(uint32_t handle)
{
    // Resolving is not enough here: the object must also carry FlagActive, so damage, killing and
    // removal treat one without the flag like a bad handle and report it.
    CMapObject* object = MapObjectOf(handle);
    return object != nullptr && IsLiving(*object) ? object : nullptr;
}

// The world a unit stands in: the one whose grid holds it, else its side's.
CW* WorldOfUnit(CMapObject& object)
{
    if (CW* world = object.GetGridWorld())
        return world;
    CPlayer* owner = object.GetPlayer();
    return owner != nullptr ? owner->GetWorld() : nullptr;
}

// ---- Hit points and magic --------------------------------------------------------------------------------------

// A unit's poison ends with the refill.
void RegenerateHP(uint32_t self)
{
    CActive* active = ActiveOf(self);
    if (active == nullptr)
    {
        ReportScriptError0("RegenerateHP", Passed(self));
        return;
    }
    // Moveables have their own refill, which is why the cast is tried first; HealFull serves the
    // remaining active objects.
    if (CMoveable* unit = active->AsMoveable())
        unit->RefillHitPoints(1);
    else
        active->HealFull();
}

void AddHP(uint32_t self, int32_t amount)
{
    CMapObject* object = MapObjectOf(self);
    if (object == nullptr)
    {
        ReportScriptError("AddHP", Passed(self), amount);
        return;
    }
    // The amount may be negative. It is applied to every map object here, and for a role-playing
    // unit once more below to the maximum kept in its character data.
    object->AddHitPoints(amount);
    // A character's own maximum follows, within the same bounds.
    if (CRPGUnit* hero = RPGUnitOf(self))
    {
        CRPGCharacterData& data = hero->GetCharacterData();
        data.Unpack();
        // The sum is formed in 64 bits so that a huge script amount cannot overflow before the
        // clamp. A maximum of 32700 plus 100 ends at 32767, and 50 minus 80 ends at 1. The edit
        // has to stay between Unpack and Pack.
        data.MaxHP() = static_cast<int32_t>(std::clamp<int64_t>(int64_t{data.MaxHP()} + amount, 1, kMaxHitPoints));
        data.Pack();
    }
}

void AddHPRegenerationSpeed(uint32_t self, int32_t amount, int32_t add)
{
    CActive* active = ActiveOf(self);
    if (active == nullptr)
    {
        ReportScriptError2("AddHPRegenerationSpeed", Passed(self), amount, add);
        return;
    }
    active->AdjustHPRegenAmount(amount, add);
}

void RegenerateMagic(uint32_t self)
{
    CActive* active = ActiveOf(self);
    if (active == nullptr)
    {
        ReportScriptError0("RegenerateMagic", Passed(self));
        return;
    }
    active->RefillMagic();
}

void AddMagicRegenerationSpeed(uint32_t self, int32_t amount, int32_t add)
{
    CActive* active = ActiveOf(self);
    if (active == nullptr)
    {
        ReportScriptError2("AddMagicRegenerationSpeed", Passed(self), amount, add);
        return;
    }
    active->AdjustMagicRegenAmount(amount, add);
}

// ---- Damage ----------------------------------------------------------------------------------------------------

void AddDamage(uint32_t self, int32_t kind, int32_t amount)
{
    CMoveable* unit = MoveableOf(self);
    if (unit == nullptr)
    {
        ReportScriptError2("AddDamage", Passed(self), kind, amount);
        return;
    }
    unit->AddDamageAdd(kind, amount);
}

// Moveables answer with their resistance and other map objects with their armour. DamageUnit and
// DamageByShares both ask here, so the early exit of the one and the raising of the other rest on
// the same number.
int32_t ResistanceOf(CMapObject& object, int32_t kind)
{
    if (CMoveable* unit = object.AsMoveable())
        return unit->GetResistance(kind);
    return object.GetArmour(kind);
}

// The share of the hit points raised so that what passes the resistance is the share itself; 64-bit products, the
// amount within 0..INT32_MAX, a negative percent nothing.
int32_t RaisedShare(int64_t percent, int64_t hitPoints, int64_t resistance)
{
    if (percent <= 0)
        return 0;
    // With 200 hit points, 50 percent and a resistance of 50, the share is 100; the next line adds
    // 50 * 100 / 50 = 100, so 200 is dealt and half of it, 100, passes. A negative resistance
    // lowers the amount instead: at -50 the same share becomes 100 - 33 = 67.
    int64_t damage = percent * hitPoints / 100;
    // The divisor needs a resistance below 100; DamageByShares keeps that rule by skipping kinds
    // at or above it.
    damage += resistance * damage / (kFullResistance - resistance);
    return static_cast<int32_t>(std::clamp<int64_t>(damage, 0, INT32_MAX));
}

// Plain damage at the object's own position, without attacker (null amounts: as much as it has hit points).
void TakeDamage(CMapObject& object, const int32_t* damage)
{
    const CShort3 position = object.GetPosition();
    if (CMoveable* unit = object.AsMoveable())
        unit->TakeDamage(position, -1, damage, nullptr);
    else
        object.Hit(position, -1, damage, 0);
}

// Builds one amount per damage kind from the percentages and delivers them in a single hit. The
// name is a parameter because the report has to carry the script's name for the call, not that of
// this helper.
void DamageByShares(const char* name, uint32_t self, const int32_t (&percent)[kDamageKinds])
{
    CMapObject* object = LivingOf(self);
    if (object == nullptr)
    {
        ReportScriptError0(name, Passed(self));
        return;
    }
    int32_t damage[kDamageKinds] = {};
    // Read once before the loop, so each kind's share is taken of the same hit points and not of
    // what another kind would leave.
    const int32_t hitPoints = object->GetHitPoints();
    for (int32_t kind = 0; kind < kDamageKinds; ++kind)
    {
        const int32_t resistance = ResistanceOf(*object, kind);
        // A kind with full resistance keeps its 0 from the initialiser. This also keeps a zero
        // divisor out of RaisedShare.
        if (resistance < kFullResistance)
            damage[kind] = RaisedShare(percent[kind], hitPoints, resistance);
    }
    TakeDamage(*object, damage);
}

// A resistance of 100 or more to the first kind spares the object altogether.
void DamageUnit(uint32_t self, int32_t percent)
{
    // A null object is let through on purpose: DamageByShares resolves the handle again and makes
    // the report. With full resistance no hit is delivered at all, whereas the three-kind form
    // still delivers one with zero amounts.
    CMapObject* object = LivingOf(self);
    if (object != nullptr && ResistanceOf(*object, 0) >= kFullResistance)
        return;
    DamageByShares("DamageUnit", self, {percent, 0, 0, 0, 0});
}

// Bound under the same script name as DamageUnit and told apart by its signature, hence the shared
// name in the report. It has no early exit: full resistance to one kind only removes that kind's
// share.
void DamageUnit3(uint32_t self, int32_t p0, int32_t p1, int32_t p2)
{
    DamageByShares("DamageUnit", self, {p0, p1, p2, 0, 0});
}

// No resistance is consulted here, unlike in DamageUnit: an object that DamageUnit spares for its
// full resistance still receives this hit.
void KillUnit(uint32_t self)
{
    CMapObject* object = LivingOf(self);
    if (object == nullptr)
    {
        ReportScriptError0("KillUnit", Passed(self));
        return;
    }
    TakeDamage(*object, nullptr);
}

// The building whose tower unit the unit is, or null.
CBuilding* TowerOf(CMoveable& unit)
{
    // Both sides of the link must agree: the unit calls itself a tower unit and the building names
    // this very unit. If either fails, the callers handle it as an ordinary unit on the map.
    if (unit.IsTowerUnit() == 0)
        return nullptr;
    auto* building = dynamic_cast<CBuilding*>(unit.GetTowerBuilding());
    return building != nullptr && building->GetTowerUnit() == &unit ? building : nullptr;
}

// Off the map for good without destruction: no effects, no remains, no loss for the owner.
void RemoveUnit(uint32_t self)
{
    CMapObject* object = LivingOf(self);
    if (object == nullptr || !object->IsPlaced())
    {
        ReportScriptError0("RemoveUnit", Passed(self));
        return;
    }
    // An emitter's smoke is ended through its own End and returns here; the unlinking below is not
    // run for it. Other smoke goes the common way.
    if (IsA(object->GetClassId(), ClassIds::Smoke))
    {
        auto* smoke = static_cast<CSmoke*>(object);
        if (smoke->IsEmitterSmoke())
        {
            smoke->End(kRemovedSmokeTag);
            return;
        }
    }
    // The steps below may drop the last other reference to the object, which is still used until
    // Unlink, so one is held until the function returns.
    const CRefPtr<CMapObject> hold(object);
    if (CMoveable* unit = object->AsMoveable())
    {
        // The building has to let go of its tower unit before the unit is unlinked; otherwise it
        // would go on naming a unit that has been removed.
        if (CBuilding* tower = TowerOf(*unit))
            tower->RemoveTowerUnit(unit);
    }
    // Only active objects are asked to release what they hold, and this happens while the object
    // is still registered and linked.
    if (IsA(object->GetClassId(), ClassIds::Active))
        object->ReleaseHeld(0);
    object->UnregisterNet(0);
    object->Unlink();
}

// ---- Owner and look --------------------------------------------------------------------------------------------

// A player of another world than the object's counts as none: the object would be listed in both.
CPlayer* PlayerFor(CActive* active, uint32_t handle)
{
    // Without an active object there is no world to compare, so the player is returned as found
    // and ChangePlayer can still name it in its report.
    CPlayer* player = PlayerOf(handle);
    if (player == nullptr || active == nullptr)
        return player;
    // An object without a world accepts a player of any world. Otherwise the worlds must be the
    // same, and a mismatch gives null, which ChangePlayer reports like a missing player.
    const CW* world = activebuckets::WorldOf(*active);
    return world == nullptr || player->GetWorld() == world ? player : nullptr;
}

void ChangePlayer(uint32_t self, uint32_t playerHandle)
{
    CActive* active = ActiveOf(self);
    CPlayer* player = PlayerFor(active, playerHandle);
    if (active == nullptr || player == nullptr)
    {
        ReportScriptErrorP("ChangePlayer", Passed(self), player);
        return;
    }
    // Objects of this class keep their owner. The call counts as a valid one, so nothing is
    // reported.
    if (IsA(active->GetClassId(), ClassIds::C40111))
        return;
    active->ChangeOwner(player);
}

// Changes the look index only and leaves the owner alone. That is why the player is taken with
// PlayerOf, without the same-world test that ChangePlayer needs.
void Repaint(uint32_t self, uint32_t playerHandle)
{
    CActive* active = ActiveOf(self);
    CPlayer* player = PlayerOf(playerHandle);
    if (active == nullptr || player == nullptr)
    {
        ReportScriptErrorP("Repaint", Passed(self), player);
        return;
    }
    active->SetLookIndex(static_cast<uint8_t>(player->GetNumber()));
}

// ---- The unit's script -----------------------------------------------------------------------------------------

// One file name: no folder, drive or parent part.
bool IsPlainScriptName(const CStr& name)
{
    // The name is put into a resource pattern, so separators, a drive colon or ".." would let it
    // point outside the one folder. The ".." test refuses it anywhere, so "a..b" fails as well.
    const char* text = name.c_str();
    return std::strlen(text) <= kMaxScriptNameLength && std::strpbrk(text, "\\/:") == nullptr &&
           std::strstr(text, "..") == nullptr;
}

// Every failure is silent: a wrong unit, text that cannot be narrowed, a name with path parts, or
// a name that yields no set id. In each case AttachScriptById is not called and the unit's script
// is left as it was.
void SetUnitScript(uint32_t self, CGuestText nameText)
{
    CMoveable* unit = MoveableOf(self);
    const std::optional<CStr> name = nameText.Narrow();
    if (unit == nullptr || !name || !IsPlainScriptName(*name))
        return;
    const CGuid id = CGuid::FromBytes(GetResourceFileGuid(kUnitScriptPattern, nullptr, name->c_str()));
    if (id.IsSet())
        unit->AttachScriptById(id);
}

// ---- Experience ------------------------------------------------------------------------------------------------

int32_t GetExperienceLevel(uint32_t self)
{
    // Role-playing units are tested first because their level is read from the character data;
    // other active objects answer for themselves.
    if (CRPGUnit* hero = RPGUnitOf(self))
        return hero->GetCharacterData().m_nLevel;
    const CActive* active = ActiveOf(self);
    return active != nullptr ? active->GetExperienceLevel() : 0;
}

// A role-playing character only rises.
void SetExperienceLevel(uint32_t self, int32_t level)
{
    if (CRPGUnit* hero = RPGUnitOf(self))
    {
        // An equal or lower level is ignored without a report. Other active objects, handled
        // below, may be given a lower level.
        if (level > hero->GetCharacterData().m_nLevel)
            hero->RaiseToLevel(level);
        return;
    }
    if (CActive* active = ActiveOf(self))
        active->SetExperienceLevel(level);
}

// Acts on role-playing units only; for other objects the call does nothing and reports nothing.
void SetMaxExperienceLevel(uint32_t self)
{
    if (CRPGUnit* hero = RPGUnitOf(self))
        hero->SetMaxExperience();
}

int32_t GetExperiencePoints(uint32_t self)
{
    if (CRPGUnit* hero = RPGUnitOf(self))
    {
        const double experience = hero->GetCharacterData().m_dExperience;
        // Written as a negated comparison so that a NaN also gives 0, as do zero and negative
        // values.
        if (!(experience > 0.0))
            return 0;
        // Converting a double beyond the int range is undefined, so the limit is tested first.
        // Within the range the fraction is cut off: 1234.9 gives 1234.
        return experience >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(experience);
    }
    const CActive* active = ActiveOf(self);
    return active != nullptr ? active->GetExperiencePoints() : 0;
}

void SetExperiencePoints(uint32_t self, int32_t points)
{
    if (CActive* active = ActiveOf(self))
        active->SetExperiencePoints(points);
}

// ---- The current command ---------------------------------------------------------------------------------------

int32_t IsExecutingCommand(uint32_t self, int32_t command)
{
    const CScriptedActive* object = ScriptedOf(self);
    if (object == nullptr)
    {
        ReportScriptError("IsExecutingCommand", Passed(self), command);
        return 0;
    }
    const CCommand* current = object->GetScriptCommand();
    // Having no command is never a match, so asking an idle object for command 0 gives 0, not 1.
    return current != nullptr && current->m_nCom == command ? 1 : 0;
}

int32_t GetExecutedCommand(uint32_t self)
{
    const CScriptedActive* object = ScriptedOf(self);
    if (object == nullptr)
    {
        ReportScriptError0("GetExecutedCommand", Passed(self));
        return 0;
    }
    const CCommand* current = object->GetScriptCommand();
    // 0 is also the answer for an idle object and for a wrong one. IsExecutingAnyCommand tests the
    // pointer instead of the number and so tells idle from busy.
    return current != nullptr ? current->m_nCom : 0;
}

int32_t IsExecutingAnyCommand(uint32_t self)
{
    const CScriptedActive* object = ScriptedOf(self);
    if (object == nullptr)
    {
        ReportScriptError0("IsExecutingAnyCommand", Passed(self));
        return 0;
    }
    return object->GetScriptCommand() != nullptr ? 1 : 0;
}

// ---- Holders ---------------------------------------------------------------------------------------------------

C1040211* HolderOf(uint32_t handle)
{
    // The class alone is not enough: an object of this class for which IsTeleport is false counts
    // as no holder, both as the holder itself and as its content.
    auto* holder = As<C1040211>(handle, ClassIds::C1040211);
    return holder != nullptr && holder->IsTeleport() ? holder : nullptr;
}

// A holder never holds itself: it would keep itself alive for ever.
void SetHolderContent(uint32_t self, uint32_t contentHandle)
{
    C1040211* holder = HolderOf(self);
    C1040211* content = contentHandle != 0 ? HolderOf(contentHandle) : nullptr;
    // Handle 0 clears the content. A nonzero handle that is not a holder is refused instead, so a
    // stale handle does not empty the holder by accident.
    if (holder == nullptr || (contentHandle != 0 && content == nullptr) || content == holder)
        return;
    holder->SetContent(content);
}

// ---- Flags -----------------------------------------------------------------------------------------------------

void SetScriptBit(uint32_t self, uint8_t bit, bool on)
{
    CActive* active = ActiveOf(self);
    if (active == nullptr)
        return;
    const uint8_t flags = active->GetScriptFlag();
    // Only the given bit changes: flags 0x15 with bit 0x04 cleared become 0x11. The other
    // interface and protection bits share this byte and must survive.
    active->SetScriptFlag(static_cast<uint8_t>(on ? flags | bit : flags & ~bit));
}

void SetSelectionFlag(uint32_t self, int32_t on)
{
    SetScriptBit(self, kSelectionBit, on != 0);
}

void SetTargetFlag(uint32_t self, int32_t on)
{
    SetScriptBit(self, kTargetBit, on != 0);
}

void SetUnitsListFlag(uint32_t self, int32_t on)
{
    SetScriptBit(self, kUnitsListBit, on != 0);
}

// The protection bits forbid: allowing clears the bit.
void SetProtection(const char* name, uint32_t self, uint8_t bit, int32_t allow)
{
    // SetScriptBit stays silent on a wrong object, so the handle is checked here first to get the
    // report.
    if (ActiveOf(self) == nullptr)
    {
        ReportScriptError(name, Passed(self), allow);
        return;
    }
    // The sense is turned round here: EnableCapture with 0 sets 0x10, and with any other value
    // clears it.
    SetScriptBit(self, bit, allow == 0);
}

void EnableCapture(uint32_t self, int32_t allow)
{
    SetProtection("EnableCapture", self, kNoCaptureBit, allow);
}

void EnableConversionByMagic(uint32_t self, int32_t allow)
{
    SetProtection("EnableConversionByMagic", self, kNoMagicConversionBit, allow);
}

void EnableConversionByPlace(uint32_t self, int32_t allow)
{
    SetProtection("EnableConversionByPlace", self, kNoPlaceConversionBit, allow);
}

// ---- Direction and position ------------------------------------------------------------------------------------

void SetImmediateAngle(uint32_t self, int32_t angle)
{
    CGeneric* object = As<CGeneric>(self, ClassIds::Generic);
    if (object == nullptr)
    {
        ReportScriptError("SetImmediateAngle", nullptr, angle);
        return;
    }
    // Only the low byte counts, so angles wrap at 256: 256 gives 0 and -64 gives 192.
    const auto direction = static_cast<uint8_t>(angle);
    if (CMoveable* unit = object->AsMoveable())
    {
        // A tower unit is turned through SetFacingDirect, before IsPlaced is asked. A unit that is
        // neither in a tower nor placed is left unchanged, without a report.
        if (TowerOf(*unit) != nullptr)
            unit->SetFacingDirect(direction);
        else if (unit->IsPlaced())
        {
            const CByte3 old = unit->GetDirection();
            unit->SetDirectionRaw(CByte3(direction, old.y, old.z));
            // The target facing is set along with the direction; otherwise it would still name the
            // old one. The other two parts of the direction are kept.
            unit->m_targetFacing = direction;
        }
        return;
    }
    CMapObject* mapObject = object->AsMapObject();
    if (mapObject == nullptr || !mapObject->IsPlaced())
        return;
    const CByte3 old = mapObject->GetDirection();
    // Other map objects are set again at their own position with both leave and enter, so the map
    // takes them out and puts them back with the new direction.
    mapObject->SetPosition(mapObject->GetPosition(), CByte3(direction, old.y, old.z),
                           CMapObject::PositionEnter | CMapObject::PositionLeave);
}

// The cell itself when the unit may stand there, else (with search) the nearest free one; false when neither.
bool CellForUnit(CMoveable& unit, int32_t& x, int32_t& y, int32_t level, int32_t search)
{
    // Cells outside the world fail at once, even with search on. The cell passed in is overwritten
    // only when the search succeeds, so on failure the caller's x and y still hold what the script
    // gave.
    if (unit.IsInWorldRect(x, y, level) == 0)
        return false;
    if (unit.CanStandOnCell(x, y, level) != 0)
        return true;
    if (search == 0)
        return false;
    int32_t foundX = 0;
    int32_t foundY = 0;
    if (FindFreePlaceNear(WorldOfUnit(unit), &unit, x, y, level, foundX, foundY) == 0)
        return false;
    x = foundX;
    y = foundY;
    return true;
}

int32_t SetImmediatePosition(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t angle, int32_t search)
{
    CMoveable* unit = MoveableOf(self);
    if (unit == nullptr || !unit->IsPlaced())
    {
        ReportScriptError5("SetImmediatePosition", Passed(self), x, y, level, angle, search);
        return 0;
    }
    // The target is settled while the unit still stands in its old place, so a refused cell leaves
    // it there untouched. This refusal answers 0 without a report.
    if (!CellForUnit(*unit, x, y, level, search))
        return 0;
    const CRefPtr<CMoveable> hold(unit);
    // A tower unit leaves through its building and any other unit through the grid; exactly one of
    // the two runs before the unit is placed anew.
    if (CBuilding* tower = TowerOf(*unit))
        tower->RemoveTowerUnit(unit);
    else
        unit->LeaveGrid(1, 0);
    return unit->PlaceAtCellEx(x, y, level, angle & 0xFF, 0, 0, 0) != 0 ? 1 : 0;
}

// ---- Smoke -----------------------------------------------------------------------------------------------------

void SetSmokeObject(uint32_t self, uint32_t objectHandle, int32_t place, int32_t follow, int32_t followWithOffset,
                    int32_t copy)
{
    auto* smoke = As<CSmoke>(self, ClassIds::Smoke);
    CMapObject* object = MapObjectOf(objectHandle);
    // A smoke following itself would hold itself for ever.
    if (smoke == nullptr || !smoke->IsPlaced() || object == nullptr || !object->IsPlaced() || object == smoke)
    {
        ReportScriptErrorP("SetSmokeObject", Passed(self), Passed(objectHandle));
        return;
    }
    // The three switches are independent, and a zero only skips its call: nothing here turns off a
    // mode set earlier. The modes and the position are set before Follow, which runs even when all
    // four arguments are zero.
    if (follow != 0)
        smoke->SetFollowPosition();
    if (followWithOffset != 0)
        smoke->SetFollowFacing();
    if (copy != 0)
        smoke->SetFollowVisibility();
    if (place != 0)
        smoke->SetPosition(object->GetPosition(), object->GetDirection(),
                           CMapObject::PositionEnter | CMapObject::PositionLeave);
    smoke->Follow(object);
}

// ---- Buildings and type values ---------------------------------------------------------------------------------

uint32_t GetUnitOnTower(uint32_t self)
{
    auto* building = As<CBuilding>(self, ClassIds::Building);
    if (building == nullptr)
    {
        ReportScriptError0("GetUnitOnTower", Passed(self));
        return 0;
    }
    // An empty tower gives 0 without a report; only a wrong building is reported.
    return HandleOf(building->GetTowerUnit());
}

int32_t GetScriptParam(uint32_t self)
{
    const CMoveable* unit = MoveableOf(self);
    if (unit == nullptr)
    {
        ReportScriptError0("GetScriptParam", Passed(self));
        return 0;
    }
    return unit->UnitTypeValue(kScriptParamField, 0);
}

// ---- Depots ----------------------------------------------------------------------------------------------------

// The type a player places for the name: record 1 of a category of several for a side played by a human, the same
// on every machine.
int32_t DepotTypeFor(const CPlayer& player, int32_t typeId)
{
    const CGamePlayer* side = player.GetGamePlayer();
    if (side == nullptr || side->m_control != CGamePlayer::ControlHuman)
        return typeId;
    const auto& categories = CParamDatabase::Instance().GetCategories();
    // The category sits in the upper 16 bits. The shift is done unsigned, so the result lies in
    // 0..65535 and the size test alone keeps the index in range.
    const int32_t category = static_cast<int32_t>(static_cast<uint32_t>(typeId) >> 16);
    if (category >= categories.GetSize() || categories[category].GetCount() <= 1)
        return typeId;
    // Type 0x00050003 becomes 0x00050001 when category 5 has more than one record. With one record
    // or none, the named type is kept.
    return static_cast<int32_t>(static_cast<uint32_t>(category) << 16) | 1;
}

// An object a depot replaces leaves the map for a moment while the place is searched, and comes back where it was
// when no depot can stand.
class CReplacedObject
{
public:
    explicit CReplacedObject(CMapObject* object) : m_object(object)
    {
        if (object == nullptr || !object->IsPlaced())
            return;
        // The place is noted before the object leaves, since PutBack needs it. Moveables leave
        // through LeaveGrid and other objects through SetPosition; PutBack must make the same
        // distinction.
        m_position = object->GetPosition();
        m_direction = object->GetDirection();
        m_taken = true;
        if (CMoveable* unit = object->AsMoveable())
            unit->LeaveGrid(1, 0);
        else
            object->SetPosition(m_position, m_direction, CMapObject::PositionLeave);
    }
    // Two copies would both believe they had taken the object off the map, and each could put it
    // back or remove it.
    CReplacedObject(const CReplacedObject&) = delete;
    CReplacedObject& operator=(const CReplacedObject&) = delete;

    // There is no destructor that does this, so each path that follows construction must end in
    // PutBack or Remove. Clearing m_taken makes a second call do nothing.
    void PutBack()
    {
        if (!m_taken)
            return;
        m_taken = false;
        if (CMoveable* unit = m_object->AsMoveable())
            unit->PlaceAtCellEx(m_position.GetCellX(), m_position.GetCellY(), m_position.GetLevel(), m_direction.x, 0,
                                0, 0);
        else
            m_object->SetPosition(m_position, m_direction, CMapObject::PositionEnter);
    }
    // The depot stands: the object it took off the map goes for good (one that was not on the map stays as it is).
    void Remove()
    {
        if (!m_taken)
            return;
        const CRefPtr<CMapObject> hold(m_object.Get());
        if (IsA(m_object->GetClassId(), ClassIds::Active))
            m_object->ReleaseHeld(0);
        m_object->UnregisterNet(0);
        m_object->Unlink();
        m_taken = false;
    }

private:
    // Keeps the object alive while it is off the map, when the map may no longer hold it.
    CRefPtr<CMapObject> m_object;
    CShort3 m_position;
    CByte3 m_direction;
    // True from the moment the object has been taken off the map until PutBack or Remove settles
    // it; stays false for a null object or one that was not placed.
    bool m_taken = false;
};

uint32_t CreateDepot(uint32_t self, uint32_t objectHandle, CGuestText nameText, int32_t x, int32_t y, int32_t level,
                     int32_t angle)
{
    CPlayer* player = PlayerOf(self);
    const std::optional<CStr> name = nameText.Narrow();
    if (player == nullptr || !name)
    {
        ReportScriptError0("CreateDepot", Passed(self));
        return 0;
    }
    CMapObject* replaced = MapObjectOf(objectHandle);
    // The replaced object's cell, level and facing override the script's arguments. If the handle
    // gives no map object, the arguments are used as passed.
    if (replaced != nullptr)
    {
        x = replaced->GetPosition().GetCellX();
        y = replaced->GetPosition().GetCellY();
        level = replaced->GetPosition().GetLevel();
        angle = replaced->GetDirection().x;
    }
    const int32_t named = FindRecordByName(name->c_str());
    if (named == -1)
    {
        ReportScriptErrorS("CreateDepot-badID", player, name->c_str());
        return 0;
    }
    CGeneric* depot = CreateGameObject(DepotTypeFor(*player, named), nullptr, 1, 0);
    if (depot == nullptr)
    {
        ReportScriptErrorS("CreateDepot-badID", player, name->c_str());
        return 0;
    }
    // Made only after the name and the new object have proved good, so the earlier failures leave
    // the old object untouched. It must come before the search, so that the old object's own place
    // can count as free.
    CReplacedObject old(replaced);
    int32_t cellX = 0;
    int32_t cellY = 0;
    // A passive depot knows its side by its placing player.
    if (IsA(depot->GetClassId(), ClassIds::Passive))
    {
        auto* passive = static_cast<CPassive*>(depot);
        passive->SetPlacedBy(player->GetNumber(), passive->GetPlacementClass());
    }
    // The found cell is used only if the search succeeded, which the short circuit ensures. The
    // mask rounds the angle down to a quarter turn: 100 becomes 64, and 255 becomes 192.
    if (FindFreePlaceNear(player->GetWorld(), depot, x, y, level, cellX, cellY) == 0 ||
        !PlaceObjectAtCell(*depot, cellX, cellY, level, angle & kDepotDirectionMask, 0, 1))
    {
        old.PutBack();
        ReportScriptError0("CreateDepot - bad place", player);
        // Gives back the reference obtained from CreateGameObject; the success path does the same
        // below.
        depot->Release();
        return 0;
    }
    old.Remove();
    // The handle is taken before the release, while this function's own reference still keeps the
    // depot alive.
    const uint32_t handle = HandleOf(depot);
    depot->Release();
    return handle;
}

} // namespace
} // namespace unitstate

// Each entry joins a function to a script class, a script name and a signature. The signature
// lists only the arguments after the object itself, so SetImmediatePosition has five ints though
// its function takes six parameters. Scripts find natives by these strings, so they must stay in
// step with the functions.
void BindUnitNatives(CNativeTable& table)
{
    using namespace unitstate;
    constexpr const char* Unit = "ScriptUnit";
    BindNative<&RegenerateHP>(table, Unit, "RegenerateHP", "");
    BindNative<&AddHPRegenerationSpeed>(table, Unit, "AddHPRegenerationSpeed", "int,int");
    BindNative<&AddHP>(table, Unit, "AddHP", "int");
    BindNative<&RegenerateMagic>(table, Unit, "RegenerateMagic", "");
    BindNative<&AddMagicRegenerationSpeed>(table, Unit, "AddMagicRegenerationSpeed", "int,int");
    BindNative<&AddDamage>(table, Unit, "AddDamage", "int,int");
    BindNative<&KillUnit>(table, Unit, "KillUnit", "");
    BindNative<&RemoveUnit>(table, Unit, "RemoveUnit", "");
    BindNative<&DamageUnit>(table, Unit, "DamageUnit", "int");
    // The second form of DamageUnit; only the signature separates it from the one above.
    BindNative<&DamageUnit3>(table, Unit, "DamageUnit", "int,int,int");
    BindNative<&ChangePlayer>(table, Unit, "ChangePlayer", "ScriptPlayer");
    BindNative<&Repaint>(table, Unit, "Repaint", "ScriptPlayer");
    BindNative<&SetUnitScript>(table, Unit, "SetUnitScript", "string");
    BindNative<&GetExperienceLevel>(table, Unit, "GetExperienceLevel", "");
    BindNative<&SetExperienceLevel>(table, Unit, "SetExperienceLevel", "int");
    BindNative<&SetMaxExperienceLevel>(table, Unit, "SetMaxExperienceLevel", "");
    BindNative<&GetExperiencePoints>(table, Unit, "GetExperiencePoints", "");
    BindNative<&SetExperiencePoints>(table, Unit, "SetExperiencePoints", "int");
    // These two queries are offered on three script classes with the same functions behind them;
    // GetExecutedCommand is bound to ScriptGameObject alone.
    for (const char* owner : {"ScriptGameObject", Unit, "Class7"})
    {
        BindNative<&IsExecutingCommand>(table, owner, "IsExecutingCommand", "int");
        BindNative<&IsExecutingAnyCommand>(table, owner, "IsExecutingAnyCommand", "");
    }
    BindNative<&GetExecutedCommand>(table, "ScriptGameObject", "GetExecutedCommand", "");
    BindNative<&SetHolderContent>(table, Unit, "SetHolderContent", "ScriptUnit");
    BindNative<&SetSelectionFlag>(table, Unit, "SetSelectionFlag", "int");
    BindNative<&SetTargetFlag>(table, Unit, "SetTargetFlag", "int");
    BindNative<&SetUnitsListFlag>(table, Unit, "SetUnitsListFlag", "int");
    BindNative<&SetImmediateAngle>(table, Unit, "SetImmediateAngle", "int");
    BindNative<&SetImmediatePosition>(table, Unit, "SetImmediatePosition", "int,int,int,int,int");
    BindNative<&SetSmokeObject>(table, Unit, "SetSmokeObject", "ScriptGameObject,int,int,int,int");
    BindNative<&EnableCapture>(table, Unit, "EnableCapture", "int");
    BindNative<&EnableConversionByMagic>(table, Unit, "EnableConversionByMagic", "int");
    BindNative<&EnableConversionByPlace>(table, Unit, "EnableConversionByPlace", "int");
    BindNative<&GetUnitOnTower>(table, Unit, "GetUnitOnTower", "");
    BindNative<&GetScriptParam>(table, Unit, "GetScriptParam", "");
    // The one native here bound to ScriptPlayer: its self is the placing player, and the object to
    // replace comes as the first argument.
    BindNative<&CreateDepot>(table, "ScriptPlayer", "CreateDepot", "ScriptUnit,string,int,int,int,int");
    // Equipment, characters, inventories and merchants.
    BindShopNatives(table);
}
