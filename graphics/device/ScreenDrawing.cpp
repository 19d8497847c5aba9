/*
 * Screen-space triangles and rectangles enter here in caller form and leave as ScreenVertex data.
 * A triangle entry first tests its corners, then converts them, then either adds them to the
 * CGraphQuads batch or draws them at once; rectangles skip the test and go straight to the batch.
 * Batched work is tagged with the texture and selector current at the call, so the texture must be
 * selected beforehand. Immediate draws go through the ring buffers, whose write positions live in
 * the shared GraphDevice() state and are also advanced by the collected-triangle drawing.
 */
#include "graphics/device/ScreenDrawing.h"

#include "core/CTimerTable.h"
#include "graphics/device/CGraphQuads.h"
#include "graphics/device/DrawCounters.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/TextureState.h"
#include "graphics/setup/GraphSetup.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr float ScreenMargin = 200.0f;
constexpr uint32_t NoFog = 0xFF000000;
constexpr float MinScreenW = 0.00001f;
constexpr uint16_t TriangleIndices[3] = {0, 1, 2};

uint32_t Byte(float value)
{
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

enum class ColorKind
{
    Plain,
    Rgba,
};

// AllIn wants all three corners in the screen box. Partial wants every depth in 0..1 but only one
// corner inside in x and y. Culled first drops clockwise triangles and then applies the AllIn
// test.
enum class Test
{
    AllIn,
    Partial,
    Culled,
};

// One corner as the triangle entries store it: truncated x, y; z through the depth range.
ScreenVertex Convert(const GraphTriangleVertex& c, ColorKind color, bool fog)
{
    const GraphDeviceState& state = GraphDevice();
    ScreenVertex v{};
    v.x = static_cast<float>(static_cast<int32_t>(c.x));
    v.y = static_cast<float>(static_cast<int32_t>(c.y));
    v.z = c.z * state.depthScale + state.depthOffset;
    v.rhw = 1.0f;
    v.diffuse = color == ColorKind::Plain ? PlainColorWord(c.r, c.g, c.b) : RgbaColorWord(c.r, c.g, c.b, c.a);
    v.specular = fog ? FogSpecularWord(c.fog) : NoFog;
    v.u = c.u;
    v.v = c.v;
    return v;
}

bool Passes(const GraphTriangleVertex* c, Test test)
{
    // A zero-area triangle does not count as clockwise, so it goes on to the box test.
    if (test == Test::Culled && IsClockwise(c))
        return false;
    if (test != Test::Partial)
        return InScreenBox(c[0].x, c[0].y, c[0].z) && InScreenBox(c[1].x, c[1].y, c[1].z) &&
               InScreenBox(c[2].x, c[2].y, c[2].z);
    for (int32_t i = 0; i < 3; ++i)
    {
        if (c[i].z < 0.0f || c[i].z > 1.0f)
            return false;
    }
    for (int32_t i = 0; i < 3; ++i)
    {
        // Depth was settled for all corners by the loop above, so a constant valid z leaves only x
        // and y to decide.
        if (InScreenBox(c[i].x, c[i].y, 0.0f))
            return true;
    }
    return false;
}

void Deliver(const ScreenVertex* v, bool batched)
{
    if (batched)
    {
        // Texture and selector are read now, at the time of the call, so a later texture change
        // does not alter what this triangle was added with.
        const CurrentTextureState& texture = GraphTextureState();
        CGraphQuads::Instance().Add(v, TriangleIndices, 3, 3, texture.texture, texture.selector);
    }
    else
    {
        DrawImmediateTriangle(v);
    }
}

void Triangle(const GraphTriangleVertex* corners, ColorKind color, bool fog, Test test, bool batched)
{
    if (!Passes(corners, test))
        return;
    ScreenVertex v[3];
    for (int32_t i = 0; i < 3; ++i)
        v[i] = Convert(corners[i], color, fog);
    Deliver(v, batched);
}

// Corners come out as top left, top right, bottom left, bottom right when x0 < x1 and y0 < y1.
// Unlike Convert, this keeps fractional x and y.
void RectVertices(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t diffuse,
                  float z, ScreenVertex* out)
{
    const float xs[4] = {x0, x1, x0, x1};
    const float ys[4] = {y0, y0, y1, y1};
    const float us[4] = {u0, u1, u0, u1};
    const float vs[4] = {v0, v0, v1, v1};
    for (int32_t i = 0; i < 4; ++i)
        out[i] = {xs[i], ys[i], z, 1.0f, diffuse, NoFog, us[i], vs[i]};
}

// Answers an element index, not a byte offset. With capacity 100 and position 80, a block of 20
// still fits and is written at 80; the next block of any size then starts over at 0. A block
// larger than the whole ring is refused before anything is mapped.
int32_t AppendToRing(platform::GfxId buffer, int32_t& position, int32_t capacity, const void* data, int32_t count,
                     uint32_t elementSize, uint64_t& lockTimer, uint64_t& copyTimer, uint64_t& unlockTimer)
{
    platform::GfxDevice* device = GetGfxDevice();
    if (device == nullptr || count <= 0 || count > capacity)
        return -1;
    const char* name = elementSize == 2 ? "mesh ring index buffer" : "mesh ring vertex buffer";
    if (!GraphCheckResource(buffer, name))
        return -1;
    // Earlier blocks may still be waiting to be drawn, so a NoOverwrite map must only touch
    // elements at or after the position. Going back to 0 would break that, hence the Discard mode
    // there.
    platform::GfxMapMode mode = platform::GfxMapMode::NoOverwrite;
    if (position + count > capacity)
    {
        position = 0;
        mode = platform::GfxMapMode::Discard;
    }
    void* target = nullptr;
    {
        CTimerScope timer(lockTimer);
        target = device->MapBuffer(buffer, static_cast<uint32_t>(position) * elementSize,
                                   static_cast<uint32_t>(count) * elementSize, mode);
    }
    if (target == nullptr)
        return -1;
    {
        CTimerScope timer(copyTimer);
        std::memcpy(target, data, static_cast<size_t>(count) * elementSize);
    }
    {
        CTimerScope timer(unlockTimer);
        device->UnmapBuffer(buffer);
    }
    // The position moves only after a successful write, so a failed map does not use up space.
    const int32_t first = position;
    position += count;
    return first;
}

} // namespace

