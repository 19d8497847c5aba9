/*
 * Turns the bytes of a texture stream into the frames of a CTexture. TextureReadFile opens the
 * file and checks its end, TextureReadStream reads the counts and walks the images, and
 * ReadTextureFrame fills one frame from its block, handing JPEG blocks on to DecodeJpegFrame. The
 * stream is consumed strictly in file order, because the flags read so far decide which words
 * follow. A refusal is logged and travels up as 0 while frames already attached stay in the
 * texture, so a caller has to look at the result before using them.
 */
#include "graphics/resources/TextureFile.h"

#include "app/state/CGame.h"
#include "core/CSWDFile.h"
#include "core/OptionalLibraries.h"
#include "core/TraceLog.h"
#include "graphics/resources/PixelWords.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "platform/JpegLibrary.h"

#include <bit>
#include <cstring>
#include <vector>

static_assert(std::endian::native == std::endian::little, "pixel words are read as little-endian words");

namespace
{

using namespace TextureFileFormat;

// JPEG data buffers above this (4 MB) are given back after the read.
constexpr size_t KeptJpegWords = 1024 * 1024;

// Returns 0 so that a caller can log and fail in one return statement.
int32_t Refuse(const char* name, const char* reason)
{
    TraceLog("Texture %s refused: %s\n", name != nullptr ? name : "(stream)", reason);
    return 0;
}

// Serves both the file header and the header before each image of a multi-image file. The flags
// mean something only when this answers true.
bool ReadHeader(CStream& stream, uint32_t& flags)
{
    uint32_t magic = 0;
    uint32_t version = 0;
    stream.ReadUInt(magic).ReadUInt(version).ReadUInt(flags);
    return stream.IsGood() && magic == Magic && version <= MaxVersion;
}

// The pixels of all levels: the top level's, then each further level's as the previous count shifted right by 2.
int64_t ChainPixels(int64_t width, int64_t height, int32_t levels)
{
    int64_t level = width * height;
    int64_t total = level;
    for (int32_t i = 1; i < levels; ++i)
    {
        // Halving both sides quarters the count: 8 x 4 with three levels gives 32 + 8 + 2 = 42
        // pixels.
        level >>= 2;
        total += level;
    }
    return total;
}

} // namespace

bool IsSideColorUsed(int32_t colour)
{
    return IsColourInUse(colour) != 0;
}

// Tries four-byte output first and falls back to three-byte output when that fails for a reason
// other than size. The frame must already have its size and a pixel buffer, since the picture is
// compared with the one and written into the other. Only the top level is written.
int32_t DecodeJpegFrame(CTextureFrame& frame, const uint8_t* data, size_t size, const char* name)
{
    if (IsJpegLibraryLoaded() == 0)
        return 0;
    // Four-byte pixels (red, green, blue, 0xFF) are the frame's words as they stand: they decode straight into the
    // frame's buffer. A library without that output decodes three-byte pixels, which are spread here.
    struct Target
    {
        CTextureFrame* frame;
        // Set by the callbacks, so that after a failed read a wrong size can be told from data
        // that does not decode.
        bool otherSize = false;
        std::vector<uint8_t> bytes;
    } target{&frame, false, {}};
    const auto intoFrame = [](void* context, int32_t width, int32_t height) -> uint8_t*
    {
        auto* t = static_cast<Target*>(context);
        CTextureFrame& f = *t->frame;
        t->otherSize = width != f.m_width || height != f.m_height;
        if (t->otherSize || f.GetPixels() == nullptr || f.GetPixelWords() < static_cast<int64_t>(width) * height)
            return nullptr;
        return reinterpret_cast<uint8_t*>(f.GetPixels());
    };
    const auto intoBytes = [](void* context, int32_t width, int32_t height) -> uint8_t*
    {
        auto* t = static_cast<Target*>(context);
        t->otherSize = width != t->frame->m_width || height != t->frame->m_height;
        if (t->otherSize)
            return nullptr;
        t->bytes.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        return t->bytes.data();
    };
    int32_t width = 0;
    int32_t height = 0;
    if (platform::JpegReadInto(data, size, platform::JpegPixelOrder::Rgba, intoFrame, &target, width, height))
        return 1;
    // A wrong size would fail again, so it skips the second attempt; damaged data goes through
    // both.
    const bool decoded =
        !target.otherSize &&
        platform::JpegReadInto(data, size, platform::JpegPixelOrder::Rgb, intoBytes, &target, width, height);
    if (target.otherSize)
        return Refuse(name, "JPEG picture of another size than its frame");
    if (!decoded)
        return Refuse(name, "JPEG data that does not decode");
    const int64_t count = static_cast<int64_t>(width) * height;
    // intoBytes does not look at the frame's buffer, so its presence and length are checked here
    // before the spread.
    if (frame.GetPixels() == nullptr || frame.GetPixelWords() < count)
        return 0;
    uint32_t* out = frame.GetPixels();
    const uint8_t* in = target.bytes.data();
    // Decoded bytes 0x10, 0x20, 0x30 become the word 0xFF302010.
    for (int64_t i = 0; i < count; ++i, in += 3)
        out[i] = 0xFF000000u | static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[1]) << 8 | in[0];
    return 1;
}

