#pragma once

#include "core/CWStr.h"
#include "players/PlayerObjectList.h"
#include "players/TPlayerTable.h"

#include <cstdint>

class CCommand;
class CGeneric;
class CStream;

// The member tables of a side whose elements hold object references: the command queue, the production groups,
// and the mission goals beside them.

using CPlayerUnitList = TPlayerObjectList<CGeneric>;

// A command waiting for the side's next tick with the objects it is meant for. The entry holds one reference to
// the command and one to each object. An entry whose done word is not 0 is dropped unexecuted.
struct CQueuedCommand
{
    uint32_t done = 0;
    CCommand* command = nullptr;
    CPlayerUnitList units;

    CQueuedCommand() = default;
    CQueuedCommand(CQueuedCommand&& other) noexcept;
    CQueuedCommand& operator=(CQueuedCommand&& other) noexcept;
    CQueuedCommand(const CQueuedCommand&) = delete;
    CQueuedCommand& operator=(const CQueuedCommand&) = delete;
    ~CQueuedCommand();

    // This entry becomes a copy of the other, with references of its own.
    void CopyFrom(const CQueuedCommand& other);
    // The done word, the command as an object reference, the unit list (count, growth step, references).
    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// A production group: the side's buildings that make a group of unit types and the units they made for it.
struct CPlayerProductionGroup
{
    int32_t key = 0;
    int32_t unitsPerBuilding = 0;
    CPlayerUnitList buildings;
    int32_t buildingCount = 0;
    CPlayerUnitList units;
    int32_t unitCount = 0;
    int32_t lastBuildingSerial = -1;
    int32_t lastOrderSerial = -1;

    CPlayerProductionGroup() = default;
    CPlayerProductionGroup(CPlayerProductionGroup&&) noexcept = default;
    CPlayerProductionGroup& operator=(CPlayerProductionGroup&&) noexcept = default;

    // This group becomes a copy of the other; the lists take references of their own.
    void CopyFrom(const CPlayerProductionGroup& other);

    // The housing of units (CPlayerProduction.cpp). A unit is attached when one of the group's buildings holds it
    // in its unit list; a building has room while that list is shorter than units per building.
    // Room of the whole group, in 64 bits: a script may set either factor to any value.
    int64_t Capacity() const { return int64_t{buildingCount} * unitsPerBuilding; }
    int32_t HasRoom() const { return int64_t{unitCount} < Capacity() ? 1 : 0; }
    CGeneric* AttachedBuildingOf(CGeneric* unit) const;
    void AddBuilding(CGeneric* building);
    void RemoveBuilding(CGeneric* building);
    void AddUnit(CGeneric* unit, CGeneric* preferred);
    void RemoveUnit(CGeneric* unit);
    // Attaches unattached units from index first on to the buildings with room, in list order; the index carries
    // on from building to building.
    void FillBuildings(int32_t first);
    void FillBuilding(CGeneric* building, int32_t first);
    // Every building lets go of its units.
    void DetachAll();
    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// A mission goal: its text, state (0..2) and whether it is shown. A goal's number is its index.
struct CPlayerGoal
{
    CWStr text;
    int32_t state = 0;
    int32_t enabled = 0;

    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// Elements that own references are moved, never copied, by their tables.
template <class T, int32_t MinStreamSize>
struct CMovedRecordRule : CStreamedRecordRule<T, MinStreamSize>
{
    static constexpr bool CopiesElements = false;
};

namespace playertables
{
inline int32_t GroupKeyOf(const CPlayerProductionGroup& group)
{
    return group.key;
}
} // namespace playertables

// The least bytes: done word, reference, the list's count and step.
using CPlayerCommandQueue = TPlayerTable<CQueuedCommand, CMovedRecordRule<CQueuedCommand, 16>>;
// Keyed by the group key, signed.
using CPlayerProductionTable = TSortedPlayerTable<CPlayerProductionGroup, CMovedRecordRule<CPlayerProductionGroup, 40>,
                                                  int32_t, &playertables::GroupKeyOf>;
using CPlayerGoalTable = TPlayerTable<CPlayerGoal, CMovedRecordRule<CPlayerGoal, 12>>;
