/*
 * Converts between uncompressed BMP files and red-lowest pixel words stored top row first. Load
 * gathers the file into memory and passes it to Decode, which checks the header fields against the
 * byte count before it touches the palette or the rows. Save does the reverse: Encode builds the
 * complete file in a vector, and an empty vector is its sign of refusal. Both directions use
 * RowBytes for the padded row length, so reading and writing agree on the layout.
 */
#include "graphics/services/CBmpCodec.h"

#include "core/CSWDFile.h"
#include "core/TraceLog.h"

#include <cstring>

namespace
{

// Read little-endian, so the file's first byte, 'B' (0x42), is the low one.
constexpr uint16_t BitmapMagic = 0x4D42; // "BM"
constexpr uint32_t CompressionNone = 0;
constexpr uint32_t CompressionBitFields = 3;
constexpr int32_t PixelsPerMetre = 2835; // 72 dots per inch

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not shift
// into the sign of an int.
uint32_t Read32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

bool Refuse(const char* name, const char* reason)
{
    TraceLog("Bitmap %s refused: %s\n", name != nullptr ? name : "(memory)", reason);
    return false;
}

// Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, so 12 bytes with 3 of padding.
uint32_t RowBytes(int32_t width, int32_t bitCount)
{
    return (static_cast<uint32_t>(width) * static_cast<uint32_t>(bitCount) + 31) / 32 * 4;
}

// A blue-green-red(-alpha) quad of the file as a red-lowest word.
uint32_t FromBgr(const uint8_t* p, uint32_t alpha)
{
    return static_cast<uint32_t>(p[2]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[0]) << 16 |
           alpha << 24;
}

} // namespace

bool CBmpCodec::Decode(const uint8_t* data, size_t size, CBmpImage& image, const char* name)
{
    // Emptied before the checks, so a refused file leaves no pixels of an earlier picture.
    image = CBmpImage();
    // Covers the fixed header fields read below, and keeps size - FileHeaderSize from wrapping.
    if (data == nullptr || size < static_cast<size_t>(FileHeaderSize + InfoHeaderSize))
        return Refuse(name, "shorter than its headers");
    if (Read16(data) != BitmapMagic)
        return Refuse(name, "not a bitmap file");
    const uint32_t dataOffset = Read32(data + 10);
    const uint8_t* info = data + FileHeaderSize;
    const uint32_t infoSize = Read32(info);
    const int32_t width = static_cast<int32_t>(Read32(info + 4));
    const int32_t storedHeight = static_cast<int32_t>(Read32(info + 8));
    const uint16_t planes = Read16(info + 12);
    const uint16_t bitCount = Read16(info + 14);
    const uint32_t compression = Read32(info + 16);
    const uint32_t coloursUsed = Read32(info + 32);

    if (infoSize < static_cast<uint32_t>(InfoHeaderSize) || infoSize > size - FileHeaderSize)
        return Refuse(name, "information header size out of range");
    if (planes != 1)
        return Refuse(name, "plane count other than 1");
    if (bitCount != 8 && bitCount != 24 && bitCount != 32)
        return Refuse(name, "bit count other than 8, 24 or 32");
    // The masks lie at bytes 40 to 51 of the information header, so it must be at least 52 long
    // before they are read. Bit fields with a shorter header or another depth fall through to the
    // refusal below.
    if (compression == CompressionBitFields && bitCount == 32 && infoSize >= 52)
    {
        // Only the plain layout: red, green and blue where a 32-bit picture without masks keeps them.
        if (Read32(info + 40) != 0x00FF0000 || Read32(info + 44) != 0x0000FF00 || Read32(info + 48) != 0x000000FF)
            return Refuse(name, "colour masks other than the plain layout");
    }
    else if (compression != CompressionNone)
    {
        return Refuse(name, "compressed picture");
    }
    if (width <= 0 || width > MaxSide)
        return Refuse(name, "width of 0, negative or above 4096");
    // A negative height marks rows stored top first. The range is checked before the sign is
    // turned, so the negation cannot overflow.
    if (storedHeight == 0 || storedHeight < -MaxSide || storedHeight > MaxSide)
        return Refuse(name, "height of 0 or beyond 4096");
    const bool topDown = storedHeight < 0;
    const int32_t height = topDown ? -storedHeight : storedHeight;

    uint32_t palette[256] = {};
    if (bitCount == 8)
    {
        // A count of 0 stands for the full 256 entries of an 8-bit picture.
        const uint32_t entries = coloursUsed == 0 ? 256 : coloursUsed;
        if (entries > 256)
            return Refuse(name, "palette of more than 256 colours");
        const uint64_t paletteStart = FileHeaderSize + static_cast<uint64_t>(infoSize);
        // The sums are done in 64 bits so that they cannot wrap, and the palette has to end before
        // the pixel data starts.
        if (paletteStart + entries * 4ull > dataOffset || paletteStart + entries * 4ull > size)
            return Refuse(name, "palette beyond the pixel data or the file");
        // Entries beyond the stored count stay 0, so a pixel that names one becomes transparent
        // black; a byte index always falls within the 256 slots.
        for (uint32_t i = 0; i < entries; ++i)
            palette[i] = FromBgr(data + paletteStart + i * 4, 0xFF);
    }

    const uint32_t rowBytes = RowBytes(width, bitCount);
    // dataOffset is compared with size before the subtraction, which would otherwise wrap to a
    // huge remainder. The row product is taken in 64 bits.
    if (dataOffset < static_cast<uint32_t>(FileHeaderSize) + infoSize || dataOffset > size ||
        static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height) > size - dataOffset)
        return Refuse(name, "pixel data beyond the file");

    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t row = 0; row < height; ++row)
    {
        // Bottom-up files hold the last row first: with height 3, output row 0 comes from stored
        // row 2.
        const int32_t stored = topDown ? row : height - 1 - row;
        const uint8_t* source = data + dataOffset + static_cast<size_t>(stored) * rowBytes;
        uint32_t* target = image.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x)
        {
            // Only 32-bit pixels bring their own alpha; 24-bit pixels and palette colours in the
            // file are made opaque.
            if (bitCount == 8)
                target[x] = palette[source[x]];
            else if (bitCount == 24)
                target[x] = FromBgr(source + x * 3, 0xFF);
            else
                target[x] = FromBgr(source + x * 4, source[x * 4 + 3]);
        }
    }
    return true;
}

