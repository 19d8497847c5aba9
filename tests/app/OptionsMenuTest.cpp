// The settings menu and the option pages' common part: menu screens in the front end, dialogs over a game, Escape
// as Back, OK applying and saving once when the page closes, and no pause in a network game.
#include "core/CRefCountedPtr.h"
#include "tests/app/OptionsPagesFixture.h"
#include "ui/InGameMenu.h"
#include "ui/dialogs/options/CGameOptionsPage.h"
#include "ui/dialogs/options/CKeyboardOptionsPage.h"
#include "ui/dialogs/options/CSettingsMenu.h"
#include "ui/dialogs/options/CSoundOptionsPage.h"
#include "ui/dialogs/options/CVideoOptionsPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace optionsmenutest
{

using optionspages::OptionsPagesFixture;

class OptionsMenu : public OptionsPagesFixture
{
protected:
    // The game page over a running game on this machine, opened from the in-game menu's Options command.
    CGameOptionsPage* OpenGamePageInGame()
    {
        CGame::WriteState(CGame::StateSingle);
        InGameMenuEventProc(nullptr, IfEventMenuCommand, GameMenuCommand::Options, 0);
        auto* menu = Top<CSettingsMenu>();
        EXPECT_NE(menu, nullptr);
        if (menu == nullptr)
            return nullptr;
        Press(menu, SettingsMenuControl::Game);
        return Top<CGameOptionsPage>();
    }

    // The game page over a running game, or the front end's game page screen.
    CIfDialog* OpenGamePage(bool inGame)
    {
        if (inGame)
            return OpenGamePageInGame();
        CGame::WriteState(CGame::StateFrontEnd);
        ShowMenuScreen(OptionsScreen::Game);
        return GetCurrentScreenWindow();
    }
};

TEST_F(OptionsMenu, InTheFrontEndEveryChoiceIsAMenuScreen)
{
    // Each button of the menu screen switches to its screen; only the screen's window is open, never a dialog over
    // it, and the game is not paused.
    struct SCase
    {
        int32_t button;
        int32_t screen;
        int32_t kind;
    } const cases[] = {
        {SettingsMenuControl::Game, OptionsScreen::Game, CGameOptionsPage::Kind},
        {SettingsMenuControl::Keyboard, OptionsScreen::Keyboard, CKeyboardOptionsPage::Kind},
        {SettingsMenuControl::Video, OptionsScreen::Video, CVideoOptionsPage::Kind},
        {SettingsMenuControl::Sound, OptionsScreen::Sound, CSoundOptionsPage::Kind},
        {SettingsMenuControl::Back, MenuScreen::MainMenu, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.button);
        ASSERT_EQ(ShowMenuScreen(OptionsScreen::Menu), 1);
        CIfDialog* menu = GetCurrentScreenWindow();
        ASSERT_NE(dynamic_cast<CSettingsMenu*>(menu), nullptr);
        Press(menu, c.button);
        EXPECT_EQ(GetShownMenuScreen(), c.screen);
        ASSERT_NE(GetCurrentScreenWindow(), nullptr);
        EXPECT_EQ(GetCurrentScreenWindow()->GetDialogKind(), c.kind);
        EXPECT_EQ(OpenDialogs(), 1);
        // A page's Back leads to the menu screen again.
        if (c.kind != 0)
        {
            Press(GetCurrentScreenWindow(), OptionsControl::Back);
            EXPECT_EQ(GetShownMenuScreen(), OptionsScreen::Menu);
            EXPECT_NE(dynamic_cast<CSettingsMenu*>(GetCurrentScreenWindow()), nullptr);
        }
    }
    EXPECT_TRUE(pauses.calls.empty());
    EXPECT_EQ(profile.saves, 0);
}

TEST_F(OptionsMenu, EscapeDiscardsThePagesChangesAndReturnsToTheMenu)
{
    for (const bool inGame : {false, true})
    {
        SCOPED_TRACE(inGame ? "in a game" : "front end");
        CloseCurrentScreenWindow();
        InterfaceOptions().reverseMouse = 0;
        CIfDialog* page = OpenGamePage(inGame);
        ASSERT_NE(dynamic_cast<CGameOptionsPage*>(page), nullptr);
        const CRefCountedPtr<CIfDialog> hold(page);
        Choose(page, GameOptionsControl::ReverseMouse, 1);
        KeyPress(KeyCode::Escape, OptionsKey::Escape);
        EXPECT_EQ(page->IsOpen(), 0);
        EXPECT_EQ(InterfaceOptions().reverseMouse, 0);
        EXPECT_TRUE(applied.empty());
        EXPECT_EQ(profile.saves, 0);
        EXPECT_NE(Top<CSettingsMenu>(), nullptr);
        EXPECT_EQ(OpenDialogs(), 1);
        if (!inGame)
        {
            EXPECT_EQ(GetShownMenuScreen(), OptionsScreen::Menu);
        }
        // Escape on the menu leaves it too: in a game the game goes on, in the front end the main menu comes.
        KeyPress(KeyCode::Escape, OptionsKey::Escape);
        EXPECT_EQ(Top<CSettingsMenu>(), nullptr);
        EXPECT_FALSE(pauses.paused);
    }
}

TEST_F(OptionsMenu, OkAppliesAndSavesOnceWhenThePageCloses)
{
    for (const bool inGame : {false, true})
    {
        SCOPED_TRACE(inGame ? "in a game" : "front end");
        applied.clear();
        profile.saves = 0;
        InterfaceOptions().reverseMouse = 0;
        CIfDialog* page = OpenGamePage(inGame);
        ASSERT_NE(page, nullptr);
        const CRefCountedPtr<CIfDialog> hold(page);
        Choose(page, GameOptionsControl::ReverseMouse, 1);
        EXPECT_EQ(InterfaceOptions().reverseMouse, 0);
        Press(page, OptionsControl::Ok);
        EXPECT_EQ(page->IsOpen(), 0);
        EXPECT_EQ(applied.size(), 1u);
        EXPECT_EQ(profile.saves, 1);
        EXPECT_EQ(InterfaceOptions().reverseMouse, 1);
        EXPECT_NE(Top<CSettingsMenu>(), nullptr);
        // The game paused for the menu and again for the page; the page's close resumed it.
        if (inGame)
        {
            EXPECT_EQ(pauses.calls, (std::vector<int32_t>{1, 0, 1, 0, 1}));
        }
        Press(Top<CSettingsMenu>(), SettingsMenuControl::Back);
    }
    EXPECT_EQ(profile.saves, 1);
    EXPECT_FALSE(pauses.paused);
}

TEST_F(OptionsMenu, InANetworkGameNeitherTheMenuNorAPagePauses)
{
    EnterNetworkGame();
    ASSERT_NE(ShowSettingsMenu(), nullptr);
    Press(Top<CSettingsMenu>(), SettingsMenuControl::Sound);
    auto* page = Top<CSoundOptionsPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pausedByDialog, 0);
    Press(page, OptionsControl::Back);
    Press(Top<CSettingsMenu>(), SettingsMenuControl::Back);
    EXPECT_TRUE(pauses.calls.empty());

    // A game already paused is not paused again, nor resumed by the menu.
    session.active = false;
    CGame::WriteState(CGame::StateSingle);
    pauses.paused = true;
    InterfaceService().OpenSettingsMenu();
    ASSERT_NE(Top<CSettingsMenu>(), nullptr);
    EXPECT_EQ(Top<CSettingsMenu>()->pausedByDialog, 0);
    Press(Top<CSettingsMenu>(), SettingsMenuControl::Back);
    EXPECT_TRUE(pauses.calls.empty());
    EXPECT_TRUE(pauses.paused);
}

} // namespace optionsmenutest
