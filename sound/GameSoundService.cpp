/*
 * Carries the game logic's sound calls over to the sound layer's free functions. The methods
 * mostly check or convert their arguments and pass them on, and keep no state in the service.
 * Waves travel as void pointers and are cast back to CWave here. Interface, dialog and by-kind
 * sounds meet in PlayNonPositionalSound, while talk lines get their ear gains from the speaker's
 * position.
 */
#include "sound/GameSoundService.h"

#include "app/state/GameFlowValues.h"
#include "graphics/camera/CProjection.h"
#include "sound/CSoundSets.h"
#include "sound/CWave.h"
#include "sound/CWavePack.h"
#include "sound/DXSound.h"
#include "sound/GameSound.h"
#include "sound/Music.h"
#include "sound/MusicDecisions.h"
#include "sound/SoundPlay.h"
#include "sound/SoundSettings.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int32_t InterfaceVolumeKind = 7;
constexpr int32_t DialogVolumeKind = 8;
constexpr int32_t LastVolumeKind = 9;

} // namespace

// Both ears get the same volume, so the sound has no direction. Wave and kind go on unchecked, so
// range tests belong in the caller.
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

// A null set, or one that is not a CGameSoundSet, fails the cast and goes to the base class.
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
    GameSoundStopAll();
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

// Kinds outside 0..9 are dropped before they can reach the volume lookup.
void CGameSoundService::PlaySoundOfKind(void* wave, int32_t kind)
{
    if (wave != nullptr && kind >= 0 && kind <= LastVolumeKind)
        PlayNonPositionalSound(wave, kind);
}

// The leading :: is needed: without it the call would find this method again and recurse without
// end.
void CGameSoundService::SetSoundVolume(int32_t kind, int32_t volume)
{
    ::SetSoundVolume(kind, volume);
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

// Only the base class gets the position; the reply has no source and comes from group 1 when
// wounded, else group 0.
void CGameSoundService::PlayVoice(const CSoundSet* set, int32_t voiceKind, int32_t wounded, const CShort3* position)
{
    CSoundService::PlayVoice(set, voiceKind, wounded, position);
    PlayUnitReply(nullptr, set, voiceKind, wounded != 0 ? 1 : 0);
}

void CGameSoundService::PlayAnnouncement(const CSoundSet* set, int32_t kind)
{
    PlayPlayerAnnouncement(set, kind);
}

// The set is held until the line has been handed over, so a return added after the null test must
// release it too.
void CGameSoundService::PlayTalkLine(int32_t typeId, int32_t group, int32_t variant, int32_t skipMs,
                                     const CShort3& position)
{
    CGameSoundSet* set = GameSoundSetsGet(typeId);
    if (set == nullptr)
        return;
    // The line is heard where the speaker stands, at the gains of the camera's ears.
    float left = 1.0f;
    float right = 1.0f;
    // Positions count 256 to a cell. The unsigned cast keeps large coordinates positive: a stored
    // -25536 is read as 40000, cell 156.25. Only the low 13 bits of z are height.
    CProjection::GetEarVolumes(static_cast<float>(static_cast<uint16_t>(position.x)) / 256.0f,
                               static_cast<float>(static_cast<uint16_t>(position.y)) / 256.0f,
                               static_cast<float>(position.z & 0x1FFF) / 256.0f, left, right);
    // Clamps first, then rounds to 0..255: a gain of 0.5 gives 127.5 and so 128.
    const auto gain = [](float value)
    {
        return static_cast<int32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
    };
    PlayTalkWave(set, group, variant, skipMs, gain(left), gain(right), IsGamePaused());
    GameSoundSetRelease(set);
}

// A null wave leaves the format untouched.
bool CGameSoundService::GetWaveFormat(void* wave, STalkWave& format)
{
    const auto* own = static_cast<const CWave*>(wave);
    if (own == nullptr)
        return false;
    format.bytes = own->m_nDataBytes;
    format.sampleRate = own->m_nRate;
    format.bitsPerSample = static_cast<uint16_t>(own->m_nBits);
    format.stereo = own->m_bStereo != 0 ? 1 : 0;
    return true;
}

void CGameSoundService::PlayDialogWave(void* wave)
{
    if (wave != nullptr)
        PlayNonPositionalSound(wave, DialogVolumeKind);
}

// Reaches further than dialogs: replies and interface sounds have no source either and stop too.
void CGameSoundService::StopDialogSound()
{
    StopUnattachedSounds();
}

int32_t CGameSoundService::GetOutputRate()
{
    const int32_t rate = DXSoundGetOutputRate();
    return rate > 0 ? rate : CSoundService::GetOutputRate();
}

void CGameSoundService::MusicFadeOut()
{
    ::MusicFadeOut();
}

void CGameSoundService::MusicSetRace(CMusicManager& manager, int32_t race)
{
    MusicManagerSetRace(manager, race);
}

void CGameSoundService::MusicStep(CMusicManager& manager, int32_t force)
{
    MusicManagerStep(manager, force);
}

void CGameSoundService::MusicPlayCustomTrack(CMusicManager& manager, const char* file)
{
    MusicManagerPlayCustomTrack(manager, file);
}

// The zeros mean no preload and no movie: the track is opened by name at a later wake-up and plays
// as game music.
void CGameSoundService::MusicPlay(const char* name)
{
    if (name != nullptr && IsMusicEnabled() != 0)
        ::MusicPlay(name, 0, 0, 0);
}

void CGameSoundService::MusicManagerLoaded(CMusicManager& manager)
{
    ::MusicManagerLoaded(manager);
}

void CGameSoundService::MusicManagerGone(CMusicManager& manager)
{
    ::MusicManagerGone(manager);
}
