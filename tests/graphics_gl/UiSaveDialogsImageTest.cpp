// Saved games on screen at 640 x 480 with the development data's English texts and pictures: the front end's tabbed
// load screen with three saves, the newest chosen with its picture (the default one); the game menu of a game on
// this machine and the defeat dialog in the demo game style. Compared with their golden pictures.
#include "app/state/GameFlowValues.h"
#include "app/state/SaveHeader.h"
#include "core/CEntryHeader.h"
#include "core/CRefCountedPtr.h"
#include "core/CSWDFile.h"
#include "core/CStream.h"
#include "core/CSystemTime.h"
#include "core/CWStr.h"
#include "core/Format.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/Translation.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "tools/styletext/DemoSetPictures.h"
#include "ui/CGameInterface.h"
#include "ui/DialogDressing.h"
#include "ui/InterfaceControl.h"
#include "ui/LayoutFiles.h"
#include "ui/MenuScreens.h"
#include "ui/dialogs/CDefeatDialog.h"
#include "ui/dialogs/CGameMenuDialog.h"
#include "ui/dialogs/CSaveLoadDialog.h"
#include "ui/dialogs/SaveGameLists.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// The one clock of these tests, a function-local static so that the save clock hook, which
// captures nothing, and WriteSave reach the same object. WriteSave changes it and later reads
// through the hook see the change.
CSystemTime& ImageSaveClock()
{
    static CSystemTime time;
    return time;
}

// What the dialogs of both styles share: the demo sets' pictures and dialog layout, the texts, the program's
// templates and menus.
class SaveDialogImages : public gltest::DemoStyleGraphics
{
protected:
    // Sets up on top of the demo style: pictures, dialog layout, texts, templates and screen size,
    // then the save clock. The assertions here return from SetUp on the first failure, and
    // GoogleTest then leaves the test body out but still runs TearDown.
    void SetUp() override
    {
        DemoStyleGraphics::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before anything is written.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const DemoSetPicture& picture : DemoSetPictures())
        {
            std::string error;
            ASSERT_TRUE(SaveTexFile(("Interface\\" + picture.name + ".tex").c_str(), picture.file, error)) << error;
        }
        // The indented lines carry on the messagebox entry: twelve rectangles given by their
        // corners, the first 32 x 32 (16,16 to 48,48), the next eight 16 x 16 and the last three
        // empty.
        const char* layoutText = "background = Interface\\SetScreen.tex\n"
                                 "messagebox = Interface\\SetFrame.tex 256,256\n"
                                 "  16,16,48,48 80,16,96,32 144,16,160,32 208,16,224,32 16,80,32,96 80,80,96,96\n"
                                 "  144,80,160,96 208,80,224,96 16,144,32,160 0,0,0,0 0,0,0,0 0,0,0,0\n";
        ASSERT_EQ(ReadDialogLayoutText(layoutText, GetDialogLayout(), 640, 480), 1);
        const std::vector<testsupport::TranslationText> texts = {
            {"translateMainMenuLoad", u"Load game"},
            {"translateSaveLoadLoad", u"Load"},
            {"translatePlayerMenuDeleteSave", u"Delete"},
            {"translateMultiplayerBack", u"Back"},
            {"translateMainMenuExit", u"Exit"},
            {"translateLoadTabRPG", u"Adventures"},
            {"translateLoadTabSkirmish", u"Skirmishes"},
            {"translateMenuSave", u"Save"},
            {"translateMenuLoad", u"Load"},
            {"translateMenuGameRestart", u"Restart"},
            {"translateMenuOptions", u"Options"},
            {"translateMenuEnd", u"End"},
            {"translateMenuBackToGame", u"Back to the game"},
            {"translateDefeatMessage", u"You have been defeated."},
            {"translateStayObserver", u"Watch the game"},
        };
        ASSERT_EQ(testsupport::LoadTranslationTexts(texts, "saves.lan"), 1);
        // The screen size, the program's templates and the texts are all in place before a test
        // opens a dialog, since the golden pictures depend on them.
        ResourceModule::UseProgramResources();
        SetInterfaceScreenSizeOnly(640, 480);
        SetSaveClock([] { return ImageSaveClock(); });
    }
    void TearDown() override
    {
        CloseCurrentScreenWindow();
        // Counts down, because removing a window shortens the list: the indices still to come stay
        // valid.
        for (int32_t index = CIfDesktop::GetWindowCount() - 1; index >= 0; --index)
        {
            if (CIfWindow* window = CIfDesktop::GetWindow(index))
                CIfDesktop::RemoveWindow(window);
        }
        // The test's references go after the windows have left the desktop, so no dialog loses its
        // last reference from here while it is still listed there.
        held.clear();
        SetSaveClock(nullptr);
        // From here on the globals go back to their start values; they outlive the fixture and
        // would otherwise leak into the next test.
        g_nGameState = GameStateStartUp;
        GetMenuSettings() = MenuSettings();
        GetDialogLayout() = DialogLayout{};
        ResetTranslations();
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(0, 0);
        DemoStyleGraphics::TearDown();
    }
    // Writes one save of its own: entry header, save header and players record, in that order,
    // into a compressed stream. The description goes in twice, in the save header and in the
    // players record.
    void WriteSave(const CStr& folderName, int32_t number, const char16_t* description, uint16_t day)
    {
        // The clock is moved before the file is written, so a time taken through the save clock
        // hook during the writing is this day.
        ImageSaveClock().year = 2026;
        ImageSaveClock().month = 5;
        ImageSaveClock().day = day;
        // The number is padded to six digits: 1 gives "000001.sav" and 20000 gives "020000.sav".
        // Nothing is put between folder and number, so the folder name has to end with its
        // separator.
        const CStr name = folderName + StrFormat("%06d.sav", number);
        CSWDFile out(name, CStream::WriteCompressed);
        ASSERT_TRUE(out.IsOpen());
        CSavePlayersRecord players;
        players.description = description;
        // Kept in a local because the header writer takes a plain pointer to the bytes.
        const auto id = players.guid.ToBytes();
        WriteEntryHeader(out, id.data(), nullptr, SaveVersionWord, 1);
        WriteSaveHeader(out, CWStr(description));
        WriteSavePlayersRecord(out, players);
        ASSERT_EQ(out.Close(), 1);
    }

    // References to the dialogs a test opened itself; TearDown drops them once the desktop is
    // empty.
    std::vector<CRefCountedPtr<CIfDialog>> held;
};

