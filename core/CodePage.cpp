/*
 * Converts between Windows-1252 bytes and UTF-16 through one 32-entry table for 0x80 to 0x9F; the
 * other bytes equal their Unicode values. Both string converters run the same loop for measuring
 * (size 0) and for writing, so the size a first call answers fits the second.
 */
#include "core/CodePage.h"

namespace
{

// Unicode of the bytes 0x80 to 0x9F.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char kDefaultChar = '-';

bool IsHighSurrogate(char16_t ch)
{
    return ch >= 0xD800 && ch <= 0xDBFF;
}

bool IsLowSurrogate(char16_t ch)
{
    return ch >= 0xDC00 && ch <= 0xDFFF;
}

} // namespace

char16_t AnsiToWideChar(uint8_t byte)
{
    if (byte >= 0x80 && byte < 0xA0)
    {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

int32_t WideCharToAnsi(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
    {
        return ch;
    }
    // Units 0x80 to 0x9F come here too and pass only if the table holds them: 0x20AC is entry 0
    // and gives 0x80, 0x81 gives itself, 0x80 gives -1.
    for (int32_t i = 0; i < 32; ++i)
    {
        if (kHighControls[i] == ch)
        {
            return 0x80 + i;
        }
    }
    return -1;
}

int32_t WideToMultiByte(char* buffer, const char16_t* text, int32_t size)
{
    if (size < 0 || (size > 0 && buffer == nullptr))
    {
        return 0;
    }
    if (text == nullptr)
    {
        text = u"";
    }
    int32_t written = 0;
    for (const char16_t* p = text;; ++p)
    {
        char out = 0;
        if (*p != 0)
        {
            int32_t narrow = WideCharToAnsi(*p);
            // Reading p[1] stays inside the text because p[0] is not the terminator. Skipping the
            // low half makes a pair one "-"; an unpaired half also gives one.
            if (narrow < 0 && IsHighSurrogate(p[0]) && IsLowSurrogate(p[1]))
            {
                ++p;
            }
            out = narrow < 0 ? kDefaultChar : static_cast<char>(static_cast<uint8_t>(narrow));
        }
        if (size > 0)
        {
            // The terminator needs room too: "abc" with size 3 fails at the fourth byte, after
            // three were written, and only buffer[0] is reset.
            if (written >= size)
            {
                buffer[0] = 0;
                return 0;
            }
            buffer[written] = out;
        }
        if (written == 0x7fffffff)
        {
            return 0;
        }
        ++written;
        if (out == 0 && *p == 0)
        {
            return written;
        }
    }
}

int32_t MultiByteToWide(char16_t* buffer, const char* text, int32_t size)
{
    if (size < 0 || (size > 0 && buffer == nullptr))
    {
        return 0;
    }
    if (text == nullptr)
    {
        text = "";
    }
    int32_t written = 0;
    for (const char* p = text;; ++p)
    {
        char16_t out = AnsiToWideChar(static_cast<uint8_t>(*p));
        if (size > 0)
        {
            if (written >= size)
            {
                buffer[0] = 0;
                return 0;
            }
            buffer[written] = out;
        }
        if (written == 0x7fffffff)
        {
            return 0;
        }
        ++written;
        if (*p == 0)
        {
            return written;
        }
    }
}
