#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The keyboard and mouse as the input module last saw them. Only the input module writes it; the game view, the
// key bindings, the editor and the renderer read it.
struct InputState
{
    // Indexed by key code: bit 7 while the key is down; for Caps Lock (0x3A), Num Lock (0x45) and Scroll Lock (0x46)
    // bit 0 is the lock's toggle.
    std::array<uint8_t, 256> keyState{};
    // InputFlag bits.
    uint8_t flags = 0;
    // Pointer in eighths of a pixel; z sums the wheel deltas.
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

// Bits of InputState::flags and of the flags handed with each input event.
namespace InputFlag
{
inline constexpr uint32_t LeftButton = 0x01;
inline constexpr uint32_t RightButton = 0x02;
inline constexpr uint32_t Shift = 0x04;
inline constexpr uint32_t Ctrl = 0x08;
inline constexpr uint32_t MiddleButton = 0x10;
inline constexpr uint32_t Alt = 0x20;
// A key is waiting to repeat.
inline constexpr uint32_t Repeating = 0x40;
// Never stored: marks a repeated key-down.
inline constexpr uint32_t Repeat = 0x80;
// Keeps the state current without sending any event.
inline constexpr uint32_t UpdateOnly = 0x10000;
} // namespace InputFlag

// Key codes the game tests by name.
namespace KeyCode
{
inline constexpr int32_t Escape = 0x01;
inline constexpr int32_t Backspace = 0x0E;
inline constexpr int32_t Tab = 0x0F;
inline constexpr int32_t Return = 0x1C;
inline constexpr int32_t LeftCtrl = 0x1D;
inline constexpr int32_t LeftShift = 0x2A;
inline constexpr int32_t RightShift = 0x36;
inline constexpr int32_t LeftAlt = 0x38;
inline constexpr int32_t CapsLock = 0x3A;
inline constexpr int32_t NumLock = 0x45;
inline constexpr int32_t ScrollLock = 0x46;
inline constexpr int32_t RightCtrl = 0x9D;
inline constexpr int32_t RightAlt = 0xB8;
} // namespace KeyCode

InputState& GetInputState();

// Queries over the state.
inline bool IsKeyHeld(int32_t code)
{
    return code >= 0 && code < 256 && (GetInputState().keyState[static_cast<std::size_t>(code)] & 0x80) != 0;
}
bool IsShiftKeyDown();
// Ctrl or Shift.
bool IsCtrlOrShiftKeyDown();
bool IsAltKeyDown();
