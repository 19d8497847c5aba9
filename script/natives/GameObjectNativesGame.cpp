// The natives of the game-object class that work on any game object or on the game: owner identification, class
// tests, the scripted object's wait, order and name, looks, the owner's block and resource tests, the hostile-building
// relation, distances (octile estimates), building states and the used player slots. Null, a stale handle and an
// object of another class answer 0 or do nothing.
#include "app/state/CGame.h"
#include "core/CShort3.h"
#include "core/CWStr.h"
#include "core/CodePage.h"
#include "objects/CGhostObject.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/passive/C1040211.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/GameObjectNativesB.h"
#include "script/natives/GameObjectNativesBRows.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CGuestTextBuffer.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace gameobjectnatives
{

int32_t Octile(int32_t dx, int32_t dy)
{
    const int64_t a = std::abs(int64_t{dx});
    const int64_t b = std::abs(int64_t{dy});
    const int64_t d = a < b ? b + a / 2 : a + b / 2;
    return static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX));
}

int32_t Octile3(int32_t dx, int32_t dy, int32_t dz)
{
    int64_t v[3] = {std::abs(int64_t{dx}), std::abs(int64_t{dy}), std::abs(int64_t{dz})};
    std::sort(v, v + 3);
    const int64_t d = v[2] + v[1] / 2 + v[0] / 4;
    return static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX));
}

int32_t GetCellDistanceBetween(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return Octile(static_cast<int32_t>(std::clamp<int64_t>(int64_t{x1} - x2, INT32_MIN + 1, INT32_MAX)),
                  static_cast<int32_t>(std::clamp<int64_t>(int64_t{y1} - y2, INT32_MIN + 1, INT32_MAX)));
}

} // namespace gameobjectnatives

