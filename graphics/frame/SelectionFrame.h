#pragma once

#include "core/CInt4.h"

#include <cstdint>
#include <vector>

class CGeneric;

// The rubber-band rectangle of a screen selection and the objects it gathers.

// The look of the frame in each of its modes (0 all objects, 1 those not selected, 2 those selected): the texture
// coordinate taken from the selection texture and the colour.
struct SelectionFrameLook
{
    float uv[3] = {0.001953125f, 0.001953125f, 0.001953125f};
    uint32_t colours[3] = {0xA0FFFFFF, 0xFFFFFFFF, 0x60FFFFFF};
};
SelectionFrameLook& GetSelectionFrameLook();

// An active object's screen point (its mesh's centre slot, placed and projected) and whether it is selected.
struct SelectionFramePoint
{
    CGeneric* object = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    bool selected = false;
};
// The objects whose point lies inside the rectangle (pixels, bounds included) that the mode takes: mode 1 only
// those not selected, mode 2 only the selected ones, any other all; in the points' order.
std::vector<CGeneric*> GatherSelectionFrame(const std::vector<SelectionFramePoint>& points, const CInt4& rect,
                                            int32_t mode);

// The frame's part of the cursor pass: the list of objects in the frame is emptied; while the local player drags a
// selection rectangle, the active objects of the static draw list inside it are gathered (each held) and the four
// edges are drawn with the selection texture.
void GraphDrawSelectionFrame();
// The four edges of a frame (pixels) in a mode's look, inside the screen.
void GraphDrawSelectionFrameEdges(const CInt4& rect, int32_t mode);
// The objects the last pass gathered (held by the list until the next pass or the release).
std::vector<CGeneric*> GetObjectsInSelectionFrame();
void ReleaseSelectionFrameObjects();
// The edges' thickness in pixels for a screen width: the half width / 400, rounded up.
int32_t SelectionFrameThickness(int32_t screenWidth);
