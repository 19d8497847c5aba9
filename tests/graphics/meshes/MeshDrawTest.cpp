// Drawing static meshes through their hierarchy: the walk rule, the mesh-object transform, levels of detail, face
// groups, instances, frames out of range, attached objects, and the slot queries that walk as drawing does.
#include "core/CConsole.h"
#include "graphics/CDebugScreen.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshAttachments.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/meshes/MeshSelection.h"
#include "objects/CGeneric.h"
#include "tests/graphics/meshes/MeshFixture.h"

#include <cmath>

namespace
{

// Checks mesh drawing, console commands and mouse selection without a graphics device. The drawing
// fixture swaps two driver entries for recorders, and its tests build a chain of mesh objects by
// hand, draw it and compare what was recorded: world matrices, stack depths, vertex arrays and
// face ranges. The records, the matrix stack, the model angles and the driver table are globals
// shared by the tests, so SetUp clears them and TearDown puts them back. The selection fixture
// builds on the drawing one and adds a fixed view and a fake mouse; the command fixture stands
// apart and runs lines through a console of its own.
struct TransformCall
{
    Mat4 world;
    // Compared by address to tell which level of detail was drawn; the pointer is meaningful while
    // the mesh that owns the array lives.
    const CMeshVertex* vertices;
    int32_t depth;
    uint32_t frame;
};

struct DrawCall
{
    CTexture* texture;
    int32_t first;
    // One past the last face of a group. An object without face groups is recorded with -1 here.
    int32_t end;
};

std::vector<TransformCall> g_transforms;
std::vector<DrawCall> g_draws;

// Stands in for the driver's transform entry. It reads the top of the matrix stack at the moment
// of the call, so a record holds the placement of the mesh object just being drawn.
int32_t RecordTransform(const MeshTransformDesc* d)
{
    // The matrix has to be copied now, because the walk goes on changing the stack for the next
    // objects.
    g_transforms.push_back({WorldTransform.GetWorld(), d->vertices, WorldTransform.GetDepth(),
                            MeshTransforms().currentFrame});
    return 0;
}

// Stands in for the driver's draw entry and keeps the texture and face range, which is enough to
// tell face groups apart.
int32_t RecordDraw(const MeshDrawDesc* d)
{
    g_draws.push_back({d->texture, d->first, d->end});
    return 0;
}

// A mesh that another object carries: records how it was drawn and answers a set result.
class CarriedMesh : public CMesh
{
public:
    CarriedMesh() : CMesh(KindStatic) {}
    int32_t Draw(CGeneric* /*object*/, int32_t /*drawType*/, uint32_t /*flags*/) override
    {
        // Appearance and placement are noted during the call, since the carrier's draw restores
        // the appearance afterwards and a later look would miss it.
        appearances.push_back(MeshTransforms().appearance);
        worlds.push_back(WorldTransform.GetWorld());
        return result;
    }
    std::vector<uint32_t> appearances;
    std::vector<Mat4> worlds;
    int32_t result = 0;
};

// A game object with attached objects, hit points and a mesh of its own.
class Thing : public CGeneric
{
public:
    uint16_t GetHitPoints() override { return hits; }
    uint16_t GetMaxHitPoints() override { return maxHits; }
    // A fixed colour that the attachment test looks for in the lowest bits of the shifted
    // appearance value.
    int32_t GetColourValue() override { return 3; }
    // Points into the mesh's own record and takes no ownership. The test's carried mesh is a local
    // variable, so riders are cleared before they are released.
    void SetMesh(CMesh* mesh) { m_pMesh = &mesh->GetInfo(); }
    void ClearMesh() { m_pMesh = nullptr; }

    std::vector<CGeneric*> attached;
    int32_t group = -1;

