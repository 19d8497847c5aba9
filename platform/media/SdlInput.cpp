/*
 * Turns window events into the game's keyboard and mouse records and keeps the current key and
 * button state beside them. OnEvent queues records until ReadFrame hands them over and empties the
 * queues, while Poll only copies the state. Typed text takes one of two paths: short text that
 * follows a key press is attached to that key's record, and other text waits for TakeTextResult.
 * EndPump closes the time in which text can still join a key. PushInputEvent goes the other way
 * and puts an event into SDL's queue.
 */
#include "platform/media/SdlInput.h"

#include "platform/media/Window.h"

#include <SDL.h>

#include <cstring>

namespace platform
{

namespace
{

// One row of the key table, which is searched in both directions. No row uses code 0, so 0 is free
// to mean an unknown key.
struct ScanToKey
{
    SDL_Scancode scan;
    uint8_t code;
};

// Window-system scan codes and the game's key codes (PC set 1, extended keys with 0x80).
constexpr ScanToKey ScanKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_MUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, 0xE5},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7},
    {SDL_SCANCODE_AC_STOP, 0xE8},
    {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_COMPUTER, 0xEB},
    {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

// Windows-1252 bytes 0x80 to 0x9F (0 where the code page has none).
constexpr uint16_t Windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Guards the SDL calls that need the video subsystem, so that the input object also works before
// it starts or without it.
bool VideoRunning()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// The layout key as the input module takes it: the character, or 0 for keys that have none.
uint32_t LayoutKey(int32_t keyCode)
{
    // SDL sets the mask bit on keys without a character: F1 is 0x4000003A and gives 0, while the A
    // key is 0x61 and stays 0x61.
    if ((keyCode & SDLK_SCANCODE_MASK) != 0 || keyCode < 0)
        return 0;
    return static_cast<uint32_t>(keyCode);
}

} // namespace

// Returns the code page's byte, or -1 if it has none. ASCII and 0xA0 to 0xFF are the same in both
// sets; the rest is searched in the table, where the index gives the byte: U+2122 is at index 25,
// so it becomes 0x80 + 25 = 0x99.
int32_t UnicodeToWindows1252(uint32_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<int32_t>(ch);
    for (int32_t i = 0; i < 32; ++i)
    {
        if (Windows1252High[i] != 0 && Windows1252High[i] == ch)
            return 0x80 + i;
    }
    return -1;
}

