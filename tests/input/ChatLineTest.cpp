/*
 * Follows a line typed by the player from the key presses to where it ends up: the network chat,
 * the lobby or the console. Recording versions of the session and the lobby and one console
 * command write to a shared log, and the tests compare that log as a whole, so the order of calls
 * counts as well. The fixture installs them around a headless interface and puts the globals back
 * afterwards. The tests call SubmitCommandLine and NextChatTarget directly, and in the last one
 * drive the real input window by keys.
 */
#include "ui/CommandLine.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CTranslationTable.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "lobby/services/LobbyServices.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/InterfaceControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace chat_line_test
{

// The shared record of what was called. It is a global because the console command is a plain
// function with no object to write to; SetUp and the single cases empty it.
std::vector<std::string> g_log;

std::string Narrow(const CWStr& text)
{
    return text.ToStr().c_str();
}

int32_t Summary()
{
    g_log.push_back("console Game.Summary");
    return 1;
}

// Logs chat lines and changes of the voice targets. It also keeps the targets it is given, so the
// code under test reads back what was set.
class RecordingSession : public CNetSession
{
public:
    void SendChatMessage(const CWStr& text, uint32_t mask) override
    {
        g_log.push_back("chat '" + Narrow(text) + "' " + std::to_string(mask));
    }
    int32_t GetVoiceSwitch() override { return voice; }
    uint32_t GetVoiceTargets() override { return voiceTargets; }
    void SetVoiceTargets(uint32_t mask) override
    {
        voiceTargets = mask;
        g_log.push_back("voice " + std::to_string(mask));
    }
    int32_t voice = 0;
    uint32_t voiceTargets = 0;
};

class RecordingLobby : public CLobbyService
{
public:
    int32_t RunChatCommand(const CWStr& line) override
    {
        g_log.push_back("lobby '" + Narrow(line) + "'");
        return 1;
    }
};

// Read by the isLobbyGame hook at the moment of the call, so a case can change it without setting
// the hooks again.
int32_t g_lobbyGame = 0;

constexpr int32_t NetworkGame = 2;
constexpr int32_t SinglePlayerGame = 0;

class ChatLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The interface state is reset before the harness is built on it, and TearDown resets it
        // again after the harness is gone.
        ResetInterfaceState();
        ui = std::make_unique<testsupport::UiHarness>();
        g_log.clear();
        g_lobbyGame = 0;
        UiHooks hooks;
        hooks.isLobbyGame = []
        {
            return g_lobbyGame;
        };
        SetUiHooks(hooks);
        console.AddEntry(CConsoleVar().InitCommandRetInt("Game.Summary", Summary));
        CConsole::SetInstance(&console);
        // The chosen chat target outlives a window and a test, so it starts from 0, everyone, here
        // and is put back at the end.
        ChatTargetIndex() = 0;
    }
    void TearDown() override
    {
        // The console is a member of the fixture, so the global pointer to it has to be cleared
        // before the fixture goes.
        CConsole::SetInstance(nullptr);
        SetUiHooks(UiHooks());
        ResetTranslations();
        ui.reset();
        ResetInterfaceState();
        ChatTargetIndex() = 0;
    }

    // The input line is found as the window with the focus. Null means that no dialog has it,
    // which is how the tests see that the line was closed.
    static CIfDialog* LineWindow() { return dynamic_cast<CIfDialog*>(CIfDesktop::GetFocusWindow()); }
    static CIfEdit* LineEdit()
    {
        CIfDialog* window = LineWindow();
        return window != nullptr ? dynamic_cast<CIfEdit*>(window->GetControl(CommandLineEditId)) : nullptr;
    }
    static void Type(const char* text)
    {
        // A typed character travels in the bits above the low byte, with 0 as the virtual key: 'G'
        // is sent as 0x4700. The cast to uint8_t keeps a character above 127 from being
        // sign-extended over the higher bits.
        for (const char* c = text; *c != 0; ++c)
            CIfDesktop::OnKeyDown(static_cast<uint32_t>(static_cast<uint8_t>(*c)) << 8, 0);
    }
    static void Key(uint32_t virtualKey) { CIfDesktop::OnKeyDown(virtualKey, 0); }

    std::unique_ptr<testsupport::UiHarness> ui;
    CConsole console;
    RecordingSession session;
    RecordingLobby lobby;
    // Declared after the session and the lobby, so both installations end before the objects they
    // point to are destroyed.
    TServiceInstall<CNetSession> sessionInstall{&session};
    TServiceInstall<CLobbyService> lobbyInstall{&lobby};
};

