#pragma once

// What the save list, load and save dialog and game menu tests share: a test's own output folder and file system,
// the program's templates and menus, plain looks (buttons 16 pixels high), the game interface with a profile named
// "Tester", a shell that pauses and resumes, fixed save times, the texts the dialogs show and recorders of what the
// dialogs do to the game; everything put back afterwards. And saves written as the game writes their first rows.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/SaveHeader.h"
#include "app/state/ShellHooks.h"
#include "core/CEntryHeader.h"
#include "core/CRefCountedPtr.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/CSystemTime.h"
#include "core/CWStr.h"
#include "core/Format.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "tests/support/TempDir.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/CGameInterface.h"
#include "ui/DialogDressing.h"
#include "ui/GameInterfaceService.h"
#include "ui/InGameMenu.h"
#include "ui/InterfaceControl.h"
#include "ui/MenuScreens.h"
#include "ui/dialogs/CSaveLoadDialog.h"
#include "ui/dialogs/CurrentGameDialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace savegamestest
{

// The clock the saves written here take their time from.
inline CSystemTime& SaveClock()
{
    static CSystemTime time;
    return time;
}

inline CSystemTime At(uint16_t day, uint16_t hour, uint16_t minute)
{
    CSystemTime time;
    time.year = 2026;
    time.month = 3;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    return time;
}

// The game's interface with a current profile, whose saves are in the folders of "Players\\Default\\".
class TesterInterface : public CGameInterfaceService
{
public:
    CWStr GetProfileName() override { return CWStr(u"Tester"); }
    CStr GetSaveFolderFor(int32_t campaignGroup, int32_t rpg) override
    {
        return CInterfaceService::GetSaveFolderFor(campaignGroup, rpg);
    }
};

// A shell whose game runs until it is paused.
class PausingShell : public CShellHooks
{
public:
    bool IsRunSignalled() override { return running; }
    void PauseGame(int32_t pause) override
    {
        running = pause == 0;
        pauses.push_back(pause);
    }
    bool running = true;
    std::vector<int32_t> pauses;
};

// What the dialogs did to the game.
struct SGameCalls
{
    std::vector<std::string> loads;
    int32_t restarts = 0;
    int32_t killedDialogs = 0;
    int32_t checkAnswer = -1; // -1: the game's own check
    CStr missing;
};

inline SGameCalls& GameCalls()
{
    static SGameCalls calls;
    return calls;
}

class SaveDialogFixture : public ::testing::Test
{
protected:
    SaveDialogFixture()
    {
        folder.UseForProgramPaths();
        files.SetOutputFolder((folder.Path() / "output").string().c_str());
        CSWDFileSystem::SetInstance(&files);
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(640, 480);
        ResourceModule::UseProgramResources();
        GetMenuSettings() = MenuSettings();
        MenuAnswer() = -1;
        SaveQuestionAnswer() = -1;
        for (testsupport::StyleSetBuilder* look : {&dialogLook, &textLook, &buttonLook, &listLook})
            look->State(0);
        buttonLook.FixedHeight(16);
        dialogLook.Install(0);
        textLook.Install(2);
        buttonLook.Install(3);
        listLook.Install(6);
        SaveClock() = At(1, 12, 0);
        SetSaveClock([] { return SaveClock(); });
        GameCalls() = SGameCalls();
        SaveDialogHooks hooks;
        hooks.loadGame = [](const char* name)
        {
            GameCalls().loads.emplace_back(name);
            return 1;
        };
        hooks.restartMission = []
        {
            ++GameCalls().restarts;
            return 1;
        };
        hooks.showKilledDialog = []
        {
            ++GameCalls().killedDialogs;
        };
        hooks.checkSaveGame = [](const char* name, CStr& missing)
        {
            if (GameCalls().checkAnswer < 0)
                return CGame::CheckSaveGame(name, missing);
            missing = GameCalls().missing;
            return GameCalls().checkAnswer;
        };
        SetSaveDialogHooks(hooks);
        m_savedState = g_nGameState.load();
        g_nGameState = GameStateSingle;
        m_hook = GetTranslationHook();
        SetTranslationHook(TranslateToStr);
        EXPECT_EQ(testsupport::LoadTranslationTexts({
                      {"translateSaveLoadOverwriteMessage", u"Over %s?"},
                      {"translateSaveLoadDeleteMessage", u"Delete %s?"},
                      {"translateSaveLoadWarningLandChanged", u"Changed %s?"},
                      {"translateSaveLoadErrorVersionMessage", u"Other version"},
                      {"translateSaveLoadErrorMissingFileMessage", u"Missing %s"},
                      {"translateNetworkSaveMessageNotAvailablePlayer", u"Not all of %s"},
                      {"translateNetworkSaveMessageClientsNotReady", u"Not ready for %s"},
                      {"translateNetworkDisabledSaveFormat", u"(%s)"},
                      {"translateNetworkSaveDatePrefix", u"Saved "},
                      {"translateNetworkSavePlayersListTitle", u"Players:"},
                      {"translateNetworkSaveAvailablePlayerFormat", u"%s"},
                      {"translateNetworkSaveNotAvailablePlayerFormat", u"%s (away)"},
                      {"translateNetworkSaveAvailablePlayerFormatRPG", u"%s with %s"},
                      {"translateNetworkSaveNotAvailablePlayerFormatRPG", u"%s with %s (away)"},
                      {"translateLoadTabCampaigns2", u"Campaign 2"},
                      {"translateLoadTabCampaigns5", u"Campaign 5"},
                      {"translateLoadTabRPG", u"RPG"},
                      {"translateLoadTabSkirmish", u"Skirmish"},
                  }),
                  1);
    }
    ~SaveDialogFixture() override
    {
        m_held.clear();
        ReleaseCurrentGameDialog(0);
        CloseCurrentScreenWindow();
        for (int32_t index = CIfDesktop::GetWindowCount() - 1; index >= 0; --index)
        {
            if (CIfWindow* window = CIfDesktop::GetWindow(index))
                CIfDesktop::RemoveWindow(window);
        }
        GetInterfaceState().messageBoxes.clear();
        GetInterfaceState().messageBoxKinds.clear();
        ReleaseUnlistedMessageBoxes();
        ResetGameEndState();
        SetSaveDialogHooks({});
        SetMenuFlowHooks({});
        SetSaveClock(nullptr);
        SetTranslationHook(m_hook);
        ResetTranslations();
        g_nGameState = m_savedState;
        g_bMenuScene = 0;
        g_bRPGGame = 0;
        GetMenuSettings() = MenuSettings();
        MenuAnswer() = -1;
        SaveQuestionAnswer() = -1;
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(0, 0);
        CSWDFileSystem::SetInstance(nullptr);
    }

    // The save folder of the single games (strategy rules), as the dialogs find it.
    static CStr Skirmish() { return SaveFolderOf(0, 0); }

    // A save of a folder as the game writes its first rows: file "NAME.sav" (a number gives six digits), with the
    // players record given (network saves) or a plain one.
    CStr WriteSave(const CStr& saveFolder, const std::string& name, const char16_t* description,
                   const CSavePlayersRecord* record = nullptr)
    {
        const CStr file = saveFolder + name.c_str() + ".sav";
        CSWDFile out(file, CStream::WriteCompressed);
        EXPECT_TRUE(out.IsOpen()) << file.c_str();
        CSavePlayersRecord plain;
        plain.description = description;
        const CSavePlayersRecord& players = record != nullptr ? *record : plain;
        const auto id = players.guid.ToBytes();
        WriteEntryHeader(out, id.data(), nullptr, SaveVersionWord, 1);
        WriteSaveHeader(out, CWStr(description));
        WriteSavePlayersRecord(out, players);
        EXPECT_EQ(out.Close(), 1);
        return file;
    }
    CStr WriteNumbered(const CStr& saveFolder, int32_t number, const char16_t* description,
                       const CSavePlayersRecord* record = nullptr)
    {
        return WriteSave(saveFolder, StrFormat("%06d", number).c_str(), description, record);
    }
    // A file the file system knows under a name (any bytes).
    void Touch(const CStr& name)
    {
        const char bytes[] = "stand-in bytes\n";
        CSWDFile out(name, CStream::ModeWrite);
        out.write(bytes, static_cast<int32_t>(sizeof bytes - 1));
        EXPECT_EQ(out.Close(), 1);
        EXPECT_TRUE(Exists(name)) << name.c_str();
    }
    bool Exists(const CStr& name) const { return files.GetFileTime(name) != 0; }
    // Keeps a dialog alive for the test after it closes (the desktop lets go of it then).
    template <class T>
    T* Held(T* dialog)
    {
        m_held.emplace_back(dialog);
        return dialog;
    }

    static std::vector<std::u16string> Lines(const CIfListBox* list)
    {
        std::vector<std::u16string> lines;
        for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i)
        {
            CWStr text;
            list->GetText(i, &text);
            lines.emplace_back(text.c_str());
        }
        return lines;
    }
    // The message box on top and its text, and a press of one of its buttons.
    static CIfDialog* TopBox()
    {
        const std::vector<CIfWindow*>& boxes = GetInterfaceState().messageBoxes;
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        {
            auto* box = dynamic_cast<CIfDialog*>(*it);
            if (box != nullptr && box->IsOpen() != 0)
                return box;
        }
        return nullptr;
    }
    static std::u16string BoxText()
    {
        CIfDialog* box = TopBox();
        for (int32_t i = 0; box != nullptr && i < box->GetControlCount(); ++i)
        {
            if (auto* text = dynamic_cast<CIfStatic*>(box->GetChild(i)))
                return text->GetText().c_str();
        }
        return u"";
    }
    void Answer(int32_t button)
    {
        CIfDialog* box = TopBox();
        ASSERT_NE(box, nullptr);
        box->SendMessage(IfEventActivated, button, 0);
        ui.NextTick();
    }

    testsupport::TempDir folder;
    CSWDFileSystem files;
    testsupport::UiHarness ui;
    testsupport::StyleSetBuilder dialogLook;
    testsupport::StyleSetBuilder textLook;
    testsupport::StyleSetBuilder buttonLook;
    testsupport::StyleSetBuilder listLook;
    TesterInterface dialogs;
    TServiceInstall<CInterfaceService> installDialogs{&dialogs};
    PausingShell shell;
    TServiceInstall<CShellHooks> installShell{&shell};

private:
    std::vector<CRefCountedPtr<CIfDialog>> m_held;
    int32_t m_savedState = GameStateStartUp;
    TranslationHook m_hook = nullptr;
};

} // namespace savegamestest
