/*
 * Inserts and finds records by one binary search, which answers right only while the array stays
 * sorted by the comparison function.
 */
#include "script/runtime/CSortedRecordArray.h"

// Answers GetSize() when every record orders before the key, so 0 for an empty array.
int32_t CSortedRecordArray::LowerBound(int32_t a, int32_t b, int32_t c) const
{
    int32_t low = 0;
    int32_t high = GetSize();
    while (low < high)
    {
        const int32_t middle = low + (high - low) / 2;
        if (m_compare(GetData() + middle, a, b, c) != 0)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    return low;
}

int32_t CSortedRecordArray::Insert(int32_t a, int32_t b, int32_t c)
{
    const int32_t position = LowerBound(a, b, c);
    InsertAt(position, CRecord3{a, b, c});
    return position;
}

int32_t CSortedRecordArray::Find(int32_t a, int32_t b, int32_t c) const
{
    const int32_t position = LowerBound(a, b, c);
    if (position >= GetSize())
    {
        return -1;
    }
    const CRecord3 key{a, b, c};
    const CRecord3& stored = GetData()[position];
    // The stored record does not order before the key; when the key does not order before it
    // either, the two are equal in order.
    return m_compare(&key, stored.a, stored.b, stored.c) != 0 ? -1 : position;
}
