/*
 * Runs the particle drawing code without a graphics device and checks what it would have sent
 * there. The fixture swaps entries of the driver table and the light sink for recorders, which
 * append to function-local lists, and sets an identity view so that recorded positions read
 * directly in cells. Tests build particles by hand with Def and Object, or step the loaded fire,
 * then draw and compare the recorded calls with the drawn and visited counters. The lists,
 * counters and switches are global, so SetUp clears them and loops over cases reset what they
 * compare. Geometry helpers, timers and console switches are checked as well.
 */
#include "core/CConsole.h"
#include "core/CTimerTable.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/device/TerrainDecals.h"
#include "graphics/particles/CursorParticles.h"
#include "graphics/particles/ParticleDraw.h"
#include "graphics/setup/GraphSetup.h"
#include "tests/graphics/particles/ParticleFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// One recorded batch call, kept by value. Positions hold four floats a corner, so corner i starts
// at i * 4 with its x, y and depth first; a triangle leaves the last four floats at 0.
struct BatchCall
{
    int32_t corners = 0;
    std::array<float, 16> positions{};
    std::array<float, 4> uv{};
    std::array<float, 4> colour{};
};

// The driver table takes plain function pointers, which cannot carry a fixture, so the recorders
// reach their list through this static. A reference to an element may be lost when a later call
// makes the vector grow.
std::vector<BatchCall>& Calls()
{
    static std::vector<BatchCall> calls;
    return calls;
}

int32_t& Flushes()
{
    static int32_t flushes = 0;
    return flushes;
}

// The member order matters, because RecordLight and the expected lights in the cases fill this by
// position.
struct LightCall
{
    int32_t x, y, z, range;
    float r, g, b, intensity;
};

std::vector<LightCall>& Lights()
{
    static std::vector<LightCall> lights;
    return lights;
}

// Copies 3 corners of 4 floats; of the colours and texture coordinates it keeps the first four
// floats.
void RecordTriangle(const float* positions, const float* colour, const float* uvs, int32_t, CTexture*, int32_t,
                    int32_t)
{
    BatchCall call;
    call.corners = 3;
    std::memcpy(call.positions.data(), positions, 12 * sizeof(float));
    std::memcpy(call.colour.data(), colour, 4 * sizeof(float));
    std::memcpy(call.uv.data(), uvs, 4 * sizeof(float));
    Calls().push_back(call);
}

// Copies 4 corners of 4 floats, then colourA and the rect; the pointer passed between those two is
// ignored.
void RecordQuad(const float* positions, const float* colourA, const float*, const float* rect, int32_t, CTexture*,
                int32_t, int32_t)
{
    BatchCall call;
    call.corners = 4;
    std::memcpy(call.positions.data(), positions, 16 * sizeof(float));
    std::memcpy(call.colour.data(), colourA, 4 * sizeof(float));
    std::memcpy(call.uv.data(), rect, 4 * sizeof(float));
    Calls().push_back(call);
}

void RecordFlush(int32_t, int32_t)
{
    ++Flushes();
}

std::vector<MappedTexture>& Mapped()
{
    static std::vector<MappedTexture> mapped;
    return mapped;
}

// Keeps a copy, because the caller's structure need not outlive the call.
int32_t RecordMapped(const MappedTexture* mapped)
{
    Mapped().push_back(*mapped);
    return -1;
}

// Depth-write and blend changes are swallowed, so the drawing reaches no device through them.
void IgnoreZWrite(int32_t) {}
void IgnoreBlend() {}

void RecordLight(int32_t x, int32_t y, int32_t z, int32_t range, float r, float g, float b, float intensity)
{
    Lights().push_back({x, y, z, range, r, g, b, intensity});
}

