/*
 * Saves a possibly null object behind a presence byte, checking the stream again after the
 * object's own Save.
 */
#include "core/SaveObjectRef.h"

#include "core/CStream.h"

int SaveObjectRef(CSerializable* object, CStream& stream)
{
    stream.WriteByte(object != nullptr ? 1 : 0);
    int result = stream.IsGood() ? 1 : 0;
    if (object != nullptr && object->Save(stream) == 0)
    {
        result = 0;
    }
    return result != 0 && stream.IsGood() ? 1 : 0;
}
