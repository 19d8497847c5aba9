// The placement previews' pass over a hand-made view: where each preview stands, which are kept, the mesh of its
// distance, the tint and its undoing, frames handed to the building part meshes, particles in place of the mesh, and
// the report of an untextured mesh.
#include "core/CConsole.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/frame/CPlacementPreviews.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/ObjectPlacement.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/particles/CParticles.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/TerrainPick.h"
#include "objects/units/CMoveable.h"
#include "tests/graphics/TerrainFixture.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace
{

// What the pass had set up at the moment of a draw. The values are copied because the pass puts
// the ambient light back afterwards and places the next mesh through the same world transform.
struct PreviewDraw
{
    CMesh* mesh;
    int32_t detail;
    uint32_t flags;
    uint32_t appearance;
    std::array<float, 3> ambient;
    std::array<uint16_t, 4> frames;
    // The translation of the world matrix, in cells, so the centre of cell 30 reads 30.5.
    std::array<float, 3> at;
};
// Global because the probes' Draw has no way to the fixture. A test that draws more than once in a
// loop clears it before each case, or the expected sizes would add up.
std::vector<PreviewDraw> g_previewDraws;

// A static mesh that records its draws instead of drawing.
class PreviewProbeMesh : public CStaticMesh
{
public:
    explicit PreviewProbeMesh(const char* name = "Probe")
    {
        m_strName = name;
        // Textured, so that only the test of the report meets an untextured mesh.
        m_root.m_pTexture = reinterpret_cast<CTexture*>(this);
    }
    // Takes the fake texture pointer away before the base class is destroyed, since no texture
    // stands behind it.
    ~PreviewProbeMesh() override { m_root.m_pTexture = nullptr; }
    // Reads the ambient light, appearance and world transform from the shared graphics state,
    // because the pass hands them to a mesh there and not as arguments.
    int32_t Draw(CGeneric*, int32_t detail, uint32_t flags) override
    {
        const float* a = GraphSetupData().meshAmbient;
        const Mat4& w = WorldTransform.GetWorld();
        g_previewDraws.push_back({this,
                                  detail,
                                  flags,
                                  MeshTransforms().appearance,
                                  {a[0], a[1], a[2]},
                                  {m_awCurrentFrames[0], m_awCurrentFrames[1], m_awCurrentFrames[2], m_awCurrentFrames[3]},
                                  {w.m[3][0], w.m[3][1], w.m[3][2]}});
        return 1;
    }
};

// A unit of a movement kind, flying or landed.
class PreviewUnit : public CMoveable
{
public:
    // Takes cells and stores positions of 256 units a cell, with 128 added for the cell's centre:
    // cell 30 gives 30 * 256 + 128 = 7808. The height is stored as given, so 1024 is drawn at 4.0.
    PreviewUnit(int32_t x, int32_t y, int32_t height, uint16_t movementKind)
    {
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                     static_cast<uint16_t>(height));
        m_wMovementKind = movementKind;
    }
};

// Gives each test a small world seen from a known eye, with no cell marked as visible. A test
// marks the cells it needs, adds previews to the shared table, runs GraphDrawPreviews and reads
// the draws the probes recorded.
class PreviewsPass : public TerrainFixture
{
protected:
    void SetUp() override
    {
        TerrainFixture::SetUp();
        MakeWorld(64, 256);
        // Columns and rows 16 to 47 are in view. Cell (40, 40) lies inside and is kept out by its
        // missing mark, while (8, 30) is outside the rectangle itself.
        ViewRect() = {16, 47, 16, 47};
        std::fill(std::begin(TerrainState().cellMarks), std::end(TerrainState().cellMarks), uint8_t{0});
        ObjectLodThresholds() = LodThresholds();
        // The eye at (32, 32, 0).
        CCamera& camera = CProjection::GetCurrentCamera();
        camera = CCamera();
        camera.x = 32.0f;
        camera.y = 32.0f;
        camera.height = 0.0f;
        camera.distance = 0.0f;
        // The pick under the cursor is shared state that several tests overwrite, so it is kept
        // here for TearDown to put back.
        m_pick = TerrainPick();
        g_previewDraws.clear();
    }
    void TearDown() override
    {
        // The records refer to m_mesh, so they go while the fixture's members still exist.
        PlacementPreviews().Clear();
        TerrainPick() = m_pick;
        ObjectLodThresholds() = LodThresholds();
        std::fill(std::begin(GraphSetupData().meshAmbient), std::end(GraphSetupData().meshAmbient), 0.0f);
        g_previewDraws.clear();
        TerrainFixture::TearDown();
    }

