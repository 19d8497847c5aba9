/*
 * Reads and writes the side's research entries and saved units field by field. Each Load must read
 * in exactly the order its Save writes, since the fields carry no tags. Type ids pass through the
 * name helpers, and a unit buffer stores its id before its records.
 */
#include "players/GamePlayerStores.h"

#include "core/CStr.h"
#include "core/CStream.h"
#include "objects/TypeIdStreams.h"

int SUpdateEntry::Load(CStream& stream)
{
    int32_t line = -1;
    ReadTypeIdByName(stream, line);
    // Only the upper half identifies the line: an id of 0x00120003 gives the key 0x00120000.
    key = static_cast<uint32_t>(line) & 0xFFFF0000u;
    ReadTypeIdByName(stream, researched);
    ReadTypeIdByName(stream, inProgress);
    stream.ReadInt(total).ReadInt(remaining);
    return stream.IsGood() ? 1 : 0;
}

int SUpdateEntry::Save(CStream& stream) const
{
    // The key goes out as a type id with index part 0; Load clears that part again.
    WriteTypeIdAsName(stream, static_cast<int32_t>(key));
    WriteTypeIdAsName(stream, researched);
    WriteTypeIdAsName(stream, inProgress);
    stream.WriteInt(total).WriteInt(remaining);
    return stream.IsGood() ? 1 : 0;
}

int SSavedUnitRecord::Load(CStream& stream)
{
    ReadTypeIdByName(stream, type);
    ReadTypeIdArray(stream, equipment);
    stream.ReadInt(hitPoints).ReadInt(maxHitPoints).ReadInt(magic);
    // The count is fixed by UnitWords and not stored, so changing it changes the saved form.
    for (uint16_t& word : unitWords)
        stream.ReadUShort(word);
    stream.ReadInt(experience).ReadInt(level).ReadInt(look);
    ReadWStr(stream, name);
    stream.ReadInt(group).ReadInt(flags);
    return stream.IsGood() ? 1 : 0;
}

int SSavedUnitRecord::Save(CStream& stream) const
{
    WriteTypeIdAsName(stream, type);
    WriteTypeIdArray(stream, equipment);
    stream.WriteInt(hitPoints).WriteInt(maxHitPoints).WriteInt(magic);
    for (uint16_t word : unitWords)
        stream.WriteUShort(word);
    stream.WriteInt(experience).WriteInt(level).WriteInt(look);
    WriteWStr(stream, name);
    stream.WriteInt(group).WriteInt(flags);
    return stream.IsGood() ? 1 : 0;
}

int SSavedUnitsBuffer::Load(CStream& stream)
{
    stream.ReadInt(id);
    return records.Load(stream);
}

int SSavedUnitsBuffer::Save(CStream& stream) const
{
    stream.WriteInt(id);
    records.SaveTo(stream);
    return stream.IsGood() ? 1 : 0;
}
