// The player's ten numbered groups: who joins and leaves them, the rule that a group lives in one world, and the
// table that puts new units of chosen types into a group by themselves.
#include "players/CLocalPlayer.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "objects/CActive.h"
#include "objects/CMoveable.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "players/CAssistant.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"

namespace
{

// AssignToGroup and the marks on units count groups from 1 to 10, while m_aGroups is indexed from
// 0 to 9. Group 3 is m_aGroups[2], and its members carry mark 3.
constexpr int32_t GroupCount = 10;

int32_t GroupWorldOf(CGeneric* object)
{
    const CPlayer* owner = object->GetPlayer();
    return owner != nullptr ? owner->GetWorldIndex() : -1;
}

int32_t FindInGroup(const CSelectionList& list, const CGeneric* object)
{
    for (int32_t i = 0; i < list.GetSize(); ++i)
    {
        if (list[i] == object)
            return i;
    }
    return -1;
}

} // namespace

// Only a CActive can carry a mark, so -1 means either that the object is in no group or that it
// cannot be marked at all.
int32_t CLocalPlayer::GetGroupMark(CGeneric* object)
{
    if (object == nullptr || !IsA(object->GetClassId(), ClassIds::Active))
        return -1;
    return static_cast<CActive*>(object)->GetGroupNumber();
}

void CLocalPlayer::SetGroupMark(CGeneric* object, int32_t group)
{
    if (object != nullptr && IsA(object->GetClassId(), ClassIds::Active))
        static_cast<CActive*>(object)->SetGroupNumber(group);
}

// Appends records until there are n and leaves existing ones alone. Only the new record at index
// takes starts out tied to world; the others get -1, which stands for no world. With two records,
// GrowGroups(5, 4, 1) adds indexes 2, 3 and 4, and just index 4 gets world 1.
void CLocalPlayer::GrowGroups(int32_t n, int32_t takes, int32_t world)
{
    for (int32_t g = m_aGroups.GetSize(); g < n; ++g)
    {
        CGroupRecord record;
        record.world = g == takes ? world : -1;
        m_aGroups.Add(std::move(record));
    }
}

// Takes the marks off before the list is cut to nothing, because afterwards the members could no
// longer be reached. The record's world stays as it was, so a caller that frees or moves the group
// has to set it.
void CLocalPlayer::EmptyGroup(int32_t index)
{
    CSelectionList& objects = m_aGroups[index].objects;
    for (int32_t i = 0; i < objects.GetSize(); ++i)
        SetGroupMark(objects[i], -1);
    objects.SetSize(0, -1, 1);
}

// Here n counts from 1. The result is 0 when the object is refused: null, another side's, n out of
// range, or a group that still has members in another world while force is 0. With force set,
// those members are dropped and the group moves to the object's world.
int32_t CLocalPlayer::AssignToGroup(CGeneric* object, int32_t n, int32_t force)
{
    if (object == nullptr || m_pPlayer == nullptr || n < 1 || n > GroupCount)
        return 0;
    const CPlayer* owner = object->GetPlayer();
    if (owner == nullptr || owner->GetNumber() != m_pPlayer->GetNumber())
        return 0;
    const int32_t world = owner->GetWorldIndex();
    GrowGroups(n, n - 1, world);
    CGroupRecord& group = m_aGroups[n - 1];
    if (group.world != world)
    {
        if (group.objects.GetSize() > 0)
        {
            if (force == 0)
                return 0;
            EmptyGroup(n - 1);
        }
        group.world = world;
    }
    // This resets the mark to -1, so it has to run before the new mark is set below. Index -1
    // takes the object out of whichever group its mark names.
    RemoveFromGroup(object, -1);
    object->AddRef();
    m_aGroups[n - 1].objects.Add(object);
    SetGroupMark(object, n);
    return 1;
}

