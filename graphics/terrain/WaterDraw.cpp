/*
 * Draws the collected water mesh in up to four passes over the same triangles: tinted base colour,
 * added caustic light, reflected sky and shore foam. WaterDraw cuts the mesh into batches; the
 * first pass uploads them and reports how many are ready, and later passes redraw just those with
 * other textures and blending. The buffers outlive the frame and belong to the device they were
 * made on. Settings travel through the shared render state record, which is marked dirty after
 * changes and largely put back at the end. Each call empties the mesh, so it must be refilled
 * before the next.
 */
#include "graphics/terrain/WaterDraw.h"

#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/DrawCounters.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "graphics/terrain/SkyAndWater.h"
#include "graphics/terrain/WaterFoam.h"
#include "graphics/terrain/WaterSurface.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr float WaterRed = 66.0f;
constexpr float WaterGreen = 196.0f;
constexpr float WaterBlue = 210.0f;
constexpr uint32_t BaseAlpha = 128;
constexpr int32_t CausticFrameCount = 32;
// The selection detail of the water's textures: full size.
constexpr int32_t FullDetail = 0x1000;
// The right Shift key: while held the foam is left out.
constexpr int32_t RightShiftKey = 0x36;

struct WaterBufferState
{
    // Entry k of both lists serves batch k, whichever part of the mesh that batch holds this
    // frame.
    WaterDeviceBuffers buffers;
    // The device the buffers were made on.
    const platform::GfxDevice* device = nullptr;
};

WaterBufferState& Buffers()
{
    static WaterBufferState state;
    return state;
}

// Unpacks 0xAARRGGBB into floats 0..1, red first: k = 0 shifts by 16, k = 1 by 8, k = 2 by 0. An
// alpha byte of 128 becomes 128 / 255, about 0.502. Marking the record dirty is part of the job,
// so a caller that changes nothing else need not do it.
void SetFactor(RenderStateRecord& states, uint32_t word)
{
    for (int32_t k = 0; k < 3; ++k)
        states.constants.textureFactor[k] = static_cast<float>(word >> (16 - 8 * k) & 0xFF) / 255.0f;
    states.constants.textureFactor[3] = static_cast<float>(word >> 24) / 255.0f;
    states.dirty = true;
}

// Lays the matrix out row after row: element (r, c) goes to out[r * 4 + c], so the fourth row
// starts at out[12]. The target must have room for 16 floats.
void CopyMatrix(const Mat4& m, float* out)
{
    for (int32_t r = 0; r < 4; ++r)
    {
        for (int32_t c = 0; c < 4; ++c)
            out[r * 4 + c] = m.m[r][c];
    }
}

// The batches of the mesh: vertex and index counts of batch k.
struct Batch
{
    size_t firstVertex = 0;
    size_t vertexCount = 0;
    size_t firstIndex = 0;
    size_t indexCount = 0;
};

// Cuts vertices and indices in step: slice k of the indices may refer only to slice k of the
// vertices, counted from that slice's first vertex, because each batch is drawn from its own
// buffers with base 0. For example, 12000 vertices and 18000 indices give batches of 10000 / 15000
// and 2000 / 3000.
std::vector<Batch> SplitBatches(const WaterSurfaceState& water)
{
    std::vector<Batch> batches;
    size_t vertex = 0;
    size_t index = 0;
    while (vertex < water.vertices.size() && index < water.indices.size())
    {
        Batch b;
        b.firstVertex = vertex;
        b.vertexCount = std::min<size_t>(WaterBatchVertices, water.vertices.size() - vertex);
        b.firstIndex = index;
        b.indexCount = std::min<size_t>(WaterBatchIndices, water.indices.size() - index);
        // Drops a trailing part of a triangle. A full batch has 15000 indices, a multiple of 3, so
        // this can shorten only the last one.
        b.indexCount -= b.indexCount % 3;
        batches.push_back(b);
        vertex += b.vertexCount;
        // Steps by the untrimmed count: with one or two indices left over, the trimmed count would
        // be 0 and the loop would stand still.
        index += std::min<size_t>(WaterBatchIndices, water.indices.size() - index);
    }
    return batches;
}

