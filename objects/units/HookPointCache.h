#pragma once

#include "core/CShort3.h"

#include <cstdint>

// The hook points of unit types, one array of 21 points per type name (letter case ignored), shared by every unit of
// that name: a hash table of 17 buckets. The start-up sequence empties it, the shut-down sequence frees it.
namespace HookPointCache
{
inline constexpr int32_t Buckets = 17;
inline constexpr int32_t PointCount = 21;

// The array of the name, or null.
const CShort3* Find(const char* typeName);
// Enters a copy of the points under the name (the one entered first stays) and answers the cached array.
const CShort3* Insert(const char* typeName, const CShort3 (&points)[PointCount]);
int32_t GetCount();
// Empties the table (start-up) / frees it with its entries (shut-down).
void Clear();
void Free();
} // namespace HookPointCache
