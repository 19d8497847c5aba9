/*
 * Loads wave packs, shares them by lower-cased name and picks the variant that a sound event
 * plays. WavePackGet enters a new pack in two maps: a cache that only finds it and a keep-alive
 * table that owns a reference, so the pack outlives its last user until PurgeWavePacks lets go.
 * Release alone takes a pack out of the cache, just before deleting it. Each variant owns a
 * reference on its wave, taken in Load and dropped by ResizeVariants or a later Load.
 */
#include "sound/CWavePack.h"

#include "core/CSWDFileSystem.h"
#include "core/TraceLog.h"
#include "sound/CWave.h"
#include "sound/DXSound.h"
#include "sound/OggToWave.h"
#include "sound/WavePackFormat.h"

#include <cctype>
#include <map>
#include <string>
#include <utility>

namespace
{

// Read limit of a pack file: its header and the largest record data allowed.
constexpr uint32_t MaxPackFileBytes = static_cast<uint32_t>(SWavePackFile::HeaderBytes) + SWavePackFile::MaxDataBytes;

std::string Key(const char* name)
{
    std::string key = name != nullptr ? name : "";
    // std::tolower is undefined for negative values, so each char passes through unsigned char
    // first.
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// The cache holds no reference; the keep-alive table holds one per entry.
std::map<std::string, CWavePack*>& PackCache()
{
    static std::map<std::string, CWavePack*> cache;
    return cache;
}

// Emptied by the game flow (and at shut-down) while the wave cache still stands.
struct KeepAliveTable
{
    std::map<std::string, CWavePack*> packs;
};

KeepAliveTable& KeepAlive()
{
    static KeepAliveTable table;
    return table;
}

bool IsDefaultName(const char* name)
{
    return Key(name) == Key(CWavePack::DefaultName);
}

void SetPick(SWavePick& pick, const CWaveVariant& v)
{
    pick.volume = v.m_nVolume;
    pick.minDistance = v.m_nMinDistance;
    pick.maxDistance = v.m_nMaxDistance;
    pick.priority = v.m_nPriority;
    pick.extra = v.m_nExtra;
    pick.flags = v.m_dwSoundFlags;
}

} // namespace

int32_t& WavePackPurgeCountdown()
{
    static int32_t countdown = 0;
    return countdown;
}

bool& WavePackForcedVariants()
{
    static bool forced = false;
    return forced;
}

CWavePack::~CWavePack()
{
    ResizeVariants(0);
}

// CWaveVariant does not release its wave by itself, so the records about to be cut are released
// first. When growing, the loop does not run and the new records start with a null wave.
void CWavePack::ResizeVariants(size_t count)
{
    for (size_t i = count; i < m_aVariants.size(); ++i)
    {
        if (m_aVariants[i].m_pWave != nullptr)
            std::exchange(m_aVariants[i].m_pWave, nullptr)->Release();
    }
    m_aVariants.resize(count);
}

int32_t CWavePack::Release()
{
    if (--m_nRef > 0)
        return m_nRef;
    auto& cache = PackCache();
    const auto found = cache.find(Key(m_strName.c_str()));
    // The entry goes only if it points at this pack; another pack cached under the same name
    // stays.
    if (found != cache.end() && found->second == this)
        cache.erase(found);
    delete this;
    return 0;
}

int32_t CWavePack::Load(const char* name)
{
    // The name is stored before any check, but variants and group sizes change only after a good
    // parse, so a failed reload keeps the old sounds.
    m_strName = name != nullptr ? name : "";
    if (!CSWDFileSystem::IsSafeRelativeName(m_strName.c_str()))
        return 0;
    const std::string path = std::string("sounds\\") + m_strName.c_str() + ".wpk";
    std::vector<uint8_t> bytes;
    if (!ReadVirtualFile(path.c_str(), bytes, MaxPackFileBytes))
        return 0;
    SWavePackFile file;
    const char* why = "";
    if (!ParseWavePack(bytes.data(), bytes.size(), file, &why))
    {
        TraceLog("Wave pack %s: %s\n", path.c_str(), why);
        return 0;
    }
    m_nGroup0 = file.group0;
    m_nGroup1 = file.group1;
    ResizeVariants(file.records.size());
    for (size_t i = 0; i < file.records.size(); ++i)
    {
        const SWavePackRecord& r = file.records[i];
        CWaveVariant& v = m_aVariants[i];
        v.m_nVolume = r.volume;
        v.m_nMinDistance = r.minDistance;
        v.m_nMaxDistance = r.maxDistance;
        v.m_nPriority = r.priority;
        v.m_nExtra = r.extra;
        v.m_dwSoundFlags = r.flags;
        v.m_dwLoadFlags = r.loadFlags;
        v.m_dwUser = r.user;
        if ((r.flags & SWavePackFile::FlagForced) != 0)
            WavePackForcedVariants() = true;
        CWave* wave = WaveGet(r.wave.c_str(), 1, static_cast<int32_t>(r.loadFlags & SWavePackFile::LoadHeaderOnly));
        // On a reload the record still has its old wave. Taking the new reference first means an
        // unchanged wave goes from 1 to 2 and back to 1, instead of being freed and loaded again.
        if (v.m_pWave != nullptr)
            v.m_pWave->Release();
        v.m_pWave = wave;
    }
    return 1;
}

CWave* CWavePack::PickVariant(SWavePick& pick, int32_t group)
{
    uint32_t chosen = 0;
    bool found = false;
    const auto count = static_cast<uint32_t>(m_aVariants.size());
    if (WavePackForcedVariants())
    {
        const uint32_t first = group == 1 ? m_nGroup0 : 0;
        const uint32_t last = group == 1 ? count : std::min(m_nGroup0, count);
        // Once any loaded record has the forced flag, each pick looks here first, and the first
        // flagged record of the group wins without a random draw.
        for (uint32_t i = first; i < last && !found; ++i)
        {
            if ((m_aVariants[i].m_dwSoundFlags & SWavePackFile::FlagForced) != 0)
            {
                chosen = i;
                found = true;
            }
        }
    }
    if (!found)
    {
        if (group == 1 && m_nGroup1 == 0)
            group = 0;
        const uint32_t n = group == 1 ? m_nGroup1 : m_nGroup0;
        if (n == 0)
        {
            pick.volume = 0;
            pick.minDistance = 0;
            pick.maxDistance = 0;
            return nullptr;
        }
        // The pick is a step of 1 to n-1 from the previous one, with a drawn 0 counted as 1. In
        // group 0 with n = 3 and a previous pick of 2, step 1 gives 0 and step 2 gives 1. With n =
        // 1 the result is 0.
        uint32_t r = static_cast<uint32_t>(SoundRandom()) % n;
        if (r == 0)
            r = 1;
        chosen = (m_nLastPick + r) % n;
        if (group == 1)
            chosen += m_nGroup0;
    }
    if (chosen >= count)
        return nullptr;
    m_nLastPick = chosen;
    SetPick(pick, m_aVariants[chosen]);
    return m_aVariants[chosen].m_pWave;
}

CWave* CWavePack::GetVariant(SWavePick& pick, uint32_t index, int32_t group)
{
    // Group 1 starts after the records of group 0. Unlike PickVariant there is no fallback to
    // group 0, and the last pick is not touched.
    const uint32_t n = group == 1 ? m_nGroup1 : m_nGroup0;
    const uint32_t at = group == 1 ? m_nGroup0 + index : index;
    if ((group != 0 && group != 1) || index >= n || at >= m_aVariants.size())
    {
        pick = SWavePick();
        return nullptr;
    }
    SetPick(pick, m_aVariants[at]);
    return m_aVariants[at].m_pWave;
}

CWave* CWavePack::GetVariantWave(uint32_t& volume, uint32_t index, int32_t group)
{
    SWavePick pick;
    CWave* wave = GetVariant(pick, index, group);
    volume = pick.volume;
    return wave;
}

CWavePack* WavePackGet(const char* name)
{
    std::string wanted = name != nullptr ? name : "";
    for (;;)
    {
        auto& cache = PackCache();
        const auto found = cache.find(Key(wanted.c_str()));
        if (found != cache.end())
        {
            // A cache hit renews the age, so a pack that is asked for again gets its full number
            // of purges back.
            found->second->m_nAge = CWavePack::KeepAliveRuns;
            found->second->AddRef();
            return found->second;
        }
        auto* pack = new CWavePack;
        if (pack->Load(wanted.c_str()) == 0)
        {
            delete pack;
            if (IsDefaultName(wanted.c_str()))
                return nullptr;
            wanted = CWavePack::DefaultName;
            continue;
        }
        const std::string key = Key(wanted.c_str());
        cache[key] = pack;
        // The count is now 2: one reference for the caller and one for the keep-alive table.
        pack->AddRef();
        CWavePack*& kept = KeepAlive().packs[key];
        if (CWavePack* old = std::exchange(kept, pack))
            old->Release();
        return pack;
    }
}

void PurgeWavePacks()
{
    int32_t& countdown = WavePackPurgeCountdown();
    if (--countdown >= 0)
        return;
    countdown = CWavePack::PurgePeriod;
    auto& kept = KeepAlive().packs;
    std::vector<std::string> expired;
    for (auto& [key, pack] : kept)
    {
        pack->AddRef();
        // With the loop's own reference added, 2 means that the table is the only other holder.
        // Age falls only then, so a fresh pack goes at the 30th such purge.
        if (pack->m_nRef == 2)
        {
            if (pack->m_nAge > 0)
                --pack->m_nAge;
            if (pack->m_nAge <= 0)
                expired.push_back(key);
        }
        pack->Release();
    }
    // Expired keys are erased after the walk, because erasing inside it would invalidate the
    // loop's iterator.
    for (const std::string& key : expired)
    {
        const auto found = kept.find(key);
        CWavePack* pack = found->second;
        kept.erase(found);
        pack->Release();
    }
}

void ReleaseKeptWavePacks()
{
    auto& kept = KeepAlive().packs;
    while (!kept.empty())
    {
        CWavePack* pack = kept.begin()->second;
        kept.erase(kept.begin());
        pack->Release();
    }
}

int32_t ReloadAllWavePacks()
{
    // With the table emptied first, only packs in use are read again. They are not put back into
    // the table, so afterwards they go with their last user.
    ReleaseKeptWavePacks();
    std::vector<CWavePack*> packs;
    for (auto& [key, pack] : PackCache())
    {
        pack->AddRef();
        packs.push_back(pack);
    }
    for (CWavePack* pack : packs)
    {
        // Load assigns m_strName from the pointer it gets, so it is given a copy rather than the
        // member's own text.
        const CStr name = pack->m_strName;
        pack->Load(name.c_str());
        pack->Release();
    }
    ReloadAllWaves();
    DXSoundFlushCache();
    return 1;
}

int32_t CachedWavePackCount()
{
    return static_cast<int32_t>(PackCache().size());
}

int32_t KeptWavePackCount()
{
    return static_cast<int32_t>(KeepAlive().packs.size());
}

CWavePack* FindCachedWavePack(const char* name)
{
    const auto found = PackCache().find(Key(name));
    return found != PackCache().end() ? found->second : nullptr;
}
