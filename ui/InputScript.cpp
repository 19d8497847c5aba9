/*
 * Turns script text into checked commands, then plays them into a host as pointer, button, key and
 * console calls. Parsing stops at the first bad line but keeps the good ones before it, so the
 * player runs those first and reports the error when it reaches the end. The player is called once
 * a frame: Step handles frame counts itself and hands other commands to StepLine, which either
 * finishes the line or asks to be called again with the same one. The wait counter and the drag
 * position are shared by all lines and are set back when a line is done, while the pointer
 * position carries over from line to line. Controls are looked up on the desktop at the moment of
 * the click, not while parsing.
 */
#include "ui/InputScript.h"

#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfListLine.h"
#include "ui/KeyBindingTable.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

namespace
{

constexpr int32_t MaxFrames = 1000000;
constexpr int32_t MaxCoordinate = 100000;
constexpr int32_t DefaultStateFrames = 1000;
// Together with MaxCoordinate this bounds the drag arithmetic in StepLine: a distance of 100000
// times 10000 steps is 1000000000, which still fits in 32 bits.
constexpr int32_t MaxDragSteps = 10000;
constexpr int32_t MaxWheelNotches = 100;
constexpr int32_t MaxControlId = 0x7FFFFFFF;
constexpr const char* KeyPrefix = "translateKey";

// Accepts a whole decimal word within low..high, both ends included. On failure out keeps its old
// value, so defaults set beforehand survive.
bool ReadInt(const std::string& word, int32_t low, int32_t high, int32_t& out)
{
    if (word.empty() || word.size() > 12)
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(word.c_str(), &end, 10);
    // The end pointer must stand on the terminator, so "12x" is refused instead of read as 12. The
    // errno test catches numbers too large for long, and it works because errno was cleared just
    // before the call.
    if (errno != 0 || end == nullptr || *end != 0 || value < low || value > high)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Tries the names first and falls back to a number from 1 to 3; upper-case names are not
// recognised.
bool ReadButton(const std::string& word, int32_t& out)
{
    if (word == "left")
        out = 1;
    else if (word == "right")
        out = 2;
    else if (word == "middle")
        out = 3;
    else
        return ReadInt(word, 1, 3, out);
    return true;
}

bool ReadKeyName(const std::string& word, int32_t& out)
{
    for (int32_t i = 0; i < KeyNameCount; ++i)
    {
        int32_t code = 0;
        const char* key = GetKeyNameEntry(i, &code);
        // Compares with the part of the table name behind the prefix, so this relies on the
        // table's names starting with it. The match is exact, including case.
        if (key != nullptr && word == key + std::strlen(KeyPrefix))
        {
            out = code;
            return true;
        }
    }
    return false;
}

// Skips the first word and exactly one blank after it, so further blanks belong to the result:
// "text  hi" with two blanks gives " hi". A line with no blank after the word gives an empty
// string.
std::string RestAfterWord(const std::string& line)
{
    size_t at = line.find_first_not_of(" \t");
    at = line.find_first_of(" \t", at);
    if (at == std::string::npos)
        return std::string();
    ++at;
    return line.substr(at);
}

// One line into a command: an empty reason when it is good.
std::string ParseLine(const std::string& raw, InputScriptLine& out)
{
    std::istringstream stream(raw);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word)
        words.push_back(word);
    if (words.empty())
        return "a line holds no command";
    const std::string& verb = words[0];
    const size_t args = words.size() - 1;
    // Reads count words from index first into values[0] onwards. It does not check that the words
    // exist, so callers test args first and rely on the short circuit of the condition.
    auto ints = [&](size_t first, size_t count, int32_t low, int32_t high) -> bool
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (!ReadInt(words[first + i], low, high, out.values[i]))
                return false;
        }
        return true;
    };
    if (verb == "frames")
    {
        out.kind = InputScriptLine::Frames;
        return args == 1 && ints(1, 1, 0, MaxFrames) ? "" : "frames needs a count";
    }
    if (verb == "move")
    {
        out.kind = InputScriptLine::Move;
        return args == 2 && ints(1, 2, 0, MaxCoordinate) ? "" : "move needs x and y";
    }
    if (verb == "down" || verb == "up")
    {
        out.kind = verb == "down" ? InputScriptLine::Down : InputScriptLine::Up;
        return args == 1 && ReadButton(words[1], out.button) ? "" : "a button is 1, 2, 3, left, right or middle";
    }
    if (verb == "click")
    {
        out.kind = InputScriptLine::Click;
        if ((args != 2 && args != 3) || !ints(1, 2, 0, MaxCoordinate))
            return "click needs x, y and an optional button";
        // With two arguments the button keeps its default of 1, the left one.
        return args == 2 || ReadButton(words[3], out.button) ? "" : "a button is 1, 2, 3, left, right or middle";
    }
    if (verb == "drag")
    {
        out.kind = InputScriptLine::Drag;
        // The optional arguments are positional: a step count can follow only a button, as in
        // "drag 0 0 100 0 left 4". The argument count is checked before any of the words is
        // touched.
        if (args < 4 || args > 6 || !ints(1, 4, 0, MaxCoordinate))
            return "drag needs x0 y0 x1 y1, an optional button and steps";
        if (args >= 5 && !ReadButton(words[5], out.button))
            return "a button is 1, 2, 3, left, right or middle";
        if (args == 6 && !ReadInt(words[6], 1, MaxDragSteps, out.steps))
            return "drag steps lie in 1..10000";
        return "";
    }
    if (verb == "key" || verb == "keydown" || verb == "keyup")
    {
        out.kind = verb == "key" ? InputScriptLine::Key
                                 : (verb == "keydown" ? InputScriptLine::KeyDown : InputScriptLine::KeyUp);
        return args == 1 && ReadKeyName(words[1], out.values[0]) ? "" : verb + " needs a key name";
    }
    if (verb == "wheel")
    {
        out.kind = InputScriptLine::Wheel;
        // The first two numbers fill values[0] and values[1]; the notches go to values[2] on their
        // own because their range includes negatives. Zero is refused separately since it lies
        // inside that range.
        if (args != 3 || !ints(1, 2, 0, MaxCoordinate) ||
            !ReadInt(words[3], -MaxWheelNotches, MaxWheelNotches, out.values[2]) || out.values[2] == 0)
            return "wheel needs x, y and notches in -100..100 other than 0";
        return "";
    }
    if (verb == "click-control")
    {
        out.kind = InputScriptLine::ClickControl;
        // The value -1 stands for the control itself. An explicit line must be 0 or more here,
        // because leaving the argument out already says the same.
        out.values[1] = -1;
        if (args < 1 || args > 2 || !ReadInt(words[1], -MaxControlId, MaxControlId, out.values[0]))
            return "click-control needs a control id and an optional line";
        return args == 1 || ReadInt(words[2], 0, MaxCoordinate, out.values[1]) ? ""
                                                                              : "a list line lies in 0..100000";
    }
    if (verb == "text" || verb == "console")
    {
        out.kind = verb == "text" ? InputScriptLine::Text : InputScriptLine::Console;
        // Taken from the raw line and not from the split words, so runs of blanks inside the text
        // and at its end are kept.
        out.text = RestAfterWord(raw);
        return out.text.empty() ? verb + " needs its text" : "";
    }
    if (verb == "until-state")
    {
        out.kind = InputScriptLine::UntilState;
        out.values[1] = DefaultStateFrames;
        if (args < 1 || args > 2 || !ReadInt(words[1], 0, 255, out.values[0]))
            return "until-state needs a state and optional frames";
        return args == 1 || ReadInt(words[2], 1, MaxFrames, out.values[1]) ? ""
                                                                           : "until-state frames lie in 1..1000000";
    }
    if (verb == "until-control")
    {
        out.kind = InputScriptLine::UntilControl;
        // Both defaults are set before parsing because the arguments are optional. Unlike
        // click-control, -1 may be written out here, which lets a script give a frame limit
        // without naming a list line: "until-control 12 -1 50".
        out.values[1] = -1;
        out.values[2] = DefaultStateFrames;
        if (args < 1 || args > 3 || !ReadInt(words[1], -MaxControlId, MaxControlId, out.values[0]) ||
            (args >= 2 && !ReadInt(words[2], -1, MaxCoordinate, out.values[1])) ||
            (args == 3 && !ReadInt(words[3], 1, MaxFrames, out.values[2])))
            return "until-control needs a control id, an optional line and optional frames";
        return "";
    }
    if (verb == "quit")
    {
        out.kind = InputScriptLine::Quit;
        return args == 0 ? "" : "quit takes nothing";
    }
    return "unknown command \"" + verb + "\"";
}

} // namespace

