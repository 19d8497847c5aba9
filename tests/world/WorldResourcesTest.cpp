/*
 * Drives a world directly through its resource and per-step calls and checks the cell bytes,
 * countdowns, list sizes and trace lines that result. The fixture opens the trace log and sets
 * tick 77 before each test, so traced lines can be compared as whole strings, and puts the globals
 * back afterwards. Tests write the shared resource layer in place and then step the world a
 * counted number of times. The sequence and registry tests follow reference counts, since the
 * world's lists hold references to their objects.
 */
#include "app/state/GameFlowValues.h"
#include "core/NetTraceLog.h"
#include "core/TraceLog.h"
#include "objects/CExplosionSequence.h"
#include "script/mission/CAIW.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceCapture.h"
#include "tests/world/WorldFixture.h"

#include <string>
#include <vector>

namespace
{

// The fixture's world (64 x 64 cells at (64, 0), border 16) with network trace log 4 written offline and captured.
class WorldResources : public WorldFixture
{
protected:
    WorldResources()
    {
        OpenTraceLog(m_folder.Path().c_str());
        SetNetTraceSwitch(4, 1);
        SetNetTraceOffline(1);
        g_nGameTick = 77;
    }
    ~WorldResources() override
    {
        SetNetTraceOffline(0);
        SetNetTraceSwitch(4, 0);
        ResetNetTraceFiles();
        CloseTraceLog();
        g_nGameTick = 0;
    }

    // Answers a reference into the shared layer, so a test can set a cell as well as read it. Bit
    // 0x80 marks a cell that can hold resources and the low seven bits are its amount: 0x85 holds
    // 5.
    static uint8_t& Resource(int32_t x, int32_t y) { return CellLayers().resource[CellIndex(x, y)]; }
    std::vector<std::string> Lines() const { return m_trace.Channel(4); }

    testsupport::TempDir m_folder;
    testsupport::TraceCapture m_trace;
};

TEST_F(WorldResources, GrowSpeedAndMoneyValueSetTheirCountdownsAndTraceTheChange)
{
    // The period is spread over the steps: with 70 the entries are 10, 20 and so on up to 70. A
    // period of -1 puts -1 in each of them instead.
    world->SRGS(70);
    for (int32_t i = 0; i < CW::SRGSSteps; ++i)
        EXPECT_EQ(world->m_anSRGS[i], 10 * (i + 1)) << i;
    world->SRGS(-1);
    for (int32_t countdown : world->m_anSRGS)
        EXPECT_EQ(countdown, -1);
    EXPECT_EQ(world->GetResourceGrowSpeed(), -1);
    world->SMPR(0.25f);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"CW::SRGS 70 tick=77\n", "CW::SRGS -1 tick=77\n",
                                                 "CW::SMPR 0.250000 tick=77\n"}));

    // A negative period stops regrowth altogether.
    Resource(70, 5) = 0x81;
    for (int i = 0; i < 20; ++i)
        world->GrowResources();
    EXPECT_EQ(Resource(70, 5), 0x81);

    struct Case
    {
        int32_t value;
        int32_t stored;
    };
    // 127 is the largest amount that fits below bit 0x80, so larger values are cut to it. A
    // negative value is not: -1 comes back as 255, its low byte.
    for (const Case& c : {Case{200, 127}, Case{128, 127}, Case{127, 127}, Case{5, 5}, Case{0, 0}, Case{-1, 255}})
    {
        world->SetMaxResourcesPerGrid(c.value);
        EXPECT_EQ(world->GetMaxResourcesPerGrid(), c.stored) << c.value;
    }
}

TEST_F(WorldResources, TakingAnswersTheAmountBeforeTimesTheMoneyValue)
{
    Resource(70, 5) = 0x81;
    EXPECT_FLOAT_EQ(world->TakeResource(70, 5), 0.4f);
    EXPECT_EQ(Resource(70, 5), 0x80);
    EXPECT_EQ(world->TakeResource(70, 5), 0.0f);
    EXPECT_EQ(Resource(70, 5), 0x80);
    Resource(71, 5) = 0x85;
    EXPECT_FLOAT_EQ(world->TakeResource(71, 5), 2.0f);
    EXPECT_EQ(Resource(71, 5), 0x84);
    EXPECT_EQ(calls.Matching("MiniMapDrawCell"),
              (std::vector<std::string>{"MiniMapDrawCell 4 70 5 0", "MiniMapDrawCell 4 71 5 0"}));
}

