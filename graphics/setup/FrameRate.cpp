/*
 * Measures the frame rate from a ring of processor cycle stamps and prints it with draw and
 * texture-memory figures. DrawFrameStats stamps the frame, divides the intervals in the ring by
 * the time they span and publishes the result through PublishedFrameRate. ClearFrameHistory
 * restarts the ring, and the console entry moves the printed column.
 */
#include "graphics/setup/FrameRate.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CCycleCounter.h"
#include "core/ConsoleNames.h"
#include "graphics/CDebugScreen.h"
#include "graphics/device/DrawCounters.h"
#include "graphics/resources/CTextureManager.h"

namespace
{

constexpr int32_t FpsRow = 5;
constexpr int32_t DrawsRow = 6;
constexpr int32_t MemoryRow = 7;

} // namespace

float& PublishedFrameRate()
{
    static float rate = 20.0f;
    return rate;
}

FrameStatsState& FrameStats()
{
    static FrameStatsState state;
    return state;
}

void ClearFrameHistory()
{
    FrameStatsState& s = FrameStats();
    std::fill(std::begin(s.history), std::end(s.history), 0u);
    // With both indices at 0 the next frame is compared with itself, so it prints nothing and the
    // last published rate stays.
    s.next = 0;
    s.oldest = 0;
}

void DrawFrameStats()
{
    FrameStatsState& s = FrameStats();
    const uint64_t now = ReadTimeStampCounter();
    s.history[s.next] = now;
    s.next = (s.next + 1) % FrameStatsState::HistorySize;
    // The ring is full when next catches up with oldest; moving oldest on gives up the slot the
    // next frame overwrites. So at most 19 stamps count at a time.
    if (s.next == s.oldest)
        s.oldest = (s.oldest + 1) % FrameStatsState::HistorySize;

    const uint64_t elapsed = now - s.history[s.oldest];
    DrawCounters& counters = FrameDrawCounters();
    if (elapsed != 0)
    {
        if (CpuClockKHz == 0)
            MeasureCpuClock();
        // Stamps held, less one, are the intervals between them. With next 0 and oldest 1, -1
        // wraps to 19 stamps and so 18 intervals; over 0.6 seconds that is 30 frames per second.
        int32_t intervals = s.next - s.oldest;
        if (intervals < 0)
            intervals += FrameStatsState::HistorySize;
        intervals -= 1;
        const double seconds = static_cast<double>(elapsed) / (static_cast<double>(CpuClockKHz) * 1000.0);
        float& rate = PublishedFrameRate();
        rate = static_cast<float>(intervals / seconds);

        const CTextureManager* textures = CTextureManager::Current();
        const int64_t textureBytes = textures != nullptr ? textures->GetFrameTextureBytes() : 0;
        CDebugScreen::PrintAt(s.column, FpsRow, "FPS=%.2f  ", static_cast<double>(rate));
        CDebugScreen::PrintAt(s.column, DrawsRow, "TPF=%d == %f T/s", counters.drawCalls,
                              (counters.drawCalls / 1000) * 0.001 * static_cast<double>(rate));
        CDebugScreen::PrintAt(s.column, MemoryRow, "Mem=%.2fMB     ", static_cast<double>(textureBytes) / 1048576.0);
    }
    // The counters start afresh even when nothing was printed, so the next frame counts just its
    // own draws.
    counters = DrawCounters{};
}

void RegisterFrameStatsConsoleEntries()
{
    CConsoleVar column;
    column.InitInt(ConsoleNames::GraphStatsColumn, &FrameStats().column)
        .SetRange(0, CDebugScreen::Columns - 1)
        .SetHelp("The debug screen column of the frame-rate, draw and memory lines.");
    RegisterConsoleVar(column);
}
