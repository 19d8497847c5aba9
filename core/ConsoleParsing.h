#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Text helpers of the console: case-insensitive comparison (A-Z folded), 32-bit number conversion, number lists
// and wildcard patterns.

int32_t CompareNoCase(const char* a, const char* b);
// Compares at most count characters.
int32_t CompareNoCaseN(const char* a, const char* b, size_t count);
inline bool IsConsoleBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Conversions with the results of a 32-bit C library (base 0: decimal, "0x" hexadecimal, leading 0 octal):
// out-of-range values clamp as its strtol and strtoul do. end receives where conversion stopped.
int32_t ConvertInt32(const char* text, const char** end);
uint32_t ConvertUInt32(const char* text, const char** end);

// Reads up to count numbers separated by commas into values (a missing number leaves its value unchanged) and
// answers where parsing stopped; callers accept the list only when that is the end of the text.
const char* ParseIntList(const char* text, int32_t count, int32_t* values);

// The words of a console line, separated by blanks, tabs and line ends.
std::vector<std::string_view> SplitConsoleWords(const char* text);
// A whole word as a decimal number (an optional '+' before it) within [low, high].
bool ReadConsoleNumber(std::string_view word, int64_t low, int64_t high, int64_t& value);

// Reads numbers separated by commas the way "%f,%f,...,%d" reads them: each number may follow blanks, each comma
// must follow its number at once. Values that are no finite number (or no 32-bit integer) end the reading.
class CConsoleNumberList
{
public:
    explicit CConsoleNumberList(const char* text) : m_text(text != nullptr ? text : "") {}

    bool Float(float& value);
    bool Int(int32_t& value);
    // How many numbers were read.
    int32_t Count() const { return m_count; }

private:
    bool Separator();

    const char* m_text;
    int32_t m_count = 0;
};

// 0 when the text matches the pattern ('?' one character, '*' any run), ignoring case; non-zero otherwise.
int WildcardCompare(const char* pattern, const char* text);
