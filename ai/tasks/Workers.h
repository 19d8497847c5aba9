#pragma once

// What the builder, co-builder, harvester, guard, tower and raid tasks of the computer player ask of its units, and
// how they give them their orders.
#include <climits>
#include <cstddef>
#include <cstdint>

class CActive;
class CCommand;
class CGeneric;

namespace aiworkers
{

// Unit commands the tasks give.
inline constexpr uint16_t CommandMoveEx = 8;
inline constexpr uint16_t CommandMoveAndDefend = 9;
inline constexpr uint16_t CommandRepair = 100;
inline constexpr uint16_t CommandBuildObject = 106;
inline constexpr uint16_t CommandSetHarvestPoint = 107;
inline constexpr uint16_t CommandSetHarvestDestination = 108;
// The level byte of a command's second position that marks the moves of builders sent to construction work.
inline constexpr uint8_t BuilderMoveTag = 1;
// Effect flags of look-round items: the carrier guards harvest points, the carrier helps building.
inline constexpr uint32_t GuardFlag = 0x40;
inline constexpr uint32_t CoBuilderFlag = 0x80;

// Whether the object belongs to a platoon whose script asked the tasks to leave its members alone.
bool IsInLockedPlatoon(CGeneric* object);
// The command the object works on: its script's command, else the current entry of its command list; null when
// it has none.
CCommand* CurrentCommandOf(CGeneric* object);
// Whether the command is a builder's move to construction work (command 8 tagged in its second position).
bool IsTaggedBuilderMove(const CCommand* command);
// The target of the unit's current order while that target is still in play; null otherwise.
CGeneric* LiveCommandTarget(CGeneric* unit);
// Whether a builder unit works on its command target: walking to its reserved work cell or in its work states.
bool IsWorkingOnTarget(CGeneric* unit);
// Whether a moveable unit carries a look-round item with a bit of the mask in its effect flags.
bool HasEquipmentFlag(CGeneric* unit, uint32_t mask);
// The cell key of an object's position: cell x | cell y << 8 | level << 16.
int32_t CellKeyOf(const CGeneric* object);
// The distance of the computer player between two objects, in 1/256 cell: the octagonal distance of their x and y
// words, 6400 more when their levels differ.
int32_t PositionDistance(const CGeneric* a, const CGeneric* b);
// The octagonal distance of the x and y words of two objects on one level; INT32_MAX when their levels differ, so
// that a nearest-first choice never takes an object of another level.
int32_t SameLevelDistance(const CGeneric* a, const CGeneric* b);
// The index of the entry nearest to the object on its level by that distance (the first on a tie), or the number of
// entries when none stands there. The entries are counted references.
template <class Refs>
size_t NearestOnLevel(const Refs& entries, const CGeneric* from)
{
    size_t nearest = entries.size();
    int32_t best = INT32_MAX;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const int32_t distance = SameLevelDistance(entries[i].Get(), from);
        if (distance < best)
        {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

// Commands through the unit's class command handler; the task's own reference is released afterwards.
void OrderAtCell(CActive* unit, uint16_t number, int32_t x, int32_t y, int32_t level, uint8_t tag);
void OrderOnObject(CActive* unit, uint16_t number, CGeneric* target);

} // namespace aiworkers
