#include "graphics/frame/CRendererLineReader.h"

#include "core/CStream.h"
#include "core/ConsoleParsing.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{

// The trimming test is on signed characters: bytes 128 to 255 count as white space too.
bool IsTrimmed(char c)
{
    return static_cast<signed char>(c) <= ' ';
}

} // namespace

CRendererLineReader::CRendererLineReader(CStream& stream) : m_stream(stream) {}

bool CRendererLineReader::Read()
{
    m_stream.ReadLogicalLine(m_line, LineSize, CStream::LineComments);
    size_t length = std::strlen(m_line);
    while (length > 0 && IsTrimmed(m_line[length - 1]))
        m_line[--length] = '\0';
    size_t start = 0;
    while (start < length && IsTrimmed(m_line[start]))
        ++start;
    if (start > 0)
        std::memmove(m_line, m_line + start, length - start + 1);
    // The stream gives empty lines without end once it is used up (or damaged).
    m_end = m_line[0] == '\0' && !m_stream.IsGood();
    return !m_end;
}

bool CRendererLineReader::Is(const char* text) const
{
    return CompareNoCase(m_line, text) == 0;
}

bool CRendererLineReader::Begins(const char* key, int32_t n) const
{
    return CompareNoCaseN(m_line, key, static_cast<size_t>(n)) == 0;
}

int32_t ParseLeadingInt(const char* text)
{
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int32_t>(value);
}
