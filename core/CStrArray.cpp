/*
 * Splits text into array elements by scanning it once and inserting a copy of each piece.
 */
#include "core/CStrArray.h"

CStrArray::CStrArray(const char* text, char separator)
{
    Split(0, text, separator);
}

int32_t CStrArray::Split(int32_t index, const char* text, char separator)
{
    if (text == nullptr || *text == '\0' || index < 0)
    {
        return 0;
    }
    int32_t pieces = 0;
    const char* start = text;
    for (;;)
    {
        const char* end = start;
        while (*end != '\0' && *end != separator)
        {
            ++end;
        }
        InsertAt(index + pieces, CStr(start, static_cast<int32_t>(end - start)));
        ++pieces;
        // Tested after the insertion, so a separator at the end still yields a last empty piece:
        // "a," gives "a" and "".
        if (*end == '\0')
        {
            return pieces;
        }
        start = end + 1;
    }
}
