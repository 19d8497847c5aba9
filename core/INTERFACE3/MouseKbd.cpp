/*
 * Turns the key and mouse records of a platform backend into the shared input state and into
 * events for one router function. DInputStep drives it: it reads a frame, replays both devices'
 * records in order through KeyHandler and MouseHandler, makes up for differences from the polled
 * state, then sends key repeats. The handlers update the state before they send, so a router sees
 * the state after the change. A backend must be set before DInputInit, and steps do nothing until
 * input is acquired. The mouse position is kept in eighths of a pixel; apart from the flush
 * request nothing is synchronised between threads.
 */
#include "core/INTERFACE3/MouseKbd.h"

#include "core/CSettingsKey.h"
#include "core/CodePage.h"
#include "core/INTERFACE3/services/InputState.h"
#include "graphics/device/GraphDevice.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <vector>

namespace
{

// The delay leads to the start of the first interval, not to the first repeat: that comes one
// RepeatIntervalMs later, 250 + 150 = 400 ms after the press.
constexpr uint32_t FirstRepeatDelayMs = 250;
constexpr uint32_t RepeatIntervalMs = 150;
constexpr uint32_t ClickTimeMs = 200;
constexpr uint32_t DoubleClickTimeMs = 400;
// In eighths of a pixel: a click stays within two pixels, a double click within three.
constexpr int32_t ClickDistance = 16;
constexpr int32_t DoubleClickDistance = 24;
// So wide that ordinary wheel movement between press and release does not spoil a click.
constexpr int64_t WheelTolerance = 0x0FFFFFFF;

// What one button needs for telling clicks, double clicks and drags: where and when it last went
// down, and the last single click. Positions have the units of the input state, eighths of a pixel
// for x and y.
struct ButtonTrack
{
    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t pressZ = 0;
    uint32_t pressTime = 0;
    int32_t clickX = 0;
    int32_t clickY = 0;
    int32_t clickZ = 0;
    uint32_t clickTime = 0;
    // A single click waits for its pair (the clock may start near 0, so a time of 0 cannot mark "none").
    bool clickPending = false;
};

// A key held down. It keeps the key word of the press, so repeats carry the same characters even
// if a modifier changes meanwhile; `due` is the time from which whole repeat intervals are
// counted.
struct RepeatEntry
{
    uint32_t code = 0;
    uint32_t keyWord = 0;
    uint32_t due = 0;
};

struct Module
{
    platform::InputBackend* backend = nullptr;
    InputRouter router = nullptr;
    bool initialised = false;
    // The last acquire request, kept even when there were no devices to carry it out, so that
    // DInputInit can do it later.
    bool wanted = false;
    // The mouse has been given back to the system while `wanted` still holds; DInputStep rests for
    // as long as this is set.
    bool released = false;
    bool translateNumKeys = true;
    float baseFactor = 1.0f;
    float sensitivity = 1.0f;
    int32_t reverseButtons = 0;
    int32_t wheelEvents = 1;
    std::array<ButtonTrack, 3> buttons{};
    // Sorted by key code, one entry a key.
    std::vector<RepeatEntry> repeats;
    platform::InputFrame frame;
};

// Asked by loads on any thread; the main thread's next step does it.
std::atomic<bool> g_flushRequested{false};

// A static inside the function exists from the first call on, so it can be used before this file's
// other statics would be set up.
Module& M()
{
    static Module module;
    return module;
}

bool HasDevices()
{
    return M().initialised && M().backend != nullptr;
}

void Send(int32_t code, const InputEvent& event, uint32_t flags)
{
    // The handlers have changed the state by now; an update-only step loses just the events.
    if ((flags & InputFlag::UpdateOnly) != 0 || M().router == nullptr)
        return;
    // The router gets the low eight bits of the flags; higher ones stay internal.
    M().router(code, event, flags & 0xFF);
}

// Bit 0x80 of a key's byte says it is down. Bit 1 is the toggle of the lock keys and must not be
// taken for a press.
bool Held(const std::array<uint8_t, 256>& keys, int32_t code)
{
    return (keys[static_cast<size_t>(code)] & 0x80) != 0;
}

uint8_t ModifierFlags(const std::array<uint8_t, 256>& keys)
{
    uint8_t flags = 0;
    if (Held(keys, KeyCode::LeftShift) || Held(keys, KeyCode::RightShift))
        flags |= InputFlag::Shift;
    if (Held(keys, KeyCode::LeftCtrl) || Held(keys, KeyCode::RightCtrl))
        flags |= InputFlag::Ctrl;
    if (Held(keys, KeyCode::LeftAlt) || Held(keys, KeyCode::RightAlt))
        flags |= InputFlag::Alt;
    return flags;
}

// Mirrors in the shared state whether a key is in the repeat list; call it after changing the
// list.
void UpdateRepeatFlag()
{
    InputState& state = GetInputState();
    if (M().repeats.empty())
        state.flags &= static_cast<uint8_t>(~InputFlag::Repeating);
    else
        state.flags |= InputFlag::Repeating;
}

// Answers the place where the code belongs in the sorted list, which may be the end or another
// key's entry. Callers must compare the code before they use it, and can insert at that place to
// keep the order.
std::vector<RepeatEntry>::iterator FindRepeat(uint32_t code)
{
    auto& list = M().repeats;
    return std::lower_bound(list.begin(), list.end(), code,
                            [](const RepeatEntry& entry, uint32_t key) { return entry.code < key; });
}

void ClearRepeats()
{
    M().repeats.clear();
    UpdateRepeatFlag();
}

// The key code's virtual key where no table below names one: the keys at their US positions.
constexpr std::array<uint8_t, 256> PositionKeys = []
{
    // Codes not set below stay 0, which stands for "no virtual key"; DInputTranslateKey then
    // answers 0 for the whole word.
    std::array<uint8_t, 256> vk{};
    vk[0x01] = 0x1B;
    for (int i = 0; i < 9; ++i)
        vk[0x02 + i] = static_cast<uint8_t>('1' + i);
    vk[0x0B] = '0';
    vk[0x0C] = 0xBD;
    vk[0x0D] = 0xBB;
    vk[0x0E] = 0x08;
    vk[0x0F] = 0x09;
    const char rowQ[] = "QWERTYUIOP";
    for (int i = 0; i < 10; ++i)
        vk[0x10 + i] = static_cast<uint8_t>(rowQ[i]);
    vk[0x1A] = 0xDB;
    vk[0x1B] = 0xDD;
    vk[0x1C] = 0x0D;
    vk[0x1D] = 0x11;
    const char rowA[] = "ASDFGHJKL";
    for (int i = 0; i < 9; ++i)
        vk[0x1E + i] = static_cast<uint8_t>(rowA[i]);
    vk[0x27] = 0xBA;
    vk[0x28] = 0xDE;
    vk[0x29] = 0xC0;
    vk[0x2A] = 0x10;
    vk[0x2B] = 0xDC;
    const char rowZ[] = "ZXCVBNM";
    for (int i = 0; i < 7; ++i)
        vk[0x2C + i] = static_cast<uint8_t>(rowZ[i]);
    vk[0x33] = 0xBC;
    vk[0x34] = 0xBE;
    vk[0x35] = 0xBF;
    vk[0x36] = 0x10;
    vk[0x37] = 0x6A;
    vk[0x38] = 0x12;
    vk[0x39] = 0x20;
    vk[0x3A] = 0x14;
    for (int i = 0; i < 10; ++i)
        vk[0x3B + i] = static_cast<uint8_t>(0x70 + i);
    vk[0x45] = 0x90;
    vk[0x46] = 0x91;
    // The keypad without Num Lock: the cursor keys.
    vk[0x47] = 0x24;
    vk[0x48] = 0x26;
    vk[0x49] = 0x21;
    vk[0x4A] = 0x6D;
    vk[0x4B] = 0x25;
    vk[0x4C] = 0x0C;
    vk[0x4D] = 0x27;
    vk[0x4E] = 0x6B;
    vk[0x4F] = 0x23;
    vk[0x50] = 0x28;
    vk[0x51] = 0x22;
    vk[0x52] = 0x2D;
    vk[0x53] = 0x2E;
    vk[0x56] = 0xE2;
    vk[0x57] = 0x7A;
    vk[0x58] = 0x7B;
    vk[0x64] = 0x7C;
    vk[0x65] = 0x7D;
    vk[0x66] = 0x7E;
    vk[0x9D] = 0x11;
    vk[0xB5] = 0x6F;
    vk[0xB7] = 0x2C;
    vk[0xB8] = 0x12;
    vk[0xC5] = 0x13;
    vk[0xDB] = 0x5B;
    vk[0xDC] = 0x5C;
    vk[0xDD] = 0x5D;
    return vk;
}();

struct CodeToKey
{
    uint8_t code;
    uint8_t vk;
};

// Searched before the other tables, so these codes do not depend on Num Lock.
constexpr CodeToKey ExtendedKeys[] = {
    {0xCB, 0x25}, {0xCD, 0x27}, {0xC8, 0x26}, {0xD0, 0x28}, {0xD2, 0x2D}, {0xD3, 0x2E},
    {0xC7, 0x24}, {0xCF, 0x23}, {0xC9, 0x21}, {0xD1, 0x22}, {0x9C, 0x0D},
};

// Used while Num Lock is on and the translation is enabled; otherwise the same codes fall through
// to PositionKeys.
constexpr CodeToKey KeypadKeys[] = {
    {0x52, 0x60}, {0x4F, 0x61}, {0x50, 0x62}, {0x51, 0x63}, {0x4B, 0x64}, {0x4C, 0x65},
    {0x4D, 0x66}, {0x47, 0x67}, {0x48, 0x68}, {0x49, 0x69}, {0x53, 0x6E},
};

// The US shifted forms of the unshifted characters.
uint32_t ShiftedUs(uint32_t ch)
{
    // The strings are paired by index and must stay equally long: '1' gives '!', '/' gives '?'. A
    // character without a pair comes back unchanged.
    constexpr const char* from = "1234567890-=[]\\;',./`";
    constexpr const char* to = "!@#$%^&*()_+{}|:\"<>?~";
    for (int i = 0; from[i] != 0; ++i)
    {
        if (static_cast<uint32_t>(from[i]) == ch)
            return static_cast<uint8_t>(to[i]);
    }
    return ch;
}

// Lower-case letters whose capital lies 0x20 below, as CharacterOf relies on: 0xE9 gives 0xC9.
// 0xF7 is the division sign, so it is left out of the range.
bool IsLatinLetter(uint32_t ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7);
}

