/*
 * Connects script calls on platoons to CAIPlatoon. Scripts hold objects as integer handles, so a
 * native resolves its handle first, answers 0 or does nothing when that yields null, and otherwise
 * forwards to the platoon. Twelve queries are bound twice, for platoons and for game objects, and
 * choose at run time between the platoon's own method and a free function that works the answer
 * out from the object. BindPlatoonNatives ties the platoon's functions to fixed table indices, and
 * class and name are compared before each of those bindings, so a shifted table gives trace lines
 * instead of natives under the wrong name.
 */
#include "script/natives/PlatoonNatives.h"

#include "ai/CAIPlatoon.h"
#include "core/CGuid.h"
#include "core/CInt4.h"
#include "core/CStr.h"
#include "core/ResourcePath.h"
#include "core/TraceLog.h"
#include "editor/services/CEditorService.h"
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "world/CW.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

// Named apart from the other files of this folder, which share unity batches.
namespace platoonrows
{
namespace
{

// Where a platoon script named by a script lives: "Scripts" and "Units\%s.kco".
constexpr int32_t StrPlatoonScripts = 6145;
// Positions in the class lists: the platoon's index is 1067 - position, the game object's 332 - position.
constexpr int32_t LastPlatoonIndex = 1067;
constexpr int32_t LastGameObjectIndex = 332;
// Keeps bits 5 to 7 of a direction, so what is passed on is a multiple of 32 from 0 to 224: 0x47
// becomes 0x40.
constexpr uint32_t TurnMask = 0xE0;

CAIPlatoon* PlatoonOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CAIPlatoon>(handle, ClassIds::AIPlatoon);
}

// Asks for the wider generic class, so a platoon's handle resolves here too. Relation and Bound
// depend on that, since they look for a platoon only after this lookup.
CGeneric* ObjectOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CGeneric>(handle, ClassIds::Generic);
}

// A null object becomes handle 0, the answer scripts get for "no object".
uint32_t HandleOf(CGeneric* object)
{
    return object != nullptr ? CScriptHandles::Global().HandleOf(object) : 0;
}

// ---- The queries shared with the game-object class: the platoon's own operation, or the same answer for the side
// of any other object ----

const CPlayer* OwnerOf(CGeneric& object)
{
    return object.GetPlayer();
}

// The test runs one way: this side's enemy mask against the other side's bit, so the reverse
// question may have another answer. With m_enemy 0x0006, a side bit of 0x0004 gives 1 and 0x0008
// gives 0. A null other, or a missing player on either side, gives 0.
int32_t EnemyOf(CGeneric& self, CGeneric* other)
{
    const CPlayer* own = OwnerOf(self);
    const CPlayer* theirs = other != nullptr ? other->GetPlayer() : nullptr;
    const CGamePlayer* side = own != nullptr ? own->GetGamePlayer() : nullptr;
    return side != nullptr && theirs != nullptr && (side->m_enemy & theirs->GetIff()) != 0 ? 1 : 0;
}

// Takes the same path as EnemyOf with the neutral mask. The two masks are read independently and a
// missing player gives 0 in both, so a 0 here does not imply an enemy.
int32_t NeutralOf(CGeneric& self, CGeneric* other)
{
    const CPlayer* own = OwnerOf(self);
    const CPlayer* theirs = other != nullptr ? other->GetPlayer() : nullptr;
    const CGamePlayer* side = own != nullptr ? own->GetGamePlayer() : nullptr;
    return side != nullptr && theirs != nullptr && (side->m_neutral & theirs->GetIff()) != 0 ? 1 : 0;
}

// The alliance mask comes from the player itself, so this test works without the CGamePlayer that
// the enemy and neutral tests need.
int32_t AllyOf(CGeneric& self, CGeneric* other)
{
    const CPlayer* own = OwnerOf(self);
    const CPlayer* theirs = other != nullptr ? other->GetPlayer() : nullptr;
    return own != nullptr && theirs != nullptr && (own->GetAllianceMask() & theirs->GetIff()) != 0 ? 1 : 0;
}

// The other object's side mask asked with this object's side bit.
int32_t VisibleTo(CGeneric& self, CGeneric* other)
{
    const CPlayer* own = OwnerOf(self);
    // The roles are reversed against the tests above: the mask belongs to the other object and the
    // bit to this one. The other object's player is not looked up, only its mask.
    return own != nullptr && other != nullptr && (other->GetPlayerMask() & own->GetIff()) != 0 ? 1 : 0;
}

