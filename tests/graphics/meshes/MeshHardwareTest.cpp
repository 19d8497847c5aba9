// Meshes on the device: the buffers built from the processor copies, the two passes over opaque and blended groups,
// light, tint and fog per object, the skin's buffers and constants with the processor fallback, and the lights of
// a mesh on the ground, its beams and its glows.
#include "core/MathTables.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MeshDeviceBuffers.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/ShaderGenerator.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshAttachments.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/services/CTexture.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/TerrainState.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "platform/RecordingGfxDevice.h"
#include "tests/graphics/meshes/MeshFixture.h"
#include "world/CellLayers.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <tuple>

namespace
{

// One indexed draw as the device saw it. State and constants are held by value, so a test can
// compare draws after the mesh code has gone on to change both.
struct DeviceDraw
{
    platform::GfxVertexFormat format;
    uint32_t firstIndex;
    uint32_t indexCount;
    platform::GfxRenderState state;
    platform::GfxProgramConstants constants;
};

// The recording device that also keeps the states and constants each indexed draw saw.
class DrawRecorder : public platform::RecordingGfxDevice
{
public:
    // The base class records the call first, so its own log stays complete. The snapshot then
    // reads the state and constants still in force for this draw.
    void DrawIndexed(platform::GfxPrimitive primitive, platform::GfxVertexFormat format, platform::GfxId vertexBuffer,
                     platform::GfxId indexBuffer, int32_t baseVertex, uint32_t firstIndex,
                     uint32_t indexCount) override
    {
        RecordingGfxDevice::DrawIndexed(primitive, format, vertexBuffer, indexBuffer, baseVertex, firstIndex,
                                        indexCount);
        draws.push_back({format, firstIndex, indexCount, GetRenderState(), GetProgramConstants()});
    }
    // Grows with each indexed draw until a test clears it. Tests that draw several times clear it
    // before each step they count.
    std::vector<DeviceDraw> draws;
};

// A game object of a chosen class, place, type record and light mask.
class Lit : public CGeneric
{
public:
    // Class 0x11 is the default for tests where the class plays no part. The lighting tests pass
    // 0x211 or 0x111 to choose between passive and other objects.
    explicit Lit(uint32_t classId = 0x11) : m_classId(classId) {}
    uint32_t GetClassId() const override { return m_classId; }
    // Puts the object at the centre of a cell, in units of 1/256 cell: At(10, 10) gives 10 * 256 +
    // 128 = 2688 on both axes. Level 1 becomes 1 << 13 = 8192 in the third coordinate, which the
    // lighting cases use for the tunnels.
    void At(int32_t x, int32_t y, int32_t level = 0)
    {
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                     static_cast<uint16_t>(level << 13));
    }
    // Keeps only the pointer, so the record must outlive its use here. The tests set it back to
    // null before the object goes out of scope.
    void Type(const CParRecord* type) { m_pTypeRecord = type; }
    void Face(uint8_t direction) { m_dir.x = direction; }
    void SetMesh(CMeshInfo* mesh) { m_pMesh = mesh; }
    // The attached objects and the group number are read through the query callbacks that the
    // deep-stack test installs. The pointers are not owned.
    std::vector<CGeneric*> attached;
    int32_t group = -1;

private:
    uint32_t m_classId;
};

// One entry for each bone moved on the processor. Tests compare only the number of entries and
// never look into the descriptors, which belong to the caller.
std::vector<const MeshBonesDesc*> g_boneCalls;

int32_t RecordBones(const MeshBonesDesc* bones)
{
    g_boneCalls.push_back(bones);
    return 1;
}

// Takes the place of the driver's mesh draw in tests of the processor path. As it sends nothing to
// the device, an empty draw list there means that the device path was not taken.
int32_t NoMeshDraw(const MeshDrawDesc*)
{
    return 0;
}

// Set to zero by the test that reads it, not by SetUp.
int32_t g_processorTransforms = 0;

int32_t CountTransform(const MeshTransformDesc*)
{
    ++g_processorTransforms;
    return 1;
}

// One call to a light adder; `narrow` tells which of the two adders was called. Positions are in
// 1/256 of a cell, like object positions.
struct Pool
{
    bool narrow;
    int32_t x;
    int32_t y;
    float intensity;
};
std::vector<Pool> g_pools;
// The three corners of each triangle are copied out during the driver call, so they can be
// examined after the drawing method has returned.
std::vector<std::array<GraphTriangleVertex, 3>> g_triangles;

