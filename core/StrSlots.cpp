/*
 * Runs string constructors, destructors and assignments over n slots in the caller's memory. Raw
 * memory must go through a construct function first, because copying assigns to slots that already
 * hold strings; releasing ends the strings but does not free the array.
 */
#include "core/StrSlots.h"

#include <new>

void ConstructStrings(CStr* slots, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        new (&slots[i]) CStr();
    }
}

void ConstructWStrings(CWStr* slots, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        new (&slots[i]) CWStr();
    }
}

void ReleaseStrings(CStr* slots, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        slots[i].~CStr();
    }
}

void ReleaseWStrings(CWStr* slots, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        slots[i].~CWStr();
    }
}

void CopyStrings(CStr* to, const CStr* from, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        to[i] = from[i];
    }
}

void CopyWStrings(CWStr* to, const CWStr* from, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        to[i] = from[i];
    }
}
