/*
 * Passes the interface's mouse, key and view events on to the game's local player. The methods ask
 * CGame for that player at each call and keep no pointer, so a player that appears or goes between
 * two events needs no notice here. Points are converted by ToCursor where the player's slot takes
 * one, and MapPointOfCell makes such points from cell numbers.
 */
#include "ui/LocalPlayerInput.h"

#include "app/state/CGame.h"
#include "core/CShort3.h"
#include "players/CLocalPlayer.h"

namespace
{

// The coordinates are copied without a check, so the z of -1 that MapPointOfCell uses for "none"
// reaches the player as it is.
CShort3 ToCursor(const MapPoint& point)
{
    return CShort3(point.x, point.y, point.z);
}

} // namespace

MapPoint MapPointOfCell(int32_t x, int32_t y, int32_t level)
{
    if (x < 0 || y < 0 || level < 0)
        return MapPoint{0, 0, -1};
    // The results must fit 16 bits, which holds for cells up to 127 (32512) and levels up to 3
    // (24576). Cell 5, 3 on level 1 gives 1280, 768, 8192.
    return MapPoint{static_cast<int16_t>(x * 256), static_cast<int16_t>(y * 256), static_cast<int16_t>(level * 8192)};
}

int32_t CLocalPlayerInput::OnLeftButtonDown(const MapPoint& point, uint32_t flags)
{
    CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->OnLeftDown(ToCursor(point), flags) : 0;
}

// The player's release slot takes no arguments, so the place of the release is not passed on.
int32_t CLocalPlayerInput::OnLeftButtonUp(const MapPoint& point, uint32_t flags)
{
    (void)point, (void)flags;
    CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->OnLeftUp() : 0;
}

int32_t CLocalPlayerInput::OnLeftDoubleClick(const MapPoint& point, uint32_t flags)
{
    (void)point, (void)flags;
    CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->OnDoubleClick() : 0;
}

int32_t CLocalPlayerInput::OnRightButtonDown(const MapPoint& point, uint32_t flags)
{
    (void)point, (void)flags;
    CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->OnRightDown() : 0;
}

int32_t CLocalPlayerInput::OnRightButtonUp(const MapPoint& point, uint32_t flags)
{
    (void)point, (void)flags;
    CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->OnRightUp() : 0;
}

// Unlike the right button's press and release, the click hands over its point.
int32_t CLocalPlayerInput::OnRightClick(const MapPoint& point, uint32_t flags)
{
    (void)flags;
    CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->OnRightClick(ToCursor(point)) : 0;
}

int32_t CLocalPlayerInput::OnKeyDown(uint32_t key, uint32_t flags)
{
    CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->KeyDown(static_cast<int32_t>(key), flags) : 0;
}

// The flags go along with a key press only; a release passes just the key.
int32_t CLocalPlayerInput::OnKeyUp(uint32_t key, uint32_t flags)
{
    (void)flags;
    CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->KeyUp(static_cast<int32_t>(key)) : 0;
}

void CLocalPlayerInput::RotatePlacementLeft()
{
    if (CLocalPlayer* local = CGame::GetLocalController())
        local->RotatePlacementLeft();
}

void CLocalPlayerInput::RotatePlacementRight()
{
    if (CLocalPlayer* local = CGame::GetLocalController())
        local->RotatePlacementRight();
}

void CLocalPlayerInput::OnViewMoved()
{
    if (CLocalPlayer* local = CGame::GetLocalController())
        local->OnViewMoved();
}

int32_t CLocalPlayerInput::IsPlacing()
{
    CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->IsPlacing() : 0;
}

int32_t CLocalPlayerInput::IsRotatingPlacement()
{
    CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->IsRotatingPlacement() : 0;
}

void CLocalPlayerInput::ReportTalkLayout(int32_t value)
{
    if (CLocalPlayer* local = CGame::GetLocalController())
        local->ReportTalkLayout(value);
}

// The answer is the player's IsMouseState2, passed through unchanged.
int32_t CLocalPlayerInput::IsBoxSelecting()
{
    CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->IsMouseState2() : 0;
}

int32_t CLocalPlayerInput::OnLeftButtonHeld(const MapPoint& point)
{
    (void)point;
    CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->OnMouseMoveHeld() : 0;
}

int32_t CLocalPlayerInput::OnMouseUpdate(uint32_t buttons)
{
    CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->OnMouseMove(buttons) : 0;
}

// Both points have the same type, so swapping them would still compile: the press comes first,
// then the present point.
int32_t CLocalPlayerInput::OnMouseDrag(const MapPoint& press, const MapPoint& point, uint32_t buttons)
{
    CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->OnLeftDrag(ToCursor(press), ToCursor(point), buttons) : 0;
}
