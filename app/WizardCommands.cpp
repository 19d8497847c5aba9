#include "app/WizardCommands.h"

#include "app/NetConsoleWords.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/ConsoleNames.h"
#include "core/Format.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/services/NetSession.h"
#include "core/TraceLog.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"

#include <mutex>
#include <string>
#include <vector>

namespace
{

// The chat lines received since the wizard took the session's events (the session's thread may add to them).
std::mutex g_wizardChatMutex;
std::vector<std::string> g_wizardChats;

std::string WizardNarrow(const CWStr& text)
{
    return text.ToStr().c_str();
}

void WizardChat(int32_t slot, const char16_t* text, uint32_t /*context*/)
{
    const CWStr line(text != nullptr ? text : u"");
    TraceLog("Wizard: chat %d %s\n", slot, WizardNarrow(line).c_str());
    {
        const std::lock_guard lock(g_wizardChatMutex);
        g_wizardChats.push_back(WizardNarrow(line));
    }
    CNetworkWizard::OnChatReceived(slot, line);
}

void WizardLeft(int32_t slot, const char16_t* /*name*/, uint32_t /*context*/)
{
    TraceLog("Wizard: player left %d\n", slot);
    CNetworkWizard::OnPlayerLeft(slot);
}

int32_t SeatedHumans()
{
    int32_t count = 0;
    for (const CNetworkWizard::SSlot& slot : CNetworkWizard::m_aSlots)
        if (slot.nType == wizardmsg::SlotHuman && slot.nPlayer >= 0)
            ++count;
    return count;
}

// Every seated client is ready (the host has no ready state).
bool ClientsReady()
{
    for (size_t b = 0; b < CNetworkWizard::m_aSlots.size(); ++b)
    {
        const CNetworkWizard::SSlot& slot = CNetworkWizard::m_aSlots[b];
        if (slot.nType != wizardmsg::SlotHuman || slot.nPlayer < 0)
            continue;
        if (CNetworkWizard::IdOfPlayer(slot.nPlayer) == CDPNetBase::GetHostId())
            continue;
        if ((CNetworkWizard::m_dwReadyMask & (1u << b)) == 0)
            return false;
    }
    return true;
}

// Whether a condition of Wizard.When holds; false with a trace line for one that cannot be read.
bool ConditionHolds(const std::string& name, const std::string& argument, bool& valid)
{
    uint32_t n = 0;
    valid = true;
    if (name == "alone")
        return netconsole::ActiveSessionPlayers() <= 1;
    if (name == "chat")
    {
        const std::lock_guard lock(g_wizardChatMutex);
        for (const std::string& line : g_wizardChats)
            if (line == argument)
                return true;
        return false;
    }
    if (!netconsole::ParseNumber(argument, UINT32_MAX, n))
    {
        valid = false;
        return false;
    }
    if (name == "players")
        return netconsole::ActiveSessionPlayers() >= static_cast<int32_t>(n);
    if (name == "humans")
        return SeatedHumans() >= static_cast<int32_t>(n);
    if (name == "settled")
        return SeatedHumans() >= static_cast<int32_t>(n) && ClientsReady();
    if (name == "chats")
    {
        const std::lock_guard lock(g_wizardChatMutex);
        return g_wizardChats.size() >= n;
    }
    valid = false;
    return false;
}

void QueueNextFrame(const std::string& line)
{
    if (CConsole* console = CConsole::GetInstance())
        console->QueueTimed(1, 0, 0, 1, line.c_str());
}

} // namespace

int32_t WizardSetupCommand()
{
    if (!CDPNetBase::IsActive())
    {
        TraceLog("Wizard.Setup: no network session\n");
        return 0;
    }
    const bool hosting = (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0;
    CNetworkWizard::InstallSessionHooks();
    CDPNetBase::OnChatText = {WizardChat, 0};
    CDPNetBase::OnPlayerLeft = {WizardLeft, 1319};
    CNetworkWizard::SetState(hosting ? CNetworkWizard::StateHostSetup : CNetworkWizard::StateClientSetup);
    const int32_t handlers = CNetworkWizard::RegisterHandlers();
    CNetworkWizard::BuildAIList(1);
    TraceLog("Wizard.Setup %s, %d handlers\n", hosting ? "host" : "client", handlers);
    // The host's own player was created before the wizard listened: it is seated now, as its creation would.
    if (hosting)
        CNetworkWizard::OnPlayerJoined(CDPNetBase::FindSlot(CDPNetBase::GetLocalId()));
    return 1;
}

int32_t WizardHelloCommand()
{
    const int32_t result = CNetworkWizard::BuildScriptsList();
    TraceLog("Wizard.Hello %d scripts, %d\n", static_cast<int32_t>(CNetworkWizard::m_aFiles.size()), result);
    return result;
}

int32_t WizardReadyCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    uint32_t ready = 0;
    if (!netconsole::ParseNumber(netconsole::SplitWord(rest), 1, ready))
    {
        TraceLog("Wizard.Ready: 0|1\n");
        return 0;
    }
    const std::vector<uint8_t> message = wizardmsg::WriteClientReady({CDPNetBase::GetLocalId(), ready});
    return CDPNetBase::SendTo(message.data(), message.size(), CDPNetBase::GetHostId());
}

