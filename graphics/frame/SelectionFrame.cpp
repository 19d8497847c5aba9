/*
 * Turns the player's mouse drag into a set of held objects and a drawn rectangle. Each pass first
 * drops the previous set, then projects the active objects of the static draw list to screen
 * points, filters these by rectangle and mode, stores the result in one static list and draws the
 * edges on top. Other code reads that list between passes, so its content is as old as the last
 * pass. Filtering and edge thickness are plain functions of their arguments.
 */
#include "graphics/frame/SelectionFrame.h"

#include "app/state/CGame.h"
#include "core/TRefHolder.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/frame/FrameSteps.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "players/CLocalPlayer.h"

#include <algorithm>
#include <cmath>

namespace
{

// The mesh slot whose point stands for an object in the frame.
constexpr int32_t CentreSlot = 71;
// Active objects: class id & 0x111 == 0x111.
constexpr uint32_t ActiveClass = 0x111;
constexpr float FrameDepth = 0.001f;
// One box step of the local player is 8 pixels.
constexpr int32_t BoxStep = 8;

std::vector<TRefHolder<CGeneric>>& FrameList()
{
    static std::vector<TRefHolder<CGeneric>> list;
    return list;
}

// The object's centre slot, turned with it and placed at its position, projected to the screen.
bool ProjectCentre(CGeneric* object, float& x, float& y)
{
    const CShort3& at = object->GetPosition();
    // The offset stays zero when there is no mesh or the slot is not found, so the object's bare
    // position is projected.
    CShort3 offset(0, 0, 0);
    if (const CMeshInfo* mesh = object->GetMainMesh())
    {
        CShort3 slot;
        if (mesh->GetSlotPos(CentreSlot, object->GetDirection().x, slot) != 0)
            offset = slot;
    }
    // Positions and slots share a scale of 256 to a unit: a coordinate of 640 with an offset of 64
    // gives 704 / 256 = 2.75.
    const Vec3 point{(static_cast<float>(at.GetUX()) + offset.x) / 256.0f,
                     (static_cast<float>(at.GetUY()) + offset.y) / 256.0f,
                     (static_cast<float>(at.GetHeight()) + offset.z) / 256.0f};
    const Vec4 c = TransformPoint(point, WorldTransform.GetViewProjection());
    if (c.w == 0.0f)
        return false;
    const ViewportTransform& viewport = CProjection::GetViewportTransform();
    x = c.x / c.w * viewport.scaleX + viewport.halfWidth;
    y = c.y / c.w * viewport.scaleY + viewport.halfHeight;
    return true;
}

} // namespace

void GraphDrawSelectionFrameEdges(const CInt4& rect, int32_t mode)
{
    CTexture* texture = GetFrameResources().selection.Get();
    if (texture != nullptr)
        GraphTextureSelect(texture, 0, CTextureFrame::FullDetail);
    const SelectionFrameLook& look = GetSelectionFrameLook();
    // The mode indexes arrays of three, so it is clamped before use: -1 takes look 0 and 7 takes
    // look 2.
    const size_t m = static_cast<size_t>(std::clamp(mode, 0, 2));
    const float uv = look.uv[m];
    const uint32_t colour = look.colours[m];
    const float width = static_cast<float>(GraphDevice().screenWidth);
    const float height = static_cast<float>(GraphDevice().screenHeight);
    const auto t = static_cast<float>(SelectionFrameThickness(GraphDevice().screenWidth));
    // A rectangle dragged past the screen is cut to it, which puts that edge along the screen
    // border.
    const float left = std::clamp(static_cast<float>(rect.left), 0.0f, width);
    const float right = std::clamp(static_cast<float>(rect.right), 0.0f, width);
    const float top = std::clamp(static_cast<float>(rect.top), 0.0f, height);
    const float bottom = std::clamp(static_cast<float>(rect.bottom), 0.0f, height);
    GraphDriver.GraphBilinear(1);
    GraphDriver.GraphBlendAlpha();
    const auto edge = [&](float x0, float x1, float y0, float y1)
    {
        // Clamping can leave a strip without area, for example when the rectangle lies wholly off
        // one side; such strips are skipped.
        if (x1 > x0 && y1 > y0)
            GraphDriver.GraphDrawRect(x0, x1, y0, y1, uv, uv, uv, uv, colour, FrameDepth);
    };
    // The inner side of each strip stops at the opposite edge, so a rectangle thinner than the
    // thickness is not overdrawn.
    edge(left, right, top, std::min(top + t, bottom));
    edge(left, right, std::max(bottom - t, top), bottom);
    edge(left, std::min(left + t, right), top, bottom);
    edge(std::max(right - t, left), right, top, bottom);
    GraphDriver.GraphBlendOff();
}