TEST_F(SaveDialogImages, TheTabbedLoadScreenWithThreeSavesAndTheNewestsPicture)
{
    g_nGameState = GameStateFrontEnd;
    GetMenuSettings().realTimeHidden = 0;
    GetInterfaceState().mode = InterfaceMode::FrontEnd;
    // The newest save, day 9, has number 1, between 0 (day 3) and 20000 (day 5). Choosing the
    // first or the last number would therefore mark a different line and change the picture.
    WriteSave(SaveFolderOf(0, 0), 0, u"The ford, morning", 3);
    WriteSave(SaveFolderOf(0, 0), 1, u"The ford, after the bridge", 9);
    WriteSave(SaveFolderOf(0, 0), 20000, u"Quick save: the ford", 5);
    ASSERT_EQ(ShowMenuScreen(MenuScreen::LoadGame), 1);
    // A window of another type makes the cast give null, and the next assertion stops the test
    // before its members are read.
    auto* dialog = dynamic_cast<CSaveLoadDialog*>(GetCurrentScreenWindow());
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->mode, SaveLoadMode::LoadWithTabs);
    ASSERT_NE(dialog->GetControl(SaveLoadControl::Picture), nullptr);

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    EXPECT_TRUE(testsupport::MatchesGolden("dlg-saves", 640, 480, pixels));
}

// Takes over the whole set-up and clean-up and changes just the style file, so the pictures,
// layout and texts are the same as on the load screen.
class GameDialogImages : public SaveDialogImages
{
protected:
    const char* StyleFileName() const override { return "DemoGame.style"; }
};

TEST_F(GameDialogImages, TheGameMenuOfAGameOnThisMachine)
{
    g_nGameState = GameStateSingle;
    CGameMenuDialog* menu = ShowGameMenu(8193);
    ASSERT_NE(menu, nullptr);
    // Held from here until TearDown, so the menu stays alive while it is drawn and while the
    // windows are removed.
    held.emplace_back(menu);

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    EXPECT_TRUE(testsupport::MatchesGolden("dlg-gamemenu", 640, 480, pixels));
}

TEST_F(GameDialogImages, TheDefeatDialog)
{
    // The state is set before the dialog is made, so that the dialog finds a network game when it
    // is built.
    g_nGameState = GameStateNetwork;
    CDefeatDialog* defeat = ShowDefeatDialog();
    ASSERT_NE(defeat, nullptr);
    held.emplace_back(defeat);

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    EXPECT_TRUE(testsupport::MatchesGolden("dlg-defeat", 640, 480, pixels));
}

} // namespace
