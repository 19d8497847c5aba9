// The front end's screens at work: which screen a value shows and how, the buttons that lead on, lock or ask, the
// exit with and without the credits, the slide show's pages, and the main menu's background scene and speed keys.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CRefCountedPtr.h"
#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/INTERFACE3/resources/ResourcePack.h"
#include "core/Translation.h"
#include "tests/support/TempDir.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"
#include "tools/rescomp/ResourceScript.h"
#include "tools/rescomp/ResourceWriter.h"
#include "ui/CGameInterface.h"
#include "ui/DialogDressing.h"
#include "ui/GameDialogs.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceLifecycle.h"
#include "ui/MenuScene.h"
#include "ui/MenuScreens.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Test templates: screen 10 of page 1 and of every page.
const char TestTemplates[] = R"(
#define WS_POPUP 0x80000000
DIALOG010A DIALOGEX 0, 0, 320, 240
STYLE WS_POPUP
BEGIN
    PUSHBUTTON "page one", 7103, 10, 10, 50, 14
END
DIALOG000A DIALOGEX 0, 0, 320, 240
STYLE WS_POPUP
BEGIN
    PUSHBUTTON "any page", 7003, 10, 10, 50, 14
END
)";

// Shared log between the installed hooks and the tests: hooks write calls into it and read their
// scripted answers from it. The default values describe a program where a campaign start succeeds,
// the editor fails to start and no benchmark runs.
struct SRecorded
{
    int32_t quits = 0;
    std::vector<std::pair<std::string, int32_t>> campaignStarts;
    std::vector<std::string> listedFolders;
    // Keyed by the folder exactly as the menus ask for it, trailing backslash included, such as
    // "MainMenu\\". A folder with no entry lists nothing.
    std::map<std::string, std::vector<CStr>> campaigns;
    bool campaignStartSucceeds = true;
    int32_t editorStarts = 0;
    bool editorStartSucceeds = false;
    bool benchmark = false;
    std::vector<int32_t> music;
};

// The bytes of a file whose content does not matter here (a file system entry needs a few).
std::vector<unsigned char> StandIn()
{
    const std::string text = "stand-in bytes\n";
    return {text.begin(), text.end()};
}

// The hook lambdas capture nothing, so they reach the log through this function's static object.
// It outlives a single test, which is why the fixture's constructor overwrites it with a fresh
// one.
SRecorded& Recorded()
{
    static SRecorded recorded;
    return recorded;
}

// Fixture for menu tests. The menus work on process-wide state (hooks, desktop, file system,
// resources, translations), so the constructor puts all of it in a known condition and the
// destructor takes it back. A new piece of global state set here needs its counterpart there.
class MenuEventsTest : public ::testing::Test
{
protected:
    MenuEventsTest()
    {
        folder.UseForProgramPaths();
        Recorded() = SRecorded();
        ResetInterfaceState();
        // Fixes the layout size that later position checks rely on, such as the version label
        // ending at 480.
        SetInterfaceScreenSizeOnly(640, 480);
        GetMenuSettings() = MenuSettings();
        // -1 means that no answer is waiting. Handling an answer at a timer event sets it back to
        // this value.
        MenuAnswer() = -1;
        // Each look gets its state 0 before it is installed for its kind of control below.
        for (testsupport::StyleSetBuilder* look : {&dialogLook, &textLook, &buttonLook})
            look->State(0);
        dialogLook.Install(0);
        textLook.Install(2);
        buttonLook.Install(3);
        // The instance is a plain pointer to a member of this fixture, so the destructor has to
        // clear it before the member goes.
        CSWDFileSystem::SetInstance(&files);

        UiHooks hooks;
        hooks.postQuit = [] { ++Recorded().quits; };
        hooks.playStateMusic = [](int32_t page) { Recorded().music.push_back(page); };
        SetUiHooks(hooks);
        MenuFlowHooks flow;
        // Stands in for the search of campaign folders: it logs the folder asked for, then copies
        // the scripted campaigns into the list. An unknown folder returns early and leaves the
        // list as it came.
        flow.listCampaigns = [](const char* name, SCampaignList& out)
        {
            Recorded().listedFolders.emplace_back(name);
            const auto found = Recorded().campaigns.find(name);
            if (found == Recorded().campaigns.end())
                return;
            for (const CStr& campaign : found->second)
            {
                // The five lists run in parallel, one entry per campaign, so each of them must
                // grow here, even where the text is empty.
                out.scriptNames.Add(campaign);
                out.names.Add(campaign.ToWStr());
                out.descriptions.Add(CWStr());
                out.disabledDescriptions.Add(CWStr());
                out.disabled.Add(0);
            }
        };
        // Logs the name and the scene flag. The flag tells a background scene (1) from a campaign
        // the player starts (0); the difficulty plays no part in these tests.
        flow.startCampaign = [](const char* name, int32_t /*difficulty*/, int32_t scene)
        {
            Recorded().campaignStarts.emplace_back(name, scene);
            return Recorded().campaignStartSucceeds;
        };
        flow.startEditor = []
        {
            ++Recorded().editorStarts;
            return Recorded().editorStartSucceeds;
        };
        flow.isQuitRequested = [] { return false; };
        flow.benchmarkCampaignNamed = [] { return Recorded().benchmark; };
        SetMenuFlowHooks(flow);
        auto pack = std::make_shared<CResourcePack>();
        SResourceScript script;
        std::string error;
        // The templates are complete in the text above, so the callback has nothing to supply and
        // just returns false.
        EXPECT_TRUE(CompileResourceScript(
            TestTemplates, "test.rc", [](const std::string&, const std::string&, std::string&, std::string&)
            { return false; },
            script, error))
            << error;
        EXPECT_TRUE(pack->Load(WriteResourcePack(script), "test"));
        // From here on screens come from the two test templates. Tests that need the real menus
        // switch back with UseProgramResources as their first resource step.
        ResourceModule::UsePack(std::move(pack));
    }

