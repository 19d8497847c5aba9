/*
 * Console commands that switch parts of the interface on and off, and the registration that binds
 * them to their names. The compass and cursor commands only change bits in the shared interface
 * flags, while the others act on windows or views at once or load a whole set. The commands keep
 * no state of their own here.
 */
#include "ui/InterfaceSwitches.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "graphics/camera/CProjection.h"
#include "ui/CGameInterface.h"
#include "ui/GameViews.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceWindows.h"

namespace
{

constexpr int32_t WindowShown = 5;
constexpr int32_t WindowHidden = 0;

void ShowMessageWindows(int32_t value)
{
    // Shared by both show commands. Either window may be absent, so each is tested by itself.
    for (CIfDialog* window : {GetSecondMessageWindow(), GetMessageWindow()})
        if (window != nullptr)
            window->Show(value);
}

void Register(CConsoleVar& entry, const char* help)
{
    entry.SetHelp(help);
    RegisterConsoleVar(entry);
}

} // namespace

int32_t LoadInterfaceSetCommand(const char* name)
{
    // Naming the set already loaded reads no files but still builds the interface again; reading
    // changed files takes the reload command.
    return LoadInterface(GetInterfaceScreenWidth(), GetInterfaceScreenHeight(), name, 0);
}

void SetWorldViewCommand(int32_t tunnel)
{
    const int32_t index = CProjection::GetCurrentViewIndex();
    // The view index must be 0 to 2 and the view must exist; otherwise the command has no effect.
    if (index < 0 || index > 2 || GetGameView(index) == nullptr)
        return;
    // The sense is reversed: the command's 1 means tunnel, while the view mode's 1 means surface.
    SetGameViewMode(tunnel != 0 ? 0 : 1, index);
}

void ShowInterfaceCommand(int32_t show)
{
    // Any nonzero argument counts as show, and the bar and the message windows get the same value.
    const int32_t value = show != 0 ? WindowShown : WindowHidden;
    if (CIfDialog* bar = GetInterfaceBar())
        bar->SetVisible(value, 1);
    ShowMessageWindows(value);
}

void ShowMessageWindowsCommand(int32_t show)
{
    ShowMessageWindows(show != 0 ? WindowShown : WindowHidden);
}

void CompassCommand(int32_t on)
{
    uint32_t& flags = GetInterfaceState().flags;
    flags = on != 0 ? flags | InterfaceFlag::ShowCompass : flags & ~InterfaceFlag::ShowCompass;
}

void CursorCommand(int32_t on)
{
    uint32_t& flags = GetInterfaceState().flags;
    // The flag says hidden, so switching on clears it. The talk layout sets and clears the same
    // bit, so a choice made here lasts only until the next talk starts or ends.
    flags = on != 0 ? flags & ~InterfaceFlag::CursorHidden : flags | InterfaceFlag::CursorHidden;
}

void RegisterInterfaceSwitchConsoleEntries()
{
    CConsoleVar loadSet;
    loadSet.InitCommandRetIntStr(ConsoleNames::InterfaceLoadSet, LoadInterfaceSetCommand);
    Register(loadSet, "Loads an interface set by name at the present screen size.");
    CConsoleVar worldView;
    worldView.InitCommandInt(ConsoleNames::InterfaceWorldView, SetWorldViewCommand);
    Register(worldView, "1: the current view shows its world's tunnel level; 0: the surface.");
    CConsoleVar show;
    show.InitCommandInt(ConsoleNames::InterfaceShow, ShowInterfaceCommand);
    Register(show, "1 shows, 0 hides the interface bar and both message windows.");
    CConsoleVar messages;
    messages.InitCommandInt(ConsoleNames::InterfaceShowMessages, ShowMessageWindowsCommand);
    Register(messages, "1 shows, 0 hides both message windows.");
    CConsoleVar compass;
    compass.InitCommandInt(ConsoleNames::InterfaceCompass, CompassCommand);
    Register(compass, "1 draws the compass, 0 leaves it out.");
    CConsoleVar cursor;
    cursor.InitCommandInt(ConsoleNames::InterfaceCursor, CursorCommand);
    Register(cursor, "1 shows the mouse cursor, 0 hides it.");
}
