#pragma once

#include "core/CInt4.h"

#include <cstdint>
#include <vector>

class CGeneric;
class CSoundSet;
class CWave;

// The game sound: once per game tick the listener follows the camera, the objects around it are walked in rings of
// 4 x 4-cell squares, nearest first, and play what they asked for since the last step (event sounds of their sound
// sets, state sounds of active objects); rain and wind loops follow the weather. Around it: the replies, the
// announcements and the operations that stop sounds.
//
// What the step writes into objects (the momentary state flags it takes, the pending voice it collects) depends on
// this machine's camera: it is presentation state, which no game rule reads and the state hash leaves out.

// Volume kinds (the settings keys "GeneralVolume" .. "EnviromentVolume").
namespace VolumeKind
{
inline constexpr int32_t General = 0;
inline constexpr int32_t Track = 1;
inline constexpr int32_t TrackInterface = 2;
inline constexpr int32_t TrackMovie = 3;
inline constexpr int32_t Effects = 4;
inline constexpr int32_t Units = 5;
inline constexpr int32_t Buildings = 6;
inline constexpr int32_t Interface = 7;
inline constexpr int32_t Dialogs = 8;
inline constexpr int32_t Environment = 9;
} // namespace VolumeKind

// The loops and the reply pacing, cleared together.
struct SGameSoundAmbient
{
    int32_t windVolume = 0;
    int32_t rainVolume = 0;
    // Bit 0 the rain loop plays, bit 1 the wind loop.
    uint32_t loopFlags = 0;
    // Steps since the last reply (a reply needs 60).
    uint32_t stepCounter = 0;
};
SGameSoundAmbient& GameSoundAmbient();
void ClearGameSoundAmbient();

inline constexpr uint32_t RainLoopPlaying = 0x1;
inline constexpr uint32_t WindLoopPlaying = 0x2;
inline constexpr uint32_t ReplyStepGap = 60;

// What the step hears from: the camera, the world and the local player, gathered by GameSoundStep (tests give their
// own).
struct SGameSoundScene
{
    // The camera's eye (cells; z the eye height in cells) and the point it looks at.
    float eyeX = 0.0f;
    float eyeY = 0.0f;
    float eyeZ = 0.0f;
    float lookX = 0.0f;
    float lookY = 0.0f;
    int32_t tunnel = 0;
    uint8_t heading = 0;
    // The world's rectangle (cells, right and bottom exclusive).
    CInt4 rect;
    int32_t hasRain = 0;
    float windStrength = 0.0f;
    uint16_t visibleMask = 0;
    int32_t gamePaused = 0;
    // The gains of a point (cells) for the two ears, 0..1.
    void (*earGains)(float x, float y, float z, float& left, float& right) = nullptr;
};

// The per-tick (and while no game thread runs, per-frame) step, from the camera and the current world.
void GameSoundStepNow();
// Game-time audio ("Sound.GameTime" on an offline output): each step mixes one game tick of sound and runs the music
// thread's wake-ups of that time, so that an unpaced run yields its whole soundtrack (for "Sound.Capture").
void GameSoundAdvanceGameTime();
// The step over a given scene; null: no world to hear (the loops stop).
void GameSoundStepScene(const SGameSoundScene* scene);

// The squares (x, y) around the listener's square in the order the step walks them: the listener's square, then a
// spiral of growing legs (s = 1, 2, .. 2 x (radius / 4) + 1 steps alternately +1 and -1, first along x, then along
// y), keeping those inside the ranges (inclusive).
void GameSoundSquareOrder(int32_t centreX, int32_t centreY, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                          int32_t radius, std::vector<int32_t>& xs, std::vector<int32_t>& ys);
// Whether every listed square lies inside the world rectangle's squares; false writes the "GameSound418a" (or
// "418b") report.
bool GameSoundCheckSquares(const CInt4& rect, const std::vector<int32_t>& xs, const std::vector<int32_t>& ys,
                           float listenerX, float listenerY, const char* tag);
// The rain loop's target 0..127 for a rain sum (16 x the rain byte of every walked square) over that many squares.
int32_t GameSoundRainTarget(int64_t rainSum, int64_t squares);
// Whether the wind blows hard enough to be heard (from a strength of 4.5).
bool GameSoundWindHeard(float strength);

// Play operations of the step and of the game's voices.
void PlayObjectEventSounds(CGeneric* object, CGeneric* position, uint32_t flags, int32_t left, int32_t right);
void PlayUnitStateSound(CGeneric* unit, int32_t slot, int32_t left, int32_t right);
// 1 when skipped (effects off, units silenced, fewer than 60 steps since the last reply), else SoundPlay's answer.
int32_t PlayUnitReply(CGeneric* source, const CSoundSet* set, int32_t slot, int32_t group);
int32_t PlayPlayerAnnouncement(const CSoundSet* set, int32_t slot);
// A talk line of a sound set's slot (its record in group 0), heard at the given gains, skipping what was spoken.
int32_t PlayTalkWave(const CSoundSet* set, int32_t slot, int32_t record, int32_t startMs, int32_t left, int32_t right,
                     int32_t hold);

// Stops the ambient loops and every normal and looped sound; the ambient state is cleared.
void GameSoundStopAll();
// Stops every normal sound without a source (talk lines, replies, interface sounds); the others play on.
void StopUnattachedSounds();
// The sound layer's step hook: the normal sounds' update, then speech whose speaker is gone ends.
void GameSoundUpdateHook(int32_t argument);
// Installs the hooks into the sound layer (at its start).
void GameSoundInstallHooks();
// The volume of a kind as a loop level, ducked while the main menu's background scene runs.
int32_t GameSoundDucked(int32_t level);
// The references the playing sounds hold on an object (as the source of a sound, the source or owner of a loop):
// presentation, which a dump of the game state leaves out of the object's count.
int32_t GameSoundReferencesTo(const void* object);
// The settings' defaults of the ten volume kinds.
void SetDefaultSoundVolumes();