// Particle objects drawn through an identity view (screen x, y and depth are the world's x, y and z in cells) with
// the batch calls and lights recorded.
class ParticleDraw : public ParticleFixture
{
protected:
    // Global state is saved before it is overwritten. Whatever is replaced here needs its
    // counterpart in TearDown, or later tests inherit the recorders.
    void SetUp() override
    {
        ParticleFixture::SetUp();
        // This copies the whole table, so TearDown restores it in one assignment, whichever
        // entries were replaced.
        m_driver = GraphDriver;
        GraphDriver.GraphAddParticleTriangle = &RecordTriangle;
        GraphDriver.GraphAddParticleQuad = &RecordQuad;
        GraphDriver.GraphFlushParticles = &RecordFlush;
        GraphDriver.GraphDrawMappedTexture = &RecordMapped;
        GraphDriver.GraphZWrite = &IgnoreZWrite;
        GraphDriver.GraphBlendAddTexAlpha = &IgnoreBlend;
        GraphDriver.GraphBlendOff = &IgnoreBlend;
        m_sink = ParticleLightTarget();
        ParticleLightTarget() = &RecordLight;
        m_viewport = Projection().viewport;
        // Together with the identity matrices below, this leaves positions unprojected: 256 world
        // units are recorded as 1.
        Projection().viewport = ViewportTransform{1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
        // Both matrices are read before the identity is set, as a later read would save the
        // identity instead.
        m_world = WorldTransform.GetWorld();
        m_viewProjection = WorldTransform.GetViewProjection();
        WorldTransform.SetViewProjection(MatrixIdentity());
        WorldTransform.SetWorld(MatrixIdentity());
        WorldTransform.SetRotation(0, 0, 0);
        std::memcpy(m_sun, GraphSetupData().sun, sizeof(m_sun));
        GraphSetupData().sun[0] = GraphSetupData().sun[1] = GraphSetupData().sun[2] = 1.0f;
        ParticleSwitches() = ParticleDrawSwitches{};
        ParticlesDrawnCount() = 0;
        Calls().clear();
        Lights().clear();
        Mapped().clear();
        Flushes() = 0;
    }
    void TearDown() override
    {
        // The entries hold plain pointers into the meshes, so the objects go first, while the base
        // fixture is still set up.
        m_objects.clear();
        GraphDriver = m_driver;
        ParticleLightTarget() = m_sink;
        Projection().viewport = m_viewport;
        WorldTransform.SetWorld(m_world);
        WorldTransform.SetViewProjection(m_viewProjection);
        std::memcpy(GraphSetupData().sun, m_sun, sizeof(m_sun));
        ParticleSwitches() = ParticleDrawSwitches{};
        ParticlesDrawnCount() = 0;
        ParticleFixture::TearDown();
    }

    // A face quad of size 1 with colour 1 and the size factor as its size: no curve is needed.
    CParticleDef& Def(CParticlesEmiter& mesh, int32_t type = 1)
    {
        // The mesh's first definition is edited in place, so objects already built on this mesh by
        // Object see the change too.
        CParticleDef& def = *mesh.particles.front();
        def.type = type;
        def.faceKind = 1;
        def.faceWidth = 1.0f;
        def.faceHeight = 1.0f;
        // The strip test leaves out the 8 and supplies colour curves instead.
        def.allTeselateZeroMask = 8 | 4 | 2;
        def.texAnim[1] = def.texAnim[2] = 1;
        return def;
    }

    // A particle object of `entries` entries of the mesh's first pair, each with the particles' drawn flags.
    CParticles& Object(CParticlesEmiter& mesh, int32_t entries, const std::vector<uint8_t>& drawn)
    {
        // The object is filled by hand rather than through SetupFromMesh, so no random birth
        // affects the counts the tests expect.
        auto particles = std::make_unique<CParticles>();
        for (int32_t e = 0; e < entries; ++e)
        {
            // The reference is used within this turn of the loop only, since the next emplace_back
            // may move the entries.
            CParticlesEntry& entry = particles->GetEntries().emplace_back();
            entry.emitter = &*mesh.emitters.front();
            entry.particle = &*mesh.particles.front();
            for (size_t i = 0; i < drawn.size(); ++i)
            {
                auto* p = new CParticle();
                p->particle = entry.particle;
                p->drawn = drawn[i];
                p->life = 100;
                p->sizeFactor = 1.0f;
                // Particles stand one cell apart along x, so a recorded x tells which one it came
                // from, and a trail has a direction to follow.
                p->position[0] = static_cast<float>(i) * 256.0f;
                entry.Append(p);
            }
        }
        // The object itself stays where it is on the heap when the vector grows, so the returned
        // reference survives later calls of Object.
        m_objects.push_back(std::move(particles));
        return *m_objects.back();
    }

    // Owns what Object returns until TearDown; the members after it hold the global state that
    // SetUp found.
    std::vector<std::unique_ptr<CParticles>> m_objects;
    GraphDriverTable m_driver{};
    ParticleLightSink m_sink = nullptr;
    ViewportTransform m_viewport;
    Mat4 m_world;
    Mat4 m_viewProjection;
    float m_sun[3] = {};
};

TEST_F(ParticleDraw, FlagsSwitchesAndTheLimitDecideWhatIsDrawn)
{
    struct Case
    {
        const char* name;
        int32_t flags;
        ParticleDrawSwitches switches;
        int32_t drawn;
        int32_t visited;
        int32_t flushes;
    };
    ParticleDrawSwitches off;
    off.draw = 0;
    ParticleDrawSwitches flag8Off;
    flag8Off.drawFlag8 = 0;
    ParticleDrawSwitches facesOff;
    facesOff.faces = 0;
    // Three entries of 30 particles give 90. Flag 8 limits an entry to 21, so 3 * 21 = 63 are both
    // visited and drawn. With the drawing switch off both counters stay at 0, whereas with the
    // faces switch off the particles are still counted as visited.
    const Case cases[] = {
        {"every particle of every entry", 2, {}, 90, 90, 0},
        {"flag 8 stops each entry after 21", 8, {}, 63, 63, 0},
        {"flag 4 changes nothing, not even the counters", 4, {}, 0, 0, 0},
        {"flag 1 flushes the batches", 3, {}, 90, 90, 1},
        {"the drawing switch off", 2, off, 0, 0, 0},
        {"flag 8 with its switch off", 8, flag8Off, 0, 0, 0},
        {"faces off are visited but not drawn", 2, facesOff, 0, 90, 0},
    };
    CParticlesEmiter& mesh = *MakeMesh();
    Def(mesh);
    CParticles& particles = Object(mesh, 3, std::vector<uint8_t>(30, 1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSwitches() = c.switches;
        ParticlesDrawnCount() = 0;
        // The frame count adds up over drawing calls, so it has to start afresh for the case.
        ParticlesResetBudget();
        Calls().clear();
        Flushes() = 0;
        EXPECT_EQ(mesh.DrawParticles(nullptr, &particles, 0, c.flags), 0);
        EXPECT_EQ(ParticlesDrawnCount(), c.drawn);
        // A face quad takes one batch call, so the number of calls has to match the drawn counter.
        EXPECT_EQ(static_cast<int32_t>(Calls().size()), c.drawn);
        EXPECT_EQ(ParticlesGetFrameCount(), c.visited);
        EXPECT_EQ(Flushes(), c.flushes);
    }
}

TEST_F(ParticleDraw, UnflaggedParticlesAreSkippedButVisited)
{
    CParticlesEmiter& mesh = *MakeMesh();
    Def(mesh);
    CParticles& particles = Object(mesh, 1, {0, 0, 1, 0, 1, 1});
    mesh.DrawParticles(nullptr, &particles, 0, 2);
    EXPECT_EQ(ParticlesDrawnCount(), 3);
    // The leading unflagged particles are passed uncounted, the one between drawn ones is counted.
    EXPECT_EQ(ParticlesGetFrameCount(), 4);
}

TEST_F(ParticleDraw, TrailsJoinTheFlaggedParticles)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        std::vector<uint8_t> drawn;
        int32_t quads;
        int32_t counted;
        int32_t visited;
    };
    // A segment joins two flagged particles, so four of them give three, and the crossed ribbon
    // doubles both the quads and the drawn counter. In these cases the visited count is the list
    // length less one, unflagged particles included: five particles give 4, and the list 1, 0, 1
    // gives 2.
    const Case cases[] = {
        {"ribbon: three pairs of four", 1, {1, 1, 1, 1}, 3, 3, 3},
        {"crossed ribbon: two bands and 2 a pair", 2, {1, 1, 1, 1}, 6, 6, 3},
        {"strip: three segments, the last ending the trail", 0, {1, 1, 1, 1}, 3, 3, 3},
        {"an unflagged start begins at the first flagged", 1, {0, 1, 1, 1, 1}, 3, 3, 4},
        {"two flagged particles give one segment", 0, {1, 0, 1}, 1, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh mesh keeps the trail settings of one case out of the next.
        CParticlesEmiter& mesh = *MakeMesh();
        CParticleDef& def = Def(mesh, CParticleDef::TypeTrail);
        def.trailKind = c.kind;
        def.trail = 1.0f;
        def.coordinates = 1;
        CParticles& particles = Object(mesh, 1, c.drawn);
        ParticlesDrawnCount() = 0;
        ParticlesResetBudget();
        Calls().clear();
        mesh.DrawParticles(nullptr, &particles, 0, 2);
        EXPECT_EQ(static_cast<int32_t>(Calls().size()), c.quads);
        EXPECT_EQ(ParticlesDrawnCount(), c.counted);
        EXPECT_EQ(ParticlesGetFrameCount(), c.visited);
    }
}

TEST_F(ParticleDraw, AHorizontalRibbonIsFlatAndTheCrossedOneAddsAnUprightBand)
{
    CParticlesEmiter& mesh = *MakeMesh();
    CParticleDef& def = Def(mesh, CParticleDef::TypeTrail);
    def.trailKind = 2;
    def.trail = 0.5f;
    def.coordinates = 1;
    CParticles& particles = Object(mesh, 1, {1, 1});
    // A height of 512 units is a depth of 2 cells, the value expected of the flat band.
    for (CParticle* p = particles.GetEntries().front().first; p != nullptr; p = p->next)
        p->position[2] = 512.0f;
    mesh.DrawParticles(nullptr, &particles, 0, 2);
    ASSERT_EQ(Calls().size(), 2u);
    const BatchCall& flat = Calls()[0];
    const BatchCall& upright = Calls()[1];
    // The flat band keeps its four corners at one depth, the upright one keeps them at one y; in
    // corner i these are the floats i * 4 + 2 and i * 4 + 1.
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(flat.positions[i * 4 + 2], 2.0f, 1e-4f) << "flat band, corner " << i;
        EXPECT_NEAR(upright.positions[i * 4 + 1], upright.positions[1], 1e-4f) << "upright band, corner " << i;
    }
    // The flat band spans the width across the trail, the upright one the height.
    EXPECT_NEAR(std::fabs(flat.positions[1] - flat.positions[9]), 1.0f, 1e-4f);
    // Corners 0 and 2 lie on opposite edges. The trail value of 0.5 reaches that far to both
    // sides, hence a distance of 1.
    EXPECT_NEAR(std::fabs(upright.positions[2] - upright.positions[10]), 1.0f, 1e-4f);
}

