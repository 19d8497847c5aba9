// The side's units: the unit, builder and sleeping lists, their serial numbers and the unit statistics.
#include "objects/CActive.h"
#include "objects/ClassIds.h"
#include "objects/units/CMoveable.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"

#include <algorithm>

namespace
{

constexpr uint32_t BuilderClass = 0x11300111;
constexpr uint32_t RPGUnitClass = 0x4300111;
constexpr uint32_t AsleepFlag = 0x80;
constexpr uint32_t MoveableClass = 0x300111;

void Append(CPlayerUnitList*& list, CGeneric* object)
{
    if (list == nullptr)
        list = new CPlayerUnitList();
    object->AddRef();
    list->Add(object);
}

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

void CPlayer::OnUnitCreated(CGeneric* unit, int32_t kind, CGeneric* source)
{
    if (unit == nullptr)
        return;
    Append(m_pUnits, unit);
    if (IsA(unit->GetClassId(), BuilderClass))
        Append(m_pBuilders, unit);
    if (IsAsleep(unit))
        SetInSleepingList(unit, 1);
    ++m_unitSerial;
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
    if (kind != 1 && m_pWorld != nullptr && m_pWorld->m_script != nullptr)
        m_pWorld->m_script->NUC(unit);
    if (m_pController != nullptr)
        m_pController->OnObjectAdded(unit, kind, source);
}

void CPlayer::OnUnitDestroyed(CGeneric* unit, int32_t kind)
{
    if (unit == nullptr)
        return;
    // Kept until the end: the lists may hold the last references.
    unit->AddRef();
    RemoveListElement(m_pUnits, IndexOf(m_pUnits, unit));
    RemoveListElement(m_pBuilders, IndexOf(m_pBuilders, unit));
    SetInSleepingList(unit, 0);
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
    if (levelCount && active != nullptr && !IsA(unit->GetClassId(), RPGUnitClass))
        ++m_statistics.m_unitsByLevel[std::min<int32_t>(active->GetExperienceLevel(), CActive::MaxLevel)];
    if (m_pWorld != nullptr && m_pWorld->m_script != nullptr)
        m_pWorld->m_script->NUD(unit);
    if (m_pController != nullptr)
        m_pController->OnObjectRemoved(unit);
    unit->Release();
}

void CPlayer::SetInSleepingList(CGeneric* unit, int32_t add)
{
    if (unit == nullptr)
        return;
    const int32_t at = IndexOf(m_pSleeping, unit);
    if (add != 0 && at < 0)
        Append(m_pSleeping, unit);
    else if (add == 0)
        RemoveListElement(m_pSleeping, at);
}
