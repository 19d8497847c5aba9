// The campaign selection: the group's campaigns with their states, the description and difficulties of the selected
// one, confirming it (OK or a double click) and starting it once the dialog has closed, and the way from the front
// end's campaign buttons.
#include "core/CRefCountedPtr.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "tests/dialogs/ProfileFixture.h"
#include "ui/InterfaceControl.h"
#include "ui/MenuScreens.h"
#include "ui/dialogs/CBackgroundScreen.h"
#include "ui/dialogs/CCampaignSelectDialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace dialogstest
{
namespace
{

// Drives the campaign selection through dialog messages, with the menu's hooks replaced by ones
// that read and write a single shared record. A test first fills the record with campaigns, then
// shows the dialog, selects lines and presses buttons, and last reads back which starts and quits
// were asked for. The campaigns must be in the record before the dialog is shown, because they are
// handed over at that moment. The fixture empties the record for each test, and tests that loop
// over cases empty it again themselves.
struct SCampaignsSeen
{
    // Per campaign script: its difficulty names and default.
    std::map<std::string, std::pair<std::vector<std::u16string>, int32_t>> difficulties;
    SCampaignList group;
    // Script, difficulty index and scene of each start asked for, in order. A start that is made
    // to fail is listed too.
    std::vector<std::tuple<std::string, int32_t, int32_t>> starts;
    bool startSucceeds = true;
    int32_t quits = 0;
};

SCampaignsSeen& Seen()
{
    // The hooks capture nothing, so they reach the record through this function.
    static SCampaignsSeen seen;
    return seen;
}

class CampaignSelect : public FrontEndScreens
{
protected:
    CampaignSelect()
    {
        Seen() = SCampaignsSeen();
        // Starting from the present hooks replaces just the three named below and leaves the
        // others as they were.
        MenuFlowHooks hooks = GetMenuFlowHooks();
        hooks.listCampaigns = [](const char*, SCampaignList& out)
        {
            out = Seen().group;
        };
        hooks.listDifficulties = [](const char* name, CWStrArray& names, int32_t& defaultIndex)
        {
            // The outputs are cleared first, so a script without an entry reports no difficulties
            // and the default -1 rather than what the caller had in them.
            names.SetSize(0);
            defaultIndex = -1;
            const auto found = Seen().difficulties.find(name);
            if (found == Seen().difficulties.end())
                return;
            for (const std::u16string& text : found->second.first)
                names.Add(CWStr(text.c_str()));
            defaultIndex = found->second.second;
        };
        hooks.startCampaign = [](const char* name, int32_t difficulty, int32_t scene)
        {
            // Recorded before the result is returned, so a test can tell a failed start from one
            // that was never tried.
            Seen().starts.emplace_back(name, difficulty, scene);
            return Seen().startSucceeds;
        };
        SetMenuFlowHooks(hooks);
        UiHooks ui = GetUiHooks();
        // Counting the request lets a test see that the program would end while the test process
        // runs on.
        ui.postQuit = []
        {
            ++Seen().quits;
        };
        SetUiHooks(ui);
    }

    // A campaign of the group: script, display name, both descriptions, disabled flag and difficulties.
    static void AddCampaign(const char* script, const char16_t* name, const char16_t* enabled, const char16_t* disabled,
                            int32_t off, std::vector<std::u16string> levels = {}, int32_t defaultIndex = -1)
    {
        // The five arrays run in parallel: one index must mean the same campaign in each, so an
        // entry is added to all of them together.
        SCampaignList& group = Seen().group;
        group.scriptNames.Add(CStr(script));
        group.names.Add(CWStr(name));
        group.descriptions.Add(CWStr(enabled));
        group.disabledDescriptions.Add(CWStr(disabled));
        group.disabled.Add(off);
        // Keyed by script, so adding the same script twice would replace the difficulties of the
        // first.
        Seen().difficulties[script] = {std::move(levels), defaultIndex};
    }

    // A title of 1 gives the campaign title and the layout with a description, 0 the tutorial
    // title and the layout without one. The fixture keeps the reference and the caller gets a
    // plain pointer, to be used only until the next Show replaces the dialog.
    CCampaignSelectDialog* Show(int32_t campaignTitle = 1)
    {
        const SCampaignList& group = Seen().group;
        m_dialog = ShowCampaignSelection(group.scriptNames, group.names, group.descriptions, group.disabledDescriptions,
                                         group.disabled, campaignTitle, nullptr);
        return static_cast<CCampaignSelectDialog*>(m_dialog.Get());
    }
    static void Select(CIfDialog* dialog, int32_t line)
    {
        auto* list = dynamic_cast<CIfListBox*>(dialog->GetControl(CampaignSelectControl::Campaigns));
        // A failed assertion here leaves this helper only; the calling test goes on.
        ASSERT_NE(list, nullptr);
        list->SetCurSel(line);
        // Sent by hand, as the dialog's own list would report it, so that the description and
        // difficulties follow the new line.
        dialog->SendMessage(IfNotifySelectionChanged, CampaignSelectControl::Campaigns, line);
    }
    static CIfComboBox* Difficulty(CIfDialog* dialog)
    {
        return dynamic_cast<CIfComboBox*>(dialog->GetControl(CampaignSelectControl::Difficulty));
    }
    // The disabled flag is read from the box's edit part, not from the box itself.
    static bool Enabled(CIfComboBox* box) { return (box->GetEdit()->GetFlags() & CIfControl::DisabledFlag) == 0; }
    static std::vector<CWStr> Lines(CIfListBox* list)
    {
        std::vector<CWStr> lines;
        for (int32_t k = 0; k < list->GetCount(); ++k)
        {
            CWStr text;
            list->GetText(k, &text);
            lines.push_back(text);
        }
        return lines;
    }
    static CWStr Text(CIfDialog* dialog, int32_t id)
    {
        CWStr text;
        dialog->GetItemText(id, text);
        return text;
    }
    static void Ok(CIfDialog* dialog) { dialog->SendMessage(IfEventActivated, CampaignSelectControl::Ok, 0); }

private:
    CRefCountedPtr<CIfDialog> m_dialog;
};

TEST_F(CampaignSelect, ADisabledCampaignShowsItsDisabledTextAndIsNotStartedWhileAnEnabledOneIs)
{
    AddCampaign("Campaigns1\\A", u"Alpha", u"Alpha on", u"Alpha off", 0, {u"Easy", u"Normal", u"Hard"}, 1);
    AddCampaign("Campaigns1\\B", u"Beta", u"Beta on", u"Beta off", 1, {u"Easy", u"Normal"}, 0);
    CCampaignSelectDialog* dialog = Show();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetDialogKind(), 16);
    ASSERT_NE(dialog->GetControl(CampaignSelectControl::Description), nullptr) << "template 15534";
    EXPECT_EQ(Text(dialog, CampaignSelectControl::Title), CWStr(u"translateSelectCampaignTitleCampaign"));
    auto* list = dynamic_cast<CIfListBox*>(dialog->GetControl(CampaignSelectControl::Campaigns));
    // The expected texts are the translation keys themselves, with the campaign's name joined to
    // the prefix that matches its state.
    EXPECT_EQ(Lines(list), (std::vector<CWStr>{u"translateSelectCampaignEnabledNamePrefixAlpha",
                                               u"translateSelectCampaignDisabledNamePrefixBeta"}));
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_FALSE(Enabled(Difficulty(dialog)));

    Select(dialog, 1);
    EXPECT_EQ(Text(dialog, CampaignSelectControl::Description), CWStr(u"Beta off"));
    EXPECT_FALSE(Enabled(Difficulty(dialog))) << "a disabled campaign's difficulties cannot be chosen";
    // OK on a disabled campaign must do nothing: the dialog stays open and no script is noted for
    // a later start.
    Ok(dialog);
    EXPECT_EQ(dialog->IsOpen(), 1);
    EXPECT_TRUE(dialog->chosenScript.IsEmpty());

    Select(dialog, 0);
    EXPECT_EQ(Text(dialog, CampaignSelectControl::Description), CWStr(u"Alpha on"));
    ASSERT_TRUE(Enabled(Difficulty(dialog)));
    EXPECT_EQ(Lines(Difficulty(dialog)->GetList()), (std::vector<CWStr>{u"Easy", u"Normal", u"Hard"}));
    EXPECT_EQ(Difficulty(dialog)->GetCurSel(), 1) << "the script's default";
    // Picks a line other than the default 1, so the 2 in the recorded start proves that the
    // player's choice is passed on.
    Difficulty(dialog)->SelectItem(2);
    EXPECT_TRUE(Seen().starts.empty());
    Ok(dialog);
    EXPECT_EQ(dialog->IsOpen(), 0);
    ASSERT_EQ(Seen().starts.size(), 1u) << "the campaign starts once the dialog has closed";
    EXPECT_EQ(Seen().starts[0], std::make_tuple(std::string("Campaigns1\\A"), 2, 0));
}

TEST_F(CampaignSelect, TheDifficultyBoxFollowsTheNumberOfDifficulties)
{
    struct Case
    {
        const char* name;
        std::vector<std::u16string> levels;
        int32_t defaultIndex;
        std::vector<CWStr> lines;
        bool enabled;
        int32_t started;
    };
    const Case cases[] = {
        {"one difficulty", {u"Only"}, 0, {u"Only"}, false, 0},
        {"a default outside the list", {u"Easy", u"Normal", u"Hard"}, 7, {u"Easy", u"Normal", u"Hard"}, true, 0},
        {"no difficulty", {}, -1, {u"translateSelectCampaignDifficultyNone"}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture is built once per test, not per case, so campaigns and starts of the case
        // before must be dropped here.
        Seen() = SCampaignsSeen();
        AddCampaign("Campaigns1\\One", u"One", u"", u"", 0, c.levels, c.defaultIndex);
        AddCampaign("Campaigns1\\Two", u"Two", u"", u"", 0);
        CCampaignSelectDialog* dialog = Show(0);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetControl(CampaignSelectControl::Description), nullptr) << "template 165";
        EXPECT_EQ(Text(dialog, CampaignSelectControl::Title), CWStr(u"translateSelectCampaignTitleTutorial"));
        Select(dialog, 0);
        EXPECT_EQ(Lines(Difficulty(dialog)->GetList()), c.lines);
        EXPECT_EQ(Enabled(Difficulty(dialog)), c.enabled);
        EXPECT_EQ(Difficulty(dialog)->GetCurSel(), 0);
        Ok(dialog);
        ASSERT_EQ(Seen().starts.size(), 1u);
        EXPECT_EQ(std::get<1>(Seen().starts[0]), c.started);
    }
}

TEST_F(CampaignSelect, ADoubleClickConfirmsAndBackOrAFailedStartLeadToTheMainMenu)
{
    AddCampaign("Campaigns1\\A", u"Alpha", u"", u"", 0);
    AddCampaign("Campaigns1\\B", u"Beta", u"", u"", 0);
    GetInterfaceState().pendingMenuScreen = 0x0112;
    CCampaignSelectDialog* dialog = Show();
    // Nothing is selected in a newly shown dialog, so a double click has no campaign to confirm.
    dialog->SendMessage(IfNotifyLineActivated, CampaignSelectControl::Campaigns, 0);
    EXPECT_TRUE(Seen().starts.empty()) << "no line selected";
    Select(dialog, 1);
    // Must be set before the double click, as the start is asked for while that message is
    // handled.
    Seen().startSucceeds = false;
    dialog->SendMessage(IfNotifyLineActivated, CampaignSelectControl::Campaigns, 0);
    ASSERT_EQ(Seen().starts.size(), 1u);
    EXPECT_EQ(std::get<0>(Seen().starts[0]), "Campaigns1\\B");
    // 0x0112 becomes 0x0101: the page in the upper byte is kept and the screen in the lower one
    // becomes 1.
    EXPECT_EQ(GetInterfaceState().pendingMenuScreen & 0xFFFF, 0x0101u) << "the page's main menu";

    dialog = Show();
    dialog->SendMessage(IfEventActivated, CampaignSelectControl::Back, 0);
    EXPECT_EQ(dialog->IsOpen(), 0);
    EXPECT_EQ(GetInterfaceState().pendingMenuScreen & 0xFF, 1u);
    // Still the one start from the double click; Back adds none.
    EXPECT_EQ(Seen().starts.size(), 1u);

    // Exit asks; yes at the next timer ends the program.
    dialog = Show();
    dialog->SendMessage(IfEventActivated, CampaignSelectControl::Exit, 0);
    ASSERT_NE(NewestBox(), nullptr);
    // The answer is only stored at first. The dialog acts on it at its next timer message, which
    // is why the quit count is checked on both sides of that message.
    Answer(NewestBox(), MessageBoxAnswer::Yes);
    EXPECT_EQ(Seen().quits, 0);
    dialog->SendMessage(IfEventTimer, 0, 0);
    EXPECT_EQ(Seen().quits, 1);
    EXPECT_EQ(dialog->IsOpen(), 0);
    EXPECT_EQ(MenuAnswer(), MessageBoxAnswer::Open);
}

TEST_F(CampaignSelect, TheCampaignButtonsOpenTheSelectionUnlessOneCampaignCanStartAtOnce)
{
    struct Case
    {
        const char* name;
        int32_t code;
        int32_t campaigns;
        int32_t disabled;
        std::vector<std::u16string> levels;
        bool startsAtOnce;
        const char16_t* title;
    };
    // The selection is skipped only for a single enabled campaign that leaves no difficulty to
    // choose. Three difficulties, a disabled campaign or a second campaign each bring up the
    // dialog, and the button's code decides its title.
    const Case cases[] = {
        {"one campaign, one difficulty", 0x0182, 1, 0, {u"Only"}, true, nullptr},
        {"one campaign, three difficulties",
         0x0182,
         1,
         0,
         {u"E", u"N", u"H"},
         false,
         u"translateSelectCampaignTitleCampaign"},
        {"one disabled campaign", 0x0182, 1, 1, {}, false, u"translateSelectCampaignTitleCampaign"},
        {"two campaigns, the tutorial button", 0x0183, 2, 0, {}, false, u"translateSelectCampaignTitleTutorial"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Seen() = SCampaignsSeen();
        // All campaigns of a case share the disabled flag and the difficulties; only the script
        // tells them apart.
        for (int32_t k = 0; k < c.campaigns; ++k)
            AddCampaign(k == 0 ? "Campaigns1\\First" : "Campaigns1\\Second", u"C", u"", u"", c.disabled, c.levels);
        // Begins with a value other than the expected 0x0112, so the check below shows that the
        // button's handling set it, even where the campaign starts at once.
        GetInterfaceState().pendingMenuScreen = 1;
        MenuEventProc(nullptr, IfEventClosed, 0, c.code);
        EXPECT_EQ(Seen().starts.size(), c.startsAtOnce ? 1u : 0u);
        EXPECT_EQ(GetInterfaceState().pendingMenuScreen & 0xFFFF, 0x0112u);
        CIfDialog* shown = GetCurrentScreenWindow();
        if (c.startsAtOnce)
        {
            EXPECT_EQ(shown, nullptr);
            // No dialog is open and this case's title is null, so the checks below must not be
            // reached.
            continue;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetDialogKind(), CCampaignSelectDialog::DialogKind);
        EXPECT_EQ(Text(shown, CampaignSelectControl::Title), CWStr(c.title));
        // The page's background lies under it and goes with it.
        CIfDialog* background = static_cast<CCampaignSelectDialog*>(shown)->background.Get();
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->GetDialogKind(), CBackgroundScreen::DialogKind);
        EXPECT_EQ(background->IsOpen(), 1);
        // A reference of the test's own keeps the background alive after the selection closes, so
        // that it can still be asked whether it is open.
        CRefCountedPtr<CIfDialog> held(background);
        shown->SendMessage(IfEventActivated, CampaignSelectControl::Back, 0);
        EXPECT_EQ(background->IsOpen(), 0);
    }
}

} // namespace
} // namespace dialogstest
