/*
 * Runs the particle code one step at a time, 0.05 s each, and compares what comes out with lists
 * written by hand. The timing, frame and ground-end tests take a mesh from MakeMesh, change its
 * values, pass it to SetupFromMesh and then call Step, looking at the entries' particle lists in
 * between. The changes come before SetupFromMesh, and each case builds its own mesh so that
 * nothing carries over. The ground tests also need a current world and heights in the shared cell
 * layers, which ParticleGround sets and puts back.
 */
#include "app/state/CGame.h"
#include "tests/graphics/particles/ParticleFixture.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{

using ParticleStep = ParticleFixture;

// A run of n steps emits on steps 0 to n and is over on step n + 1, where a loop without a pause
// starts again. With n = 2 the starts then lie 3 steps apart, at 0 and 3; a pause of 0.1 s adds 2
// steps and moves them to 0, 5 and 10.
TEST_F(ParticleStep, EmissionFollowsTheEntrysTiming)
{
    struct Case
    {
        const char* name;
        std::function<void(CParticlesEmiter&)> change;
        // The number of particles born in each step, from step 0; the length of the list also sets
        // how many steps are run.
        std::vector<int32_t> births;
    };
    // Emitter runs of 0.1 s are 2 steps; particles live 100 s.
    const Case cases[] = {
        {"a start at step 5 waits", [](CParticlesEmiter& m) { m.pairs.front()->time = 0.25f; },
         {0, 0, 0, 0, 0, 1, 1, 1, 0, 0}},
        {"a run emits period + 1 times and its last step emits nothing", [](CParticlesEmiter&) {},
         {1, 1, 1, 0, 0, 0}},
        {"three runs with a pause of two steps",
         [](CParticlesEmiter& m)
         {
             m.pairs.front()->loopMode = 1;
             m.pairs.front()->loopCount = 3;
             m.pairs.front()->loopPause = 0.1f;
         },
         {1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0}},
        {"without a pause the end of a run emits as the next start",
         [](CParticlesEmiter& m)
         {
             m.pairs.front()->loopMode = 1;
             m.pairs.front()->loopCount = 2;
         },
         {1, 1, 1, 1, 1, 1, 0, 0}},
        {"a quarter particle a step",
         [](CParticlesEmiter& m)
         {
             // The run is stretched to 10 steps so that it outlasts the list. The fractions add up
             // between steps: four times 0.25 gives a whole particle on steps 3 and 7.
             m.emitters.front()->time = 0.5f;
             ParticleFixture::SetCurve(m.emitters.front()->curves, EmiterCountMin, {0.25f});
         },
         {0, 0, 0, 1, 0, 0, 0, 1, 0, 0}},
        {"a count curve shorter than the run holds its last sample",
         [](CParticlesEmiter& m)
         {
             // Two samples against a run of 10 steps: step 0 takes the 0, step 1 the 2, and steps
             // 2 to 9 go on with the 2.
             m.emitters.front()->time = 0.5f;
             ParticleFixture::SetCurve(m.emitters.front()->curves, EmiterCountMin, {0.0f, 2.0f});
         },
         {0, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CParticlesEmiter* mesh = MakeMesh(0.1f, 1.0f, 100.0f);
        c.change(*mesh);
        CParticles particles;
        ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
        EXPECT_EQ(Births(particles, static_cast<int32_t>(c.births.size())), c.births);
    }
}

// The first entry is over within 10 steps: it emits on steps 0 to 2 and its particles live 2
// steps. The second would start at 10 s, step 200, so the result 1 with no particle left comes
// from the waiting entry alone.
TEST_F(ParticleStep, AWaitingEntryKeepsTheObjectAliveUntilStopped)
{
    CParticlesEmiter* mesh = MakeMesh(0.1f, 1.0f, 0.1f);
    AddPair(*mesh, 0, 0).time = 10.0f;
    CParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(particles.Step(), 1);
    EXPECT_EQ(Count(particles), 0);
    // Stopped, the entry that never started no longer counts.
    particles.StopEmission();
    EXPECT_EQ(particles.Step(), 0);
}

// Calls UpdateParticle directly on a particle built by hand. Age -1 stands just before the first
// update, which brings it to 0 and still reports the particle alive although its life is 0; the
// next update ends it.
TEST_F(ParticleStep, AParticleOfNoLifeIsUpdatedOnce)
{
    CParticlesEmiter* mesh = MakeMesh();
    CParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
    CParticle p{};
    p.particle = mesh->particles.front().Get();
    p.life = 0;
    p.age = -1;
    const int32_t rect[4] = {0, 0, 0, 0};
    EXPECT_EQ(particles.UpdateParticle(p, rect), 1);
    EXPECT_EQ(p.age, 0);
    EXPECT_EQ(particles.UpdateParticle(p, rect), 0);
}

TEST_F(ParticleStep, TextureFramesStepByTheirMode)
{
    struct Case
    {
        const char* name;
        int32_t first;
        int32_t last;
        int32_t pingPong;
        // Starts with the frame at birth, followed by the frame after each further step.
        std::vector<int32_t> frames;
    };
    // Ping-pong turns at both ends without showing the end frame twice (4, 5, 4 and 3, 2, 3).
    // Going forwards, 3 is followed by 1 again. With the first frame above the last, one step goes
    // from 5 to 2 and the frame stays there.
    const Case cases[] = {
        {"ping-pong", 2, 5, 1, {2, 3, 4, 5, 4, 3, 2, 3, 4}},
        {"backwards below the first frame", 5, 2, 0, {5, 2, 2, 2}},
        {"forwards wraps", 1, 3, 0, {1, 2, 3, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CParticlesEmiter* mesh = MakeMesh(0.0f, 1.0f, 100.0f);
        CParticleDef& def = *mesh->particles.front();
        def.texAnim[3] = c.first;
        def.texAnim[4] = c.last;
        def.texAnim[5] = 1;
        // 20 frames a second times 0.05 s makes one frame a step, so the list can be compared step
        // for step.
        def.texAnim[9] = 20; // a frame a step
        def.texAnim[10] = c.pingPong;
        CParticles particles;
        ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
        particles.Step();
        // The pointer stays good for the whole loop because the particle lives 100 s, far longer
        // than the 9 steps of the longest list.
        const CParticle* p = particles.GetEntries().front().first;
        ASSERT_NE(p, nullptr);
        std::vector<int32_t> frames;
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            frames.push_back(p->frame);
            particles.Step();
        }
        EXPECT_EQ(frames, c.frames);
    }
}

// A world of 16 x 16 cells on flat ground 100 high, current for the test.
class ParticleGround : public ParticleFixture
{
protected:
    void SetUp() override
    {
        ParticleFixture::SetUp();
        m_world = std::make_unique<CW>();
        m_world->m_rect = CInt4(0, 0, 16, 16);
        CGame::SetCurrentWorld(m_world.get());
        // Heights belong to cell corners, so 16 cells a side need 17 values; stopping at 16 would
        // leave the far edge at another height.
        for (int32_t y = 0; y < 17; ++y)
        {
            for (int32_t x = 0; x < 17; ++x)
                CellLayers().height[CellIndex(x, y)] = 100;
        }
    }
    void TearDown() override
    {
        // The cell layers outlive the fixture, so the heights go back to 0 for the tests that
        // follow.
        for (int32_t y = 0; y < 17; ++y)
        {
            for (int32_t x = 0; x < 17; ++x)
                CellLayers().height[CellIndex(x, y)] = 0;
        }
        // The current world is cleared before the object is destroyed, so that it never points at
        // a freed world.
        CGame::SetCurrentWorld(nullptr);
        m_world.reset();
        ParticleFixture::TearDown();
    }
    std::unique_ptr<CW> m_world;
};

// The height is compared on ages 4, 8 and so on, and a particle must be below the ground to end:
// at 100, level with it, it lives on, while at 99 it stays through ages 1 to 3 and is gone at 4.
// The case at -1 shows that a height below zero ends in the same way.
TEST_F(ParticleGround, ParticlesEndBelowTheGroundOnEveryFourthAge)
{
    struct Case
    {
        float z;
        int32_t endsAtAge; // -1: lives on
    };
    for (const Case c : {Case{100.0f, -1}, Case{99.0f, 4}, Case{-1.0f, 4}})
    {
        SCOPED_TRACE(c.z);
        CParticlesEmiter* mesh = MakeMesh(0.0f, 1.0f, 100.0f);
        CParticleDef& def = *mesh->particles.front();
        def.coordinates = 1;
        def.disappearsOnGround = 1;
        mesh->emitters.front()->coordinates = 1;
        CPlacedParticles particles;
        particles.placePosition = CShort3(1000, 1000, 100);
        ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
        // This step gives birth to the particle at age 0, so the loop below begins with age 1.
        particles.Step();
        CParticle* p = particles.GetEntries().front().first;
        ASSERT_NE(p, nullptr);
        p->blend[2] = c.z; // the start height of a particle that does not move
        int32_t endedAt = -1;
        // Eight ages cover two ground checks, so a particle that lives on has passed both. The
        // loop stops at the first age with an empty list.
        for (int32_t age = 1; age <= 8 && endedAt < 0; ++age)
        {
            particles.Step();
            if (particles.GetEntries().front().first == nullptr)
                endedAt = age;
        }
        EXPECT_EQ(endedAt, c.endsAtAge);
    }
}

// The ring takes its height from the ground and not from the target, whose z is 0 here: 100 of
// ground and 128 above it make 228. Moving the target by 256 in x must move each particle by the
// same amount.
TEST_F(ParticleGround, ARingFollowsItsTargetOverTheGround)
{
    CParticlesEmiter* mesh = MakeMesh();
    CRingParticles ring;
    ASSERT_EQ(ring.Build(mesh, 512), 1);
    const int32_t rect[4] = {0, 0, 16, 16};
    ring.FollowGround(CShort3(1024, 1024, 0), rect);
    std::vector<float> xs;
    for (const CParticle* p = ring.GetEntries().front().first; p != nullptr; p = p->next)
    {
        xs.push_back(p->position[0]);
        EXPECT_FLOAT_EQ(p->position[2], 100.0f + 128.0f);
    }
    ring.FollowGround(CShort3(1280, 1024, 0), rect);
    // Particles are matched with their earlier x by their place in the list, which relies on
    // FollowGround moving them without reordering the list.
    size_t i = 0;
    for (const CParticle* p = ring.GetEntries().front().first; p != nullptr; p = p->next, ++i)
        EXPECT_FLOAT_EQ(p->position[0], xs[i] + 256.0f);
    // Outside the inner bounds the particles keep the height of the last one inside.
    ring.FollowGround(CShort3(8000, 8000, 0), rect);
    for (const CParticle* p = ring.GetEntries().front().first; p != nullptr; p = p->next)
        EXPECT_FLOAT_EQ(p->position[2], 0.0f);
}

} // namespace