    ~MenuEventsTest() override
    {
        // Windows go first, while the hooks, resources and file system they were opened with are
        // still in place.
        CloseCurrentScreenWindow();
        // Counting down keeps the remaining indices valid while windows leave the desktop.
        for (int32_t index = CIfDesktop::GetWindowCount() - 1; index >= 0; --index)
        {
            if (CIfWindow* window = CIfDesktop::GetWindow(index))
                CIfDesktop::RemoveWindow(window);
        }
        // Both lists are emptied together, and before the release call, so that no box still
        // counts as listed when it runs.
        GetInterfaceState().messageBoxes.clear();
        GetInterfaceState().messageBoxKinds.clear();
        ReleaseUnlistedMessageBoxes();
        ResourceModule::UseProgramResources();
        // Members are destroyed after this body, so the instance must stop pointing at the file
        // system now.
        CSWDFileSystem::SetInstance(nullptr);
        SetMenuFlowHooks({});
        SetUiHooks({});
        ResetTranslations();
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(0, 0);
        MenuAnswer() = -1;
    }

    void Translate(const std::vector<testsupport::TranslationText>& texts)
    {
        EXPECT_EQ(testsupport::LoadTranslationTexts(texts, "menus.lan"), 1);
    }

    // A file the file system knows (its bytes do not matter here).
    void AddFile(const std::string& name)
    {
        // The game's names use backslashes, the disk path needs forward slashes.
        // "Levels\\Demo.mis" is written to data/Levels/Demo.mis but registered under its original
        // spelling, which is the name the menus look up.
        std::string slashed = name;
        for (char& c : slashed)
            c = c == '\\' ? '/' : c;
        const std::filesystem::path path = folder.Path() / "data" / slashed;
        std::filesystem::create_directories(path.parent_path());
        testsupport::WriteFileBytes(path.string(), StandIn());
        files.AddFile((folder.Path() / "data").string().c_str(), name.c_str());
    }

    // Opens the key anew at each call, so a check reads what is stored and not what an earlier key
    // object may hold.
    static CSettingsKey Key(const char* name) { return CSettingsKey(CSettingsKey::Root(), name); }
    // The whole 32-bit value. Showing a screen replaces the lower 16 bits, so tests that care
    // about the upper half preset it.
    static uint32_t Pending() { return GetInterfaceState().pendingMenuScreen; }
    static CIfDialog* Screen() { return GetCurrentScreenWindow(); }
    static size_t Boxes() { return GetInterfaceState().messageBoxes.size(); }

    // Members are built in this order and destroyed in reverse, so the folder outlives the file
    // system that refers to files in it.
    testsupport::TempDir folder;
    testsupport::UiHarness ui;
    testsupport::StyleSetBuilder dialogLook;
    testsupport::StyleSetBuilder textLook;
    testsupport::StyleSetBuilder buttonLook;
    CSWDFileSystem files;
};

