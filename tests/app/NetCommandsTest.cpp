/*
 * Runs the network console commands against a fake peer session, so hosting and joining are
 * checked through CDPNetBase's state. The fixture installs its console and the peer factory in
 * static state, and its destructor takes them out again for the next test. One test types whole
 * lines into the console and reads back the history and the trace; the other calls the command
 * functions directly, where 1 means accepted and 0 refused.
 */
#include "app/NetCommands.h"

#include "core/CConsole.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/services/NetSession.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/MemoryHistoryStore.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using testsupport::MemoryHistoryStore;

// The network commands in a console of their own, on a fake peer session.
class NetCommands : public testing::Test
{
protected:
    NetCommands() : console(std::make_unique<MemoryHistoryStore>(stored))
    {
        CConsole::SetInstance(&console);
        RegisterNetConsoleEntries();
        auto peer = std::make_shared<testsupport::FakePeerSession>();
        fake = peer.get();
        // The lambda holds its own shared_ptr, which keeps the raw pointer in fake valid until the
        // destructor replaces the factory.
        CDPNetBase::SetPeerFactory([peer]() { return peer; });
    }
    ~NetCommands() override
    {
        CDPNetBase::CloseSession();
        CDPNetBase::ClearHooks();
        CDPNetBase::SetPeerFactory({});
        ResetNetCommands();
        CConsole::SetInstance(nullptr);
    }

    // Declared before console because the console's constructor uses it; it is also destroyed
    // after the console.
    std::string stored;
    CConsole console;
    testsupport::FakePeerSession* fake = nullptr;
};

// A password typed with Net.Host or Net.Join reaches the session, but neither the history kept on disk nor the
// trace log.
TEST_F(NetCommands, PasswordsStayOutOfTheHistoryAndTheTrace)
{
    testsupport::TraceLogCapture trace;
    const struct
    {
        const char* line;
        const char* kept;
    } cases[] = {
        {"Net.Host game 0 hunter2", "Net.Host game 0 ***"},
        {"Net.Join 127.0.0.1:7000 hunter2", "Net.Join 127.0.0.1:7000 ***"},
        {"Net.Join 127.0.0.1 two words", "Net.Join 127.0.0.1 ***"},
    };
    for (const auto& c : cases)
    {
        console.ExecuteLine(c.line, 1, 1);
        EXPECT_STREQ(console.GetHistoryEntry(console.GetHistoryCount() - 1), c.kept);
    }
    // These read what the table's last line left behind: everything after the address is one
    // password, its space included.
    EXPECT_NE(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_CONNECT_FIRST_HOST, 0u) << "the join went on";
    EXPECT_EQ(CDPNetBase::m_strPassword.ToStr(), "two words");
    EXPECT_EQ(stored.find("hunter2"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("two words"), std::string::npos) << stored;
    // Without this flag the loop would also pass on an empty trace.
    bool listening = false;
    for (const std::string& line : trace.Lines())
    {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        EXPECT_EQ(line.find("two words"), std::string::npos) << line;
        listening = listening || line == "Net.Host listening on 127.0.0.1:0";
    }
    EXPECT_TRUE(listening);
}

TEST_F(NetCommands, HostJoinAndCloseDriveTheSession)
{
    ASSERT_EQ(NetHostCommand("game 0 secret"), 1);
    EXPECT_TRUE(fake->Hosting());
    EXPECT_EQ(fake->Desc().password, "secret");
    EXPECT_NE(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING, 0u);
    EXPECT_EQ(NetCloseCommand(), 1);
    EXPECT_EQ(CDPNetBase::GetSessionFlags(), 0u);

    // No port is given, so the default one must be filled in.
    ASSERT_EQ(NetJoinCommand("127.0.0.1"), 1);
    ASSERT_TRUE(CDPNetBase::GetHostAddress().has_value());
    EXPECT_EQ(CDPNetBase::GetHostAddress()->port, CDPNetBase::DefaultPort);
    EXPECT_NE(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_CONNECT_FIRST_HOST, 0u);

    // 70000 is above 65535, the highest port number.
    const char* bad[] = {"", "game", "game port", "game 70000"};
    for (const char* text : bad)
        EXPECT_EQ(NetHostCommand(text), 0) << text;
    // Port 0 is refused here, though Net.Host takes it above.
    for (const char* text : {"", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:x"})
        EXPECT_EQ(NetJoinCommand(text), 0) << text;
    EXPECT_EQ(NetWhenPlayersCommand("2"), 0);
    EXPECT_EQ(NetWhenPlayersCommand("9 Net.Status"), 0);
}

} // namespace
