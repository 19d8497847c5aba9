// The command markers of the selection: where each selected unit's orders lead (its queued commands, the command it
// carries out, the target it fights or works on, its harvest and delivery points) and each selected building's rally
// point. Markers on one spot with one look share a preview through the shared-preview table.
#include "players/CPlacementController.h"

#include "app/state/GameFlowValues.h"
#include "core/CRefPtr.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/CGhostObject.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/Footprints.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/harvest/CHarvester.h"
#include "objects/units/CBuilder.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CScriptedActive.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CScriptInstance.h"
#include "ui/services/CommandDesc.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"

#include <cstdint>

namespace markerrules
{

// The unit script's event entry that turns move markers into the scripted look.
constexpr int32_t ScriptedMoveEvent = 14;
// The unit state flag of a unit that stands on its command-14 target.
constexpr uint32_t StateOnTarget = 0x200;
// Commands by their markers.
constexpr int32_t CommandEnter = 14;
// Resource amount bits of a cell's resource byte, and the cell type that holds no harvestable resource.
constexpr uint8_t ResourceAmountBits = 0x7F;
constexpr uint32_t NoHarvestCellType = 5;

// Null counts as no class at all, so callers can pass the result of a lookup or a failed cast
// straight in.
bool Is(const CGeneric* object, uint32_t classId)
{
    return object != nullptr && IsA(object->GetClassId(), classId);
}

// Alive: the flag word holds both the active and the placed bit.
bool IsAlive(const CGeneric* object)
{
    // Both bits are needed: an active object that is not placed counts as lost here, so its target
    // marker goes or follows the original of a ghost.
    return object != nullptr && object->IsActive() && object->IsPlaced();
}

// The command a moving unit carries out (its script's command), null for other objects.
CCommand* CurrentCommandOf(CGeneric* unit)
{
    // The cast and the class test must both hold; a scripted object outside the Moveable class has
    // no current command for the markers, and its whole list is then treated as queued.
    auto* scripted = dynamic_cast<CScriptedActive*>(unit);
    return scripted != nullptr && Is(unit, ClassIds::Moveable) ? scripted->GetScriptCommand() : nullptr;
}

// These numbers share the move look. BuildMarker gives them slot 8, or slot 10 when the unit's
// script has the scripted move event.
bool IsMoveCommand(int32_t number)
{
    return number == 7 || number == 8 || number == 9 || number == 48 || number == 49 || number == 187;
}

// Answers for the script the unit runs now, so the result can change while a command is carried
// out. UpdateMarker therefore compares it with the marker's stored scriptFlag.
bool HasScriptedMove(CGeneric* unit)
{
    if (!Is(unit, ClassIds::Moveable))
        return false;
    auto* scripted = dynamic_cast<CScriptedActive*>(unit);
    const CScriptInstance* script = scripted != nullptr ? scripted->GetScriptInstance() : nullptr;
    return script != nullptr && script->HasEvent(ScriptedMoveEvent);
}

// The slot of a unit's own target marker: a building builder at work shows the work look.
int32_t OwnTargetSlot(CGeneric* unit)
{
    // The work look needs a builder that has a work target at this moment; without one the builder
    // shows the attack look like other units. UpdateMarker asks again on each update and swaps the
    // look when the answer changes.
    auto* builder = dynamic_cast<CBuilder*>(unit);
    if (Is(unit, ClassIds::Builder) && builder != nullptr && builder->GetBuilderWorkTarget() != nullptr)
        return CPlacementController::SlotOther;
    return CPlacementController::SlotAttack;
}

int32_t SecondSlotOf(int32_t slot)
{
    switch (slot)
    {
        case CPlacementController::SlotAttack:
            return 23;
        case CPlacementController::SlotOther:
            return 24;
        default:
            return 22;
    }
}

// Both slot fields are set together, so change a marker's look through here. On a marker that is
// already shown, call HideMarker before and ShowMarker after, because this touches no preview.
void SetSlot(CPlacementMarker& marker, int32_t slot)
{
    marker.meshSlot = slot;
    marker.secondMeshSlot = SecondSlotOf(slot);
}

// Reduces a map position to cell x, cell y and level, the form that marker cells are stored and
// compared in. The object must not be null.
CShort3 CellOf(const CGeneric* object)
{
    const CShort3& position = object->GetPosition();
    return CShort3(static_cast<int16_t>(position.GetCellX()), static_cast<int16_t>(position.GetCellY()),
                   static_cast<int16_t>(position.GetLevel()));
}

// The map position of a cell's centre on the surface.
CShort3 CellCentre(const CShort3& cell)
{
    // A cell is 256 units wide and a level 8192 high, so cell (3, 2) on level 1 becomes (896, 640,
    // 8192). The results are cut to 16 bits: x = 127 gives 32640, and 128 would no longer fit as a
    // positive value.
    CShort3 position(static_cast<int16_t>(cell.x * 256 + 128), static_cast<int16_t>(cell.y * 256 + 128),
                     static_cast<int16_t>(cell.z * 8192));
    // Only level 0 is fitted to the terrain height; on other levels the height is the plain
    // multiple of 8192.
    if (cell.z == 0)
        SnapToSurface(position);
    return position;
}

// A harvest point worth a marker: resources left on a cell that is not of the barren type.
bool HoldsResources(const CShort3& cell)
{
    // The bounds test must come before the index is used, since the layers are read directly with
    // it.
    if (!IsCellInside(cell.x, cell.y))
        return false;
    // The top bit of the resource byte is no amount: a byte of 0x80 gives 0 after the mask and
    // counts as empty, while 0x81 still holds 1.
    const int32_t index = CellIndex(cell.x, cell.y);
    return (CellLayers().resource[index] & ResourceAmountBits) != 0 &&
           (CellLayers().cellWord[index] & CCellLayers::CellTypeMask) != NoHarvestCellType;
}

// The unit stands on the target of the command 14 it carries out (or on what the target holds).
bool StandsOnEnterTarget(CGeneric* unit, CGeneric* target)
{
    // The state flag is tested before the cell lookup, so a unit without it, or a null target,
    // answers false without a search.
    auto* moveable = dynamic_cast<CMoveable*>(unit);
    if (moveable == nullptr || (moveable->m_dwUnitState & StateOnTarget) == 0 || target == nullptr)
        return false;
    // The reference pointer keeps the found object for the length of this function; the raw
    // pointer taken from it below must not outlive it.
    CRefPtr<CMapObject> found;
    const CShort3 cell = CellOf(unit);
    if (GetObjectInCell(cell.x, cell.y, cell.z, found, nullptr) == 0 || found.Get() == nullptr)
        return false;
    CGeneric* standing = found.Get();
    if (standing == target)
        return true;
    // For a target of class C1040211 the object found in the cell may also be the first piece of
    // its equipment. The count is checked before entry 0 is read.
    return Is(target, ClassIds::C1040211) && target->GetEquipmentCount() > 0 && target->GetEquipment(0) == standing;
}

// Command 14's marker faces from the target's cell toward the cell of its entrance point.
int32_t EnterDirection(CGeneric* target)
{
    // A target that is not a building has no entrance point to face, so its marker gets direction
    // 0.
    auto* building = dynamic_cast<CBuilding*>(target);
    if (building == nullptr)
        return 0;
    CShort3 point;
    building->GetReferencePoint(point);
    const CShort3 cell = CellOf(target);
    // The difference is taken in whole cells: an entrance at cell (12, 8) for a target at cell
    // (10, 8) passes dx = 2 and dy = 0.
    return CPlacementController::ArrowDirection(point.GetCellX() - cell.x, point.GetCellY() - cell.y);
}

// The first mesh set of a target marker by the target's size: 1 x 1, 3 x 3 or 4 x 1 cells take the slot plus 2, 3
// or 4 and are turned with the target; -1 keeps the marker's own slot.
int32_t SizedSlot(CGeneric* target, int32_t slot)
{
    // Only the attack and work looks have sized meshes. Slot 14 can become 16, 17 or 18 and slot
    // 19 can become 21, 22 or 23, which is the last slot below MarkerMeshCount.
    if (slot != CPlacementController::SlotAttack && slot != CPlacementController::SlotOther)
        return -1;
    auto* moveable = dynamic_cast<CMoveable*>(target);
    // A moveable target with something attached keeps the plain marker; buildings are exempt from
    // this test.
    if (!Is(target, ClassIds::Building) && moveable != nullptr && moveable->GetAttachedObject() != nullptr)
        return -1;
    auto* mapObject = dynamic_cast<CMapObject*>(target);
    if (mapObject == nullptr || target->GetMainMesh() == nullptr)
        return -1;
    CInt4 rect;
    // Only the width and height of the rectangle matter, so the position passed in is just the
    // centre of cell 0, 0.
    GetFootprintRect(rect, 128, 128, 0, mapObject->GetFootprint(0));
    const int32_t columns = rect.right - rect.left;
    const int32_t rows = rect.bottom - rect.top;
    if (columns == 1 && rows == 1)
        return slot + 2;
    if (columns == 3 && rows == 3)
        return slot + 3;
    // The order counts: 4 columns by 1 row matches, while 1 column by 4 rows falls through to -1
    // like every other size.
    if (columns == 4 && rows == 1)
        return slot + 4;
    return -1;
}

} // namespace markerrules