// The character a key gives without text input.
uint32_t CharacterOf(uint32_t vk, uint32_t layoutKey, const std::array<uint8_t, 256>& keys)
{
    // Keypad digits and operators do not depend on the layout or on Shift, so they are settled
    // before the layout key is looked at.
    if (vk >= 0x60 && vk <= 0x69)
        return '0' + (vk - 0x60);
    switch (vk)
    {
        case 0x6A:
            return '*';
        case 0x6B:
            return '+';
        case 0x6D:
            return '-';
        case 0x6E:
            return '.';
        case 0x6F:
            return '/';
        default:
            break;
    }
    // No printable character: control codes, delete, or a value outside 16 bits.
    if (layoutKey < 0x20 || layoutKey == 0x7F || layoutKey > 0xFFFF)
        return 0;
    const bool shift = Held(keys, KeyCode::LeftShift) || Held(keys, KeyCode::RightShift);
    const bool caps = (keys[KeyCode::CapsLock] & 1) != 0;
    const bool ctrl = Held(keys, KeyCode::LeftCtrl) || Held(keys, KeyCode::RightCtrl);
    uint32_t ch = layoutKey;
    if (IsLatinLetter(ch))
    {
        // Ctrl with a plain letter gives its control character: 'c' is 0x63, and 0x63 & 0x1F is 3.
        // Accented letters go on as if Ctrl were up, while other keys give nothing with Ctrl.
        if (ctrl && ch <= 'z')
            return ch & 0x1F;
        // Shift and Caps Lock cancel each other for letters; the other characters below follow
        // Shift alone.
        if (shift != caps)
            ch -= 0x20;
    }
    else if (ctrl)
    {
        return 0;
    }
    else if (shift && ch < 0x80)
    {
        ch = ShiftedUs(ch);
    }
    // The result has to fit one byte of the key word, hence the conversion; an answer that is not
    // positive counts as no character.
    const int32_t narrow = WideCharToAnsi(static_cast<char16_t>(ch));
    return narrow > 0 ? static_cast<uint32_t>(narrow) : 0;
}