TEST_F(ParticleDraw, AStripSegmentWithTwoTransparentEndsQueuesNothing)
{
    CParticlesEmiter& mesh = *MakeMesh();
    CParticleDef& def = Def(mesh, CParticleDef::TypeTrail);
    def.trailKind = 0;
    def.trail = 1.0f;
    def.coordinates = 1;
    // Without the 8 that Def sets, the colours come from the curves given below.
    def.allTeselateZeroMask = 4 | 2;
    // The test fills just the Min curves of the four colour channels, and sets the link flags 3 to
    // 6 to go with them.
    def.linkedMinMax[3] = def.linkedMinMax[4] = def.linkedMinMax[5] = def.linkedMinMax[6] = 1;
    SetCurve(def.curves, ParticleColorRMin, {1.0f});
    SetCurve(def.curves, ParticleColorGMin, {1.0f});
    SetCurve(def.curves, ParticleColorBMin, {1.0f});
    // Alpha 0 over the first half of the life, 1 after.
    SetCurve(def.curves, ParticleColorAMin, {0.0f, 0.0f, 1.0f});
    CParticles& particles = Object(mesh, 1, {1, 1, 1});
    // With a life of 100 these ages are the start, a tenth and the end of it, so the alphas along
    // the trail are 0, 0 and 1.
    int32_t ages[3] = {0, 10, 100};
    int32_t i = 0;
    for (CParticle* p = particles.GetEntries().front().first; p != nullptr; p = p->next)
        p->age = static_cast<int16_t>(ages[i++]);
    mesh.DrawParticles(nullptr, &particles, 0, 2);
    EXPECT_EQ(Calls().size(), 1u) << "the first segment is transparent at both ends, the second at one";
    EXPECT_EQ(ParticlesDrawnCount(), 1);
}

