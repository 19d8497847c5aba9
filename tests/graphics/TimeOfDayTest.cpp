// The time of day from the game clock and the environment's colours at that time.
#include "graphics/frame/TimeOfDay.h"

#include "app/state/GameFlowValues.h"
#include "graphics/camera/CProjection.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/setup/GraphSetup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Checks how a table of rows keyed by time is evaluated, and how one update call turns the game
// tick into a time of day and fills the shared light state from such tables. AddRow fills the
// tables row by row, with the time in column 0, for both the plain table tests and the tests that
// use the level environment. The fixture's tests set global inputs, call GraphUpdateTimeOfDay and
// then read GetLightState, so the order of input, update and check matters. Those globals outlive
// a test, which is why the fixture resets them on both sides.
template <int32_t N>
void AddRow(EnvTable<N>& table, std::array<float, N> row)
{
    table.rows.SetSize(table.rows.GetSize() + 1);
    table.rows[table.rows.GetSize() - 1] = row;
}

TEST(EnvTable, EvaluateInterpolatesAndClamps)
{
    EnvTable<4> table;
    AddRow<4>(table, {0, 0, 0, 0});
    AddRow<4>(table, {100, 1, 0, 0});
    AddRow<4>(table, {200, 0, 0, 0});
    struct Case
    {
        float t;
        float value;
        int32_t result;
    };
    // Halfway between rows 0 and 100 the value is 0.5. A time past the last row, 230 against 200,
    // still yields the last row's values but returns -1 instead of 0.
    const Case cases[] = {{50, 0.5f, 0}, {150, 0.5f, 0}, {100, 1.0f, 0}, {230, 0.0f, -1}};
    for (const Case& c : cases)
    {
        EnvTable<4>::Row out{};
        EXPECT_EQ(table.Evaluate(c.t, out), c.result) << c.t;
        EXPECT_FLOAT_EQ(out[1], c.value) << c.t;
    }

    EnvTable<4> clamped;
    AddRow<4>(clamped, {20, 0.25f, 0, 0});
    AddRow<4>(clamped, {40, 0.75f, 0, 0});
    EnvTable<4>::Row out{};
    // Before the first time the first row is held, and after the last time the last row is;
    // nothing is extrapolated or wrapped round to the other end.
    clamped.Evaluate(10, out);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    clamped.Evaluate(41, out);
    EXPECT_FLOAT_EQ(out[1], 0.75f);

    EnvTable<4> single;
    AddRow<4>(single, {128, 0.5f, 0, 0});
    // With one row there is no interval to interpolate over, so times before, at and after 128
    // give the same values.
    for (float t : {0.0f, 128.0f, 255.0f})
    {
        EnvTable<4>::Row row{};
        single.Evaluate(t, row);
        EXPECT_FLOAT_EQ(row[1], 0.5f) << t;
    }
}

TEST(EnvTable, RowsOfOneTimeAreStepsNotDivisions)
{
    EnvTable<4> table;
    AddRow<4>(table, {0, 0, 0, 0});
    AddRow<4>(table, {100, 0.2f, 0, 0});
    AddRow<4>(table, {100, 0.8f, 0, 0});
    AddRow<4>(table, {200, 1.0f, 0, 0});
    EnvTable<4>::Row out{};
    // Time 150 lies between the second row of time 100 and the row of 200, so the result is
    // halfway from 0.8 to 1.0, not from 0.2.
    EXPECT_EQ(table.Evaluate(150, out), 0);
    EXPECT_FLOAT_EQ(out[1], 0.9f);
    EnvTable<4> two;
    AddRow<4>(two, {100, 0.2f, 0, 0});
    AddRow<4>(two, {100, 0.8f, 0, 0});
    // Here the interval has zero length, so interpolating would divide by zero; the later row of
    // the same time wins.
    two.Evaluate(100, out);
    EXPECT_FLOAT_EQ(out[1], 0.8f);
}

class TimeOfDay : public ::testing::Test
{
protected:
    TimeOfDay()
    {
        ResetGameFlowValues();
        CLevelEnvironment::Instance().Clear();
        GetLightState() = RendererLightState();
        CProjection::GetCurrentCamera() = CCamera();
    }
    ~TimeOfDay() override
    {
        // The day cycle switch and the frame state are reset here as well, because the Clock test
        // changes both and later tests expect time to come from the game tick.
        ResetGameFlowValues();
        CLevelEnvironment::Instance().Clear();
        GetLightState() = RendererLightState();
        CProjection::GetCurrentCamera() = CCamera();
        DayCycleSwitch() = 0;
        ResetFrameState();
    }
};