using namespace markerrules;

bool CPlacementController::HasRallyPoint(const CBuilding* building)
{
    if (building == nullptr)
        return false;
    const int32_t kind = building->GetKind();
    // The RPG exclusion has to come before the next test, because kind 5 would otherwise be
    // accepted there.
    if (g_bRPGGame.load() != 0 && kind >= CBuilding::KindGate && kind <= 5)
        return false;
    if (kind == 1 || kind == 2 || kind == 5)
        return true;
    if (kind != CBuilding::KindGate && kind != CBuilding::KindBridgeGate)
        return false;
    // Without a type record the flags count as 0, so such a gate is treated as one that has a
    // rally point.
    const CParRecord* record = building->GetTypeRecord();
    const auto flags =
        record != nullptr ? static_cast<uint32_t>(record->GetInt(BuildingTypeFields::TypeFlags)) : 0u;
    return (flags & BuildingTypeFields::FlagUnmannedGate) == 0;
}

bool CPlacementController::IsGoneForEntry(CGeneric* object) const
{
    // The null test comes first because everything below reads the object.
    if (object == nullptr || !object->IsActive())
        return true;
    // Placement and selection are asked only of objects of the Active class, and the class test
    // also guards the static_cast. Other objects stay until they are inactive or in another world.
    if (Is(object, ClassIds::Active) &&
        (!object->IsPlaced() || static_cast<CActive*>(object)->IsSelected() == 0))
        return true;
    const CPlayer* owner = object->GetPlayer();
    // With no player set or no owner on the object, the worlds cannot be compared and the object
    // does not count as gone.
    return m_player != nullptr && owner != nullptr && owner->GetWorld() != m_player->GetWorld();
}