// Expects buffer pair k to hold this batch already. The states are applied here, just before the
// draw, so whatever a pass wrote into the record takes effect with its first batch. The triangle
// totals grow on every pass: a batch of 300 indices adds 100 each time it is drawn.
void DrawBatch(platform::GfxDevice& device, size_t k, const Batch& batch)
{
    const WaterDeviceBuffers& buffers = Buffers().buffers;
    GraphApplyStates(platform::GfxVertexFormat::Water);
    const auto triangles = static_cast<int32_t>(batch.indexCount / 3);
    GraphDeviceState& state = GraphDevice();
    state.trianglesSubmitted += static_cast<uint32_t>(triangles);
    state.trianglesDrawn += static_cast<uint32_t>(triangles);
    CountDraw(triangles);
    device.DrawIndexed(platform::GfxPrimitive::Triangles, platform::GfxVertexFormat::Water, buffers.vertices[k],
                       buffers.indices[k], 0, 0, static_cast<uint32_t>(batch.indexCount));
}

// Pass 1 fills the buffers: answers how many batches are ready to draw.
size_t FillAndDrawBatches(platform::GfxDevice& device, const WaterSurfaceState& water,
                          const std::vector<Batch>& batches)
{
    // The state remembers which device its ids came from. On a change of device the old ids are
    // forgotten without a release, and the lists grow again from empty.
    WaterBufferState& state = Buffers();
    if (state.device != &device)
    {
        // Names of another device mean nothing here.
        state.buffers = WaterDeviceBuffers();
        state.device = &device;
    }
    WaterDeviceBuffers& buffers = state.buffers;
    size_t ready = 0;
    for (size_t k = 0; k < batches.size(); ++k)
    {
        const Batch& batch = batches[k];
        // Since k climbs by one and both lists grow together, a missing pair is always the next
        // one to append. Pairs made for a larger mesh stay for later frames.
        if (k >= buffers.vertices.size())
        {
            const platform::GfxId vb =
                device.CreateBuffer(platform::GfxBufferKind::Vertex, WaterVertexBufferBytes, platform::GfxBufferUsage::Dynamic);
            const platform::GfxId ib = vb != 0 ? device.CreateBuffer(platform::GfxBufferKind::Index, WaterIndexBufferBytes,
                                                                     platform::GfxBufferUsage::Dynamic)
                                               : 0;
            // Both buffers or neither: a lone vertex buffer is released so that the two lists keep
            // the same length. Leaving the loop keeps the earlier batches drawable.
            if (vb == 0 || ib == 0)
            {
                if (vb != 0)
                    device.ReleaseBuffer(vb);
                GraphCheckResource(0, "water buffer");
                break;
            }
            buffers.vertices.push_back(vb);
            buffers.indices.push_back(ib);
        }
        const auto vertexBytes = static_cast<uint32_t>(batch.vertexCount * sizeof(WaterVertex));
        void* vertexData =
            device.MapBuffer(buffers.vertices[k], 0, vertexBytes, platform::GfxMapMode::Discard);
        if (vertexData == nullptr)
            break;
        std::memcpy(vertexData, water.vertices.data() + batch.firstVertex, vertexBytes);
        device.UnmapBuffer(buffers.vertices[k]);
        // A batch trimmed to no indices still maps 2 bytes, so the mapped range is never empty;
        // the copy below then moves nothing.
        const auto indexBytes = static_cast<uint32_t>(std::max<size_t>(batch.indexCount, 1) * 2);
        void* indexData = device.MapBuffer(buffers.indices[k], 0, indexBytes, platform::GfxMapMode::Discard);
        if (indexData == nullptr)
            break;
        std::memcpy(indexData, water.indices.data() + batch.firstIndex, batch.indexCount * 2);
        device.UnmapBuffer(buffers.indices[k]);
        // Raised only after both uploads succeeded. A failure at batch 2 therefore returns 2, and
        // the later passes draw batches 0 and 1.
        ready = k + 1;
        DrawBatch(device, k, batch);
    }
    return ready;
}

void DrawReadyBatches(platform::GfxDevice& device, const std::vector<Batch>& batches, size_t ready)
{
    for (size_t k = 0; k < ready; ++k)
        DrawBatch(device, k, batches[k]);
}

StageState Stage(StageOp colorOp, StageArg color1, StageArg color2, StageOp alphaOp, StageArg alpha1, StageArg alpha2)
{
    return StageState{colorOp, color1, color2, alphaOp, alpha1, alpha2};
}

