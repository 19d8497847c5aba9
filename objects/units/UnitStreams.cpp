/*
 * Writes and reads the length-prefixed names of units, refusing a bad length before any character
 * is read.
 */
#include "objects/units/UnitStreams.h"

#include "core/TraceLog.h"

void units::WriteWideName(CStream& stream, const CWStr& name)
{
    stream.WriteInt(name.GetLength());
    const char16_t* chars = name.c_str();
    for (int32_t i = 0; i < name.GetLength(); ++i)
        stream.WriteUShort(static_cast<uint16_t>(chars[i]));
}

void units::ReadWideName(CStream& stream, CWStr& name)
{
    name = CWStr();
    int32_t length = 0;
    stream.ReadInt(length);
    if (!stream.IsGood())
        return;
    // The count comes from the stream, so it is checked before it sizes the buffer. Each character
    // takes two bytes: 10 characters need a bound of at least 20.
    if (length < 0 || length > MaxNameLength || static_cast<int64_t>(length) * 2 > stream.GetReadableBound())
    {
        TraceLog("Saved unit name refused: %d characters\n", length);
        stream.SetState(CStream::StateNotAllowed);
        return;
    }
    char16_t* chars = name.GetBuffer(length);
    for (int32_t i = 0; i < length; ++i)
    {
        uint16_t unit = 0;
        stream.ReadUShort(unit);
        chars[i] = static_cast<char16_t>(unit);
    }
    name.ReleaseBuffer(length);
}