SelectionFrameLook& GetSelectionFrameLook()
{
    static SelectionFrameLook look;
    return look;
}

std::vector<CGeneric*> GatherSelectionFrame(const std::vector<SelectionFramePoint>& points, const CInt4& rect,
                                            int32_t mode)
{
    std::vector<CGeneric*> found;
    for (const SelectionFramePoint& point : points)
    {
        // Modes other than 1 and 2 reject nothing here, whatever their value.
        if ((mode == 1 && point.selected) || (mode == 2 && !point.selected))
            continue;
        if (point.x >= static_cast<float>(rect.left) && point.x <= static_cast<float>(rect.right) &&
            point.y >= static_cast<float>(rect.top) && point.y <= static_cast<float>(rect.bottom))
            found.push_back(point.object);
    }
    return found;
}

int32_t SelectionFrameThickness(int32_t screenWidth)
{
    // Adding 399 rounds the integer division up: width 800 gives 799 / 400 = 1 and width 1920
    // gives 1359 / 400 = 3.
    return (screenWidth / 2 + 399) / 400;
}

void GraphDrawSelectionFrame()
{
    // This comes before the early return, so the list is also emptied in the first pass after the
    // drag has ended.
    ReleaseSelectionFrameObjects();
    CLocalPlayer* local = CGame::GetLocalController();
    if (local == nullptr || local->IsMouseState2() == 0)
        return;
    CInt4 box;
    const int32_t mode = local->GetSelectionBox(box);
    CInt4 rect(box.left * BoxStep, box.top * BoxStep, box.right * BoxStep, box.bottom * BoxStep);
    // The interface layer drawn before may have left another camera's matrices behind (a model view in a window
    // selects its view again without them): the points are projected through the shown camera at scale 1.
    UpdateViewMatrices();
    std::vector<SelectionFramePoint> points;
    CPointerArray& statics = StaticDrawList();
    for (int32_t i = 0; i < statics.GetSize(); ++i)
    {
        auto* object = static_cast<CGeneric*>(statics[i]);
        if (object == nullptr || (object->GetClassId() & ActiveClass) != ActiveClass)
            continue;
        SelectionFramePoint point;
        point.object = object;
        auto* active = dynamic_cast<CActive*>(object);
        // An object that passes the class test but is not a CActive counts as not selected.
        point.selected = active != nullptr && active->IsSelected() != 0;
        if (ProjectCentre(object, point.x, point.y))
            points.push_back(point);
    }
    // The points carry plain pointers; the objects are held from here on.
    for (CGeneric* object : GatherSelectionFrame(points, rect, mode))
        FrameList().emplace_back(object);
    GraphDrawSelectionFrameEdges(rect, mode);
}

std::vector<CGeneric*> GetObjectsInSelectionFrame()
{
    // The returned pointers add no hold of their own, so a caller that keeps one beyond the next
    // pass must take its own reference.
    std::vector<CGeneric*> objects;
    for (const TRefHolder<CGeneric>& held : FrameList())
        objects.push_back(held.Get());
    return objects;
}

void ReleaseSelectionFrameObjects()
{
    FrameList().clear();
}
