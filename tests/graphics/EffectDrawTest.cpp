// Drawing effect meshes for their owners, through a recording table of drawing operations: the visible window and
// frame, atlas cells, fog, blending, children, beams, bolts, ground effects, attached effects and scaled meshes.
#include "app/state/GameFlowValues.h"
#include "core/TraceLog.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/TerrainDecals.h"
#include "graphics/device/TextureState.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "objects/CMapObject.h"
#include "objects/EffectNode.h"
#include "tests/graphics/FrameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace effectdrawtest
{

// Draws effects through a table of recording functions, so that a test can read what was drawn,
// with which states and in which order. The fixture puts the recorders into the shared GraphDriver
// table, gives the camera and matrices plain values and empties the shared lists; afterwards it
// puts the saved state back. An Owner supplies the life, phase and target that the effects ask
// for, and SelectRecorder takes the place of the texture service. The lists grow with every draw,
// so tests clear them between draws they want to tell apart.
struct Drawn
{
    GraphTriangleVertex corners[3];
    int32_t batch;
};

std::vector<Drawn> g_triangles;
// Holds one line per operation in call order across all recorders, which lets a test check state
// changes against the triangles between them.
std::vector<std::string> g_ops;
std::vector<TerrainDecal> g_decals;
std::vector<MappedTexture> g_mapped;

void RecordTriangle(const GraphTriangleVertex* corners, int32_t batch)
{
    // The corners are copied, so the record stays good after the caller's array is gone.
    g_triangles.push_back({{corners[0], corners[1], corners[2]}, batch});
    g_ops.push_back("triangle");
}
void RecordZWrite(int32_t on)
{
    g_ops.push_back("zwrite " + std::to_string(on));
}
void RecordBlendAdd()
{
    g_ops.push_back("blend add");
}
void RecordBlendAlpha()
{
    g_ops.push_back("blend alpha");
}
void RecordBlendOff()
{
    g_ops.push_back("blend off");
}
void RecordTextureEnable(int32_t on)
{
    g_ops.push_back("texturing " + std::to_string(on));
}
void RecordWrap(int32_t on)
{
    g_ops.push_back("wrap " + std::to_string(on));
}
int32_t RecordDecal(const TerrainDecal* decal)
{
    g_decals.push_back(*decal);
    g_ops.push_back("decal");
    return -1;
}
int32_t RecordMapped(const MappedTexture* mapped)
{
    g_mapped.push_back(*mapped);
    g_ops.push_back("mapped");
    return -1;
}

// Records the selections; loads nothing.
class SelectRecorder : public CTextureService
{
public:
    // Installing returns the service that was there, and the destructor puts it back, so the
    // replacement lasts as long as the fixture.
    SelectRecorder() : m_previous(TService<CTextureService>::Install(this)) {}
    ~SelectRecorder() override { TService<CTextureService>::Install(m_previous); }
    // A copy would install the previous service a second time when destroyed, so copying is ruled
    // out.
    SelectRecorder(const SelectRecorder&) = delete;
    SelectRecorder& operator=(const SelectRecorder&) = delete;
    void Select(CTexture* texture, uint32_t selector, int32_t) override
    {
        // Logs the frame selector rather than the texture, which is what the blood test reads to
        // see the chosen frame.
        g_ops.push_back(texture == nullptr ? "select null" : "select " + std::to_string(selector));
    }
    int32_t Release(CTexture*) override { return 1; }

private:
    CTextureService* m_previous;
};

// An owner whose life, target and phase are the test's.
class Owner : public CMapObject
{
public:
    uint32_t GetClassId() const override { return classId; }
    int32_t GetLifeTotal() override { return total; }
    int32_t GetLifeLeft() override { return left; }
    // A life left above the total means the life has not begun: 150 of 100 does not run, 50 of 100
    // does.
    int32_t IsLifeRunning() override { return left <= total ? 1 : 0; }
    int32_t GetAnimPhase() override { return phase; }
    // Without a missile the output is left as the caller set it, which the laser test relies on.
    void GetTargetPoint(CShort3& out) override
    {
        if (missile)
            out = target;
    }
    void At(int32_t x, int32_t y, int32_t z = 0)
    {
        // Positions are in 256ths of a cell, so 2 * 256 stands for 2.0 in world space.
        m_ptLoc.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z));
    }
    void Face(uint8_t d) { m_dir.x = d; }

    uint32_t classId = 0x411;
    int32_t total = 100;
    int32_t left = 50;
    int32_t phase = 0;
    bool missile = true;
    CShort3 target;
};

class EffectDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The whole table is saved before the first entry is replaced, so one assignment in
        // TearDown restores every entry.
        m_driver = GraphDriver;
        GraphDriver.GraphDrawTriangleRGBAFog = &RecordTriangle;
        GraphDriver.GraphZWrite = &RecordZWrite;
        GraphDriver.GraphBlendAdd = &RecordBlendAdd;
        GraphDriver.GraphBlendOff = &RecordBlendOff;
        GraphDriver.GraphBlendAlpha = &RecordBlendAlpha;
        GraphDriver.GraphTextureEnable = &RecordTextureEnable;
        GraphDriver.GraphTextureWrap = &RecordWrap;
        GraphDriver.GraphDrawTerrainDecal = &RecordDecal;
        GraphDriver.GraphDrawMappedTexture = &RecordMapped;
        m_viewport = Projection().viewport;
        m_camera = CProjection::GetCurrentCamera();
        ViewportTransform& v = Projection().viewport;
        // With zero offsets and scales of 1, and identity matrices below, the recorded corners can
        // be compared with world positions directly.
        v = {};
        v.scaleX = 1.0f;
        v.scaleY = 1.0f;
        CProjection::GetCurrentCamera().tunnel = 0;
        CProjection::GetCurrentCamera().projScale = 1.0f;
        WorldTransform.SetWorld(MatrixIdentity());
        WorldTransform.SetViewProjection(MatrixIdentity());
        m_tick = g_nGameTick.load();
        m_state = g_nGameState.load();
        g_triangles.clear();
        g_ops.clear();
        g_decals.clear();
        g_mapped.clear();
        // Puts the owner at (2, 3) in cells, the place the expected coordinates in the tests start
        // from.
        m_owner.At(2 * 256, 3 * 256);
    }
    void TearDown() override
    {
        GraphDriver = m_driver;
        // Drops the current texture, since it may point to one that lived only in the test body.
        GraphTextureSetCurrent(nullptr, 0);
        Projection().viewport = m_viewport;
        CProjection::GetCurrentCamera() = m_camera;
        WorldTransform.SetWorld(MatrixIdentity());
        WorldTransform.SetViewProjection(MatrixIdentity());
        g_nGameTick = m_tick;
        g_nGameState = m_state;
        MeshTransforms() = {};
    }

    std::string Trace() const { return m_trace.Text(); }

    // An effect of one frame over its whole life.
    static CMeshEffect* Make(int32_t type, CMeshEffect* effect = nullptr)
    {
        // Tests pass their own local effect to have it filled in, or pass none to get a new one
        // that they hang under a parent.
        if (effect == nullptr)
            effect = new CMeshEffect;
        effect->m_nType = type;
        effect->m_nFrameCount = 1;
        // A grid of one column and one row with steps of 1 makes the single frame cover the whole
        // texture.
        effect->m_nColumns = 1;
        effect->m_nRows = 1;
        effect->m_fColumnStep = 1.0f;
        effect->m_fRowStep = 1.0f;
        return effect;
    }

    frametest::TraceFile m_trace;
    SelectRecorder m_selects;
    GraphDriverTable m_driver{};
    ViewportTransform m_viewport;
    CCamera m_camera;
    uint32_t m_tick = 0;
    int32_t m_state = 0;
    Owner m_owner;
};