DeviceTimers& GetDeviceTimers()
{
    static DeviceTimers timers;
    return timers;
}

ColorRGBA ColorRGBA::FromRGB(const float* rgb)
{
    return {rgb[0], rgb[1], rgb[2], GraphDevice().colorUnit};
}

ScreenArrays& Screen()
{
    static ScreenArrays arrays;
    return arrays;
}

ScreenLights& GetScreenLights()
{
    static ScreenLights lights;
    return lights;
}

// Alpha is fixed at 255: (255, 128, 0) gives 0xFFFF8000.
uint32_t PlainColorWord(float r, float g, float b)
{
    return 0xFF000000u + (Byte(r) << 16) + (Byte(g) << 8) + Byte(b);
}

// Multiplying by 256 shifts one byte at a time, giving the 0xAARRGGBB layout: r 255, g 0, b 16, a
// 128 gives 0x80FF0010.
uint32_t RgbaColorWord(float r, float g, float b, float a)
{
    return ((Byte(a) * 256 + Byte(r)) * 256 + Byte(g)) * 256 + Byte(b);
}

// The three colour bytes stay zero, so the word adds no highlight. A fog of 255 gives 0xFF000000,
// the same word as NoFog.
uint32_t FogSpecularWord(float fog)
{
    return Byte(fog) << 24;
}

// Green and alpha stay in place, so 0x80112233 becomes 0x80332211; applying it twice restores the
// input.
uint32_t SwapRedBlue(uint32_t color)
{
    return (color & 0xFF00FF00u) | ((color & 0xFF) << 16) | ((color >> 16) & 0xFF);
}

// The limits are inclusive: a screen 800 wide accepts x from -200 to 1000. A NaN coordinate fails
// the comparisons and is rejected. Callers pass z as given, before depthScale and depthOffset.
bool InScreenBox(float x, float y, float z)
{
    const GraphSetupState& setup = GraphSetupData();
    return x >= -ScreenMargin && x <= setup.screenWidthF + ScreenMargin && y >= -ScreenMargin &&
           y <= setup.screenHeightF + ScreenMargin && z >= 0.0f && z <= 1.0f;
}

