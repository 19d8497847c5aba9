/*
 * Draws the talk borders or, when they do not show, the compass. The border state is worked out
 * afresh from the tick and the saved start, delay and duration, and the drawing and the free talk
 * area use the same calculation, so they agree. Drawing is also where a finished slide-out is put
 * to rest. The compass texture and box are kept here, the texture as an owned reference.
 */
#include "ui/InterfaceOverlay.h"

#include "app/state/GameFlowValues.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/frame/RotatedPicture.h"
#include "graphics/services/CTextureService.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceSavedState.h"

#include <algorithm>

namespace
{

constexpr uint32_t BordersIn = 1u << 11;
constexpr uint32_t NoCompassOption = 0x800000;
constexpr float BorderDepth = 0.001f;
constexpr int32_t CompassTurn = 32;

CTexture* g_compass = nullptr;
CViewRect g_compassBox;

// All four edges must be zero, so a box of no size elsewhere on the screen still counts as set.
bool IsEmpty(const CViewRect& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// The factor scales both heights: at height 600, 10 percent and factor 0.5, the top bar ends at 30
// and the bottom one starts at 570. Texturing is off for the plain bars and must be on again for
// what is drawn next.
void DrawBorders(float factor)
{
    const InterfaceState& s = GetInterfaceState();
    const InterfaceSavedValues& v = GetInterfaceSavedValues();
    const float w = static_cast<float>(s.width);
    const float h = static_cast<float>(s.height);
    GraphDriver.GraphTextureEnable(0);
    const float top = static_cast<float>(v.topBorderPercent) * h * factor * 0.01f;
    GraphDriver.GraphDrawRect(-1.0f, w + 1.0f, -1.0f, top, 0.0f, 1.0f, 0.0f, 1.0f, v.topBorderColour, BorderDepth);
    const float bottom = h - factor * h * static_cast<float>(v.bottomBorderPercent) * 0.01f;
    GraphDriver.GraphDrawRect(-1.0f, w + 1.0f, bottom, h + 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, v.bottomBorderColour,
                              BorderDepth);
    GraphDriver.GraphTextureEnable(1);
}

void DrawCompass()
{
    const InterfaceState& s = GetInterfaceState();
    const UiHooks& hooks = GetUiHooks();
    const uint32_t options = hooks.missionInterfaceOptions != nullptr ? hooks.missionInterfaceOptions() : 0;
    if (s.mode > InterfaceMode::Editor || (s.flags & InterfaceFlag::ShowCompass) == 0 ||
        (s.flags & InterfaceFlag::CamerasSuspended) != 0 || (options & NoCompassOption) != 0 ||
        g_bMenuScene.load() != 0 || g_compass == nullptr || CProjection::GetCurrentViewIndex() < 0)
        return;
    const CViewRect box = GetCompassBox();
    // The result may be negative: a yaw of 10 gives -22.
    const int32_t angle = static_cast<int32_t>(CProjection::GetViewYawByte(-1)) - CompassTurn;
    DrawRotatedPicture(static_cast<float>(box.left), static_cast<float>(box.top), static_cast<float>(box.right),
                       static_cast<float>(box.bottom), angle, g_compass);
}

} // namespace

TalkBorderState TalkBorders(uint32_t tick)
{
    const InterfaceState& s = GetInterfaceState();
    const InterfaceSavedValues& v = GetInterfaceSavedValues();
    const bool in = (s.flags & BordersIn) != 0;
    const bool animating = v.borderStart != 0;
    // The unsigned difference survives a wrap of the tick, and the signed result is negative while
    // the delay runs. With start 1000, delay 200 and duration 500, tick 1100 gives -100 and tick
    // 1450 gives 250, a factor of 0.5.
    const int32_t elapsed = static_cast<int32_t>(tick - static_cast<uint32_t>(v.borderStart)) - v.borderDelay;
    TalkBorderState state;
    if (in)
        state.shown = !animating || elapsed >= 0;
    else
    {
        // A slide-out shows during its delay too; the clamp below then holds the factor at 1.
        state.finished = animating && elapsed >= v.borderDuration;
        state.shown = animating && !state.finished;
    }
    if (!state.shown)
        return state;
    // Also keeps a duration of zero out of the division.
    if (!animating || v.borderDuration <= 0)
        state.factor = 1.0f;
    else
    {
        const float t = static_cast<float>(elapsed) / static_cast<float>(v.borderDuration);
        state.factor = std::clamp(in ? t : 1.0f - t, 0.0f, 1.0f);
    }
    return state;
}

CViewRect GetTalkArea()
{
    const InterfaceState& s = GetInterfaceState();
    const InterfaceSavedValues& v = GetInterfaceSavedValues();
    CViewRect area{0, 0, s.width, s.height};
    const TalkBorderState borders = TalkBorders(InterfaceTick());
    if (!borders.shown)
        return area;
    const float h = static_cast<float>(s.height);
    area.top = static_cast<int32_t>(static_cast<float>(v.topBorderPercent) * h * borders.factor * 0.01f);
    area.bottom = static_cast<int32_t>(h - static_cast<float>(v.bottomBorderPercent) * h * borders.factor * 0.01f);
    return area;
}

void DrawGameInterface()
{
    const TalkBorderState borders = TalkBorders(InterfaceTick());
    // A start of 0 means no slide is running. TalkBorders leaves the stamp alone, so it can be
    // asked at any tick without side effects.
    if (borders.finished)
        GetInterfaceSavedValues().borderStart = 0;
    if (borders.shown)
    {
        // The message line between the borders comes with the in-game windows.
        if (GetGraphicsHooks().isLoadingScreenShown() == 0)
            DrawBorders(borders.factor);
        return;
    }
    DrawCompass();
}

void SetCompassTexture(CTexture* texture)
{
    // The compass takes over the reference it is given; given the texture it holds (a set loaded again finds it in
    // the texture cache), it keeps the one it has.
    if (texture != nullptr && texture == g_compass)
    {
        TextureRelease(texture);
        return;
    }
    if (g_compass != nullptr)
        TextureRelease(g_compass);
    g_compass = texture;
}

CTexture* GetCompassTexture()
{
    return g_compass;
}

void SetCompassBox(const CViewRect& box)
{
    g_compassBox = box;
}

CViewRect GetCompassBox()
{
    if (!IsEmpty(g_compassBox))
        return g_compassBox;
    const int32_t side = GetInterfaceState().width / 16;
    const CView* main = CProjection::GetView(0);
    const CViewRect view = main != nullptr ? main->rect : CViewRect{0, 0, GetInterfaceState().width, 0};
    return CViewRect{view.right - side, view.top, view.right, view.top + side};
}
