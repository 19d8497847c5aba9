#pragma once

#include <cstdint>

class CGeneric;
class CObjectArchive;
class CWave;

// What a wave-pack variant adds to a request.
struct SoundPlayOptions
{
    const void* variant = nullptr;
    uint8_t priority = 255;
    uint8_t extra = 255;
    int32_t minDistance = 0;
    int32_t maxDistance = 0;
    int32_t flags = 0;
};

// The options of interface and dialog sounds: no pack, priority 255.
const SoundPlayOptions& DefaultSoundPlayOptions();

// Sound kinds of a one-shot request.
namespace SoundKind
{
inline constexpr int32_t Effect = 0;
inline constexpr int32_t Reply = 1;
inline constexpr int32_t Speech = 2;
} // namespace SoundKind

// The part of a request that a wave-pack variant supplies, shared by one-shot and looped requests.
struct SoundRequestOptions
{
    const void* variant = nullptr;
    // Priority in the low byte, the extra byte in the next.
    uint32_t priority = 255 | 255 << 8;
    int32_t minDistance = 0;
    int32_t maxDistance = 0;
    int32_t flags = 0;

    void SetOptions(const SoundPlayOptions& options);
    uint8_t GetPriority() const { return static_cast<uint8_t>(priority & 0xFF); }
    uint8_t GetExtra() const { return static_cast<uint8_t>((priority >> 8) & 0xFF); }
};

// A one-shot request.
struct SoundPlayParams : SoundRequestOptions
{
    CGeneric* source = nullptr;
    CWave* wave = nullptr;
    int32_t leftVolume = 0;
    int32_t rightVolume = 0;
    int32_t volume = 255;
    int32_t kind = SoundKind::Effect;
    int32_t startOffsetMs = -1;
    int32_t hold = 0;
};

// One-shot sound flag: the sound ends when its source is gone or no longer alive.
inline constexpr int32_t SoundFlagStopWithSource = 0x1;
// Positions closer than this in x and in y (1/256 cell) count as the same place for the duplicate rules.
inline constexpr int32_t SoundNearDistance = 1024;

// Plays a one-shot sound; 0 only when the wave cannot be loaded or the sound cannot be made (dropped requests: 1).
int32_t SoundPlay(const SoundPlayParams& request);
// Makes a sound of the wave (3D where it can) and appends it to the normal sounds; 1 or 0.
int32_t NewSound(CGeneric* source, CWave* wave, int32_t minDistance, int32_t maxDistance, int32_t kind,
                 int32_t isStatic);
// The per-step update of the normal sounds: finished and orphaned ones go, the others follow their sources.
void UpdateNormalSounds();
void StopNormalSounds();
// Stops every normal and looped sound and the ambient loops.
void StopAllBuffers();
// The sound block of a saved game: per list (normal, looped) a count and each sound's source and owner. The saved
// game's reader lets go of what it reads: no sound is restored.
void SaveSoundState(CObjectArchive& archive);

// Helpers shared with the looped sounds.
bool IsSourceAlive(const CGeneric* source);
bool IsExplosion(const CGeneric* source);
// The duration of a wave in milliseconds (0 for an empty one).
uint32_t WaveDurationMs(const CWave* wave);
// The drawn-frame number that play-cursor queries are cached by.
uint32_t SoundFrameStamp();
