#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The largest values of the repeatable-time switches.
inline constexpr int32_t MaxFixedFrameTimeMs = 1000;
inline constexpr int32_t MaxFrameLockedTicks = 100;

// The quit code that ends both loops.
inline constexpr int32_t QuitCodeRequested = 1234;

// Process-wide state of the shell, shared by the main thread and the game-logic thread.
struct ShellState
{
    std::atomic<int32_t> quitCode{0};
    // Console switches (the console writes them as plain words; read them through Read).
    // Reaching the quit code ends the process at once with the exit code.
    int32_t exitAtOnce = 0;
    // Losing the focus pauses a campaign or single game.
    int32_t pauseWhenInactive = 1;
    // The game thread runs its ticks without waiting for their time.
    int32_t unpaced = 0;
    // Developers' repeatable time: milliseconds the main loop's clock moves per frame (0: the real time)...
    int32_t fixedFrameTime = 0;
    // ...and game ticks run for each frame, the frame waiting for them (0: ticks follow their time).
    int32_t frameLockedTicks = 0;
    // While set, the main window swallows mouse input.
    std::atomic<int32_t> inputIgnore{0};
    // The campaign that "-benchmark" names; started when the front end is first left. Main thread only.
    std::string benchmarkCampaign;
};

ShellState& Shell();

// Reads a switch that another thread may write.
inline int32_t ReadSwitch(int32_t& word)
{
    return std::atomic_ref<int32_t>(word).load(std::memory_order_relaxed);
}
// Writes a switch that another thread may read.
inline void WriteSwitch(int32_t& word, int32_t value)
{
    std::atomic_ref<int32_t>(word).store(value, std::memory_order_relaxed);
}
