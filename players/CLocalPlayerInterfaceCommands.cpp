// What the interface commands of keys and buttons do: the formation button, game speed, the numbered groups, the
// camera's following, the next-unit jump and the saved camera positions, pings, the minimap zoom, the restart
// prompt, the map-sign filter, the world display and the network notices of the voice switch and of a player who
// left. Their dispatch is CLocalPlayerKeys.cpp.
#include "players/CLocalPlayer.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CWStr.h"
#include "core/Translation.h"
#include "core/Network2/services/NetSession.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "players/CAssistant.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace
{

enum : int32_t
{
    InterfaceSpeedUp = 226,
    InterfaceSpeedDown = 227,
    InterfaceSpeedDefault = 228,
    InterfaceVoiceSwitch = 231,
    InterfacePlayerLeft = 232,
    InterfacePing = 319,
    // Not a command number like the values above, but the bound for group indexes, which run from
    // 0 to 9 in these commands.
    GroupKeys = 10,
};

constexpr uint32_t FastestRate = 50;
constexpr uint32_t SlowestRate = 15;
constexpr uint32_t DefaultRate = 30;
constexpr uint32_t RateStep = 5;
constexpr uint32_t WorldDisplayBit = 0x400000;
constexpr uint32_t WorldDisplayClearedBit = 0x200000;
constexpr int32_t CameraMarkers = 10;
// A ping's map sign: kind, lifetime in ticks and flags.
constexpr int32_t PingSignKind = 0;
constexpr int32_t PingSignTicks = 1200;
constexpr int32_t PingSignFlags = 4;
// Mission flags that keep the view on its level.
constexpr int32_t CameraLevelLockFlags = 0x110;

// Used where the rate is changed on the spot; the net game paths return before reaching it.
void ShowSpeedMessage(const char* key)
{
    if (GameSwitches().speedMessages == 0)
        return;
    CWStr text;
    TranslateToStr(text, key);
    InterfaceService().ShowScreenMessage(text);
}

} // namespace

// Steps through 1, 2, 3 and back to 1. A value of 0 also leads to 1, and so does anything above 3.
void CLocalPlayer::CycleFormation()
{
    m_nFormation = static_cast<uint8_t>(m_nFormation > 2 ? 1 : m_nFormation + 1);
    RewriteFormationButton();
}

// In a net game the rate is not touched here: the host sends a command and other players' presses
// do nothing. Otherwise the rate rises by 5 up to 50, so 48 becomes 50, not 53.
void CLocalPlayer::GameSpeedUpCommand()
{
    const uint32_t rate = g_nGameRate.load();
    if (rate >= FastestRate)
        return;
    if (IsNetGame() != 0)
    {
        if (NetSession().IsHost())
            SendPlainCommand(InterfaceSpeedUp);
        return;
    }
    g_nGameRate = std::min(rate + RateStep, FastestRate);
    ShowSpeedMessage("translateMessageSpeedUp");
}

void CLocalPlayer::GameSpeedDownCommand()
{
    const uint32_t rate = g_nGameRate.load();
    if (rate <= SlowestRate)
        return;
    if (IsNetGame() != 0)
    {
        if (NetSession().IsHost())
            SendPlainCommand(InterfaceSpeedDown);
        return;
    }
    // The rate is above 15 at this point. From 20 upwards a full step fits, so 33 becomes 28;
    // between 16 and 19 it lands on 15 instead of falling below the limit.
    g_nGameRate = rate < RateStep || rate >= SlowestRate + RateStep ? rate - RateStep : SlowestRate;
    ShowSpeedMessage("translateMessageSpeedDown");
}

void CLocalPlayer::GameSpeedDefaultCommand()
{
    if (g_nGameRate.load() == DefaultRate)
        return;
    if (IsNetGame() != 0)
    {
        if (NetSession().IsHost())
            SendPlainCommand(InterfaceSpeedDefault);
        return;
    }
    g_nGameRate = DefaultRate;
    ShowSpeedMessage("translateMessageSpeedDefault");
}

void CLocalPlayer::SendPlainCommand(int32_t number)
{
    auto* command = new CCommand(static_cast<uint16_t>(number));
    SendCommand(command);
    // Gives up the reference held since the command was created, so it must come after
    // SendCommand.
    command->Release();
}

