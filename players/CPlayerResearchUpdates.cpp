// Research updates of a side: new versions of equipment researched line by line in the side's buildings. The
// store lives with the game player, so every world's CPlayer of the side sees the same lines.
#include "app/state/StubCalls.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr uint32_t LineMask = 0xFFFF0000u;
constexpr int32_t NoType = -1;
// The building command that cancels its running update with a refund.
constexpr uint16_t ComCancelUpdate = 339;

// Store entries are keyed by this value, so all versions of a line share one entry.
uint32_t LineOf(int32_t typeId)
{
    return static_cast<uint32_t>(typeId) & LineMask;
}

int32_t VersionOf(int32_t typeId)
{
    return typeId & 0xFFFF;
}

// The fallback covers both a type without a record and a record without the field.
int32_t RecordValue(int32_t typeId, int32_t field, int32_t fallback)
{
    const CParRecord* record = CParamDatabase::Instance().GetRecord(typeId);
    return record != nullptr ? record->GetIntOr(field, fallback) : fallback;
}

// The line's entry, or null.
SUpdateEntry* FindLine(CUpdateStore& store, int32_t typeId)
{
    const int32_t at = store.FindExact(LineOf(typeId));
    return at >= 0 ? &store[at] : nullptr;
}

// Returns a reference into the store, with a new entry carrying only its key; the caller fills in
// the rest.
SUpdateEntry& FindOrInsertLine(CUpdateStore& store, int32_t typeId)
{
    if (SUpdateEntry* entry = FindLine(store, typeId))
        return *entry;
    SUpdateEntry entry;
    entry.key = LineOf(typeId);
    return store[store.Insert(entry)];
}

void RemoveLine(CUpdateStore& store, int32_t typeId)
{
    const int32_t at = store.FindExact(LineOf(typeId));
    if (at >= 0)
        store.RemoveAt(at);
}

// Ends any running update of the line along with setting the version, so an entry is never left
// both finished and in progress.
void MarkResearched(SUpdateEntry& entry, int32_t typeId)
{
    entry.researched = typeId;
    entry.inProgress = NoType;
    entry.total = 0;
    entry.remaining = 0;
}

} // namespace

// True only for the exact version in progress; asking about another version of the same line gives
// 0.
int32_t CPlayer::IsUpdateRunning(int32_t typeId) const
{
    if (m_pGamePlayer == nullptr || typeId == NoType)
        return 0;
    const SUpdateEntry* entry = FindLine(m_pGamePlayer->m_aUpdates, typeId);
    return entry != nullptr && entry->inProgress == typeId ? 1 : 0;
}

// Maps any version of a line to the one researched last, or returns the type unchanged if the line
// has none.
int32_t CPlayer::GetUpdatedType(int32_t typeId) const
{
    if (m_pGamePlayer == nullptr || typeId == NoType)
        return typeId;
    const SUpdateEntry* entry = FindLine(m_pGamePlayer->m_aUpdates, typeId);
    return entry != nullptr && entry->researched != NoType ? entry->researched : typeId;
}

// Types that require no update are always available. Otherwise the researched version must be at
// least this one: with version 3 researched, 1 to 3 are available and 4 is not.
int32_t CPlayer::IsUpdateAvailable(int32_t typeId) const
{
    if (RecordValue(typeId, ObjectTypeFields::RequiredUpdate, NoType) == NoType)
        return 1;
    if (m_pGamePlayer == nullptr)
        return 0;
    const SUpdateEntry* entry = FindLine(m_pGamePlayer->m_aUpdates, typeId);
    return entry != nullptr && entry->researched != NoType && VersionOf(entry->researched) >= VersionOf(typeId) ? 1 : 0;
}

int32_t CPlayer::CanStartUpdate(int32_t typeId) const
{
    if (m_pGamePlayer == nullptr || typeId == NoType || CParamDatabase::Instance().GetRecord(typeId) == nullptr)
        return 0;
    if (GetWholeMoney() < RecordValue(typeId, ObjectTypeFields::Cost, 0))
        return 0;
    if (const SUpdateEntry* entry = FindLine(m_pGamePlayer->m_aUpdates, typeId))
    {
        // A line can run one update at a time, whichever version it is.
        if (entry->inProgress != NoType)
            return 0;
        if (entry->researched != NoType && VersionOf(entry->researched) >= VersionOf(typeId))
            return 0;
    }
    if (const SUpdateEntry* disabled = FindLine(m_pGamePlayer->m_aDisabledUpdates, typeId))
    {
        // In the disabled store the researched field holds the lowest barred version. If that is
        // 3, versions 3 and above are refused while 2 may still start.
        if (disabled->researched != NoType && VersionOf(typeId) >= VersionOf(disabled->researched))
            return 0;
    }
    return 1;
}