// A screen value holds the page in its high byte and the screen number in its low byte: 0x010A is
// screen 10 of page 1. The template DIALOG010A is tried first, then DIALOG000A, which serves every
// page. So 0x020A ends up with control 7003, the "any page" button.
TEST_F(MenuEventsTest, AScreenIsBuiltFromItsPagesTemplateThenItsNumbersAndTheValueStaysPending)
{
    struct SCase
    {
        int32_t value;
        uint32_t pending;
        int32_t control; // the control that tells the template; 0: no window
    } const cases[] = {
        {0x010A, 0x010A, 7103},
        // Page 2 has no template of its own: the screen number's.
        {0x020A, 0x020A, 7003},
        {0x000A, 0x000A, 7003},
        // Neither exists: no window.
        {0x011B, 0x011B, 0},
    };
    // The single role-playing game of a page is the skirmish set-up of that page opened with parameter 1.
    EXPECT_EQ(ResolveMenuScreenValue(0x0115).value, 0x0103);
    // Only the screen part is rewritten: 0x0115 keeps page 1 and becomes screen 3, and the
    // parameter carries the difference.
    EXPECT_EQ(ResolveMenuScreenValue(0x0115).parameter, 1);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.value);
        // A marker in the upper half shows that it survives: after 0x010A the pending value must
        // be 0x00AB010A.
        GetInterfaceState().pendingMenuScreen = 0x00AB0000;
        // The call reports 1 and records the value even for 0x011B, which has no template.
        EXPECT_EQ(ShowMenuScreen(c.value), 1);
        EXPECT_EQ(Pending(), 0x00AB0000u | c.pending);
        if (c.control == 0)
        {
            // The case before this one left a window open, so a null here also shows that a screen
            // without a template still removes its predecessor.
            EXPECT_EQ(Screen(), nullptr);
            continue;
        }
        ASSERT_NE(Screen(), nullptr);
        EXPECT_NE(Screen()->GetControl(c.control), nullptr);
        EXPECT_EQ(Screen()->IsOpen(), 1);
        EXPECT_EQ(CIfDesktop::GetFocusWindow(), Screen());
        // The background picture lies behind every control.
        ASSERT_GT(Screen()->GetControlCount(), 0);
        // Child 0 is the rearmost control, so the picture has to be the first child or it would
        // cover the buttons.
        EXPECT_EQ(Screen()->GetControl(DressingId::ScreenPicture), Screen()->GetChild(0));
    }
    // A screen replaces the one before it on the desktop.
    EXPECT_EQ(ShowMenuScreen(10), 1);
    // The counted pointer keeps the replaced dialog alive, so that its open state can still be
    // asked below.
    CRefCountedPtr<CIfDialog> first(Screen());
    EXPECT_EQ(ShowMenuScreen(0x010A), 1);
    EXPECT_EQ(first->IsOpen(), 0);
    EXPECT_EQ(CIfDesktop::GetWindowCount(), 1);
}

// Going from the main menu to 0xFF04 is diverted to 0xFF1B if the information has a text and the
// setting is not 0. An absent setting is then written as 1, while another value such as 5 stays as
// it is. Without a text the setting is not even created.
TEST_F(MenuEventsTest, MultiplayerFromTheMainMenuShowsTheNetworkInformationUntilItIsNotWanted)
{
    struct SCase
    {
        const char* name;
        bool translated;
        int32_t stored; // -1: no value
        uint32_t shown;
        // 0xFFFFFFFF means that the value must still be absent afterwards.
        uint32_t storedAfter;
    } const cases[] = {
        {"missing", true, -1, 0xFF1B, 1},
        {"not wanted", true, 0, 0xFF04, 0},
        {"any other", true, 5, 0xFF1B, 5},
        {"no text", false, -1, 0xFF04, 0xFFFFFFFF},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Texts and settings last from one case to the next, so each case clears both before it
        // sets up its own.
        ResetTranslations();
        if (c.translated)
            Translate({{"translateEnterNetworkInfo", u"Same version everywhere."}});
        CSettingsKey key = Key("Interface");
        key.RemoveUserValue("ShowNetInfoDialog");
        if (c.stored >= 0)
            key.SetDword("ShowNetInfoDialog", static_cast<uint32_t>(c.stored));
        // Value 1 is the main menu. The diversion depends on the screen the player comes from, so
        // it is set again for each case.
        GetInterfaceState().pendingMenuScreen = 1;
        ShowMenuScreen(0xFF04);
        EXPECT_EQ(Pending(), c.shown);
        int32_t after = -1;
        EXPECT_EQ(Key("Interface").QueryInt("ShowNetInfoDialog", after), c.storedAfter != 0xFFFFFFFF);
        if (c.storedAfter != 0xFFFFFFFF)
        {
            EXPECT_EQ(static_cast<uint32_t>(after), c.storedAfter);
        }
    }
    // From any other screen the multiplayer screen comes at once.
    GetInterfaceState().pendingMenuScreen = 3;
    // The last case left no stored value, and now there is a text, so the main menu would divert
    // here as in the first case. Only the origin, screen 3, makes the difference.
    Translate({{"translateEnterNetworkInfo", u"Same version everywhere."}});
    ShowMenuScreen(0xFF04);
    EXPECT_EQ(Pending(), 0xFF04u);
}

