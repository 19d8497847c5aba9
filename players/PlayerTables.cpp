/*
 * Gives each table element its saved form, with type ids passing through the two helpers that
 * write and read them as record names. Fields are read back in the order they were written, which
 * differs from the declared order in places: a limit's key comes last.
 */
#include "players/PlayerTables.h"

#include "core/CStream.h"
#include "objects/TypeIdStreams.h"

namespace
{

void WriteType(CStream& stream, uint32_t type)
{
    WriteTypeIdAsName(stream, static_cast<int32_t>(type));
}

uint32_t ReadType(CStream& stream)
{
    // An id that stays -1 becomes 0xFFFFFFFF as an unsigned key.
    int32_t type = -1;
    ReadTypeIdByName(stream, type);
    return static_cast<uint32_t>(type);
}

} // namespace

void CPlayerLimit::Save(CStream& stream) const
{
    stream.WriteInt(count).WriteInt(limit);
    WriteType(stream, key);
}

void CPlayerLimit::Load(CStream& stream)
{
    stream.ReadInt(count).ReadInt(limit);
    key = ReadType(stream);
}

void CPlayerTypeOverride::Save(CStream& stream) const
{
    WriteType(stream, type);
    WriteTypeIdAsName(stream, building);
}

void CPlayerTypeOverride::Load(CStream& stream)
{
    type = ReadType(stream);
    ReadTypeIdByName(stream, building);
}

void CPlayerAutoUse::Save(CStream& stream) const
{
    WriteType(stream, type);
    stream.WriteInt(flag);
}

void CPlayerAutoUse::Load(CStream& stream)
{
    type = ReadType(stream);
    stream.ReadInt(flag);
}

void CCommandValueRule::Read(CStream& stream, CCommandValue& pair)
{
    stream.ReadInt(pair.command).ReadInt(pair.value);
}

void CCommandValueRule::Write(CStream& stream, const CCommandValue& pair)
{
    stream.WriteInt(pair.command).WriteInt(pair.value);
}

void CPlayerAutoCommands::Save(CStream& stream) const
{
    WriteType(stream, type);
    // Count and growth step are written by hand here but read by the table's own Load, so this
    // layout must stay the one that Load expects.
    stream.WriteInt(commands.GetSize()).WriteInt(commands.GetGrowBy());
    for (const CCommandValue& pair : commands)
        CCommandValueRule::Write(stream, pair);
}

void CPlayerAutoCommands::Load(CStream& stream)
{
    type = ReadType(stream);
    commands.Load(stream);
}

// The least size is 15 bytes: delay 4, direction 1, position 6 and the name's length 4.
void CPlayerBomb::Save(CStream& stream) const
{
    stream.WriteInt(delay).WriteByte(direction);
    position.Save(stream);
    WriteTypeIdAsName(stream, type);
}

void CPlayerBomb::Load(CStream& stream)
{
    stream.ReadInt(delay).ReadByte(direction);
    position.Load(stream);
    ReadTypeIdByName(stream, type);
}

// The size is 14 bytes: 4 for the kind, 6 for the position and 4 for the delay.
void CPlayerAnnouncement::Save(CStream& stream) const
{
    stream.WriteInt(kind);
    position.Save(stream);
    stream.WriteInt(delay);
}

void CPlayerAnnouncement::Load(CStream& stream)
{
    stream.ReadInt(kind);
    position.Load(stream);
    stream.ReadInt(delay);
}
