/*
 * Collects the terrain's screen quads in batches and draws them from shared buffers. Batches are
 * numbered as they start; BatchesPerBlock of them share one block with a vertex and an index
 * buffer, and links join the batches of one head from the newest back to the oldest. A frame has a
 * fixed order: Add fills the mapped blocks, UnlockAll unmaps them and marks them drawable, and
 * only then do DrawChain and DrawTexture produce anything. Each batch slot owns a reference to its
 * texture.
 */
#include "graphics/terrain/TerrainQuadStore.h"

#include "core/TraceLog.h"
#include "graphics/device/CGraphBuffer.h"
#include "graphics/device/DrawCounters.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/TextureState.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "graphics/terrain/TerrainTextures.h"
#include "graphics/terrain/TerrainTimers.h"
#include "graphics/terrain/WaterSurface.h"

#include <cstring>

namespace
{

constexpr int32_t IndicesPerBatch = TerrainQuadStore::QuadsPerBatch * 6;

template <class Buffer>
void ReleaseBuffer(Buffer*& buffer)
{
    if (buffer != nullptr)
        buffer->Release();
    buffer = nullptr;
}

} // namespace

TerrainQuadStore& TerrainQuadStore::Instance()
{
    static TerrainQuadStore store;
    return store;
}

TerrainQuadStore::~TerrainQuadStore()
{
    Release();
}

// Buffers are created on first use and kept for later frames; only the mapping is renewed.
void TerrainQuadStore::OpenBlock(int32_t block)
{
    Block& b = m_blocks[static_cast<size_t>(block)];
    if (b.vertices == nullptr)
        b.vertices = GraphCreateVertexBuffer(VerticesPerBlock);
    if (b.indices == nullptr)
        b.indices = GraphCreateIndexBuffer(IndicesPerBlock);
    // A view that was never drawn leaves its blocks mapped.
    if (b.vertexData != nullptr)
    {
        b.vertices->Unlock();
        b.indices->Unlock();
    }
    b.vertexData = nullptr;
    b.indexData = nullptr;
    b.drawable = false;
    if (b.vertices != nullptr && b.indices != nullptr)
    {
        // Discard gives up the old contents, so nothing written in an earlier frame may be
        // expected here.
        b.vertexData = static_cast<ScreenVertex*>(b.vertices->Lock(0, VerticesPerBlock, platform::GfxMapMode::Discard));
        b.indexData = static_cast<uint16_t*>(b.indices->Lock(0, IndicesPerBlock, platform::GfxMapMode::Discard));
    }
    if (b.vertexData == nullptr || b.indexData == nullptr)
    {
        GraphDevice().lastResult = -1;
        TraceLog("Terrain quads: the buffers of block %d could not be mapped; its quads are skipped this frame",
                 block);
        // Either both pointers are set or neither is: a single successful mapping is undone. That
        // lets UnlockAll test vertexData alone.
        if (b.vertexData != nullptr)
            b.vertices->Unlock();
        if (b.indexData != nullptr)
            b.indices->Unlock();
        b.vertexData = nullptr;
        b.indexData = nullptr;
    }
    else
    {
        GraphDevice().lastResult = 0;
    }
}

void TerrainQuadStore::StartBatch(int32_t& head, CTexture* texture, int32_t frame)
{
    const int32_t b = m_count;
    const auto blocks = static_cast<int32_t>(m_blocks.size());
    // Keeps a block in hand beyond the current one: batch 0 grows the store from 0 to 1 block,
    // batch 1 from 1 to 2. Growing by one is enough, as m_count rises by one per call. The resize
    // can move the blocks, so no reference to one may be held across this call; Add fetches its
    // own afterwards.
    if ((b + BatchesPerBlock) / BatchesPerBlock >= blocks)
    {
        m_blocks.resize(static_cast<size_t>(blocks + 1));
        const auto slots = static_cast<size_t>(blocks + 1) * BatchesPerBlock;
        m_links.resize(slots, -1);
        m_textures.resize(slots, nullptr);
        m_frames.resize(slots, 0);
        m_quads.resize(slots, 0);
    }
    // Numbers rise without gaps, so a block is mapped exactly when its first batch starts.
    if (b % BatchesPerBlock == 0)
        OpenBlock(b / BatchesPerBlock);
    const auto i = static_cast<size_t>(b);
    m_links[i] = head;
    // The new reference is taken before the slot's old one is released. If both are the same
    // texture, its count cannot drop to zero in between.
    if (texture != nullptr)
        ++texture->m_refs;
    if (m_textures[i] != nullptr)
        TextureRelease(m_textures[i]);
    m_textures[i] = texture;
    m_frames[i] = frame;
    m_quads[i] = 0;
    // The old head was stored as the link above, so the chain now starts at the new batch; a
    // negative head ends it.
    head = b;
    m_count = b + 1;
}

