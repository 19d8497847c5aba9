// The objects' shadow decals: which shadow kind queues which decal with which texture, direction, cells, origin and
// extents; the settings, bridges, tunnels and water that suppress them; and the mesh shadow pictures they use.
#include "core/CConsole.h"
#include "graphics/RenderSettings.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TerrainDecals.h"
#include "graphics/frame/FrameConsole.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/units/CMoveable.h"
#include "tests/graphics/TerrainFixture.h"
#include "world/CellLayers.h"

#include <cmath>
#include <string>
#include <vector>

namespace shadowtest
{

enum class Op
{
    Decal,
    Mapped,
    Masked,
};

struct Call
{
    Op op;
    CTexture* texture;
    uint32_t selector;
    int32_t rect[4];
    float origin[2];
    int32_t direction;
    float extents[4];
    float color[4];
    int32_t fog;
};
std::vector<Call> g_calls;
std::vector<std::string> g_states;

Call Record(Op op, const TerrainMapping& m)
{
    Call c{op, m.texture, m.selector, {m.x0, m.y0, m.x1, m.y1}, {m.cx, m.cy}, m.direction, {}, {}, 0};
    std::copy(std::begin(m.extents), std::end(m.extents), c.extents);
    return c;
}

int32_t RecordDecal(const TerrainDecal* d)
{
    Call c = Record(Op::Decal, d->mapping);
    c.color[3] = d->alpha;
    c.fog = d->fog * 10 + d->tint;
    g_calls.push_back(c);
    return static_cast<int32_t>(g_calls.size()) - 1;
}

int32_t RecordMapped(const MappedTexture* t)
{
    Call c = Record(Op::Mapped, t->mapping);
    std::copy(std::begin(t->color), std::end(t->color), c.color);
    c.fog = t->fog;
    g_calls.push_back(c);
    return static_cast<int32_t>(g_calls.size()) - 1;
}

int32_t RecordMasked(const MappedTexture* t)
{
    g_calls.push_back(Record(Op::Masked, t->mapping));
    return static_cast<int32_t>(g_calls.size()) - 1;
}

void RecordZWrite(int32_t on)
{
    g_states.push_back("z" + std::to_string(on));
}

void RecordWrap(int32_t on)
{
    g_states.push_back("wrap" + std::to_string(on));
}

// A map object whose class, type, position, direction and mesh are the test's.
template <class Base = CMapObject>
class Caster : public Base
{
public:
    explicit Caster(uint32_t classId) : m_classId(classId) { this->SetLinked(); }
    ~Caster() override { this->m_pMesh = nullptr; }
    uint32_t Unlink() override
    {
        this->m_pMesh = nullptr;
        return Base::Unlink();
    }
    uint32_t GetClassId() const override { return m_classId; }
    // At the middle of a cell, z in 1/256 cell.
    void At(int32_t x, int32_t y, int32_t level = 0, int32_t z = 0)
    {
        this->m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                           static_cast<uint16_t>(level << 13 | z));
    }
    void Face(uint8_t direction) { this->m_dir.x = direction; }
    void Type(const CParRecord* type) { this->m_pTypeRecord = type; }
    void Mesh(CMesh* mesh) { this->m_pMesh = mesh != nullptr ? &mesh->GetInfo() : nullptr; }

private:
    uint32_t m_classId;
};

// A static mesh of one square object of 2 x 1 cells around its middle, one cell high at one end.
void MakeBlock(CStaticMesh& mesh)
{
    CMeshObject& o = mesh.m_root;
    o.m_nLodCount = 1;
    const float corners[4][3] = {{-1.0f, -0.5f, 0.0f}, {1.0f, -0.5f, 1.0f}, {-1.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 1.0f}};
    for (const auto& p : corners)
    {
        CMeshVertex v;
        v.position = {p[0], p[1], p[2]};
        o.m_aVertices[0].Add(v);
    }
    o.m_aVertices[0].m_nUsed = 4;
    o.m_aFaces[0].Add(CMeshFace{0, 1, 2, 1});
    o.m_aFaces[0].Add(CMeshFace{1, 3, 2, 1});
    mesh.ComputeFootprintExtents();
}

std::vector<int32_t> List()
{
    std::vector<int32_t> out;
    for (int32_t decal : ShadowDecalList())
        out.push_back(decal);
    return out;
}

uint32_t Alpha(CTexture* texture, int32_t row, int32_t column)
{
    return texture->GetFrame(0)->GetPixels()[row * 32 + column] >> 24;
}

