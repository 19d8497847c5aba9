#pragma once

#include "core/CDynArray.h"

#include <cstdint>

// One map sign: where it stands, its kind, its lifetime in ticks (negative: for ever), its id and where it came from.
struct SMapSign
{
    int32_t x;
    int32_t y;
    int32_t z;
    int32_t kind;
    int32_t lifetime;
    int32_t id;
    int32_t origin;

    friend bool operator==(const SMapSign&, const SMapSign&) = default;
};
static_assert(sizeof(SMapSign) == 28);

// New signs are all zero; each travels as seven int32 in field order.
struct CMapSignRule : CPlainRule<SMapSign>
{
    static constexpr int32_t StreamSize = 28;
    static void Read(CStream& stream, SMapSign& sign);
    static void Write(CStream& stream, const SMapSign& sign);
};

// The world's map signs. Stream form: int32 count, int32 growth step, the signs.
class CMapSignList : public CDynArray<SMapSign, CMapSignRule>
{
public:
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
};