// The foam texture in the screen's corner (developers' view).
void DrawFoamDebugView(platform::GfxDevice& device)
{
    CTexture* foam = WaterFoamTexture();
    if (foam == nullptr)
        return;
    // Changes stage, blend, fog and specular settings without putting them back; WaterDraw
    // restores them after the call.
    TextureSelect(foam, 0, FullDetail);
    RenderStateRecord& states = RenderStates();
    states.stage0 = StageState{};
    states.stage1 = Stage1::Disable;
    states.render.blendEnable = false;
    states.render.fogEnable = false;
    states.specular = false;
    states.dirty = true;
    // A square of 256 by 256 pixels, x from 0 to 256 and y from 256 to 512, with the texture
    // stretched once across it. The index list splits it into two triangles that share the
    // diagonal from corner 0 to corner 2.
    const ScreenVertex quad[4] = {{0.0f, 256.0f, 0.001f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 0.0f, 0.0f},
                                  {256.0f, 256.0f, 0.001f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 1.0f, 0.0f},
                                  {256.0f, 512.0f, 0.001f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 1.0f, 1.0f},
                                  {0.0f, 512.0f, 0.001f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 0.0f, 1.0f}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    const int32_t vertexAt = RingAppendVertices(quad, 4);
    const int32_t indexAt = RingAppendIndices(indices, 6);
    if (vertexAt < 0 || indexAt < 0)
        return;
    GraphApplyStates(platform::GfxVertexFormat::Screen);
    CountDraw(2);
    const GraphDeviceState& state = GraphDevice();
    device.DrawIndexed(platform::GfxPrimitive::Triangles, platform::GfxVertexFormat::Screen, state.ringVertexBuffer,
                       state.ringIndexBuffer, vertexAt, static_cast<uint32_t>(indexAt), 6);
}

} // namespace

// The reference stays valid for the life of the program, but the lists behind it change when
// batches are filled or buffers released.
const WaterDeviceBuffers& GetWaterDeviceBuffers()
{
    return Buffers().buffers;
}

// Ids are handed back only to the device that made them; if the current device is another one or
// gone, they are just forgotten. Clearing the device pointer makes the next fill start afresh, and
// a second call in a row finds nothing to release.
void WaterReleaseBuffers()
{
    WaterBufferState& state = Buffers();
    platform::GfxDevice* device = GetGfxDevice();
    if (device != nullptr && device == state.device)
    {
        for (const platform::GfxId id : state.buffers.vertices)
            device->ReleaseBuffer(id);
        for (const platform::GfxId id : state.buffers.indices)
            device->ReleaseBuffer(id);
    }
    state.buffers.vertices = {};
    state.buffers.indices = {};
    state.device = nullptr;
}

// Reads three floats from skyTint. With tint 0.5, scale 1 and base 196, green becomes 98, or 0x62,
// and is shifted up by 8 bits. Alpha is capped at 255 before its shift so that no high bits are
// lost.
uint32_t WaterFactorWord(uint32_t alpha, const float* skyTint, float red, float green, float blue, float scale)
{
    const float base[3] = {red, green, blue};
    uint32_t word = std::min<uint32_t>(alpha, 255) << 24;
    for (int32_t k = 0; k < 3; ++k)
    {
        // A tint above 1 (a bright environment row) would carry into the next channel: held at 255.
        const float v = std::clamp(base[k] * skyTint[k] * scale, 0.0f, 255.0f);
        word |= static_cast<uint32_t>(v) << (16 - 8 * k);
    }
    return word;
}

