#pragma once

#include "graphics/device/ScreenVertex.h"

#include <cstdint>
#include <vector>

class CGraphIndexBuffer;
class CGraphVertexBuffer;
class CTexture;

// The terrain's screen quads of the current view, grouped in batches of up to 16 quads of one texture and frame.
// The quads go straight into the mapped device buffers of their block (256 batches); a batch is one draw. Callers
// keep chain heads: -1 for an empty chain, else the newest batch of the chain, whose batches link newest to oldest.
class TerrainQuadStore
{
public:
    static constexpr int32_t QuadsPerBatch = 16;
    static constexpr int32_t BatchesPerBlock = 256;
    static constexpr int32_t VerticesPerBlock = BatchesPerBlock * QuadsPerBatch * 4;
    static constexpr int32_t IndicesPerBlock = BatchesPerBlock * QuadsPerBatch * 6;

    struct Block
    {
        CGraphVertexBuffer* vertices = nullptr;
        CGraphIndexBuffer* indices = nullptr;
        // Write pointers while the block is mapped for this view; null when a map failed or after the unlock.
        ScreenVertex* vertexData = nullptr;
        uint16_t* indexData = nullptr;
        // Written and unmapped: its batches may be drawn.
        bool drawable = false;
    };

    static TerrainQuadStore& Instance();

    // Empties the store for a new view (buffers and batch slots stay).
    void Reset() { m_count = 0; }
    // Appends a quad (corners (x, y), (x, y + 1), (x + 1, y), (x + 1, y + 1)) to the chain; the diagonal flag splits
    // it along corners 1 and 2 instead of 0 and 3. A quad of a block whose buffers could not be made or mapped is
    // dropped.
    void Add(int32_t& head, CTexture* texture, int32_t frame, int32_t diagonal, const ScreenVertex* quad);
    // Unmaps the blocks in use (before any batch is drawn).
    void UnlockAll();
    // Draws a chain from its head, newest batch first.
    void DrawChain(int32_t head, int32_t detail);
    // Draws, in the order they were started, the batches of a texture.
    void DrawTexture(const CTexture* texture, int32_t detail);
    // Lets every batch's texture go (a level's textures change).
    void ReleaseTextures();
    // Lets everything go: textures, buffers and arrays.
    void Release();
    // Device reset: the blocks' buffers go; they are made again when a frame reaches them.
    void ReleaseBuffers();

    int32_t GetCount() const { return m_count; }
    int32_t GetBlockCount() const { return static_cast<int32_t>(m_blocks.size()); }
    int32_t GetSlotCount() const { return static_cast<int32_t>(m_links.size()); }
    int32_t GetLink(int32_t batch) const { return m_links[static_cast<size_t>(batch)]; }
    int32_t GetQuads(int32_t batch) const { return m_quads[static_cast<size_t>(batch)]; }
    int32_t GetFrame(int32_t batch) const { return m_frames[static_cast<size_t>(batch)]; }
    CTexture* GetTexture(int32_t batch) const { return m_textures[static_cast<size_t>(batch)]; }
    const Block& GetBlock(int32_t block) const { return m_blocks[static_cast<size_t>(block)]; }

private:
    TerrainQuadStore() = default;
    ~TerrainQuadStore();
    void StartBatch(int32_t& head, CTexture* texture, int32_t frame);
    void OpenBlock(int32_t block);
    void DrawBatch(int32_t batch, int32_t detail);

    int32_t m_count = 0;
    std::vector<int32_t> m_links;
    std::vector<CTexture*> m_textures;
    std::vector<int32_t> m_frames;
    std::vector<int32_t> m_quads;
    std::vector<Block> m_blocks;
};

// Queues a quad on a chain of the store.
void TerrainQuadAdd(int32_t& head, CTexture* texture, int32_t frame, int32_t diagonal, const ScreenVertex* quad);

// What GraphDrawTerrainQuads draws besides a chain (n >= 0).
enum TerrainQuadPass : int32_t
{
    QuadsUnlock = -1,
    QuadsTiles = -2,
    QuadsWater = -3,
    QuadsSymbols = -4,
    QuadsArrows = -5,
    QuadsResources = -6,
};

// The water pass that GraphDrawTerrainQuads(QuadsWater) runs (WaterDraw until another is set; null: none).
void SetTerrainWaterPass(void (*pass)());
