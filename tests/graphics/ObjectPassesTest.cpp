// The frame's object passes on hand-made worlds and objects: collection from the object grid, the static pass with
// its levels of detail, look and pick, the dynamic pass with its order, shake and item pick, and the selection
// spheres and triangle pick of static meshes.
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/frame/FrameConsole.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/RenderSettings.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/Math3D.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/ObjectPlacement.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/meshes/MeshSelection.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/TerrainPick.h"
#include "objects/C411.h"
#include "objects/effects/CSmoke.h"
#include "players/CGamePlayer.h"
#include "objects/CGhostObject.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/units/CMoveable.h"
#include "tests/graphics/FrameFixture.h"
#include "tests/graphics/TerrainFixture.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace
{

// A map object of a test: its class, cell, level, meshes and answers are the test's.
template <class Base = CMapObject>
class Probe : public Base
{
public:
    // Linked from the start, because collection takes unlinked objects for dead and drops them
    // from the grid.
    explicit Probe(uint32_t classId = 0x11) : m_classId(classId) { this->SetLinked(); }
    // Runs before the destructor of Base, which therefore finds no pointers to meshes that the
    // test owns, often on its own stack.
    ~Probe() override { Meshes(nullptr); }
    // The meshes are the test's: nothing gives them back.
    uint32_t Unlink() override
    {
        Meshes(nullptr);
        return Base::Unlink();
    }
    uint32_t GetClassId() const override { return m_classId; }
    uint16_t GetHitPoints() override { return hits; }
    uint16_t GetMaxHitPoints() override { return maxHits; }
    int32_t GetShakeStrength() override { return shake; }
    void GetTargetPosition(CShort3& out) override { out = target; }
    void UpdateFrame(int32_t) override { ++updates; }
    uint8_t GetColourByte() override { return colour; }

    // Puts the object at the centre of its cell: x = 3 gives 3 * 256 + 128 = 896, or 3.5 cells.
    // The third word holds the level in its top three bits and the height below them, so the
    // height must stay under 8192 or it would change the level.
    void At(int32_t x, int32_t y, int32_t level = 0, int32_t height = 0)
    {
        this->m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                           static_cast<uint16_t>(level << 13 | height));
    }
    void Face(uint8_t direction) { this->m_dir.x = direction; }
    void Type(const CParRecord* type) { this->m_pTypeRecord = type; }
    // Stores pointers into the meshes without taking ownership; each mesh must outlive the object
    // or be taken away again with Meshes(nullptr).
    void Meshes(CMesh* first, CMesh* second = nullptr, CMesh* third = nullptr)
    {
        this->m_pMesh = first != nullptr ? &first->GetInfo() : nullptr;
        this->m_pMesh2 = second != nullptr ? &second->GetInfo() : nullptr;
        this->m_pMesh3 = third != nullptr ? &third->GetInfo() : nullptr;
    }

    uint16_t hits = 0;
    uint16_t maxHits = 0;
    int32_t shake = 0;
    CShort3 target;
    int32_t updates = 0;
    uint8_t colour = 0;

private:
    uint32_t m_classId;
};

using Object = Probe<>;

// Appearance and ambient light are copied at the draw, since the pass changes them from object to
// object and puts the ambient light back after a ghost.
struct DrawRecord
{
    CGeneric* object;
    CMesh* mesh;
    int32_t detail;
    uint32_t flags;
    uint32_t appearance;
    float ambient;
};
std::vector<DrawRecord> g_draws;

// A mesh that records its draws; it may append a selection record at a depth as a drawn sphere would.
class RecordingMesh : public CMesh
{
public:
    explicit RecordingMesh(uint32_t kind = KindStatic) : CMesh(kind) {}
    // With the default depth of -1 the mesh only notes the call and returns 0. A depth of 0 or
    // more also leaves a selection record for the object, which is how the pick tests place
    // something under the mouse.
    int32_t Draw(CGeneric* object, int32_t detail, uint32_t flags) override
    {
        g_draws.push_back({object, this, detail, flags, MeshTransforms().appearance, GraphSetupData().meshAmbient[0]});
        if (selectDepth < 0.0f)
            return 0;
        SelectionRecord record;
        record.depth = selectDepth;
        record.object = object;
        SelectionList().Add(record);
        return 1;
    }
    float selectDepth = -1.0f;
};

// Copies a draw list into a vector, so one comparison checks the content, the order and the
// absence of duplicates.
std::vector<CGeneric*> List(const CPointerArray& list)
{
    std::vector<CGeneric*> out;
    for (int32_t i = 0; i < list.GetSize(); ++i)
        out.push_back(static_cast<CGeneric*>(list[i]));
    return out;
}

// Far outside the screen, so that the mouse position alone hits nothing unless a test moves it.
int32_t g_mouseX = -1000;
int32_t g_mouseY = -1000;

bool TestMouse(int32_t& x, int32_t& y)
{
    x = g_mouseX;
    y = g_mouseY;
    return true;
}

// Objects made with Add belong to the fixture and are released in TearDown. Objects a test keeps
// on its stack are put in the draw lists directly, and the test has to empty those lists before a
// later pass walks them.
class ObjectPasses : public TerrainFixture
{
protected:
    void SetUp() override
    {
        TerrainFixture::SetUp();
        // The graphics start sizes the lists with empty entries (a frame clears them before it collects).
        ClearDrawLists();
        MakeWorld(64);
        // The view: cells 16..47, clear of fog, nothing marked visible yet.
        ViewRect() = {16, 47, 16, 47};
        // Cells 16 to 47 make 32 columns and 32 rows, with one light per cell. A fog value of 255
        // is clear and 0 hides the cell, so each test starts with nothing fogged.
        TerrainRendererState& s = TerrainState();
        s.viewWidth = 32;
        s.viewCount = 32 * 32;
        s.lights.assign(static_cast<size_t>(s.viewCount), TerrainVertexLight());
        for (TerrainVertexLight& l : s.lights)
            l.fog = 255.0f;
        std::fill(std::begin(s.cellMarks), std::end(s.cellMarks), uint8_t{0});
        // The test objects have been seen by no player; without this setting collection would
        // leave them out.
        RenderSettings().showAllObjects = 1;
        ObjectLodThresholds() = LodThresholds();
        g_draws.clear();
        SelectionList().SetSize(0, -1, 0);
        // The whole set of hooks is kept and only the mouse hook of the copy is replaced, so the
        // others go on working and TearDown can put the set back.
        m_hooks = GetGraphicsHooks();
        GraphicsHooks hooks = m_hooks;
        hooks.getMousePosition = &TestMouse;
        SetGraphicsHooks(hooks);
        g_mouseX = g_mouseY = -1000;
    }
    void TearDown() override
    {
        // The order matters: the draw lists, the frame's pick and the picked item let go of the
        // objects before these leave the grid and are released. The mesh m_mesh is a member and
        // still exists at that time.
        SetGraphicsHooks(m_hooks);
        ClearDrawLists();
        SelectionList().SetSize(0, -1, 0);
        ResetFrameState();
        ReleasePickedDynamicObject();
        RenderSettings().showAllObjects = 0;
        ObjectLodThresholds() = LodThresholds();
        for (CGeneric* o : m_objects)
        {
            world->RemoveObjectFromGrid(o);
            o->Release();
        }
        TerrainFixture::TearDown();
    }