class ObjectShadows : public TerrainFixture
{
protected:
    void SetUp() override
    {
        TerrainFixture::SetUp();
        MakeWorld(64);
        m_driver = GraphDriver;
        GraphDriver.GraphDrawTerrainDecal = &RecordDecal;
        GraphDriver.GraphDrawMappedTexture = &RecordMapped;
        GraphDriver.GraphDrawMappedTextureMasked = &RecordMasked;
        GraphDriver.GraphZWrite = &RecordZWrite;
        GraphDriver.GraphTextureWrap = &RecordWrap;
        for (FrameTexture& t : GetFrameResources().shadows)
            t.Adopt(TextureCreate(4, 4, 1, 0, nullptr, -1));
        g_calls.clear();
        g_states.clear();
        m_settings = RenderSettings();
        m_light = GetLightState();
        type.SetFieldCount(CMoveable::FieldUnitFlags + 1);
    }
    void TearDown() override
    {
        ClearDrawLists();
        ShadowDecalList().SetSize(0, -1, 0);
        for (FrameTexture& t : GetFrameResources().shadows)
            t.Clear();
        GraphDriver = m_driver;
        RenderSettings() = m_settings;
        GetLightState() = m_light;
        TerrainFixture::TearDown();
    }

    // One object in the draw list, its shadows drawn.
    void Shadows(CGeneric& object)
    {
        StaticDrawList().SetSize(0, -1, 0);
        StaticDrawList().Add(&object);
        g_calls.clear();
        g_states.clear();
        GraphDrawShadows();
    }
    static CTexture* Picture(int32_t i) { return GetFrameResources().shadows[i].Get(); }

    CParRecord type;
    GraphDriverTable m_driver{};
    RenderSettingsState m_settings;
    RendererLightState m_light;
};

TEST_F(ObjectShadows, EachKindQueuesItsDecalUnderTheObject)
{
    // Blobs at the object's height, 0.24 cell each way; ellipses half a cell each way, placed 64 lower. With no turn
    // a corner (cx, cy) falls at (x + cy, y - cx), so the origin (-h, h) lies at (x + h, y + h).
    const struct
    {
        int32_t kind;
        int32_t picture;
        float h;
        int32_t x1, y1;
    } cases[] = {
        {0x20000, 1, 0.24f, 21, 31}, {0x200000, 0, 0.24f, 21, 31}, {0x40000, 2, 0.5f, 22, 32},
        {0x80000, 3, 0.5f, 22, 32},  {0x100000, 4, 0.5f, 22, 32},
    };
    Caster<> object(0x11);
    object.Type(&type);
    object.At(20, 30, 0, 300);
    for (const auto& c : cases)
    {
        type.SetInt(CGeneric::FieldTypeWord, c.kind | 0x7);
        Shadows(object);
        ASSERT_EQ(g_calls.size(), 1u) << std::hex << c.kind;
        const Call& d = g_calls[0];
        EXPECT_EQ(d.op, Op::Decal);
        EXPECT_EQ(d.texture, Picture(c.picture)) << std::hex << c.kind;
        EXPECT_EQ(d.selector, 0u);
        EXPECT_EQ((std::vector<int32_t>(d.rect, d.rect + 4)), (std::vector<int32_t>{20, 30, c.x1, c.y1}));
        EXPECT_FLOAT_EQ(d.origin[0], 20.5f + c.h);
        EXPECT_FLOAT_EQ(d.origin[1], 30.5f + c.h);
        EXPECT_EQ(d.direction, 0);
        EXPECT_EQ((std::vector<float>(d.extents, d.extents + 4)), (std::vector<float>{-c.h, -c.h, c.h, c.h}));
        EXPECT_EQ(d.color[3], 255.0f);
        EXPECT_EQ(d.fog, 10) << "fogged, not tinted";
        EXPECT_EQ(g_states, (std::vector<std::string>{"wrap0", "z0", "z1", "wrap1"}));
        EXPECT_EQ(List(), std::vector<int32_t>{0});
    }
    // Other kinds cast nothing; the list is emptied all the same.
    for (int32_t kind : {0, 0x30000, 0x400000})
    {
        type.SetInt(CGeneric::FieldTypeWord, kind);
        ShadowDecalList().Add(7);
        Shadows(object);
        EXPECT_TRUE(g_calls.empty()) << std::hex << kind;
        EXPECT_TRUE(List().empty());
    }
    object.Type(nullptr);
}