// The tick is read when the information screen leads on, and it is stored as ShowNetInfoDialog =
// 0, the value that suppresses the screen.
TEST_F(MenuEventsTest, TheNetworkInformationsBoxIsOfferedOnlyBySettingAndTickedStopsTheScreen)
{
    ResourceModule::UseProgramResources();
    // With no level at all the multiplayer screen counts as locked, and the press further down
    // would lead nowhere.
    AddFile("Levels\\Demo.mis");
    Key("Interface").SetDword("ShowNetInfoDialog", 1);
    ShowMenuScreen(0xFF1B);
    ASSERT_NE(Screen(), nullptr);
    CIfControl* box = Screen()->GetControl(MenuControl::DoNotShowAgain);
    ASSERT_NE(box, nullptr);
    // Without the menu setting the box exists but is hidden, so testing for its presence alone
    // would not be enough.
    EXPECT_NE(box->GetFlags() & CIfControl::HiddenFlag, 0u);

    GetMenuSettings().networkInfoCheckBox = 1;
    ShowMenuScreen(0xFF1B);
    auto* offered = dynamic_cast<CIfButton*>(Screen()->GetControl(MenuControl::DoNotShowAgain));
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered->GetFlags() & CIfControl::HiddenFlag, 0u);
    offered->SetCheck(1);
    // Go on: the multiplayer screen, and the information is not shown again.
    CRefCountedPtr<CIfDialog> info(Screen());
    // Control numbers travel as signed 16-bit values: 0xFF04 arrives as -252 and must still lead
    // to page 0xFF, screen 4.
    MenuEventProc(info.Get(), IfEventActivated, static_cast<int16_t>(0xFF04), 0);
    EXPECT_EQ(info->IsOpen(), 0);
    EXPECT_EQ(Pending(), 0xFF04u);
    int32_t stored = -1;
    ASSERT_TRUE(Key("Interface").QueryInt("ShowNetInfoDialog", stored));
    EXPECT_EQ(stored, 0);
}