    // Marks a cell as visible. The marks are stored by column, 256 to each x, so (30, 30) is entry
    // 30 * 256 + 30 = 7710.
    static void Mark(int32_t x, int32_t y) { TerrainState().cellMarks[x * 256 + y] = 0x02; }

    // Makes an object that the fixture owns and returns it for use only. Its place is set before
    // it goes into the grid, because the grid files it by where it stands. T needs a constructor
    // that takes the class id.
    template <class T = Object>
    T* Add(int32_t x, int32_t y, CMesh* mesh, uint32_t classId = 0x11, int32_t level = 0)
    {
        auto* o = new T(classId);
        o->At(x, y, level);
        o->Meshes(mesh);
        world->AddObjectToGrid(o);
        m_objects.push_back(o);
        return o;
    }

    std::vector<CGeneric*> m_objects;
    RecordingMesh m_mesh;
    GraphicsHooks m_hooks;
};

// Buckets cover 4 x 4 cells: (30, 30) lies in bucket (7, 7) and (34, 30) in bucket (8, 7). Object
// a is entered in both, so the walk meets it twice and must file it once.
TEST_F(ObjectPasses, CollectionFilesEachVisibleObjectOnce)
{
    Mark(30, 30);
    Mark(34, 30);
    Object* a = Add(30, 30, &m_mesh);
    // Held by a second bucket too.
    world->AddObjectToGrid(a, 8, 7);
    // Dead, and in front of a live one in the same bucket.
    Object* dead = Add(34, 30, &m_mesh);
    // Filed behind the dead object, so it also checks that taking an entry out during the walk
    // does not make the walk pass over the next one.
    Object* b = Add(34, 30, &m_mesh);
    dead->ClearLinked();
    // In the tunnels below a visible cell.
    Object* tunnel = Add(30, 30, &m_mesh, 0x11, 1);
    GraphCollectObjects(0, 0);
    EXPECT_EQ(List(StaticDrawList()), (std::vector<CGeneric*>{a, b}));
    // What is left is the second entry of a, and b.
    EXPECT_EQ(GridBucket(8, 7)->GetSize(), 2) << "the dead entry is taken out of its bucket";
    // The bucket has given up its reference; the one left is the test's, which TearDown releases.
    EXPECT_EQ(dead->GetRefCount(), 1);

    // Below, the surface objects are skipped and the tunnel object shows where no block hides it.
    GraphCollectObjects(0, 1);
    EXPECT_EQ(List(StaticDrawList()), std::vector<CGeneric*>{tunnel});
    // This entry was made under a bucket of its own choosing, so it has to be removed the same
    // way; TearDown names just the object.
    world->RemoveObjectFromGrid(a, 8, 7);
}

TEST_F(ObjectPasses, CollectionTestsFogFootprintsTargetsAndEditorOnlyTypes)
{
    struct Case
    {
        const char* name;
        int32_t marked; // x of the one marked cell on row 30; the object stands at (30, 30)
        uint32_t footprint;
        bool singleCell;
        int32_t effectType;
        int32_t targetX;
        float fog;
        bool collected;
    };
    // The object stands at x = 30 and only the marked cell counts as seen. A footprint can bring
    // in a cell three to the right but not one five away, and a single-cell object ignores its
    // footprint. With the mark at 40, effect type 10 is collected because its target lies there,
    // while type 3 with the same target is not.
    const Case cases[] = {
        {"own cell", 30, 0, false, 0, 0, 255.0f, true},
        {"own cell under fog", 30, 0, false, 0, 0, 0.0f, false},
        {"footprint three cells right", 33, 0x9000, false, 0, 0, 255.0f, true},
        {"footprint does not reach five", 35, 0xF000, false, 0, 0, 255.0f, false},
        {"single cell off screen", 33, 0x9000, true, 0, 0, 255.0f, false},
        {"beam with its target in view", 40, 0, true, 10, 40, 255.0f, true},
        {"other effect with its target in view", 40, 0, true, 3, 40, 255.0f, false},
    };
    for (const Case& c : cases)
    {
        std::fill(std::begin(TerrainState().cellMarks), std::end(TerrainState().cellMarks), uint8_t{0});
        Mark(c.marked, 30);
        // Written for each case, so the fogged one does not carry over into the next.
        TerrainState().lights[static_cast<size_t>(TerrainVertexIndex(30, 30))].fog = c.fog;
        CMeshEffect effect;
        effect.m_nType = c.effectType;
        effect.m_nLayer = 2;
        effect.GetInfo().m_footprints[0] = c.footprint;
        m_mesh.GetInfo().m_footprints[0] = c.footprint;
        Object* o = Add(30, 30, c.effectType != 0 ? static_cast<CMesh*>(&effect) : &m_mesh);
        o->SetSingleCell(c.singleCell ? 1 : 0);
        o->target = CShort3(static_cast<int16_t>(c.targetX * 256), 30 * 256, 0);
        GraphCollectObjects(0, 0);
        // The plain mesh is filed in the static list and the effect in layer 2, so the sum counts
        // the object wherever it went.
        const int32_t filed = StaticDrawList().GetSize() + LayerDrawList(2).GetSize();
        EXPECT_EQ(filed, c.collected ? 1 : 0) << c.name;
        ClearDrawLists();
        world->RemoveObjectFromGrid(o);
        // The effect mesh lives for one turn of the loop, so the object loses its mesh and is
        // released here. It was the last one added, and pop_back keeps TearDown from releasing it
        // a second time.
        o->Meshes(nullptr);
        m_objects.pop_back();
        o->Release();
    }
    m_mesh.GetInfo().m_footprints[0] = 0;
}

