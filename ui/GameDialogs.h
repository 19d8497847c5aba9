#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"

#include <cstdint>

// Clears the game dialogs' state at a game-state change.
void ClearDialogState();
// The menus' open windows, dialogs and pages, and the player list (forced: also those that ask first).
void CloseMenuWindows();
void ClosePlayerListDialog(int32_t force);
void CloseMenuDialogs();
void CloseMenuPages(int32_t all, int32_t force);

// What a mission briefing shows: its texts and numbers as the campaign script asked for them.
struct SMissionBriefing
{
    CWStr text1;
    int32_t int1 = 0;
    CWStr text2;
    int32_t int2 = 0;
    CStr narrow1;
    CStr narrow2;
    CWStr text3;
};

// A text screen: its two resource names and the object it belongs to.
struct STextScreenRequest
{
    CStr narrow1;
    CStr narrow2;
    void* object = nullptr;
};

// Shows the mission briefing and a text screen. The dialogs keep the request they show until the next one; the
// count rises with every dialog shown.
void ShowMissionBriefing(const SMissionBriefing& briefing);
void ShowTextScreen(const STextScreenRequest& screen);
const SMissionBriefing& GetShownBriefing();
const STextScreenRequest& GetShownTextScreen();
uint32_t GetBriefingShowCount();
uint32_t GetTextScreenShowCount();