// Charges the cost without checking anything itself, so CanStartUpdate has to be asked first.
// Returns 1 when the update is now running and 0 when it was finished at once, either because
// immediate is set or because the type takes no time.
int32_t CPlayer::StartUpdate(int32_t typeId, int32_t immediate)
{
    if (m_pGamePlayer == nullptr)
        return 0;
    const int32_t cost = RecordValue(typeId, ObjectTypeFields::Cost, 0);
    m_money -= static_cast<float>(cost);
    FlushPendingMoney();
    m_statistics.m_moneySpent += static_cast<float>(cost);
    m_statistics.m_moneySpentOnResearch += static_cast<float>(cost);
    SUpdateEntry& entry = FindOrInsertLine(m_pGamePlayer->m_aUpdates, typeId);
    const int32_t time = RecordValue(typeId, ObjectTypeFields::ProductionTime, 0);
    if (time > 0 && immediate == 0)
    {
        // The researched field is left alone, so the side keeps its earlier version of the line
        // while the new one is in progress.
        entry.inProgress = typeId;
        entry.total = time;
        entry.remaining = time;
        return 1;
    }
    MarkResearched(entry, typeId);
    m_pGamePlayer->NotifyUpdate(typeId);
    return 0;
}

// Each call takes one unit off the remaining time, and 1 means there is more to do. An update with
// time 3 returns 1, 1 and then 0, and the last call marks it researched and tells the units.
int32_t CPlayer::StepUpdate(int32_t typeId)
{
    if (m_pGamePlayer == nullptr || typeId == NoType)
        return 0;
    SUpdateEntry* entry = FindLine(m_pGamePlayer->m_aUpdates, typeId);
    if (entry == nullptr || entry->inProgress != typeId)
        return 0;
    if (--entry->remaining > 0)
        return 1;
    MarkResearched(*entry, entry->inProgress);
    m_pGamePlayer->NotifyUpdate(typeId);
    return 0;
}

// Stops a running update and refunds it. With a maximum of 1000 and a cost of 100, money of 950
// becomes 1000 and money of 1200 is left as it is; the statistics drop by the full cost in both
// cases.
void CPlayer::CancelUpdate(int32_t typeId)
{
    if (m_pGamePlayer == nullptr || typeId == NoType)
        return;
    SUpdateEntry* entry = FindLine(m_pGamePlayer->m_aUpdates, typeId);
    if (entry == nullptr || entry->inProgress != typeId)
        return;
    const float cost = static_cast<float>(RecordValue(typeId, ObjectTypeFields::Cost, 0));
    // The refund stops at the maximum; money already above it stays.
    if (m_money < m_moneyMaximum)
        m_money = std::min(m_money + cost, m_moneyMaximum);
    m_statistics.m_moneySpent -= cost;
    m_statistics.m_moneySpentOnResearch -= cost;
    // Comes last because it clears the progress mark that the check above depends on; a second
    // cancel then finds nothing and refunds nothing.
    AbortUpdate(typeId);
}

// Stops the update without giving money back.
void CPlayer::AbortUpdate(int32_t typeId)
{
    if (m_pGamePlayer == nullptr || typeId == NoType)
        return;
    SUpdateEntry* entry = FindLine(m_pGamePlayer->m_aUpdates, typeId);
    if (entry == nullptr || entry->inProgress != typeId)
        return;
    entry->inProgress = NoType;
    entry->total = 0;
    entry->remaining = 0;
    // A line with no finished version has nothing left to remember, so its entry goes; otherwise
    // the earlier version stays in force.
    if (entry->researched == NoType)
        RemoveLine(m_pGamePlayer->m_aUpdates, typeId);
}

