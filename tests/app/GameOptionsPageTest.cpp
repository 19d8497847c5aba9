// The game options page: what its controls show of the live settings, the sensitivity that moves at once and comes
// back with Back, the autosave interval and game speed rules, and the interface sets it lists.
#include "core/CRefCountedPtr.h"
#include "core/CWStr.h"
#include "tests/app/OptionsPagesFixture.h"
#include "ui/dialogs/options/CGameOptionsPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gameoptionstest
{

using optionspages::OptionsPagesFixture;
using namespace GameOptionsControl;

// Opens the page in either of its two settings and reads its list of interface sets. The settings
// are globals, so tests write them before Open and read them back after OK or Back.
class GameOptions : public OptionsPagesFixture
{
public:
    // The page as the front end's screen, or over a game on this machine.
    CRefCountedPtr<CGameOptionsPage> Open(bool inGame = false)
    {
        // Whatever screen is open goes first, so that the top window looked up below is the page
        // just shown.
        CloseCurrentScreenWindow();
        if (inGame)
            ShowGameOptions();
        else
            ShowMenuScreen(OptionsScreen::Game);
        // The counted pointer keeps the page alive after OK or Back has closed it; the table test
        // still asks it IsOpen then.
        return CRefCountedPtr<CGameOptionsPage>(Top<CGameOptionsPage>());
    }
    std::vector<std::string> SetLines(CGameOptionsPage* page)
    {
        const CIfComboBox* combo = Combo(page, InterfaceSet);
        return Lines(combo != nullptr ? combo->GetList() : nullptr);
    }
};

// Runs each row in three steps: before sets up the live settings, onPage works the controls, and
// after checks what was stored. A null step is skipped.
TEST_F(GameOptions, TheRulesOfThePageTable)
{
    struct SCase
    {
        const char* name;
        // Runs before the page opens, because the controls take their values from the live
        // settings at that moment.
        std::function<void(GameOptions&)> before;
        std::function<void(GameOptions&, CGameOptionsPage&)> onPage;
        std::function<void(GameOptions&)> after;
        bool inGame = false;
    };
    const SCase cases[] = {
        {"the sensitivity slider moves the live value, Back puts it back",
         [](GameOptions&) { InterfaceOptions().sensitivity = 1.0f; },
         [](GameOptions&, CGameOptionsPage& page)
         {
             Drag(&page, Sensitivity, 80);
             // The slider position maps linearly to the sensitivity: 80 gives 80 * 0.0375 + 0.2125
             // = 3.2125, and it is live before OK is pressed.
             EXPECT_FLOAT_EQ(InterfaceOptions().sensitivity, 80 * 0.0375f + 0.2125f);
             Press(&page, OptionsControl::Back);
         },
         [](GameOptions& t)
         {
             EXPECT_FLOAT_EQ(InterfaceOptions().sensitivity, 1.0f);
             // Back hands no settings on to be applied; it only undoes the live change.
             EXPECT_TRUE(t.applied.empty());
         }},
        {"OK with the sensitivity slider at 60 reopens at 59", nullptr,
         [](GameOptions&, CGameOptionsPage& page)
         {
             Drag(&page, Sensitivity, 60);
             Press(&page, OptionsControl::Ok);
         },
         [](GameOptions& t)
         {
             // Position 60 stores 60 * 0.0375 + 0.2125 = 2.4625, and turning that back into a
             // position comes out one step lower. The trip through the stored value is therefore
             // not exact, and this pins the result.
             EXPECT_EQ(Position(t.Open().Get(), Sensitivity), 59);
         }},
        {"an interval of 0 that an old profile left applies as 5",
         [](GameOptions&) { InterfaceOptions().autosaveInterval = 0; },
         [](GameOptions&, CGameOptionsPage& page)
         {
             // The page shows the 0 as it is; the 5 takes its place only when OK applies the
             // settings.
             EXPECT_EQ(Position(&page, AutosaveInterval), 0);
             Press(&page, OptionsControl::Ok);
         },
         [](GameOptions&)
         {
             EXPECT_EQ(InterfaceOptions().autosaveInterval, 5);
         }},
        {"without set files only the default set is listed, and selected", nullptr,
         [](GameOptions& t, CGameOptionsPage& page)
         {
             EXPECT_EQ(t.SetLines(&page), (std::vector<std::string>{"translateInterfaceDefault"}));
             EXPECT_EQ(Selection(&page, InterfaceSet), 0);
             // setNames runs parallel to the rows of the list, and the empty name in row 0 stands
             // for the default set.
             EXPECT_EQ(page.setNames, (std::vector<CStr>{CStr()}));
         },
         nullptr},
        {"a set removed since selects the default, and OK stores the empty name",
         [](GameOptions& t)
         {
             t.MountFiles({{"Interface\\Classic.int", "", 0}});
             InterfaceOptions().interfaceSet = "Gone";
         },
         [](GameOptions&, CGameOptionsPage& page)
         {
             // "Gone" matches no row, so the selection falls back to row 0. OK then stores the
             // name of the selected row, which replaces the stale one with the empty name.
             EXPECT_EQ(Selection(&page, InterfaceSet), 0);
             Press(&page, OptionsControl::Ok);
         },
         [](GameOptions&)
         {
             EXPECT_EQ(InterfaceOptions().interfaceSet, CStr());
         }},
        {"the set in use is selected and another one chosen is stored",
         [](GameOptions& t)
         {
             t.MountFiles({{"Interface\\Classic.int", "", 0}, {"Interface\\Modern.int", "", 0}});
             InterfaceOptions().interfaceSet = "Modern";
         },
         [](GameOptions&, CGameOptionsPage& page)
         {
             // Row 0 is the default, 1 is Classic and 2 is Modern.
             EXPECT_EQ(Selection(&page, InterfaceSet), 2);
             Choose(&page, InterfaceSet, 1);
             Press(&page, OptionsControl::Ok);
         },
         [](GameOptions&)
         {
             EXPECT_EQ(InterfaceOptions().interfaceSet, CStr("Classic"));
         }},
        {"in a network game the speed slider is hidden and OK leaves the game rate",
         [](GameOptions& t)
         {
             t.EnterNetworkGame();
             g_nGameRate = 30;
         },
         [](GameOptions&, CGameOptionsPage& page)
         {
             EXPECT_FALSE(Shown(&page, GameSpeed));
             EXPECT_FALSE(Shown(&page, GameSpeedLabel));
             // The hidden slider can still be moved from here, which proves that OK itself leaves
             // the rate alone and does not merely find the slider unmoved.
             Drag(&page, GameSpeed, 50);
             Press(&page, OptionsControl::Ok);
         },
         [](GameOptions& t)
         {
             // The 50 reaches the applied settings, but the running game keeps its 30.
             EXPECT_EQ(g_nGameRate.load(), 30u);
             ASSERT_EQ(t.applied.size(), 1u);
             EXPECT_EQ(t.applied[0].gameRate, 50);
         },
         true},
        {"a game on this machine shows the speed slider and takes its rate",
         [](GameOptions&)
         {
             CGame::WriteState(CGame::StateSingle);
             g_nGameRate = 30;
         },
         [](GameOptions&, CGameOptionsPage& page)
         {
             EXPECT_TRUE(Shown(&page, GameSpeed));
             Drag(&page, GameSpeed, 45);
             // Outside a network game the same OK also writes the slider's 45 to the live game
             // rate.
             Press(&page, OptionsControl::Ok);
         },
         [](GameOptions&) { EXPECT_EQ(g_nGameRate.load(), 45u); }, true},
        {"without saving in network games the network autosave is hidden",
         [](GameOptions&) { GameSwitches().networkSaving = 0; },
         [](GameOptions&, CGameOptionsPage& page)
         {
             EXPECT_FALSE(Shown(&page, NetworkAutosave));
             EXPECT_FALSE(Shown(&page, NetworkAutosaveLabel));
             // A control unrelated to networking stays visible, so the hiding is limited to the
             // autosave pair.
             EXPECT_TRUE(Shown(&page, ClickStyle));
         },
         nullptr},
        {"the click style is the swapped mouse buttons",
         [](GameOptions&) { InterfaceOptions().mouseButtonsSwapped = 0; },
         [](GameOptions&, CGameOptionsPage& page)
         {
             // The row index is the stored value: row 1 means swapped buttons.
             Choose(&page, ClickStyle, 1);
             Press(&page, OptionsControl::Ok);
         },
         [](GameOptions& t)
         {
             EXPECT_EQ(InterfaceOptions().mouseButtonsSwapped, 1);
             ASSERT_EQ(t.applied.size(), 1u);
             // Checks the byte form of the applied settings as well, so a change of layout that
             // moves this field away from offset 0x7C4 is noticed.
             EXPECT_EQ(t.applied[0].ToBytes()[0x7C4], 1);
         }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Emptied for each row, so that a size of 1 counts only the row's own OK.
        applied.clear();
        if (c.before)
            c.before(*this);
        const CRefCountedPtr<CGameOptionsPage> page = Open(c.inGame);
        ASSERT_NE(page.Get(), nullptr);
        c.onPage(*this, *page);
        if (c.after)
            c.after(*this);
        // Each case on a fresh front end (the set files mounted stay: the cases without them come first).
        if (page->IsOpen() != 0)
            Press(page.Get(), OptionsControl::Back);
        // The after step may have opened a second page, as the row with the slider at 60 does, and
        // the check above looks only at the first. Closing the current screen takes care of that
        // one.
        CloseCurrentScreenWindow();
        CloseAllDialogs();
        // The network rows change the session, the game state and the saving switch, all of which
        // would otherwise carry over into the rows that follow.
        session.active = false;
        CGame::WriteState(CGame::StateFrontEnd);
        GameSwitches().networkSaving = 1;
    }
}

// Opens the page over known settings, compares each control, then presses OK without touching
// anything to see that the values survive the way through the controls.
TEST_F(GameOptions, TheControlsShowTheLiveSettings)
{
    InterfaceOptionsState& live = InterfaceOptions();
    live.mouseScroll = 1.5f;
    live.keyboardScroll = 2.0f;
    live.autosaveInterval = 12;
    live.reverseMouse = 1;
    live.talkTooltips = 0;
    // Any value but 0 shows as on.
    live.showUnitsListDialog = 7;
    const CRefCountedPtr<CGameOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    // Sliders hold whole numbers, so the scroll speeds are scaled: the mouse's 1.5 shows as 150
    // and the keyboard's 2.0 as 8.
    EXPECT_EQ(Position(page.Get(), MouseScroll), 150);
    EXPECT_EQ(Position(page.Get(), KeyboardScroll), 8);
    EXPECT_EQ(Position(page.Get(), AutosaveInterval), 12);
    EXPECT_EQ(Selection(page.Get(), ReverseMouse), 1);
    EXPECT_EQ(Selection(page.Get(), TalkTooltips), 0);
    EXPECT_EQ(Selection(page.Get(), UnitsList), 1);
    // The game speed belongs to games: the front end hides it.
    EXPECT_FALSE(Shown(page.Get(), GameSpeed));
    CWStr label;
    page->GetItemText(AutosaveLabel, label);
    EXPECT_EQ(label, CWStr(u"translateOptionsAutosaveFormat"));
    Press(page.Get(), OptionsControl::Ok);
    ASSERT_EQ(applied.size(), 1u);
    // The positions 150 and 8 must turn back into exactly the speeds they came from, or opening
    // the page and pressing OK would shift them.
    EXPECT_FLOAT_EQ(applied[0].mouseScroll, 1.5f);
    EXPECT_FLOAT_EQ(applied[0].keyboardScroll, 2.0f);
    // The 7 comes back as 1, because OK stores the selected row and not the value that was read.
    EXPECT_EQ(applied[0].showUnitsListDialog, 1);
}

TEST_F(GameOptions, TheInterfaceSetsAreTheSetFilesWithoutAnExtraValue)
{
    // Listed after the default set in the order of their names without regard to case, each by its entry's text
    // (translated) or else its file name; a set with an extra value, and one whose name does not fit the record's
    // 255 characters, are not offered.
    const std::string fits(255, 'f');
    // One character over the limit, next to a name that just fits, so both sides of the boundary
    // are tested.
    const std::string tooLong(256, 'g');
    // Each entry gives the path, the entry's text and its extra value. The 7 shuts out the third
    // file and the extension shuts out the last.
    MountFiles({{"Interface\\zeta.int", "translateSetZeta", 0},
                {"Interface\\Alpha.int", "", 0},
                {"Interface\\InterfaceMAINMENU.int", "", 7},
                {"Interface\\" + fits + ".int", "", 0},
                {"Interface\\" + tooLong + ".int", "", 0},
                {"Interface\\Notes.txt", "", 0}});
    InterfaceOptions().interfaceSet = fits.c_str();
    const CRefCountedPtr<CGameOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    // Six files leave three rows after the default. A set without a text of its own is shown by
    // its path, while zeta shows its text key.
    EXPECT_EQ(SetLines(page.Get()), (std::vector<std::string>{"translateInterfaceDefault", "Interface\\Alpha.int",
                                                              "Interface\\" + fits + ".int", "translateSetZeta"}));
    // The stored names are the bare file names, without folder or extension, in the same order as
    // the rows. Zeta is kept under its file name although the list shows its text.
    EXPECT_EQ(page->setNames, (std::vector<CStr>{CStr(), CStr("Alpha"), CStr(fits.c_str()), CStr("zeta")}));
    // The 255-character name is in row 2. Having it in use shows that a name of full length is
    // matched on opening and stored whole by OK.
    EXPECT_EQ(Selection(page.Get(), InterfaceSet), 2);
    Press(page.Get(), OptionsControl::Ok);
    EXPECT_EQ(InterfaceOptions().interfaceSet, CStr(fits.c_str()));
}

TEST_F(GameOptions, ResetLoadsTheGameDefaultsAndMakesTheirSensitivityLive)
{
    // Both settings are moved away from their defaults, so that a reset is visible in each.
    InterfaceOptions().sensitivity = 2.0f;
    InterfaceOptions().reverseMouse = 1;
    const CRefCountedPtr<CGameOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    Press(page.Get(), OptionsControl::Reset);
    EXPECT_FLOAT_EQ(InterfaceOptions().sensitivity, 1.0f);
    // Reset changes the controls but makes only the sensitivity live. The reverse mouse setting
    // shows its default 0 on the page while the live value stays 1 until OK.
    EXPECT_EQ(Selection(page.Get(), ReverseMouse), 0);
    EXPECT_EQ(InterfaceOptions().reverseMouse, 1);
    // Back restores the sensitivity of before and leaves the rest.
    Press(page.Get(), OptionsControl::Back);
    // Back returns to the 2.0 in force when the page was opened, not to the 1.0 that Reset made
    // live.
    EXPECT_FLOAT_EQ(InterfaceOptions().sensitivity, 2.0f);
    EXPECT_EQ(InterfaceOptions().reverseMouse, 1);
}

} // namespace gameoptionstest
