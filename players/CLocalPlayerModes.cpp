// The controller's mouse modes outside the clicks: the hover step that starts and follows a rectangle drag, the
// end of a mode, the step after every selection change, placements and player commands, the area preview, magic
// repeated with Shift, and the small senders of command-list programming and player-level commands.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CRefPtr.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CActive.h"
#include "objects/CBuilding.h"
#include "objects/CCommand.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/equipment/CMagic.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <cstdint>

namespace
{

// A rectangle drag starts 10 steps of 8 pixels away from the press point.
constexpr int32_t RectangleStartSteps = 10;
// Both ends count. Without force, EndMode keeps a placement whose command lies in this range; 341
// is the building placement, and StartPlayerCommand begins the others, 342 to 347.
constexpr int32_t FirstPlayerPlacement = 341;
constexpr int32_t LastPlayerPlacement = 347;
constexpr int32_t EndRecording = 327;
constexpr int32_t EndQuickRecording = 330;
constexpr int32_t BuildingPlacement = 341;
// Kinds of the controller's current dialog that survive a selection change while shown.
constexpr int32_t KeptDialogKinds[] = {9, 10, 13, 15, 0x10002B, 0x100022};
constexpr int32_t UnitsDialogKind = 11;

// The new object gets its reference before the old one loses its own. If both are the same object
// with one reference left, the other order would destroy it before it is stored again. Passing
// null empties the field.
void HoldObject(CGeneric*& field, CGeneric* object)
{
    if (object != nullptr)
        object->AddRef();
    CGeneric* old = field;
    field = object;
    if (old != nullptr)
        old->Release();
}

bool ShowsTunnels()
{
    return InterfaceService().GetShownLevel() != 0;
}

// The magic kind of each previewed area command.
int32_t PreviewMagicKind(int32_t command)
{
    // Each pair is the command number less 49, as in CanRepeatMagic: 53 gives 4 and 74 gives 25.
    // The -1 for other commands tells StartAreaPreview to show nothing.
    switch (command)
    {
        case 53:
            return 4;
        case 54:
            return 5;
        case 56:
            return 7;
        case 59:
            return 10;
        case 74:
            return 25;
        default:
            return -1;
    }
}

// Magics whose cast needs an object as its target.
bool NeedsTargetObject(int32_t command)
{
    return command == 52 || command == 55 || (command >= 62 && command <= 65) || command == 69;
}

// The type the side's race names for a player command (-1: none).
int32_t RaceTypeFor(const CPlayer* player, int32_t field)
{
    // A missing player, side, race record or field all end in -1, so callers have a single value
    // to test.
    const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    const CParRecord* race = side != nullptr ? CParamDatabase::Instance().GetRaceRecord(side->m_race) : nullptr;
    return race != nullptr ? race->GetIntOr(field, -1) : -1;
}

// The player's first living character of the RPG rules.
CRPGUnit* FindHero(CPlayer* player)
{
    CPlayerUnitList* units = *player->GetUnits();
    for (int32_t i = 0; units != nullptr && i < units->GetSize(); ++i)
    {
        auto* unit = dynamic_cast<CRPGUnit*>((*units)[i]);
        if (unit != nullptr && unit->IsLinked() && unit->IsPlayerCharacter() != 0 &&
            (unit->GetFlags() & CGeneric::FlagActive) != 0)
            return unit;
    }
    return nullptr;
}

} // namespace

// Asks the unit first which building it entered, then falls back on the object found in the unit's
// own cell. Both ways end in the same check of GetTowerUnit, so a building that merely holds the
// unit inside or shares its cell is not returned.
CBuilding* CLocalPlayer::TowerBuildingOf(CMoveable* unit)
{
    if (unit == nullptr)
        return nullptr;
    if (CBuilding* entered = unit->GetBuildingEntered(); entered != nullptr && entered->GetTowerUnit() == unit)
        return entered;
    const CShort3& at = unit->GetPosition();
    CRefPtr<CMapObject> found;
    if (GetObjectInCell(at.GetCellX(), at.GetCellY(), at.GetLevel(), found, dynamic_cast<CMapObject*>(unit)) == 0)
        return nullptr;
    auto* building = dynamic_cast<CBuilding*>(found.Get());
    return building != nullptr && building->GetTowerUnit() == unit ? building : nullptr;
}

