// The side's units: the unit, builder and sleeping lists, their serial numbers and the unit statistics.
#include "ai/CAIPlayer.h"
#include "objects/CActive.h"
#include "objects/ClassIds.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"

#include <algorithm>

namespace
{

constexpr uint32_t BuilderClass = 0x11300111;
constexpr uint32_t RPGUnitClass = 0x4300111;
// Read from m_dwMoveFlags apart from the unit's state, so the flag and states 4 to 7 need not
// agree at a given moment.
constexpr uint32_t AsleepFlag = 0x80;
constexpr uint32_t MoveableClass = 0x300111;
// The unit states of going to sleep, lying down, sleeping and waking.
constexpr int32_t FirstSleepState = 4;
constexpr int32_t LastSleepState = 7;

// Callers may pass a null pointer, as the list is made with its first entry. The reference taken
// here belongs to that entry. Duplicates are not looked for, so a list that must hold a unit once
// needs a lookup first, as SetInSleepingList does.
void Append(CPlayerUnitList*& list, CGeneric* object)
{
    if (list == nullptr)
        list = new CPlayerUnitList();
    object->AddRef();
    list->Add(object);
}

// A null list gives -1 just like an absent object. OnUnitDestroyed hands the result to
// RemoveListElement unchecked, -1 included.
int32_t IndexOf(CPlayerUnitList* list, CGeneric* object)
{
    for (int32_t i = 0; list != nullptr && i < list->GetSize(); ++i)
    {
        if ((*list)[i] == object)
            return i;
    }
    return -1;
}

bool IsAsleep(CGeneric* unit)
{
    const CMoveable* moveable = unit->AsMoveable();
    return moveable != nullptr && (moveable->m_dwMoveFlags & AsleepFlag) != 0;
}

} // namespace

// Wider than IsAsleep, which looks at the flag alone: a unit in state 5 counts here with the flag
// clear, and a unit in state 3 counts with the flag set. Null and objects that are not moveable
// give false.
bool CPlayer::IsFlaggedObject(CGeneric* object)
{
    const CMoveable* unit = object != nullptr ? object->AsMoveable() : nullptr;
    if (unit == nullptr)
        return false;
    const int32_t state = unit->GetState();
    return (state >= FirstSleepState && state <= LastSleepState) || (unit->m_dwMoveFlags & AsleepFlag) != 0;
}

// Adding does not look for an entry already there, so the caller checks first, as OnUnitCreated
// does. Removing takes out the first match only; a unit entered twice would stay in the array.
void CPlayer::SetFlaggedObject(CGeneric* object, int32_t add)
{
    if (object == nullptr)
        return;
    if (add != 0)
    {
        object->AddRef();
        m_aFlagged.Add(object);
        return;
    }
    for (int32_t i = 0; i < m_aFlagged.GetSize(); ++i)
    {
        if (m_aFlagged[i] == object)
        {
            m_aFlagged.RemoveAt(i);
            return;
        }
    }
}

// Asking changes the list: entries at the front that are null or not linked are dropped until a
// linked one is found, while dead ones behind it stay. RemoveListElement has to null m_pBuilders
// with the last entry, because nothing else ends the loop when no builder is live.
int32_t CPlayer::HasLiveBuilders()
{
    while (m_pBuilders != nullptr)
    {
        const CGeneric* first = (*m_pBuilders)[0];
        if (first != nullptr && first->IsLinked())
            return 1;
        RemoveListElement(m_pBuilders, 0);
    }
    return 0;
}

// The side's own controller comes first. Otherwise the first world slot of the same game player
// whose CPlayer has a controller supplies it, provided m_input is not 0.
CLocalPlayer* CPlayer::NoticeController() const
{
    if (m_pController != nullptr)
        return m_pController;
    if (m_pGamePlayer == nullptr || m_pGamePlayer->m_input == 0)
        return nullptr;
    for (int32_t slot = 0; slot < CGamePlayer::MaxWorlds; ++slot)
    {
        const CPlayer* player = m_pGamePlayer->GetPlayer(slot);
        if (player != nullptr && player->m_pController != nullptr)
            return player->m_pController;
    }
    return nullptr;
}

CAIW* CPlayer::MissionHost() const
{
    return m_pWorld != nullptr ? m_pWorld->m_script : nullptr;
}

