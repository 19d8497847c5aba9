#pragma once

#include "core/TService.h"

#include <cstdint>
#include <vector>

class CMeshInfo;
class CParticles;

// The meshes that interface windows show (portraits and production buttons): up to nine fixed slots or a free list
// drawn into a screen rectangle with a camera of their own, turned about three axes, tinted by the owner's colour.
// The frame renderer draws them; until it does, the bodies here draw nothing.

// One mesh of a free list: the mesh, its index (-1 for an empty slot), and its particle object (owned or not).
struct InterfaceMeshEntry
{
    CMeshInfo* mesh = nullptr;
    int32_t index = -1;
    CParticles* particles = nullptr;
    int32_t owned = 0;
};

// The camera and look of one drawing: the screen rectangle (left, top, right, bottom), the view values, the three
// rotation angles (radians), the offsets from the view centre, colour and player packed as colour << 12 | player,
// and the draw-mode switch.
struct InterfaceMeshView
{
    int32_t rect[4] = {};
    float viewValue = 2.0f;
    float viewB = 0.0f;
    float viewC = 1.0f;
    float angles[3] = {};
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    uint32_t colourPlayer = 0;
    int32_t drawMode = 0;
};

// Four selectors the renderer applies to meshes drawn in interface windows, and the mode word of the mesh drawing.
struct InterfaceMeshSelectorState
{
    uint16_t selectors[4] = {};
    uint32_t mode = 0;
};

// The light of the interface mesh view: two colours (0..1 per channel) and a direction.
struct InterfaceMeshLight
{
    float colour1[3] = {};
    float colour2[3] = {};
    float direction[3] = {};
};

class CInterfaceMeshDrawing
{
public:
    virtual ~CInterfaceMeshDrawing() = default;
    // Up to nine meshes with their particle objects; 1 (nothing drawn) when the first mesh is absent, 0 when the
    // rectangle does not lie on the screen.
    virtual int32_t DrawSlots(CMeshInfo* const (&meshes)[9], CParticles* const (&particles)[9],
                              const InterfaceMeshView& view);
    // A list of entries drawn as the slots are (nothing for an empty list).
    virtual int32_t DrawList(const std::vector<InterfaceMeshEntry>& entries, const InterfaceMeshView& view);
    // One placed mesh of a button's object table.
    virtual int32_t DrawObject(CMeshInfo* mesh, int32_t x, int32_t y, int32_t angle, float a, float b, float c,
                               int32_t drawMode);
    // Colours as 0xRRGGBB, one byte per channel, each divided by 256.
    virtual void SetLight(uint32_t colour1, uint32_t colour2, float x, float y, float z);
    // The renderer's current view, kept while interface meshes are drawn.
    virtual void SaveView() {}
    virtual void RestoreView() {}
};

inline CInterfaceMeshDrawing& InterfaceMeshDrawing()
{
    return TService<CInterfaceMeshDrawing>::Get();
}

// The renderer's one-byte draw stamp of interface drawing, and the selectors of interface meshes.
uint8_t& InterfaceDrawStamp();
InterfaceMeshSelectorState& MeshSelectors();
// The light the last SetLight of the default drawing set.
InterfaceMeshLight& InterfaceMeshLightState();

int32_t DrawInterfaceMeshSlots(CMeshInfo* const (&meshes)[9], CParticles* const (&particles)[9],
                               const InterfaceMeshView& view);
int32_t DrawInterfaceMeshList(const std::vector<InterfaceMeshEntry>& entries, const InterfaceMeshView& view);
int32_t DrawInterfaceMeshObject(CMeshInfo* mesh, int32_t x, int32_t y, int32_t angle, float a, float b, float c,
                                int32_t drawMode);
void SetInterfaceLight(uint32_t colour1, uint32_t colour2, float x, float y, float z);
void SaveInterfaceView();
void RestoreInterfaceView();
