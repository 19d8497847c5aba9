// The tunnel level of a view: lights, floors, rock, overlays, walls and the translucent walls.
#include "app/state/GameFlowValues.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/TunnelView.h"
#include "tests/graphics/TerrainQuadsFixture.h"
#include "world/DemoWorld.h"

#include <algorithm>
#include <vector>

namespace graphicstest
{
namespace
{

enum class Call
{
    Partial,
    Fog,
    Culled,
    RgbaCulled,
};

struct Drawn
{
    Call call;
    int32_t batch;
    const CTexture* texture;
    uint32_t frame;
    int32_t texturing;
    GraphTriangleVertex v[3];
};

std::vector<Drawn> s_drawn;
int32_t s_texturing = 1;

void Note(Call call, const GraphTriangleVertex* c, int32_t batch)
{
    Drawn d{call, batch, GraphTextureState().texture, GraphTextureState().selector, s_texturing, {c[0], c[1], c[2]}};
    s_drawn.push_back(d);
}

// Cells of the 3 x 3 view: tunnel cells with their numbers, all else rock.
class TunnelView : public TerrainQuadsFixture
{
protected:
    void SetUp() override
    {
        TerrainQuadsFixture::SetUp();
        m_profiles = TunnelProfiles();
        m_state = g_nGameState.load();
        GraphDriver.GraphDrawTriangleFogPartial = [](const GraphTriangleVertex* c, int32_t b) { Note(Call::Partial, c, b); };
        GraphDriver.GraphDrawTriangleFog = [](const GraphTriangleVertex* c, int32_t b) { Note(Call::Fog, c, b); };
        GraphDriver.GraphDrawTriangleFogCulled = [](const GraphTriangleVertex* c) { Note(Call::Culled, c, 1); };
        GraphDriver.GraphDrawTriangleRGBAFogCulled = [](const GraphTriangleVertex* c) { Note(Call::RgbaCulled, c, 1); };
        GraphDriver.GraphTextureEnable = [](int32_t on) { s_texturing = on; };
        GraphDriver.GraphBlendAlpha = [] {};
        s_drawn.clear();
        s_texturing = 1;
        TerrainState().tunnelProfilesLoaded = 1;
        TerrainTextureSlots& t = TerrainTextures();
        t.tunnelFloor.Adopt(floor = new CTexture);
        t.tunnelWall.Adopt(wall = new CTexture);
        TunnelProfiles() = TunnelProfileTable{};
        SetProfile(0, 0.25f);
        for (TerrainVertexLight& l : TerrainState().lights)
            SetEdgeClass(l, 7);
    }
    void TearDown() override
    {
        GraphTextureResetState();
        TunnelProfiles() = m_profiles;
        g_nGameState = m_state;
        s_drawn.clear();
        TerrainQuadsFixture::TearDown();
    }

    // Tunnel n: point 0 on the floor edge, points 1..5 `offset` outwards and 0.2 higher each, alpha 0.5.
    static void SetProfile(int32_t n, float offset)
    {
        TunnelRecord& r = TunnelProfiles()[static_cast<size_t>(n)];
        for (int32_t i = 0; i < TunnelPointCount; ++i)
            r.points[i] = {i == 0 ? 0.0f : offset, 0.2f * static_cast<float>(i), 0.2f * static_cast<float>(i), 1.0f,
                           0.0f, 127.5f};
    }
    static void Dig(int32_t x, int32_t y, uint8_t number = 0)
    {
        CellLayers().cellWord[CellIndex(x, y)] |= CCellLayers::TunnelDug;
        CellLayers().tunnelByte[CellIndex(x, y)] = number;
    }
    static int32_t Count(Call call)
    {
        int32_t n = 0;
        for (const Drawn& d : s_drawn)
            n += d.call == call ? 1 : 0;
        return n;
    }

    static const TerrainVertexLight& Light(int32_t x, int32_t y)
    {
        return TerrainState().lights[static_cast<size_t>(TerrainVertexIndex(x, y))];
    }
    static const TerrainVertexColor& Color(int32_t x, int32_t y)
    {
        return TerrainState().colors[static_cast<size_t>(TerrainVertexIndex(x, y))];
    }