namespace gonbgame
{

using gameobjectnatives::GetCellDistanceBetween;
using gameobjectnatives::Octile;
using gameobjectnatives::Octile3;
using gonb::Object;

// Building states of the entry and hostility rules; the side number of abandoned buildings; the ground height of a
// point seen from another level; the resource byte's amount bits; the terrain class without resources.
constexpr int32_t NoPlayerSlot = 16;
constexpr int32_t OtherLevelGround = 2048;
constexpr uint8_t ResourceAmountMask = 0x7F;
// The longest object name handed back to a script, in characters.
constexpr uint32_t ObjectNameCapacity = 260;
constexpr int32_t BareTerrainClass = 5;
constexpr int32_t DefaultFullResource = 10;
constexpr uint16_t HeightLayerMask = 0x1FFF;

const CGamePlayer* SideOf(CGeneric& object)
{
    const CPlayer* player = object.GetPlayer();
    return player != nullptr ? player->GetGamePlayer() : nullptr;
}

CBuilding* BuildingOf(CGeneric* object)
{
    return object != nullptr && IsA(object->GetClassId(), ClassIds::Building) ? static_cast<CBuilding*>(object)
                                                                              : nullptr;
}

int32_t GetIFF(uint32_t self)
{
    CActive* object = gonb::Active(self);
    const CGamePlayer* side = object != nullptr ? SideOf(*object) : nullptr;
    return side != nullptr ? side->m_iff : 0;
}

int32_t GetIFFNum(uint32_t self)
{
    CActive* object = gonb::Active(self);
    const CPlayer* player = object != nullptr ? object->GetPlayer() : nullptr;
    return player != nullptr ? player->GetNumber() : 0;
}

template <uint32_t ClassId>
int32_t IsClass(uint32_t self)
{
    CGeneric* object = Object(self);
    return object != nullptr && IsA(object->GetClassId(), ClassId) ? 1 : 0;
}

int32_t IsGroundObject(uint32_t self)
{
    CGeneric* object = Object(self);
    if (object == nullptr)
        return 0;
    if (CMoveable* unit = gonb::Unit(self))
        return unit->GetMovementKindOfUnit() != CMoveable::MovementFlying ? 1 : 0;
    return IsA(object->GetClassId(), ClassIds::Building) || IsA(object->GetClassId(), ClassIds::Passive) ? 1 : 0;
}

template <bool Flying>
int32_t IsUnitOfMovement(uint32_t self)
{
    CMoveable* unit = gonb::Unit(self);
    return unit != nullptr && (unit->GetMovementKindOfUnit() == CMoveable::MovementFlying) == Flying ? 1 : 0;
}

// Carriers: units whose type has bit 0 of its unit flags; loaded or empty by their attached object.
template <int32_t Loaded>
int32_t IsCarrier(uint32_t self)
{
    CMoveable* unit = gonb::Unit(self);
    if (unit == nullptr || (unit->UnitTypeValue(CMoveable::FieldUnitFlags, 0) & 1) == 0)
        return 0;
    if constexpr (Loaded < 0)
        return 1;
    else
        return (unit->GetAttachedObject() != nullptr) == (Loaded != 0) ? 1 : 0;
}

int32_t IsTunnelEntrance(uint32_t self)
{
    CGeneric* object = Object(self);
    return object != nullptr && IsA(object->GetClassId(), ClassIds::C1040211) &&
                   static_cast<C1040211*>(object)->IsTunnel()
               ? 1
               : 0;
}

uint32_t GetGhostOriginal(uint32_t self)
{
    CGeneric* object = Object(self);
    if (object == nullptr || !IsA(object->GetClassId(), ClassIds::GhostObject))
        return 0;
    return gonb::HandleOf(static_cast<CGhostObject*>(object)->FindOriginal());
}

int32_t IsWaiting(uint32_t self)
{
    CScriptedActive* object = gonb::Scripted(self);
    return object != nullptr && object->GetState() == CScriptedActive::StateWait ? 1 : 0;
}

int32_t HasNoPendingOrder(uint32_t self)
{
    CScriptedActive* object = gonb::Scripted(self);
    return object != nullptr && object->HasPendingOrder() == 0 ? 1 : 0;
}

int32_t GetLook(uint32_t self)
{
    CActive* object = gonb::Active(self);
    return object != nullptr ? object->GetLookIndex() : 0;
}

int32_t GetPlayerLook(uint32_t self)
{
    CActive* object = gonb::Active(self);
    const CGamePlayer* side = object != nullptr ? SideOf(*object) : nullptr;
    return side != nullptr ? side->m_position : 0;
}

// A point a script names lies inside the world's play rectangle on one of its levels; only then are cell layers
// read.
bool IsPlayPoint(CActive& object, int32_t x, int32_t y, int32_t level)
{
    return IsCellInside(x, y) && level >= 0 && level < CCellLayers::Levels && object.IsInWorldRect(x, y, level) != 0;
}

int32_t IsBlockOccupiedByOwn(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    CActive* object = gonb::Active(self);
    if (object == nullptr || !IsPlayPoint(*object, x, y, level))
        return 0;
    const CGamePlayer* side = SideOf(*object);
    const uint16_t bit = side != nullptr ? side->m_iff : 0;
    return CellLayers().hiddenMask[level][BlockIndex(x >> CCellLayers::BlockShift, y >> CCellLayers::BlockShift)] & bit;
}

// The resource amount of a ground cell the owner's block test lets through, or -1.
int32_t ResourceAmountAt(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    CActive* object = gonb::Active(self);
    if (object == nullptr || level != 0 || !IsPlayPoint(*object, x, y, level) ||
        IsBlockOccupiedByOwn(self, x, y, level) != 0)
        return -1;
    const int32_t index = CellIndex(x, y);
    const CCellLayers& layers = CellLayers();
    if (static_cast<int32_t>(layers.cellWord[index] & CCellLayers::CellTypeMask) == BareTerrainClass)
        return 0;
    return layers.resource[index] & ResourceAmountMask;
}

int32_t HasResourceAt(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    return ResourceAmountAt(self, x, y, level) > 0 ? 1 : 0;
}

int32_t GetResourcePercentAt(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    const int32_t amount = ResourceAmountAt(self, x, y, level);
    if (amount < 0)
        return 0;
    const CW* world = CGame::GetCurrentWorld();
    const int32_t full = world != nullptr ? world->GetMaxResourcesPerGrid() : 0;
    return amount * 100 / (full > 0 ? full : DefaultFullResource);
}

int32_t IsEnemyOrHostileBuilding(uint32_t self, uint32_t otherHandle)
{
    CGeneric* object = Object(self);
    CGeneric* other = Object(otherHandle);
    if (object == nullptr || other == nullptr)
        return 0;
    const CGamePlayer* side = SideOf(*object);
    const CGamePlayer* otherSide = SideOf(*other);
    if (side == nullptr)
        return 0;
    if (otherSide != nullptr && (side->m_enemy & otherSide->m_iff) != 0)
        return 1;
    const CBuilding* building = BuildingOf(other);
    if (building == nullptr || otherSide == nullptr)
        return 0;
    const int32_t state = building->GetBuildingState();
    const bool closed = (building->GetTypeFlags() & BuildingTypeFields::FlagUnmannedGate) != 0;
    const bool hostileState = state == 5 || ((state == 3 || state == 4) && !closed);
    return hostileState && (side->m_enemy & otherSide->m_iff) != 0 ? 1 : 0;
}

// Distances. A cell centre is x * 256 + 128 in 1/256 cell; values a script gives are taken as 64-bit.
int32_t Fine(int32_t cell)
{
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{cell} * 256 + 128, INT32_MIN / 2, INT32_MAX / 2));
}

