/*
 * Feeds input from memory instead of real devices. The event methods stamp a record with the set
 * clock and a running sequence number, queue it for the mouse or the keyboard, and update the key
 * and button state where the event has one. ReadFrame then drains both queues into a frame and
 * adds the state as it stands; Poll gives the same state and leaves the queues alone.
 */
#include "platform/InputBackend.h"

namespace platform
{

namespace
{

// Keeps the first MaxRecords of a device's queue; true when some were lost.
bool TakeRecords(std::vector<InputRecord>& queue, std::vector<InputRecord>& out)
{
    out.clear();
    const bool overflow = queue.size() > InputFrame::MaxRecords;
    const size_t count = overflow ? InputFrame::MaxRecords : queue.size();
    // The oldest records survive: with 300 queued, the first 256 are copied and the last 44
    // dropped by the clear below, so they do not turn up in the next frame.
    out.assign(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
    queue.clear();
    return overflow;
}

} // namespace

bool ScriptedInputBackend::Acquire(bool on)
{
    // Counted before the refusal test, so refused calls and releases count too.
    ++acquireCalls;
    // Only taking can be refused; giving back succeeds even with refuseAcquire set.
    if (on && refuseAcquire)
        return false;
    acquired = on;
    return true;
}

void ScriptedInputBackend::ReadFrame(InputFrame& frame)
{
    frame.mouseOverflow = TakeRecords(m_mouse, frame.mouse);
    frame.keyboardOverflow = TakeRecords(m_keyboard, frame.keyboard);
    frame.keys = m_keys;
    frame.buttons = m_buttons;
}

void ScriptedInputBackend::Poll(std::array<uint8_t, 256>& keys, std::array<uint8_t, 3>& buttons)
{
    keys = m_keys;
    buttons = m_buttons;
}

void ScriptedInputBackend::WarpCursor(int32_t x, int32_t y)
{
    warpX = x;
    warpY = y;
}

InputRecord ScriptedInputBackend::Make(uint32_t offset, uint32_t data)
{
    InputRecord record;
    record.offset = offset;
    record.data = data;
    record.timeMs = m_now;
    // One counter serves both devices, so the sequence gives the order between mouse and keyboard
    // records with equal times.
    record.sequence = m_sequence++;
    return record;
}

void ScriptedInputBackend::Key(uint32_t code, bool down, uint32_t layoutKey)
{
    // The mask keeps the index inside the 256 key states: code 0x11C is recorded as key 0x1C.
    InputRecord record = Make(code & 0xFF, down ? 0x80 : 0);
    record.layoutKey = layoutKey;
    m_keys[code & 0xFF] = down ? 0x80 : 0;
    m_keyboard.push_back(record);
}

void ScriptedInputBackend::KeyWithText(uint32_t code, uint32_t layoutKey, uint16_t characters, uint8_t count)
{
    InputRecord record = Make(code & 0xFF, 0x80);
    record.layoutKey = layoutKey;
    record.characters = characters;
    record.characterCount = count;
    record.hasText = true;
    m_keys[code & 0xFF] = 0x80;
    m_keyboard.push_back(record);
}

void ScriptedInputBackend::Button(uint32_t offset, bool down)
{
    // Offsets 12 to 14 become indices 0 to 2; a record with another offset is still queued but
    // changes no state.
    if (offset >= MouseOffsetLeft && offset <= MouseOffsetMiddle)
        m_buttons[offset - MouseOffsetLeft] = down ? 0x80 : 0;
    m_mouse.push_back(Make(offset, down ? 0x80 : 0));
}

void ScriptedInputBackend::Move(int32_t dx, int32_t dy)
{
    // An axis that did not move gives no record, so a move of (0, 0) queues nothing and takes no
    // sequence number.
    if (dx != 0)
        m_mouse.push_back(Make(MouseOffsetX, static_cast<uint32_t>(dx)));
    if (dy != 0)
        m_mouse.push_back(Make(MouseOffsetY, static_cast<uint32_t>(dy)));
}

void ScriptedInputBackend::Wheel(int32_t delta)
{
    m_mouse.push_back(Make(MouseOffsetWheel, static_cast<uint32_t>(delta)));
}

void ScriptedInputBackend::AddMouse(const InputRecord& record)
{
    m_mouse.push_back(record);
}

void ScriptedInputBackend::AddKeyboard(const InputRecord& record)
{
    m_keyboard.push_back(record);
}

} // namespace platform
