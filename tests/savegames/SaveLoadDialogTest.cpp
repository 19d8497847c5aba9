// The load and save dialog: saving a new game or over one, the questions and what their answers do, deleting,
// the keys, the load check's answers, network saves for the set-up, and the game's pause while it shows.
#include "core/CGuid.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "tests/savegames/SaveDialogFixture.h"
#include "ui/NetworkLoadDialog.h"
#include "ui/dialogs/SaveGameLists.h"

#include <string>
#include <vector>

namespace saveloaddialog
{

using namespace savegamestest;

// The codes ui.KeyUp takes are the Windows virtual key codes. The dialog acts when a key is
// released, so the tests send no key down.
constexpr uint32_t Backspace = 0x08;
constexpr uint32_t Enter = 0x0D;
constexpr uint32_t Escape = 0x1B;

// Opens the dialog over saves the test has written, works it by messages and keys, and reads the
// outcome from where the dialog leaves it. Saving leaves a name and a description in the interface
// state, loading shows up in GameCalls, and a question appears both as pendingQuestion and as a
// message box that Answer replies to. Tests look at the dialog after it has closed, so they use
// the pointer that went through Held.
class SaveLoadDialog : public SaveDialogFixture
{
protected:
    CSaveLoadDialog* Open(int32_t mode)
    {
        CSaveLoadDialog* dialog = Held(ShowLoadGameDialog(mode, -1, nullptr, 0, 0, nullptr, nullptr));
        // EXPECT lets the test run on, so callers check the pointer again with ASSERT before using
        // it.
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    static CIfEdit* Edit(CSaveLoadDialog* dialog)
    {
        // Gives null when the dialog has no such control or it is not an edit.
        return dynamic_cast<CIfEdit*>(dialog->GetControl(SaveLoadControl::Description));
    }
    // A line chosen as a click chooses it.
    static void Select(CSaveLoadDialog* dialog, int32_t line)
    {
        dialog->GetList()->SetCurSel(line);
        // The notification is sent by hand along with the selection, because it is what makes the
        // dialog react to the new line, for instance by putting the save's description into the
        // edit.
        dialog->SendMessage(IfNotifySelectionChanged, SaveLoadControl::List, line);
    }
    // Sends the button's event straight to the dialog, without going through the mouse.
    static void Press(CSaveLoadDialog* dialog, int32_t id) { dialog->SendMessage(IfEventActivated, id, 0); }
    // Empty as long as the dialog has not asked for a save, which tests use to show that nothing
    // was saved.
    static std::string DeferredSave() { return GetInterfaceState().deferredSaveName; }
    static std::u16string DeferredDescription() { return GetInterfaceState().deferredSaveDescription; }
};

// With no line to overwrite, Enter saves at once and asks nothing. The name comes from the empty
// folder, the description from the edit.
TEST_F(SaveLoadDialog, AnEmptyFolderSavesAsSixZerosWithTheTypedDescription)
{
    CSaveLoadDialog* dialog = Open(SaveLoadMode::Save);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetList()->GetCount(), 0);
    Edit(dialog)->SetText(CWStr(u"first"));
    ui.KeyUp(Enter);
    EXPECT_EQ(dialog->IsOpen(), 0);
    // The interface's step saves once the dialog has left the screen.
    EXPECT_EQ(DeferredSave(), std::string(Skirmish().c_str()) + "000000.sav");
    EXPECT_EQ(DeferredDescription(), u"first");
}

// The question names the save as it was, Old save, while the deferred save takes the new text. The
// file stays 000003.sav; a save under a new number would have become 000008, one above the highest
// listed.
TEST_F(SaveLoadDialog, WithALineSelectedSavingAsksToOverwriteItAndTakesTheTypedText)
{
    WriteNumbered(Skirmish(), 3, u"Old save");
    WriteNumbered(Skirmish(), 7, u"Other");
    // Quick saves, autosaves and restart points are not the save dialog's.
    WriteNumbered(Skirmish(), 20001, u"Quick");
    WriteNumbered(Skirmish(), 90000, u"Auto");
    WriteNumbered(Skirmish(), 999999, u"Restart");
    CSaveLoadDialog* dialog = Open(SaveLoadMode::Save);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Lines(dialog->GetList()), (std::vector<std::u16string>{u"Old save", u"Other"}));
    Select(dialog, 0);
    EXPECT_EQ(std::u16string(Edit(dialog)->GetText().c_str()), u"Old save") << "the chosen save's name to edit";
    Edit(dialog)->SetText(CWStr(u"Renamed"));
    Press(dialog, SaveLoadControl::Save);
    EXPECT_EQ(dialog->pendingQuestion, SaveQuestion::Overwrite);
    EXPECT_EQ(BoxText(), u"Over Old save?");
    // Only the answer sets the deferred save and closes the dialog; until then the question is
    // merely pending.
    Answer(MessageBoxAnswer::Yes);
    EXPECT_EQ(dialog->IsOpen(), 0);
    EXPECT_EQ(DeferredSave(), std::string(Skirmish().c_str()) + "000003.sav");
    EXPECT_EQ(DeferredDescription(), u"Renamed");
}