// Runs meshes against a recording device with known sun, ambient light, terrain and viewport.
// Nearly all of this is global state, so SetUp saves what it replaces and TearDown puts it back or
// resets it; a test that changes another global must restore it itself, as the tint tests do.
class MeshHardware : public MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        // Saved before the table is filled, because tests overwrite single entries with their own
        // recorders. TearDown restores the whole table at once.
        m_driver = GraphDriver;
        FillGraphDriver();
        auto device = std::make_unique<DrawRecorder>();
        // The raw pointer is taken before ownership moves to the global device slot. It stays
        // valid until TearDown resets that slot.
        m_device = device.get();
        GraphDevice().device = std::move(device);
        // Any skin drawn on the device needs this to be non-zero. Zero sends skins to the
        // processor, which one test uses on purpose.
        GraphDevice().skinningProgram = 1;
        ResetRenderStates();
        WorldTransform.SetWorld(MatrixIdentity());
        WorldTransform.SetViewProjection(MatrixIdentity());
        MeshModel() = {};
        MeshTransforms() = {};
        // A copy, taken before the reference below starts to change the same global record.
        m_setup = GraphSetupData();
        GraphSetupState& scene = GraphSetupData();
        for (int32_t c = 0; c < 3; ++c)
        {
            scene.sun[c] = 0.5f;
            scene.meshAmbient[c] = 0.25f;
            // The direction has length 2 on purpose: a test expects 1.0 in the constants, which
            // shows that the mesh code normalizes it.
            scene.lightDirection[c] = c == 2 ? 2.0f : 0.0f;
        }
        DeviceTerrainState& map = DeviceTerrain();
        // The terrain window covers cells 0 to 31 on both axes, so the light of cell (x, y) is at
        // y * 32 + x. A test that places an object must stay inside it to find its light there.
        map.x0 = map.y0 = 0;
        map.x1 = map.y1 = 31;
        map.width = map.rows = 32;
        map.lights.assign(32 * 32, {});
        // A factor of 255 means no fog, so only tests that lower it for a cell see any.
        for (TerrainVertexLight& l : map.lights)
            l.fog = 255.0f;
        m_camera = Projection().currentCamera;
        m_viewport = Projection().viewport;
        Projection().viewport = {1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
        // These textures are members of the fixture, not loaded ones. The high count keeps
        // references dropped during a test far from zero.
        for (CTexture& t : m_textures)
            t.m_refs = 1000;
        g_boneCalls.clear();
        g_pools.clear();
        g_triangles.clear();
    }
    void TearDown() override
    {
        // The meshes point into the fixture's own texture array, so both the object chain and the
        // material list are emptied of textures first. The mesh destructors then find no texture
        // to release.
        for (std::unique_ptr<CStaticMesh>& mesh : m_meshes)
        {
            for (CMeshObject* o = &mesh->m_root; o != nullptr; o = o->m_pNext)
                o->m_pTexture = nullptr;
            for (int32_t i = 0; i < mesh->m_aMaterials.GetSize(); ++i)
                mesh->m_aMaterials[i] = nullptr;
        }
        // The order matters: the meshes go while the device still exists, then the shader cache is
        // cleared with that device, and only then is the device destroyed. After the reset
        // m_device dangles.
        m_meshes.clear();
        ShaderCache::Instance().Clear(GraphDevice().device.get());
        GraphDevice().device.reset();
        GraphDevice().skinningProgram = 0;
        ResetRenderStates();
        RenderStates() = RenderStateRecord();
        GraphDriver = m_driver;
        GraphSetupData().sun[0] = m_setup.sun[0];
        for (int32_t c = 0; c < 3; ++c)
        {
            GraphSetupData().sun[c] = m_setup.sun[c];
            GraphSetupData().meshAmbient[c] = m_setup.meshAmbient[c];
            GraphSetupData().lightDirection[c] = m_setup.lightDirection[c];
        }
        DeviceTerrain() = {};
        Projection().currentCamera = m_camera;
        Projection().viewport = m_viewport;
        WorldTransform.SetWorld(MatrixIdentity());
        WorldTransform.SetViewProjection(MatrixIdentity());
        MeshModel() = {};
        MeshTransforms() = {};
        MeshForceSoftwarePath() = 0;
        // Empty tables take the recorders and callbacks of this file out again, so later tests do
        // not call them.
        SetMeshLightAdders({});
        SetMeshAttachmentQueries({});
        // The base comes last because it closes the trace log and expects an empty mesh cache,
        // which has to be judged after the meshes are gone.
        MeshFixture::TearDown();
    }

    // Each mesh has its own allocation, so a returned reference stays valid when a later call
    // makes the vector grow. The deep-stack test holds two at once.
    CStaticMesh& NewMesh(const char* name = "Test\\Mesh")
    {
        m_meshes.push_back(std::make_unique<CStaticMesh>());
        m_meshes.back()->m_strName = name;
        return *m_meshes.back();
    }

    // The next object of the chain (the root first) with the flags and the level-of-detail count.
    CMeshObject& Add(CStaticMesh& mesh, uint32_t flags, int32_t lodCount = 1)
    {
        // The root is embedded in the mesh and exists before any call, so an empty chain cannot be
        // told from a chain of one. m_started remembers whether the root has been handed out;
        // later calls walk to the tail and append there.
        CMeshObject* o = &mesh.m_root;
        if (m_started.count(&mesh) != 0)
        {
            while (o->m_pNext != nullptr)
                o = o->m_pNext;
            o->m_pNext = new CMeshObject;
            o = o->m_pNext;
        }
        m_started.insert(&mesh);
        o->m_dwFlags = flags;
        o->m_nLodCount = lodCount;
        return *o;
    }

    // A level of detail of n vertices at (k, 0, 0) and f faces.
    static void Fill(CMeshObject& o, int32_t lod, int32_t n, int32_t f)
    {
        // The array size and the used count are set separately because they part later: once the
        // buffers are built the array may be emptied, while the used count stays.
        o.m_aVertices[lod].SetSize(n);
        o.m_aVertices[lod].m_nUsed = n;
        for (int32_t k = 0; k < n; ++k)
        {
            o.m_aVertices[lod][k].position = {static_cast<float>(k), 0.0f, 0.0f};
            o.m_aVertices[lod][k].normal = {0.0f, 0.0f, 1.0f};
        }
        o.m_aFaces[lod].SetSize(f);
        // Corners wrap around the vertex count, so there may be more faces than vertices. With n =
        // 4 the first three faces are (0, 1, 2), (1, 2, 3) and (2, 3, 0). n must not be zero when
        // f is above zero.
        for (int32_t k = 0; k < f; ++k)
            o.m_aFaces[lod][k] = {static_cast<uint16_t>(k % n), static_cast<uint16_t>((k + 1) % n),
                                  static_cast<uint16_t>((k + 2) % n), 1};
    }

    // Material groups of level 0 with these face counts and textures.
    void Groups(CStaticMesh& mesh, CMeshObject& o, const std::vector<std::pair<int32_t, uint32_t>>& groups)
    {
        // Adds one texture per group and sums the faces, so that the geometry fits the groups
        // exactly. Groups follow each other in the index buffer: face counts 1, 2 and 1 start at
        // indices 0, 3 and 9.
        int32_t faces = 0;
        for (const auto& [count, flags] : groups)
        {
            // Textures are handed out in order and not reused within a test, so all groups of one
            // test together must fit into the 16 of the array.
            CTexture* texture = &m_textures[m_used++];
            texture->m_flags = flags;
            o.m_aGroupFaceCounts[0].Add(count);
            // The current size of the material list is the index the texture gets on the next
            // line, so these two lines must keep their order.
            o.m_aGroupMaterials[0].Add(mesh.m_aMaterials.GetSize());
            mesh.m_aMaterials.Add(texture);
            faces += count;
        }
        Fill(o, 0, 4, faces);
    }

    DrawRecorder& Device() { return *m_device; }

    // Meshes whose root Add has already returned. Skin fills the root directly and does not enter
    // its mesh here.
    std::set<const CStaticMesh*> m_started;
    DrawRecorder* m_device = nullptr;
    // This table, the setup, the camera and the viewport hold the global values found by SetUp
    // until TearDown writes them back.
    GraphDriverTable m_driver{};
    GraphSetupState m_setup;
    CCamera m_camera;
    ViewportTransform m_viewport;
    std::vector<std::unique_ptr<CStaticMesh>> m_meshes;
    // Hides the base fixture's member of the same name inside this class. The base's own methods,
    // such as WriteTexture, still use the fake texture manager.
    CTexture m_textures[16];
    int32_t m_used = 0;
};

