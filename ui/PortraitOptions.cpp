/*
 * Holds the settings for 3-D portraits in one global state and turns them into the view values a
 * mesh button needs. Console commands change the state through setters that store the value and,
 * with auto refresh on, rebuild the command panel; PortraitView and ProductionView read the state
 * when a view is wanted. Plain switches are bound to their fields by address and bypass the
 * setters. RegisterPortraitConsoleEntries ties names, setters and fields together.
 */
#include "ui/PortraitOptions.h"

#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "ui/CommandPanel.h"
#include "ui/InterfaceWindows.h"

namespace
{

// The console is given pointers into this object, so it must stay at one address for the whole
// run.
PortraitOptionsState g_portrait;

// Shared by the float setters: target must be a field of g_portrait, as the refresh works from
// that state. The value is stored before the refresh, or the panel would be built with the old
// one.
float StoreFloat(float& target, float value)
{
    target = value;
    if (g_portrait.autoRefresh != 0)
        RefreshPortraits();
    return target;
}

} // namespace

PortraitOptionsState& PortraitOptions()
{
    return g_portrait;
}

void ResetPortraitOptions()
{
    // Assigning in place restores the defaults without moving the fields the console points to;
    // the panel is not refreshed.
    g_portrait = PortraitOptionsState{};
}

SPortraitView PortraitView(const SPortraitParameters* type)
{
    SPortraitView view;
    // The override replaces everything, rotation included: portraitRotation has no effect while it
    // is on.
    if (g_portrait.overrideOn != 0)
    {
        view.viewValue = g_portrait.overrideViewValue;
        view.offsetX = g_portrait.overrideOffsetX;
        view.offsetY = g_portrait.overrideOffsetY;
        view.viewB = g_portrait.overrideViewB;
        view.viewC = g_portrait.overrideViewC;
        for (int32_t axis = 0; axis < 3; ++axis)
            view.rotation[axis] = g_portrait.overrideRotation[axis];
        return view;
    }
    // A given type overwrites all five defaults, zeros included: a viewC of 0 gives 0, not 1.
    // Without a type viewValue stays 2 and viewC stays 1.
    if (type != nullptr)
    {
        view.viewValue = type->viewValue;
        view.offsetX = type->offsetX;
        view.offsetY = type->offsetY;
        view.viewB = type->viewB;
        view.viewC = type->viewC;
    }
    // With portraitRotation 0.5 the rotation is {0.5, 0, 0}; a type has no rotation of its own.
    view.rotation[0] = g_portrait.portraitRotation;
    return view;
}

SPortraitView ProductionView()
{
    // Neither the override nor a type's parameters reach this view.
    SPortraitView view;
    view.rotation[0] = g_portrait.productionRotation;
    return view;
}

// Does nothing without a local controller or a panel window, so the setters may run before a game
// exists.
void RefreshPortraits()
{
    // The editor's palette preview and the character screen's model come with their screens; in a game the command
    // panel shows the selection again.
    if (CGame::GetLocalController() != nullptr && GetCommandPanelWindow() != nullptr)
        GetCommandPanel().UpdateFromSelection(1);
}

int32_t SetPortraitOverride(int32_t value)
{
    // Nonzero counts as on; the value is kept and answered as given.
    g_portrait.overrideOn = value;
    if (g_portrait.autoRefresh != 0)
        RefreshPortraits();
    return g_portrait.overrideOn;
}

float SetPortraitOverrideViewValue(float value)
{
    return StoreFloat(g_portrait.overrideViewValue, value);
}

float SetPortraitOverrideOffsetX(float value)
{
    return StoreFloat(g_portrait.overrideOffsetX, value);
}

float SetPortraitOverrideOffsetY(float value)
{
    return StoreFloat(g_portrait.overrideOffsetY, value);
}

float SetPortraitOverrideViewB(float value)
{
    return StoreFloat(g_portrait.overrideViewB, value);
}

float SetPortraitOverrideViewC(float value)
{
    return StoreFloat(g_portrait.overrideViewC, value);
}

float SetPortraitOverrideRotationX(float value)
{
    return StoreFloat(g_portrait.overrideRotation[0], value);
}

float SetPortraitOverrideRotationY(float value)
{
    return StoreFloat(g_portrait.overrideRotation[1], value);
}

