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
    int32_t GetGameRectOverride(CInt4& rect) override;
};

// The editor's console switch: levels saved into "Levels" itself instead of "Editor\Levels".
int32_t& EditorAltFolderSwitch();
// The editor's override of the game rectangle that the minimap frames: its switch and the rectangle beside it.
int32_t& EditorGameRectSwitch();
CInt4& EditorGameRect();
// Sets the override rectangle from "left, top, right, bottom"; 0 (nothing changed) unless all four are numbers.
int32_t SetEditorGameRect(const char* text);
void RegisterEditorConsoleEntries();