TEST_F(ObjectShadows, SettingsBridgesTunnelsAndWaterSuppressShadows)
{
    Caster<> object(0x11);
    object.Type(&type);
    type.SetInt(CGeneric::FieldTypeWord, 0x20000);
    object.At(20, 30);
    // Either setting off: the pass does nothing at all.
    for (const auto& [mesh, type] : {std::pair{0, 2}, std::pair{1, 0}})
    {
        RenderSettings().meshShadows = mesh;
        RenderSettings().shadows = type;
        ShadowDecalList().Add(7);
        Shadows(object);
        EXPECT_TRUE(g_calls.empty());
        EXPECT_TRUE(g_states.empty());
        EXPECT_EQ(List(), std::vector<int32_t>{7});
        ShadowDecalList().SetSize(0, -1, 0);
    }
    RenderSettings() = m_settings;

    // A bridge cell hides the shadows of the surface only.
    CellLayers().cellWord[CellIndex(20, 30)] |= 5;
    Shadows(object);
    EXPECT_TRUE(g_calls.empty());
    object.At(20, 30, 1, 0);
    Shadows(object);
    EXPECT_EQ(g_calls.size(), 1u) << "in the tunnels under the bridge";
    CellLayers().cellWord[CellIndex(20, 30)] &= ~CCellLayers::CellTypeMask;

    // Sun-cast shadows: none in the tunnels or under water, where an ellipse still shows.
    CStaticMesh mesh;
    MakeBlock(mesh);
    object.Mesh(&mesh);
    CellLayers().water[CellIndex(20, 30)] = 0x2000 | 200;
    const struct
    {
        int32_t kind, level, z;
        size_t calls;
    } cases[] = {
        {0x10000, 0, 250, 1}, {0x10000, 1, 0, 0}, {0x10000, 0, 150, 0}, {0x40000, 1, 0, 1}, {0x40000, 0, 150, 1}};
    for (const auto& c : cases)
    {
        type.SetInt(CGeneric::FieldTypeWord, c.kind);
        object.At(20, 30, c.level, c.z);
        Shadows(object);
        EXPECT_EQ(g_calls.size(), c.calls) << std::hex << c.kind << std::dec << " level " << c.level << " z " << c.z;
    }
    // A piece of scenery of kind 12 casts no shadow whatever its kind bits.
    Caster<> rock(0x211);
    rock.Type(&type);
    rock.At(20, 30);
    type.SetInt(CGeneric::FieldTypeWord, 0x20000 | 12);
    Shadows(rock);
    EXPECT_TRUE(g_calls.empty());
    rock.Type(nullptr);
    object.Type(nullptr);
}

TEST_F(ObjectShadows, EllipsesTurnWithTheUnitOverHalfATurn)
{
    Caster<CMoveable> unit(0x300111);
    unit.Type(&type);
    type.SetInt(CGeneric::FieldTypeWord, 0x80000);
    unit.At(20, 30);
    const struct
    {
        uint8_t direction;
        uint32_t index;
    } cases[] = {{0, 0},  {16, 7}, {32, 6},  {48, 5},  {64, 4},  {72, 4},
                 {80, 3}, {96, 2}, {112, 1}, {128, 0}, {200, 4}, {255, 1}};
    for (const auto& c : cases)
    {
        unit.Face(c.direction);
        Shadows(unit);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].selector, c.index) << int{c.direction};
    }
    // During an animated turn the shadow follows the facing shown: 10 + 32 x 2 / 4 = 26.
    type.SetInt(CMoveable::FieldUnitFlags, static_cast<int32_t>(CMoveable::TypeFlagAnimatedTurning));
    unit.m_dwMoveFlags |= CMoveable::MoveOnWay;
    unit.m_stepDFacing = 32;
    unit.m_targetFacing = 10;
    unit.m_wStepTicks = 4;
    unit.m_wStepLeft = 2;
    unit.Face(100);
    Shadows(unit);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].selector, 7u);
    unit.m_dwMoveFlags &= ~CMoveable::MoveOnWay;
    // A dead unit (its remains pending) casts none.
    unit.m_dwMoveFlags |= CMoveable::MoveRemainsPending;
    Shadows(unit);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(unit.GetTypeGroupBits(), 0);
    unit.m_dwMoveFlags &= ~CMoveable::MoveRemainsPending;
    EXPECT_EQ(unit.GetTypeGroupBits(), 0x80000);
    unit.Type(nullptr);
}

