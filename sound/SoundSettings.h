#pragma once

#include <cstdint>

// The sound system's player settings: volumes by sound kind, the music switch and track type, the channel swap and
// the distance factor of positioned sounds. Main thread only.
struct SoundSettingsState
{
    static constexpr int32_t KindCount = 10;
    int32_t volume[KindCount] = {255, 255, 128, 64, 255, 255, 255, 255, 255, 220};
    int32_t musicEnabled = 1;
    int32_t musicTrackType = 1;
    int32_t soundMode = 1;
    int32_t musicLoop = 1;
    int32_t swapChannels = 0;
    float distanceFactor = 1.0f;
    // While the main menu's background scene runs, sounds of objects play at this many 256ths of their volume.
    int32_t duckingFactor = 64;
    // Each game-sound step mixes one game tick of sound on an offline output ("Sound.GameTime").
    int32_t gameTimeAudio = 0;
    // How often the music was asked to stop, to fade out and to start the music of the present situation.
    int32_t musicStops = 0;
    int32_t musicFadeOuts = 0;
    int32_t stateMusicStarts = 0;
};

SoundSettingsState& SoundSettings();

// Volume of a sound kind (0..9), 0..255; other kinds are ignored. A general volume of 0 stops every sound and keeps
// the effects off until a volume above 0 is set.
void SetSoundVolume(int32_t kind, int32_t volume);
int32_t GetSoundVolume(int32_t kind);
// "PlayTrack": in a game the manager of the controller starts or fades its music; in the menus the menu music goes on.
void SetMusicEnabled(int32_t enabled);
int32_t IsMusicEnabled();
// "SoundTrackType": the controller's manager takes its lists from the pack the type chooses.
void SetMusicTrackType(int32_t type);
int32_t GetMusicTrackType();
void MusicSetLoop(int32_t loop);
void MusicFadeOut();
// Starts the menu music (a random track, looping) unless it already loops for the same state.
void PlayStateMusic(int32_t state = 0);
void SetSwapChannels(int32_t swap);
void SetSoundDistanceFactor(float factor);
