// The terrain translation, the terrain frame step and the vertex light queries.
#include "app/state/GameFlowValues.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/terrain/TerrainFrame.h"
#include "graphics/terrain/TerrainTranslate.h"
#include "players/EditorArrows.h"
#include "players/SymbolFrames.h"
#include "tests/graphics/TerrainQuadsFixture.h"

namespace graphicstest
{
namespace
{

using TerrainTranslation = TerrainQuadsFixture;

// Sets ground and water of a vertex, not of a whole cell, in 1/256 units; up to four cells share
// the change.
void SetGround(int32_t x, int32_t y, int32_t ground, int32_t water)
{
    CellLayers().height[CellIndex(x, y)] = static_cast<uint16_t>(ground);
    CellLayers().water[CellIndex(x, y)] = static_cast<uint16_t>(water);
}

// The record is found through the current view rectangle, so (x, y) must lie inside it.
const TerrainVertexScreen& ScreenAt(int32_t x, int32_t y)
{
    return TerrainState().screen[static_cast<size_t>(TerrainVertexIndex(x, y))];
}

const TerrainVertexColor& ColorAt(int32_t x, int32_t y)
{
    return TerrainState().colors[static_cast<size_t>(TerrainVertexIndex(x, y))];
}

// Empties the store first, so the quad counts that follow belong to this one translation. Batch
// numbers start from 0 again as well.
void Translate()
{
    TerrainQuadStore::Instance().Reset();
    TerrainTranslate(1, 1, 0, 1);
}

TEST_F(TerrainTranslation, WaterLevelDecidesDryVerticesAndDeepGround)
{
    // Only red gets added light, so red against green tells whether a vertex was treated as dry:
    // (0.5 + 0.25) * 255 against 0.5 * 255.
    for (TerrainVertexLight& light : TerrainState().lights)
        light.added[0] = 0.25f;
    SetGround(1, 1, 256, 256); // exactly at water level: dry
    SetGround(2, 1, 256, 257);
    SetGround(1, 2, 0, 600);   // 600 below the surface: drawn 512 below it
    SetGround(2, 2, 100, 600); // 500 below: keeps its height
    Translate();
    EXPECT_FLOAT_EQ(ColorAt(1, 1).r, 0.75f * 255.0f);
    EXPECT_FLOAT_EQ(ColorAt(1, 1).g, 0.5f * 255.0f);
    // Water one unit above the ground already makes the vertex wet, and the added light is left
    // out.
    EXPECT_FLOAT_EQ(ColorAt(2, 1).r, 0.5f * 255.0f);
    // The surface is at 600, so the ground is drawn at 600 - 512 = 88 in place of 0.
    EXPECT_FLOAT_EQ(ScreenAt(1, 2).depth, 88.0f / 256.0f);
    EXPECT_FLOAT_EQ(ScreenAt(2, 2).depth, 100.0f / 256.0f);
    // Vertex (3, 1) was left alone and lands at 100 * 3 + 50 and 100 * 1 + 50.
    EXPECT_FLOAT_EQ(ScreenAt(3, 1).x, 350.0f);
    EXPECT_FLOAT_EQ(ScreenAt(3, 1).y, 150.0f);
    // Nine cells, one tile quad each, with the colour and the fog factor of their corners.
    EXPECT_EQ(QuadsOf(tiles), 9);
    const ScreenVertex& corner = Vertices()[0];
    EXPECT_EQ(corner.diffuse, 0xFFBF8080u); // dry vertex (0, 0): red 191.25, green and blue 127.5 to even
    // The fog factor of 200 travels in the top byte of the specular colour.
    EXPECT_EQ(corner.specular, 200u << 24);
}

TEST_F(TerrainTranslation, CellsOffTheScreenOrBehindTheEyeGiveNoQuadAndNoPick)
{
    BeginTerrainPick();
    Frame().mouseX = -1950.0f; // over cell (0, 0)
    Frame().mouseY = 100.0f;
    ::Projection().viewport.centreX = -2001.0f; // column 0 lies 2001 pixels left of the screen
    Translate();
    // The three cells of column 0 drop out. Columns 1 and 2 start at -1901 and -1801, also left of
    // the screen, yet their six cells are still queued.
    EXPECT_EQ(QuadsOf(tiles), 6);
    // The mouse lies within cell (0, 0), which spans -2001 to -1901, so it is the skipped cell
    // that leaves the pick empty.
    EXPECT_EQ(TerrainPick().x, -1);

    ::Projection().viewport.centreX = 50.0f;
    // Pixel (100, 100) is the middle of cell (0, 0) again, now on the screen, so only the depth
    // can rule it out.
    Frame().mouseX = 100.0f;
    GraphDevice().depthOffset = -0.001f; // every corner maps to a negative depth
    Translate();
    EXPECT_EQ(Store().GetCount(), 0);
    EXPECT_EQ(TerrainPick().x, -1);
}

TEST_F(TerrainTranslation, OfOverlappingCellsTheNearerCornerZeroWins)
{
    // Row 2 raised by two units folds up over rows 0 and 1: cells (1, 0) and (1, 2) both cover pixel (200, 100)
    // (cell (1, 1) faces away).
    ::Projection().viewProjectionMatrix.m[2][1] = -1.0f;
    // A height of 512 is 2 units, which the matrix turns into 200 pixels upwards: row 2 moves from
    // y = 250 to 50. Cell (1, 0) then covers 50 to 150 and cell (1, 2) covers 50 to 350.
    for (int32_t x = 0; x < Side; ++x)
        SetGround(x, 2, 512, 0);
    const struct
    {
        float depthPerRow;
        int32_t pickedY;
    } cases[] = {
        {0.0f, 0},   // equal depth: the first cell found stays
        {-0.1f, 2},  // farther rows nearer the eye
        {0.1f, 0},
    };
    // Depth becomes 1 + row * depthPerRow, and height no longer affects it. At -0.1 corner zero of
    // cell (1, 2) has 0.8 against 1.0 for cell (1, 0) and wins; at 0.1 it has 1.2 and loses.
    for (const auto& c : cases)
    {
        ::Projection().viewProjectionMatrix.m[1][2] = c.depthPerRow;
        ::Projection().viewProjectionMatrix.m[3][2] = 1.0f;
        ::Projection().viewProjectionMatrix.m[2][2] = 0.0f;
        // A new pick for each case keeps the cell found in the case before from competing.
        BeginTerrainPick();
        Frame().mouseX = 200.0f;
        Frame().mouseY = 100.0f;
        Translate();
        EXPECT_EQ(TerrainPick().x, 1) << c.depthPerRow;
        EXPECT_EQ(TerrainPick().y, c.pickedY) << c.depthPerRow;
        EXPECT_EQ(TerrainPick().level, 0);
    }
}

TEST_F(TerrainTranslation, ArrowsFollowTheLinksOfTheCellAndItsNeighbours)
{
    Translate();
    EXPECT_EQ(QuadsOf(arrows), 0);

    uint32_t* words = CellLayers().cellWord;
    // Bits 4 to 7 hold the four links, and the arrow frame is those bits as a number from 1 to 15.
    // Each neighbour below gets the one link that cell (1, 1) looks up in it.
    words[CellIndex(1, 1)] = 0xF0;
    words[CellIndex(1, 2)] = 1u << 4;
    words[CellIndex(2, 1)] = 1u << 5;
    words[CellIndex(2, 2)] = 1u << 6;
    words[CellIndex(0, 2)] = 1u << 7;
    Translate();
    // Cell (1, 1): all four own links and all four stored in its neighbours.
    EXPECT_EQ(QuadsOf(arrows, 15), 2);
    // Each single link shows twice: once on its own cell, once on the cell that it points from.
    for (const int32_t frame : {1, 2, 4, 8})
        EXPECT_EQ(QuadsOf(arrows, frame), 2) << frame;
    // Two quads of frame 15 on cell (1, 1), plus two for each of the four single links.
    EXPECT_EQ(QuadsOf(arrows), 10);
    // Arrows are grey by brightness, the second turned by half a turn.
    TerrainQuadStore::Instance().UnlockAll();
    bool found = false;
    for (int32_t b = 0; b < Store().GetCount(); ++b)
    {
        if (Store().GetTexture(b) == arrows && Store().GetFrame(b) == 15)
        {
            // A batch takes 16 * 4 = 64 vertices, so v[0] opens its first quad and v[4] its
            // second. Vertices() reads block 0, which is enough for these few batches.
            const ScreenVertex* v = Vertices() + b * 64;
            // White comes from the brightness of 255; the vertex colour of 0.5 would have given
            // grey.
            EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);
            EXPECT_FLOAT_EQ(v[0].u, 1.0f / 32.0f);
            EXPECT_FLOAT_EQ(v[4].u, 31.0f / 32.0f);
            found = true;
        }
    }
    // Without this, a missing batch would let the loop pass with nothing checked.
    EXPECT_TRUE(found);
}

TEST_F(TerrainTranslation, SymbolsPastTheTableShowNothing)
{
    // Codes count from 1 and sit in the cell word from bit 20 up. Code 26 is the last that shows a
    // symbol; -1 stands for no quad at all.
    const struct
    {
        uint32_t code;
        int32_t frame;
    } cases[] = {{1, 0}, {20, 63}, {26, 0}, {27, -1}, {63, -1}};
    for (const auto& c : cases)
    {
        CellLayers().cellWord[CellIndex(1, 1)] = c.code << 20;
        Translate();
        EXPECT_EQ(QuadsOf(symbols), c.frame >= 0 ? 1 : 0) << c.code;
        if (c.frame >= 0)
        {
            EXPECT_EQ(QuadsOf(symbols, c.frame), 1) << c.code;
        }
    }
    // Not on wet cells.
    CellLayers().cellWord[CellIndex(1, 1)] = 1u << 20;
    // Vertex (2, 2) is the far corner of cell (1, 1); one corner under water is enough to make the
    // cell wet.
    SetGround(2, 2, 0, 10);
    Translate();
    EXPECT_EQ(QuadsOf(symbols), 0);
}

TEST_F(TerrainTranslation, MarksDrawTheFramesTheirTableNames)
{
    // The level editor rewrites single entries of the table for its tools; the next frame draws them.
    struct RestoreTable
    {
        // The table is global, so the destructor puts it back however the test body is left.
        ~RestoreTable() { TerrainMarkTiles = SymbolFrameTable; }
    } restore;
    // Entries 40 and 63 are drawn as they are, while -1 and 64 lie outside the frames 0 to 63 and
    // show nothing.
    const struct
    {
        uint32_t code;
        int32_t entry;
        int32_t frame;
    } cases[] = {{17, 40, 40}, {1, 63, 63}, {2, -1, -1}, {3, 64, -1}};
    for (const auto& c : cases)
    {
        // Code 17 reads entry 16, as code 0 has no entry.
        TerrainMarkTiles[c.code - 1] = c.entry;
        CellLayers().cellWord[CellIndex(1, 1)] = c.code << 20;
        Translate();
        EXPECT_EQ(QuadsOf(symbols), c.frame >= 0 ? 1 : 0) << c.code;
        if (c.frame >= 0)
        {
            EXPECT_EQ(QuadsOf(symbols, c.frame), 1) << c.code;
        }
    }
}

TEST_F(TerrainTranslation, ResourceTilesBelowTheLimitKeepTheirOrientation)
{
    world->m_byMaxResources = 10;
    // Bit 7 flags a resource and the low seven bits are its amount. With the limit at 10, amount
    // 10 is left out and amount 9 is drawn with frame 9.
    CellLayers().resource[CellIndex(1, 1)] = 0x80 | 10;
    CellLayers().resource[CellIndex(2, 1)] = 0x80 | 9;
    CellLayers().resource[CellIndex(1, 2)] = 9; // no resource flag
    Translate();
    EXPECT_EQ(QuadsOf(resources), 1);
    EXPECT_EQ(QuadsOf(resources, 9), 1);
    TerrainQuadStore::Instance().UnlockAll();
    const auto uvs = [&]
    {
        // The resource batch is the last one started.
        const int32_t b = Store().GetCount() - 1;
        const ScreenVertex* v = Vertices() + b * 64;
        // Three corners are enough to tell every turn or mirroring of the tile apart.
        return std::vector<float>{v[0].u, v[0].v, v[1].u, v[1].v, v[2].u, v[2].v};
    };
    const std::vector<float> first = uvs();
    Translate();
    TerrainQuadStore::Instance().UnlockAll();
    // The second translation must turn the tile the same way, or it would flicker from frame to
    // frame.
    EXPECT_EQ(uvs(), first);

    // Hidden from the local player: not drawn.
    CellLayers().hiddenMask[0][BlockIndex(0, 0)] = 1;
    // The mask has one entry for a block of cells, so the entry of block (0, 0) also hides cell
    // (2, 1).
    Translate();
    EXPECT_EQ(QuadsOf(resources), 0);
}

TEST_F(TerrainTranslation, TheLargestResourceAmountHasNoTileFrame)
{
    // A world limit above the 127 resource frames: amount 127 shows nothing, 126 its frame.
    world->m_byMaxResources = 200;
    // Both amounts are under the limit of 200, so only the frame range 0 to 126 can reject 127.
    CellLayers().resource[CellIndex(1, 1)] = 0x80 | 127;
    CellLayers().resource[CellIndex(2, 1)] = 0x80 | 126;
    Translate();
    EXPECT_EQ(QuadsOf(resources), 1);
    EXPECT_EQ(QuadsOf(resources, 126), 1);
}

TEST_F(TerrainTranslation, NothingWithoutALocalPlayer)
{
    // The view's records from SetUp stay filled. TearDown makes these two calls once more, so both
    // have to bear being repeated.
    CGame::CloseGame();
    CGame::SetCurrentWorld(nullptr);
    Translate();
    EXPECT_EQ(Store().GetCount(), 0);
}

TEST(TerrainScreenTriangle, WindingAndEdges)
{
    const float a[2] = {0.0f, 0.0f};
    const float b[2] = {0.0f, 10.0f};
    const float c[2] = {10.0f, 10.0f};
    // The triangle holds the points with 0 <= x <= y <= 10. (0, 5) and (5, 5) lie on its edges and
    // count as inside, (6, 5) is just past the diagonal, and (2, 5) fails once the other winding
    // is asked for.
    const struct
    {
        float px;
        float py;
        int32_t winding;
        int32_t inside;
    } cases[] = {
        {2.0f, 5.0f, 1, 1}, {0.0f, 5.0f, 1, 1}, {5.0f, 5.0f, 1, 1}, {6.0f, 5.0f, 1, 0},
        {2.0f, 5.0f, 0, 0}, {-1.0f, 5.0f, 1, 0},
    };
    for (const auto& t : cases)
    {
        const float p[2] = {t.px, t.py};
        EXPECT_EQ(PointInScreenTriangle(a, b, c, p, t.winding), t.inside) << t.px << "," << t.py;
    }
    // The other winding qualifies the reversed triangle; a degenerate one holds nothing.
    const float p[2] = {2.0f, 5.0f};
    EXPECT_EQ(PointInScreenTriangle(a, c, b, p, 0), 1);
    // The point equals the doubled corner, yet a triangle without area still doesn't contain it.
    EXPECT_EQ(PointInScreenTriangle(a, a, c, a, 1), 0);
}

class TerrainFrameStep : public TerrainQuadsFixture
{
protected:
    // The arrow key and the game state are globals that the base fixture doesn't restore, so they
    // are reset here before its own teardown.
    void TearDown() override
    {
        SetEditorArrowsKey(0);
        g_nGameState = CGame::StateStartUp;
        TerrainQuadsFixture::TearDown();
    }
};

TEST_F(TerrainFrameStep, TranslationOffStillClassifiesTheEdges)
{
    TerrainState().features[FeatureTranslation] = 0;
    // No edge class is 9, so a record that was passed over would show in the checks below.
    for (TerrainVertexLight& light : TerrainState().lights)
        light.edge = 9.0f;
    TerrainBuildFrame();
    EXPECT_EQ(Store().GetCount(), 0);
    // All records are equal, which gives record 0 class 3. Record 3 ends the first row and gets 1;
    // record 12 starts the last row and gets 2.
    EXPECT_EQ(GetEdgeClass(TerrainState().lights[0]), 3);
    EXPECT_EQ(GetEdgeClass(TerrainState().lights[Side - 1]), 1);
    EXPECT_EQ(GetEdgeClass(TerrainState().lights[Side * (Side - 1)]), 2);

    TerrainState().features[FeatureTranslation] = 1;
    TerrainBuildFrame();
    EXPECT_EQ(QuadsOf(tiles), 9);
}

TEST_F(TerrainFrameStep, TheEditorLinkKeyShowsArrowsOnlyInTheEditor)
{
    CellLayers().cellWord[CellIndex(1, 1)] = 0x10;
    // With the feature off, arrows can come only from the editor's key.
    TerrainState().features[FeatureMovementArrows] = 0;
    const struct
    {
        int32_t state;
        int32_t key;
        int32_t arrows;
    } cases[] = {
        {CGame::StateEditor, 1, 1},
        {CGame::StateEditor, 0, 0},
        {CGame::StateSingle, 1, 0},
    };
    for (const auto& c : cases)
    {
        g_nGameState = c.state;
        SetEditorArrowsKey(c.key);
        TerrainBuildFrame();
        // One link makes two quads, one on its own cell and one on the neighbour that looks it up.
        EXPECT_EQ(QuadsOf(arrows, 1), 2 * c.arrows) << c.state << " " << c.key;
    }
}

TEST(TerrainEdgeClasses, TwoByTwoViewClassifiesRecordZeroAndForcesTheBorders)
{
    // There is no fixture here, so the test swaps the shared state out itself and swaps it back at
    // the end.
    TerrainRendererState saved;
    std::swap(saved, TerrainState());
    TerrainState().viewWidth = 2;
    TerrainState().viewCount = 4;
    TerrainVertexLight a;
    TerrainVertexLight b;
    b.brightness = 100.0f;
    // Records 0 and 1 form the first row, 2 and 3 the second. Equal pairs along both rows give 1,
    // equal pairs along both columns give 2, both together 3, and a single odd corner 0.
    const struct
    {
        TerrainVertexLight r[4];
        int32_t e0;
    } cases[] = {
        {{a, a, a, a}, 3},
        {{a, a, b, b}, 1},
        {{a, b, a, b}, 2},
        {{a, a, a, b}, 0},
        {{a, b, b, a}, 0},
    };
    for (const auto& c : cases)
    {
        TerrainState().lights.assign(std::begin(c.r), std::end(c.r));
        ComputeEdgeClasses();
        EXPECT_EQ(GetEdgeClass(TerrainState().lights[0]), c.e0);
        // The last column is always 1, the last row 2 and their shared corner 3, whatever the
        // brightness there.
        EXPECT_EQ(GetEdgeClass(TerrainState().lights[1]), 1);
        EXPECT_EQ(GetEdgeClass(TerrainState().lights[2]), 2);
        EXPECT_EQ(GetEdgeClass(TerrainState().lights[3]), 3);
        // The meshes' terrain lighting reads the same class.
        EXPECT_EQ(LightMapMode(TerrainState().lights[0]), c.e0);
    }
    std::swap(saved, TerrainState());
}

TEST(TerrainLightAt, ReadsByTheLinearIndexAndFallsBackToAmbient)
{
    TerrainRendererState saved;
    std::swap(saved, TerrainState());
    const TerrainViewRect savedRect = ViewRect();
    ViewRect() = {10, 12, 20, 21};
    TerrainState().viewWidth = 3;
    TerrainState().viewCount = 6;
    TerrainState().colors.resize(6);
    TerrainState().lights.resize(6);
    for (int32_t i = 0; i < 6; ++i)
    {
        // Red equals the record's index and fog is ten times that, so each answer names the record
        // it was read from.
        TerrainState().colors[static_cast<size_t>(i)].r = static_cast<float>(i);
        TerrainState().lights[static_cast<size_t>(i)].fog = 10.0f * static_cast<float>(i);
    }
    GetLightState().ambient[0] = 0.5f;
    float color[3] = {};
    float fog = 0.0f;
    // The index is (9 - 10) + (21 - 20) * 3 = 2; x isn't checked against the rectangle, only the
    // resulting index counts.
    GetTerrainLightAt(9, 21, color, &fog); // left of x0 on the second row: the first row's last vertex
    EXPECT_EQ(color[0], 2.0f);
    EXPECT_EQ(fog, 20.0f);
    GetTerrainLightAt(12, 21, color, &fog);
    EXPECT_EQ(color[0], 5.0f);
    // Here the index is 0 + 2 * 3 = 6, one past the last record, so the answer is ambient 0.5 *
    // 255 = 127.5 with a fog of 1.
    GetTerrainLightAt(10, 22, color, &fog);
    EXPECT_EQ(color[0], 127.5f);
    EXPECT_EQ(fog, 1.0f);
    GetLightState() = RendererLightState();
    ViewRect() = savedRect;
    std::swap(saved, TerrainState());
}

} // namespace
} // namespace graphicstest
