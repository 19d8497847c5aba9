#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An input script: a text file that plays keyboard and mouse input into the running program, one line a frame.
// Lines: "frames N", "move X Y", "down B", "up B", "click X Y [B]", "drag X0 Y0 X1 Y1 [B] [STEPS]", "key NAME" (a
// key-name table name without "translateKey", e.g. ESCAPE or A), "keydown NAME" and "keyup NAME" (a key held over
// the frames between them), "wheel X Y N" (the pointer to X Y, then N notches of the wheel, positive away from the
// player, -100..100 and not 0), "click-control ID [LINE]" (a left click at the centre of the control with that id
// in the top dialog on the desktop, or of that line of a list control), "text S", "console LINE", "until-state N [FRAMES]",
// "until-control ID [LINE [FRAMES]]" (waits until the top dialog shows that control, or that line of it; line -1:
// the control itself), "quit"; "#" starts a comment.
// Buttons are 1 left, 2 right, 3 middle (or left, right, middle).
struct InputScriptLine
{
    enum Kind
    {
        Frames,
        Move,
        Down,
        Up,
        Click,
        Drag,
        Key,
        KeyDown,
        KeyUp,
        Wheel,
        ClickControl,
        Text,
        Console,
        UntilState,
        UntilControl,
        Quit,
    };
    Kind kind = Frames;
    int32_t line = 0;
    // Frames: count; Move/Click: x, y; Drag: x0, y0, x1, y1; Key/KeyDown/KeyUp: key code; Wheel: x, y, notches;
    // UntilState: state, frames; ClickControl: id, line (-1 none); UntilControl: id, line (-1 none), frames.
    int32_t values[4] = {};
    // Down/Up/Click/Drag: 1 left, 2 right, 3 middle.
    int32_t button = 1;
    // Drag: frames of motion between the press and the release.
    int32_t steps = 10;
    std::string text;
};

struct InputScript
{
    std::vector<InputScriptLine> lines;
    // The first bad line (0: none) and why; the lines before it stand.
    int32_t errorLine = 0;
    std::string error;
};

// The centre of a control of the top dialog on the desktop that takes the mouse (see InputScriptHost::ControlCentre).
bool FindDesktopControlCentre(int32_t id, int32_t line, int32_t& x, int32_t& y);

// Reads a script's text; never fails as a whole.
InputScript ParseInputScript(const std::string& text);

// What a script does to the program.
class InputScriptHost
{
public:
    virtual ~InputScriptHost() = default;
    virtual void MovePointer(int32_t x, int32_t y) = 0;
    virtual void Button(int32_t button, bool down, int32_t x, int32_t y) = 0;
    virtual void Key(int32_t code, bool down) = 0;
    // Turns the wheel by notches (positive away from the player) with the pointer at x, y.
    virtual void Wheel(int32_t notches, int32_t x, int32_t y) = 0;
    virtual void Text(const std::string& text) = 0;
    virtual void Console(const std::string& line) = 0;
    virtual int32_t GameState() = 0;
    virtual void Quit() = 0;
    // The centre of the control with this id (of its line `line` when not -1) in the top dialog on the desktop;
    // false when there is none. By default the program's own desktop is asked.
    virtual bool ControlCentre(int32_t id, int32_t line, int32_t& x, int32_t& y);
    // A line that ends the script early (a bad line, a state that did not come).
    virtual void Trace(const std::string& line) = 0;
};

// Plays a script, one step a frame.
class InputScriptPlayer
{
public:
    InputScriptPlayer(InputScript script, std::string fileName);

    // One frame's work; false once the script is over.
    bool Step(InputScriptHost& host);
    bool IsRunning() const { return m_running; }

private:
    void Stop(InputScriptHost& host, int32_t line, const std::string& why);
    bool StepLine(InputScriptHost& host, const InputScriptLine& line);

    InputScript m_script;
    std::string m_fileName;
    size_t m_next = 0;
    bool m_running = true;
    // Frames still to wait, or the drag's position in its steps.
    int32_t m_wait = 0;
    int32_t m_dragStep = -1;
    int32_t m_pointerX = 0;
    int32_t m_pointerY = 0;
};
