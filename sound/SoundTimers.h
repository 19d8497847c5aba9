#pragma once

#include <cstdint>

// Processor cycles of the sound layer: its step, the two play operations and their sections, the making and filling
// of buffers, and the music decoder.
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

    // The music decoder: the bit reader's byte reads, the stream's start, frame step and stop, and the sections of
    // a frame step.
    uint64_t pureRead = 0;
    uint64_t streamStart = 0;
    uint64_t streamStep = 0;
    uint64_t streamStop = 0;
    uint64_t processCreate = 0;
    // Entered in the table; nothing measures with it.
    uint64_t processDelete = 0;
    uint64_t processReadStart = 0;
    uint64_t processReadScale = 0;
    uint64_t processReadScaleSelection = 0;
    uint64_t processReadSamples = 0;
    uint64_t processPutNextSample = 0;
    // The synthesis filter's run and its four sections.
    uint64_t computeNewV = 0;
    uint64_t computePcmSamples = 0;
    uint64_t initializeSamples = 0;
    uint64_t writtenSamples = 0;
    uint64_t calculatePcmSamples = 0;
    uint64_t gameSoundStep = 0;
};

SoundTimers& GetSoundTimers();
// Enters the sound layer's timers in the profiler's table (start-up); a second call adds nothing.
void RegisterSoundTimers();