// This is the cross product of the first two edges. With y pointing down, a positive result is
// clockwise: (0,0), (10,0), (10,10) gives 10 * 10 - 0 * 0 = 100.
bool IsClockwise(const GraphTriangleVertex* c)
{
    return (c[1].x - c[0].x) * (c[2].y - c[1].y) - (c[1].y - c[0].y) * (c[2].x - c[1].x) > 0.0f;
}

int32_t RingAppendVertices(const ScreenVertex* vertices, int32_t count)
{
    GraphDeviceState& state = GraphDevice();
    DeviceTimers& t = GetDeviceTimers();
    return AppendToRing(state.ringVertexBuffer, state.ringVertexPosition, RingVertexCount, vertices, count,
                        sizeof(ScreenVertex), t.lockVertexBuffer, t.copyToVertexBuffer, t.unlockVertexBuffer);
}

// The element size 2 is that of uint16_t, and AppendToRing also uses it to tell the index buffer
// from the vertex buffer when naming the resource.
int32_t RingAppendIndices(const uint16_t* indices, int32_t count)
{
    GraphDeviceState& state = GraphDevice();
    DeviceTimers& t = GetDeviceTimers();
    return AppendToRing(state.ringIndexBuffer, state.ringIndexPosition, RingIndexCount, indices, count, 2,
                        t.lockIndexBuffer, t.copyToIndexBuffer, t.unlockIndexBuffer);
}

void DrawImmediateTriangle(const ScreenVertex* vertices)
{
    GraphDeviceState& state = GraphDevice();
    // Both counters rise before the append, so a triangle that cannot be written is still counted.
    ++state.trianglesSubmitted;
    ++state.trianglesDrawn;
    const int32_t first = RingAppendVertices(vertices, 3);
    if (first < 0 || state.device == nullptr)
        return;
    GraphApplyStates(platform::GfxVertexFormat::Screen);
    CountDraw(1);
    state.device->Draw(platform::GfxPrimitive::Triangles, platform::GfxVertexFormat::Screen, state.ringVertexBuffer,
                       static_cast<uint32_t>(first), 3);
}

void GraphDrawTriangle(const GraphTriangleVertex* corners)
{
    Triangle(corners, ColorKind::Plain, false, Test::AllIn, true);
}

void GraphDrawTriangleFog(const GraphTriangleVertex* corners, int32_t batch)
{
    Triangle(corners, ColorKind::Plain, true, Test::AllIn, batch != 0);
}

void GraphDrawTriangleFogPartial(const GraphTriangleVertex* corners, int32_t batch)
{
    Triangle(corners, ColorKind::Plain, true, Test::Partial, batch != 0);
}

// One alpha (0..255) serves the whole triangle in place of the fixed 255, so white with alpha 128
// becomes 0x80FFFFFF. The old alpha byte has to be masked out before the new one is combined with
// OR.
void GraphDrawTriangleFogAlpha(const GraphTriangleVertex* corners, float alpha)
{
    if (!Passes(corners, Test::AllIn))
        return;
    ScreenVertex v[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        v[i] = Convert(corners[i], ColorKind::Plain, true);
        v[i].diffuse = (v[i].diffuse & 0x00FFFFFF) | (Byte(alpha) << 24);
    }
    Deliver(v, true);
}

void GraphDrawTriangleFogCulled(const GraphTriangleVertex* corners)
{
    Triangle(corners, ColorKind::Plain, true, Test::Culled, true);
}

void GraphDrawTriangleRGBA(const GraphTriangleVertex* corners)
{
    Triangle(corners, ColorKind::Rgba, false, Test::AllIn, true);
}

void GraphDrawTriangleRGBAFog(const GraphTriangleVertex* corners, int32_t batch)
{
    Triangle(corners, ColorKind::Rgba, true, Test::AllIn, batch != 0);
}