// Gives up the entry's hold on its previews but leaves the markers in the table. Call it before
// markers or entries are removed: a marker dropped without it leaves its shared count too high,
// and the preview would never be deleted.
void CPlacementController::HideEntryMarkers(CPlacementEntry& entry)
{
    for (int32_t m = 0; m < entry.markers.GetSize(); ++m)
        HideMarker(entry.markers[m]);
}

void CPlacementController::ToggleMarkers()
{
    const bool wereOn = m_markersShown != 0;
    // The switch has to flip before RefreshMarkers is called, since that method returns at once
    // while it is 0.
    m_markersShown = m_markersShown != 0 ? 0 : 1;
    m_unitMarkersShown = m_unitMarkersShown != 0 ? 0 : 1;
    if (!wereOn)
    {
        RefreshMarkers();
        return;
    }
    // The entries hold the only preview ids of their markers, so the previews go first and the
    // table is emptied after. Switching on again then builds every entry from the current
    // selection.
    for (int32_t i = 0; i < m_entries.GetSize(); ++i)
        HideEntryMarkers(m_entries[i]);
    m_entries.SetSize(0, -1, 1);
}

void CPlacementController::RefreshMarkers()
{
    if (m_markersShown == 0)
        return;
    // Runs from the end so that RemoveAt moves only entries that were already checked.
    for (int32_t i = m_entries.GetSize() - 1; i >= 0; --i)
    {
        CPlacementEntry& entry = m_entries[i];
        if ((entry.kind == EntryUnit || entry.kind == EntryRally) && IsGoneForEntry(entry.object.Get()))
        {
            HideEntryMarkers(entry);
            m_entries.RemoveAt(i);
        }
    }
    if (m_controller == nullptr || m_player == nullptr)
        return;
    // Looks an object up among the entries. Since it reads the live table, it also finds entries
    // added earlier in the same pass.
    const auto held = [this](const CGeneric* object)
    {
        for (int32_t i = 0; i < m_entries.GetSize(); ++i)
        {
            if (m_entries[i].object.Get() == object)
                return true;
        }
        return false;
    };
    for (CGeneric* object : m_controller->GetSelection(m_controller->m_nWorld))
    {
        const CPlayer* owner = object->GetPlayer();
        // Objects without an owner, or whose owner has a different Iff value than the player, get
        // no markers even when selected.
        if (owner == nullptr || owner->GetIff() != m_player->GetIff())
            continue;
        auto* building = dynamic_cast<CBuilding*>(object);
        const bool isBuilding = Is(object, ClassIds::Building) && building != nullptr;
        // The unit switch limits only the Moveable test. Objects of class C11300111 and buildings
        // with a rally point get an entry whatever its value.
        const bool wanted = Is(object, ClassIds::C11300111) ||
                            (m_unitMarkersShown != 0 && Is(object, ClassIds::Moveable)) ||
                            (isBuilding && HasRallyPoint(building));
        // An object that already has an entry is left as it is; later changes of its commands are
        // handled by UpdateEntry, not here.
        if (!wanted || held(object))
            continue;
        if (!isBuilding)
        {
            CPlacementEntry entry;
            FillUnitEntry(object, entry, EntryUnit);
            m_entries.Add(entry);
            continue;
        }
        CPlacementEntry rally;
        FillRallyEntry(building, rally);
        m_entries.Add(rally);
        // The tower unit gets a unit entry of its own in the same pass as the rally entry. The
        // held test prevents a second one when the unit was selected itself and handled earlier in
        // the loop.
        if (building->HasTowerUnit() != 0 && building->GetTowerUnit() != nullptr && !held(building->GetTowerUnit()))
        {
            CPlacementEntry tower;
            FillUnitEntry(building->GetTowerUnit(), tower, EntryUnit);
            m_entries.Add(tower);
        }
    }
}

