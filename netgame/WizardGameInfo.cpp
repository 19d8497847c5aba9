// The game set-up record of an agreed network set-up: the slots laid onto the level's start points, the races drawn
// from the shared seed, the computer players' scripts and the map from session ids to player positions. Every peer
// runs it with the same slots and seed, so every peer sets up the same game.
#include "app/state/CGameSetupInfo.h"
#include "core/CSWDFileSystem.h"
#include "core/GameRandom.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/DPNetTraceLog.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "objects/CParamDatabase.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "world/CLevelInfo.h"
#include "world/LevelFiles.h"

#include <string>
#include <vector>

namespace
{

// Turns the agreed slots and the chosen level into a CGameSetupInfo. PrepareGameInfo reads the
// level, sets the start flags and walks the first eight start points, giving each one that is set
// the next slot, whatever its type. Computer players get a script instance; humans get a running
// number and have their position recorded in the session. Race draws follow the order of this
// walk, so a change that draws more often or in another order on one peer makes the games differ.
// The result is 1 only if the local player was placed.
constexpr int32_t InfoNoPlayerKind = 17;
// Humans use their running number as kind, at most 7 with eight positions, so they stay clear of
// these two values.
constexpr int32_t InfoComputerKind = 16;
// Only the first eight start points take slots.
constexpr int32_t InfoPositions = 8;
// The game-type script's events read here: 8 and 10 become start flags, 9 says whether players choose races.
constexpr int32_t InfoEventFlag8 = 8;
constexpr int32_t InfoEventRacesFree = 9;
constexpr int32_t InfoEventFlag10 = 10;

// Packs kind, local flag and race into one word, with the race in bits 8 to 15: race 2 adds 0x200.
// Name and script are overwritten too, so a position keeps nothing of an earlier set-up.
void InfoSetSlot(CGameSetupInfo& setup, int32_t position, int32_t kind, int32_t race, int32_t local, const CWStr* name,
                 CScriptInstance* script)
{
    const auto p = static_cast<size_t>(position);
    setup.slots[p] = static_cast<uint32_t>(race & 0xFF) << 8 | (local != 0 ? CGameSetupInfo::LocalHuman : 0u) |
                     (static_cast<uint32_t>(kind) & CGameSetupInfo::KindMask);
    setup.names[p] = name != nullptr ? *name : CWStr();
    setup.slotScripts[p] = script;
}

void InfoSetStartParams(CGameSetupInfo& setup, const CGuid& level, CScriptInstance* script, int32_t flag8,
                        int32_t racesFree, int32_t flag10, int32_t randomPositions, int32_t dynamicConnect)
{
    setup.mission = level;
    setup.gameTypeScript = script;
    // Starts afresh, so flags of an earlier set-up are dropped. Random positions are only noted as
    // a flag; in PrepareGameInfo the slots still take the start points in order.
    uint32_t flags = CGameSetupInfo::FlagNetwork;
    if (flag8 != 0)
        flags |= CGameSetupInfo::FlagCommand8;
    if (racesFree != 0)
        flags |= CGameSetupInfo::FlagCommand9;
    if (flag10 != 0)
        flags |= CGameSetupInfo::FlagCommand10;
    if (randomPositions != 0)
        flags |= CGameSetupInfo::FlagRandomPositions;
    if (dynamicConnect != 0)
        flags |= CGameSetupInfo::FlagOpenForJoining;
    setup.startFlags = flags;
}

int32_t InfoGameTypeEvent(int32_t event)
{
    return CNetworkWizard::m_pGameTypeScript != nullptr ? CNetworkWizard::m_pGameTypeScript->CallEvent0(event) : 0;
}

// The playable races of the race table in index order (flag bit 0 of a record).
std::vector<int32_t> InfoPlayableRaces()
{
    std::vector<int32_t> playable;
    const auto& table = CParamDatabase::Instance().GetRaceTable();
    for (int32_t race = 0; race < table.GetSize(); ++race)
    {
        const CParRecord* record = table[race];
        if (record != nullptr && (record->GetInt(1) & 1) != 0)
            playable.push_back(race);
    }
    return playable;
}

int32_t InfoDraw()
{
    const int32_t r = CrtRandom();
    DPNetTraceLog("__rand__ -> %d\n", r);
    return r;
}

// The race of a placed player from its choice; the choice is written back as the 1-based place of the race drawn.
int32_t InfoChooseRace(CNetworkWizard::SSlot& slot, const std::vector<int32_t>& playable)
{
    // Needs at least two playable races, which the caller checks; with one, the modulus n - 1
    // below would be zero.
    const auto n = static_cast<int32_t>(playable.size());
    const int32_t k = slot.nRace;
    int32_t place = 0;
    if (k <= 0 || k > 2 * n)
        place = InfoDraw() % n;
    else if (k <= n)
        place = k - 1;
    else
    {
        // The draw covers one place fewer and steps over the excluded one. With three races,
        // choice 5 excludes place 1: a remainder of 0 stays 0, and a remainder of 1 becomes 2.
        const int32_t excluded = k - n - 1;
        place = InfoDraw() % (n - 1);
        if (place >= excluded)
            ++place;
    }
    // The slot now holds a definite choice between 1 and n, so preparing the game again with the
    // same races would not draw for it a second time.
    slot.nRace = place + 1;
    return playable[static_cast<size_t>(place)];
}

} // namespace

