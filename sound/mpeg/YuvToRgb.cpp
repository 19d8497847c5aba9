/*
 * Converts a rectangle of the decoder's output planes into packed RGB pixels in one of five
 * layouts. YuvToRgb picks the layout by number, each named method instantiates Convert with its
 * own packer, and Convert does the clipping, the colour arithmetic and the writes. Chroma has half
 * the luma resolution both ways, so Convert walks blocks of two by two pixels, works out the
 * colour offsets once a block and adds them to each pixel's luma.
 */
#include "sound/mpeg/MpegVideoDecoder.h"

#include <algorithm>
#include <cstdint>

// BT.601 from studio range in fixed point: every product is the high half of a 16-bit by 16-bit multiplication of
// values scaled by 8, as four-lane vector code does it, and the channels saturate to bytes.
namespace
{

// The operands carry a scale of 8 and the shift drops 16 bits, so a factor is its real coefficient
// times 8192: 9538 / 8192 is about 1.164, or 255 / 219.
constexpr int32_t LumaFactor = 9538;
constexpr int32_t CbToBlue = 16525;
constexpr int32_t CbToGreen = 3209;
// Holds its own minus sign, while CbToGreen is positive and subtracted in Convert; changing one
// sign means changing the formula there too.
constexpr int32_t CrToGreen = -6659;
constexpr int32_t CrToRed = 13074;

// The shift rounds towards minus infinity, not to zero: a = -8 with 16525 gives -132200 >> 16 =
// -3.
inline int32_t HighHalf(int32_t a, int32_t k) { return (a * k) >> 16; }
// The packers shift without masking, so a channel outside 0..255 would spill into its neighbours'
// bits.
inline int32_t Channel(int32_t v) { return std::clamp(v, 0, 255); }

struct SPack32
{
    using TPixel = uint32_t;
    static TPixel Pack(int32_t r, int32_t g, int32_t b) { return static_cast<TPixel>(r << 16 | g << 8 | b); }
};
struct SPack555
{
    using TPixel = uint16_t;
    static TPixel Pack(int32_t r, int32_t g, int32_t b)
    {
        // Bit 15 stays 0: white packs to 0x7FFF.
        return static_cast<TPixel>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    }
};
struct SPack565
{
    using TPixel = uint16_t;
    static TPixel Pack(int32_t r, int32_t g, int32_t b)
    {
        // Green keeps six bits, one more than red and blue, so it is shifted by 2 instead of 3.
        return static_cast<TPixel>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    }
};
struct SPack4444
{
    using TPixel = uint16_t;
    static TPixel Pack(int32_t r, int32_t g, int32_t b)
    {
        // The top four bits stay 0: white packs to 0x0FFF.
        return static_cast<TPixel>((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
    }
};
struct SPack32Swapped
{
    using TPixel = uint32_t;
    static TPixel Pack(int32_t r, int32_t g, int32_t b) { return static_cast<TPixel>(b << 16 | g << 8 | r); }
};

} // namespace

// dst is the target of the rectangle's top left pixel, so x and y move only the reading side.
// pitch counts pixels, not bytes. Blocks are counted from the rectangle's corner, so they meet the
// chroma grid when x and y are even.
template <typename TPack>
void CMpegVideoDecoder::Convert(void* dst, int32_t x, int32_t y, int32_t width, int32_t rows, int32_t pitch) const
{
    using TPixel = typename TPack::TPixel;
    if (m_pOutY == nullptr || dst == nullptr || x < 0 || y < 0)
        return;
    // The planes' pitch is the coded width; the rectangle stops at their edges.
    width = std::min(width, m_nCodedWidth - x);
    // With a coded height of 240, y = 232 and rows = 16 leave 8 rows.
    rows = std::min(rows, m_nCodedHeight - y);
    // A corner beyond the planes makes the clipped size negative, and nothing is written.
    if (width <= 0 || rows <= 0)
        return;
    TPixel* out = static_cast<TPixel*>(dst);
    for (int32_t row = 0; row < rows; row += 2)
    {
        // An odd row count leaves a last block of one row; the inner loop's bound does the same
        // for an odd width.
        const int32_t pairRows = std::min(2, rows - row);
        const uint8_t* lumaRow = m_pOutY + (y + row) * m_nCodedWidth + x;
        // For y + row = 6, x = 10 and a chroma width of 176 this is 3 * 176 + 5 = 533.
        const int32_t chromaOffset = ((y + row) / 2) * m_nChromaWidth + x / 2;
        const uint8_t* cbRow = m_pOutCb + chromaOffset;
        const uint8_t* crRow = m_pOutCr + chromaOffset;
        for (int32_t px = 0; px < width; px += 2)
        {
            // Chroma is centred on 128: a grey pixel gives 0 here and no colour offset.
            const int32_t cb = 8 * (cbRow[px / 2] - 128);
            const int32_t cr = 8 * (crRow[px / 2] - 128);
            const int32_t blue = HighHalf(cb, CbToBlue);
            const int32_t green = HighHalf(cr, CrToGreen) - HighHalf(cb, CbToGreen);
            const int32_t red = HighHalf(cr, CrToRed);
            for (int32_t r = 0; r < pairRows; ++r)
                for (int32_t c = px; c < std::min(px + 2, width); ++c)
                {
                    // The 128 is black level 16 times 8. Luma 16 gives 0, luma 235 gives 1752 *
                    // 9538 >> 16 = 254, and luma 255 gives 278, which Channel cuts to 255.
                    const int32_t yv = HighHalf(8 * lumaRow[r * m_nCodedWidth + c] - 128, LumaFactor);
                    out[(row + r) * pitch + c] = TPack::Pack(Channel(yv + red), Channel(yv + green), Channel(yv + blue));
                }
        }
    }
}

void CMpegVideoDecoder::YuvToRgb32(void* dst, int32_t x, int32_t y, int32_t width, int32_t rows, int32_t pitch) const
{
    Convert<SPack32>(dst, x, y, width, rows, pitch);
}

void CMpegVideoDecoder::YuvToRgb555(void* dst, int32_t x, int32_t y, int32_t width, int32_t rows, int32_t pitch) const
{
    Convert<SPack555>(dst, x, y, width, rows, pitch);
}

void CMpegVideoDecoder::YuvToRgb565(void* dst, int32_t x, int32_t y, int32_t width, int32_t rows, int32_t pitch) const
{
    Convert<SPack565>(dst, x, y, width, rows, pitch);
}

void CMpegVideoDecoder::YuvToRgb4444(void* dst, int32_t x, int32_t y, int32_t width, int32_t rows, int32_t pitch) const
{
    Convert<SPack4444>(dst, x, y, width, rows, pitch);
}

void CMpegVideoDecoder::YuvToRgb32Swapped(void* dst, int32_t x, int32_t y, int32_t width, int32_t rows,
                                          int32_t pitch) const
{
    Convert<SPack32Swapped>(dst, x, y, width, rows, pitch);
}

void CMpegVideoDecoder::YuvToRgb(int32_t format, void* dst, int32_t x, int32_t y, int32_t width, int32_t rows,
                                 int32_t pitch) const
{
    // A number outside 1 to 5 leaves the target as it was.
    switch (format)
    {
    case 1: YuvToRgb32(dst, x, y, width, rows, pitch); break;
    case 2: YuvToRgb555(dst, x, y, width, rows, pitch); break;
    case 3: YuvToRgb565(dst, x, y, width, rows, pitch); break;
    case 4: YuvToRgb4444(dst, x, y, width, rows, pitch); break;
    case 5: YuvToRgb32Swapped(dst, x, y, width, rows, pitch); break;
    default: break;
    }
}