// The upper half of the field is filled with ones when a group is stored, so the index has to be
// cut out: 0xFFFF0004 gives 4.
int32_t CLocalPlayer::GetLastGroup() const
{
    return m_nLastGroup == -1 ? -1 : static_cast<int16_t>(m_nLastGroup & 0xFFFF);
}

// Replaces group n, counted from 0, with the current selection. With hint set, the key first goes
// to ToggleAutoGroup, and the units are left alone if that took it. Only the first selected object
// is checked for ownership.
void CLocalPlayer::AssignGroup(int32_t n, int32_t hint)
{
    if (n < 0 || n >= GroupKeys)
        return;
    if (hint != 0 && ToggleAutoGroup(n) != 0)
        return;
    const std::vector<CGeneric*> selection = GetSelection(m_nWorld);
    if (selection.empty() || !IsOwn(selection[0]))
        return;
    GrowGroups(n + 1, n, m_nWorld);
    CGroupRecord& group = m_aGroups[n];
    // The old members lose their marks first. A unit that is also in the new selection gets its
    // mark back in the last loop.
    EmptyGroup(n);
    group.world = m_nWorld;
    // A working copy, so that a building can be swapped for its tower unit without changing the
    // selection.
    std::vector<CGeneric*> members = selection;
    // A tower building stands for its unit.
    if (members.size() == 1 && IsA(members[0]->GetClassId(), ClassIds::Building))
    {
        if (CGeneric* tower = static_cast<CBuilding*>(members[0])->GetTowerUnit())
            members[0] = tower;
    }
    for (CGeneric* member : members)
    {
        // With marks in use a unit belongs to one group, so it leaves its old one first. Without
        // them it may stay listed in several groups, and its mark names the latest.
        if (GameSwitches().groupMarks != 0)
            RemoveFromGroup(member, -1);
        member->AddRef();
        m_aGroups[n].objects.Add(member);
    }
    MoveGroupLeaderToFront(n);
    for (CGeneric* member : members)
        SetGroupMark(member, n + 1);
    m_nLastGroup = static_cast<int32_t>(0xFFFF0000u | static_cast<uint32_t>(n));
    InterfaceService().RefreshGroupButtons();
    m_assistant.SetHintDone(CAssistant::GroupHint);
}

// Looks behind the head for the first unit with StateLeadsGroup and moves it to the front, while
// the rest keep their order. With the flag on c, the list a, b, c, d becomes c, a, b, d. Without
// such a unit nothing changes.
void CLocalPlayer::MoveGroupLeaderToFront(int32_t n)
{
    CSelectionList& members = m_aGroups[n].objects;
    for (int32_t i = 1; members.GetSize() >= 2 && i < members.GetSize(); ++i)
    {
        CMoveable* unit = members[i] != nullptr ? members[i]->AsMoveable() : nullptr;
        if (unit == nullptr || (unit->m_dwUnitState & CMoveable::StateLeadsGroup) == 0)
            continue;
        // Pointers only change places: every member keeps its one reference.
        std::rotate(members.begin(), members.begin() + i, members.begin() + i + 1);
        return;
    }
}

// Checks the index as well as the contents, so the helpers that index m_aGroups directly can be
// called once this has returned true.
bool CLocalPlayer::IsFilledGroup(int32_t n) const
{
    return n >= 0 && n < m_aGroups.GetSize() && m_aGroups[n].world != -1 && m_aGroups[n].objects.GetSize() > 0;
}

// The result tells whether the group's world is now shown, and switched whether it had to be
// changed for that. n must already have passed IsFilledGroup.
bool CLocalPlayer::SwitchToGroupWorld(int32_t n, bool& switched)
{
    switched = false;
    const int32_t world = m_aGroups[n].world;
    if (world == m_nWorld)
        return true;
    CW* target = CGame::GetWorld(world);
    if (target == nullptr || !InterfaceService().SwitchToWorld(target, 0))
        return false;
    switched = true;
    return true;
}