void CPlacementController::FillUnitEntry(CGeneric* unit, CPlacementEntry& entry, int32_t kind)
{
    // The entry may be in use already, so old previews are given back before its markers are
    // cleared.
    HideEntryMarkers(entry);
    entry.markers.SetSize(0, -1, 1);
    entry.kind = kind;
    entry.object = unit;
    auto* active = dynamic_cast<CActive*>(unit);
    if (active == nullptr)
        return;
    // The running command is added before the queued ones so that its marker stands at index 0,
    // where UpdateUnitEntry looks for it.
    CCommand* current = CurrentCommandOf(unit);
    if (current != nullptr)
    {
        CPlacementMarker marker;
        if (BuildMarker(unit, current, 1, marker) != 0)
        {
            ShowMarker(marker);
            entry.markers.Add(marker);
        }
    }
    const CPtrArray<CCommand>& list = active->GetCommandList();
    const int32_t index = active->GetCommandIndex();
    const int32_t count = list.GetSize();
    // Index, count and loop are kept as a snapshot; UpdateUnitEntry compares them with the live
    // list to see whether it has changed.
    entry.listIndex = index;
    entry.listCount = count;
    entry.loop = (active->GetCommandFlags() & CActive::ComRepeat) != 0 ? 1 : 0;
    // The running command already has its marker, so the list starts after it: with index 1 of 4
    // commands, entries 2 and 3 are added, or 1 to 3 when nothing runs.
    int32_t first = current != nullptr ? index + 1 : index;
    // A negative index means no position in the list. A repeating list, or one marked
    // ListStartsNext, is shown from its start; otherwise first equals count and nothing is added.
    if (index < 0)
        first = entry.loop != 0 || index == CActive::ListStartsNext ? 0 : count;
    for (int32_t i = first; i < count; ++i)
    {
        CPlacementMarker marker;
        if (list[i] != nullptr && BuildMarker(unit, list[i], 0, marker) != 0)
        {
            ShowMarker(marker);
            entry.markers.Add(marker);
        }
    }
    if (m_unitMarkersShown != 0)
        AddTargetMarkers(unit, entry);
}

int32_t CPlacementController::MakeRallyPreview(CBuilding* building, const CShort3& cell)
{
    const CParRecord* record = building != nullptr ? building->GetTypeRecord() : nullptr;
    const char* name = record != nullptr ? record->GetText(BuildingTypeFields::RallyMesh) : nullptr;
    // Without a mesh name the answer is -1, which HideMarker and UpdateRallyEntry take as no
    // preview.
    if (name == nullptr || name[0] == '\0')
        return -1;
    CMeshInfo* mesh = MeshGet(name, 0);
    if (mesh == nullptr)
        return -1;
    CPreview preview;
    preview.meshes[0] = mesh;
    preview.state = CPreview::StateMarker;
    preview.position = CellCentre(cell);
    const CByte3& direction = building->GetDirection();
    preview.orientation[0] = direction.x;
    preview.orientation[1] = direction.y;
    preview.orientation[2] = direction.z;
    const int32_t id = PreviewTable().PreviewCreate(preview);
    // The reference from MeshGet is needed only until the preview is made and is given back here.
    MeshRelease(mesh);
    return id;
}

void CPlacementController::FillRallyEntry(CBuilding* building, CPlacementEntry& entry)
{
    HideEntryMarkers(entry);
    entry.markers.SetSize(0, -1, 1);
    entry.kind = EntryRally;
    entry.object = building;
    CPlacementMarker marker;
    marker.kind = MarkerRally;
    marker.role = RoleExtra;
    // The entrance position is used as a cell: CellCentre scales it to map units, and
    // UpdateRallyEntry later compares it to notice that the rally point moved.
    building->GetEntrancePos(marker.cell);
    marker.previewId = MakeRallyPreview(building, marker.cell);
    // The marker is added even when its preview is -1, because UpdateRallyEntry reads the last
    // known cell from index 0.
    entry.markers.Add(marker);
}

// The command's description decides what is marked: argument kinds 4 to 6 mark the target object,
// 7 and 10 the command's cell, and others get no marker. A marker that was filled must still be
// passed to ShowMarker, since no preview is made here. After an answer of 0 the marker may be
// partly filled and must not be used.
int32_t CPlacementController::BuildMarker(CGeneric* unit, CCommand* command, int32_t isCurrent,
                                          CPlacementMarker& marker)
{
    if (m_unitMarkersShown == 0 || command == nullptr)
        return 0;
    const CommandDesc* desc = FindCommandDesc(command->m_nCom);
    if (desc == nullptr)
        return 0;
    const int32_t targetKind = desc->argumentKind;
    CGeneric* target = command->GetTarget();
    const bool withTarget = targetKind >= 4 && targetKind <= 6;
    if (withTarget && (target == nullptr || !target->IsActive()))
        return 0;
    if (!withTarget && targetKind != 7 && targetKind != 10)
        return 0;
    // Resets whatever the caller passed in, including an old previewId, so a marker that is still
    // shown must be hidden first.
    marker = CPlacementMarker();
    marker.role = isCurrent != 0 ? RoleCurrent : RoleQueued;
    marker.command = command;
    if (withTarget)
    {
        if (command->m_nCom == CommandEnter)
        {
            // Only the running command is tested: a unit already on its target needs no pointer to
            // it, while a queued command 14 still shows where the unit will return.
            if (isCurrent != 0 && StandsOnEnterTarget(unit, target))
                return 0;
            marker.kind = MarkerTargetFacing;
            marker.cell = CellOf(target);
            marker.direction = EnterDirection(target);
        }
        else
            marker.kind = MarkerTarget;
        marker.target = target;
    }
    else
    {
        marker.kind = MarkerCell;
        // The command's position is already in cells and is taken over unchanged, unlike an
        // object's position, which CellOf has to convert.
        marker.cell = CShort3(command->m_pos1.x, command->m_pos1.y, command->m_pos1.z);
    }
    const int32_t number = command->m_nCom;
    // Slot numbers are not command numbers, though they look alike here: commands 12 and 13 take
    // SlotAttack, which is 14, and command 14 takes SlotEnter, which is 12.
    if (IsMoveCommand(number))
    {
        marker.scriptFlag = HasScriptedMove(unit) ? 1 : 0;
        SetSlot(marker, marker.scriptFlag != 0 ? SlotScriptedMove : SlotMove);
    }
    else if (number == 12 || number == 13 || number == 73)
        SetSlot(marker, SlotAttack);
    else if (number == CommandEnter)
        SetSlot(marker, SlotEnter);
    else
        SetSlot(marker, SlotOther);
    return 1;
}