void TerrainQuadStore::Add(int32_t& head, CTexture* texture, int32_t frame, int32_t diagonal, const ScreenVertex* quad)
{
    // Texture and frame are used only when a batch starts. A head must therefore be kept to one
    // texture and frame, or later quads are drawn with the texture of the batch they fall into.
    if (head < 0 || m_quads[static_cast<size_t>(head)] >= QuadsPerBatch)
        StartBatch(head, texture, frame);
    const int32_t b = head;
    const int32_t q = m_quads[static_cast<size_t>(b)];
    const int32_t s = b % BatchesPerBlock;
    Block& block = m_blocks[static_cast<size_t>(b / BatchesPerBlock)];
    // In an unmapped block the quad is dropped without being counted, so the batch stays open and
    // takes no space.
    if (block.vertexData == nullptr || block.indexData == nullptr)
        return;
    m_quads[static_cast<size_t>(b)] = q + 1;
    // Positions count from the start of the block: quad 2 of its first batch begins at vertex 8
    // and index 12.
    const int32_t c = (s * QuadsPerBatch + q) * 4;
    std::memcpy(block.vertexData + c, quad, 4 * sizeof(ScreenVertex));
    uint16_t* index = block.indexData + (s * QuadsPerBatch + q) * 6;
    // Indices are 16 bits wide and relative to the block, so a block may hold at most 65536
    // vertices.
    const auto v = static_cast<uint16_t>(c);
    const uint16_t diagonalSplit[6] = {v, uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 1), uint16_t(v + 2),
                                       uint16_t(v + 3)};
    const uint16_t mainSplit[6] = {v, uint16_t(v + 2), uint16_t(v + 3), uint16_t(v + 1), v, uint16_t(v + 3)};
    // A non-zero diagonal splits the quad along vertices 1 and 2, zero along 0 and 3.
    std::memcpy(index, diagonal != 0 ? diagonalSplit : mainSplit, sizeof(mainSplit));
}

void TerrainQuadStore::UnlockAll()
{
    CTerrainTimer timer(GetTerrainTimers().drawTerrainQuadUnlock);
    // Rounded up, so a last block that is only partly filled is unmapped too; no batches give 0.
    const int32_t used = (m_count + BatchesPerBlock - 1) / BatchesPerBlock;
    for (int32_t k = 0; k < used && k < static_cast<int32_t>(m_blocks.size()); ++k)
    {
        Block& block = m_blocks[static_cast<size_t>(k)];
        // A block that could not be mapped draws nothing this frame.
        if (block.vertexData == nullptr)
            continue;
        block.vertices->Unlock();
        block.indices->Unlock();
        block.vertexData = nullptr;
        block.indexData = nullptr;
        block.drawable = true;
    }
}

void TerrainQuadStore::DrawBatch(int32_t batch, int32_t detail)
{
    const int32_t quads = m_quads[static_cast<size_t>(batch)];
    const Block& block = m_blocks[static_cast<size_t>(batch / BatchesPerBlock)];
    platform::GfxDevice* device = GetGfxDevice();
    // A block that was never unlocked, or could not be mapped, is passed over here instead of
    // being drawn.
    if (quads <= 0 || device == nullptr || !block.drawable)
        return;
    CTerrainTimer timer(GetTerrainTimers().drawTerrainQuadDraw);
    GraphTextureSelect(m_textures[static_cast<size_t>(batch)], static_cast<uint32_t>(m_frames[static_cast<size_t>(batch)]),
                       detail);
    GraphApplyStates(platform::GfxVertexFormat::Screen);
    const int32_t s = batch % BatchesPerBlock;
    // The base vertex is 0 because the indices already contain the batch's offset; only the first
    // index moves with the slot.
    device->DrawIndexed(platform::GfxPrimitive::Triangles, platform::GfxVertexFormat::Screen,
                        block.vertices->GetBuffer(), block.indices->GetBuffer(), 0,
                        static_cast<uint32_t>(s * IndicesPerBatch), static_cast<uint32_t>(quads * 6));
    CountDraw(2 * quads);
    GraphDeviceState& state = GraphDevice();
    state.trianglesSubmitted += static_cast<uint32_t>(2 * quads);
    state.trianglesDrawn += static_cast<uint32_t>(2 * quads);
}