// Grants a version directly, with no cost or time. It gives way to an update already running in
// the line and never lowers the version reached.
void CPlayer::ResearchUpdate(int32_t typeId)
{
    if (m_pGamePlayer == nullptr || typeId == NoType)
        return;
    if (const SUpdateEntry* entry = FindLine(m_pGamePlayer->m_aUpdates, typeId))
    {
        if (entry->inProgress != NoType)
            return;
        if (entry->researched != NoType && VersionOf(entry->researched) >= VersionOf(typeId))
            return;
    }
    MarkResearched(FindOrInsertLine(m_pGamePlayer->m_aUpdates, typeId), typeId);
    m_pGamePlayer->NotifyUpdate(typeId);
}

// Keeps one barrier per line, the lowest disabled version. Disabling 4 and then 2 stores 2, and
// disabling 3 afterwards changes nothing. Enabling any version removes the barrier for the whole
// line.
void CPlayer::EnableResearchUpdate(int32_t typeId, int32_t enable)
{
    if (m_pGamePlayer == nullptr || typeId == NoType)
        return;
    CUpdateStore& disabled = m_pGamePlayer->m_aDisabledUpdates;
    if (enable != 0)
    {
        RemoveLine(disabled, typeId);
        return;
    }
    SUpdateEntry* entry = FindLine(disabled, typeId);
    if (entry == nullptr)
        FindOrInsertLine(disabled, typeId).researched = typeId;
    else if (entry->researched == NoType || VersionOf(typeId) < VersionOf(entry->researched))
        entry->researched = typeId;
}

void CPlayer::CancelBuildingProductions()
{
    RecordStubCall("CPlayer::CancelBuildingProductions %d", m_number);
    PruneUnlinked(m_pBuildings);
    if (m_pBuildings == nullptr)
        return;
    // Held while their commands run: a cancel may change the list.
    std::vector<CGeneric*> buildings(m_pBuildings->begin(), m_pBuildings->end());
    // All references are taken before the first command runs, so a cancel that removes another
    // building cannot leave a dead pointer in this copy.
    for (CGeneric* object : buildings)
        object->AddRef();
    for (CGeneric* object : buildings)
    {
        auto* building = dynamic_cast<CBuilding*>(object);
        // Checked for each building at its turn, since an earlier cancel may have unlinked it or
        // ended its update.
        if (building != nullptr && building->IsLinked() && building->IsActive() && building->GetUpdateId() != NoType)
        {
            auto* command = new CCommand(ComCancelUpdate);
            command->m_dwObjID = building->GetUpdateId();
            building->SetCommand(command);
            command->Release();
        }
        object->Release();
    }
}

// Carries a finished update to the equipment the side already has. The update store is shared by
// the side's players, so each player's units and towers are visited.
void CGamePlayer::NotifyUpdate(int32_t updateId)
{
    for (CPlayer* player : m_players)
    {
        if (player == nullptr)
            continue;
        CPlayerUnitList** units = player->GetUnits();
        PruneUnlinked(*units);
        // The list pointer is read again at each step and may be null, so the loop does not depend
        // on the list staying the same during an upgrade.
        for (int32_t i = 0; *units != nullptr && i < (*units)->GetSize(); ++i)
        {
            if (auto* unit = dynamic_cast<CActive*>((**units)[i]))
                unit->UpgradeEquipment(updateId);
        }
        CPlayerUnitList** buildings = player->GetBuildings();
        PruneUnlinked(*buildings);
        for (int32_t i = 0; *buildings != nullptr && i < (*buildings)->GetSize(); ++i)
        {
            // Tower units are reached through their buildings, and only those that belong to this
            // same player are upgraded.
            auto* building = dynamic_cast<CBuilding*>((**buildings)[i]);
            auto* tower = building != nullptr ? dynamic_cast<CActive*>(building->GetTowerUnit()) : nullptr;
            if (tower != nullptr && tower->GetPlayer() == player)
                tower->UpgradeEquipment(updateId);
        }
    }
}

// A set bit spares the world in that slot. With mask 5, slots 0 and 2 keep their updates and
// players in the other slots have theirs cancelled.
void CGamePlayer::CancelProductionsOutsideWorlds(uint32_t worldMask)
{
    for (int32_t slot = 0; slot < MaxWorlds; ++slot)
    {
        if ((worldMask & (1u << slot)) == 0 && m_players[slot] != nullptr)
            m_players[slot]->CancelBuildingProductions();
    }
}