// Decodes without ever failing: a byte that cannot be used becomes U+FFFD and decoding goes on
// with the next byte.
std::vector<uint32_t> DecodeUtf8(const std::string& text)
{
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < text.size())
    {
        const auto byte = static_cast<uint8_t>(text[i]);
        int32_t extra = 0;
        uint32_t ch = byte;
        if (byte >= 0xF0 && byte < 0xF8)
        {
            extra = 3;
            ch = byte & 0x07;
        }
        else if (byte >= 0xE0)
        {
            extra = 2;
            ch = byte & 0x0F;
        }
        else if (byte >= 0xC0)
        {
            extra = 1;
            ch = byte & 0x1F;
        }
        else if (byte >= 0x80)
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Catches lead bytes that UTF-8 does not have and sequences cut off by the end of the
        // text, so the loop below cannot read past it. A lone 0xC3 has i + 1 equal to the size and
        // is replaced.
        if (byte >= 0xF8 || i + static_cast<size_t>(extra) >= text.size())
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool good = true;
        for (int32_t n = 1; n <= extra; ++n)
        {
            const auto next = static_cast<uint8_t>(text[i + static_cast<size_t>(n)]);
            if ((next & 0xC0) != 0x80)
            {
                good = false;
                break;
            }
            // Each following byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 and
            // then to 0x20AC, the euro sign.
            ch = ch << 6 | (next & 0x3F);
        }
        if (!good)
        {
            out.push_back(0xFFFD);
            // Only the lead byte is skipped, because the byte that broke the sequence may start a
            // character of its own: C3 41 gives U+FFFD and then A.
            ++i;
            continue;
        }
        out.push_back(ch);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

SdlInput::SdlInput()
{
    // SDL 2 can switch text input on by itself when video starts, so it is turned off here. This
    // has no effect if video is not running yet.
    StopTextInput();
}

uint32_t SdlInput::KeyCodeOfScanCode(int32_t scanCode)
{
    for (const ScanToKey& entry : ScanKeys)
    {
        if (entry.scan == scanCode)
            return entry.code;
    }
    return 0;
}

// The first matching row wins. Code 0x2B has two rows, so it comes back as the backslash key and
// not as the non-US hash key.
int32_t SdlInput::ScanCodeOfKeyCode(uint32_t code)
{
    for (const ScanToKey& entry : ScanKeys)
    {
        if (entry.code == code)
            return entry.scan;
    }
    return SDL_SCANCODE_UNKNOWN;
}

InputRecord SdlInput::Make(uint32_t offset, uint32_t data, uint32_t timeMs)
{
    InputRecord record;
    record.offset = offset;
    record.data = data;
    record.timeMs = timeMs;
    // Keyboard and mouse records draw on the same counter, so their common order can be restored
    // from the two separate queues. A record that is then dropped because its queue is full still
    // uses up a number.
    record.sequence = m_sequence++;
    return record;
}

void SdlInput::AddMouse(const InputRecord& record)
{
    // A full queue keeps its oldest records and drops the new one; the flag tells the reader of
    // the next frame that something was lost.
    if (m_mouse.size() >= InputFrame::MaxRecords)
        m_mouseOverflow = true;
    else
        m_mouse.push_back(record);
}

void SdlInput::OnEvent(const Event& event)
{
    switch (event.type)
    {
        case EventType::KeyDown:
        case EventType::KeyUp:
        {
            // Any key event, even a repeat or an unknown key, ends the wait for text from the
            // previous press. Text from a repeat therefore goes to the results and not to the
            // first press.
            m_pendingKey = -1;
            if (event.repeat)
                return;
            const uint32_t code = KeyCodeOfScanCode(event.scanCode);
            if (code == 0)
                return;
            const bool down = event.type == EventType::KeyDown;
            // The state is updated before the queue is checked, so a release is not lost from it
            // when the record has to be dropped. Otherwise the key would seem to be held down.
            m_keys[code] = down ? 0x80 : 0;
            InputRecord record = Make(code, down ? 0x80 : 0, event.timeMs);
            record.layoutKey = LayoutKey(event.keyCode);
            if (m_keyboard.size() >= InputFrame::MaxRecords)
            {
                m_keyboardOverflow = true;
                return;
            }
            m_keyboard.push_back(record);
            // The index of this record is kept so that a text event coming next can add its
            // characters to it.
            if (down && IsTextInputActive())
                m_pendingKey = static_cast<int32_t>(m_keyboard.size()) - 1;
            return;
        }
        case EventType::TextInput:
            // Committed text replaces the composition, which would otherwise still be shown beside
            // it.
            m_composition.clear();
            m_compositionStart = 0;
            m_compositionLength = 0;
            OnText(event.text);
            return;
        case EventType::TextEditing:
            m_composition = event.text;
            m_compositionStart = event.x;
            m_compositionLength = event.y;
            return;
        case EventType::MouseMove:
            // The two axes are separate records, and an axis that did not move gives none.
            // Negative movement keeps its bits: -3 is stored as 0xFFFFFFFD and reads as -3 again
            // when cast back to a signed value.
            if (event.dx != 0)
                AddMouse(Make(MouseOffsetX, static_cast<uint32_t>(event.dx), event.timeMs));
            if (event.dy != 0)
                AddMouse(Make(MouseOffsetY, static_cast<uint32_t>(event.dy), event.timeMs));
            return;
        case EventType::MouseWheel:
            if (event.y != 0)
                AddMouse(Make(MouseOffsetWheel, static_cast<uint32_t>(event.y * WheelDelta), event.timeMs));
            return;
        case EventType::MouseButtonDown:
        case EventType::MouseButtonUp:
        {
            uint32_t offset = 0;
            if (event.button == MouseButtonLeft)
                offset = MouseOffsetLeft;
            else if (event.button == MouseButtonRight)
                offset = MouseOffsetRight;
            else if (event.button == MouseButtonMiddle)
                offset = MouseOffsetMiddle;
            else
                return;
            const uint32_t data = event.type == EventType::MouseButtonDown ? 0x80 : 0;
            // The index relies on the three button offsets being consecutive, starting with the
            // left one.
            m_buttons[offset - MouseOffsetLeft] = static_cast<uint8_t>(data);
            AddMouse(Make(offset, data, event.timeMs));
            return;
        }
        default:
            return;
    }
}

void SdlInput::OnText(const char* text)
{
    if (!IsTextInputActive())
        return;
    const std::string utf8 = text;
    const std::vector<uint32_t> characters = DecodeUtf8(utf8);
    // A record has room for two characters, so longer text cannot be attached to a key.
    if (m_pendingKey >= 0 && !characters.empty() && characters.size() <= 2)
    {
        uint16_t packed = 0;
        bool fits = true;
        for (size_t i = 0; i < characters.size(); ++i)
        {
            const int32_t narrow = UnicodeToWindows1252(characters[i]);
            // Rejects both a character outside the code page (-1) and a NUL, which could not be
            // told from an empty place in the packed value.
            if (narrow <= 0)
            {
                fits = false;
                break;
            }
            // The first character goes into the low byte: 0x61 and then 0x62 are packed as 0x6261.
            packed = static_cast<uint16_t>(packed | static_cast<uint32_t>(narrow) << (8 * i));
        }
        InputRecord& record = m_keyboard[static_cast<size_t>(m_pendingKey)];
        // Set even if the characters do not fit. The record then shows that the press produced
        // text, while the whole text goes to the results below.
        record.hasText = true;
        if (fits)
        {
            record.characters = packed;
            record.characterCount = static_cast<uint8_t>(characters.size());
            m_pendingKey = -1;
            return;
        }
    }
    m_pendingKey = -1;
    if (!utf8.empty())
        m_results.push_back(utf8);
}

void SdlInput::EndPump()
{
    m_pendingKey = -1;
}

bool SdlInput::Acquire(bool on)
{
    // Relative mode hides the cursor and keeps reporting movement at the window's edge.
    if (VideoRunning())
        SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    return true;
}

void SdlInput::ReadFrame(InputFrame& frame)
{
    // The index points into the queue that is about to be handed over, so it must not outlive it.
    m_pendingKey = -1;
    frame.mouse.swap(m_mouse);
    frame.keyboard.swap(m_keyboard);
    // After the swap the queues hold the records the caller's frame came with. Clearing drops
    // these but keeps their memory for reuse.
    m_mouse.clear();
    m_keyboard.clear();
    frame.mouseOverflow = m_mouseOverflow;
    frame.keyboardOverflow = m_keyboardOverflow;
    m_mouseOverflow = false;
    m_keyboardOverflow = false;
    // The state is copied and not reset, since a key held over several frames sends no new record.
    frame.keys = m_keys;
    frame.buttons = m_buttons;
}

void SdlInput::Poll(std::array<uint8_t, 256>& keys, std::array<uint8_t, 3>& buttons)
{
    keys = m_keys;
    buttons = m_buttons;
}

uint32_t SdlInput::NowMs()
{
    return SDL_GetTicks();
}

void SdlInput::WarpCursor(int32_t x, int32_t y)
{
    if (!VideoRunning())
        return;
    if (SDL_Window* window = SDL_GetKeyboardFocus())
    {
        // The warp takes window coordinates, so the mapping has to come first.
        MapFromPicture(SDL_GetWindowID(window), x, y);
        SDL_WarpMouseInWindow(window, x, y);
    }
}

uint8_t SdlInput::LockToggles()
{
    if (!VideoRunning())
        return 0;
    const SDL_Keymod mod = SDL_GetModState();
    uint8_t toggles = 0;
    if ((mod & KMOD_NUM) != 0)
        toggles |= LockNum;
    if ((mod & KMOD_CAPS) != 0)
        toggles |= LockCaps;
    return toggles;
}

void SdlInput::StartTextInput()
{
    if (VideoRunning())
        SDL_StartTextInput();
}

void SdlInput::StopTextInput()
{
    if (VideoRunning())
        SDL_StopTextInput();
}

bool SdlInput::IsTextInputActive()
{
    return VideoRunning() && SDL_IsTextInputActive() == SDL_TRUE;
}

void SdlInput::SetTextInputRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    SDL_Rect rect{x, y, width, height};
    if (VideoRunning())
        SDL_SetTextInputRect(&rect);
}