// Three runs over the same two objects. With reveal-all on, the game shows the unseen one but
// still not the editor-only passive; with it off, the game shows neither; the editor, the first
// argument being 1, shows both although reveal-all is off.
TEST_F(ObjectPasses, EditorOnlyPassivesAndUnseenObjectsShowInTheEditorOnly)
{
    Mark(30, 30);
    Object* passive = Add(30, 30, &m_mesh, 0x211);
    CParRecord type;
    // The record needs room for the type word before that word can be set.
    type.SetFieldCount(CGeneric::FieldTypeWord + 1);
    type.SetInt(CGeneric::FieldTypeWord, 0x400000);
    passive->Type(&type);
    Object* unseen = Add(30, 30, &m_mesh);
    GraphCollectObjects(0, 0);
    EXPECT_EQ(List(StaticDrawList()), std::vector<CGeneric*>{unseen}) << "reveal-all shows the unseen object";
    RenderSettings().showAllObjects = 0;
    GraphCollectObjects(0, 0);
    EXPECT_TRUE(StaticDrawList().IsEmpty());
    GraphCollectObjects(1, 0);
    EXPECT_EQ(List(StaticDrawList()), (std::vector<CGeneric*>{passive, unseen}));
    // The type record is a local of this test, while the object lives on until TearDown, so the
    // link is cut first.
    passive->Type(nullptr);
}

TEST_F(ObjectPasses, EffectLayersOutsideTheListsGoToTheLastOneReportedOncePerMesh)
{
    // Has to exist before the first collection, or the report would not be caught.
    frametest::TraceFile trace;
    Mark(30, 30);
    CMeshEffect effect;
    effect.m_strName = "Effects\\Odd";
    // The twelve lists are numbered 0 to 11, so layer 12 is just beyond them and goes to list 11,
    // where the emitter is filed as well.
    effect.m_nLayer = 12;
    CMeshEffect layered;
    layered.m_nLayer = 3;
    RecordingMesh emitter(CMesh::KindEmitter);
    Object* odd = Add(30, 30, &effect);
    Object* three = Add(30, 30, &layered);
    Object* particles = Add(30, 30, &emitter);
    GraphCollectObjects(0, 0);
    // The second run checks two things: the lists are rebuilt and not added to, and the odd layer
    // is not reported again.
    GraphCollectObjects(0, 0);
    EXPECT_EQ(List(LayerDrawList(11)), (std::vector<CGeneric*>{odd, particles}));
    EXPECT_EQ(List(LayerDrawList(3)), std::vector<CGeneric*>{three});
    const std::string text = trace.Text();
    // Must come first: if the name were missing, find and rfind would both give npos and the next
    // check would pass.
    EXPECT_NE(text.find("Effects\\Odd"), std::string::npos);
    EXPECT_EQ(text.find("Effects\\Odd"), text.rfind("Effects\\Odd")) << "one line per mesh";
}

TEST_F(ObjectPasses, TheStaticPassChoosesItsMeshByDistanceAndFallsBackToTheFirst)
{
    // The eye at (32, 32, 0).
    CCamera& camera = CProjection::GetCurrentCamera();
    camera = CCamera();
    camera.x = 32.0f;
    camera.y = 32.0f;
    camera.height = 0.0f;
    camera.distance = 0.0f;
    RecordingMesh second;
    RecordingMesh third;
    struct Case
    {
        int32_t dx; // cells east of the eye; at the cell's centre d² = (dx + 0.5)² + 0.25
        bool withSecond;
        bool withThird;
        CMesh* mesh;
        int32_t detail;
    };
    // The thresholds are compared with squared distances. Up to and including 342.5 the detail is
    // 0, up to 600 it is 1, and beyond that it is 2: 18 cells give 18.5² + 0.25 = 342.5 and so
    // detail 0, while 24 give 600.5 and detail 2. A missing mesh falls back to the first one, but
    // the detail number stays that of the distance.
    const Case cases[] = {
        {18, true, true, &m_mesh, 0},  // 342.5: exactly the near threshold
        {19, true, true, &second, 1},  // 380.5
        {24, true, true, &third, 2},   // 600.5
        {25, true, false, &m_mesh, 2}, // 650.5, the third mesh missing
        {21, false, true, &m_mesh, 1}, // 462.5, the second mesh missing
    };
    ObjectLodThresholds() = {342.5f, 600.0f};
    for (const Case& c : cases)
    {
        g_draws.clear();
        Object o;
        o.At(32 + c.dx, 32);
        o.Meshes(&m_mesh, c.withSecond ? &second : nullptr, c.withThird ? &third : nullptr);
        // Emptied for each case, so the pass meets just this object and not the one of the case
        // before.
        StaticDrawList().SetSize(0, -1, 0);
        StaticDrawList().Add(&o);
        GraphDrawStatics();
        ASSERT_EQ(g_draws.size(), 1u) << c.dx;
        EXPECT_EQ(g_draws[0].mesh, c.mesh) << c.dx;
        EXPECT_EQ(g_draws[0].detail, c.detail) << c.dx;
        EXPECT_EQ(g_draws[0].flags, 2u);
        // The pass updates the object's frame once for each time it draws it.
        EXPECT_EQ(o.updates, 1);
    }
    // An object without meshes in the list must be passed over and not be followed through its
    // null pointer.
    Object none;
    none.At(32, 32);
    StaticDrawList().SetSize(0, -1, 0);
    StaticDrawList().Add(&none);
    g_draws.clear();
    GraphDrawStatics();
    EXPECT_TRUE(g_draws.empty()) << "no first mesh: not drawn";
    StaticDrawList().SetSize(0, -1, 0);
}

TEST_F(ObjectPasses, DamageLevelsAndGhostDimmingShapeTheLook)
{
    struct Case
    {
        uint16_t hits;
        uint16_t maxHits;
        uint32_t level;
    };
    // The level grows from 0 to 15 with the share of hit points lost: half of 100 lost gives 7.5,
    // cut to 7, and all lost gives 15. A maximum of 0 counts as undamaged, which also keeps it out
    // of the division.
    const Case cases[] = {{50, 100, 7}, {100, 100, 0}, {0, 0, 0}, {0, 100, 15}};
    for (const Case& c : cases)
    {
        g_draws.clear();
        Object o;
        o.Meshes(&m_mesh);
        o.hits = c.hits;
        o.maxHits = c.maxHits;
        StaticDrawList().SetSize(0, -1, 0);
        StaticDrawList().Add(&o);
        GraphDrawStatics();
        ASSERT_EQ(g_draws.size(), 1u);
        // The damage level sits in the top byte of the appearance.
        EXPECT_EQ(g_draws[0].appearance >> 24, c.level) << c.hits << "/" << c.maxHits;
    }
    // Needs a value other than 0, or halving it for the ghost could not be seen.
    GraphSetupData().meshAmbient[0] = 0.5f;
    Probe<CGhostObject> ghost(0x1011);
    ghost.Meshes(&m_mesh);
    Probe<CGhostObject> bright(0x1011);
    bright.Meshes(&m_mesh);
    bright.SetGhostFlags(CGhostObject::GhostUndimmed);
    g_draws.clear();
    StaticDrawList().SetSize(0, -1, 0);
    // The dimmed ghost goes first, so the 0.5 recorded for the second one also shows that the
    // dimming did not leak into the next draw.
    StaticDrawList().Add(&ghost);
    StaticDrawList().Add(&bright);
    GraphDrawStatics();
    ASSERT_EQ(g_draws.size(), 2u);
    EXPECT_FLOAT_EQ(g_draws[0].ambient, 0.25f);
    EXPECT_FLOAT_EQ(g_draws[1].ambient, 0.5f);
    EXPECT_FLOAT_EQ(GraphSetupData().meshAmbient[0], 0.5f) << "restored after the ghost";
    StaticDrawList().SetSize(0, -1, 0);
    GraphSetupData().meshAmbient[0] = 0.0f;
}

