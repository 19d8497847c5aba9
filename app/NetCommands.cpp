/*
 * Turns console lines into calls on the network session and writes the session's events to the
 * trace. RegisterNetConsoleEntries binds the commands; hosting and joining first go through
 * OpenSession, which sets the trace hooks before the session is used. The hooks also drive
 * postponed work: list entries and departures release waiting lines, and a failed search may queue
 * another join. Such work goes through the console's timed queue instead of running inside the
 * hook. The waiting lines are shared under a mutex, and ResetNetCommands drops them together with
 * the join being retried.
 */
#include "app/NetCommands.h"

#include "app/NetConsoleWords.h"
#include "app/NetVoiceCommands.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CGuid.h"
#include "core/CSWDFileInfo.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/ConsoleNames.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/CHostEntry.h"
#include "core/Network2/services/NetSession.h"
#include "core/TraceLog.h"
#include "netgame/CNetworkWizard.h"
#include "platform/ComputerName.h"
#include "platform/net/PeerSession.h"
#include "platform/net/PeerSessionTypes.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Lines waiting for a number of players.
struct SWaitingLine
{
    // The smallest number of players that releases the line, or -1 for a line that waits until at
    // most one is left.
    int32_t players = 0;
    std::string line;
};
// Guards g_waitingLines and is held only while the list is read or changed, not while the console
// is called. It is not recursive, so no holder may call ReleaseWaitingLines.
std::mutex g_waitingMutex;
std::vector<SWaitingLine> g_waitingLines;
// The arguments of a join that waits for a running game open to joiners (empty: none).
std::string g_joinRunning;
// How soon a search that found no open game starts again (game-thread ticks of the waiting peer).
constexpr uint32_t JoinRunningRetryTicks = 15;

std::string Narrow(const char16_t* text)
{
    // The returned string is copied before the temporaries die at the end of the statement, so the
    // pointer into them is still good. Null text gives an empty string.
    return text != nullptr ? CWStr(text).ToStr().c_str() : "";
}

// Splits off the first word; the rest without the blanks that follow it.
std::string TakeWord(std::string& text)
{
    std::string word = netconsole::SplitWord(text);
    // Blanks at the end of the line go as well, so that callers can take an empty rest to mean
    // that no argument is left: a blank after the port does not become a password.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return word;
}

// Lines whose number of players is reached run at the next frame (never inside the session's own step).
void ReleaseWaitingLines()
{
    // Due lines are gathered under the lock and queued after it is released, so a console call
    // that led back here would not block on the mutex.
    std::vector<std::string> due;
    {
        const std::lock_guard lock(g_waitingMutex);
        const int32_t players = netconsole::ActiveSessionPlayers();
        for (auto it = g_waitingLines.begin(); it != g_waitingLines.end();)
        {
            // A line waiting for the others to leave has the count -1.
            if (it->players < 0 ? players <= 1 : it->players <= players)
            {
                // With 3 players, lines for 2 and 3 go and a line for 4 stays; a line with -1 goes
                // at 1 or 0. The text is moved out before erase destroys its entry, and erase
                // already gives the next position, so only the other branch advances.
                due.push_back(std::move(it->line));
                it = g_waitingLines.erase(it);
            }
            else
                ++it;
        }
    }
    CConsole* console = CConsole::GetInstance();
    for (const std::string& line : due)
    {
        if (console != nullptr)
            console->QueueTimed(1, 0, 0, 1, line.c_str());
    }
}

void TracePlayerListEntry(int32_t slot, const char16_t* name, uint32_t /*context*/)
{
    // A negative slot stands for no player: it is traced as a dash, and neither the name nor the
    // waiting lines are looked at.
    if (slot < 0)
    {
        TraceLog("Net: player list -\n");
        return;
    }
    TraceLog("Net: player list %d %s\n", slot, Narrow(name).c_str());
    ReleaseWaitingLines();
}

