// The active object's step: hit-point and magic regeneration and the changes of hit points and magic points.
#include "tests/objects/ActiveTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Hit points regenerate every 5 ticks, magic every 3; magic base 40, produced units start with 25 percent.
constexpr const char* kRegenTypes = R"(
category type 5
record "Healer" size 92 @0 0x111 @1 "M1" @23 100 @36 5 @37 3 @38 40 @39 25
record "Plain" size 92 @0 0x111 @1 "M1" @23 100
)";

} // namespace

// Each case makes its own unit from the loaded types and drives it with direct calls. Healer has
// both regeneration periods and a magic base, while Plain has neither and serves as the
// counterexample.
class ActiveRegen : public ActiveFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, and the types must be loaded before a test calls
        // Make, which looks the records up by name.
        ActiveFixture::SetUp();
        LoadTypes(kRegenTypes);
    }
    // One Step call counts as one tick of the countdowns, so a full hit-point period is 5 calls
    // and a full magic period is 3.
    static void StepTimes(CActive* unit, int32_t ticks)
    {
        for (int32_t i = 0; i < ticks; ++i)
            unit->Step(0);
    }
};

TEST_F(ActiveRegen, HitPointsGrowOnTheirCountdown)
{
    activetest::TestActive* unit = Make("Healer");
    unit->SetHitPoints(90);
    EXPECT_EQ(unit->IsRegeneratingHP(), 1);
    StepTimes(unit, 4);
    EXPECT_EQ(unit->GetHitPoints(), 90);
    StepTimes(unit, 1);
    EXPECT_EQ(unit->GetHitPoints(), 91); // amount 1, countdown restarted
    EXPECT_EQ(unit->IsRegeneratingHP(), 1);
    // The regeneration channel adds its strength.
    unit->ApplyEffect2(3, -1, 0);
    // The type's amount 1 and the channel's strength 3 add up in one period: 91 + 1 + 3 = 95.
    StepTimes(unit, 5);
    EXPECT_EQ(unit->GetHitPoints(), 95);
    // A negative amount regenerates nothing but the countdown restarts.
    unit->AdjustHPRegenAmount(3, 0); // 1 - 3 = -2
    EXPECT_EQ(unit->GetHPRegenAmount(), -2);
    // The channel has to be gone before the negative amount is tested: with its strength still
    // counted, -2 + 3 = 1 would heal a point.
    unit->ExpireEffects();
    unit->ExpireEffects();
    StepTimes(unit, 5);
    EXPECT_EQ(unit->GetHitPoints(), 95);
    EXPECT_EQ(unit->IsRegeneratingHP(), 1);
    unit->Release();
}

TEST_F(ActiveRegen, AFullObjectStaysFullWithItsCountdownStopped)
{
    activetest::TestActive* unit = Make("Healer");
    unit->SetHitPoints(90);
    unit->SetHitPoints(100); // healed outside the countdown
    // The bit is cleared so that the check below can only see it set again by the steps.
    unit->ClearFlagBits(CActive::FlagRefresh);
    StepTimes(unit, 5);
    EXPECT_EQ(unit->GetHitPoints(), 100);
    EXPECT_NE(unit->GetFlags() & CActive::FlagRefresh, 0u);
    EXPECT_EQ(unit->IsRegeneratingHP(), 0);
    // Two more whole periods show that the countdown does not start again by itself at full hit
    // points.
    StepTimes(unit, 10);
    EXPECT_EQ(unit->IsRegeneratingHP(), 0);
    unit->Release();
}

TEST_F(ActiveRegen, MagicIsUsedAndRegainedInFloat)
{
    activetest::TestActive* unit = Make("Healer");
    EXPECT_EQ(unit->GetMaxMagicPoints(), 40);
    unit->UseMagicPointsF(2.5f);
    EXPECT_EQ(unit->GetMagicPointsF(), 37.5f);
    EXPECT_EQ(unit->IsRegeneratingMagic(), 1);
    // One magic period adds a whole point and keeps the fraction: 37.5 + 1 = 38.5.
    StepTimes(unit, 3);
    EXPECT_EQ(unit->GetMagicPointsF(), 38.5f);
    unit->UseMagicPoints(100); // more than is left
    EXPECT_EQ(unit->GetMagicPointsF(), 0.0f);
    EXPECT_EQ(unit->AddMagicPoints(10), 1);
    EXPECT_EQ(unit->GetMagicPoints(), 10);
    // Taking 25 from 10 stops at 0 and still answers 1, because the points changed.
    EXPECT_EQ(unit->AddMagicPoints(-25), 1);
    EXPECT_EQ(unit->GetMagicPoints(), 0);
    EXPECT_EQ(unit->RefillMagic(), 1);
    EXPECT_EQ(unit->RefillMagic(), 0);
    EXPECT_EQ(unit->AddMagicPoints(5), 0); // already full
    // The pool is full at 40 here, so the start value replaces the points and is not added to
    // them.
    unit->InitProducedMagic();
    EXPECT_EQ(unit->GetMagicPoints(), 10); // 25 percent of 40
    unit->SetMagicPoints(0x10005);          // the low 16 bits
    EXPECT_EQ(unit->GetMagicPoints(), 5);
    unit->Release();
}

