#pragma once

#include "core/Network2/CDPNetBase.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

// The argument reading and session counts the network console commands share.
namespace netconsole
{

// Splits off the first word; the rest starts at the next word (blanks at its end are kept).
inline std::string SplitWord(std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
    {
        text.clear();
        return "";
    }
    const size_t end = text.find_first_of(" \t", start);
    std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t rest = end == std::string::npos ? std::string::npos : text.find_first_not_of(" \t", end);
    text = rest == std::string::npos ? "" : text.substr(rest);
    return word;
}

// A whole text of decimal digits no greater than `maximum`.
inline bool ParseNumber(const std::string& text, uint32_t maximum, uint32_t& value)
{
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    return !text.empty() && error == std::errc() && end == last && value <= maximum;
}

inline int32_t ActiveSessionPlayers()
{
    int32_t count = 0;
    for (const CDPNetBase::SPlayerSlot& slot : CDPNetBase::m_aPlayers)
        if ((slot.dwFlags & CDPNetBase::SLOT_ACTIVE) != 0)
            ++count;
    return count;
}

} // namespace netconsole
