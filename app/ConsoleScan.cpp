/*
 * Matches a console argument against a small pattern, walking both side by side and handing out
 * numbers and words as they are read. Scan does the work; ScanArgs answers the count of items and
 * ScanAll whether the pattern ran out. Items read before a mismatch are already stored, so outputs
 * may be partly changed after a failure.
 */
#include "app/ConsoleScan.h"

#include <algorithm>
#include <limits>

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// A signed decimal number; null when there is none.
const char* ReadNumber(const char* p, int32_t& value)
{
    p = SkipBlanks(p);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return nullptr;
    int64_t magnitude = 0;
    constexpr int64_t Limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        magnitude = magnitude * 10 + (*p - '0');
        // Held at 2147483648, so a long run of digits cannot overflow the 64-bit value while
        // -2147483648 still comes out exactly. Without a minus sign the same magnitude is cut to
        // 2147483647 below.
        if (magnitude > Limit)
            magnitude = Limit;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int32_t>(signedValue > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                                   : signedValue);
    return p;
}

// Runs the pattern; `whole` tells whether it ran to its end.
int32_t Scan(const char* text, const char* pattern, int32_t* numbers, std::string* words, bool& whole)
{
    whole = false;
    if (text == nullptr || pattern == nullptr)
        return 0;
    int32_t items = 0;
    int32_t numberCount = 0;
    int32_t wordCount = 0;
    const char* p = text;
    for (const char* f = pattern; *f != 0; ++f)
    {
        if (f[0] == '%' && f[1] == 'd')
        {
            int32_t value = 0;
            const char* next = ReadNumber(p, value);
            if (next == nullptr)
                return items;
            // A null array still counts the item; otherwise it needs room for every "%d" in the
            // pattern.
            if (numbers != nullptr)
                numbers[numberCount] = value;
            ++numberCount;
            ++items;
            p = next;
            ++f;
        }
        else if (f[0] == '%' && f[1] == 's')
        {
            p = SkipBlanks(p);
            const char* start = p;
            while (*p != 0 && !IsBlank(*p))
                ++p;
            if (p == start)
                return items;
            // Characters beyond MaxScanWord are dropped but consumed, so the next item starts
            // after the whole word.
            if (words != nullptr)
                words[wordCount].assign(start, std::min(static_cast<size_t>(p - start), MaxScanWord));
            ++wordCount;
            ++items;
            ++f;
        }
        else if (IsBlank(*f))
            p = SkipBlanks(p);
        else if (*p == *f)
            ++p;
        else
            return items;
    }
    // Text left over does not matter: "5 6" matches "%d" fully.
    whole = true;
    return items;
}

} // namespace

int32_t ScanArgs(const char* text, const char* pattern, int32_t* numbers, std::string* words)
{
    bool whole = false;
    return Scan(text, pattern, numbers, words, whole);
}

bool ScanAll(const char* text, const char* pattern, int32_t* numbers, std::string* words)
{
    bool whole = false;
    Scan(text, pattern, numbers, words, whole);
    return whole;
}
