/*
 * Reads numbers, texts and resource names in order from a block of bytes, lowest byte first. Every
 * read checks the remaining length and answers false at the end of the data, leaving both the
 * position and the caller's variable as they were, so a caller can stop or try another reading.
 */
#include "core/INTERFACE3/resources/ByteReader.h"

bool CByteReader::U8(uint8_t& v)
{
    if (Remaining() < 1)
        return false;
    v = m_bytes[m_position++];
    return true;
}

bool CByteReader::U16(uint16_t& v)
{
    if (Remaining() < 2)
        return false;
    v = static_cast<uint16_t>(m_bytes[m_position] | m_bytes[m_position + 1] << 8);
    m_position += 2;
    return true;
}

bool CByteReader::I16(int16_t& v)
{
    uint16_t u = 0;
    if (!U16(u))
        return false;
    v = static_cast<int16_t>(u);
    return true;
}

bool CByteReader::U32(uint32_t& v)
{
    if (Remaining() < 4)
        return false;
    // Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int.
    v = static_cast<uint32_t>(m_bytes[m_position]) | static_cast<uint32_t>(m_bytes[m_position + 1]) << 8 |
        static_cast<uint32_t>(m_bytes[m_position + 2]) << 16 | static_cast<uint32_t>(m_bytes[m_position + 3]) << 24;
    m_position += 4;
    return true;
}

bool CByteReader::Text(std::u16string& text)
{
    // Find the terminator first, so an unterminated text reads nothing.
    size_t end = m_position;
    while (true)
    {
        // The subtraction is unsigned and relies on the position never passing the end, which Seek
        // and the length checks ensure.
        if (m_bytes.size() - end < 2)
            return false;
        if (m_bytes[end] == 0 && m_bytes[end + 1] == 0)
            break;
        end += 2;
    }
    text.clear();
    text.reserve((end - m_position) / 2);
    for (size_t at = m_position; at < end; at += 2)
        text.push_back(static_cast<char16_t>(m_bytes[at] | m_bytes[at + 1] << 8));
    // Steps over the terminator too: "ab" moves the position by 6 bytes.
    m_position = end + 2;
    return true;
}

bool CByteReader::NameOrNumber(SResourceName& name)
{
    const size_t start = m_position;
    uint16_t first = 0;
    if (!U16(first))
        return false;
    if (first == ResourceNumberMarker)
    {
        uint16_t number = 0;
        if (!U16(number))
        {
            m_position = start;
            return false;
        }
        name = SResourceName::Number(number);
        return true;
    }
    // The word read was the text's first character, so go back and read it again as part of the
    // text.
    m_position = start;
    std::u16string text;
    if (!Text(text))
        return false;
    name = SResourceName::Text(std::move(text));
    return true;
}

bool CByteReader::Skip(size_t count)
{
    if (Remaining() < count)
        return false;
    m_position += count;
    return true;
}

bool CByteReader::AlignTo4()
{
    // Rounds up from the start of the data: 5 becomes 8, and 8 stays.
    return Seek((m_position + 3) & ~static_cast<size_t>(3));
}

bool CByteReader::Seek(size_t position)
{
    if (position > m_bytes.size())
        return false;
    m_position = position;
    return true;
}
