// The interface's start-up chooses the first player: the lobby's screen for a lobby game, else the last player's
// profile, the profile script when there is none, or the main menu first with the start-up option off.
#include "app/GraphicsHookSetup.h"
#include "core/CConsole.h"
#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "core/CWStr.h"
#include "core/Network2/services/NetSession.h"
#include "lobby/LobbyClient.h"
#include "platform/SettingsStore.h"
#include "platform/SettingsValue.h"
#include "tests/support/TempDir.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceLifecycle.h"
#include "ui/profiles/CPlayerProfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A session whose stored options are one known value, so that the lobby test can recognise it when
// it turns up in g_dwNetOptions.
class StoredOptionsSession : public CNetSession
{
public:
    uint32_t GetStoredOptions() override { return 0x1; }
};

class StartupProfile : public ::testing::Test
{
protected:
    // The program paths move to the temporary folder before anything else, so the profiles and
    // settings of a test land there. The profile, the interface state and the console are
    // process-wide, so what an earlier test left is dropped here.
    StartupProfile()
    {
        m_folder.UseForProgramPaths();
        m_files.SetOutputFolder(m_folder.Path().string().c_str());
        CSWDFileSystem::SetInstance(&m_files);
        CPlayerProfile::Forget();
        ResetInterfaceState();
        CConsole::SetInstance(&m_console);
        // Records the name of the requested script and hands back no stream, so a test sees that a
        // script was asked for without its content running.
        m_console.SetFileOpener(
            [this](const char* name) -> std::unique_ptr<CStream>
            {
                opened.emplace_back(name);
                return nullptr;
            });
        InstallInterfaceLifecycleHooks();
    }
    // The console and file system instances point at members, which are destroyed once this body
    // ends, so both are unset here. The profile is forgotten while the file system is still in
    // place.
    ~StartupProfile() override
    {
        SetInterfaceLifecycleHooks({});
        SetStartedForLobbyGame(false);
        CConsole::SetInstance(nullptr);
        ResetInterfaceState();
        g_dwNetOptions = 0;
        CPlayerProfile::Forget();
        CSWDFileSystem::SetInstance(nullptr);
    }

    static CSettingsKey InterfaceKey() { return CSettingsKey(CSettingsKey::Root(), "Interface"); }

    std::vector<std::string> opened;

private:
    // Declared first and so destroyed last: the folder outlives the file system and the console.
    testsupport::TempDir m_folder;
    CSWDFileSystem m_files;
    CConsole m_console;
};