// Escape undoes one thing at a time: with a line selected it just drops the selection, and the
// next press closes. LoadOrQuit gets the key twice as well, so it is shown to stay open even when
// the first press was spent on the selection.
TEST_F(SaveLoadDialog, EscapeFirstClearsTheSelectionThenClosesAndLeavesTheLoadOrQuitQuestionOpen)
{
    WriteNumbered(Skirmish(), 1, u"One");
    CSaveLoadDialog* save = Open(SaveLoadMode::Save);
    ASSERT_NE(save, nullptr);
    Select(save, 0);
    ui.KeyUp(Escape);
    EXPECT_EQ(save->IsOpen(), 1);
    EXPECT_EQ(save->GetList()->GetCurSel(), -1);
    ui.KeyUp(Escape);
    EXPECT_EQ(save->IsOpen(), 0);
    EXPECT_TRUE(DeferredSave().empty()) << "nothing saved";

    CSaveLoadDialog* loadOrQuit = Open(SaveLoadMode::LoadOrQuit);
    ASSERT_NE(loadOrQuit, nullptr);
    ui.KeyUp(Escape);
    ui.KeyUp(Escape);
    EXPECT_EQ(loadOrQuit->IsOpen(), 1);
}

TEST_F(SaveLoadDialog, BackspaceDeletesOnlyWhenTheListHasTheFocusAndTheAnswerTakesTheSaveWithItsFiles)
{
    // Save 2 gets the two files that belong to its number, the picture 000002.jpg and the restart
    // point 100002.sav, so the test can see them go with it.
    const CStr file = WriteNumbered(Skirmish(), 2, u"Doomed");
    WriteNumbered(Skirmish(), 5, u"Kept");
    Touch(Skirmish() + "000002.jpg");
    Touch(Skirmish() + "100002.sav");
    CSaveLoadDialog* dialog = Open(SaveLoadMode::Save);
    ASSERT_NE(dialog, nullptr);
    Select(dialog, 0);
    // With the focus in the edit, Backspace removes a character there and must not reach the
    // delete question.
    Edit(dialog)->SetFocus(0);
    ui.KeyUp(Backspace);
    EXPECT_EQ(dialog->pendingQuestion, SaveQuestion::None) << "the edit's own key";
    dialog->GetList()->SetFocus(0);
    ui.KeyUp(Backspace);
    ASSERT_EQ(dialog->pendingQuestion, SaveQuestion::Delete);
    EXPECT_EQ(BoxText(), u"Delete Doomed?");
    // The edit holds the name of the save about to go, so that the check further down can tell a
    // replaced text from one that was left alone.
    Edit(dialog)->SetText(CWStr(u"Doomed"));
    Answer(MessageBoxAnswer::Yes);
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(Exists(Skirmish() + "000002.jpg"));
    EXPECT_FALSE(Exists(Skirmish() + "100002.sav"));
    EXPECT_EQ(Lines(dialog->GetList()), (std::vector<std::u16string>{u"Kept"}));
    // The list box and the folder list behind it are matched by line, so both have to lose the
    // entry.
    EXPECT_EQ(dialog->GetFolderList()->GetCount(), 1);
    EXPECT_EQ(std::u16string(Edit(dialog)->GetText().c_str()), std::u16string(dialog->defaultDescription.c_str()))
        << "the deleted save's name gives way to the proposed one";
    EXPECT_EQ(dialog->IsOpen(), 1);
}