TEST_F(ParticleDraw, AnEntryInWorldCoordinatesAboveTheGroundLevelIsLowered)
{
    struct Case
    {
        float z;
        float depth;
    };
    // A height above 8191 loses 8191: 8192 - 8191 = 1 unit, which is 1/256 of a cell. The height
    // 8191 itself is left alone and comes out as 8191/256.
    const Case cases[] = {{8192.0f, 1.0f / 256.0f}, {8191.0f, 8191.0f / 256.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.z);
        CParticlesEmiter& mesh = *MakeMesh();
        Def(mesh, 3);
        mesh.emitters.front()->coordinates = 1;
        CParticles& particles = Object(mesh, 1, {1});
        particles.GetEntries().front().position[2] = c.z;
        particles.GetEntries().front().first->position[0] = 0.0f;
        Calls().clear();
        mesh.DrawParticles(nullptr, &particles, 0, 2);
        ASSERT_EQ(Calls().size(), 1u);
        EXPECT_NEAR(Calls()[0].positions[2], c.depth, 1e-5f);
    }
}

TEST_F(ParticleDraw, TwoCallsLeaveTheWorldTransformAsTheyFoundIt)
{
    CParticlesEmiter& mesh = *MakeMesh();
    CParticleDef& def = Def(mesh, 2);
    def.face[0] = 0.5f; // a depth offset asks for the depth gradient
    CParticles& particles = Object(mesh, 1, {1, 1});
    // An entry with no particles, one in world coordinates, a turned one and a ground one.
    particles.GetEntries().emplace_back().emitter = &*mesh.emitters.front();
    particles.GetEntries().back().particle = &def;
    // Builds a one-particle object on a mesh of its own and moves its entry into particles. The
    // entry keeps pointing at that mesh's definitions, so a single DrawParticles call meets
    // several combinations of coordinates, type and surface.
    auto add = [&](int32_t emitterCoordinates, int32_t particleCoordinates, int32_t type, int32_t surface)
    {
        CParticlesEmiter& other = *MakeMesh();
        CParticleDef& d = Def(other, type);
        d.coordinates = particleCoordinates;
        other.emitters.front()->coordinates = emitterCoordinates;
        other.emitters.front()->surface[1] = surface;
        CParticles& extra = Object(other, 1, {1});
        // The turn gives the drawing a rotation that would show in the caller's matrix if it were
        // left behind.
        extra.GetEntries().front().angles[0] = 30.0f;
        particles.GetEntries().push_back(std::move(extra.GetEntries().front()));
    };
    add(1, 0, 1, 0);
    add(0, 0, 2, 1);
    add(0, 2, 1, 1);
    add(0, 0, 4, 0);
    add(0, 2, 4, 0);
    // The world is deliberately not the identity, so a mere reset to identity cannot pass for a
    // restore.
    WorldTransform.SetTranslation(3.0f, 4.0f, 5.0f);
    WorldTransform.SetRotation(40, 20, 0);
    const Mat4 before = WorldTransform.GetWorld();
    const int32_t depth = WorldTransform.GetDepth();
    // With two passes, anything the first left on the transform would be built on by the second.
    for (int32_t call = 0; call < 2; ++call)
        mesh.DrawParticles(nullptr, &particles, 0, 2);
    // An unbalanced push or pop would show here even if the matrix happened to look right.
    EXPECT_EQ(WorldTransform.GetDepth(), depth);
    for (int32_t i = 0; i < 4; ++i)
    {
        for (int32_t j = 0; j < 4; ++j)
            EXPECT_NEAR(WorldTransform.GetWorld().m[i][j], before.m[i][j], 1e-5f) << i << ", " << j;
    }
}