// The look both passes draw an object with carries the object's colour byte in its low byte: under the player colour
// and the damage level in the static pass, alone in the dynamic pass.
TEST_F(ObjectPasses, TheColourByteIsTheLowByteOfTheLookInBothPasses)
{
    // The object has lost 50 of 100 hit points, level 7, and its colour byte is 0x2A, so the two
    // together read 0x0700002A.
    Object unit;
    unit.Meshes(&m_mesh);
    unit.colour = 0x2A;
    unit.hits = 50;
    unit.maxHits = 100;
    StaticDrawList().Add(&unit);
    GraphDrawStatics();
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(g_draws[0].appearance, 0x2Au | 7u << 24);
    StaticDrawList().SetSize(0, -1, 0);

    RecordingMesh effect(CMesh::KindEffect);
    Object blast(0x411);
    blast.At(11, 10);
    blast.Meshes(&effect);
    blast.colour = 0x11;
    LayerDrawList(2).Add(&blast);
    g_draws.clear();
    // The two numbers are the first list and the one after the last: this call draws lists 0 to 3
    // and so includes list 2.
    GraphDrawDynamics(0, 4);
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(g_draws[0].appearance, 0x11u);
    ClearDrawLists();
}

// The far unit is drawn first and leaves its record first, yet the record at 0.3 wins over the one
// at 0.6. The pick then goes up from the part to its holder, which is in no list and has no mesh
// of its own.
TEST_F(ObjectPasses, TheStaticPassPicksTheNearestRecordAndTheTopMostOwner)
{
    RecordingMesh nearMesh;
    nearMesh.selectDepth = 0.3f;
    RecordingMesh farMesh;
    farMesh.selectDepth = 0.6f;
    Object farUnit;
    farUnit.Meshes(&farMesh);
    Object carrier;
    Object part;
    part.Meshes(&nearMesh);
    part.SetHolder(&carrier);
    StaticDrawList().Add(&farUnit);
    StaticDrawList().Add(&part);
    GraphDrawStatics();
    EXPECT_EQ(Frame().picked, &carrier);
    EXPECT_FLOAT_EQ(Frame().pickDepth, 0.3f);
    // The pass uses up the records, so the next pass starts with none.
    EXPECT_TRUE(SelectionList().IsEmpty());

    // Nothing under the mouse: the holder keeps what it has; records that lead nowhere clear it.
    StaticDrawList().SetSize(0, -1, 0);
    GraphDrawStatics();
    EXPECT_EQ(Frame().picked, &carrier);
    ResetFrameState();
    // Undoes the link between two locals before either of them goes out of scope.
    part.SetHolder(nullptr);
}

// A building standing in its cell: the cell look-ups find it.
class Hall : public Object
{
public:
    using Object::Object;
    bool IsObstacle(int32_t) override { return true; }
};

TEST_F(ObjectPasses, AUnitInsideABuildingPicksTheBuildingOfItsCell)
{
    RecordingMesh unitMesh;
    unitMesh.selectDepth = 0.3f;
    // The building is in the grid but never in the draw list, so it can be picked only by way of
    // the unit's cell.
    auto* hall = Add<Hall>(30, 30, &m_mesh, 0x10111);
    hall->SetSingleCell(1);
    // A reference to the cell's own word: writing to it changes the map, and the saved copy is
    // what takes the occupancy away again below.
    uint32_t& word = CellLayers().cellWord[CellIndex(30, 30)];
    const uint32_t saved = word;
    word = WithCellOccupancy(word, 0, 4);
    Probe<CMoveable> unit(0x300111);
    unit.At(30, 30);
    unit.Meshes(&unitMesh);
    unit.m_dwUnitState |= CMoveable::StateInsideBuilding;
    StaticDrawList().Add(&unit);
    GraphDrawStatics();
    EXPECT_EQ(Frame().picked, hall);

    // Out in the open the unit is picked itself; inside with no building found in its cell, nothing is.
    unit.m_dwUnitState &= ~CMoveable::StateInsideBuilding;
    GraphDrawStatics();
    EXPECT_EQ(Frame().picked, &unit);
    unit.m_dwUnitState |= CMoveable::StateInsideBuilding;
    // With the occupancy gone the look-up finds no building, although the hall is still in the
    // grid. The unit did leave a record, so the pick is cleared to null here and not kept as it is
    // after a pass without records.
    word = saved;
    GraphDrawStatics();
    EXPECT_EQ(Frame().picked, nullptr);
    StaticDrawList().SetSize(0, -1, 0);
    ResetFrameState();
}

// Both effects go into one list in the wrong order, the near one first, to show that the pass
// sorts them by distance from the eye.
TEST_F(ObjectPasses, TheDynamicPassDrawsFarToNearShakesAndPicksOnlyFromTheLastCall)
{
    CCamera& camera = CProjection::GetCurrentCamera();
    camera = CCamera();
    camera.x = 10.0f;
    camera.y = 10.0f;
    RecordingMesh effect(CMesh::KindEffect);
    Object nearer(0x411);
    nearer.At(11, 10);
    nearer.Meshes(&effect);
    nearer.shake = 3;
    Object farther(0x411);
    farther.At(20, 10);
    farther.Meshes(&effect);
    farther.shake = 5;
    LayerDrawList(2).Add(&nearer);
    LayerDrawList(2).Add(&farther);
    GraphDrawDynamics(0, 4);
    ASSERT_EQ(g_draws.size(), 2u);
    EXPECT_EQ(g_draws[0].object, &farther);
    EXPECT_EQ(g_draws[1].object, &nearer);
    // The larger of the two requests stands: the nearer effect is drawn last, but its 3 neither
    // replaces the 5 nor adds to it.
    EXPECT_EQ(Frame().shakeRequest, 5);

    // A smoke in state 3 draws only its puffs.
    Probe<CSmoke> smoke(0x80411);
    smoke.Meshes(&effect);
    smoke.SetSmokeState(3);
    ClearDrawLists();
    g_draws.clear();
    LayerDrawList(5).Add(&smoke);
    GraphDrawDynamics(4, 8);
    EXPECT_TRUE(g_draws.empty());
    // The same smoke in the same list draws its mesh again once its state is 0, so it was the
    // state that held it back.
    smoke.SetSmokeState(0);
    GraphDrawDynamics(4, 8);
    EXPECT_EQ(g_draws.size(), 1u);
    ClearDrawLists();
}