InputScript ParseInputScript(const std::string& text)
{
    InputScript script;
    std::istringstream stream(text);
    std::string raw;
    int32_t number = 0;
    while (std::getline(stream, raw))
    {
        // Counts blank and comment lines too, so that the number in an error message matches the
        // text file.
        ++number;
        // Text with Windows line ends leaves a carriage return on each line, which would otherwise
        // end up in the argument of "text" or "console".
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        // Blank as the word splitter sees it: any white space, vertical tabs and form feeds too.
        const size_t first = raw.find_first_not_of(" \t\r\v\f");
        // A comment mark counts only as the first visible character; further along the line it is
        // part of the arguments.
        if (first == std::string::npos || raw[first] == '#')
            continue;
        InputScriptLine line;
        line.line = number;
        // Leading white space is cut off so that the line starts with its verb, which
        // RestAfterWord depends on for vertical tabs and form feeds.
        const std::string why = ParseLine(raw.substr(first), line);
        if (!why.empty())
        {
            script.errorLine = number;
            script.error = why;
            break;
        }
        script.lines.push_back(std::move(line));
    }
    return script;
}

bool FindDesktopControlCentre(int32_t id, int32_t line, int32_t& x, int32_t& y)
{
    // Walks from the highest index down, taking the last window as the top one. The test reads i
    // before the decrement, so the first index used is count - 1 and an empty desktop ends the
    // loop at once.
    for (int32_t i = CIfDesktop::GetWindowCount(); i-- > 0;)
    {
        CIfWindow* window = CIfDesktop::GetWindow(i);
        if (window == nullptr || window->IsDialog() == 0 || window->GetVisualState() < 0)
            continue;
        // Windows the mouse goes through (the message windows over a game) take no click.
        if ((static_cast<CIfDialog*>(window)->GetDialogState() & CIfDialog::MouseTransparentState) != 0)
            continue;
        // The top dialog only.
        CIfControl* control = static_cast<CIfDialog*>(window)->GetControl(id);
        // The first dialog that qualifies settles the answer: if it lacks the control or hides it,
        // dialogs below it are not searched. On false, x and y are left as they were.
        if (control == nullptr || control->GetVisualState() < 0)
            return false;
        SIfRect rect = control->GetRect();
        if (line >= 0)
        {
            // A list line is scrolled into view first, then its window's centre is clicked.
            auto* list = dynamic_cast<CIfListBox*>(control);
            if (list == nullptr || line >= list->GetCount())
                return false;
            // This scrolls the list even when the caller only waits for the line, as until-control
            // does. The line's rectangle must be read after the scroll, since it is the position
            // that will be clicked.
            list->EnsureVisible(line);
            const CIfListLine* lineWindow = list->GetLineWindow(line);
            if (lineWindow == nullptr)
                return false;
            rect = lineWindow->GetRect();
        }
        x = (rect.left + rect.right) / 2;
        y = (rect.top + rect.bottom) / 2;
        return true;
    }
    return false;
}

