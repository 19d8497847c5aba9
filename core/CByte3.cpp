/*
 * Loads and saves the three bytes in the same order, so both methods must change together.
 */
#include "core/CByte3.h"

#include "core/CStream.h"

int CByte3::Load(CStream& stream)
{
    stream.ReadByte(x).ReadByte(y).ReadByte(z);
    return stream.IsGood() ? 1 : 0;
}

int CByte3::Save(CStream& stream) const
{
    stream.WriteByte(x).WriteByte(y).WriteByte(z);
    return stream.IsGood() ? 1 : 0;
}
