#pragma once

#include "sound/services/CSoundService.h"

#include <cstdint>
#include <vector>

class CWavePack;

// The wave packs of one parameter record, indexed by slot: the sound slots of an object type, the voices of a unit
// type, the announcements of a race. Shared per record id; each non-null slot holds a reference to its pack.
//
// The record names one pack per field, in slot order; a field without a text leaves its slot empty.
class CGameSoundSet : public CSoundSet
{
public:
    explicit CGameSoundSet(int32_t recordId) : CSoundSet(recordId) {}
    ~CGameSoundSet() override;

    // Fills the set from its record (packs missing from the files give "SND_DEFAULT"); answers 1.
    int32_t Load(int32_t recordId);
    // The pack of a slot, or null.
    CWavePack* GetPack(int32_t slot) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_apPacks.size()); }

    std::vector<CWavePack*> m_apPacks;
};

// The set of a record id with one reference for the caller, made and loaded on first use.
CGameSoundSet* GameSoundSetsGet(int32_t recordId);
// Drops one reference; the last one takes the set out of the table and frees it. Answers the references left.
int32_t GameSoundSetRelease(CGameSoundSet* set);
int32_t LiveSoundSetCount();
// The table's bucket of an id: sets whose ids agree in id / 16 share one.
int32_t SoundSetBucket(int32_t recordId);