TEST_F(ChatLineTest, EnteredTextGoesToChatTheLobbyOrTheConsole)
{
    // In a network game a line is chat unless a prefix sends it elsewhere: "/ignore x" goes to the
    // lobby if the game came from there, and "@Game.Summary" to the console without its "@". "//x"
    // and "/a" stay chat even in a lobby game, and an empty line is sent too. In a game on this
    // machine the line goes to the console whatever the lobby flag says.
    const struct
    {
        int32_t mode;
        int32_t lobbyGame;
        const char16_t* text;
        uint32_t mask;
        std::string result;
    } cases[] = {
        {NetworkGame, 1, u"//x", 6, "chat '//x' 6"},
        {NetworkGame, 1, u"/ignore x", 6, "lobby '/ignore x'"},
        {NetworkGame, 0, u"/ignore x", 6, "chat '/ignore x' 6"},
        {NetworkGame, 1, u"/a", 6, "chat '/a' 6"},
        {NetworkGame, 0, u"@#x", 0xFFFF, "chat '@#x' 65535"},
        {NetworkGame, 0, u"@Game.Summary", 6, "console Game.Summary"},
        {NetworkGame, 0, u"", 0, "chat '' 0"},
        {SinglePlayerGame, 1, u"Game.Summary", 6, "console Game.Summary"},
        {SinglePlayerGame, 0, u"@#x", 6, ""}, // a console line: no such entry, nothing runs
    };
    for (const auto& c : cases)
    {
        g_log.clear();
        GetInterfaceState().mode = c.mode;
        g_lobbyGame = c.lobbyGame;
        // The console lives through all cases, so the history is measured as a difference. The
        // last case adds a line although no command runs.
        const int32_t history = console.GetHistoryCount();
        SubmitCommandLine(CWStr(c.text), c.mask);
        const std::string label = Narrow(CWStr(c.text));
        if (c.result.empty())
        {
            EXPECT_TRUE(g_log.empty()) << label;
        }
        else
        {
            EXPECT_EQ(g_log, std::vector<std::string>{c.result}) << label;
        }
        // Only console lines typed outside a network game go into the history.
        EXPECT_EQ(console.GetHistoryCount() - history, c.mode == SinglePlayerGame ? 1 : 0) << label;
    }
}

// With voice chat on, voice follows the chat line's target when a line is entered in a network game; a target it
// already has, voice chat off or a game on this machine leave it alone.
TEST_F(ChatLineTest, VoiceTargetsFollowTheChatTarget)
{
    // The first case shows the order: the voice targets change before the line is sent. In the
    // last one "hi" is a console line with no such command, so the log stays empty.
    const struct
    {
        int32_t mode;
        int32_t voice;
        uint32_t before;
        uint32_t mask;
        std::vector<std::string> log;
    } cases[] = {
        {NetworkGame, 1, 0xFFFF, 6, {"voice 6", "chat 'hi' 6"}},
        {NetworkGame, 1, 6, 6, {"chat 'hi' 6"}},
        {NetworkGame, 0, 0xFFFF, 6, {"chat 'hi' 6"}},
        {SinglePlayerGame, 1, 0xFFFF, 6, {}},
    };
    for (const auto& c : cases)
    {
        g_log.clear();
        GetInterfaceState().mode = c.mode;
        session.voice = c.voice;
        session.voiceTargets = c.before;
        SubmitCommandLine(CWStr(u"hi"), c.mask);
        EXPECT_EQ(g_log, c.log) << c.mode << " " << c.voice << " " << c.before;
    }
    session.voice = 0;
}

