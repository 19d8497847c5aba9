// Measures the game-logic thread's pacing: how evenly ticks follow each other at 30 ticks per second while the main
// loop runs its frames, and how much processor time the program uses while the game is paused.
//     bench_startup [seconds of ticking, default 10] [seconds paused, default 3]
#include "app/CMainWnd.h"
#include "app/CSystemClock.h"
#include "app/state/CGame.h"
#include "bench/BenchSupport.h"
#include "core/TraceLog.h"
#include "players/CGamePlayer.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

namespace
{

// Notes the time of every tick.
class TickRecorder : public CGamePlayer
{
public:
    void TickStep(uint32_t) override
    {
        // The game-logic thread appends here while main copies the list in Times(), so both hold
        // m_mutex; without it a growing vector could move its storage in the middle of the copy.
        std::lock_guard lock(m_mutex);
        m_times.push_back(CSystemClock::Instance().Now());
    }
    std::vector<int64_t> Times()
    {
        // The caller gets a copy made under the lock, which it can walk at leisure while further
        // ticks are still being recorded.
        std::lock_guard lock(m_mutex);
        return m_times;
    }

private:
    std::mutex m_mutex;
    std::vector<int64_t> m_times;
};

void RunFor(CMainWnd& window, double seconds)
{
    CSystemClock& clock = CSystemClock::Instance();
    // The clock counts nanoseconds, so 2.5 seconds become 2,500,000,000.
    const int64_t end = clock.Now() + static_cast<int64_t>(seconds * 1e9);
    // The time is checked only between frames, so the last frame may end a little after the limit;
    // zero or negative seconds run no frame.
    while (clock.Now() < end)
        window.RunFrame();
}

} // namespace

int main(int argc, char** argv)
{
    benchsupport::RunApart(argv[0], "none: an empty single game of one player");
    // atof gives 0 for text that is not a number, and the ticking phase then runs no frame.
    const double tickSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const double pausedSeconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    DiscardTraceLog();

    CMainWnd window(CSystemClock::Instance());
    auto* recorder = new TickRecorder;
    recorder->Init(1, 0, 0, CGamePlayer::ControlHuman, 1, 0, u"Bench");
    AddGamePlayer(recorder);
    CGame::WriteState(CGame::StateSingle);
    window.SetFrameRates(CMainWnd::DefaultFrameRate, 5);
    window.SetGameRate(CMainWnd::DefaultGameRate);
    window.RunGameThread(1);
    RunFor(window, tickSeconds);

    // Taken before the game thread is paused, so ticks may still arrive; they no longer change
    // this copy.
    const std::vector<int64_t> times = recorder->Times();
    const double nominalUs = 1e6 / CMainWnd::DefaultGameRate;
    double sum = 0;
    double sumSquares = 0;
    double worst = 0;
    // n ticks enclose n - 1 periods. The test also keeps the unsigned size from wrapping round
    // when no tick was recorded.
    const size_t periods = times.size() > 1 ? times.size() - 1 : 0;
    for (size_t i = 1; i < times.size(); ++i)
    {
        const double us = static_cast<double>(times[i] - times[i - 1]) / 1000.0;
        sum += us;
        sumSquares += us * us;
        // Early and late ticks count alike: against the nominal 33,333.3 us, a period of 30,000 us
        // deviates by 3,333.3 us.
        worst = std::fmax(worst, std::fabs(us - nominalUs));
    }
    const double mean = periods > 0 ? sum / static_cast<double>(periods) : 0;
    // Mean of the squares less the square of the mean: periods of 33,000 and 34,000 us give a mean
    // of 33,500 and a deviation of 500. Rounding can push the difference just below zero, where
    // sqrt would give NaN, hence the floor at 0.
    const double deviation =
        periods > 0 ? std::sqrt(std::fmax(0.0, sumSquares / static_cast<double>(periods) - mean * mean)) : 0;
    std::printf("ticks: %zu in %.1f s (nominal period %.1f us)\n", times.size(), tickSeconds, nominalUs);
    std::printf("tick period: mean %.1f us, standard deviation %.1f us, worst deviation %.1f us\n", mean, deviation,
                worst);

    window.PauseGameThread(1);
    const std::clock_t cpuStart = std::clock();
    RunFor(window, pausedSeconds);
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("paused: %.3f s of processor time in %.1f s (%.2f%% of one core)\n", cpuSeconds, pausedSeconds,
                100.0 * cpuSeconds / pausedSeconds);

    window.RunGameThread(0);
    CGame::CloseGame();
    return 0;
}
