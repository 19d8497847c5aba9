/*
 * Draw state is collected in one shared record and reaches the device only when a draw needs it.
 * The entries change fields of the record and mark it dirty; GraphApplyStates, called with the
 * vertex format before a draw, sends a dirty record and picks the shader program by its key.
 * Blending and depth writes are also mirrored into GraphDevice() for the batchers, so both copies
 * have to change together.
 */
#include "graphics/device/StateEntries.h"

#include "graphics/device/GraphDevice.h"
#include "graphics/device/RenderStates.h"

using platform::GfxAddress;
using platform::GfxBlend;
using platform::GfxCompare;

namespace
{

RenderStateRecord& Changed()
{
    RenderStateRecord& record = RenderStates();
    record.dirty = true;
    return record;
}

// The factors are stored only when blending goes on; switching it off leaves the last pair in the
// record. The two flags are written either way.
void SetBlend(bool on, GfxBlend src, GfxBlend dst, int32_t additive, int32_t alpha)
{
    RenderStateRecord& r = Changed();
    r.render.blendEnable = on;
    if (on)
    {
        r.render.srcBlend = src;
        r.render.dstBlend = dst;
    }
    GraphDevice().blendAdditive = additive;
    GraphDevice().blendAlpha = alpha;
}

} // namespace

RenderStateRecord& RenderStates()
{
    static RenderStateRecord record;
    return record;
}

int32_t& FogAllowed()
{
    static int32_t allowed = 1;
    return allowed;
}

platform::GfxFilter FilterFromType(int32_t type)
{
    return type <= 0 ? platform::GfxFilter::None : type == 1 ? platform::GfxFilter::Point : platform::GfxFilter::Linear;
}

void ResetRenderStates()
{
    RenderStateRecord& r = RenderStates();
    r = RenderStateRecord();
    r.render.cull = platform::GfxCull::None;
    r.render.depthFunc = GfxCompare::LessEqual;
    r.render.fogEnable = true;
    r.render.fogColor = 0x00FFFFFF;
    r.render.dither = true;
    r.render.specular = true;
    r.sampler0 = platform::GfxSampler();
    // The flags the batchers record with their runs follow the record: blending off, depth writes on.
    GraphDeviceState& state = GraphDevice();
    state.blendAdditive = 0;
    state.blendAlpha = 0;
    state.depthWrite = r.render.depthWrite ? 1 : 0;
}

// Without a device it returns before the dirty mark is cleared, so pending changes go out with the
// first later call that has one.
void GraphApplyStates(platform::GfxVertexFormat format)
{
    platform::GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    RenderStateRecord& r = RenderStates();
    ShaderKey key;
    key.format = format;
    key.stage0 = r.stage0;
    key.stage1 = r.stage1;
    key.texCoord0 = r.texCoord0;
    key.texCoord1 = r.texCoord1;
    // With the alpha test off the comparison is forced to Always, so a leftover alphaFunc does not
    // ask for a separate program.
    key.alphaFunc = r.render.alphaTest ? r.render.alphaFunc : GfxCompare::Always;
    key.fog = r.render.fogEnable;
    key.specular = r.specular;
    if (r.dirty)
    {
        device->SetRenderState(r.render);
        device->SetSampler(0, r.sampler0);
        r.constants.alphaRef = r.render.alphaRef;
        for (int32_t i = 0; i < 3; ++i)
            r.constants.fogColor[i] = static_cast<float>((r.render.fogColor >> (16 - 8 * i)) & 0xFF) / 255.0f;
        device->SetProgramConstants(r.constants);
        r.dirty = false;
    }
    // The key is compared on every call, outside the dirty check, since the format comes from the
    // caller and can change while the record does not.
    if (key.Packed() != r.appliedKey)
    {
        device->UseProgram(ShaderCache::Instance().Get(*device, key));
        r.appliedKey = key.Packed();
    }
}

