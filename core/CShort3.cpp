/*
 * Streams the three words in the order x, y, z, which Load and Save must share.
 */
#include "core/CShort3.h"

#include "core/CStream.h"

int CShort3::Load(CStream& stream)
{
    stream.ReadShort(x).ReadShort(y).ReadShort(z);
    return stream.IsGood() ? 1 : 0;
}

int CShort3::Save(CStream& stream) const
{
    stream.WriteShort(x).WriteShort(y).WriteShort(z);
    return stream.IsGood() ? 1 : 0;
}