// Only traces; lines waiting for players are released by list entries, departures and the two
// waiting commands.
void TracePlayerJoined(int32_t slot, const char16_t* name, uint32_t /*context*/)
{
    TraceLog("Net: player joined %d %s\n", slot, Narrow(name).c_str());
}

void TracePlayerLeft(int32_t slot, const char16_t* name, uint32_t /*context*/)
{
    TraceLog("Net: player left %d %s\n", slot, Narrow(name).c_str());
    // A departure can bring the count down to one, which is what the lines of Net.WhenAlone wait
    // for.
    ReleaseWaitingLines();
}

void TraceChat(int32_t slot, const char16_t* text, uint32_t /*context*/)
{
    TraceLog("Net: chat %d %s\n", slot, Narrow(text).c_str());
}

void TraceConnectResult(int32_t result, uint32_t /*context*/, const uint8_t* /*data*/, uint32_t /*size*/)
{
    // The table is indexed by the negated result, so -2 gives "full". Its seven texts cover 0 to
    // -6, and the range test below must change with it; other values are named by the peer layer.
    static constexpr const char* Codes[] = {"connected",    "failed",         "full",     "game file missing",
                                            "join refused", "join cancelled", "host lost"};
    const char* name =
        result <= 0 && result >= -6 ? Codes[-result] : platform::net::ResultName(static_cast<uint32_t>(result));
    TraceLog("Net: connect result %d %s\n", result, name);
    // A search that found no game open to joiners starts again a little later (never inside the session's step).
    if (result == -1 && !g_joinRunning.empty())
    {
        // Queues the whole command again with its kept arguments, so each new attempt opens a
        // fresh session. A result other than -1, success included, ends the retrying by clearing
        // the kept text.
        if (CConsole* console = CConsole::GetInstance())
            console->QueueTimed(JoinRunningRetryTicks, 0, 0, 1, ("Net.JoinRunning " + g_joinRunning).c_str());
    }
    else if (result != -1)
        g_joinRunning.clear();
}

void TraceHostListEntry(CHostEntry* entry, uint32_t /*context*/)
{
    if (entry == nullptr)
        return;
    TraceLog("Net: host %s\n", Narrow(entry->strSessionName.c_str()).c_str());
}

// Traces the file's id with the name the file system finds for it. While a running game is being
// joined, the id also goes on to the session as four words, read at bytes 0, 4, 8 and 12.
void TraceFileReceived(int32_t slot, const uint8_t* fileId, uint32_t /*context*/)
{
    const CGuid id = CGuid::FromBytes(fileId);
    CStr name;
    CSWDFileSystem::Instance().GetNameByGuid(name, id);
    TraceLog("Net: file received %d %s %s\n", slot, id.ToText().data(), name.c_str());
    // A joiner of a running game loads the host's saved game after the receive step.
    if ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_JOINING_RUNNING_GAME) != 0 && fileId != nullptr)
        CDPNetBase::OnDynamicConnectionUploadComplete(slot, ReadNetWord(fileId), ReadNetWord(fileId + 4),
                                                      ReadNetWord(fileId + 8), ReadNetWord(fileId + 12));
}

// The slot of a player named by its slot number or its name; -1 when none.
int32_t FindPlayerSlot(const std::string& player)
{
    // A valid slot number wins over a name: "3" means slot 3 even if a player is called 3, and
    // gives -1 when that slot is free. A number beyond the last slot is tried as a name.
    uint32_t number = 0;
    if (netconsole::ParseNumber(player, CDPNetBase::MaxSlots - 1, number))
        return CDPNetBase::m_aPlayers[number].dpnid != 0 ? static_cast<int32_t>(number) : -1;
    // Names must match exactly, upper and lower case included; when two players share a name, the
    // lower slot is taken. A dpnid of 0 marks a slot without a player.
    for (int32_t i = 0; i < CDPNetBase::MaxSlots; ++i)
    {
        const CDPNetBase::SPlayerSlot& slot = CDPNetBase::m_aPlayers[static_cast<size_t>(i)];
        if (slot.dpnid != 0 && slot.strName.ToStr().c_str() == player)
            return i;
    }
    return -1;
}

