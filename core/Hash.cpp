/*
 * Folds text or GUID bytes into 32-bit table hashes, one multiply-and-add step per element, so
 * order matters. Null text gives 0, just as empty text does.
 */
#include "core/Hash.h"

#include "core/CGuid.h"

uint32_t HashNoCase(const char* text)
{
    uint32_t h = 0;
    if (text == nullptr)
    {
        return h;
    }
    for (const char* p = text; *p != '\0'; ++p)
    {
        uint8_t byte = static_cast<uint8_t>(*p);
        if (byte >= 'A' && byte <= 'Z')
        {
            byte = static_cast<uint8_t>(byte + ('a' - 'A'));
        }
        // Byte 0xE9 becomes -23, so after the cast the wrapping sum is 33 * h - 23.
        int32_t value = static_cast<int8_t>(byte);
        h = static_cast<uint32_t>(value) + 33u * h;
    }
    return h;
}

uint32_t HashNoCaseW(const char16_t* text)
{
    uint32_t h = 0;
    if (text == nullptr)
    {
        return h;
    }
    for (const char16_t* p = text; *p != u'\0'; ++p)
    {
        uint32_t ch = static_cast<uint16_t>(*p);
        if (ch >= u'A' && ch <= u'Z')
        {
            ch += u'a' - u'A';
        }
        h = ch + 33u * h;
    }
    return h;
}

uint32_t HashGuid(const CGuid& guid)
{
    uint32_t h = 0;
    for (uint8_t b : guid.ToBytes())
    {
        h = b + 33u * h;
    }
    return h;
}