// The question was asked about First, and by the time of the answer Second is selected. A yes must
// then delete neither: the file of First is still there and both lines remain. The question is
// over all the same, so a later answer cannot reach it.
TEST_F(SaveLoadDialog, AnAnswerGivenAfterTheSelectionMovedDoesNothing)
{
    const CStr first = WriteNumbered(Skirmish(), 1, u"First");
    WriteNumbered(Skirmish(), 2, u"Second");
    CSaveLoadDialog* dialog = Open(SaveLoadMode::Load);
    ASSERT_NE(dialog, nullptr);
    Select(dialog, 0);
    Press(dialog, SaveLoadControl::Delete);
    ASSERT_EQ(dialog->pendingQuestion, SaveQuestion::Delete);
    Select(dialog, 1);
    Answer(MessageBoxAnswer::Yes);
    EXPECT_TRUE(Exists(first));
    EXPECT_EQ(dialog->GetList()->GetCount(), 2);
    EXPECT_EQ(dialog->pendingQuestion, SaveQuestion::None);
}

// A good save loads at once, a changed land asks first, and the other answers just tell the player
// why the save cannot be loaded. The box text tells the cases apart, and GameCalls shows whether a
// load followed.
TEST_F(SaveLoadDialog, TheLoadChecksAnswersDecideBetweenLoadingAskingAndTelling)
{
    const CStr file = WriteNumbered(Skirmish(), 4, u"Checked");
    struct Case
    {
        int32_t check;
        // What the load check reports as missing; it ends up in the text of the box.
        const char* missing;
        // Empty when no box is expected.
        std::u16string box;
        bool loadedAtOnce;
    };
    const Case cases[] = {
        {SaveHeaderGood, "", u"", true},
        {SaveHeaderLandChanged, "", u"Changed Checked?", false},
        {SaveHeaderBadVersion, "", u"Other version", false},
        {SaveHeaderLandMissing, "Levels\\Gone.lnd", u"Missing Levels\\Gone.lnd", false},
        {SaveHeaderDatabaseMissing, "Units", u"Missing Units", false},
    };
    for (const Case& c : cases)
    {
        // Starts each case with no loads recorded, since the check below compares the whole list.
        GameCalls() = SGameCalls();
        GameCalls().checkAnswer = c.check;
        GameCalls().missing = c.missing;
        CSaveLoadDialog* dialog = Open(SaveLoadMode::Load);
        ASSERT_NE(dialog, nullptr);
        Select(dialog, 0);
        Press(dialog, SaveLoadControl::Load);
        EXPECT_EQ(BoxText(), c.box) << c.check;
        EXPECT_EQ(dialog->IsOpen(), c.loadedAtOnce ? 0 : 1) << c.check;
        if (c.check == SaveHeaderLandChanged)
        {
            // Yes loads it all the same.
            EXPECT_TRUE(GameCalls().loads.empty());
            Answer(MessageBoxAnswer::Yes);
        }
        // A changed land counts as loaded because the yes above has been given by now.
        const bool loaded = c.loadedAtOnce || c.check == SaveHeaderLandChanged;
        EXPECT_EQ(GameCalls().loads, loaded ? std::vector<std::string>{file.c_str()} : std::vector<std::string>{})
            << c.check;
        if (dialog->IsOpen() != 0)
        {
            // The box lies over the dialog, so it is closed first. A box or dialog left open would
            // still be there when the next case opens its own.
            if (CIfDialog* box = TopBox())
                box->EndDialog(-1);
            dialog->EndDialog(0);
        }
    }
}

