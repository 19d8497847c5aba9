#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The quit code that ends both loops.
inline constexpr int32_t QuitCodeRequested = 1234;

// Process-wide state of the shell, shared by the main thread and the game-logic thread.
struct ShellState
{
    std::atomic<int32_t> quitCode{0};
    // What the program returns; a script sets it (benchmark campaigns report their result this way).
    std::atomic<int32_t> exitCode{0};
    // Console switch: reaching the quit code ends the process at once with the exit code.
    std::atomic<int32_t> exitAtOnce{0};
    // Console switch: losing the focus pauses a campaign or single game.
    std::atomic<int32_t> pauseWhenInactive{1};
    // While set, the main window swallows mouse input.
    std::atomic<int32_t> inputIgnore{0};
    // The campaign that "-benchmark" names; started when the front end is first left. Main thread only.
    std::string benchmarkCampaign;
};

ShellState& Shell();