// The game rectangle: the console's override while it is on, else the mission's of the object's world.
CInt4 GameRectOf(CGeneric& self)
{
    CInt4 rect;
    // A non-zero answer means that rect has been filled in, so neither the world nor its mission
    // script is consulted.
    if (EditorService().GetGameRectOverride(rect) != 0)
        return rect;
    const CPlayer* own = OwnerOf(self);
    const CW* world = own != nullptr ? own->GetWorld() : nullptr;
    return world != nullptr && world->m_script != nullptr ? world->m_script->GetGameRect() : CInt4();
}

// The map bounds narrowed by the game rectangle; its x edges count while its right edge is above 0, its y edges
// while its bottom edge is.
CInt4 GameAreaOf(CGeneric& self)
{
    CInt4 area = CAIPlatoon::MapBoundsOf(&self);
    const CInt4 game = GameRectOf(self);
    if (game.right > 0)
    {
        // Taking the larger left and the smaller right means the rectangle can cut the map down
        // but never widen it: a map from 0 to 256 with a game rectangle from 20 to 300 gives 20 to
        // 256. Were its bottom 0, the y edges would stay those of the map.
        area.left = std::max(area.left, game.left);
        area.right = std::min(area.right, game.right);
    }
    if (game.bottom > 0)
    {
        area.top = std::max(area.top, game.top);
        area.bottom = std::min(area.bottom, game.bottom);
    }
    return area;
}

// Both functions are template arguments, so each query becomes a plain function of two handles
// that can be bound directly. An other handle that does not resolve is not stopped here: it goes
// on as null, which the free functions answer with 0.
template <int32_t (CAIPlatoon::*Own)(CGeneric*), int32_t (*Other)(CGeneric&, CGeneric*)>
int32_t Relation(uint32_t self, uint32_t other)
{
    CGeneric* object = ObjectOf(self);
    if (object == nullptr)
        return 0;
    // The object's real type decides, not the script class the call came through. A platoon asked
    // through the game-object native therefore still answers with its own method.
    if (auto* platoon = dynamic_cast<CAIPlatoon*>(object))
        return (platoon->*Own)(ObjectOf(other));
    return Other(*object, ObjectOf(other));
}

// Rect works out a whole rectangle and Edge picks one field of it, so the four edges share one
// function. For an object that is no platoon, the rectangle is worked out anew on each call and
// nothing is cached between edges.
template <int32_t (CAIPlatoon::*Own)(), CInt4 (*Rect)(CGeneric&), int32_t CInt4::*Edge>
int32_t Bound(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    if (object == nullptr)
        return 0;
    if (auto* platoon = dynamic_cast<CAIPlatoon*>(object))
        return (platoon->*Own)();
    return Rect(*object).*Edge;
}

// Adapts MapBoundsOf, which takes a pointer, to the reference signature that Bound expects of its
// Rect argument.
CInt4 MapRectOf(CGeneric& self)
{
    return CAIPlatoon::MapBoundsOf(&self);
}

// ---- The platoon's own natives ----

int32_t GetStartPointX(uint32_t self)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    return platoon != nullptr ? platoon->GetStartPointX() : 0;
}

int32_t GetStartPointY(uint32_t self)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    return platoon != nullptr ? platoon->GetStartPointY() : 0;
}

// Only the platoon is tested here, because AddUnitToPlatoon itself ignores a null unit.
void AddUnit(uint32_t self, uint32_t unit)
{
    if (CAIPlatoon* platoon = PlatoonOf(self))
        platoonnatives::AddUnitToPlatoon(*platoon, ObjectOf(unit));
}

void RemoveUnit(uint32_t self, uint32_t unit)
{
    if (CAIPlatoon* platoon = PlatoonOf(self))
        platoonnatives::RemoveUnitFromPlatoon(*platoon, ObjectOf(unit));
}

int32_t AddUnitsInRect(uint32_t self, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    return platoon != nullptr ? platoon->AddUnitsInRect(x1, y1, x2, y2, level) : 0;
}

// The script "Scripts\Units\<name>.kco" by its file id; an unknown name, or one without id, changes nothing.
void SetScript(uint32_t self, CGuestText name)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    const std::optional<CStr> text = name.Narrow();
    if (platoon == nullptr || !text)
        return;
    const CGuid id = CGuid::FromBytes(GetResourceFileGuid(StrPlatoonScripts, nullptr, text->c_str()));
    // The check comes before the change, so a failed lookup cannot replace the platoon's present
    // script id with an unset one.
    if (id.IsSet())
        platoon->SetScriptId(id);
}

