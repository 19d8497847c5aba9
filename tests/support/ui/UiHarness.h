#pragma once

#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/device/GraphDriver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
class ScriptedInputBackend;
}

namespace testsupport
{

// One rectangle drawn through the drawing table's lit-rectangle entry.
struct SDrawnRect
{
    float x0, x1, y0, y1;
    float u0, u1, v0, v1;
    uint32_t colour;
    float z;
};

// Sets the window toolkit up for one test and puts everything back afterwards: the desktop and style tables
// empty, a 640 x 480 screen, a fake interface clock, toolkit hooks that record camera suspensions and sounds, and a
// drawing table that records rectangles and state changes (unless a real device draws). Input goes through the
// desktop's routers, directly or from a scripted input backend through the input module.
class UiHarness
{
public:
    // With recordDrawing false the drawing table is left as it is (a test on a real device).
    explicit UiHarness(bool recordDrawing = true);
    ~UiHarness();
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    void SetTick(uint32_t tick) { m_tick = tick; }
    uint32_t Tick() const { return m_tick; }
    // Advances the clock by one tick and runs the desktop's timer pass.
    void NextTick();
    // Runs the timer pass at the present tick.
    void RunTimers();

    int32_t Move(int32_t x, int32_t y, uint32_t flags = 0);
    // Left button down and up at a point (the answers of both routers).
    int32_t Press(int32_t x, int32_t y, uint32_t flags = 1);
    int32_t Release(int32_t x, int32_t y, uint32_t flags = 0);
    int32_t KeyDown(uint32_t key, uint32_t flags = 0);
    int32_t KeyUp(uint32_t key, uint32_t flags = 0);
    // Starts the input module over a scripted backend of the harness that hands its events to the desktop;
    // StepInput runs one frame of it.
    platform::ScriptedInputBackend& StartScriptedInput();
    int32_t StepInput();

    // The game state and whether a view controller exists, as the toolkit hooks answer them.
    int32_t gameState = 4;
    int32_t viewController = 0;
    // The interface's flag word (its low two bits name the edge sliding dialogs never use).
    uint32_t interfaceFlags = 0;
    // Every suspension (1) and resumption (0) of the game cameras, every sound played, every message-window
    // detach.
    std::vector<int32_t> cameraCalls;
    std::vector<int32_t> sounds;
    int32_t detaches = 0;

    // What the drawing table recorded.
    std::vector<SDrawnRect> rects;
    std::vector<std::string> calls;
    void ClearDrawn()
    {
        rects.clear();
        calls.clear();
    }

    static UiHarness* Current();

private:
    uint32_t m_tick = 0;
    GraphicsHooks m_savedGraphicsHooks;
    ToolkitHooks m_savedToolkitHooks;
    GraphDriverTable m_savedDriver;
    SItemDrawSettings m_savedSettings;
    int32_t m_savedWidth = 0;
    int32_t m_savedHeight = 0;
    std::unique_ptr<platform::ScriptedInputBackend> m_input;
};

} // namespace testsupport
