#pragma once

#include <cstdint>

namespace platform
{
class Window;
}

// Plain values of the sound system written before the first sound start: two copied into the device settings at
// start, one used by the game-sound step and by playing, and the distance scale of positioned sounds.
void SoundSetStartParameters(int32_t deviceA, int32_t deviceB, int32_t stepValue, int32_t distanceScale);
void SoundSetScaleFactors(float first, float second);
void SoundSetDefaultVolumes();
// The first sound start, which tests positioned-sound support; 1 when positioned buffers can be made.
int32_t DXSoundProbe(platform::Window* window, int32_t mode, int32_t frequency);
void SoundSetMode(int32_t mode);
int32_t SoundStart(int32_t frequency, int32_t flags);
void SoundMarkStarted();
void SoundSetRolloffFactor(float factor);
// Stops the sound system and waits for the music thread.
void SoundShutdown();
// The per-tick (and, while no game runs or it is paused, per-frame) game sound update.
void GameSoundStep(int32_t flags);
// Pauses or resumes every playing sound except the interface sounds.
void SoundPauseGame(int32_t pause);
void MusicBufferStop();
void MusicReleaseOnStop();
void MusicStop();
void WavePacksRelease();
void WavePacksReloadAll();
// The sound system's console entries ("Sound.WaveBytes", "Sound.Capture").
void RegisterSoundConsoleEntries();