// Returns 0 without a player, the answer of CheckCell while a placement is over a cell, and 1
// otherwise. The rectangle is followed in screen steps of 8 pixels (803 >> 3 is 100), a placement
// in map cells.
int32_t CLocalPlayer::OnMouseMove(uint32_t flags)
{
    (void)flags;
    if (m_pPlayer == nullptr)
        return 0;
    CInterfaceService& ui = InterfaceService();
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    ui.GetMousePosition(mouseX, mouseY);
    if (m_nMouseMode == MouseScreenRect)
    {
        if (ui.IsLeftButtonHeld())
        {
            m_ptDragEnd.x = static_cast<int16_t>(mouseX >> 3);
            m_ptDragEnd.y = static_cast<int16_t>(mouseY >> 3);
            return 1;
        }
        // The mode is still on though the button is up, so the rectangle is dropped without
        // selecting; the selecting is done in OnLeftUp.
        m_nDragCellX = m_nDragCellY = -1;
        ClearPendingCommand();
        m_nMouseMode = MouseNormal;
        RefreshCursor();
        return 1;
    }
    // With selection type 0 the drag cell fields hold the press point in screen steps, as
    // OnLeftDown stored it, not map cells. A press at step 50 starts the rectangle at step 60 or
    // 40; one axis is enough. Afterwards -1 marks that no press is waiting.
    if (m_nDragCellX >= 0 && ui.GetSelectionType() == 0 && ui.IsLeftDragging())
    {
        const int32_t stepX = mouseX >> 3;
        const int32_t stepY = mouseY >> 3;
        if (std::abs(stepX - m_nDragCellX) >= RectangleStartSteps ||
            std::abs(stepY - m_nDragCellY) >= RectangleStartSteps)
        {
            const auto tunnel = static_cast<int16_t>(ShowsTunnels() ? 1 : 0);
            m_ptDragStart = CShort3(static_cast<int16_t>(m_nDragCellX), static_cast<int16_t>(m_nDragCellY), tunnel);
            m_ptDragEnd = CShort3(static_cast<int16_t>(stepX), static_cast<int16_t>(stepY), tunnel);
            m_nDragCellX = m_nDragCellY = -1;
            if (m_nMouseMode == MousePlacement)
                EndPlacement();
            ClearPendingCommand();
            m_nMouseMode = MouseScreenRect;
            m_nDragModifier = static_cast<uint8_t>(ModifierFromKeys());
            RefreshCursor();
            return 1;
        }
    }
    if (m_nMouseMode == MousePlacement)
    {
        float fx = 0;
        float fy = 0;
        if (ui.GetCursorCell(fx, fy))
        {
            const int32_t result = m_placement.CheckCell(static_cast<int32_t>(fx), static_cast<int32_t>(fy),
                                                         ShowsTunnels() ? 1 : 0, flags, -1);
            // The last answer is kept in m_dwModeParam2, so the cursor is refreshed when the
            // answer changes and not at each mouse step.
            if (result != m_dwModeParam2)
            {
                m_dwModeParam2 = result;
                RefreshCursor();
            }
            return result;
        }
    }
    return 1;
}

int32_t CLocalPlayer::GetSelectionBox(CInt4& box) const
{
    // A drag may run in any direction, so each axis is sorted: from (60, 40) to (45, 70) gives
    // left 45, top 40, right 60, bottom 70. The return value is the modifier stored when the drag
    // began.
    box.left = std::min(m_ptDragStart.x, m_ptDragEnd.x);
    box.top = std::min(m_ptDragStart.y, m_ptDragEnd.y);
    box.right = std::max(m_ptDragStart.x, m_ptDragEnd.x);
    box.bottom = std::max(m_ptDragStart.y, m_ptDragEnd.y);
    return m_nDragModifier;
}

void CLocalPlayer::CancelAnyMode()
{
    // The test matters: in the normal mode CancelMode would end a recording or clear the
    // selection.
    if (m_nMouseMode != MouseNormal)
        CancelMode(0);
}