void TerrainQuadStore::DrawChain(int32_t head, int32_t detail)
{
    // A chain never links forward; the count bounds a damaged one.
    for (int32_t b = head, steps = 0; b >= 0 && b < m_count && steps <= m_count; b = m_links[static_cast<size_t>(b)],
                 ++steps)
        DrawBatch(b, detail);
}

void TerrainQuadStore::DrawTexture(const CTexture* texture, int32_t detail)
{
    if (texture == nullptr)
        return;
    // Goes through all batches in the order they were started and ignores the chains, so quads
    // added under different heads with this texture are all drawn.
    for (int32_t b = 0; b < m_count; ++b)
    {
        if (m_textures[static_cast<size_t>(b)] == texture)
            DrawBatch(b, detail);
    }
}

void TerrainQuadStore::ReleaseTextures()
{
    // Covers every slot, including those past m_count that still hold a texture from a fuller
    // frame.
    for (CTexture*& texture : m_textures)
    {
        if (texture != nullptr)
            TextureRelease(texture);
        texture = nullptr;
    }
}

void TerrainQuadStore::ReleaseBuffers()
{
    for (Block& block : m_blocks)
    {
        ReleaseBuffer(block.vertices);
        ReleaseBuffer(block.indices);
        block.vertexData = nullptr;
        block.indexData = nullptr;
        block.drawable = false;
    }
}

void TerrainQuadStore::Release()
{
    ReleaseTextures();
    ReleaseBuffers();
    // Heads kept by callers mean nothing after this. They must be set back to a negative value
    // before the next Add, which uses a non-negative head as an index unchecked.
    m_count = 0;
    m_links = {};
    m_textures = {};
    m_frames = {};
    m_quads = {};
    m_blocks = {};
}

void TerrainQuadAdd(int32_t& head, CTexture* texture, int32_t frame, int32_t diagonal, const ScreenVertex* quad)
{
    CTerrainTimer timer(GetTerrainTimers().drawTerrainQuad);
    TerrainQuadStore::Instance().Add(head, texture, frame, diagonal, quad);
}

namespace
{

constexpr int32_t TerrainDetail = 0x1000;

// Replaceable through SetTerrainWaterPass; with null the water step still sets wrap and fog but
// draws nothing.
void (*s_waterPass)() = &WaterDraw;

} // namespace

void SetTerrainWaterPass(void (*pass)())
{
    s_waterPass = pass;
}

// The argument is either a pass code or the head of a chain. Case labels win over the default, so
// the codes must not coincide with any possible batch number. QuadsUnlock has to come before the
// passes that draw from the store, since its batches are not drawable until then.
void GraphDrawTerrainQuads(int32_t tileOrPass)
{
    TerrainQuadStore& store = TerrainQuadStore::Instance();
    const TerrainTextureSlots& t = TerrainTextures();
    switch (tileOrPass)
    {
    case QuadsUnlock:
        store.UnlockAll();
        return;
    case QuadsTiles:
        store.DrawTexture(t.tiles.Get(), TerrainDetail);
        return;
    case QuadsWater:
        GraphDriver.GraphTextureWrap(0);
        GraphDriver.GraphFog(1);
        if (s_waterPass != nullptr)
            s_waterPass();
        // Set a second time because the water pass may have changed the wrap mode.
        GraphDriver.GraphTextureWrap(0);
        return;
    case QuadsSymbols:
        store.DrawTexture(t.symbols.Get(), TerrainDetail);
        return;
    case QuadsArrows:
        store.DrawTexture(t.arrows.Get(), TerrainDetail);
        return;
    case QuadsResources:
        store.DrawTexture(t.resources.Get(), TerrainDetail);
        return;
    default:
        // A negative value that matches no pass is an empty chain and draws nothing.
        if (tileOrPass >= 0)
            store.DrawChain(tileOrPass, TerrainDetail);
        return;
    }
}
