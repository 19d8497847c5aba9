#pragma once

#include <cstdint>

class CStream;

// Reads the renderer's text files (level environment, interface lights) line by line: comment lines skipped,
// every line trimmed at both ends of control characters, blanks and bytes 128 to 255, at most 259 characters.
class CRendererLineReader
{
public:
    static constexpr int32_t LineSize = 260;

    explicit CRendererLineReader(CStream& stream);

    // Reads the next line; false, with an empty line, at the end of the stream.
    bool Read();
    const char* Line() const { return m_line; }
    // True when the line is the text, ignoring case.
    bool Is(const char* text) const;
    // True when the line begins with the first n characters of key, ignoring case.
    bool Begins(const char* key, int32_t n) const;
    bool AtEnd() const { return m_end; }

private:
    CStream& m_stream;
    char m_line[LineSize] = {};
    bool m_end = false;
};

// A decimal integer at the start of a text (after blanks), limited to the 32-bit range; 0 without one.
int32_t ParseLeadingInt(const char* text);