void CPlacementController::AddTargetMarkers(CGeneric* unit, CPlacementEntry& entry)
{
    int32_t change = 0;
    // With all flags clear every extra marker is considered again, so the entry must hold none at
    // this point; FillUnitEntry has emptied it just before.
    entry.shownFlags = 0;
    (void)unit;
    AddMissingTargetMarkers(entry, change);
}

void CPlacementController::AddMissingTargetMarkers(CPlacementEntry& entry, int32_t& change)
{
    CGeneric* unit = entry.object.Get();
    if (unit == nullptr)
        return;
    // Shows the marker before it is stored, so that the stored one carries its preview id, and
    // sets the flag that keeps the next update from adding it twice.
    const auto add = [&](CPlacementMarker& marker, int32_t flag)
    {
        ShowMarker(marker);
        entry.markers.Add(marker);
        entry.shownFlags |= flag;
        change |= 1;
    };
    if (auto* harvester = dynamic_cast<CHarvester*>(unit); harvester != nullptr && Is(unit, ClassIds::Harvester))
    {
        CShort3 point;
        if ((entry.shownFlags & ShownHarvestPoint) == 0 && harvester->HasHarvestPoint())
        {
            harvester->GetHarvestPoint(point);
            // For an exhausted cell the flag stays clear, so the point is tried again at the next
            // update and gets its marker once the harvester has a better one.
            if (HoldsResources(point))
            {
                CPlacementMarker marker;
                marker.kind = MarkerCell;
                marker.cell = point;
                SetSlot(marker, SlotOther);
                add(marker, ShownHarvestPoint);
            }
        }
        if ((entry.shownFlags & ShownDelivery) == 0 && harvester->HasHarvestDestination())
        {
            harvester->GetDestinationCell(point);
            CPlacementMarker marker;
            marker.kind = MarkerDelivery;
            marker.cell = point;
            SetSlot(marker, SlotMove);
            add(marker, ShownDelivery);
        }
        // Harvesters stop here and never get a fight or work target marker.
        return;
    }
    auto* moveable = dynamic_cast<CMoveable*>(unit);
    if (moveable == nullptr || !Is(unit, ClassIds::Moveable) || (entry.shownFlags & ShownTarget) != 0)
        return;
    CGeneric* target = moveable->GetCommandTarget();
    // A dead or missing target leaves the flag clear, so a later target can still be marked.
    if (!IsAlive(target))
        return;
    const CPlayer* owner = target->GetPlayer();
    if (owner != nullptr && m_player != nullptr && owner->GetWorld() != m_player->GetWorld())
        return;
    CPlacementMarker marker;
    marker.kind = MarkerTarget;
    marker.target = target;
    // The slot has to come from OwnTargetSlot, because UpdateMarker compares against the same
    // function and would otherwise swap the look at once.
    SetSlot(marker, OwnTargetSlot(unit));
    add(marker, ShownTarget);
}