// Texture flags that choose the pass: 0x80 alone sends a group to the second pass, while 0x100
// keeps it in the first with an alpha test, even when 0x80 is set too.
constexpr uint32_t Blended = 0x80;
constexpr uint32_t Tested = 0x100;

// Checks draw order and state for mixes of groups. In the last case the blended group owns index 0
// but is drawn third, after the groups at 3 and 9, because it has to wait for the second pass.
TEST_F(MeshHardware, GroupsDrawInThePassOfTheirTexture)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, uint32_t>> groups;
        // Per draw in order: its first index, alpha test, depth writes.
        std::vector<std::tuple<uint32_t, bool, bool>> draws;
    };
    const Case cases[] = {
        {"only opaque groups", {{2, 0}, {3, 0x2}}, {{0, false, true}, {6, false, true}}},
        {"alpha-tested with and without 0x80 in the first pass",
         {{1, Tested | Blended}, {2, 0}, {1, Tested}},
         {{0, true, true}, {3, false, true}, {9, true, true}}},
        {"only blended groups go to the second pass without depth writes",
         {{1, Blended}, {2, 0}, {1, Tested}},
         {{3, false, true}, {9, true, true}, {0, false, false}}},
    };
    for (const Case& c : cases)
    {
        // A new mesh for each case, since the groups of a mesh only accumulate and its buffers are
        // built on the first draw.
        CStaticMesh& mesh = NewMesh();
        Groups(mesh, Add(mesh, 0), c.groups);
        Device().draws.clear();
        mesh.Draw(nullptr, 0, 0);
        ASSERT_EQ(Device().draws.size(), c.draws.size()) << c.name;
        for (size_t i = 0; i < c.draws.size(); ++i)
        {
            const DeviceDraw& d = Device().draws[i];
            EXPECT_EQ(d.format, platform::GfxVertexFormat::Mesh) << c.name;
            EXPECT_EQ(d.firstIndex, std::get<0>(c.draws[i])) << c.name << " draw " << i;
            EXPECT_EQ(d.state.alphaTest, std::get<1>(c.draws[i])) << c.name << " draw " << i;
            if (d.state.alphaTest)
            {
                // Greater than 1 means that pixels with alpha 0 or 1 are dropped and the rest are
                // kept.
                EXPECT_EQ(d.state.alphaFunc, platform::GfxCompare::Greater);
                EXPECT_EQ(d.state.alphaRef, 1);
            }
            EXPECT_EQ(d.state.depthWrite, std::get<2>(c.draws[i])) << c.name << " draw " << i;
            EXPECT_EQ(d.state.cull, MeshBackFaces);
        }
        // The render states are shared with everything else that draws, so Draw has to leave the
        // alpha test off and depth writes on, even when its last group was blended.
        EXPECT_FALSE(RenderStates().render.alphaTest) << "the alpha test is off again";
        EXPECT_TRUE(RenderStates().render.depthWrite);
    }
}

// The expected fog end follows d / (1 - factor / 255), with d the distance from the eye to the
// placement: factor 0 gives d and 127.5 gives 2d. At 255 there is no finite end and fog is off.
// Draw flag 1 turns fog off whatever the factor.
TEST_F(MeshHardware, FogFollowsTheFactorOfTheGroundAndNoFogFlag)
{
    CStaticMesh& mesh = NewMesh();
    Groups(mesh, Add(mesh, 0), {{1, 0}});
    Lit object;
    object.At(5, 6);
    // The eye 3 cells above the object's origin (the placement stands at the object's cell).
    Projection().currentCamera.x = 5.5f;
    WorldTransform.SetTranslation(5.5f, 6.5f, 0.0f);
    struct Case
    {
        float factor;
        uint32_t flags;
        bool fog;
        float end; // 0: do not check
    };
    // Read after the camera was moved, so that the expected distance uses the same eye as the
    // draw.
    float eye[3];
    CProjection::GetEyePos(eye[0], eye[1], eye[2]);
    const float d = std::sqrt((5.5f - eye[0]) * (5.5f - eye[0]) + (6.5f - eye[1]) * (6.5f - eye[1]) + eye[2] * eye[2]);
    for (const Case& c : {Case{255.0f, 0, false, 0.0f}, Case{0.0f, 0, true, d}, Case{127.5f, 0, true, 2.0f * d},
                          Case{0.0f, 1, false, 0.0f}})
    {
        // Cell (5, 6), the one the object stands in, at row 6 and column 5 of the 32-wide window.
        DeviceTerrain().lights[6 * 32 + 5].fog = c.factor;
        Device().draws.clear();
        mesh.Draw(&object, 0, c.flags);
        ASSERT_EQ(Device().draws.size(), 1u);
        const DeviceDraw& draw = Device().draws[0];
        EXPECT_EQ(draw.state.fogEnable, c.fog) << c.factor << " flags " << c.flags;
        // Register 12 carries the fog switch in its first component and the fog end in the second.
        EXPECT_EQ(draw.constants.registers[12][0], c.fog ? 1.0f : 0.0f);
        if (c.end > 0.0f)
        {
            // The tolerance is relative, a thousandth of the expected distance, because the end
            // scales with d.
            EXPECT_NEAR(draw.constants.registers[12][1], c.end, 1e-3f * c.end) << c.factor;
        }
    }
}

