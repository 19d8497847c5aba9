#pragma once

#include <cstdint>

// How the main loop waits between frames. A frame is never begun before the frame period has passed since the
// last one began. While nothing changes on its own (the game is paused, or the window is minimised) the loop also
// waits for the window's events up to a longer idle period, so that an idle program uses little processor time
// and still answers input at once.
struct SFramePacing
{
    int64_t frameStart = 0;  // when the frame began, in cycles of the loop's clock
    int64_t now = 0;         // the time now, after the frame's work
    int64_t framePeriod = 0; // cycles
    int64_t cyclesPerMs = 1;
    bool paused = false;    // a game runs and its thread waits for the pause to end
    bool minimised = false; // nothing of the window shows
    bool capture = false;   // capture lock-step: one tick per frame, so frames must go on at their rate
};

struct SFrameWait
{
    // The rest of the frame period, slept in any case (0 gives the processor to other threads)...
    int32_t sleepMs = 0;
    // ...and, when not 0, this much more in which a window event ends the wait (the loop waits for events the whole
    // time, then sleeps what is left of the frame period).
    int32_t eventWaitMs = 0;
};

// Frames of a paused game: enough for the interface clock (a step every 50 ms) and the cursor.
constexpr int32_t PausedFramePeriodMs = 1000 / 30;
// Frames of a minimised window: the sound and the network go on being stepped.
constexpr int32_t MinimisedFramePeriodMs = 100;

SFrameWait DecideFrameWait(const SFramePacing& pacing);
