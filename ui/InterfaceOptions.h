#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"

#include <cstdint>

// The interface's player options, as the options dialogs, the player settings and the settings command set them.
// Main thread only.
struct InterfaceOptionsState
{
    // The interface flag of automatic zoom.
    static constexpr uint32_t AutoZoomFlag = 0x2000;

    float mouseScroll = 1.0f;
    float keyboardScroll = 1.0f;
    float sensitivity = 1.0f;
    int32_t reverseMouse = 0;
    int32_t talkTooltips = 1;
    int32_t interfaceTooltips = 1;
    int32_t showUnitsListDialog = 1;
    uint32_t autoZoom = AutoZoomFlag;
    int32_t useAutosave = 1;
    int32_t autosaveInterval = 5;
    int32_t networkAutosave = 0;
    int32_t rpgInventoryNoAutoBuySold = 0;
    int32_t rpgDepotNoAuto = 0;
    // The in-game interface set chosen by the player; empty: the standard set.
    CStr interfaceSet;
    int32_t mouseButtonsSwapped = 0;
    int32_t reduceMouseLag = 0;
    int32_t lockedCamera = 0;
    int32_t mouseScrollEnabled = 1;
    int32_t interfaceScheme[3] = {};
    int32_t outputLines = 8;
    int32_t outputTime = 20;
    int32_t showCompass = 1;
    int32_t commandTooltips = 1;
    int32_t onlyRequiredTooltips = 0;
    int32_t descriptionsAsTooltips = 0;
    int32_t cursorObjectTooltips = 1;
    int32_t showGroupsDialog = 1;
    int32_t noProductionSpeech = 0;
    int32_t showMessagesOnConsole = 0;
    // How often the player's view refreshed its panels and the in-game interface set was loaded again.
    int32_t panelRefreshes = 0;
    int32_t interfaceReloads = 0;
};

InterfaceOptionsState& InterfaceOptions();

// The text of the interface's message window.
void SetMessageWindowText(const CWStr& text);
const CWStr& GetMessageWindowText();

// The player's view refreshes its open panels.
void RefreshInterfacePanels();
// Loads the chosen in-game interface set again.
void ReloadGameInterface();