TEST_F(ObjectPasses, TheConsoleTurnsEveryObjectAndMovesTheDetailThresholds)
{
    CConsole console;
    // The console must be the current one before the entries are registered, and it is taken out
    // again before it goes out of scope.
    CConsole::SetInstance(&console);
    RegisterFrameConsoleEntries();
    console.ExecuteLine("Graph.ObjectDirection 64", 0, 0);
    console.ExecuteLine("Graph.ObjectDetailNear 100", 0, 0);
    console.ExecuteLine("Graph.ObjectDetailFar 200", 0, 0);
    CConsole::SetInstance(nullptr);
    EXPECT_EQ(StaticDirectionOverride(), 64);
    EXPECT_FLOAT_EQ(ObjectLodThresholds().nearDistance, 100.0f);
    EXPECT_FLOAT_EQ(ObjectLodThresholds().farDistance, 200.0f);
    // The value -1 stands for no override. TearDown resets the thresholds but not this, so later
    // tests would otherwise see each object turned to 64.
    StaticDirectionOverride() = -1;
}

// The cell centres give 3.5 and 4.5, and the height of 512 is 2 cells. At direction 64 the model's
// x axis stays on the world's x; at direction 0 it points along negative y, a quarter turn away,
// as 256 steps make a full circle.
TEST_F(ObjectPasses, PlacementTurnsAndMovesTheModelAndClampsTheFrames)
{
    Object o;
    o.At(3, 4, 0, 512);
    o.Face(64);
    PlaceObject(&o);
    // Refers to the matrix itself and is no copy, so the check after the second PlaceObject reads
    // the new placement.
    const Mat4& m = WorldTransform.GetWorld();
    EXPECT_FLOAT_EQ(m.m[3][0], 3.5f);
    EXPECT_FLOAT_EQ(m.m[3][1], 4.5f);
    EXPECT_FLOAT_EQ(m.m[3][2], 2.0f);
    EXPECT_NEAR(m.m[0][0], 1.0f, 1e-6f);
    EXPECT_EQ(MeshModel().direction, 64);
    // The second argument takes the place of the object's own direction for this one placement.
    PlaceObject(&o, 0);
    EXPECT_NEAR(m.m[0][1], -1.0f, 1e-6f);

    RecordingMesh mesh;
    // Frames are cut to the last one the mesh has: 9 with a count of 4 becomes 3. A count of 0
    // gives frame 0, not the wrapped result of 0 - 1.
    mesh.m_awFrameCounts[0] = 4;
    mesh.m_awFrameCounts[1] = 0;
    o.SetAnimFrame(0, 9);
    o.SetAnimFrame(1, 3);
    HandFramesOver(&o, &mesh);
    EXPECT_EQ(mesh.m_awCurrentFrames[0], 3);
    EXPECT_EQ(mesh.m_awCurrentFrames[1], 0);
}

TEST_F(ObjectPasses, PlacementDrawsTheTiltTheObjectShowsNotItsDirection)
{
    // An object whose drawn tilt differs from its direction (a unit lying down on a slope).
    class Sleeper : public Object
    {
    public:
        // The answer 1 says that the two values are to be used. As signed bytes they are 5 and -5,
        // chosen to differ from the 20 and -20 in the object's direction.
        int32_t GetDisplayTilt(uint8_t& pitch, uint8_t& roll) override
        {
            pitch = 5;
            roll = 251;
            return 1;
        }
    };
    Sleeper sleeper;
    sleeper.At(3, 4, 0, 0);
    sleeper.SetDirectionRaw(CByte3(64, 20, 236));
    PlaceObject(&sleeper);
    // The heading still comes from the direction; only pitch and roll are replaced.
    EXPECT_EQ(MeshModel().direction, 64);
    EXPECT_EQ(MeshModel().pitch, 5);
    EXPECT_EQ(MeshModel().roll, 251);

    // The counterpart with the same direction bytes: an object that has no tilt of its own to show
    // is drawn with pitch and roll from its direction.
    Object plain;
    plain.At(3, 4, 0, 0);
    plain.SetDirectionRaw(CByte3(64, 20, 236));
    PlaceObject(&plain);
    EXPECT_EQ(MeshModel().pitch, 20);
    EXPECT_EQ(MeshModel().roll, 236);
}

TEST_F(ObjectPasses, OnlyPickableItemsDrawnWithTheEmittersArePickedByTheirTopMostOwner)
{
    // A local controller: items are picked only for a human at the machine.
    auto* player = new CGamePlayer();
    ASSERT_EQ(player->Init(1u, 0, 0, CGamePlayer::ControlHuman, 0, 0, nullptr), 1);
    AddGamePlayer(player);
    CreateLocalController(player, 0);
    RecordingMesh emitter(CMesh::KindEmitter);
    emitter.selectDepth = 0.4f;
    // The class id makes this object a pickable item. The part and the stone share a plain id that
    // does not count as one, though all three use the same emitter and leave records at the same
    // depth.
    Object item(0x34040211);
    item.Meshes(&emitter);
    Object part(0x11);
    part.Meshes(&emitter);
    part.SetHolder(&item);
    Object stone(0x11);
    stone.Meshes(&emitter);

    // In list 4 the records are emptied before the last call.
    LayerDrawList(4).Add(&item);
    GraphDrawDynamics(4, 8);
    EXPECT_EQ(GetPickedDynamicObject(), nullptr);
    EXPECT_TRUE(SelectionList().IsEmpty());
    // The lists of the last call are empty and the earlier records are gone, so the item drawn
    // from list 4 cannot be picked late.
    GraphDrawDynamics(8, 12);
    EXPECT_EQ(GetPickedDynamicObject(), nullptr);

    // In list 11: drawn with the placement kept, and a part picks the item that carries it; what is no item is
    // passed over.
    ClearDrawLists();
    g_draws.clear();
    // The stone is added before the part and leaves a record at the same depth, so it would be the
    // pick if the pass did not ask what kind of object it is. The item itself is not in the list
    // and can be reached only through its part.
    LayerDrawList(11).Add(&stone);
    LayerDrawList(11).Add(&part);
    GraphDrawDynamics(8, 12);
    EXPECT_EQ(GetPickedDynamicObject(), &item);
    ASSERT_EQ(g_draws.size(), 2u);
    part.SetHolder(nullptr);
    // Lists and pick still point at locals of this test and are emptied before those go.
    ClearDrawLists();
    ReleasePickedDynamicObject();
    CGame::CloseGame();
}