int32_t GetCellDistanceTo(uint32_t self, int32_t x, int32_t y)
{
    CGeneric* object = Object(self);
    return object != nullptr
               ? GetCellDistanceBetween(object->GetPosition().GetCellX(), object->GetPosition().GetCellY(), x, y)
               : 0;
}

int32_t DistanceToFine(const CShort3& from, int32_t x, int32_t y)
{
    return Octile(from.GetUX() - Fine(x), from.GetUY() - Fine(y));
}

int32_t GetDistanceTo(uint32_t self, int32_t x, int32_t y)
{
    CGeneric* object = Object(self);
    return object != nullptr ? DistanceToFine(object->GetPosition(), x, y) : 0;
}

// The third axis is the object's height above the ground at the point; a point outside the world has no ground
// there, so it gets the two-dimensional distance (active objects also outside the play rectangle).
int32_t GetDistance3DTo(uint32_t self, int32_t x, int32_t y)
{
    CGeneric* object = Object(self);
    if (object == nullptr)
        return 0;
    const CShort3& from = object->GetPosition();
    CActive* active = gonb::Active(self);
    if (!IsCellInside(x, y) || (active != nullptr && active->IsInWorldRect(x, y, 0) == 0))
        return DistanceToFine(from, x, y);
    int32_t ground = OtherLevelGround;
    if (from.GetLevel() == 0)
    {
        const int32_t index = CellIndex(x, y);
        const CCellLayers& layers = CellLayers();
        ground = std::max<int32_t>(layers.height[index], layers.referenceHeight[index] & HeightLayerMask);
    }
    return Octile3(from.GetUX() - Fine(x), from.GetUY() - Fine(y), (from.GetUZ() & HeightLayerMask) - ground);
}

int32_t CellDistance(const CShort3& a, const CShort3& b)
{
    return Octile(a.GetCellX() - b.GetCellX(), a.GetCellY() - b.GetCellY());
}

int32_t FineDistance(const CShort3& a, const CShort3& b)
{
    return Octile(a.GetUX() - b.GetUX(), a.GetUY() - b.GetUY());
}

int32_t FineDistance3D(const CShort3& a, const CShort3& b)
{
    if (a.GetLevel() != b.GetLevel())
        return FineDistance(a, b);
    return Octile3(a.GetUX() - b.GetUX(), a.GetUY() - b.GetUY(),
                   (a.GetUZ() & HeightLayerMask) - (b.GetUZ() & HeightLayerMask));
}

using Measure = int32_t (*)(const CShort3&, const CShort3&);

template <Measure Distance>
int32_t Between(uint32_t self, uint32_t otherHandle)
{
    CGeneric* object = Object(self);
    CGeneric* other = Object(otherHandle);
    return object != nullptr && other != nullptr ? Distance(object->GetPosition(), other->GetPosition()) : 0;
}

// To the other object's footprint cell nearest to the object (its centre for the fine forms); a single-cell object
// is its own position.
template <Measure Distance>
int32_t ToFootprint(uint32_t self, uint32_t otherHandle)
{
    CGeneric* object = Object(self);
    CGeneric* other = Object(otherHandle);
    if (object == nullptr || other == nullptr)
        return 0;
    const CShort3& from = object->GetPosition();
    CMapObject* map = other->AsMapObject();
    if (map == nullptr || map->IsSingleCell() != 0)
        return Distance(from, other->GetPosition());
    int32_t x = 0;
    int32_t y = 0;
    map->NearestFootprintCell(from.GetCellX(), from.GetCellY(), x, y);
    const CShort3& position = other->GetPosition();
    const CShort3 cell(static_cast<int16_t>(x * 256 + 128), static_cast<int16_t>(y * 256 + 128),
                       static_cast<int16_t>(position.GetUZ()));
    return Distance(from, cell);
}