TEST_F(ChatLineTest, NextChatTargetWalksAlliesNeutralsThenPlayers)
{
    SChatPlayers players;
    // Bit n stands for player n. Players 1 and 2 are allies, 5 is neither ally nor neutral, and
    // the local player 0 is not among them.
    players.qualifying = 0b100110; // players 1, 2 and 5
    players.allies = 0b000110;
    players.neutral = 0;
    players.localNumber = 0;
    players.colours[1] = 0xFF112233u;
    players.names[1] = u"<0xFF00FF00>Eve<icob0w,'tex'>";

    // Index 0 is everyone, 1 the allies, 2 neutrals and allies, and player n has index 3 + n with
    // the mask 1 << n. Player 5 is therefore index 8 with 0b100000. The step from 5 to 8 passes
    // over players 3 and 4, who do not qualify, and going back from 3 reaches the groups.
    const struct
    {
        int32_t from;
        int32_t forward;
        int32_t index;
        uint32_t mask;
    } steps[] = {
        {0, 1, 1, 0b110},    // allies
        {1, 1, 2, 0b110},    // neutral and allies
        {2, 1, 4, 0b10},     // the first other player
        {4, 1, 5, 0b100},    //
        {5, 1, 8, 0b100000}, //
        {8, 1, 0, 0xFFFF},   // round to all
        {0, 0, 8, 0b100000}, // backwards from all: the last player
        {3, 0, 2, 0b110},    //
    };
    for (const auto& s : steps)
    {
        CWStr text;
        int32_t index = s.from;
        uint32_t mask = 0;
        NextChatTarget(players, text, index, mask, s.forward);
        EXPECT_EQ(index, s.index) << s.from << (s.forward != 0 ? " down" : " up");
        EXPECT_EQ(mask, s.mask) << s.from;
        EXPECT_FALSE(text.IsEmpty());
    }

    CWStr text;
    int32_t index = 0;
    uint32_t mask = 0;
    NextChatTarget(players, text, index, mask, 1);
    // No translation is loaded for the key, so the key itself is the label.
    EXPECT_EQ(Narrow(text), "translateChatToAllies");
    index = 3;
    NextChatTarget(players, text, index, mask, 1);
    EXPECT_EQ(Narrow(text), "<0xff112233>translateChatToUser<*>")
        << "the label of a player is its colour and the translated text";

    // The name comes from the player's peer: it shows as typed, its brackets load and colour nothing.
    CTranslationTable::Get().Set("translateChatToUser", CWStr(u"To %s"));
    // The call before moved the index on to 4, so it is put back to reach player 1 again.
    index = 3;
    NextChatTarget(players, text, index, mask, 1);
    EXPECT_EQ(Narrow(text), "<0xff112233>To <<>0xFF00FF00>Eve<<>icob0w,'tex'><*>");
    ResetTranslations();

    // With the neutrals empty as well, both group entries would address nobody and are passed
    // over: from 0 straight to player 1 at index 3 + 1 = 4.
    players.allies = 0;
    index = 0;
    NextChatTarget(players, text, index, mask, 1);
    EXPECT_EQ(index, 2 + 2) << "no allies: straight to the first player";

    // Nobody qualifies, so there is no target to step to. Index, mask and text start with old
    // values to show that the call clears all three.
    SChatPlayers alone;
    index = 5;
    mask = 7;
    text = u"old";
    NextChatTarget(alone, text, index, mask, 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(mask, 0u);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(ChatLineTest, TheConsoleLineRunsWhatIsTypedAndWalksTheHistory)
{
    GetInterfaceState().mode = SinglePlayerGame;
    OpenCommandLineWindow();
    ASSERT_NE(LineEdit(), nullptr);
    EXPECT_EQ(LineWindow()->GetControl(CommandLineLabelId), nullptr) << "no target label outside a network game";

    // 0x26 and 0x28 are the virtual keys for up and down.
    Key(0x26);
    EXPECT_TRUE(LineEdit()->GetText().IsEmpty()) << "up with an empty history shows nothing";
    Key(0x28);
    EXPECT_TRUE(LineEdit()->GetText().IsEmpty());

    Type("Game.Summary");
    // Enter is sent with both parts, the virtual key 0x0D in the low byte and the character 13
    // above it.
    Key(0x0D | 13u << 8);
    EXPECT_EQ(g_log, std::vector<std::string>{"console Game.Summary"});
    EXPECT_EQ(LineWindow(), nullptr) << "Enter closes the line";
    ASSERT_EQ(console.GetHistoryCount(), 1);

    // Puts a second line into the history without typing it, so the walk below has two entries to
    // move between.
    console.ExecuteLine("second", 1, 0);
    OpenCommandLineWindow();
    // Up goes from the newest line to the oldest and stays there on a further press; down comes
    // back to the newest and stays there, without emptying the line.
    const struct
    {
        uint32_t key;
        const char* shown;
    } walk[] = {{0x26, "second"}, {0x26, "Game.Summary"}, {0x26, "Game.Summary"}, {0x28, "second"}, {0x28, "second"}};
    for (const auto& w : walk)
    {
        Key(w.key);
        EXPECT_EQ(Narrow(LineEdit()->GetText()), w.shown);
    }

    g_log.clear();
    Key(0x1B);
    EXPECT_EQ(LineWindow(), nullptr) << "Escape closes the line";
    EXPECT_TRUE(g_log.empty()) << "and runs nothing";
}

} // namespace chat_line_test