// Checks the sizes before allocating, then fills the pixel buffer as the format asks. The stream
// must stand just behind the flags word. On 0 the frame may already carry the new size and format
// without matching pixels.
int32_t ReadTextureFrame(CTextureFrame& frame, uint32_t flags, CStream& stream, const char* name)
{
    if ((flags & CTextureFrame::FlagImage) == 0)
        return Refuse(name, "image block without an image");
    frame.m_flags = flags;
    // These stay if the block is refused before its real size is known.
    frame.m_width = 1;
    frame.m_height = 1;
    frame.m_mipLevels = 1;
    uint32_t format = 0;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t levels = 1;
    stream.ReadUInt(format);
    if ((flags & CTextureFrame::FlagWidth) != 0)
        stream.ReadUInt(width);
    if ((flags & CTextureFrame::FlagHeight) != 0)
        stream.ReadUInt(height);
    if ((flags & CTextureFrame::FlagMipCount) != 0)
        stream.ReadUInt(levels);
    for (int32_t i = 0; i < 5; ++i)
    {
        // An absent parameter is cleared, so a reused frame keeps none of its old values.
        frame.m_params[i] = 0;
        if ((flags & (CTextureFrame::FlagParam1 << i)) != 0)
            stream.ReadUInt(frame.m_params[i]);
    }
    if (!stream.IsGood())
        return Refuse(name, "image block cut short");
    // Compared as unsigned, so a value with the top bit set counts as too large, not as negative.
    // Both sides are at least 1 from here on, which pixels[count - 1] relies on.
    if (width == 0 || height == 0 || width > static_cast<uint32_t>(MaxSide) || height > static_cast<uint32_t>(MaxSide))
        return Refuse(name, "image of size 0 or above 4096");
    // A chain never goes below 1 x 1: the levels must fit the shorter side.
    if (levels == 0 || levels > 32 || (width >> (levels - 1)) == 0 || (height >> (levels - 1)) == 0)
        return Refuse(name, "mip level count that does not fit the image");
    // The largest case, 4096 x 4096 with 13 levels, gives 22369621 pixels or 89478484 bytes, so
    // the casts to int32_t below lose nothing.
    const int64_t count = ChainPixels(width, height, static_cast<int32_t>(levels));

    frame.m_format = format;
    frame.m_width = static_cast<int32_t>(width);
    frame.m_height = static_cast<int32_t>(height);
    frame.m_mipLevels = static_cast<int32_t>(levels);
    frame.m_pixelCount = count;
    frame.m_dataSize = 0;
    frame.m_requestedDetail = 0;
    switch (format)
    {
    case CTextureFrame::FormatGrey:
    {
        // The length is tested before the allocation, so a damaged size is refused without first
        // reserving memory for it.
        if (!stream.CheckCount(static_cast<int32_t>(count), 1))
            return Refuse(name, "pixel data beyond the file");
        // Grey pixels are bytes packed into words, rounded up: 5 pixels take 2 words. m_dataSize
        // still counts the bytes.
        frame.AllocatePixels(static_cast<int32_t>((count + 3) / 4));
        stream.read(frame.GetPixels(), static_cast<int32_t>(count));
        frame.m_dataSize = count;
        break;
    }
    case CTextureFrame::FormatArgb:
    case CTextureFrame::FormatDevice1555:
    case CTextureFrame::FormatDevice8888:
    {
        if (!stream.CheckCount(static_cast<int32_t>(count), 4))
            return Refuse(name, "pixel data beyond the file");
        // The read fills every word (zeros past a short file).
        frame.AllocatePixelsForOverwrite(static_cast<int32_t>(count));
        uint32_t* pixels = frame.GetPixels();
        stream.read(pixels, static_cast<int32_t>(count * 4));
        pixelwords::SwapRedBlue(pixels, count); // 0xAARRGGBB to red in the low byte
        frame.m_dataSize = count * 4;
        // Taken after the swap, so it holds the red-lowest form of the word.
        frame.m_lastWord = pixels[count - 1];
        break;
    }
    case CTextureFrame::FormatJpeg:
    {
        uint32_t bytes = 0;
        stream.ReadUInt(bytes);
        // The limit comes before the cast, since a length above INT32_MAX would turn negative in
        // the calls that follow.
        if (!stream.IsGood() || bytes > static_cast<uint32_t>(INT32_MAX) ||
            !stream.CheckCount(static_cast<int32_t>(bytes), 1))
            return Refuse(name, "JPEG data beyond the file");
        // The JPEG data goes into a buffer kept with the thread (the read fills it), the picture straight into the
        // frame's buffer; a frame that does not decode keeps cleared pixels.
        thread_local pixelwords::ScratchWords data;
        auto* jpeg = reinterpret_cast<uint8_t*>(data.Get((static_cast<size_t>(bytes) + 3) / 4));
        stream.read(jpeg, static_cast<int32_t>(bytes));
        if (!stream.IsGood())
            return Refuse(name, "JPEG data cut short");
        frame.AllocatePixelsForOverwrite(static_cast<int32_t>(count));
        const int32_t decoded = DecodeJpegFrame(frame, jpeg, bytes, name);
        // Done before the result is looked at, so a large buffer is given back whether or not the
        // picture decoded.
        if (data.Capacity() > KeptJpegWords)
            data = pixelwords::ScratchWords{};
        if (decoded == 0)
        {
            // The allocation did not clear the buffer and a failed decode may have written part of
            // it, so all levels are zeroed.
            std::memset(frame.GetPixels(), 0, static_cast<size_t>(count) * 4);
            return 0;
        }
        frame.m_dataSize = count * 4;
        frame.m_lastWord = frame.GetPixels()[count - 1];
        break;
    }
    default:
        return Refuse(name, "unknown pixel format");
    }
    if (!stream.IsGood())
        return Refuse(name, "pixel data cut short");
    return 1;
}