TEST_F(ActiveRegen, MagicMaximumFollowsPercentFlatAndBase)
{
    // A negative percent stands for a decrease. With keepFull a full unit's points move with the
    // maximum; without it they stay at 40 under a maximum of 60.
    struct Case
    {
        int32_t percent;
        int32_t keepFull;
        int32_t maximum;
        int32_t points;
    };
    // Base 40 at full magic: raised by 50 percent.
    const Case cases[] = {{50, 1, 60, 60}, {50, 0, 60, 40}, {-50, 1, 20, 20}};
    for (const Case& c : cases)
    {
        activetest::TestActive* unit = Make("Healer");
        if (c.percent >= 0)
            EXPECT_EQ(unit->AdjustMagicPercent(c.percent, 1, c.keepFull), 1);
        else
            EXPECT_EQ(unit->AdjustMagicPercent(-c.percent, 0, c.keepFull), 1);
        EXPECT_EQ(unit->GetMaxMagicPoints(), c.maximum);
        EXPECT_EQ(unit->GetMagicPoints(), c.points) << c.percent << " " << c.keepFull;
        unit->Release();
    }
    activetest::TestActive* unit = Make("Healer");
    EXPECT_EQ(unit->AdjustMagicFlat(5, 1, 1), 1);
    EXPECT_EQ(unit->GetMaxMagicPoints(), 45);
    unit->SetExperienceLevel(2); // 20 percent of the base more
    // The level's share is taken from the base alone: 40 + 5 + 20 percent of 40 = 53. Taken from
    // 45 it would give 54.
    EXPECT_EQ(unit->GetMaxMagicPoints(), 53);
    // The base of a unit with magic is held between 1 and MaxMagicBase, so 40 - 100 ends at 1.
    EXPECT_EQ(unit->AdjustMagicBase(-100), 1);
    EXPECT_EQ(unit->GetMagicBase(), 1);
    EXPECT_EQ(unit->AdjustMagicBase(40000), 1);
    EXPECT_EQ(unit->GetMagicBase(), CActive::MaxMagicBase);
    unit->Release();

    // A type without a magic base refuses each adjustment with 0, and points set directly stay at
    // 0.
    activetest::TestActive* plain = Make("Plain");
    EXPECT_EQ(plain->AdjustMagicBase(10), 0);
    EXPECT_EQ(plain->GetMagicBase(), 0);
    EXPECT_EQ(plain->AdjustMagicPercent(10, 1, 1), 0);
    plain->SetMagicPoints(5);
    EXPECT_EQ(plain->GetMagicPoints(), 0);
    plain->Release();
}

TEST_F(ActiveRegen, HealingStaysWithinOneAndTheMaximum)
{
    struct Case
    {
        int32_t start;
        int32_t amount;
        int32_t answer;
        int32_t hitPoints;
    };
    // The answer is 1 when the hit points changed. 90 + 30 is cut to 100, and 10 - 50 stops at 1,
    // so a negative amount hurts but never kills.
    const Case cases[] = {
        {100, 5, 0, 100}, {50, 20, 1, 70}, {90, 30, 1, 100}, {10, -50, 1, 1}, {100, -30, 1, 70},
    };
    for (const Case& c : cases)
    {
        activetest::TestActive* unit = Make("Healer");
        unit->SetHitPoints(static_cast<uint16_t>(c.start));
        EXPECT_EQ(unit->Heal(c.amount), c.answer) << c.start << " " << c.amount;
        EXPECT_EQ(unit->GetHitPoints(), c.hitPoints) << c.start << " " << c.amount;
        unit->Release();
    }
    activetest::TestActive* unit = Make("Healer");
    // A full unit answers 0, as Heal does.
    EXPECT_EQ(unit->HealFull(), 0);
    unit->SetHitPoints(3);
    EXPECT_EQ(unit->HealFull(), 1);
    EXPECT_EQ(unit->GetHitPoints(), 100);
    unit->Release();
}
