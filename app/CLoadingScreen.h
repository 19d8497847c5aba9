#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

class CIfDialog;
class CInt4;

// The loading dialog shown while a level, a campaign or a saved game loads: a background picture, the level's name
// and a progress bar that the loaders advance by weighted stages. It is drawn by itself while the main loop waits.
// Frames are drawn on the frame thread only; a load on another thread (a campaign script, the next level of a
// series) records its progress and text, and the main loop draws them with its next frame.
class CLoadingScreen
{
public:
    static constexpr int32_t Stages = 13;
    static constexpr int32_t NameControl = 1387;
    static constexpr int32_t ProgressControl = 1388;
    static constexpr int32_t LoadingTemplate = 15531;
    static constexpr int32_t CompactTemplate = 15563;

    // The thread that draws frames (the main window's); until one is set every thread draws.
    static void SetFrameThread(std::thread::id thread);

    static int32_t Show(const CWStr& name, int32_t second, int32_t picture, int32_t compact);
    static void Redraw(const CWStr& name);
    // The name in the dialog's name field, cut with the dots suffix when it is wider than the field.
    static void SetText(const CWStr& name);
    static int32_t IsShown();
    static void Close();
    static int32_t SetLoadCount(int32_t count);
    // The screen stays up after the loads of the sequence (a campaign asks for it); forgotten at every game start.
    static void SetKeepAfterLoads();
    static int32_t IsKeptAfterLoads();
    static void RequestMenuClose();
    static int32_t IsMenuCloseRequested();
    static void CloseMenusIfRequested(int32_t force);
    static void SetPicture(const char* name);
    static void SetProgress(int32_t percent);
    // Stage weights of a saved game (rectangles of the worlds' areas, objects) and of a level.
    static void PrepareLoadWeights(int32_t levelId, int32_t count, const CInt4* rects, int32_t rectCount,
                                   int32_t objectCount, int32_t terrainLoaded);
    static void PrepareLevelWeights(int32_t levelId, int32_t terrainLoaded);
    static void AdvanceProgress(int32_t stage);
    // The picture name and the screen's per-game state forgotten (every game start).
    static void Reset();
    // Draws what a load on another thread left (main loop, before its frame).
    static void DrawPending();

    static void SetPendingBriefing(const char16_t* text1, int32_t int1, const char16_t* text2, int32_t int2,
                                   const char* narrow1, const char* narrow2, const char16_t* text3);
    static void SetPendingTextScreen(const char* narrow1, const char* narrow2, void* object);
    // Shows the pending briefing, or else the pending text screen, and forgets the request; 1 when one was shown.
    static int32_t ShowPendingBriefing();

    // A stage's weight set directly (tools and tests).
    static void SetWeight(int32_t stage, float weight);
    static float GetProgress();
    static float GetWeight(int32_t stage);
    static CIfDialog* GetDialog();
    static uint32_t GetDrawCount();
};
