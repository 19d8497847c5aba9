/*
 * Stores the last game state it is told in an atomic, which starts at 5.
 */
#include "graphics/CProjection.h"

#include <atomic>

namespace
{
std::atomic<int32_t> g_cameraGameState{5};
}

void CProjection::Step() {}

void CProjection::TickCameras() {}

void CProjection::SetGameState(int32_t state)
{
    g_cameraGameState = state;
}

void CProjection::ReleaseObjectReference() {}

void ResetProjection() {}
