// What connects the human player's controller with the rest of the game: its player's notifications, forwarded to
// the interface screens; camera jumps to objects and cells; the window commands of its popup menu.
#include "players/CLocalPlayer.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CGeneric.h"
#include "players/CAssistant.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

namespace
{

// A class id matches only when it holds every one of these bits, so the test compares the masked
// value with the whole constant. A plain non-zero test would also accept objects that share just
// some of the bits.
constexpr uint32_t BuilderClass = 0x11300111;
// Mission flag bits that forbid switching between the surface and the tunnels.
constexpr int32_t NoLevelSwitch = 0x110;

bool IsBuilderOfShownWorld(CGeneric* object)
{
    // Null objects and objects without an owner count as no match, so the callers can pass on
    // whatever they were notified with.
    if (object == nullptr || (object->GetClassId() & BuilderClass) != BuilderClass)
        return false;
    const CPlayer* owner = object->GetPlayer();
    return owner != nullptr && owner->GetWorld() == CGame::GetCurrentWorld();
}

} // namespace

// A kind of 2 goes through OnUnitCreated first. The builder lists are rebuilt only for a builder
// in the world on screen, while the units list is refreshed for every added object, whatever its
// kind.
void CLocalPlayer::OnObjectAdded(CGeneric* object, int32_t kind, CGeneric* other)
{
    (void)other;
    if (kind == 2)
        OnUnitCreated(object);
    if (IsBuilderOfShownWorld(object))
        InterfaceService().RefreshBuilderLists();
    InterfaceService().RefreshUnitsList();
}

void CLocalPlayer::OnObjectRemoved(CGeneric* object)
{
    // The object is still asked for its class and owner here, so the notification has to arrive
    // while both can be read.
    if (IsBuilderOfShownWorld(object))
        InterfaceService().RefreshBuilderLists();
    RefreshTabScreen(1, 0, false);
    InterfaceService().RefreshUnitsList();
}

void CLocalPlayer::OnUnitListChanged(CGeneric*)
{
    // This refresh may be dropped while m_bPlayersInfoPending is set, unlike the one that
    // OnObjectRemoved and OnObjectListChanged request for the same tab.
    RefreshTabScreen(1, 0, true);
}

void CLocalPlayer::OnBuildingAdded(CGeneric*)
{
    // The player has found out how to build.
    m_assistant.SetHintDone(CAssistant::BuildBuildingsHint);
    // A new construction site takes cells that the valid-cell overlay of a placement may have offered.
    if (m_nMouseMode == MousePlacement)
        m_placement.OnViewMoved();
}

void CLocalPlayer::OnObjectListChanged(CGeneric*)
{
    RefreshTabScreen(1, 0, false);
}

void CLocalPlayer::OnResearchChanged(int32_t)
{
    RefreshTabScreen(1, 1, true);
}

void CLocalPlayer::OnPlayerCommandExecuted(const void*)
{
    // The tab is refreshed for any executed command. What follows matters only while a placement
    // is in progress.
    RefreshTabScreen(0, 1, false);
    if (m_nMouseMode != MousePlacement || m_pPlayer == nullptr)
        return;
    // What the command placed may change the cell under the cursor and the cells the overlay offers.
    float fx = 0;
    float fy = 0;
    // The sign is tested before the cast because the cast cuts toward zero: -0.5 would become 0
    // and pass for a real cell.
    if (InterfaceService().GetCursorCell(fx, fy) && fx >= 0 && fy >= 0)
    {
        const int32_t result = m_placement.CheckCell(static_cast<int32_t>(fx), static_cast<int32_t>(fy),
                                                     InterfaceService().GetShownLevel() != 0 ? 1 : 0, 1, -1);
        // m_dwModeParam2 holds the result of the last cell check, so the cursor is rebuilt only
        // when the answer for the cell under it has changed.
        if (result != m_dwModeParam2)
        {
            m_dwModeParam2 = result;
            RefreshCursor();
        }
    }
    // Runs even when the cursor is over no cell, since the overlay covers more than the cell under
    // the cursor.
    m_placement.OnViewMoved();
}

void CLocalPlayer::OnMoneyChanged()
{
    if (m_pPlayer != nullptr)
    {
        const float money = m_pPlayer->m_money;
        // Converting a float outside the int32_t range is undefined, so such amounts become 0. NaN
        // fails both comparisons and ends as 0 too.
        const int32_t whole = money > -2147483648.0f && money < 2147483648.0f ? static_cast<int32_t>(money) : 0;
        // Only whole units are shown: going from 1234.2 to 1234.75 gives 1234 both times and
        // writes nothing.
        if (whole != m_nShownMoney)
        {
            m_nShownMoney = whole;
            WriteMoneyField(whole);
        }
    }
    // The assistant's activity time moves on even when the shown number stayed the same or there
    // is no player.
    m_assistant.m_lastActivityTick = static_cast<int32_t>(CGame::GetGameTick());
}

void CLocalPlayer::RefreshTabScreen(int32_t a, int32_t b, bool suppressible)
{
    if (suppressible && m_bPlayersInfoPending != 0)
        return;
    InterfaceService().RefreshTabScreen(a, b);
}