// Scripts reach this under the name RemoveAllUnits; what runs is the platoon's Dispose.
void Dispose(uint32_t self)
{
    if (CAIPlatoon* platoon = PlatoonOf(self))
        platoon->Dispose();
}

int32_t GetUnitsCount(uint32_t self)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    return platoon != nullptr ? platoon->GetMemberCount() : 0;
}

// The index goes to GetMember as the script gave it, and a null member turns into handle 0 in
// HandleOf.
uint32_t GetPlatoonUnit(uint32_t self, int32_t index)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    return platoon != nullptr ? HandleOf(platoon->GetMember(index)) : 0;
}

void SetUnitOffset(uint32_t self, int32_t index, int32_t dx, int32_t dy)
{
    if (CAIPlatoon* platoon = PlatoonOf(self))
        platoon->SetMemberOffset(index, dx, dy);
}

int32_t GetUnitOffsetX(uint32_t self, int32_t index)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    return platoon != nullptr ? platoon->GetMemberOffsetX(index) : 0;
}

int32_t GetUnitOffsetY(uint32_t self, int32_t index)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    return platoon != nullptr ? platoon->GetMemberOffsetY(index) : 0;
}

void SetLeader(uint32_t self, int32_t index)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    // The index is checked against the current member count before the call: with five members 0
    // to 4 pass, while -1 and 5 are ignored.
    if (platoon != nullptr && index >= 0 && index < platoon->GetMemberCount())
        platoon->SetLeader(index);
}

int32_t HasUnit(uint32_t self, uint32_t unit)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    CGeneric* object = ObjectOf(unit);
    // FindMember answers a position, so 0 is a hit on the first member. The test must stay ">= 0";
    // a test for non-zero would lose that member.
    return platoon != nullptr && object != nullptr && platoon->FindMember(object) >= 0 ? 1 : 0;
}

void SetPlatoonFlags(uint32_t self, uint32_t mask, int32_t on)
{
    // Bits outside ScriptStateMask are dropped silently, so a script cannot alter the rest of the
    // platoon's state through this native.
    if (CAIPlatoon* platoon = PlatoonOf(self))
        platoon->SetScriptStateBits(mask & CAIPlatoon::ScriptStateMask, on);
}

void SetUnitValue(uint32_t self, int32_t index, int32_t value)
{
    if (CAIPlatoon* platoon = PlatoonOf(self))
        platoon->SetMemberValue(index, value);
}

// Member values can be addressed by index or, as here, by the unit's handle. This form needs both
// handles to resolve before it touches the platoon.
void SetUnitValueOf(uint32_t self, uint32_t unit, int32_t value)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    CGeneric* object = ObjectOf(unit);
    if (platoon != nullptr && object != nullptr)
        platoon->SetMemberValueOf(object, value);
}

int32_t GetUnitValue(uint32_t self, int32_t index)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    return platoon != nullptr ? platoon->GetMemberValue(index) : 0;
}

int32_t GetUnitValueOf(uint32_t self, uint32_t unit)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    CGeneric* object = ObjectOf(unit);
    // A 0 may be the stored value or the answer for a handle that did not resolve; a script that
    // must know can ask HasUnit first.
    return platoon != nullptr && object != nullptr ? platoon->GetMemberValueOf(object) : 0;
}

void OrUnitValues(uint32_t self, int32_t mask)
{
    if (CAIPlatoon* platoon = PlatoonOf(self))
        platoon->OrMemberValues(mask);
}

void UpdateUnitOffsets(uint32_t self)
{
    if (CAIPlatoon* platoon = PlatoonOf(self))
        platoon->UpdateMemberOffsets();
}

void TurnUnitOffsets(uint32_t self, uint32_t direction)
{
    if (CAIPlatoon* platoon = PlatoonOf(self))
        platoon->TurnMemberOffsets(static_cast<int32_t>(direction & TurnMask));
}

int32_t IsMoving(uint32_t self)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    return platoon != nullptr ? platoon->IsAnyMemberMoving() : 0;
}

void CommandUnits(uint32_t self, int32_t nCom, int32_t x, int32_t y, int32_t z, int32_t mode, int32_t flags,
                  uint32_t excluded)
{
    // An excluded handle that does not resolve does not hold the order back: the command still
    // goes out, with null as the excluded object.
    if (CAIPlatoon* platoon = PlatoonOf(self))
        platoon->CommandMembers(nCom, x, y, z, mode, flags, ObjectOf(excluded));
}