// A running recording ends first, then the mouse mode if its rule allows. With force 0, a pending
// command that holds a target object goes on, and so does a placement with a target object or a
// command from 341 to 347. The pending command is cleared only with an ended mode; m_nLastGroup is
// reset either way.
void CLocalPlayer::EndMode(int32_t force)
{
    if (m_nRecordMode == 1 || m_nRecordMode == 2)
    {
        SendPlain(m_nRecordMode == 1 ? EndRecording : EndQuickRecording);
        m_nRecordMode = 0;
    }
    bool ended = false;
    switch (m_nMouseMode)
    {
        case MouseMapArea:
            m_placement.HideAreaRect();
            ended = true;
            break;
        case MouseScreenRect:
            m_nDragCellX = m_nDragCellY = -1;
            ended = true;
            break;
        case MousePlacement:
            if (force != 0 || (m_pTargetObject == nullptr &&
                               (m_nPendingCommand < FirstPlayerPlacement || m_nPendingCommand > LastPlayerPlacement)))
            {
                EndPlacement();
                ended = true;
            }
            break;
        case MousePendingOnce:
        case MousePendingKept:
            ended = force != 0 || m_pTargetObject == nullptr;
            break;
        default:
            break;
    }
    if (ended)
    {
        m_nMouseMode = MouseNormal;
        ClearPendingCommand();
    }
    m_nLastGroup = -1;
}

// A nonzero noProgrammingEnd leaves a recording alone, force is handed to EndMode, and a nonzero
// keep lets a running drag go on. The mode ends before the buttons are built from the selection;
// AutoSelectHero comes last because it may select something and call this method again.
void CLocalPlayer::OnSelectionChanged(int32_t noProgrammingEnd, int32_t force, int32_t keep)
{
    if (m_nMouseMode == MouseMapArea || m_nMouseMode == MouseScreenRect)
    {
        if (keep == 0)
        {
            if (m_nMouseMode == MouseMapArea)
                m_placement.HideAreaRect();
            else
                m_nDragCellX = m_nDragCellY = -1;
            m_nMouseMode = MouseNormal;
            ClearPendingCommand();
            m_nLastGroup = -1;
        }
    }
    else
    {
        if (m_nMouseMode != MouseNormal)
        {
            // Command-list programming ends below, by its own rule.
            const uint8_t record = m_nRecordMode;
            // EndMode would end the recording by itself. Showing it a record mode of 0 leaves that
            // decision to the test below, which weighs noProgrammingEnd, keep and whether anything
            // is still selected.
            m_nRecordMode = 0;
            EndMode(force);
            m_nRecordMode = record;
        }
        if (keep == 0)
            m_nLastGroup = -1;
    }
    CSelectionList*& slot = m_apSelection[static_cast<size_t>(m_nWorld)];
    if (noProgrammingEnd == 0 && (m_nRecordMode == 1 || m_nRecordMode == 2))
    {
        FirstSelected(slot);
        if (keep == 0 || slot == nullptr)
        {
            SendPlain(m_nRecordMode == 1 ? EndRecording : EndQuickRecording);
            m_nRecordMode = 0;
        }
    }
    FirstSelected(slot);
    int32_t changed = 0;
    if (slot != nullptr && IsOwn((*slot)[0]))
        changed = BuildCommandButtons(m_commandButtons, slot, 1);
    else
        m_commandButtons.Clear();
    InterfaceService().RebuildCommandPanel(changed);

    CInterfaceService& ui = InterfaceService();
    const int32_t kind = ui.GetCurrentDialogKind();
    if (kind != -1)
    {
        // A hidden dialog is released whatever its kind. A shown one stays if its kind is in the
        // kept list, or if it is kind 11 with dialog mode 1 or a selection left.
        if (!ui.IsCurrentDialogVisible())
            ui.ReleaseCurrentDialog(0);
        else
        {
            FirstSelected(slot);
            const bool kept =
                std::find(std::begin(KeptDialogKinds), std::end(KeptDialogKinds), kind) != std::end(KeptDialogKinds) ||
                (kind == UnitsDialogKind && (ui.GetCurrentDialogMode() == 1 || slot != nullptr));
            if (!kept)
                ui.ReleaseCurrentDialog(1);
        }
    }
    m_placement.RefreshEntries();
    RefreshCursor();
    AutoSelectHero();
}

