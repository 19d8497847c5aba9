/*
 * Writes small video streams bit by bit and runs the decoder on them, so that a test knows each
 * expected sample beforehand. A test appends pictures to a CStreamBuilder, in the order they are
 * to be decoded, or puts raw bits through Bits() for streams the picture methods cannot make.
 * File() then sets a header before the collected bits, and SDecoder opens the result and gives
 * access to single samples. The builder's macroblock counts round up just as the decoder's do, so
 * each picture covers the padded planes.
 */
#pragma once

// Hand-made ".twv" streams for the decoder tests: flat intra pictures (every macroblock DC-only), P pictures of
// zero-vector macroblocks, and the decoder over a memory stream.
#include "core/COwnedMemoryStream.h"
#include "sound/mpeg/MpegVideoDecoder.h"
#include "sound/mpeg/MpegVideoTables.h"
#include "tools/twvenc/TwvFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace videotest
{

// The defaults are black in video range.
struct SFlat
{
    uint8_t y = 16;
    uint8_t cb = 128;
    uint8_t cr = 128;
};

inline void PutCode(twv::CBitWriter& out, const mpegvideo::SCode& code) { out.Put(code.bits, code.length); }

inline void PutDc(twv::CBitWriter& out, bool chroma, int32_t differential)
{
    const int32_t magnitude = differential < 0 ? -differential : differential;
    int32_t size = 0;
    // The size is the number of bits in the magnitude: 100 lies between 64 and 127, so it is 7,
    // while 0 gives size 0 and no further bits.
    while ((1 << size) <= magnitude)
        ++size;
    PutCode(out, mpegvideo::DcSizeCode(chroma, size));
    // A negative value is stored with (1 << size) - 1 added, which leaves its top bit clear: -100
    // becomes -100 + 127 = 27, or 0011011 in seven bits, while +100 is 1100100. The leading bit
    // thus tells the sign.
    if (size != 0)
        out.Put(static_cast<uint32_t>(differential >= 0 ? differential : differential + (1 << size) - 1), size);
}

class CStreamBuilder
{
public:
    CStreamBuilder(uint32_t width, uint32_t height) : m_nWidth(width), m_nHeight(height) {}

    int32_t MbWidth() const { return static_cast<int32_t>(m_nWidth + 15) / 16; }
    int32_t MbHeight() const { return static_cast<int32_t>(m_nHeight + 15) / 16; }

    // An I picture whose macroblock (row, column) is flat in the colour `colour` gives; slice codes from `sliceCode`.
    void IntraPicture(const std::function<SFlat(int32_t, int32_t)>& colour,
                      const std::function<uint8_t(int32_t)>& sliceCode = nullptr)
    {
        m_bits.PutStartCode(0x00);
        m_bits.Put(1, 3);
        for (int32_t row = 0; row < MbHeight(); ++row)
        {
            m_bits.PutStartCode(sliceCode ? sliceCode(row) : static_cast<uint8_t>(row + 1));
            m_bits.Put(8, 5);
            // Prediction starts afresh in each slice. Zero stands for the level 128, as 128 is
            // taken off the values below: a luma of 90 is sent as -38 in the first block and as 0
            // in the next three.
            int32_t predictor[3] = {};
            for (int32_t column = 0; column < MbWidth(); ++column)
            {
                const SFlat flat = colour(row, column);
                m_bits.Put(1, 1); // increment 1
                m_bits.Put(1, 1); // intra
                const int32_t values[3] = {flat.y - 128, flat.cb - 128, flat.cr - 128};
                for (int32_t block = 0; block < 6; ++block)
                {
                    // The four luma blocks share predictor 0; block 4 is Cb with predictor 1 and
                    // block 5 is Cr with predictor 2.
                    const int32_t channel = block < 4 ? 0 : block - 3;
                    PutDc(m_bits, block >= 4, values[channel] - predictor[channel]);
                    predictor[channel] = values[channel];
                    m_bits.Put(2, 2); // end_of_block
                }
            }
        }
    }

    void FlatIntraPicture(SFlat flat)
    {
        IntraPicture([flat](int32_t, int32_t) { return flat; });
    }

    // A P picture of zero-vector macroblocks without coefficients; `vector` (half samples, -16..15) moves the last
    // macroblock of the top row instead.
    void CopyPicture(int32_t vectorX = 0, int32_t vectorY = 0)
    {
        m_bits.PutStartCode(0x00);
        m_bits.Put(2, 3);
        // Vectors count in half samples, not whole ones; the 1 in the next field gives them their
        // smallest range, -16 to 15.
        m_bits.Put(0, 1);
        m_bits.Put(1, 3);
        for (int32_t row = 0; row < MbHeight(); ++row)
        {
            m_bits.PutStartCode(static_cast<uint8_t>(row + 1));
            m_bits.Put(8, 5);
            for (int32_t column = 0; column < MbWidth(); ++column)
            {
                m_bits.Put(1, 1); // increment 1
                PutCode(m_bits, mpegvideo::PredictedTypeCode(mpegvideo::MacroblockForward));
                // Vectors are coded as differences from the macroblock before. That one has a zero
                // vector, so the difference is the vector itself, and being last in its slice it
                // leaves no later macroblock to correct.
                const bool moved = row == 0 && column == MbWidth() - 1;
                PutCode(m_bits, mpegvideo::MotionCode(moved ? vectorX : 0));
                PutCode(m_bits, mpegvideo::MotionCode(moved ? vectorY : 0));
            }
        }
    }

    twv::CBitWriter& Bits() { return m_bits; }

    std::vector<uint8_t> File(bool endCode = true, uint32_t frameRate = 25 << 16)
    {
        // The end code goes into a copy, so the builder can take further pictures and File can be
        // called again.
        twv::CBitWriter bits = m_bits;
        if (endCode)
            bits.PutStartCode(0xB7);
        std::vector<uint8_t> file;
        twv::SHeader header;
        header.width = m_nWidth;
        header.height = m_nHeight;
        header.frameRate = frameRate;
        twv::WriteHeader(file, header);
        file.insert(file.end(), bits.Bytes().begin(), bits.Bytes().end());
        return file;
    }

private:
    uint32_t m_nWidth;
    uint32_t m_nHeight;
    twv::CBitWriter m_bits;
};

// A decoder over a copy of the bytes; released when the holder goes.
struct SDecoder
{
    std::unique_ptr<CMpegVideoDecoder> decoder = std::make_unique<CMpegVideoDecoder>();
    // The answer of Open is kept rather than checked, so that tests can also look at a refused
    // file.
    int32_t opened = 0;

    explicit SDecoder(const std::vector<uint8_t>& file)
    {
        COwnedMemoryStream* stream = new COwnedMemoryStream(file.data(), file.size());
        stream->OpenRead();
        opened = decoder->Open(stream);
    }
    ~SDecoder() { decoder->Release(); }
    CMpegVideoDecoder* operator->() { return decoder.get(); }
    // The plane is asked for at each call, because the decoder changes planes between pictures. A
    // picture must have been decoded first; x and y may reach into the padding.
    uint8_t Y(int32_t x, int32_t y) const { return decoder->PlaneY()[y * decoder->LumaPitch() + x]; }
    uint8_t Cb(int32_t x, int32_t y) const { return decoder->PlaneCb()[y * decoder->ChromaPitch() + x]; }
};

} // namespace videotest
