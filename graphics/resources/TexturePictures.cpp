/*
 * Moves pictures between texture frames and BMP or JPEG files. Loading reads the whole file into
 * memory, decodes it and copies the part that fits into the frame's top-left corner; saving
 * encodes the top level first and then writes it out. The BMP loader gives the frame a new buffer,
 * whereas the JPEG loaders keep an existing one and copy into it. The frame functions share the
 * HasTopLevel test, which has to pass before pixels are indexed by width and height in a frame
 * that came from outside.
 */
#include "graphics/resources/TexturePictures.h"

#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/OptionalLibraries.h"
#include "graphics/services/CBmpCodec.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "platform/JpegLibrary.h"

#include <algorithm>

namespace
{

constexpr int32_t MaxSquareSide = 256;
constexpr uint32_t ColourKey = 0x00FF00FF; // magenta, red-lowest

// Sets size, format and buffer together, so that HasTopLevel can hold afterwards. The product of
// the sides must fit 32 bits, as AllocatePixels is given it as an int32_t.
void Reshape(CTextureFrame& frame, int32_t width, int32_t height)
{
    frame.m_format = CTextureFrame::FormatArgb;
    frame.m_width = width;
    frame.m_height = height;
    frame.m_mipLevels = 1;
    frame.m_pixelCount = static_cast<int64_t>(width) * height;
    frame.m_dataSize = frame.m_pixelCount * 4;
    frame.AllocatePixels(width * height);
}

// Grey frames pack bytes, so indexing them as words would run past the buffer. The word count is
// compared in 64 bits, so large sides cannot wrap the product.
bool HasTopLevel(const CTextureFrame& frame)
{
    return frame.GetPixels() != nullptr && frame.m_format != CTextureFrame::FormatGrey && frame.m_width > 0 &&
           frame.m_height > 0 && frame.GetPixelWords() >= static_cast<int64_t>(frame.m_width) * frame.m_height;
}

} // namespace

bool WriteGameFile(const char* name, const std::vector<uint8_t>& bytes)
{
    CSWDFile file(name, CStream::ModeWrite);
    if (!file.IsGood())
        return false;
    file.write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The answer comes from Close, so a failure that shows only there still reaches the caller.
    return file.Close() != 0;
}

bool EncodeJpegPicture(const uint32_t* pixels, int32_t width, int32_t height, int32_t quality,
                       std::vector<uint8_t>& jpeg)
{
    // Cleared before the checks, so a refused call leaves no older picture in the vector.
    jpeg.clear();
    if (IsJpegLibraryLoaded() == 0 || pixels == nullptr || width <= 0 || height <= 0)
        return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> rgb(count * 3);
    for (size_t i = 0; i < count; ++i)
    {
        // Splits the word from its low byte up: 0xFF302010 gives 0x10, 0x20, 0x30. Alpha is
        // dropped.
        rgb[i * 3] = static_cast<uint8_t>(pixels[i]);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i] >> 16);
    }
    return platform::JpegWrite(rgb.data(), width, height, platform::JpegPixelOrder::Rgb, std::clamp(quality, 0, 100),
                               jpeg);
}

bool ReadGameFile(const char* name, std::vector<uint8_t>& bytes, size_t maxBytes)
{
    bytes.clear();
    if (name == nullptr)
        return false;
    CSWDFile file(name, CStream::ModeRead);
    if (!file.IsGood())
        return false;
    uint8_t piece[16384];
    for (;;)
    {
        int32_t count = 0;
        file.ReadSome(piece, sizeof piece, count);
        if (count <= 0)
            break;
        bytes.insert(bytes.end(), piece, piece + count);
        // Tested after the append, so the vector can pass the limit by up to one piece before the
        // read is given up. On false the bytes read so far stay in it.
        if (bytes.size() > maxBytes)
            return false;
    }
    // Only the end of the data stops the reading of a whole file; a failure (a compressed file cut short, a wrong
    // checksum) has its trace line from the stream.
    return file.GetState() == CStream::StateEnd;
}

int32_t TextureFrameLoadBmp(CTextureFrame& frame, const char* name, bool square, bool colourKey, int32_t& width,
                            int32_t& height)
{
    CBmpImage image;
    if (name == nullptr || !CBmpCodec::Load(name, image))
        return 0;
    int32_t frameWidth = image.width;
    int32_t frameHeight = image.height;
    width = image.width;
    height = image.height;
    // The side doubles from 32 until it holds the clipped picture. A 40 x 20 picture gets a 64 x
    // 64 frame; a 300 x 100 picture is reported as 256 x 100 in a 256 x 256 frame, its right 44
    // columns cut off.
    if (square)
    {
        width = std::min(width, MaxSquareSide);
        height = std::min(height, MaxSquareSide);
        int32_t side = 32;
        while (side < std::max(width, height))
            side *= 2;
        frameWidth = side;
        frameHeight = side;
    }
    Reshape(frame, frameWidth, frameHeight);
    uint32_t* out = frame.GetPixels();
    // The picture's real size is used here, not the reported one; the frame's sides do the
    // clipping.
    const int32_t copyWidth = std::min(image.width, frameWidth);
    const int32_t copyHeight = std::min(image.height, frameHeight);
    for (int32_t y = 0; y < copyHeight; ++y)
    {
        const uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
        for (int32_t x = 0; x < copyWidth; ++x)
        {
            // Alpha from a 32-bit file is overridden, so loaded pixels are opaque. The key is
            // tested on the colour bits alone and clears the whole word, alpha included.
            uint32_t word = row[x] | 0xFF000000u;
            if (colourKey && (word & 0x00FFFFFFu) == ColourKey)
                word = 0;
            // Picture and frame rows can differ in length, so source and target each use their own
            // stride.
            out[static_cast<size_t>(y) * static_cast<size_t>(frameWidth) + static_cast<size_t>(x)] = word;
        }
    }
    return 1;
}

