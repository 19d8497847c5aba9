#pragma once

#include "editor/services/CEditorService.h"

// What the game flow and the worlds ask of the level editor, answered by the editor itself.
class CEditorServices : public CEditorService
{
public:
    CLocalPlayer* CreateLevelEditor() override;
    void NewMap(CLocalPlayer* editor, int32_t width, int32_t height) override;
    void ReleaseEditorObjects() override;
    int32_t IsAltFolderSwitchOn() override;
};

// The editor's console switch: levels saved into "Levels" itself instead of "Editor\Levels".
int32_t& EditorAltFolderSwitch();
void RegisterEditorConsoleEntries();