// Goes to the first member that is not inside a building. If all of them are inside, the camera
// stays where it is.
void CLocalPlayer::MoveCameraToGroup(int32_t n)
{
    const CSelectionList& members = m_aGroups[n].objects;
    for (int32_t i = 0; i < members.GetSize(); ++i)
    {
        CGeneric* member = members[i];
        if (member != nullptr && member->IsInsideBuilding() == 0)
        {
            JumpToCell(member->GetCellX(), member->GetCellY(), member->GetLevel());
            return;
        }
    }
}

// The first press selects the group, and a second press of the same key moves the camera to it.
// With add set, the members join the present selection; force makes a repeated press select again.
void CLocalPlayer::RecallGroup(int32_t n, int32_t add, int32_t force)
{
    // Runs before the group is tested, so that the test and the loop below see the lists as
    // validation left them.
    ValidateGroups();
    if (!IsFilledGroup(n))
        return;
    bool switched = false;
    if (!SwitchToGroupWorld(n, switched))
        return;
    const bool again = n == static_cast<int16_t>(m_nLastGroup & 0xFFFF) && force == 0;
    if (!again)
    {
        EndMode(0);
        if (add == 0)
            ClearSelection(m_nWorld);
        const CSelectionList& members = m_aGroups[n].objects;
        for (int32_t i = 0; i < members.GetSize(); ++i)
        {
            CGeneric* member = members[i];
            CMoveable* unit = member->AsMoveable();
            if (unit != nullptr && (unit->IsInsideBuilding() != 0 || unit->IsTowerUnit() != 0))
            {
                // A unit on a tower comes back as its building, while nothing else is selected.
                CBuilding* building = TowerBuildingOf(unit);
                // The test for an empty selection lets a lone tower unit bring back its building,
                // but keeps that building out once other members have been selected.
                if (building != nullptr && GetSelection(m_nWorld).empty())
                    AddSelectedQuiet(building, 0);
                continue;
            }
            // Both flags have to be set; a member with just one of them stays in the group but is
            // not selected.
            if ((member->GetFlags() & (CGeneric::FlagActive | CGeneric::FlagPlaced)) ==
                    (CGeneric::FlagActive | CGeneric::FlagPlaced) &&
                IsOwn(member))
                AddSelectedQuiet(member, 0);
        }
        OnSelectionChanged(1, 0, 0);
        ChoosePanelTab();
        m_assistant.ArmCenterGroup(n);
    }
    // The second press of the same group, or a recall from another world: the camera goes to the group.
    if ((again && add == 0) || switched)
    {
        MoveCameraToGroup(n);
        m_assistant.SetCenterGroupHintDone();
    }
    // After an added recall the selection is no longer this group alone, so no group counts as
    // last used and the next press selects instead of moving the camera.
    m_nLastGroup = add != 0 ? -1 : static_cast<int32_t>(0xFFFF0000u | static_cast<uint32_t>(n));
}

// Works only on a group in the world now shown; unlike a recall, it does not switch worlds.
void CLocalPlayer::DeselectGroup(int32_t n)
{
    if (!IsFilledGroup(n) || m_aGroups[n].world != m_nWorld)
        return;
    EndMode(0);
    const CSelectionList& members = m_aGroups[n].objects;
    for (int32_t i = 0; i < members.GetSize(); ++i)
    {
        CGeneric* member = members[i];
        if (member != nullptr && IsOwn(member))
            Deselect(member);
    }
    // A tower building stands for its unit in the selection.
    const std::vector<CGeneric*> selection = GetSelection(m_nWorld);
    // If one building is left after the loop and its tower unit is a member, the building was
    // selected in that unit's place and has to go too.
    if (selection.size() == 1 && IsA(selection[0]->GetClassId(), ClassIds::Building))
    {
        CGeneric* tower = static_cast<CBuilding*>(selection[0])->GetTowerUnit();
        for (int32_t i = 0; tower != nullptr && i < members.GetSize(); ++i)
        {
            if (members[i] == tower)
            {
                Deselect(selection[0]);
                break;
            }
        }
    }
    OnSelectionChanged(1, 0, 0);
    if (GetLastGroup() == n)
        m_nLastGroup = -1;
}