    // Routes the three attachment questions to the fields of Thing. The casts are unchecked, so
    // while these queries are installed the objects asked about must be Things. TearDown removes
    // them by setting an empty set of queries.
    static void Install()
    {
        MeshAttachmentQueries q;
        q.count = [](CGeneric* o) { return static_cast<int32_t>(static_cast<Thing*>(o)->attached.size()); };
        q.attached = [](CGeneric* o, int32_t i) { return static_cast<Thing*>(o)->attached[static_cast<size_t>(i)]; };
        q.group = [](CGeneric* o) { return static_cast<Thing*>(o)->group; };
        SetMeshAttachmentQueries(q);
    }
    uint16_t hits = 0;
    uint16_t maxHits = 0;
};

class MeshDraw : public MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        // These tests follow the processor path.
        MeshForceSoftwarePath() = 1;
        // The whole table is copied before two of its entries are replaced. Copied later, it would
        // hold the recorders, and TearDown would leave them installed for other tests.
        m_driver = GraphDriver;
        GraphDriver.GraphTransformMesh = &RecordTransform;
        GraphDriver.GraphDrawMesh = &RecordDraw;
        g_transforms.clear();
        g_draws.clear();
        // Stack, model angles and transform state are global, so values left by another test would
        // shift the matrices compared here.
        WorldTransform.SetWorld(MatrixIdentity());
        MeshModel() = {};
        MeshTransforms() = {};
    }
    // Undoes SetUp and runs the base TearDown last, as SetUp ran the base first. The queries are
    // emptied even for tests that never installed any.
    void TearDown() override
    {
        GraphDriver = m_driver;
        WorldTransform.SetWorld(MatrixIdentity());
        MeshModel() = {};
        MeshTransforms() = {};
        SetMeshAttachmentQueries({});
        MeshForceSoftwarePath() = 0;
        MeshFixture::TearDown();
    }

    // Appends an object with the flags and one level of detail of n vertices (the root is the first one).
    CMeshObject& Add(uint32_t flags, int32_t vertices = 3)
    {
        CMeshObject* o = &m_mesh.m_root;
        // The root is a member of the mesh and exists from the start, so the first call merely
        // fills it in. Later calls append at the tail, which makes the order of the calls the
        // order of the chain.
        if (m_objects > 0)
        {
            while (o->m_pNext != nullptr)
                o = o->m_pNext;
            // Objects are linked, not stored in an array, so a reference returned by an earlier
            // call stays valid when more are added.
            o->m_pNext = new CMeshObject;
            o = o->m_pNext;
        }
        ++m_objects;
        o->m_dwFlags = flags;
        for (int32_t lod = 0; lod < MeshLodCount; ++lod)
        {
            // Each level gets an array of its own of the same size, so the address of its data
            // identifies the level in a record.
            o->m_aVertices[lod].SetSize(vertices);
            o->m_aVertices[lod].m_nUsed = vertices;
        }
        return *o;
    }

    // Maps a point of mesh space through a recorded matrix. Translation sits in row 3 of these
    // matrices, so placing the origin gives the position of the object.
    static Vec4 Place(const Mat4& m, float x, float y, float z) { return TransformPoint({x, y, z}, m); }

    CStaticMesh m_mesh;
    int32_t m_objects = 0;
    GraphDriverTable m_driver;
};

// Compares with a small tolerance because the matrices come out of float multiplications and
// sines; the message names the row and column that differ.
void ExpectMatrix(const Mat4& a, const Mat4& b, const char* what)
{
    for (int32_t r = 0; r < 4; ++r)
    {
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << what << " [" << r << "][" << c << "]";
    }
}

TEST_F(MeshDraw, FramesBeyondTheirTrackAreReportedOnceAndDrawnClamped)
{
    m_mesh.m_strName = "Tank";
    m_mesh.m_nTrailingPops = 1;
    Add(0);
    Thing* thing = new Thing;
    m_mesh.Draw(thing, 0, 0); // counts 0 take frame 0
    EXPECT_EQ(Trace().find("currFrame"), std::string::npos);
    for (int32_t round = 0; round < 2; ++round)
    {
        // Track 2 has a frame count of 0, so 1 lies beyond it. Drawing writes the clamped 0 back
        // into the field, which is why the second round has to set it again.
        m_mesh.m_awCurrentFrames[2] = 1;
        m_mesh.Draw(thing, 0, 0);
        EXPECT_EQ(m_mesh.m_awCurrentFrames[2], 0);
    }
    const std::string trace = Trace();
    // The four numbers are the current frames as they were before clamping, with the 1 in third
    // place.
    const size_t first = trace.find("CStaticMesh::Draw: currFrame >= maxFrame\r\nTank: 0, 0, 1, 0");
    EXPECT_NE(first, std::string::npos) << "[" << trace << "]";
    // Searches on from just behind the first report; two rounds went out of range, so a second
    // report would show up here.
    EXPECT_EQ(trace.find("CStaticMesh::Draw", first + 1), std::string::npos) << "reported once";
    thing->Release();
}

