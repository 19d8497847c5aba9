// Drawing and picking the faces of a transformed mesh: the face test, the ring buffers with their append and
// discard rule, blended faces collected for later, meshes beyond the ring buffers, and the triangle pick.
#include "graphics/device/GraphDevice.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/TextureState.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "tests/graphics/MeshTransformFixture.h"

namespace graphicstest
{
namespace
{

// Builds on the plain projection, where positions are pixels. A test calls Transform first, which
// fills the screen vertices and clip records, may then change those by hand, and finally draws or
// picks from them.
class MeshDrawingTest : public MeshTransformTest
{
protected:
    void SetUp() override
    {
        MeshTransformTest::SetUp();
        // Tests that draw blended faces add to this list, which outlives them; TearDown goes back
        // to this count.
        m_collected = Screen().collectedCount;
    }
    void TearDown() override
    {
        ScreenArrays& screen = Screen();
        for (int32_t i = 0; i < screen.collectedCount; ++i)
        {
            // The textures are dropped and cleared while the count still covers their entries,
            // since lowering it first would end the loop too early.
            GraphTextureDrop(screen.collected[static_cast<size_t>(i)].texture);
            screen.collected[static_cast<size_t>(i)].texture = nullptr;
        }
        screen.collectedCount = m_collected;
        GraphTextureResetState();
        MeshTransformTest::TearDown();
    }

    // n vertices on a grid of 10-pixel steps, transformed by the game view.
    void Transform(int32_t n)
    {
        std::vector<Vec3> positions;
        // Vertex i lies in column i % 50 and row i / 50, so vertex 52 is at (30, 20). The rows
        // wrap after 40, which keeps even 20001 vertices between 10 and 500 in x and 10 and 400 in
        // y, well inside the clip box.
        for (int32_t i = 0; i < n; ++i)
            positions.push_back({static_cast<float>(10 + (i % 50) * 10), static_cast<float>(10 + (i / 50) * 10 % 400),
                                 0.5f});
        // Desc stores a pointer to the vertices, so they are held in a member that lives on after
        // this helper returns.
        m_vertices = Vertices(positions);
        const MeshTransformDesc d = Desc(m_vertices);
        GraphTransformMeshView(&d);
    }

    // Faces that face the viewer on the grid: (i, i + 50, i + 1).
    static std::vector<CMeshFace> Faces(int32_t count, uint16_t flags = 1)
    {
        // Corner i + 50 lies one row below corner i, and i + 1 one column to the right. The
        // highest index is count + 49, so at least count + 50 vertices must have been transformed.
        std::vector<CMeshFace> faces;
        for (int32_t i = 0; i < count; ++i)
            faces.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(i + 50), static_cast<uint16_t>(i + 1),
                             flags});
        return faces;
    }

    static MeshDrawDesc Draw(const std::vector<CMeshFace>& faces, CTexture* texture = nullptr)
    {
        // The description points into the caller's vector, which must stay alive and unchanged
        // until the draw is done; a temporary would leave it dangling.
        MeshDrawDesc d;
        d.texture = texture;
        d.faces = {faces.data(), static_cast<int32_t>(faces.size())};
        return d;
    }

    std::vector<CMeshVertex> m_vertices;
    int32_t m_collected = 0;
};

TEST_F(MeshDrawingTest, FacesOutsideThePassOrTouchingAClippedVertexAreSubmittedButNotDrawn)
{
    struct Case
    {
        const char* name;
        std::vector<CMeshFace> faces;
        uint32_t drawn;
        int32_t clipped = -1; // a vertex made off-screen
    };
    std::vector<CMeshFace> backwards = Faces(1);
    // Swapping two corners reverses the winding, which turns the face away from the viewer.
    std::swap(backwards[0].b, backwards[0].c);
    // A face without area is neither facing away nor clipped, so it still counts as drawn.
    std::vector<CMeshFace> flat = {{0, 1, 2, 1}}; // three vertices on one line
    const Case cases[] = {
        {"in the pass", Faces(3), 3},
        {"other pass", Faces(3, 2), 0},
        {"one clipped vertex", Faces(2), 1, 51}, // vertex 51 belongs to the second face only
        {"facing away", backwards, 0},
        {"no area", flat, 1},
    };
    for (const Case& c : cases)
    {
        Transform(100);
        // This must follow Transform, which writes the clip records itself.
        if (c.clipped >= 0)
            Screen().clip[c.clipped].offScreen = 1;
        GraphDeviceState& state = GraphDevice();
        // The counters keep running from case to case, so the differences are compared.
        const uint32_t submitted = state.trianglesSubmitted;
        const uint32_t drawn = state.trianglesDrawn;
        const MeshDrawDesc d = Draw(c.faces);
        GraphDrawMesh(&d);
        EXPECT_EQ(state.trianglesSubmitted - submitted, c.faces.size()) << c.name;
        EXPECT_EQ(state.trianglesDrawn - drawn, c.drawn) << c.name;
    }
}

