/*
 * Gives the sound service's default bodies, which play nothing. What they still do is bookkeeping:
 * counting a sound set's references, counting voice calls, writing two empty lists to a saved game
 * and noting race and battle in the music manager's record. CSoundSet::Release goes through the
 * service, which deletes the set at its last reference.
 */
#include "sound/services/CSoundService.h"

#include "app/state/GameFlowValues.h"
#include "core/CObjectArchive.h"
#include "players/CMusicManager.h"

int32_t CSoundSet::Release()
{
    return SoundService().ReleaseSoundSet(this);
}

CSoundSet* CSoundService::GetSoundSet(int32_t)
{
    return nullptr;
}

int32_t CSoundService::ReleaseSoundSet(CSoundSet* set)
{
    if (set == nullptr)
        return 0;
    // Test the decrement's own result: reading m_refs again could let two threads both see 0 and
    // delete twice.
    const int32_t left = --set->m_refs;
    if (left <= 0)
    {
        delete set;
        return 0;
    }
    return left;
}

void CSoundService::PlayVoice(const CSoundSet*, int32_t, int32_t, const CShort3*)
{
    ++m_voiceCalls;
}

void CSoundService::WavePacksRelease() {}

void CSoundService::StopAllSounds() {}

void CSoundService::MusicFadeOut() {}

void* CSoundService::WaveGet(const char*)
{
    return nullptr;
}

void CSoundService::PlayInterfaceSound(void*) {}

void CSoundService::WaveRelease(void*) {}

void CSoundService::PlayDialogSound(void*) {}

void CSoundService::PlaySoundOfKind(void*, int32_t) {}

void CSoundService::SaveSoundState(CObjectArchive& archive)
{
    archive.WriteInt(0).WriteInt(0);
}

int32_t CSoundService::GetTalkWaves(int32_t, int32_t, STalkWave*, int32_t)
{
    return 0;
}

void CSoundService::PlayTalkLine(int32_t, int32_t, int32_t, int32_t, const CShort3&) {}

void CSoundService::MusicSetRace(CMusicManager& manager, int32_t race)
{
    manager.ResetForRace(race);
}

void CSoundService::MusicOnBattle(CMusicManager& manager)
{
    manager.m_bBattle = 1;
    manager.m_nBattleTick = static_cast<int32_t>(g_nGameTick.load());
    manager.m_nCountdown = 0;
}
