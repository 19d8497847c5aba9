#include "core/INTERFACE3/MouseKbd.h"

#include <atomic>

namespace
{
std::atomic<int32_t> g_systemCursorMode{0};
}

MouseKbd::MouseKbd() = default;

MouseKbd::~MouseKbd() = default;

void MouseKbdActivate(int32_t /*active*/) {}

void FlushInput() {}

void HookMainWindow(platform::Window* /*window*/) {}

void SetSystemCursorMode(int32_t on)
{
    g_systemCursorMode = on != 0 ? 1 : 0;
}

int32_t IsSystemCursorMode()
{
    return g_systemCursorMode;
}

void ReadInterfaceSettings() {}

void FontCachesRelease() {}