// The ground's added light joins the ambient before the tint multiplies the sum: red is (0.25 +
// 0.5) * 1 = 0.75, green 0.25 * 128 / 255, blue 0. The tint applies only when class, type flag and
// ground level all agree; the three other cases each break one of these conditions.
TEST_F(MeshHardware, ObjectsAreLitByTheSunTheAmbientTheGroundAndTheirCellsTint)
{
    CStaticMesh& mesh = NewMesh();
    Groups(mesh, Add(mesh, 0), {{1, 0x2}});
    CParRecord tinted;
    // The record must be long enough to hold the field before it is set; fields count from zero,
    // hence the + 1.
    tinted.SetFieldCount(CGeneric::FieldTypeWord + 1);
    tinted.SetInt(CGeneric::FieldTypeWord, 0x20000000);
    CParRecord plain;
    plain.SetFieldCount(CGeneric::FieldTypeWord + 1);
    plain.SetInt(CGeneric::FieldTypeWord, 0);
    // A reference into the global cell layers, which TearDown does not restore. The saved value is
    // written back at the end of the test.
    uint32_t& tint = CellLayers().tint[CellIndex(7, 8)];
    const uint32_t savedTint = tint;
    tint = 0x00FF8000; // red full, green half, no blue
    DeviceTerrain().lights[8 * 32 + 7].added[0] = 0.5f;
    struct Case
    {
        const char* name;
        uint32_t classId;
        const CParRecord* type;
        int32_t level;
        float sun[3];
        float ambient[3];
    };
    const float h = 128.0f / 255.0f;
    const Case cases[] = {
        {"a passive object with the tint flag", 0x211, &tinted, 0, {0.5f, 0.5f * h, 0.0f}, {0.75f, 0.25f * h, 0.0f}},
        {"without the tint flag", 0x211, &plain, 0, {0.5f, 0.5f, 0.5f}, {0.75f, 0.25f, 0.25f}},
        {"not a passive object", 0x111, &tinted, 0, {0.5f, 0.5f, 0.5f}, {0.75f, 0.25f, 0.25f}},
        {"in the tunnels", 0x211, &tinted, 1, {0.5f, 0.5f, 0.5f}, {0.75f, 0.25f, 0.25f}},
    };
    for (const Case& c : cases)
    {
        Lit object(c.classId);
        object.At(7, 8, c.level);
        object.Type(c.type);
        Device().draws.clear();
        // Flag 1 leaves fog out, so only the light differs between the cases.
        mesh.Draw(&object, 0, 1);
        ASSERT_EQ(Device().draws.size(), 1u);
        const platform::GfxProgramConstants& k = Device().draws[0].constants;
        for (int32_t ch = 0; ch < 3; ++ch)
        {
            EXPECT_NEAR(k.registers[10][ch], c.sun[ch], 1e-6f) << c.name << " sun " << ch;
            EXPECT_NEAR(k.registers[11][ch], c.ambient[ch], 1e-6f) << c.name << " ambient " << ch;
        }
        EXPECT_FLOAT_EQ(k.registers[9][2], 1.0f) << "the direction towards the sun, unit length";
        EXPECT_FLOAT_EQ(k.registers[12][2], 1.0f) << "a texture with flag 0x2 has highlights";
        object.Type(nullptr);
    }
    tint = savedTint;
}

// All objects of a mesh share one vertex and one index buffer per level of detail, each object
// starting where the one before it ended. After the build only the level still needed on the
// processor stays in memory, and the counts needed for drawing are kept apart from the arrays.
TEST_F(MeshHardware, BuffersFollowTheBuildRuleAndOneLevelStaysOnTheProcessor)
{
    CStaticMesh& mesh = NewMesh();
    CMeshObject& root = Add(mesh, 0, 3);
    CMeshObject& child = Add(mesh, CMeshObject::FlagChild, 3);
    CMeshObject& single = Add(mesh, CMeshObject::FlagChild | 1, 1);
    // Vertices and faces for each object and level. The last object has only level 0, so its other
    // entries are zero and are not filled.
    const int32_t sizes[3][3][2] = {{{4, 2}, {3, 1}, {3, 1}}, {{5, 3}, {4, 2}, {3, 1}}, {{6, 4}, {0, 0}, {0, 0}}};
    CMeshObject* objects[3] = {&root, &child, &single};
    for (int32_t i = 0; i < 3; ++i)
    {
        for (int32_t lod = 0; lod < 3; ++lod)
        {
            if (sizes[i][lod][0] > 0)
                Fill(*objects[i], lod, sizes[i][lod][0], sizes[i][lod][1]);
        }
    }
    mesh.Draw(nullptr, 0, 1);
    // Level 0 sums to 4 + 5 + 6 = 15 vertices and (2 + 3 + 4) * 3 = 27 indices. Level 1 has 3 + 4
    // = 7 vertices, and level 2 has (1 + 1) * 3 = 6 indices.
    EXPECT_EQ(mesh.m_anBufferVertices[0], 15);
    EXPECT_EQ(mesh.m_anBufferIndices[0], 27);
    EXPECT_EQ(mesh.m_anBufferVertices[1], 7);
    EXPECT_EQ(mesh.m_anBufferIndices[2], 6);
    EXPECT_EQ(child.m_anFirstVertex[0], 4);
    EXPECT_EQ(child.m_anFirstIndex[0], 6);
    // The third object starts after 4 + 5 = 9 vertices and (2 + 3) * 3 = 15 indices.
    EXPECT_EQ(single.m_anFirstVertex[0], 9);
    EXPECT_EQ(single.m_anFirstIndex[0], 15);
    // The object has no vertices at level 1, yet its start is still recorded as the running total,
    // 3 + 4 = 7.
    EXPECT_EQ(single.m_anFirstVertex[1], 7);
    // Draw type 2 uses level 2: the levels of detail stay there; the single-level object keeps level 0.
    for (int32_t lod = 0; lod < 3; ++lod)
    {
        EXPECT_EQ(root.m_aVertices[lod].GetSize(), lod == 2 ? 3 : 0) << lod;
        EXPECT_EQ(root.m_aVertices[lod].m_nUsed, sizes[0][lod][0]) << "the drawn count stays";
        EXPECT_EQ(single.m_aVertices[lod].GetSize(), lod == 0 ? 6 : 0) << lod;
    }
    EXPECT_EQ(root.m_anFaceCount[0], 2);
    EXPECT_EQ(child.m_anFaceCount[1], 2);
    ASSERT_EQ(Device().draws.size(), 3u);
    EXPECT_EQ(Device().draws[1].firstIndex, 6u);
    EXPECT_EQ(Device().draws[1].indexCount, 9u);
    // Drawn again after the processor copies went: the kept face counts still draw.
    Device().draws.clear();
    mesh.Draw(nullptr, 0, 1);
    ASSERT_EQ(Device().draws.size(), 3u);
    EXPECT_EQ(Device().draws[0].indexCount, 6u);
    // Three levels with a vertex and an index buffer each make six. The second draw adds none.
    EXPECT_EQ(Device().CountLines("CreateBuffer"), 6) << "the buffers are made once";
}

