#pragma once

#include "sound/mpeg/SynthesisFilter.h"

#include <cstdint>

class CStream;
class CMpegAudioDecoder;
struct SMpegQuantClassRef;

// Reads the bits of MPEG audio frames from a stream, most significant first, and counts the bytes of the current
// frame so that the next header can be found after its end. The bytes of a frame after its header are read from the
// stream in one piece when the header has given their number; a frame whose data run past that number reads the
// further bytes one at a time.
class CMpegBitReader
{
public:
    // Room for the longest frame after its header (1728 bytes at 384 kbit/s and 32 kHz).
    static constexpr int32_t MaxFrameBytes = 1728;

    explicit CMpegBitReader(CStream* stream) : m_pStream(stream) {}

    // Skips what is left of the current frame (nothing when that is 0 or below), drops the rest of the current
    // byte and assembles the next four bytes, most significant first.
    uint32_t ReadHeaderWord();
    // The frame has this many bytes after its header: they are read now.
    void SetFrameBytes(int32_t bytes);
    // 1 <= n <= 16. Past the end of the stream the bits read are 0 and the stream's state says so.
    uint32_t GetBits(int32_t n);

    CStream* m_pStream = nullptr;
    int32_t m_nBitsLeft = 0;
    uint8_t m_nByte = 0; // the next bit in the top position
    // Bytes of the frame not yet taken by GetBits; below 0 after the data ran past the frame's end.
    int32_t m_nBytesLeft = 0;
    // The frame's bytes read ahead, and the next one GetBits takes.
    uint8_t m_aFrame[MaxFrameBytes] = {};
    int32_t m_nFrameFill = 0;
    int32_t m_nFramePos = 0;
};

// The per-subband state of the frame being decoded: for each channel its allocation, scalefactors and class.
struct CMpegSubband
{
    struct SChannel
    {
        int32_t allocation = 0;
        int32_t selection = 0;
        float scale[3] = {};
        int32_t width = 0;             // bits of one codeword
        const float* groups = nullptr; // grouped classes: the values of each codeword
        int32_t groupCount = 0;
        float factor = 0.0f; // 2^-(width - 1)
        float c = 0.0f;
        float d = 0.0f;
    };

    CMpegAudioDecoder* owner = nullptr;
    int32_t number = 0;
    int32_t granule = 0;
    int32_t sampleIndex = 0;
    SChannel channel[2];
};

// Decodes MPEG-1 audio Layer II one frame at a time into 16-bit stereo pairs at half the stream's sampling rate.
// Stereo, joint stereo, dual channel and single channel streams decode; a single channel is written to both halves
// of each pair. The decoder does not search for a lost sync word: a bad header ends the stream.
class CMpegAudioDecoder
{
public:
    static constexpr int32_t OutputBufferBytes = 8192;
    static constexpr int32_t FrameOutputBytes = 2304;

    CMpegAudioDecoder();
    virtual ~CMpegAudioDecoder();
    CMpegAudioDecoder(const CMpegAudioDecoder&) = delete;
    CMpegAudioDecoder& operator=(const CMpegAudioDecoder&) = delete;

    // Creates the bit reader over the stream (which stays the caller's); 0 when it cannot be made.
    int32_t Attach(CStream* stream);
    // Reads the first header and sets up the filters; 0 with "no header found!" on standard error and in the trace
    // log when there is no valid header at the start of the stream.
    int32_t Start();
    // Reads and checks the next frame header; 0 when it is missing or refused.
    int32_t ReadHeader();
    // Decodes the current frame into the output buffer, then reads the next header and answers whether it was
    // valid. A frame with a bad CRC or an impossible grouped codeword gives no samples.
    int32_t Step();
    // Ends the stream; it only accounts its time.
    void Stop();

    // Bytes of sample pairs that the last Step wrote (0 for a frame dropped as damaged).
    int32_t OutputBytes() const { return m_nOutputBytes; }
    // The sampling rate of the current frame in Hz.
    int32_t SampleRate() const;
    // Bytes of the current frame, its header included.
    int32_t FrameBytes() const { return m_nFrameBytes; }

    alignas(8) uint8_t m_output[OutputBufferBytes] = {};
    uint8_t* m_pLeft = nullptr;
    uint8_t* m_pRight = nullptr;
    // Where the running filter stores its next sample.
    uint8_t* m_pCurrent = nullptr;
    CMpegSubband m_subbands[32];
    CMpegBitReader* m_pReader = nullptr;

    int32_t m_nLayer = 0;
    int32_t m_bCrcPresent = 0;
    int32_t m_nBitRateIndex = 0;
    int32_t m_nRateIndex = 0;
    int32_t m_nPadding = 0;
    int32_t m_nMode = 0;
    int32_t m_nModeExtension = 0;
    int32_t m_nBound = 0;
    int32_t m_nSubbandLimit = 0;
    int32_t m_nChannelSelection = 0;
    int32_t m_nAllocTable = 0;
    int32_t m_nFrameBytes = 0;

    CSynthesisFilter m_left;
    CSynthesisFilter m_right;

    uint16_t m_nCrc = 0xFFFF;
    uint16_t m_nCrcRead = 0;

private:
    void FeedCrc(uint32_t value, int32_t bits);
    int32_t m_nOutputBytes = 0;
    // The requantised samples of a frame before they are filtered: [channel][granule * 3 + sample][subband].
    float m_frame[2][36][32] = {};
};
