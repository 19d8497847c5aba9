/*
 * Handles the console text that starts or ends an area scene. The gate is tested first, then the
 * word "end", and only then are four numbers read. The numbers are rounded outwards to the grid,
 * cut to the world's bounds and passed to CGame, which starts the scene.
 */
#include "app/AreaSceneCommand.h"

#include "app/ConsoleScan.h"
#include "app/DeveloperConsole.h"
#include "app/state/CGame.h"
#include "core/CInt4.h"
#include "core/CStr.h"
#include "core/TraceLog.h"
#include "world/CW.h"

#include <algorithm>
#include <string>

namespace
{

constexpr int32_t GridStep = 16;

int32_t FloorToGrid(int32_t v)
{
    // Division truncates towards zero, so negative values are rounded up in magnitude first: 21
    // gives 16, -5 gives -16.
    return v >= 0 ? v / GridStep * GridStep : -((-v + GridStep - 1) / GridStep * GridStep);
}

int32_t CeilToGrid(int32_t v)
{
    // Mirrors the floor: 21 becomes -21, floors to -32 and returns as 32.
    return -FloorToGrid(-v);
}

} // namespace

int32_t ConsoleAreaScene(const char* text)
{
    if (!DeveloperGateOpen() || text == nullptr)
        return 0;
    std::string word;
    if (ScanAll(text, "%s", nullptr, &word) && word == "end")
    {
        if (!CGame::IsAreaSceneRunning())
            return 0;
        RequestAreaSceneEnd();
        TraceLog("Game.AreaScene: ends at tick %u\n", CGame::GetGameTick());
        return 1;
    }
    int32_t v[4] = {0, 0, 0, 0};
    int32_t more[4] = {0, 0, 0, 0};
    std::string rest;
    CW* world = ShownWorld();
    // The second scan asks for one word more than the four numbers; five results mean trailing
    // text, and the command is refused.
    if (world == nullptr || world != CGame::GetCurrentWorld() || !ScanAll(text, "%d %d %d %d", v) ||
        ScanArgs(text, "%d %d %d %d %s", more, &rest) == 5)
        return 0;
    const CInt4& bounds = world->m_rect;
    const CInt4 rect(std::max(FloorToGrid(v[0]), bounds.left), std::max(FloorToGrid(v[1]), bounds.top),
                     std::min(CeilToGrid(v[2]), bounds.right), std::min(CeilToGrid(v[3]), bounds.bottom));
    // An area outside the world turns empty when cut: with a right bound of 128, X1 = 200 gives
    // left 192, so no start is tried.
    if (rect.left >= rect.right || rect.top >= rect.bottom ||
        CGame::StartAreaSceneAt(world, rect, CStr("AreaScene")) == 0)
    {
        TraceLog("Game.AreaScene: no scene of %d %d %d %d\n", v[0], v[1], v[2], v[3]);
        return 0;
    }
    TraceLog("Game.AreaScene: %d %d %d %d from tick %u\n", rect.left, rect.top, rect.right, rect.bottom,
             CGame::GetGameTick());
    return 1;
}

void RegisterAreaSceneCommand()
{
    RegisterTextCommand({"Game.AreaScene"}, ConsoleAreaScene,
                        "Game.AreaScene X1 Y1 X2 Y2: plays the area as an area scene; \"end\" ends it (debugging "
                        "switch).");
}
