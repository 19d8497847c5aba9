/*
 * Shares one sound set per record id through a hashed table. GameSoundSetsGet finds a listed set
 * and adds a reference, or makes one, fills it with Load and lists it. GameSoundSetRelease unlists
 * and deletes the set at its last reference, and the destructor then gives back the packs.
 */
#include "sound/CSoundSets.h"

#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "sound/CWavePack.h"

#include <algorithm>
#include <utility>

namespace
{

constexpr int32_t TableBuckets = 101;
constexpr int32_t IdsPerBucketKey = 16;

// Buckets by id / 16; the table holds no reference. Emptied buckets stay allocated.
std::vector<std::vector<CGameSoundSet*>>& SetTable()
{
    // Stays empty until the first GameSoundSetsGet sizes it, so other users must not index it
    // unchecked.
    static std::vector<std::vector<CGameSoundSet*>> table;
    return table;
}

} // namespace

int32_t SoundSetBucket(int32_t recordId)
{
    // The unsigned cast keeps negative ids in range: -1 gives bucket 79. Ids 0 to 15 share bucket
    // 0 with 1616 to 1631.
    return static_cast<int32_t>((static_cast<uint32_t>(recordId) / IdsPerBucketKey) % TableBuckets);
}

CGameSoundSet::~CGameSoundSet()
{
    for (CWavePack* pack : std::exchange(m_apPacks, {}))
    {
        if (pack != nullptr)
            pack->Release();
    }
}

CWavePack* CGameSoundSet::GetPack(int32_t slot) const
{
    return slot >= 0 && slot < GetCount() ? m_apPacks[static_cast<size_t>(slot)] : nullptr;
}

int32_t CGameSoundSet::Load(int32_t recordId)
{
    const CParRecord* record = GetParamRecord(recordId);
    const int32_t count = record != nullptr ? record->GetFieldCount() : 0;
    // On a repeated load, slots beyond the new field count give up their packs before the resize
    // drops them; a missing record counts as 0 fields.
    for (size_t i = static_cast<size_t>(count); i < m_apPacks.size(); ++i)
    {
        if (m_apPacks[i] != nullptr)
            std::exchange(m_apPacks[i], nullptr)->Release();
    }
    m_apPacks.resize(static_cast<size_t>(count), nullptr);
    for (int32_t i = 0; i < count; ++i)
    {
        const char* name = record->GetText(i);
        if (name == nullptr || *name == '\0')
            continue;
        CWavePack* pack = WavePackGet(name);
        // The new pack is fetched before the old one is released, so a pack named both times keeps
        // a reference throughout.
        if (CWavePack* old = std::exchange(m_apPacks[static_cast<size_t>(i)], pack))
            old->Release();
    }
    return 1;
}

CGameSoundSet* GameSoundSetsGet(int32_t recordId)
{
    auto& table = SetTable();
    if (table.empty())
        table.resize(TableBuckets);
    std::vector<CGameSoundSet*>& bucket = table[static_cast<size_t>(SoundSetBucket(recordId))];
    for (CGameSoundSet* set : bucket)
    {
        if (set->GetTypeId() == recordId)
        {
            set->AddRef();
            return set;
        }
    }
    auto* set = new CGameSoundSet(recordId);
    set->Load(recordId);
    bucket.push_back(set);
    return set;
}

int32_t GameSoundSetRelease(CGameSoundSet* set)
{
    if (set == nullptr)
        return 0;
    const int32_t left = --set->m_refs;
    if (left > 0)
        return left;
    auto& table = SetTable();
    if (!table.empty())
    {
        std::vector<CGameSoundSet*>& bucket = table[static_cast<size_t>(SoundSetBucket(set->GetTypeId()))];
        // Unlisted before the delete, or a later look-up would read a freed set.
        bucket.erase(std::remove(bucket.begin(), bucket.end(), set), bucket.end());
    }
    delete set;
    return 0;
}

int32_t LiveSoundSetCount()
{
    int32_t count = 0;
    for (const auto& bucket : SetTable())
        count += static_cast<int32_t>(bucket.size());
    return count;
}
