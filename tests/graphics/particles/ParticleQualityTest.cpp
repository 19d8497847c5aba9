/*
 * Checks the global particle budget and the settings around it, then mesh scaling and the console
 * commands. A frame's particle count is added first, UpdateParticleBudget turns it into a skip
 * factor and clears the count, and the factor is read last. Budget and step switch are shared by
 * the whole program, so the tests rely on the fixture to put them back.
 */
#include "core/CConsole.h"
#include "core/ConsoleNames.h"
#include "tests/graphics/particles/ParticleFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

using ParticleQuality = ParticleFixture;

TEST_F(ParticleQuality, TheFrameCountBecomesASkipFactor)
{
    struct Case
    {
        const char* name;
        std::function<void()> set;
        std::vector<int32_t> counts;
        std::vector<int32_t> factors;
    };
    // The expected factors are 1 below two thirds of the budget, rounded down, and count / budget
    // + 2 from there on. With a budget of 10, 5 gives 1, 6 gives 2 and 25 gives 25 / 10 + 2 = 4;
    // the closing 9 shows that the factor falls again.
    const Case cases[] = {
        {"switched off", [] { ParticlesSetBudgetOn(0); }, {5000, 1000}, {1, 1}},
        {"the smallest budget",
         []
         {
             ParticlesSetBudget(3);
             EXPECT_EQ(ParticlesGetBudget(), 10);
         },
         {5, 6, 10, 25, 9}, {1, 2, 3, 4, 2}},
        {"the high budget", [] { ParticlesSetQuality(2); }, {999, 1000, 1499, 1500, 2999, 3000, 4499},
         {1, 2, 2, 3, 3, 4, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this reset the first case would leave the budget switched off for the others.
        ParticlesResetBudget();
        c.set();
        std::vector<int32_t> factors;
        for (const int32_t count : c.counts)
        {
            ParticlesAddFrameCount(count);
            UpdateParticleBudget();
            factors.push_back(ParticlesGetSkipFactor());
            EXPECT_EQ(ParticlesGetFrameCount(), 0);
        }
        EXPECT_EQ(factors, c.factors);
    }
}

TEST_F(ParticleQuality, LevelsPickTheirBudgets)
{
    struct Case
    {
        int32_t level;
        int32_t budget;
    };
    // Levels other than 1 and 2 use the low budget of 400, yet the level is stored as given.
    for (const Case c : {Case{1, 700}, Case{2, 1500}, Case{0, 400}, Case{7, 400}, Case{-1, 400}})
    {
        ParticlesSetQuality(c.level);
        EXPECT_EQ(ParticlesGetBudget(), c.budget) << c.level;
        EXPECT_EQ(ParticlesGetQuality(), c.level);
    }
    // A level budget changed from the console is used from the next choice of level; below 10 it stores 10.
    ParticlesSetLowBudget(3);
    ParticlesSetHighBudget(2000);
    EXPECT_EQ(ParticlesGetBudget(), 400);
    ParticlesSetQuality(5);
    EXPECT_EQ(ParticlesGetBudget(), 10);
    ParticlesSetQuality(2);
    EXPECT_EQ(ParticlesGetBudget(), 2000);
}

TEST_F(ParticleQuality, ScalingResizesShapesAndTrajectories)
{
    CParticlesEmiter* mesh = MakeMesh();
    CEmiterDef& e = *mesh->emitters.front();
    e.sphere[0] = 1.5f;
    e.cubicFaces = 63;
    SetCurve(e.curves, EmiterTrajectoryX, {256.0f, 512.0f});
    SetCurve(e.curves, EmiterCountMin, {3.0f});
    CParticleDef& p = *mesh->particles.front();
    p.gravity[0] = 4.0f;
    p.gravity[6] = 5.0f;
    SetCurve(p.curves, ParticleTrajectoryZMax, {128.0f});
    mesh->Scale(2.0f);
    EXPECT_FLOAT_EQ(e.sphere[0], 3.0f);
    EXPECT_EQ(e.cubicFaces, 63);
    // Trajectory samples are multiplied by the scale and divided by 256: 256 * 2 / 256 = 2. The
    // sphere is just multiplied, while counts, faces and gravity[6] stay as they are.
    EXPECT_EQ(e.curves.samples[EmiterTrajectoryX].samples, (std::vector<float>{2.0f, 4.0f}));
    EXPECT_EQ(e.curves.samples[EmiterCountMin].samples, std::vector<float>{3.0f});
    EXPECT_FLOAT_EQ(p.gravity[0], 8.0f);
    EXPECT_FLOAT_EQ(p.gravity[6], 5.0f);
    EXPECT_EQ(p.curves.samples[ParticleTrajectoryZMax].samples, std::vector<float>{1.0f});
}

TEST_F(ParticleQuality, ConsoleCommandsSetTheBudgets)
{
    CConsole console;
    // The commands are registered without naming a console, so the instance must be set first. It
    // is cleared again before the local console goes out of scope.
    CConsole::SetInstance(&console);
    RegisterParticleConsoleEntries();
    const auto run = [&console](const char* line) { return console.ExecuteLine(line, 0, 0); };
    run("Particles.HighBudget 3");
    run("Particles.Budget 1200");
    EXPECT_EQ(ParticlesGetBudget(), 1200);
    EXPECT_EQ(ParticlesGetLevelBudget(2), 10);
    run("Particles.Step 0");
    EXPECT_EQ(ParticlesStepSwitch(), 0);
    CConsole::SetInstance(nullptr);
    CParticlesEmiter* mesh = MakeMesh();
    CParticles particles;
    ASSERT_EQ(particles.SetupFromMesh(nullptr, mesh), 1);
    // With the step switch at 0, Step still reports the effect as running but emits nothing; with
    // the switch on, one particle would be born.
    EXPECT_EQ(particles.Step(), 1);
    EXPECT_EQ(Count(particles), 0);
}

} // namespace
