/*
 * Reads a text stream line by line into one buffer per thread and hands out the trimmed text,
 * which can be asked for again without reading on.
 */
#include "graphics/meshes/MeshTextLine.h"

#include "core/CStream.h"

#include <cstring>

namespace
{

constexpr int32_t LineBufferSize = 1024;

struct LineBuffer
{
    char text[LineBufferSize] = {};
    const char* current = text;
};

LineBuffer& Buffer()
{
    thread_local LineBuffer buffer;
    return buffer;
}

} // namespace

const char* ReadMeshTextLine(CStream& stream)
{
    LineBuffer& buffer = Buffer();
    buffer.text[0] = '\0';
    if (stream.IsGood())
        stream.ReadLine(buffer.text, LineBufferSize);
    size_t length = std::strlen(buffer.text);
    // The unsigned cast keeps bytes above 127, which a signed char holds as negative, from being
    // cut as control characters.
    while (length > 0 && static_cast<unsigned char>(buffer.text[length - 1]) < 32)
        buffer.text[--length] = '\0';
    const char* start = buffer.text;
    while (*start == ' ' || *start == '\t')
        ++start;
    buffer.current = start;
    return start;
}

const char* MeshTextLine()
{
    return Buffer().current;
}
