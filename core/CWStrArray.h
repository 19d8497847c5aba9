#pragma once

#include "core/ArrayRules.h"
#include "core/CDynArray.h"
#include "core/CWStr.h"

#include <cstdint>

// Wide strings: new slots share the empty wide string, dropped slots release theirs; stream form of each element
// is the wide string's own (32-bit count, then UTF-16LE units).
struct CWStrRule : CConstructedRule<CWStr>
{
    static constexpr int32_t StreamSize = 4;
    static void Read(CStream& stream, CWStr& text) { ReadWStr(stream, text); }
    static void Write(CStream& stream, const CWStr& text) { WriteWStr(stream, text); }
};

class CWStrArray : public CDynArray<CWStr, CWStrRule>
{
public:
    CWStrArray() = default;
    // An array of the pieces of text split at separator.
    CWStrArray(CWStr text, char16_t separator);

    // Inserts the pieces of text, split at every separator, from index on; see CStrArray::Split.
    int32_t Split(int32_t index, const char16_t* text, char16_t separator);
};