void CLocalPlayer::DeleteGroup(int32_t n)
{
    if (n < 0 || n >= m_aGroups.GetSize())
        return;
    EmptyGroup(n);
    // EmptyGroup leaves the world set, so it is cleared here to let the group start afresh in any
    // world.
    m_aGroups[n].world = -1;
    if (GetLastGroup() == n)
        m_nLastGroup = -1;
    InterfaceService().RefreshGroupButtons();
}

void CLocalPlayer::JumpToGroup(int32_t n)
{
    ValidateGroups();
    bool switched = false;
    // The order matters: the switch reads m_aGroups[n], which is valid only once the group has
    // been found filled.
    if (!IsFilledGroup(n) || !SwitchToGroupWorld(n, switched))
        return;
    MoveCameraToGroup(n);
}

// Works as a toggle: if something is being followed, the press only ends that, whatever is
// selected. Buildings are not followed.
void CLocalPlayer::FollowSelected()
{
    CRenderHooks& views = RenderHooks();
    if (views.GetFollowedObject(-1) != nullptr)
    {
        views.SetFollowedObject(-1, nullptr);
        return;
    }
    // A reference to the stored pointer, not a copy, so the null test below sees the list as
    // FirstSelected left it.
    CSelectionList*& slot = m_apSelection[static_cast<size_t>(m_nWorld)];
    FirstSelected(slot);
    if (slot == nullptr)
        return;
    CGeneric* first = (*slot)[0];
    if (IsA(first->GetClassId(), ClassIds::Building))
        return;
    views.SetFollowedObject(-1, first);
}

// Each press goes on from the unit found last, with a separate position kept for each world.
void CLocalPlayer::JumpToNextUnit()
{
    if (m_pPlayer == nullptr || m_nWorld < 0 || m_nWorld >= Worlds)
        return;
    const CPlayerUnitList* units = *m_pPlayer->GetUnits();
    if (units == nullptr || units->GetSize() == 0)
        return;
    // Dead entries are passed over, not removed: the list is the side's, which every peer keeps alike.
    int32_t& index = m_anNextUnitIndex[static_cast<size_t>(m_nWorld)];
    const int32_t count = units->GetSize();
    // A position outside the list, as after it has shrunk, starts again at 0. With 5 units and
    // index 3 the order is 4, 0, 1, 2, 3, so the previous unit comes last and is found again if it
    // is the only one.
    const int32_t start = index < 0 || index >= count ? 0 : index + 1;
    CGeneric* found = nullptr;
    for (int32_t step = 0; step < count; ++step)
    {
        const int32_t i = (start + step) % count;
        CGeneric* unit = (*units)[i];
        if (unit != nullptr && unit->IsLinked() && (unit->GetFlags() & CGeneric::FlagActive) != 0)
        {
            // Stored before the checks below, so a unit that is not placed or belongs to another
            // world costs one press and the next one moves past it.
            index = i;
            found = unit;
            break;
        }
    }
    if (found == nullptr || (found->GetFlags() & CGeneric::FlagPlaced) == 0)
        return;
    const CPlayer* owner = found->GetPlayer();
    if (owner == nullptr || owner->GetWorldIndex() != m_nWorld)
        return;
    JumpToCell(found->GetCellX(), found->GetCellY(), found->GetLevel());
}

// The marker is written only after the camera could be read, so a failed read keeps the earlier
// one.
void CLocalPlayer::StoreCameraMarker(int32_t n)
{
    if (n < 0 || n >= CameraMarkers)
        return;
    CCameraView camera;
    if (!RenderHooks().GetCameraView(-1, camera))
        return;
    if (m_aCameraMarkers.GetSize() <= n)
        m_aCameraMarkers.SetSize(n + 1, -1, 0);
    CCameraMarker& marker = m_aCameraMarkers[n];
    // A tag other than 0 marks the slot as filled; JumpToSavedCamera ignores slots with 0.
    marker.tag = 1;
    // The position is kept in whole cells, so 57.8 comes back as 57.
    marker.position.SetU(static_cast<uint16_t>(static_cast<int32_t>(camera.x)),
                         static_cast<uint16_t>(static_cast<int32_t>(camera.y)),
                         static_cast<uint16_t>(InterfaceService().GetShownLevel() != 0 ? 1 : 0));
    // The bits of the floats are stored unchanged in integer words. JumpToSavedCamera has to read
    // them in the same order and with the same cast, as a numeric conversion would lose the
    // fraction.
    marker.words[0] = std::bit_cast<int32_t>(camera.distance);
    marker.words[1] = std::bit_cast<int32_t>(camera.angleX);
    marker.words[2] = std::bit_cast<int32_t>(camera.angleY);
}

