#pragma once

#include <cstdint>

class CStream;
namespace mpegvideo
{
struct SVlcTable;
}

// Decodes the program's ".twv" videos: a 20-byte big-endian header (8 bytes the decoder passes over, width, height,
// pictures per second in 16.16) followed by MPEG-1 video of I and P pictures with shortened picture and slice
// headers and the default quantiser matrices. One picture per DecodePicture into 4:2:0 planes; the picture before
// is kept as the reference of the next P picture. The YuvToRgb family turns a rectangle of the current picture into
// texture pixels.
class CMpegVideoDecoder
{
public:
    static constexpr int32_t ReadBufferBytes = 2048;
    static constexpr int32_t HeaderBytes = 20;
    static constexpr int32_t MinimumSize = 16;
    static constexpr int32_t MaximumSize = 4096;

    CMpegVideoDecoder() = default;
    // Frees neither planes nor stream: the owner calls Release first.
    virtual ~CMpegVideoDecoder() = default;
    CMpegVideoDecoder(const CMpegVideoDecoder&) = delete;
    CMpegVideoDecoder& operator=(const CMpegVideoDecoder&) = delete;

    // Takes the stream over and reads the header; 0 for a null stream or a width or height outside 16..4096.
    int32_t Open(CStream* stream);
    // 1 after a picture was found and decoded as far as its slices allow; 0 at the sequence end or the file's end.
    int32_t DecodePicture();
    // Moves to the next picture start code and reads that picture's header without decoding it, so the next
    // DecodePicture goes on with the picture after it; 1, or 0 at the end.
    int32_t NextStartCode();
    // Frees the planes, closes and deletes the stream; the decoder can be opened again.
    void Release();

    // Converters: the rectangle of the current picture at (x, y) (y even), `width` pixels by `rows` rows, into
    // `pitch`-pixel rows at dst. Nothing is written before the first picture; the rectangle is clipped to the
    // planes.
    void YuvToRgb32(void* dst, int32_t x, int32_t y, int32_t width, int32_t rows, int32_t pitch) const;
    void YuvToRgb555(void* dst, int32_t x, int32_t y, int32_t width, int32_t rows, int32_t pitch) const;
    void YuvToRgb565(void* dst, int32_t x, int32_t y, int32_t width, int32_t rows, int32_t pitch) const;
    void YuvToRgb4444(void* dst, int32_t x, int32_t y, int32_t width, int32_t rows, int32_t pitch) const;
    void YuvToRgb32Swapped(void* dst, int32_t x, int32_t y, int32_t width, int32_t rows, int32_t pitch) const;
    // The same by the fill callback's format number 1..5.
    void YuvToRgb(int32_t format, void* dst, int32_t x, int32_t y, int32_t width, int32_t rows, int32_t pitch) const;

    int32_t Width() const { return m_nWidth; }
    int32_t Height() const { return m_nHeight; }
    int32_t FrameRate() const { return m_nFrameRate; }
    const uint8_t* PlaneY() const { return m_pOutY; }
    const uint8_t* PlaneCb() const { return m_pOutCb; }
    const uint8_t* PlaneCr() const { return m_pOutCr; }
    // Row pitches of the planes: whole macroblocks.
    int32_t LumaPitch() const { return m_nCodedWidth; }
    int32_t ChromaPitch() const { return m_nChromaWidth; }
    int32_t CodedHeight() const { return m_nCodedHeight; }
    int32_t MacroblocksPerRow() const { return m_nMbWidth; }
    int32_t MacroblockRows() const { return m_nMbHeight; }
    int32_t PictureType() const { return m_nPictureType; }
    // Invalid codes and out-of-range DC values met since Open (each ends its slice).
    int32_t Faults() const { return m_nFaultCount; }
    // Predictions since Open whose vector pointed outside the reference and read its edges instead.
    int32_t EdgeClamps() const { return m_nEdgeClamps; }

private:
    enum class EStartSearch
    {
        Picture,
        End
    };

    // Bit reading.
    void FillBuffer();
    uint8_t NextByte();
    void Refill();
    uint32_t Peek(int32_t n) const { return m_uWindow >> (32 - n); }
    void Skip(int32_t n);
    uint32_t Get(int32_t n);
    // The value of the next code of a table; false for a code that does not exist.
    bool GetVlc(const mpegvideo::SVlcTable& table, int32_t& value);
    // Byte-aligns and moves to the next start code; answers its last byte without consuming the code.
    uint32_t FindStartCode();
    void ConsumeStartCode() { Skip(16), Skip(16); }
    // Finds and consumes the next picture start code and reads the picture header; false at the end.
    bool NextPicture();

    void AllocatePlanes();
    void DecodeSlice(int32_t row);
    int32_t ReadIncrement();
    int32_t MotionComponent(int32_t& predictor);
    void DecodeMacroblock(int32_t address);
    void SkipMacroblock(int32_t address);
    void DecodeIntraBlock(int32_t index);
    void DecodeInterBlock(int32_t index);
    // Reads one dct_coeff_next (or the first coefficient); false at end_of_block or on an invalid code.
    bool NextCoefficient(int32_t& index, int32_t& level, bool first);
    void FreePlanes();
    void Predict(int32_t column, int32_t row, int32_t vx, int32_t vy);
    void PredictPlane(const uint8_t* ref, uint8_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t x,
                      int32_t y, int32_t size, int32_t vector_x, int32_t vector_y);
    void AddBlocks(int32_t column, int32_t row, bool intra, int32_t pattern);
    void SetFault() { m_nFault = 1, ++m_nFaultCount; }

    template <typename TPack>
    void Convert(void* dst, int32_t x, int32_t y, int32_t width, int32_t rows, int32_t pitch) const;

    CStream* m_pStream = nullptr;
    uint8_t m_aBuffer[ReadBufferBytes] = {};
    int32_t m_nReadPos = 0;
    int32_t m_nBufferEnd = 0;
    uint32_t m_uWindow = 0;
    int32_t m_nBitCount = 0;
    int32_t m_aIntraMatrix[64] = {};
    int32_t m_aInterMatrix[64] = {};
    int32_t m_nQuantScale = 1;
    int32_t m_nFrameRate = 0;
    alignas(16) int16_t m_aBlocks[6][64] = {};
    int32_t m_nFault = 0;
    int32_t m_nFaultCount = 0;
    int32_t m_nEdgeClamps = 0;
    uint8_t* m_pCurY = nullptr;
    uint8_t* m_pCurCb = nullptr;
    uint8_t* m_pCurCr = nullptr;
    uint8_t* m_pRefY = nullptr;
    uint8_t* m_pRefCb = nullptr;
    uint8_t* m_pRefCr = nullptr;
    uint8_t* m_pOutY = nullptr;
    uint8_t* m_pOutCb = nullptr;
    uint8_t* m_pOutCr = nullptr;
    int32_t m_nCodedWidth = 0;
    int32_t m_nCodedHeight = 0;
    int32_t m_nChromaWidth = 0;
    int32_t m_nChromaHeight = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nMbWidth = 0;
    int32_t m_nMbHeight = 0;
    int32_t m_nPictureType = 0;
    int32_t m_nFullPelForward = 0;
    int32_t m_nForwardFCode = 1;
    int32_t m_nPlanesAllocated = 0;
    // Slice state.
    int32_t m_aDcPredictor[3] = {};
    int32_t m_nMotionX = 0;
    int32_t m_nMotionY = 0;
};