// Replaces whatever was set in these hooks. The 0 in each pair is the context value, which the
// functions here ignore.
void InstallTraceHooks()
{
    CDPNetBase::OnPlayerListEntry = {TracePlayerListEntry, 0};
    CDPNetBase::OnPlayerJoined = {TracePlayerJoined, 0};
    CDPNetBase::OnPlayerLeft = {TracePlayerLeft, 0};
    CDPNetBase::OnChatText = {TraceChat, 0};
    CDPNetBase::OnConnectResult = {TraceConnectResult, 0};
    CDPNetBase::OnHostListEntry = {TraceHostListEntry, 0};
    CDPNetBase::OnFileReceived = {TraceFileReceived, 0};
}

// A new session of these commands: the old one closed, the provider and the application GUID chosen.
bool OpenSession()
{
    // The hooks are set only once there is a session, and before the caller hosts or searches, so
    // that its first events are traced. After false the caller must stop.
    if (CDPNetBase::Init() == 0)
    {
        TraceLog("Net: no network session could be made\n");
        return false;
    }
    InstallTraceHooks();
    CDPNetBase::SelectServiceProvider(0);
    CDPNetBase::SetApplicationGuidFromFiles();
    return true;
}

// Hosting and joining both use the computer's name as the player's name.
CWStr PlayerName()
{
    return CStr(platform::GetComputerName().c_str()).ToWStr();
}

// Splits off the first word as ADDRESS[:PORT]: the address, and the port (CDPNetBase::NoPort when none is given). The
// address is empty when the port is not a number from 1 to 65534.
std::string TakeAddress(std::string& text, uint32_t& port)
{
    std::string address = TakeWord(text);
    port = CDPNetBase::NoPort;
    // The last colon separates the port: "host:2350" gives "host" and 2350, while "host" alone
    // keeps NoPort. With "host:0" or "host:abc" the address comes back empty, so callers must test
    // the address before they use the port.
    if (const size_t colon = address.rfind(':'); colon != std::string::npos)
    {
        if (!netconsole::ParseNumber(address.substr(colon + 1), 0xFFFE, port) || port == 0)
            address.clear();
        else
            address.resize(colon);
    }
    return address;
}

} // namespace

int32_t NetHostCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    const std::string name = TakeWord(rest);
    const std::string portText = TakeWord(rest);
    // The password is all that remains of the line, blanks inside it included: "Lan 0 two words"
    // gives the name Lan, port 0 and the password "two words".
    const std::string& password = rest;
    uint32_t port = 0;
    if (name.empty() || !netconsole::ParseNumber(portText, 0xFFFF, port))
    {
        TraceLog("Net.Host: NAME PORT [PASSWORD]\n");
        return 0;
    }
    // The trace shows only that a password was given, not its text.
    TraceLog("Net.Host %s %u%s\n", name.c_str(), port, password.empty() ? "" : " ***");
    if (!OpenSession())
        return 0;
    if (CDPNetBase::Host(CStr(name.c_str()).ToWStr(), PlayerName(), CStr(password.c_str()).ToWStr(),
                         static_cast<int32_t>(port)) == 0)
    {
        TraceLog("Net.Host: the session could not be hosted\n");
        // OpenSession has already made a session, so a failed start must close it again.
        CDPNetBase::CloseSession();
        return 0;
    }
    platform::net::PeerSession* peer = CDPNetBase::GetPeer();
    // The port is read back from the peer because with port 0 the number in use is not known
    // beforehand; 0 is shown when there is no peer.
    TraceLog("Net.Host listening on 127.0.0.1:%u\n",
             peer != nullptr ? static_cast<uint32_t>(peer->GetLocalPort()) : 0u);
    return 1;
}