int32_t WizardStatusCommand()
{
    std::string slots;
    for (const CNetworkWizard::SSlot& slot : CNetworkWizard::m_aSlots)
    {
        if (!slots.empty())
            slots += ' ';
        switch (slot.nType)
        {
            case wizardmsg::SlotEmpty:
                slots += "-";
                break;
            case wizardmsg::SlotClosed:
                slots += "x";
                break;
            case wizardmsg::SlotComputer:
                slots += "ai:" + std::to_string(slot.nPlayer);
                break;
            case wizardmsg::SlotHuman:
                slots += "h:";
                slots += slot.nPlayer >= 0 && slot.nPlayer < CDPNetBase::MaxSlots
                             ? WizardNarrow(CDPNetBase::m_aPlayers[static_cast<size_t>(slot.nPlayer)].strName)
                             : std::string("?");
                break;
            default:
                slots += "?";
                break;
        }
        slots += "/" + std::to_string(slot.nRace);
    }
    TraceLog("Wizard.Status ready=0x%02X slots=%s\n", CNetworkWizard::m_dwReadyMask, slots.c_str());
    if ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0)
    {
        uint32_t present = 0;
        for (int32_t i = 0; i < CDPNetBase::MaxSlots; ++i)
            if ((CDPNetBase::m_aPlayers[static_cast<size_t>(i)].dwFlags & CDPNetBase::SLOT_ACTIVE) != 0)
                present |= 1u << i;
        int32_t complete = 0;
        std::string masks;
        for (const CNetworkWizard::SFileRecord& record : CNetworkWizard::m_aFiles)
        {
            if ((record.dwHaveMask & present) == present)
                ++complete;
            masks += StrFormat(" 0x%02X", record.dwHaveMask);
        }
        TraceLog("Wizard.Files records=%d complete=%d present=0x%02X have%s\n",
                 static_cast<int32_t>(CNetworkWizard::m_aFiles.size()), complete, present, masks.c_str());
    }
    return 1;
}

int32_t WizardWhenCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    const std::string whole = rest;
    const std::string name = netconsole::SplitWord(rest);
    std::string argument;
    if (name != "alone")
        argument = netconsole::SplitWord(rest);
    bool valid = true;
    const bool holds = ConditionHolds(name, argument, valid);
    if (!valid || rest.empty())
    {
        TraceLog("Wizard.When: players|humans|settled|chats N, chat TEXT or alone, then LINE\n");
        return 0;
    }
    QueueNextFrame(holds ? rest : std::string(ConsoleNames::WizardWhen) + " " + whole);
    return 1;
}

void ResetWizardCommands()
{
    const std::lock_guard lock(g_wizardChatMutex);
    g_wizardChats.clear();
}

void RegisterWizardConsoleEntries()
{
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetInt(ConsoleNames::WizardSetup, WizardSetupCommand)
                           .SetHelp("Wizard.Setup: the set-up wizard takes the session's events and messages."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetInt(ConsoleNames::WizardHello, WizardHelloCommand)
                           .SetHelp("Wizard.Hello: this computer's scripts list; a client reports it to the host."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::WizardReady, WizardReadyCommand)
                           .SetHelp("Wizard.Ready 0|1: a client's ready state to the host."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetInt(ConsoleNames::WizardStatus, WizardStatusCommand)
                           .SetHelp("Wizard.Status: the slot table, the ready mask and the file table to the trace."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::WizardWhen, WizardWhenCommand)
                           .SetHelp("Wizard.When COND LINE: runs the line once the condition holds (players, humans, "
                                    "settled or chats N, chat TEXT, alone)."));
}
