#include "editor/EditorServices.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "editor/CLevelEditor.h"

CLocalPlayer* CEditorServices::CreateLevelEditor()
{
    return new CLevelEditor;
}

void CEditorServices::NewMap(CLocalPlayer* editor, int32_t width, int32_t height)
{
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
}
