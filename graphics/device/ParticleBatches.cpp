/*
 * Collects screen-space particle triangles and quads into batches keyed by texture, kind, blend
 * and pass, and draws each batch with one indexed call. The add functions reject primitives with a
 * corner outside the screen box, then append packed vertices to the record that particle storage
 * finds or makes. GraphFlushParticles takes the passes in rising order and hands their batches to
 * GraphFlushParticleBatch, which copies the vertices into a shared dynamic buffer, draws them and
 * frees the record. Batches of a flush follow one another in that buffer through a shared write
 * position. The particle buffers must be created first, since a capacity of 0 refuses every
 * vertex.
 */
#include "core/CTimerTable.h"
#include "graphics/device/CGraphQuads.h"
#include "graphics/device/DrawCounters.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/ParticleStorage.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/device/StateEntries.h"
#include "graphics/device/TextureState.h"
#include "graphics/setup/GraphSetup.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr float MinW = 0.00001f;
constexpr int32_t GrowStep = 256;
constexpr int32_t LastFlushedPass = 8;
constexpr int32_t KeptVertices = 50000;
constexpr int32_t BatchTextureDetailFull = 0x1000;
constexpr int32_t KindTriangles = 1;
constexpr int32_t KindQuads = 2;

// Drops the fraction and keeps the low eight bits, so 255.9 gives 255 but 256 wraps to 0 instead
// of saturating.
uint32_t Trunc(float value)
{
    return static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFF;
}

bool InBox(const float* p)
{
    return InScreenBox(p[0], p[1], p[2]);
}

// Cuts x and y to whole pixels and stores the reciprocal of w. A w below MinW gets 1, which keeps
// the division away from zero.
ParticleVertex Vertex(const float* p, uint32_t color, float u, float v)
{
    const GraphDeviceState& state = GraphDevice();
    ParticleVertex out{};
    out.x = static_cast<float>(static_cast<int32_t>(p[0]));
    out.y = static_cast<float>(static_cast<int32_t>(p[1]));
    out.z = p[2] * state.depthScale + state.depthOffset;
    out.rhw = p[3] >= MinW ? 1.0f / p[3] : 1.0f;
    out.diffuse = color;
    out.u = u;
    out.v = v;
    return out;
}

// Room for `add` more vertices; false when the batch cannot take them.
bool MakeRoom(ParticleBatch& batch, int32_t add)
{
    const int32_t capacity = GetParticleStorageInfo().capacity;
    if (batch.count > capacity - add)
        return false;
    // One step of 256 is enough because callers add only 3 or 4 vertices at a time; the last step
    // is cut to the capacity.
    if (batch.vertices.GetSize() <= batch.count + add)
        batch.vertices.SetSize(std::min(batch.vertices.GetSize() + GrowStep, capacity), -1, 0);
    return batch.vertices.GetSize() >= batch.count + add;
}

void FreeRecord(ParticleBatch& batch)
{
    CTexture* texture = batch.texture;
    // The record's fields are the look-up key, so the key is removed before they are cleared. The
    // vertex array keeps its size for the next batch that takes this record.
    GraphForgetParticleBatch(texture, batch.kind, batch.blend, batch.pass);
    batch.kind = 0;
    batch.blend = 0;
    batch.pass = 0;
    batch.count = 0;
    batch.texture = nullptr;
    GraphTextureDrop(texture);
}

} // namespace

// With blend 0, the colour 200, 100, 50 with alpha 128 becomes 100, 50, 25 after truncation,
// giving 0x00643219.
uint32_t PackParticleColor(const float* color, int32_t blend)
{
    if (blend == 0)
    {
        const float alpha = color[3];
        return (Trunc(color[0] * alpha / 255.0f) << 16) | (Trunc(color[1] * alpha / 255.0f) << 8) |
               Trunc(color[2] * alpha / 255.0f);
    }
    return (Trunc(color[3]) << 24) | (Trunc(color[0]) << 16) | (Trunc(color[1]) << 8) | Trunc(color[2]);
}

void GraphAddParticleTriangle(const float* positions, const float* color, const float* uvs, int32_t /*unused*/,
                              CTexture* texture, int32_t blend, int32_t pass)
{
    GraphDeviceState& state = GraphDevice();
    ++state.trianglesSubmitted;
    for (int32_t i = 0; i < 3; ++i)
    {
        if (!InBox(positions + 4 * i))
            return;
    }
    ++state.trianglesDrawn;
    ParticleBatch* batch = GraphFindParticleBatch(texture, KindTriangles, blend, pass);
    if (batch == nullptr || !MakeRoom(*batch, 3))
        return;
    const uint32_t packed = PackParticleColor(color, blend);
    // The second and third corners change places, which reverses the winding.
    for (const int32_t i : {0, 2, 1})
        batch->vertices[batch->count++] = Vertex(positions + 4 * i, packed, uvs[2 * i], uvs[2 * i + 1]);
    // The capacity is a multiple of 12, so a growing batch lands on it exactly. This flushes the
    // other batches too and does not restore fog; the batch pointer must not be used as this batch
    // afterwards.
    if (batch->count >= GetParticleStorageInfo().capacity)
        GraphFlushParticles(0, 0);
}

