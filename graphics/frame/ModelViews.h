#pragma once

#include "graphics/frame/InterfaceMeshes.h"

#include <cstdint>
#include <vector>

class CMesh;
class CMeshInfo;
class CParticleSet;

// Model views: windows of the interface that show a turning model with a camera and lights of their own, drawn in
// the middle of the interface layer. A window brackets its drawing with GraphModelViewBegin and GraphModelViewEnd.

// The frames the next model view shows: the low half of the first word is part 0's frame, its high half part 1's;
// the second word holds parts 2 and 3. While part 2 moves (the second word's low half is not 0) part 1 stands at
// frame 0, and the attachments' part 1 shows the second word's frame.
struct ModelViewFrames
{
    uint32_t first = 0;
    uint32_t second = 0;
};
ModelViewFrames& GetModelViewFrames();
// The camera's field of view value of the windows ("Graph.ModelViewFov").
float& ModelViewFov();

// The screen rectangle (left, top, right, bottom), the camera (distance and its two angles), the model's turn
// (yaw, pitch, roll in radians), its offset from the camera's target, its texture frame (low | high << 12) and
// whether it shows without its player's colours.
struct ModelViewPlacement
{
    int32_t rect[4] = {};
    float distance = 2.0f;
    float angle1 = 0.0f;
    float angle2 = 1.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    uint32_t textureHigh = 0;
    uint32_t textureLow = 0;
    int32_t noPlayerColour = 0;
};

// Keeps the current view and mesh transform for GraphModelViewEnd.
void GraphModelViewBegin();
// The light of the windows: colours packed 0x00BBGGRR (each byte / 256) and the direction towards the light.
void GraphModelViewSetLights(uint32_t light, uint32_t ambient, float x, float y, float z);
// Draws the model (the first mesh) with its eight attachments; 1 when there is no model or it was drawn, 0 when the
// rectangle does not lie on the screen.
int32_t GraphModelViewDraw(CMeshInfo* const (&meshes)[9], CParticleSet* const (&particles)[9],
                           const ModelViewPlacement& placement);
// The same for an entry list of a window: the entries' meshes and particle objects by their place in the list.
int32_t GraphModelViewDrawModel(const std::vector<InterfaceMeshEntry>& entries, const ModelViewPlacement& placement);
// An extra part at (x, y, z) in the model's axes, turned by (yaw + pi / 2, pitch, roll); 1 when drawn.
int32_t GraphModelViewDrawPart(CMeshInfo* mesh, CParticleSet* particles, float yaw, float pitch, float roll, float x,
                               float y, float z, int32_t noPlayerColour);
// Draws the collected triangles and puts back the view and mesh transform GraphModelViewBegin kept.
void GraphModelViewEnd();

// The interface's mesh drawing through the model views, which the application installs.
class CModelViewDrawing : public CInterfaceMeshDrawing
{
public:
    int32_t DrawSlots(CMeshInfo* const (&meshes)[9], CParticles* const (&particles)[9],
                      const InterfaceMeshView& view) override;
    int32_t DrawList(const std::vector<InterfaceMeshEntry>& entries, const InterfaceMeshView& view) override;
    int32_t DrawObject(CMeshInfo* mesh, int32_t x, int32_t y, int32_t angle, float a, float b, float c,
                       int32_t drawMode) override;
    void SetLight(uint32_t colour1, uint32_t colour2, float x, float y, float z) override;
    void SaveView() override;
    void RestoreView() override;
};
