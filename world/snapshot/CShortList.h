#pragma once

#include "core/CDynArray.h"
#include "core/CHashMap.h"
#include "core/COwnedPtr.h"

#include <cstdint>

struct CShortRule : CPlainRule<int16_t>
{
    static constexpr int32_t StreamSize = 2;
    static void Read(CStream& stream, int16_t& value) { stream.ReadShort(value); }
    static void Write(CStream& stream, const int16_t& value) { stream.WriteShort(value); }
};

// A list of 16-bit values (the groups of the terrain loader). Stream form: int32 count, int32 growth step, the
// values as int16.
class CShortList : public CDynArray<int16_t, CShortRule>
{
public:
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
};

// 16-bit keys hashed by bits 4-15.
struct CShortListKeyTraits
{
    using Arg = int16_t;
    static uint32_t Hash(int16_t key) { return static_cast<uint32_t>(key >> 4) & 0xFFF; }
    static bool Equal(int16_t a, int16_t b) { return a == b; }
};

// Short lists by a 16-bit key, each owned by the map. Nodes come from blocks whose size the owner sets
// (SetBlockSize) and are recycled through a free list.
using CShortListMap = CHashMap<int16_t, COwnedPtr<CShortList>, CShortListKeyTraits>;