void GraphAddParticleQuad(const float* positions, const float* colorA, const float* colorB, const float* uvRect,
                          int32_t /*unused*/, CTexture* texture, int32_t blend, int32_t pass)
{
    GraphDeviceState& state = GraphDevice();
    state.trianglesSubmitted += 2;
    for (int32_t i = 0; i < 4; ++i)
    {
        if (!InBox(positions + 4 * i))
            return;
    }
    state.trianglesDrawn += 2;
    ParticleBatch* batch = GraphFindParticleBatch(texture, KindQuads, blend, pass);
    if (batch == nullptr || !MakeRoom(*batch, 4))
        return;
    const uint32_t a = PackParticleColor(colorA, blend);
    const uint32_t b = PackParticleColor(colorB, blend);
    const float uA = uvRect[0];
    const float vA = uvRect[1];
    const float uB = uvRect[2];
    const float vB = uvRect[3];
    // Corners are stored as 0, 2, 1, 3. The index pattern 0, 1, 2, 2, 1, 3 then makes two
    // triangles that share the edge between corners 2 and 1. Colour A belongs to corners 0 and 2,
    // colour B to corners 1 and 3.
    batch->vertices[batch->count++] = Vertex(positions + 0, a, uA, vB);
    batch->vertices[batch->count++] = Vertex(positions + 8, a, uB, vB);
    batch->vertices[batch->count++] = Vertex(positions + 4, b, uA, vA);
    batch->vertices[batch->count++] = Vertex(positions + 12, b, uB, vA);
    if (batch->count >= GetParticleStorageInfo().capacity)
        GraphFlushParticles(0, 0);
}

void GraphFlushParticleBatch(CTexture* texture, int32_t kind, int32_t blend, int32_t pass)
{
    DeviceTimers& timers = GetDeviceTimers();
    CTimerScope whole(timers.particlesDrawBuff);
    ParticleBatch* batch = GraphLookUpParticleBatch(texture, kind, blend, pass);
    if (batch == nullptr)
        return;
    const int32_t c = batch->count;
    const ParticleStorageInfo storage = GetParticleStorageInfo();
    GraphDeviceState& state = GraphDevice();
    platform::GfxDevice* device = state.device.get();
    // A record can be empty when MakeRoom refused its first primitive. Without a device the
    // waiting vertices are discarded, so the record does not stay in use.
    if (c == 0 || device == nullptr)
    {
        FreeRecord(*batch);
        return;
    }
    GraphTextureSelect(batch->texture, 0, BatchTextureDetailFull);
    RenderStateRecord& record = RenderStates();
    // Blend 0 adds texture times diffuse to the target at full weight; alpha needs no blend factor
    // because PackParticleColor has already multiplied it in.
    if (blend == 0)
    {
        record.render.blendEnable = true;
        record.stage0.colorOp = StageOp::Modulate;
        record.stage0.colorArg1 = StageArg::Texture;
        record.stage0.colorArg2 = StageArg::Diffuse;
        record.render.srcBlend = platform::GfxBlend::One;
        record.render.dstBlend = platform::GfxBlend::One;
        record.dirty = true;
    }
    GraphZWrite(0);
    record.specular = false;
    record.render.specular = false;
    // Fog stays off after this function; GraphFlushParticles turns it back on when asked to.
    record.render.fogEnable = false;
    record.dirty = true;

    int32_t& position = ParticleWritePosition();
    // Quad batches start on a whole quad, so that the quad index pattern addresses their own vertices.
    int32_t start = position < 0 ? 0 : position;
    // Rounds up to a multiple of 4: after a triangle batch ending at 6, a quad batch starts at 8.
    if (kind == KindQuads)
        start = (start + 3) & ~3;
    bool drawn = false;
    if (GraphCheckResource(storage.vertexBuffer, "particle vertex buffer") &&
        GraphCheckResource(kind == KindQuads ? storage.quadIndexBuffer : storage.sequentialIndexBuffer,
                           "particle index buffer"))
    {
        platform::GfxMapMode mode = platform::GfxMapMode::NoOverwrite;
        // NoOverwrite promises the device that vertices it may still be reading are left alone.
        // Once the batch no longer fits behind them, or the position is -1, Discard asks for fresh
        // contents and writing restarts at 0.
        if (position < 0 || start + c > storage.capacity)
        {
            start = 0;
            mode = platform::GfxMapMode::Discard;
        }
        CTimerScope dx2(timers.particlesDrawDX2);
        void* target = device->MapBuffer(storage.vertexBuffer, static_cast<uint32_t>(start) * sizeof(ParticleVertex),
                                         static_cast<uint32_t>(c) * sizeof(ParticleVertex), mode);
        if (target != nullptr)
        {
            {
                CTimerScope dx3(timers.particlesDrawDX3);
                std::memcpy(target, batch->vertices.GetData(), static_cast<size_t>(c) * sizeof(ParticleVertex));
            }
            device->UnmapBuffer(storage.vertexBuffer);
            drawn = true;
        }
    }
    if (drawn)
    {
        GraphApplyStates(platform::GfxVertexFormat::Particle);
        CountDraw(kind == KindQuads ? c / 4 * 2 : c / 3);
        // Four vertices take six indices, so a quad batch of 8 vertices at start 8 draws 12
        // indices from index 12. For triangles the index equals the vertex number, so start serves
        // directly.
        if (kind == KindQuads)
            device->DrawIndexed(platform::GfxPrimitive::Triangles, platform::GfxVertexFormat::Particle,
                                storage.vertexBuffer, storage.quadIndexBuffer, 0, static_cast<uint32_t>(start * 6 / 4),
                                static_cast<uint32_t>(c / 4 * 6));
        else
            device->DrawIndexed(platform::GfxPrimitive::Triangles, platform::GfxVertexFormat::Particle,
                                storage.vertexBuffer, storage.sequentialIndexBuffer, 0, static_cast<uint32_t>(start),
                                static_cast<uint32_t>(c / 3 * 3));
        GraphParticleVerticesCopied() += static_cast<uint32_t>(c);
        position = start + c;
    }
    // Depth writing and specular are switched on outright, whatever they were before the batch.
    GraphZWrite(1);
    if (blend == 0)
        GraphBlendOff();
    record.specular = true;
    record.render.specular = true;
    record.dirty = true;
    FreeRecord(*batch);
}

