// The target searches of the game-object class: the active object's searches around itself within its view range,
// the game's found-object list that the collecting searches fill and scripts then sort and walk, and the search for
// a target that another unit of the side fights. Objects go to the script as handles.
#include "core/CShort3.h"
#include "script/natives/GameObjectNativesB.h"
#include "script/natives/GameObjectNativesBRows.h"
#include "world/CellLayers.h"

#include <algorithm>

namespace gonbtargets
{

using gonb::Active;

// The default filter of the nearest-target search: units, flyers, both carrier states and buildings.
constexpr uint32_t DefaultTargetMask = 31;
// The found list is walked in blocks of four cells, at most this many rings.
constexpr int32_t MaxBlockRadius = 31;

// How far the object searches, in blocks of four cells: a unit's view range, another active object's sight.
int32_t ViewRange(CActive& object)
{
    if (CMoveable* unit = object.AsMoveable())
        return unit->GetViewRange();
    return object.GetSightRange();
}

uint32_t FindTargetAt(uint32_t self, int32_t filter, int32_t players, int32_t criterion)
{
    CActive* object = Active(self);
    return object != nullptr
               ? gonb::HandleOf(object->FindTarget(static_cast<uint32_t>(filter), static_cast<uint32_t>(players),
                                                   criterion, ViewRange(*object)))
               : 0;
}

void CollectTargets(uint32_t self, int32_t filter, int32_t players)
{
    if (CActive* object = Active(self))
        object->FindObjectsNearSelf(static_cast<uint32_t>(filter), static_cast<uint32_t>(players), ViewRange(*object));
}

// Around the centre of a cell; the distance in cells, its blocks rounded up, bounds the walk. A point off the map
// or on a level the world has not finds nothing: the list of the search before is emptied, not left to be read.
void CollectTargetsAt(uint32_t self, int32_t filter, int32_t players, int32_t x, int32_t y, int32_t level,
                      int32_t distance)
{
    CActive* object = Active(self);
    if (object == nullptr)
        return;
    if (x < 0 || y < 0 || x > 255 || y > 255 || level < 0 || level >= CCellLayers::Levels)
    {
        CActive::ClearFound();
        return;
    }
    const CShort3 centre(static_cast<int16_t>(x * 256 + 128), static_cast<int16_t>(y * 256 + 128),
                         static_cast<int16_t>(level << 13));
    const int32_t blocks = std::clamp((std::max(distance, 0) + 3) / 4, 0, MaxBlockRadius);
    object->FindObjectsNear(static_cast<uint32_t>(filter), static_cast<uint32_t>(players), centre, blocks, distance);
}

// The found list is the game's; the object only has to be an active object.
void SortTargets(uint32_t self, int32_t key)
{
    if (Active(self) != nullptr)
        CActive::SetFoundKeys(key);
}

void SortAscending(uint32_t self)
{
    if (Active(self) != nullptr)
        CActive::SortFoundAscending();
}

void SortDescending(uint32_t self)
{
    if (Active(self) != nullptr)
        CActive::SortFoundDescending();
}

int32_t GetTargetCount(uint32_t self)
{
    return Active(self) != nullptr ? CActive::GetFoundCount() : 0;
}

int32_t RewindTargets(uint32_t self)
{
    return Active(self) != nullptr ? CActive::RewindFound() : 0;
}

uint32_t NextTarget(uint32_t self)
{
    return Active(self) != nullptr ? gonb::HandleOf(CActive::NextFound()) : 0;
}

void ClearTargets(uint32_t self)
{
    if (Active(self) != nullptr)
        CActive::ClearFound();
}

uint32_t FindNearTarget(uint32_t self)
{
    CActive* object = Active(self);
    return object != nullptr ? gonb::HandleOf(object->FindNearestTargetWith(DefaultTargetMask, ViewRange(*object))) : 0;
}

uint32_t FindNearTargetMask(uint32_t self, int32_t mask)
{
    CActive* object = Active(self);
    return object != nullptr
               ? gonb::HandleOf(object->FindNearestTargetWith(static_cast<uint32_t>(mask), ViewRange(*object)))
               : 0;
}

uint32_t FindNearTargetOther(uint32_t self, int32_t mask)
{
    CActive* object = Active(self);
    return object != nullptr ? gonb::HandleOf(object->FindEnemyTarget(static_cast<uint32_t>(mask), ViewRange(*object)))
                             : 0;
}

// Without a point limit (x = -1); the level of the point is not used.
uint32_t FindTargetToAssist(uint32_t self, int32_t sameType, int32_t sameWeapon, int32_t inRange, int32_t radius)
{
    CMoveable* unit = gonb::Unit(self);
    return unit != nullptr ? gonb::HandleOf(unit->FindTargetToAssist(sameType, sameWeapon, inRange, radius, -1, 0, 0))
                           : 0;
}

uint32_t FindTargetToAssistNear(uint32_t self, int32_t sameType, int32_t sameWeapon, int32_t inRange, int32_t radius,
                                int32_t x, int32_t y, int32_t, int32_t distance)
{
    CMoveable* unit = gonb::Unit(self);
    return unit != nullptr
               ? gonb::HandleOf(unit->FindTargetToAssist(sameType, sameWeapon, inRange, radius, x, y, distance))
               : 0;
}

} // namespace gonbtargets

void BindGameObjectTargetNatives(CNativeTable& table)
{
    using namespace gonbtargets;
    using gonb::Row;
    // Position and name in the class; the function. Active objects (0x111) but the last two (units, 0x300111).
    Row<&FindTargetAt>(table, 158);           // FindBestObjectInRange: FindTargetAt
    Row<&CollectTargets>(table, 159);         // FindObjectsInRange: CollectTargets
    Row<&CollectTargetsAt>(table, 160);       // FindObjectsAroundPoint: CollectTargetsAt
    Row<&SortTargets>(table, 161);            // SetFoundListSortKeys: SortTargets
    Row<&SortAscending>(table, 162);          // SortFoundListAscending: FilterTargetsA
    Row<&SortDescending>(table, 163);         // SortFoundListDescending: FilterTargetsB
    Row<&GetTargetCount>(table, 164);         // GetFoundCount: GetTargetCount
    Row<&RewindTargets>(table, 165);          // RewindFoundList: RewindTargets
    Row<&NextTarget>(table, 166);             // GetNextFound: NextTarget
    Row<&ClearTargets>(table, 167);           // ClearFoundList: ClearTargets
    Row<&FindNearTarget>(table, 168);         // FindNearestEnemy: FindNearTarget
    Row<&FindNearTargetMask>(table, 169);     // FindNearestEnemyOfKinds: FindNearTargetMask
    Row<&FindNearTargetOther>(table, 170);    // FindEnemyTargetOfKinds: FindNearTargetOther
    Row<&FindTargetToAssist>(table, 215);     // FindTargetOfNearbyUnits: FindTargetToAssist
    Row<&FindTargetToAssistNear>(table, 216); // FindTargetOfNearbyUnitsNear: FindTargetToAssistNear
}