TEST_F(MeshDraw, AnInstanceScaleWidensTheMeshAndIsUndoneAfterwards)
{
    m_mesh.m_nTrailingPops = 1;
    Add(0);
    m_mesh.m_fScale = 2.0f;
    Mat4 placement = MatrixIdentity();
    placement.m[3][0] = 5.0f;
    WorldTransform.SetWorld(placement);
    m_mesh.Draw(nullptr, 0, 0);
    ASSERT_EQ(g_transforms.size(), 1u);
    // Scale comes before placement: x = 1 becomes 2 and then moves by 5 to 7. In the other order
    // it would be (1 + 5) * 2 = 12.
    const Vec4 p = Place(g_transforms[0].world, 1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(p.x, 7.0f);
    ExpectMatrix(WorldTransform.GetWorld(), placement, "after the draw");
}

TEST_F(MeshDraw, TheLevelOfDetailFollowsTheDrawTypeTable)
{
    m_mesh.m_nTrailingPops = 1;
    // One object has all three levels and the other a single one, so one draw shows both the
    // table's choice and its limit.
    CMeshObject& three = Add(0);
    three.m_nLodCount = 3;
    CMeshObject& one = Add(0);
    one.m_nLodCount = 1;
    struct Case
    {
        int32_t detailsLevel; // -1: the initial table
        int32_t drawType;
        int32_t lod;
    };
    // In the initial table types 1 and 2 take levels 1 and 2. Details level 0 gives type 0 level
    // 1, details level 1 brings type 2 down to level 1, and details level 2 gives type 0 level 0.
    const Case cases[] = {{-1, 1, 1}, {-1, 2, 2}, {0, 0, 1}, {0, 2, 2}, {1, 2, 1}, {2, 0, 0}};
    for (const Case& c : cases)
    {
        // The table is global and would otherwise carry the details level of the previous case
        // into this one.
        ResetDrawTypeLods();
        if (c.detailsLevel >= 0)
            SetDetailsLevelLods(c.detailsLevel);
        g_transforms.clear();
        m_mesh.Draw(nullptr, c.drawType, 0);
        ASSERT_EQ(g_transforms.size(), 2u);
        EXPECT_EQ(g_transforms[0].vertices, three.m_aVertices[c.lod].GetData())
            << "details " << c.detailsLevel << " type " << c.drawType;
        // An object with one level is drawn with level 0 even where the table asks for 1 or 2.
        EXPECT_EQ(g_transforms[1].vertices, one.m_aVertices[0].GetData());
    }
}

TEST_F(MeshDraw, FaceGroupsAreDrawnWithTheirMaterials)
{
    m_textures.AddFile("a.tex");
    m_textures.AddFile("b.tex");
    m_textures.AddFile("c.tex");
    m_mesh.m_nTrailingPops = 1;
    m_mesh.m_aMaterials.SetSize(2);
    m_mesh.m_aMaterials[0] = TextureLoad("a.tex", 0, nullptr, 0);
    m_mesh.m_aMaterials[1] = TextureLoad("b.tex", 0, nullptr, 0);
    CMeshObject& grouped = Add(0);
    grouped.m_aFaces[0].SetSize(8);
    // Counts are turned into consecutive ranges: 3 and 5 over eight faces give [0, 3) and [3, 8).
    // The materials are listed in reverse, so a draw that ignored the list would be noticed.
    grouped.m_aGroupFaceCounts[0].Add(3);
    grouped.m_aGroupFaceCounts[0].Add(5);
    grouped.m_aGroupMaterials[0].Add(1);
    grouped.m_aGroupMaterials[0].Add(0);
    CMeshObject& plain = Add(0);
    // Loaded from the same file as material 0, so the instance override must reach this object
    // too, although it names its texture directly and has no groups.
    plain.m_pTexture = TextureLoad("a.tex", 0, nullptr, 0);
    // An instance override replaces material 0 wherever it is drawn.
    m_mesh.m_aInstanceTextures.SetSize(1);
    m_mesh.m_aInstanceTextures[0] = TextureLoad("c.tex", 0, nullptr, 0);
    m_mesh.Draw(nullptr, 0, 0);
    ASSERT_EQ(g_draws.size(), 3u);
    EXPECT_EQ(g_draws[0].texture, m_mesh.m_aMaterials[1]);
    EXPECT_EQ(g_draws[0].first, 0);
    EXPECT_EQ(g_draws[0].end, 3);
    EXPECT_EQ(g_draws[1].texture, m_mesh.m_aInstanceTextures[0]);
    EXPECT_EQ(g_draws[1].first, 3);
    EXPECT_EQ(g_draws[1].end, 8);
    EXPECT_EQ(g_draws[2].texture, m_mesh.m_aInstanceTextures[0]);
    EXPECT_EQ(g_draws[2].end, -1);
}

TEST_F(MeshDraw, TheWalkNestsObjectsAndEndsAtItsStartingDepth)
{
    // R, A (child), B (child of A), C (pops two, child of R); two pops close the walk.
    m_mesh.m_nTrailingPops = 2;
    Add(0);
    // A child opens a level of its own below the object before it, and its pivot is added to the
    // placement it inherits.
    Add(CMeshObject::FlagChild).m_vPivot = {1.0f, 0.0f, 0.0f};
    Add(CMeshObject::FlagChild).m_vPivot = {0.0f, 2.0f, 0.0f};
    // The low bits of the flags count the levels left before the object is placed: from B at depth
    // 3 down to the root's 1, then one up again for C itself.
    Add(CMeshObject::FlagChild | 2).m_vPivot = {0.0f, 0.0f, 3.0f};
    Add(0); // no transform of its own: C's space
    WorldTransform.Push(); // the caller's own nesting is left alone
    m_mesh.Draw(nullptr, 0, 0);
    EXPECT_EQ(WorldTransform.GetDepth(), 1);
    WorldTransform.Pop();
    ASSERT_EQ(g_transforms.size(), 5u);
    // A stands at its pivot (1, 0, 0), B adds (0, 2, 0) to that, and C starts again from the root,
    // so neither of them shows in its (0, 0, 3). The last object repeats C's place and depth.
    const float expected[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 0, 3}, {0, 0, 3}};
    const int32_t depths[5] = {1, 2, 3, 2, 2};
    for (int32_t i = 0; i < 5; ++i)
    {
        const Vec4 p = Place(g_transforms[static_cast<size_t>(i)].world, 0.0f, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(p.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(p.y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(p.z, expected[i][2]) << i;
        EXPECT_EQ(g_transforms[static_cast<size_t>(i)].depth, depths[i]) << i;
    }
}

TEST_F(MeshDraw, RotorsTurnByTurnsAndBarrelsRise)
{
    m_mesh.m_nTrailingPops = 1;
    Add(0);
    Add(CMeshObject::FlagChild | CMeshObject::FlagRotor);
    // The 1 in the flags leaves the previous child's level first, so the two rotors and the barrel
    // are siblings under the root and their turns do not add up.
    Add(1 | CMeshObject::FlagChild | CMeshObject::FlagRotor);
    Add(1 | CMeshObject::FlagChild | CMeshObject::FlagBarrel);
    // A full turn has 256 steps: 32 is an eighth, where sine and cosine are both about 0.707, and
    // 64 a quarter, where they are 1 and 0. The first shows both terms, the second shows them
    // apart.
    for (const int32_t a : {32, 64})
    {
        g_transforms.clear();
        MeshModel().rotor = a;
        MeshModel().barrel = 64;
        m_mesh.Draw(nullptr, 0, 0);
        ASSERT_EQ(g_transforms.size(), 4u);
        const Mat4& first = g_transforms[1].world;
        const Mat4& second = g_transforms[2].world;
        const float s = std::sin(a * 2.0f * 3.14159265f / 256.0f);
        const float c = std::cos(a * 2.0f * 3.14159265f / 256.0f);
        // The expected row is (s, -c), not (c, s): the matrix of a rotor is the identity at 64 and
        // not at 0, as the end of the test confirms.
        EXPECT_NEAR(first.m[0][0], s, 1e-5f) << a;
        EXPECT_NEAR(first.m[0][1], -c, 1e-5f) << a;
        EXPECT_NEAR(second.m[0][0], -s, 1e-5f) << a; // the second turns by (-a) & 255
        EXPECT_NEAR(second.m[0][1], -c, 1e-5f) << a;
        EXPECT_EQ(MeshModel().rotor, a) << "the draw leaves the angles as found";
        // A barrel raised by 64 turns its x axis upwards.
        const Vec4 up = Place(g_transforms[3].world, 1.0f, 0.0f, 0.0f);
        EXPECT_NEAR(up.z, 1.0f, 1e-5f);
    }
    // A rotor at 64 keeps rows 0 and 1.
    MeshModel().rotor = 64;
    g_transforms.clear();
    m_mesh.Draw(nullptr, 0, 0);
    ExpectMatrix(g_transforms[1].world, MatrixIdentity(), "rotor 64");
}

TEST_F(MeshDraw, KeysFollowTheFramesOfTheObjectsTrack)
{
    m_mesh.m_nTrailingPops = 1;
    // Three frames make 0 to 2 valid on track 2. With a count of 0 the frames set below would be
    // clamped to 0.
    m_mesh.m_awFrameCounts[2] = 3;
    Add(0);
    CMeshObject& keyed = Add(CMeshObject::FlagChild);
    keyed.m_nTrack = 2;
    keyed.m_aTranslations.SetSize(2);
    keyed.m_aTranslations[1] = {4.0f, 0.0f, 0.0f};
    // The index maps a frame to a key, so frames may share keys: frame 0 takes key 0, and frames 1
    // and 2 both take key 1.
    keyed.m_aTranslationIndex.SetSize(3);
    keyed.m_aTranslationIndex[0] = 0;
    keyed.m_aTranslationIndex[1] = 1;
    keyed.m_aTranslationIndex[2] = 1;
    // Scales of one, an entry for each of the three frames, leave the translation as the sole
    // thing that changes between draws.
    keyed.m_aScaleKeys.SetSize(3);
    for (int32_t f = 0; f < 3; ++f)
        keyed.m_aScaleKeys[f] = {1.0f, 1.0f, 1.0f};
    Mat4 placements[3];
    for (int32_t f = 0; f < 3; ++f)
    {
        g_transforms.clear();
        m_mesh.m_awCurrentFrames[2] = static_cast<uint16_t>(f);
        m_mesh.Draw(nullptr, 0, 0);
        placements[f] = g_transforms[1].world;
        // The frame handed on with the transform is that of the object's own track, not of track
        // 0, which stays at 0 throughout.
        EXPECT_EQ(g_transforms[1].frame, static_cast<uint32_t>(f));
    }
    EXPECT_FLOAT_EQ(placements[0].m[3][0], 0.0f);
    EXPECT_FLOAT_EQ(placements[1].m[3][0], 4.0f);
    ExpectMatrix(placements[1], placements[2], "equal key indices");
}

TEST_F(MeshDraw, ViewerFacedObjectsTakeOnlyTheirScaleKey)
{
    m_mesh.m_nTrailingPops = 1;
    Add(0);
    // The barrel flag is set on purpose, so that the barrel angle given before the second draw
    // would show if it were applied.
    CMeshObject& faced = Add(CMeshObject::FlagChild | CMeshObject::FlagViewerFaced | CMeshObject::FlagBarrel);
    faced.m_vPivot = {1.0f, 2.0f, 3.0f};
    faced.m_aScaleKeys.SetSize(1);
    faced.m_aScaleKeys[0] = {2.0f, 3.0f, 4.0f};
    // The reference: a sibling with the same flags but the barrel one, the same pivot and no keys,
    // which gives the viewer-faced matrix before scaling.
    Add(1 | CMeshObject::FlagChild | CMeshObject::FlagViewerFaced).m_vPivot = {1.0f, 2.0f, 3.0f};
    m_mesh.Draw(nullptr, 0, 0);
    // Taken by value, because the list of records is cleared before the second draw and a
    // reference would be left dangling.
    const Mat4 bare = g_transforms[2].world;
    // Keys of translation and rotation and the barrel change nothing.
    faced.m_aTranslations.SetSize(1);
    faced.m_aTranslations[0] = {9.0f, 9.0f, 9.0f};
    faced.m_aTranslationIndex.SetSize(1);
    faced.m_aRotations.SetSize(1);
    faced.m_aRotations[0] = MatrixIdentity();
    faced.m_aRotations[0].m[0][0] = 5.0f;
    faced.m_aRotationIndex.SetSize(1);
    MeshModel().barrel = 40;
    g_transforms.clear();
    m_mesh.Draw(nullptr, 0, 0);
    const Mat4& scaled = g_transforms[1].world;
    for (int32_t r = 0; r < 3; ++r)
    {
        // Each axis row is multiplied by its own factor, 2, 3 and 4. Row 3 holds the position and
        // is compared below without a factor.
        const float factor = r == 0 ? 2.0f : r == 1 ? 3.0f : 4.0f;
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(scaled.m[r][c], bare.m[r][c] * factor, 1e-5f) << r << c;
    }
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_NEAR(scaled.m[3][c], bare.m[3][c], 1e-5f);
}

TEST_F(MeshDraw, AttachedObjectsAreDrawnAtTheirSlotsWithTheirDamage)
{
    m_mesh.m_nTrailingPops = 1;
    Add(0x1000 << 2); // group 2: slot 10
    // Slot positions count 256 to a unit, so 512 and 256 put the rider at x = 2 and y = 1, as
    // checked below.
    m_mesh.m_aSlots[10].m_ptPos = CShort3(512, 256, 0);
    CarriedMesh carried;
    Thing::Install();
    Thing* carrier = new Thing;
    struct Case
    {
        uint16_t hits;
        uint16_t maxHits;
        uint32_t level;
    };
    // Full hit points give damage level 0 and none left give 15. A maximum of 0 also gives 0,
    // whatever the hits are, so no ratio can be taken there.
    const Case cases[] = {{100, 100, 0}, {0, 100, 15}, {5, 0, 0}};
    for (const Case& c : cases)
    {
        Thing* rider = new Thing;
        rider->group = 2;
        rider->hits = c.hits;
        rider->maxHits = c.maxHits;
        rider->SetMesh(&carried);
        // The list holds bare pointers. It is replaced before the carrier is drawn again, so a
        // rider released at the end of a pass is not reached.
        carrier->attached = {rider};
        // An arbitrary value that must be back after the draw, showing that the rider's appearance
        // does not leak into what is drawn next.
        MeshTransforms().appearance = 0x77;
        carried.appearances.clear();
        carried.worlds.clear();
        m_mesh.Draw(carrier, 0, 0);
        ASSERT_EQ(carried.appearances.size(), 1u);
        // Colour and damage share one word: for colour 3 and level 15 it is (3 | 0xF000) << 12 =
        // 0x0F003000.
        EXPECT_EQ(carried.appearances[0], (3u | c.level << 12) << 12) << c.hits;
        EXPECT_EQ(MeshTransforms().appearance, 0x77u);
        const Vec4 at = Place(carried.worlds[0], 0.0f, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(at.x, 2.0f);
        EXPECT_FLOAT_EQ(at.y, 1.0f);
        rider->ClearMesh();
        rider->Release();
    }
    // A hit on what the carrier carries is the carrier's hit; objects of other groups are not drawn here.
    Thing* rider = new Thing;
    rider->group = 2;
    rider->SetMesh(&carried);
    Thing* other = new Thing;
    other->group = 3;
    other->SetMesh(&carried);
    carrier->attached = {other, rider};
    carried.result = 1;
    carried.appearances.clear();
    EXPECT_EQ(m_mesh.Draw(carrier, 0, 0), 1);
    // Two objects are attached but one draw is recorded, since no mesh object of the carrier has
    // group 3.
    EXPECT_EQ(carried.appearances.size(), 1u);
    // Without an object there is nothing to ask for attachments, so the carried mesh's result of 1
    // does not come through.
    EXPECT_EQ(m_mesh.Draw(nullptr, 0, 0), 0);
    EXPECT_EQ(WorldTransform.GetDepth(), 0);
    rider->ClearMesh();
    other->ClearMesh();
    rider->Release();
    other->Release();
    carrier->Release();
}

TEST_F(MeshDraw, SlotQueriesWalkAsDrawingDoes)
{
    m_mesh.m_nTrailingPops = 1;
    m_mesh.m_awFrameCounts[0] = 2;
    Add(0x1000); // slot 8
    // Group bits start at 0x1000 and slots at 8, so a shift by one means group 1 and slot 9.
    CMeshObject& arm = Add(CMeshObject::FlagChild | (0x1000 << 1)); // slot 9
    arm.m_aTranslations.SetSize(2);
    arm.m_aTranslations[1] = {0.0f, 0.0f, 1.0f};
    arm.m_aTranslationIndex.SetSize(2);
    arm.m_aTranslationIndex[1] = 1;
    m_mesh.m_aSlots[8].m_ptPos = CShort3(256, 0, 0);
    m_mesh.m_aSlots[9].m_ptPos = CShort3(0, 0, 128);
    m_mesh.m_aSlots[11].m_ptPos = CShort3(1, 1, 1); // no object carries group 3

    struct Case
    {
        int32_t slot;
        int32_t frame;
        int32_t found;
        CShort3 position;
        uint8_t direction;
    };
    const Case cases[] = {
        {8, 0, 1, CShort3(0, -256, 0), 0},  // the rotation of direction 0 turns x into -y
        {9, 0, 1, CShort3(0, 0, 128), 64},  // on the z axis: no horizontal direction, 64
        {9, 5, 1, CShort3(0, 0, 384), 64},  // frame 5 of 2 is the last frame
        {16, 0, 0, CShort3(7, 7, 7), 9},    // not an attachment slot
        {11, 0, 0, CShort3(7, 7, 7), 9},    // no object of its group
        {12, 0, 0, CShort3(7, 7, 7), 9},    // unused
    };
    for (const Case& c : cases)
    {
        // The outputs start with odd values, so the cases that find nothing also prove that the
        // query leaves them untouched.
        CShort3 out(7, 7, 7);
        uint8_t direction = 9;
        EXPECT_EQ(m_mesh.GetSlotPositionAndDirection(c.frame, 0, 0, 0, c.slot, out, direction), c.found) << c.slot;
        EXPECT_EQ(out, c.position) << c.slot << " frame " << c.frame;
        EXPECT_EQ(direction, c.direction) << c.slot;
        CShort3 again(7, 7, 7);
        // The query without a direction has to agree with the one above in both its answer and its
        // position.
        EXPECT_EQ(m_mesh.GetSlotPosition(c.frame, 0, 0, 0, c.slot, again), c.found);
        EXPECT_EQ(again, c.position);
        EXPECT_EQ(WorldTransform.GetDepth(), 0);
    }
    // The logic asks through the mesh's record: posed where an object carries the slot, else as the slot stands.
    m_mesh.UpdateInfo();
    CShort3 out;
    // At frame 1 the arm is raised by one unit, 256 steps, and the slot's own 128 comes on top:
    // 384.
    EXPECT_EQ(m_mesh.GetInfo().GetPoint(9, 1, out), 1);
    EXPECT_EQ(out, CShort3(0, 0, 384));
    // The record answers 1 for slot 11, where the queries above answered 0, and returns the stored
    // position.
    EXPECT_EQ(m_mesh.GetInfo().GetPoint(11, 0, out), 1);
    EXPECT_EQ(out, CShort3(1, 1, 1));
}

TEST_F(MeshDraw, SlotDirectionsFollowTheSlotsHorizontalAngle)
{
    m_mesh.m_nTrailingPops = 1;
    Add(0x1000);
    struct Case
    {
        CShort3 slot;
        uint8_t direction;
    };
    // Slot x becomes -y and slot y becomes x in the object; the direction runs from (0, -1) towards (1, 0).
    const Case cases[] = {{CShort3(256, 0, 0), 0}, {CShort3(0, 256, 0), 64}, {CShort3(-256, 0, 0), 128},
                          {CShort3(256, 256, 0), 32}};
    for (const Case& c : cases)
    {
        m_mesh.m_aSlots[8].m_ptPos = c.slot;
        CShort3 out;
        uint8_t direction = 0;
        ASSERT_EQ(m_mesh.GetSlotPositionAndDirection(0, 0, 0, 0, 8, out, direction), 1);
        // Worked through: (0, 256) turns into (256, 0), a quarter of the 256 steps, so 64. (256,
        // 256) turns into (256, -256), halfway towards it, so 32.
        EXPECT_EQ(direction, c.direction) << c.slot.x << " " << c.slot.y;
    }
}

} // namespace

namespace
{

// Runs command lines against a console that lives in the fixture, with the static mesh commands
// registered in it.
class MeshCommands : public MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        // The console becomes the current one before the commands are registered, because the
        // registration is given no console to register with.
        CConsole::SetInstance(&console);
        RegisterStaticMeshConsoleEntries();
    }
    void TearDown() override
    {
        // The global pointer is cleared while the console member still exists, so it never refers
        // to a destroyed object.
        CConsole::SetInstance(nullptr);
        ResetLodTessellationLevels();
        CDebugScreen::Clear();
        MeshFixture::TearDown();
    }
    int32_t Run(const std::string& line) { return console.ExecuteLine(line.c_str(), 0, 0); }

    CConsole console;
};

TEST_F(MeshCommands, LevelsOfDetailAndTessellationTakeTwoNumbersInRange)
{
    struct Case
    {
        const char* line;
        int32_t lodOfType1;
        int32_t tessellationOfLod0;
    };
    // The rows build on each other: a refused line must leave both values as the row before left
    // them. Level 3 is out of range for either command, one number is too few, and x is not a
    // number.
    const Case cases[] = {
        {"Mesh.DrawTypeLod 1 2", 2, 2},   {"Mesh.DrawTypeLod 1 3", 2, 2}, {"Mesh.DrawTypeLod 1", 2, 2},
        {"Mesh.DrawTypeLod 1 0", 0, 2},   {"Mesh.TessellationLevels 0 5", 0, 5},
        {"Mesh.TessellationLevels 3 1", 0, 5}, {"Mesh.TessellationLevels x 1", 0, 5},
    };
    for (const Case& c : cases)
    {
        Run(c.line);
        EXPECT_EQ(GetDrawTypeLod(1), c.lodOfType1) << c.line;
        EXPECT_EQ(GetLodTessellationLevel(0), c.tessellationOfLod0) << c.line;
    }
}

TEST_F(MeshCommands, MemoryStatisticsCountEveryCachedStaticMesh)
{
    CStaticMesh* mesh = new CStaticMesh;
    mesh->m_strName = "Stats";
    mesh->m_nTrailingPops = 1;
    CMeshObject& root = mesh->m_root;
    root.m_aVertices[0].SetSize(2);
    root.m_aFaces[0].SetSize(3);
    root.m_aBoneWeights[1].SetSize(1);
    root.m_aTranslations.SetSize(1);
    root.m_aTranslationIndex.SetSize(2);
    root.m_aRotations.SetSize(1);
    root.m_aRotationIndex.SetSize(1);
    root.m_aGroupFaceCounts[0].Add(3);
    root.m_aGroupMaterials[0].Add(0);
    root.m_pNext = new CMeshObject;
    // From here on the cache holds the mesh, and the test gives it back through Release instead of
    // deleting it.
    ASSERT_TRUE(CMeshCache::Add(mesh));
    // Two objects of 1108 bytes, the group lists 8, vertices 160, faces 24, weights 4 and keys 12 + 4 + 64 + 2.
    EXPECT_EQ(PrintMeshMemory(), 2494);
    CDebugScreen::Clear();
    Run("Mesh.Memory");
    // The text is 53 characters long. Its terms add up to 270; the total also includes 2 * 1108
    // for the objects and 8 for the group lists, which have no term of their own.
    EXPECT_EQ(CDebugScreen::GetText(0, 23, 53), "M=160;  F=24;  B=4;  T=12 + TI=4 + R=64 + RI=2 = 2494");
    CMeshCache::Release(mesh);
}

int32_t g_mouse[2] = {};

// Takes the place of the mouse hook and hands out the stored position, which counts eighths of a
// pixel.
bool Mouse(int32_t& x, int32_t& y)
{
    x = g_mouse[0];
    y = g_mouse[1];
    return true;
}

// Spheres and triangles under the mouse: the view maps mesh space (x, y) to the screen around (320, 240) with
// depth z + 0.5, and the eye stands 16 cells above the origin.
class MeshSelection : public MeshDraw
{
protected:
    void SetUp() override
    {
        MeshDraw::SetUp();
        // The hooks are kept for TearDown, and a copy with a changed mouse entry is installed, so
        // the other hooks stay as they were.
        m_hooks = GetGraphicsHooks();
        GraphicsHooks hooks = m_hooks;
        hooks.getMousePosition = &Mouse;
        SetGraphicsHooks(hooks);
        Mat4 vp = MatrixIdentity();
        // Moves everything half a unit in depth: the origin lands at 0.5, and an object at z = -1
        // at -0.5, behind the eye.
        vp.m[3][2] = 0.5f;
        WorldTransform.SetViewProjection(vp);
        ViewportTransform& v = Projection().viewport;
        // Screen x is 320 + 320 * x, and y runs downwards through the negative factor, so x = -0.5
        // to 0.5 covers the pixels 160 to 480.
        v = {320.0f, 240.0f, 320.0f, 240.0f, 320.0f, -240.0f};
        CCamera& c = CProjection::GetCurrentCamera();
        c.x = 0.0f;
        c.y = 0.0f;
        c.height = 0.0f;
        c.distance = 16.0f;
        c.sinPitch = 0.0f;
        c.cosPitch = 1.0f;
        // The list of hits is global; the tests count its entries and need it empty.
        SelectionList().SetSize(0, -1, 0);
    }
    void TearDown() override
    {
        SelectionList().SetSize(0, -1, 0);
        SetGraphicsHooks(m_hooks);
        WorldTransform.SetViewProjection(MatrixIdentity());
        ResetProjection();
        MeshDraw::TearDown();
    }
    static void MouseAt(int32_t x, int32_t y)
    {
        g_mouse[0] = x * 8;
        g_mouse[1] = y * 8;
    }
    // A mesh object whose vertices lie at radius 0.125 around the origin (screen radius 10 pixels).
    CMeshObject& AddCross()
    {
        CMeshObject& o = Add(0, 4);
        const Vec3 points[4] = {{0.125f, 0, 0}, {-0.125f, 0, 0}, {0, 0.125f, 0}, {0, -0.125f, 0}};
        // Filled at all levels, so the sphere is the same whichever level it is measured from.
        for (int32_t lod = 0; lod < MeshLodCount; ++lod)
        {
            for (int32_t i = 0; i < 4; ++i)
                o.m_aVertices[lod][i].position = points[i];
        }
        return o;
    }
    // A mesh object of one triangle around the origin at height z (depth z + 0.5).
    CMeshObject& AddTriangle(float z)
    {
        CMeshObject& o = Add(0, 3);
        o.m_aVertices[0][0].position = {-0.5f, -0.5f, z};
        o.m_aVertices[0][1].position = {0.5f, -0.5f, z};
        o.m_aVertices[0][2].position = {0.0f, 0.5f, z};
        // The other levels are emptied, leaving level 0 as the one source of triangles to pick.
        for (int32_t lod = 1; lod < MeshLodCount; ++lod)
            o.m_aVertices[lod].SetSize(0);
        o.m_aFaces[0].Add({0, 1, 2, 1});
        return o;
    }

    GraphicsHooks m_hooks;
};

TEST_F(MeshSelection, TheSphereHitsOnItsRimAndRecordsEachMeshObjectDrawn)
{
    CMeshObject& o = AddCross();
    CMeshSelectionNode* node = SelectionNodeOf(o);
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->radius, 0.125f);
    struct Case
    {
        int32_t x;
        int32_t y;
        int32_t hit;
    };
    // The sphere's centre is at (320, 240) with radius 10: 10 pixels away still hits, 11 pixels
    // away misses, both across and down.
    const Case cases[] = {{330, 240, 1}, {320, 230, 1}, {331, 240, 0}, {320, 251, 0}};
    for (const Case& c : cases)
    {
        MouseAt(c.x, c.y);
        EXPECT_EQ(node->Test(MatrixIdentity()), c.hit) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(node->screenRadius, 10.0f);
        EXPECT_FLOAT_EQ(node->screenX, 320.0f);
        EXPECT_FLOAT_EQ(node->depth, 0.5f);
    }
    // Test records a hit by itself: two of the four positions hit, so there are two entries.
    EXPECT_EQ(SelectionList().GetSize(), 2);
    SelectionList().SetSize(0, -1, 0);

    // Two mesh objects of one object under the mouse: two records for the object, with placement and frames when
    // the draw asks for them.
    AddCross();
    Thing* thing = new Thing;
    MouseAt(325, 240);
    m_mesh.m_awCurrentFrames[0] = 0;
    EXPECT_EQ(m_mesh.Draw(thing, 0, 0x80), 1);
    ASSERT_EQ(SelectionList().GetSize(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        const SelectionRecord& r = SelectionList()[i];
        EXPECT_EQ(r.object, thing);
        EXPECT_EQ(r.mesh, &m_mesh);
        EXPECT_EQ(r.preciseTest, 1);
        EXPECT_FLOAT_EQ(r.matrix.m[3][3], 1.0f);
    }
    // Behind the eye nothing is recorded.
    SelectionList().SetSize(0, -1, 0);
    Mat4 behind = MatrixIdentity();
    behind.m[3][2] = -1.0f;
    // The matrix shifts the centre from depth 0.5 to -0.5. The mouse still points into the sphere,
    // so depth alone decides.
    EXPECT_EQ(node->Test(behind), 0);
    EXPECT_TRUE(SelectionList().IsEmpty());
    thing->Release();
}

TEST_F(MeshSelection, TheMouseCountsEighthsOfAPixelTowardZero)
{
    // Division drops the fraction on both sides of zero: -15 / 8 gives -1, where rounding down
    // would give -2.
    const int32_t cases[][2] = {{15, 1}, {-15, -1}, {16, 2}, {7, 0}};
    for (const auto& c : cases)
    {
        g_mouse[0] = c[0];
        g_mouse[1] = 0;
        int32_t x = 99;
        int32_t y = 99;
        ASSERT_TRUE(MousePixel(x, y));
        EXPECT_EQ(x, c[1]) << c[0];
    }
}

TEST_F(MeshSelection, TheTrianglePickAnswersTheFirstMeshObjectInChainOrder)
{
    CMeshObject& farther = AddTriangle(0.2f);
    CMeshObject& nearer = AddTriangle(-0.2f);
    MouseAt(320, 240);
    float depth = 1.0f;
    EXPECT_EQ(m_mesh.PickTriangles(depth), 0) << "never drawn: no spheres, no pick";
    // Asking for the node gives the mesh object its sphere. The pick above found nothing because
    // neither object had one yet.
    SelectionNodeOf(farther);
    SelectionNodeOf(nearer);
    EXPECT_EQ(m_mesh.PickTriangles(depth), 1);
    // Both triangles cover the mouse, at depths 0.7 and 0.3. The answer is 0.7 because that object
    // was added first, not because it is closer.
    EXPECT_NEAR(depth, 0.7f, 1e-6f);
    // Pixel 100 is x = -0.6875, left of the triangles, which start at -0.5. A miss leaves the
    // caller's depth as it was.
    MouseAt(100, 240);
    depth = 1.0f;
    EXPECT_EQ(m_mesh.PickTriangles(depth), 0);
    EXPECT_EQ(depth, 1.0f);
    EXPECT_EQ(WorldTransform.GetDepth(), 0);
}

} // namespace
