/*
 * Turns images in memory into the bytes of a texture file and saves them. Callers can size and
 * fill an image's mips with MaxMipLevels and BuildMipChain; WriteTexFile then checks the image
 * count, writes the header and count words and has WriteImage append the image blocks. SaveTexFile
 * puts the result on disk. ChainPixels fixes the length of a mip chain for both the builder and
 * the writer, so the two must keep using the same rule. Failure is told by an empty vector or
 * false, with the reason in error, which is left untouched on success.
 */
#include "graphics/resources/TexFileWriter.h"

#include "core/CSWDFile.h"
#include "graphics/resources/TextureFile.h"
#include "graphics/services/CTextureFrame.h"
#include "platform/JpegLibrary.h"

namespace
{

// Writes the lowest byte first whatever the machine's own byte order: 0x12345678 becomes 78 56 34
// 12.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int32_t i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Red-lowest to the file's 0xAARRGGBB.
uint32_t SwapRedBlue(uint32_t word)
{
    // Alpha and green stay in place while the other two bytes trade places: 0x80112233 becomes
    // 0x80332211. Applying it twice gives the word back.
    return (word & 0xFF00FF00u) | (word >> 16 & 0xFFu) | (word & 0xFFu) << 16;
}

// Each further level counts as a quarter of the one before, rounded down: 8 x 8 with four levels
// is 64 + 16 + 4 + 1 = 85 words.
int64_t ChainPixels(int32_t width, int32_t height, int32_t levels)
{
    int64_t level = static_cast<int64_t>(width) * height;
    int64_t total = level;
    for (int32_t i = 1; i < levels; ++i)
    {
        level >>= 2;
        total += level;
    }
    return total;
}

// Appends one image block: flags, format, size, optional words, then pixel data. On failure out
// may already hold part of the block, so the caller has to throw it away.
bool WriteImage(std::vector<uint8_t>& out, const TexWriterImage& image, uint32_t extraFlags, bool withHeader,
                std::string& error)
{
    using namespace TextureFileFormat;
    // The sides are checked before MaxMipLevels is called and before they are multiplied, so the
    // later sizes are computed from bounded values.
    if (image.width <= 0 || image.height <= 0 || image.width > MaxSide || image.height > MaxSide ||
        image.levels <= 0 || image.levels > MaxMipLevels(image.width, image.height))
    {
        error = "image size or mip level count out of range";
        return false;
    }
    uint32_t flags = image.flags | extraFlags | CTextureFrame::FlagImage | CTextureFrame::FlagWidth |
                     CTextureFrame::FlagHeight;
    // The level count is written below under this same condition. Flag and word must stay in step,
    // or a reader would take the following words for the wrong fields.
    if (image.levels != 1)
        flags |= CTextureFrame::FlagMipCount;
    for (int32_t i = 0; i < 5; ++i)
    {
        // Bit i of paramMask selects both the flag FlagParam1 << i and the word params[i] written
        // further down.
        if ((image.paramMask & (1u << i)) != 0)
            flags |= CTextureFrame::FlagParam1 << i;
    }
    // An image in a file of several carries its own magic and zero word; a single image shares
    // those of the file.
    if (withHeader)
    {
        Put32(out, Magic);
        Put32(out, 0);
    }
    Put32(out, flags);
    Put32(out, image.format);
    Put32(out, static_cast<uint32_t>(image.width));
    Put32(out, static_cast<uint32_t>(image.height));
    if (image.levels != 1)
        Put32(out, static_cast<uint32_t>(image.levels));
    for (int32_t i = 0; i < 5; ++i)
    {
        if ((image.paramMask & (1u << i)) != 0)
            Put32(out, image.params[i]);
    }
    const int64_t count = ChainPixels(image.width, image.height, image.levels);
    const size_t top = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    switch (image.format)
    {
    case CTextureFrame::FormatGrey:
    case CTextureFrame::FormatArgb:
    case CTextureFrame::FormatDevice1555:
    case CTextureFrame::FormatDevice8888:
        // Surplus pixels are accepted and ignored; only a shortage is an error.
        if (image.pixels.size() < static_cast<size_t>(count))
        {
            error = "fewer pixels than the image's levels hold";
            return false;
        }
        for (int64_t i = 0; i < count; ++i)
        {
            const uint32_t word = image.pixels[static_cast<size_t>(i)];
            // Grey keeps just the lowest byte, which is red in these words, so the caller should
            // supply equal channels or put the grey value there. The other formats in this branch
            // take four bytes a pixel.
            if (image.format == CTextureFrame::FormatGrey)
                out.push_back(static_cast<uint8_t>(word));
            else
                Put32(out, SwapRedBlue(word));
        }
        return true;
    case CTextureFrame::FormatJpeg:
    {
        // Only the top level is encoded, and its alpha is dropped.
        if (image.pixels.size() < top)
        {
            error = "fewer pixels than the image holds";
            return false;
        }
        std::vector<uint8_t> rgb(top * 3);
        for (size_t i = 0; i < top; ++i)
        {
            rgb[i * 3] = static_cast<uint8_t>(image.pixels[i]);
            rgb[i * 3 + 1] = static_cast<uint8_t>(image.pixels[i] >> 8);
            rgb[i * 3 + 2] = static_cast<uint8_t>(image.pixels[i] >> 16);
        }
        std::vector<uint8_t> jpeg;
        if (!platform::JpegWrite(rgb.data(), image.width, image.height, platform::JpegPixelOrder::Rgb,
                                 image.jpegQuality, jpeg))
        {
            error = "the JPEG block cannot be encoded (is the JPEG library there?)";
            return false;
        }
        // The length goes in front of the data, since the compressed size cannot be worked out
        // from width and height.
        Put32(out, static_cast<uint32_t>(jpeg.size()));
        out.insert(out.end(), jpeg.begin(), jpeg.end());
        return true;
    }
    default:
        error = "unknown pixel format";
        return false;
    }
}

// The count words the flags announce, in their fixed order.
void PutCounts(std::vector<uint8_t>& out, uint32_t countFlags, const TexWriterFile& file)
{
    using namespace TextureFileFormat;
    // The order here is frames, levels, variants, side colours. A count without its flag leaves no
    // gap, so the flags are needed to tell which words are present.
    if ((countFlags & FlagFrameCount) != 0)
        Put32(out, file.frames);
    if ((countFlags & FlagLevelCount) != 0)
        Put32(out, file.levels);
    if ((countFlags & FlagVariantCount) != 0)
        Put32(out, file.variants);
    if ((countFlags & FlagSideColourCount) != 0)
        Put32(out, file.sideColours);
}

} // namespace

