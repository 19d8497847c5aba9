#pragma once

#include "platform/InputBackend.h"
#include "platform/media/Event.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

// The keyboard and mouse over the window system: the main window's handler feeds it every input event, and the
// input module reads one frame of records from it. Key repeats of the window system are dropped (the input module
// makes its own); keys without a game key code give no record.
class SdlInput final : public InputBackend
{
public:
    SdlInput();

    // Takes one input event of the window system (others are ignored).
    void OnEvent(const Event& event);
    // The end of one pump of the event queue: text that comes later is paired with no key.
    void EndPump();

    bool Acquire(bool on) override;
    void ReadFrame(InputFrame& frame) override;
    void Poll(std::array<uint8_t, 256>& keys, std::array<uint8_t, 3>& buttons) override;
    uint32_t NowMs() override;
    void WarpCursor(int32_t x, int32_t y) override;
    uint8_t LockToggles() override;

    // Text input: while an edit field holds it the window system's text is paired with its key (Windows-1252
    // characters) or, when it does not fit there, handed over as a result. Off by default, so that no input method
    // takes the game's keys.
    static void StartTextInput();
    static void StopTextInput();
    static bool IsTextInputActive();
    static void SetTextInputRect(int32_t x, int32_t y, int32_t width, int32_t height);
    // The text being composed (UTF-8), and the finished texts that reached no key, oldest first.
    const std::string& GetComposition() const { return m_composition; }
    // The target clause of the composition: first character and length (0: none).
    int32_t GetCompositionStart() const { return m_compositionStart; }
    int32_t GetCompositionLength() const { return m_compositionLength; }
    bool TakeTextResult(std::string& text);

    // The game key code of a window-system scan code (0: none), and back.
    static uint32_t KeyCodeOfScanCode(int32_t scanCode);
    static int32_t ScanCodeOfKeyCode(uint32_t code);

private:
    InputRecord Make(uint32_t offset, uint32_t data, uint32_t timeMs);
    void AddMouse(const InputRecord& record);
    void OnText(const char* text);

    uint32_t m_sequence = 0;
    std::vector<InputRecord> m_mouse;
    std::vector<InputRecord> m_keyboard;
    bool m_mouseOverflow = false;
    bool m_keyboardOverflow = false;
    std::array<uint8_t, 256> m_keys{};
    std::array<uint8_t, 3> m_buttons{};
    // The key-down of this pump that text may still be paired with (index into m_keyboard), or -1.
    int32_t m_pendingKey = -1;
    std::string m_composition;
    int32_t m_compositionStart = 0;
    int32_t m_compositionLength = 0;
    std::vector<std::string> m_results;
};

// Puts an input event into the window system's queue, as if the user had made it (input scripts, tests). False
// when the window system is not running.
bool PushInputEvent(const Event& event);

// The Windows-1252 byte of a Unicode character, or -1.
int32_t UnicodeToWindows1252(uint32_t ch);
// The characters of UTF-8 text (invalid bytes become U+FFFD).
std::vector<uint32_t> DecodeUtf8(const std::string& text);

} // namespace platform
