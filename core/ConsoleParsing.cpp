#include "core/ConsoleParsing.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{

int FoldCase(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int32_t CompareNoCase(const char* a, const char* b)
{
    return CompareNoCaseN(a, b, static_cast<size_t>(-1));
}

int32_t CompareNoCaseN(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        int ca = FoldCase(a[i]);
        int cb = FoldCase(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            break;
    }
    return 0;
}

int32_t ConvertInt32(const char* text, const char** end)
{
    char* stop = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &stop, 0);
    *end = stop;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t ConvertUInt32(const char* text, const char** end)
{
    char* stop = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &stop, 0);
    *end = stop;
    if (stop == text)
        return 0;
    if (errno == ERANGE)
        return UINT32_MAX;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = *p == '-';
    unsigned long long magnitude = negative ? 0ULL - value : value;
    if (magnitude > UINT32_MAX)
        return UINT32_MAX;
    uint32_t result = static_cast<uint32_t>(magnitude);
    return negative ? 0U - result : result;
}

const char* ParseIntList(const char* text, int32_t count, int32_t* values)
{
    const char* p = text;
    for (int32_t i = 0; i < count; ++i)
    {
        if (*p == '\0' || !(IsDigit(*p) || *p == ','))
            return p;
        if (IsDigit(*p))
        {
            const char* end = nullptr;
            int32_t value = ConvertInt32(p, &end);
            if (!(*end == '\0' || *end == ' ' || *end == '\t' || *end == ','))
                return p;
            p = end;
            while (IsConsoleBlank(*p))
                ++p;
            values[i] = value;
        }
        if (*p != ',')
            return p;
        ++p;
        while (IsConsoleBlank(*p))
            ++p;
    }
    return p;
}

int WildcardCompare(const char* pattern, const char* text)
{
    while (true)
    {
        const char* wild = std::strpbrk(pattern, "?*");
        if (wild == nullptr)
            return CompareNoCase(pattern, text);
        size_t fixed = static_cast<size_t>(wild - pattern);
        if (std::strlen(text) < fixed || CompareNoCaseN(pattern, text, fixed) != 0)
            return -1;
        text += fixed;
        pattern = wild;
        if (*pattern == '?' && *text != '\0')
        {
            ++pattern;
            ++text;
            continue;
        }
        // A '*', or a '?' at the end of the text, which matches like one.
        ++pattern;
        if (*pattern == '\0')
            return 0;
        int wanted = FoldCase(*pattern);
        for (const char* p = text; *p != '\0'; ++p)
        {
            if (FoldCase(*p) == wanted && WildcardCompare(pattern, p) == 0)
                return 0;
        }
        return -1;
    }
}
