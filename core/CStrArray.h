#pragma once

#include "core/ArrayRules.h"
#include "core/CDynArray.h"
#include "core/CStr.h"

#include <cstdint>

// Narrow strings: new slots share the empty string, dropped slots release theirs; stream form of each element is
// the string's own (32-bit count, then the bytes).
struct CStrRule : CConstructedRule<CStr>
{
    static constexpr int32_t StreamSize = 4;
    static void Read(CStream& stream, CStr& text) { ReadStr(stream, text); }
    static void Write(CStream& stream, const CStr& text) { WriteStr(stream, text); }
};

class CStrArray : public CDynArray<CStr, CStrRule>
{
public:
    CStrArray() = default;
    // An array of the pieces of text split at separator.
    CStrArray(const char* text, char separator);

    // Inserts the pieces of text, split at every separator, from index on (each piece at the next index). Empty
    // pieces count, so n separators give n + 1 pieces; a null or empty text inserts nothing. Answers the number of
    // pieces inserted.
    int32_t Split(int32_t index, const char* text, char separator);
};

// A string array whose loaded elements share the blocks that were read.
class CStrList : public CStrArray
{
public:
    using CStrArray::CStrArray;
};