TEST_F(ObjectShadows, BuildingsCastTheirMeshOutlineInTheFourQuarterTurns)
{
    CStaticMesh mesh;
    MakeBlock(mesh);
    Caster<> building(0x10111);
    building.Type(&type);
    building.Mesh(&mesh);
    type.SetInt(CGeneric::FieldTypeWord, 0x10000);
    building.At(20, 30);
    GetLightState().sunDirection[0] = 0.0f;
    GetLightState().sunDirection[1] = 0.0f;
    GetLightState().sunDirection[2] = 1.0f;
    GetLightState().timeOfDay = 5;
    // The outline spans x -1..1 and y -0.5..0.5; times 1.125 that is 2.25 x 1.125 cells. The origin is the corner
    // (maximum x, minimum y).
    const float minX = -1.125f;
    const float maxX = 1.125f;
    const float minY = -0.5625f;
    const float maxY = 0.5625f;
    const struct
    {
        uint8_t direction;
        int32_t code;
        float extents[4];
    } cases[] = {{0, 0xC0, {minY, maxX, maxY, minX}},
                 {64, 0x80, {maxX, minY, minX, maxY}},
                 {128, 0x40, {minY, maxX, maxY, minX}},
                 {192, 0x00, {maxX, minY, minX, maxY}}};
    for (const auto& c : cases)
    {
        building.Face(c.direction);
        Shadows(building);
        ASSERT_EQ(g_calls.size(), 1u) << int{c.direction};
        const Call& d = g_calls[0];
        EXPECT_EQ(d.op, Op::Masked);
        EXPECT_EQ(d.texture, mesh.m_apShadowTextures[c.direction / 64]);
        EXPECT_EQ(d.direction, c.code);
        EXPECT_EQ((std::vector<float>(d.extents, d.extents + 4)), (std::vector<float>(c.extents, c.extents + 4)));
        EXPECT_EQ(g_states, (std::vector<std::string>{"wrap0", "z0", "z1", "wrap1"}));
    }
    // Direction 0 turns (cx, cy) to (x + cy, y - cx): cells 19..21 across and 29..32 down, origin (x + minY, y - maxX).
    building.Face(0);
    Shadows(building);
    EXPECT_EQ((std::vector<int32_t>(g_calls[0].rect, g_calls[0].rect + 4)), (std::vector<int32_t>{19, 29, 22, 32}));
    EXPECT_FLOAT_EQ(g_calls[0].origin[0], 20.5f + minY);
    EXPECT_FLOAT_EQ(g_calls[0].origin[1], 30.5f - maxX);
    // Between quarter turns the picture is made but nothing is queued.
    building.Face(32);
    Shadows(building);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(g_states, (std::vector<std::string>{"wrap0", "z0", "z1", "wrap1"}));
    EXPECT_EQ(mesh.m_apShadowTextures[0]->m_refs, 1) << "the pass gave its reference back";
    building.Type(nullptr);
}

TEST_F(ObjectShadows, TheTextureTestSwitchShowsTheTestTextureWhereTheOutlineWouldLie)
{
    // Textures by name, as the game keeps them.
    CTextureManager textures;
    CStaticMesh mesh;
    MakeBlock(mesh);
    Caster<> building(0x10111);
    building.Type(&type);
    building.Mesh(&mesh);
    type.SetInt(CGeneric::FieldTypeWord, 0x10000);
    building.At(20, 30);
    building.Face(0);
    GetLightState().sunDirection[0] = 0.0f;
    GetLightState().sunDirection[1] = 0.0f;
    GetLightState().sunDirection[2] = 1.0f;
    GetLightState().timeOfDay = 5;
    CTexture* test = TextureCreate(4, 4, 1, 0, ShadowTestTextureName, -1);
    ASSERT_NE(test, nullptr);

    CConsole console;
    CConsole::SetInstance(&console);
    RegisterFrameConsoleEntries();
    std::vector<Call> queued;
    for (const char* line : {"Graph.ShadowTextureTest 0", "Graph.ShadowTextureTest 1"})
    {
        console.ExecuteLine(line, 0, 0);
        Shadows(building);
        ASSERT_EQ(g_calls.size(), 1u) << line;
        queued.push_back(g_calls[0]);
        EXPECT_EQ(g_states, (std::vector<std::string>{"wrap0", "z0", "z1", "wrap1"})) << line;
    }
    CConsole::SetInstance(nullptr);
    EXPECT_EQ(queued[0].texture, mesh.m_apShadowTextures[0]);
    EXPECT_EQ(queued[1].texture, test);
    // Everything but the picture stays: the operation, the code, the cells, the origin and the extents.
    EXPECT_EQ(queued[1].op, Op::Masked);
    EXPECT_EQ(queued[1].direction, queued[0].direction);
    EXPECT_EQ((std::vector<int32_t>(queued[1].rect, queued[1].rect + 4)),
              (std::vector<int32_t>(queued[0].rect, queued[0].rect + 4)));
    EXPECT_EQ((std::vector<float>(queued[1].origin, queued[1].origin + 2)),
              (std::vector<float>(queued[0].origin, queued[0].origin + 2)));
    EXPECT_EQ((std::vector<float>(queued[1].extents, queued[1].extents + 4)),
              (std::vector<float>(queued[0].extents, queued[0].extents + 4)));
    // Each pass gives back the reference it took (the manager keeps one on the texture it made current).
    const int32_t held = test->m_refs;
    Shadows(building);
    Shadows(building);
    EXPECT_EQ(test->m_refs, held);
    ObjectShadowSettings().textureTest = 0;
    TextureRelease(test);
    building.Type(nullptr);
}

