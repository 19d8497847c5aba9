// The game menus built from their menu resources and what their buttons, Escape and a right click do; the
// end-of-mission menu's own commands; the defeat dialog.
#include "core/INTERFACE3/CIfButton.h"
#include "core/Network2/services/NetSession.h"
#include "tests/savegames/SaveDialogFixture.h"
#include "ui/dialogs/CDefeatDialog.h"
#include "ui/dialogs/CGameMenuDialog.h"

#include <vector>

namespace gamemenudialog
{

using namespace savegamestest;

// The tests open a menu or the defeat dialog through the game's own Show functions, then drive it
// with key releases or with messages sent straight to the dialog. Results are read from what the
// fixture records: pauses in the shell, restarts in GameCalls, the end-of-game answer and the top
// message box. Dialogs wrapped in Held stay alive after closing, so IsOpen and chosen can still be
// read.
constexpr uint32_t Escape = 0x1B;

class GameMenuDialog : public SaveDialogFixture
{
protected:
    // The buttons of a dialog, top to bottom, as (id, top, bottom) relative to the dialog.
    static std::vector<std::vector<int32_t>> Buttons(CIfDialog* dialog)
    {
        std::vector<std::vector<int32_t>> buttons;
        // Subtracting the dialog's top makes the rows independent of centring: a button at 204 in
        // a menu at 196 gives 8.
        const SIfRect& origin = dialog->GetRect();
        for (int32_t i = 0; i < dialog->GetControlCount(); ++i)
        {
            // Children that are not buttons are skipped, and the rest keep their child order
            // because nothing is sorted here.
            if (auto* button = dynamic_cast<CIfButton*>(dialog->GetChild(i)))
            {
                const SIfRect& rect = button->GetRect();
                buttons.push_back({button->GetId(), rect.top - origin.top, rect.bottom - origin.top});
            }
        }
        return buttons;
    }
};

TEST_F(GameMenuDialog, MenuOf8194GivesThreeButtonsAFullButtonAndAHalfApart)
{
    CGameMenuDialog* menu = Held(ShowGameMenu(8194));
    ASSERT_NE(menu, nullptr);
    // Buttons 16 high: half a button above the first, a full one at the separator, half a one between the others.
    EXPECT_EQ(Buttons(menu), (std::vector<std::vector<int32_t>>{{8201, 8, 24}, {8202, 40, 56}, {0, 64, 80}}));
    // The last button ends at 80, and half a button (8) below it makes 88.
    EXPECT_EQ(menu->GetRect().Height(), 88);
    // The -1 is the separator: it has no button, but widens the gap from 8 to 16 (24 to 40).
    EXPECT_EQ(GetGameMenuIds(), (std::vector<int32_t>{8201, -1, 8202, 0}));
    // Centred on the screen.
    EXPECT_EQ(menu->GetRect().top, (480 - 88) / 2);
}

TEST_F(GameMenuDialog, TheOpeningEscapesReleaseStaysARightClickClosesWithoutACommand)
{
    CGameMenuDialog* menu = Held(ShowGameMenu(8193));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(shell.pauses, (std::vector<int32_t>{1})) << "a game on this machine pauses";
    // The first release belongs to the key press that opened the menu, so only the second one
    // closes it.
    ui.KeyUp(Escape);
    EXPECT_EQ(menu->IsOpen(), 1);
    ui.KeyUp(Escape);
    EXPECT_EQ(menu->IsOpen(), 0);
    EXPECT_EQ(shell.pauses, (std::vector<int32_t>{1, 0}));

    menu = Held(ShowGameMenu(8193));
    ASSERT_NE(menu, nullptr);
    menu->SendMessage(IfRButtonUp, 0, 0);
    EXPECT_EQ(menu->IsOpen(), 0);
    EXPECT_EQ(menu->chosen, -1);
    EXPECT_EQ(TopBox(), nullptr) << "no command ran";
}

TEST_F(GameMenuDialog, InANetworkGameTheMenuDoesNotPauseAndItsEndGoesToTheInGameHandler)
{
    // Set before the menu opens, because the pause is decided at opening.
    g_nGameState = GameStateNetwork;
    CGameMenuDialog* menu = Held(ShowGameMenu(8194));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(shell.pauses.empty());
    menu->SendMessage(IfEventActivated, GameMenuId::End, 0);
    EXPECT_EQ(menu->IsOpen(), 0);
    // The in-game handler asks before ending the mission.
    EXPECT_NE(TopBox(), nullptr);
}

TEST_F(GameMenuDialog, TheEndOfMissionMenuRestartsLoadsAndComesBackAfterALoadDialogWithoutLoading)
{
    CGameMenuDialog* menu = Held(ShowEndOfMissionMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetGameMenuIds(), (std::vector<int32_t>{8196, 8193, 8202}));
    menu->SendMessage(IfEventActivated, GameMenuId::Restart, 0);
    EXPECT_EQ(GameCalls().restarts, 1);

    menu = Held(ShowEndOfMissionMenu());
    ASSERT_NE(menu, nullptr);
    menu->SendMessage(IfEventActivated, GameMenuId::Load, 0);
    auto* load = dynamic_cast<CSaveLoadDialog*>(GetCurrentGameDialog());
    ASSERT_NE(load, nullptr);
    // This flag goes with the menu's return after Cancel below.
    EXPECT_EQ(load->returnToGameMenu, 1);
    load->SendMessage(IfEventActivated, SaveLoadControl::Cancel, 0);
    auto* again = dynamic_cast<CGameMenuDialog*>(GetCurrentGameDialog());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->variant, CGameMenuDialog::EVariant::EndOfMission);
    EXPECT_EQ(again->IsOpen(), 1);

    // This menu is not wrapped in Held, so its pointer must not be used once End has closed it.
    again->SendMessage(IfEventActivated, GameMenuId::End, 0);
    EXPECT_EQ(GameEndAnswer(), MessageBoxAnswer::Yes);
}

TEST_F(GameMenuDialog, TheDefeatDialogsButtonsEndTheGameWhenNobodyIsLeftToWatch)
{
    for (const int32_t button : {DefeatControl::End, DefeatControl::StayObserver})
    {
        // Clears the Yes left by the first button, which would otherwise let the second pass
        // succeed without doing anything.
        ResetGameEndState();
        CDefeatDialog* defeat = Held(ShowDefeatDialog());
        ASSERT_NE(defeat, nullptr);
        // The recorder is not reset between passes, so this also covers closing the first dialog.
        EXPECT_TRUE(shell.pauses.empty()) << "the defeat dialog does not pause";
        defeat->SendMessage(IfEventActivated, button, 0);
        EXPECT_EQ(defeat->IsOpen(), 0) << button;
        EXPECT_EQ(GameEndAnswer(), MessageBoxAnswer::Yes) << button;
    }
}

} // namespace gamemenudialog