TEST_F(ParticleDraw, FacesAndFramesHaveTheirGeometry)
{
    CParticlesEmiter& mesh = *MakeMesh();
    CParticleDef& def = *mesh.particles.front();
    def.faceKind = 0;
    def.faceSize = 1.0f;
    def.face[1] = 0.25f;
    def.face[2] = -0.5f;
    Vec3 v[4];
    ASSERT_EQ(ParticleGeometry::FaceVertices(def, 1, 1.0f, 1.0f, 0, v), 3);
    // An equilateral triangle of side 1 round its centroid has y values 0.5, -0.5 and 0 and z
    // values -0.2887, -0.2887 and 0.5774. The offsets 0.25 and -0.5 are then added, so the last
    // corner becomes y = 0.25 and z = 0.5774 - 0.5 = 0.0774.
    const float expected[3][3] = {{0.0f, 0.75f, -0.7887f}, {0.0f, -0.25f, -0.7887f}, {0.0f, 0.25f, 0.0774f}};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(v[i].x, expected[i][0], 1e-4f);
        EXPECT_NEAR(v[i].y, expected[i][1], 1e-4f);
        EXPECT_NEAR(v[i].z, expected[i][2], 1e-4f);
    }
    // A quarter spin turns a quad's offsets in the face's plane.
    def.faceKind = 1;
    def.faceWidth = 2.0f;
    def.faceHeight = 1.0f;
    // The offsets are cleared so that the corners show size and spin alone.
    def.face[1] = def.face[2] = 0.0f;
    ASSERT_EQ(ParticleGeometry::FaceVertices(def, 1, 1.0f, 1.0f, 64, v), 4);
    // A spin of 64 out of 256 takes (y, z) to (-z, y): the unspun corner (1, 0.5), half the width
    // and half the height, becomes (-0.5, 1).
    EXPECT_NEAR(v[0].y, -0.5f, 1e-5f);
    EXPECT_NEAR(v[0].z, 1.0f, 1e-5f);
    ASSERT_EQ(ParticleGeometry::FaceVertices(def, 1, 1.0f, 1.0f, 0, v), 4);
    EXPECT_NEAR(v[0].y, 1.0f, 1e-5f);
    EXPECT_NEAR(v[0].z, 0.5f, 1e-5f);

    struct Frame
    {
        int32_t frame, columns, rows;
        float uv[4];
    };
    // The four values are u from, u to, v from and v to. Frame 5 of 4 columns lies in column 5 % 4
    // = 1 and row 5 / 4 = 1, so u runs from 1/4 to 2/4 and v from 1/2 to 2/2.
    const Frame frames[] = {
        {5, 4, 2, {0.25f, 0.5f, 0.5f, 1.0f}},
        {3, 0, 0, {0.0f, 1.0f, 3.0f, 4.0f}}, // a grid of 0 columns and rows counts as one
        {-3, 4, 2, {0.0f, 0.25f, 0.0f, 0.5f}}, // a negative frame counts as 0
    };
    for (const Frame& f : frames)
    {
        float uv[4];
        ParticleGeometry::FrameRect(f.frame, f.columns, f.rows, uv);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(uv[i], f.uv[i]) << "frame " << f.frame << ", value " << i;
    }

    struct MeshFrame
    {
        int32_t age, frame, count, expected;
    };
    // Age and frame are added and wrapped by the count: (10 + 3) % 8 = 5. A count of 0 gives frame
    // 0, and so does a negative sum such as 1 - 5 = -4.
    const MeshFrame meshFrames[] = {{10, 3, 8, 5}, {10, 3, 0, 0}, {1, -5, 8, 0}};
    for (const MeshFrame& m : meshFrames)
        EXPECT_EQ(ParticleGeometry::MeshFrame(m.age, m.frame, m.count), m.expected) << m.age << " + " << m.frame;
}

TEST_F(ParticleDraw, OrientedParticlesFaceTheirMotion)
{
    CParticlesEmiter& mesh = *MakeMesh();
    CParticleDef& def = *mesh.particles.front();
    def.trajectory = 1;
    def.orientFlag = 1;
    def.linkedMinMax[0] = def.linkedMinMax[1] = def.linkedMinMax[2] = 1;
    // The z curve is the one the test fills, rising from 0 to 100, so the motion is straight up
    // and has no horizontal direction to take a yaw from.
    SetCurve(def.curves, ParticleTrajectoryZMin, {0.0f, 100.0f});
    CParticle p{};
    p.life = 10;
    p.age = 0; // takes its direction from age 1
    int32_t yaw = 0;
    int32_t pitch = 0;
    ParticleGeometry::MotionAngles(def, p, false, yaw, pitch);
    EXPECT_EQ(yaw, 64);
    EXPECT_EQ(pitch, 128);
    // With the flag true, the same upward motion gives a pitch a quarter turn smaller, 128 - 64 =
    // 64.
    ParticleGeometry::MotionAngles(def, p, true, yaw, pitch);
    EXPECT_EQ(pitch, 64);
}

TEST_F(ParticleDraw, AStripJointFollowsTheBisector)
{
    struct Case
    {
        int32_t a, b, mean;
    };
    // The mean is taken going upwards from a to b on a circle of 256, so a smaller b first gains
    // 256: (20 + 266) / 2 = 143 and (200 + 286) / 2 = 243. The order of the arguments therefore
    // matters: 10 and 20 give 15, but 20 and 10 give the opposite direction, 15 + 128 = 143.
    const Case cases[] = {{64, 128, 96}, {64, 192, 128}, {10, 20, 15}, {20, 10, 143}, {200, 220, 210},
                          {200, 30, 243}};
    for (const Case& c : cases)
        EXPECT_EQ(ParticleGeometry::MeanAngle(c.a, c.b), c.mean & 255) << c.a << ", " << c.b;
}

