/*
 * Stores hook points by type name in a hash table with a list of entries per bucket. Insert looks
 * the name up first and creates the table when needed; Find works without a table and answers
 * null. Callers get pointers into the cache, which end with Clear or Free.
 */
#include "objects/units/HookPointCache.h"

#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Held by unique_ptr, so an entry's points stay at the same address when its bucket's vector
// grows.
struct Entry
{
    std::string name; // upper-cased
    CShort3 points[HookPointCache::PointCount];
};

using Table = std::array<std::vector<std::unique_ptr<Entry>>, HookPointCache::Buckets>;

// Made on first use; freed by Free().
Table* g_table = nullptr;

std::string Key(const char* name)
{
    std::string key = name != nullptr ? name : "";
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// For "AB" the hash is 65 * 31 + 66 = 2081, which modulo 17 is bucket 7.
uint32_t BucketOf(const std::string& key)
{
    uint32_t hash = 0;
    for (char c : key)
        hash = hash * 31 + static_cast<unsigned char>(c);
    return hash % HookPointCache::Buckets;
}
} // namespace

const CShort3* HookPointCache::Find(const char* typeName)
{
    if (g_table == nullptr)
        return nullptr;
    const std::string key = Key(typeName);
    for (const std::unique_ptr<Entry>& entry : (*g_table)[BucketOf(key)])
    {
        if (entry->name == key)
            return entry->points;
    }
    return nullptr;
}

const CShort3* HookPointCache::Insert(const char* typeName, const CShort3 (&points)[PointCount])
{
    if (const CShort3* found = Find(typeName))
        return found;
    if (g_table == nullptr)
        g_table = new Table();
    auto entry = std::make_unique<Entry>();
    entry->name = Key(typeName);
    for (int32_t i = 0; i < PointCount; ++i)
        entry->points[i] = points[i];
    // Taken before the move below, which leaves entry null.
    const CShort3* cached = entry->points;
    (*g_table)[BucketOf(entry->name)].push_back(std::move(entry));
    return cached;
}

int32_t HookPointCache::GetCount()
{
    int32_t count = 0;
    if (g_table != nullptr)
        for (const auto& bucket : *g_table)
            count += static_cast<int32_t>(bucket.size());
    return count;
}

void HookPointCache::Clear()
{
    if (g_table != nullptr)
        for (auto& bucket : *g_table)
            bucket.clear();
}

void HookPointCache::Free()
{
    delete g_table;
    g_table = nullptr;
}
