// The frame time on the debug screen and the draw distance that follows it: the shortest of the last three frame
// times is kept between 1/18 s and 1/12 s by shrinking the distance at once after a slow frame and growing it by
// 0.25 a fast frame.
#include "app/state/GameFlowValues.h"
#include "core/CCycleCounter.h"
#include "core/Format.h"
#include "graphics/CDebugScreen.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/FrameSteps.h"
#include "graphics/terrain/DrawDistance.h"

#include <algorithm>
#include <limits>

namespace
{

constexpr uint32_t WorstRateWindowMs = 300;
constexpr float NoTime = 10000.0f;
constexpr float SlowFrame = 1.0f / 12.0f;
constexpr float FastFrame = 1.0f / 18.0f;
constexpr float ShrinkPerSecond = 25.0f;
constexpr float Growth = 0.25f;
constexpr int32_t Ring = 4;

const char LockText[] = "Lock                         ";

// The shortest of the last three frame times once three are known, else NoTime.
float BestRecentTime(FrameState& frame, float t)
{
    frame.frameTimes[frame.frameTimeWrite] = t;
    frame.frameTimeWrite = (frame.frameTimeWrite + 1) % Ring;
    if ((frame.frameTimeWrite - frame.frameTimeRead + Ring) % Ring != 3)
        return NoTime;
    float best = NoTime;
    for (int32_t k = 0; k < 3; ++k)
        best = std::min(best, frame.frameTimes[(frame.frameTimeRead + k) % Ring]);
    frame.frameTimeRead = (frame.frameTimeRead + 1) % Ring;
    return best;
}

} // namespace

void FrameTimeStep(uint64_t cycles)
{
    if (CpuClockKHz == 0)
        MeasureCpuClock();
    if (CpuClockKHz == 0)
        return;
    FrameState& frame = Frame();
    const float t = static_cast<float>(static_cast<double>(cycles) / (static_cast<double>(CpuClockKHz) * 1000.0));
    const float rate = t > 0.0f ? 1.0f / t : std::numeric_limits<float>::max();

    const uint32_t now = ReadTickCount();
    if (now - frame.windowStart > WorstRateWindowMs)
    {
        frame.worstFrameRate = 10000000.0f;
        frame.windowStart = now;
    }
    if (frame.worstFrameRate > rate)
        frame.worstFrameRate = rate;
    CDebugScreen::PrintAt(60, 3, "FT : %02.2f    %02.2f    ", frame.worstFrameRate, rate);

    const float best = BestRecentTime(frame, t);
    if (g_nGameState == GameStateFrontEnd)
        return;
    const DrawDistanceSettings& distance = GetDrawDistance();
    if (best > SlowFrame)
    {
        AddDrawDistance(-ShrinkPerSecond * best);
        CDebugScreen::PrintAt(5, 10, "AddDrawDistance %2.2f", -ShrinkPerSecond * best);
    }
    else if (best < FastFrame)
    {
        if (distance.lock == 0)
        {
            AddDrawDistance(Growth);
            CDebugScreen::PrintAt(5, 10, "%s", "AddDrawDistance +0.25");
        }
        else
            CDebugScreen::PrintAt(5, 10, "%s", LockText);
    }
    else
        CDebugScreen::PrintAt(5, 10, "%s", distance.lock != 0 ? LockText : "                          ");
}
