#pragma once

#include "core/TService.h"

#include <cstdint>

class CInt4;
class CStr;
class CWStr;

// What the game logic asks of the application shell itself. The shell installs its own; the defaults answer as a
// headless program without a main window would.
class CShellHooks
{
public:
    virtual ~CShellHooks() = default;
    // False while the shell's run event is reset (menus, dialogs, a deactivated window).
    virtual bool IsRunSignalled() { return true; }
    // Input gathered while a level or a saved game loads is taken without effect (from any thread: the main loop's
    // next input step does it).
    virtual void FlushInput() {}
    // Adds a loading stage's weight to the loading bar.
    virtual void AdvanceLoadingProgress(int32_t stage) { (void)stage; }
    // Shows the display name of the level being loaded on the loading screen.
    virtual void ShowLoadingLevelName(const CWStr& name) { (void)name; }
    // The loading screen: shown (1) with a level name, whether it is shown, closed; the pending picture and the
    // screen's state forgotten at a game start; the stage weights of a level load worked out once per loading.
    virtual int32_t ShowLoadingScreen(const CWStr& name, int32_t second, int32_t picture, int32_t compact)
    {
        (void)name, (void)second, (void)picture, (void)compact;
        return 1;
    }
    virtual int32_t IsLoadingScreenShown() { return 0; }
    virtual void CloseLoadingScreen() {}
    virtual void ResetLoadingScreen() {}
    virtual void PrepareLevelWeights(int32_t levelId, int32_t terrainLoaded) { (void)levelId, (void)terrainLoaded; }
    // The stage weights of loading a saved game: its worlds' rectangles, world count and player count.
    virtual void PrepareLoadWeights(int32_t worldCount, const CInt4* rects, int32_t rectCount, int32_t playerCount,
                                    int32_t terrainLoaded)
    {
        (void)worldCount, (void)rects, (void)rectCount, (void)playerCount, (void)terrainLoaded;
    }
    // Shows the mission briefing, or else the text screen, that a campaign script asked for while it started.
    virtual void ShowPendingBriefing() {}
    // Remembers a mission briefing (as CInterfaceService::ShowMissionBriefing takes it) until the campaign's game
    // has started (ShowPendingBriefing); a later one replaces it.
    virtual void SetPendingBriefing(const CWStr& button1, int32_t disabled1, const CWStr& button2, int32_t disabled2,
                                    const CStr& picture, const CStr& wave, const CWStr& text)
    {
        (void)button1, (void)disabled1, (void)button2, (void)disabled2, (void)picture, (void)wave, (void)text;
    }
    // The level loads of the coming loading sequence, over which the loading bar is spread (its stage weights are
    // worked out again), and the request to keep the loading screen up after them.
    virtual void SetLoadingLevelCount(int32_t count) { (void)count; }
    virtual void KeepLoadingScreen() {}
    // Opens the running network game for players who join.
    virtual void OpenGameForJoining() {}
    // Sets the game's ticks per second.
    virtual void SetGameRate(uint32_t rate) { (void)rate; }
    // The lobby client's in-game step.
    virtual void LobbyGameStep() {}

    // Starts (1) or stops (0) the game-logic thread; 1 when it acted. Called on the game thread itself (a network
    // take-over) it never waits for that thread. Without a main window there is no thread.
    virtual int32_t RunGameThread(int32_t run)
    {
        (void)run;
        return 0;
    }
    // Sets the run event: any pause ends.
    virtual void SetRunEvent() {}
    // Keeps the frame rate and sets the catch-up divisor (1: a second, 5: 200 ms).
    virtual void SetCatchUpDivisor(uint32_t divisor) { (void)divisor; }
    // Sets the game rate again (its trace line and a tick resynchronisation), after the tick jumped.
    virtual void ReapplyGameRate() {}
    virtual void RequestTickResync() {}
    // Pauses (1) or resumes (0) the game.
    virtual void PauseGame(int32_t pause) { (void)pause; }
    // The player settings back to their defaults, adjusted by the profile script, and applied to the engine.
    virtual void ResetSettings() {}
    // The renderer's developer toggles back to their defaults (every game start).
    virtual void ResetDebugToggles() {}
    // Takes the campaign that "-benchmark" named, once; false when none waits.
    virtual bool TakeBenchmarkCampaign(CStr& name)
    {
        (void)name;
        return false;
    }
};

inline CShellHooks& ShellHooks()
{
    return TService<CShellHooks>::Get();
}