// A page's buttons carry the value they lead to: Prev is the page's value minus 0x100, Next plus
// 0x100, and Exit is the page byte with 0x81. Page 0x0114 thus has 0x0014, 0x0214 and 0x0181. Prev
// and Next also need the picture of their target page.
TEST_F(MenuEventsTest, SlideShowPagesOfferPrevAndNextOnlyWherePagesAndPicturesAre)
{
    struct SCase
    {
        // At the ends the neighbour falls outside the range: before 0x0014 it would be -236, after
        // 0xFF14 it would be 0x10014. Neither control may exist.
        int32_t value;
        std::vector<std::string> pictures;
        std::vector<int32_t> present;
        std::vector<int32_t> absent;
    } const cases[] = {
        {0x0014, {"Interface\\Bkg0114.tex"}, {0x0081, 0x0114}, {-1 * 0x100 + 0x14}},
        {0x0114, {"Interface\\Bkg0014.tex", "Interface\\Bkg0214.tex"}, {0x0181, 0x0014, 0x0214}, {}},
        // The next page's picture is missing.
        {0x0114, {"Interface\\Bkg0014.tex"}, {0x0181, 0x0014}, {0x0214}},
        // The last page has no Next.
        {0xFF14, {"Interface\\BkgFE14.tex"}, {0xFF81, 0xFE14}, {0x10014}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Each case gets its own file system, otherwise pictures added for earlier cases would
        // still be found.
        CSWDFileSystem fresh;
        CSWDFileSystem::SetInstance(&fresh);
        for (const std::string& picture : c.pictures)
        {
            std::string slashed = picture;
            for (char& ch : slashed)
                ch = ch == '\\' ? '/' : ch;
            const std::filesystem::path path = folder.Path() / "slides" / slashed;
            std::filesystem::create_directories(path.parent_path());
            testsupport::WriteFileBytes(path.string(), StandIn());
            fresh.AddFile((folder.Path() / "slides").string().c_str(), picture.c_str());
        }
        ShowMenuScreen(c.value);
        ASSERT_NE(Screen(), nullptr);
        for (const int32_t id : c.present)
            EXPECT_NE(Screen()->GetControl(id), nullptr) << std::hex << id;
        for (const int32_t id : c.absent)
            EXPECT_EQ(Screen()->GetControl(id), nullptr) << std::hex << id;
        EXPECT_EQ(Screen()->GetChild(0), Screen()->GetControl(DressingId::ScreenPicture));
        // The screen is closed and the fixture's file system put back before the case's own one is
        // destroyed at the end of the loop body.
        CloseCurrentScreenWindow();
        CSWDFileSystem::SetInstance(&files);
    }
}

// Texts are numbered from 1 under the page's hexadecimal value. Each holds a placement line, a
// line break and the words to show. The third has no line break, which ends the reading, so the
// fourth stays out although it is well formed.
TEST_F(MenuEventsTest, SlideShowTextsComeFromTheTranslationsUntilOneDoesNotParse)
{
    Translate({{"translateSlideShow_114_1", u"10,20,*\nFirst"},
               {"translateSlideShow_114_2", u"30,40,2\nSecond"},
               {"translateSlideShow_114_3", u"no line break"},
               {"translateSlideShow_114_4", u"50,60,*\nNever shown"}});
    ShowMenuScreen(0x0114);
    ASSERT_NE(Screen(), nullptr);
    std::vector<std::u16string> texts;
    for (int32_t index = 0; index < Screen()->GetControlCount(); ++index)
    {
        // Only labels pass the cast, so the picture and the buttons do not get into the list.
        // Child order is the order of creation, which lets the comparison check the sequence too.
        if (auto* label = dynamic_cast<CIfStatic*>(Screen()->GetChild(index)))
            texts.emplace_back(label->GetText().c_str());
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"First", u"Second"}));
    // Prev and Next lead to their pages: the press closes the page with the next one's value.
    AddFile("Interface\\Bkg0214.tex");
    // The screen is built again because the Next button depends on the picture that was just
    // added.
    ShowMenuScreen(0x0114);
    MenuEventProc(Screen(), IfEventActivated, 0x0214, 0);
    EXPECT_EQ(Pending(), 0x0214u);
    // Exit ends the program at once.
    MenuEventProc(Screen(), IfEventActivated, 0x0281, 0);
    EXPECT_EQ(Recorded().quits, 1);
}

// The press only opens a question box. The answer is left in MenuAnswer and acted on at the next
// timer event, so the tests write the answer directly instead of pressing a button in the box.
TEST_F(MenuEventsTest, ExitAsksFirstAndYesEndsAtTheNextTimerWhileNoAsksAgain)
{
    // The count of text screens is the process's: an earlier test may have shown the credits.
    const uint32_t textScreens = GetTextScreenShowCount();
    // 0 turns the credits off, so that Yes ends the program without another screen in between.
    Key("Intro").SetDword("ShowOnEnd", 0);
    ResourceModule::UseProgramResources();
    ShowMenuScreen(1);
    // Held because the screen closes on Yes and is still examined afterwards.
    CRefCountedPtr<CIfDialog> menu(Screen());
    ASSERT_NE(menu, nullptr);

    MenuEventProc(menu.Get(), IfEventActivated, MenuScreen::ExitAsking, 0);
    EXPECT_EQ(Boxes(), 1u);
    EXPECT_EQ(menu->IsOpen(), 1);
    // No: the answer is forgotten at the next timer, and the next press asks again.
    MenuAnswer() = 7;
    MenuEventProc(menu.Get(), IfEventTimer, 0, 0);
    EXPECT_EQ(MenuAnswer(), -1);
    EXPECT_EQ(Recorded().quits, 0);
    MenuEventProc(menu.Get(), IfEventActivated, MenuScreen::ExitAsking, 0);
    // The first box is still listed, as nothing here closes it, so a second question makes two.
    EXPECT_EQ(Boxes(), 2u);
    // Yes: nothing until the timer, then the screen closes with the exit and the program ends.
    MenuAnswer() = 6;
    EXPECT_EQ(Recorded().quits, 0);
    MenuEventProc(menu.Get(), IfEventTimer, 0, 0);
    EXPECT_EQ(Recorded().quits, 1);
    EXPECT_EQ(menu->IsOpen(), 0);
    EXPECT_EQ(MenuAnswer(), -1);
    EXPECT_EQ(GetTextScreenShowCount(), textScreens);
}

