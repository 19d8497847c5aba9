#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// The matcher of the interface's text files: a line against a pattern of the C scanning kind, with every value
// taken into a typed target. "%s" is a word (up to white space, at most a limit of characters), "%d" a decimal
// number, "%X" a hexadecimal one (a "0x" in front is allowed), white space in the pattern skips any white space of
// the line and every other character must match itself.
namespace layoutscan
{

struct Target
{
    explicit Target(int32_t& value) : number(&value) {}
    explicit Target(uint32_t& value) : hex(&value) {}
    explicit Target(std::string& value) : word(&value) {}
    int32_t* number = nullptr;
    uint32_t* hex = nullptr;
    std::string* word = nullptr;
};

inline constexpr size_t DefaultWordLimit = 259;

bool IsBlank(char c);

// The number of values taken, from the first on, before the line or the pattern stopped matching; -1 when a word
// was longer than the limit (the line is malformed then, whatever came before). `consumed` gets the characters of
// the line that were matched.
int32_t Scan(std::string_view text, std::string_view pattern, std::initializer_list<Target> targets,
             size_t* consumed = nullptr, size_t wordLimit = DefaultWordLimit);

} // namespace layoutscan