int32_t GetFacingByte(uint32_t self)
{
    CGeneric* object = Object(self);
    return object != nullptr ? object->GetAlpha() & 0xFF : 0;
}

// A function of the class without object: the player slot holds a game player.
int32_t IsPlayerIndexUsed(int32_t index)
{
    return index >= 0 && index < NoPlayerSlot && CGame::GetPlayer(index) != nullptr ? 1 : 0;
}

int32_t GetBuildingState(uint32_t self)
{
    CBuilding* building = BuildingOf(Object(self));
    return building != nullptr ? building->GetBuildingState() : 0;
}

int32_t GetBuildingTypeValue(uint32_t self)
{
    CBuilding* building = BuildingOf(Object(self));
    const CParRecord* record = building != nullptr ? building->GetTypeRecord() : nullptr;
    return record != nullptr ? record->GetInt(BuildingTypeFields::ProductionGroup) : 0;
}

int32_t IsBuildingState6(uint32_t self)
{
    CBuilding* building = BuildingOf(Object(self));
    if (building == nullptr)
        return 0;
    if (building->GetBuildingState() == 6)
        return 1;
    const CBuilding* linked = BuildingOf(building->GetLinkedBuilding());
    return building->GetBuildingState() == 7 && linked != nullptr && linked->GetBuildingState() == 6 ? 1 : 0;
}

int32_t IsTowerBuilding(uint32_t self)
{
    CBuilding* building = BuildingOf(Object(self));
    return building != nullptr && building->IsTowerBuilding() ? 1 : 0;
}

// A null or unreadable text sets the empty name; the script's bytes are taken in the game's code page.
void SetName(uint32_t self, CGuestText name)
{
    CScriptedActive* object = gonb::Scripted(self);
    if (object == nullptr)
        return;
    const std::optional<CStr> narrow = name.Narrow();
    std::u16string wide;
    if (narrow.has_value())
    {
        for (const char* c = narrow->c_str(); *c != 0; ++c)
            wide.push_back(AnsiToWideChar(static_cast<uint8_t>(*c)));
    }
    object->SetName(CWStr(wide.c_str(), static_cast<int32_t>(wide.size())));
}

// The scripted object's name as a narrow text in the caller's guest memory: one buffer for the native, valid until
// its next call; characters without a narrow form read "-". Null for another object.
uint32_t GetObjectName(const CNativeCall& call)
{
    static CGuestTextBuffer s_buffer(ObjectNameCapacity);
    if (call.count < 1 || call.arguments == nullptr)
        return 0;
    const CScriptedActive* object = gonb::Scripted(call.arguments[0]);
    if (object == nullptr)
        return 0;
    const CWStr& name = object->GetName();
    std::string narrow(static_cast<size_t>(std::max(WideToMultiByte(nullptr, name.c_str(), 0), 1)), '\0');
    WideToMultiByte(narrow.data(), name.c_str(), static_cast<int32_t>(narrow.size()));
    return s_buffer.Answer(call.memory, narrow.c_str());
}

uint32_t GetSelf(uint32_t self)
{
    CScriptedActive* object = gonb::Scripted(self);
    return object != nullptr ? self : 0;
}

void SetScriptSleep(uint32_t self, int32_t ticks)
{
    if (CScriptedActive* object = gonb::Scripted(self))
        object->SetScriptSleep(ticks);
}

} // namespace gonbgame

