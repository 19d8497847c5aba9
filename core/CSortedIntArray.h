#pragma once

#include "core/ArrayTypes.h"

#include <cstdint>

// A growable array of 32-bit values kept in ascending order by the comparison it holds (signed or unsigned).
class CSortedIntArray : public CSortedArray<int32_t, CInt32Rule<int32_t>>
{
public:
    static int SignedLess(const int32_t& a, const int32_t& b) { return a < b ? 1 : 0; }
    static int UnsignedLess(const int32_t& a, const int32_t& b)
    {
        return static_cast<uint32_t>(a) < static_cast<uint32_t>(b) ? 1 : 0;
    }

    CSortedIntArray() : CSortedArray(&SignedLess) {}
    explicit CSortedIntArray(LessFn less) : CSortedArray(less) {}

    // Puts the value before the first element that is not less than it (equal values stay together, the new one
    // first); answers its position.
    int32_t Insert(int32_t value)
    {
        const int32_t at = LowerBound(value);
        InsertAt(at, value);
        return at;
    }
    // The position of an element equal to the value, or -1.
    int32_t Find(int32_t value) const
    {
        const int32_t at = LowerBound(value);
        return at < GetSize() && GetLess()(value, GetData()[at]) == 0 ? at : -1;
    }
    // Removes one element equal to the value; true when there was one.
    bool Remove(int32_t value)
    {
        const int32_t at = Find(value);
        if (at < 0)
            return false;
        RemoveAt(at);
        return true;
    }

    // The position of the first element that is not less than the value.
    int32_t LowerBound(int32_t value) const
    {
        int32_t lo = 0;
        int32_t hi = GetSize();
        const LessFn less = GetLess();
        while (lo < hi)
        {
            const int32_t mid = lo + (hi - lo) / 2;
            if (less(GetData()[mid], value) != 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
};