void CLocalPlayer::JumpToSavedCamera(int32_t n)
{
    if (n < 0 || n >= m_aCameraMarkers.GetSize() || m_aCameraMarkers[n].tag == 0)
        return;
    const CCameraMarker marker = m_aCameraMarkers[n];
    const int32_t x = marker.position.GetUX();
    const int32_t y = marker.position.GetUY();
    // The marker stores no world; it is found from the position. If that gives none, the camera
    // moves without a switch.
    CW* world = GetWorldAt(x, y);
    if (world != nullptr && m_pPlayer != nullptr && world != m_pPlayer->GetWorld() &&
        !InterfaceService().SwitchToWorld(world, 0))
        return;
    const int32_t level = marker.position.GetUZ() != 0 ? 1 : 0;
    // Both sides are brought to 0 or 1 before they are compared. When the mission locks the level,
    // only this step is skipped and the camera still moves.
    if (level != (InterfaceService().GetShownLevel() != 0 ? 1 : 0) && TestMissionFlags(CameraLevelLockFlags) == 0)
        InterfaceService().SetWorldViewMode(level, -1);
    // The current view is read first and then partly overwritten, so whatever a marker does not
    // store keeps its present value.
    CCameraView camera;
    if (!RenderHooks().GetCameraView(-1, camera))
        return;
    camera.x = static_cast<float>(x);
    camera.y = static_cast<float>(y);
    camera.distance = std::bit_cast<float>(marker.words[0]);
    camera.angleX = std::bit_cast<float>(marker.words[1]);
    camera.angleY = std::bit_cast<float>(marker.words[2]);
    RenderHooks().SetCameraView(-1, camera, 1);
}

// Adds to group n if it has members in this world and is not led by a building. Otherwise the
// selection becomes the whole group through AssignGroup, with hint 0 so that the tab screen is not
// consulted.
void CLocalPlayer::AppendSelectionToGroup(int32_t n)
{
    if (n < 0 || n >= GroupKeys)
        return;
    const std::vector<CGeneric*> selection = GetSelection(m_nWorld);
    if (selection.empty() || !IsOwn(selection[0]))
        return;
    if (n >= m_aGroups.GetSize() || m_aGroups[n].world != m_nWorld || m_aGroups[n].objects.GetSize() == 0 ||
        m_aGroups[n].objects[0] == nullptr || IsA(m_aGroups[n].objects[0]->GetClassId(), ClassIds::Building))
    {
        AssignGroup(n, 0);
        return;
    }
    std::vector<CGeneric*> members = selection;
    if (members.size() == 1 && IsA(members[0]->GetClassId(), ClassIds::Building))
    {
        CGeneric* tower = static_cast<CBuilding*>(members[0])->GetTowerUnit();
        // A lone building can join an existing group only through its tower unit, so one without
        // such a unit changes nothing.
        if (tower == nullptr)
            return;
        members[0] = tower;
    }
    for (CGeneric* member : members)
    {
        // This also takes out a unit that is already in group n, so adding it again does not list
        // it twice.
        if (GameSwitches().groupMarks != 0)
            RemoveFromGroup(member, -1);
        member->AddRef();
        m_aGroups[n].objects.Add(member);
        SetGroupMark(member, n + 1);
    }
    MoveGroupLeaderToFront(n);
    InterfaceService().RefreshGroupButtons();
}

