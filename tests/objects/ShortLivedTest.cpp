/*
 * Checks how a short-lived object counts down to its end and how it steps its particle set. Each
 * test makes its objects from one record loaded as text, calls Step or StepParticles by hand and
 * reads the answer. The object leaves the map when its lifetime ends, so teardown depends on how
 * each one finished: an object still placed is unregistered before its reference is released.
 */
#include "app/state/GameFlowValues.h"
#include "graphics/services/CParticleSet.h"
#include "objects/C411.h"
#include "tests/objects/ObjectFixture.h"

#include <gtest/gtest.h>

namespace
{

constexpr const char* kShortLivedTypes = R"(
category type 5
record "Flash" size 33 @0 0x411 @1 "M1" @23 10
)";

// Counts its steps and answers what the test says.
class CountingParticles : public CParticleSet
{
public:
    CountingParticles(int32_t* steps, int32_t answer) : m_steps(steps), m_answer(answer) {}
    int32_t Step() override
    {
        ++*m_steps;
        return m_answer;
    }

private:
    // Points at a local of the test, which must outlive every step of the set.
    int32_t* m_steps;
    int32_t m_answer;
};

// A lifetime counter a subclass may raise.
class Stretched : public C411
{
public:
    void Stretch() { ++m_nTicksLeft; }
};

} // namespace

class ShortLived : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kShortLivedTypes);
        AddWorld(0);
    }

    template <class T = C411>
    T* Make()
    {
        auto* object = new T();
        EXPECT_EQ(object->InitFromType(FindRecordByName("Flash")), 1);
        object->CreatePos(5, 5, 0, 0, 0, 0);
        return object;
    }
};

TEST_F(ShortLived, LifetimeRunsOutOnce)
{
    C411* flash = Make();
    EXPECT_EQ(flash->Step(0), 1); // no lifetime yet
    EXPECT_EQ(flash->SetLifetime(1), 1);
    EXPECT_EQ(flash->IsWithinLifetime(), 1);
    EXPECT_EQ(flash->Step(0), 0);
    EXPECT_FALSE(flash->IsActive());
    EXPECT_FALSE(flash->IsPlaced());
    EXPECT_EQ(flash->Step(0), 1);

    // Zero and negative lifetimes mean no countdown, so three steps all answer 1.
    for (const int32_t ticks : {0, -5})
    {
        C411* endless = Make();
        endless->SetLifetime(ticks);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(endless->Step(0), 1);
        EXPECT_TRUE(endless->IsActive());
        endless->UnregisterNet(0);
        endless->Release();
    }

    auto* stretched = Make<Stretched>();
    stretched->SetLifetime(3);
    stretched->Step(0);
    EXPECT_EQ(stretched->IsWithinLifetime(), 1);
    // One step takes the count from 3 to 2; two raises bring it to 4, above the 3 that was set.
    stretched->Stretch();
    stretched->Stretch();
    EXPECT_EQ(stretched->IsWithinLifetime(), 0);
    stretched->UnregisterNet(0);
    stretched->Release();
    // No UnregisterNet here, since running out already took flash off the map.
    flash->Release();
}

TEST_F(ShortLived, ParticlesStepOnAnimationTicksOnly)
{
    C411* flash = Make();
    int32_t steps = 0;
    flash->SetParticleSet(new CountingParticles(&steps, 0));
    EXPECT_NE(flash->GetParticleSet(), nullptr);
    g_bFullTick = 0;
    EXPECT_EQ(flash->StepParticles(), 1);
    EXPECT_EQ(steps, 0);
    g_bFullTick = 1;
    EXPECT_EQ(flash->StepParticles(), 0);
    EXPECT_EQ(steps, 1);
    // Both sets share the counter, so a total of 2 shows that the replaced set is no longer
    // stepped. The answer 7 comes back as 1.
    flash->SetParticleSet(new CountingParticles(&steps, 7));
    EXPECT_EQ(flash->StepParticles(), 1);
    EXPECT_EQ(steps, 2);
    flash->UnregisterNet(0);
    flash->Release();
}
