#pragma once

// The interface the saved-interface-block fuzz target loads into and its seeds are written from: cameras on worlds
// 0, 0, 1, 3 and none; views 0 and 1 showing worlds 0 and 1; worlds 0 to 2. An input's first byte picks the
// variant: bit 0 the network block, bits 1-2 its world, bit 3 the editor, bit 4 a player who joined a running game.
#include "core/MathTables.h"
#include "graphics/camera/CCamera.h"
#include "graphics/camera/CProjection.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceSavedState.h"

#include <cstdint>
#include <cstdlib>

namespace fuzzinterface
{

inline bool g_joined = false;

inline void SetUp(uint8_t mode)
{
    InitMathTables();
    ResetInterfaceState();
    ResetProjection();
    CProjection::SetGameState(1);
    const int32_t worlds[] = {0, 0, 1, 3, -1};
    float x = 10.0f;
    for (int32_t world : worlds)
    {
        CCamera& camera = *CProjection::GetCamera(CProjection::AddCamera());
        camera.world = world;
        camera.SetView(x, x + 4.0f, 14.0f, 0.5f, 0.75f, 1);
        x += 9.0f;
    }
    g_joined = (mode & 0x10) != 0;
    InterfaceBlockHooks hooks;
    hooks.viewWorldSlot = [](int32_t view) { return view >= 0 && view < 2 ? view : -1; };
    hooks.worldExists = [](int32_t slot) { return slot >= 0 && slot <= 2; };
    // Only a slot the block may name reaches the switch.
    hooks.switchViewToWorld = [](int32_t view, int32_t slot)
    {
        if (view < 0 || view > 2 || slot < 0 || slot > 2)
            std::abort();
    };
    hooks.joinedRunningGame = [] { return g_joined; };
    SetInterfaceBlockHooks(hooks);
    if ((mode & 0x08) != 0)
        GetInterfaceState().mode = InterfaceMode::Editor;
}

inline int32_t Network(uint8_t mode)
{
    return mode & 1;
}

inline int32_t World(uint8_t mode)
{
    return (mode >> 1) & 3;
}

inline void TearDown()
{
    SetInterfaceBlockHooks(InterfaceBlockHooks{});
    ResetInterfaceState();
    ResetProjection();
}

} // namespace fuzzinterface
