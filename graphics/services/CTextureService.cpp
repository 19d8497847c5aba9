/*
 * Builds textures as plain memory: a CTexture whose frames get their pixel buffers here, with no
 * device behind them. LoadFromFile decodes a bitmap, has Create make a one-frame texture of that
 * size and copies the pixels in; SaveBitmap goes the other way from frame 0. Release counts
 * references down and deletes the texture at the end. The remaining methods are virtual bodies
 * without effect.
 */
#include "graphics/services/CTextureService.h"

#include "core/Format.h"
#include "graphics/services/CBmpCodec.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"

#include <atomic>
#include <cstring>

namespace
{

std::atomic<int32_t> s_generatedNames{0};

} // namespace

CTexture* CTextureService::Create(int32_t width, int32_t height, int32_t frameCount, uint32_t flags, const char* name,
                                  int32_t bufferSize)
{
    // The product is taken in 64 bits, because 65536 x 65536 would wrap to 0 in 32. 8192 x 8192 is
    // exactly the limit and passes; the limit also keeps the 32-bit width * height below from
    // overflowing.
    if (width <= 0 || height <= 0 || frameCount < 0 || static_cast<int64_t>(width) * height > (1 << 26))
        return nullptr;
    auto* texture = new CTexture;
    for (int32_t i = 0; i < frameCount; ++i)
    {
        auto* frame = new CTextureFrame;
        frame->m_width = width;
        frame->m_height = height;
        frame->m_flags = CTextureFrame::FlagFullDetail;
        if (flags == CTexture::FlagAlpha)
            frame->m_flags |= CTextureFrame::FlagAlpha;
        frame->AllocatePixels(bufferSize < 0 ? width * height : bufferSize);
        texture->AddFrame(frame);
    }
    texture->m_flags = flags;
    // The counter is atomic, so unnamed textures get distinct names (#0#, #1#) even when created
    // from several threads.
    texture->m_name = name != nullptr ? CStr(name) : StrFormat("#%d#", s_generatedNames++);
    return texture;
}

CTexture* CTextureService::Load(const char*, int32_t, const char*, int32_t)
{
    return nullptr;
}

CTexture* CTextureService::LoadFromFile(const char* path)
{
    if (path == nullptr)
        return nullptr;
    CBmpImage image;
    if (!CBmpCodec::Load(path, image))
        return nullptr;
    CTexture* texture = Create(image.width, image.height, 1, 0, path, -1);
    if (texture == nullptr)
        return nullptr;
    std::memcpy(texture->GetFrame(0)->GetPixels(), image.pixels.data(), image.pixels.size() * sizeof(uint32_t));
    return texture;
}

int32_t CTextureService::Release(CTexture* texture)
{
    if (texture == nullptr)
        return 0;
    const int32_t left = --texture->m_refs;
    if (left <= 0)
    {
        delete texture;
        return 0;
    }
    return left;
}

void CTextureService::Select(CTexture*, uint32_t, int32_t) {}

int32_t CTextureService::SaveBitmap(CTexture* texture, const char* path)
{
    const CTextureFrame* frame = texture != nullptr ? texture->GetFrame(0) : nullptr;
    // A frame created with no buffer, or one smaller than its picture, is refused so that the
    // codec is not handed too few pixels.
    if (frame == nullptr || path == nullptr || frame->GetPixels() == nullptr ||
        frame->GetPixelWords() < frame->m_width * frame->m_height)
        return 0;
    return CBmpCodec::Save(path, frame->GetPixels(), frame->m_width, frame->m_height, 24) ? 1 : 0;
}

void CTextureService::UpdateRect(CTextureFrame&, int32_t, int32_t, int32_t, int32_t) {}

void CTextureService::Unload(CTextureFrame&) {}