TEST_F(ObjectPasses, AnItemBehindTheGroundUnderTheMouseIsNotPicked)
{
    auto* player = new CGamePlayer();
    ASSERT_EQ(player->Init(1u, 0, 0, CGamePlayer::ControlHuman, 0, 0, nullptr), 1);
    AddGamePlayer(player);
    CreateLocalController(player, 0);
    // A projection whose depth grows with y: the flat ground under the mouse at cell (22, 23) lies at 0.43.
    const ProjectionCoefficients savedProjection = Screen().projection;
    Screen().projection = ProjectionCoefficients();
    // The ground depth is 0.2 + 23 * 0.01 = 0.43. The zero in z[2] keeps the height of the ground
    // out of it.
    Screen().projection.z[1] = 0.01f;
    Screen().projection.z[2] = 0.0f;
    Screen().projection.z[3] = 0.2f;
    TerrainPick() = TerrainPickState();
    TerrainPick().x = 22;
    TerrainPick().y = 23;
    const float ground = 0.43f;
    RecordingMesh emitter(CMesh::KindEmitter);
    Object item(0x34040211);
    item.Meshes(&emitter);
    // Nearer than the ground point: picked; behind it (a hill in front): not.
    const struct
    {
        // The depths tried are 0.42 and 0.44, one on each side of the ground.
        float depth;
        bool picked;
    } cases[] = {{ground - 0.01f, true}, {ground + 0.01f, false}};
    for (const auto& c : cases)
    {
        emitter.selectDepth = c.depth;
        ClearDrawLists();
        LayerDrawList(11).Add(&item);
        GraphDrawDynamics(8, 12);
        // In the second case the pick of the first must be gone too, so this also catches an item
        // left over from the pass before.
        EXPECT_EQ(GetPickedDynamicObject() == &item, c.picked) << c.depth;
    }
    ClearDrawLists();
    ReleasePickedDynamicObject();
    TerrainPick() = TerrainPickState();
    Screen().projection = savedProjection;
    CGame::CloseGame();
}

TEST_F(ObjectPasses, APickedWallPieceSetsTheFootprintCellUnderTheMouse)
{
    RecordingMesh mesh;
    mesh.selectDepth = 0.5f;
    CParRecord wall;
    // The type word 2 is what makes this passive a wall piece for the pick; the last part of the
    // test changes just that word.
    wall.SetFieldCount(CGeneric::FieldTypeWord + 1);
    wall.SetInt(CGeneric::FieldTypeWord, 2);
    Object piece(0x211);
    piece.Meshes(&mesh);
    piece.Type(&wall);
    piece.SetSingleCell(1);
    piece.At(12, 9);
    // A fresh pick state has x = -1, so any other value afterwards was written by the pass.
    TerrainPick() = TerrainPickState();
    StaticDrawList().Add(&piece);
    GraphDrawStatics();
    EXPECT_EQ(Frame().picked, &piece);
    EXPECT_EQ(TerrainPick().x, 12);
    EXPECT_EQ(TerrainPick().y, 9);
    EXPECT_EQ(TerrainPick().level, 0);

    // A piece covering 3 x 3 cells around (12, 9), seen straight from above one unit per cell: the cell under the
    // mouse, not its own.
    const Mat4 savedViewProjection = WorldTransform.GetViewProjection();
    const ViewportTransform savedViewport = Projection().viewport;
    const float savedCursor[2] = {Projection().cursorX, Projection().cursorY};
    // With an identity view and a viewport scale of 1, screen coordinates equal world cells and
    // the expected cells can be read straight off the cursor.
    Mat4 flat{};
    for (int32_t i = 0; i < 4; ++i)
        flat.m[i][i] = 1.0f;
    WorldTransform.SetViewProjection(flat);
    Projection().viewport = ViewportTransform();
    Projection().viewport.scaleX = 1.0f;
    Projection().viewport.scaleY = 1.0f;
    // The same footprint is set for each direction word, so the way the piece faces has no
    // influence.
    for (uint32_t& word : mesh.GetInfo().m_footprints)
        word = (1u << 30) | (1u << 28) | 0xEEE0;
    piece.SetSingleCell(0);
    const struct
    {
        float mouseX, mouseY;
        int32_t cellX, cellY;
    } cells[] = {{13.5f, 10.5f, 13, 10}, {11.25f, 8.75f, 11, 8}, {12.5f, 9.5f, 12, 9}};
    // The cursor is rounded down to its cell: (11.25, 8.75) is cell (11, 8), a corner of the 3 x 3
    // block, while the piece itself stands at (12, 9).
    for (const auto& c : cells)
    {
        Projection().cursorX = c.mouseX;
        Projection().cursorY = c.mouseY;
        TerrainPick() = TerrainPickState();
        TerrainPick().enabled = 1;
        GraphDrawStatics();
        EXPECT_EQ(TerrainPick().x, c.cellX) << c.mouseX;
        EXPECT_EQ(TerrainPick().y, c.cellY) << c.mouseY;
    }
    // Outside the footprint the terrain's cell stays.
    Projection().cursorX = 20.5f;
    // The cursor's y is still 9.5, a row of the footprint; it is x = 20.5 that lies outside
    // columns 11 to 13.
    TerrainPick() = TerrainPickState();
    TerrainPick().enabled = 1;
    GraphDrawStatics();
    EXPECT_EQ(TerrainPick().x, -1);
    WorldTransform.SetViewProjection(savedViewProjection);
    Projection().viewport = savedViewport;
    Projection().cursorX = savedCursor[0];
    Projection().cursorY = savedCursor[1];
    piece.SetSingleCell(1);

    // Another passive kind leaves the terrain's cell alone.
    wall.SetInt(CGeneric::FieldTypeWord, 5);
    // The piece is still picked from the same record, so the -1 shows that it is the kind of
    // passive that decides about the cell.
    TerrainPick() = TerrainPickState();
    GraphDrawStatics();
    EXPECT_EQ(TerrainPick().x, -1);
    StaticDrawList().SetSize(0, -1, 0);
    ResetFrameState();
    TerrainPick() = TerrainPickState();
    piece.Type(nullptr);
}

