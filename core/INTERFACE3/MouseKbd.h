#pragma once

#include "platform/InputBackend.h"

#include <cstdint>

namespace platform
{
class Window;
} // namespace platform

// The record handed with each input event: for keys the key code, the key word and the due time of the first
// repeat (ms); for mouse events x and y in pixels and the data word (button byte 0x80 or 0, or the wheel delta).
struct InputEvent
{
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

// Event codes handed to the router.
namespace InputEventCode
{
inline constexpr int32_t KeyDown = 256;
inline constexpr int32_t KeyUp = 257;
inline constexpr int32_t LeftDown = 513;
inline constexpr int32_t LeftUp = 514;
inline constexpr int32_t LeftDoubleClick = 515;
inline constexpr int32_t Wheel = 522;
inline constexpr int32_t LeftClick = 528;
} // namespace InputEventCode

// Key word: the virtual key in bits 0-7, up to two characters (Windows-1252) in bits 8-15 and 16-23.
namespace KeyWord
{
inline constexpr uint32_t LeftAltDown = 1u << 24;
inline constexpr uint32_t SystemCharacter = 1u << 25;
} // namespace KeyWord

// Where the input module hands its events: (event code, record, InputFlags in the low byte); answers 0 when
// nobody took the event.
using InputRouter = int32_t (*)(int32_t code, const InputEvent& event, uint32_t flags);
void SetInputRouter(InputRouter router);
InputRouter GetInputRouter();

// The devices under the module (null: none, as after a failed start). Not owned.
void SetInputBackend(platform::InputBackend* backend);
platform::InputBackend* GetInputBackend();

// The keyboard and mouse devices of the game. The entry function makes one after the intro and destroys it at
// shut-down (DInputInit and DInputRelease).
class MouseKbd
{
public:
    MouseKbd();
    ~MouseKbd();
    MouseKbd(const MouseKbd&) = delete;
    MouseKbd& operator=(const MouseKbd&) = delete;
};

// Starts the module over the installed backend: 1 when it has devices.
int32_t DInputInit();
int32_t DInputRelease();
// Takes (true) or gives back the devices: 1 when done, 0 without devices (the wish is kept).
int32_t DInputAcquire(bool on);
// Reads and hands on one frame's input; InputFlag::UpdateOnly keeps the state but sends nothing. 0 normally, 1 when
// the mouse buffer overflowed, 2 when the keyboard buffer did (the frame is processed all the same).
int32_t DInputStep(uint32_t flags);
// Takes the waiting input without effect (during loads).
void DInputFlush();

// The key word of a key: virtual key, characters from the record's text or its layout key with Shift, Caps Lock and
// Ctrl, left Alt and system-character bits.
uint32_t DInputTranslateKey(const platform::InputRecord& record);
// The virtual key of a key code (0: none).
int32_t DInputScanToVirtualKey(uint32_t code);

int32_t GetMouseX();
int32_t GetMouseY();
// 1 and the press position in pixels while the button (1 left, 2 right, 0x10 middle) is down and the pointer has
// moved since the press.
int32_t GetMouseDragStart(int32_t buttonMask, int32_t* x, int32_t* y);
// Puts the module's pointer at a pixel.
void SetMousePosition(int32_t x, int32_t y);
// Keeps the pointer on a screen of the given size (the interface step, after each input step).
void ClampMousePosition(int32_t width, int32_t height);

// Settings: mouse base factor (screen width x 0.0125), sensitivity, reverse buttons, wheel events, the keypad's
// translation with Num Lock.
void SetMouseBaseFactor(float factor);
void SetMouseSensitivity(float sensitivity);
void SetReverseMouse(int32_t on);
int32_t IsReverseMouse();
void SetWheelEvents(int32_t on);
void SetTranslateNumKeys(int32_t on);

// The mouse given to the system cursor (true) or taken back: 1 when done; nothing in full screen.
int32_t SetMouseReleased(bool release);
int32_t IsMouseReleased();
// Whether the module wants the devices (the window is active).
int32_t IsInputWanted();
// Whether the module holds the devices now: started, wanted and the mouse not given to the system cursor.
int32_t IsInputAcquired();

// Takes (1) or gives back (0) the keyboard and mouse, as window focus asks.
void MouseKbdActivate(int32_t active);
// The next input step takes the buffered input without effect; any thread may ask (loads on the game thread).
void FlushInput();
// Puts the window toolkit's handler in front of the main window's.
void HookMainWindow(platform::Window* window);
// The mouse handed to the system cursor (1) or taken back by the game (0).
void SetSystemCursorMode(int32_t on);
int32_t IsSystemCursorMode();
// Reads the window toolkit's "Interface" settings.
void ReadInterfaceSettings();
// Releases the font and glyph caches.
void FontCachesRelease();