int32_t NetJoinCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    uint32_t port = 0;
    const std::string address = TakeAddress(rest, port);
    const std::string& password = rest;
    if (address.empty())
    {
        TraceLog("Net.Join: ADDRESS[:PORT] [PASSWORD]\n");
        return 0;
    }
    // The default port is filled in for the trace only; the session is still given NoPort and
    // resolves it itself.
    TraceLog("Net.Join %s:%u%s\n", address.c_str(), port == CDPNetBase::NoPort ? CDPNetBase::DefaultPort : port,
             password.empty() ? "" : " ***");
    if (!OpenSession())
        return 0;
    // The search starts only if the address was accepted, and a failure of either step closes the
    // session. The 1 returned below means only that the search began; its outcome comes later
    // through TraceConnectResult.
    if (CDPNetBase::SetHostAddress(CStr(address.c_str()).ToWStr(), port, PlayerName(), CStr(password.c_str()).ToWStr(),
                                   true) == 0 ||
        CDPNetBase::StartEnumHosts() == 0)
    {
        TraceLog("Net.Join: the search for the host could not start\n");
        CDPNetBase::CloseSession();
        return 0;
    }
    return 1;
}

int32_t NetJoinRunningCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    uint32_t port = 0;
    const std::string address = TakeAddress(rest, port);
    // This command takes no password, so anything after the address is refused.
    if (address.empty() || !rest.empty())
    {
        TraceLog("Net.JoinRunning: ADDRESS[:PORT]\n");
        return 0;
    }
    // Kept before the search starts, so that a result of -1 finds the arguments to repeat. The
    // text cannot be null here, since null would have given an empty address above.
    g_joinRunning = text;
    if (!OpenSession())
        return 0;
    // Only a host whose session data says its game takes joiners is connected to.
    if (CDPNetBase::SetHostAddress(CStr(address.c_str()).ToWStr(), port, PlayerName(), CWStr(), false) == 0 ||
        CDPNetBase::StartEnumHosts() == 0)
    {
        TraceLog("Net.JoinRunning: the search for the host could not start\n");
        // No search is under way, so the kept arguments are dropped and no later result can start
        // it again.
        g_joinRunning.clear();
        CDPNetBase::CloseSession();
        return 0;
    }
    return 1;
}

int32_t NetChatCommand(const char* text)
{
    const CWStr line = CStr(text != nullptr ? text : "").ToWStr();
    // The -1 names no single slot: the line goes to every player.
    if (CDPNetBase::SendChat(-1, line) == 0)
    {
        TraceLog("Net.Chat: not sent\n");
        return 0;
    }
    return 1;
}

int32_t NetStatusCommand()
{
    // The lock is held from the flags to the last slot, so that the lines traced belong to one
    // state of the session.
    CDPNetBase::Lock();
    TraceLog("Net.Status flags=0x%08X local=%d\n", CDPNetBase::GetSessionFlags(), CDPNetBase::GetLocalSlot());
    for (int32_t i = 0; i < CDPNetBase::MaxSlots; ++i)
    {
        // A slot is passed over only when its id and its flags are both 0, so one that has lost
        // its id but still carries flags is shown.
        const CDPNetBase::SPlayerSlot& slot = CDPNetBase::m_aPlayers[static_cast<size_t>(i)];
        if (slot.dpnid == 0 && slot.dwFlags == 0)
            continue;
        TraceLog("Net.Status slot %d id=%u flags=0x%X name=%s\n", i, slot.dpnid.load(), slot.dwFlags.load(),
                 slot.strName.ToStr().c_str());
    }
    CDPNetBase::Unlock();
    return 1;
}

int32_t NetCloseCommand()
{
    TraceLog("Net.Close\n");
    CDPNetBase::CloseSession();
    return 1;
}

