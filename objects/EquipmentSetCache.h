#pragma once

#include "core/ArrayTypes.h"

#include <cstdint>

// Equipment sets: the equipment types (records of categories of types 2 and 6 whose class is-a CEquipment) whose
// field 32 holds a set id. The member lists are computed once per set id and kept until the parameter database is
// loaded again.
void CollectEquipmentSetMembers(uint32_t setId, CIntArray& members);
// The cached list of a set, computed on the first request.
void GetEquipmentSetMembers(uint32_t setId, CIntArray& members);
// Empties the cache; the database loader calls it after every load.
void ClearEquipmentListCache();