TEST_F(EffectDraw, TheVisibleWindowGivesTheFrame)
{
    CMeshEffect effect;
    Make(CMeshEffect::TypeExplosion, &effect);
    effect.m_nFrameCount = 10;
    // Start and end margin are thousandths of the life: 200 and 200 leave the effect visible from
    // 20 to 80 of 100 ticks gone.
    effect.m_nStart = 200;
    effect.m_nEndMargin = 200;
    const struct
    {
        int32_t left;
        int32_t frame;
        float f;
    } cases[] = {{90, -1, 0.0f}, {80, 0, 1.0f / 60.0f}, {50, 5, 0.5f}, {20, 10, 1.0f}, {19, -1, 0.0f}};
    // Both ends of the window count as visible, so 80 and 20 left give a frame while 90 and 19
    // give -1. The frame is the fraction times the frame count: at 50 left, 30 of 60 visible ticks
    // are gone, and 0.5 * 10 = 5.
    for (const auto& c : cases)
    {
        m_owner.left = c.left;
        float f = -1.0f;
        float g = -1.0f;
        EXPECT_EQ(effect.GetFrame(&m_owner, f, g), c.frame) << "R = " << c.left;
        if (c.frame != -1)
        {
            EXPECT_FLOAT_EQ(f, c.f) << "R = " << c.left;
            EXPECT_FLOAT_EQ(g, 1.0f - c.f);
        }
    }

    // Looping frames: period 2, 4 frames from 8, tick 13.
    CMeshEffect looping;
    Make(CMeshEffect::TypeExplosion, &looping);
    // The tick chooses the frame here: 13 / 2 = 6, 6 modulo 4 = 2, and 8 + 2 = 10. The fraction
    // still follows the life and stays 0.5.
    looping.m_nFirstFrame = 8;
    looping.m_nFrameCount = 4;
    looping.m_nFramePeriod = 2;
    looping.m_nColumns = 4;
    g_nGameTick = 13;
    m_owner.left = 50;
    float f = 0.0f;
    float g = 0.0f;
    EXPECT_EQ(looping.GetFrame(&m_owner, f, g), 10);
    EXPECT_FLOAT_EQ(f, 0.5f);
    int32_t column = -1;
    int32_t row = -1;
    EXPECT_EQ(looping.GetFrameCell(&m_owner, column, row, f, g), 1);
    // Frame 10 in a grid of 4 columns lies in column 10 modulo 4 = 2 and row 10 / 4 = 2.
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 2);
    // The tick becomes 15: 15 / 2 = 7, 7 modulo 4 = 3, and 8 + 3 = 11.
    m_owner.phase = 2;
    EXPECT_EQ(looping.GetFrame(&m_owner, f, g), 11) << "the phase is added to the tick";

    // Equal times: a window of no length hides the effect whatever the life.
    CMeshEffect closed;
    Make(CMeshEffect::TypeExplosion, &closed);
    closed.m_nStart = 500;
    closed.m_nEndMargin = 500;
    for (int32_t left : {0, 25, 50, 100})
    {
        m_owner.left = left;
        EXPECT_EQ(closed.GetFrame(&m_owner, f, g), -1) << left;
    }
    // Without an owner a window that follows the life shows its last frame.
    EXPECT_EQ(effect.GetFrame(nullptr, f, g), 10);
    EXPECT_FLOAT_EQ(f, 1.0f);
}

TEST_F(EffectDraw, OwnersFlagsFogAndBlending)
{
    CMeshEffect effect;
    Make(CMeshEffect::TypeExplosion, &effect);
    effect.m_aChildren.push_back(Make(CMeshEffect::TypeFlatExplosion));
    m_owner.left = 150;
    effect.Draw(&m_owner, 0, 0);
    EXPECT_TRUE(g_triangles.empty()) << "an owner whose life does not run draws nothing, children neither";
    m_owner.left = 50;
    // Either of these flags alone keeps the effect and its child from drawing, even with a running
    // life.
    for (uint32_t flags : {0x4u, 0x8u})
    {
        effect.Draw(&m_owner, 0, flags);
        EXPECT_TRUE(g_triangles.empty()) << flags;
    }
    g_ops.clear();
    effect.Draw(&m_owner, 0, CMeshEffect::FlagNoFog);
    // Each quad is two triangles, so parent and child together give four.
    ASSERT_EQ(g_triangles.size(), 4u) << "the quad and its child's";
    EXPECT_EQ(g_ops[1], "blend alpha") << "effects that do not add blend by their alpha";
    EXPECT_NE(std::find(g_ops.begin(), g_ops.end(), "blend off"), g_ops.end());
    // 255 is the value of a corner without fog.
    EXPECT_EQ(g_triangles[0].corners[0].fog, 255.0f);
    EXPECT_EQ(g_triangles[0].batch, 1);

    g_ops.clear();
    g_triangles.clear();
    CMeshEffect additive;
    Make(CMeshEffect::TypeLaser, &additive);
    additive.m_bAdditive = 1;
    additive.Draw(&m_owner, 0, 0);
    ASSERT_EQ(g_triangles.size(), 2u);
    // The additive effect is drawn without the no-fog flag and still has no fog on its corners.
    EXPECT_EQ(g_triangles[1].corners[2].fog, 255.0f);
    // Every state changed before the triangles is put back after them; one left behind would show
    // in whatever is drawn next.
    const std::vector<std::string> expected = {"texturing 0", "blend add", "zwrite 0", "triangle",
                                               "triangle",    "blend off", "zwrite 1", "texturing 1"};
    EXPECT_EQ(g_ops, expected) << "no texture: texturing off instead of a selection of none";
}

