/*
 * Opens the settings menu and routes its buttons. In the front end a button switches the menu
 * screen by number; in a game the menu ends itself and the page's opener runs. SettingsMenuProc
 * receives the events and hands button presses to OnMenuButton, with Escape sent back in as a
 * press of Back so that both leave the same way. ShowSettingsScreen works from the other side,
 * turning a screen number into its dialog.
 */
#include "ui/dialogs/options/CSettingsMenu.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "ui/DialogDressing.h"
#include "ui/InterfacePanels.h"
#include "ui/MenuScreens.h"
#include "ui/dialogs/options/CGameOptionsPage.h"
#include "ui/dialogs/options/CKeyboardOptionsPage.h"
#include "ui/dialogs/options/COptionsPage.h"
#include "ui/dialogs/options/CSoundOptionsPage.h"
#include "ui/dialogs/options/CVideoOptionsPage.h"

namespace
{

constexpr int32_t FrontEndMenuTemplate = 15569;
constexpr int32_t GameMenuTemplate = 15520;
constexpr int32_t MainMenuScreen = 1;

// The screen and, in a game, the page opener of a menu button; screen 0 for none.
struct SMenuChoice
{
    int32_t id;
    int32_t screen;
    CIfDialog* (*open)();
};

constexpr SMenuChoice MenuChoices[] = {
    {SettingsMenuControl::Game, OptionsScreen::Game, &ShowGameOptions},
    {SettingsMenuControl::Sound, OptionsScreen::Sound, &ShowSoundOptions},
    {SettingsMenuControl::Video, OptionsScreen::Video, &ShowVideoOptions},
    {SettingsMenuControl::Keyboard, OptionsScreen::Keyboard, &ShowKeyboardOptions},
};

// Gives 1 when the button was handled and 0 for an unknown id, which the caller then passes to the
// default procedure.
int32_t OnMenuButton(CSettingsMenu& menu, int32_t id)
{
    const bool frontEnd = OptionsInFrontEnd();
    if (id == SettingsMenuControl::Back)
    {
        if (frontEnd)
            ShowMenuScreen(MainMenuScreen);
        else
            menu.EndDialog(id);
        return 1;
    }
    for (const SMenuChoice& choice : MenuChoices)
    {
        if (choice.id != id)
            continue;
        if (frontEnd)
            ShowMenuScreen(choice.screen);
        else
        {
            // The menu ends before the page opens. It is still a live object here, because
            // SettingsMenuProc holds a reference across the call.
            menu.EndDialog(id);
            choice.open();
        }
        return 1;
    }
    return 0;
}

} // namespace

int32_t SettingsMenuProc(CIfDialog* dialog, int32_t code, int32_t id, int32_t param)
{
    auto* menu = dynamic_cast<CSettingsMenu*>(dialog);
    // The cast gives null both for no dialog and for one of another type; the latter still gets
    // default handling.
    if (menu == nullptr)
        return dialog != nullptr ? CIfDialog::DefaultProc(dialog, code, id, param) : 0;
    CRefCountedPtr<CSettingsMenu> hold(menu);
    switch (code)
    {
        case IfEventActivated:
            if (OnMenuButton(*menu, id) != 0)
                return 1;
            break;
        case IfEventClosed:
            // Resumes the game if the flag says this menu paused it. Clearing the flag keeps a
            // second close event from resuming again.
            if (menu->pausedByDialog != 0)
            {
                PauseGame(0);
                menu->pausedByDialog = 0;
            }
            return 1;
        case IfEventKeyUp:
            if ((param & 0xFF) == OptionsKey::Escape)
            {
                menu->SendMessage(IfEventActivated, SettingsMenuControl::Back, 0);
                return 1;
            }
            break;
        default:
            break;
    }
    return CIfDialog::DefaultProc(menu, code, id, param);
}

CIfDialog* ShowSettingsMenu()
{
    auto menu = CRefCountedPtr<CSettingsMenu>::Adopted(new CSettingsMenu);
    if (OpenSettingsDialog(menu.Get(), &SettingsMenuProc, FrontEndMenuTemplate, GameMenuTemplate, OptionsScreen::Menu,
                           menu->pausedByDialog) == 0)
        return nullptr;
    if (OptionsInFrontEnd())
        CreateMenuItemControls(menu.Get(), OptionsScreen::Menu, nullptr);
    // The desktop holds the open menu.
    return menu.Get();
}

bool IsSettingsScreen(int32_t screen)
{
    // One range test covers the menu and its pages, so the menu must keep the lowest screen number
    // and the sound page the highest.
    return screen >= OptionsScreen::Menu && screen <= OptionsScreen::Sound;
}

CIfDialog* ShowSettingsScreen(int32_t screen)
{
    CIfDialog* window = nullptr;
    switch (screen)
    {
        case OptionsScreen::Menu:
            window = ShowSettingsMenu();
            break;
        case OptionsScreen::Game:
            window = ShowGameOptions();
            break;
        case OptionsScreen::Keyboard:
            window = ShowKeyboardOptions();
            break;
        case OptionsScreen::Video:
            window = ShowVideoOptions();
            break;
        case OptionsScreen::Sound:
            window = ShowSoundOptions();
            break;
        default:
            break;
    }
    // Unknown screens leave no window, so no focus is set for them.
    if (window != nullptr)
        CIfDesktop::SetFocusWindow(window, 0);
    return window;
}