// The pointer leads into m_aLevels and is good only until that vector changes. An index outside
// the list gives null.
const CNetworkWizard::SLevelRecord* CNetworkWizard::SelectedLevel()
{
    if (m_nLevel < 0 || m_nLevel >= static_cast<int32_t>(m_aLevels.size()))
        return nullptr;
    return &m_aLevels[static_cast<size_t>(m_nLevel)];
}

int32_t CNetworkWizard::StartPointsInFirstEight(const CLevelInfo& desc)
{
    int32_t count = 0;
    for (int32_t i = 0; i < InfoPositions; ++i)
        count += (desc.m_aPlayers[i].dwFlags & CLevelInfo::PlayerStartSet) != 0 ? 1 : 0;
    return count;
}

int32_t CNetworkWizard::PrepareGameInfo(CGameSetupInfo& setup)
{
    const SLevelRecord* level = SelectedLevel();
    if (level == nullptr)
        return 0;
    const CGuid levelId = level->guid;
    CLevelDesc desc;
    if (ReadLevelInfo(levelId, desc, 0) == 0)
        return 0;
    const int32_t startPoints = StartPointsInFirstEight(desc);
    const int32_t localPlayer = CDPNetBase::FindSlot(CDPNetBase::GetLocalId());
    const int32_t localSlot = localPlayer >= 0 ? FindPlayerSlot(localPlayer) : -1;
    // Slots are laid out in order, so a slot is placed only if its number is below the count: with
    // two start points, slot 2 gets none. This ends the call before setup is written. A local
    // player without a slot, -1, passes here and fails at the end.
    if (localSlot >= startPoints)
        return 0;

    const int32_t flag10 = InfoGameTypeEvent(InfoEventFlag10);
    const int32_t racesFree = InfoGameTypeEvent(InfoEventRacesFree);
    const int32_t flag8 = InfoGameTypeEvent(InfoEventFlag8);
    InfoSetStartParams(setup, levelId, m_pGameTypeScript, flag8, racesFree, flag10, m_bRandomPositions,
                       m_bDynamicConnect);
    if (m_bRPG != 0)
    {
        setup.rpgLevels = m_aSharedLevelScripts;
        setup.nextLevelOrder.assign(m_aStartRandoms.begin(), m_aStartRandoms.end());
    }

    // One module per computer-player script, loaded on first use; the instances keep their own references.
    std::vector<CCompiledScript*> modules(m_aAIScripts.size(), nullptr);
    // Remembers failed loads as well, so a script that cannot be found is looked up once however
    // many slots use it.
    std::vector<bool> tried(m_aAIScripts.size(), false);
    const std::vector<int32_t> playable = InfoPlayableRaces();
    const auto n = static_cast<int32_t>(playable.size());
    // The race used in role-playing games and when at most one race is playable. Race 0, which
    // positions without a player carry, is the answer only if no other race is playable.
    const int32_t firstRace = [&playable]
    {
        for (int32_t race : playable)
            if (race != 0)
                return race;
        return 0;
    }();

    DPNetTraceLog("Game information: %d playable races, %s\n", n,
                  m_bRPG != 0                    ? "role-playing"
                  : m_pGameTypeScript == nullptr ? "no game type"
                  : racesFree != 0               ? "races chosen"
                                                 : "races of the start points");
    bool placed = false;
    // ordinal counts humans, s counts slots and grows at each set start point, so it never exceeds
    // p. With start points 0, 2 and 5, slots 0, 1 and 2 go there; if slot 1 is closed, position 2
    // stays unused and slot 2 still gets position 5.
    int32_t ordinal = 0;
    size_t s = 0;
    for (int32_t p = 0; p < InfoPositions; ++p)
    {
        const SLevelPlayer& point = desc.m_aPlayers[p];
        if ((point.dwFlags & CLevelInfo::PlayerStartSet) == 0)
        {
            InfoSetSlot(setup, p, InfoNoPlayerKind, 0, 0, nullptr, nullptr);
            DPNetTraceLog("SetPlayer(%d,  playerNone, CRaceInfo::eRaceNeutral)\n", p);
            continue;
        }
        SSlot& slot = m_aSlots[s];
        const CWStr name = slot.nType == wizardmsg::SlotHuman && slot.nPlayer >= 0 && slot.nPlayer < MaxSlots
                               ? CDPNetBase::m_aPlayers[static_cast<size_t>(slot.nPlayer)].strName
                               : CWStr();
        const auto slotIndex = static_cast<int32_t>(s);
        switch (slot.nType)
        {
            case wizardmsg::SlotHuman:
                DPNetTraceLog("SetPlayer(%d,  %d, %d, %S)\n", p, ordinal, slotIndex, name.c_str());
                break;
            case wizardmsg::SlotComputer:
                DPNetTraceLog("SetPlayer(%d,  %d, %d, AI)\n", p, ordinal, slotIndex);
                break;
            case wizardmsg::SlotClosed:
                DPNetTraceLog("SetPlayer(%d,  %d, %d, Closed)\n", p, ordinal, slotIndex);
                break;
            default:
                DPNetTraceLog("SetPlayer(%d,  %d, %d, %08X)\n", p, ordinal, slotIndex,
                              static_cast<uint32_t>(slot.nType));
                break;
        }

        int32_t race = firstRace;
        const bool choosing = (slot.nType == wizardmsg::SlotComputer || slot.nType == wizardmsg::SlotHuman) && n > 1;
        if (m_bRPG == 0 && choosing)
        {
            // Without a free choice the race is bits 4 to 7 of the start point's flags, so 0x31
            // gives race 3 and nothing is drawn.
            if (m_pGameTypeScript == nullptr || InfoGameTypeEvent(InfoEventRacesFree) == 0)
                race = (point.dwFlags >> 4) & 0xF;
            else
                race = InfoChooseRace(slot, playable);
        }

        if (slot.nType == wizardmsg::SlotComputer)
        {
            CScriptInstance* script = nullptr;
            // Takes off the three fixed lines of the type combo, so nPlayer 3 is the first script.
            // A number without a script still seats a computer player, with a null script.
            const int32_t index = slot.nPlayer - 3;
            if (index >= 0 && index < static_cast<int32_t>(modules.size()))
            {
                const auto i = static_cast<size_t>(index);
                if (!tried[i])
                {
                    tried[i] = true;
                    CStr file;
                    CSWDFileSystem::Instance().GetNameByGuid(file, m_aAIScripts[i]);
                    if (!file.IsEmpty())
                        modules[i] = CCompiledScript::GetByFileName(file.c_str());
                }
                if (modules[i] != nullptr)
                    script = CScriptInstance::Create(modules[i], nullptr);
            }
            InfoSetSlot(setup, p, InfoComputerKind, race, 0, nullptr, script);
        }
        else if (slot.nType == wizardmsg::SlotHuman)
        {
            // Both numbers can be -1, so equality alone would mark a slot with nobody seated as
            // the local player's.
            const int32_t local = slot.nPlayer >= 0 && slot.nPlayer == localPlayer ? 1 : 0;
            // A human slot with nobody seated is placed too and uses up a number, so later players
            // are numbered alike on peers that know the player and on those that do not.
            InfoSetSlot(setup, p, ordinal, race, local, &name, nullptr);
            ++ordinal;
            if (m_bRPG != 0 && slot.nPlayer >= 0 && slot.nPlayer < MaxSlots)
            {
                setup.characters[static_cast<size_t>(p)] = m_aHeroes[static_cast<size_t>(slot.nPlayer)];
                setup.characterPositions[static_cast<size_t>(p)] = p;
            }
            const uint32_t id = IdOfPlayer(slot.nPlayer);
            CDPNetBase::SetPlayerNumber(id, p);
            DPNetTraceLog("Player %S have IFF = %d, and localID = %d\n", name.c_str(), CDPNetBase::GetPlayerNumber(id),
                          slot.nPlayer);
            if (local != 0)
                placed = true;
        }
        else
            InfoSetSlot(setup, p, InfoNoPlayerKind, 0, 0, nullptr, nullptr);
        ++s;
    }
    for (int32_t p = InfoPositions; p < CGameSetupInfo::Slots; ++p)
        InfoSetSlot(setup, p, InfoNoPlayerKind, 0, 0, nullptr, nullptr);
    // By now setup is filled in even if the local player has no place in it, so a caller must go
    // by the result and not by the contents.
    if (!placed)
        DPNetTraceLog("CNetworkWizard::PrepareGameInfo failed2\n");
    for (CCompiledScript* module : modules)
        if (module != nullptr)
            CCompiledScript::Release(module);
    return placed ? 1 : 0;
}
