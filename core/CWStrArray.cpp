/*
 * Fills an array of wide strings by cutting text at a separator.
 */
#include "core/CWStrArray.h"

CWStrArray::CWStrArray(CWStr text, char16_t separator)
{
    SetSize(0, -1, 1);
    Split(0, text, separator);
}

int32_t CWStrArray::Split(int32_t index, const char16_t* text, char16_t separator)
{
    if (text == nullptr || *text == u'\0' || index < 0)
    {
        return 0;
    }
    int32_t pieces = 0;
    const char16_t* start = text;
    for (;;)
    {
        const char16_t* end = start;
        while (*end != u'\0' && *end != separator)
        {
            ++end;
        }
        // Empty pieces are kept, so "a;;b" gives three and "a;" gives two; index + pieces keeps
        // them in text order.
        InsertAt(index + pieces, CWStr(start, static_cast<int32_t>(end - start)));
        ++pieces;
        if (*end == u'\0')
        {
            return pieces;
        }
        start = end + 1;
    }
}
