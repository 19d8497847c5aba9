/*
 * Routes interface mesh drawing through a replaceable service and keeps the state shared around
 * it. The free functions forward to whatever object InterfaceMeshDrawing returns. The base class
 * here draws nothing and reports success, but its SetLight does store the light, so
 * InterfaceMeshLightState is filled even without a renderer behind it.
 */
#include "graphics/frame/InterfaceMeshes.h"

namespace
{

// Red sits in bits 16 to 23 and the top byte is ignored. Dividing by 256 keeps a channel below 1:
// 0xFF8000 gives 0.996, 0.5 and 0.
void SplitColour(uint32_t colour, float (&out)[3])
{
    out[0] = static_cast<float>((colour >> 16) & 0xFF) / 256.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) / 256.0f;
    out[2] = static_cast<float>(colour & 0xFF) / 256.0f;
}

} // namespace

int32_t CInterfaceMeshDrawing::DrawSlots(CMeshInfo* const (&)[9], CParticles* const (&)[9], const InterfaceMeshView&)
{
    // The rectangle is not checked here, so the 0 for one off the screen cannot come from this
    // body.
    return 1;
}

int32_t CInterfaceMeshDrawing::DrawList(const std::vector<InterfaceMeshEntry>&, const InterfaceMeshView&)
{
    return 1;
}

int32_t CInterfaceMeshDrawing::DrawObject(CMeshInfo*, int32_t, int32_t, int32_t, float, float, float, int32_t)
{
    return 1;
}

// Stores the direction as given, without normalising it. CModelViewDrawing::SetLight calls this
// first and then lights the renderer.
void CInterfaceMeshDrawing::SetLight(uint32_t colour1, uint32_t colour2, float x, float y, float z)
{
    InterfaceMeshLight& light = InterfaceMeshLightState();
    SplitColour(colour1, light.colour1);
    SplitColour(colour2, light.colour2);
    light.direction[0] = x;
    light.direction[1] = y;
    light.direction[2] = z;
}

uint8_t& InterfaceDrawStamp()
{
    static uint8_t stamp = 0;
    return stamp;
}

InterfaceMeshSelectorState& MeshSelectors()
{
    // One state for the whole program; callers write the selectors through the reference, and
    // CModelViewDrawing reads them at each draw.
    static InterfaceMeshSelectorState state;
    return state;
}

InterfaceMeshLight& InterfaceMeshLightState()
{
    static InterfaceMeshLight light;
    return light;
}

int32_t DrawInterfaceMeshSlots(CMeshInfo* const (&meshes)[9], CParticles* const (&particles)[9],
                               const InterfaceMeshView& view)
{
    return InterfaceMeshDrawing().DrawSlots(meshes, particles, view);
}

int32_t DrawInterfaceMeshList(const std::vector<InterfaceMeshEntry>& entries, const InterfaceMeshView& view)
{
    return InterfaceMeshDrawing().DrawList(entries, view);
}

int32_t DrawInterfaceMeshObject(CMeshInfo* mesh, int32_t x, int32_t y, int32_t angle, float a, float b, float c,
                                int32_t drawMode)
{
    return InterfaceMeshDrawing().DrawObject(mesh, x, y, angle, a, b, c, drawMode);
}

void SetInterfaceLight(uint32_t colour1, uint32_t colour2, float x, float y, float z)
{
    InterfaceMeshDrawing().SetLight(colour1, colour2, x, y, z);
}

void SaveInterfaceView()
{
    InterfaceMeshDrawing().SaveView();
}

void RestoreInterfaceView()
{
    InterfaceMeshDrawing().RestoreView();
}