// The beams pass's calls, in order: which mesh, for which object, with what frames, direction and translation.
struct LightCall
{
    const char* what;
    CGeneric* object;
    CMesh* mesh;
    uint16_t frames[4];
    int32_t direction;
    float x;
};
std::vector<LightCall> g_lightCalls;

// Replaces both light calls with a note and draws nothing, so the test can check the order of the
// calls and the placement in force at each of them.
class LightRecordingMesh : public RecordingMesh
{
public:
    void DrawSpotBeams(CGeneric* object) override { Note("beams", object); }
    void DrawLampGlows(CGeneric* object) override { Note("glows", object); }

private:
    // Direction, matrix and current frames are shared state set up for one object at a time, so
    // they are copied here and not read after the pass.
    void Note(const char* what, CGeneric* object)
    {
        LightCall c{what, object, this, {}, MeshModel().direction, WorldTransform.GetWorld().m[3][0]};
        std::copy(m_awCurrentFrames, m_awCurrentFrames + 4, c.frames);
        g_lightCalls.push_back(c);
    }
};

TEST_F(ObjectPasses, TheBeamsPassVisitsTheListInOrderWithTheFirstMeshBeamsBeforeGlows)
{
    LightRecordingMesh first;
    // Given as second and third mesh, to show that the pass uses the first one whatever the
    // distance.
    LightRecordingMesh other;
    first.m_awFrameCounts[0] = 3;
    first.m_awFrameCounts[1] = 5;
    Object a;
    a.At(7, 2);
    a.Face(64);
    a.SetAnimFrame(0, 1);
    a.SetAnimFrame(1, 40); // beyond the count: the last frame
    a.Meshes(&first, &other, &other);
    Object b;
    b.At(3, 2);
    b.Meshes(&first);
    // Stands between a and b in the list, so the pass has to step over it and go on.
    Object bare; // no mesh at all
    bare.At(5, 5);
    StaticDrawList().Add(&a);
    StaticDrawList().Add(&bare);
    StaticDrawList().Add(&b);
    const int32_t savedSpots = RenderSettings().meshSpots;

    struct Expected
    {
        const char* what;
        CGeneric* object;
        uint16_t frame0, frame1;
        int32_t direction;
        float x;
    };
    // With the setting at 0 the pass does nothing at all. Otherwise the frame 40 of a is cut to 4
    // by the count of 5. Object b uses the same mesh right after a, so its frames 0 and 0 show
    // that they are handed over afresh for each object.
    const struct
    {
        int32_t meshSpots;
        std::vector<Expected> calls;
    } cases[] = {
        {0, {}},
        {1,
         {{"beams", &a, 1, 4, 64, 7.5f},
          {"glows", &a, 1, 4, 64, 7.5f},
          {"beams", &b, 0, 0, 0, 3.5f},
          {"glows", &b, 0, 0, 0, 3.5f}}},
    };
    for (const auto& c : cases)
    {
        RenderSettings().meshSpots = c.meshSpots;
        g_lightCalls.clear();
        GraphDrawHeadLightBeams();
        // Asserted, because the loop below indexes the recorded calls by the expected ones.
        ASSERT_EQ(g_lightCalls.size(), c.calls.size()) << c.meshSpots;
        for (size_t i = 0; i < c.calls.size(); ++i)
        {
            const LightCall& got = g_lightCalls[i];
            const Expected& want = c.calls[i];
            EXPECT_STREQ(got.what, want.what) << i;
            EXPECT_EQ(got.object, want.object) << i;
            EXPECT_EQ(got.mesh, &first) << i << ": the level of detail plays no part";
            EXPECT_EQ(got.frames[0], want.frame0) << i;
            EXPECT_EQ(got.frames[1], want.frame1) << i;
            EXPECT_EQ(got.direction, want.direction) << i;
            EXPECT_FLOAT_EQ(got.x, want.x) << i;
        }
    }
    EXPECT_TRUE(g_draws.empty()) << "the pass draws no mesh";
    RenderSettings().meshSpots = savedSpots;
    StaticDrawList().SetSize(0, -1, 0);
}

// The device calls in the order they were made, as short words such as "z0" or "add". They are
// globals because the driver table takes plain functions, which cannot carry a reference to the
// test's locals.
std::vector<std::string> g_lightStates;
size_t g_lightPools = 0;
std::vector<GraphTriangleVertex> g_lightCorners;

void CountPool(int32_t, int32_t, const float*, float)
{
    ++g_lightPools;
}

// Copies the three corners, so each triangle adds three entries and the count of corners divided
// by three is the count of triangles.
void KeepTriangle(const GraphTriangleVertex* corners)
{
    g_lightCorners.insert(g_lightCorners.end(), corners, corners + 3);
}

// The light slots of a mesh are 32-bit words that mostly hold the bits of a float. This keeps the
// bits, where a cast would convert the number to an integer.
uint32_t FloatWord(float value)
{
    return std::bit_cast<uint32_t>(value);
}

