#pragma once

#include "sound/SoundPlay.h"

#include <cstdint>

class CGeneric;
class CWave;

// Flags of a looped request.
namespace LoopedFlags
{
// A wave that has two loops gets no third: the nearer (else the farther) of the two moves to a nearer new source.
inline constexpr int32_t PairMode = 0x2;
// The buffer holds the wave twice; repeated requests refill the half that is not playing with their wave.
inline constexpr int32_t Double = 0x4;
inline constexpr int32_t PlayOnce = 0x10;
} // namespace LoopedFlags

// A looped request. The owner keeps the loop alive by signalling; without the signal it fades out.
struct SoundPlayLoopedParams : SoundRequestOptions
{
    CGeneric* source = nullptr;
    CGeneric* owner = nullptr;
    CWave* wave = nullptr;
    int32_t unused1 = 0;
    int32_t unused2 = 0;
    int32_t volume = 255;
    int32_t baseVolume = 100;
};

// Starts, keeps or refills a looped sound; 0 when source or wave is missing, the wave cannot load, the source is
// out of range or the sound cannot be made; 1 otherwise (also for requests dropped by the rules).
int32_t SoundPlayLooped(const SoundPlayLoopedParams& request);
int32_t NewSoundLooped(CGeneric* source, CWave* wave, int32_t minDistance, int32_t maxDistance, int32_t isStatic);
int32_t NewDoubleSoundLooped(CGeneric* source, CWave* wave, int32_t minDistance, int32_t maxDistance, int32_t isStatic);
// The per-step update of the looped sounds.
void UpdateLoopedSounds();
// What keeps a loop alive: the owner's state flags, the momentary ones only while fresh. Read only: the flags are
// the game's, and the sound system never changes game state.
int32_t SoundSignal(const CGeneric* owner);
// The pan of a 2D loop for a lateral offset in 1/256 cell: linear over the audible radius, clamped.
int32_t LoopPanForOffset(float lateral);
