/*
 * Finds the equipment types that belong to a set by scanning the parameter database, and remembers
 * the answer under the set id. A request looks in the cache first and runs the full scan only on a
 * miss; an empty result is stored too, so a set without members is scanned once. Stored lists are
 * not compared with the database again, so the cache has to be emptied whenever the records
 * change.
 */
#include "objects/EquipmentSetCache.h"

#include "core/CHashMap.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"

#include <algorithm>

namespace
{

constexpr int32_t CategoryTypeEquipment = 2;
constexpr int32_t CategoryTypeEquipment2 = 6;
constexpr int32_t SetIdField = 32;

CUIntMap<CIntArray>& Cache()
{
    static CUIntMap<CIntArray> cache;
    return cache;
}

} // namespace

void CollectEquipmentSetMembers(uint32_t setId, CIntArray& members)
{
    members.RemoveAll();
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    const int32_t count = std::min(categories.GetSize(), CParamDatabase::MaxCategories);
    for (int32_t c = 0; c < count; ++c)
    {
        const CParCategory& category = categories[c];
        if (category.GetType() != CategoryTypeEquipment && category.GetType() != CategoryTypeEquipment2)
            continue;
        const int32_t records = std::min(category.GetCount(), CParamDatabase::MaxRecordsPerCategory);
        for (int32_t r = 0; r < records; ++r)
        {
            const CParRecord& record = *category.GetRecord(r);
            // A type id packs the category into the upper 16 bits and the record into the lower:
            // category 3, record 5 is added as 0x30005.
            if (IsA(static_cast<uint32_t>(record.GetInt(0)), ClassIds::Equipment) &&
                static_cast<uint32_t>(record.GetInt(SetIdField)) == setId)
                members.Add((c << 16) | r);
        }
    }
}

void GetEquipmentSetMembers(uint32_t setId, CIntArray& members)
{
    CUIntMap<CIntArray>& cache = Cache();
    if (const CIntArray* cached = cache.Find(setId))
    {
        members = *cached;
        return;
    }
    CollectEquipmentSetMembers(setId, members);
    cache.SetAt(setId, members);
}

void ClearEquipmentListCache()
{
    Cache().RemoveAll();
}
