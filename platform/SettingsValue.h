#pragma once

#include <cstdint>
#include <string>

namespace platform
{

// Value types of the settings files. The numbers are the ones the game's settings code has always used for them.
enum class SettingsType : uint32_t
{
    String = 1,       // text, no terminator
    ExpandString = 2, // text that may name environment variables
    Binary = 3,       // raw bytes
    Dword = 4,        // 32-bit number, stored as 4 bytes little-endian
};

struct SettingsValue
{
    SettingsType type = SettingsType::String;
    std::string data; // text for the string types, raw bytes otherwise

    static SettingsValue FromDword(uint32_t number)
    {
        SettingsValue value;
        value.type = SettingsType::Dword;
        for (int i = 0; i < 4; ++i)
            value.data.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
        return value;
    }
    static SettingsValue FromString(std::string text, SettingsType type = SettingsType::String)
    {
        SettingsValue value;
        value.type = type;
        value.data = std::move(text);
        return value;
    }
    // Reads the value as a number: a Dword, or any binary value of at most 4 bytes (zero-extended); false otherwise.
    bool ToDword(uint32_t& number) const
    {
        if (type != SettingsType::Dword && type != SettingsType::Binary)
            return false;
        if (data.size() > 4 || (type == SettingsType::Dword && data.size() != 4))
            return false;
        number = 0;
        for (size_t i = 0; i < data.size(); ++i)
            number |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
        return true;
    }

    bool operator==(const SettingsValue&) const = default;
};

} // namespace platform
