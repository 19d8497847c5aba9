#include "core/CStr.h"
#include "core/CStream.h"

#include <cstring>

namespace
{

// Reads an int32 character count; 0 when it cannot be read, -1 when the stream cannot deliver that many
// characters (the stream is then in its failure state).
int32_t ReadCount(CStream& stream, int32_t elementSize)
{
    int32_t count = 0;
    stream.ReadInt(count);
    if (!stream.IsGood())
    {
        return 0;
    }
    if (count != 0 && !stream.CheckCount(count, elementSize))
    {
        return -1;
    }
    return count;
}

} // namespace

CStream& ReadStr(CStream& stream, CStr& text)
{
    int32_t count = ReadCount(stream, 1);
    if (count <= 0)
    {
        text = CStr();
        if (count == 0 && stream.IsGood())
        {
            // A stored empty text still gets a block of its own, as every text read does.
            text.GetBuffer(0);
            text.ReleaseBuffer(0);
        }
        return stream;
    }
    CStr fresh;
    char* chars = fresh.GetBuffer(count);
    stream.read(chars, count);
    // Characters the stream could not give stay zero; the stream's state tells the caller.
    fresh.ReleaseBuffer(count);
    text = std::move(fresh);
    return stream;
}

CStream& WriteStr(CStream& stream, const CStr& text)
{
    int32_t count = static_cast<int32_t>(std::strlen(text.c_str()));
    stream.WriteInt(count);
    stream.write(text.c_str(), count);
    return stream;
}

CStream& ReadWStr(CStream& stream, CWStr& text)
{
    int32_t count = ReadCount(stream, 2);
    if (count <= 0)
    {
        text = CWStr();
        if (count == 0 && stream.IsGood())
        {
            text.GetBuffer(0);
            text.ReleaseBuffer(0);
        }
        return stream;
    }
    CWStr fresh;
    char16_t* chars = fresh.GetBuffer(count);
    stream.read(chars, count * 2);
    // The units were stored little-endian.
    const auto* bytes = reinterpret_cast<const uint8_t*>(chars);
    for (int32_t i = 0; i < count; ++i)
    {
        chars[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    fresh.ReleaseBuffer(count);
    text = std::move(fresh);
    return stream;
}

CStream& WriteWStr(CStream& stream, const CWStr& text)
{
    const char16_t* chars = text.c_str();
    int32_t count = 0;
    while (chars[count] != 0)
    {
        ++count;
    }
    stream.WriteInt(count);
    uint8_t chunk[512];
    for (int32_t done = 0; done < count;)
    {
        int32_t n = count - done < 256 ? count - done : 256;
        for (int32_t i = 0; i < n; ++i)
        {
            chunk[2 * i] = static_cast<uint8_t>(chars[done + i] & 0xFF);
            chunk[2 * i + 1] = static_cast<uint8_t>(chars[done + i] >> 8);
        }
        stream.write(chunk, n * 2);
        done += n;
    }
    return stream;
}