float SetPortraitOverrideRotationZ(float value)
{
    return StoreFloat(g_portrait.overrideRotation[2], value);
}

float SetPortraitRotation(float value)
{
    return StoreFloat(g_portrait.portraitRotation, value);
}

float SetProductionRotation(float value)
{
    return StoreFloat(g_portrait.productionRotation, value);
}

void RegisterPortraitConsoleEntries()
{
    const auto floatSetter = [](const char* name, CConsoleVar::RetFloatFloatCommand setter, const char* help)
    {
        CConsoleVar entry;
        entry.InitCommandRetFloatFloat(name, setter).SetHelp(help);
        RegisterConsoleVar(entry);
    };
    // Registers the field itself, so a change runs none of the setters above and none of their
    // refreshes.
    const auto intSwitch = [](const char* name, int32_t* target, const char* help)
    {
        CConsoleVar entry;
        entry.InitInt(name, target).SetHelp(help);
        RegisterConsoleVar(entry);
    };
    // The override is registered as a command, not a switch, so that changing it passes through
    // SetPortraitOverride and can refresh the panel.
    CConsoleVar override;
    override.InitCommandRetIntInt(ConsoleNames::InterfacePortraitOverride, &SetPortraitOverride)
        .SetHelp("1: portraits use the override view values and rotation, not their types' parameters.");
    RegisterConsoleVar(override);
    // The bracketed numbers in the help texts repeat the defaults in PortraitOptionsState; change
    // both together.
    floatSetter(ConsoleNames::InterfacePortraitViewValue, &SetPortraitOverrideViewValue, "Override view value (1.5).");
    floatSetter(ConsoleNames::InterfacePortraitOffsetX, &SetPortraitOverrideOffsetX, "Override x offset (0.5).");
    floatSetter(ConsoleNames::InterfacePortraitOffsetY, &SetPortraitOverrideOffsetY, "Override y offset (0.4).");
    floatSetter(ConsoleNames::InterfacePortraitViewB, &SetPortraitOverrideViewB, "Override fourth view value (0).");
    floatSetter(ConsoleNames::InterfacePortraitViewC, &SetPortraitOverrideViewC, "Override fifth view value (1).");
    floatSetter(ConsoleNames::InterfacePortraitRotationX, &SetPortraitOverrideRotationX, "Override turn about x.");
    floatSetter(ConsoleNames::InterfacePortraitRotationY, &SetPortraitOverrideRotationY, "Override turn about y.");
    floatSetter(ConsoleNames::InterfacePortraitRotationZ, &SetPortraitOverrideRotationZ, "Override turn about z.");
    floatSetter(ConsoleNames::InterfacePortraitRotation, &SetPortraitRotation, "The portrait's turn per tick.");
    floatSetter(ConsoleNames::InterfaceProductionRotation, &SetProductionRotation,
                "The production button's turn per tick.");
    intSwitch(ConsoleNames::InterfacePortraitAutoRefresh, &g_portrait.autoRefresh,
              "1: each portrait setting shows at once.");
    // Needed to show changes made while auto refresh was off.
    CConsoleVar refresh;
    refresh.InitCommand(ConsoleNames::InterfaceRefreshPortraits, &RefreshPortraits)
        .SetHelp("Shows the portraits again with the present settings.");
    RegisterConsoleVar(refresh);
    intSwitch(ConsoleNames::InterfacePanelTooltips, &g_portrait.panelTooltips,
              "1: the command panel's buttons have tooltips (with the player's option).");
    intSwitch(ConsoleNames::InterfacePortraitTooltip, &g_portrait.portraitTooltip,
              "1: the command panel's portrait has the unit's tooltip.");
    intSwitch(ConsoleNames::InterfaceShortcutLines, &g_portrait.shortcutLines,
              "1: the command panel's tooltips carry the shortcut lines.");
    intSwitch(ConsoleNames::InterfaceGroupShortcutStrip, &g_portrait.groupShortcutStrip,
              "1: the command panel window has its group shortcut strip.");
    intSwitch(ConsoleNames::InterfaceUnitsListStrip, &g_portrait.unitsListStrip,
              "1: the command panel window has its units list strip.");
}
