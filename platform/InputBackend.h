#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform
{

// One buffered record of the keyboard or the mouse. Keyboard: offset is the key code (PC set-1 scan code, extended
// keys with 0x80), data 0x80 pressed or 0 released. Mouse: offset 0 and 4 the x and y axes (data a signed count),
// 8 the wheel (data a signed delta, 120 a notch), 12, 13, 14 the left, right and middle button (data 0x80 or 0).
struct InputRecord
{
    uint32_t offset = 0;
    uint32_t data = 0;
    uint32_t timeMs = 0;
    uint32_t sequence = 0;
    // Keyboard only. The layout's key code for the key (Unicode of the unshifted character the layout puts on it,
    // or a control code for Enter, Tab, Backspace and Escape; 0 when the key has none).
    uint32_t layoutKey = 0;
    // Keyboard only: characters that text input produced for this key-down, Windows-1252 (first in the low byte,
    // second in the next one); characterCount tells whether the key had its text paired.
    uint16_t characters = 0;
    uint8_t characterCount = 0;
    bool hasText = false;
};

// Offsets of the mouse records.
inline constexpr uint32_t MouseOffsetX = 0;
inline constexpr uint32_t MouseOffsetY = 4;
inline constexpr uint32_t MouseOffsetWheel = 8;
inline constexpr uint32_t MouseOffsetLeft = 12;
inline constexpr uint32_t MouseOffsetRight = 13;
inline constexpr uint32_t MouseOffsetMiddle = 14;
// One notch of the wheel.
inline constexpr int32_t WheelDelta = 120;

// What one frame read of the devices: up to MaxRecords per device in their order, whether more were lost, and the
// key and button state after all of the frame's events (lost ones included), so lost transitions can be caught up.
struct InputFrame
{
    static constexpr size_t MaxRecords = 256;

    std::vector<InputRecord> mouse;
    std::vector<InputRecord> keyboard;
    bool mouseOverflow = false;
    bool keyboardOverflow = false;
    std::array<uint8_t, 256> keys{};
    // Left, right, middle: 0x80 while down.
    std::array<uint8_t, 3> buttons{};
};

// The keyboard and mouse under the input module: buffered records per frame and the polled state. The real one
// follows the window system's events; tests and headless runs use the scripted one.
class InputBackend
{
public:
    virtual ~InputBackend() = default;

    // Takes (exclusive mouse, system cursor hidden) or gives back the devices. False when they cannot be had.
    virtual bool Acquire(bool on) = 0;
    // Moves the records gathered since the last read into the frame (the frame's lists are emptied first) and
    // gives the current state.
    virtual void ReadFrame(InputFrame& frame) = 0;
    // The current key and button state without taking records.
    virtual void Poll(std::array<uint8_t, 256>& keys, std::array<uint8_t, 3>& buttons) = 0;
    // The time stamps' clock, in milliseconds.
    virtual uint32_t NowMs() = 0;
    // The system cursor to a pixel of the window (after giving the mouse back).
    virtual void WarpCursor(int32_t x, int32_t y) = 0;
    // The system's lock toggles: LockNum, LockCaps, LockScroll.
    virtual uint8_t LockToggles() = 0;
};

inline constexpr uint8_t LockNum = 0x1;
inline constexpr uint8_t LockCaps = 0x2;
inline constexpr uint8_t LockScroll = 0x4;

// A backend fed by hand: records are queued as they come, the polled state follows them unless set directly.
class ScriptedInputBackend final : public InputBackend
{
public:
    bool Acquire(bool on) override;
    void ReadFrame(InputFrame& frame) override;
    void Poll(std::array<uint8_t, 256>& keys, std::array<uint8_t, 3>& buttons) override;
    uint32_t NowMs() override { return m_now; }
    void WarpCursor(int32_t x, int32_t y) override;
    uint8_t LockToggles() override { return lockToggles; }

    void SetNow(uint32_t ms) { m_now = ms; }
    void Advance(uint32_t ms) { m_now += ms; }
    // A key or button record at the present time; the state follows it.
    void Key(uint32_t code, bool down, uint32_t layoutKey = 0);
    void KeyWithText(uint32_t code, uint32_t layoutKey, uint16_t characters, uint8_t count);
    void Button(uint32_t offset, bool down);
    void Move(int32_t dx, int32_t dy);
    void Wheel(int32_t delta);
    // Any record as given; the state is not touched.
    void AddMouse(const InputRecord& record);
    void AddKeyboard(const InputRecord& record);
    // The state the next read reports, as the device would poll it.
    std::array<uint8_t, 256>& Keys() { return m_keys; }
    std::array<uint8_t, 3>& Buttons() { return m_buttons; }

    bool acquired = false;
    int32_t acquireCalls = 0;
    bool refuseAcquire = false;
    int32_t warpX = -1;
    int32_t warpY = -1;
    uint8_t lockToggles = 0;

private:
    InputRecord Make(uint32_t offset, uint32_t data);

    uint32_t m_now = 0;
    uint32_t m_sequence = 0;
    std::vector<InputRecord> m_mouse;
    std::vector<InputRecord> m_keyboard;
    std::array<uint8_t, 256> m_keys{};
    std::array<uint8_t, 3> m_buttons{};
};

} // namespace platform