TEST_F(ParticleDraw, GroundParticlesLieOnTheTerrain)
{
    CParticlesEmiter& mesh = *MakeMesh();
    CParticleDef& def = Def(mesh, 4);
    def.coordinates = 1;
    def.faceWidth = 2.0f;
    def.texAnim[6] = 1;
    CParticles& particles = Object(mesh, 1, {1});
    CParticle& p = *particles.GetEntries().front().first;
    p.position[0] = 10.0f * 256.0f;
    p.position[1] = 20.0f * 256.0f;
    const float tint[3] = {1.0f, 1.0f, 1.0f};
    // With flag 4 or 8 the method returns 0 and queues nothing, while flag 2 below returns 1 for
    // its one mapped texture.
    for (int32_t flags : {4, 8})
        EXPECT_EQ(mesh.DrawGroundParticle(particles.GetEntries().front(), p, def, 0, flags, tint), 0) << flags;
    EXPECT_TRUE(Mapped().empty());
    EXPECT_EQ(mesh.DrawGroundParticle(particles.GetEntries().front(), p, def, 0, 2, tint), 1);
    ASSERT_EQ(Mapped().size(), 1u);
    const MappedTexture& m = Mapped().front();
    // A quad 2 cells wide and 1 deep round cell (10, 20), facing direction 0.
    EXPECT_EQ(m.mapping.direction, 64);
    EXPECT_EQ(m.fog, 1);
    // The width of 2 covers x from 9 to 11 and the depth of 1 covers y from 19.5 to 20.5, so the
    // rectangle in whole cells must contain both spans. The limit of 4 cells leaves room for
    // rounding outwards but stops it from growing far beyond the quad.
    EXPECT_LE(m.mapping.x0, 9);
    EXPECT_GE(m.mapping.x1, 11);
    EXPECT_LE(m.mapping.y0, 20);
    EXPECT_GE(m.mapping.y1, 21);
    EXPECT_LE(m.mapping.x1 - m.mapping.x0, 4);
    EXPECT_LE(m.mapping.y1 - m.mapping.y0, 4);
    // Flag 1 leaves ground particles out of the dispatcher altogether.
    Mapped().clear();
    mesh.DrawParticles(nullptr, &particles, 0, 1);
    EXPECT_TRUE(Mapped().empty());
}

} // namespace

namespace
{

using ParticleLights = ParticleDraw;

TEST_F(ParticleLights, EntriesAndTheFirstTenDrawnParticlesLightTheGround)
{
    struct Case
    {
        const char* name;
        bool emitterLit;
        std::vector<float> range;
        int32_t rangeFlag;
        int32_t stepInRun;
        float z;
        uint8_t paused;
        int32_t lightsSwitch;
        std::vector<LightCall> emitterLights; // x, y, z, range only
    };
    // None of these ranges may be 3, the range of the particle lights, because the loop below
    // tells the two kinds apart by it. The curve 4, 7 read at step 10 gives its last sample, 7,
    // and a height of 8200 becomes 8200 - 8191 = 9.
    const Case cases[] = {
        {"a running entry", true, {6}, 0, 0, 100.0f, 0, 1, {{0, 0, 100, 6, 0, 0, 0, 0}}},
        {"range 0 adds no light", true, {0}, 0, 0, 100.0f, 0, 1, {}},
        {"flagged samples: the first at step 0", true, {5, 9}, 1, 0, 100.0f, 0, 1, {{0, 0, 100, 5, 0, 0, 0, 0}}},
        {"flagged samples: the second later", true, {5, 9}, 1, 3, 100.0f, 0, 1, {{0, 0, 100, 9, 0, 0, 0, 0}}},
        {"a step past a short curve reads its last sample", true, {4, 7}, 0, 10, 100.0f, 0, 1,
         {{0, 0, 100, 7, 0, 0, 0, 0}}},
        {"the upper level is lowered", true, {6}, 0, 0, 8200.0f, 0, 1, {{0, 0, 9, 6, 0, 0, 0, 0}}},
        {"the top of the ground level stays", true, {6}, 0, 0, 8191.0f, 0, 1, {{0, 0, 8191, 6, 0, 0, 0, 0}}},
        {"a paused object keeps only its particles' lights", true, {6}, 0, 0, 100.0f, 1, 1, {}},
        {"the switch off adds nothing", true, {6}, 0, 0, 100.0f, 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CParticlesEmiter& mesh = *MakeMesh();
        CEmiterDef& e = *mesh.emitters.front();
        e.coordinates = 1;
        e.enableLight = c.emitterLit ? 1 : 0;
        SetCurve(e.curves, EmiterLightRange, {});
        e.curves.samples[EmiterLightRange].samples = c.range;
        e.curves.sampleFlags[EmiterLightRange] = c.rangeFlag;
        SetCurve(e.curves, EmiterLightIntensity, {1.0f});
        SetCurve(e.curves, EmiterLightColorR, {0.5f});
        CParticleDef& def = Def(mesh);
        def.coordinates = 1;
        def.enableLight = 1;
        SetCurve(def.curves, ParticleLightRange, {3.0f});
        SetCurve(def.curves, ParticleLightIntensity, {2.0f});
        SetCurve(def.curves, ParticleLightColorG, {1.0f});
        // 25 drawn particles with two undrawn ones among the first ten.
        std::vector<uint8_t> drawn(27, 1);
        drawn[2] = drawn[5] = 0;
        CParticles& particles = Object(mesh, 1, drawn);
        CParticlesEntry& entry = particles.GetEntries().front();
        entry.position[2] = c.z;
        entry.stepInRun = c.stepInRun;
        // Pausing silences the entry's own light; the particle lights expected at the end depend
        // on the switch alone.
        particles.SetPause(c.paused);
        ParticleSwitches().lights = c.lightsSwitch;
        Lights().clear();
        const int32_t place[3] = {0, 0, 0};
        const uint8_t angles[3] = {0, 0, 0};
        mesh.AddLightsAt(particles, place, angles);

        std::vector<LightCall> emitterLights;
        std::vector<int32_t> particleXs;
        for (const LightCall& l : Lights())
        {
            // Object places particle i at x = i * 256, so the division gives back its index in the
            // list.
            if (l.range == 3)
                particleXs.push_back(l.x / 256);
            else
                emitterLights.push_back(l);
        }
        ASSERT_EQ(emitterLights.size(), c.emitterLights.size());
        // Height and range are compared with the case, while the red of 0.5 comes from the curve
        // set above.
        for (size_t i = 0; i < emitterLights.size(); ++i)
        {
            EXPECT_EQ(emitterLights[i].z, c.emitterLights[i].z);
            EXPECT_EQ(emitterLights[i].range, c.emitterLights[i].range);
            EXPECT_FLOAT_EQ(emitterLights[i].r, 0.5f);
        }
        // The undrawn particles 2 and 5 are passed over without using up one of the ten places, so
        // the last lit particle is number 11.
        const std::vector<int32_t> expected =
            c.lightsSwitch == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{0, 1, 3, 4, 6, 7, 8, 9, 10, 11};
        EXPECT_EQ(particleXs, expected);
    }
}

} // namespace

namespace
{

using ParticleDrawFeedback = ParticleDraw;

TEST_F(ParticleDrawFeedback, DrawingTheFireOverTheBudgetThinsOutLaterParticles)
{
    CParticlesEmiter* fire = LoadFire();
    ASSERT_NE(fire, nullptr);
    CPlacedParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, fire), 1);
    for (int32_t i = 0; i < 120; ++i)
        particles.Step();
    const uint64_t stepped = Hash(particles, false);
    // The budget is lowered after the stepping, so it has no effect on the births above, and it is
    // small enough for a single drawing to exceed it.
    ParticlesSetBudget(10);
    fire->DrawParticles(nullptr, &particles, 0, 2);
    EXPECT_GT(ParticlesGetFrameCount(), 10);
    EXPECT_GT(ParticlesDrawnCount(), 0);
    EXPECT_EQ(Hash(particles, false), stepped) << "drawing changes no particle";
    // The drawing filled the frame count; this call turns it into the skip factor that decides
    // which later births are flagged to be drawn.
    UpdateParticleBudget();
    EXPECT_GT(ParticlesGetSkipFactor(), 1);
}

