/*
 * Lets a test open the wizard's network screens without a real connection or lobby, press their
 * buttons and read back what they show. Construction redirects process-wide state (the file
 * system, peer factory, menu hooks and services) to objects the fixture owns, and destruction puts
 * it back to empty values. In between, a test opens a screen, drives its controls by id, then
 * checks list lines, traced message boxes, the fake peer or the lobby's recorded calls. Since that
 * state is global, two fixtures must not be alive at once.
 */
#pragma once

// The network wizard's screens as the front end shows them: the program's templates, the wizard answering the front
// end's network screens, a fake peer session, the settings in a folder of the test's own and a lobby that records
// what the wizard asks of it.
#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/services/NetworkSetupService.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "lobby/services/LobbyServices.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardScreens.h"
#include "platform/SettingsValue.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceLogCapture.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/CGameInterface.h"
#include "ui/DialogDressing.h"
#include "ui/InterfaceControl.h"
#include "ui/MenuScreens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace screensfixture
{

// The lobby as the wizard sees it: logged in or not, and every call recorded.
class FakeLobby : public CLobbyService
{
public:
    int32_t IsLoggedIn() override { return loggedIn; }
    CStr GetAccountName() override { return account; }
    int32_t ReturnToLobby() override
    {
        calls.push_back("return");
        return 1;
    }
    int32_t OpenLobby() override
    {
        calls.push_back("open");
        return 1;
    }
    // All recorders append to one list, so a test can check the order across different calls as
    // well as their content.
    void ShowLobbyMessage(const CWStr& text) override { calls.push_back("message " + std::string(text.ToStr())); }
    void UpdateGameInfo(const CWStr& name, int32_t players) override
    {
        // Name "Siege" with 3 players is recorded as "game Siege 3".
        calls.push_back("game " + std::string(name.ToStr()) + " " + std::to_string(players));
    }
    void ReportNewHost() override { calls.push_back("new host"); }

    // Zero means logged out; a test sets it before the step that asks.
    int32_t loggedIn = 0;
    CStr account = "Lobbyist";
    std::vector<std::string> calls;
};

class ScreensFixture : public testing::Test
{
protected:
    ScreensFixture()
    {
        folder.UseForProgramPaths();
        CSWDFileSystem::SetInstance(&files);
        // The network screens are offered while a level exists.
        const std::filesystem::path level = folder.Path() / "data" / "Levels" / "Net.mis";
        std::filesystem::create_directories(level.parent_path());
        const std::string standIn = "a level's stand-in bytes\n";
        testsupport::WriteFileBytes(level.string(), std::vector<unsigned char>(standIn.begin(), standIn.end()));
        files.AddFile((folder.Path() / "data").string().c_str(), "Levels\\Net.mis");
        auto peer = std::make_shared<testsupport::FakePeerSession>();
        fake = peer.get();
        // The lambda shares ownership of the peer, so `fake` stays valid while this factory is
        // installed, and repeated calls hand out the same peer.
        CDPNetBase::SetPeerFactory([peer] { return peer; });
        CNetworkWizard::Reset();
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(640, 480);
        MenuFlowHooks flow;
        flow.listCampaigns = [](const char*, SCampaignList& out)
        {
            out = SCampaignList();
        };
        flow.isQuitRequested = []
        {
            return s_quitting;
        };
        SetMenuFlowHooks(flow);
        // Being static, the flag outlives a test that set it, so it is cleared for each new
        // fixture.
        s_quitting = false;
        ResourceModule::UseProgramResources();
    }
    ~ScreensFixture() override
    {
        CloseCurrentScreenWindow();
        // Runs from the last window down, so a removal does not shift the indexes still to be
        // visited.
        for (int32_t index = CIfDesktop::GetWindowCount() - 1; index >= 0; --index)
        {
            if (CIfWindow* window = CIfDesktop::GetWindow(index))
                CIfDesktop::RemoveWindow(window);
        }
        GetInterfaceState().messageBoxes.clear();
        GetInterfaceState().messageBoxKinds.clear();
        ReleaseUnlistedMessageBoxes();
        CNetworkWizard::UnregisterHandlers();
        CNetworkWizard::Reset();
        CDPNetBase::CloseSession();
        CDPNetBase::ClearHooks();
        CDPNetBase::SetPeerFactory({});
        SetMenuFlowHooks({});
        ResetTranslations();
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(0, 0);
        // `files` is destroyed only after this body, so the global pointer to it has to go first.
        CSWDFileSystem::SetInstance(nullptr);
    }

    // The front end shows a network screen (page 255).
    CIfDialog* Show(int32_t screen)
    {
        // The page fills the high byte and the screen the low one: screen 3 becomes 0xFF03. The
        // number must therefore fit in 0 to 255.
        ShowMenuScreen(0xFF00 | screen);
        return GetCurrentScreenWindow();
    }
    static CIfDialog* Screen() { return GetCurrentScreenWindow(); }
    // Drops the page byte, so 0xFF03 reads as 3; the result alone does not tell which page is
    // shown.
    static int32_t ShownScreen() { return GetShownMenuScreen() & 0xFF; }
    // A button of the shown screen pressed, as the front end hands it to the screen.
    static void Press(int32_t id)
    {
        // Holds a reference for the whole call, because the press may replace the screen and
        // release the dialog that is still handling it.
        CRefCountedPtr<CIfDialog> hold(Screen());
        ASSERT_NE(hold, nullptr);
        hold->SendMessage(IfEventActivated, id, 0);
    }
    static CIfListBox* List(CIfDialog* dialog, int32_t id)
    {
        // Null stands for a missing dialog as well as for a control of another kind.
        return dialog != nullptr ? dynamic_cast<CIfListBox*>(dialog->GetControl(id)) : nullptr;
    }
    static std::vector<std::string> Lines(CIfListBox* list)
    {
        std::vector<std::string> lines;
        // A null list yields no lines, so check the list itself where an empty result would pass
        // the test.
        for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i)
        {
            CWStr text;
            list->GetText(i, &text);
            lines.emplace_back(text.ToStr().c_str());
        }
        return lines;
    }
    static void SetText(CIfDialog* dialog, int32_t id, const char16_t* text)
    {
        // A failed assertion leaves only this helper; the test that called it carries on.
        ASSERT_NE(dialog->GetControl(id), nullptr) << id;
        dialog->GetControl(id)->SetText(CWStr(text));
    }
    static CSettingsKey Key(const char* path) { return CSettingsKey(CSettingsKey::Root(), path); }
    // The machine-wide settings file with these lines.
    void WriteMachineSettings(const std::string& text) const
    {
        testsupport::WriteFileBytes(folder / "machine-settings.ini",
                                    std::vector<unsigned char>(text.begin(), text.end()));
    }
    // The message boxes the interface was asked to show, in order.
    static std::vector<std::string> MessageBoxes(testsupport::TraceLogCapture& trace)
    {
        std::vector<std::string> boxes;
        // The marker is 20 characters long, so "UI message box 0x0: Quit?" gives "Quit?". Boxes
        // traced with another number are passed over.
        for (const std::string& line : trace.Lines())
            if (const size_t at = line.find("UI message box 0x0: "); at != std::string::npos)
                boxes.push_back(line.substr(at + 20));
        return boxes;
    }

    testsupport::TempDir folder;
    CSWDFileSystem files;
    testsupport::UiHarness ui;
    testsupport::FakePeerSession* fake = nullptr;
    CWizardSetupService wizard;
    // Declared after the service it points to, so it is destroyed before it; the lobby pair below
    // follows the same order.
    TServiceInstall<CNetworkSetupService> installWizard{&wizard};
    FakeLobby lobby;
    TServiceInstall<CLobbyService> installLobby{&lobby};
    static inline bool s_quitting = false;
};

} // namespace screensfixture