TEST_F(WorldResources, RegrowthRunsItsSevenPhasesAndStopsAtTheMaximum)
{
    world->SRGS(7); // phase i waits i + 1 ticks, then fires on the next one
    world->SetMaxResourcesPerGrid(2);
    // Cell indices y * 256 + x: (70, 0) is phase 0, (76, 0) phase 6; (71, 0) has no resources, (72, 0) sits
    // outside the world.
    Resource(70, 0) = 0x80;
    Resource(76, 0) = 0x80;
    Resource(71, 0) = 0;
    // Index 1 * 256 + 63 = 319 leaves 4 when divided by 7, so the cell belongs to phase 4. It must
    // stay as it is because the world starts at x = 64.
    Resource(63, 1) = 0x80;
    world->GrowResources();
    EXPECT_EQ(Resource(70, 0), 0x80);
    world->GrowResources(); // phase 0 fires
    EXPECT_EQ(Resource(70, 0), 0x81);
    EXPECT_EQ(Resource(76, 0), 0x80);
    // Phase 6 starts at 7, so seven calls count it down and the eighth fires it. Firing loads the
    // full period again, here 7.
    for (int tick = 3; tick <= 8; ++tick)
        world->GrowResources();
    EXPECT_EQ(Resource(76, 0), 0x81); // phase 6 fired on tick 8
    EXPECT_EQ(world->m_anSRGS[6], 7);
    for (int tick = 0; tick < 40; ++tick)
        world->GrowResources();
    EXPECT_EQ(Resource(70, 0), 0x82);
    EXPECT_EQ(Resource(76, 0), 0x82);
    EXPECT_EQ(Resource(71, 0), 0);
    EXPECT_EQ(Resource(63, 1), 0x80);

    // Without resources in the level nothing grows.
    world->m_bHasResources = 0;
    Resource(70, 0) = 0x80;
    for (int tick = 0; tick < 20; ++tick)
        world->GrowResources();
    EXPECT_EQ(Resource(70, 0), 0x80);
}

TEST_F(WorldResources, PaintedResourceSurfaceFillsTheCellsItsFourCornersEnclose)
{
    world->SetMaxResourcesPerGrid(3); // painting fills 10 units whatever the maximum
    // Surfaces 2 and 3 both count as resource kinds. Of the cells here (90, 30) alone has all four
    // corners painted, so it alone is filled: 0x8A is bit 0x80 plus 10.
    for (const auto& [x, y] : {std::pair{90, 30}, {91, 30}, {90, 31}, {91, 31}})
        world->SetCellSurface(x % 2 == 0 ? 2 : 3, x, y);
    EXPECT_EQ(Resource(90, 30), 0x8A);
    EXPECT_EQ(Resource(91, 31), 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"CW::URON (90, 30) max tick=77\n"}));

    // Repainting one resource kind with the other changes nothing; losing one corner clears the cells around it.
    world->SetCellSurface(2, 91, 31);
    // Gives the neighbour an amount by hand, so that its clearing shows; (90, 31) and (91, 31)
    // hold nothing and leave no trace line.
    Resource(91, 30) = 0x83;
    world->SetCellSurface(0, 91, 31);
    EXPECT_EQ(Resource(90, 30), 0);
    EXPECT_EQ(Resource(91, 30), 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"CW::URON (90, 30) max tick=77\n", "CW::URON (90, 30) 0 tick=77\n",
                                                 "CW::URON (91, 30) 0 tick=77\n"}));

    // Inside the border nothing is filled; on the world's left or top edge nothing happens at all.
    m_trace.Clear();
    // The border is 16 cells wide from x = 64, so 79 is its last column and stays empty although
    // all four corners are painted.
    for (const auto& [x, y] : {std::pair{79, 30}, {80, 30}, {79, 31}, {80, 31}})
        world->SetCellSurface(2, x, y);
    EXPECT_EQ(Resource(79, 30), 0);
    Resource(64, 5) = 0x85;
    world->URON(2, 0, 64, 5);
    EXPECT_EQ(Resource(64, 5), 0x85);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(WorldResources, DelayedCreationsFireAfterTheirCountdown)
{
    world->AddDelayedCreation(-1, 70, 5, 0, 0, 0, 0);
    world->AddDelayedCreation(-1, 71, 5, 0, 0, 0, 2);
    world->AddDelayedCreation(-1, 72, 5, 0, 0, 0, 0);
    world->StepDelayedCreations();
    ASSERT_EQ(world->m_aDelayedCalls.GetSize(), 1);
    EXPECT_EQ(world->m_aDelayedCalls[0].x, 71);
    world->StepDelayedCreations();
    EXPECT_EQ(world->m_aDelayedCalls.GetSize(), 1);
    world->StepDelayedCreations(); // the third step fires a countdown of 2
    EXPECT_EQ(world->m_aDelayedCalls.GetSize(), 0);
}

