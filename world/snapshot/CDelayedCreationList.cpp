/*
 * Carries the list of pending object creations to and from a stream through the shared list
 * helpers. The element rule supplies the starting values of new entries and the layout of one
 * entry, whose fields Read and Write must handle in the same order.
 */
#include "world/snapshot/CDelayedCreationList.h"

#include "objects/TypeIdStreams.h"
#include "world/snapshot/ListStreams.h"

void CDelayedCreationRule::Construct(SDelayedCreation* first, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        first[i] = SDelayedCreation{-1, 0, 0, 0, 0, 0, 0};
}

void CDelayedCreationRule::Read(CStream& stream, SDelayedCreation& entry)
{
    // The name makes an entry's length vary: type -1 takes 4 + 24 = 28 bytes, a five-character
    // name 33.
    ReadTypeIdByName(stream, entry.typeId);
    stream.ReadInt(entry.x).ReadInt(entry.y).ReadInt(entry.level);
    stream.ReadInt(entry.value1).ReadInt(entry.value2).ReadInt(entry.countdown);
}

void CDelayedCreationRule::Write(CStream& stream, const SDelayedCreation& entry)
{
    WriteTypeIdAsName(stream, entry.typeId);
    stream.WriteInt(entry.x).WriteInt(entry.y).WriteInt(entry.level);
    stream.WriteInt(entry.value1).WriteInt(entry.value2).WriteInt(entry.countdown);
}

int CDelayedCreationList::Load(CStream& stream)
{
    return liststream::Load(stream, *this, "Delayed creation list");
}

int CDelayedCreationList::Save(CStream& stream)
{
    return liststream::Save(stream, *this);
}