void KeyHandler(const platform::InputRecord& record, uint32_t flags)
{
    InputState& state = GetInputState();
    const uint32_t code = record.offset & 0xFF;
    uint8_t& entry = state.keyState[code];
    // Takes the new down bit and keeps the toggle bit. It must come before the translation and the
    // modifier flags, as both read the key state.
    entry = static_cast<uint8_t>((record.data & 0x80) | (entry & 1));
    const bool pressed = (record.data & 0x80) != 0;

    // A release gives no characters.
    const uint32_t keyWord = DInputTranslateKey(record);
    const uint32_t due = record.timeMs + FirstRepeatDelayMs;

    state.flags = static_cast<uint8_t>((state.flags & ~(InputFlag::Shift | InputFlag::Ctrl | InputFlag::Alt)) |
                                       ModifierFlags(state.keyState));
    // Locks flip on the press only. The key word has been made already, so the lock key's own
    // event is translated with the old toggle.
    if (pressed && (code == KeyCode::CapsLock || code == KeyCode::NumLock || code == KeyCode::ScrollLock))
        entry ^= 1;

    InputEvent event{static_cast<int32_t>(code), static_cast<int32_t>(keyWord), static_cast<int32_t>(due)};
    auto found = FindRepeat(code);
    if (pressed)
    {
        Send(InputEventCode::KeyDown, event, flags | state.flags);
        // A second press without a release restarts the key's entry instead of adding another,
        // which keeps one entry a key.
        if (found != M().repeats.end() && found->code == code)
            *found = RepeatEntry{code, keyWord, due};
        else
            M().repeats.insert(found, RepeatEntry{code, keyWord, due});
    }
    else
    {
        Send(InputEventCode::KeyUp, event, flags | state.flags);
        if (found != M().repeats.end() && found->code == code)
            M().repeats.erase(found);
    }
    UpdateRepeatFlag();
}