void BindGameObjectGameNatives(CNativeTable& table)
{
    using namespace gonbgame;
    using gonb::Row;
    // Position and name in the class; the function; the objects it answers for (else 0).
    Row<&GetIFF>(table, 3);                          // GetIFF: GetSideMask (active objects)
    Row<&GetIFFNum>(table, 4);                       // GetIFFNum: the owner's number (active objects)
    Row<&IsClass<ClassIds::Building>>(table, 5);     // IsBuilding: IsBuilding
    Row<&IsGroundObject>(table, 6);                  // IsGroundObject: IsGroundObject
    Row<&IsUnitOfMovement<false>>(table, 7);         // IsGroundUnit: IsGroundUnit (units)
    Row<&IsUnitOfMovement<true>>(table, 8);          // IsFlyingUnit: IsFlyerType (units)
    Row<&IsClass<ClassIds::C11300111>>(table, 9);    // IsBuilder: IsClass11300111
    Row<&IsClass<ClassIds::Builder>>(table, 10);     // IsBuilderBase: IsBuilder
    Row<&IsClass<ClassIds::Harvester>>(table, 11);   // IsHarvester: IsHarvester
    Row<&IsCarrier<-1>>(table, 12);                  // IsTypeFlagA: IsCarrierUnit (units)
    Row<&IsCarrier<1>>(table, 13);                   // IsTypeFlagAWithWeapon: IsLoadedCarrier (units)
    Row<&IsCarrier<0>>(table, 14);                   // IsTypeFlagAWithoutWeapon: IsEmptyCarrier (units)
    Row<&IsClass<ClassIds::Passive>>(table, 15);     // IsPassive: IsPassive
    Row<&IsTunnelEntrance>(table, 16);               // IsArtefact: IsTunnelEntrance
    Row<&IsClass<ClassIds::GhostObject>>(table, 17); // IsGhost: IsGhost
    Row<&GetGhostOriginal>(table, 18);               // GetGhostOriginal: GetGhostOriginal
    Row<&IsWaiting>(table, 20);                      // IsInState1: IsWaiting (scripted objects)
    Row<&HasNoPendingOrder>(table, 22);              // HasNoOrder: HasNoPendingOrder (scripted objects)
    Row<&GetLook>(table, 23);                        // GetLookIndex: GetLook (active objects)
    Row<&GetPlayerLook>(table, 24);                  // GetOwnerLookIndex: GetPlayerLook (active objects)
    Row<&IsBlockOccupiedByOwn>(table, 25);           // IsPointHidden: IsBlockOccupiedByOwn (active objects)
    Row<&HasResourceAt>(table, 26);                  // IsResourceAtPoint: HasResourceAt (active objects)
    Row<&GetResourcePercentAt>(table, 27);           // GetResourcePercentAtPoint: GetResourcePercentAt
    Row<&IsEnemyOrHostileBuilding>(table, 29);       // IsEnemyOrHostileBuilding: IsEnemyOrHostileBuilding
    Row<&GetCellDistanceTo>(table, 41);              // GetDistanceToPoint: GetCellDistanceTo
    Row<&GetDistanceTo>(table, 42);                  // GetFineDistanceToPoint: GetDistanceTo
    Row<&GetDistance3DTo>(table, 43);                // GetDistanceToPoint3D: GetDistance3DTo
    Row<&Between<&CellDistance>>(table, 44);         // GetDistanceToObject: GetCellDistance
    Row<&Between<&FineDistance>>(table, 45);         // GetFineDistanceToObject: GetDistance
    Row<&Between<&FineDistance3D>>(table, 46);       // GetDistanceToObject3D: GetDistance3D
    Row<&ToFootprint<&CellDistance>>(table, 47);     // GetDistanceToObjectEdge: GetCellDistanceToFootprint
    Row<&ToFootprint<&FineDistance>>(table, 48);     // GetFineDistanceToObjectEdge: GetDistanceToFootprint
    Row<&ToFootprint<&FineDistance3D>>(table, 49);   // GetDistanceToObjectEdge3D: GetDistance3DToFootprint
    Row<&GetFacingByte>(table, 50);                  // GetStoredDirection: GetFacingByte
    Row<&IsPlayerIndexUsed>(table, 51);              // IsPlayerPresent: IsPlayerIndexUsed (no object)
    Row<&GetBuildingState>(table, 52);               // GetBuildingState: GetBuildingState
    Row<&GetBuildingTypeValue>(table, 53);           // GetBuildingTypeValue: GetBuildingTypeValue
    Row<&IsBuildingState6>(table, 54);               // IsBuildingInState6: IsBuildingState6
    Row<&IsTowerBuilding>(table, 55);                // HasTowerUnit: IsTowerBuilding
    Row<&SetName>(table, 56);                        // SetObjectName: SetName (scripted objects)
    table.Bind(gonb::IndexOf(57), &GetObjectName, 1); // GetObjectName: GetName (scripted objects)
    Row<&GetSelf>(table, 58);                        // GetScriptedObject: GetSelf (scripted objects)
    Row<&SetScriptSleep>(table, 59);                 // SetStateDelay: SetScriptSleep (scripted objects)
}