void GraphDrawTrianglePerspective(const GraphTriangleVertex* corners, int32_t batch)
{
    if (!Passes(corners, Test::AllIn))
        return;
    ScreenVertex v[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        v[i] = Convert(corners[i], ColorKind::Rgba, true);
        // The vertex shader divides by this value to recover w for perspective interpolation, so w
        // 4 is stored as 0.25. Zero, tiny and negative w fall back to 1, which avoids a division
        // by zero and a negative reciprocal.
        v[i].rhw = corners[i].w < MinScreenW ? 1.0f : 1.0f / corners[i].w;
    }
    Deliver(v, batch != 0);
}

void GraphDrawTriangleRGBAFogCulled(const GraphTriangleVertex* corners)
{
    Triangle(corners, ColorKind::Rgba, true, Test::Culled, true);
}

void GraphDrawTriangleSpecular(const GraphTriangleVertex* corners)
{
    if (!Passes(corners, Test::AllIn))
        return;
    ScreenVertex v[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        v[i] = Convert(corners[i], ColorKind::Rgba, true);
        // Replaces the word set by Convert, keeping fog in the top byte and putting the highlight
        // colour below it.
        v[i].specular = (Byte(corners[i].fog) << 24) + (Byte(corners[i].specularR) << 16) +
                        (Byte(corners[i].specularG) << 8) + Byte(corners[i].specularB);
    }
    Deliver(v, true);
}

void GraphDrawRect(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t color,
                   float z)
{
    ScreenVertex v[4];
    // The colour arrives as 0xAABBGGRR, while vertices hold 0xAARRGGBB.
    RectVertices(x0, x1, y0, y1, u0, u1, v0, v1, SwapRedBlue(color), z, v);
    const CurrentTextureState& texture = GraphTextureState();
    CGraphQuads::Instance().AddRect(v, texture.texture, texture.selector);
}

void GraphDrawLitRect(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t color,
                      float z)
{
    ScreenVertex v[4];
    RectVertices(x0, x1, y0, y1, u0, u1, v0, v1, 0xFFFFFFFF, z, v);
    // An opaque white colour skips the lighting, and the four corners stay plain white.
    if (color != 0xFFFFFFFF)
    {
        const ScreenLights& lights = GetScreenLights();
        const GraphDeviceState& state = GraphDevice();
        const float width = static_cast<float>(state.screenWidth);
        const float height = static_cast<float>(state.screenHeight);
        // Matrix rows in storage order: light 1, light 2, offset, light 3.
        const float* rows[3] = {&lights.matrix[0], &lights.matrix[3], &lights.matrix[9]};
        const float* offset = &lights.matrix[6];
        const uint32_t channel[3] = {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
        for (ScreenVertex& corner : v)
        {
            // Positions are taken as fractions of the screen in each direction, so on an 800 x 600
            // screen a radius of 0.1 means 80 pixels across but 60 down.
            const float x = corner.x / width;
            const float y = corner.y / height;
            float intensity[3];
            for (int32_t j = 0; j < 3; ++j)
            {
                const float dx = lights.x[j] - x;
                const float dy = lights.y[j] - y;
                // The small constant keeps the divisor above zero when a light sits exactly on a
                // corner. With radius 0.1 the intensity is about 0.99 at distance 0.1 and about
                // 100 at distance 0.
                intensity[j] = lights.radius[j] * lights.radius[j] / (dx * dx + dy * dy + 0.0001f);
            }
            uint32_t diffuse = color & 0xFF000000u;
            for (int32_t c = 0; c < 3; ++c)
            {
                float factor = offset[c];
                for (int32_t j = 0; j < 3; ++j)
                    factor += intensity[j] * rows[j][c];
                // Without the limit a strong light would push a channel past 255 and into the
                // neighbouring byte.
                factor = std::clamp(factor, 0.0f, 1.0f);
                // Channel 0 is red, taken from the low byte of the colour and moved to bits 16-23,
                // so the red and blue exchange happens here and SwapRedBlue is not needed.
                diffuse |= Byte(factor * static_cast<float>(channel[c])) << (16 - 8 * c);
            }
            corner.diffuse = diffuse;
        }
    }
    const CurrentTextureState& texture = GraphTextureState();
    CGraphQuads::Instance().AddRect(v, texture.texture, texture.selector);
}