// index counts from 0, and -1 stands for any group. The mark leads straight to one list: mark 4
// means m_aGroups[3], which is searched only if index is -1 or 3.
void CLocalPlayer::RemoveFromGroup(CGeneric* object, int32_t index)
{
    if (object == nullptr)
        return;
    const int32_t mark = GetGroupMark(object);
    if (mark > 0 && mark - 1 < m_aGroups.GetSize() && (index == -1 || index == mark - 1))
    {
        CSelectionList& objects = m_aGroups[mark - 1].objects;
        const int32_t at = FindInGroup(objects, object);
        if (at >= 0)
            objects.RemoveAt(at);
        SetGroupMark(object, -1);
    }
    // When marks are in use the list named by the mark is taken as the only one, and the full
    // search is skipped.
    if (GameSwitches().groupMarks != 0)
        return;
    // Without trusting the marks every list is searched as well.
    for (int32_t g = 0; g < m_aGroups.GetSize(); ++g)
    {
        if (index != -1 && g != index)
            continue;
        CSelectionList& objects = m_aGroups[g].objects;
        // The search starts again after each removal, so an object listed twice in a group goes
        // completely.
        for (int32_t at = FindInGroup(objects, object); at >= 0; at = FindInGroup(objects, object))
            objects.RemoveAt(at);
    }
}

void CLocalPlayer::RemoveListFromGroup(CSelectionList* list, int32_t index)
{
    if (list == nullptr)
        return;
    for (int32_t i = 0; i < list->GetSize(); ++i)
        RemoveFromGroup((*list)[i], index);
}

// The table holds one entry for each world that has chosen types, and the player is matched by
// world index alone.
int32_t CLocalPlayer::FindAutoGroupEntry(const CPlayer* player) const
{
    if (player == nullptr)
        return -1;
    for (int32_t i = 0; i < m_aGroupPoints.GetSize(); ++i)
    {
        if (m_aGroupPoints[i].world == player->GetWorldIndex())
            return i;
    }
    return -1;
}

// An entry of -1 is accepted and gives -1, so the result of FindAutoGroupEntry can be passed on
// unchecked.
int32_t CLocalPlayer::FindAutoGroupPair(int32_t typeId, int32_t entry) const
{
    if (entry < 0 || entry >= m_aGroupPoints.GetSize())
        return -1;
    const CTypeValueArray& pairs = m_aGroupPoints[entry].pairs;
    for (int32_t i = 0; i < pairs.GetSize(); ++i)
    {
        if (pairs[i].type == typeId)
            return i;
    }
    return -1;
}

// Ties the type selected on the tab screen to group index, counted from 0, or unties it if it
// already belongs there. Pressing 3, 3 sets and then removes the tie; pressing 3, 5 moves the type
// to 5. A result of 0 means no type was selected or there is no player, and AssignGroup then goes
// on to the unit selection.
int32_t CLocalPlayer::ToggleAutoGroup(int32_t index)
{
    const int32_t type = InterfaceService().GetTabScreenSelectedItem();
    if (type < 0 || m_pPlayer == nullptr)
        return 0;
    int32_t entry = FindAutoGroupEntry(m_pPlayer);
    if (entry < 0)
    {
        CGroupPoints points;
        points.world = m_pPlayer->GetWorldIndex();
        m_aGroupPoints.Add(std::move(points));
        entry = m_aGroupPoints.GetSize() - 1;
    }
    CTypeValueArray& pairs = m_aGroupPoints[entry].pairs;
    int32_t pair = FindAutoGroupPair(type, entry);
    if (pair < 0)
    {
        CTypeValue value;
        value.type = type;
        // No group has index -1, so a fresh pair fails the comparison below and is given its group
        // instead of being removed.
        value.value = -1;
        pairs.Add(value);
        pair = pairs.GetSize() - 1;
    }
    if (pairs[pair].value == index)
    {
        pairs.RemoveAt(pair);
        // An entry without pairs is dropped with its world. The reference pairs must not be used
        // after this.
        if (pairs.GetSize() == 0)
            m_aGroupPoints.RemoveAt(entry);
        InterfaceService().SetTabScreenItemGroup(type, -1);
    }
    else
    {
        pairs[pair].value = index;
        InterfaceService().SetTabScreenItemGroup(type, index);
    }
    m_assistant.SetHintDone(CAssistant::AddToGroupHint);
    return 1;
}

