#pragma once

#include <cstdint>

class CIfWindow;
struct InputEvent;

// The toolkit's one set of top-level windows with the focus window. Routers hand each input event to the window
// that gets it and answer 0 when no window takes it (the caller then gives it to the game view).
namespace CIfDesktop
{

inline constexpr int32_t OverlayLayer = 10;
// Cursor answers of the mouse-move router.
inline constexpr int32_t CursorForGameView = 80;
inline constexpr int32_t CursorNotify = 81;
inline constexpr int32_t CursorArrow = 4;
// A window asks for the notifying cursor with this answer.
inline constexpr int32_t WantNotifyCursor = 271;

// Closes and drops every window and the focus, empties the style tables and frees the scratch buffer.
void ResetToolkit();
// Resets the toolkit and reads an interface style file: 1, or 0 when it cannot be read.
int32_t InitInterfaceStyle(const char* fileName);

void AddWindowAtTop(CIfWindow* window);
void AddWindowAtBottom(CIfWindow* window);
void MoveWindowAbove(CIfWindow* window, CIfWindow* reference);
void MoveWindowBelow(CIfWindow* window, CIfWindow* reference);
void RemoveWindow(CIfWindow* window);
void SetFocusWindow(CIfWindow* window, int32_t capture);
int32_t ReleaseFocusWindow();
CIfWindow* GetFocusWindow();
int32_t GetCapture();
int32_t GetWindowCount();
// The window at an index of the list (0 the bottom), or null.
CIfWindow* GetWindow(int32_t index);
int32_t GetWrapMode();
void SetWrapMode(int32_t mode);

CIfWindow* TopWindowFromPoint(int32_t x, int32_t y);
CIfWindow* WindowFromPoint(int32_t x, int32_t y, uint32_t flags);
int32_t BroadcastTimer();

int32_t OnMouseMove(int32_t x, int32_t y, uint32_t flags);
int32_t OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t flags);
// A mouse-button event by its number (513..530).
int32_t OnMouseButton(int32_t message, int32_t x, int32_t y, uint32_t flags);
int32_t OnLButtonDown(int32_t x, int32_t y, uint32_t flags);
int32_t OnLButtonUp(int32_t x, int32_t y, uint32_t flags);
int32_t OnRButtonDown(int32_t x, int32_t y, uint32_t flags);
int32_t OnRButtonUp(int32_t x, int32_t y, uint32_t flags);
int32_t OnMButtonDown(int32_t x, int32_t y, uint32_t flags);
int32_t OnMButtonUp(int32_t x, int32_t y, uint32_t flags);
int32_t OnLButtonClick(int32_t x, int32_t y, uint32_t flags);
int32_t OnLButtonDblClk(int32_t x, int32_t y, uint32_t flags);
int32_t OnRButtonClick(int32_t x, int32_t y, uint32_t flags);
int32_t OnRButtonDblClk(int32_t x, int32_t y, uint32_t flags);
int32_t OnMButtonClick(int32_t x, int32_t y, uint32_t flags);
int32_t OnMButtonDblClk(int32_t x, int32_t y, uint32_t flags);
int32_t OnKeyDown(uint32_t key, uint32_t flags);
int32_t OnKeyUp(uint32_t key, uint32_t flags);
// Hands an event of the input module (keys 256/257, buttons 513..530, wheel 522) to its router; 0 when no window
// took it.
int32_t RouteInputEvent(int32_t code, const InputEvent& event, uint32_t flags);

// Draws the windows by layer from the top-most pausing one (overlay 0), or the overlay layer (overlay 1).
void Draw(int32_t overlay);
// The toolkit's draw stamp, advanced by every Draw.
uint8_t GetDrawStamp();

} // namespace CIfDesktop