TEST_F(EffectDraw, AChildIsPlacedBetweenItsPositionsByTheParentsFraction)
{
    CMeshEffect parent;
    // This type draws nothing itself, so all the triangles recorded come from the child.
    Make(CMeshEffect::TypeNone, &parent);
    CMeshEffect* child = Make(CMeshEffect::TypeFlatExplosion);
    // At half the life the child stands at 1 + (3 - 1) * 0.5 = 2. The owner's own x is not added,
    // or the centre would be 4.
    child->m_ptPosition[0] = 1.0f;
    child->m_ptPosition2[0] = 3.0f;
    // The same symmetric size at start and end keeps the quad centred on its position, so the
    // middle of its corners gives the placement.
    child->m_rcSize = child->m_rcSize2 = {-0.5f, 0.5f, 0.5f, -0.5f};
    child->m_fDepth = 0.0f;
    parent.m_aChildren.push_back(child);
    m_owner.left = 50; // half the life gone
    parent.Draw(&m_owner, 0, 0);
    ASSERT_EQ(g_triangles.size(), 2u);
    float minX = 100.0f;
    float maxX = -100.0f;
    for (const Drawn& t : g_triangles)
    {
        for (const GraphTriangleVertex& v : t.corners)
        {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
        }
    }
    EXPECT_FLOAT_EQ((minX + maxX) / 2.0f, 2.0f);
    // A push without its pop would leave a depth above zero and shift everything drawn later.
    EXPECT_EQ(WorldTransform.GetDepth(), 0) << "the placement is restored";
}

TEST_F(EffectDraw, ChildrenBeyondTheMatrixStackAreNotDrawn)
{
    CMeshEffect top;
    Make(CMeshEffect::TypeNone, &top);
    top.m_strName = "Effects\\Deep";
    CMeshEffect* at = &top;
    // Builds a single chain five levels longer than the stack, in which only the deepest effect
    // would draw; an empty triangle list therefore shows that the descent stopped.
    for (int32_t i = 0; i < CWorldTransform::StackSize + 5; ++i)
    {
        auto* child =
            Make(i == CWorldTransform::StackSize + 4 ? CMeshEffect::TypeFlatExplosion : CMeshEffect::TypeNone);
        // All levels share one name, because the trace line is expected once per mesh name.
        child->m_strName = top.m_strName;
        at->m_aChildren.push_back(child);
        at = child;
    }
    // The second draw meets the same limit again and must not add another trace line.
    top.Draw(&m_owner, 0, 0);
    top.Draw(&m_owner, 0, 0);
    EXPECT_TRUE(g_triangles.empty());
    EXPECT_EQ(WorldTransform.GetDepth(), 0);
    const std::string trace = Trace();
    const size_t first = trace.find("deeper than the matrix stack");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(first, trace.rfind("deeper than the matrix stack")) << "one line per mesh";
}

