#pragma once

#include "sound/CWave.h"
#include "sound/mpeg/MpegAudioDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CStream;

// A music track or video sound track read as MPEG-1 audio Layer II, one decoded frame at a time: the wave's data
// is the frame in the decoder's buffer, 16-bit stereo pairs at half the file's sampling rate. Never cached.
class CWaveStream : public CWave
{
public:
    // A track by its name in the virtual file system; nothing is opened until Load.
    explicit CWaveStream(const char* name);
    // A track over a stream that the wave takes over (a whole file read into memory).
    explicit CWaveStream(CStream* stream);
    ~CWaveStream() override;

    // Opens the track and decodes its first frame; 0 when that fails, and on a wave that is already loaded.
    int32_t Load(int32_t allowDefault, int32_t headerOnly) override;
    // Decodes the next frame and restarts the position at 0; 0 at the end of the track (or a bad next header).
    int32_t GetLength(uint32_t& position) override;
    // Sample pair `index` of the current frame; nothing is checked or loaded.
    int16_t* GetSamples(uint32_t index) override;
    int32_t Release() override;

    // Sample pairs per second that the track delivers: half its sampling rate.
    int32_t PairRate() const { return m_decoder.SampleRate() / 2; }

    CMpegAudioDecoder m_decoder;
    CStream* m_pStream = nullptr;
};

// Decodes a whole Layer II file image, at most maxFrames frames (0: all), into interleaved stereo pairs; false when
// the first frame does not decode. pairRate receives the pairs per second.
bool DecodeLayerTwoBytes(const uint8_t* bytes, size_t size, std::vector<int16_t>& pairs, int32_t& pairRate,
                         int32_t maxFrames = 0);