// The shell records 1 when the dialog opens and 0 when it closes. The whole list is compared, so a
// second pause or resume would fail the test as well.
TEST_F(SaveLoadDialog, TheDialogPausesTheGameWhileItShowsAndLoadOrQuitEndsTheGame)
{
    CSaveLoadDialog* dialog = Open(SaveLoadMode::LoadOrQuit);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(shell.pauses, (std::vector<int32_t>{1}));
    Press(dialog, SaveLoadControl::QuitGame);
    EXPECT_EQ(GameEndAnswer(), MessageBoxAnswer::Yes) << "the game ends as the end message's yes ends it";
    // The test closes the dialog itself, and this is the point at which the game resumes.
    dialog->EndDialog(0);
    EXPECT_EQ(shell.pauses, (std::vector<int32_t>{1, 0}));
    // Closed without loading from the end-of-mission menu, the menu comes back.
    CSaveLoadDialog* fromMenu = Held(ShowLoadGameDialog(SaveLoadMode::Load, -1, nullptr, 1, 0, nullptr, nullptr));
    ASSERT_NE(fromMenu, nullptr);
    Press(fromMenu, SaveLoadControl::Cancel);
    EXPECT_NE(GetCurrentGameDialog(), nullptr);
    EXPECT_EQ(IsCurrentGameDialogVisible(), true);
    EXPECT_EQ(GetCurrentGameDialogKind(), 0) << "the game menu";
}

// Adds the set-up page from which a network save is chosen. The page is open but hidden while the
// dialog shows; when the dialog closes it sends the page NetworkSaveChosenEvent, with 1 for a
// chosen save and 0 for none.
class NetworkLoad : public SaveLoadDialog
{
protected:
    // The set-up page: its start control (hidden when the game cannot start) and the event it gets at the close.
    static int32_t SetupProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam)
    {
        // Just records the event. It goes on to the default procedure like any other message, so
        // the page behaves normally.
        if (message == NetworkSaveChosenEvent)
            Closes().push_back(lParam);
        return CIfDialog::DefaultProc(dialog, message, wParam, lParam);
    }
    static std::vector<int32_t>& Closes()
    {
        // The procedure is a plain function without access to the fixture, so the record is
        // static. It outlives a test, which is why the constructor clears it.
        static std::vector<int32_t> closes;
        return closes;
    }
    NetworkLoad()
    {
        Closes().clear();
        // Adopted takes over the reference that new created without adding another, so clearing
        // setup is enough to let the page go.
        setup = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        EXPECT_EQ(setup->Create(0x10000001, {0, 0, 640, 480}, nullptr), 1);
        auto* start = new CIfButton;
        start->Create(CWStr(u"Start"), 0x90000000, {10, 10, 60, 30}, setup.Get(), SaveLoadControl::StartSession,
                      nullptr);
        // The page holds the button from here on, and tests reach it through GetControl.
        start->Release();
        EXPECT_EQ(setup->Open(&SetupProc, 0, 0, 0), 1);
        setup->Show(0);
        g_nGameState = GameStateFrontEnd;
    }
    ~NetworkLoad() override { setup = nullptr; }

    CRefCountedPtr<CIfDialog> setup;
};

