#pragma once

#include "core/CInt4.h"
#include "core/TService.h"

#include <cstdint>

class CLocalPlayer;

// What the game flow and the worlds ask of the level editor. The editor installs its own; the defaults stand for a
// program without an editor: a plain controller, nothing held, levels saved under "Editor\".
class CEditorService
{
public:
    virtual ~CEditorService() = default;
    // A new editor controller (the caller owns it).
    virtual CLocalPlayer* CreateLevelEditor();
    // The editor controller learns the size of the map it edits.
    virtual void NewMap(CLocalPlayer* editor, int32_t width, int32_t height);
    // Drops the objects the editor keeps between games (clipboard, placed templates).
    virtual void ReleaseEditorObjects() {}
    // Set: levels are saved into "Levels" itself instead of "Editor\Levels".
    virtual int32_t IsAltFolderSwitchOn() { return 0; }
    // The editor's panels were shown (1) or hidden (0) with the Panel button.
    virtual void OnPanelsShown(int32_t shown) { (void)shown; }
    // 1 and the rectangle (cells) while the editor's override of the mission's game rectangle is switched on.
    virtual int32_t GetGameRectOverride(CInt4& rect);
};

inline CEditorService& EditorService()
{
    return TService<CEditorService>::Get();
}
