#pragma once

#include "core/CDynArray.h"

#include <cstdint>

// An object to be created later: its type, where (x, y, level), two values and the ticks left.
struct SDelayedCreation
{
    int32_t typeId;
    int32_t x;
    int32_t y;
    int32_t level;
    int32_t value1;
    int32_t value2;
    int32_t countdown;
};
static_assert(sizeof(SDelayedCreation) == 28);

// New entries have type -1 and zeros. In streams the type travels as its record's name (int32 length and the
// characters; length 0 for -1), then the six int32.
struct CDelayedCreationRule : CPlainRule<SDelayedCreation>
{
    static constexpr int32_t StreamSize = 28;
    static void Construct(SDelayedCreation* first, int32_t n);
    static void Read(CStream& stream, SDelayedCreation& entry);
    static void Write(CStream& stream, const SDelayedCreation& entry);
};

// The world's delayed object creations. Stream form: int32 count, int32 growth step, the entries.
class CDelayedCreationList : public CDynArray<SDelayedCreation, CDelayedCreationRule>
{
public:
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
};