    CTexture* floor = nullptr;
    CTexture* wall = nullptr;

private:
    TunnelProfileTable m_profiles{};
    int32_t m_state = 0;
};

TEST_F(TunnelView, SwitchedOffOnlyClassifiesTheEdges)
{
    Dig(1, 1);
    TerrainState().features[FeatureTunnelView] = 0;
    GraphDrawTunnelView();
    EXPECT_TRUE(s_drawn.empty());
    EXPECT_EQ(GetEdgeClass(Light(3, 3)), 3);

    // The translucent walls: the view switch off, or both wall switches off, draw nothing; the edges are classified
    // whenever the pass gets past those switches, also when only switch 6 is on.
    const struct
    {
        int32_t view;
        int32_t walls;
        int32_t translucent;
        int32_t edge;
        int32_t triangles;
    } cases[] = {
        {0, 1, 1, 3, 0},
        {1, 0, 0, 7, 0},
        {1, 1, 0, 3, 0},
        {1, 0, 1, 3, 40},
    };
    for (const auto& c : cases)
    {
        TerrainState().features[FeatureTunnelView] = c.view;
        TerrainState().features[FeatureTunnelWalls] = c.walls;
        TerrainState().features[FeatureTransparentTunnels] = c.translucent;
        for (TerrainVertexLight& l : TerrainState().lights)
            SetEdgeClass(l, 7);
        s_drawn.clear();
        DrawTunnelWalls();
        EXPECT_EQ(GetEdgeClass(Light(3, 3)), c.edge) << c.view << c.walls << c.translucent;
        EXPECT_EQ(Count(Call::RgbaCulled), c.triangles) << c.view << c.walls << c.translucent;
    }
}

TEST_F(TunnelView, WallEndsMeetBendAndContinue)
{
    const float o = 0.25f;
    const struct
    {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> cells;
        int32_t side;
        int32_t end;
        int32_t d;
        float x;
        float y;
    } cases[] = {
        // Isolated: the right wall's first end and the top wall's second end meet.
        {"isolated right", {{1, 1}}, 0, 0, -1, 2 + o, 1 - o},
        {"isolated top", {{1, 1}}, 3, 1, -1, 2 + o, 1 - o},
        {"isolated left", {{1, 1}}, 1, 0, -1, 1 - o, 2 + o},
        {"isolated bottom", {{1, 1}}, 2, 1, -1, 1 - o, 2 + o},
        // Straight along y: the walls end on the corner line.
        {"straight right", {{1, 0}, {1, 1}, {1, 2}}, 0, 0, 0, 2 + o, 1},
        {"straight left", {{1, 0}, {1, 1}, {1, 2}}, 1, 1, 0, 1 - o, 1},
        // Diagonal to (x + 1, y - 1): both walls bend towards the passage.
        {"diagonal right", {{1, 1}, {2, 0}}, 0, 0, 1, 2 + o, 1 + o},
        {"diagonal top", {{1, 1}, {2, 0}}, 3, 1, 1, 2 - o, 1 - o},
    };
    for (const auto& c : cases)
    {
        ResetCellLayersForTests();
        for (const auto& [x, y] : c.cells)
            Dig(x, y);
        const TunnelWallEnd e = TunnelWallEndAt(1, 1, c.side, c.end);
        EXPECT_EQ(e.d, c.d) << c.name;
        EXPECT_FLOAT_EQ(e.points[5].x, c.x) << c.name;
        EXPECT_FLOAT_EQ(e.points[5].y, c.y) << c.name;
        EXPECT_FLOAT_EQ(e.points[5].height, 1.0f) << c.name;
    }
}

TEST_F(TunnelView, AnIsolatedCellGetsFourWallsOnItsEdgesAndTheTranslucentOnesFaceTheOtherWay)
{
    SetProfile(0, 0.0f);
    Dig(1, 1);
    GraphDrawTunnelView();
    // One floor (two triangles) and four walls of five quads.
    ASSERT_EQ(Count(Call::Culled), 40);
    // Every wall point lies over a corner of the cell: x 100 or 200 (plus the height's nothing), at depth 8 + h.
    for (const Drawn& d : s_drawn)
    {
        if (d.call != Call::Culled)
            continue;
        EXPECT_EQ(d.texture, wall);
        for (const GraphTriangleVertex& v : d.v)
        {
            EXPECT_TRUE(v.x == 150.0f || v.x == 250.0f) << v.x;
            EXPECT_TRUE(v.y == 150.0f || v.y == 250.0f) << v.y;
            EXPECT_FLOAT_EQ(v.fog, 255.0f);
        }
    }
    // The right wall first: second end (2, 2) point 0, point 1, then first end (2, 1) point 0.
    const Drawn& first = *std::find_if(s_drawn.begin(), s_drawn.end(), [](const Drawn& d) { return d.call == Call::Culled; });
    EXPECT_FLOAT_EQ(first.v[0].y, 250.0f);
    EXPECT_FLOAT_EQ(first.v[1].z, 8.2f);
    EXPECT_FLOAT_EQ(first.v[2].y, 150.0f);
    EXPECT_FLOAT_EQ(first.v[2].u, 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(first.v[0].u, 63.0f / 64.0f);
    EXPECT_FLOAT_EQ(first.v[1].v, 0.8f);

    s_drawn.clear();
    DrawTunnelWalls();
    ASSERT_EQ(Count(Call::RgbaCulled), 40);
    const Drawn& back = s_drawn[0];
    // (second i + 1, second i, first i): the opaque wall's first two corners swapped.
    EXPECT_FLOAT_EQ(back.v[0].z, 8.2f);
    EXPECT_FLOAT_EQ(back.v[1].y, 250.0f);
    EXPECT_FLOAT_EQ(back.v[1].z, 8.0f);
    EXPECT_FLOAT_EQ(back.v[2].y, 150.0f);
    EXPECT_FLOAT_EQ(back.v[0].a, 127.5f);
    EXPECT_FLOAT_EQ(back.v[0].v, 0.8f);
}

TEST_F(TunnelView, WallLightsKeepTheLargerChannelClampedBeforeTheBrightness)
{
    Dig(1, 1);
    TunnelRecord& r = TunnelProfiles()[0];
    r.light1 = {1, {0, 0, 0.9f, 0.2f, 0.0f}};
    r.light2 = {1, {0, 0, 0.1f, 0.8f, 0.0f}};
    TerrainState().lights[static_cast<size_t>(TerrainVertexIndex(2, 2))].brightness = 100.0f;
    GraphDrawTunnelView();
    // (1, 1): the top wall's first light and the left wall's second; 0.3 of ambient on top.
    EXPECT_FLOAT_EQ(Color(1, 1).r, 255.0f);
    EXPECT_FLOAT_EQ(Color(1, 1).g, 255.0f);
    EXPECT_FLOAT_EQ(Color(1, 1).b, 0.3f * 255.0f);
    // (2, 2): the bottom wall's first light, the right wall's second; brightness 100 after the clamp.
    EXPECT_FLOAT_EQ(Color(2, 2).r, 100.0f);
    EXPECT_FLOAT_EQ(Color(2, 2).g, 100.0f);
    // A vertex no wall touches keeps the ambient.
    EXPECT_FLOAT_EQ(Color(3, 3).r, 0.3f * 255.0f);
}

TEST_F(TunnelView, RockIsBlackOutsideTheEditorAndNotDrawnInIt)
{
    Dig(1, 1, 70); // a damaged number byte: drawn as tunnel 0
    GraphDrawTunnelView();
    int32_t black = 0;
    for (const Drawn& d : s_drawn)
    {
        if (d.call != Call::Partial)
            continue;
        EXPECT_EQ(d.batch, 1);
        if (d.texturing == 0)
        {
            ++black;
            EXPECT_FLOAT_EQ(d.v[0].r + d.v[1].g + d.v[2].b, 0.0f);
            EXPECT_FLOAT_EQ(d.v[0].fog, 1.0f);
            EXPECT_FLOAT_EQ(d.v[0].z, 7.95f);
        }
        else
        {
            EXPECT_EQ(d.texture, floor);
            EXPECT_EQ(d.frame, 0u);
            EXPECT_FLOAT_EQ(d.v[0].z, 8.0f);
        }
    }
    EXPECT_EQ(black, 16); // eight rock cells
    EXPECT_EQ(Count(Call::Partial), 18);
    EXPECT_EQ(s_texturing, 1);

    g_nGameState = GameStateEditor;
    s_drawn.clear();
    GraphDrawTunnelView();
    EXPECT_EQ(Count(Call::Partial), 2);
    EXPECT_EQ(s_drawn[0].batch, 0);
}

TEST_F(TunnelView, TheCellUnderTheMouseIsPickedOnLevelOne)
{
    Dig(1, 1);
    const struct
    {
        float mx;
        float my;
        int32_t x;
        int32_t y;
        float depth;
    } cases[] = {
        {180.0f, 220.0f, 1, 1, 24.0f},
        {260.0f, 120.0f, 2, 0, 3.0f * 7.95f},
        {-500.0f, 120.0f, -1, -1, 10000.0f},
    };
    for (const auto& c : cases)
    {
        BeginTerrainPick();
        Frame().mouseX = c.mx;
        Frame().mouseY = c.my;
        GraphDrawTunnelView();
        EXPECT_EQ(TerrainPick().x, c.x) << c.mx;
        EXPECT_EQ(TerrainPick().y, c.y) << c.mx;
        EXPECT_EQ(TerrainPick().level, c.x < 0 ? -1 : 1) << c.mx;
        EXPECT_NEAR(TerrainPick().depth, c.depth, 1e-4f) << c.mx;
    }
}

TEST_F(TunnelView, ArrowsShowTheLinksOfTheCellAndTheNeighboursTurned)
{
    TerrainState().features[FeatureMovementArrows] = 1;
    Dig(1, 1);
    uint32_t* words = CellLayers().cellWord;
    words[CellIndex(1, 1)] |= 0x3u << 8;
    words[CellIndex(1, 2)] |= 1u << 8;
    words[CellIndex(2, 1)] |= 1u << 9;
    words[CellIndex(0, 2)] |= 1u << 11;
    words[CellIndex(2, 2)] |= 5u << 26; // symbol code 5: frame 11
    GraphDrawTunnelView();
    std::vector<std::pair<const CTexture*, uint32_t>> overlays;
    for (const Drawn& d : s_drawn)
    {
        if (d.call != Call::Fog)
            continue;
        overlays.emplace_back(d.texture, d.frame);
        EXPECT_FLOAT_EQ(d.v[0].z, 8.0f + 5.0f / 256.0f);
        EXPECT_FLOAT_EQ(d.v[0].r, 255.0f);
        if (d.texture == arrows && d.frame == 11u)
        {
            // The turned picture: corner (x, y + 1) of the first triangle at (31/32, 1/32).
            EXPECT_FLOAT_EQ(d.v[0].u, 31.0f / 32.0f);
        }
    }
    const std::vector<std::pair<const CTexture*, uint32_t>> expected = {
        {arrows, 3}, {arrows, 3}, {arrows, 11}, {arrows, 11}, {symbols, 11}, {symbols, 11}};
    // Other cells carry links of their own too ((1, 2), (2, 1), (0, 2)): only cell (1, 1) and the symbol are checked.
    int32_t found = 0;
    for (const auto& e : expected)
        found += std::count(overlays.begin(), overlays.end(), e) > 0 ? 1 : 0;
    EXPECT_EQ(found, 6);
}

TEST_F(TunnelView, CellsBeyondTheMapAreRock)
{
    Dig(255, 255);
    CellLayers().tunnelByte[CellIndex(255, 255)] = 65;
    EXPECT_FALSE(IsTunnelCell(256, 255));
    EXPECT_FALSE(IsTunnelCell(-1, 0));
    EXPECT_EQ(TunnelNumberAt(255, 255), 0);
    EXPECT_EQ(TunnelNumberAt(-1, 300), 0);
    for (int32_t side = 0; side < 4; ++side)
    {
        for (int32_t end = 0; end < 2; ++end)
            EXPECT_EQ(TunnelWallEndAt(255, 255, side, end).d, -1) << side << end;
    }
}

TEST_F(TunnelView, TheDemoTunnelsAreDugWithTheirLinksAndSymbols)
{
    EXPECT_EQ(AddDemoTunnels(*world, 1, 1), 17);
    EXPECT_TRUE(IsTunnelCell(9, 1));
    EXPECT_TRUE(IsTunnelCell(6, 8));
    EXPECT_FALSE(IsTunnelCell(6, 2));
    EXPECT_EQ(TunnelNumberAt(5, 3), 1);
    const uint32_t* words = CellLayers().cellWord;
    // The passage links each cell to the one west of it; the isolated cell links nowhere.
    EXPECT_NE(words[CellIndex(2, 1)] & CellEdgeBit(1, 1), 0u);
    EXPECT_EQ(words[CellIndex(9, 5)] & 0xF00u, 0u);
    EXPECT_EQ(words[CellIndex(1, 1)] >> 26, 1u);
    EXPECT_EQ(words[CellIndex(5, 1)] >> 26, 7u);
    // The view's cells 0..2 hold the passage's west end: its walls are drawn.
    GraphDrawTunnelView();
    EXPECT_GT(Count(Call::Culled), 0);
}

} // namespace
} // namespace graphicstest