// The change byte collects bits: 1 for something added, 2 for something removed, 3 for a marker
// replaced. On 0 the caller has to hide and remove the marker itself.
int32_t CPlacementController::UpdateMarker(CGeneric* unit, CPlacementMarker& marker, int32_t& change,
                                           int32_t isCurrent)
{
    if (marker.kind == MarkerTarget || marker.kind == MarkerTargetFacing)
    {
        // An extra target marker belongs to no command, so it follows whatever the unit fights or
        // works on now.
        if (marker.role == RoleExtra)
        {
            auto* moveable = dynamic_cast<CMoveable*>(unit);
            CGeneric* target = moveable != nullptr ? moveable->GetCommandTarget() : nullptr;
            const int32_t slot = OwnTargetSlot(unit);
            if (target != marker.target.Get() || slot != marker.meshSlot)
            {
                // Hide comes before the change because ShowMarker overwrites previewId, and the
                // count held on the old preview would be lost with it.
                HideMarker(marker);
                marker.target = target;
                SetSlot(marker, slot);
                // A unit that no longer has a target gets no new preview; the lost test below then
                // answers 0 and the marker is removed.
                if (target != nullptr)
                    ShowMarker(marker);
            }
        }
        CCommand* command = marker.command.Get();
        if (isCurrent != 0 && command != nullptr && command->m_nCom == CommandEnter &&
            StandsOnEnterTarget(unit, marker.target.Get()))
        {
            change |= 2;
            return 0;
        }
        CGeneric* target = marker.target.Get();
        const bool lost = target == nullptr || !IsAlive(target) ||
                          (target->GetPlayer() != nullptr && m_player != nullptr &&
                           target->GetPlayer()->GetWorld() != m_player->GetWorld());
        if (lost)
        {
            // A lost target may be a ghost that stood in for a real object. If its original can be
            // found the marker moves over to it, otherwise the marker goes.
            auto* ghost = dynamic_cast<CGhostObject*>(target);
            CMapObject* original = ghost != nullptr && Is(target, ClassIds::GhostObject) ? ghost->FindOriginal() : nullptr;
            if (original == nullptr)
            {
                change |= 2;
                return 0;
            }
            HideMarker(marker);
            marker.target = original;
            ShowMarker(marker);
            target = original;
        }
        if (marker.kind == MarkerTargetFacing && !(CellOf(target) == marker.cell))
        {
            marker.cell = CellOf(target);
            change |= 3;
        }
        return 1;
    }
    if (marker.role == RoleCurrent || marker.role == RoleQueued)
    {
        CCommand* command = marker.command.Get();
        const int32_t number = command != nullptr ? command->m_nCom : 0;
        // Only commands 7, 8 and 9 switch between the plain and the scripted look while they wait
        // or run; a marker whose command is null counts as number 0 and stays as it is.
        if ((number == 7 || number == 8 || number == 9) && Is(unit, ClassIds::Moveable))
        {
            const int32_t scripted = HasScriptedMove(unit) ? 1 : 0;
            if (scripted != marker.scriptFlag)
            {
                HideMarker(marker);
                marker.scriptFlag = scripted;
                SetSlot(marker, scripted != 0 ? SlotScriptedMove : SlotMove);
                ShowMarker(marker);
                change |= 3;
            }
        }
        return 1;
    }
    // Command markers have returned by now, so what is left are extra markers; of these only the
    // harvest and delivery points are followed.
    if (marker.kind != MarkerCell && marker.kind != MarkerDelivery)
        return 1;
    auto* harvester = dynamic_cast<CHarvester*>(unit);
    if (harvester == nullptr || !Is(unit, ClassIds::Harvester))
    {
        // A Moveable that is not a harvester cannot keep such a point, so the marker goes; for
        // other objects it is left alone.
        if (Is(unit, ClassIds::Moveable))
        {
            change |= 2;
            return 0;
        }
        return 1;
    }
    CShort3 point;
    if (marker.kind == MarkerCell)
    {
        if (!harvester->HasHarvestPoint())
        {
            change |= 2;
            return 0;
        }
        harvester->GetHarvestPoint(point);
    }
    else
    {
        if (!harvester->HasHarvestDestination())
        {
            change |= 2;
            return 0;
        }
        harvester->GetDestinationCell(point);
    }
    // A shared preview cannot simply be moved, since other markers may show it; the marker leaves
    // the old one and takes or makes one at the new cell.
    if (!(point == marker.cell))
    {
        HideMarker(marker);
        marker.cell = point;
        ShowMarker(marker);
        change |= 3;
    }
    return 1;
}

int32_t CPlacementController::UpdateEntry(CPlacementEntry& entry)
{
    return entry.kind == EntryRally ? UpdateRallyEntry(entry) : UpdateUnitEntry(entry);
}

int32_t CPlacementController::UpdateRallyEntry(CPlacementEntry& entry)
{
    auto* building = dynamic_cast<CBuilding*>(entry.object.Get());
    if (entry.markers.GetSize() == 0 || building == nullptr)
        return 0;
    CPlacementMarker& marker = entry.markers[0];
    if (HasRallyPoint(building))
    {
        CShort3 cell;
        building->GetEntrancePos(cell);
        if (cell == marker.cell)
            return 0;
        marker.cell = cell;
        if (marker.previewId >= 0)
        {
            // The orientation is read back from the preview so that the flag keeps its facing when
            // it moves; if the preview is not found, zeros are used.
            const CPreview* preview = PreviewTable().Find(marker.previewId);
            const uint8_t orientation[3] = {preview != nullptr ? preview->orientation[0] : uint8_t{0},
                                            preview != nullptr ? preview->orientation[1] : uint8_t{0},
                                            preview != nullptr ? preview->orientation[2] : uint8_t{0}};
            PreviewTable().PreviewSetPos(marker.previewId, CellCentre(cell), orientation, CPreview::StateMarker);
        }
        return 3;
    }
    // The building has lost its rally point. A cell x of 0 serves as the sign that this was
    // handled, so the change is reported once and later calls answer 0.
    if (marker.cell.x == 0)
        return 0;
    marker.cell.x = 0;
    marker.cell.y = 0;
    HideEntryMarkers(entry);
    return 2;
}

