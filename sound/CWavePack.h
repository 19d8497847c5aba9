#pragma once

#include "core/CStr.h"

#include <cstdint>
#include <vector>

class CWave;

// One variant of a pack: its wave (held with one reference) and how it is played.
struct CWaveVariant
{
    CWave* m_pWave = nullptr;
    uint32_t m_nVolume = 0;
    uint32_t m_nMinDistance = 0;
    uint32_t m_nMaxDistance = 0;
    uint8_t m_nPriority = 0;
    uint8_t m_nExtra = 0;
    uint32_t m_dwSoundFlags = 0;
    uint32_t m_dwLoadFlags = 0;
    uint32_t m_dwUser = 0;
};

// What a picked variant is played with.
struct SWavePick
{
    uint32_t volume = 0;
    uint32_t minDistance = 0;
    uint32_t maxDistance = 0;
    uint8_t priority = 0;
    uint8_t extra = 0;
    uint32_t flags = 0;
};

// The variants of one sound event, read from "sounds\NAME.wpk" and shared by name. Two groups (a unit's healthy and
// damaged sounds); a pick never repeats the previous one when the group has a choice.
class CWavePack
{
public:
    static constexpr const char* DefaultName = "SND_DEFAULT";
    static constexpr int32_t CacheBuckets = 101;
    static constexpr int32_t KeepAliveRuns = 30;
    static constexpr int32_t PurgePeriod = 20;

    CWavePack(const CWavePack&) = delete;
    CWavePack& operator=(const CWavePack&) = delete;

    void AddRef() { ++m_nRef; }
    // Drops one reference; the last one takes the pack out of the cache and frees it. Answers the references left.
    int32_t Release();
    // Reads the pack's file (also to reload it); 1 or 0.
    int32_t Load(const char* name);
    // Picks a variant of group 0 or 1 (1 falls back to 0 when empty) and copies out what it is played with; null
    // when the group is empty (the volume and distances then 0).
    CWave* PickVariant(SWavePick& pick, int32_t group);
    // The record at that index of the group; outside it every output 0 and null.
    CWave* GetVariant(SWavePick& pick, uint32_t index, int32_t group);
    CWave* GetVariantWave(uint32_t& volume, uint32_t index, int32_t group);

    int32_t m_nRef = 1;
    CStr m_strName;
    std::vector<CWaveVariant> m_aVariants;
    uint32_t m_nGroup0 = 0;
    uint32_t m_nGroup1 = 0;
    uint32_t m_nLastPick = 0;
    int32_t m_nAge = KeepAliveRuns;

private:
    CWavePack() = default;
    ~CWavePack();
    void ResizeVariants(size_t count);
    friend CWavePack* WavePackGet(const char* name);
};

// The pack of that name (case ignored) with one reference for the caller, loaded and cached on first use; a pack
// that cannot be loaded is replaced by "SND_DEFAULT" (the missing name is not cached); null when that fails too.
CWavePack* WavePackGet(const char* name);
// The sound step's upkeep: the first call and every 21st after it age the packs that only the keep-alive table
// holds, and drop those whose age has run out.
void PurgeWavePacks();
// Empties the keep-alive table; packs that nobody else holds go.
void ReleaseKeptWavePacks();
// Reads every cached pack again, reloads every wave and drops the parked device buffers. Answers 1.
int32_t ReloadAllWavePacks();
// Whether any loaded record asked for forced variants (set once, never cleared but by tests).
bool& WavePackForcedVariants();
// Calls of PurgeWavePacks left before its next purge (0: the next call purges).
int32_t& WavePackPurgeCountdown();
int32_t CachedWavePackCount();
int32_t KeptWavePackCount();
// The cached pack of that name without a new reference, or null.
CWavePack* FindCachedWavePack(const char* name);
