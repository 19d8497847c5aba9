#include "graphics/services/CTextureFrame.h"

#include "graphics/services/CTextureService.h"

int32_t CTextureFrame::Release()
{
    const int32_t left = --m_refs;
    if (left <= 0)
    {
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
    m_pixels = m_pixelWords > 0 ? std::make_unique<uint32_t[]>(static_cast<size_t>(m_pixelWords)) : nullptr;
}

void CTextureFrame::AllocatePixelsForOverwrite(int32_t words)
{
    m_pixelWords = words > 0 ? words : 0;
    m_pixels = m_pixelWords > 0 ? std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(m_pixelWords))
                                : nullptr;
}