// The limit itself is outside: with 16, a distance of 15 eighths passes and 16 does not. The
// 64-bit difference cannot overflow.
bool Near(int32_t a, int32_t b, int64_t limit)
{
    return std::llabs(static_cast<int64_t>(a) - b) < limit;
}

void MouseHandler(const platform::InputRecord& record, uint32_t flags)
{
    Module& module = M();
    InputState& state = GetInputState();
    int32_t index = -1;
    switch (record.offset)
    {
        case platform::MouseOffsetX:
        case platform::MouseOffsetY:
        {
            // Movement changes the position and sends no event. The product is cut toward zero for
            // each record: 3 units at a combined factor of 1.5 are 4.5 and move by 4 eighths, the
            // rest being dropped.
            const float moved =
                static_cast<float>(static_cast<int32_t>(record.data)) * module.baseFactor * module.sensitivity;
            (record.offset == platform::MouseOffsetX ? state.x : state.y) += static_cast<int32_t>(moved);
            return;
        }
        case platform::MouseOffsetWheel:
            // The wheel position accumulates even when wheel events are switched off; just the
            // event depends on that setting.
            state.z += static_cast<int32_t>(record.data);
            index = 3;
            break;
        case platform::MouseOffsetLeft:
        case platform::MouseOffsetRight:
        case platform::MouseOffsetMiddle:
        {
            // Relies on the left, right and middle offsets following one another; the masks, the
            // tracks and the event codes use the same order.
            index = static_cast<int32_t>(record.offset - platform::MouseOffsetLeft);
            constexpr uint8_t masks[3] = {InputFlag::LeftButton, InputFlag::RightButton, InputFlag::MiddleButton};
            if ((record.data & 0x80) != 0)
                state.flags |= masks[index];
            else
                state.flags &= static_cast<uint8_t>(~masks[index]);
            break;
        }
        default:
            return;
    }

    // Events carry whole pixels, the state eighths: a position of 807 is sent as 100.
    const InputEvent event{state.x / 8, state.y / 8, static_cast<int32_t>(record.data)};
    const uint32_t eventFlags = flags | state.flags;
    if (index == 3)
    {
        if (module.wheelEvents != 0)
            Send(InputEventCode::Wheel, event, eventFlags);
        return;
    }
    ButtonTrack& track = module.buttons[static_cast<size_t>(index)];
    if ((record.data & 0x80) != 0)
    {
        // Down, up and double-click codes lie three apart from button to button, single-click
        // codes one apart.
        Send(InputEventCode::LeftDown + 3 * index, event, eventFlags);
        track.pressTime = record.timeMs;
        track.pressX = state.x;
        track.pressY = state.y;
        track.pressZ = state.z;
        return;
    }
    Send(InputEventCode::LeftUp + 3 * index, event, eventFlags);
    // The unsigned time difference stays right when the millisecond clock wraps. The release has
    // been sent by now, so a click event always follows its own up event.
    const bool click = record.timeMs - track.pressTime <= ClickTimeMs && Near(state.x, track.pressX, ClickDistance) &&
                       Near(state.y, track.pressY, ClickDistance) && Near(state.z, track.pressZ, WheelTolerance);
    if (!click)
        return;
    // Measured from release to release: the second click must end within 400 ms of the end of the
    // first, under three pixels away.
    const bool doubleClick = track.clickPending && record.timeMs - track.clickTime <= DoubleClickTimeMs &&
                             Near(state.x, track.clickX, DoubleClickDistance) &&
                             Near(state.y, track.clickY, DoubleClickDistance) &&
                             Near(state.z, track.clickZ, WheelTolerance);
    if (doubleClick)
    {
        Send(InputEventCode::LeftDoubleClick + 3 * index, event, eventFlags);
        track.clickTime = 0;
        // The pair is used up, so three quick clicks give a click, a double click and a click.
        track.clickPending = false;
    }
    else
    {
        Send(InputEventCode::LeftClick + index, event, eventFlags);
        track.clickTime = record.timeMs;
        track.clickPending = true;
        track.clickX = state.x;
        track.clickY = state.y;
        track.clickZ = state.z;
    }
}