// The lists, serial number and counters are brought up to date before the AI, the mission script
// and the controllers are told, so their handlers find the unit already entered.
void CPlayer::OnUnitCreated(CGeneric* unit, int32_t kind, CGeneric* source)
{
    if (unit == nullptr)
        return;
    Append(m_pUnits, unit);
    if (IsA(unit->GetClassId(), BuilderClass))
        Append(m_pBuilders, unit);
    if (IsAsleep(unit))
        SetInSleepingList(unit, 1);
    if (IsFlaggedObject(unit) && IndexOf(&m_aFlagged, unit) < 0)
        SetFlaggedObject(unit, 1);
    ++m_unitSerial;
    // Decides whether the unit enters the type count and, if moveable, a group. An unknown kind
    // still enters the lists and raises the serial number, but changes no statistic.
    bool joins = true;
    switch (kind)
    {
        case 1:
            ++m_statistics.m_unitsCreated;
            break;
        case 2:
            // A building's own unit: its order counted it and the building houses it.
            ++m_statistics.m_unitsCreated;
            joins = false;
            break;
        case 3:
        case 5:
            ++m_statistics.m_unitsGainedByCreation;
            break;
        case 4:
            ++m_statistics.m_unitsReceived;
            break;
        default:
            joins = false;
            break;
    }
    if (joins)
    {
        IncreaseCount(unit->GetTypeId());
        if (IsA(unit->GetClassId(), MoveableClass))
        {
            AddUnitToGroup(unit, source);
            if (source != nullptr && m_pController != nullptr)
                m_pController->OnObjectListChanged(unit);
        }
    }
    if (m_pAI != nullptr)
        m_pAI->OnUnitCreated(unit, source);
    if (kind != 1)
    {
        if (CAIW* host = MissionHost())
            host->NUC(unit);
    }
    if (CLocalPlayer* controller = NoticeController())
        controller->OnObjectAdded(unit, kind, source);
}

// Leaving the lists does not depend on the kind. The type count and the group change for kinds 1
// to 4 only, so another kind just removes the unit and sends the notices.
void CPlayer::OnUnitDestroyed(CGeneric* unit, int32_t kind)
{
    if (unit == nullptr)
        return;
    // Kept until the end: the lists may hold the last references.
    unit->AddRef();
    RemoveListElement(m_pUnits, IndexOf(m_pUnits, unit));
    RemoveListElement(m_pBuilders, IndexOf(m_pBuilders, unit));
    SetInSleepingList(unit, 0);
    // Out of the flagged objects even when its state changed since it entered them: a removed unit stays in none.
    SetFlaggedObject(unit, 0);
    bool levelCount = false;
    switch (kind)
    {
        case 1:
            ++m_statistics.m_unitsLostByDeath;
            levelCount = true;
            break;
        case 2:
            ++m_statistics.m_unitsLostByRemoval;
            break;
        case 3:
            ++m_statistics.m_unitsGivenAway;
            break;
        case 4:
            ++m_statistics.m_unitsLostOtherwise;
            levelCount = true;
            break;
        default:
            break;
    }
    if (kind >= 1 && kind <= 4)
    {
        DecreaseCount(unit->GetTypeId());
        if (IsA(unit->GetClassId(), MoveableClass))
            RemoveUnitFromGroup(unit);
    }
    const auto* active = dynamic_cast<const CActive*>(unit);
    // Only kinds 1 and 4 get here with levelCount set. A level above CActive::MaxLevel is counted
    // in the MaxLevel entry, so MaxLevel must stay below CPlayerStatistics::Levels, which is 13.
    if (levelCount && active != nullptr && !IsA(unit->GetClassId(), RPGUnitClass))
        ++m_statistics.m_unitsByLevel[std::min<int32_t>(active->GetExperienceLevel(), CActive::MaxLevel)];
    if (m_pAI != nullptr)
        m_pAI->OnUnitDestroyed(unit, kind);
    if (CAIW* host = MissionHost())
        host->NUD(unit);
    if (m_pController != nullptr)
        m_pController->OnObjectRemoved(unit);
    unit->Release();
}

void CPlayer::SetInSleepingList(CGeneric* unit, int32_t add)
{
    if (unit == nullptr)
        return;
    // Looking the unit up first makes repeated calls harmless: adding twice leaves one entry and
    // one reference.
    const int32_t at = IndexOf(m_pSleeping, unit);
    if (add != 0 && at < 0)
        Append(m_pSleeping, unit);
    else if (add == 0)
        RemoveListElement(m_pSleeping, at);
}