void GraphSetCursorPos(float /*x*/, float /*y*/)
{
    // The cursor is drawn by the engine itself; there is no hardware cursor image to move.
}

void GraphSetBorderColor(uint32_t color)
{
    RenderStateRecord& r = Changed();
    r.sampler0.borderColor = color;
    r.sampler0.addressU = GfxAddress::Clamp;
    r.sampler0.addressV = GfxAddress::Clamp;
}

void GraphBlendAdd()
{
    SetBlend(true, GfxBlend::One, GfxBlend::One, 1, 0);
}

void GraphBlendOff()
{
    SetBlend(false, GfxBlend::One, GfxBlend::Zero, 0, 0);
}

void GraphBlendAlpha()
{
    SetBlend(true, GfxBlend::SrcAlpha, GfxBlend::InvSrcAlpha, 0, 1);
}

// Sets stage 0 to texture times diffuse for the colour and the texture's alpha alone, then blends
// like GraphBlendAdd. The stage setup stays in the record when a later entry changes only the
// blending.
void GraphBlendAddTexAlpha()
{
    RenderStateRecord& r = Changed();
    r.stage0.colorOp = StageOp::Modulate;
    r.stage0.colorArg1 = StageArg::Texture;
    r.stage0.colorArg2 = StageArg::Diffuse;
    r.stage0.alphaOp = StageOp::SelectArg1;
    r.stage0.alphaArg1 = StageArg::Texture;
    r.stage0.alphaArg2 = StageArg::Diffuse;
    SetBlend(true, GfxBlend::One, GfxBlend::One, 1, 0);
}

void GraphZWrite(int32_t on)
{
    Changed().render.depthWrite = on != 0;
    GraphDevice().depthWrite = on;
}

void GraphZTest(int32_t on)
{
    // Without ALWAYS among the device's comparisons the state is still set to it.
    Changed().render.depthFunc = on != 0 ? GfxCompare::LessEqual : GfxCompare::Always;
}

void GraphTextureWrap(int32_t on)
{
    RenderStateRecord& r = Changed();
    r.sampler0.addressU = on != 0 ? GfxAddress::Wrap : GfxAddress::Clamp;
    r.sampler0.addressV = r.sampler0.addressU;
}

// fogSwitch keeps what the caller asked for, while the state sent on also needs FogAllowed(). The
// permission is read at this moment, so changing it later does not alter the record by itself.
void GraphFog(int32_t on)
{
    RenderStateRecord& r = Changed();
    r.fogSwitch = on;
    r.render.fogEnable = on != 0 && FogAllowed() != 0;
}

void GraphBilinear(int32_t on)
{
    RenderStateRecord& r = Changed();
    r.sampler0.minFilter = on != 0 ? platform::GfxFilter::Linear : platform::GfxFilter::Point;
    r.sampler0.magFilter = r.sampler0.minFilter;
}

void GraphSetFilter(int32_t minFilter, int32_t magFilter)
{
    RenderStateRecord& r = Changed();
    r.sampler0.minFilter = FilterFromType(minFilter);
    r.sampler0.magFilter = FilterFromType(magFilter);
}

void GraphSpecular(int32_t on)
{
    RenderStateRecord& r = Changed();
    r.specular = on != 0;
    r.render.specular = r.specular;
}

void GraphDither(int32_t on)
{
    Changed().render.dither = on != 0;
}

// The channels are expected in 0..255. Each is cut to a whole number and added into its byte, so
// 255, 128.9 and 0 give 0x00FF8000; a larger value would carry into the next byte.
void GraphSetFogColor(const float* rgb)
{
    RenderStateRecord& r = Changed();
    uint32_t word = 0;
    for (int32_t i = 0; i < 3; ++i)
    {
        r.fogColor[i] = rgb[i];
        r.fogColorHalf[i] = rgb[i] * 0.5f;
        word += static_cast<uint32_t>(static_cast<int32_t>(rgb[i])) << (16 - 8 * i);
    }
    r.render.fogColor = word;
}