TEST_F(ObjectShadows, SceneryCastsItsTopViewSilhouetteTurnedWithIt)
{
    CStaticMesh mesh;
    MakeBlock(mesh);
    // Extents: left |min y| 128, right max y 128, back max x 256, front |min x| 256.
    ASSERT_EQ((std::vector<uint16_t>(mesh.m_awExtents, mesh.m_awExtents + 4)),
              (std::vector<uint16_t>{128, 128, 256, 256}));
    Caster<> wall(0x211);
    wall.Type(&type);
    wall.Mesh(&mesh);
    wall.At(20, 30);
    wall.Face(16);
    // Any kind bits: kinds 1 to 6 take the silhouette.
    type.SetInt(CGeneric::FieldTypeWord, 0x20000 | 3);
    Shadows(wall);
    ASSERT_EQ(g_calls.size(), 1u);
    const Call& d = g_calls[0];
    EXPECT_EQ(d.op, Op::Mapped);
    ASSERT_NE(mesh.m_pShadowTexture, nullptr);
    EXPECT_EQ(d.texture, mesh.m_pShadowTexture);
    EXPECT_EQ(d.direction, 48);
    constexpr float k = 1.125f / 256.0f;
    EXPECT_EQ((std::vector<float>(d.extents, d.extents + 4)),
              (std::vector<float>{128 * k, 256 * k, -128 * k, -256 * k}));
    EXPECT_EQ((std::vector<float>(d.color, d.color + 4)), (std::vector<float>{0.0f, 0.0f, 0.0f, 255.0f}));
    EXPECT_EQ(d.fog, 1);
    EXPECT_EQ(List(), std::vector<int32_t>{0});
    // Turned to direction 0 the rectangle x -0.625..0.375, y -1.125..0.875 falls on (x + cy, y - cx).
    wall.Face(0);
    Shadows(wall);
    EXPECT_EQ((std::vector<int32_t>(g_calls[0].rect, g_calls[0].rect + 4)), (std::vector<int32_t>{19, 30, 22, 32}));
    EXPECT_FLOAT_EQ(g_calls[0].origin[0], 20.5f - 1.125f);
    EXPECT_FLOAT_EQ(g_calls[0].origin[1], 30.5f + 0.625f);
    EXPECT_EQ(mesh.m_pShadowTexture->m_refs, 1);
    // An instance (an empty hierarchy of its own) casts its base mesh's outline.
    CStaticMesh instance;
    instance.m_pBaseMesh = &mesh;
    std::copy(std::begin(mesh.m_awExtents), std::end(mesh.m_awExtents), instance.m_awExtents);
    wall.Mesh(&instance);
    Shadows(wall);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].texture, mesh.m_pShadowTexture);
    EXPECT_EQ(Alpha(mesh.m_pShadowTexture, 15, 15), 64u);
    EXPECT_EQ(instance.m_pShadowTexture, nullptr);
    instance.m_pBaseMesh = nullptr;
    wall.Type(nullptr);
}