TEST_F(ParticleDrawFeedback, ScreenParticlesDrawAtTheCursorWhateverTheirFlags)
{
    CParticlesEmiter& mesh = *MakeMesh();
    CParticleDef& def = Def(mesh, 2);
    def.coordinates = 1;
    CParticles& particles = Object(mesh, 1, {0, 1, 1});
    // Object spreads the particles along x; moved to 0, their recorded corners show the extent of
    // the quad itself.
    for (CParticle* p = particles.GetEntries().front().first; p != nullptr; p = p->next)
        p->position[0] = 0.0f;
    // The drawn flag is not consulted here, so the unflagged first particle counts among the 3
    // drawn, and none is added to the frame count the budget works from.
    EXPECT_EQ(mesh.DrawParticlesOnScreen(&particles, 100.0f, 50.0f), 0);
    EXPECT_EQ(ParticlesDrawnCount(), 3);
    EXPECT_EQ(ParticlesGetFrameCount(), 0);
    EXPECT_EQ(Flushes(), 1);
    ASSERT_EQ(Calls().size(), 3u);
    // A quad of 1 x 1 pixels round the particle's own point, at screen depth.
    EXPECT_NEAR(Calls()[0].positions[0], -0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(Calls()[0].positions[2], 0.0005f);
    // The cursor's place goes into the world matrix rather than into the corners, and it is still
    // there after the call; TearDown puts the old matrix back.
    EXPECT_FLOAT_EQ(WorldTransform.GetWorld().m[3][0], 100.0f);
    EXPECT_FLOAT_EQ(WorldTransform.GetWorld().m[3][1], 50.0f);
    ParticleSwitches().faces = 0;
    Calls().clear();
    mesh.DrawParticlesOnScreen(&particles, 0.0f, 0.0f);
    EXPECT_TRUE(Calls().empty());
}

// A cursor emitter is scaled to the screen, a sixteenth of its width to a unit, before its particle object is made;
// an emitter with nothing to run gives none.
TEST_F(ParticleDrawFeedback, CursorEmittersAreScaledToTheScreenWidth)
{
    struct Case
    {
        int32_t width;
        float factor;
    };
    // The factors follow from the widths: 640 / 16 = 40, 1024 / 16 = 64 and 16 / 16 = 1.
    for (const Case c : {Case{640, 40.0f}, Case{1024, 64.0f}, Case{16, 1.0f}})
    {
        CParticlesEmiter* fire = LoadFire();
        ASSERT_NE(fire, nullptr);
        // The setup scales the mesh in place, so the unscaled size and sample have to be read
        // before it runs.
        const float size = fire->particles.front()->faceSize;
        const float sample = fire->particles.front()->curves.samples[ParticleTrajectoryZMax].samples.back();
        std::unique_ptr<CParticles> cursor = SetupCursorParticles(*fire, c.width);
        ASSERT_NE(cursor, nullptr) << c.width;
        EXPECT_EQ(cursor->GetOwner(), nullptr);
        EXPECT_EQ(cursor->GetMesh(), fire);
        EXPECT_FLOAT_EQ(fire->particles.front()->faceSize, size * c.factor) << c.width;
        // Trajectories go from 1/256 cell to units of the screen.
        EXPECT_FLOAT_EQ(fire->particles.front()->curves.samples[ParticleTrajectoryZMax].samples.back(),
                        sample * c.factor / 256.0f)
            << c.width;
    }
    CParticlesEmiter* empty = LoadFire();
    ASSERT_NE(empty, nullptr);
    empty->pairs.clear();
    EXPECT_EQ(SetupCursorParticles(*empty, 640), nullptr);
    // An effect name that cannot be loaded gives null as well, so a caller has to test the result.
    EXPECT_EQ(LoadCursorParticles("NoSuchCursorEffect", 640), nullptr);
}

// Drawing the fire's faces charges each phase to its own timer, registered under its name.
TEST_F(ParticleDrawFeedback, EachPhaseOfTheFacesHasItsTimer)
{
    RegisterParticleDrawTimers();
    for (const char* name : {"Particles_Draw2", "Particles_Draw3", "Particles_Draw4", "Particles_Draw5",
                             "Particles_Draw6", "Particles_Draw7", "Particles_Draw8", "Particles_DrawL"})
        EXPECT_GE(CTimerTable::Instance().Find(name), 0) << name;
    CParticlesEmiter* fire = LoadFire();
    ASSERT_NE(fire, nullptr);
    CPlacedParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, fire), 1);
    // The fire needs some steps first, since without particles the phases would have nothing to
    // time.
    for (int32_t i = 0; i < 40; ++i)
        particles.Step();
    const ParticleDrawTimers saved = GetParticleDrawTimers();
    // This total keeps running, so it is compared with its earlier value, whereas the particle
    // timers are zeroed.
    const uint64_t dx = GetDeviceTimers().particlesDrawDX;
    GetParticleDrawTimers() = ParticleDrawTimers{};
    fire->DrawParticles(nullptr, &particles, 0, 2);
    // This is a reference to the live timers and not a copy, so the checks have to come before the
    // saved values are put back.
    const ParticleDrawTimers& t = GetParticleDrawTimers();
    EXPECT_GT(t.values, 0u);
    EXPECT_GT(t.placing, 0u);
    EXPECT_GT(t.gradient, 0u) << "each projection";
    EXPECT_GT(t.texture, 0u);
    EXPECT_GT(GetDeviceTimers().particlesDrawDX, dx) << "the batch calls";
    GetParticleDrawTimers() = saved;
}