bool InputScriptHost::ControlCentre(int32_t id, int32_t line, int32_t& x, int32_t& y)
{
    return FindDesktopControlCentre(id, line, x, y);
}

InputScriptPlayer::InputScriptPlayer(InputScript script, std::string fileName)
    : m_script(std::move(script)), m_fileName(std::move(fileName))
{
}

// Ends the script for good: m_running is never set back, so later calls of Step return false
// without touching the host.
void InputScriptPlayer::Stop(InputScriptHost& host, int32_t line, const std::string& why)
{
    host.Trace(m_fileName + "(" + std::to_string(line) + ") : input script stopped: " + why + "\n");
    m_running = false;
}

bool InputScriptPlayer::Step(InputScriptHost& host)
{
    // Waits that are over and "frames 0" take no frame of their own.
    for (;;)
    {
        if (!m_running)
            return false;
        if (m_next >= m_script.lines.size())
        {
            // The lines before the bad one have been played by now, so the parse error is reported
            // here and not at the start.
            if (m_script.errorLine != 0)
                Stop(host, m_script.errorLine, m_script.error);
            m_running = false;
            return false;
        }
        const InputScriptLine& line = m_script.lines[m_next];
        if (line.kind != InputScriptLine::Frames)
            return StepLine(host, line);
        // With "frames 3" three calls return true and the fourth falls through to the next line
        // and plays it in the same frame.
        if (m_wait < line.values[0])
        {
            ++m_wait;
            return true;
        }
        ++m_next;
        m_wait = 0;
    }
}

