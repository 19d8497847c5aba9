// The terrain quad batches: chains, blocks, drawing and failed buffers.
#include "graphics/device/GraphDriver.h"
#include "tests/graphics/TerrainQuadsFixture.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace graphicstest
{
namespace
{

using TerrainQuadStoreTest = TerrainQuadsFixture;

// Stamps the tag into x and the corner number into y, so vertices read back from the buffer show
// which quad and corner they came from.
void Quad(ScreenVertex* quad, float tag)
{
    for (int32_t k = 0; k < 4; ++k)
        quad[k] = ScreenVertex{tag, static_cast<float>(k), 0.5f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 0.0f, 0.0f};
}

std::vector<std::string> Draws(platform::RecordingGfxDevice& device)
{
    return device.LinesStartingWith("DrawIndexed");
}

// The first index of a logged indexed draw.
uint32_t FirstIndex(const std::string& line)
{
    unsigned primitive = 0;
    char format[32] = {};
    unsigned vb = 0;
    unsigned ib = 0;
    int base = 0;
    unsigned first = 0;
    unsigned count = 0;
    // The width 31 leaves room for the terminator in `format`; a line that doesn't match leaves
    // `first` at 0.
    std::sscanf(line.c_str(), "DrawIndexed %u %31s %u %u %d %u %u", &primitive, format, &vb, &ib, &base, &first,
                &count);
    return first;
}

TEST_F(TerrainQuadStoreTest, TheSeventeenthQuadStartsALinkedBatchDrawnFirst)
{
    ScreenVertex quad[4];
    Quad(quad, 1.0f);
    int32_t head = -1;
    Store().Reset();
    // A batch holds 16 quads: the first 16 fill batch 0, then the 17th opens batch 1, which links
    // back to 0 and becomes the chain's head.
    for (int32_t q = 0; q < 17; ++q)
        TerrainQuadAdd(head, tiles, 7, 0, quad);
    ASSERT_EQ(Store().GetCount(), 2);
    EXPECT_EQ(head, 1);
    EXPECT_EQ(Store().GetLink(1), 0);
    EXPECT_EQ(Store().GetLink(0), -1);
    EXPECT_EQ(Store().GetQuads(0), 16);
    EXPECT_EQ(Store().GetQuads(1), 1);
    // One reference belongs to the fixture's texture slot and one to each of the two batches.
    EXPECT_EQ(tiles->m_refs, 3);

    Device().ClearLog();
    GraphDriver.GraphDrawTerrainQuads(QuadsUnlock);
    GraphDriver.GraphDrawTerrainQuads(head);
    const std::vector<std::string> draws = Draws(Device());
    ASSERT_EQ(draws.size(), 2u);
    // A batch owns 16 * 6 = 96 indices, so batch 1 starts at index 96, and its single quad takes
    // 6. The text after the last space is the index count.
    EXPECT_EQ(FirstIndex(draws[0]), 96u);
    EXPECT_EQ(draws[0].substr(draws[0].rfind(' ')), " 6");
    EXPECT_EQ(FirstIndex(draws[1]), 0u);
    EXPECT_EQ(draws[1].substr(draws[1].rfind(' ')), " 96");
}

TEST_F(TerrainQuadStoreTest, BlocksGrowOneAheadAndTheTwoHundredFiftySeventhBatchOpensBlockOne)
{
    ScreenVertex quad[4];
    Quad(quad, 2.0f);
    Store().Reset();
    // Each head starts at -1, so every add below opens its own batch although texture and frame
    // are the same.
    std::vector<int32_t> heads(300, -1);
    TerrainQuadAdd(heads[0], tiles, 0, 0, quad);
    EXPECT_EQ(Store().GetBlockCount(), 1);
    TerrainQuadAdd(heads[1], tiles, 0, 0, quad);
    EXPECT_EQ(Store().GetBlockCount(), 2);
    // A block has 256 batch slots; the second one is set up as soon as batch 1 starts, long before
    // it is needed.
    EXPECT_EQ(Store().GetSlotCount(), 512);
    Device().ClearLog();
    for (int32_t b = 2; b < 257; ++b)
        TerrainQuadAdd(heads[static_cast<size_t>(b)], tiles, 0, 0, quad);
    EXPECT_EQ(Store().GetCount(), 257);
    // Batch 256 is the first in block 1, and by then block 2 stands ready as the next spare.
    EXPECT_EQ(Store().GetBlockCount(), 3);
    // Block 1's buffers were made and mapped with the batch that opened it.
    EXPECT_EQ(Device().CountLines("MapBuffer"), 2);

    // A later frame with no more batches grows nothing and maps the used blocks afresh.
    GraphDriver.GraphDrawTerrainQuads(QuadsUnlock);
    Store().Reset();
    Device().ClearLog();
    for (int32_t b = 0; b < 257; ++b)
    {
        // The old heads name batches of the frame that Reset ended, so each chain has to begin
        // again at -1.
        heads[static_cast<size_t>(b)] = -1;
        TerrainQuadAdd(heads[static_cast<size_t>(b)], tiles, 0, 0, quad);
    }
    EXPECT_EQ(Store().GetBlockCount(), 3);
    // Two used blocks with a vertex and an index buffer each give four maps; the spare third block
    // is not mapped.
    EXPECT_EQ(Device().CountLines("MapBuffer"), 4);
    EXPECT_EQ(Device().CountLines("CreateBuffer"), 0);
    GraphDriver.GraphDrawTerrainQuads(QuadsUnlock);
    EXPECT_EQ(Device().CountLines("UnmapBuffer"), 4);
}

TEST_F(TerrainQuadStoreTest, ChainsOfOneTextureStaySeparateAndDrawByTextureInStartOrder)
{
    ScreenVertex quad[4];
    Quad(quad, 3.0f);
    Store().Reset();
    int32_t first = -1;
    int32_t second = -1;
    int32_t other = -1;
    TerrainQuadAdd(first, tiles, 5, 0, quad);
    TerrainQuadAdd(other, symbols, 5, 0, quad);
    TerrainQuadAdd(second, tiles, 5, 0, quad);
    EXPECT_EQ(Store().GetCount(), 3);
    GraphDriver.GraphDrawTerrainQuads(QuadsUnlock);

    // Batches are numbered in the order they start: `first` is 0, `other` 1 and `second` 2. At 96
    // indices each, the tile batches begin at 0 and 192 and the symbol batch at 96.
    const struct
    {
        int32_t pass;
        std::vector<uint32_t> firstIndices;
    } cases[] = {
        {QuadsTiles, {0, 192}},
        {QuadsSymbols, {96}},
        {QuadsArrows, {}},
        {QuadsResources, {}},
    };
    for (const auto& c : cases)
    {
        Device().ClearLog();
        GraphDriver.GraphDrawTerrainQuads(c.pass);
        const std::vector<std::string> draws = Draws(Device());
        ASSERT_EQ(draws.size(), c.firstIndices.size()) << c.pass;
        for (size_t i = 0; i < draws.size(); ++i)
            EXPECT_EQ(FirstIndex(draws[i]), c.firstIndices[i]) << c.pass;
    }
}

TEST_F(TerrainQuadStoreTest, TheDiagonalFlagSplitsAlongCornersOneAndTwo)
{
    ScreenVertex quad[4];
    Quad(quad, 4.0f);
    Store().Reset();
    int32_t head = -1;
    TerrainQuadAdd(head, tiles, 0, 0, quad);
    TerrainQuadAdd(head, tiles, 0, 1, quad);
    GraphDriver.GraphDrawTerrainQuads(QuadsUnlock);
    // Without the flag the triangles (0, 2, 3) and (1, 0, 3) share corners 0 and 3. The second
    // quad's corners are 4 to 7, and its triangles share 5 and 6, its own corners 1 and 2.
    const uint16_t expected[12] = {0, 2, 3, 1, 0, 3, 4, 6, 5, 5, 6, 7};
    const uint16_t* indices = Indices();
    EXPECT_TRUE(std::equal(expected, expected + 12, indices));
    EXPECT_EQ(Vertices()[4].x, 4.0f);
    EXPECT_EQ(Vertices()[7].y, 3.0f);
}

TEST_F(TerrainQuadStoreTest, ABlockThatCannotBeMappedSkipsItsQuadsWithOneTraceLine)
{
    ScreenVertex quad[4];
    Quad(quad, 5.0f);
    Store().Reset();
    Device().SetMapsFail(true);
    int32_t head = -1;
    // Twenty quads need two batches of the same block, so a trace line per batch or per quad would
    // show up as a second match below.
    for (int32_t q = 0; q < 20; ++q)
        TerrainQuadAdd(head, tiles, 0, 0, quad);
    // Mapping works again before the draw calls, so what they skip depends only on the failure met
    // while quads were added.
    Device().SetMapsFail(false);
    Device().ClearLog();
    GraphDriver.GraphDrawTerrainQuads(QuadsUnlock);
    GraphDriver.GraphDrawTerrainQuads(QuadsTiles);
    GraphDriver.GraphDrawTerrainQuads(head);
    EXPECT_EQ(Device().CountLines("DrawIndexed"), 0);
    // Nothing was mapped, so there is nothing to unmap either.
    EXPECT_EQ(Device().CountLines("UnmapBuffer"), 0);
    const std::string trace = Trace();
    const std::string line = "could not be mapped";
    ASSERT_NE(trace.find(line), std::string::npos);
    // The second search starts just past the first hit; finding nothing there proves a single
    // line.
    EXPECT_EQ(trace.find(line, trace.find(line) + 1), std::string::npos);

    // The next frame maps the block again and draws.
    Store().Reset();
    head = -1;
    TerrainQuadAdd(head, tiles, 0, 0, quad);
    GraphDriver.GraphDrawTerrainQuads(QuadsUnlock);
    GraphDriver.GraphDrawTerrainQuads(QuadsTiles);
    EXPECT_EQ(Device().CountLines("DrawIndexed"), 1);
}

TEST_F(TerrainQuadStoreTest, ReleasingLetsTexturesAndBuffersGo)
{
    ScreenVertex quad[4];
    Quad(quad, 6.0f);
    Store().Reset();
    int32_t head = -1;
    TerrainQuadAdd(head, tiles, 0, 0, quad);
    EXPECT_EQ(tiles->m_refs, 2);
    // This drops the batch's reference and leaves the slot's, so the texture itself lives on; the
    // blocks stay until Release.
    ReleaseTerrainQuadTextures();
    EXPECT_EQ(tiles->m_refs, 1);
    Store().Release();
    EXPECT_EQ(Store().GetBlockCount(), 0);
    EXPECT_EQ(Store().GetSlotCount(), 0);
}

} // namespace
} // namespace graphicstest
