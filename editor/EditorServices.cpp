/*
 * Answers the editor service's questions from switches that live in function statics. The console
 * entries get the addresses of those same statics, so a value set in the console is what the
 * service reports on the next call. The rectangle has its own command and takes effect only while
 * its switch is on.
 */
#include "editor/EditorServices.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "editor/CLevelEditor.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

CLocalPlayer* CEditorServices::CreateLevelEditor()
{
    return new CLevelEditor;
}

void CEditorServices::NewMap(CLocalPlayer* editor, int32_t width, int32_t height)
{
    // Any other controller, or null, fails the cast and is left alone.
    if (auto* levelEditor = dynamic_cast<CLevelEditor*>(editor))
        levelEditor->NewMap(width, height, 0);
}

void CEditorServices::ReleaseEditorObjects()
{
    // The editor keeps no object references until its tools hold some.
}

int32_t CEditorServices::IsAltFolderSwitchOn()
{
    return EditorAltFolderSwitch();
}

int32_t CEditorServices::GetGameRectOverride(CInt4& rect)
{
    // While the switch is off, the caller's rectangle stays untouched.
    if (EditorGameRectSwitch() == 0)
        return 0;
    rect = EditorGameRect();
    return 1;
}

int32_t& EditorGameRectSwitch()
{
    static int32_t on = 0;
    return on;
}

CInt4& EditorGameRect()
{
    static CInt4 rect;
    return rect;
}

int32_t SetEditorGameRect(const char* text)
{
    // The numbers are gathered here first, so a text that fails halfway leaves the old rectangle
    // whole.
    int32_t values[4] = {};
    const char* at = text != nullptr ? text : "";
    for (int32_t& value : values)
    {
        // Separators may be mixed or repeated: "10 20,,30 40" reads as 10, 20, 30, 40.
        while (*at == ' ' || *at == ',' || *at == '\t')
            ++at;
        char* end = nullptr;
        errno = 0;
        const long long number = std::strtoll(at, &end, 10);
        // No digits leave end at the start, so "1,2,3" fails on its fourth number. Text after the
        // fourth number is not looked at.
        if (end == at || errno != 0 || number < INT32_MIN || number > INT32_MAX)
            return 0;
        value = static_cast<int32_t>(number);
        at = end;
    }
    EditorGameRect() = CInt4(values[0], values[1], values[2], values[3]);
    return 1;
}

int32_t& EditorAltFolderSwitch()
{
    static int32_t on = 0;
    return on;
}

void RegisterEditorConsoleEntries()
{
    CConsoleVar folder;
    folder.InitInt(ConsoleNames::EditorAltFolder, &EditorAltFolderSwitch())
        .SetRange(0, 1)
        .SetDefault(0)
        .SetHelp("The editor saves levels into Levels itself instead of Editor\\Levels.");
    RegisterConsoleVar(folder);
    CConsoleVar frame;
    frame.InitInt(ConsoleNames::EditorGameRectOverride, &EditorGameRectSwitch())
        .SetRange(0, 1)
        .SetDefault(0)
        .SetHelp("The minimap frames the editor's game rectangle instead of the mission's.");
    RegisterConsoleVar(frame);
    CConsoleVar rect;
    rect.InitCommandRetIntStr(ConsoleNames::EditorGameRect, &SetEditorGameRect)
        .SetHelp("Sets the editor's game rectangle: left, top, right, bottom (cells).");
    RegisterConsoleVar(rect);
}
