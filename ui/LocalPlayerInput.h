#pragma once

#include "ui/InterfaceControl.h"

#include <cstdint>

class CLocalPlayer;

// The interface's view of the game's local player: the mouse events over the game views go to its mouse slots.
// Every answer is 0 while the game has no local player.
class CLocalPlayerInput : public CInterfaceController
{
public:
    int32_t OnLeftButtonDown(const MapPoint& point, uint32_t flags) override;
    int32_t OnLeftButtonUp(const MapPoint& point, uint32_t flags) override;
    int32_t OnLeftDoubleClick(const MapPoint& point, uint32_t flags) override;
    int32_t OnRightButtonDown(const MapPoint& point, uint32_t flags) override;
    int32_t OnRightButtonUp(const MapPoint& point, uint32_t flags) override;
    int32_t OnRightClick(const MapPoint& point, uint32_t flags) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnKeyUp(uint32_t key, uint32_t flags) override;
    int32_t IsPlacing() override;
    int32_t IsRotatingPlacement() override;
    void RotatePlacementLeft() override;
    void RotatePlacementRight() override;
    void OnViewMoved() override;
    int32_t IsBoxSelecting() override;
    int32_t OnLeftButtonHeld(const MapPoint& point) override;
    int32_t OnMouseUpdate(uint32_t buttons) override;
    int32_t OnMouseDrag(const MapPoint& press, const MapPoint& point, uint32_t buttons) override;
    void ReportTalkLayout(int32_t value) override;
};

// The map point of a cell picked by the renderer (x -1: none): cell times 256, level times 8192, z -1 for none.
MapPoint MapPointOfCell(int32_t x, int32_t y, int32_t level);
