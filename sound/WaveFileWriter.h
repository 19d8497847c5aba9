#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The PCM format of a RIFF/WAVE file.
struct SWaveFileFormat
{
    uint32_t rate = 22050;
    uint16_t channels = 1;
    uint16_t bits = 16;
};

// A RIFF/WAVE file: "fmt " (16 bytes, PCM) and "data". 16-bit samples are written as they are; with 8 bits each
// sample is written as its top byte, offset to unsigned.
std::vector<uint8_t> WriteWaveBytes(const SWaveFileFormat& format, const int16_t* samples, size_t count);
// The same into a file of the output folder (through the virtual file system); false when it cannot be written.
bool WriteWaveFile(const char* name, const SWaveFileFormat& format, const int16_t* samples, size_t count);