TEST_F(WorldResources, MapSignsExpireWithTheirLifetime)
{
    // The fifth argument is the lifetime. One step ends 1 and 0, takes 3 to 2 and leaves -1, which
    // stands for no end.
    world->AddMapSign(1, 1, 0, 0, 1, 0);
    world->AddMapSign(2, 2, 0, 0, -1, 0);
    world->AddMapSign(3, 3, 0, 0, 0, 0);
    world->AddMapSign(4, 4, 0, 0, 3, 0);
    world->StepMapSigns();
    ASSERT_EQ(world->m_aMapSigns.GetSize(), 2);
    EXPECT_EQ(world->m_aMapSigns[0].x, 2);
    EXPECT_EQ(world->m_aMapSigns[1].lifetime, 2);
    world->StepMapSigns();
    world->StepMapSigns();
    ASSERT_EQ(world->m_aMapSigns.GetSize(), 1);
    EXPECT_EQ(world->m_aMapSigns[0].lifetime, -1);
    // Removing what is not there changes nothing.
    world->RemoveMapSign(2, 2, 0, 1);
    world->RemoveMapSignById(7);
    EXPECT_EQ(world->m_aMapSigns.GetSize(), 1);
}

// A sequence that runs for a number of steps and notes how often it was stepped (allocated outside the pool of
// its base).
class CountedSequence : public CExplosionSequence
{
public:
    // operator new is inherited, so without this pair the larger derived object would be asked
    // from the pool of the base.
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }

    CountedSequence(int32_t cellX, int32_t cellY, int32_t steps) : m_left(steps)
    {
        CShort3 position;
        // 256 units make a cell and 128 is half of one, so cell 70 gives 18048, its centre.
        position.SetU(static_cast<uint16_t>(cellX * 256 + 128), static_cast<uint16_t>(cellY * 256 + 128), 0);
        Start(-1, nullptr, position, CByte3(), 0);
    }
    // Answers 1 while steps remain and 0 on the last: with 2 steps the calls answer 1, then 0.
    int32_t Step(CW*) override
    {
        ++m_steps;
        return --m_left > 0 ? 1 : 0;
    }
    int32_t m_steps = 0;

private:
    int32_t m_left;
};

TEST_F(WorldResources, AreaEffectsStepInsideTheStepAreaAndLeaveWhenDone)
{
    auto* near = new CountedSequence(70, 10, 2);
    auto* far = new CountedSequence(100, 10, 1);
    near->AddRef();
    far->AddRef();
    world->AddAreaEffect(near); // the list takes these references
    world->AddAreaEffect(far);

    // Cell 70 lies within 64 to 80 and cell 100 does not. The default rectangle set later lifts
    // the limit.
    world->m_script->m_rcLimitedStep = CInt4(64, 0, 80, 64);
    world->StepAreaEffects();
    EXPECT_EQ(near->m_steps, 1);
    EXPECT_EQ(far->m_steps, 0);
    world->m_script->m_rcLimitedStep = CInt4();
    world->StepAreaEffects();
    EXPECT_EQ(near->m_steps, 2);
    EXPECT_EQ(far->m_steps, 1);
    EXPECT_EQ(world->m_aAreaEffects.GetSize(), 0);
    // The list gave its references back.
    EXPECT_EQ(near->GetRefCount(), 1);
    EXPECT_EQ(far->GetRefCount(), 1);
    near->Release();
    far->Release();
}

TEST_F(WorldResources, RegistriesHoldAReferencePerEntry)
{
    auto* a = new CountedSequence(70, 10, 1);
    world->AddObjectA(a);
    world->AddObjectA(a);
    world->AddObjectB(a);
    // One from creation, two from the repeated entries in A and one from B. Each removal takes out
    // one entry, not all entries for the object.
    EXPECT_EQ(a->GetRefCount(), 4);
    world->RemoveObjectA(a);
    world->RemoveObjectB(nullptr);
    world->RemoveObjectB(a);
    world->RemoveObjectB(a); // not there any more
    EXPECT_EQ(world->GetObjectsA().GetSize(), 1);
    EXPECT_EQ(world->GetObjectsB().GetSize(), 0);
    EXPECT_EQ(a->GetRefCount(), 2);
    world->RemoveObjectA(a);
    a->Release();
}

} // namespace