TEST_F(ObjectPasses, RealLightsDrawOnlyWithMeshSpotsAndLeaveTheDeviceStatesAsFound)
{
    // A static mesh with a head light (tilted beam) and a lamp, its root lifted 0.5 cell at frame 1 of 2.
    CStaticMesh lit;
    const float spot[12] = {0.5f, 0.0f, 0.25f, 1.0f, 0.5f, 0.25f, 2.0f, 0.0f, 0.5f, 1.0f, 0.0f, 3.0f};
    for (int32_t i = 0; i < 12; ++i)
        lit.m_adwSpotLights[0][i] = FloatWord(spot[i]);
    // This word is a whole number and not the bits of a float, so it is written over the value the
    // loop stored.
    lit.m_adwSpotLights[0][7] = 128; // the beam faces the camera: its glow is drawn too
    const float omni[7] = {0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 0.5f, 4.0f};
    for (int32_t i = 0; i < 7; ++i)
        lit.m_adwOmniLights[0][i] = FloatWord(omni[i]);
    lit.m_aSlots[24].m_ptPos = CShort3(128, 0, 64);
    lit.m_aSlots[28].m_ptPos = CShort3(0, 128, 256);
    // Part 1 has two frames, and the two translations below are looked up by frame through the
    // index: frame 0 does not move the root and frame 1 lifts it by 0.5.
    lit.m_awFrameCounts[1] = 2;
    lit.m_root.m_aTranslations.Add(Vec3{0.0f, 0.0f, 0.0f});
    lit.m_root.m_aTranslations.Add(Vec3{0.0f, 0.0f, 0.5f});
    lit.m_root.m_aTranslationIndex.Add(0);
    lit.m_root.m_aTranslationIndex.Add(1);
    CStaticMesh dark; // no used light slot
    Object lamp;
    lamp.At(10, 10);
    lamp.Meshes(&lit);
    Object plain;
    plain.At(12, 10);
    plain.Meshes(&dark);

    // The table is copied whole, since several of its entries are replaced below and are put back
    // in one step at the end.
    const GraphDriverTable savedDriver = GraphDriver;
    const int32_t savedSpots = RenderSettings().meshSpots;
    const Mat4 savedViewProjection = WorldTransform.GetViewProjection();
    const ViewportTransform savedViewport = Projection().viewport;
    WorldTransform.SetViewProjection(MatrixIdentity());
    Projection().viewport = {1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    // The same counter serves both kinds of light, so the head light and the lamp of one object
    // together count 2.
    SetMeshLightAdders({&CountPool, &CountPool});
    GraphDriver.GraphDrawTriangle = &KeepTriangle;
    GraphDriver.GraphFog = [](int32_t on)
    {
        g_lightStates.push_back("fog" + std::to_string(on));
    };
    GraphDriver.GraphZWrite = [](int32_t on)
    {
        g_lightStates.push_back("z" + std::to_string(on));
    };
    GraphDriver.GraphBlendAdd = []
    {
        g_lightStates.push_back("add");
    };
    GraphDriver.GraphBlendOff = []
    {
        g_lightStates.push_back("off");
    };
    GraphDriver.GraphTextureWrap = [](int32_t) {
    };

    // The frame adds the pools while collecting and draws beams and glows in the pass.
    const auto frame = [&](int32_t meshSpots, Object& object)
    {
        RenderSettings().meshSpots = meshSpots;
        g_lightPools = 0;
        g_lightCorners.clear();
        g_lightStates.clear();
        StaticDrawList().SetSize(0, -1, 0);
        StaticDrawList().Add(&object);
        // Takes the part of the collecting step: the pools are added by the mesh itself, before
        // and apart from the pass that draws the beams.
        MeshOf(object.GetMainMesh())->AddLights(&object);
        GraphDrawHeadLightBeams();
    };
    const struct
    {
        const char* name;
        int32_t meshSpots;
        Object* object;
        size_t pools, triangles;
    } cases[] = {
        {"spots off", 0, &lamp, 2, 0},
        {"spots on", 1, &lamp, 2, 9}, // the beam, then its glow and the lamp's (two triangles in two passes each)
        {"no lights", 1, &plain, 0, 0},
    };
    for (const auto& c : cases)
    {
        frame(c.meshSpots, *c.object);
        EXPECT_EQ(g_lightPools, c.pools) << c.name << ": the ground is lit whatever the setting";
        EXPECT_EQ(g_lightCorners.size(), 3 * c.triangles) << c.name;
        // The pass must not switch fog off at any time, so even a matching switch back on would
        // fail here.
        EXPECT_EQ(std::count(g_lightStates.begin(), g_lightStates.end(), "fog0"), 0) << c.name;
        // A frame that touched no state has nothing to put back, as with the spots off.
        if (!g_lightStates.empty())
        {
            // Keeps just the last depth call. If states were changed without one, this stays empty
            // and the check fails.
            std::vector<std::string> last;
            for (const std::string& s : g_lightStates)
                if (s[0] == 'z')
                    last = {s};
            EXPECT_EQ(last, std::vector<std::string>{"z1"}) << c.name << ": depth writes on again";
            std::string blend;
            for (const std::string& s : g_lightStates)
                if (s == "add" || s == "off")
                    blend = s;
            EXPECT_EQ(blend, "off") << c.name << ": blending off again";
        }
    }

    // A frame beyond the mesh's count draws (and lifts the lights) as its last frame does.
    lamp.SetAnimFrame(1, 1);
    frame(1, lamp);
    // A copy, because the next frame empties the recorded corners.
    const std::vector<GraphTriangleVertex> last = g_lightCorners;
    lamp.SetAnimFrame(1, 0);
    frame(1, lamp);
    const std::vector<GraphTriangleVertex> firstFrame = g_lightCorners;
    // With two frames the last is number 1, so 700 has to give the same corners as frame 1.
    lamp.SetAnimFrame(1, 700);
    frame(1, lamp);
    ASSERT_EQ(g_lightCorners.size(), last.size());
    ASSERT_FALSE(last.empty());
    // Without a visible difference between the two frames, the comparison below would pass even if
    // the frame were ignored.
    EXPECT_NE(firstFrame[0].z, last[0].z) << "frame 1 lifts the lights";
    for (size_t i = 0; i < last.size(); ++i)
    {
        EXPECT_FLOAT_EQ(g_lightCorners[i].x, last[i].x) << i;
        EXPECT_FLOAT_EQ(g_lightCorners[i].y, last[i].y) << i;
        EXPECT_FLOAT_EQ(g_lightCorners[i].z, last[i].z) << i;
    }

    // Takes the counters out again, so lights of later tests do not reach them.
    SetMeshLightAdders({});
    GraphDriver = savedDriver;
    RenderSettings().meshSpots = savedSpots;
    WorldTransform.SetViewProjection(savedViewProjection);
    Projection().viewport = savedViewport;
    StaticDrawList().SetSize(0, -1, 0);
}

// Collecting a view tells each piece of animated scenery it files, static or emitter, that this machine draws it; one
// the view leaves out keeps its count.
TEST_F(ObjectPasses, CollectedSceneryLearnsThatItIsDrawn)
{
    using Passive = Probe<CArtefact>;
    Mark(30, 30);
    // An emitter is filed in list 11 and not in the static list, so the pair of objects on the
    // marked cell covers both ways of filing.
    RecordingMesh emitter(CMesh::KindEmitter);
    Passive* shown = Add<Passive>(30, 30, &m_mesh, 0x40211);
    Passive* emitting = Add<Passive>(30, 30, &emitter, 0x40211);
    // Inside the view's rectangle of cells 16 to 47 but on an unmarked cell, so it is visibility
    // and not distance that leaves it out.
    Passive* away = Add<Passive>(40, 40, &m_mesh, 0x40211);
    GraphCollectObjects(0, 0);
    ASSERT_EQ(List(LayerDrawList(11)), std::vector<CGeneric*>{emitting});
    EXPECT_GT(shown->GetOnScreen(), 0);
    EXPECT_EQ(emitting->GetOnScreen(), shown->GetOnScreen());
    EXPECT_EQ(away->GetOnScreen(), 0);
    // The emitter is a local and goes before TearDown releases the object, so its mesh is taken
    // away here. The other two use m_mesh, which lasts longer.
    emitting->Meshes(nullptr);
}

} // namespace
