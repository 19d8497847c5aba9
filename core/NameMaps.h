#pragma once

#include "core/CHashMap.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/Hash.h"

// Case-insensitive name keys (A-Z fold to a-z; nothing else folds). The map keeps its own copy of each name.
struct CNameKeyTraits
{
    using Arg = const char*;
    static uint32_t Hash(const char* key) { return HashNoCase(key); }
    static bool Equal(const CStr& a, const char* b) { return CStr::EqualNoCase(a, b != nullptr ? b : "") != 0; }
};

struct CWNameKeyTraits
{
    using Arg = const char16_t*;
    static uint32_t Hash(const char16_t* key) { return HashNoCaseW(key); }
    static bool Equal(const CWStr& a, const char16_t* b) { return CWStr::EqualNoCase(a, b != nullptr ? b : u"") != 0; }
};

template <class Value>
using CNameMap = CHashMap<CStr, Value, CNameKeyTraits>;
template <class Value>
using CWNameMap = CHashMap<CWStr, Value, CWNameKeyTraits>;
