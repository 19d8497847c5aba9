#include "graphics/GraphicsRegistration.h"

#include "core/CTimerTable.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/setup/GraphSetup.h"

namespace
{

// The device layer's timers; the two creation timers are registered but measure nothing.
struct DeviceTimers
{
    uint64_t cycles[11] = {};
};

DeviceTimers& Timers()
{
    static DeviceTimers timers;
    return timers;
}

} // namespace

void RegisterGraphicsConsoleEntries()
{
    RegisterGraphDeviceConsoleEntries();
    RegisterGraphSetupConsoleEntries();
}

void RegisterGraphicsTimers()
{
    static constexpr const char* Names[11] = {
        "Direct3DCreateVertexBuffer", "Direct3DLockVertexBuffer", "Direct3DCopyToVertexBuffer",
        "Direct3DUnlockVertexBuffer", "Direct3DCreateIndexBuffer", "Direct3DLockIndexBuffer",
        "Direct3DCopyToIndexBuffer",  "Direct3DUnlockIndexBuffer", "Direct3DDrawIndexedPrimitive",
        "Particles_DrawDX2",          "Particles_DrawDX3"};
    for (int32_t i = 0; i < 11; ++i)
        CTimerTable::Instance().Register(Names[i], &Timers().cycles[i]);
    RegisterGraphSetupTimers();
}
