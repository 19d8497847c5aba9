// The processor mesh transforms: projection and clipping, position owners, texture scrolling, lighting by the scene
// and the terrain light map, the cursor test, and the skin transform.
#include "graphics/device/GraphDriver.h"
#include "graphics/device/PendingEntries.h"
#include "tests/graphics/MeshTransformFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace graphicstest
{
namespace
{

using Transform = int32_t (*)(const MeshTransformDesc*);

TEST_F(MeshTransformTest, VerticesOutsideTheScreenBoxOrTheDepthRangeAreClipped)
{
    struct Case
    {
        Vec3 p;
        int32_t view;   // game view and previews
        int32_t effect; // the effect transform tests depth below 0 only
    };
    // The box reaches 200 pixels beyond a 640 x 480 screen on all sides: x from -200 to 840 and y
    // from -200 to 680, with the limits themselves inside. Depth may be 0.001 to 1 in the game
    // view and previews. The effect transform has the same upper limit but accepts depths down to
    // 0, so 0.0009 is clipped by the first two and kept by the third.
    const Case cases[] = {
        {{-200.5f, 10.0f, 0.5f}, 1, 1},  {{-200.0f, 10.0f, 0.5f}, 0, 0}, {{840.0f, 10.0f, 0.5f}, 0, 0},
        {{840.5f, 10.0f, 0.5f}, 1, 1},   {{10.0f, -200.5f, 0.5f}, 1, 1}, {{10.0f, 680.5f, 0.5f}, 1, 1},
        {{10.0f, 10.0f, 1.0f}, 0, 0},    {{10.0f, 10.0f, 1.0001f}, 1, 1}, {{10.0f, 10.0f, 0.001f}, 0, 0},
        {{10.0f, 10.0f, 0.0009f}, 1, 0}, {{10.0f, 10.0f, -0.001f}, 1, 1},
    };
    for (const Case& c : cases)
    {
        const std::vector<CMeshVertex> v = Vertices({c.p});
        const MeshTransformDesc d = Desc(v);
        GraphTransformMeshView(&d);
        // All three transforms write the same clip record, so it is checked after each call,
        // before the next one replaces it.
        EXPECT_EQ(Clip(0).offScreen, c.view) << c.p.x << " " << c.p.y << " " << c.p.z;
        GraphTransformMeshTimed(&d);
        EXPECT_EQ(Clip(0).offScreen, c.view) << c.p.x << " " << c.p.y << " " << c.p.z;
        GraphTransformMeshAnimUV(&d);
        EXPECT_EQ(Clip(0).offScreen, c.effect) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
    EXPECT_EQ(MeshTransforms().vertexCount, 1);
}

TEST_F(MeshTransformTest, ProjectionUsesTheViewportAndTheDepthRange)
{
    // With w = 2 the point (1, 1, 0.8) becomes (0.5, 0.5, 0.4). The viewport then gives x = 320 +
    // 0.5 x 320 = 480 and y = 240 - 0.5 x 240 = 120, and the depth range gives 0.4 x 0.5 + 0.25 =
    // 0.45.
    Projection().viewport = {320.0f, 240.0f, 0.0f, 0.0f, 320.0f, -240.0f};
    GraphDevice().depthScale = 0.5f;
    GraphDevice().depthOffset = 0.25f;
    Mat4 world = MatrixIdentity();
    world.m[3][3] = 2.0f; // w = 2 halves x, y and depth
    WorldTransform.SetWorld(world);
    const std::vector<CMeshVertex> v = Vertices({{1.0f, 1.0f, 0.8f}});
    const MeshTransformDesc d = Desc(v);
    GraphTransformMeshView(&d);
    // Put back before the checks, because the mesh fixture's TearDown does not restore the depth
    // range.
    GraphDevice().depthScale = 1.0f;
    GraphDevice().depthOffset = 0.0f;
    EXPECT_FLOAT_EQ(Out(0).x, 480.0f);
    EXPECT_FLOAT_EQ(Out(0).y, 120.0f);
    EXPECT_FLOAT_EQ(Out(0).z, 0.4f * 0.5f + 0.25f);
    // The output is already divided by w, so rhw is written as 1 and not as 1 / 2.
    EXPECT_FLOAT_EQ(Out(0).rhw, 1.0f);
}

TEST_F(MeshTransformTest, SharedPositionsTakeTheOwnersWorkButKeepTheirColourAndUVs)
{
    LightMap(0, 0, 4, 4);
    // Without added light the map brings brightness and fog alone, so a difference in diffuse can
    // come from the sun and the normals only.
    for (TerrainVertexLight& l : DeviceTerrain().lights)
        l.added[0] = l.added[1] = l.added[2] = 0.0f;
    // The owner is off to the left at x = -300 and therefore clipped. Vertex 1 would be on screen
    // at its own position, so its clip mark can only be the owner's.
    std::vector<CMeshVertex> v = Vertices({{-300.0f, 1.6f, 0.5f}, {99.0f, 99.0f, 0.9f}});
    v[1].positionHead = 0; // shares vertex 0's position: its own position is never read
    // The chain links position owners. Vertex 1 no longer is one, so the chain that Vertices built
    // from 0 to 1 has to end at 0.
    v[0].nextHead = -1;
    v[1].normal = {0.0f, 0.0f, -1.0f};
    v[0].u = 0.25f;
    v[1].u = 0.75f;
    const MeshTransformDesc d = Desc(v);
    GraphTransformMeshView(&d);
    EXPECT_EQ(Out(1).x, Out(0).x);
    EXPECT_EQ(Out(1).y, Out(0).y);
    EXPECT_EQ(Out(1).z, Out(0).z);
    // The fog goes with the position, so it is the owner's as well.
    EXPECT_EQ(Out(1).specular, Out(0).specular);
    EXPECT_EQ(Clip(1).offScreen, 1);
    EXPECT_NE(Out(1).diffuse, Out(0).diffuse); // the normal facing away gets no sun
    EXPECT_EQ(Out(0).u, 0.25f);
    EXPECT_EQ(Out(1).u, 0.75f);
}

TEST_F(MeshTransformTest, TextureScrollingFollowsTheCounterAndTheFlags)
{
    struct Case
    {
        uint32_t flags;
        float view; // game view and previews
        float effect;
    };
    // At counter 13 the flag 0x08 adds 13 mod 4 = 1 quarter and 0x20 adds 13 / 64 = 0.203125. With
    // both set, the game view and previews take the 0x08 step alone, while the effect transform
    // adds the two: 0.25 + 0.203125 = 0.453125.
    const Case cases[] = {
        {0x08, 0.25f, 0.25f},
        {0x20, 0.203125f, 0.203125f},
        {0x28, 0.25f, 0.453125f},
        {0x00, 0.0f, 0.0f},
    };
    MeshTransforms().currentFrame = 13;
    std::vector<CMeshVertex> v = Vertices({{10.0f, 10.0f, 0.5f}});
    v[0].u = 0.5f;
    v[0].v = 0.125f;
    for (const Case& c : cases)
    {
        const MeshTransformDesc d = Desc(v, c.flags);
        const Transform view[] = {&GraphTransformMeshView, &GraphTransformMeshTimed};
        for (Transform t : view)
        {
            t(&d);
            EXPECT_FLOAT_EQ(Out(0).u, 0.5f + c.view) << c.flags;
            // Scrolling moves u; v passes through unchanged with all four flag values.
            EXPECT_FLOAT_EQ(Out(0).v, 0.125f);
        }
        GraphTransformMeshAnimUV(&d);
        EXPECT_FLOAT_EQ(Out(0).u, 0.5f + c.effect) << c.flags;
    }
}

TEST_F(MeshTransformTest, TheGameViewAnswersWhetherTheCursorLiesInTheMeshBounds)
{
    // The second owner is clipped but still widens the bounds.
    const std::vector<CMeshVertex> v = Vertices({{10.0f, 10.0f, 0.5f}, {-300.0f, 50.0f, 0.5f}});
    const MeshTransformDesc d = Desc(v);
    struct Case
    {
        float x;
        float y;
        int32_t result;
    };
    // The bounds run from x = -300 to 10 and from y = 10 to 50, edges included. (-100, 20) is
    // inside thanks to the clipped owner, (10, 10) is a corner and counts, and (0, 51) is one
    // pixel too low. The last case is the cursor position the fixture sets by default.
    const Case cases[] = {{20.0f, 20.0f, 0}, {-100.0f, 20.0f, 1}, {10.0f, 10.0f, 1}, {0.0f, 51.0f, 0},
                          {-10000.0f, -10000.0f, 0}};
    for (const Case& c : cases)
    {
        Projection().cursorX = c.x;
        Projection().cursorY = c.y;
        EXPECT_EQ(GraphTransformMeshView(&d), c.result) << c.x << " " << c.y;
        // The timed transform does no cursor test and answers 1 wherever the cursor is.
        EXPECT_EQ(GraphTransformMeshTimed(&d), 1);
    }
}

TEST_F(MeshTransformTest, MeshesBelowTheGroundTakeTheUnderGroundColours)
{
    // The light comes straight from above and the normals point up, so the sun counts in full.
    // Above ground the grey is 0.75 x 255 = 191.25, rounded to 191. The under-ground colours are
    // black, which makes the blend between the two readable from a single number.
    GraphSetupState& s = GraphSetupData();
    for (int32_t ch = 0; ch < 3; ++ch)
    {
        s.meshAmbient[ch] = 0.25f;
        s.sun[ch] = 0.5f;
        s.undergroundAmbient[ch] = 0.0f;
        s.undergroundSun[ch] = 0.0f;
        s.lightDirection[ch] = ch == 2 ? 1.0f : 0.0f;
    }
    // A height of 256 is one world unit, so this ground lies at 2. The world position (10.4, 19.6)
    // rounds to this cell (10, 20).
    SetHeight(10, 20, 2 * 256 | 0xE000); // two cells; the top bits are not height
    SetHeight(255, 0, 3 * 256);
    Mat4 world = MatrixIdentity();
    world.m[3][0] = 10.4f;
    world.m[3][1] = 19.6f;
    struct Case
    {
        float x;
        float y;
        float z; // vertex height in the object
        int32_t tunnel;
        uint32_t grey;
    };
    // The colours blend over the first unit below the ground. At height 1.5 the point is half a
    // unit under, giving 0.375 x 255 = 95.6, rounded to 96. The point at (300, -5) is held to the
    // map's border, where the ground of 3 puts height 2 a full unit under.
    const Case cases[] = {
        {10.4f, 19.6f, 2.0f, 0, 191}, // on the ground: 0.25 + 0.5
        {10.4f, 19.6f, 1.0f, 0, 0},   // one unit under: the under-ground colours
        {10.4f, 19.6f, 1.5f, 0, 96},  // half way: 0.125 + 0.25
        {10.4f, 19.6f, -50.0f, 1, 191},  // the tunnel's ground lies at -100
        {10.4f, 19.6f, -101.0f, 1, 0},
        {300.0f, -5.0f, 2.0f, 0, 0},  // off the map: the border corner (255, 0), three cells
    };
    for (const Case& c : cases)
    {
        world.m[3][0] = c.x;
        world.m[3][1] = c.y;
        WorldTransform.SetWorld(world);
        CProjection::GetCurrentCamera().tunnel = c.tunnel;
        const std::vector<CMeshVertex> v = Vertices({{0.0f, 0.0f, c.z}});
        const MeshTransformDesc d = Desc(v);
        GraphTransformMeshView(&d);
        // Multiplying by 0x010101 repeats the grey in red, green and blue; alpha stays 255.
        EXPECT_EQ(Out(0).diffuse, 0xFF000000u | c.grey * 0x010101u) << c.z << " " << c.tunnel;
    }
}

TEST_F(MeshTransformTest, FlatTexturesTakeTheBrightnessOnly)
{
    // Half of the brightness 255 is 127.5, which rounds to 128 = 0x80. Ambient light, sun and
    // normals play no part.
    MeshTransforms().flatBrightness = 0.5f;
    // Depth 0 is below the game view's limit, so the vertex is clipped there, yet its colour is
    // still written.
    const std::vector<CMeshVertex> v = Vertices({{0.0f, 0.0f, 0.0f}});
    const MeshTransformDesc d = Desc(v, MeshTextureFlat);
    GraphTransformMeshView(&d); // no light map: brightness 255
    EXPECT_EQ(Out(0).diffuse, 0xFF808080u);
    GraphTransformMeshTimed(&d);
    EXPECT_EQ(Out(0).diffuse, 0xFF808080u);
}

TEST_F(MeshTransformTest, TwinNormalsShareTheirDiffuseFactor)
{
    std::vector<CMeshVertex> v = Vertices({{10.0f, 10.0f, 0.5f}, {20.0f, 10.0f, 0.5f}});
    // Vertex 1 takes the diffuse factor worked out for vertex 0. Its own normal faces away and
    // would have left it with the ambient 0.25, so equal colours prove that the normal was not
    // used.
    v[1].sameNormal = 0;
    v[1].normal = {0.0f, 0.0f, -1.0f}; // not read
    GraphSetupState& s = GraphSetupData();
    const float direction[3] = {0.707f, 0.707f, 1.7f};
    for (int32_t ch = 0; ch < 3; ++ch)
    {
        s.meshAmbient[ch] = 0.25f;
        s.sun[ch] = 0.5f;
        s.lightDirection[ch] = direction[ch];
    }
    // The factor is 1.7 because the light is not normalised: 0.25 + 0.5 x 1.7 = 1.1, which is
    // clamped to 1 and gives full white.
    const MeshTransformDesc d = Desc(v);
    GraphTransformMeshTimed(&d);
    EXPECT_EQ(Out(1).diffuse, Out(0).diffuse);
    EXPECT_EQ(Out(0).specular, 0xFF000000u);
    // Default light: ambient 0.25, sun 0.5 x max(0, n.L) with L = (0.707, 0.707, 1.7) unnormalised.
    EXPECT_EQ(Out(0).diffuse, 0xFFFFFFFFu);
}

TEST_F(MeshTransformTest, TheLightMapIsSampledByTheCellsMode)
{
    LightMap(0, 0, 4, 2); // brightness 10 x cell: row 0 = 0, 10, 20, 30; row 1 = 40, 50, 60, 70
    struct Case
    {
        float x;
        float y;
        int32_t modeOfCell2;
        float brightness;
    };
    // The cell is the coordinate less 0.5, rounded to the nearest whole number with ties to even,
    // and the fraction is the coordinate less that cell. So 2.75 gives cell 2 with fraction 0.75.
    // The four neighbours are weighted by the products of the fractions and their complements.
    // Cells outside the map are held to its border, but the fractions are still those of the
    // point.
    const Case cases[] = {
        {3.0f, 0.5f, 0, 50.0f},  // 2.5 rounds to 2: fx 1, fy 0.5: cells 3 and 7
        {2.75f, 0.75f, 0, 57.5f}, // 0.0625 x 20 + 0.1875 x 30 + 0.1875 x 60 + 0.5625 x 70
        {2.75f, 0.75f, 1, 50.0f}, // towards the next row only: 0.25 x 20 + 0.75 x 60
        {2.75f, 0.75f, 2, 0.25f * 20 + 0.75f * 30}, // towards the next column only
        {2.75f, 0.75f, 3, 20.0f},                   // the cell's own values
        {9.0f, 9.0f, 0, 70.0f},                     // beyond the last column and row: the last cell
        {-4.75f, 0.5f, 0, 22.5f}, // left of the map: column 0 with the point's fractions 0.25 and 0.5
    };
    for (const Case& c : cases)
    {
        // The samples near (2.75, 0.75) fall into cell 2, so its mode is the one that counts. It
        // is set anew for each case because the mode of the case before would remain.
        SetMode(2, c.modeOfCell2);
        const LightMapSample s = SampleLightMap(c.x, c.y);
        EXPECT_FLOAT_EQ(s.brightness, c.brightness) << c.x << " " << c.y << " mode " << c.modeOfCell2;
    }
    // In mode 3 the neighbours are not mixed in, so cell 2 gives its own fog 5 x 2 = 10 and third
    // colour 3 x 2 = 6.
    SetMode(2, 3);
    const LightMapSample s = SampleLightMap(2.75f, 0.75f);
    EXPECT_FLOAT_EQ(s.fog, 10.0f);
    EXPECT_FLOAT_EQ(s.color[2], 6.0f);
}

TEST_F(MeshTransformTest, TheGameViewLightsWithTheLightMap)
{
    LightMap(0, 0, 4, 4);
    // All cells are alike and use mode 3, so the result does not depend on which one is sampled.
    for (TerrainVertexLight& l : DeviceTerrain().lights)
    {
        l.brightness = 200.0f;
        l.fog = 100.0f;
        l.added[0] = 0.5f;
        l.added[1] = l.added[2] = 0.0f;
        l.edge = std::bit_cast<float>(3);
    }
    GraphSetupState& s = GraphSetupData();
    for (int32_t ch = 0; ch < 3; ++ch)
    {
        s.meshAmbient[ch] = 0.25f;
        s.sun[ch] = 0.0f;
    }
    const std::vector<CMeshVertex> v = Vertices({{1.0f, 1.0f, 0.5f}});
    const MeshTransformDesc d = Desc(v);
    GraphTransformMeshView(&d);
    // red: 0.25 + 0.5 x light-map weight 0.5 = 0.5 of brightness 200
    EXPECT_EQ(Out(0).diffuse, 0xFF643232u);
    // The fog value goes into the top byte of the specular word.
    EXPECT_EQ(Out(0).specular, 100u << 24);
}

TEST_F(MeshTransformTest, TheEffectTransformTakesItsColourAndTheFogOverride)
{
    LightMap(0, 0, 4, 4);
    for (TerrainVertexLight& l : DeviceTerrain().lights)
        l.fog = 77.0f;
    const std::vector<CMeshVertex> v = Vertices({{1.0f, 1.0f, 0.5f}, {2.0f, 1.0f, 0.5f}});
    MeshTransformDesc d = Desc(v);
    // The channels are already in 0 to 255 and are rounded: 10.4 to 0x0A, 20.6 to 0x15, 30 to
    // 0x1E, with the fourth, 128 = 0x80, as alpha.
    const float color[4] = {10.4f, 20.6f, 30.0f, 128.0f};
    std::copy(color, color + 4, d.color);
    // An override of 0 means none, so the light map's 77 is used; 128 replaces the map's fog.
    const float overrides[2][2] = {{0.0f, 77.0f}, {128.0f, 128.0f}};
    for (const auto& o : overrides)
    {
        d.fogOverride = o[0];
        EXPECT_EQ(GraphTransformMeshAnimUV(&d), 1);
        for (int32_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(Out(i).specular, static_cast<uint32_t>(o[1]) << 24) << o[0];
            EXPECT_EQ(Out(i).diffuse, 0x800A151Eu);
        }
    }
}

TEST_F(MeshTransformTest, TheSkinTransformAddsWeightedWorldPositions)
{
    const std::vector<CMeshVertex> v = Vertices({{1.0f, 2.0f, 3.0f}, {5.0f, 5.0f, 5.0f}});
    MeshBonesDesc skin;
    skin.vertices = v.data();
    skin.vertexCount = 2;
    skin.bone = MatrixIdentity();
    // Vertex 0 goes from (1, 2, 3) to (11, 102, 3) through the bone and then the world. Half of
    // that is (5.5, 51, 1.5).
    skin.bone.m[3][0] = 10.0f; // the bone moves by 10 along x, then the world by 100 along y
    Mat4 world = MatrixIdentity();
    world.m[3][1] = 100.0f;
    WorldTransform.SetWorld(world);
    const int32_t indices[] = {0, 7}; // 7 lies outside the vertices and is skipped
    const float weights[] = {0.5f, 1.0f};
    skin.indices = indices;
    skin.weights = weights;
    skin.count = 2;
    // The transform adds to what the output already holds, so that several bones can share a
    // vertex. Without clearing first, results left by earlier work would be summed in.
    GraphClearVertices(0, 2);
    EXPECT_EQ(GraphTransformBones(&skin), 1);
    EXPECT_FLOAT_EQ(Out(0).x, 5.5f);
    EXPECT_FLOAT_EQ(Out(0).y, 51.0f);
    EXPECT_FLOAT_EQ(Out(0).z, 1.5f);
    // No listed index refers to vertex 1, so it stays at its cleared value.
    EXPECT_FLOAT_EQ(Out(1).x, 0.0f);
    EXPECT_EQ(Out(1).specular, 255u << 24); // no light map: no fog
}

TEST_F(MeshTransformTest, TheGameViewIsChosenForTheView)
{
    // Selecting stores the function in the driver's table, and callers reach it through that
    // pointer. The call below goes the same way and answers 1 because the cursor is exactly on the
    // one vertex.
    GraphSelectMeshTransform(1);
    EXPECT_EQ(GraphDriver.GraphTransformMesh, &GraphTransformMeshView);
    const std::vector<CMeshVertex> v = Vertices({{10.0f, 10.0f, 0.5f}});
    const MeshTransformDesc d = Desc(v);
    Projection().cursorX = 10.0f;
    Projection().cursorY = 10.0f;
    EXPECT_EQ(GraphDriver.GraphTransformMesh(&d), 1);
}

// A fixed scene through the processor transforms: light-map cells of every mode (one with a brightness that is not a
// number, colours past the clamps), owners off the map, above and under the ground, twin normals, a damaged owner
// link, clipped vertices and texture scrolling. The words and records they write must stay the same to the bit.
TEST_F(MeshTransformTest, EveryTransformKeepsItsExactResults)
{
    // The map has 63 cells, covering x from -3 to 5 and y from 2 to 8. It is smaller than the
    // spread of the vertices, so the border handling is used too.
    LightMap(-3, 2, 9, 7);
    std::vector<TerrainVertexLight>& lights = DeviceTerrain().lights;
    for (size_t c = 0; c < lights.size(); ++c)
    {
        TerrainVertexLight& l = lights[c];
        const float k = static_cast<float>(c);
        // The three colour channels leave the range 0 to 1 in different places: red runs from -0.5
        // to 1.4375, green falls from 1 to below 0, and blue jumps to 2.5 in every fifth cell.
        l.added[0] = 0.03125f * k - 0.5f;
        l.added[1] = 1.0f - 0.0625f * k;
        l.added[2] = c % 5 == 0 ? 2.5f : 0.015625f * k;
        l.brightness = static_cast<float>((c * 37) % 300);
        // The fog runs from -10 in cell 0 to above 255, for example 263 in cell 21, so both of its
        // limits are crossed.
        l.fog = static_cast<float>((c * 53) % 280) - 10.0f;
        // The mode is stored as the bit pattern of an integer in a float field, so bit_cast is
        // needed; a normal conversion would store other bits.
        l.edge = std::bit_cast<float>(static_cast<int32_t>(c % 4));
    }
    // Cell 20 has mode 0, so the value can also spread into samples that mix it with its
    // neighbours.
    lights[20].brightness = std::numeric_limits<float>::quiet_NaN();
    GraphSetupState& s = GraphSetupData();
    for (int32_t ch = 0; ch < 3; ++ch)
    {
        s.meshAmbient[ch] = 0.125f + 0.25f * static_cast<float>(ch);
        s.sun[ch] = 0.75f - 0.125f * static_cast<float>(ch);
        s.undergroundAmbient[ch] = 0.0625f * static_cast<float>(ch);
        s.undergroundSun[ch] = 0.3f;
    }
    s.lightDirection[0] = 0.5f;
    s.lightDirection[1] = -0.25f;
    s.lightDirection[2] = 0.8f;
    s.screenWidthF = 640.0f;
    s.screenHeightF = 480.0f;
    ViewportTransform& vp = Projection().viewport;
    vp.scaleX = 640.0f;
    vp.scaleY = -240.0f;
    vp.halfWidth = 320.0f;
    vp.halfHeight = 240.0f;
    Mat4 view = {};
    view.m[0][0] = 0.08f;
    view.m[1][1] = 0.02f;
    view.m[1][2] = 0.04f;
    // Makes w grow by 0.05 per unit of world y, so the division by w differs from row to row.
    view.m[1][3] = 0.05f;
    view.m[2][1] = 0.08f;
    view.m[3][2] = 0.1f;
    view.m[3][3] = 1.0f;
    WorldTransform.SetViewProjection(view);
    Mat4 world = MatrixIdentity();
    // The factors 0.6 and 0.8 form a rotation without scaling, while z is stretched by 1.5, so
    // normals and heights go through a world matrix that is not trivial.
    world.m[0][0] = 0.6f;
    world.m[0][1] = 0.8f;
    world.m[1][0] = -0.8f;
    world.m[1][1] = 0.6f;
    world.m[2][2] = 1.5f;
    world.m[3][0] = 3.3f;
    world.m[3][1] = 4.6f;
    world.m[3][2] = 0.25f;
    WorldTransform.SetWorld(world);
    // The cell (3, 5) is where the world position (3.3, 4.6) rounds to. Vertex heights lie on both
    // sides of this ground.
    SetHeight(3, 5, 256); // ground one unit up
    Projection().cursorX = 330.0f;
    Projection().cursorY = 200.0f;
    MeshTransforms().currentFrame = 13;

    constexpr int32_t Count = 240;
    std::vector<CMeshVertex> v(Count);
    for (int32_t i = 0; i < Count; ++i)
    {
        CMeshVertex& x = v[static_cast<size_t>(i)];
        // The even vertex of a pair owns the position: 6 and 7 both get 6.
        const int32_t p = i & ~1; // pairs share a position
        x.position = {static_cast<float>(p % 23) * 0.75f - 6.0f, static_cast<float>(p / 23) * 1.25f - 3.0f,
                      static_cast<float>((p * 7) % 13) * 0.25f - 1.5f};
        x.normal = {static_cast<float>(i % 3) * 0.5f - 0.5f, static_cast<float>(i % 4) * 0.25f - 0.25f, 0.75f};
        x.u = static_cast<float>(i % 17) * 0.0625f;
        x.v = static_cast<float>(i % 11) * 0.125f;
        x.positionHead = static_cast<int16_t>(p);
        // Owners link to the next even vertex and 238 ends the chain; odd vertices are not part of
        // it.
        x.nextHead = static_cast<int16_t>(i % 2 == 0 && p + 2 < Count ? p + 2 : -1);
        // Twins point backwards as well as forwards: vertex 4 uses the normal of 2, vertex 6 that
        // of 7. The highest forward link is from 237 to 238, so none leaves the array.
        x.sameNormal = static_cast<int16_t>(i % 5 == 4 ? i - 2 : (i % 7 == 6 ? i + 1 : -1));
    }

    const Transform transforms[] = {&GraphTransformMeshView, &GraphTransformMeshTimed, &GraphTransformMeshAnimUV};
    const uint32_t flags[] = {0, MeshTextureFlat, MeshTextureScroll4 | MeshTextureScroll64};
    // The arrays are cleared and hashed through raw pointers for all 240 entries, so they must be
    // at least that large beforehand.
    if (Screen().vertices.GetSize() < Count)
        Screen().vertices.SetSize(Count, -1, 0);
    if (Screen().clip.GetSize() < Count)
        Screen().clip.SetSize(Count, -1, 0);
    // A 64-bit FNV-1a hash runs on through all 18 transform calls, so their order is part of the
    // result too.
    uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t k = 0; k < size; ++k)
            hash = (hash ^ bytes[k]) * 1099511628211ull;
    };
    // Whole, then with a damaged link: the vertex is its own owner, off the chain.
    for (const int32_t head : {100, Count + 5})
        for (const Transform transform : transforms)
            for (const uint32_t f : flags)
            {
                // 100 is the proper owner of vertex 101. The other value, 245, lies beyond the 240
                // vertices.
                v[101].positionHead = static_cast<int16_t>(head);
                MeshTransformDesc d = Desc(v, f);
                // One channel above 255 and one below 0, to include the clamping of the effect
                // colour.
                d.color[1] = 300.0f;
                d.color[2] = -4.0f;
                d.fogOverride = f == 0 ? 0.0f : 128.0f;
                // Clears both outputs before each run, so that a word the transform does not write
                // cannot carry a value over from the run before into the hash.
                GraphClearVertices(0, Count);
                std::memset(Screen().clip.GetData(), 0, sizeof(ClipRecord) * Count);
                const int32_t result = transform(&d);
                add(&result, sizeof(result));
                add(Screen().vertices.GetData(), sizeof(ScreenVertex) * Count);
                add(Screen().clip.GetData(), sizeof(ClipRecord) * Count);
            }
    // The sum covers the raw bytes of both records. It changes with any bit of the results, but
    // also with the layout of ScreenVertex or ClipRecord, the scene above or the order of the
    // loops.
    EXPECT_EQ(hash, 4189759793527493219ull);
}

// The four-lane vertex colour against the one-lane form on the values where rounding, clamping and not-a-number
// handling differ most easily: ties at .5, -0, values just past 0 and 1, infinities and not a number in every input.
TEST_F(MeshTransformTest, TheFourLaneColourMatchesTheOneLaneFormToTheBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // The fractions 1.5 / 255 and 2.5 / 255 come out near a tie once scaled by 255, where the two
    // forms could round apart. The smallest denormal and the float just above 1 sit at the edges
    // of the clamp.
    const float values[] = {0.0f, -0.0f, tiny, -tiny, 0.5f, 1.0f, std::nextafter(1.0f, 2.0f), 0.25f, -0.25f,
                            1.5f / 255.0f, 2.5f / 255.0f, 1e30f, -1e30f, inf, -inf, nan};
    const float brightness[] = {0.0f, 1.0f, 3.0f, 5.0f, 127.5f, 255.0f, 300.0f, -2.0f, inf, nan};
    const float factors[] = {0.0f, 0.5f, 1.0f, 2.0f, -1.0f, inf, nan};
    const float depths[] = {0.0f, -0.0f, -1.0f, 0.25f, 1.0f, 1e20f, nan};
    MeshLightChannels c;
    // The sun is 0 in the third channel, so an infinite factor gives 0 x infinity there, which is
    // not a number.
    const float sun[3] = {0.5f, 1.0f, 0.0f};
    const float ambient[3] = {0.25f, -0.5f, 1.0f / 3.0f};
    for (int32_t ch = 0; ch < 3; ++ch)
    {
        c.sun[ch] = sun[ch];
        c.ambient[ch] = ambient[ch];
        c.deepSun[ch] = 0.125f * static_cast<float>(ch);
        c.deepAmbient[ch] = 1.0f - 0.5f * static_cast<float>(ch);
    }
    // The owner holds the light's red, green and blue followed by the brightness; f is the diffuse
    // factor and t the depth under the ground. The word is the one-lane result that the later
    // comparison reuses.
    struct Case
    {
        float owner[4];
        float f;
        float t;
        uint32_t word;
    };
    std::vector<Case> cases;
    int32_t mismatches = 0;
    for (const float red : values)
        for (const float green : {0.0f, -0.0f, 0.5f, nan})
            for (const float B : brightness)
                for (const float f : factors)
                    for (const float t : depths)
                    {
                        Case one{{red, green, 1.5f / 255.0f, B}, f, t, 0};
                        one.word = MeshVertexColorOneLane(c, one.owner, f, t);
                        const uint32_t four = MeshVertexColor(c, one.owner, f, t);
                        // The count goes up with each mismatch but only the first five are
                        // printed, which keeps a broken build from flooding the output.
                        if (four != one.word && ++mismatches <= 5)
                            ADD_FAILURE() << std::hex << four << " != " << one.word << std::dec << " for light " << red
                                          << ", " << green << " brightness " << B << " factor " << f << " depth " << t;
                        cases.push_back(one);
                    }
    EXPECT_EQ(mismatches, 0);
    // Four vertices at once: every run of four neighbouring cases (their depths mix above and under the ground).
    for (size_t first = 0; first + 4 <= cases.size(); ++first)
    {
        const Case* run = &cases[first];
        // The pointers reach into the cases vector, which is complete by now and no longer moves
        // its elements.
        const float* const owners[4] = {run[0].owner, run[1].owner, run[2].owner, run[3].owner};
        const float f[4] = {run[0].f, run[1].f, run[2].f, run[3].f};
        const float t[4] = {run[0].t, run[1].t, run[2].t, run[3].t};
        uint32_t words[4];
        MeshVertexColors(c, owners, f, t, words);
        for (int32_t k = 0; k < 4; ++k)
            if (words[k] != run[k].word && ++mismatches <= 5)
                ADD_FAILURE() << std::hex << words[k] << " != " << run[k].word << std::dec << " in lane " << k
                              << " of the run from case " << first;
    }
    // The counter was not reset after the first comparison, so this check covers both.
    EXPECT_EQ(mismatches, 0);
    // Words worked by hand: red 0.5 of brightness 3 is 1.5, rounded to 2; green 0.25 of 3 gives 1; red 0.5 of 5 is
    // 2.5, rounded to 2.
    const float half[4] = {0.25f, 0.75f, -0.25f, 3.0f};
    // Blue is -0.25 + 1/3 = 0.083, and times 3 that is 0.25, rounded to 0. The factor 0 leaves the
    // sun out, and depth 0 keeps the colours of the open ground.
    EXPECT_EQ(MeshVertexColor(c, half, 0.0f, 0.0f), 0xFF020100u);
    const float five[4] = {0.25f, 0.5f, 0.0f, 5.0f};
    // Green is 0.5 - 0.5 = 0 and blue 5 / 3 = 1.67, rounded to 2. Red shows that ties go to the
    // even number, as 2.5 becomes 2 and not 3. A depth of -1 is above the ground and gives the
    // same colours as depth 0.
    EXPECT_EQ(MeshVertexColor(c, five, 0.0f, -1.0f), 0xFF020002u);
}

} // namespace
} // namespace graphicstest
