/*
 * Appends copy characters until the buffer is full, drop the rest without a sign, and close the
 * text with a zero; the number writers go through AppendChar, so the same cut holds for them.
 */
#include "platform/SafeText.h"

namespace platform
{

SafeText& SafeText::Append(const char* text)
{
    if (text == nullptr)
        return *this;
    while (*text != '\0' && m_length < kCapacity)
        m_buffer[m_length++] = *text++;
    m_buffer[m_length] = '\0';
    return *this;
}

SafeText& SafeText::Append(const char* text, size_t length)
{
    for (size_t i = 0; i < length && m_length < kCapacity; ++i)
        m_buffer[m_length++] = text[i];
    m_buffer[m_length] = '\0';
    return *this;
}

SafeText& SafeText::AppendChar(char c)
{
    return Append(&c, 1);
}

SafeText& SafeText::AppendHex(uint64_t value, int minDigits, bool upperCase)
{
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[16];
    int count = 0;
    // Digits come out lowest first and are written back in reverse; the loop runs at least once,
    // so 0 gives "0".
    do
    {
        reversed[count++] = digits[value & 15];
        value >>= 4;
    } while (value != 0);
    for (int i = count; i < minDigits && i < 16; ++i)
        AppendChar('0');
    while (count > 0)
        AppendChar(reversed[--count]);
    return *this;
}

SafeText& SafeText::AppendDecimal(int64_t value, int minDigits, char pad)
{
    // Negating as unsigned keeps the lowest int64_t defined: its magnitude has 19 digits.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char reversed[20];
    int count = 0;
    do
    {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        AppendChar('-');
    // Padding follows the sign, which is not counted: -5 with minDigits 3 gives "-005".
    for (int i = count; i < minDigits && i < 20; ++i)
        AppendChar(pad);
    while (count > 0)
        AppendChar(reversed[--count]);
    return *this;
}

} // namespace platform
