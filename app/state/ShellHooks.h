#pragma once

#include "core/TService.h"

#include <cstdint>

class CWStr;

// What the game logic asks of the application shell itself. The shell installs its own; the defaults answer as a
// headless program without a main window would.
class CShellHooks
{
public:
    virtual ~CShellHooks() = default;
    // False while the shell's run event is reset (menus, dialogs, a deactivated window).
    virtual bool IsRunSignalled() { return true; }
    // Adds a loading stage's weight to the loading bar.
    virtual void AdvanceLoadingProgress(int32_t stage) { (void)stage; }
    // Shows the display name of the level being loaded on the loading screen.
    virtual void ShowLoadingLevelName(const CWStr& name) { (void)name; }
    // The lobby client's in-game step.
    virtual void LobbyGameStep() {}
};

inline CShellHooks& ShellHooks()
{
    return TService<CShellHooks>::Get();
}