void GraphFlushParticles(int32_t drawQuadsFirst, int32_t restoreFog)
{
    DeviceTimers& timers = GetDeviceTimers();
    if (drawQuadsFirst != 0)
        CGraphQuads::Instance().Draw();
    {
        CTimerScope draw(timers.particlesDraw);
        CTimerScope dx(timers.particlesDrawDX);
        // Counting the records in use lets the pass loop end as soon as that many batches have
        // been flushed.
        int32_t inUse = 0;
        for (int32_t i = 0; ParticleBatch* batch = GetParticleBatch(i); ++i)
            inUse += batch->kind != 0 ? 1 : 0;
        int32_t drawn = 0;
        for (int32_t pass = 0; pass <= LastFlushedPass && drawn < inUse; ++pass)
        {
            // Flushing frees a record but leaves it in the list, so walking by index stays valid.
            for (int32_t i = 0; ParticleBatch* batch = GetParticleBatch(i); ++i)
            {
                if (batch->kind != 0 && batch->pass == pass)
                {
                    GraphFlushParticleBatch(batch->texture, batch->kind, batch->blend, batch->pass);
                    ++drawn;
                }
            }
        }
        // Makes the next batch begin with a discard at the start of the vertex buffer.
        ParticleWritePosition() = -1;
    }
    if (restoreFog != 0)
    {
        RenderStateRecord& record = RenderStates();
        record.render.fogEnable = record.fogSwitch != 0 && FogAllowed() != 0;
        record.dirty = true;
    }
}

// Throws away waiting batches without drawing them, then trims the vertex arrays that the free
// records still hold.
void GraphResetParticles()
{
    for (int32_t i = 0; ParticleBatch* batch = GetParticleBatch(i); ++i)
    {
        if (batch->kind != 0)
            FreeRecord(*batch);
    }
    int32_t held = 0;
    for (int32_t i = 0; ParticleBatch* batch = GetParticleBatch(i); ++i)
        held += batch->vertices.GetSize();
    // Goes from the last record back, emptying arrays above 256 vertices until the total is within
    // 50000. With 51200 held, emptying a last array of 2048 leaves 49152 and the walk stops.
    for (int32_t i = GetParticleStorageInfo().recordCount - 1; i >= 0 && held > KeptVertices; --i)
    {
        ParticleBatch* batch = GetParticleBatch(i);
        const int32_t size = batch->vertices.GetSize();
        if (size > GrowStep)
            batch->vertices.SetSize(0, -1, 1);
        held -= size;
    }
    ParticleWritePosition() = -1;
}