void SwapButtons(std::array<uint8_t, 3>& buttons)
{
    std::swap(buttons[0], buttons[1]);
}

} // namespace

void SetInputRouter(InputRouter router)
{
    // Null is allowed: Send then drops the events while the state is still kept up to date.
    M().router = router;
}

InputRouter GetInputRouter()
{
    return M().router;
}

void SetInputBackend(platform::InputBackend* backend)
{
    Module& module = M();
    // The new backend has to be started with DInputInit. The old one is not told to let go, and
    // `wanted` survives, so that call acquires at once if input was wanted before.
    module.backend = backend;
    module.initialised = false;
    module.released = false;
    module.repeats.clear();
    module.buttons = {};
}

platform::InputBackend* GetInputBackend()
{
    return M().backend;
}

MouseKbd::MouseKbd()
{
    // The result is not looked at: without a backend the object exists, but there is no input.
    DInputInit();
}

MouseKbd::~MouseKbd()
{
    DInputRelease();
}

int32_t DInputInit()
{
    Module& module = M();
    if (module.backend == nullptr)
        return 0;
    module.initialised = true;
    // Carries out a request made while there were no devices, for example an activation before the
    // start.
    if (module.wanted)
        DInputAcquire(true);
    return 1;
}

int32_t DInputRelease()
{
    Module& module = M();
    // `wanted` is left alone, so a later DInputInit acquires again.
    if (HasDevices())
        module.backend->Acquire(false);
    module.initialised = false;
    module.repeats.clear();
    return 1;
}

int32_t DInputAcquire(bool on)
{
    Module& module = M();
    // Noted before the device test, so that a request which fails now is not forgotten.
    module.wanted = on;
    if (!HasDevices())
        return 0;
    InputState& state = GetInputState();
    if (!on)
    {
        module.backend->Acquire(false);
        // A key held when the devices are lost would otherwise go on as a repeating one at the
        // next acquire.
        ClearRepeats();
        return 1;
    }
    module.backend->Acquire(true);
    const uint8_t toggles = module.backend->LockToggles();
    std::array<uint8_t, 3> buttons{};
    // Takes the present state as the starting point. Keys and buttons already down make no press
    // event, and such a key does not repeat until it is pressed anew.
    module.backend->Poll(state.keyState, buttons);
    // The polled bytes are physical buttons; they are swapped as in DInputStep so that the flags
    // agree with later frames.
    if (module.reverseButtons != 0)
        SwapButtons(buttons);
    uint8_t flags = ModifierFlags(state.keyState);
    if ((buttons[0] & 0x80) != 0)
        flags |= InputFlag::LeftButton;
    if ((buttons[1] & 0x80) != 0)
        flags |= InputFlag::RightButton;
    if ((buttons[2] & 0x80) != 0)
        flags |= InputFlag::MiddleButton;
    state.flags = flags;
    ClearRepeats();
    auto setToggle = [&state](int32_t code, bool on)
    {
        uint8_t& entry = state.keyState[static_cast<size_t>(code)];
        entry = static_cast<uint8_t>((entry & 0x80) | (on ? 1 : 0));
    };
    // The lock toggles go in after the poll, which fills the same array; the down bit of each lock
    // key is kept.
    setToggle(KeyCode::NumLock, (toggles & platform::LockNum) != 0);
    setToggle(KeyCode::CapsLock, (toggles & platform::LockCaps) != 0);
    setToggle(KeyCode::ScrollLock, (toggles & platform::LockScroll) != 0);
    return 1;
}

