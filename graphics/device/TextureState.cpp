#include "graphics/device/TextureState.h"

#include "graphics/device/GraphDevice.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/RenderStates.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"

namespace
{

CurrentTextureState& CurrentTexture()
{
    static CurrentTextureState state;
    return state;
}

} // namespace

const CurrentTextureState& GraphTextureState()
{
    return CurrentTexture();
}

void GraphTextureSelect(CTexture* texture, uint32_t selector, int32_t detail)
{
    GraphTextureSetCurrent(texture, selector);
    TextureSelect(texture, selector, detail);
}

void GraphTextureSetCurrent(CTexture* texture, uint32_t selector)
{
    CurrentTextureState& current = CurrentTexture();
    // The new reference first: the texture may be the current one, whose last reference this may be.
    GraphTextureHold(texture);
    CTexture* const previous = current.texture;
    current.texture = texture;
    current.selector = selector;
    GraphTextureDrop(previous);
}

void GraphTextureResetState()
{
    GraphTextureSetCurrent(nullptr, 0);
    CurrentTexture().texturing = 1;
}

void GraphTextureSetTexturing(int32_t on)
{
    CurrentTexture().texturing = on;
}

void GraphTextureHold(CTexture* texture)
{
    if (texture != nullptr)
        ++texture->m_refs;
}

void GraphTextureDrop(CTexture* texture)
{
    if (texture != nullptr)
        TextureRelease(texture);
}

void GraphTextureEnable(int32_t on)
{
    CurrentTexture().texturing = on;
    if (on == 0)
    {
        // A unit without a texture reads white, so MODULATE draws the plain colour.
        if (platform::GfxDevice* device = GetGfxDevice())
            device->BindTexture(0, 0);
    }
}
