/*
 * Holds the static state of the multiplayer set-up and connects it to the network session.
 * InstallSessionHooks gives CDPNetBase small adapter functions that pass joins, leaves, chat,
 * found hosts and connect results on to the wizard's static methods, and RegisterHandlers does the
 * like for the set-up messages. CreateStartTask sets FlagStarting and hands the session a
 * countdown task that counts as active only while that bit stays set. The lookups at the end
 * translate between session player numbers, session ids and set-up slots, which are three separate
 * numberings.
 */
#include "netgame/CNetworkWizard.h"

#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/services/NetSession.h"
#include "netgame/WizardMessages.h"

#include <chrono>

CRefCountedPtr<CIfDialog> CNetworkWizard::m_pDialog;
uint32_t CNetworkWizard::m_dwFlags = 0;
CScriptInstance* CNetworkWizard::m_pGameTypeScript = nullptr;
CCompiledScript* CNetworkWizard::m_pGameTypeModule = nullptr;
std::array<CNetworkWizard::SSlot, CNetworkWizard::MaxSlots> CNetworkWizard::m_aSlots;
std::array<CRPGCharacterData, CNetworkWizard::MaxSlots> CNetworkWizard::m_aHeroes;
NetSaveLists CNetworkWizard::m_aSaveLists;
CRefCountedPtr<CIfWindow> CNetworkWizard::m_pNoteWindow;
CRefCountedPtr<CNetStartTask> CNetworkWizard::m_pStartTask;
int32_t CNetworkWizard::m_nCountdown = 0;
uint32_t CNetworkWizard::m_dwReadyMask = 0;
CGuid CNetworkWizard::m_guidLoadSave;
CWStr CNetworkWizard::m_strLoadSaveName;
int32_t CNetworkWizard::m_bSaveMissing = 0;
int32_t CNetworkWizard::m_bAutoHero = 0;
int32_t CNetworkWizard::m_bStartPending = 0;
int32_t CNetworkWizard::m_bReenableReady = 0;
int32_t CNetworkWizard::m_bFrontEndRPGMode = 0;
int32_t CNetworkWizard::m_bRPG = 0;
int32_t CNetworkWizard::m_bRandomPositions = 0;
int32_t CNetworkWizard::m_bDynamicConnect = 0;
uint32_t CNetworkWizard::m_dwGameSeed = 0;
std::vector<CGuid> CNetworkWizard::m_aAIScripts;
std::vector<CWStr> CNetworkWizard::m_aAINames;
std::vector<CNetworkWizard::SFileRecord> CNetworkWizard::m_aFiles;
std::vector<CNetworkWizard::SLevelRecord> CNetworkWizard::m_aLevels;
CGuid CNetworkWizard::m_guidGameType;
CGuid CNetworkWizard::m_guidLevel;
std::vector<CGuid> CNetworkWizard::m_aSharedLevelScripts;
std::vector<uint32_t> CNetworkWizard::m_aStartRandoms;
std::vector<CHostEntryPtr> CNetworkWizard::m_aSessions;
// -1 stands for no selection, since 0 is the first line of the sessions list.
int32_t CNetworkWizard::m_nSelectedSession = -1;
int32_t CNetworkWizard::m_nDownloadPercent = 0;
int32_t CNetworkWizard::m_bReceivingShown = 0;