TEST_F(MeshDrawingTest, TheRingBuffersAppendUntilAMeshNoLongerFits)
{
    struct Case
    {
        int32_t vertices;
        const char* map;
        uint16_t firstIndex;
    };
    // The ring starts at vertex 19990. Ten more reach 20000 and still fit, so they are appended
    // without overwriting; eleven would reach 20001, so the buffer is discarded and filled from 0.
    const Case cases[] = {{10, "nooverwrite", 19990}, {11, "discard", 0}};
    const std::vector<CMeshFace> faces = {{0, 2, 1, 1}};
    for (const Case& c : cases)
    {
        Transform(c.vertices);
        // The ten or eleven grid vertices all lie in one row. The first three are moved to (0, 0),
        // (10, 0) and (0, 10) to give the face an area and a side towards the viewer.
        for (int32_t i = 0; i < 3; ++i)
            Screen().vertices[i] = {static_cast<float>(i == 1 ? 10 : 0), static_cast<float>(i == 2 ? 10 : 0), 0.5f,
                                    1.0f, 0, 0, 0.0f, 0.0f};
        GraphDevice().ringVertexPosition = 19990;
        GraphDevice().ringIndexPosition = 0;
        // Drops the calls logged by set-up and earlier cases, so the counts below belong to this
        // draw.
        Device().ClearLog();
        const MeshDrawDesc d = Draw(faces);
        GraphDrawMesh(&d);
        const std::string map = "MapBuffer " + std::to_string(GraphDevice().ringVertexBuffer) + " ";
        const std::vector<std::string> maps = Device().LinesStartingWith(map);
        ASSERT_EQ(maps.size(), 1u) << c.vertices;
        EXPECT_NE(maps[0].find(c.map), std::string::npos) << maps[0];
        // The indices i0, i2, i1 on the base.
        EXPECT_EQ(Screen().staging[0], c.firstIndex);
        // The face is stored as 0, 2, 1 and its last two corners change places. On the base 19990
        // that gives 19990, 19991 and 19992.
        EXPECT_EQ(Screen().staging[1], c.firstIndex + 1);
        EXPECT_EQ(Screen().staging[2], c.firstIndex + 2);
        // The position moves on by the vertices written: 19990 + 10 = 20000 after the append, 0 +
        // 11 = 11 after the discard.
        EXPECT_EQ(GraphDevice().ringVertexPosition, (c.firstIndex == 0 ? 0 : 19990) + c.vertices);
        EXPECT_EQ(GraphDevice().ringIndexPosition, 3);
        EXPECT_EQ(Device().CountLines("DrawIndexed"), 1);
    }
}

TEST_F(MeshDrawingTest, BlendedFacesAreCollectedWithTheirTexture)
{
    CTexture* texture = TextureCreate(4, 4, 1, 0, nullptr, -1);
    ASSERT_NE(texture, nullptr);
    // This flag sends the faces to the collected list instead of the ring buffers.
    texture->m_flags |= MeshTextureBlended;
    // The appearance set at the time of the draw is stored with each collected face as its
    // selector.
    MeshTransforms().appearance = 0x5000;
    Transform(100);
    const int32_t vertexAt = GraphDevice().ringVertexPosition;
    const int32_t indexAt = GraphDevice().ringIndexPosition;
    const int32_t before = Screen().collectedCount;
    std::vector<CMeshFace> faces = Faces(3);
    // Puts the middle face into another pass, so faces 0 and 2 are collected and the second new
    // entry is face 2.
    faces[1].flags = 2;
    const MeshDrawDesc d = Draw(faces, texture);
    GraphDrawMesh(&d);
    ASSERT_EQ(Screen().collectedCount, before + 2);
    const CollectedEntry& entry = Screen().collected[static_cast<size_t>(before + 1)];
    EXPECT_EQ(entry.texture, texture);
    EXPECT_EQ(entry.selector, 0x5000u);
    // An entry owns three vertices, starting at three times its index. Face 2 has corners 2, 52
    // and 3, kept here in the face's own order.
    EXPECT_EQ(Screen().collectedVertices[3 * (before + 1)].x, Out(2).x);
    EXPECT_EQ(Screen().collectedVertices[3 * (before + 1) + 1].x, Out(52).x);
    EXPECT_EQ(Screen().collectedVertices[3 * (before + 1) + 2].x, Out(3).x);
    EXPECT_EQ(GraphDevice().ringVertexPosition, vertexAt);
    EXPECT_EQ(GraphDevice().ringIndexPosition, indexAt);
    EXPECT_EQ(Device().CountLines("DrawIndexed"), 0);
    TextureRelease(texture);
}

