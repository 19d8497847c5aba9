/*
 * Stores the four values in the order left, top, right, bottom, which both directions must share.
 */
#include "core/CInt4.h"

#include "core/CStream.h"

int CInt4::Load(CStream& stream)
{
    stream.ReadInt(left).ReadInt(top).ReadInt(right).ReadInt(bottom);
    return stream.IsGood() ? 1 : 0;
}

int CInt4::Save(CStream& stream) const
{
    stream.WriteInt(left).WriteInt(top).WriteInt(right).WriteInt(bottom);
    return stream.IsGood() ? 1 : 0;
}
