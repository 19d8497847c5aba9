#include "objects/CGeneric.h"
#include "tests/graphics/particles/ParticleFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using ParticleDeterminism = ParticleFixture;

// The fire stepped from a fixed seed, hashed (every field and the seeds) at the end.
uint64_t RunFire(CParticlesEmiter* fire, int32_t steps, int32_t saveAt = -1)
{
    SeedGameRandom(77);
    auto particles = std::make_unique<CParticles>();
    EXPECT_EQ(particles->SetupFromMesh(nullptr, fire), 1);
    for (int32_t i = 0; i < steps; ++i)
    {
        if (i == saveAt)
        {
            const std::vector<uint8_t> bytes = ParticleFixture::SaveBytes(*particles);
            particles = std::make_unique<CParticles>();
            EXPECT_EQ(ParticleFixture::LoadBytes(*particles, bytes), 1);
            particles->RebindMesh(fire);
        }
        particles->Step();
    }
    return ParticleFixture::Hash(*particles, false);
}

TEST_F(ParticleDeterminism, TheFireRunsAlikeThroughASaveAndLoad)
{
    CParticlesEmiter* fire = LoadFire();
    ASSERT_NE(fire, nullptr);
    const uint64_t straight = RunFire(fire, 300);
    EXPECT_EQ(RunFire(fire, 300), straight);
    EXPECT_EQ(RunFire(fire, 300, 150), straight);
    EXPECT_NE(RunFire(fire, 299), straight);
}

TEST_F(ParticleDeterminism, TheStateHashIgnoresWhatEachMachineDraws)
{
    CParticlesEmiter* fire = LoadFire();
    ASSERT_NE(fire, nullptr);
    const auto run = [fire](int32_t skip, bool interfaceEffect, bool stateHash)
    {
        SeedGameRandom(5);
        ParticlesResetBudget();
        // The skip factor the drawing leaves: 1, or 4 from a frame of twice the budget.
        ParticlesAddFrameCount(skip == 4 ? 2000 : 0);
        UpdateParticleBudget();
        EXPECT_EQ(ParticlesGetSkipFactor(), skip);
        // A game object's effect, and one without an owner that the interface runs as it draws.
        CGeneric owner;
        CParticles particles(&owner);
        CPlacedParticles button;
        EXPECT_EQ(particles.SetupFromMesh(&owner, fire), 1);
        EXPECT_EQ(button.SetupFromMesh(nullptr, fire), 1);
        for (int32_t i = 0; i < 200; ++i)
        {
            particles.Step();
            if (interfaceEffect)
                button.Step();
        }
        return ParticleFixture::Hash(particles, stateHash);
    };
    const uint64_t plain = run(1, false, true);
    EXPECT_EQ(run(4, true, true), plain);
    EXPECT_NE(run(4, true, false), run(1, false, false));
}

} // namespace
