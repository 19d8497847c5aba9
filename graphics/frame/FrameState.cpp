#include "graphics/frame/FrameState.h"

#include "core/CRefObject.h"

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
    GetFrameSwitches() = FrameSwitches();
}

uint32_t FrameNumber()
{
    return Frame().renderPass;
}
