/*
 * Loads and saves the world's map signs through the shared list helpers, with the element rule
 * giving the layout of one sign. Read and Write must keep the same field order, or stored signs
 * come back scrambled.
 */
#include "world/snapshot/CMapSignList.h"

#include "world/snapshot/ListStreams.h"

void CMapSignRule::Read(CStream& stream, SMapSign& sign)
{
    stream.ReadInt(sign.x).ReadInt(sign.y).ReadInt(sign.z).ReadInt(sign.kind);
    stream.ReadInt(sign.lifetime).ReadInt(sign.id).ReadInt(sign.origin);
}

void CMapSignRule::Write(CStream& stream, const SMapSign& sign)
{
    stream.WriteInt(sign.x).WriteInt(sign.y).WriteInt(sign.z).WriteInt(sign.kind);
    stream.WriteInt(sign.lifetime).WriteInt(sign.id).WriteInt(sign.origin);
}

int CMapSignList::Load(CStream& stream)
{
    return liststream::Load(stream, *this, "Map sign list");
}

int CMapSignList::Save(CStream& stream)
{
    return liststream::Save(stream, *this);
}
