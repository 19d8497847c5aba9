#pragma once

#include <cstdint>

// How the interface shows 3-D objects in its animated mesh buttons (the command panel's portrait and production
// button), and the interface's tooltip switches; all tunable from the console. A portrait setter stores its value
// and, with auto refresh on, shows the change at once.

// The five view values an animated mesh button gets, and its rotation speeds about three axes.
struct SPortraitView
{
    float viewValue = 2.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float viewB = 0.0f;
    float viewC = 1.0f;
    float rotation[3] = {0.0f, 0.0f, 0.0f};
};

struct PortraitOptionsState
{
    int32_t overrideOn = 0;
    float overrideViewValue = 1.5f;
    float overrideOffsetX = 0.5f;
    float overrideOffsetY = 0.4f;
    float overrideViewB = 0.0f;
    float overrideViewC = 1.0f;
    float overrideRotation[3] = {0.0f, 0.0f, 0.0f};
    float portraitRotation = 0.0f;
    float productionRotation = 0.0f;
    int32_t autoRefresh = 1;
    // The interface switches (the bar's is the bar's own).
    int32_t panelTooltips = 1;
    int32_t portraitTooltip = 1;
    int32_t shortcutLines = 1;
    int32_t groupShortcutStrip = 1;
    int32_t unitsListStrip = 1;
};
PortraitOptionsState& PortraitOptions();
void ResetPortraitOptions();

// The portrait parameters of an object type (offsetX, offsetY, viewValue, viewB, viewC as its record orders them).
struct SPortraitParameters
{
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float viewValue = 0.0f;
    float viewB = 0.0f;
    float viewC = 0.0f;
};
// What the portrait uses: the override values while the override is on, else the type's parameters (null: none,
// the defaults) turning about the first axis at the portrait rotation.
SPortraitView PortraitView(const SPortraitParameters* type);
// The production button's view: the defaults turning at the production rotation.
SPortraitView ProductionView();

// Shows the portraits again: the command panel built anew for the selection (when the local player and the panel
// exist).
void RefreshPortraits();

// The setters the console calls: each stores, refreshes with auto refresh on and answers the stored value.
int32_t SetPortraitOverride(int32_t value);
float SetPortraitOverrideViewValue(float value);
float SetPortraitOverrideOffsetX(float value);
float SetPortraitOverrideOffsetY(float value);
float SetPortraitOverrideViewB(float value);
float SetPortraitOverrideViewC(float value);
float SetPortraitOverrideRotationX(float value);
float SetPortraitOverrideRotationY(float value);
float SetPortraitOverrideRotationZ(float value);
float SetPortraitRotation(float value);
float SetProductionRotation(float value);

void RegisterPortraitConsoleEntries();
