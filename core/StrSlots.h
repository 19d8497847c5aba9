#pragma once

#include "core/CStr.h"

#include <cstdint>

// Strings kept in raw slots (arrays that manage their own memory).
// Construct: each of n slots gets the shared empty string, whatever it held before.
void ConstructStrings(CStr* slots, int32_t n);
void ConstructWStrings(CWStr* slots, int32_t n);
// Release: each of n slots drops its block; the slots are raw memory afterwards.
void ReleaseStrings(CStr* slots, int32_t n);
void ReleaseWStrings(CWStr* slots, int32_t n);
// Copy: each destination slot shares the block of its source slot.
void CopyStrings(CStr* to, const CStr* from, int32_t n);
void CopyWStrings(CWStr* to, const CWStr* from, int32_t n);
