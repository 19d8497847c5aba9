#pragma once

#include <cstdint>

// The twenty profiling timers of the renderer, in the order they are registered. Several sections of one frame add
// into the same accumulator (the dynamic objects five times per view, the interface twice, ...).
struct FrameTimers
{
    uint64_t drawInterface = 0;
    uint64_t drawTerrain = 0;
    uint64_t collectObjects = 0;
    uint64_t prepareWater = 0;
    uint64_t drawWater = 0;
    uint64_t drawShadows = 0;
    uint64_t drawHeadLightBeams = 0;
    uint64_t drawStatics = 0;
    uint64_t drawCollectedTriangles = 0;
    uint64_t drawDynamics = 0;
    uint64_t drawBoxes = 0;
    uint64_t drawTunnels2 = 0;
    uint64_t drawRain = 0;
    uint64_t drawSnow = 0;
    uint64_t drawCursor = 0;
    uint64_t startToEnd = 0;
    uint64_t end = 0;
    uint64_t drawDisplay = 0;
    uint64_t checkView = 0;
    // Measured by the cursor pass around the selection frame; its parent is the main loop's renderer timer.
    uint64_t selectScreen = 0;
};

FrameTimers& GetFrameTimers();
// Registers the timers; parent is the main loop's renderer timer (null: none).
void RegisterFrameTimers(uint64_t* parent);
// The name a timer was registered under ("GraphDrawTerrain", ...); null for another address.
const char* GetFrameTimerName(const uint64_t* timer);

// Told of every timed section of the renderer as it starts (tests follow the order of the passes); null: nobody.
using FrameTimerObserver = void (*)(const uint64_t* timer);
void SetFrameTimerObserver(FrameTimerObserver observer);

// A timed section of the renderer: counts itself and adds its cycles to its timer.
class CFrameTimer
{
public:
    explicit CFrameTimer(uint64_t& timer);
    ~CFrameTimer();
    CFrameTimer(const CFrameTimer&) = delete;
    CFrameTimer& operator=(const CFrameTimer&) = delete;

    // Ends the section before the end of the scope.
    void Stop();

private:
    uint64_t* m_timer;
    uint64_t m_begin;
};
