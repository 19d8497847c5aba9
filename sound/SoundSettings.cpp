/*
 * Keeps one settings record and passes changes on to the effects, music and positioned-sound parts
 * of the sound layer. Most setters store the value first and then call the part concerned, so code
 * reached by that call already reads the new value. The getters answer from the record alone and
 * ask no device.
 */
#include "sound/SoundSettings.h"

#include "sound/DXSound.h"
#include "sound/GameSound.h"
#include "sound/Music.h"
#include "sound/MusicDecisions.h"
#include "sound/Sound.h"
#include "sound/SoundPlay.h"

SoundSettingsState& SoundSettings()
{
    // Built on the first call, so code that runs during static initialisation can use it too.
    static SoundSettingsState state;
    return state;
}

void SetSoundVolume(int32_t kind, int32_t volume)
{
    if (kind >= 0 && kind < SoundSettingsState::KindCount)
    {
        // The clamped value is what gets stored and passed on: 300 becomes 255 and -5 becomes 0,
        // so a negative general volume also silences the effects below.
        SoundSettings().volume[kind] = volume < 0 ? 0 : volume > 255 ? 255 : volume;
        if (kind == VolumeKind::General)
        {
            if (SoundSettings().volume[kind] != 0)
                SoundEffectsEnable(1);
            else
            {
                StopNormalSounds();
                StopLoopedSounds();
                GameSoundStopAll();
                ClearGameSoundAmbient();
                SoundEffectsEnable(0);
            }
        }
        MusicVolumeChanged(kind, SoundSettings().volume[kind]);
    }
}

int32_t GetSoundVolume(int32_t kind)
{
    return kind >= 0 && kind < SoundSettingsState::KindCount ? SoundSettings().volume[kind] : 0;
}

void SetMusicEnabled(int32_t enabled)
{
    SoundSettings().musicEnabled = enabled != 0 ? 1 : 0;
    MusicEnable(SoundSettings().musicEnabled);
    MusicSwitchChanged(SoundSettings().musicEnabled);
}

int32_t IsMusicEnabled()
{
    return SoundSettings().musicEnabled;
}

void SetMusicTrackType(int32_t type)
{
    SoundSettings().musicTrackType = type;
    MusicTrackTypeChanged();
}

int32_t GetMusicTrackType()
{
    return SoundSettings().musicTrackType;
}

void MusicSetLoop(int32_t loop)
{
    SoundSettings().musicLoop = loop;
    MusicSetLoopFlag(loop);
}

void MusicFadeOut()
{
    ++SoundSettings().musicFadeOuts;
    MusicStreamFadeOut();
}

void PlayStateMusic(int32_t state)
{
    ++SoundSettings().stateMusicStarts;
    PlayStateMusicOf(state);
}

void SetSwapChannels(int32_t swap)
{
    // Only stored, reduced to 0 or 1; no call here applies it to sounds already playing.
    SoundSettings().swapChannels = swap != 0 ? 1 : 0;
}

void SetSoundDistanceFactor(float factor)
{
    SoundSettings().distanceFactor = factor;
    DXSoundSetDistanceFactor(factor);
}
