/*
 * Enters the shell's commands and switches in the console and has the side, slot, controller and
 * editor code enter theirs. The commands are small functions that check or pass on their text,
 * call the shell and hand back an int as the answer. The two switches are tied directly to fields
 * of the shell's state, so no function runs between the console and the field.
 */
#include "app/ShellConsole.h"

#include "app/CMainWnd.h"
#include "app/ControllerConsole.h"
#include "app/DemoScene.h"
#include "app/ShellState.h"
#include "app/SideCommands.h"
#include "app/SlotCommand.h"
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/ConsoleParsing.h"
#include "editor/EditorServices.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace
{

int32_t QuitCommand()
{
    RequestQuitNow();
    return 1;
}

int32_t EmptyGameCommand()
{
    return EnterEmptyGame();
}

int32_t DemoSceneCommand(const char* scene)
{
    return EnterDemoScene(nullptr, scene);
}

// Takes exactly two whole numbers, as in "320 240". A missing or third word, a negative number or
// one out of range answers 0 and leaves the point where it was, as does a missing main window.
int32_t MousePointCommand(const char* text)
{
    CMainWnd* main = CMainWnd::Current();
    if (main == nullptr)
        return 0;
    // The input layer counts the point in eighths of a pixel, so a coordinate stays within an eighth of the range.
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    // The limit is 2147483647 / 8 = 268435455. Eight times that is 2147483640, which still fits in
    // 32 bits, so the narrowing casts below lose nothing.
    int64_t x = 0;
    int64_t y = 0;
    if (words.size() != 2 || !ReadConsoleNumber(words[0], 0, INT32_MAX / 8, x) ||
        !ReadConsoleNumber(words[1], 0, INT32_MAX / 8, y))
        return 0;
    main->SetMousePoint(static_cast<int32_t>(x), static_cast<int32_t>(y));
    return 1;
}

} // namespace

void RegisterShellConsoleEntries()
{
    CConsoleVar quit;
    quit.InitCommandRetInt(ConsoleNames::GameQuit, QuitCommand).SetHelp("Ends the program.");
    RegisterConsoleVar(quit);

    CConsoleVar empty;
    empty.InitCommandRetInt(ConsoleNames::GameEmpty, EmptyGameCommand)
        .SetHelp("Runs a single game with no worlds and no players.");
    RegisterConsoleVar(empty);

    CConsoleVar demo;
    demo.InitCommandRetIntStr(ConsoleNames::GameDemoScene, DemoSceneCommand)
        .SetHelp("Runs a single game on the fixed demo scene: the demo world's terrain under one view; \"tunnels\" "
                 "digs the demo tunnels and looks at the tunnel level; \"rain\" and \"snow\" put that weather over "
                 "half of it; \"previews\" adds placement previews of a tower.")
        .SetDefault("");
    RegisterConsoleVar(demo);

    CConsoleVar mouse;
    mouse.InitCommandRetIntStr(ConsoleNames::GameMousePoint, MousePointCommand)
        .SetHelp("Puts the mouse point over the main window at \"X Y\" pixels from its top left, as a motion of the "
                 "mouse would (headless runs).");
    RegisterConsoleVar(mouse);

    RegisterSideCommands();
    RegisterSlotCommand();
    RegisterControllerConsole();

    RegisterEditorConsoleEntries();

    CConsoleVar exitAtOnce;
    exitAtOnce.InitInt(ConsoleNames::GameExitAtOnce, &Shell().exitAtOnce)
        .SetRange(0, 1)
        .SetDefault(0)
        .SetHelp("Quitting ends the process at once with the exit code.");
    RegisterConsoleVar(exitAtOnce);

    // Of the two switches, only this one is marked for use in scripts.
    CConsoleVar pause;
    pause.InitInt(ConsoleNames::GamePauseWhenInactive, &Shell().pauseWhenInactive)
        .SetRange(0, 1)
        .SetDefault(1)
        .SetHelp("Losing the focus pauses a campaign or single game.")
        .AllowInScripts();
    RegisterConsoleVar(pause);
}