TEST_F(StartupProfile, TheFirstPlayerFollowsTheLastPlayersSetting)
{
    ASSERT_NE(CreatePlayerProfile(u"Startup Anna"), 0);
    ASSERT_NE(CreatePlayerProfile(u"Startup Other"), 0);
    struct Case
    {
        const char* name;
        int32_t option;
        // The last player's value: a string, a number (not a name), or none.
        const char* lastPlayer;
        // Used with a null lastPlayer: the value is first removed and then written as the number
        // 7.
        bool numberValue;
        uint32_t pendingBefore;
        bool scriptRuns;
        bool loaded;
        uint32_t pendingAfter;
    };
    // With the option off, a loaded profile puts screen 1 in the low bits only if they are empty:
    // 0x20000 becomes 0x20001 with its high bit kept, while 0x0305 stays as it is.
    const Case cases[] = {
        {"no name runs the profile script", 1, nullptr, false, 0, true, false, 0},
        {"a number counts as no name", 1, nullptr, true, 0, true, false, 0},
        {"a known name loads the profile", 1, "Startup Anna", false, 0, false, true, 0},
        {"an unknown name loads nothing", 1, "Startup Nobody", false, 0, false, false, 0},
        {"option off: loaded, the main menu comes first", 0, "Startup Anna", false, 0x20000, false, true, 0x20001},
        {"option off: a screen already pending stays", 0, "Startup Anna", false, 0x0305, false, true, 0x0305},
        {"option off: no profile, no menu", 0, "Startup Nobody", false, 0, false, false, 0},
        {"option off: no name runs no script", 0, nullptr, false, 0, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetInterfaceState();
        opened.clear();
        // Another profile is current before (loading it writes the setting, so the case's value follows).
        ASSERT_NE(CPlayerProfile::Load(u"Startup Other"), 0);
        CSettingsKey key = InterfaceKey();
        if (c.lastPlayer != nullptr)
            key.SetString("LastPlayer", c.lastPlayer);
        else
            key.RemoveUserValue("LastPlayer");
        if (c.numberValue)
            key.SetDword("LastPlayer", 7);
        // Set after the reset and the load above, so that the start-up finds exactly the case's
        // values.
        GetInterfaceState().startupProfile = c.option;
        GetInterfaceState().pendingMenuScreen = c.pendingBefore;

        InitGameInterface();

        EXPECT_EQ(opened.size(), c.scriptRuns ? 1u : 0u);
        // The size check above does not end the test when it fails, so front() needs its own guard
        // against an empty list.
        if (c.scriptRuns && !opened.empty())
        {
            EXPECT_EQ(opened.front(), "Players\\player_init.con");
        }
        // Where loaded is false, this asks only that Anna is not current; the profile loaded
        // before the start-up may remain.
        EXPECT_EQ(CPlayerProfile::GetCurrentName() == CWStr(u"Startup Anna"), c.loaded);
        EXPECT_EQ(GetInterfaceState().pendingMenuScreen, c.pendingAfter);
    }
}

TEST_F(StartupProfile, TheMachinesNameCountsAndALoadWritesTheUsersValue)
{
    ASSERT_NE(CreatePlayerProfile(u"Startup Bea"), 0);
    // Without a user's value, only the machine's store, filled next, can supply the name.
    InterfaceKey().RemoveUserValue("LastPlayer");
    platform::SettingsStore machine(platform::SettingsStore::MachineFilePath(), true);
    ASSERT_TRUE(machine.Set(std::string(CSettingsKey::kProgramKey) + "\\Interface", "LastPlayer",
                            platform::SettingsValue::FromString("Startup Bea")));
    EXPECT_EQ(ReadLastPlayerName(), CStr("Startup Bea"));

    InitGameInterface();
    EXPECT_EQ(CPlayerProfile::GetCurrentName(), CWStr(u"Startup Bea"));
    platform::SettingsValue user;
    // The user's value was removed above, so finding it here shows that loading the profile wrote
    // it.
    ASSERT_TRUE(InterfaceKey().QueryUserValue("LastPlayer", user));
    EXPECT_EQ(user.type, platform::SettingsType::String);
    EXPECT_EQ(user.data, "Startup Bea");

    // Characters the 8-bit form cannot hold are written as "-".
    WriteLastPlayerName(u"Startup \u4e00");
    EXPECT_EQ(ReadLastPlayerName(), CStr("Startup -"));
}

TEST_F(StartupProfile, ALobbyStartOpensTheLobbyScreenAndTheNetworkOptionComesBack)
{
    // With the start-up option on, a missing name would ask for the profile script, which gives
    // the check for no opened script its meaning.
    InterfaceKey().RemoveUserValue("LastPlayer");
    SetStartedForLobbyGame(true);
    StoredOptionsSession session;
    TServiceInstall<CNetSession> install(&session);
    {
        // Constructing the interface is enough to run the start-up here. The inner scope ends it
        // before the installed session goes away.
        CGameInterface gameInterface;
        EXPECT_EQ(GetInterfaceState().pendingMenuScreen, 0x1FF0Fu);
        // Neither a profile nor the profile script: the lobby chooses the player.
        EXPECT_TRUE(opened.empty());
        // The value comes from the session's GetStoredOptions; the fixture's destructor sets the
        // global back to 0 for the next test.
        EXPECT_EQ(g_dwNetOptions.load(), 0x1u);
    }
}

} // namespace