void CLocalPlayer::OnUnitCreated(CGeneric* object)
{
    if (object == nullptr || object->GetPlayer() == nullptr)
        return;
    const int32_t entry = FindAutoGroupEntry(object->GetPlayer());
    const int32_t pair = FindAutoGroupPair(object->GetTypeId(), entry);
    if (pair < 0)
        return;
    const int32_t index = m_aGroupPoints[entry].pairs[pair].value;
    if (index < 0 || index >= GroupCount)
        return;
    const int32_t world = GroupWorldOf(object);
    GrowGroups(index + 1, index, world);
    // A group living in another world gives way to the new unit. It also stops being the last used
    // group, since its former selection no longer matches it.
    if (m_aGroups[index].world != world)
    {
        EmptyGroup(index);
        m_aGroups[index].world = world;
        // The low 16 bits of m_nLastGroup hold the group index and are read as signed: 0xFFFF0003
        // gives 3, while -1 gives -1 and so matches no group.
        if (static_cast<int16_t>(m_nLastGroup & 0xFFFF) == index)
            m_nLastGroup = -1;
    }
    if (m_aGroups[index].objects.GetSize() > 0)
    {
        // A group led by a building never takes units by itself.
        const CGeneric* leader = m_aGroups[index].objects[0];
        if (leader != nullptr &&
            (IsA(leader->GetClassId(), ClassIds::Building) || IsA(leader->GetClassId(), ClassIds::C40111)))
            EmptyGroup(index);
    }
    RemoveFromGroup(object, -1);
    object->AddRef();
    m_aGroups[index].objects.Add(object);
    SetGroupMark(object, index + 1);

    const CSelectionList& members = m_aGroups[index].objects;
    if (static_cast<int16_t>(m_nLastGroup & 0xFFFF) == index && members.GetSize() > 1)
    {
        // The new member joins the selection when the whole group was selected.
        bool whole = true;
        // The loop stops one short of the end, because the last member is the unit just added,
        // which is not selected yet.
        for (int32_t i = 0; i + 1 < members.GetSize() && whole; ++i)
        {
            CGeneric* member = members[i];
            if (member == nullptr)
            {
                whole = false;
                break;
            }
            auto* unit = IsA(member->GetClassId(), ClassIds::Moveable) ? static_cast<CMoveable*>(member) : nullptr;
            CBuilding* holder = unit != nullptr ? unit->GetBuildingEntered() : nullptr;
            if (holder != nullptr)
            {
                // A unit inside a building passes, but for the tower unit of an own unselected building in a
                // group of two.
                if (holder->GetTowerUnit() == member && IsOwn(holder) && holder->IsSelected() == 0 &&
                    members.GetSize() == 2)
                    whole = false;
                continue;
            }
            whole = IsA(member->GetClassId(), ClassIds::Active) && static_cast<CActive*>(member)->IsSelected() != 0;
        }
        if (whole)
        {
            if (world == m_nWorld)
            {
                EndMode(0);
                if (IsOwn(object))
                    AddSelectedQuiet(object, 0);
                OnSelectionChanged(1, 0, 0);
                // Written after the selection calls, so the group counts as last used whatever
                // they did to this field.
                m_nLastGroup = static_cast<int32_t>(0xFFFF0000u | static_cast<uint32_t>(index));
            }
            else if (world >= 0 && world < Worlds)
                AddToSelection(object, 0, world);
        }
    }
    InterfaceService().RefreshGroupButtons();
}

// The mask names the worlds whose groups stay. With mask 5, bits 0 and 2, a group in world 1 is
// emptied and freed while those in worlds 0 and 2 are kept. Groups without a world are passed
// over, and outside the campaign state nothing happens.
void CLocalPlayer::ClearGroupsOfWorlds(uint32_t mask)
{
    if (CGame::GetState() != GameStateCampaign)
        return;
    bool cleared = false;
    for (int32_t g = 0; g < m_aGroups.GetSize(); ++g)
    {
        CGroupRecord& group = m_aGroups[g];
        if (group.world < 0 || (mask & (1u << group.world)) != 0)
            continue;
        EmptyGroup(g);
        group.world = -1;
        cleared = true;
        if (static_cast<int16_t>(m_nLastGroup & 0xFFFF) == g)
            m_nLastGroup = -1;
    }
    if (cleared)
        InterfaceService().RefreshGroupButtons();
}
