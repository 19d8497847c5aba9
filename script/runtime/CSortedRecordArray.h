#pragma once

#include "core/CDynArray.h"

#include <cstdint>

// A record of three 32-bit words.
struct CRecord3
{
    int32_t a;
    int32_t b;
    int32_t c;

    friend bool operator==(const CRecord3&, const CRecord3&) = default;
};

// Records of three words kept in the order of the owner's comparison function, found and inserted by binary
// search. Growth follows the common array rule.
class CSortedRecordArray : public CDynArray<CRecord3>
{
public:
    // Non-zero when the stored record orders strictly before the key (a, b, c).
    using CompareFn = int (*)(const CRecord3* stored, int32_t a, int32_t b, int32_t c);

    explicit CSortedRecordArray(CompareFn compare) : m_compare(compare) {}

    // Stores the record in front of the first one that does not order before it (so in front of equal records)
    // and answers its position.
    int32_t Insert(int32_t a, int32_t b, int32_t c);
    // Position of the first record equal in order to the key, or -1.
    int32_t Find(int32_t a, int32_t b, int32_t c) const;

private:
    int32_t LowerBound(int32_t a, int32_t b, int32_t c) const;

    CompareFn m_compare;
};
