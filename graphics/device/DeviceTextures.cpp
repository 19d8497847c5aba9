/*
 * Turns texture frames held in memory into device textures and keeps them up to date. Frame flags
 * choose a texel format, which here decides whether alpha is kept or forced opaque; the detail
 * settings choose how many top levels are skipped. GraphCreateTexture checks the frame's buffer,
 * creates or reuses textures and uploads the kept levels, GraphUpdateTexture rewrites a rectangle
 * of the top level, and GraphSelectTexture binds the result and records the matching blend state.
 * GraphChooseTextureFormats fills the shared format table that the uploads read, so it has to run
 * before them.
 */
#include "graphics/device/DeviceTextures.h"

#include "graphics/device/GraphDevice.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/TextureState.h"
#include "graphics/resources/PixelWords.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/setup/QualitySettings.h"

#include <algorithm>
#include <vector>

namespace
{

using F = TexelFormat;

// Preference lists of the format choice, in order.
constexpr F OpaqueCandidates[] = {F::X8R8G8B8, F::R8G8B8,   F::A8R8G8B8, F::R5G6B5, F::X1R5G5B5,
                                  F::A1R5G5B5, F::X4R4G4B4, F::A4R4G4B4, F::R3G3B2, F::A8R3G3B2};
constexpr F OneBitCandidates[] = {F::A8R8G8B8, F::A1R5G5B5, F::A4R4G4B4, F::A8R3G3B2, F::X8R8G8B8,
                                  F::R8G8B8,   F::R5G6B5,   F::X1R5G5B5, F::X4R4G4B4, F::R3G3B2};
constexpr F AlphaCandidates[] = {F::A8R8G8B8, F::A4R4G4B4, F::A1R5G5B5, F::A8R3G3B2, F::X8R8G8B8,
                                 F::R8G8B8,   F::R5G6B5,   F::X1R5G5B5, F::X4R4G4B4, F::R3G3B2};
constexpr F FourthCandidates[] = {F::R5G6B5,   F::X1R5G5B5, F::A1R5G5B5, F::X8R8G8B8, F::A8R8G8B8,
                                  F::R8G8B8,   F::X4R4G4B4, F::A4R4G4B4, F::R3G3B2,   F::A8R3G3B2};

// Only the two 32-bit formats pass, so the 16-bit entries that lead the fourth list are skipped
// and it ends at X8R8G8B8, as the opaque list does; the other two lists give A8R8G8B8.
bool DeviceAccepts(F format)
{
    return format == F::A8R8G8B8 || format == F::X8R8G8B8;
}

template <size_t N>
F Choose(const F (&candidates)[N])
{
    for (F candidate : candidates)
    {
        if (DeviceAccepts(candidate))
            return candidate;
    }
    // Reached only if no candidate is accepted, so that a caller still gets a usable format.
    return F::A8R8G8B8;
}

// A format without alpha makes the upload force every texel's alpha to 255.
bool HasAlphaChannel(F format)
{
    return format == F::A8R8G8B8 || format == F::A1R5G5B5 || format == F::A4R4G4B4 || format == F::A8R3G3B2;
}

// What a level of the frame becomes on the device: colour words and, with a mask, the mask's words. The buffers are
// written whole for every level, so they are never cleared.
constexpr size_t KeptTexelWords = 1024 * 1024;
struct LevelTexels
{
    pixelwords::ScratchWords colour;
    pixelwords::ScratchWords mask;
};

// Fills the texels of one level from `count` pixels starting at pixel `offset` of the frame; answers a pointer to
// the colour words (the frame's own pixels when nothing needs converting) and sets `maskWords` with a mask.
const uint32_t* ConvertLevel(const CTextureFrame& frame, int64_t offset, int64_t count, bool opaque, bool withMask,
                             LevelTexels& out, const uint32_t*& maskWords)
{
    // Grey frames store bytes and need widening, so they never take the two shortcuts below.
    const bool grey = frame.m_format == CTextureFrame::FormatGrey;
    maskWords = nullptr;
    // Words that are opaque already (as decoded JPEG pictures always are) go to the device as they stand.
    if (!grey && !withMask && (!opaque || pixelwords::AllOpaque(frame.GetPixels() + offset, count)))
        return frame.GetPixels() + offset;
    uint32_t* colour = out.colour.Get(static_cast<size_t>(count));
    // Here the words need nothing but their alpha set, so a bulk copy does instead of the loop.
    if (!grey && !withMask)
    {
        pixelwords::CopyOpaque(frame.GetPixels() + offset, colour, count);
        return colour;
    }
    // The mask buffer is requested only when needed; a null maskWords tells the caller there is no
    // mask.
    uint32_t* mask = withMask ? out.mask.Get(static_cast<size_t>(count)) : nullptr;
    maskWords = mask;
    for (int64_t i = 0; i < count; ++i)
    {
        uint32_t word;
        if (grey)
        {
            // Format-8 frames keep one byte per pixel: an opaque grey.
            const uint32_t g = frame.GetBytes()[offset + i];
            word = 0xFF000000u | g << 16 | g << 8 | g;
        }
        else
        {
            word = frame.GetPixels()[offset + i];
        }
        // Alpha moves to the mask as all or nothing, and the colour becomes opaque: 0x80102030
        // gives mask 0xFFFFFFFF and colour 0xFF102030, while 0x00102030 gives mask 0x00FFFFFF and
        // the same colour.
        if (withMask)
            mask[i] = (word >> 24) != 0 ? 0xFFFFFFFFu : 0x00FFFFFFu;
        if (opaque || withMask)
            word |= 0xFF000000u;
        colour[i] = word;
    }
    return colour;
}

// Pixels of the frame's buffer: words, or bytes for format 8.
int64_t FramePixelCapacity(const CTextureFrame& frame)
{
    // One word holds four grey pixels, so 256 words are 1024 pixels of a grey frame but 256 of any
    // other.
    const int64_t words = frame.GetPixelWords();
    return frame.m_format == CTextureFrame::FormatGrey ? words * 4 : words;
}

// The check, the size estimate, the creation and the update all take their reduction from here, so
// they agree on size, level count and offset for the same detail.
DetailReduction FrameReduction(const CTextureFrame& frame, int32_t detail)
{
    return ReduceDetail(frame.m_width, frame.m_height, frame.m_mipLevels,
                        DetailDrop((frame.m_flags & CTextureFrame::FlagFullDetail) != 0,
                                   GetQualityEffects().textureReduction, detail));
}

// Pixels the kept levels occupy in the frame: each level the previous level's count shifted right by 2.
int64_t KeptChainPixels(const DetailReduction& r)
{
    // For 256 x 256 with three levels this is 65536 + 16384 + 4096 = 86016 pixels. The stepping
    // has to match the way UploadLevels advances its offset.
    int64_t level = static_cast<int64_t>(r.width) * r.height;
    int64_t total = level;
    for (int32_t i = 1; i < r.levels; ++i)
    {
        level >>= 2;
        total += level;
    }
    return total;
}

// Uploads every kept level into the textures; false when the device refuses one.
bool UploadLevels(platform::GfxDevice& device, CTextureFrame& frame, const DetailReduction& r, platform::GfxId colour,
                  platform::GfxId mask)
{
    const F format = FrameTexelFormat(frame.m_flags);
    const bool opaque = !HasAlphaChannel(format);
    const bool withMask = mask != 0;
    // Starts past the levels that the detail reduction skips.
    int64_t offset = r.offsetWords;
    int64_t region = static_cast<int64_t>(r.width) * r.height;
    int32_t w = r.width;
    int32_t h = r.height;
    // The conversion buffers stay with the thread, so that loading texture after texture does not allocate (and
    // fault in) fresh memory for every level; only those of very large textures are given back.
    thread_local LevelTexels texels;
    bool uploaded = true;
    for (int32_t level = 0; level < r.levels && uploaded; ++level)
    {
        const int64_t count = static_cast<int64_t>(w) * h;
        // A frame filled by its converter: the top level it writes is what goes to the device.
        if (level == 0 && offset == 0 && (frame.m_flags & CTextureFrame::FlagConverter) != 0 &&
            frame.m_converter != nullptr && frame.m_format != CTextureFrame::FormatGrey)
            frame.m_converter(frame.m_converterRecord, frame.GetPixels(), w, h, CTextureFrame::ConverterRgba32);
        const uint32_t* maskWords = nullptr;
        const uint32_t* words = ConvertLevel(frame, offset, count, opaque, withMask, texels, maskWords);
        // The mask is sent only after its colour level was accepted, and the first refusal ends
        // the loop.
        uploaded = device.UploadTexture(colour, 0, level, 0, 0, w, h, words) &&
                   (!withMask || device.UploadTexture(mask, 0, level, 0, 0, w, h, maskWords));
        // Colour and mask take four bytes per pixel each: a 64 x 64 level with a mask adds 4096 x
        // 8 = 32768.
        if (uploaded)
            frame.m_uploadedBytes += count * (withMask ? 8 : 4);
        // The offset moves by the stored size of the level: after 65536 pixels of a 256 x 256
        // level comes the 128 x 128 one with 16384. Width and height stop at 1, so that a narrow
        // texture still gets its remaining levels.
        offset += region;
        region >>= 2;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    // Testing the colour buffer is enough, because the mask buffer is only asked for sizes the
    // colour buffer was asked for first.
    if (texels.colour.Capacity() > KeptTexelWords)
        texels = LevelTexels{};
    return uploaded;
}

} // namespace

DeviceTextureFormats& GraphTextureFormats()
{
    static DeviceTextureFormats formats;
    return formats;
}

void GraphChooseTextureFormats()
{
    // Filled through the reference, so the choices are seen by every later FrameTexelFormat call.
    DeviceTextureFormats& formats = GraphTextureFormats();
    formats.opaque = Choose(OpaqueCandidates);
    formats.oneBitAlpha = Choose(OneBitCandidates);
    formats.alpha = Choose(AlphaCandidates);
    formats.fourth = Choose(FourthCandidates);
}

// The order of the tests decides when several flags are set: full alpha wins over one-bit alpha,
// which wins over the fourth format; a frame with none of them is opaque.
TexelFormat FrameTexelFormat(uint32_t frameFlags)
{
    const DeviceTextureFormats& formats = GraphTextureFormats();
    if ((frameFlags & (CTextureFrame::FlagAlpha | CTextureFrame::FlagAlphaBlend)) != 0)
        return formats.alpha;
    if ((frameFlags & CTextureFrame::FlagOneBitAlpha) != 0)
        return formats.oneBitAlpha;
    if ((frameFlags & CTextureFrame::FlagFourthFormat) != 0)
        return formats.fourth;
    return formats.opaque;
}

int32_t FrameSizeReduction(const CTextureFrame& frame)
{
    // A frame marked for full detail ignores the quality setting.
    return (frame.m_flags & CTextureFrame::FlagFullDetail) != 0 ? 0 : GetQualityEffects().textureReduction;
}

int64_t EstimateDeviceBytes(const CTextureFrame& frame, int32_t detail)
{
    // Counts the largest kept level alone, without smaller levels or a mask: 256 x 256 at 32 bits
    // gives 262144 bytes. The 64-bit product keeps large sizes from overflowing.
    const DetailReduction r = FrameReduction(frame, detail);
    return static_cast<int64_t>(r.width) * r.height * BitsPerTexel(FrameTexelFormat(frame.m_flags)) / 8;
}

bool FrameCanUpload(const CTextureFrame& frame)
{
    // Sizes and level count must be positive before the reduction is worked out from them.
    if (frame.GetPixels() == nullptr || frame.m_width <= 0 || frame.m_height <= 0 || frame.m_mipLevels <= 0)
        return false;
    const DetailReduction r = FrameReduction(frame, frame.m_requestedDetail);
    // The skipped levels and the kept ones together must fit in the buffer, or the upload would
    // read past its end.
    return r.offsetWords + KeptChainPixels(r) <= FramePixelCapacity(frame);
}

// The rectangle is left, top, right, bottom, with right and bottom exclusive. For positive sizes
// the result lies inside the frame and covers at least one pixel: at width 64, left 70 and right
// 10 become 63 and 64. Left and top are settled first because the other two edges are bounded by
// them, and the inner max keeps the upper bound of std::clamp from falling below the lower one.
void ClampUpdateRect(int32_t width, int32_t height, int32_t* rect)
{
    rect[0] = std::clamp(rect[0], 0, std::max(0, width - 1));
    rect[2] = std::clamp(rect[2], rect[0] + 1, std::max(rect[0] + 1, width));
    rect[1] = std::clamp(rect[1], 0, std::max(0, height - 1));
    rect[3] = std::clamp(rect[3], rect[1] + 1, std::max(rect[1] + 1, height));
}

void GraphSelectTexture(CTextureFrame* frame)
{
    // Texturing is switched on even when there is no frame or device to bind.
    GraphTextureSetTexturing(1);
    platform::GfxDevice* device = GetGfxDevice();
    if (device == nullptr || frame == nullptr)
        return;
    device->BindTexture(0, frame->m_deviceTexture);
    RenderStateRecord& r = RenderStates();
    // Both the flag and an existing mask texture are needed; otherwise the second stage is
    // switched off.
    if ((frame->m_flags & CTextureFrame::FlagAlphaMask) != 0 && frame->m_maskTexture != 0)
    {
        device->BindTexture(1, frame->m_maskTexture);
        platform::GfxSampler point;
        // Point filtering keeps the mask's alpha at its two values, where smoothing would create
        // values in between at the edges.
        point.minFilter = platform::GfxFilter::Point;
        point.magFilter = platform::GfxFilter::Point;
        point.mipFilter = platform::GfxFilter::Point;
        device->SetSampler(1, point);
        r.stage1 = Stage1::AlphaMask;
    }
    else
    {
        // Unbinding removes a mask left by the previously selected frame.
        device->BindTexture(1, 0);
        r.stage1 = Stage1::Disable;
    }
    // Frames without alpha are drawn solid; the others are mixed with what lies behind them by
    // texture alpha times diffuse alpha.
    if ((frame->m_flags & CTextureFrame::FlagAnyAlpha) == 0)
    {
        r.render.blendEnable = false;
    }
    else
    {
        r.render.blendEnable = true;
        r.stage0.alphaOp = StageOp::Modulate;
        r.stage0.alphaArg1 = StageArg::Texture;
        r.stage0.alphaArg2 = StageArg::Diffuse;
        r.render.srcBlend = platform::GfxBlend::SrcAlpha;
        r.render.dstBlend = platform::GfxBlend::InvSrcAlpha;
    }
    r.dirty = true;
}

int32_t GraphCreateTexture(CTextureFrame* frame)
{
    platform::GfxDevice* device = GetGfxDevice();
    if (device == nullptr || frame == nullptr || !FrameCanUpload(*frame))
        return 0;
    const DetailReduction r = FrameReduction(*frame, frame->m_requestedDetail);
    const bool withMask = (frame->m_flags & CTextureFrame::FlagAlphaMask) != 0;
    platform::GfxId colour = frame->m_deviceTexture;
    platform::GfxId mask = frame->m_maskTexture;
    // When the device already holds at least the requested detail, its textures are written over
    // in place. Otherwise new ones are made, and the frame keeps its old ones until the new are
    // filled.
    const bool refresh = colour != 0 && frame->m_residentDetail >= frame->m_requestedDetail;
    if (!refresh)
    {
        colour = device->CreateTexture(r.width, r.height, r.levels);
        mask = 0;
        if (colour != 0 && withMask)
        {
            // Colour and mask are created together or not at all: if the mask fails, the colour
            // texture is released and the shared failure path below is taken.
            mask = device->CreateTexture(r.width, r.height, r.levels);
            if (mask == 0)
            {
                device->ReleaseTexture(colour);
                colour = 0;
            }
        }
        if (colour == 0)
        {
            GraphDevice().lastResult = -1;
            return 0;
        }
    }
    frame->m_uploadedBytes = 0;
    if (!UploadLevels(*device, *frame, r, colour, withMask ? mask : 0) && !refresh)
    {
        // Only the textures made in this call are released, so the frame still has whatever it had
        // before.
        device->ReleaseTexture(colour);
        if (mask != 0)
            device->ReleaseTexture(mask);
        GraphDevice().lastResult = -1;
        return 0;
    }
    if (!refresh)
    {
        // The old textures go only now, after the upload has succeeded, so a failure never leaves
        // the frame without them.
        if (frame->m_deviceTexture != 0)
            device->ReleaseTexture(frame->m_deviceTexture);
        if (frame->m_maskTexture != 0)
            device->ReleaseTexture(frame->m_maskTexture);
        frame->m_deviceTexture = colour;
        frame->m_maskTexture = mask;
    }
    frame->m_residentDetail = frame->m_requestedDetail;
    if (frame->IsDeviceOnly())
    {
        // The device keeps the only copy: the pixels go, and the file is read again after the device goes.
        frame->AllocatePixels(0);
        frame->m_dataSize = 0;
    }
    return 1;
}

void GraphReleaseTexture(CTextureFrame* frame)
{
    if (frame == nullptr)
        return;
    if (platform::GfxDevice* device = GetGfxDevice())
    {
        if (frame->m_deviceTexture != 0)
            device->ReleaseTexture(frame->m_deviceTexture);
        if (frame->m_maskTexture != 0)
            device->ReleaseTexture(frame->m_maskTexture);
    }
    // The ids are zeroed even without a device, so that the next GraphCreateTexture makes new
    // textures and does not try to refresh old ones.
    frame->m_deviceTexture = 0;
    frame->m_maskTexture = 0;
    frame->m_residentDetail = 0;
}

int32_t GraphUpdateTexture(CTextureFrame* frame, int32_t* rect)
{
    platform::GfxDevice* device = GetGfxDevice();
    if (frame == nullptr || rect == nullptr || frame->m_deviceTexture == 0 || device == nullptr)
        return 0;
    // The caller's rectangle is changed in place, so afterwards it holds the area actually used.
    ClampUpdateRect(frame->m_width, frame->m_height, rect);
    frame->m_residentDetail = frame->m_requestedDetail;
    const DetailReduction r = FrameReduction(*frame, frame->m_requestedDetail);
    const int64_t top = static_cast<int64_t>(frame->m_width) * frame->m_height;
    // A non-zero offset means the device's top level is a smaller level of the frame, so a
    // rectangle in full-size pixels would not match it. The capacity test keeps the reads below
    // inside the buffer.
    if (r.offsetWords != 0 || frame->GetPixels() == nullptr || FramePixelCapacity(*frame) < top)
        return 0;
    const int32_t w = rect[2] - rect[0];
    const int32_t h = rect[3] - rect[1];
    const bool withMask = frame->m_maskTexture != 0;
    const bool opaque = !HasAlphaChannel(FrameTexelFormat(frame->m_flags));
    // The rectangle is packed without gaps, w words to a row, because the upload gets no row
    // length of its own.
    std::vector<uint32_t> colour(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::vector<uint32_t> mask(withMask ? colour.size() : 0);
    const bool grey = frame->m_format == CTextureFrame::FormatGrey;
    for (int32_t y = 0; y < h; ++y)
    {
        for (int32_t x = 0; x < w; ++x)
        {
            // The source rows keep the frame's full width: at width 64 with left 8 and top 2, x =
            // 3 and y = 1 read pixel 3 x 64 + 8 + 3 = 203.
            const int64_t at = static_cast<int64_t>(rect[1] + y) * frame->m_width + rect[0] + x;
            // Multiplying by 0x010101 repeats the grey byte in all three colours: 0x80 becomes
            // 0xFF808080. The steps that follow have to match ConvertLevel, or an updated area
            // would look different from the rest of the texture.
            uint32_t word = grey ? 0xFF000000u | 0x010101u * frame->GetBytes()[at] : frame->GetPixels()[at];
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            if (withMask)
                mask[i] = (word >> 24) != 0 ? 0xFFFFFFFFu : 0x00FFFFFFu;
            if (opaque || withMask)
                word |= 0xFF000000u;
            colour[i] = word;
        }
    }
    device->UploadTexture(frame->m_deviceTexture, 0, 0, rect[0], rect[1], w, h, colour.data());
    if (withMask)
        device->UploadTexture(frame->m_maskTexture, 0, 0, rect[0], rect[1], w, h, mask.data());
    return 1;
}
