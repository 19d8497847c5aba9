#pragma once

#include <cstdint>

// The constant tables of MPEG-1 audio Layer II (ISO/IEC 11172-3): rates, bit rates, scalefactors, quantisation
// classes, the four bit-allocation tables and the synthesis and analysis windows. Shared by the decoder and the
// encoder of the music tool.
namespace mpegaudio
{

constexpr int32_t SubbandCount = 32;
constexpr int32_t GranulesPerFrame = 12;
constexpr int32_t SamplesPerFrame = 1152;

// By sampling-frequency index (3 is reserved).
constexpr int32_t SampleRates[3] = {44100, 48000, 32000};
// Layer II bit rates in bits per second by index; 0 (free format) and 15 are refused.
constexpr int32_t BitRates[16] = {0,      32000,  48000,  56000,  64000,  80000,  96000,  112000,
                                  128000, 160000, 192000, 224000, 256000, 320000, 384000, 0};

enum EMode : int32_t
{
    ModeStereo = 0,
    ModeJointStereo = 1,
    ModeDualChannel = 2,
    ModeSingleChannel = 3
};

// 64 scalefactors: i = 2 * 2^(-i/3) for i = 0..62; index 63 silences its part.
const float* ScaleFactors();

// One quantisation class: its levels, the width of a codeword (of the group when grouped), C and D of the
// requantisation, and for grouped classes the table of the three values of each codeword.
struct SQuantClass
{
    int32_t levels;
    int32_t bits;
    bool grouped;
    float c;
    float d;
    // Grouped classes: 3 floats per codeword, levels^3 codewords; null otherwise.
    const float* groups;
    int32_t groupCount;
};

// The allocation tables 3-B.2a to 3-B.2d.
struct SAllocTable
{
    int32_t subbandLimit;
    // Allocation field width by subband.
    int32_t allocBits[SubbandCount];
    // Quantisation class number (1..17, 0 none) by subband and allocation index.
    uint8_t classes[SubbandCount][16];
};

const SAllocTable& AllocTable(int32_t index);
// Class 1..17 of Table 3-B.4 (3 .. 65535 levels).
const SQuantClass& QuantClass(int32_t number);

// Which allocation table a frame uses: 0..3 for tables a..d.
int32_t AllocTableIndex(int32_t bitRateIndex, int32_t rateIndex, int32_t mode);
// Bytes of a frame: 144 * bit rate / rate, plus the padding byte, which counts at 44.1 kHz only.
int32_t FrameBytes(int32_t bitRateIndex, int32_t rateIndex, int32_t padding);
// Whether Layer II allows this bit rate with this mode.
bool BitRateAllowed(int32_t bitRateIndex, int32_t mode);

// The synthesis window D[i] of Table 3-B.3, i = 0..511.
const float* SynthesisWindow();
// The analysis window C[i] of Table 3-C.1: D[i] / 32.
float AnalysisWindow(int32_t i);

} // namespace mpegaudio