bool InputScriptPlayer::StepLine(InputScriptHost& host, const InputScriptLine& line)
{
    // Leaving the switch by break finishes the line and moves on. A return of true inside it keeps
    // the same line for the next frame, and a return of false ends the script.
    switch (line.kind)
    {
        case InputScriptLine::Frames:
            break;
        case InputScriptLine::Move:
            m_pointerX = line.values[0];
            m_pointerY = line.values[1];
            host.MovePointer(m_pointerX, m_pointerY);
            break;
        case InputScriptLine::Down:
        case InputScriptLine::Up:
            // Has no coordinates of its own and uses the place where the last move, click, drag,
            // wheel or control click left the pointer.
            host.Button(line.button, line.kind == InputScriptLine::Down, m_pointerX, m_pointerY);
            break;
        case InputScriptLine::Click:
            m_pointerX = line.values[0];
            m_pointerY = line.values[1];
            host.MovePointer(m_pointerX, m_pointerY);
            host.Button(line.button, true, m_pointerX, m_pointerY);
            host.Button(line.button, false, m_pointerX, m_pointerY);
            break;
        case InputScriptLine::Drag:
        {
            // The counter rests at -1, so the first frame gets step 0 and presses at the start
            // point. A drag from x 0 to 100 in 4 steps visits 0, 25, 50, 75 and 100 over five
            // frames and releases in the last one.
            const int32_t step = ++m_dragStep;
            const int32_t x0 = line.values[0];
            const int32_t y0 = line.values[1];
            m_pointerX = x0 + (line.values[2] - x0) * step / line.steps;
            m_pointerY = y0 + (line.values[3] - y0) * step / line.steps;
            host.MovePointer(m_pointerX, m_pointerY);
            if (step == 0)
                host.Button(line.button, true, m_pointerX, m_pointerY);
            if (step < line.steps)
                return true;
            host.Button(line.button, false, m_pointerX, m_pointerY);
            break;
        }
        case InputScriptLine::Key:
            host.Key(line.values[0], true);
            host.Key(line.values[0], false);
            break;
        case InputScriptLine::KeyDown:
        case InputScriptLine::KeyUp:
            host.Key(line.values[0], line.kind == InputScriptLine::KeyDown);
            break;
        case InputScriptLine::Wheel:
            m_pointerX = line.values[0];
            m_pointerY = line.values[1];
            host.MovePointer(m_pointerX, m_pointerY);
            host.Wheel(line.values[2], m_pointerX, m_pointerY);
            break;
        case InputScriptLine::ClickControl:
        {
            int32_t x = 0;
            int32_t y = 0;
            if (!host.ControlCentre(line.values[0], line.values[1], x, y))
            {
                Stop(host, line.line,
                     "no control " + std::to_string(line.values[0]) +
                         (line.values[1] >= 0 ? " line " + std::to_string(line.values[1]) : std::string()) +
                         " in the top dialog");
                return false;
            }
            m_pointerX = x;
            m_pointerY = y;
            host.MovePointer(x, y);
            host.Button(1, true, x, y);
            host.Button(1, false, x, y);
            break;
        }
        case InputScriptLine::Text:
            host.Text(line.text);
            break;
        case InputScriptLine::Console:
            host.Console(line.text);
            break;
        case InputScriptLine::UntilState:
            if (host.GameState() == line.values[0])
                break;
            // Counts the failed checks. With a limit of 1000 the script waits through 1000 of them
            // and stops at the next.
            if (++m_wait > line.values[1])
            {
                Stop(host, line.line, "state " + std::to_string(line.values[0]) + " did not come");
                return false;
            }
            return true;
        case InputScriptLine::UntilControl:
        {
            int32_t x = 0;
            int32_t y = 0;
            // Asks again each frame with the same lookup a control click uses, so a click-control
            // that follows looks for the control under the same conditions.
            if (host.ControlCentre(line.values[0], line.values[1], x, y))
                break;
            if (++m_wait > line.values[2])
            {
                Stop(host, line.line,
                     "control " + std::to_string(line.values[0]) +
                         (line.values[1] >= 0 ? " line " + std::to_string(line.values[1]) : std::string()) +
                         " did not come");
                return false;
            }
            return true;
        }
        case InputScriptLine::Quit:
            host.Quit();
            m_running = false;
            return false;
    }
    // The counters must go back to their resting values here, because the next wait or drag starts
    // from them.
    ++m_next;
    m_wait = 0;
    m_dragStep = -1;
    return true;
}
