#pragma once

#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"

#include <cstdint>

class CMeshEffect;

// What the drawing of the effect kinds shares: projecting corners, the colour record and fog of a call, the
// camera-facing placement and the quads.
namespace EffectDrawing
{

// The colour record of a call (r, g, b, a in 0..255) and its fog value (255: no fog).
struct Paint
{
    float colour[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    float fog = 255.0f;
};

// Camera-facing quads stand in the second and third object axes; flat quads lie at the effect's depth above the
// ground, ground quads on it (both with the first two axes).
enum class QuadForm
{
    Facing,
    Flat,
    Ground,
};

// The colour unit of the colour records.
float ColourUnit();
// A corner in cells through the world x view-projection matrix (object space) or the view-projection matrix alone.
ScreenPoint Project(const Vec3& p, bool objectSpace);
GraphTriangleVertex Corner(const ScreenPoint& p, const Paint& paint, float u, float v);
void Triangle(const GraphTriangleVertex& a, const GraphTriangleVertex& b, const GraphTriangleVertex& c, int32_t batch);
// The terrain fog of the cell under the world matrix's translation.
float FogUnderWorld();
// The three current object direction bytes become 0.
void ClearObjectAngles();
// Keeps the world matrix's translation and turns its axes towards the current camera.
void FaceCamera();
// The screen depth a camera-facing quad is drawn closer by: that of moving its centre the given cells towards the eye
// (at most half the way).
float DepthBias(float cells);
// The effect's colour lit by the scene's sun (0..255).
void LitColour(const CMeshEffect& effect, float out[3]);
// One quad of the frame's atlas cell with the rectangle at fraction f.
void DrawQuadFrame(const CMeshEffect& effect, int32_t frame, float f, Paint paint, QuadForm form);

} // namespace EffectDrawing