// The save has three players and the lists cover slots 0 and 1, so slot 2 is missing. It is shown
// in brackets and can still be selected, but Load gives a message instead of choosing it, and the
// dialog stays open.
TEST_F(NetworkLoad, ASaveWithASlotNobodyHoldsAsksQuestionFourAndTheSetUpHearsNothingChosen)
{
    CSavePlayersRecord record;
    record.network = 1;
    record.guid.data1 = 77;
    record.description = u"Three of us";
    for (int32_t slot : {0, 1, 2})
        record.players[slot].present = 1;
    WriteNumbered(SaveFolderOf(NetworkSaveFolder, 0), 1, u"Three of us", &record);
    NetSaveLists held;
    held[0].push_back({record.guid, 0});
    held[1].push_back({record.guid, 1});
    CSaveLoadDialog* dialog = Held(ShowLoadGameDialog(SaveLoadMode::Load, 0xFF06, nullptr, 0, 0, setup.Get(), &held));
    ASSERT_NE(dialog, nullptr);
    // The network folder's saves, also without campaign groups under the role-playing main menu (the fixture's).
    EXPECT_EQ(Lines(dialog->GetList()), (std::vector<std::u16string>{u"(Three of us)"}));
    Select(dialog, 0);
    Press(dialog, SaveLoadControl::Load);
    EXPECT_EQ(dialog->pendingQuestion, SaveQuestion::NotAvailable);
    EXPECT_EQ(BoxText(), u"Not all of Three of us");
    Answer(MessageBoxAnswer::Ok);
    EXPECT_EQ(dialog->IsOpen(), 1);
    Press(dialog, SaveLoadControl::Cancel);
    // Cancel still sends the event, with 0, and the page is shown again as the current screen.
    EXPECT_EQ(Closes(), (std::vector<int32_t>{0}));
    EXPECT_EQ(setup->IsShown(), 1);
    EXPECT_EQ(GetCurrentScreenWindow(), setup.Get());
    EXPECT_TRUE(GameCalls().loads.empty());

    // Held by all three: chosen, the set-up hears of it and names its game id.
    held[2].push_back({record.guid, 2});
    // The availability is worked out when the dialog opens, so the longer list is tried with a new
    // dialog.
    dialog = Held(ShowLoadGameDialog(SaveLoadMode::Load, 0xFF06, nullptr, 0, 0, setup.Get(), &held));
    ASSERT_NE(dialog, nullptr);
    Select(dialog, 0);
    Press(dialog, SaveLoadControl::Load);
    EXPECT_EQ(dialog->IsOpen(), 0);
    // The 0 comes from the first dialog and the 1 from this one.
    EXPECT_EQ(Closes(), (std::vector<int32_t>{0, 1}));
    // The event carries no id, so the set-up asks for the chosen game separately.
    EXPECT_EQ(GetChosenNetworkSave(), record.guid);
}

// Both slots are held, here by one entry of the lists, so the save is available and the refusal
// can only come from the start control.
TEST_F(NetworkLoad, ASaveOfSeveralPlayersWaitsWhileTheSetUpCannotStart)
{
    CSavePlayersRecord record;
    record.network = 1;
    record.guid.data1 = 78;
    for (int32_t slot : {0, 1})
        record.players[slot].present = 1;
    WriteNumbered(SaveFolderOf(NetworkSaveFolder, 0), 1, u"Two of us", &record);
    NetSaveLists held;
    held[0].push_back({record.guid, 0});
    held[0].push_back({record.guid, 1});
    // The dialog reads from the hidden start control that the session cannot start yet. In the
    // test before, the control is visible and the same press goes through.
    setup->GetControl(SaveLoadControl::StartSession)->Show(0);
    CSaveLoadDialog* dialog = Held(ShowLoadGameDialog(SaveLoadMode::Load, 0xFF06, nullptr, 0, 0, setup.Get(), &held));
    ASSERT_NE(dialog, nullptr);
    Select(dialog, 0);
    Press(dialog, SaveLoadControl::Load);
    EXPECT_EQ(dialog->pendingQuestion, SaveQuestion::ClientsNotReady);
    EXPECT_EQ(dialog->IsOpen(), 1);
}

} // namespace saveloaddialog