TEST_F(EffectDraw, ALaserRunsFromItsOwnerToTheTarget)
{
    CMeshEffect laser;
    Make(CMeshEffect::TypeLaser, &laser);
    // The target is at (6, 3), level with the owner, so the beam runs along x only.
    m_owner.target = CShort3(static_cast<int16_t>(6 * 256), static_cast<int16_t>(3 * 256), 0);
    m_owner.Face(0);
    laser.Draw(&m_owner, 0, 0);
    ASSERT_EQ(g_triangles.size(), 2u);
    // P0 at the owner + o (u left, v bottom), P2 at the target + o (v top); o = (0.25 cos 0, 0.25 sin 0).
    EXPECT_FLOAT_EQ(g_triangles[0].corners[0].x, 2.25f);
    EXPECT_FLOAT_EQ(g_triangles[0].corners[0].v, 1.0f);
    // With the owner facing 0 the side offset is (0.25, 0), which puts this corner at 6 + 0.25.
    EXPECT_FLOAT_EQ(g_triangles[0].corners[1].x, 6.25f);
    EXPECT_FLOAT_EQ(g_triangles[0].corners[1].v, 0.0f);
    // The opposite edge takes the offset away instead: 6 - 0.25 = 5.75.
    EXPECT_FLOAT_EQ(g_triangles[1].corners[2].x, 5.75f);

    g_triangles.clear();
    // The target then stays at zero, so the far corner is the offset alone, 0.25.
    m_owner.missile = false;
    laser.Draw(&m_owner, 0, 0);
    ASSERT_EQ(g_triangles.size(), 2u);
    EXPECT_FLOAT_EQ(g_triangles[0].corners[1].x, 0.25f) << "no missile: the beam ends at the map's corner";
    EXPECT_FLOAT_EQ(g_triangles[0].corners[1].y, 0.0f);

    g_triangles.clear();
    laser.Draw(nullptr, 0, 0);
    EXPECT_TRUE(g_triangles.empty()) << "a laser needs an owner";
}

TEST_F(EffectDraw, BoltsHaveTheirRowsAndKeepTheirShapeWithinATick)
{
    // The counts fit ten segments per cell of length with a limit of 30, each segment being two
    // triangles: one cell gives 20, while about 3.16 and 20 cells both reach the limit and give
    // 60.
    const struct
    {
        int32_t dx;
        int32_t dy;
        size_t triangles;
    } cases[] = {{256, 0, 20}, {20 * 256, 0, 60}, {3 * 256, 256, 60}};
    CMeshEffect cannon;
    Make(CMeshEffect::TypeElectricalCannon, &cannon);
    for (const auto& c : cases)
    {
        g_triangles.clear();
        // The case's distance is added to the owner's position, so dx and dy are the length of the
        // bolt itself.
        m_owner.target = CShort3(static_cast<int16_t>(2 * 256 + c.dx), static_cast<int16_t>(3 * 256 + c.dy), 0);
        cannon.Draw(&m_owner, 0, 0);
        EXPECT_EQ(g_triangles.size(), c.triangles) << c.dx << ", " << c.dy;
    }
    CMeshEffect lighting;
    Make(CMeshEffect::TypeLighting, &lighting);
    g_nGameTick = 40;
    g_triangles.clear();
    lighting.Draw(&m_owner, 0, 0);
    EXPECT_EQ(g_triangles.size(), 60u) << "30 segments";
    // Keeps a copy, because the next draw is recorded into the same list.
    const std::vector<Drawn> first = g_triangles;
    g_triangles.clear();
    lighting.Draw(&m_owner, 0, 0);
    ASSERT_EQ(g_triangles.size(), first.size());
    bool same = true;
    for (size_t i = 0; i < first.size(); ++i)
        same = same && first[i].corners[0].x == g_triangles[i].corners[0].x &&
               first[i].corners[0].y == g_triangles[i].corners[0].y;
    EXPECT_TRUE(same) << "the same tick, the same bolt";
    // Only the tick changes between the draws, so a different shape has to come from it.
    g_nGameTick = 41;
    g_triangles.clear();
    lighting.Draw(&m_owner, 0, 0);
    bool differs = false;
    // One moved corner is enough here, while the check above needs every compared corner to be
    // equal.
    for (size_t i = 0; i < first.size(); ++i)
        differs = differs || first[i].corners[0].x != g_triangles[i].corners[0].x ||
                  first[i].corners[0].y != g_triangles[i].corners[0].y;
    EXPECT_TRUE(differs) << "the next tick, another bolt";

    g_triangles.clear();
    cannon.Draw(nullptr, 0, 0);
    lighting.Draw(nullptr, 0, 0);
    EXPECT_TRUE(g_triangles.empty()) << "bolts need an owner";
}

