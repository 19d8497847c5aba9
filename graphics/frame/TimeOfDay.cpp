/*
 * Works out a time of day on a scale of 0 to 255 and fills one shared light state with the level's
 * colours and sun direction for it. The clock step comes first, because the table lookups use the
 * time it leaves. A tunnel view then overwrites part of the result, and the final values are
 * copied into the scene light of the meshes, so these steps have to stay in this order.
 */
#include "graphics/frame/TimeOfDay.h"

#include "app/state/GameFlowValues.h"
#include "graphics/camera/CProjection.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/setup/GraphSetup.h"

#include <cmath>

namespace
{

constexpr int32_t CycleLength = 2550;
constexpr float CycleStep = 0.1f;
constexpr float DayScale = 255.0f;
constexpr float AngleUnit = 6.28f / 255.0f;

void Copy3(const float* from, float* to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// The table's row at t, or a zero row for an empty table.
template <int32_t N>
typename EnvTable<N>::Row RowAt(const EnvTable<N>& table, float t)
{
    typename EnvTable<N>::Row row{};
    table.Evaluate(t, row);
    return row;
}

// Red, green, blue and alpha x 255; an empty table leaves the colour as it was.
void WeatherColor(const EnvTable<5>& table, float t, float* color)
{
    if (table.rows.GetSize() == 0)
        return;
    const EnvTable<5>::Row row = RowAt(table, t);
    color[0] = row[1];
    color[1] = row[2];
    color[2] = row[3];
    color[3] = row[4] * 255.0f;
}

void UpdateClock(RendererLightState& light)
{
    if (DayCycleSwitch() != 0)
    {
        // Ten passes make one unit: pass 1234 gives 123.4, cut to 123 for both values, so in this
        // mode the float moves in whole steps too.
        const uint32_t c = Frame().renderPass % CycleLength;
        light.timeOfDay = static_cast<int32_t>(static_cast<float>(c) * CycleStep);
        light.time = static_cast<float>(light.timeOfDay);
        return;
    }
    const int64_t period = GetDayLength();
    const int64_t position = g_nDayLengthPercent > 0 ? static_cast<int64_t>(g_nGameTick.load()) : g_nDayPhase.load();
    // The remainder keeps the sign of the position, so a negative one is lifted into 0 to period -
    // 1. With a period of 1000 and position -250, d becomes 750, timeOfDay 191 and time 191.25.
    // The period must not be zero.
    int64_t d = position % period;
    if (d < 0)
        d += period;
    light.timeOfDay = static_cast<int32_t>(d * 255 / period);
    light.time = static_cast<float>(d) * DayScale / static_cast<float>(period);
}

} // namespace

void RendererLightState::SetFogColor(float r, float g, float b)
{
    fogColor[0] = r;
    fogColor[1] = g;
    fogColor[2] = b;
}

RendererLightState& GetLightState()
{
    static RendererLightState state;
    return state;
}

int32_t& DayCycleSwitch()
{
    static int32_t on = 0;
    return on;
}

void GraphUpdateTimeOfDay()
{
    RendererLightState& light = GetLightState();
    const CLevelEnvironment& env = GetLevelEnvironment();
    UpdateClock(light);
    const float t = light.time;

    const EnvTable<6>::Row sun = RowAt(env.diffuses, t);
    Copy3(&sun[3], light.sunColor);
    const EnvTable<4>::Row ambient = RowAt(env.ambients, t);
    Copy3(&ambient[1], light.ambient);
    Copy3(&ambient[1], light.ambientObjects);
    WeatherColor(env.rainDropColors, t, light.rainStart);
    WeatherColor(env.rainDropEndColors, t, light.rainEnd);
    WeatherColor(env.snowflakeColors, t, light.snowStart);
    WeatherColor(env.snowflakeEndColors, t, light.snowEnd);
    // The row is a temporary that lives until the end of the statement, long enough for Copy3 to
    // read it.
    Copy3(&RowAt(env.fogColors, t)[1], light.fogColor);
    Copy3(&RowAt(env.fogParameters, t)[1], light.fogCurve);
    Copy3(&RowAt(env.skyColors, t)[1], light.skyTint);

    const float azimuth = sun[1] * AngleUnit;
    const float elevation = sun[2] * AngleUnit;
    float direction[3] = {std::sin(azimuth) * std::cos(elevation), -std::cos(azimuth) * std::cos(elevation),
                          std::sin(elevation)};
    // The length is already 1 but for rounding, even for the zero row of an empty table, which
    // gives (0, -1, 0).
    const float length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    for (float& c : direction)
        c /= length;
    Copy3(direction, light.sunDirection);

    // Runs after the lookups so that its values win. The fog curve, the water tint and the weather
    // colours keep their table values.
    if (CProjection::GetCurrentCamera().tunnel != 0)
    {
        light.SetFogColor(0.0f, 0.0f, 0.0f);
        Copy3(light.tunnelAmbient, light.ambient);
        Copy3(light.tunnelAmbient, light.ambientObjects);
        light.sunColor[0] = light.sunColor[1] = light.sunColor[2] = 0.0f;
        Copy3(light.tunnelSunDirection, light.sunDirection);
    }

    // The meshes' scene light.
    GraphSetupState& scene = GraphSetupData();
    Copy3(light.sunDirection, scene.lightDirection);
    Copy3(light.sunColor, scene.sun);
    Copy3(light.ambient, scene.ambient);
    Copy3(light.ambientObjects, scene.meshAmbient);
}