TEST_F(MeshDrawingTest, MeshesBeyondTheBuffersAreDrawnWholeWithoutWritingPastThem)
{
    // More blended faces than the collected list holds: it grows.
    CTexture* texture = TextureCreate(4, 4, 1, 0, nullptr, -1);
    ASSERT_NE(texture, nullptr);
    texture->m_flags |= MeshTextureBlended;
    // One vertex more than the 20000 the ring holds.
    Transform(20001);
    const int32_t before = Screen().collectedCount;
    const int32_t room = static_cast<int32_t>(Screen().collected.size()) - before;
    // Five faces more than the free places. They can all be the same face, since the list stores
    // each one separately.
    std::vector<CMeshFace> many(static_cast<size_t>(room + 5), CMeshFace{0, 50, 1, 1});
    MeshDrawDesc d = Draw(many, texture);
    GraphDrawMesh(&d);
    EXPECT_EQ(Screen().collectedCount, before + room + 5);
    EXPECT_GE(static_cast<int32_t>(Screen().collected.size()), Screen().collectedCount);
    // The vertices are held in a second array, which has to grow together with the entries at
    // three per face.
    EXPECT_GE(Screen().collectedVertices.GetSize(), 3 * Screen().collectedCount);
    TextureRelease(texture);

    // A level of detail of 20001 vertices with 20000 faces (60000 indices, more than the staging array's 50000):
    // drawn from buffers of its own.
    Device().ClearLog();
    const uint32_t drawn = GraphDevice().trianglesDrawn;
    const std::vector<CMeshFace> faces(20000, CMeshFace{0, 50, 1, 1});
    d = Draw(faces);
    GraphDrawMesh(&d);
    EXPECT_EQ(GraphDevice().trianglesDrawn - drawn, 20000u);
    // The buffer is sized for the whole mesh: 20001 vertices of 32 bytes are 640032 bytes.
    EXPECT_EQ(Device().CountLines("CreateBuffer vertex " + std::to_string(20001 * 32)), 1) << Trace();
    EXPECT_EQ(Device().CountLines("DrawIndexed"), 1);
    // Both buffers made for this draw, the vertices' and the indices', are released again within
    // it.
    EXPECT_EQ(Device().CountLines("ReleaseBuffer"), 2);
}

TEST_F(MeshDrawingTest, PickingFindsTheFirstFaceUnderTheCursor)
{
    Transform(100);
    // Depth 0.3 differs from the 0.5 written by the transform, so the picked depth must come from
    // the screen vertices.
    for (int32_t i = 0; i < 100; ++i)
        Screen().vertices[i].z = 0.3f;
    // A value no vertex has, to show that a pick without a hit leaves the depth alone.
    MeshTransforms().pickedDepth = 7.0f;
    const MeshFaceList empty;
    Projection().cursorX = 14.0f;
    Projection().cursorY = 12.0f;
    EXPECT_EQ(GraphPickTriangle(&empty), 0);
    EXPECT_EQ(MeshTransforms().pickedDepth, 7.0f);
    // The first face lies around x = 60 and misses. The second has corners (10, 10), (10, 20) and
    // (20, 10), and the cursor at (14, 12) is inside because 4 + 2 is less than 10. Both have
    // flags 0, so picking does not ask for the drawing pass.
    std::vector<CMeshFace> faces = {{5, 55, 6, 0}, {0, 50, 1, 0}};
    const MeshFaceList list{faces.data(), 2};
    EXPECT_EQ(GraphPickTriangle(&list), 1);
    EXPECT_FLOAT_EQ(MeshTransforms().pickedDepth, 0.3f);
    // Vertex 50 is a corner of the face that was hit. One clipped corner is enough to take a face
    // out of the pick.
    Screen().clip[50].offScreen = 1;
    EXPECT_EQ(GraphPickTriangle(&list), 0);
}

} // namespace
} // namespace graphicstest
