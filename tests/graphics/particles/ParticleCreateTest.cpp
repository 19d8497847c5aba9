/*
 * Checks what is settled at a particle's birth: whether the budget admits it, where on a sphere,
 * box or masked plane it starts, whether it is flagged to be drawn and which texture frame it
 * begins with. A test takes a mesh from MakeMesh, edits the emitter or particle definition, then
 * calls SetupFromMesh and Births, so that both work on the edited values. List then lays the
 * linked particles out in order for the comparisons. The face weights are tested directly, without
 * a particle object.
 */
#include "tests/graphics/particles/ParticleFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace
{

using ParticleCreate = ParticleFixture;

// The particles of the first entry, oldest first.
std::vector<const CParticle*> List(const CParticles& particles)
{
    // The pointers still belong to the entry, so they go stale once a step removes a particle.
    // front() needs at least one entry, so List comes after a successful setup.
    std::vector<const CParticle*> list;
    for (const CParticle* p = particles.GetEntries().front().first; p != nullptr; p = p->next)
        list.push_back(p);
    return list;
}

TEST_F(ParticleCreate, AFullBudgetReplacesTheOldestOrRefusesTheNewParticle)
{
    for (const int32_t type : {1, 2})
    {
        SCOPED_TRACE(type);
        CParticlesEmiter* mesh = MakeMesh(100.0f, 1.0f, 100.0f);
        mesh->emitters.front()->budgetType = type;
        SetCurve(mesh->emitters.front()->curves, EmiterBudget, {10.0f});
        CParticles particles;
        ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
        // Ten births fill the budget of 10 exactly, so the birth due in the next Step has to push
        // one out or be dropped.
        Births(particles, 10);
        const CParticle* oldest = List(particles).front();
        const CParticle* youngest = List(particles).back();
        particles.Step();
        ASSERT_EQ(Count(particles), 10);
        if (type == 2)
        {
            // The saved pointers are compared as addresses and not read, since the replaced
            // particle may be gone by now.
            EXPECT_NE(List(particles).front(), oldest);
            EXPECT_NE(List(particles).back(), youngest);
            EXPECT_EQ(List(particles).back()->age, 0);
        }
        else
        {
            EXPECT_EQ(List(particles).front(), oldest);
            EXPECT_EQ(List(particles).back(), youngest);
        }
    }
}

TEST_F(ParticleCreate, SpherePointsKeepTheirElevationWithinAQuarterTurn)
{
    CParticlesEmiter* mesh = MakeMesh(100.0f, 1.0f, 100.0f);
    CEmiterDef& e = *mesh->emitters.front();
    e.surface[0] = CEmiterDef::SurfaceSphere;
    e.sphere[0] = 256.0f;
    e.allTeselateZeroMask = 8;
    SetCurve(e.curves, EmiterSphereScaleOMin, {0.0f});
    SetCurve(e.curves, EmiterSphereScaleOMax, {256.0f});
    // Angles count 256 to a full turn, so W runs from a quarter turn down to a quarter turn up.
    SetCurve(e.curves, EmiterSphereScaleWMin, {-64.0f});
    SetCurve(e.curves, EmiterSphereScaleWMax, {64.0f});
    CParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
    Births(particles, 200);
    int32_t below = 0;
    int32_t above = 0;
    for (const CParticle* p : List(particles))
    {
        // The local angle beta is W + 64.
        const float w = p->angles[1] - 64.0f;
        EXPECT_LE(std::fabs(w), 64.0f);
        (w < 0.0f ? below : above) += 1;
        EXPECT_NEAR(std::hypot(p->position[0], p->position[1], p->position[2]), 256.0, 0.5);
    }
    EXPECT_GT(below, 50);
    EXPECT_GT(above, 50);
}

TEST_F(ParticleCreate, BoxFacesAreWeightedByArea)
{
    struct Case
    {
        float a;
        float b;
        float c;
        int32_t mask;
        // Running sums over the faces: a face's share is its value less the one before, so a
        // masked-out face repeats its neighbour.
        std::array<float, 6> weights;
    };
    // For 1, 2, 3 the faces have areas 2, 2, 3, 6, 3, 6, in total 22, hence 2/22, 4/22, 7/22 and
    // so on. Mask 9 keeps faces 0 and 3, giving 2/8 and then 8/8. A 2 by 2 box of no height under
    // mask 60 has four sides without area, which share equally; with all sizes 0 these four get
    // nothing.
    const Case cases[] = {
        {2, 2, 0, 63, {0.5f, 1, 1, 1, 1, 1}},
        {2, 2, 0, 60, {0, 0, 0.25f, 0.5f, 0.75f, 1}},
        {2, 2, 0, 2, {0, 1, 1, 1, 1, 1}},
        {1, 2, 3, 63, {2.0f / 22, 4.0f / 22, 7.0f / 22, 13.0f / 22, 16.0f / 22, 1}},
        {1, 2, 3, 9, {2.0f / 8, 2.0f / 8, 2.0f / 8, 1, 1, 1}},
        {0, 0, 0, 63, {0.5f, 1, 1, 1, 1, 1}},
        {0, 0, 0, 60, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " mask " << c.mask);
        float w[6];
        CParticles::ComputeFaceWeights(w, c.a, c.b, c.c, c.mask);
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_NEAR(w[i], c.weights[static_cast<size_t>(i)], 1e-6f) << "face " << i;
    }
}

TEST_F(ParticleCreate, AFlatBoxEmitsFromItsTwoFacesAndNothingWithoutWeights)
{
    for (const int32_t mask : {63, 60})
    {
        SCOPED_TRACE(mask);
        CParticlesEmiter* mesh = MakeMesh(100.0f, 1.0f, 100.0f);
        CEmiterDef& e = *mesh->emitters.front();
        e.surface[0] = CEmiterDef::SurfaceCubic;
        e.cubicFaces = mask;
        // The box is centred on the emitter, so sizes of 512 keep x and y within 256, and z is
        // exactly 0. Under mask 60 the sides have no area, yet none of the 40 births may be
        // refused.
        SetCurve(e.curves, EmiterSurfaceScaleX, {512.0f});
        SetCurve(e.curves, EmiterSurfaceScaleY, {512.0f});
        SetCurve(e.curves, EmiterSurfaceScaleZ, {0.0f});
        CParticles particles;
        ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
        Births(particles, 40);
        for (const CParticle* p : List(particles))
        {
            EXPECT_EQ(p->position[2], 0.0f);
            EXPECT_LE(std::fabs(p->position[0]), 256.0f);
            EXPECT_LE(std::fabs(p->position[1]), 256.0f);
        }
        EXPECT_EQ(Count(particles), 40);
    }
    // Face mask 0 refuses every particle.
    CParticlesEmiter* mesh = MakeMesh(100.0f, 1.0f, 100.0f);
    mesh->emitters.front()->surface[0] = CEmiterDef::SurfaceCubic;
    CParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
    Births(particles, 5);
    EXPECT_EQ(Count(particles), 0);
}

TEST_F(ParticleCreate, APlaneMaskEmitsFromItsPointsOnly)
{
    CParticlesEmiter* mesh = MakeMesh(100.0f, 1.0f, 100.0f);
    CEmiterDef& e = *mesh->emitters.front();
    e.surface[0] = CEmiterDef::SurfacePlane;
    SetCurve(e.curves, EmiterSurfaceScaleX, {256.0f});
    SetCurve(e.curves, EmiterSurfaceScaleY, {512.0f});
    e.maskWidth = 4;
    e.maskHeight = 8;
    // Columns 0, 1 and 3 of rows 0, 4 and 7.
    e.planeMaskPoints = {0, (4 << 16) + 1, (7 << 16) + 3};
    // A packed point is (row << 16) + column. A column is 256 / 4 = 64 wide and a row 512 / 8 = 64
    // high, counted from the corner (-128, -256), so column 3 of row 7 gives -128 + 192 = 64 and
    // -256 + 448 = 192.
    const std::set<std::pair<float, float>> points = {{-128.0f, -256.0f}, {-64.0f, 0.0f}, {64.0f, 192.0f}};
    CParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
    Births(particles, 60);
    std::set<std::pair<float, float>> seen;
    for (const CParticle* p : List(particles))
    {
        const std::pair<float, float> at{p->position[0], p->position[1]};
        EXPECT_EQ(points.count(at), 1u) << at.first << ", " << at.second;
        seen.insert(at);
    }
    EXPECT_EQ(seen, points);
}

TEST_F(ParticleCreate, ThinningDrawsOneInSkipFactorLessOne)
{
    CParticlesEmiter* mesh = MakeMesh(100.0f, 1.0f, 100.0f);
    CParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
    Births(particles, 10);
    // Against the high budget a frame of 3000 particles gives skip factor 4, one of 1500 factor 3.
    ParticlesSetQuality(2);
    ParticlesAddFrameCount(3000);
    UpdateParticleBudget();
    ASSERT_EQ(ParticlesGetSkipFactor(), 4);
    ParticlesAddFrameCount(1500);
    UpdateParticleBudget();
    ASSERT_EQ(ParticlesGetSkipFactor(), 3);
    // One birth in 3 - 1 = 2 is now flagged, so these six give 1, 0, 1, 0, 1, 0, while the ten
    // born earlier keep their flag of 1.
    Births(particles, 6);
    std::vector<int32_t> drawn;
    for (const CParticle* p : List(particles))
        drawn.push_back(p->drawn);
    EXPECT_EQ(drawn, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0}));
}

TEST_F(ParticleCreate, ARandomStartFrameLiesBetweenFirstAndLast)
{
    CParticlesEmiter* mesh = MakeMesh(100.0f, 1.0f, 100.0f);
    CParticleDef& def = *mesh->particles.front();
    // The first frame, 7, lies above the last, 3, so the span is 3 - 7 = -4 and the random choice
    // has to work downwards, with both ends included.
    def.texAnim[3] = 7;
    def.texAnim[4] = 3;
    def.texAnim[5] = 1;
    def.texAnim[8] = 1;
    CParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
    Births(particles, 100);
    std::set<int32_t> frames;
    for (const CParticle* p : List(particles))
    {
        frames.insert(p->frame);
        EXPECT_EQ(p->frameSpan, -4);
        EXPECT_EQ(p->framePeriod, 0);
    }
    EXPECT_EQ(frames, (std::set<int32_t>{3, 4, 5, 6, 7}));
}

} // namespace
