#pragma once

#include <cstdint>

class CMpegAudioDecoder;

// The synthesis subband filter of one channel: matrixes the 32 subband samples of a time slot into the V vector
// (a fast DCT), windows the last 16 slots and stores every second output sample, 16 per run, through the owning
// decoder's current cursor. The output is thus at half the stream's sampling rate.
class CSynthesisFilter
{
public:
    CSynthesisFilter() = default;
    CSynthesisFilter(CMpegAudioDecoder* owner, float scale);

    // Computes and stores 16 samples from the inputs, then zeroes the inputs.
    void calculate_pcm_samples();

    CMpegAudioDecoder* m_pOwner = nullptr;
    // Two V arrays used in turn; value j of slot s at index 16 * j + s.
    float m_v[2][512] = {};
    // Which V array the next run writes and reads.
    int32_t m_nActualV = 0;
    int32_t m_nWriteSlot = 15;
    float m_inputs[32] = {};
    float m_scale = 32768.0f;

private:
    void compute_new_v();
    void compute_pcm_samples();
};
