// The start of a network game: the host's countdown, its start messages with the shared seed and the shuffled start
// positions, and the hand-over of the agreed set-up to the game flow on every peer.
#include "app/state/CGame.h"
#include "app/state/CGameSetupInfo.h"
#include "core/CCycleCounter.h"
#include "core/CSWDFileSystem.h"
#include "core/GameRandom.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/services/NetSession.h"
#include "lobby/services/LobbyServices.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "objects/NetNumbers.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "ui/MenuScreens.h"
#include "world/CLevelInfo.h"
#include "world/LevelFiles.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace
{

// After the sixth countdown message the start follows this soon.
constexpr uint64_t StartFinalIntervalMicros = 100000;
// The last count Step sends; the next step whose interval has passed finds it reached and starts
// the game.
constexpr int32_t StartLastCount = 6;
constexpr uint32_t StartRandomsCount = 100;
// The first byte of the session description data once the game runs.
constexpr uint8_t StartDataStrategy = 1;
constexpr uint8_t StartDataRolePlaying = 3;

// A steady clock never runs backwards, so changing the system time can neither hurry nor stall the
// countdown.
uint64_t StartSteadyMicros()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Milliseconds of the program's tick counter, the steady clock's when there is none.
uint32_t StartTickCount()
{
    const uint32_t ticks = ReadTickCount();
    return ticks != 0 ? ticks : static_cast<uint32_t>(StartSteadyMicros() / 1000);
}

void StartSendToAll(const std::vector<uint8_t>& message)
{
    CDPNetBase::SendTo(message.data(), message.size(), 0);
}

// The session description data: the state byte, then the level's (or save's) name in UTF-16 with its zero.
void StartWriteSessionData(uint8_t state, const CWStr& name)
{
    std::vector<uint8_t> data;
    data.push_back(state);
    const char16_t* text = name.c_str();
    // The bound includes the index equal to the length, which writes the closing zero. State 3
    // with the name "Ab" gives the seven bytes 03 41 00 62 00 00 00.
    for (int32_t i = 0; i <= name.GetLength(); ++i)
    {
        const char16_t c = text != nullptr && i < name.GetLength() ? text[i] : u'\0';
        data.push_back(static_cast<uint8_t>(c & 0xFF));
        data.push_back(static_cast<uint8_t>(c >> 8));
    }
    CDPNetBase::SetSessionData(data.data(), static_cast<int32_t>(data.size()));
}

void StartCloseDialog(int32_t result)
{
    if (CNetworkWizard::m_pDialog == nullptr)
        return;
    // This second reference keeps the dialog alive while EndDialog runs and the shared pointer is
    // cleared.
    const CRefCountedPtr<CIfDialog> dialog = CNetworkWizard::m_pDialog;
    if (dialog->IsOpen() != 0)
        dialog->EndDialog(result);
    CNetworkWizard::m_pDialog = nullptr;
}

bool StartIsHosting()
{
    return (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0;
}

int32_t StartLocalPlayer()
{
    return CDPNetBase::FindSlot(CDPNetBase::GetLocalId());
}

// The role-playing start data: every level script all present players have, and a hundred draws.
std::vector<uint8_t> StartBuildRPGData()
{
    CNetworkWizard::m_aSharedLevelScripts.clear();
    // One bit per active player slot: players 0 and 2 give 0x05. AllPlayersHaveVariant takes it as
    // the set of players to ask about.
    uint32_t present = 0;
    for (int32_t i = 0; i < CDPNetBase::MaxSlots; ++i)
        if ((CDPNetBase::m_aPlayers[static_cast<size_t>(i)].dwFlags.load() & CDPNetBase::SLOT_ACTIVE) != 0)
            present |= 1u << i;
    for (const CNetworkWizard::SLevelRecord& level : CNetworkWizard::m_aLevels)
    {
        for (int32_t k = 0; k < CNetworkWizard::MaxLevelVariants; ++k)
        {
            const CGuid& id = level.aVariants[static_cast<size_t>(k)];
            if (id.IsSet() && CNetworkWizard::AllPlayersHaveVariant(level, k, present) != 0)
                CNetworkWizard::m_aSharedLevelScripts.push_back(id);
        }
    }
    // These draws advance the host's generator, which does not disturb the shared sequence,
    // because StartNetworkGame seeds it again from m_dwGameSeed afterwards.
    CNetworkWizard::m_aStartRandoms.assign(StartRandomsCount, 0);
    for (uint32_t& value : CNetworkWizard::m_aStartRandoms)
        value = static_cast<uint32_t>(CrtRandom());
    wizardmsg::SBodyMessage message;
    message.dpnid = CDPNetBase::GetLocalId();
    message.body =
        wizardmsg::DeflateGuidAndValueLists(CNetworkWizard::m_aSharedLevelScripts, CNetworkWizard::m_aStartRandoms);
    return wizardmsg::WriteBodyMessage(wizardmsg::RPGStartData, message);
}

// The host's own part of the start: the session data, the seed, the positions and the start messages. 0 when the
// level cannot be read for a new game.
int32_t StartHostPart()
{
    using namespace wizardmsg;
    const CNetworkWizard::SLevelRecord* level = CNetworkWizard::SelectedLevel();
    const CWStr levelName = level != nullptr ? level->strName : CWStr();
    const bool loading = CNetworkWizard::m_guidLoadSave.IsSet();
    StartWriteSessionData(CNetworkWizard::m_bRPG != 0 ? StartDataRolePlaying : StartDataStrategy,
                          loading ? CNetworkWizard::m_strLoadSaveName : levelName);
    LobbyService().ReportGameStart();

    // The two tick readings may differ without harm. The first is the seed the start message
    // carries; the second drives just the host's shuffle and the role-playing draws.
    const uint32_t seed = StartTickCount();
    CrtSeedRandom(StartTickCount());

    CLevelDesc desc;
    const bool readable = level != nullptr && ReadLevelInfo(level->guid, desc, 0) != 0;
    // A saved game can go on without a readable level, but a new game needs its start points.
    if (!readable && !loading)
        return 0;
    const int32_t startPoints = readable ? CNetworkWizard::StartPointsInFirstEight(desc) : 0;
    CNetworkWizard::LogSlotTypes("Dump1 : ");
    DPNetTraceLog("nStPointsCnt = %d, GetStartPointsCnt() = %d\n", startPoints, readable ? desc.CountPlayers() : 0);

    if (loading)
    {
        for (CNetworkWizard::SSlot& slot : CNetworkWizard::m_aSlots)
        {
            // Reset first, so a slot whose player has no record of this save sends -1 and not a
            // position left from an earlier choice.
            slot.nSavePos = -1;
            if (slot.nType != SlotHuman || slot.nPlayer < 0 || slot.nPlayer >= CNetworkWizard::MaxSlots)
                continue;
            for (const CNetworkWizard::SSaveRecord& record :
                 CNetworkWizard::m_aSaveLists[static_cast<size_t>(slot.nPlayer)])
            {
                if (record.id == CNetworkWizard::m_guidLoadSave)
                {
                    slot.nSavePos = record.nPosition;
                    break;
                }
            }
        }
    }
    else if (CNetworkWizard::m_bRandomPositions != 0)
        CNetworkWizard::ShuffleStartPositions(startPoints);

    CNetworkWizard::LogSlotTypes("Dump2 : ");
    // Built after the shuffle or the save lookup, since it copies the slot records as they stand
    // now.
    const std::vector<uint8_t> start = CNetworkWizard::BuildStartGameMessage(seed);
    CNetworkWizard::LogSlotTypes("Dump3 : ");

    std::vector<uint8_t> rpgData;
    if (CNetworkWizard::m_bRPG != 0)
        rpgData = StartBuildRPGData();
    const int32_t local = StartLocalPlayer();
    for (const CNetworkWizard::SSlot& slot : CNetworkWizard::m_aSlots)
    {
        // The local player needs no message: the host already has the slots in memory and sets the
        // seed below.
        if (slot.nType != SlotHuman || slot.nPlayer < 0 || slot.nPlayer == local)
            continue;
        const uint32_t id = CNetworkWizard::IdOfPlayer(slot.nPlayer);
        if (id == 0)
            continue;
        // The role-playing lists go out ahead of the start message, so a peer is not told to start
        // before they have been sent.
        if (!rpgData.empty())
            CDPNetBase::SendTo(rpgData.data(), rpgData.size(), id);
        CDPNetBase::SendTo(start.data(), start.size(), id);
    }
    ResetNetNumCounter();
    ClearNetNumTable();
    // StartNetworkGame reads this field right after the host part. A client does not pass through
    // here, so its field must hold the received seed before that call.
    CNetworkWizard::m_dwGameSeed = seed;
    return 1;
}

} // namespace

void CNetworkWizard::LogSlotTypes(const char* title)
{
    std::string line = title;
    for (const SSlot& slot : m_aSlots)
        line += "[" + std::to_string(slot.nType) + "]";
    line += "\n";
    DPNetTraceLog(line.c_str());
}

// Exchanges whole slot records among the first count slots, so kind, player and race move
// together. Slots beyond count keep their places.
void CNetworkWizard::ShuffleStartPositions(int32_t count)
{
    const int32_t m = count < MaxSlots ? count : MaxSlots;
    // A single start point has no partner to exchange with: drawing one would never end.
    if (m < 2)
        return;
    std::array<bool, MaxSlots> moved = {};
    for (int32_t i = 0; i < m; ++i)
    {
        int32_t j = i;
        // Draws again until the partner differs from i; with m = 2 and i = 0 the loop can only end
        // on 1.
        while (j == i)
            j = CrtRandom() % m;
        const auto a = static_cast<size_t>(i);
        const auto b = static_cast<size_t>(j);
        // A pair is exchanged unless both have moved already. With two slots, i = 0 swaps them,
        // and i = 1 draws 0 and finds both marked; without the test the second pass would undo the
        // first.
        if (!moved[b] || !moved[a])
        {
            std::swap(m_aSlots[a], m_aSlots[b]);
            moved[a] = true;
            moved[b] = true;
        }
    }
}

std::vector<uint8_t> CNetworkWizard::BuildStartGameMessage(uint32_t seed)
{
    wizardmsg::SStartGame message;
    message.seed = seed;
    message.save = m_guidLoadSave;
    for (size_t i = 0; i < m_aSlots.size(); ++i)
    {
        const SSlot& slot = m_aSlots[i];
        message.kinds[i] = static_cast<uint32_t>(slot.nType);
        // Humans are named by network id and not by this computer's player index; for other kinds
        // an nPlayer of -1 is sent as 0xFFFFFFFF.
        message.values[i] =
            slot.nType == wizardmsg::SlotHuman ? IdOfPlayer(slot.nPlayer) : static_cast<uint32_t>(slot.nPlayer);
        message.races[i] = static_cast<uint32_t>(slot.nRace);
        message.savePositions[i] = slot.nSavePos;
    }
    return wizardmsg::WriteStartGame(message);
}

int32_t CNetworkWizard::StartNetworkGame()
{
    // The first call just raises the flag and reports success. The start itself runs on a later
    // call that finds the flag set.
    if (m_bStartPending == 0)
    {
        m_bStartPending = 1;
        return 1;
    }
    // A failed host part returns before the lock is taken and before the dialog is closed, so
    // nothing needs undoing here.
    if (StartIsHosting() && StartHostPart() == 0)
        return 0;

    DPNetTraceLog("__srand__(%u)\n", m_dwGameSeed);
    // Host and clients seed from the same number, so equal draws in equal order give equal results
    // on each computer from here on.
    CrtSeedRandom(m_dwGameSeed);
    ResetGameSeeds();

    // Held across the whole hand-over to the game. Both outcomes below release it, and a new early
    // return in between would have to do so too.
    CDPNetBase::Lock();
    gamestream::Turns().readyMask = 0xFFFFFFFFu;
    CGameSetupInfo setup;
    gamestream::ApplyTurnParameters();
    bool started = false;
    if (m_guidLoadSave.IsSet())
    {
        StartCloseDialog(-1);
        FreeGameType();
        // Player numbers are set before LoadGame runs and come from nSavePos, the position the
        // start message carries for the slot.
        for (const SSlot& slot : m_aSlots)
            if (slot.nType == wizardmsg::SlotHuman && slot.nPlayer >= 0)
                CDPNetBase::SetPlayerNumber(IdOfPlayer(slot.nPlayer), slot.nSavePos);
        CStr name;
        CSWDFileSystem::Instance().GetNameByGuid(name, m_guidLoadSave);
        // An id without a file name leaves started false, and control falls through to the common
        // failure path.
        started = !name.IsEmpty() && CGame::LoadGame(name.c_str(), 0, 1, 0) != 0;
    }
    else if (PrepareGameInfo(setup) != 0)
    {
        StartCloseDialog(-1);
        // The started game owns the game type's instance and the computer players' scripts; a failed start leaves
        // them here.
        started = (m_bRPG != 0 ? CGame::StartRPGGame(setup) : CGame::StartGame(setup)) != 0;
        if (started)
        {
            // Cleared before FreeGameType, so that call cannot reach the instance the running game
            // now owns.
            m_pGameTypeScript = nullptr;
            FreeGameType();
        }
        else
        {
            // The loop variable is a reference to the pointer, so clearing it leaves no dangling
            // entry in setup.
            for (CScriptInstance*& script : setup.slotScripts)
            {
                CScriptInstance::Destroy(script);
                script = nullptr;
            }
        }
    }
    else
    {
        // A set-up that gives this computer no position never reaches the game flow: its computer players'
        // scripts go here.
        for (CScriptInstance*& script : setup.slotScripts)
        {
            CScriptInstance::Destroy(script);
            script = nullptr;
        }
    }

    if (started)
    {
        CDPNetBase::StartGame();
        CDPNetBase::Unlock();
        DPNetTraceLog("Network game started: %s\n", StartIsHosting() ? "host" : "client");
        if ((m_dwFlags & FlagLobbyStarted) != 0)
        {
            LobbyService().GameStarted(0);
            const int32_t local = StartLocalPlayer();
            if (m_bRPG != 0 && local >= 0 && local < MaxSlots)
                LobbyService().SendCharacterInfo(m_aHeroes[static_cast<size_t>(local)].m_sName,
                                                 m_aHeroes[static_cast<size_t>(local)].m_nLevel);
        }
        return 1;
    }
    CDPNetBase::Unlock();
    DPNetTraceLog("Network game did not start\n");
    CDPNetBase::CloseSession();
    FreeGameType();
    if ((m_dwFlags & FlagLobbyStarted) != 0)
        LobbyService().ReturnToLobby();
    else
    {
        // Keeps the high byte of the shown screen and puts 4 in the low byte: 0x0312 becomes
        // 0x0304. If a branch above already closed the dialog, m_pDialog is null and the call does
        // nothing.
        StartCloseDialog((GetShownMenuScreen() & 0xFF00) | 4);
        SetState(StateChooseProvider);
    }
    return 0;
}

// Returns 1 while the countdown runs, also when called too early, and 0 once it has called
// StartNetworkGame, whatever that call returned.
int32_t CNetStartTask::Step()
{
    const uint64_t now = StartSteadyMicros();
    if (now - m_qwLastStep < m_qwInterval)
        return 1;
    // Timed from this moment and not from when the step was due, so a late call delays the next
    // count and does not send several at once.
    m_qwLastStep = now;
    if (CNetworkWizard::m_nCountdown >= StartLastCount)
    {
        // Cleared before the start, which may release this task and change the wizard's state.
        CNetworkWizard::m_dwFlags &= ~CNetworkWizard::FlagStarting;
        // The start may release the wizard's reference; this step keeps the task alive until it returns.
        const CRefCountedPtr<CNetStartTask> self(this);
        CNetworkWizard::StartNetworkGame();
        return 0;
    }
    // Raised before sending, so the message carries the count just reached and the test below sees
    // the same value.
    ++CNetworkWizard::m_nCountdown;
    StartSendToAll(wizardmsg::WriteCountdown(static_cast<uint32_t>(CNetworkWizard::m_nCountdown)));
    if (CNetworkWizard::m_nCountdown == StartLastCount)
        m_qwInterval = StartFinalIntervalMicros;
    return 1;
}
