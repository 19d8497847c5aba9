/*
 * Keeps two fixed sets of textures in one function-local static and changes every slot through a
 * single helper that releases what the slot held. Loading can therefore run again over a loaded
 * set, and releasing is the same swap with null. The getters hand out the held pointers as they
 * are, so a pointer should not be kept across a later load or release.
 */
#include "graphics/meshes/MeshEffectTextures.h"

#include "core/Format.h"
#include "core/StringTable.h"
#include "graphics/meshes/MeshTextureFolders.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"

namespace
{

constexpr int32_t StrTextures = 4096;
constexpr int32_t MaxTextureFrames = 1024;
constexpr int32_t EffectCount = 5;
// The order follows EffectTexture, whose values index this table and the held array:
// HeadLightAlpha is 1, the second name.
constexpr const char* EffectNames[EffectCount] = {"Textures\\HeadLight.tex", "Textures\\HeadLightAlpha.tex",
                                                  "Textures\\Light.tex", "Textures\\Light2.tex", "Textures\\Snow.tex"};
constexpr uint32_t BlendedFrameFlag = 0x40;

struct EffectTextures
{
    CTexture* effects[EffectCount] = {};
    CTexture* sideColors[SideColorTextureCount] = {};
};

EffectTextures& Held()
{
    static EffectTextures textures;
    return textures;
}

// The caller's load runs before this call, so on a reload the old texture is released only after
// its successor has been asked for.
void Replace(CTexture*& slot, CTexture* texture)
{
    if (slot != nullptr)
        TextureRelease(slot);
    slot = texture;
}

} // namespace

int32_t LoadEffectTextures()
{
    SetMainMeshTextureFolder(GetResourceString(StrTextures));
    EffectTextures& held = Held();
    int32_t loaded = 0;
    for (int32_t i = 0; i < EffectCount; ++i)
    {
        Replace(held.effects[i], TextureLoad(EffectNames[i], 1, EffectNames[i], MaxTextureFrames));
        if (held.effects[i] != nullptr)
            ++loaded;
    }
    for (int32_t i = 0; i < SideColorTextureCount; ++i)
    {
        // Two digits with a leading zero: SideCol00.tex up to SideCol15.tex.
        const CStr name = StrFormat("Textures\\SideCol%02d.tex", i);
        Replace(held.sideColors[i], TextureLoad(name, 1, name, MaxTextureFrames));
    }
    if (CTexture* alpha = held.effects[static_cast<int32_t>(EffectTexture::HeadLightAlpha)])
    {
        for (int32_t frame = 0; frame < alpha->GetFrameCount(); ++frame)
        {
            // Or-ing the bit in keeps the frame's other flags, and a missing frame is passed over.
            if (CTextureFrame* element = alpha->GetFrame(frame))
                element->m_flags |= BlendedFrameFlag;
        }
    }
    return loaded == EffectCount ? 1 : 0;
}

void ReleaseEffectTextures()
{
    EffectTextures& held = Held();
    for (CTexture*& texture : held.effects)
        Replace(texture, nullptr);
    for (CTexture*& texture : held.sideColors)
        Replace(texture, nullptr);
}

CTexture* GetEffectTexture(EffectTexture which)
{
    return Held().effects[static_cast<int32_t>(which)];
}

CTexture* GetSideColorTexture(int32_t index)
{
    return index >= 0 && index < SideColorTextureCount ? Held().sideColors[index] : nullptr;
}
