#pragma once

#include <cstdint>

// Processor cycles of the sound layer: its step, the two play operations and their sections, and the making and
// filling of buffers.
struct SoundTimers
{
    static constexpr int32_t PlayNormalSections = 8;
    static constexpr int32_t PlayLoopedSections = 5;

    uint64_t step = 0;
    uint64_t playNormal = 0;
    uint64_t playLooped = 0;
    uint64_t loadWave = 0;
    uint64_t createBuffer = 0;
    uint64_t createBuffer3D = 0;
    uint64_t createFromCache = 0;
    uint64_t readData = 0;
    uint64_t getActualPos = 0;
    // Entered in the table; nothing measures with it.
    uint64_t getActualFreq = 0;
    uint64_t newDoubleLooped = 0;
    uint64_t playNormalSection[PlayNormalSections] = {};
    uint64_t playLoopedSection[PlayLoopedSections] = {};
};

SoundTimers& GetSoundTimers();
// Enters the sound layer's timers in the profiler's table (start-up); a second call adds nothing.
void RegisterSoundTimers();
