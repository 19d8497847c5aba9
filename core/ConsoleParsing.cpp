/*
 * Compares, splits and converts console text in place, so the words and stop positions handed back
 * point into the caller's text, which must outlive them. Letter case is folded in one helper for
 * A-Z, whatever the locale. CompareNoCase and the wildcard matcher rest on CompareNoCaseN, and
 * ParseIntList on ConvertInt32. CConsoleNumberList keeps a cursor and a count between calls; its
 * reads pass through Separator first, so they must follow the order of the numbers in the text.
 */
#include "core/ConsoleParsing.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

int FoldCase(char c)
{
    // Without this cast a byte above 127 could be negative and would sort before the ASCII
    // letters.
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
    // The largest size_t serves as "no limit", which leaves the terminator as the stop.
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
        // Both characters are equal here, so zero means both texts ended together and reading on
        // would pass their terminators. A shorter text has already differed: "ab" against "abc"
        // compares 0 with 'c' and gives -1.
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
    // The 64-bit conversion saturates at its own limits, so these two tests also catch longer
    // numbers: "3000000000" gives 2147483647.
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
    // strtoull accepts a minus sign and negates in 64 bits, so the sign must be looked up again
    // behind the white space it skipped.
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = *p == '-';
    // Undoes that negation for the range test: "-1" arrives as 2^64 - 1, has magnitude 1 and ends
    // as 4294967295, while "-4294967296" is clamped.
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
        // A comma in place of a number is an empty item: "5,,7" with count 3 stores 5 and 7 and
        // leaves values[1] alone. A sign ends the list.
        if (*p == '\0' || !(IsDigit(*p) || *p == ','))
            return p;
        if (IsDigit(*p))
        {
            const char* end = nullptr;
            int32_t value = ConvertInt32(p, &end);
            // For "12x" the start of the number is answered and nothing is stored, so the caller
            // sees unread text.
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
        // With no wildcard left, the rest must match to the end of the text.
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
        // Tries the later positions that hold the pattern's next character: for "a*c" and "abcc"
        // the first 'c' fails because text remains, the second matches.
        int wanted = FoldCase(*pattern);
        for (const char* p = text; *p != '\0'; ++p)
        {
            if (FoldCase(*p) == wanted && WildcardCompare(pattern, p) == 0)
                return 0;
        }
        return -1;
    }
}

std::vector<std::string_view> SplitConsoleWords(const char* text)
{
    std::vector<std::string_view> words;
    const std::string_view line = text != nullptr ? text : "";
    size_t at = 0;
    while (at < line.size())
    {
        const size_t start = line.find_first_not_of(" \t\r\n", at);
        if (start == std::string_view::npos)
            break;
        // A word that runs to the end of the line yields npos, which min turns into the line's
        // length.
        const size_t end = std::min(line.find_first_of(" \t\r\n", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

bool ReadConsoleNumber(std::string_view word, int64_t low, int64_t high, int64_t& value)
{
    // Eleven characters hold every 32-bit number; longer words are refused before converting.
    if (word.empty() || word.size() > 11)
        return false;
    const char* first = word.data();
    // from_chars takes no '+', so it is stepped over here.
    if (*first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, word.data() + word.size(), value);
    // The range is tested after value was written, so callers must go by the answer and not by
    // value.
    return error == std::errc() && end == word.data() + word.size() && value >= low && value <= high;
}

bool CConsoleNumberList::Float(float& value)
{
    if (!Separator())
        return false;
    char* end = nullptr;
    const double read = std::strtod(m_text, &end);
    // strtod also reads "inf" and "nan". The limit lies below the largest float, about 3.4e38, so
    // the cast stays in range.
    if (end == m_text || !std::isfinite(read) || std::fabs(read) > 3.0e38)
        return false;
    value = static_cast<float>(read);
    m_text = end;
    ++m_count;
    return true;
}

bool CConsoleNumberList::Int(int32_t& value)
{
    if (!Separator())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success.
    errno = 0;
    const long read = std::strtol(m_text, &end, 10);
    if (end == m_text || errno == ERANGE || read < INT32_MIN || read > INT32_MAX)
        return false;
    value = static_cast<int32_t>(read);
    m_text = end;
    ++m_count;
    return true;
}

bool CConsoleNumberList::Separator()
{
    if (m_count > 0)
    {
        // No blank may stand before the comma: "1 ,2" yields just the 1.
        if (*m_text != ',')
            return false;
        ++m_text;
    }
    while (*m_text == ' ' || *m_text == '\t')
        ++m_text;
    return true;
}