    // The marks are stored column by column, 256 entries a column: cell (30, 30) is entry 7710.
    static void Mark(int32_t x, int32_t y) { TerrainState().cellMarks[x * 256 + y] = 0x02; }
    // Builds the centre of a cell. The level goes into the bits from 13 up and the height below
    // them, so a height has to stay under 8192. Level 1 with height 0 gives 8192; level 0 with
    // height 512 is drawn at 2.0.
    static CShort3 Cell(int32_t x, int32_t y, int32_t level = 0, int32_t height = 0)
    {
        CShort3 p;
        p.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
               static_cast<uint16_t>(level << 13 | height));
        return p;
    }
    // Creates a preview with one mesh, or with none for a null pointer. The kind travels in the
    // preview's state field.
    int32_t Add(int32_t kind, CMesh* mesh, const CShort3& at)
    {
        CPreview preview;
        preview.meshes[0] = mesh != nullptr ? &mesh->GetInfo() : nullptr;
        preview.state = kind;
        preview.position = at;
        return PlacementPreviews().PreviewCreate(preview);
    }

    PreviewProbeMesh m_mesh;
    TerrainPickState m_pick;
};

TEST_F(PreviewsPass, EachKindStandsWhereItBelongsAndOnlyInView)
{
    Mark(30, 30);
    Mark(34, 30);
    struct Case
    {
        const char* name;
        int32_t kind;
        int32_t pickX; // -1: no cell under the cursor
        // Has two uses: for a fixed preview it is the level the preview is put on while level 0 is
        // drawn; for the cursor kind it is the level being drawn.
        int32_t level;
        CShort3 at;
        // The highest bit is the cell the preview stands on. 0x9000 has bits 15 and 12 set, cells
        // 0 and 3, so from (31, 30) it covers the marked (34, 30); 0x8000 covers (31, 30) alone,
        // which no mark shows.
        uint32_t footprint;
        bool drawn;
        float x; // the drawn placement
        float z;
    };
    // Marked cells show themselves and the cells left and above them. Three cells right of (31, 30) the footprint 0x9000 (cells 0 and 3 of the top row) reaches (34, 30).
    const Case cases[] = {
        {"fixed, in view", 3, -1, 0, Cell(30, 30), 0, true, 30.5f, 0.0f},
        {"fixed, height as stored", 3, -1, 0, Cell(30, 30, 0, 512), 0, true, 30.5f, 2.0f},
        {"fixed, another level", 3, -1, 1, Cell(30, 30), 0, false, 0, 0},
        {"fixed, cell out of view", 3, -1, 0, Cell(40, 40), 0, false, 0, 0},
        {"footprint reaches into the view", 1, -1, 0, Cell(31, 30), 0x9000, true, 31.5f, 0.0f},
        {"single cell out of view", 1, -1, 0, Cell(31, 30), 0x8000, false, 0, 0},
        {"cursor, a cell picked", 4, 30, 0, Cell(40, 40), 0, true, 30.5f, 1.0f},
        {"cursor, nothing picked", 4, -1, 0, Cell(30, 30), 0, false, 0, 0},
        {"cursor, tunnel view", 4, 30, 1, Cell(30, 30), 0, false, 0, 0},
        {"outside the visible rectangle", 3, -1, 0, Cell(8, 30), 0, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        g_previewDraws.clear();
        // The footprint belongs to the mesh's shared record, so it changes from case to case and
        // is set back to 0 after the loop.
        m_mesh.GetInfo().m_footprints[0] = c.footprint;
        TerrainPick().x = c.pickX;
        TerrainPick().y = 30;
        TerrainPick().level = 0;
        // The fixed previews, placed on the tunnel level for the tunnel case.
        CShort3 at = c.at;
        // Setting bit 13 turns the level 0 of Cell into level 1 and leaves the height bits alone.
        if (c.level == 1 && c.kind != 4)
            at.z = static_cast<int16_t>(at.z | 1 << 13);
        const int32_t id = Add(c.kind, &m_mesh, at);
        GraphDrawPreviews(c.level == 1 && c.kind == 4 ? 1 : 0);
        // Stops the test on a wrong count, since the checks below index the first draw.
        ASSERT_EQ(g_previewDraws.size(), c.drawn ? 1u : 0u) << c.name;
        if (c.drawn)
        {
            EXPECT_FLOAT_EQ(g_previewDraws[0].at[0], c.x) << c.name;
            // The fixed kind is drawn at its stored height, 0 or 512 / 256 = 2.0. The cursor kind
            // is also given height 0 but must appear at the ground's 1.0.
            EXPECT_FLOAT_EQ(g_previewDraws[0].at[2], c.z) << c.name << ": cursor previews stand on the ground";
        }
        PlacementPreviews().PreviewDelete(id);
    }
    m_mesh.GetInfo().m_footprints[0] = 0;
}

TEST_F(PreviewsPass, AFollowedUnitInTheAirIsNotPutOnTheGround)
{
    Mark(30, 30);
    struct Case
    {
        const char* name;
        uint16_t movementKind;
        int32_t secondMode;
        float z;
    };
    // The unit is at height 1024, drawn as 4.0, and the ground is at 1.0. The unit's own height is
    // kept just for the flying kind with second mode 0.
    const Case cases[] = {
        {"walking unit", 1, 0, 1.0f},
        {"flyer in the air", CMoveable::MovementFlying, 0, 4.0f},
        {"landed flyer", CMoveable::MovementFlying, 1, 1.0f},
    };
    for (const Case& c : cases)
    {
        g_previewDraws.clear();
        // Created on the heap because it is reference counted: the test holds one reference and
        // gives it back with Release at the end of the case.
        auto* unit = new PreviewUnit(30, 30, 1024, c.movementKind);
        unit->SetSecondMode(c.secondMode);
        // The preview's own cell (40, 40) is not marked, so it can be drawn only if the unit's
        // cell (30, 30) is used instead.
        const int32_t id = Add(3, &m_mesh, Cell(40, 40));
        PlacementPreviews().PreviewAttachObject(id, unit);
        // Attaching null must leave the unit attached. The count of 2 below is the test's
        // reference and the preview's.
        PlacementPreviews().PreviewAttachObject(id, nullptr);
        EXPECT_EQ(unit->GetRefCount(), 2) << c.name;
        GraphDrawPreviews(0);
        ASSERT_EQ(g_previewDraws.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(g_previewDraws[0].at[0], 30.5f) << c.name;
        EXPECT_FLOAT_EQ(g_previewDraws[0].at[2], c.z) << c.name;
        PlacementPreviews().PreviewDelete(id);
        EXPECT_EQ(unit->GetRefCount(), 1) << c.name;
        unit->Release();
    }
}

TEST_F(PreviewsPass, FarPreviewsUseTheSecondMeshAndMiddleOnesTheThird)
{
    PreviewProbeMesh second("Second");
    PreviewProbeMesh third("Third");
    ObjectLodThresholds() = {342.5f, 600.0f};
    struct Case
    {
        int32_t dx; // cells east of the eye; d² = (dx + 0.5)² + 0.25
        CMesh* mesh;
        int32_t detail;
    };
    // Squared distances against the limits 342.5 and 600: 18 cells give 18.5 * 18.5 + 0.25 =
    // 342.5, which equals the first limit and is still near. 19 cells give 380.5, the middle
    // range, and 24 cells give 600.5, just over the second limit.
    const Case cases[] = {{10, &m_mesh, 0}, {18, &m_mesh, 0}, {19, &third, 1}, {24, &second, 2}};
    for (const Case& c : cases)
    {
        // The whole row is marked so that distance decides the mesh and visibility plays no part.
        for (int32_t x = 0; x < 64; ++x)
            Mark(x, 32);
        g_previewDraws.clear();
        CPreview preview;
        preview.meshes[0] = &m_mesh.GetInfo();
        preview.meshes[1] = &second.GetInfo();
        // The places do not follow distance: place 1 is the far mesh with detail 2, and place 2
        // the middle one with detail 1.
        preview.meshes[2] = &third.GetInfo();
        preview.state = 3;
        // The view reaches the far cells.
        ViewRect() = {16, 63, 16, 47};
        // The farthest case stands in column 56, past the fixture's limit of 47, hence the wider
        // rectangle above.
        preview.position = Cell(32 + c.dx, 32);
        const int32_t id = PlacementPreviews().PreviewCreate(preview);
        GraphDrawPreviews(0);
        ASSERT_EQ(g_previewDraws.size(), 1u) << c.dx;
        EXPECT_EQ(g_previewDraws[0].mesh, c.mesh) << c.dx;
        EXPECT_EQ(g_previewDraws[0].detail, c.detail) << c.dx;
        EXPECT_EQ(g_previewDraws[0].flags, 2u) << c.dx << ": untinted";
        PlacementPreviews().PreviewDelete(id);
    }
}

TEST_F(PreviewsPass, TintsAreGreenAndRedStrongerOnSkinnedMeshesAndUndoneAfterwards)
{
    Mark(30, 30);
    PreviewProbeMesh skinned("Skinned");
    skinned.m_root.m_dwFlags |= CMeshObject::FlagSkinned;
    const float ambient[3] = {0.25f, 0.5f, 0.75f};
    struct Case
    {
        const char* name;
        int32_t kind;
        CMesh* mesh;
        std::array<float, 3> drawn;
        uint32_t flags;
    };
    // From the ambient 0.25, 0.5, 0.75 the tint's own channel comes out at 1.0. The other two lose
    // 0.5 on a plain mesh, so green gives 0.25 - 0.5 = -0.25 and 0.75 - 0.5 = 0.25, and stand at
    // -1.0 on a skinned one.
    const Case cases[] = {
        {"green", 1, &m_mesh, {-0.25f, 1.0f, 0.25f}, 0},
        {"green, skinned", 1, &skinned, {-1.0f, 1.0f, -1.0f}, 0},
        {"red", 2, &m_mesh, {1.0f, 0.0f, 0.25f}, 0},
        {"red, skinned", 2, &skinned, {1.0f, -1.0f, -1.0f}, 0},
        {"untinted", 3, &m_mesh, {0.25f, 0.5f, 0.75f}, 2},
    };
    for (const Case& c : cases)
    {
        g_previewDraws.clear();
        // Written anew for each case, so that a tint left behind by one case cannot change the
        // numbers of the next.
        std::copy(ambient, ambient + 3, GraphSetupData().meshAmbient);
        const int32_t id = Add(c.kind, c.mesh, Cell(30, 30));
        PlacementPreviews().PreviewSetPlayerColour(id, 5);
        GraphDrawPreviews(0);
        ASSERT_EQ(g_previewDraws.size(), 1u) << c.name;
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(g_previewDraws[0].ambient[static_cast<size_t>(i)], c.drawn[static_cast<size_t>(i)])
                << c.name << " channel " << i;
            // Read after the pass has returned, while the line above reads the copy taken during
            // the draw.
            EXPECT_FLOAT_EQ(GraphSetupData().meshAmbient[i], ambient[i]) << c.name << ": the scene's ambient is back";
        }
        EXPECT_EQ(g_previewDraws[0].flags, c.flags) << c.name;
        // The player colour sits from bit 12 up: 5 becomes 5 * 4096 = 20480. It is expected for
        // the untinted kind as well.
        EXPECT_EQ(g_previewDraws[0].appearance, 5u << 12) << c.name << ": the player's colours";
        PlacementPreviews().PreviewDelete(id);
    }
}

TEST_F(PreviewsPass, ThePartTwoFrameHandsThePartOneFrameToTheBuildingParts)
{
    Mark(30, 30);
    // The body declares attachment group 1 on its root; slot 9 holds the part half a cell east.
    m_mesh.m_awFrameCounts[1] = 4;
    // A frame is stored only below its part's count, so part 1 needs more than three frames and
    // part 2 more than one for the cases to take effect.
    m_mesh.m_awFrameCounts[2] = 2;
    m_mesh.m_root.m_dwFlags |= 0x2000;
    m_mesh.m_aSlots[9].m_ptPos = CShort3(128, 0, 0);
    PreviewProbeMesh turret("Turret");
    // The turret gets frames in all four parts, so a zero recorded for parts 0, 2 and 3 means that
    // nothing was handed over, not that a frame was refused.
    for (uint16_t& count : turret.m_awFrameCounts)
        count = 4;
    CPreview preview;
    preview.meshes[0] = &m_mesh.GetInfo();
    preview.parts[1] = &turret.GetInfo();
    preview.hasParts = true;
    preview.state = 3;
    preview.position = Cell(30, 30);
    // Turned so that the model's x axis is the map's.
    preview.orientation[0] = 64;
    const int32_t id = PlacementPreviews().PreviewCreate(preview);
    struct Case
    {
        const char* name;
        int32_t f1;
        int32_t f2;
        uint16_t bodyPart1;
        uint16_t partPart1;
    };
    // The part 1 frame stays 3 in both cases. Part 2 decides who shows it: at 0 the body does and
    // the turret stays at 0, at 1 the turret does and the body's part 1 drops to 0.
    const Case cases[] = {
        {"part 2 at rest: the body shows part 1", 3, 0, 3, 0},
        {"part 2 moving: the parts show part 1", 3, 1, 0, 3},
    };
    for (const Case& c : cases)
    {
        g_previewDraws.clear();
        // Both frames are set in each case because the same preview is reused and still has those
        // of the case before.
        PlacementPreviews().PreviewSetFrame(id, 1, c.f1);
        PlacementPreviews().PreviewSetFrame(id, 2, c.f2);
        GraphDrawPreviews(0);
        ASSERT_EQ(g_previewDraws.size(), 2u) << c.name;
        EXPECT_EQ(g_previewDraws[0].mesh, &m_mesh);
        EXPECT_EQ(g_previewDraws[0].frames[1], c.bodyPart1) << c.name;
        EXPECT_EQ(g_previewDraws[1].mesh, &turret);
        EXPECT_EQ(g_previewDraws[1].frames, (std::array<uint16_t, 4>{0, c.partPart1, 0, 0})) << c.name;
        // The body stands at 30.5, and the slot's 128 units add half a cell.
        EXPECT_FLOAT_EQ(g_previewDraws[1].at[0], 31.0f) << c.name << ": at the slot";
    }
    // Without the set flag the parts are not drawn, though still held.
    CPreview plain;
    plain.meshes[0] = &m_mesh.GetInfo();
    PlacementPreviews().PreviewSetMeshes(id, plain);
    g_previewDraws.clear();
    GraphDrawPreviews(0);
    EXPECT_EQ(g_previewDraws.size(), 1u);
    m_mesh.m_root.m_dwFlags &= ~0x2000u;
}

TEST_F(PreviewsPass, ParticlesShowInPlaceOfTheMeshAndAMissingMeshShowsNothing)
{
    Mark(30, 30);
    TerrainPick().x = 30;
    TerrainPick().y = 30;
    TerrainPick().level = 0;
    CPlacedParticles fire;
    CPreview preview;
    // The mesh is given along with the particles, so drawing it by mistake would leave a record.
    preview.meshes[0] = &m_mesh.GetInfo();
    preview.particles = static_cast<CParticleSet*>(&fire);
    preview.state = 4;
    PlacementPreviews().PreviewCreate(preview);
    CPreview bare;
    bare.state = 3;
    // The cell is marked and on the drawn level, so the missing mesh is the only thing that keeps
    // this preview from being drawn.
    bare.position = Cell(30, 30);
    PlacementPreviews().PreviewCreate(bare);
    GraphDrawPreviews(0);
    EXPECT_TRUE(g_previewDraws.empty());
    // The particles were created without a position, so cell (30, 30) can come only from the pick.
    EXPECT_EQ(fire.placePosition.GetCellX(), 30) << "moved to the cursor's cell";
    EXPECT_EQ(fire.placePosition.GetCellY(), 30);
}

TEST_F(PreviewsPass, AnUntexturedMeshIsReportedOnceAndStillDrawn)
{
    Mark(30, 30);
    PreviewProbeMesh plain("Plain");
    plain.m_root.m_pTexture = nullptr;
    const int32_t id = Add(3, &plain, Cell(30, 30));
    // Opened before the first draw, as the one report is expected there.
    testsupport::TraceLogCapture trace;
    GraphDrawPreviews(0);
    GraphDrawPreviews(0);
    EXPECT_EQ(g_previewDraws.size(), 2u) << "drawn every frame";
    std::vector<std::string> reports;
    for (const std::string& line : trace.Lines())
    {
        if (line.find("SimpleMesh error") != std::string::npos)
            reports.push_back(line);
    }
    ASSERT_EQ(reports.size(), 1u) << "once per mesh";
    EXPECT_NE(reports[0].find("Plain: SimpleMesh error"), std::string::npos);
    // Removed here because the mesh is a local of this test and is gone before TearDown clears the
    // table.
    PlacementPreviews().PreviewDelete(id);
}

TEST_F(PreviewsPass, OnlyALoneTrackPreviewIsDrawnBeforeTheStatics)
{
    CMeshEffect track;
    track.m_nType = CMeshEffect::TypeTrack;
    CMeshEffect bolt;
    EXPECT_FALSE(IsSingleTrackPreview()) << "no preview";
    // The answer is yes for exactly one preview in the table whose mesh is an effect of the track
    // type. The steps below break one condition at a time: the number, the effect's type, and the
    // kind of mesh.
    const int32_t first = Add(3, &track, Cell(30, 30));
    EXPECT_TRUE(IsSingleTrackPreview());
    const int32_t second = Add(3, &track, Cell(30, 30));
    EXPECT_FALSE(IsSingleTrackPreview()) << "two previews";
    PlacementPreviews().PreviewDelete(first);
    PlacementPreviews().PreviewDelete(second);
    const int32_t other = Add(3, &bolt, Cell(30, 30));
    EXPECT_FALSE(IsSingleTrackPreview()) << "another effect";
    PlacementPreviews().PreviewDelete(other);
    Add(3, &m_mesh, Cell(30, 30));
    EXPECT_FALSE(IsSingleTrackPreview()) << "a static mesh";
}

// After each preview the collected (blended) triangle list keeps room for the next: with fewer than 10000 entries
// free it grows by 10000 and its vertex array to three vertices an entry; with room enough it stays as it is.
TEST_F(PreviewsPass, EachPreviewLeavesRoomForTheNextOnesBlendedTriangles)
{
    Mark(30, 30);
    Add(3, &m_mesh, Cell(30, 30));
    ScreenArrays& screen = Screen();
    // A copy of the whole driver table, put back at the end, because the test replaces an entry in
    // it.
    const GraphDriverTable driver = GraphDriver;
    const size_t entries = screen.collected.size();
    const int32_t vertices = screen.collectedVertices.GetSize();
    GraphDriver.GraphReserveVertices = &GraphReserveVertices;
    struct Case
    {
        const char* name;
        int32_t capacity;
        int32_t used;
        int32_t after;
    };
    // The first two cases sit on either side of the limit: 20000 - 10000 leaves exactly 10000 free
    // and nothing grows, while 20000 - 10001 leaves 9999, so the list goes to 30000 entries and
    // the vertices to 90000. The last case starts from empty arrays.
    const Case cases[] = {
        {"10000 free", 20000, 10000, 20000},
        {"9999 free", 20000, 10001, 30000},
        {"none yet", 0, 0, 10000},
    };
    for (const Case& c : cases)
    {
        g_previewDraws.clear();
        screen.collected.assign(static_cast<size_t>(c.capacity), CollectedEntry());
        screen.collectedVertices.SetSize(3 * c.capacity, -1, 0);
        // Set by hand after the resizing, so the pass sees a partly filled list without anything
        // having been collected.
        screen.collectedCount = c.used;
        GraphDrawPreviews(0);
        ASSERT_EQ(g_previewDraws.size(), 1u) << c.name;
        EXPECT_EQ(screen.collected.size(), static_cast<size_t>(c.after)) << c.name;
        EXPECT_EQ(screen.collectedVertices.GetSize(), 3 * c.after) << c.name;
        EXPECT_EQ(screen.collectedCount, c.used) << c.name << ": the entries in use stay";
    }
    // The count goes to 0 before the list returns to its old size, so it never claims more entries
    // than there are.
    screen.collectedCount = 0;
    screen.collected.assign(entries, CollectedEntry());
    screen.collectedVertices.SetSize(vertices, -1, 0);
    GraphDriver = driver;
}

} // namespace
