#pragma once

#include <cstdint>

class CNativeTable;

// The ScriptGlobal natives that direct the scene: the cameras of the views (stored, restored, placed, moved and read
// back), switching a view between worlds, and the interface's locks, visibility, panels and letterbox bars. The
// player's natives of the same names share the bodies below.
void BindCameraNatives(CNativeTable& table);

namespace cameranatives
{

// Interface flag word bits the scene natives write.
inline constexpr uint32_t PanelsShownFlag = 0x10;
inline constexpr uint32_t SelectionBlockedFlag = 0x4000;
inline constexpr uint32_t InputLockedFlag = 0x800000;
inline constexpr uint32_t CameraLockedFlag = 0x01000000;

// Places a view's camera (view -1: the current one) in a world (0..3) at once. Positions and distances below 256
// are cells, from 256 on 1/256 cells; angles count 1/256 of a turn; a negative value keeps the present one. Mode 0
// shows the surface, another value the tunnels. A world or view out of range, a world that does not exist or a view
// that does not take the world changes nothing. Positions are kept inside the world, distances inside the
// camera's range.
void SetViewCameraPosition(int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle, int32_t mode,
                           int32_t world, int32_t view);
// The same as a move over steps game ticks (steps of 0 or fewer place the camera at once); with direction non-zero
// the alpha turns upwards to its target, else downwards.
void MoveViewCamera(int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle, int32_t mode,
                    int32_t world, int32_t steps, int32_t direction, int32_t view);

// The interface: camera movement and input on (1) or off (0); the interface windows shown or hidden now or after
// delay interface clock steps; the letterbox bars (heights in percent of the screen, kept within 0..100).
void EnableCameraMovement(int32_t on);
void EnableInterfaceInput(int32_t on);
void ShowInterface(int32_t show, int32_t delay);
void ShowBlackBorders(int32_t on, int32_t topPercent, int32_t bottomPercent, int32_t topColour, int32_t bottomColour,
                      int32_t delay, int32_t fade);
// A letterbox height as the bars take it.
int32_t BorderPercent(int32_t percent);

} // namespace cameranatives