int32_t DInputStep(uint32_t flags)
{
    Module& module = M();
    // Returns before the flush request is taken, so a request made while input is inactive waits
    // for the next working step.
    if (module.released || !module.wanted || !HasDevices())
        return 0;
    // Taking and clearing are one operation, so a request from another thread during this line is
    // either used now or kept for the next step.
    if (g_flushRequested.exchange(false))
        flags |= InputFlag::UpdateOnly;
    platform::InputFrame& frame = module.frame;
    module.backend->ReadFrame(frame);
    // Records and polled buttons are swapped alike. With just one of them swapped, the comparison
    // further down would find differences and send false button events.
    if (module.reverseButtons != 0)
    {
        for (platform::InputRecord& record : frame.mouse)
        {
            if (record.offset == platform::MouseOffsetLeft)
                record.offset = platform::MouseOffsetRight;
            else if (record.offset == platform::MouseOffsetRight)
                record.offset = platform::MouseOffsetLeft;
        }
        SwapButtons(frame.buttons);
    }

    // The two devices' records in the order they happened.
    size_t m = 0;
    size_t k = 0;
    while (m < frame.mouse.size() || k < frame.keyboard.size())
    {
        // The signed difference keeps the order across a wrap of the counter: 0xFFFFFFFF against 1
        // gives -2, so the mouse record goes first. On equal numbers the keyboard goes first.
        const bool mouseFirst =
            m < frame.mouse.size() && (k >= frame.keyboard.size() ||
                                       static_cast<int32_t>(frame.mouse[m].sequence - frame.keyboard[k].sequence) < 0);
        if (mouseFirst)
            MouseHandler(frame.mouse[m++], flags);
        else
            KeyHandler(frame.keyboard[k++], flags);
    }

    // Transitions the buffers lost come back from the polled state.
    InputState& state = GetInputState();
    const uint32_t now = module.backend->NowMs();
    for (uint32_t code = 0; code < 256; ++code)
    {
        // Only the down bit is compared, as the toggle bit is kept by KeyHandler. A made-up record
        // then goes the normal way, so events, modifier flags and repeats all follow.
        if (((frame.keys[code] ^ state.keyState[code]) & 0x80) == 0)
            continue;
        platform::InputRecord record;
        record.offset = code;
        record.data = frame.keys[code];
        record.timeMs = now;
        record.sequence = 0xFFFFFFFFu;
        KeyHandler(record, flags);
    }
    constexpr uint8_t masks[3] = {InputFlag::LeftButton, InputFlag::RightButton, InputFlag::MiddleButton};
    for (uint32_t button = 0; button < 3; ++button)
    {
        const bool polled = frame.buttons[button] != 0;
        const bool flagged = (state.flags & masks[button]) != 0;
        // A button whose flag agrees with the poll needs nothing; for the others MouseHandler gets
        // a record with the current time and sends the event, and may find a click.
        if (polled == flagged)
            continue;
        platform::InputRecord record;
        record.offset = platform::MouseOffsetLeft + button;
        record.data = frame.buttons[button];
        record.timeMs = now;
        MouseHandler(record, flags);
    }

    // Repeats of held keys: the first 400 ms after the press, then every 150 ms; a late frame sends the missed ones.
    for (size_t i = module.repeats.size(); i-- > 0;)
    {
        // The list is walked from the back, so erasing an entry does not move those still to come.
        RepeatEntry& entry = module.repeats[i];
        if (static_cast<int32_t>(now - entry.due) < 0)
            continue;
        // The polled state has the last word: a key no longer down loses its entry without an
        // event here.
        if (!Held(frame.keys, static_cast<int32_t>(entry.code)))
        {
            module.repeats.erase(module.repeats.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Pressed at 1000, a key is due at 1250. A step at 1390 counts 140 / 150 = 0, one at 1400
        // counts 1, and a first step as late as 1720 counts 3.
        const uint32_t count = (now - entry.due) / RepeatIntervalMs;
        const InputEvent event{static_cast<int32_t>(entry.code), static_cast<int32_t>(entry.keyWord),
                               static_cast<int32_t>(entry.due)};
        for (uint32_t n = 0; n < count; ++n)
            Send(InputEventCode::KeyDown, event, flags | state.flags | InputFlag::Repeat);
        // Moves on by whole intervals rather than to `now`, so the remainder counts toward the
        // next repeat: after the step at 1720, due is 1700. It also advances in update-only steps,
        // which therefore leave no burst behind.
        entry.due += count * RepeatIntervalMs;
    }
    UpdateRepeatFlag();
    // Answers 2 for lost key records and 1 for lost mouse records, the keyboard hiding the mouse
    // when both overflowed. 0 can also mean that the step did not run.
    if (frame.keyboardOverflow)
        return 2;
    return frame.mouseOverflow ? 1 : 0;
}

void DInputFlush()
{
    // Runs a whole step at once, so waiting records reach the state without reaching the router.
    DInputStep(InputFlag::UpdateOnly);
}

int32_t DInputScanToVirtualKey(uint32_t code)
{
    code &= 0xFF;
    for (const CodeToKey& entry : ExtendedKeys)
    {
        if (entry.code == code)
            return entry.vk;
    }
    // With Num Lock and the translation on, code 0x4F gives 0x61 from the keypad table; otherwise
    // it gives 0x23 from PositionKeys.
    if (M().translateNumKeys && (GetInputState().keyState[KeyCode::NumLock] & 1) != 0)
    {
        for (const CodeToKey& entry : KeypadKeys)
        {
            if (entry.code == code)
                return entry.vk;
        }
    }
    return PositionKeys[code];
}

uint32_t DInputTranslateKey(const platform::InputRecord& record)
{
    const uint32_t code = record.offset & 0xFF;
    uint32_t vk = static_cast<uint32_t>(DInputScanToVirtualKey(code));
    if (vk == 0)
        return 0;
    // Letters and digits follow the layout, so a shortcut sits on the key that shows its letter.
    const uint32_t layout = record.layoutKey;
    // With a layout key of 'a' on the key that is Q by position, 'Q' becomes 'A'. The range '0' to
    // 'Z' keeps keypad keys out. The second branch is for layouts with a letter on a key that is
    // punctuation by position.
    if (((layout >= 'a' && layout <= 'z') || (layout >= '0' && layout <= '9')) && vk >= '0' && vk <= 'Z')
        vk = layout >= 'a' ? layout - 0x20 : layout;
    else if (layout >= 'a' && layout <= 'z' && PositionKeys[code] >= 0xBA)
        vk = layout - 0x20;

    const std::array<uint8_t, 256>& keys = GetInputState().keyState;
    const bool leftAlt = keys[KeyCode::LeftAlt] != 0;
    uint32_t word = vk | (leftAlt ? KeyWord::LeftAltDown : 0);
    // A release ends here with the virtual key and the Alt mark.
    if ((record.data & 0x80) == 0)
        return word;

    uint32_t first = 0;
    uint32_t second = 0;
    // These four keys have fixed characters, whatever text the record brings.
    switch (vk)
    {
        case 0x0D:
            first = 13;
            break;
        case 0x09:
            first = 9;
            break;
        case 0x08:
            first = 8;
            break;
        case 0x1B:
            first = 27;
            break;
        default:
            if (record.hasText)
            {
                // Text with a count of 0 means that the press gives no character, so CharacterOf
                // is not asked. Up to two characters are taken, the first from the low byte.
                first = record.characterCount > 0 ? (record.characters & 0xFFu) : 0;
                second = record.characterCount > 1 ? (record.characters >> 8) & 0xFFu : 0;
            }
            else
            {
                first = CharacterOf(vk, layout, keys);
            }
            break;
    }
    // The virtual key is in the low byte, the characters in the next two: 'A' with the character
    // 'a' gives 0x6141 before the marks.
    word |= first << 8 | second << 16;
    if (first != 0 && leftAlt)
        word |= KeyWord::SystemCharacter;
    return word;
}

int32_t GetMouseX()
{
    return GetInputState().x / 8;
}

int32_t GetMouseY()
{
    return GetInputState().y / 8;
}

int32_t GetMouseDragStart(int32_t buttonMask, int32_t* x, int32_t* y)
{
    const InputState& state = GetInputState();
    int32_t index = -1;
    if (buttonMask == InputFlag::LeftButton)
        index = 0;
    else if (buttonMask == InputFlag::RightButton)
        index = 1;
    else if (buttonMask == InputFlag::MiddleButton)
        index = 2;
    // The mask must be exactly one button's flag; a combination answers 0, and then x and y are
    // not written.
    if (index < 0 || (state.flags & static_cast<uint32_t>(buttonMask)) == 0)
        return 0;
    const ButtonTrack& track = M().buttons[static_cast<size_t>(index)];
    // An eighth of a pixel is enough for a drag, so the start handed out in whole pixels can equal
    // the current position. Moving back to the exact start counts as no drag.
    if (track.pressX == state.x && track.pressY == state.y)
        return 0;
    if (x != nullptr)
        *x = track.pressX / 8;
    if (y != nullptr)
        *y = track.pressY / 8;
    return 1;
}

void SetMousePosition(int32_t x, int32_t y)
{
    InputState& state = GetInputState();
    // Changes the state alone; the system's cursor is not moved.
    state.x = x * 8;
    state.y = y * 8;
}

void ClampMousePosition(int32_t width, int32_t height)
{
    // An empty size would put the upper bound below the lower one, which std::clamp does not
    // allow.
    if (width <= 0 || height <= 0)
        return;
    InputState& state = GetInputState();
    // The last eighth of the last pixel: for a width of 800 the limit is 6399, which GetMouseX
    // reports as 799.
    state.x = std::clamp(state.x, 0, width * 8 - 1);
    state.y = std::clamp(state.y, 0, height * 8 - 1);
}

void SetMouseBaseFactor(float factor)
{
    M().baseFactor = factor;
}

void SetMouseSensitivity(float sensitivity)
{
    M().sensitivity = sensitivity;
}

void SetReverseMouse(int32_t on)
{
    // Applies from the next step. A button held across the change then differs from its flag, so
    // that step sends its release and a press of the other button.
    M().reverseButtons = on != 0 ? 1 : 0;
}

int32_t IsReverseMouse()
{
    return M().reverseButtons;
}

void SetWheelEvents(int32_t on)
{
    M().wheelEvents = on;
}

void SetTranslateNumKeys(int32_t on)
{
    M().translateNumKeys = on != 0;
}

int32_t SetMouseReleased(bool release)
{
    Module& module = M();
    if (GraphDevice().fullScreen != 0)
        return 0;
    if (release)
    {
        if (module.released)
            return 1;
        // DInputAcquire overwrites `wanted`, so the old value is saved here and put back on both
        // paths.
        const bool wanted = module.wanted;
        if (DInputAcquire(false) == 0)
        {
            module.wanted = wanted;
            return 0;
        }
        // The window stays active: the devices are wanted back when the player returns.
        module.wanted = wanted;
        module.released = true;
        // Puts the system's cursor where the interface had its own, so that the pointer does not
        // jump.
        module.backend->WarpCursor(GetMouseX(), GetMouseY());
        return 1;
    }
    // On failure `released` stays set, so the steps keep resting.
    if (DInputAcquire(true) == 0)
        return 0;
    module.released = false;
    return 1;
}

int32_t IsMouseReleased()
{
    return M().released ? 1 : 0;
}

int32_t IsInputWanted()
{
    return M().wanted ? 1 : 0;
}

int32_t IsInputAcquired()
{
    return HasDevices() && M().wanted && !M().released ? 1 : 0;
}

void MouseKbdActivate(int32_t active)
{
    DInputAcquire(active != 0);
}

void FlushInput()
{
    // Just leaves a note, since the state belongs to the main thread; the next working step
    // processes its records without events.
    g_flushRequested = true;
}

void HookMainWindow(platform::Window* /*window*/) {}

void SetSystemCursorMode(int32_t on)
{
    // The result is dropped, so a caller learns of a refusal, as in full screen, from
    // IsSystemCursorMode.
    SetMouseReleased(on != 0);
}

int32_t IsSystemCursorMode()
{
    return IsMouseReleased();
}

void ReadInterfaceSettings()
{
    CSettingsKey key(CSettingsKey::Root(), "Interface");
    // Without a stored value the default of 1 leaves the keypad translation on.
    SetTranslateNumKeys(static_cast<int32_t>(key.GetDword("TranslateNumKeys", 1)));
}

void FontCachesRelease() {}
