#pragma once

#include <cstddef>
#include <cstdint>

namespace platform
{

// Text built in a fixed buffer without allocating, for use inside signal handlers. Text that does not fit is cut.
class SafeText
{
public:
    static constexpr size_t kCapacity = 1024;

    SafeText& Append(const char* text);
    SafeText& Append(const char* text, size_t length);
    SafeText& AppendChar(char c);
    // Hexadecimal with at least minDigits digits.
    SafeText& AppendHex(uint64_t value, int minDigits = 1, bool upperCase = false);
    SafeText& AppendDecimal(int64_t value, int minDigits = 1, char pad = '0');
    void Clear() { m_length = 0; }

    const char* Data() const { return m_buffer; }
    size_t Length() const { return m_length; }

private:
    char m_buffer[kCapacity + 1] = {};
    size_t m_length = 0;
};

} // namespace platform
