/*
 * Manages a flare's texture reference, releasing the old one on replacement or destruction, and
 * sizes the four element arrays together so that one index fits all.
 */
#include "graphics/frame/CLensFlare.h"

#include "graphics/services/CTextureService.h"

CLensFlare::~CLensFlare()
{
    SetTexture(nullptr);
}

void CLensFlare::SetTexture(CTexture* texture)
{
    CTexture* const previous = m_texture;
    m_texture = texture;
    if (previous != nullptr)
        TextureRelease(previous);
}

void CLensFlare::SetElementCount(int32_t count)
{
    sizes.SetSize(count);
    positions.SetSize(count);
    frames.SetSize(count);
    blends.SetSize(count);
}