// The build adds each object's first vertex to its indices. The second object starts at vertex 3,
// so its faces (0, 1, 2) and (1, 2, 3) are stored as (3, 4, 5) and (4, 5, 6).
TEST_F(MeshHardware, IndicesCountFromTheObjectsFirstVertex)
{
    CStaticMesh& mesh = NewMesh();
    Fill(Add(mesh, 0), 0, 3, 1);
    Fill(Add(mesh, CMeshObject::FlagChild), 0, 4, 2);
    mesh.Draw(nullptr, 0, 1);
    // The vertex buffer is made first, then the index buffer.
    std::vector<uint16_t> indices;
    const std::vector<uint8_t>* bytes = Device().GetBufferBytes(2);
    ASSERT_NE(bytes, nullptr);
    // Nine indices of two bytes each.
    ASSERT_EQ(bytes->size(), 18u);
    indices.resize(9);
    std::memcpy(indices.data(), bytes->data(), 18);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 4, 5, 6}));
}

// Walks one mesh through a refused buffer, a buffer that cannot be mapped, and success. A failure
// must leave the processor copies in place, since the next draw builds from them again.
TEST_F(MeshHardware, AMeshWhoseBuffersCannotBeMadeIsSkippedAndTriedAgain)
{
    CStaticMesh& mesh = NewMesh("Test\\Refused");
    Fill(Add(mesh, 0, 2), 0, 4, 2);
    Fill(mesh.m_root, 1, 3, 1);
    // The size of level 0's index buffer: two faces make 6 indices of 2 bytes, 12 bytes in all.
    Device().FailBuffersOfSize(6 * 2);
    mesh.Draw(nullptr, 0, 1);
    mesh.Draw(nullptr, 0, 1);
    EXPECT_TRUE(Device().draws.empty());
    EXPECT_EQ(mesh.m_root.m_aVertices[0].GetSize(), 4) << "the processor copies stay";
    const std::string trace = Trace();
    const std::string line = "the device buffers of Test\\Refused cannot be made";
    EXPECT_NE(trace.find(line), std::string::npos) << trace;
    // First and last occurrence are the same, so the two failed draws above wrote a single line.
    EXPECT_EQ(trace.find(line), trace.rfind(line)) << "one line for the mesh";
    Device().FailBuffersOfSize(0);
    Device().SetMapsFail(true);
    mesh.Draw(nullptr, 0, 1);
    EXPECT_TRUE(Device().draws.empty()) << "a buffer that cannot be filled is not drawn from";
    Device().SetMapsFail(false);
    mesh.Draw(nullptr, 0, 1);
    EXPECT_EQ(Device().draws.size(), 1u);
}