int32_t TextureFrameSaveBmp(const CTextureFrame& frame, const char* name)
{
    if (name == nullptr || !HasTopLevel(frame))
        return 0;
    // Lower mip levels follow the top one in the buffer and are not written; 24 bits leave alpha
    // out.
    return CBmpCodec::Save(name, frame.GetPixels(), frame.m_width, frame.m_height, 24) ? 1 : 0;
}

namespace
{

// Reads a JPEG picture of the file system, fitted to fitWidth x fitHeight when they are above 0.
bool ReadJpegPicture(const char* name, int32_t fitWidth, int32_t fitHeight, platform::JpegImage& image)
{
    if (IsJpegLibraryLoaded() == 0)
        return false;
    std::vector<uint8_t> bytes;
    // The 64 MB cap bounds the memory the undecoded file can take.
    if (!ReadGameFile(name, bytes, 64u << 20))
        return false;
    if (fitWidth > 0 && fitHeight > 0)
        return platform::JpegReadFitted(bytes.data(), bytes.size(), platform::JpegPixelOrder::Rgb, fitWidth, fitHeight,
                                        image);
    return platform::JpegRead(bytes.data(), bytes.size(), platform::JpegPixelOrder::Rgb, image);
}

// Copies the rectangle a picture shares with the frame into its top-left corner.
void CopyIntoFrame(const platform::JpegImage& image, CTextureFrame& frame)
{
    // Clipping to the smaller extent keeps reads and writes inside their buffers. Frame pixels
    // outside the rectangle and the lower mip levels keep their content.
    const int32_t copyWidth = std::min(image.width, frame.m_width);
    const int32_t copyHeight = std::min(image.height, frame.m_height);
    uint32_t* out = frame.GetPixels();
    for (int32_t y = 0; y < copyHeight; ++y)
    {
        const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 3;
        uint32_t* row = out + static_cast<size_t>(y) * static_cast<size_t>(frame.m_width);
        for (int32_t x = 0; x < copyWidth; ++x, in += 3)
            row[x] = 0xFF000000u | static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[1]) << 8 | in[0];
    }
}

} // namespace

int32_t TextureFrameLoadJpeg(CTextureFrame& frame, const char* name, int32_t& width, int32_t& height)
{
    platform::JpegImage image;
    if (!ReadJpegPicture(name, 0, 0, image))
        return 0;
    width = image.width;
    height = image.height;
    // Only a frame without a buffer is reshaped; otherwise a larger picture is cut by the copy.
    // width and height are already set, so they can exceed the frame's sides.
    if (frame.GetPixels() == nullptr)
        Reshape(frame, image.width, image.height);
    if (!HasTopLevel(frame))
        return 0;
    CopyIntoFrame(image, frame);
    return 1;
}

int32_t TextureFrameLoadJpegFitted(CTextureFrame& frame, const char* name, int32_t& width, int32_t& height)
{
    platform::JpegImage image;
    // The frame is tested first because its size is what the picture is fitted to.
    if (!HasTopLevel(frame) || !ReadJpegPicture(name, frame.m_width, frame.m_height, image))
        return 0;
    width = image.width;
    height = image.height;
    CopyIntoFrame(image, frame);
    return 1;
}

int32_t LoadJpegTexture(const char* name, CTexture*& texture, int32_t& width, int32_t& height)
{
    constexpr int32_t Side = 256;
    texture = nullptr;
    // The file is looked up before the texture is made, so a missing picture costs no allocation.
    if (name == nullptr || IsJpegLibraryLoaded() == 0 || CSWDFileSystem::Instance().GetFileTime(name) == 0)
        return 0;
    CTexture* made = TextureCreate(Side, Side, 1, 0, nullptr, -1);
    CTextureFrame* frame = made != nullptr ? made->GetFrame(0) : nullptr;
    if (frame == nullptr || TextureFrameLoadJpegFitted(*frame, name, width, height) == 0)
    {
        // The new texture has not been handed out yet, so it is released here; texture is still
        // null for the caller.
        if (made != nullptr)
            TextureRelease(made);
        return 0;
    }
    texture = made;
    return 1;
}

int32_t TextureFrameSaveJpeg(const CTextureFrame& frame, const char* name, int32_t quality)
{
    if (IsJpegLibraryLoaded() == 0 || name == nullptr || !HasTopLevel(frame))
        return 0;
    std::vector<uint8_t> jpeg;
    // Encoding comes before the file is opened, so a failed encode leaves an existing file of that
    // name alone.
    if (!EncodeJpegPicture(frame.GetPixels(), frame.m_width, frame.m_height, quality, jpeg))
        return 0;
    return WriteGameFile(name, jpeg) ? 1 : 0;
}