int32_t MaxMipLevels(int32_t width, int32_t height)
{
    int32_t levels = 1;
    // Stops when the shorter side would reach zero: 64 x 64 gives 7 levels, 64 x 16 gives 5.
    while ((width >> levels) > 0 && (height >> levels) > 0)
        ++levels;
    return levels;
}

// Returns the levels one after another, each averaged from the one before it. The top must hold
// width x height words, and levels must not exceed MaxMipLevels, as a level could then outgrow its
// region.
std::vector<uint32_t> BuildMipChain(const uint32_t* top, int32_t width, int32_t height, int32_t levels)
{
    std::vector<uint32_t> chain(static_cast<size_t>(ChainPixels(width, height, levels)), 0);
    const size_t topCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::copy(top, top + topCount, chain.begin());
    size_t previous = 0;
    size_t start = topCount;
    int64_t regionSize = static_cast<int64_t>(topCount);
    int32_t w = width;
    int32_t h = height;
    for (int32_t level = 1; level < levels; ++level)
    {
        // Halving rounds down, so the last column or row of an odd side adds nothing: a width of 5
        // becomes 2, made from columns 0 to 3.
        const int32_t nw = w > 1 ? w / 2 : 1;
        const int32_t nh = h > 1 ? h / 2 : 1;
        for (int32_t y = 0; y < nh; ++y)
        {
            for (int32_t x = 0; x < nw; ++x)
            {
                uint32_t sums[4] = {};
                int32_t samples = 0;
                for (int32_t dy = 0; dy < 2; ++dy)
                {
                    for (int32_t dx = 0; dx < 2; ++dx)
                    {
                        const int32_t sx = x * 2 + dx;
                        const int32_t sy = y * 2 + dy;
                        // When a side is one texel, its second sample lies outside the level and
                        // is skipped; samples then holds the smaller divisor.
                        if (sx >= w || sy >= h)
                            continue;
                        const uint32_t p = chain[previous + static_cast<size_t>(sy) * static_cast<size_t>(w) +
                                                 static_cast<size_t>(sx)];
                        for (int32_t c = 0; c < 4; ++c)
                            sums[c] += p >> (8 * c) & 0xFF;
                        ++samples;
                    }
                }
                uint32_t word = 0;
                // Half the divisor is added to round to nearest: 0, 0, 255 and 255 give (510 + 2)
                // / 4 = 128. An average stays within 255, so no channel spills into the next.
                for (int32_t c = 0; c < 4; ++c)
                    word |= ((sums[c] + static_cast<uint32_t>(samples) / 2) / static_cast<uint32_t>(samples)) << (8 * c);
                chain[start + static_cast<size_t>(y) * static_cast<size_t>(nw) + static_cast<size_t>(x)] = word;
            }
        }
        previous = start;
        // Regions advance by the ChainPixels rule, not by nw x nh. For 5 x 5 the second region has
        // 6 words but the 2 x 2 level fills 4, and the other two stay zero.
        regionSize >>= 2;
        start += static_cast<size_t>(regionSize);
        w = nw;
        h = nh;
    }
    return chain;
}