// A particle object without owner is drawn at its own place with flags 3: flushed at once, its ground particles
// left out, and the caller's transform kept.
TEST_F(ParticleDrawFeedback, PlacedParticlesDrawAtTheirPlaceAndFlush)
{
    CParticlesEmiter* fire = LoadFire();
    ASSERT_NE(fire, nullptr);
    CPlacedParticles particles;
    // The place is cell 10, 20 at a height of 512 / 256 = 2 cells.
    particles.placePosition.SetU(10 * 256, 20 * 256, 512);
    ASSERT_EQ(particles.SetupFromMesh(nullptr, fire), 1);
    for (int32_t i = 0; i < 40; ++i)
        particles.Step();
    // A turned and shifted transform makes a lost or reset one visible. The stack depth and the
    // separately held angles are checked along with the matrix.
    WorldTransform.SetRotation(32, 0, 0);
    WorldTransform.SetTranslation(1.0f, 2.0f, 3.0f);
    const Mat4 before = WorldTransform.GetWorld();
    const int32_t depth = WorldTransform.GetDepth();
    DrawPlacedParticles(particles);
    EXPECT_GT(Calls().size(), 0u);
    EXPECT_EQ(Flushes(), 1);
    EXPECT_EQ(WorldTransform.GetDepth(), depth);
    EXPECT_EQ(WorldTransform.angles[0], 32);
    for (int32_t i = 0; i < 4; ++i)
    {
        for (int32_t j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(WorldTransform.GetWorld().m[i][j], before.m[i][j]);
    }
}

} // namespace

namespace
{

using ParticleDrawConsole = ParticleDraw;

TEST_F(ParticleDrawConsole, EverySwitchHasItsName)
{
    CConsole console;
    // The registration takes no argument, so the local console has to be installed as the instance
    // before it.
    CConsole::SetInstance(&console);
    RegisterParticleDrawConsoleEntries();
    struct Case
    {
        const char* line;
        // A pointer to member lets one loop check a different switch for each command.
        int32_t ParticleDrawSwitches::*field;
    };
    const Case cases[] = {
        {"Particles.Draw 0", &ParticleDrawSwitches::draw},       {"Particles.DrawFlag8 0", &ParticleDrawSwitches::drawFlag8},
        {"Particles.Faces 0", &ParticleDrawSwitches::faces},     {"Particles.Meshes 0", &ParticleDrawSwitches::meshes},
        {"Particles.Ground 0", &ParticleDrawSwitches::ground},   {"Particles.Trails 0", &ParticleDrawSwitches::trails},
        {"Particles.Lights 0", &ParticleDrawSwitches::lights},
    };
    for (const Case& c : cases)
    {
        // Going back to the defaults undoes the command of the case before, so the 0 has to come
        // from this one.
        ParticleSwitches() = ParticleDrawSwitches{};
        console.ExecuteLine(c.line, 0, 0);
        EXPECT_EQ(ParticleSwitches().*c.field, 0) << c.line;
    }
    // The console ends with this scope, so the global pointer must be cleared or it would dangle.
    // The checks above are EXPECT, which carry on after a failure; an ASSERT there would return
    // before this line.
    CConsole::SetInstance(nullptr);
}

} // namespace