void WaterDraw()
{
    WaterSurfaceState& water = WaterSurface();
    // Builds the foam texture on first need, for instance after foam was switched on or the
    // texture was released.
    if (WaterFoamOn() && WaterFoamTexture() == nullptr)
        WaterRebuildTexture();
    GraphDeviceState& state = GraphDevice();
    // With nothing to draw or no device, the mesh is still dropped, so its triangles do not pile
    // up into a later frame.
    if (water.vertices.empty() || water.indices.empty() || state.device == nullptr)
    {
        water.vertices.clear();
        water.indices.clear();
        return;
    }
    platform::GfxDevice& device = *state.device;
    RenderStateRecord& states = RenderStates();
    // A full copy taken before the first change; the end of the function restores chosen fields
    // from it.
    const RenderStateRecord saved = states;
    const int32_t savedBlendAdditive = state.blendAdditive;
    const int32_t savedBlendAlpha = state.blendAlpha;
    const int32_t savedDepthWrite = state.depthWrite;
    const float* tint = GetLightState().skyTint;
    const WaterSettingsState& settings = WaterSettings();

    // The camera's matrices and how its projection reaches the screen; the reflection turned by the view's rotation.
    CopyMatrix(CProjection::GetViewProjectionMatrix(), states.constants.viewProjection);
    CopyMatrix(CProjection::GetViewMatrix(), states.constants.view);
    // Clearing the fourth row removes the camera's position from the copy, so the reflection
    // depends on where the camera looks and not on where it stands.
    Mat4 reflection = CProjection::GetViewMatrix();
    reflection.m[3][0] = 0.0f;
    reflection.m[3][1] = 0.0f;
    reflection.m[3][2] = 0.0f;
    CopyMatrix(reflection, states.constants.reflection);
    const ViewportTransform& viewport = CProjection::GetViewportTransform();
    states.constants.viewportMap[0] = viewport.scaleX;
    states.constants.viewportMap[1] = viewport.scaleY;
    states.constants.viewportMap[2] = viewport.centreX;
    states.constants.viewportMap[3] = viewport.centreY;
    states.constants.depthMap[0] = state.depthScale;
    states.constants.depthMap[1] = state.depthOffset;
    // Less rejects equal depths, and the passes repeat the same triangles. Depth writing is
    // therefore off from pass 1 on; otherwise the first pass would block those after it.
    states.render.depthFunc = platform::GfxCompare::Less;
    states.dirty = true;

    const std::vector<Batch> batches = SplitBatches(water);

    // Pass 1: the tinted base colour; fills the buffers.
    SetFactor(states, WaterFactorWord(BaseAlpha, tint, WaterRed, WaterGreen, WaterBlue, 1.0f));
    GraphDriver.GraphBlendAlpha();
    GraphDriver.GraphZWrite(0);
    GraphDriver.GraphSpecular(0);
    // Colour and alpha both come straight from the factor, so this pass needs no texture.
    states.stage0 = Stage(StageOp::SelectArg1, StageArg::Factor, StageArg::Current, StageOp::SelectArg1, StageArg::Factor,
                          StageArg::Current);
    states.stage1 = Stage1::Disable;
    states.texCoord0 = 2;
    states.texCoord1 = 1;
    states.dirty = true;
    const size_t ready = FillAndDrawBatches(device, water, batches);

    // Pass 2: the caustics' animated light, added.
    // A pass whose texture is missing (no level loaded its water yet) is left out rather than drawn with whatever
    // texture the stage still holds.
    const float caustics = settings.causticsStrength;
    // Strength 0 or no ready batch skips even the texture lookup.
    CTexture* causticTexture = caustics > 0.0f && ready > 0 ? WaterCausticTexture() : nullptr;
    if (causticTexture != nullptr)
    {
        // The tick picks one of 32 frames in a loop: tick 70 shows frame 6.
        TextureSelect(causticTexture, GetGraphicsHooks().getInterfaceTick() % CausticFrameCount, FullDetail);
        // The strength scales the colour, not the alpha. At 0.1 with a tint of 1, the factor's
        // colour is (6, 19, 21).
        SetFactor(states, WaterFactorWord(255, tint, WaterRed, WaterGreen, WaterBlue, caustics));
        GraphDriver.GraphSpecular(0);
        states.stage0 = Stage(StageOp::Modulate, StageArg::Texture, StageArg::Diffuse, StageOp::SelectArg1,
                              StageArg::Diffuse, StageArg::Current);
        states.stage1 = Stage1::FactorModulate;
        states.texCoord0 = 0;
        states.texCoord1 = 1;
        GraphDriver.GraphBlendAdd();
        // Fog is off while light is added, since a fogged result would add the fog colour on top
        // of water already fogged. It goes back on straight after the draws.
        GraphDriver.GraphFog(0);
        states.dirty = true;
        DrawReadyBatches(device, batches, ready);
        GraphDriver.GraphFog(1);
    }

    // Pass 3: the sky reflected, through the animated wave texture.
    if (ready > 0 && WaterWaveTexture(0) != nullptr)
    {
        GraphDriver.GraphFog(1);
        // A white base leaves the sky tint alone as the factor: a tint of 0.5 gives 127.
        SetFactor(states, WaterFactorWord(255, tint, 255.0f, 255.0f, 255.0f, 1.0f));
        TextureSelect(WaterWaveTexture(0), 0, FullDetail);
        GraphDriver.GraphBlendAlpha();
        GraphDriver.GraphSpecular(1);
        states.stage0 = Stage(StageOp::Modulate, StageArg::Texture, StageArg::Factor, StageOp::SelectArg1,
                              StageArg::Texture, StageArg::Current);
        states.sampler0.addressU = platform::GfxAddress::Wrap;
        states.sampler0.addressV = platform::GfxAddress::Wrap;
        const platform::GfxId cube = SkyCubeTexture();
        // Without a sky cube the second stage is disabled, and the wave texture is drawn without a
        // reflection.
        states.stage1 = cube != 0 ? Stage1::CubeModulate : Stage1::Disable;
        states.texCoord0 = 0;
        // Unit 2 is bound directly on the device, outside the state record, so it has to be
        // unbound by hand after the draws.
        device.BindTexture(2, cube);
        platform::GfxSampler sky;
        sky.minFilter = platform::GfxFilter::Linear;
        sky.magFilter = platform::GfxFilter::Linear;
        sky.mipFilter = platform::GfxFilter::Point;
        sky.addressU = platform::GfxAddress::Clamp;
        sky.addressV = platform::GfxAddress::Clamp;
        device.SetSampler(2, sky);
        states.dirty = true;
        DrawReadyBatches(device, batches, ready);
        device.BindTexture(2, 0);
    }

    // Pass 4: the shore foam over the small waves.
    CTexture* foam = WaterFoamTexture();
    if (WaterFoamOn() && settings.foamStrength > 0 && foam != nullptr && ready > 0 && WaterWaveTexture(1) != nullptr)
    {
        SetFactor(states, WaterFactorWord(255, tint, WaterRed, WaterGreen, WaterBlue, 1.0f));
        // The order matters: selecting the foam first readies its device copy, whose id is read
        // below, and selecting the wave texture second leaves that one as the current texture.
        TextureSelect(foam, 0, FullDetail);
        TextureSelect(WaterWaveTexture(1), 0, FullDetail);
        GraphDriver.GraphBlendAlpha();
        GraphDriver.GraphSpecular(1);
        states.stage0 = Stage(StageOp::Modulate, StageArg::Texture, StageArg::Factor, StageOp::Modulate,
                              StageArg::Texture, StageArg::Factor);
        // Bit 0x80 of the key state means the key is held down.
        const bool foamLeftOut = (GetGraphicsHooks().getKeyState(RightShiftKey) & 0x80) != 0;
        states.stage1 = foamLeftOut ? Stage1::TextureAlpha : Stage1::TextureAdd;
        states.texCoord0 = 2;
        states.texCoord1 = 1;
        const CTextureFrame* frame = foam->GetFrame(0);
        device.BindTexture(1, frame != nullptr ? frame->m_deviceTexture : 0);
        device.SetSampler(1, platform::GfxSampler());
        states.dirty = true;
        DrawReadyBatches(device, batches, ready);
        device.BindTexture(1, 0);
    }

    // Stage 1 and the texture coordinate sets go to fixed values instead of the saved ones. The
    // matrices and the texture factor in the constants are left as the last pass set them.
    states.render = saved.render;
    states.sampler0 = saved.sampler0;
    states.stage0 = saved.stage0;
    states.stage1 = Stage1::Disable;
    states.texCoord0 = 0;
    states.texCoord1 = 1;
    states.specular = saved.specular;
    states.fogSwitch = saved.fogSwitch;
    states.dirty = true;
    // These three switches live in the device state and not in the record, so restoring the record
    // alone would not bring them back.
    state.blendAdditive = savedBlendAdditive;
    state.blendAlpha = savedBlendAlpha;
    state.depthWrite = savedDepthWrite;
    water.vertices.clear();
    water.indices.clear();

    // Runs after the restore, so the view starts from the saved states; only the fields it changes
    // and that still matter are put back again.
    if (settings.foamDebug != 0 && WaterFoamOn())
    {
        DrawFoamDebugView(device);
        states.render = saved.render;
        states.stage0 = saved.stage0;
        states.specular = saved.specular;
        states.dirty = true;
    }
}