bool SdlInput::TakeTextResult(std::string& text)
{
    if (m_results.empty())
        return false;
    // Results come out oldest first, one for each call, so a caller repeats until it gets false.
    text = m_results.front();
    m_results.erase(m_results.begin());
    return true;
}

bool PushInputEvent(const Event& event)
{
    if (!VideoRunning())
        return false;
    SDL_Event sdl;
    // Fields that are not set below, such as the timestamp, are zero.
    std::memset(&sdl, 0, sizeof(sdl));
    SDL_Window* focus = SDL_GetKeyboardFocus();
    // An event that names no window goes to the one with keyboard focus, or to window 0 if none
    // has it.
    const uint32_t windowId = event.windowId != 0 ? event.windowId : (focus != nullptr ? SDL_GetWindowID(focus) : 0);
    switch (event.type)
    {
        case EventType::KeyDown:
        case EventType::KeyUp:
            sdl.type = event.type == EventType::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
            sdl.key.windowID = windowId;
            sdl.key.state = event.type == EventType::KeyDown ? SDL_PRESSED : SDL_RELEASED;
            sdl.key.repeat = event.repeat ? 1 : 0;
            sdl.key.keysym.scancode = static_cast<SDL_Scancode>(event.scanCode);
            sdl.key.keysym.sym = event.keyCode;
            break;
        case EventType::TextEditing:
            sdl.type = SDL_TEXTEDITING;
            sdl.edit.windowID = windowId;
            // The copy takes SDL's full array size whatever the length of the text, so event.text
            // must be at least that large. The next line ends a text that fills the array.
            std::memcpy(sdl.edit.text, event.text, sizeof(sdl.edit.text));
            sdl.edit.text[sizeof(sdl.edit.text) - 1] = 0;
            sdl.edit.start = event.x;
            sdl.edit.length = event.y;
            break;
        case EventType::TextInput:
            sdl.type = SDL_TEXTINPUT;
            sdl.text.windowID = windowId;
            std::memcpy(sdl.text.text, event.text, sizeof(sdl.text.text));
            sdl.text.text[sizeof(sdl.text.text) - 1] = 0;
            break;
        case EventType::MouseMove:
            sdl.type = SDL_MOUSEMOTION;
            sdl.motion.windowID = windowId;
            sdl.motion.x = event.x;
            sdl.motion.y = event.y;
            sdl.motion.xrel = event.dx;
            sdl.motion.yrel = event.dy;
            break;
        case EventType::MouseButtonDown:
        case EventType::MouseButtonUp:
            sdl.type = event.type == EventType::MouseButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            sdl.button.windowID = windowId;
            sdl.button.button = static_cast<Uint8>(event.button);
            sdl.button.state = event.type == EventType::MouseButtonDown ? SDL_PRESSED : SDL_RELEASED;
            sdl.button.clicks = 1;
            sdl.button.x = event.x;
            sdl.button.y = event.y;
            break;
        case EventType::MouseWheel:
            sdl.type = SDL_MOUSEWHEEL;
            sdl.wheel.windowID = windowId;
            sdl.wheel.x = event.x;
            sdl.wheel.y = event.y;
            break;
        default:
            return false;
    }
    // SDL returns 1 only if the event was queued; 0 means that a filter dropped it, and a negative
    // value is an error such as a full queue.
    return SDL_PushEvent(&sdl) == 1;
}

} // namespace platform
