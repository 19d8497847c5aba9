/*
 * Escapes markup by adding "<>" after each '<', so "a<b" becomes "a<<>b"; text without one is
 * returned as it came.
 */
#include "core/INTERFACE3/services/MarkupEscape.h"

#include <algorithm>
#include <cstdint>
#include <vector>

CWStr EscapeMarkup(const CWStr& text)
{
    const char16_t* begin = text.c_str();
    const char16_t* end = begin + text.GetLength();
    if (std::find(begin, end, u'<') == end)
        return text;
    std::vector<char16_t> result;
    // Room for four brackets before the buffer has to grow.
    result.reserve(static_cast<size_t>(text.GetLength()) + 8);
    for (const char16_t* c = begin; c != end; ++c)
    {
        result.push_back(*c);
        if (*c == u'<')
        {
            result.push_back(u'<');
            result.push_back(u'>');
        }
    }
    return CWStr(result.data(), static_cast<int32_t>(result.size()));
}
