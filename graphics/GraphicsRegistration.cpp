/*
 * Gathers the start-up registration of the graphics modules in two functions, one for console
 * entries and one for profiler timers. Most of the work is passed on to the modules' own register
 * functions; the timers of the device layer are entered into the timer table directly, by name and
 * counter address.
 */
#include "graphics/GraphicsRegistration.h"

#include "core/CTimerTable.h"
#include "graphics/CDebugScreen.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/frame/FrameConsole.h"
#include "graphics/frame/FrameTimers.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/ParticleDraw.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/setup/FrameRate.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/setup/Screenshots.h"
#include "graphics/terrain/TerrainFeatures.h"
#include "graphics/terrain/TerrainTimers.h"
#include "graphics/terrain/WaterFoam.h"

// Nothing here remembers an earlier call, so a second one would hand over every list again. A
// module that gains console entries of its own needs its register call added to this list.
void RegisterGraphicsConsoleEntries()
{
    RegisterGraphDeviceConsoleEntries();
    RegisterGraphSetupConsoleEntries();
    RegisterMeshTransformConsoleEntries();
    RegisterCameraConsoleEntries();
    RegisterMeshConsoleEntries();
    RegisterStaticMeshConsoleEntries();
    RegisterFrameConsoleEntries();
    RegisterTextureConsoleEntries();
    RegisterDebugScreenConsoleEntries();
    RegisterFrameStatsConsoleEntries();
    RegisterScreenshotConsoleEntries();
    RegisterTerrainConsoleEntries();
    RegisterWaterConsoleEntries();
    RegisterParticleConsoleEntries();
    RegisterParticleDrawConsoleEntries();
}

// The pointer is passed on to the frame timers alone and is not read here; the header's default
// makes it null.
void RegisterGraphicsTimers(uint64_t* rendererTimer)
{
    RegisterFrameTimers(rendererTimer);
    RegisterTerrainTimers();
    // The two creation timers are registered but measure nothing.
    DeviceTimers& t = GetDeviceTimers();
    CTimerTable& table = CTimerTable::Instance();
    // The table is given the address of a field in the shared DeviceTimers record, which is why t
    // has to be a reference: the fields of a local copy would be gone after the return. Name and
    // field are paired by hand, and the compiler does not notice a pair that is swapped.
    table.Register("Direct3DCreateVertexBuffer", &t.createVertexBuffer);
    table.Register("Direct3DLockVertexBuffer", &t.lockVertexBuffer);
    table.Register("Direct3DCopyToVertexBuffer", &t.copyToVertexBuffer);
    table.Register("Direct3DUnlockVertexBuffer", &t.unlockVertexBuffer);
    table.Register("Direct3DCreateIndexBuffer", &t.createIndexBuffer);
    table.Register("Direct3DLockIndexBuffer", &t.lockIndexBuffer);
    table.Register("Direct3DCopyToIndexBuffer", &t.copyToIndexBuffer);
    table.Register("Direct3DUnlockIndexBuffer", &t.unlockIndexBuffer);
    table.Register("Direct3DDrawIndexedPrimitive", &t.drawIndexedPrimitive);
    table.Register("Particles_DrawDX2", &t.particlesDrawDX2);
    table.Register("Particles_DrawDX3", &t.particlesDrawDX3);
    table.Register("Particles_Draw", &t.particlesDraw);
    table.Register("Particles_DrawDX", &t.particlesDrawDX);
    table.Register("Particles_DrawBuff", &t.particlesDrawBuff);
    table.Register("GraphQuadsAdd", &t.quadsAdd);
    table.Register("GraphQuadsDraw", &t.quadsDraw);
    // Registered for the profiler's list; texture creation is not timed.
    static uint64_t createTexture = 0;
    // Static for the same reason as the counter above: its address is handed to the table and must
    // outlive this call.
    static uint64_t lockTexture = 0;
    table.Register("D3DCreateTexture", &createTexture);
    table.Register("D3DLockTexture", &lockTexture);
    RegisterGraphSetupTimers();
    RegisterMeshTransformTimers();
    RegisterMeshDrawTimers();
    RegisterParticleTimers();
    RegisterParticleDrawTimers();
}