// With no ShowOnEnd value stored, the exit behaves as if it were 1 and also writes that 1, so the
// credits appear.
TEST_F(MenuEventsTest, WithoutTheCreditsSettingTheFirstExitWritesItAndShowsTheCredits)
{
    const uint32_t before = GetTextScreenShowCount();
    ResourceModule::UseProgramResources();
    ShowMenuScreen(1);
    // No box was opened: the timer looks at the answer alone.
    MenuAnswer() = 6;
    MenuEventProc(Screen(), IfEventTimer, 0, 0);
    int32_t stored = -1;
    ASSERT_TRUE(Key("Intro").QueryInt("ShowOnEnd", stored));
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(GetTextScreenShowCount(), before + 1);
    EXPECT_STREQ(GetShownTextScreen().narrow1.c_str(), "credits");
    // Only the screen number is compared, because the page byte is not what matters here.
    EXPECT_EQ(Pending() & 0xFF, static_cast<uint32_t>(MenuScreen::Credits));
    // The credits page closes with the exit: the program ends.
    EXPECT_EQ(Recorded().quits, 1);
}

// A level whose name contains "rpg" in either case opens the role-playing screen, another one
// opens the skirmish, and one of either kind opens the network. Names starting with '!' do not
// count, so a folder holding nothing else locks all three.
TEST_F(MenuEventsTest, ScreensWithoutContentAreLocked)
{
    struct SCase
    {
        const char* name;
        std::vector<std::string> levels;
        // In these three columns true means that the screen is locked.
        bool skirmish;
        bool rolePlaying;
        bool network;
    } const cases[] = {
        {"no levels", {}, true, true, true},
        {"a strategy level", {"Levels\\Demo.mis"}, false, true, false},
        {"a role-playing level", {"Levels\\Quest_rpg.mis"}, true, false, false},
        {"only names with '!'", {"Levels\\!Demo.mis", "Levels\\!RPG.mis"}, true, true, true},
        {"both kinds", {"Levels\\!x.mis", "Levels\\Demo.mis", "Levels\\RPGLand.mis"}, false, false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSWDFileSystem fresh;
        CSWDFileSystem::SetInstance(&fresh);
        for (const std::string& level : c.levels)
        {
            // Dropping 7 characters removes the "Levels\\" prefix. The case's name gives it a
            // directory of its own, so cases do not share files.
            const std::filesystem::path path = folder.Path() / c.name / "Levels" / level.substr(7);
            std::filesystem::create_directories(path.parent_path());
            testsupport::WriteFileBytes(path.string(), StandIn());
            fresh.AddFile((folder.Path() / c.name).string().c_str(), level.c_str());
        }
        EXPECT_EQ(IsMenuScreenLocked(3), c.skirmish);
        EXPECT_EQ(IsMenuScreenLocked(0x0115), c.rolePlaying);
        EXPECT_EQ(IsMenuScreenLocked(0xFF04), c.network);
        EXPECT_FALSE(IsMenuScreenLocked(1));
        CSWDFileSystem::SetInstance(&files);
    }
    // Campaigns are locked without campaigns.
    EXPECT_TRUE(IsMenuScreenLocked(0x182));
    // One campaign in this folder is enough to unlock the value, although the other campaign
    // folders stay empty.
    Recorded().campaigns["Campaigns4\\"] = {CStr("Campaigns4\\Only")};
    EXPECT_FALSE(IsMenuScreenLocked(0x182));

    // A locked button says so and leads nowhere.
    ResourceModule::UseProgramResources();
    ShowMenuScreen(1);
    CRefCountedPtr<CIfDialog> menu(Screen());
    // The fixture's file system holds no levels, so the skirmish is locked: the press adds a
    // message box and leaves both the menu and the pending value alone.
    MenuEventProc(menu.Get(), IfEventActivated, MenuScreen::Skirmish, 0);
    EXPECT_EQ(Boxes(), 1u);
    EXPECT_EQ(menu->IsOpen(), 1);
    EXPECT_EQ(Pending(), 1u);
}

// Actions run when a screen closes with their value as the result. A single campaign starts at
// once and several lead to the selection at 0x0112. With no campaign, or a failed start, the
// pending screen falls back to 1, the main menu.
TEST_F(MenuEventsTest, CampaignsAndTheEditorStartFromTheirActionsOrReturnToTheMainMenu)
{
    struct SCase
    {
        const char* name;
        int32_t result;
        std::vector<CStr> campaigns;
        bool startSucceeds;
        size_t starts;
        uint32_t pending;
    } const cases[] = {
        {"no campaign", 0x0182, {}, true, 0, 1},
        {"one campaign", 0x0182, {CStr("Campaigns1\\First")}, true, 1, 0x0112},
        {"one that fails", 0x0182, {CStr("Campaigns1\\First")}, false, 1, 1},
        // Several wait for the campaign selection.
        {"two campaigns", 0x0182, {CStr("Campaigns1\\A"), CStr("Campaigns1\\B")}, true, 0, 0x0112},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recorded().campaigns.clear();
        Recorded().campaigns["Campaigns1\\"] = c.campaigns;
        Recorded().campaignStarts.clear();
        Recorded().campaignStartSucceeds = c.startSucceeds;
        GetInterfaceState().pendingMenuScreen = 1;
        // The closing result alone selects the action, so no dialog is needed here.
        MenuEventProc(nullptr, IfEventClosed, 0, c.result);
        EXPECT_EQ(Recorded().campaignStarts.size(), c.starts);
        // Guards the indexing below, since cases without a start leave the list empty.
        if (c.starts != 0)
        {
            EXPECT_EQ(Recorded().campaignStarts[0].first, "Campaigns1\\First");
            EXPECT_EQ(Recorded().campaignStarts[0].second, 0);
        }
        EXPECT_EQ(Pending(), c.pending);
    }

    // A value other than 1 is preset so that the two outcomes can be told apart: a failed start,
    // the hook's default, changes it to 1, a successful one leaves it.
    GetInterfaceState().pendingMenuScreen = 0x0184;
    MenuEventProc(nullptr, IfEventClosed, 0, MenuScreen::Editor);
    EXPECT_EQ(Recorded().editorStarts, 1);
    EXPECT_EQ(Pending(), 1u);
    Recorded().editorStartSucceeds = true;
    GetInterfaceState().pendingMenuScreen = 0x0184;
    MenuEventProc(nullptr, IfEventClosed, 0, MenuScreen::Editor);
    EXPECT_EQ(Recorded().editorStarts, 2);
    EXPECT_EQ(Pending(), 0x0184u);
}

// Without a translation the label begins with "ver ", otherwise with the translated prefix.
TEST_F(MenuEventsTest, TheMainMenuShowsItsVersionLabelWhileOpenAndLeadsOnByItsButtons)
{
    ResourceModule::UseProgramResources();
    struct SCase
    {
        std::vector<std::pair<const char*, const char16_t*>> texts;
        std::u16string prefix;
    } const cases[] = {{{}, u"ver "}, {{{"translateVersionPrefix", u"Version "}}, u"Version "}};
    for (const SCase& c : cases)
    {
        ResetTranslations();
        if (!c.texts.empty())
            Translate(c.texts);
        ShowMenuScreen(1);
        CRefCountedPtr<CIfDialog> menu(Screen());
        ASSERT_NE(menu, nullptr);
        auto* label = dynamic_cast<CIfStatic*>(menu->GetControl(MenuControl::VersionLabel));
        ASSERT_NE(label, nullptr);
        const std::u16string text = label->GetText().c_str();
        EXPECT_EQ(text.substr(0, c.prefix.size()), c.prefix);
        // Checks that something follows the prefix without tying the test to a particular version.
        EXPECT_GT(text.size(), c.prefix.size());
        // Its bottom left corner is the screen's.
        EXPECT_EQ(label->GetRect().left, 0);
        EXPECT_EQ(label->GetRect().bottom, 480);
        // Back closes the menu and leads to the player menu; the label goes with the closed menu.
        MenuEventProc(menu.Get(), IfEventActivated, MenuScreen::Players, 0);
        EXPECT_EQ(menu->IsOpen(), 0);
        // The closed menu is still held, so the control's absence shows that closing removed the
        // label rather than that the dialog is gone.
        EXPECT_EQ(menu->GetControl(MenuControl::VersionLabel), nullptr);
        EXPECT_EQ(Pending(), 0u);
        // The player and main menus start the front end's music two frames later.
        EXPECT_EQ(GetInterfaceState().musicCountdown, 2);
    }
}

// Three conditions must hold together: the setting is not 0, no benchmark campaign is named and
// the MainMenu folder lists a scene. An absent setting counts as 1.
TEST_F(MenuEventsTest, TheSceneStartsWhenTheSettingAllowsItAndACampaignIsThere)
{
    struct SCase
    {
        const char* name;
        int32_t setting; // -1: no value
        bool benchmark;
        std::vector<CStr> scenes;
        bool starts;
    } const cases[] = {
        {"no value", -1, false, {CStr("MainMenu\\Scene")}, true},
        {"off", 0, false, {CStr("MainMenu\\Scene")}, false},
        {"benchmark", 1, true, {CStr("MainMenu\\Scene")}, false},
        {"no scene", 1, false, {}, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSettingsKey key = Key("Interface");
        key.RemoveUserValue("MainMenuCutscene");
        if (c.setting >= 0)
            key.SetDword("MainMenuCutscene", static_cast<uint32_t>(c.setting));
        Recorded().benchmark = c.benchmark;
        Recorded().campaigns["MainMenu\\"] = c.scenes;
        Recorded().campaignStarts.clear();
        EXPECT_EQ(IsMainMenuSceneAvailable(), c.starts ? 1 : 0);
        // The game's return to the front end; a game state starts none.
        OnGameStateChanged(CGame::StateSingle);
        EXPECT_TRUE(Recorded().campaignStarts.empty());
        OnGameStateChanged(CGame::StateFrontEnd);
        // Must stop the test on a wrong count, because the entry is indexed right after.
        ASSERT_EQ(Recorded().campaignStarts.size(), c.starts ? 1u : 0u);
        if (c.starts)
        {
            EXPECT_EQ(Recorded().campaignStarts[0].first, "MainMenu\\Scene");
            EXPECT_EQ(Recorded().campaignStarts[0].second, 1);
        }
        int32_t stored = -1;
        ASSERT_TRUE(Key("Interface").QueryInt("MainMenuCutscene", stored));
        // An absent setting has been written as 1 by now; one that was there keeps its value, even
        // when the scene did not start.
        EXPECT_EQ(stored, c.setting >= 0 ? c.setting : 1);
    }
}

TEST_F(MenuEventsTest, TheSceneRunsBehindTheStatisticsLobbyAndSlideShowOnly)
{
    // 1 means that the scene has to stop, 0 that it may run on. The page does not hide the screen
    // number: 0x0214 is still recognised as a slide show page. The main menu's own value 1 also
    // reports a stop.
    const std::pair<int32_t, int32_t> cases[] = {{0x0214, 0}, {0x0115, 1}, {0x0009, 0}, {0xFF0C, 0}, {0x0001, 1}};
    for (const auto& [screen, stops] : cases)
        EXPECT_EQ(ScreenStopsMenuScene(screen), stops) << std::hex << screen;
}

// Both keys return the new rate, held between 15 and 50: from 17, slower gives 15 instead of 12,
// and from 48, faster gives 50 instead of 53. In a network game the rate comes back unchanged.
TEST_F(MenuEventsTest, SpeedKeysStepTheRateByFiveWithinItsLimitsOutsideNetworkGames)
{
    // Rate and state belong to the process, so they are saved here and put back at the end for
    // later tests.
    const uint32_t rate = g_nGameRate.load();
    const int32_t state = CGame::GetState();
    struct SCase
    {
        int32_t gameState;
        uint32_t rate;
        int32_t slower;
        int32_t faster;
    } const cases[] = {
        {CGame::StateSingle, 17, 15, 22}, {CGame::StateSingle, 30, 25, 35},
        {CGame::StateSingle, 48, 43, 50}, {CGame::StateNetwork, 30, 30, 30},
    };
    for (const SCase& c : cases)
    {
        CGame::WriteState(c.gameState);
        g_nGameRate = c.rate;
        EXPECT_EQ(DecreaseGameSpeedKey(), c.slower) << c.rate;
        // Starts from the case's rate again: 17 gives 22, not 20, so the call before it returned
        // its result without storing it.
        EXPECT_EQ(IncreaseGameSpeedKey(), c.faster) << c.rate;
    }
    CGame::WriteState(state);
    g_nGameRate = rate;
}

} // namespace