std::vector<uint8_t> CBmpCodec::Encode(const uint32_t* pixels, int32_t width, int32_t height, int32_t bitCount,
                                       bool topDown)
{
    std::vector<uint8_t> out;
    if (pixels == nullptr || width <= 0 || height <= 0 || width > MaxSide || height > MaxSide ||
        (bitCount != 24 && bitCount != 32))
        return out;
    const uint32_t rowBytes = RowBytes(width, bitCount);
    // At most 4096 rows of 16384 bytes, 64 MB, so the product fits 32 bits.
    const uint32_t imageSize = rowBytes * static_cast<uint32_t>(height);
    const uint32_t dataOffset = FileHeaderSize + InfoHeaderSize;
    out.reserve(dataOffset + imageSize);
    // The order of these calls is the file layout: 14 bytes of file header, then 40 of information
    // header. Adding or moving one shifts the fields Decode finds by offset.
    Put16(out, BitmapMagic);
    Put32(out, dataOffset + imageSize);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, dataOffset);
    Put32(out, InfoHeaderSize);
    Put32(out, static_cast<uint32_t>(width));
    // The sign of the height records the row order, so it must agree with the source row chosen in
    // the loop below.
    Put32(out, static_cast<uint32_t>(topDown ? -height : height));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bitCount));
    Put32(out, CompressionNone);
    Put32(out, imageSize);
    Put32(out, PixelsPerMetre);
    Put32(out, PixelsPerMetre);
    Put32(out, 0);
    Put32(out, 0);
    const size_t bytesPerPixel = static_cast<size_t>(bitCount / 8);
    for (int32_t row = 0; row < height; ++row)
    {
        const int32_t source = topDown ? row : height - 1 - row;
        const uint32_t* line = pixels + static_cast<size_t>(source) * static_cast<size_t>(width);
        const size_t start = out.size();
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t word = line[x];
            // The file wants blue first, which is the third byte of a red-lowest word: 0xFF302010
            // is written as 0x30, 0x20, 0x10.
            out.push_back(static_cast<uint8_t>(word >> 16));
            out.push_back(static_cast<uint8_t>(word >> 8));
            out.push_back(static_cast<uint8_t>(word));
            if (bytesPerPixel == 4)
                out.push_back(static_cast<uint8_t>(word >> 24));
        }
        // Pads the row with zeros up to rowBytes. At 32 bits the row is already a multiple of 4
        // and nothing is added.
        out.resize(start + rowBytes, 0);
    }
    return out;
}

bool CBmpCodec::Load(const char* path, CBmpImage& image)
{
    // Also leaves the image empty when the file cannot be opened, a case that gets no trace line
    // here.
    image = CBmpImage();
    CSWDFile file(path, CStream::ModeRead);
    if (!file.IsGood())
        return false;
    std::vector<uint8_t> bytes;
    uint8_t piece[4096];
    for (;;)
    {
        int32_t count = 0;
        file.ReadSome(piece, sizeof piece, count);
        if (count <= 0)
            break;
        bytes.insert(bytes.end(), piece, piece + count);
        // The limit is both headers, 1024 bytes for 256 palette entries and the largest 32-bit
        // picture. It is tested after each piece, so an oversized file is dropped early.
        if (bytes.size() > static_cast<size_t>(FileHeaderSize + InfoHeaderSize + 1024) + 4ull * MaxSide * MaxSide)
            return Refuse(path, "file larger than any picture it may hold");
    }
    return Decode(bytes.data(), bytes.size(), image, path);
}

bool CBmpCodec::Save(const char* path, const uint32_t* pixels, int32_t width, int32_t height, int32_t bitCount)
{
    // Encoding comes first, so a picture that is refused never opens the target file for writing.
    const std::vector<uint8_t> bytes = Encode(pixels, width, height, bitCount);
    if (bytes.empty())
        return false;
    CSWDFile file(path, CStream::ModeWrite);
    if (!file.IsGood())
        return false;
    file.write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Success is what Close reports, after the bytes have been handed over.
    return file.Close() != 0;
}