// Acts only in an RPG game when the shown slot is empty. This method and OnSelectionChanged call
// each other; the round trip stops because the second visit finds the slot filled and returns at
// once.
void CLocalPlayer::AutoSelectHero()
{
    if (g_bRPGGame.load() == 0 || m_pPlayer == nullptr)
        return;
    const int32_t shown = ShownSelectionSlot();
    CSelectionList*& slot = m_apSelection[static_cast<size_t>(shown)];
    FirstSelected(slot);
    if (slot != nullptr)
        return;
    CRPGUnit* hero = FindHero(m_pPlayer);
    if (hero == nullptr)
        return;
    EndMode(0);
    CGeneric* chosen = nullptr;
    // A hero on a tower has left the map: its building stands for it.
    if (hero->IsInsideBuilding() != 0 || hero->IsTowerUnit() != 0)
    {
        CBuilding* building = TowerBuildingOf(hero);
        if (building != nullptr && IsOwn(building))
        {
            ClearSelection(shown);
            chosen = building;
        }
    }
    else if ((hero->GetFlags() & CGeneric::FlagPlaced) != 0)
    {
        Deselect(nullptr);
        chosen = hero;
    }
    if (chosen == nullptr)
        return;
    // While selecting is deferred the object only joins the queue, with a reference of its own.
    // OnLeftUp sets this state before it gathers a rectangle's objects.
    if (m_bDeferSelection != 0)
    {
        chosen->AddRef();
        m_aPendingSelection.Add(chosen);
        return;
    }
    AddToSelection(chosen, 0, shown);
    FirstSelected(slot);
    // Without this test an add that leaves the slot empty would make the two methods call each
    // other without end.
    if (slot != nullptr)
        OnSelectionChanged(1, 0, 0);
}

// Clears only what the mode shows or tracks. The mouse mode and the pending command keep their
// values, so a caller has to set both right afterwards, as the two start methods do.
void CLocalPlayer::EndDragOrPlacement()
{
    switch (m_nMouseMode)
    {
        case MouseMapArea:
            m_placement.HideAreaRect();
            break;
        case MouseScreenRect:
            m_nDragCellX = m_nDragCellY = -1;
            break;
        case MousePlacement:
            EndPlacement();
            break;
        default:
            break;
    }
}

void CLocalPlayer::EndPlacement()
{
    m_placement.End();
    m_assistant.HideBuildHints();
}

// The order counts: ClearPendingCommand resets m_nPendingType to -1, so it runs before the new
// values are stored, and the placement begins before OnMouseMove asks it about the cell under the
// cursor. ActOnCursor later reads kind 5 to decide whether to place the type again.
void CLocalPlayer::StartBuildingPlacement(int32_t type)
{
    EndDragOrPlacement();
    ClearPendingCommand();
    m_placement.BeginBuilding(type, 1, -1);
    m_nPendingCommand = BuildingPlacement;
    m_nMouseMode = MousePlacement;
    m_nPendingKind = 5;
    m_nPendingType = type;
    // The upper 16 bits of the type are its category: 0x00060003 gives 6 and therefore 14; other
    // categories give 13.
    m_dwModeParam1 = (static_cast<uint32_t>(type) >> 16) == 6 ? 14 : 13;
    m_dwModeParam2 = 0;
    OnMouseMove(1);
    RefreshCursor();
    m_assistant.OnStartBuildingPlacement(type);
}

int32_t CLocalPlayer::StartPlayerCommand(int32_t command)
{
    EndDragOrPlacement();
    ClearPendingCommand();
    m_nMouseMode = MousePlacement;
    m_nPendingCommand = command;
    struct Row
    {
        int32_t raceField;
        uint8_t kind;
        uint32_t cursor;
    };
    using namespace RaceInfoFields;
    // Indexed by the command less 342, so the rows must stay in command order: 345 takes the
    // fourth row, LineType with kind 2 and cursor 15. The range test below must match the number
    // of rows.
    static constexpr Row Rows[] = {{ConnectedPieceType, 6, 14}, {TerrainPieceType, 6, 16}, {TerrainPieceType, 6, 16},
                                   {LineType, 2, 15},           {SimpleLineType, 3, 15},   {GateType, 7, 15}};
    if (command < 342 || command > 347 || m_pPlayer == nullptr)
    {
        RefreshCursor();
        return 0;
    }
    const Row& row = Rows[command - 342];
    const int32_t type = RaceTypeFor(m_pPlayer, row.raceField);
    // Commands 343 and 344 go on without a race type; they then pass 1 instead of 0 as the second
    // argument of BeginPiece.
    if (type == -1 && command != 343 && command != 344)
        return 0;
    m_nPendingKind = row.kind;
    m_nPendingType = type;
    m_dwModeParam1 = row.cursor;
    if (command == 342)
        m_placement.BeginPiece(type, 0, 0);
    else if (command == 343)
    {
        m_placement.BeginPiece(type, type == -1 ? 1 : 0, 0);
        m_assistant.OnStartRoadPlacement();
    }
    else if (command == 344)
        m_placement.BeginPiece(type, type == -1 ? 1 : 0, 1);
    else if (command == 345 || command == 346)
        m_placement.BeginPieceLine(type, command == 345 ? 1 : 0, 1);
    else if (command == 347)
        m_placement.BeginFacingObject(type);
    m_dwModeParam2 = 0;
    OnMouseMove(1);
    RefreshCursor();
    return 1;
}