void TurnGroupRight(uint32_t self)
{
    if (CAIPlatoon* platoon = PlatoonOf(self))
        platoon->TurnGroupRight();
}

void TurnGroupLeft(uint32_t self)
{
    if (CAIPlatoon* platoon = PlatoonOf(self))
        platoon->TurnGroupLeft();
}

void SortUnits(uint32_t self, int32_t ascending)
{
    if (CAIPlatoon* platoon = PlatoonOf(self))
        platoon->SortMembers(ascending);
}

int32_t GetPlatoonRadius(uint32_t self)
{
    CAIPlatoon* platoon = PlatoonOf(self);
    return platoon != nullptr ? platoon->GetRadius() : 0;
}

// The script sees the object as a unit.
uint32_t CastToUnit(uint32_t object)
{
    // No lookup is made: the handle comes back as it came, 0 included, and whichever native
    // receives it next does its own resolving.
    return object;
}

// Binds the native at the index when it is the class's native of that name; a trace line otherwise.
template <auto Function>
void BindAt(CNativeTable& table, std::string_view className, int32_t index, std::string_view name)
{
    // An index alone would bind whatever entry happens to sit there, so class and name must both
    // agree first.
    const CNativeEntry* entry = table.Get(index);
    if (entry == nullptr || entry->className != className || entry->name != name)
    {
        // A string_view need not end in a zero, so each name is printed with its length, which the
        // format requires as an int.
        TraceLog("BindPlatoonNatives: index %d is not %.*s.%.*s\n", index, static_cast<int>(className.size()),
                 className.data(), static_cast<int>(name.size()), name.data());
        // A mismatch leaves out this one native; the caller carries on with the rest of its list.
        return;
    }
    BindNative<Function>(table, index);
}

// Positions count back from the last index, so a higher position means a lower index: AddUnit at
// position 18 is entry 1067 - 18 = 1049.
template <auto Function>
void Platoon(CNativeTable& table, int32_t position, std::string_view name)
{
    BindAt<Function>(table, "ScriptPlatoon", LastPlatoonIndex - position, name);
}

// A query of both classes: the platoon's position and the game object's.
template <auto Function>
void Shared(CNativeTable& table, int32_t position, int32_t objectPosition, std::string_view name)
{
    // The same function serves both classes, which is why it must cope with objects that are no
    // platoons. Each binding is checked separately, so one can fail while the other succeeds.
    Platoon<Function>(table, position, name);
    BindAt<Function>(table, "ScriptGameObject", LastGameObjectIndex - objectPosition, name);
}

} // namespace
} // namespace platoonrows

void platoonnatives::AddUnitToPlatoon(CAIPlatoon& platoon, CGeneric* object)
{
    // The class id decides whether the object counts as moveable; the cast below then supplies the
    // C++ type that has SetPlatoon. Both must succeed.
    if (object == nullptr || !IsA(object->GetClassId(), ClassIds::Moveable))
        return;
    auto* unit = dynamic_cast<CActive*>(object);
    // The null test on the player matters: without it a unit with no player would match a platoon
    // with no player and join it.
    if (unit != nullptr && unit->GetPlayer() != nullptr && unit->GetPlayer() == platoon.GetPlayer())
        unit->SetPlatoon(&platoon, 1);
}

void platoonnatives::RemoveUnitFromPlatoon(CAIPlatoon& platoon, CGeneric* object)
{
    if (object == nullptr || !IsA(object->GetClassId(), ClassIds::Moveable))
        return;
    auto* unit = dynamic_cast<CActive*>(object);
    // The unit's own platoon pointer decides, so asking one platoon to drop another's unit leaves
    // both as they are.
    if (unit != nullptr && unit->GetPlatoon() == &platoon)
        platoon.RemoveMember(unit);
}