namespace
{

// The wizard's answers to the session's hooks, in the shapes the session calls.
void WizardPlayerListEntry(int32_t /*slot*/, const char16_t* /*name*/, uint32_t /*context*/) {}

void WizardPlayerJoined(int32_t slot, const char16_t* /*name*/, uint32_t /*context*/)
{
    CNetworkWizard::OnPlayerJoined(slot);
}

void WizardPlayerLeft(int32_t slot, const char16_t* /*name*/, uint32_t /*context*/)
{
    CNetworkWizard::OnPlayerLeft(slot);
}

void WizardChatText(int32_t slot, const char16_t* text, uint32_t /*context*/)
{
    CNetworkWizard::OnChatReceived(slot, CWStr(text));
}

int32_t WizardHostChange(uint32_t hosting, uint32_t context)
{
    return CNetworkWizard::OnSessionTerminated(hosting, context);
}

void WizardFileReceived(int32_t slot, const uint8_t* fileId, uint32_t /*context*/)
{
    // A null id is passed on as a default CGuid, so FromBytes never reads through a null pointer.
    CNetworkWizard::OnFileReceived(slot, fileId != nullptr ? CGuid::FromBytes(fileId) : CGuid());
}

void WizardHostListEntry(CHostEntry* entry, uint32_t context)
{
    CNetworkWizard::OnSessionFound(entry, context);
}

void WizardConnectResult(int32_t result, uint32_t context, const uint8_t* data, uint32_t size)
{
    CNetworkWizard::OnConnectResult(result, context, data, size);
}

void WizardHostMigrated(int32_t isNewHost, uint32_t context)
{
    CNetworkWizard::OnLobbyHostMigrated(isNewHost, context);
}

// The handler of each registered subtype, in registration order.
constexpr std::array<CDPNetBase::PacketHandler, wizardmsg::HandledSubtypes.size()> WizardHandlerTable = {
    &CNetworkWizard::OnSlotState,    &CNetworkWizard::OnSettings,      &CNetworkWizard::OnStartGame,
    &CNetworkWizard::OnSessionSetup, &CNetworkWizard::OnClientHello,   &CNetworkWizard::OnFileRequest,
    &CNetworkWizard::OnClientReady,  &CNetworkWizard::OnUnusedMessage, &CNetworkWizard::OnCountdown,
    &CNetworkWizard::OnRPGCharacter, &CNetworkWizard::OnLevelList,     &CNetworkWizard::OnLevelVariants,
    &CNetworkWizard::OnRPGStartData, &CNetworkWizard::OnSaveList,      &CNetworkWizard::OnSaveChoice,
};

// The steady clock does not jump when the system time is changed. Its epoch is arbitrary, so only
// differences between two readings mean anything.
uint64_t WizardSteadyMicros()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

void CNetworkWizard::Reset()
{
    // Must come before m_pStartTask is cleared below, because RemoveTask needs the pointer.
    if (m_pStartTask != nullptr)
        CDPNetBase::RemoveTask(m_pStartTask.Get());
    m_pDialog = nullptr;
    m_dwFlags = 0;
    m_pGameTypeScript = nullptr;
    m_pGameTypeModule = nullptr;
    // Fresh slots get -1, not 0, as player and save position, because 0 is a valid player number.
    // The assignment also drops the slots' references to their controls.
    m_aSlots = {};
    m_aHeroes = {};
    m_aSaveLists = {};
    m_pNoteWindow = nullptr;
    m_pStartTask = nullptr;
    m_nCountdown = 0;
    m_dwReadyMask = 0;
    m_guidLoadSave = CGuid();
    m_strLoadSaveName = CWStr();
    m_bSaveMissing = 0;
    m_bAutoHero = 0;
    m_bStartPending = 0;
    m_bReenableReady = 0;
    m_bFrontEndRPGMode = 0;
    m_bRPG = 0;
    m_bRandomPositions = 0;
    m_bDynamicConnect = 0;
    m_dwGameSeed = 0;
    m_aAIScripts.clear();
    m_aAINames.clear();
    m_aFiles.clear();
    m_aLevels.clear();
    m_guidGameType = CGuid();
    m_guidLevel = CGuid();
    m_aSharedLevelScripts.clear();
    m_aStartRandoms.clear();
    m_aSessions.clear();
    m_nSelectedSession = -1;
    m_nDownloadPercent = 0;
    m_bReceivingShown = 0;
    ResetTables();
    s_pageTimers = {};
    s_bNetworkSaves = 1;
}

void CNetworkWizard::InstallSessionHooks()
{
    // 1235 is IdSessionList; the adapter hands this context on to OnSessionFound.
    CDPNetBase::OnHostListEntry = {WizardHostListEntry, 1235};
    CDPNetBase::OnPlayerListEntry = {WizardPlayerListEntry, 1319};
    CDPNetBase::OnPlayerJoined = {WizardPlayerJoined, 1319};
    CDPNetBase::OnPlayerLeft = {WizardPlayerLeft, 1319};
    CDPNetBase::OnHostChange = {WizardHostChange, 0};
    CDPNetBase::OnChatText = {WizardChatText, 0};
    CDPNetBase::OnConnectResult = {WizardConnectResult, 0};
    CDPNetBase::OnFileReceived = {WizardFileReceived, 0};
    CDPNetBase::OnHostMigrated = {WizardHostMigrated, 0};
    CDPNetBase::m_dwStreamMode = StreamMode;
}

// A result below HandledSubtypes.size() means a refusal, and the handlers registered before it
// stay in place: if the fourth is refused, the result is 3 and three remain.
int32_t CNetworkWizard::RegisterHandlers()
{
    dpnet::CScopedNetLock lock;
    int32_t registered = 0;
    for (size_t i = 0; i < wizardmsg::HandledSubtypes.size(); ++i)
    {
        // Subtype and handler are paired by index alone. Reordering one array without the other
        // still compiles but sends messages to the wrong handler.
        if (CDPNetBase::RegisterPacketHandler(wizardmsg::TypeWord(wizardmsg::HandledSubtypes[i]),
                                              WizardHandlerTable[i]) == 0)
            break;
        ++registered;
    }
    return registered;
}

// Walks the whole subtype list, even if RegisterHandlers stopped early.
void CNetworkWizard::UnregisterHandlers()
{
    dpnet::CScopedNetLock lock;
    for (uint32_t subtype : wizardmsg::HandledSubtypes)
        CDPNetBase::UnregisterPacketHandler(wizardmsg::TypeWord(subtype));
}

int32_t CNetworkWizard::CreateStartTask()
{
    if ((m_dwFlags & FlagStarting) != 0)
        return 0;
    auto task = CRefCountedPtr<CNetStartTask>::Adopted(new CNetStartTask);
    task->m_qwInterval = CNetStartTask::IntervalMicros;
    // The first step sends the first count at once.
    task->m_qwLastStep = 0;
    // Set before AddTask, because IsActive reads this bit and the task would otherwise enter the
    // session as inactive.
    m_dwFlags |= FlagStarting;
    m_nCountdown = 0;
    {
        dpnet::CScopedNetLock lock;
        // The check at the top looks only at the flag, so a task from an earlier countdown can
        // still be held here once the flag has been cleared. It leaves the session before the new
        // one enters.
        if (m_pStartTask != nullptr)
            CDPNetBase::RemoveTask(m_pStartTask.Get());
        CDPNetBase::AddTask(task.Get());
        CDPNetBase::SetSessionFlags(CNetSession::SESSION_STARTING);
    }
    m_pStartTask = task;
    return 1;
}

// Starts from the current time; CreateStartTask overwrites this with 0.
CNetStartTask::CNetStartTask() : m_qwLastStep(WizardSteadyMicros()) {}

// Returns the masked bit itself, 0x400 while starting, so test it for non-zero and not for 1.
// Clearing FlagStarting is enough to make the task inactive.
int32_t CNetStartTask::IsActive()
{
    return static_cast<int32_t>(CNetworkWizard::m_dwFlags & CNetworkWizard::FlagStarting);
}

bool CNetworkWizard::IsHosting()
{
    return (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0;
}

bool CNetworkWizard::IsClient()
{
    return (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_CONNECTED) != 0;
}

bool CNetworkWizard::IsFromHost(int32_t sender)
{
    if (sender < 0 || sender >= CDPNetBase::MaxSlots)
        return false;
    // The id is loaded once, so both tests below see the same value even if the player entry
    // changes meanwhile.
    const uint32_t id = CDPNetBase::m_aPlayers[static_cast<size_t>(sender)].dpnid.load();
    // Without the test for 0, an entry with no id would pass as the host whenever the host id is 0
    // too.
    return id != 0 && id == CDPNetBase::GetHostId();
}

int32_t CNetworkWizard::PlayerOfId(uint32_t dpnid)
{
    return CDPNetBase::FindSlot(dpnid);
}

uint32_t CNetworkWizard::IdOfPlayer(int32_t player)
{
    // The bound is the session's player table, not the wizard's own MaxSlots of 8 set-up slots.
    if (player < 0 || player >= CDPNetBase::MaxSlots)
        return 0;
    return CDPNetBase::m_aPlayers[static_cast<size_t>(player)].dpnid.load();
}

int32_t CNetworkWizard::FindPlayerSlot(int32_t player)
{
    for (int32_t i = 0; i < MaxSlots; ++i)
        if (m_aSlots[static_cast<size_t>(i)].nType == wizardmsg::SlotHuman &&
            m_aSlots[static_cast<size_t>(i)].nPlayer == player)
            return i;
    return -1;
}

// Gives -1 both for a slot out of range and for a reset one. For a computer slot the result is 3
// plus its script index, so check the slot's type before using it as a session player number.
int32_t CNetworkWizard::GetSlotPlayer(int32_t slot)
{
    return slot >= 0 && slot < MaxSlots ? m_aSlots[static_cast<size_t>(slot)].nPlayer : -1;
}
