// Input scripts: their lines and how they play.
#include "ui/InputScript.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace input_script_test
{

// Stands in for the program: it writes each call the player makes as one line of text, grouped by
// frame, so a test can compare a whole run with plain strings. Traces are kept apart from the
// frames.
class RecordingHost : public InputScriptHost
{
public:
    void MovePointer(int32_t x, int32_t y) override { Log("move " + std::to_string(x) + " " + std::to_string(y)); }
    void Button(int32_t button, bool down, int32_t x, int32_t y) override
    {
        Log((down ? "down " : "up ") + std::to_string(button) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void Key(int32_t code, bool down) override { Log((down ? "keydown " : "keyup ") + std::to_string(code)); }
    void Wheel(int32_t notches, int32_t x, int32_t y) override
    {
        Log("wheel " + std::to_string(notches) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void Text(const std::string& text) override { Log("text " + text); }
    void Console(const std::string& line) override { Log("console " + line); }
    int32_t GameState() override { return state; }
    void Quit() override { Log("quit"); }
    void Trace(const std::string& line) override { traces.push_back(line); }

    // Appends to the newest frame, so the caller must push a frame before each Step; with no frame
    // yet, back() would be undefined.
    void Log(const std::string& what) { frames.back().push_back(what); }

    // Does not change by itself during a run: "until-state 4" is met at once and a wait for
    // another state runs out.
    int32_t state = 4;
    std::vector<std::vector<std::string>> frames;
    std::vector<std::string> traces;
};

// Plays a script to its end (at most 100 frames): what each frame did.
RecordingHost Play(const std::string& text)
{
    RecordingHost host;
    InputScriptPlayer player(ParseInputScript(text), "test.txt");
    // The limit keeps a script that never ends from hanging the test run.
    for (int32_t frame = 0; frame < 100; ++frame)
    {
        // Pushed before the step, so the step that ends the script has an entry too, even if it
        // logged nothing.
        host.frames.emplace_back();
        if (!player.Step(host))
            break;
    }
    return host;
}

TEST(InputScript, LinesGoodAndBad)
{
    struct Case
    {
        const char* line;
        // For a bad row any value but 0 will do: it only picks the branch below, and the reported
        // line is checked against 3 there.
        int32_t errorLine; // 0: good
        // Compared for good rows only; the bad rows carry Frames as a filler.
        InputScriptLine::Kind kind;
    };
    // The rows mark the edges of what the parser takes. Wheel notches may be negative and reach
    // 100, but 0 and 101 are refused, as is a negative position. Key names are in capitals. A
    // control id may be negative; for until-control a line of -1 is taken and -2 is not, and a
    // frame count of 0 is refused. Trailing letters, surplus words and a number too large for 32
    // bits make a line bad.
    const Case cases[] = {
        {"frames 3", 0, InputScriptLine::Frames},
        {"  move 10 20", 0, InputScriptLine::Move},
        {"down 1", 0, InputScriptLine::Down},
        {"up right", 0, InputScriptLine::Up},
        {"click 100 100", 0, InputScriptLine::Click},
        {"click 1 2 middle", 0, InputScriptLine::Click},
        {"drag 0 0 10 10", 0, InputScriptLine::Drag},
        {"drag 0 0 10 10 2 5", 0, InputScriptLine::Drag},
        {"key ESCAPE", 0, InputScriptLine::Key},
        {"key NUMPADENTER", 0, InputScriptLine::Key},
        {"keydown RIGHT", 0, InputScriptLine::KeyDown},
        {"keyup RIGHT", 0, InputScriptLine::KeyUp},
        {"wheel 320 240 -1", 0, InputScriptLine::Wheel},
        {"wheel 0 0 100", 0, InputScriptLine::Wheel},
        {"text hello world", 0, InputScriptLine::Text},
        {"console Game.Quit", 0, InputScriptLine::Console},
        {"until-state 4", 0, InputScriptLine::UntilState},
        {"until-state 4 50", 0, InputScriptLine::UntilState},
        {"until-control 1235", 0, InputScriptLine::UntilControl},
        {"until-control -249 0 600", 0, InputScriptLine::UntilControl},
        {"until-control -249 -1 600", 0, InputScriptLine::UntilControl},
        {"quit", 0, InputScriptLine::Quit},
        {"click-control 1388", 0, InputScriptLine::ClickControl},
        {"click-control -1 3", 0, InputScriptLine::ClickControl},
        {"frames", 1, InputScriptLine::Frames},
        {"frames -1", 1, InputScriptLine::Frames},
        {"frames 2x", 1, InputScriptLine::Frames},
        {"frames 99999999999999", 1, InputScriptLine::Frames},
        {"move 10", 1, InputScriptLine::Frames},
        {"down 4", 1, InputScriptLine::Frames},
        {"click 1 2 3 4", 1, InputScriptLine::Frames},
        {"drag 0 0 10 10 1 0", 1, InputScriptLine::Frames},
        {"key escape", 1, InputScriptLine::Frames},
        {"key", 1, InputScriptLine::Frames},
        {"keydown", 1, InputScriptLine::Frames},
        {"keyup right", 1, InputScriptLine::Frames},
        {"wheel 1 2", 1, InputScriptLine::Frames},
        {"wheel 1 2 0", 1, InputScriptLine::Frames},
        {"wheel 1 2 101", 1, InputScriptLine::Frames},
        {"wheel -1 2 1", 1, InputScriptLine::Frames},
        {"text", 1, InputScriptLine::Frames},
        {"until-state x", 1, InputScriptLine::Frames},
        {"quit now", 1, InputScriptLine::Frames},
        {"jump 1", 1, InputScriptLine::Frames},
        {"click-control", 1, InputScriptLine::Frames},
        {"click-control x", 1, InputScriptLine::Frames},
        {"click-control 5 -2", 1, InputScriptLine::Frames},
        {"click-control 5 1 2", 1, InputScriptLine::Frames},
        {"until-control", 1, InputScriptLine::Frames},
        {"until-control 5 -2", 1, InputScriptLine::Frames},
        {"until-control 5 1 0", 1, InputScriptLine::Frames},
    };
    for (const Case& c : cases)
    {
        // The comment and the blank line put the tested line at 3, which shows that skipped lines
        // still count. The "\r\n" ending checks that the carriage return does not stick to the
        // last word, and the closing quit shows whether parsing went on.
        const InputScript script = ParseInputScript(std::string("# comment\n\n") + c.line + "\r\nquit\n");
        if (c.errorLine == 0)
        {
            ASSERT_EQ(script.lines.size(), 2u) << c.line;
            EXPECT_EQ(script.lines[0].kind, c.kind) << c.line;
            EXPECT_EQ(script.lines[0].line, 3) << c.line;
            EXPECT_EQ(script.errorLine, 0) << c.line;
        }
        else
        {
            // Parsing ends at the bad line, so the good quit after it is not kept either.
            EXPECT_TRUE(script.lines.empty()) << c.line;
            EXPECT_EQ(script.errorLine, 3) << c.line;
            EXPECT_FALSE(script.error.empty()) << c.line;
        }
    }
    // Lines of other white space are blank; a line the word splitter finds empty is refused, not read past.
    const InputScript blank = ParseInputScript("\v\n\f \t\nquit\n");
    ASSERT_EQ(blank.lines.size(), 1u);
    EXPECT_EQ(blank.lines[0].line, 3);
    const InputScript text = ParseInputScript("text  two  spaces\nkey A\n");
    // Only the one space after the command is a separator; the second leading space and the double
    // space inside belong to the text.
    EXPECT_EQ(text.lines[0].text, " two  spaces");
    // 0x1E is 30, the code that "key A" hands to the host in the tests below.
    EXPECT_EQ(text.lines[1].values[0], 0x1E);
}

TEST(InputScript, PlaysALineAFrame)
{
    const RecordingHost host =
        Play("click 100 100\nframes 2\nkey A\ndrag 0 0 10 20 2 2\nkeydown A\nframes 1\nkeyup A\nwheel 7 8 -2\n"
             "text hi\nconsole Game.Empty\nquit\nclick 1 1\n");
    // A click moves, presses and releases within one frame, while "frames 2" gives two empty ones.
    // The drag with button 2 in 2 steps takes three frames: press at 0 0, halfway at 5 10, then 10
    // 20 with the release. The wheel line names the position first, but the host gets the notches
    // first. Nothing follows quit, so "click 1 1" is never played.
    const std::vector<std::vector<std::string>> expected = {
        {"move 100 100", "down 1 100 100", "up 1 100 100"},
        {},
        {},
        {"keydown 30", "keyup 30"},
        {"move 0 0", "down 2 0 0"},
        {"move 5 10"},
        {"move 10 20", "up 2 10 20"},
        {"keydown 30"},
        {},
        {"keyup 30"},
        {"move 7 8", "wheel -2 7 8"},
        {"text hi"},
        {"console Game.Empty"},
        {"quit"},
    };
    EXPECT_EQ(host.frames, expected);
    EXPECT_TRUE(host.traces.empty());
}

TEST(InputScript, ABadLineOrAStateThatDoesNotComeStopsWithATraceLine)
{
    // The lines before the bad one still play: key A takes the first frame, the second stops with
    // the trace, and key B is not reached.
    RecordingHost bad = Play("key A\nfly 3\nkey B\n");
    ASSERT_EQ(bad.traces.size(), 1u);
    // rfind with position 0 gives 0 only if the trace starts with this text; whatever follows it
    // is left unchecked.
    EXPECT_EQ(bad.traces[0].rfind("test.txt(2) : input script stopped: unknown command \"fly\"", 0), 0u);
    EXPECT_EQ(bad.frames.size(), 2u);

    // The host stays in state 4, so three frames pass waiting and the fourth gives up, which makes
    // 4 frames.
    RecordingHost waiting = Play("until-state 2 3\nkey A\n");
    ASSERT_EQ(waiting.traces.size(), 1u);
    EXPECT_EQ(waiting.traces[0].rfind("test.txt(1) : input script stopped: state 2 did not come", 0), 0u);
    EXPECT_EQ(waiting.frames.size(), 4u);

    // A wait that is met at once still uses up its own frame, so the key comes in the next one.
    RecordingHost reached = Play("until-state 4\nkey A\n");
    EXPECT_TRUE(reached.traces.empty());
    EXPECT_EQ(reached.frames[0], (std::vector<std::string>{}));
    EXPECT_EQ(reached.frames[1], (std::vector<std::string>{"keydown 30", "keyup 30"}));
}

// Global because the dialog procedure is a plain function and has no test object to write to; a
// test that reads it must reset it first.
int32_t s_clicked = 0;

// Notes the id of the activated control, which arrives in wParam, and still passes the message on
// to the default handling. Only the init message is answered here, with 1.
int32_t ClickNotingProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam)
{
    if (message == IfEventActivated)
        s_clicked = wParam;
    return message == IfEventInit ? 1 : CIfDialog::DefaultProc(dialog, message, wParam, lParam);
}

// The host clicks through the desktop as the program does.
class DesktopHost : public RecordingHost
{
public:
    // Does not log the move, so the frames of this host show only the button lines of a click.
    void MovePointer(int32_t x, int32_t y) override { CIfDesktop::OnMouseMove(x, y, 0); }
    // Ignores the button number: each press is logged as button 1 and sent to the desktop as the
    // left button. It is logged first, so the line is there whatever the click sets off.
    void Button(int32_t, bool down, int32_t x, int32_t y) override
    {
        RecordingHost::Button(1, down, x, y);
        if (down)
            CIfDesktop::OnLButtonDown(x, y, 1);
        else
            CIfDesktop::OnLButtonUp(x, y, 0);
    }
};

TEST(InputScript, ClickControlClicksTheCentreOfAControlOfTheTopDialogByItsId)
{
    // Declared first so that it is destroyed last, after the dialogs and controls that live in it.
    testsupport::UiHarness ui;
    testsupport::StyleSetBuilder look;
    look.State(0);
    look.Install(3);
    s_clicked = 0;
    auto below = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    ASSERT_EQ(below->Create(0x10000001, {0, 0, 640, 480}, look.Get()), 1);
    below->Open(&ClickNotingProc, 0, 0, 0);
    auto lower = CRefCountedPtr<CIfButton>::Adopted(new CIfButton);
    // This button lies outside the upper dialog's rectangle, which starts at 100 100, so it is not
    // covered; it is out of reach only because its dialog is not the top one.
    lower->Create(CWStr(u"Lower"), 0x90000000, {0, 0, 50, 20}, below.Get(), 12, nullptr);
    auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    ASSERT_EQ(dialog->Create(0x10000001, {100, 100, 400, 300}, look.Get()), 1);
    // Opened after the other dialog, which makes this one the top dialog.
    dialog->Open(&ClickNotingProc, 0, 0, 0);
    auto button = CRefCountedPtr<CIfButton>::Adopted(new CIfButton);
    button->Create(CWStr(u"Go"), 0x90000000, {200, 150, 260, 170}, dialog.Get(), 11, nullptr);

    DesktopHost host;
    InputScriptPlayer player(ParseInputScript("click-control 11\nclick-control 12\nkey A\n"), "test.txt");
    host.frames.emplace_back();
    EXPECT_TRUE(player.Step(host));
    // The centre of {200, 150, 260, 170} is (200 + 260) / 2 = 230 and (150 + 170) / 2 = 160. The
    // rectangle is in screen coordinates, not relative to the dialog at 100 100.
    EXPECT_EQ(host.frames[0], (std::vector<std::string>{"down 1 230 160", "up 1 230 160"}));
    // Shows that the click went through the desktop to the dialog procedure, not just to the log.
    EXPECT_EQ(s_clicked, 11);
    host.frames.emplace_back();
    // A missing control stops the script in the same frame, without waiting, so key A does not
    // play.
    EXPECT_FALSE(player.Step(host)) << "only the top dialog's controls are found";
    ASSERT_EQ(host.traces.size(), 1u);
    EXPECT_EQ(host.traces[0].rfind("test.txt(2) : input script stopped: no control 12 in the top dialog", 0), 0u);
}

TEST(InputScript, ClickControlWithALineScrollsThatLineIntoViewAndClicksIt)
{
    testsupport::UiHarness ui;
    testsupport::StyleSetBuilder look;
    look.State(0);
    look.Install(StyleSets::ListBox);
    auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    ASSERT_EQ(dialog->Create(0x10000001, {0, 0, 640, 480}, look.Get()), 1);
    dialog->Open(&ClickNotingProc, 0, 0, 0);
    auto list = CRefCountedPtr<CIfListBox>::Adopted(new CIfListBox);
    ASSERT_EQ(list->Create(0x90000000, {100, 100, 300, 150}, dialog.Get(), 14, nullptr), 1);
    // Without a line font every line is one pixel high: 50 show at a time.
    for (int32_t i = 0; i < 120; ++i)
        list->AddString(u"Line");

    DesktopHost host;
    InputScriptPlayer player(ParseInputScript("click-control 14 90\nclick-control 14 120\n"), "test.txt");
    host.frames.emplace_back();
    EXPECT_TRUE(player.Step(host));
    EXPECT_EQ(list->GetCurSel(), 90);
    EXPECT_LE(list->GetTopIndex(), 90);
    EXPECT_NE(list->GetLineWindow(90), nullptr);
    host.frames.emplace_back();
    EXPECT_FALSE(player.Step(host)) << "a line past the list's end is no control";
    // The failed click left the earlier selection alone.
    EXPECT_EQ(list->GetCurSel(), 90);
}

// "until-control" waits a frame at a time until the list shows the line, then goes on; a line that does not come
// within its frames stops the script.
TEST(InputScript, UntilControlWaitsForTheLineOfAList)
{
    testsupport::UiHarness ui;
    testsupport::StyleSetBuilder look;
    look.State(0);
    look.Install(StyleSets::ListBox);
    auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    ASSERT_EQ(dialog->Create(0x10000001, {0, 0, 640, 480}, look.Get()), 1);
    dialog->Open(&ClickNotingProc, 0, 0, 0);
    auto list = CRefCountedPtr<CIfListBox>::Adopted(new CIfListBox);
    ASSERT_EQ(list->Create(0x90000000, {100, 100, 300, 150}, dialog.Get(), 14, nullptr), 1);

    DesktopHost host;
    InputScriptPlayer player(ParseInputScript("until-control 14 1 3\nclick-control 14 1\nuntil-control 14 5 2\n"),
                             "test.txt");
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        host.frames.emplace_back();
        EXPECT_TRUE(player.Step(host));
        // Waiting sends nothing to the host and traces nothing while frames remain.
        EXPECT_TRUE(host.frames.back().empty()) << frame;
    }
    list->AddString(u"First");
    list->AddString(u"Second");
    host.frames.emplace_back();
    // The third and last allowed frame finds the line and uses itself up; the click comes with the
    // next step.
    EXPECT_TRUE(player.Step(host));
    host.frames.emplace_back();
    EXPECT_TRUE(player.Step(host));
    EXPECT_EQ(list->GetCurSel(), 1);
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        host.frames.emplace_back();
        EXPECT_TRUE(player.Step(host));
    }
    host.frames.emplace_back();
    EXPECT_FALSE(player.Step(host));
    ASSERT_EQ(host.traces.size(), 1u);
    EXPECT_EQ(host.traces[0].rfind("test.txt(3) : input script stopped: control 14 line 5 did not come", 0), 0u);
}

} // namespace input_script_test