// The old preview is deleted first, so its id is not overwritten while it is still shown. The
// first selected object that has the magic is enough; without one, no preview is made and
// m_nPreviewId stays -1.
void CLocalPlayer::StartAreaPreview()
{
    StopPreview();
    const int32_t kind = PreviewMagicKind(m_nPendingCommand);
    if (kind < 0)
        return;
    CSelectionList*& slot = m_apSelection[static_cast<size_t>(m_nWorld)];
    int32_t index = -1;
    while (NextSelected(slot, index) != 0)
    {
        auto* active = dynamic_cast<CActive*>((*slot)[index]);
        if (active == nullptr || active->FindMagic(kind) < 0)
            continue;
        m_bFineRotation = 1;
        // The area meshes of the magics come with the previews themselves; the preview kind 4 shows none yet.
        m_nPreviewId = RenderHooks().CreateAreaPreview(nullptr, nullptr, m_nPendingCommand == 74 ? m_nPreviewAngle : 0);
        return;
    }
}

void CLocalPlayer::StopPreview()
{
    if (m_nPreviewId != -1)
    {
        RenderHooks().DeletePreview(m_nPreviewId);
        m_nPreviewId = -1;
    }
    m_bFineRotation = 1;
}

// Leaves m_nMouseMode to the caller. Dropping the target's reference may destroy the object, so a
// bare pointer copied from m_pTargetObject must not be used after this call.
void CLocalPlayer::ClearPendingCommand()
{
    StopPreview();
    m_nPendingCommand = NoCommand;
    m_nPendingParam = 0;
    HoldObject(m_pTargetObject, nullptr);
    m_nPendingType = -1;
}

// One able caster is enough, so the search stops at the first. Command numbers lie 49 above the
// magic kinds: 61 looks for kind 12. Cell and level have no part in the answer.
int32_t CLocalPlayer::CanRepeatMagic(int32_t command, CGeneric* target, int32_t x, int32_t y, int32_t level)
{
    (void)x, (void)y, (void)level;
    const int32_t kind = command - 49;
    CSelectionList*& slot = m_apSelection[static_cast<size_t>(m_nWorld)];
    int32_t index = -1;
    while (NextSelected(slot, index) != 0)
    {
        auto* active = dynamic_cast<CActive*>((*slot)[index]);
        const int32_t at = active != nullptr ? active->FindUsableMagic(kind) : -1;
        if (at < 0)
            continue;
        const auto* magic = dynamic_cast<CMagic*>(active->GetEquipment(at));
        if (magic == nullptr)
            continue;
        // Magics on an object are counted once for a target the caster cannot take.
        int32_t factor = 2;
        if (NeedsTargetObject(command) && target == nullptr)
            factor = 1;
        // A magic that costs 30 needs 60 points, enough for two casts, but only 30 when it wants a
        // target object and has none.
        if (active->GetMagicPointsF() >= static_cast<float>(factor * magic->GetCost()))
            return 1;
    }
    return 0;
}

// The pattern of the senders below: the new command starts with a reference held by the sender,
// its fields are filled before IssueCommand, and the reference is given back afterwards. Without
// that Release it would leak.
void CLocalPlayer::SendPlain(int32_t number)
{
    auto* command = new CCommand(static_cast<uint16_t>(number));
    if (command == nullptr)
        return;
    IssueCommand(command, nullptr);
    command->Release();
}