// Returns the matching bits, not 0 or 1: mask 0x110 against flags 0x101 gives 0x100. Without a
// player the result is 0, which callers read as no restriction.
int32_t CLocalPlayer::TestMissionFlags(int32_t mask) const
{
    return m_pPlayer != nullptr ? mask & InterfaceService().GetMissionFlags(m_pPlayer->GetWorld()) : 0;
}

void CLocalPlayer::JumpToCell(int32_t x, int32_t y, int32_t level)
{
    const int32_t shown = InterfaceService().GetShownLevel() != 0 ? 1 : 0;
    // Both levels are reduced to 0 or 1 before they are compared, so any non-zero level counts as
    // the same one. If the mission forbids the switch, the camera still moves to the cell, but on
    // the level already shown.
    if ((level != 0 ? 1 : 0) != shown && TestMissionFlags(NoLevelSwitch) == 0)
        InterfaceService().SetWorldViewMode(level != 0 ? 1 : 0, -1);
    // The present view is fetched first so that only x and y are replaced and the rest of the
    // camera is kept. Without a view there is nothing to build on and the jump ends.
    CCameraView camera;
    if (!RenderHooks().GetCameraView(-1, camera))
        return;
    camera.x = static_cast<float>(x);
    camera.y = static_cast<float>(y);
    RenderHooks().SetCameraView(-1, camera, 1);
}

void CLocalPlayer::JumpToObject(CGeneric* object, int32_t otherWorldAllowed)
{
    if (object == nullptr)
        return;
    const CPlayer* owner = object->GetPlayer();
    CW* world = owner != nullptr ? owner->GetWorld() : nullptr;
    // An object without an owner or world skips this test and is treated as lying in the player's
    // own world.
    if (world != nullptr && m_pPlayer != nullptr && world != m_pPlayer->GetWorld())
    {
        // The camera must not move when the switch is not allowed or fails, because the cell
        // belongs to the other world's map.
        if (otherWorldAllowed == 0 || !InterfaceService().SwitchToWorld(world, 0))
            return;
    }
    const CShort3& position = object->GetPosition();
    JumpToCell(position.GetCellX(), position.GetCellY(), position.GetLevel());
}

void CLocalPlayer::JumpToSelection()
{
    CSelectionList*& slot = m_apSelection[static_cast<size_t>(m_nWorld)];
    // FirstSelected receives the slot by reference and may change it, so the null test has to come
    // after this call and not before.
    FirstSelected(slot);
    if (slot != nullptr)
        JumpToObject((*slot)[0], 0);
}

// Returns 1 for every id, including those it does not know and those whose conditions are not met.
int32_t CLocalPlayer::OnWindowCommand(int32_t id)
{
    CInterfaceService& ui = InterfaceService();
    switch (id)
    {
    case 8193:
        if (IsNetGame() == 0 && !ui.IsGameDialogShown())
        {
            HideDescriptionTooltip();
            HideCursorObjectTooltip();
            ui.OpenLoadSaveDialog(1);
        }
        break;
    case 8194:
        // Unlike command 8193, this one is also open in a network game when the networkSaving
        // switch is set.
        if ((IsNetGame() == 0 || GameSwitches().networkSaving != 0) && !ui.IsGameDialogShown())
        {
            HideDescriptionTooltip();
            HideCursorObjectTooltip();
            ui.OpenLoadSaveDialog(0);
        }
        break;
    case 8196:
        Restart();
        break;
    case 8199:
        // Needs mission flag bit 1 to be clear, a controller that is not an observer, and no game
        // dialog on screen.
        if (TestMissionFlags(1) == 0 && m_bObserver == 0 && !ui.IsGameDialogShown())
        {
            HideDescriptionTooltip();
            HideCursorObjectTooltip();
            ui.OpenAlliancesDialog();
        }
        break;
    default:
        break;
    }
    return 1;
}

void CLocalPlayer::SelectFromList(CGeneric* object, int32_t add, int32_t toggle, int32_t enemiesAllowed)
{
    // All three flags are required; an object lacking one of them leaves the selection and the
    // current mode untouched.
    constexpr uint32_t OnMap = CGeneric::FlagLinked | CGeneric::FlagActive | CGeneric::FlagPlaced;
    if (object == nullptr || (object->GetFlags() & OnMap) != OnMap)
        return;
    const CPlayer* owner = object->GetPlayer();
    if (owner != nullptr && owner->GetNumber() == m_nSlot)
    {
        // The mode ends before the selection changes. If both add and toggle are set, add wins,
        // and toggle by itself only removes the object.
        EndMode(0);
        if (add != 0)
            AddSelectedQuiet(object, 0);
        else if (toggle != 0)
            Deselect(object);
        else
            SelectOnly(object, 0);
    }
    else if (toggle == 0 && enemiesAllowed != 0 && owner != nullptr && owner->GetWorld() != nullptr)
    {
        EndMode(0);
        SelectOnly(object, 0);
    }
    else
        return;
    // Reached only by the branches that worked on the selection, so an ignored click sends no
    // change notification.
    OnSelectionChanged(1, 0, 0);
}