TEST_F(TimeOfDay, Clock)
{
    struct Case
    {
        int32_t dayLength;
        uint32_t tick;
        int32_t i;
        float t;
    };
    // At 100 percent a day is 16384 ticks mapped to 0 up to 255: tick 8192 gives 127.5, whose
    // whole part is 127, and tick 16384 wraps to 0. At 50 percent 8192 ticks are already a whole
    // day. Length 0 gives the fixed time 95.625, three eighths of 255.
    const Case cases[] = {
        {100, 0, 0, 0.0f},      {100, 16383, 254, 16383 * 255.0f / 16384},
        {100, 16384, 0, 0.0f},  {100, 8192, 127, 127.5f},
        {0, 5000, 95, 95.625f}, {50, 8192, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        g_nDayLengthPercent = c.dayLength;
        g_nGameTick = c.tick;
        GraphUpdateTimeOfDay();
        EXPECT_EQ(GetLightState().timeOfDay, c.i) << c.dayLength << " " << c.tick;
        EXPECT_FLOAT_EQ(GetLightState().time, c.t) << c.dayLength << " " << c.tick;
    }

    DayCycleSwitch() = 1;
    // With the switch on, time follows the render pass instead of the tick: ten passes make one
    // unit and 2550 a day. The remaining 1009 passes give exactly 100.0, so the tenths are dropped
    // from the float too.
    Frame().renderPass = 2550 + 1009;
    GraphUpdateTimeOfDay();
    EXPECT_EQ(GetLightState().timeOfDay, 100);
    EXPECT_FLOAT_EQ(GetLightState().time, 100.0f);
}

TEST_F(TimeOfDay, ColoursOfTheDay)
{
    CLevelEnvironment& e = CLevelEnvironment::Instance();
    // Sun in the south at 45 degrees (azimuth 0, elevation 255 / 8).
    AddRow<6>(e.diffuses, {0, 0, 255.0f / 8, 0.9f, 0.8f, 0.7f});
    AddRow<4>(e.ambients, {0, 0.1f, 0.2f, 0.3f});
    AddRow<4>(e.fogColors, {0, 0.5f, 0.6f, 0.7f});
    AddRow<4>(e.fogParameters, {0, 2, 3, 4});
    AddRow<4>(e.skyColors, {0, 0.3f, 0.3f, 0.9f});
    AddRow<5>(e.rainDropColors, {0, 0.1f, 0.1f, 0.1f, 0.5f});
    AddRow<5>(e.rainDropEndColors, {0, 0.9f, 0.9f, 0.9f, 0.25f});
    GraphUpdateTimeOfDay();
    const RendererLightState& light = GetLightState();
    EXPECT_FLOAT_EQ(light.sunColor[1], 0.8f);
    EXPECT_FLOAT_EQ(light.ambientObjects[2], 0.3f);
    EXPECT_FLOAT_EQ(light.fogColor[0], 0.5f);
    EXPECT_FLOAT_EQ(light.fogCurve[2], 4.0f);
    EXPECT_FLOAT_EQ(light.skyTint[2], 0.9f);
    // The fourth rain value is scaled by 255, so 0.5 becomes 127.5, while the three colour values
    // stay as the table has them.
    EXPECT_FLOAT_EQ(light.rainStart[3], 127.5f);
    EXPECT_FLOAT_EQ(light.rainEnd[0], 0.9f);
    // A full turn is 6.28 here, not two pi. The difference at this angle is about 0.0004, far more
    // than the tolerance of 1e-6.
    const float e45 = 6.28f / 8.0f;
    EXPECT_NEAR(light.sunDirection[0], 0.0f, 1e-6);
    EXPECT_NEAR(light.sunDirection[1], -std::cos(e45), 1e-6);
    EXPECT_NEAR(light.sunDirection[2], std::sin(e45), 1e-6);
    // The meshes' scene light follows.
    EXPECT_FLOAT_EQ(GraphSetupData().sun[0], 0.9f);
    EXPECT_FLOAT_EQ(GraphSetupData().meshAmbient[1], 0.2f);
    EXPECT_FLOAT_EQ(GraphSetupData().lightDirection[2], light.sunDirection[2]);
}

TEST_F(TimeOfDay, EmptyTablesGiveZeroButRainKeepsItsColours)
{
    RendererLightState& light = GetLightState();
    // Non-zero values are planted first, so a zero afterwards proves that the update wrote it, and
    // an unchanged 0.5 proves that it left the rain alone.
    light.SetFogColor(1, 1, 1);
    light.ambient[0] = 1.0f;
    light.rainStart[0] = 0.5f;
    GraphUpdateTimeOfDay();
    EXPECT_EQ(light.fogColor[0], 0.0f);
    EXPECT_EQ(light.ambient[0], 0.0f);
    EXPECT_EQ(light.rainStart[0], 0.5f);
}

TEST_F(TimeOfDay, TunnelViewIsBlackFogWithoutSun)
{
    CLevelEnvironment& e = CLevelEnvironment::Instance();
    AddRow<6>(e.diffuses, {0, 10, 20, 1, 1, 1});
    AddRow<4>(e.fogColors, {0, 1, 1, 1});
    AddRow<4>(e.ambients, {0, 0.9f, 0.9f, 0.9f});
    // The tables hold bright values on purpose: the tunnel flag must override them, giving ambient
    // 0.3 instead of 0.9 and the default tunnel sun direction instead of the row's angles.
    CProjection::GetCurrentCamera().tunnel = 1;
    GraphUpdateTimeOfDay();
    const RendererLightState& light = GetLightState();
    for (int32_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ(light.fogColor[c], 0.0f);
        EXPECT_EQ(light.sunColor[c], 0.0f);
        EXPECT_FLOAT_EQ(light.ambient[c], 0.3f);
        EXPECT_FLOAT_EQ(light.ambientObjects[c], 0.3f);
        EXPECT_FLOAT_EQ(light.sunDirection[c], RendererLightState().tunnelSunDirection[c]);
    }
}

} // namespace