// Objects that are not in group n are left as they are, because RemoveFromGroup compares their
// mark with n.
void CLocalPlayer::RemoveSelectionFromGroup(int32_t n)
{
    std::vector<CGeneric*> selection = GetSelection(m_nWorld);
    if (selection.empty() || !IsOwn(selection[0]))
        return;
    if (selection.size() == 1 && IsA(selection[0]->GetClassId(), ClassIds::Building))
    {
        if (CGeneric* tower = static_cast<CBuilding*>(selection[0])->GetTowerUnit())
            selection[0] = tower;
    }
    for (CGeneric* object : selection)
        RemoveFromGroup(object, n);
    InterfaceService().RefreshGroupButtons();
}

void CLocalPlayer::ToggleWorldDisplayFlag()
{
    CW* world = GetWorld();
    if (world == nullptr)
        return;
    // Flips one bit and always clears the other: 0x200000 becomes 0x400000, and 0x600000 becomes
    // 0.
    world->SetDisplayFlags((world->m_dwFlags ^ WorldDisplayBit) & ~WorldDisplayClearedBit);
}

void CLocalPlayer::PingMap()
{
    CW* world = m_pPlayer != nullptr ? m_pPlayer->GetWorld() : nullptr;
    float fx = 0.0f;
    float fy = 0.0f;
    if (world == nullptr || !InterfaceService().GetCursorCell(fx, fy))
        return;
    const auto x = static_cast<int32_t>(fx);
    const auto y = static_cast<int32_t>(fy);
    // A point off the side's world would show on no minimap of it.
    const CInt4 rect = world->GetCellRect();
    // The negative test uses the floats because the cast rounds towards zero: -0.5 would become
    // cell 0 and pass as inside. The right and bottom edges are already outside.
    if (fx < 0.0f || fy < 0.0f || x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom)
        return;
    const int32_t level = InterfaceService().GetShownLevel() != 0 ? 1 : 0;
    // In a net game no sign is placed here; the command carries the cell, the level and the
    // player's number instead.
    if (IsNetGame() != 0)
    {
        auto* command = new CCommand(static_cast<uint16_t>(InterfacePing));
        command->m_pos1.x = static_cast<uint8_t>(x);
        command->m_pos1.y = static_cast<uint8_t>(y);
        command->m_pos1.z = static_cast<uint8_t>(level);
        command->m_dwParam = static_cast<uint32_t>(m_pPlayer->GetNumber());
        SendCommand(command);
        command->Release();
        return;
    }
    world->AddMapSign(x, y, level, PingSignKind, PingSignTicks, PingSignFlags);
}

void CLocalPlayer::MinimapZoomIn()
{
    if (CW* world = GetWorld())
        world->ZoomInMiniMap();
}

void CLocalPlayer::MinimapZoomOut()
{
    if (CW* world = GetWorld())
        world->ZoomOutMiniMap();
}

namespace
{

// A plain function, since AskYesNo is given its address and the prompt returns without restarting
// anything itself.
void RestartFromPrompt()
{
    CGame::RestartMission();
}

} // namespace

void CLocalPlayer::ShowRestartPrompt()
{
    if (IsNetGame() != 0)
        return;
    const bool single = CGame::GetState() == GameStateSingle || CGame::IsCampaignSource12() != 0;
    CWStr text;
    TranslateToStr(text, single ? "translateRestartGameSingleMessage" : "translateRestartMissionMessage");
    InterfaceService().AskYesNo(text, &RestartFromPrompt);
}

// The player's number travels in m_pos1.x and the switch state in m_pos2.x, each cut to one byte.
void CLocalPlayer::SendVoiceSwitch(int32_t on)
{
    if (IsNetGame() == 0 || m_pPlayer == nullptr)
        return;
    auto* command = new CCommand(static_cast<uint16_t>(InterfaceVoiceSwitch));
    command->m_pos1.x = static_cast<uint8_t>(m_pPlayer->GetNumber());
    command->m_pos2.x = static_cast<uint8_t>(on);
    SendCommand(command);
    command->Release();
}

// The number of the player who left is passed in, so unlike the voice switch this needs no
// m_pPlayer.
void CLocalPlayer::SendPlayerLeft(int32_t player)
{
    if (IsNetGame() == 0)
        return;
    auto* command = new CCommand(static_cast<uint16_t>(InterfacePlayerLeft));
    command->m_pos1.x = static_cast<uint8_t>(player);
    SendCommand(command);
    command->Release();
}