TEST_F(EffectDraw, GroundEffectsAreDecalsOnTheSurfaceAndQuadsInTheTunnels)
{
    const int32_t kinds[] = {CMeshEffect::TypeTrack, CMeshEffect::TypeBlood, CMeshEffect::TypeMappedExplosion};
    for (int32_t kind : kinds)
    {
        CMeshEffect effect;
        Make(kind, &effect);
        g_decals.clear();
        g_mapped.clear();
        g_triangles.clear();
        // Each pass ends in the tunnel view, so the surface view has to be set again for the next
        // kind.
        CProjection::GetCurrentCamera().tunnel = 0;
        effect.Draw(&m_owner, 0, 0);
        // On the surface exactly one ground record is expected; the mapped explosion uses the
        // mapped texture call and the other two the decal call.
        EXPECT_EQ(g_decals.size() + g_mapped.size(), 1u) << kind;
        EXPECT_EQ(g_mapped.size(), kind == CMeshEffect::TypeMappedExplosion ? 1u : 0u) << kind;
        EXPECT_TRUE(g_triangles.empty()) << kind;
        CProjection::GetCurrentCamera().tunnel = 1;
        effect.Draw(&m_owner, 0, 0);
        EXPECT_EQ(g_triangles.size(), 2u) << kind;
    }
    // The track's decal: cells covered around the owner, direction turned by a quarter, extents of the start.
    CMeshEffect track;
    Make(CMeshEffect::TypeTrack, &track);
    // The decal takes its place from the world matrix, so the matrix is moved to where the owner
    // stands.
    WorldTransform.SetTranslation(2.0f, 3.0f, 0.0f);
    CProjection::GetCurrentCamera().tunnel = 0;
    g_decals.clear();
    track.Draw(&m_owner, 0, 0);
    ASSERT_EQ(g_decals.size(), 1u);
    // The cells from 1 to 3 surround the placement at x = 2.
    EXPECT_EQ(g_decals[0].mapping.x0, 1);
    EXPECT_EQ(g_decals[0].mapping.x1, 3);
    // A full turn is 256, so a quarter turn from the owner's direction 0 is 64.
    EXPECT_EQ(g_decals[0].mapping.direction, 64);
    EXPECT_FLOAT_EQ(g_decals[0].mapping.extents[0], -0.25f);
    EXPECT_EQ(g_decals[0].fog, 1);
    EXPECT_EQ(g_decals[0].tint, 0) << "the owner is no passive object";

    // The track's tunnel quad is drawn at once only in the level editor.
    CProjection::GetCurrentCamera().tunnel = 1;
    for (int32_t state : {GameStateSingle, GameStateEditor})
    {
        g_nGameState = state;
        g_triangles.clear();
        track.Draw(&m_owner, 0, 0);
        ASSERT_EQ(g_triangles.size(), 2u);
        // Batch 0 is the immediate draw and 1 the collected one, so the same quad differs only by
        // game state.
        EXPECT_EQ(g_triangles[0].batch, state == GameStateEditor ? 0 : 1);
    }
}

TEST_F(EffectDraw, BloodKeepsOneFramePerOwner)
{
    EXPECT_EQ(CMeshEffect::BloodFrame(0, 4), 0);
    // The frame is the draw times the count divided by 32768: 16384 * 4 / 32768 = 2, and 32767 * 4
    // / 32768 is cut to 3. A count of 0 gives frame 0.
    EXPECT_EQ(CMeshEffect::BloodFrame(16384, 4), 2);
    EXPECT_EQ(CMeshEffect::BloodFrame(32767, 4), 3) << "the largest draw takes the last frame, not one past it";
    EXPECT_EQ(CMeshEffect::BloodFrame(32767, 0), 0);

    // The frames are null, as only their number matters for the choice.
    CTexture texture;
    for (int32_t i = 0; i < 4; ++i)
        texture.AddFrame(nullptr);
    CMeshEffect blood;
    Make(CMeshEffect::TypeBlood, &blood);
    blood.m_pTexture = &texture;
    // -1 means that no frame has been chosen yet; the first draw picks one and stores it in the
    // owner.
    EXPECT_EQ(m_owner.GetEffectFrame(), -1);
    blood.Draw(&m_owner, 0, 0);
    const int32_t chosen = m_owner.GetEffectFrame();
    EXPECT_GE(chosen, 0);
    EXPECT_LT(chosen, 4);
    // Storing a known frame makes the next check independent of the random choice.
    m_owner.SetEffectFrame(3);
    g_ops.clear();
    blood.Draw(&m_owner, 0, 0);
    EXPECT_EQ(g_ops.front(), "select 3") << "the owner's frame is kept";
    g_ops.clear();
    blood.Draw(nullptr, 0, 0);
    EXPECT_EQ(g_ops.front(), "select 0") << "frame 0 without owner";
    // The texture is a local of this test, so the effect lets go of it before both are destroyed.
    blood.m_pTexture = nullptr;
}

