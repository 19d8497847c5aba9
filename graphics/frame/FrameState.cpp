/*
 * Keeps the renderer's two shared state objects, created on first use, and resets them, releasing
 * the picked object before its pointer is overwritten and lost.
 */
#include "graphics/frame/FrameState.h"

#include "core/CRefObject.h"
#include "graphics/frame/ObjectPasses.h"

FrameState& Frame()
{
    static FrameState state;
    return state;
}

FrameSwitches& GetFrameSwitches()
{
    static FrameSwitches switches;
    return switches;
}

void ResetFrameState()
{
    FrameState& state = Frame();
    if (state.picked != nullptr)
        state.picked->Release();
    state = FrameState();
    ReleasePickedDynamicObject();
    GetFrameSwitches() = FrameSwitches();
}

uint32_t FrameNumber()
{
    return Frame().renderPass;
}
