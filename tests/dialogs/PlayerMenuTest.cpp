// The player menu: its list of profiles with the last player's line selected, entering the game by the typed name or
// the selected line, refused names, the deletion question and the double click.
#include "core/CRefCountedPtr.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "tests/dialogs/ProfileFixture.h"
#include "ui/InterfaceControl.h"
#include "ui/MenuScreens.h"
#include "ui/dialogs/PlayerProfileDialog.h"
#include "ui/profiles/CPlayerProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace dialogstest
{
namespace
{

// Drives the player menu by messages instead of mouse and keys: Open makes the profiles and shows
// the screen, the small helpers fill the name field, pick a line or send a button's event, and the
// tests then read the outcome from CPlayerProfile, the interface state and the list itself. Each
// test starts from the empty output folder that the base classes set up, so the profiles present
// are just those it made.
class PlayerMenu : public FrontEndScreens
{
protected:
    // Makes the profiles and opens the player menu (held until the next one opens, so a closed menu can be asked).
    CIfDialog* Open(const std::vector<CWStr>& names)
    {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function must
        // return the dialog.
        for (const CWStr& name : names)
            EXPECT_EQ(CPlayerProfile::Create(name), 1);
        // The profiles must exist by now, since the tests read the list without filling it again
        // after opening.
        ShowMenuScreen(MenuScreen::Players);
        m_menu = GetCurrentScreenWindow();
        return m_menu.Get();
    }
    static CIfListBox* List(CIfDialog* menu)
    {
        // The cast gives null when the control is no list box, and the helpers below use the
        // result unchecked.
        return dynamic_cast<CIfListBox*>(menu->GetControl(PlayerMenuControl::Players));
    }
    static std::vector<CWStr> Lines(CIfDialog* menu)
    {
        // The position in this vector is the line's number in the list, which Select relies on.
        std::vector<CWStr> lines;
        for (int32_t k = 0; k < List(menu)->GetCount(); ++k)
        {
            CWStr text;
            List(menu)->GetText(k, &text);
            lines.push_back(text);
        }
        return lines;
    }
    static CWStr Selected(CIfDialog* menu)
    {
        // A negative selection means no line is selected; the text then stays empty and the list
        // is not asked.
        CWStr text;
        if (List(menu)->GetCurSel() >= 0)
            List(menu)->GetText(List(menu)->GetCurSel(), &text);
        return text;
    }
    static void Select(CIfDialog* menu, const CWStr& name)
    {
        const std::vector<CWStr> lines = Lines(menu);
        // The comparison is exact, so "dan" does not find "Dan". A name found as the second line
        // gives the distance 1, which is its line number.
        const auto found = std::find(lines.begin(), lines.end(), name);
        // A failed ASSERT leaves only this helper; the calling test records the failure and runs
        // on.
        ASSERT_NE(found, lines.end());
        List(menu)->SetCurSel(static_cast<int32_t>(found - lines.begin()));
    }
    static void Type(CIfDialog* menu, const char16_t* name) { menu->SetItemTextW(PlayerMenuControl::NewName, name); }
    static void PressEnter(CIfDialog* menu) { menu->SendMessage(IfEventActivated, PlayerMenuControl::Enter, 0); }
    // The main menu came: the player menu closed and screen 1 is shown.
    static bool MainMenuShown() { return (GetInterfaceState().pendingMenuScreen & 0xFFFF) == MenuScreen::MainMenu; }

private:
    // Destroyed before the base class's destructor runs, so this reference is gone when
    // FrontEndScreens closes the windows.
    CRefCountedPtr<CIfDialog> m_menu;
};

TEST_F(PlayerMenu, TheListSelectsTheLastPlayerAndEnterTakesTheTypedNameBeforeTheSelectedLine)
{
    ASSERT_EQ(CPlayerProfile::Create(u"Ann"), 1);
    ASSERT_EQ(CPlayerProfile::Create(u"Ben"), 1);
    // Ann is set before Open makes Cat, so the selection found below shows whether making a
    // profile changes the last player.
    WriteLastPlayerName(u"Ann");
    CIfDialog* menu = Open({u"Cat"});
    ASSERT_NE(menu, nullptr);
    std::vector<CWStr> lines = Lines(menu);
    // Sorted because the order of the lines is not what is checked here.
    std::sort(lines.begin(), lines.end(), [](const CWStr& a, const CWStr& b) { return a.ToStr() < b.ToStr(); });
    EXPECT_EQ(lines, (std::vector<CWStr>{u"Ann", u"Ben", u"Cat"}));
    EXPECT_EQ(Selected(menu), CWStr(u"Cat")) << "making Cat's profile wrote the last player";

    WriteLastPlayerName(u"Ben");
    // Filling the open menu's list again is enough to move the selection; the screen need not be
    // reopened.
    CPlayerProfile::FillProfileList(List(menu));
    EXPECT_EQ(Selected(menu), CWStr(u"Ben"));
    WriteLastPlayerName(u"Nobody");
    CPlayerProfile::FillProfileList(List(menu));
    EXPECT_EQ(List(menu)->GetCurSel(), 0) << "no line of the last player: the first";

    // With a line selected, the typed name wins.
    Select(menu, u"Ben");
    // Ben is selected and Ann typed, so the name that becomes current tells which of the two was
    // used.
    Type(menu, u"Ann");
    PressEnter(menu);
    EXPECT_EQ(CPlayerProfile::GetCurrentName(), CWStr(u"Ann"));
    EXPECT_TRUE(MainMenuShown());
    // The closed dialog can still be asked because m_menu holds it.
    EXPECT_EQ(menu->IsOpen(), 0);

    // Without a typed name the selected line is loaded.
    menu = Open({});
    // Ann is current from the step before, so Cat can only come from the selected line.
    Select(menu, u"Cat");
    PressEnter(menu);
    EXPECT_EQ(CPlayerProfile::GetCurrentName(), CWStr(u"Cat"));
    EXPECT_TRUE(MainMenuShown());
}

TEST_F(PlayerMenu, EnterInTheNameFieldActsAsTheButtonAndANameOfAnotherCaseIsAnotherProfile)
{
    CIfDialog* menu = Open({u"Dan"});
    Type(menu, u"dan");
    // The name field sends its own event, not the button's, and the outcome must be the same.
    EXPECT_EQ(menu->SendMessage(IfEditEnter, PlayerMenuControl::NewName, 1), 0);
    EXPECT_EQ(CPlayerProfile::GetCurrentName(), CWStr(u"dan"));
    EXPECT_TRUE(MainMenuShown());
    // Dan was there and "dan" matched no profile exactly, so a second one was made.
    EXPECT_EQ(ListPlayerProfiles().size(), 2u);

    // A typed name that exists loads that profile; nothing new is made.
    menu = Open({});
    Type(menu, u"Dan");
    menu->SendMessage(IfEditEnter, PlayerMenuControl::NewName, 1);
    EXPECT_EQ(CPlayerProfile::GetCurrentName(), CWStr(u"Dan"));
    EXPECT_EQ(ListPlayerProfiles().size(), 2u);
}

TEST_F(PlayerMenu, ARefusedNameShowsItsMessageAndTheScreenKeepsTheText)
{
    for (const char16_t* name : {u"#x", u"@x", u"a<b"})
    {
        SCOPED_TRACE(CWStr(name).ToStr().c_str());
        CIfDialog* menu = Open({});
        // Counted before Enter, so that the check below sees exactly one new box.
        const size_t boxes = GetInterfaceState().messageBoxes.size();
        Type(menu, name);
        PressEnter(menu);
        ASSERT_EQ(GetInterfaceState().messageBoxes.size(), boxes + 1);
        EXPECT_EQ(BoxText(NewestBox()), CWStr(u"translateInvalidCharactersInName"));
        EXPECT_EQ(menu->IsOpen(), 1);
        CWStr kept;
        menu->GetItemText(PlayerMenuControl::NewName, kept);
        EXPECT_EQ(kept, CWStr(name));
        EXPECT_TRUE(ListPlayerProfiles().empty());
        Answer(NewestBox(), MessageBoxAnswer::Ok);
    }
}

TEST_F(PlayerMenu, OnlyYesToTheQuestionDeletesTheSelectedProfileWithItsFolder)
{
    CIfDialog* menu = Open({u"Eve", u"Fin"});
    Select(menu, u"Fin");
    const std::filesystem::path finFolder = Output() / "Players" / "Fin";
    ASSERT_TRUE(std::filesystem::exists(finFolder));

    // Pressing the button only asks; the profile stays until the question is answered.
    EXPECT_EQ(menu->SendMessage(IfEventActivated, PlayerMenuControl::Delete, 0), 0);
    ASSERT_NE(NewestBox(), nullptr);
    EXPECT_EQ(BoxText(NewestBox()), CWStr(u"translatePlayerDeletionQuestion"));
    Answer(NewestBox(), MessageBoxAnswer::No);
    // The menu acts on the answer at a timer tick. Without this tick the checks below would hold
    // even if No deleted the profile.
    menu->SendMessage(IfEventTimer, 0, 0);
    EXPECT_EQ(Lines(menu).size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(finFolder));

    menu->SendMessage(IfEventActivated, PlayerMenuControl::Delete, 0);
    Answer(NewestBox(), MessageBoxAnswer::Yes);
    menu->SendMessage(IfEventTimer, 0, 0);
    EXPECT_EQ(Lines(menu), std::vector<CWStr>{u"Eve"});
    EXPECT_FALSE(std::filesystem::exists(finFolder));
    // The profile files are asked as well as the list, so a line removed without its file would be
    // noticed.
    EXPECT_EQ(ListPlayerProfiles(), std::vector<CWStr>{u"Eve"});
    // One yes deletes one profile: the next tick finds no answer.
    menu->SendMessage(IfEventTimer, 0, 0);
    EXPECT_EQ(Lines(menu), std::vector<CWStr>{u"Eve"});
    EXPECT_EQ(menu->IsOpen(), 1);
}

TEST_F(PlayerMenu, ADoubleClickLoadsTheSelectedLineAndWithoutOneDoesNothing)
{
    CIfDialog* menu = Open({u"Gus", u"Hal"});
    // Opening selects the last player's line, here that of the profile made last, so the selection
    // has to be cleared first.
    List(menu)->SetCurSel(-1);
    EXPECT_EQ(menu->SendMessage(IfNotifyLineActivated, PlayerMenuControl::Players, 0), 1);
    // Creating profiles makes none of them current, so a name here could only come from the double
    // click.
    EXPECT_TRUE(CPlayerProfile::GetCurrentName().IsEmpty());
    EXPECT_EQ(menu->IsOpen(), 1);

    Select(menu, u"Hal");
    menu->SendMessage(IfNotifyLineActivated, PlayerMenuControl::Players, 0);
    EXPECT_EQ(CPlayerProfile::GetCurrentName(), CWStr(u"Hal"));
    EXPECT_TRUE(MainMenuShown());
}

} // namespace
} // namespace dialogstest
