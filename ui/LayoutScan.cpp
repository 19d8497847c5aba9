/*
 * Matches a line of text against a scanf-like pattern by walking both from left to right. Scan
 * handles white space, literal characters and words itself and gives numbers to ReadNumber, which
 * moves the shared position only when it succeeds. The walk ends at the first mismatch, and values
 * stored before it stay in their targets.
 */
#include "ui/LayoutScan.h"

#include <algorithm>
#include <limits>

namespace layoutscan
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

namespace
{

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a number in the base at pos (sign, and for base 16 an optional "0x"); false without a digit. Values beyond
// the 32-bit range are held at its ends.
bool ReadNumber(std::string_view text, size_t& pos, int base, int64_t& value)
{
    size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    // The prefix is skipped only when a hexadecimal digit follows it. "0x" alone is read as 0 and
    // leaves the position on the "x".
    if (base == 16 && p + 1 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X') &&
        p + 2 < text.size() && HexDigit(text[p + 2]) >= 0)
        p += 2;
    int64_t magnitude = 0;
    const size_t first = p;
    for (; p < text.size(); ++p)
    {
        const int digit = HexDigit(text[p]);
        if (digit < 0 || digit >= base)
            break;
        // Holding the magnitude at 2^40 keeps the next multiplication from overflowing, while it
        // still lies beyond 32 bits for the clamp in Scan.
        magnitude = std::min<int64_t>(magnitude * base + digit, int64_t{1} << 40);
    }
    if (p == first)
        return false;
    value = negative ? -magnitude : magnitude;
    pos = p;
    return true;
}

} // namespace

int32_t Scan(std::string_view text, std::string_view pattern, std::initializer_list<Target> targets,
             size_t* consumed, size_t wordLimit)
{
    const Target* target = targets.begin();
    int32_t taken = 0;
    size_t pos = 0;
    const auto skipBlanks = [&]()
    {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
    };
    for (size_t f = 0; f < pattern.size(); ++f)
    {
        const char c = pattern[f];
        if (IsBlank(c))
        {
            skipBlanks();
            continue;
        }
        if (c != '%' || f + 1 >= pattern.size())
        {
            if (pos >= text.size() || text[pos] != c)
                break;
            ++pos;
            continue;
        }
        const char kind = pattern[++f];
        if (target == targets.end())
            break;
        skipBlanks();
        if (pos >= text.size())
            break;
        if (kind == 's')
        {
            const size_t begin = pos;
            while (pos < text.size() && !IsBlank(text[pos]))
                ++pos;
            // This return leaves `consumed` unwritten, and targets filled earlier keep their
            // values.
            if (pos - begin > wordLimit)
                return -1;
            if (target->word != nullptr)
                target->word->assign(text.substr(begin, pos - begin));
        }
        else
        {
            int64_t value = 0;
            if (!ReadNumber(text, pos, kind == 'd' ? 10 : 16, value))
                break;
            // The value is held at the target's range: "%d" with 3000000000 stores 2147483647, and
            // "%X" with -1 stores 0xFFFFFFFF through the unsigned cast. A word target stores
            // nothing here, yet the value still counts as taken.
            if (target->number != nullptr)
                *target->number = static_cast<int32_t>(std::clamp<int64_t>(
                    value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
            else if (target->hex != nullptr)
                *target->hex = static_cast<uint32_t>(std::clamp<int64_t>(value, -int64_t{0xFFFFFFFF}, 0xFFFFFFFF));
        }
        ++target;
        ++taken;
    }
    if (consumed != nullptr)
        *consumed = pos;
    return taken;
}

} // namespace layoutscan