int32_t CPlacementController::UpdateUnitEntry(CPlacementEntry& entry)
{
    CGeneric* unit = entry.object.Get();
    auto* active = dynamic_cast<CActive*>(unit);
    // An object that is gone or takes no commands has nothing to compare; 2 reports the removal
    // kind of change, but the markers are not touched here.
    if (active == nullptr)
        return 2;
    int32_t change = 0;
    CCommand* current = CurrentCommandOf(unit);
    const CPtrArray<CCommand>& list = active->GetCommandList();
    const int32_t index = active->GetCommandIndex();
    const int32_t count = list.GetSize();
    const int32_t loop = (active->GetCommandFlags() & CActive::ComRepeat) != 0 ? 1 : 0;

    // The marker of the command being carried out stands first.
    bool currentWanted = current != nullptr;
    if (entry.markers.GetSize() > 0 && entry.markers[0].role == RoleCurrent)
    {
        CPlacementMarker& first = entry.markers[0];
        // Commands are compared by identity, so a new command of the same number to the same place
        // still replaces the marker.
        if (first.command.Get() == current && current != nullptr)
        {
            // Cleared before the update, so that a marker UpdateMarker turns down, as when the
            // unit has reached its command-14 target, is not built again at the end of this pass.
            currentWanted = false;
            if (UpdateMarker(unit, first, change, 1) == 0)
            {
                HideMarker(first);
                entry.markers.RemoveAt(0);
            }
        }
        else
        {
            HideMarker(first);
            entry.markers.RemoveAt(0);
            change |= 2;
        }
    }

    if (m_unitMarkersShown != 0)
    {
        // The first marker was updated above when it belongs to the running command, so the loop
        // stops short of it.
        const int32_t start = entry.markers.GetSize() > 0 && entry.markers[0].role == RoleCurrent ? 1 : 0;
        for (int32_t m = entry.markers.GetSize() - 1; m >= start; --m)
        {
            CPlacementMarker& marker = entry.markers[m];
            if (marker.kind < MarkerTarget || UpdateMarker(unit, marker, change, 0) != 0)
                continue;
            // The shown flag must go with its marker; while it stays set, AddMissingTargetMarkers
            // below would not put a new marker in its place.
            if (marker.role == RoleExtra)
            {
                if (marker.kind == MarkerTarget || marker.kind == MarkerTargetFacing)
                    entry.shownFlags &= ~ShownTarget;
                else if (marker.kind == MarkerCell)
                    entry.shownFlags &= ~ShownHarvestPoint;
                else if (marker.kind == MarkerDelivery)
                    entry.shownFlags &= ~ShownDelivery;
            }
            HideMarker(marker);
            entry.markers.RemoveAt(m);
        }
        AddMissingTargetMarkers(entry, change);
    }

    // Extra markers are skipped because they hold no command, and a null list entry would
    // otherwise match one of them.
    const auto markerOf = [&entry](const CCommand* command)
    {
        for (int32_t m = 0; m < entry.markers.GetSize(); ++m)
        {
            if (entry.markers[m].role != RoleExtra && entry.markers[m].command.Get() == command)
                return m;
        }
        return -1;
    };
    // The list counts as unchanged only if every command in it has a marker. With index 2 the
    // entries 0 and 1 are past and have none, so the block below runs again; it then finds nothing
    // to do and leaves the change byte alone.
    bool unchanged = index == entry.listIndex && count == entry.listCount && loop == entry.loop;
    for (int32_t i = 0; unchanged && i < count; ++i)
        unchanged = markerOf(list[i]) >= 0;
    if (!unchanged)
    {
        entry.listIndex = index;
        entry.listCount = count;
        entry.loop = loop;
        int32_t first = current != nullptr ? index + 1 : index;
        // Here -1 means that no part of the list is to be shown: the loops below start at count,
        // so queued markers are removed and none are added.
        if (index < 0)
            first = loop != 0 || index == CActive::ListStartsNext ? 0 : -1;
        const int32_t lead =
            entry.markers.GetSize() > 0 && entry.markers[0].role == RoleCurrent ? 1 : 0;
        for (int32_t m = entry.markers.GetSize() - 1; m >= lead; --m)
        {
            CPlacementMarker& marker = entry.markers[m];
            if (marker.role != RoleCurrent && marker.role != RoleQueued)
                continue;
            bool listed = false;
            // A queued marker stays only if its command stands at or after first. With index 1 of
            // 4 and a command running, first is 2, so the markers of entries 0 and 1 go.
            for (int32_t i = first < 0 ? count : first; i < count && !listed; ++i)
                listed = list[i] == marker.command.Get();
            if (first < 0 && marker.role != RoleQueued)
                listed = true;
            if (!listed)
            {
                HideMarker(marker);
                entry.markers.RemoveAt(m);
                change |= 2;
            }
        }
        for (int32_t i = first < 0 ? count : first; i < count; ++i)
        {
            CPlacementMarker marker;
            // Markers that survived are found by markerOf and not built twice; only commands new
            // to the list get one, placed after the existing markers.
            if (list[i] != nullptr && markerOf(list[i]) < 0 && BuildMarker(unit, list[i], 0, marker) != 0)
            {
                ShowMarker(marker);
                entry.markers.Add(marker);
                change |= 1;
            }
        }
    }

    if (currentWanted)
    {
        const int32_t at = markerOf(current);
        // The command that now runs may have been queued and marked already. Its marker is
        // promoted, and removing those before it brings it to index 0, where the next update
        // expects it.
        if (at >= 0)
        {
            entry.markers[at].role = RoleCurrent;
            for (int32_t m = at - 1; m >= 0; --m)
            {
                HideMarker(entry.markers[m]);
                entry.markers.RemoveAt(m);
                change |= 2;
            }
        }
        else
        {
            CPlacementMarker marker;
            if (BuildMarker(unit, current, 1, marker) != 0)
            {
                ShowMarker(marker);
                // Inserted in front rather than added, to keep the running command's marker at
                // index 0.
                entry.markers.InsertAt(0, marker);
                change |= 1;
            }
        }
    }
    return change;
}