// Splits the count from the line to run: "2 Net.Chat hello" waits for two players and then runs
// "Net.Chat hello". A missing line or a count above the number of slots is refused.
int32_t NetWhenPlayersCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    const std::string countText = TakeWord(rest);
    uint32_t count = 0;
    if (!netconsole::ParseNumber(countText, CDPNetBase::MaxSlots, count) || rest.empty())
    {
        TraceLog("Net.WhenPlayers: N LINE\n");
        return 0;
    }
    {
        // The inner block ends the lock before ReleaseWaitingLines takes the same mutex; without
        // it the call would deadlock.
        const std::lock_guard lock(g_waitingMutex);
        g_waitingLines.push_back({static_cast<int32_t>(count), rest});
    }
    // The number may be reached already, in which case no further event need come, so the list is
    // checked at once.
    ReleaseWaitingLines();
    return 1;
}

int32_t NetWhenAloneCommand(const char* text)
{
    const std::string line = text != nullptr ? text : "";
    // Only a line of nothing but blanks is refused; any other text is kept unchanged.
    if (line.find_first_not_of(" \t") == std::string::npos)
    {
        TraceLog("Net.WhenAlone: LINE\n");
        return 0;
    }
    {
        const std::lock_guard lock(g_waitingMutex);
        g_waitingLines.push_back({-1, line});
    }
    // With no other player in the session the new line is queued straight away.
    ReleaseWaitingLines();
    return 1;
}

int32_t NetSendFileCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    const std::string player = TakeWord(rest);
    const std::string& name = rest;
    if (player.empty() || name.empty())
    {
        TraceLog("Net.SendFile: PLAYER NAME\n");
        return 0;
    }
    // The lock spans finding the slot and starting the file, so that the slot found is still the
    // same player's when the send begins. Every path below runs on to the single unlock.
    CDPNetBase::Lock();
    const int32_t slot = FindPlayerSlot(player);
    CSWDFileInfo info;
    // The lookup only provides the id for the trace. An unknown name is traced with a default id
    // and still handed to SendFileToSlot, whose result the command returns.
    const bool known = CSWDFileSystem::Instance().Lookup(name.c_str(), info) != nullptr;
    const CGuid id = known && info.guid ? info.guid->GetGuid() : CGuid();
    int32_t started = 0;
    if (slot < 0)
        TraceLog("Net.SendFile: no player %s\n", player.c_str());
    else
    {
        TraceLog("Net.SendFile %s to %d: id %s\n", name.c_str(), slot, id.ToText().data());
        started = CDPNetBase::SendFileToSlot(slot, name.c_str());
    }
    CDPNetBase::Unlock();
    return started;
}

int32_t NetAcceptJoinsCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    const std::string word = TakeWord(rest);
    uint32_t answer = 0;
    // The -1 is compared as text because ParseNumber yields unsigned values. Otherwise a single 0
    // or 1 is accepted: "2" is over the limit and "1 x" has a word too many.
    if (word == "-1")
        CDPNetBase::SetJoinAnswer(-1);
    else if (rest.empty() && netconsole::ParseNumber(word, 1, answer))
        CDPNetBase::SetJoinAnswer(static_cast<int32_t>(answer));
    else
    {
        TraceLog("Net.AcceptJoins: 0|1 (-1 asks)\n");
        return 0;
    }
    TraceLog("Net.AcceptJoins %d\n", CDPNetBase::GetJoinAnswer());
    return 1;
}

int32_t NetOpenRunningGameCommand()
{
    // Refused unless the session's flags say that a game is running; after that the wizard's own
    // result is returned.
    if ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_GAME_RUNNING) == 0)
    {
        TraceLog("Net.OpenRunningGame: no network game runs\n");
        return 0;
    }
    return CNetworkWizard::OpenRunningGame();
}

