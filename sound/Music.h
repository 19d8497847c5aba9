#pragma once

#include "core/CStr.h"

#include <cstdint>

// Streamed music: a Layer II track decoded while it plays and written ahead of the play cursor into the device's
// looping streaming buffer by the music thread, which wakes every 5 ms, starts requested tracks, fades and stops.
// All state is shared between the callers and the thread under one music semaphore; the flags marked so are read
// and written without it.

// Music kinds: what a track is, which volume setting it follows.
enum EMusicKind : int32_t
{
    MusicKindInterface = 0,
    MusicKindMovie = 1,
    MusicKindGame = 2
};

// Posts a track: a game track is streamed from its file; movie music (preload and movie 1) is read whole first.
// 0 when the sound device is down, else 1 (also when a preloaded file cannot be read: nothing is posted then).
int32_t MusicPlay(const char* name, int32_t preload, int32_t movie, int32_t unused = 0);
// Posts a fade-out of the current track; 0 when the device is down.
int32_t MusicStreamFadeOut();
// Stops the music at once; without release-on-stop the current track starts again. 0 when the device is down.
int32_t MusicStreamStop();
void MusicSetReleaseOnStop();
void MusicSetLoopFlag(int32_t loop);
int32_t MusicGetLoop();
int32_t MusicIsPlaying();
int32_t MusicIsFading();
// The setting; on also turns the music on now, off takes effect at the next stop.
void MusicEnable(int32_t on);
// Restarts the streaming buffer silent and empty at the present level; 0 without a streaming buffer.
int32_t MusicRestartBuffer();
// One wake-up of the music thread: what the thread does every 5 ms. Tests call it directly.
void MusicWakeUp();
// What the music thread calls every 5 ms: the wake-up unless the tests drive it.
void MusicThreadWakeUp();
// While set, the music thread wakes but does nothing, so that a test drives every wake-up itself.
void MusicSetManualWakeUps(bool manual);
// A volume setting changed: the running kind's volume follows (volume kinds 0 general, 1 game, 2 interface,
// 3 movie music).
void MusicVolumeChanged(int32_t volumeKind, int32_t volume);
// The device went down: the request, the track and a preloaded stream are dropped.
void MusicDeviceDown();

// What tests and the developer console read.
struct SMusicSnapshot
{
    CStr trackName;
    int32_t startRequest = 0;
    int32_t fade = 0;
    int32_t playing = 0;
    int32_t loop = 0;
    int32_t currentVolume = 0;
    int32_t targetVolume = 0;
    int32_t kind = 0;
    int32_t enabled = 0;
    int32_t enabledNow = 0;
    int32_t writeCursor = 0;
    int32_t lead = 0;
    int32_t lag = 0;
    bool pendingStream = false;
};
SMusicSnapshot MusicSnapshot();