int32_t TextureReadStream(CTexture& texture, CStream& stream, const char* name, TextureFileInfo& info,
                          uint32_t frameLimit, uint32_t forcedSideColours)
{
    // Reset first, so counts absent from the header stand at 1 and nothing of an earlier texture
    // remains after a failure.
    info = TextureFileInfo();
    uint32_t flags = 0;
    if (!ReadHeader(stream, flags))
        return Refuse(name, "not a texture file of a known version");
    if ((flags & FlagFrameCount) != 0)
    {
        stream.ReadUInt(info.frames);
        // The animation frame varies slowest, so a lower count only drops images from the end: 5
        // frames of 4 side colours with a limit of 2 read the first 8 images.
        if (info.frames > frameLimit)
            info.frames = frameLimit;
    }
    if ((flags & FlagLevelCount) != 0)
        stream.ReadUInt(info.levels);
    if ((flags & FlagVariantCount) != 0)
        stream.ReadUInt(info.variants);
    if ((flags & FlagSideColourCount) != 0)
        stream.ReadUInt(info.sideColours);
    if (!stream.IsGood())
        return Refuse(name, "header cut short");
    // Keeps the colour numbers below 16, so the 1u << colour masks further down stay within 32
    // bits.
    if (info.sideColours > MaxSideColours)
        return Refuse(name, "more than 16 side colours");
    const uint64_t total = static_cast<uint64_t>(info.frames) * info.sideColours * info.levels * info.variants;
    if (total > MaxImages)
        return Refuse(name, "more than 65536 images");

    // A product of 0, from a count word of 0, is also read as a single image. The frame is
    // attached before it is read, so the texture holds it even when the read fails.
    if (total < 2)
    {
        texture.ReleaseFrames();
        auto* frame = new CTextureFrame;
        texture.AddFrame(frame);
        return ReadTextureFrame(*frame, flags, stream, name);
    }

    texture.ResizeFrames(static_cast<int32_t>(total));
    for (uint32_t i = 0; i < total; ++i)
    {
        uint32_t frameFlags = 0;
        if (!ReadHeader(stream, frameFlags))
            return Refuse(name, "frame header damaged");
        const auto element = static_cast<int32_t>(i);
        if ((frameFlags & CTextureFrame::FlagRepeat) != 0)
        {
            uint32_t index = 0;
            stream.ReadUInt(index);
            if (!stream.IsGood())
                return Refuse(name, "repeat index cut short");
            // Only slots below i are filled yet. A repeat of a dropped side colour gets frame 0,
            // which by then stands in that slot.
            CTextureFrame* earlier = index < i ? texture.GetFrame(static_cast<int32_t>(index)) : nullptr;
            if (earlier == nullptr)
                return Refuse(name, "image repeats one that was not read before it");
            // Two slots now hold the same frame, so it needs one more reference.
            earlier->AddRef();
            texture.SetFrame(element, earlier);
            continue;
        }
        auto* frame = new CTextureFrame;
        texture.SetFrame(element, frame);
        // Even an image about to be dropped is read in full, which brings the stream to the next
        // header.
        if (ReadTextureFrame(*frame, frameFlags, stream, name) == 0)
            return 0;
        // Side colour varies fastest, so the remainder is the colour: with 4 side colours image 6
        // belongs to colour 2. Image 0 is exempt because it stands in for the dropped ones.
        if (info.sideColours > 1 && i > 0)
        {
            const uint32_t colour = i % info.sideColours;
            if (!IsSideColorUsed(static_cast<int32_t>(colour)) && (forcedSideColours & (1u << colour)) == 0)
            {
                // The slot is kept and shares frame 0, so the position of the other images does
                // not shift.
                info.skippedSideColours |= 1u << colour;
                CTextureFrame* first = texture.GetFrame(0);
                first->AddRef();
                texture.SetFrame(element, first);
            }
        }
    }
    return 1;
}

int32_t TextureReadFile(CTexture& texture, const char* name, TextureFileInfo& info, uint32_t frameLimit,
                        uint32_t forcedSideColours)
{
    if (name == nullptr || *name == '\0')
        return 0;
    CSWDFile file(name, CStream::ModeRead);
    if (!file.IsGood())
    {
        TraceLog("Texture %s not found\n", name);
        return 0;
    }
    if (TextureReadStream(texture, file, name, info, frameLimit, forcedSideColours) == 0)
        return 0;
    // Checked last; a bad end makes the result 0 although the frames are already in place.
    if (!file.CheckEnd())
    {
        TraceLog("Texture %s refused: the file is cut short or its checksum is wrong\n", name);
        return 0;
    }
    return 1;
}