// The positions below mirror the order of the entries in the native table. When that order changes
// they must change with it, or BindAt refuses the rows that no longer match.
void BindPlatoonNatives(CNativeTable& table)
{
    using namespace platoonrows;
    // Worked out, this row binds entry 1067 - 4 = 1063 for platoons and 332 - 28 = 304 for game
    // objects.
    Shared<&Relation<&CAIPlatoon::IsEnemy, &EnemyOf>>(table, 4, 28, "IsEnemy");
    // The object positions jump from 28 to 30 here while the platoon's go from 4 to 5. The gap
    // between the columns is therefore 24 in the first row and 25 in the others, and one column
    // cannot be derived from the other.
    Shared<&Relation<&CAIPlatoon::IsNeutral, &NeutralOf>>(table, 5, 30, "IsNeutral");
    Shared<&Relation<&CAIPlatoon::IsInAlliance, &AllyOf>>(table, 6, 31, "IsAlly");
    Shared<&Relation<&CAIPlatoon::IsVisible, &VisibleTo>>(table, 7, 32, "IsVisible");
    Shared<&Bound<&CAIPlatoon::GetMapLeft, &MapRectOf, &CInt4::left>>(table, 8, 33, "GetMapLeft");
    Shared<&Bound<&CAIPlatoon::GetMapTop, &MapRectOf, &CInt4::top>>(table, 9, 34, "GetMapTop");
    Shared<&Bound<&CAIPlatoon::GetMapRight, &MapRectOf, &CInt4::right>>(table, 10, 35, "GetMapRight");
    Shared<&Bound<&CAIPlatoon::GetMapBottom, &MapRectOf, &CInt4::bottom>>(table, 11, 36, "GetMapBottom");
    // The script names say "Step", but these four rows answer the map bounds narrowed by the game
    // rectangle.
    Shared<&Bound<&CAIPlatoon::GetGameAreaLeft, &GameAreaOf, &CInt4::left>>(table, 12, 37, "GetStepLeft");
    Shared<&Bound<&CAIPlatoon::GetGameAreaTop, &GameAreaOf, &CInt4::top>>(table, 13, 38, "GetStepTop");
    Shared<&Bound<&CAIPlatoon::GetGameAreaRight, &GameAreaOf, &CInt4::right>>(table, 14, 39, "GetStepRight");
    Shared<&Bound<&CAIPlatoon::GetGameAreaBottom, &GameAreaOf, &CInt4::bottom>>(table, 15, 40, "GetStepBottom");
    Platoon<&GetStartPointX>(table, 16, "GetStartingPointX");
    Platoon<&GetStartPointY>(table, 17, "GetStartingPointY");
    Platoon<&AddUnit>(table, 18, "AddUnit");
    Platoon<&RemoveUnit>(table, 19, "RemoveUnit");
    Platoon<&AddUnitsInRect>(table, 20, "AddUnitsInRect");
    // Several script names differ from the C++ functions they call. BindAt compares the string, so
    // it must match the table's entry and not the function's name.
    Platoon<&SetScript>(table, 21, "LoadNamedData");
    Platoon<&Dispose>(table, 22, "RemoveAllUnits");
    Platoon<&GetUnitsCount>(table, 23, "GetUnitsCount");
    Platoon<&GetPlatoonUnit>(table, 24, "GetUnit");
    Platoon<&SetUnitOffset>(table, 25, "SetUnitOffset");
    Platoon<&GetUnitOffsetX>(table, 26, "GetUnitOffsetX");
    Platoon<&GetUnitOffsetY>(table, 27, "GetUnitOffsetY");
    Platoon<&SetLeader>(table, 28, "MoveUnitToFront");
    Platoon<&HasUnit>(table, 29, "HasUnit");
    Platoon<&SetPlatoonFlags>(table, 30, "SetPlatoonFlags");
    Platoon<&SetUnitValue>(table, 31, "SetUnitTag");
    Platoon<&SetUnitValueOf>(table, 32, "SetUnitTagByUnit");
    Platoon<&GetUnitValue>(table, 33, "GetUnitTag");
    Platoon<&GetUnitValueOf>(table, 34, "GetUnitTagByUnit");
    Platoon<&OrUnitValues>(table, 35, "AddTagBitsToAllUnits");
    Platoon<&UpdateUnitOffsets>(table, 36, "StoreFormation");
    Platoon<&TurnUnitOffsets>(table, 37, "RotateFormation");
    Platoon<&IsMoving>(table, 38, "IsAnyUnitMoving");
    Platoon<&CommandUnits>(table, 39, "CommandAllUnits");
    Platoon<&TurnGroupRight>(table, 40, "SendCommand191ToAllUnits");
    Platoon<&TurnGroupLeft>(table, 41, "SendCommand192ToAllUnits");
    Platoon<&SortUnits>(table, 42, "SortUnits");
    Platoon<&GetPlatoonRadius>(table, 43, "GetSpread");
    // The highest position in the list, 44, gives the lowest platoon index bound here, 1023.
    Platoon<&CastToUnit>(table, 44, "CastToUnit");
    // The mission's free function of the same name is this one.
    BindNative<&CastToUnit>(table, "ScriptMission", "CastToUnit", "ScriptGameObject");
}
