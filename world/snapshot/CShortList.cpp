/*
 * Loads and saves a list of 16-bit values through the shared list helpers.
 */
#include "world/snapshot/CShortList.h"

#include "world/snapshot/ListStreams.h"

int CShortList::Load(CStream& stream)
{
    return liststream::Load(stream, *this, "Short list");
}

int CShortList::Save(CStream& stream)
{
    return liststream::Save(stream, *this);
}
