/*
 * Copies, moves, saves and loads the queue entries, production groups and goals of a side. Queue
 * entries and groups hold counted references, so a copy adds its own before the entry is shared,
 * while a move hands them over. Each Load reads the fields in exactly the order its Save wrote
 * them, and the two must be changed together.
 */
#include "players/PlayerQueueTables.h"

#include "core/CStr.h"
#include "core/CStream.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"

#include <utility>

namespace
{

// Appends the other list's objects with references of their own.
void CopyUnitList(CPlayerUnitList& to, const CPlayerUnitList& from)
{
    to.SetSize(0, -1, 1);
    to.SetSize(0, from.GetGrowBy(), 1);
    to.Reserve(from.GetSize());
    for (CGeneric* object : from)
    {
        // A null entry is copied as null, so positions match those in the source list.
        if (object != nullptr)
            object->AddRef();
        to.Add(object);
    }
}

} // namespace

// The source's command becomes null, so its destructor has nothing to release.
CQueuedCommand::CQueuedCommand(CQueuedCommand&& other) noexcept
    : done(other.done), command(std::exchange(other.command, nullptr)), units(std::move(other.units))
{
}

CQueuedCommand& CQueuedCommand::operator=(CQueuedCommand&& other) noexcept
{
    if (this != &other)
    {
        if (command != nullptr)
            command->Release();
        done = other.done;
        command = std::exchange(other.command, nullptr);
        units = std::move(other.units);
    }
    return *this;
}

CQueuedCommand::~CQueuedCommand()
{
    units.SetSize(0, -1, 1);
    if (command != nullptr)
        command->Release();
}

void CQueuedCommand::CopyFrom(const CQueuedCommand& other)
{
    done = other.done;
    // The new command is referenced before the old one is released; when both are the same object,
    // its count cannot drop to zero in between.
    if (other.command != nullptr)
        other.command->AddRef();
    if (command != nullptr)
        command->Release();
    command = other.command;
    CopyUnitList(units, other.units);
}

void CQueuedCommand::Save(CStream& stream) const
{
    stream.WriteUInt(done);
    CCountedRefRule<CCommand>::Write(stream, command);
    units.SaveTo(stream);
}

void CQueuedCommand::Load(CStream& stream)
{
    stream.ReadUInt(done);
    // The read overwrites the pointer without releasing it, so the old reference must go first.
    if (command != nullptr)
        command->Release();
    CCountedRefRule<CCommand>::Read(stream, command);
    if (stream.IsGood())
        units.Load(stream);
}

void CPlayerProductionGroup::CopyFrom(const CPlayerProductionGroup& other)
{
    key = other.key;
    unitsPerBuilding = other.unitsPerBuilding;
    CopyUnitList(buildings, other.buildings);
    buildingCount = other.buildingCount;
    CopyUnitList(units, other.units);
    unitCount = other.unitCount;
    lastBuildingSerial = other.lastBuildingSerial;
    lastOrderSerial = other.lastOrderSerial;
}

// An empty group takes 40 bytes: 8 for the first two words, 8 for each list's count and step, 4
// for the building count and 12 for the last three words. The production table's rule names this
// minimum, so a new field changes both.
void CPlayerProductionGroup::Save(CStream& stream) const
{
    stream.WriteInt(key).WriteInt(unitsPerBuilding);
    buildings.SaveTo(stream);
    stream.WriteInt(buildingCount);
    units.SaveTo(stream);
    stream.WriteInt(unitCount).WriteInt(lastBuildingSerial).WriteInt(lastOrderSerial);
}

void CPlayerProductionGroup::Load(CStream& stream)
{
    stream.ReadInt(key).ReadInt(unitsPerBuilding);
    if (stream.IsGood())
        buildings.Load(stream);
    stream.ReadInt(buildingCount);
    if (stream.IsGood())
        units.Load(stream);
    stream.ReadInt(unitCount).ReadInt(lastBuildingSerial).ReadInt(lastOrderSerial);
}

void CPlayerGoal::Save(CStream& stream) const
{
    WriteWStr(stream, text);
    stream.WriteInt(state).WriteInt(enabled);
}

void CPlayerGoal::Load(CStream& stream)
{
    ReadWStr(stream, text);
    stream.ReadInt(state).ReadInt(enabled);
}