TEST_F(EffectDraw, AttachedEffectsFaceTheCamera)
{
    CMeshEffect glow;
    Make(CMeshEffect::TypeSmoke, &glow);
    EffectNode node;
    node.effect = &glow;
    // The node carries its own life, so the attached effect finds its window without any owner
    // object.
    node.lifeTotal = 100;
    node.lifeLeft = 50;
    glow.DrawAttached(&node);
    EXPECT_EQ(g_triangles.size(), 2u);
    // More life left than the total puts the node before its window, as with an owner.
    node.lifeLeft = 150;
    g_triangles.clear();
    glow.DrawAttached(&node);
    EXPECT_TRUE(g_triangles.empty()) << "outside the window";
    CMeshEffect wake;
    Make(CMeshEffect::TypeKilwater, &wake);
    node.effect = &wake;
    node.lifeLeft = 50;
    wake.DrawAttached(&node);
    EXPECT_EQ(g_triangles.size(), 2u);
}

TEST_F(EffectDraw, AScaledMeshIsDrawnAtItsScaleOrNotAtAll)
{
    CMeshEffect scaled;
    Make(CMeshEffect::TypeScaleableObject, &scaled);
    scaled.m_strName = "Effects\\Scaled";
    // No mesh of this name is in the cache yet; one is added after the first draw to show that the
    // miss is not remembered.
    scaled.m_strMesh = "EffectTestMissing";
    scaled.m_fScaleStart = 1.0f;
    scaled.m_fScaleEnd = 3.0f;
    scaled.Draw(&m_owner, 0, 0);
    EXPECT_EQ(scaled.m_pMesh, nullptr) << "a missing mesh draws nothing";

    auto* mesh = new CStaticMesh;
    mesh->m_strName = "EffectTestMissing";
    ASSERT_TRUE(CMeshCache::Add(mesh));
    m_owner.left = 50; // fraction 0.5
    scaled.Draw(&m_owner, 0, 0);
    ASSERT_EQ(scaled.m_pMesh, mesh) << "asked for again at the next draw";
    // Half the life gives 1 + (3 - 1) * 0.5 = 2 on each axis. The scale is still in the world
    // matrix after the draw, which is why the matrix is set back before the next effect.
    EXPECT_FLOAT_EQ(WorldTransform.GetWorld().m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(WorldTransform.GetWorld().m[2][2], 2.0f);

    auto* effect = new CMeshEffect;
    effect->m_strName = "EffectTestEffect";
    // The cache holds effects and meshes under the same kind of name, so a lookup can find an
    // object of the wrong type.
    ASSERT_TRUE(CMeshCache::Add(effect));
    CMeshEffect wrong;
    Make(CMeshEffect::TypeScaleableObject, &wrong);
    wrong.m_strName = "Effects\\Wrong";
    wrong.m_strMesh = "EffectTestEffect";
    WorldTransform.SetWorld(MatrixIdentity());
    wrong.Draw(&m_owner, 0, 0);
    wrong.Draw(&m_owner, 0, 0);
    EXPECT_FLOAT_EQ(WorldTransform.GetWorld().m[0][0], 1.0f) << "an effect is not drawn as a mesh";
    const std::string trace = Trace();
    // Equal first and last positions mean at most one line for two draws; the next check rules out
    // that both searches found nothing.
    EXPECT_EQ(trace.find("EffectTestEffect"), trace.rfind("EffectTestEffect"));
    EXPECT_NE(trace.find("EffectTestEffect"), std::string::npos);
    CMeshCache::Release(mesh);
    CMeshCache::Release(effect);
}

} // namespace effectdrawtest
