/*
 * Manages the lifetime of one image: its reference count, its pixel buffer on the C heap and the
 * moments its device copy must go. Device work is passed to the texture service.
 */
#include "graphics/services/CTextureFrame.h"

#include "core/Memory.h"
#include "graphics/services/CTextureService.h"

#include <cstdlib>

namespace
{

// A block of pixel words, cleared only when asked (a reader that fills every word need not have it cleared); out of
// memory ends the program, as the global allocator does.
uint32_t* AllocateWords(int32_t words, bool cleared)
{
    const auto count = static_cast<size_t>(words);
    void* block = cleared ? std::calloc(count, sizeof(uint32_t)) : std::malloc(count * sizeof(uint32_t));
    if (block == nullptr)
    {
        ReportOutOfMemory(count * sizeof(uint32_t));
        std::abort();
    }
    return static_cast<uint32_t*>(block);
}

} // namespace

void CTextureFrame::FreePixels::operator()(uint32_t* pixels) const
{
    // The buffer comes from malloc or calloc, so it must go back through free, not delete[].
    std::free(pixels);
}

int32_t CTextureFrame::Release()
{
    const int32_t left = --m_refs;
    if (left <= 0)
    {
        // Unload needs the frame alive, so it runs before the delete.
        if (m_deviceTexture != 0 || m_maskTexture != 0)
            TextureService().Unload(*this);
        delete this;
        return 0;
    }
    return left;
}

uint32_t* CTextureFrame::Lock()
{
    ++m_lockCount;
    m_written = 1;
    return m_pixels.get();
}

void CTextureFrame::Unlock()
{
    // Locks nest, and only the last Unlock drops the device copy; an Unlock without a Lock does
    // nothing.
    if (m_lockCount > 0 && --m_lockCount == 0)
        TextureService().Unload(*this);
}

void CTextureFrame::UpdateRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    TextureService().UpdateRect(*this, left, top, right, bottom);
}

void CTextureFrame::AllocatePixels(int32_t words)
{
    m_pixelWords = words > 0 ? words : 0;
    // The new block is allocated before reset frees the old one, so both exist briefly. Old pixels
    // are not carried over.
    m_pixels.reset(m_pixelWords > 0 ? AllocateWords(m_pixelWords, true) : nullptr);
}

void CTextureFrame::AllocatePixelsForOverwrite(int32_t words)
{
    m_pixelWords = words > 0 ? words : 0;
    m_pixels.reset(m_pixelWords > 0 ? AllocateWords(m_pixelWords, false) : nullptr);
}