TEST_F(ObjectShadows, MeshShadowPicturesSoftenTheOutlineAndFollowTheStamp)
{
    CStaticMesh mesh;
    MakeBlock(mesh);
    const float overhead[3] = {0.0f, 0.0f, 1.0f};
    float bounds[4] = {};
    CTexture* first = mesh.GetShadowTexture(0, 3, overhead, bounds);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((std::vector<float>(bounds, bounds + 4)), (std::vector<float>{-1.0f, 1.0f, -0.5f, 0.5f}));
    // The two triangles cover the whole grid: inside, alpha 1.5 x 0.4 x 255; the border pixels stay clear, and the
    // edges see fewer covered cells.
    const uint32_t v = 153;
    EXPECT_EQ(Alpha(first, 15, 15), v);
    EXPECT_EQ(Alpha(first, 1, 15), 0u);
    EXPECT_EQ(Alpha(first, 15, 30), 0u);
    EXPECT_EQ(Alpha(first, 2, 15), 6 * v / 9);
    EXPECT_EQ(Alpha(first, 2, 29), 4 * v / 9) << "column 2 of the outline, mirrored";
    // The same stamp keeps the picture; another one makes it again.
    CTexture* again = mesh.GetShadowTexture(0, 3, overhead, bounds);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->m_refs, 3);
    TextureRelease(again);
    TextureRelease(first);
    const float low[3] = {0.6f, 0.0f, 0.8f};
    CTexture* remade = mesh.GetShadowTexture(0, 4, low, bounds);
    EXPECT_NE(mesh.m_aShadowMasks[0].rows[15], 0u);
    EXPECT_EQ(mesh.m_aShadowMasks[0].stamp, 4u);
    // The high end (z 1) falls 0.6 / 1.3 further along -y.
    EXPECT_FLOAT_EQ(bounds[2], -0.5f - 0.6f / 1.3f);
    TextureRelease(remade);
    // With the sun overhead the four quarter turns see the same outline.
    for (int32_t q = 0; q < 4; ++q)
        TextureRelease(mesh.GetShadowTexture(q, 9, overhead, bounds));
    for (int32_t q = 1; q < 4; ++q)
        EXPECT_EQ((std::vector<uint32_t>(mesh.m_aShadowMasks[q].rows, mesh.m_aShadowMasks[q].rows + 32)),
                  (std::vector<uint32_t>(mesh.m_aShadowMasks[0].rows, mesh.m_aShadowMasks[0].rows + 32)));
    // The top view is at most a quarter dark.
    mesh.BuildTopShadowTexture();
    EXPECT_EQ(Alpha(mesh.m_pShadowTexture, 15, 15), 64u);

    // A mesh without vertices keeps the empty bounds and a clear picture.
    CStaticMesh empty;
    CTexture* none = empty.GetShadowTexture(2, 1, overhead, bounds);
    EXPECT_EQ((std::vector<float>(bounds, bounds + 4)), (std::vector<float>{10000.0f, -10000.0f, 10000.0f, -10000.0f}));
    for (int32_t i = 0; i < 32 * 32; ++i)
        ASSERT_EQ(Alpha(none, i / 32, i % 32), 0u) << i;
    TextureRelease(none);
}

TEST_F(ObjectShadows, SunShadowDarknessStaysInRangeAndVanishesWithTheSun)
{
    struct Case
    {
        float sunZ;
        float strength;
        uint32_t alpha;
    };
    // Lift (z + 0.5) x strength x 255, at most 255; a sun 30 degrees or more under the horizon casts nothing.
    const Case cases[] = {
        {1.0f, 0.4f, 153}, {1.0f, 1.0f, 255}, {0.5f, 0.9f, 229}, {1.0f, -0.5f, 0}, {-0.5f, 0.4f, 0}, {-0.9f, 0.4f, 0},
    };
    const float strength = CStaticMesh::ShadowStrength();
    for (const Case& c : cases)
    {
        CStaticMesh mesh;
        MakeBlock(mesh);
        CStaticMesh::ShadowStrength() = c.strength;
        const float sun[3] = {0.6f, 0.0f, c.sunZ};
        float bounds[4] = {};
        CTexture* picture = mesh.GetShadowTexture(0, 1, sun, bounds);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(Alpha(picture, 15, 15), c.alpha) << c.sunZ << " " << c.strength;
        for (float b : bounds)
            EXPECT_TRUE(std::isfinite(b)) << c.sunZ;
        TextureRelease(picture);
    }
    CStaticMesh::ShadowStrength() = strength;
}

} // namespace shadowtest
