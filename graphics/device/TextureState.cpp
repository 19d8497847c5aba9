#include "graphics/device/TextureState.h"

#include "graphics/device/GraphDevice.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/RenderStates.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"

CurrentTextureState& GraphTextureState()
{
    static CurrentTextureState state;
    return state;
}

void GraphTextureSelect(CTexture* texture, uint32_t selector, int32_t detail)
{
    CurrentTextureState& current = GraphTextureState();
    current.texture = texture;
    current.selector = selector;
    TextureSelect(texture, selector, detail);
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
    GraphTextureState().texturing = on;
    if (on == 0)
    {
        // A unit without a texture reads white, so MODULATE draws the plain colour.
        if (platform::GfxDevice* device = GetGfxDevice())
            device->BindTexture(0, 0);
    }
}
