#include "sound/GameSoundService.h"

#include "sound/CSoundSets.h"
#include "sound/CWave.h"
#include "sound/CWavePack.h"
#include "sound/DXSound.h"
#include "sound/SoundPlay.h"
#include "sound/SoundSettings.h"

namespace
{

constexpr int32_t InterfaceVolumeKind = 7;
constexpr int32_t DialogVolumeKind = 8;
constexpr int32_t LastVolumeKind = 9;

} // namespace

int32_t PlayNonPositionalSound(void* wave, int32_t volumeKind)
{
    if (SoundEffectsEnabled() == 0)
        return 1;
    const int32_t volume = GetSoundVolume(volumeKind);
    SoundPlayParams request;
    request.wave = static_cast<CWave*>(wave);
    request.SetOptions(DefaultSoundPlayOptions());
    request.leftVolume = volume;
    request.rightVolume = volume;
    request.volume = volume;
    return SoundPlay(request);
}

CSoundSet* CGameSoundService::GetSoundSet(int32_t typeId)
{
    return GameSoundSetsGet(typeId);
}

int32_t CGameSoundService::ReleaseSoundSet(CSoundSet* set)
{
    if (auto* own = dynamic_cast<CGameSoundSet*>(set))
        return GameSoundSetRelease(own);
    return CSoundService::ReleaseSoundSet(set);
}

void CGameSoundService::WavePacksRelease()
{
    ReleaseKeptWavePacks();
}

void CGameSoundService::StopAllSounds()
{
    StopAllBuffers();
}

void* CGameSoundService::WaveGet(const char* name)
{
    return ::WaveGet(name, 0, 0);
}

void CGameSoundService::PlayInterfaceSound(void* wave)
{
    PlayNonPositionalSound(wave, InterfaceVolumeKind);
}

void CGameSoundService::PlayDialogSound(void* wave)
{
    if (wave != nullptr)
        PlayNonPositionalSound(wave, DialogVolumeKind);
}

void CGameSoundService::PlaySoundOfKind(void* wave, int32_t kind)
{
    if (wave != nullptr && kind >= 0 && kind <= LastVolumeKind)
        PlayNonPositionalSound(wave, kind);
}

void CGameSoundService::WaveRelease(void* wave)
{
    if (wave != nullptr)
        static_cast<CWave*>(wave)->Release();
}

void CGameSoundService::SaveSoundState(CObjectArchive& archive)
{
    ::SaveSoundState(archive);
}