// Only the rider is drawn, but the report also names the mesh of its holder and lists what is
// attached there with its group, 2 here. The report does not stop the draw.
TEST_F(MeshHardware, ADeepStackIsReportedAndTheObjectStillDrawn)
{
    CStaticMesh& mesh = NewMesh("Test\\Deep");
    Fill(Add(mesh, 0), 0, 3, 1);
    CStaticMesh& carried = NewMesh("Test\\Carried");
    Fill(Add(carried, 0), 0, 3, 1);
    Lit carrier;
    Lit rider;
    carrier.SetMesh(&mesh.GetInfo());
    rider.SetMesh(&carried.GetInfo());
    // The holder leads the report from the drawn rider to its carrier; the queries below lead from
    // the carrier back to what it carries.
    rider.SetHolder(&carrier);
    carrier.attached.push_back(&rider);
    rider.group = 2;
    MeshAttachmentQueries q;
    // The casts hold because every object in this test is a Lit.
    q.count = [](CGeneric* o) { return static_cast<int32_t>(static_cast<Lit*>(o)->attached.size()); };
    q.attached = [](CGeneric* o, int32_t i) { return static_cast<Lit*>(o)->attached[static_cast<size_t>(i)]; };
    q.group = [](CGeneric* o) { return static_cast<Lit*>(o)->group; };
    SetMeshAttachmentQueries(q);
    // One level more than the 20 named in the report. The pops after the draw must match these
    // pushes, as the stack is global.
    for (int32_t i = 0; i < 21; ++i)
        WorldTransform.Push();
    carried.Draw(&rider, 0, 1);
    for (int32_t i = 0; i < 21; ++i)
        WorldTransform.Pop();
    EXPECT_EQ(Device().draws.size(), 1u);
    const std::string trace = Trace();
    EXPECT_NE(trace.find("Model stack > 20: 0xFFFFFFFF Test\\Carried"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Object: 0xFFFFFFFF Test\\Deep"), std::string::npos) << trace;
    EXPECT_NE(trace.find("   SubObject: 0xFFFFFFFF 2 Test\\Carried"), std::string::npos) << trace;
    rider.SetMesh(nullptr);
    carrier.SetMesh(nullptr);
}

// Three draws of one mesh: the type word 0x400000 and then the global switch each force the
// processor path, and with neither set the mesh goes to the device. The transform count of 2 shows
// that the first two were really processed and not just skipped.
TEST_F(MeshHardware, TypesThatAskForItAndTheSwitchDrawOnTheProcessor)
{
    CStaticMesh& mesh = NewMesh();
    Fill(Add(mesh, 0), 0, 3, 1);
    GraphDriver.GraphDrawMesh = &NoMeshDraw;
    GraphDriver.GraphTransformMesh = &CountTransform;
    g_processorTransforms = 0;
    CParRecord type;
    type.SetFieldCount(CGeneric::FieldTypeWord + 1);
    type.SetInt(CGeneric::FieldTypeWord, 0x400000);
    Lit object;
    object.Type(&type);
    mesh.Draw(&object, 0, 1);
    EXPECT_TRUE(Device().draws.empty());
    object.Type(nullptr);
    MeshForceSoftwarePath() = 1;
    mesh.Draw(&object, 0, 1);
    EXPECT_TRUE(Device().draws.empty());
    MeshForceSoftwarePath() = 0;
    mesh.Draw(&object, 0, 1);
    EXPECT_EQ(Device().draws.size(), 1u);
    EXPECT_EQ(g_processorTransforms, 2);
}

// A skinned mesh: a root of `vertices` skin vertices and bones after it, each with (vertex, weight) entries.
CStaticMesh& Skin(CStaticMesh& mesh, int32_t vertices, const std::vector<std::vector<std::pair<int32_t, float>>>& bones)
{
    // Fills the root directly and hangs the bones behind it, replacing whatever followed, so it
    // expects a mesh without other objects. At least three vertices are needed, because the one
    // face uses 0, 1 and 2. An empty list still makes a bone object, only without weights.
    CMeshObject* o = &mesh.m_root;
    o->m_dwFlags = CMeshObject::FlagSkinned;
    o->m_aVertices[0].SetSize(vertices);
    o->m_aVertices[0].m_nUsed = vertices;
    for (int32_t k = 0; k < vertices; ++k)
        o->m_aVertices[0][k].position = {static_cast<float>(k), 1.0f, 2.0f};
    o->m_aFaces[0].SetSize(1);
    o->m_aFaces[0][0] = {0, 1, 2, 1};
    for (const auto& entries : bones)
    {
        o->m_pNext = new CMeshObject;
        o = o->m_pNext;
        o->m_dwFlags = CMeshObject::FlagChild | 1;
        o->m_amBoneOffset[0] = MatrixIdentity();
        for (const auto& [vertex, weight] : entries)
        {
            o->m_aBoneIndices[0].Add(vertex);
            o->m_aBoneWeights[0].Add(weight);
        }
    }
    return mesh;
}

// The part of a skin vertex that binds it to its bones: two weights and one word with two register
// numbers, the first bone's in the low 16 bits and the second's in the high 16.
struct SkinWord
{
    float w0;
    float w1;
    uint32_t registers;
};

// A skin vertex takes 44 bytes, with the weights at offsets 20 and 24 and the register word at 28.
// The bytes are copied out, as a byte buffer promises no alignment for floats.
SkinWord SkinVertex(const std::vector<uint8_t>& bytes, int32_t k)
{
    SkinWord s;
    std::memcpy(&s.w0, bytes.data() + 44 * k + 20, 4);
    std::memcpy(&s.w1, bytes.data() + 44 * k + 24, 4);
    std::memcpy(&s.registers, bytes.data() + 44 * k + 28, 4);
    return s;
}

// Each weighted bone takes three registers from 4 on, so bones 1, 3 and 4 get 4, 7 and 10; bone 2
// has no weights and takes none. Vertex 1 therefore holds 4 | 7 << 16. Weights are stored as
// given: vertex 2 keeps 0.25 and is not scaled up to 1.
TEST_F(MeshHardware, SkinVerticesCarryTwoBonesWithTheirRegisters)
{
    CStaticMesh& mesh = NewMesh();
    // Bone 1 weighs vertices 0 and 1, bone 2 nothing, bone 3 vertices 1 and 2, bone 4 vertices 1 (a third
    // influence, ignored) and 3.
    Skin(mesh, 4, {{{0, 1.0f}, {1, 0.5f}}, {}, {{1, 0.5f}, {2, 0.25f}}, {{1, 0.1f}, {3, 1.0f}}});
    mesh.Draw(nullptr, 0, 0);
    ASSERT_EQ(Device().draws.size(), 1u);
    EXPECT_EQ(Device().draws[0].format, platform::GfxVertexFormat::Skin);
    const std::vector<uint8_t>* bytes = Device().GetBufferBytes(1);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(bytes->size(), 4u * 44u);
    struct Case
    {
        int32_t vertex;
        float w0, w1;
        uint32_t registers;
    };
    for (const Case& c : {Case{0, 1.0f, 0.0f, 4}, Case{1, 0.5f, 0.5f, 4 | 7 << 16}, Case{2, 0.25f, 0.0f, 7},
                          Case{3, 1.0f, 0.0f, 10}})
    {
        const SkinWord s = SkinVertex(*bytes, c.vertex);
        EXPECT_EQ(s.w0, c.w0) << c.vertex;
        EXPECT_EQ(s.w1, c.w1) << c.vertex;
        EXPECT_EQ(s.registers, c.registers) << c.vertex;
    }
    const platform::GfxProgramConstants& k = Device().draws[0].constants;
    EXPECT_EQ(k.registersUsed, 96);
    EXPECT_FLOAT_EQ(k.registers[89][0], 64.0f);
    EXPECT_FLOAT_EQ(k.registers[91][1], 1.0f);
    // The scene's ambient light from SetUp, unchanged because no object was passed.
    EXPECT_FLOAT_EQ(k.registers[94][0], 0.25f);
}

// For skins the fog constant is the ground's factor scaled to one, 51 / 255 = 0.2, and draw flag 1
// makes it 1.0. The cell's tint is black, so a tinted sun is 0, while on level 1 the sun keeps its
// 0.5.
TEST_F(MeshHardware, TheSkinsFogConstantAndTint)
{
    CStaticMesh& mesh = NewMesh();
    Skin(mesh, 3, {{{0, 1.0f}, {1, 1.0f}, {2, 1.0f}}});
    CParRecord tinted;
    tinted.SetFieldCount(CGeneric::FieldTypeWord + 1);
    tinted.SetInt(CGeneric::FieldTypeWord, 0x20000000);
    uint32_t& tint = CellLayers().tint[CellIndex(3, 4)];
    const uint32_t savedTint = tint;
    tint = 0x00000000;
    DeviceTerrain().lights[4 * 32 + 3].fog = 51.0f;
    struct Case
    {
        uint32_t flags;
        int32_t level;
        float fog;
        float sun;
    };
    for (const Case& c : {Case{0, 0, 0.2f, 0.0f}, Case{1, 0, 1.0f, 0.0f}, Case{0, 1, 0.2f, 0.5f}})
    {
        Lit object(0x211);
        object.At(3, 4, c.level);
        object.Type(&tinted);
        WorldTransform.SetTranslation(3.5f, 4.5f, 0.0f);
        Device().draws.clear();
        mesh.Draw(&object, 0, c.flags);
        ASSERT_EQ(Device().draws.size(), 1u);
        const platform::GfxProgramConstants& k = Device().draws[0].constants;
        EXPECT_FLOAT_EQ(k.registers[88][0], c.fog) << c.flags << " " << c.level;
        EXPECT_FLOAT_EQ(k.registers[93][0], c.sun) << "a skinned object in the tunnels is never tinted";
        object.Type(nullptr);
    }
    tint = savedTint;
}

// The name decides by its beginning, ignoring case: "cHaRaCtErSx" counts as a character although
// no folder separator follows. Characters lose their vertices and faces after the build, so the
// face count is stored for them; the other mesh keeps its faces and leaves that count at 0.
TEST_F(MeshHardware, CharactersKeepNoProcessorCopiesOthersOneLevel)
{
    for (const char* name : {"Characters\\Walker", "cHaRaCtErSx", "Units\\Walker"})
    {
        CStaticMesh& mesh = NewMesh(name);
        Skin(mesh, 3, {{{0, 1.0f}}});
        mesh.Draw(nullptr, 0, 0);
        const bool character = name[0] != 'U';
        EXPECT_EQ(mesh.m_root.m_aVertices[0].GetSize(), character ? 0 : 3) << name;
        EXPECT_EQ(mesh.m_root.m_aVertices[0].m_nUsed, 3) << name;
        EXPECT_EQ(mesh.m_root.m_anFaceCount[0], character ? 1 : 0) << name;
        Device().draws.clear();
        mesh.Draw(nullptr, 0, 0);
        ASSERT_EQ(Device().draws.size(), 1u) << name;
        EXPECT_EQ(Device().draws[0].indexCount, 3u) << "the kept face count draws";
    }
}

// Bones take three registers each from 4 on, so 28 of them end at register 87, just below the fog
// constant in 88. A 29th would run into it, and the whole skin is then moved on the processor.
TEST_F(MeshHardware, SkinsBeyondTheRegistersOrWithoutAProgramAreMovedOnTheProcessor)
{
    GraphDriver.GraphTransformBones = &RecordBones;
    GraphDriver.GraphDrawMesh = &NoMeshDraw;
    std::vector<std::vector<std::pair<int32_t, float>>> bones(29, {{0, 0.5f}});
    CStaticMesh& wide = NewMesh("Test\\ManyBones");
    Skin(wide, 3, bones);
    wide.Draw(nullptr, 0, 0);
    wide.Draw(nullptr, 0, 0);
    EXPECT_TRUE(Device().draws.empty());
    // Each of the two draws moves all 29 bones.
    EXPECT_EQ(g_boneCalls.size(), 58u);
    EXPECT_EQ(wide.m_root.m_aVertices[0].GetSize(), 3) << "its processor copies stay";
    std::string trace = Trace();
    const std::string line = "Test\\ManyBones has 29 weighted bones";
    EXPECT_NE(trace.find(line), std::string::npos) << trace;
    EXPECT_EQ(trace.find(line), trace.rfind(line));

    // One bone fewer, with everything else equal, pins the limit at exactly 28.
    bones.resize(28);
    CStaticMesh& fits = NewMesh("Test\\Fits");
    Skin(fits, 3, bones);
    fits.Draw(nullptr, 0, 0);
    EXPECT_EQ(Device().draws.size(), 1u) << "28 bones fit";

    // Cleared only now, because the mesh above had to be drawn with the program. The new mesh has
    // a single bone, so one bone call is expected.
    GraphDevice().skinningProgram = 0;
    CStaticMesh& plain = NewMesh("Test\\NoProgram");
    Skin(plain, 3, {{{0, 1.0f}}});
    g_boneCalls.clear();
    plain.Draw(nullptr, 0, 0);
    EXPECT_EQ(g_boneCalls.size(), 1u);
    trace = Trace();
    EXPECT_NE(trace.find("no skinning program; Test\\NoProgram"), std::string::npos) << trace;
}

// The two adders differ only in the flag they store, which tells the tests which one the mesh code
// chose. The third argument is ignored.
void RecordWide(int32_t x, int32_t y, const float*, float intensity)
{
    g_pools.push_back({false, x, y, intensity});
}

void RecordNarrow(int32_t x, int32_t y, const float*, float intensity)
{
    g_pools.push_back({true, x, y, intensity});
}

void RecordTriangle(const GraphTriangleVertex* corners)
{
    g_triangles.push_back({corners[0], corners[1], corners[2]});
}

// The light tables hold floats as raw 32-bit words, so values go in by bit pattern and not by
// conversion.
uint32_t Bits(float value)
{
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    return word;
}

// A mesh with spot light 0 (length 2, heading a, tan 0.5, slope k, last value 3) and omni light 0 (range 4).
CStaticMesh& LightMesh(CStaticMesh& mesh, uint8_t heading, float slope)
{
    uint32_t* spot = mesh.m_adwSpotLights[0];
    const float spotValues[12] = {0.5f, 0.0f, 0.25f, 1.0f, 0.5f, 0.25f, 2.0f, 0.0f, 0.5f, 1.0f, slope, 3.0f};
    for (int32_t i = 0; i < 12; ++i)
        spot[i] = Bits(spotValues[i]);
    // This word is a plain integer, unlike its neighbours, so it is written after the loop,
    // replacing the float pattern put there.
    spot[7] = heading;
    const float omniValues[7] = {0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 0.5f, 4.0f};
    for (int32_t i = 0; i < 7; ++i)
        mesh.m_adwOmniLights[0][i] = Bits(omniValues[i]);
    // Slots 24 and 28 repeat the positions of the spot and the omni light in 1/256 units: 0.5
    // becomes 128 and 0.25 becomes 64.
    mesh.m_aSlots[24].m_ptPos = CShort3(128, 0, 64);
    mesh.m_aSlots[28].m_ptPos = CShort3(0, 128, 256);
    return mesh;
}

struct LightCounts
{
    size_t spotPools = 0;
    size_t omniPools = 0;
    size_t beams = 0;
    size_t glows = 0; // triangles of glow sprites (four a glow)
};

// Runs the four light methods and splits what they produce. Spot pools are recorded first, so the
// omni pools are what the total grows by. On return g_pools holds both kinds, but g_triangles only
// the lamp glows.
LightCounts DrawLights(CStaticMesh& mesh, CGeneric& object)
{
    g_pools.clear();
    g_triangles.clear();
    LightCounts counts;
    mesh.AddSpotLights(&object);
    counts.spotPools = g_pools.size();
    mesh.AddOmniLights(&object);
    counts.omniPools = g_pools.size() - counts.spotPools;
    mesh.DrawSpotBeams(&object);
    // DrawSpotBeams emits the beam and the spot's own glow together. A first corner with u = 1 and
    // v = 0 marks a beam triangle; the rest belong to glows.
    for (const auto& t : g_triangles)
        (t[0].u == 1.0f && t[0].v == 0.0f ? counts.beams : counts.glows) += 1;
    g_triangles.clear();
    mesh.DrawLampGlows(&object);
    counts.glows += g_triangles.size();
    return counts;
}

// The low four bits of the mask switch spot lights and the high four omni lights, one bit per
// light. The mesh has only light 0 of each kind, so 0x0E and 0xE0 show nothing. With 0xFF the
// spot's glow and the lamp's glow add up to 8 triangles.
TEST_F(MeshHardware, TheLightMaskSwitchesPoolsBeamsAndGlows)
{
    SetMeshLightAdders({&RecordWide, &RecordNarrow});
    GraphDriver.GraphDrawTriangle = &RecordTriangle;
    CStaticMesh& mesh = LightMesh(NewMesh(), 0, 0.0f);
    Lit object;
    object.At(10, 10);
    // The beam faces the camera: model direction - heading - yaw = 128.
    MeshModel().direction = 128;
    struct Case
    {
        uint8_t mask;
        size_t spotPools, omniPools, beams, glows;
    };
    for (const Case& c : {Case{0x0F, 1, 0, 1, 4}, Case{0xF0, 0, 1, 0, 4}, Case{0xFF, 1, 1, 1, 8}, Case{0x00, 0, 0, 0, 0},
                          Case{0x0E, 0, 0, 0, 0}, Case{0xE0, 0, 0, 0, 0}})
    {
        object.SetEffectSwitches(c.mask);
        const LightCounts n = DrawLights(mesh, object);
        EXPECT_EQ(n.spotPools, c.spotPools) << std::hex << int{c.mask};
        EXPECT_EQ(n.omniPools, c.omniPools) << std::hex << int{c.mask};
        EXPECT_EQ(n.beams, c.beams) << std::hex << int{c.mask};
        EXPECT_EQ(n.glows, c.glows) << std::hex << int{c.mask};
    }
    // The spot's own glow comes with the beam (4 of the 0x0F case); the lamp's pool has the range's intensity.
    object.SetEffectSwitches(0xF0);
    DrawLights(mesh, object);
    ASSERT_EQ(g_pools.size(), 1u);
    EXPECT_FLOAT_EQ(g_pools[0].intensity, 4.0f);
    EXPECT_EQ(g_pools[0].x, 10 * 256 + 128 + 128) << "(0, 0.5) turned by direction 0: x + 256 * 0.5";
    EXPECT_EQ(g_pools[0].y, 10 * 256 + 128);

    // An unused slot suppresses its light whatever the mask says.
    mesh.m_aSlots[24].m_ptPos = CShort3(-32768, -32768, -32768);
    mesh.m_aSlots[28].m_ptPos = CShort3(-32768, -32768, -32768);
    object.SetEffectSwitches(0xFF);
    const LightCounts none = DrawLights(mesh, object);
    EXPECT_EQ(none.spotPools + none.omniPools + none.beams + none.glows, 0u);
}

// Compares the same spot with the camera above ground and in a tunnel. The pool lies 2 * 256 = 512
// units from the light above and 256 below, and the beam's width drops from 2.0 to a quarter of
// it, 0.5.
TEST_F(MeshHardware, UndergroundSpotsReachHalfAsFarWithNarrowPoolsAndQuarterBeams)
{
    SetMeshLightAdders({&RecordWide, &RecordNarrow});
    GraphDriver.GraphDrawTriangle = &RecordTriangle;
    CStaticMesh& mesh = LightMesh(NewMesh(), 0, 0.0f);
    Lit object;
    object.At(10, 10);
    // Only spot 0 is on, so the first pool recorded must be its own.
    object.SetEffectSwitches(0x01);
    struct Result
    {
        Pool pool;
        float beam;
    };
    const auto run = [&](int32_t tunnel)
    {
        Projection().currentCamera.tunnel = tunnel;
        DrawLights(mesh, object);
        // DrawLights leaves only lamp glows in the list, none with this mask, so the beam is drawn
        // once more. Its triangle comes first, and the x distance between its first two corners
        // gives the width.
        mesh.DrawSpotBeams(&object);
        return Result{g_pools.at(0), g_triangles.at(0)[1].x - g_triangles.at(0)[0].x};
    };
    const Result above = run(0);
    const Result below = run(1);
    EXPECT_FALSE(above.pool.narrow);
    EXPECT_TRUE(below.pool.narrow);
    const int32_t lightX = 10 * 256 + 128;
    const int32_t lightY = 10 * 256 + 128 - 128; // (0.5, 0) turned by direction 0
    // Aimed at (0 - 0 - 64) & 255 = 192: straight down the y axis.
    EXPECT_EQ(above.pool.x, lightX);
    EXPECT_EQ(above.pool.y - lightY, -512);
    EXPECT_EQ(below.pool.y - lightY, -256);
    EXPECT_FLOAT_EQ(above.pool.intensity, 4.5f);
    EXPECT_FLOAT_EQ(above.beam, 2.0f);
    EXPECT_FLOAT_EQ(below.beam, 0.5f);
}

// A beam alone is one triangle and its glow adds four, so 5 means a glow and 1 means none. The
// glow goes once the slope reaches 1 in either direction, or when the beam points more than 64
// steps, a quarter of the 256-step circle, away from the camera. Direction 128 faces it, so 192 is
// 64 off and still glows, while 193 does not.
TEST_F(MeshHardware, SteepBeamsAndBeamsAimedAwayHaveNoGlow)
{
    GraphDriver.GraphDrawTriangle = &RecordTriangle;
    Lit object;
    object.SetEffectSwitches(0x0F);
    struct Case
    {
        const char* name;
        float slope;
        int32_t direction;
        size_t triangles;
    };
    for (const Case& c : {Case{"tilted, facing the camera", 0.5f, 128, 5}, Case{"steep", 1.0f, 128, 1},
                          Case{"steeper still", -3.0f, 128, 1}, Case{"aimed straight away", 0.0f, 0, 1},
                          Case{"at the edge of facing (d = 64)", 0.0f, 192, 5},
                          Case{"just past it (d = 65)", 0.0f, 193, 1}})
    {
        // The slope is stored in the mesh, so each case builds its own.
        CStaticMesh& mesh = LightMesh(NewMesh(), 0, c.slope);
        MeshModel().direction = c.direction;
        g_triangles.clear();
        mesh.DrawSpotBeams(&object);
        EXPECT_EQ(g_triangles.size(), c.triangles) << c.name;
    }
}

} // namespace
