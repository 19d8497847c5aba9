#pragma once

#include "sound/services/CSoundService.h"

// The sound system's answers to the game logic: sound sets of parameter records, the wave packs' keep-alive
// table, interface sounds, stopping every sound and the sound rows of a saved game.
class CGameSoundService : public CSoundService
{
public:
    CSoundSet* GetSoundSet(int32_t typeId) override;
    int32_t ReleaseSoundSet(CSoundSet* set) override;
    void WavePacksRelease() override;
    void StopAllSounds() override;
    void* WaveGet(const char* name) override;
    void PlayInterfaceSound(void* wave) override;
    void WaveRelease(void* wave) override;
    void PlayDialogSound(void* wave) override;
    void PlaySoundOfKind(void* wave, int32_t kind) override;
    void SetSoundVolume(int32_t kind, int32_t volume) override;
    void SaveSoundState(CObjectArchive& archive) override;
    void PlayVoice(const CSoundSet* set, int32_t voiceKind, int32_t wounded, const CShort3* position) override;
    void PlayAnnouncement(const CSoundSet* set, int32_t kind) override;
    void PlayTalkLine(int32_t typeId, int32_t group, int32_t variant, int32_t skipMs, const CShort3& position) override;
    bool GetWaveFormat(void* wave, STalkWave& format) override;
    void PlayDialogWave(void* wave) override;
    void StopDialogSound() override;
    int32_t GetOutputRate() override;
    void MusicFadeOut() override;
    void MusicSetRace(CMusicManager& manager, int32_t race) override;
    void MusicStep(CMusicManager& manager, int32_t force) override;
    void MusicPlayCustomTrack(CMusicManager& manager, const char* file) override;
    void MusicManagerLoaded(CMusicManager& manager) override;
    void MusicManagerGone(CMusicManager& manager) override;
    void MusicPlay(const char* name) override;
};

// A non-positional sound at the volume of a volume kind (interface 7, dialogs 8): 1 when the effects are off.
int32_t PlayNonPositionalSound(void* wave, int32_t volumeKind);