std::vector<uint8_t> WriteTexFile(const TexWriterFile& file, std::string& error)
{
    using namespace TextureFileFormat;
    std::vector<uint8_t> out;
    // The first factor is widened so that the product is formed in 64 bits. Four frames in two
    // side colours, with one level and one variant, need 8 images.
    const uint64_t total = static_cast<uint64_t>(file.frames) * file.sideColours * file.levels * file.variants;
    if (total == 0 || total > MaxImages || file.images.size() != (total < 2 ? 1 : total))
    {
        error = "the number of images is not the product of the four counts";
        return {};
    }
    // A count of one gets neither a flag nor a word.
    uint32_t countFlags = 0;
    if (file.frames != 1)
        countFlags |= FlagFrameCount;
    if (file.levels != 1)
        countFlags |= FlagLevelCount;
    if (file.variants != 1)
        countFlags |= FlagVariantCount;
    if (file.sideColours != 1)
        countFlags |= FlagSideColourCount;

    Put32(out, Magic);
    Put32(out, 0);
    if (total < 2)
    {
        // The header's flags are the one image's flags; its block follows the count words.
        std::vector<uint8_t> block;
        if (!WriteImage(block, file.images[0], 0, false, error))
            return {};
        // The block was built without a header, so its first four bytes are the flags, put
        // together here in the byte order of Put32.
        const uint32_t imageFlags = static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8 |
                                    static_cast<uint32_t>(block[2]) << 16 | static_cast<uint32_t>(block[3]) << 24;
        Put32(out, imageFlags | countFlags);
        PutCounts(out, countFlags, file);
        out.insert(out.end(), block.begin() + 4, block.end());
        return out;
    }

    Put32(out, countFlags);
    PutCounts(out, countFlags, file);
    for (size_t i = 0; i < file.images.size(); ++i)
    {
        const TexWriterImage& image = file.images[i];
        // A repeat is stored as four words, the last being the index of the earlier image; its own
        // size and pixels are not looked at.
        if (image.repeatOf >= 0)
        {
            if (static_cast<size_t>(image.repeatOf) >= i)
            {
                error = "an image repeats one that is not before it";
                return {};
            }
            Put32(out, Magic);
            Put32(out, 0);
            Put32(out, CTextureFrame::FlagRepeat);
            Put32(out, static_cast<uint32_t>(image.repeatOf));
            continue;
        }
        if (!WriteImage(out, image, 0, true, error))
            return {};
    }
    return out;
}

bool SaveTexFile(const char* path, const TexWriterFile& file, std::string& error)
{
    const std::vector<uint8_t> bytes = WriteTexFile(file, error);
    // A successful result holds at least the header, so empty can only mean failure, and error is
    // already set. Returning here leaves the path unopened.
    if (bytes.empty())
        return false;
    CSWDFile out(path, CStream::ModeWrite);
    if (!out.IsGood())
    {
        error = "cannot be written";
        return false;
    }
    out.write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The file is closed explicitly so that a failure at this point still reaches the caller.
    if (out.Close() == 0)
    {
        error = "cannot be written";
        return false;
    }
    return true;
}
