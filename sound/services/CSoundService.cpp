#include "sound/services/CSoundService.h"

#include "core/CObjectArchive.h"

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