// Back to asking the user about joins, with no join to retry and no lines waiting. The session
// stays open, and lines already handed to the console's queue are not withdrawn.
void ResetNetCommands()
{
    CDPNetBase::SetJoinAnswer(-1);
    g_joinRunning.clear();
    const std::lock_guard lock(g_waitingMutex);
    g_waitingLines.clear();
}

void RegisterNetConsoleEntries()
{
    RegisterNetVoiceConsoleEntries();
    // The password is the third argument here and the second of Net.Join, hence the 3 and the 2;
    // these numbers must follow any change in the order of the arguments.
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::NetHost, NetHostCommand)
                           .SetSecretFromWord(3)
                           .SetHelp("Net.Host NAME PORT [PASSWORD]: hosts a network session (port 0: any free port)."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::NetJoin, NetJoinCommand)
                           .SetSecretFromWord(2)
                           .SetHelp("Net.Join ADDRESS[:PORT] [PASSWORD]: joins the session hosted at the address."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::NetChat, NetChatCommand)
                           .SetHelp("Net.Chat TEXT: a chat line to every player of the session."));
    // Handlers without a parameter are bound with InitCommandRetInt, those that read the rest of
    // the line with InitCommandRetIntStr.
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetInt(ConsoleNames::NetStatus, NetStatusCommand)
                           .SetHelp("Net.Status: the session's state word and player slots to the trace."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetInt(ConsoleNames::NetClose, NetCloseCommand)
                           .SetHelp("Net.Close: leaves the network session."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::NetWhenPlayers, NetWhenPlayersCommand)
                           .SetHelp("Net.WhenPlayers N LINE: runs the line once the session has N players."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::NetSendFile, NetSendFileCommand)
                           .SetHelp("Net.SendFile PLAYER NAME: sends a file of the file system to a player (a slot "
                                    "number or a name)."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::NetWhenAlone, NetWhenAloneCommand)
                           .SetHelp("Net.WhenAlone LINE: runs the line once every other player has left the session."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::NetAcceptJoins, NetAcceptJoinsCommand)
                           .SetHelp("Net.AcceptJoins 0|1: the answer to every join question of a running game (-1 "
                                    "asks the user)."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::NetJoinRunning, NetJoinRunningCommand)
                           .SetHelp("Net.JoinRunning ADDRESS[:PORT]: joins the running game hosted at the address once "
                                    "it takes joiners (searching again until then)."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetInt(ConsoleNames::NetOpenRunningGame, NetOpenRunningGameCommand)
                           .SetHelp("Net.OpenRunningGame: the running network game takes players who join it."));
    // The entries below are given the addresses of these fields, so this must be a reference to
    // the shared structure; a local copy would be gone when the function returns.
    gamestream::SConsoleTurnParameters& turns = gamestream::ConsoleTurnParameters();
    RegisterConsoleVar(CConsoleVar()
                           .InitInt(ConsoleNames::NetTurnParams, &turns.enabled)
                           .SetHelp("Net.TurnParams: 1 makes a new session take the four turn values below."));
    RegisterConsoleVar(CConsoleVar()
                           .InitInt(ConsoleNames::NetTurnLength, &turns.turnLength)
                           .SetHelp("Net.TurnLength: game-thread ticks of a turn (default 5)."));
    RegisterConsoleVar(CConsoleVar()
                           .InitInt(ConsoleNames::NetTurnSetting, &turns.turnSetting)
                           .SetHelp("Net.TurnSetting: the turn length at 30 ticks a second (default 5)."));
    RegisterConsoleVar(CConsoleVar()
                           .InitInt(ConsoleNames::NetMaxLag, &turns.maxLag)
                           .SetHelp("Net.MaxLag: turns a player's input may lag before the host waits (default 3)."));
    RegisterConsoleVar(
        CConsoleVar()
            .InitInt(ConsoleNames::NetMaxClientDiff, &turns.maxClientDiff)
            .SetHelp("Net.MaxClientDiff: turns the players' executed turns may differ before the host waits "
                     "(default 4)."));
}