// Two markers share a preview when their slots match and they have the same target, or the same
// cell for kinds that mark a cell. Move and attack markers on one cell stay separate because their
// slots differ.
int32_t CPlacementController::FindSharedPreview(const CPlacementMarker& marker) const
{
    const bool byTarget = marker.kind == MarkerTarget || marker.kind == MarkerTargetFacing;
    for (int32_t i = 0; i < m_sharedPreviews.GetSize(); ++i)
    {
        const CSharedPreview& record = m_sharedPreviews[i];
        if (record.meshSlot != marker.meshSlot)
            continue;
        if (byTarget ? record.target.Get() == marker.target.Get() : record.cell == marker.cell)
            return i;
    }
    return -1;
}

// Hiding looks the record up by id, because a marker's cell or target may have changed since it
// was shown and would no longer match the record.
int32_t CPlacementController::FindSharedPreviewById(int32_t id) const
{
    for (int32_t i = 0; i < m_sharedPreviews.GetSize(); ++i)
    {
        if (m_sharedPreviews[i].previewId == id)
            return i;
    }
    return -1;
}

void CPlacementController::ShowMarker(CPlacementMarker& marker)
{
    if (marker.meshSlot < 0)
        return;
    const int32_t shared = FindSharedPreview(marker);
    if (shared >= 0)
    {
        // Two units sent to one cell with the same look give a count of 2 and one preview; the
        // marker drawn last adds nothing new to the preview table.
        ++m_sharedPreviews[shared].count;
        marker.previewId = m_sharedPreviews[shared].previewId;
        return;
    }
    // A rally marker is refused here, since MakeRallyPreview makes its preview outside the shared
    // table.
    if (marker.kind < MarkerTarget || marker.kind > MarkerDelivery)
        return;
    CGeneric* target = marker.target.Get();
    if ((marker.kind == MarkerTarget || marker.kind == MarkerTargetFacing) && target == nullptr)
        return;
    CPreview preview;
    preview.state = CPreview::StateMarker;
    int32_t first = marker.meshSlot;
    if (marker.kind == MarkerTarget)
    {
        preview.position = target->GetPosition();
        // A flying target at level 0 keeps its own height; everything else there is set on the
        // terrain.
        if (preview.position.GetLevel() == 0 && target->IsFlyingKind() == 0)
            SnapToSurface(preview.position);
    }
    else
        preview.position = CellCentre(marker.cell);
    if (target != nullptr && marker.kind == MarkerTarget)
    {
        const int32_t sized = SizedSlot(target, marker.meshSlot);
        // Only a sized mesh is turned with its target; the plain marker keeps the preview's
        // default orientation.
        if (sized >= 0)
        {
            first = sized;
            const CByte3& direction = target->GetDirection();
            preview.orientation[0] = direction.x;
            preview.orientation[1] = direction.y;
            preview.orientation[2] = direction.z;
        }
    }
    if (marker.kind == MarkerTargetFacing && marker.meshSlot == SlotEnter)
        preview.orientation[0] = static_cast<uint8_t>(marker.direction);
    // The second set follows the marker's own slot even when the first is sized: an attack marker
    // on a 3 x 3 target uses slot 17 first and slot 15 second.
    const int32_t second = marker.meshSlot + 1;
    preview.meshes[0] = GetMarkerMesh(first);
    preview.secondMeshes[0] = GetMarkerMesh(second);
    preview.particles = first < MarkerMeshCount ? m_markerParticles[first] : nullptr;
    const int32_t id = PreviewTable().PreviewCreate(preview);
    // Attaches the preview to the target object; markers on a cell have nothing to attach to and
    // stay where they were made.
    if (marker.kind == MarkerTarget)
        PreviewTable().PreviewAttachObject(id, target);
    marker.previewId = id;
    CSharedPreview record;
    record.count = 1;
    // The record keeps the marker's own slot, not the sized one, because FindSharedPreview
    // compares it with the slot of later markers.
    record.meshSlot = marker.meshSlot;
    if (marker.kind != MarkerTarget)
        record.cell = marker.cell;
    if (marker.kind == MarkerTarget || marker.kind == MarkerTargetFacing)
        record.target = target;
    record.previewId = id;
    m_sharedPreviews.Add(record);
}

void CPlacementController::HideMarker(CPlacementMarker& marker)
{
    // Makes a repeated hide harmless: the id is set to -1 at the end, so a second call cannot
    // lower the shared count again.
    if (marker.previewId < 0)
        return;
    const int32_t shared = marker.kind == MarkerRally ? -1 : FindSharedPreviewById(marker.previewId);
    // A preview without a shared record belongs to this marker alone and is deleted outright; a
    // shared one goes with its record when the last marker leaves it.
    if (shared < 0)
        PreviewTable().PreviewDelete(marker.previewId);
    else if (--m_sharedPreviews[shared].count <= 0)
    {
        PreviewTable().PreviewDelete(marker.previewId);
        m_sharedPreviews.RemoveAt(shared);
    }
    marker.previewId = -1;
}