void CLocalPlayer::SendPlayerPair(int32_t number, int32_t n)
{
    auto* command = new CCommand(static_cast<uint16_t>(number));
    if (command == nullptr || m_pPlayer == nullptr)
    {
        if (command != nullptr)
            command->Release();
        return;
    }
    command->m_pos1 = CByte3(static_cast<uint8_t>(m_pPlayer->GetNumber()), static_cast<uint8_t>(n), 0);
    IssueCommand(command, nullptr);
    command->Release();
}

void CLocalPlayer::SendCommand353(int32_t n, int32_t answer)
{
    auto* command = new CCommand(static_cast<uint16_t>(353));
    if (command == nullptr || m_pPlayer == nullptr)
    {
        if (command != nullptr)
            command->Release();
        return;
    }
    // Here n comes first and the player's own number second, the reverse of SendPlayerPair.
    command->m_pos1 = CByte3(static_cast<uint8_t>(n), static_cast<uint8_t>(m_pPlayer->GetNumber()), 0);
    command->m_pos2 = CByte3(static_cast<uint8_t>(answer), 0, 0);
    IssueCommand(command, nullptr);
    command->Release();
    m_nOfferDelay = 5;
}

void CLocalPlayer::SendCommand358(int32_t n)
{
    auto* command = new CCommand(static_cast<uint16_t>(358));
    if (command == nullptr)
        return;
    command->m_pos1 = CByte3(static_cast<uint8_t>(n), 0, 0);
    IssueCommand(command, nullptr);
    command->Release();
}

void CLocalPlayer::SendCommand359(int32_t n, int32_t value)
{
    auto* command = new CCommand(static_cast<uint16_t>(359));
    if (command == nullptr)
        return;
    command->m_pos1 = CByte3(static_cast<uint8_t>(n), 0, 0);
    command->m_dwParam = static_cast<uint32_t>(value);
    IssueCommand(command, nullptr);
    command->Release();
}

void CLocalPlayer::SendCommand348(int32_t type)
{
    auto* command = new CCommand(static_cast<uint16_t>(348));
    if (command == nullptr)
        return;
    command->m_dwObjID = type;
    IssueCommand(command, nullptr);
    command->Release();
}

int32_t CLocalPlayer::ToggleAutoUse(int32_t key)
{
    const int32_t item = InterfaceService().GetTabScreenSelectedItem();
    if (item < 0)
        return 0;
    // A missing player, item entry or key pair counts as off, so 1 is sent. A stored nonzero value
    // sends 0, a stored 0 sends 1. The table itself is only read; the new state travels in command
    // 355.
    int32_t state = 1;
    if (m_pPlayer != nullptr)
    {
        CPlayerAutoCommandTable* table = m_pPlayer->GetAutoCommandTable();
        const int32_t at = table->FindExact(static_cast<uint32_t>(item));
        if (at >= 0)
        {
            const auto& pairs = (*table)[at].commands;
            for (int32_t i = 0; i < pairs.GetSize(); ++i)
            {
                if (pairs[i].command == key)
                {
                    state = pairs[i].value != 0 ? 0 : 1;
                    break;
                }
            }
        }
    }
    auto* command = new CCommand(static_cast<uint16_t>(355));
    if (command == nullptr)
        return 0;
    command->m_pos1 = CByte3(static_cast<uint8_t>(state), 0, 0);
    command->m_dwParam = static_cast<uint32_t>(key);
    command->m_dwObjID = item;
    IssueCommand(command, nullptr);
    command->Release();
    return 1;
}

void CLocalPlayer::SendCommand349(int32_t value)
{
    auto* command = new CCommand(static_cast<uint16_t>(349));
    if (command == nullptr)
        return;
    command->m_dwObjID = value;
    IssueCommand(command, nullptr);
    command->Release();
}

void CLocalPlayer::SetAdvancedMode(int32_t mode)
{
    m_bAdvancedPanel = mode != 0 ? 1u : 0u;
    // Handled like a changed selection: these arguments end a recording, end a placement by force
    // and rebuild the command buttons with the new flag already set.
    OnSelectionChanged(0, 1, 0);
}

int32_t CLocalPlayer::HasMoneyAlly() const
{
    return CanGiveToAlly();
}

void CLocalPlayer::CheckMoneyAllyButton()
{
    InterfaceService().SyncGiveMoneyButton(HasMoneyAlly());
}
