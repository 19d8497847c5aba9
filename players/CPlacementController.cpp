/*
 * Runs a player's interactive choice of a cell, building site, piece, facing object or line on the
 * map, and keeps the markers shown for existing objects. A Begin call sets m_mode and m_state and,
 * where the mode has one, creates a preview; Confirm or End closes the choice, and the caller then
 * reads the result from fields that stay set afterwards. The visible side lives in the preview
 * table and is held here only as ids, with -1 for none. Those ids are tied to the running session,
 * so after a load or a graphics refresh RebuildPreviews makes new ones from the saved state.
 */
#include "players/CPlacementController.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "graphics/services/CParticleSet.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/Footprints.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "ui/services/CInterfaceService.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"
#include "objects/TypeIdStreams.h"
#include "players/CPlayer.h"
#include "players/ControllerRecords.h"
#include "players/SymbolFrames.h"
#include "world/CW.h"

namespace
{

// An object without an owner counts as being in no world, so OnWorldRemoved leaves it alone.
bool InWorld(CGeneric* object, const CW* world)
{
    if (object == nullptr)
        return false;
    const CPlayer* owner = object->GetPlayer();
    return owner != nullptr && owner->GetWorld() == world;
}

// A command held by a marker: written as an object reference through an object archive.
void WriteCommandRef(CStream& stream, const TRefHolder<CCommand>& command)
{
    // A plain stream gets a zero word in place of the reference. ReadCommandRef consumes one word
    // in the same case, which keeps the fields after it aligned.
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(command.Get());
    else
        stream.WriteUInt(0);
}

// Drops the command held so far before reading. From a plain stream the word is read and
// discarded, so the holder ends up empty.
void ReadCommandRef(CStream& stream, TRefHolder<CCommand>& holder)
{
    holder.Clear();
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
    {
        CCommand* command = nullptr;
        archive->ReadTypedCountedRef(command);
        holder.Adopt(command);
    }
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
}

// Reads a table only while the stream is still good. A table that refuses its data is recorded as
// an error state on the stream, because the Load methods return nothing to their callers.
template <class Table>
void LoadTable(CStream& stream, Table& table)
{
    if (stream.IsGood() && !table.Load(stream))
        stream.SetState(CStream::StateNotAllowed);
}

} // namespace

// Reads the fields in exactly the order Save writes them; a field added to one must be added at
// the same place in the other. The preview id is not in the stream and starts at -1, which means
// no preview until the marker is shown again.
void CPlacementMarker::Load(CStream& stream)
{
    stream.ReadInt(kind).ReadInt(role);
    ReadCommandRef(stream, command);
    ReadCountedRef(stream, second);
    for (int32_t& word : savedWords)
        stream.ReadInt(word);
    stream.ReadInt(secondMeshSlot).ReadInt(savedWord).ReadInt(meshSlot).ReadInt(scriptFlag);
    LoadTable(stream, path);
    stream.ReadInt(savedWord2).ReadByte(savedByte);
    for (CShort3& savedCell : savedCells)
        savedCell.Load(stream);
    stream.ReadInt(direction);
    cell.Load(stream);
    ReadCountedRef(stream, target);
    previewId = -1;
}

void CPlacementMarker::Save(CStream& stream) const
{
    stream.WriteInt(kind).WriteInt(role);
    WriteCommandRef(stream, command);
    WriteCountedRef(stream, second);
    for (int32_t word : savedWords)
        stream.WriteInt(word);
    stream.WriteInt(secondMeshSlot).WriteInt(savedWord).WriteInt(meshSlot).WriteInt(scriptFlag);
    path.SaveTo(stream);
    stream.WriteInt(savedWord2).WriteByte(savedByte);
    for (const CShort3& savedCell : savedCells)
        savedCell.Save(stream);
    stream.WriteInt(direction);
    cell.Save(stream);
    WriteCountedRef(stream, target);
}

// The markers are nested in the entry's own data, so a change to the marker layout also changes
// the layout of each saved entry.
void CPlacementEntry::Load(CStream& stream)
{
    stream.ReadInt(kind).ReadInt(shownFlags);
    ReadCountedRef(stream, object);
    stream.ReadInt(listIndex).ReadInt(listCount).ReadInt(loop);
    LoadTable(stream, markers);
}

void CPlacementEntry::Save(CStream& stream) const
{
    stream.WriteInt(kind).WriteInt(shownFlags);
    WriteCountedRef(stream, object);
    stream.WriteInt(listIndex).WriteInt(listCount).WriteInt(loop);
    markers.SaveTo(stream);
}

// Unlike a marker, this record does carry its preview id in the stream. The id has no use after
// loading: the controller empties the whole table once it has been read.
void CSharedPreview::Load(CStream& stream)
{
    stream.ReadInt(count).ReadInt(meshSlot);
    cell.Load(stream);
    ReadCountedRef(stream, target);
    stream.ReadInt(previewId);
}

void CSharedPreview::Save(CStream& stream) const
{
    stream.WriteInt(count).WriteInt(meshSlot);
    cell.Save(stream);
    WriteCountedRef(stream, target);
    stream.WriteInt(previewId);
}

CPlacementController::CPlacementController()
{
    ResetMarkTiles();
}

// Gives back what the controller holds: particle sets are deleted, meshes obtained through MeshGet
// go back through MeshRelease, and counted objects through ReleaseRef. Each particle set is
// deleted before the mesh it was set up from is released. m_raceMeshNames is only a pointer to a
// parameter record and is not freed.
CPlacementController::~CPlacementController()
{
    delete m_previewParticles;
    for (CParticleSet*& particles : m_markerParticles)
    {
        delete particles;
        particles = nullptr;
    }
    m_sharedPreviews.SetSize(0, -1, 1);
    for (CMeshInfo*& mesh : m_markerMeshes)
    {
        if (mesh != nullptr)
            MeshRelease(mesh);
        mesh = nullptr;
    }
    if (m_footprintMesh != nullptr)
        MeshRelease(m_footprintMesh);
    if (m_objectMesh != nullptr)
        MeshRelease(m_objectMesh);
    m_entries.SetSize(0, -1, 1);
    ReleaseRef(m_second);
    ReleaseRef(m_ghost);
}

// Writes the choice in progress and the marker entries, but no ids of the controller's own
// previews and no loaded meshes; those are made again after a load. Load must read the same fields
// in the same order and widths.
void CPlacementController::Save(CStream& stream) const
{
    stream.WriteInt(m_refreshCountdown).WriteByte(m_mode).WriteByte(m_levelRule);
    stream.WriteInt(m_commandWord).WriteInt(m_spare).WriteByte(m_pieceKind);
    stream.WriteInt(m_modePair[0]).WriteInt(m_modePair[1]);
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(m_player);
    else
        stream.WriteUInt(0);
    stream.WriteByte(m_state).WriteInt(m_blockFlag);
    m_lineCells.SaveTo(stream);
    m_currentCell.Save(stream);
    m_lineEnd.Save(stream);
    stream.WriteByte(m_valid).WriteInt(m_blockMask);
    // Written through the type name helper, so it must be read back with ReadTypeIdByName and not
    // as a plain integer.
    WriteTypeIdAsName(stream, m_objectType);
    stream.WriteInt(m_spare2);
    WriteCountedRef(stream, m_ghost);
    stream.WriteInt(m_rotation).WriteInt(m_footprintOffset[0]).WriteInt(m_footprintOffset[1]).WriteInt(m_autoRotate);
    WriteCountedRef(stream, m_second);
    stream.WriteInt(m_overlayRect.left).WriteInt(m_overlayRect.top).WriteInt(m_overlayRect.right);
    stream.WriteInt(m_overlayRect.bottom);
    stream.WriteInt(m_markersShown).WriteInt(m_unitMarkersShown);
    m_entries.SaveTo(stream);
    for (int32_t word : m_footprintWords)
        stream.WriteInt(word);
    stream.WriteInt(m_meshWord).WriteInt(m_typeWord);
    m_sharedPreviews.SaveTo(stream);
}

// Restores the saved state only. Nothing is visible from it until RebuildPreviews has run, which
// Refresh does as its last step.
void CPlacementController::Load(CStream& stream)
{
    stream.ReadInt(m_refreshCountdown).ReadByte(m_mode).ReadByte(m_levelRule);
    stream.ReadInt(m_commandWord).ReadInt(m_spare).ReadByte(m_pieceKind);
    stream.ReadInt(m_modePair[0]).ReadInt(m_modePair[1]);
    // Cleared first so that a plain stream, which holds only a placeholder word here, leaves the
    // controller without a player instead of with the previous one.
    m_player = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedObjectRef(m_player);
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    stream.ReadByte(m_state).ReadInt(m_blockFlag);
    LoadTable(stream, m_lineCells);
    m_currentCell.Load(stream);
    m_lineEnd.Load(stream);
    stream.ReadByte(m_valid).ReadInt(m_blockMask);
    ReadTypeIdByName(stream, m_objectType);
    stream.ReadInt(m_spare2);
    ReadCountedRef(stream, m_ghost);
    stream.ReadInt(m_rotation).ReadInt(m_footprintOffset[0]).ReadInt(m_footprintOffset[1]).ReadInt(m_autoRotate);
    ReadCountedRef(stream, m_second);
    stream.ReadInt(m_overlayRect.left).ReadInt(m_overlayRect.top).ReadInt(m_overlayRect.right);
    stream.ReadInt(m_overlayRect.bottom);
    stream.ReadInt(m_markersShown).ReadInt(m_unitMarkersShown);
    LoadTable(stream, m_entries);
    for (int32_t& word : m_footprintWords)
        stream.ReadInt(word);
    stream.ReadInt(m_meshWord).ReadInt(m_typeWord);
    LoadTable(stream, m_sharedPreviews);
    // The previews it named are gone; they are made again as the markers show.
    m_sharedPreviews.SetSize(0, -1, 0);
}

// Called by the constructor and by Refresh, so changes made to the mark tiles in between are
// replaced at the next refresh.
void CPlacementController::ResetMarkTiles()
{
    TerrainMarkTiles = SymbolFrameTable;
}

namespace
{

// The marker mesh set of the player's race, null when the race names none.
const CParRecord* RaceRecordOf(const CPlayer* player)
{
    // Each lookup passes a null on to the next step, so a missing player, side or race record ends
    // in null. A race record without the field asks for type -1.
    const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    const CParRecord* race = side != nullptr ? CParamDatabase::Instance().GetRaceRecord(side->m_race) : nullptr;
    return race != nullptr ? GetParamRecord(race->GetIntOr(RaceInfoFields::MarkerMeshSetType, -1)) : nullptr;
}

// The map position of a cell's centre on the surface.
CShort3 SurfacePositionOf(int32_t x, int32_t y, int32_t level)
{
    // A cell is 256 units wide and 128 is its middle: cell (10, 20) on level 1 gives (2688, 5248,
    // 8192). The result is 16 bits wide, so 127 is the last cell index that fits, at 127 * 256 +
    // 128 = 32640.
    CShort3 position(static_cast<int16_t>(x * 256 + 128), static_cast<int16_t>(y * 256 + 128),
                     static_cast<int16_t>(level * 8192));
    // Only level 0 takes its height from the ground; level 1 keeps the flat height of 8192.
    if (level == 0)
        SnapToSurface(position);
    return position;
}

// Returns null when the type has no record or no mesh name in text field 1. A mesh returned here
// came from MeshGet, so the caller has to pass it to MeshRelease when done.
CMeshInfo* TypeMesh(int32_t type)
{
    const CParRecord* record = GetParamRecord(type);
    const char* name = record != nullptr ? record->GetText(1) : nullptr;
    return name != nullptr ? MeshGet(name, 0) : nullptr;
}

} // namespace

// Moves the current cell to the middle of the player's world, but only while idle, so that a
// choice in progress keeps its cell. For a world from 0 to 128 the middle is cell 64.
void CPlacementController::SetPlayer(CPlayer* player)
{
    m_player = player;
    if (player != nullptr && m_state == StateIdle && player->GetWorld() != nullptr)
    {
        const CInt4& rect = player->GetWorld()->m_rect;
        m_currentCell = CShort3(static_cast<int16_t>((rect.left + rect.right) / 2),
                                static_cast<int16_t>((rect.top + rect.bottom) / 2), 0);
    }
    // The marker meshes are loaded here only while no race record is known. If the race yields
    // none, the pointer stays null and the next call tries again.
    if (m_raceMeshNames == nullptr && player != nullptr)
    {
        m_raceMeshNames = RaceRecordOf(player);
        for (int32_t slot = 0; slot < MarkerMeshCount; ++slot)
            LoadMarkerMesh(slot);
    }
}

// Looks up the race record again, since the old pointer may no longer fit. Slots that already hold
// a mesh are left as they are, so only the empty ones are filled. The meshes come before
// RebuildPreviews because the previews are built from them.
void CPlacementController::Refresh()
{
    if (m_player != nullptr)
    {
        m_raceMeshNames = RaceRecordOf(m_player);
        for (int32_t slot = 0; slot < MarkerMeshCount; ++slot)
            LoadMarkerMesh(slot);
    }
    ResetMarkTiles();
    RebuildPreviews();
}

// Returns 1 when the slot holds a mesh afterwards, whether it was loaded now or earlier, and 0
// when the slot is out of range or has no usable name or mesh. Calling it again for a filled slot
// costs nothing and takes no second mesh reference.
int32_t CPlacementController::LoadMarkerMesh(int32_t slot)
{
    if (slot < 0 || slot >= MarkerMeshCount)
        return 0;
    if (m_markerMeshes[slot] != nullptr)
        return 1;
    if (m_raceMeshNames == nullptr)
        return 0;
    // The mesh names lie in consecutive text fields: slot 2 reads field RaceMarkerMeshField + 2.
    const char* name = m_raceMeshNames->GetText(RaceMarkerMeshField + slot);
    if (name == nullptr || name[0] == '\0')
        return 0;
    CMeshInfo* mesh = MeshGet(name, 0);
    if (mesh == nullptr)
        return 0;
    m_markerMeshes[slot] = mesh;
    if (mesh->m_kind == CMeshInfo::KindParticleEmitter && m_markerParticles[slot] == nullptr)
    {
        // Stepped until it shows particles, so that the effect is fully formed from its first frame.
        CParticleSet* particles = ParticlesSetup(nullptr, mesh);
        // The step limit ends the loop for an emitter that never reports a pending particle, and
        // the null test covers a failed setup.
        for (int32_t step = 0; particles != nullptr && step < ParticleWarmUpSteps && particles->GetPendingCount() == 0;
             ++step)
            particles->Step();
        m_markerParticles[slot] = particles;
    }
    return 1;
}

// An index out of range gives null, the same as an empty slot. The mesh stays owned by the
// controller, so callers must not release it.
CMeshInfo* CPlacementController::GetMarkerMesh(int32_t slot) const
{
    return slot >= 0 && slot < MarkerMeshCount ? m_markerMeshes[slot] : nullptr;
}

void CPlacementController::Reset()
{
    // Has to come before the entries are cleared: ending a cell choice can hand m_preview back to
    // the first marker of an entry, and the loop below then hides it along with the rest.
    End();
    ReleaseRef(m_ghost);
    ReleaseRef(m_second);
    // The previews of the markers go with them, so that no shared record outlives its markers.
    for (int32_t i = 0; i < m_entries.GetSize(); ++i)
        HideEntryMarkers(m_entries[i]);
    m_entries.SetSize(0, -1, 1);
}

// Lets go of whatever refers to an object in the world being removed. An entry whose own object is
// there goes as a whole; otherwise only those of its markers go whose command target, second
// object or target is there. The ghost and the second object are dropped together even if just one
// of them is in that world.
void CPlacementController::OnWorldRemoved(CW* world)
{
    if (InWorld(m_ghost, world) || InWorld(m_second, world))
    {
        ReleaseRef(m_ghost);
        ReleaseRef(m_second);
        m_state = StateIdle;
    }
    // Both loops run from the end, so that RemoveAt does not shift elements still to be visited.
    // Markers are hidden before removal because the preview id is lost with the marker.
    for (int32_t i = m_entries.GetSize() - 1; i >= 0; --i)
    {
        CPlacementEntry& entry = m_entries[i];
        if (InWorld(entry.object.Get(), world))
        {
            HideEntryMarkers(entry);
            m_entries.RemoveAt(i);
            continue;
        }
        for (int32_t m = entry.markers.GetSize() - 1; m >= 0; --m)
        {
            CPlacementMarker& marker = entry.markers[m];
            CGeneric* commandTarget = marker.command.Get() != nullptr ? marker.command.Get()->GetTarget() : nullptr;
            if (InWorld(commandTarget, world) || InWorld(marker.second.Get(), world) ||
                InWorld(marker.target.Get(), world))
            {
                HideMarker(marker);
                entry.markers.RemoveAt(m);
            }
        }
    }
}

// Does its work once the countdown has run out and skips the calls in between. The value is tested
// before it is decremented, so a MarkerRefreshTicks of 3 would give one working call followed by
// three skipped ones.
void CPlacementController::Tick()
{
    const int32_t countdown = m_refreshCountdown--;
    if (countdown > 0)
        return;
    m_refreshCountdown = MarkerRefreshTicks;
    int32_t changed = 0;
    for (int32_t i = 0; i < m_entries.GetSize(); ++i)
        changed |= UpdateEntry(m_entries[i]);
    // When an entry changed in this pass, the overlay check is left for a later pass.
    if (changed != 0 || m_state != StateChoosing)
        return;
    if (m_mode == ModeFacing || (m_mode == ModeBuilding && GetGhostBuilding() != nullptr &&
                                 GetGhostBuilding()->GetKind() == 4))
    {
        const CInt4 view = GetViewCellRect();
        // The overlay is redone only when the view shows other cells. The call with 0 runs while
        // m_overlayRect still holds the old view, and the call with 1 after it holds the new one;
        // swapping these steps would make the first call work on the wrong cells.
        if (!(view == m_overlayRect))
        {
            if (m_mode == ModeFacing)
                BuildFacingOverlay(0);
            else
                BuildBuildingOverlay(0);
            m_overlayRect = view;
            if (m_mode == ModeFacing)
                BuildFacingOverlay(1);
            else
                BuildBuildingOverlay(1);
        }
    }
}

// Brings the overlay up to date at once instead of waiting for the countdown. Since the new view
// is stored in m_overlayRect, the next Tick finds no difference and does not build it again.
void CPlacementController::OnViewMoved()
{
    if (m_state != StateChoosing)
        return;
    m_overlayRect = GetViewCellRect();
    if (m_mode == ModeFacing)
        BuildFacingOverlay(1);
    else if (m_mode == ModeBuilding)
        BuildBuildingOverlay(1);
}

// Returns 1 with the cell under the cursor, or 0 with x and y set to 0 when the cursor is not over
// the world. The level is set in both cases. The Begin methods ignore the return value, so a
// choice started with the cursor off the map begins at cell (0, 0).
int32_t CPlacementController::GetCursorCell(int32_t& x, int32_t& y, int32_t& level) const
{
    float fx = 0;
    float fy = 0;
    level = InterfaceService().GetShownLevel() != 0 ? 1 : 0;
    const CW* world = m_player != nullptr ? m_player->GetWorld() : CGame::GetCurrentWorld();
    if (InterfaceService().GetCursorCell(fx, fy) && world != nullptr)
    {
        x = static_cast<int32_t>(fx);
        y = static_cast<int32_t>(fy);
        const CInt4& rect = world->m_rect;
        // The sign is tested on the float values because the cast rounds towards zero: -0.5 would
        // become cell 0 and pass as inside. The right and bottom edges are exclusive.
        if (fx >= 0 && fy >= 0 && x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)
            return 1;
    }
    x = 0;
    y = 0;
    return 0;
}

// Starts the choice of a single cell for a command. Some commands switch to an object mode with a
// preview of the given type, and one picks up an existing marker; the others leave the choice
// without a new preview. In the editor m_preview is cleared and no preview is made.
void CPlacementController::BeginCellCommand(int32_t levelRule, int32_t commandWord, int32_t command, int32_t type)
{
    m_mode = ModeCell;
    m_levelRule = static_cast<uint8_t>(levelRule);
    m_commandWord = commandWord;
    m_state = StateChoosing;
    if (g_nGameState == GameStateEditor)
    {
        m_preview = -1;
        return;
    }
    // CheckCell runs before the preview is made because MakeObjectPreview takes its state from
    // m_valid and its place from m_currentCell. It runs again once the preview id exists.
    if ((command == 29 || command == 30 || command == 61) && type != -1)
    {
        m_mode = command == 61 ? ModeFreeCellObject : ModeCharacterObject;
        m_objectType = type;
        int32_t x = 0;
        int32_t y = 0;
        int32_t level = 0;
        GetCursorCell(x, y, level);
        CheckCell(x, y, level, 1, -1);
        MakeObjectPreview();
        CheckCell(x, y, level, 1, -1);
        return;
    }
    // Borrows the preview of the first kind 1 entry that has one, instead of creating a new one.
    // The marker keeps the same id meanwhile, so the preview must go back through DropRallyMarker,
    // which Confirm and End both use for this mode.
    if (command == 332)
    {
        m_preview = -1;
        for (int32_t i = 0; i < m_entries.GetSize() && m_preview == -1; ++i)
        {
            CPlacementEntry& entry = m_entries[i];
            if (entry.kind == 1 && entry.markers.GetSize() > 0)
            {
                m_preview = entry.markers[0].previewId;
                if (m_preview != -1)
                    PreviewTable().PreviewSetState(m_preview, CPreview::StateValid);
            }
        }
    }
}

// Replaces the mesh and particles of the previous object, so it can be called repeatedly. The same
// mesh fills each mesh slot of the preview. The mesh is kept until the next call or the
// destructor, the particles until DeletePreviews.
void CPlacementController::MakeObjectPreview()
{
    if (m_objectMesh != nullptr)
        MeshRelease(m_objectMesh);
    m_objectMesh = TypeMesh(m_objectType);
    delete m_previewParticles;
    m_previewParticles = nullptr;
    if (m_objectMesh != nullptr && m_objectMesh->m_kind == CMeshInfo::KindParticleEmitter)
        m_previewParticles = ParticlesSetup(nullptr, m_objectMesh);
    CPreview preview;
    for (CMeshInfo*& mesh : preview.meshes)
        mesh = m_objectMesh;
    preview.state = m_valid != 0 ? CPreview::StateValid : CPreview::StateInvalid;
    preview.position = SurfacePositionOf(m_currentCell.x, m_currentCell.y, m_currentCell.z);
    preview.particles = m_previewParticles;
    m_preview = PreviewTable().PreviewCreate(preview);
}

// Starts placing a building by creating a real object of the type as a ghost, from which meshes
// and kind are read. m_rotation is not reset, so a new placement starts with the rotation of the
// last one. The ghost of an earlier placement is released here.
void CPlacementController::BeginBuilding(int32_t type, int32_t levelRule, int32_t unitType)
{
    m_mode = ModeBuilding;
    m_state = StateChoosing;
    m_levelRule = static_cast<uint8_t>(levelRule);
    m_objectType = type;
    m_unitType = unitType;
    CGeneric* ghost = type != -1 ? CreateGameObject(type, m_player, 1, 0) : nullptr;
    ReleaseRef(m_ghost);
    // The cast also yields null for a null ghost, so type -1 and a failed creation take this path
    // too.
    if (dynamic_cast<CBuilding*>(ghost) == nullptr)
    {
        // A type that makes no building is chosen as a plain cell, without a preview.
        if (ghost != nullptr)
            ghost->Release();
        m_mode = ModeCell;
        m_objectType = -1;
        m_preview = -1;
        return;
    }
    m_ghost = ghost;
    // Needs m_ghost to be set already, and must precede MakeBuildingPreviews, which adds the
    // offset to the preview position.
    ComputeFootprintOffset();
    m_autoRotate = 1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    GetCursorCell(x, y, level);
    // Stored before the previews are made, since they are positioned from m_currentCell.
    m_currentCell = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    MakeBuildingPreviews();
    CheckCell(x, y, level, 1, -1);
    if (GetGhostBuilding()->GetKind() == 4)
    {
        BuildBuildingOverlay(0);
        m_overlayRect = GetViewCellRect();
        BuildBuildingOverlay(1);
    }
}

// Creates the main preview from the ghost's three meshes and, where the building has one, an arrow
// preview. Both start as invalid; BeginBuilding and RebuildPreviews each run CheckCell right
// afterwards.
void CPlacementController::MakeBuildingPreviews()
{
    CBuilding* ghost = GetGhostBuilding();
    if (ghost == nullptr)
        return;
    const CMeshInfo* mesh = ghost->GetMainMesh();
    CPreview preview;
    preview.meshes[0] = ghost->GetMainMesh();
    preview.meshes[1] = ghost->GetSecondMesh();
    preview.meshes[2] = ghost->GetThirdMesh();
    // A full turn is 256 steps, so a quarter turn is 64: rotation 3 gives 192.
    preview.orientation[0] = static_cast<uint8_t>(m_rotation * 64);
    preview.state = CPreview::StateInvalid;
    preview.position = SurfacePositionOf(m_currentCell.x + m_footprintOffset[0],
                                         m_currentCell.y + m_footprintOffset[1], m_currentCell.z);
    // The unit is shown as a part only if all bits of 0x300111 are set in field 0 of its record; a
    // value of 0x300110 lacks one of them and is not enough.
    CMeshInfo* unitMesh = nullptr;
    const CParRecord* unitRecord = GetParamRecord(m_unitType);
    if (m_unitType != -1 && unitRecord != nullptr &&
        (static_cast<uint32_t>(unitRecord->GetInt(0)) & 0x300111u) == 0x300111u)
    {
        unitMesh = TypeMesh(m_unitType);
        preview.parts[0] = unitMesh;
        preview.hasParts = true;
    }
    if (mesh != nullptr && mesh->m_frameCounts[1] >= 2)
        preview.hasParts = true;
    m_preview = PreviewTable().PreviewCreate(preview);
    // Released only after PreviewCreate has used it. The controller keeps no pointer to this mesh,
    // unlike m_objectMesh and m_footprintMesh.
    if (unitMesh != nullptr)
        MeshRelease(unitMesh);
    if (mesh != nullptr)
    {
        // With five frames in the first group, a building of kind 4 shows frame 1 and any other
        // kind the last one, frame 4. A group with fewer than two frames is left as created.
        if (ghost->GetKind() == 4 && mesh->m_frameCounts[0] >= 2)
            PreviewTable().PreviewSetFrame(m_preview, 1, 1);
        else if (mesh->m_frameCounts[0] >= 2)
            PreviewTable().PreviewSetFrame(m_preview, 1, mesh->m_frameCounts[0] - 1);
        if (m_unitType != -1 && mesh->m_frameCounts[1] >= 2)
            PreviewTable().PreviewSetFrame(m_preview, 2, mesh->m_frameCounts[1] - 1);
    }
    // The arrow is derived from the position and orientation already set in the main preview, so
    // this has to stay below them.
    CShort3 arrowPosition;
    uint8_t arrowDirection = 0;
    if (GetArrowPlacement(ghost, preview.position, preview.orientation[0], arrowPosition, arrowDirection) != 0)
    {
        CPreview arrow;
        arrow.meshes[0] = GetMarkerMesh(6);
        arrow.secondMeshes[0] = GetMarkerMesh(7);
        arrow.state = CPreview::StateInvalid;
        arrow.position = arrowPosition;
        arrow.orientation[0] = arrowDirection;
        m_arrowPreview = PreviewTable().PreviewCreate(arrow);
    }
}

// A type of -1 is accepted only together with noType; otherwise the call returns and leaves a
// running choice untouched.
void CPlacementController::BeginPiece(int32_t type, int32_t noType, int32_t block)
{
    if (type == -1 && noType == 0)
        return;
    m_mode = ModePiece;
    m_levelRule = 1;
    m_blockFlag = block;
    m_state = StateChoosing;
    m_blockMask = 0;
    m_objectType = type;
    const CParRecord* record = GetParamRecord(type);
    // A piece counts as a block piece when noType is set or when bit 0x2000 is set in field 33 of
    // its record. That single answer selects m_pieceKind and both values of m_modePair, so the
    // three always belong together.
    const bool blockPiece =
        noType != 0 || (record != nullptr && (static_cast<uint32_t>(record->GetInt(33)) & 0x2000u) != 0);
    m_pieceKind = blockPiece ? 4 : 2;
    m_modePair[0] = blockPiece ? 19 : 12;
    m_modePair[1] = blockPiece ? 20 : 13;
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    GetCursorCell(x, y, level);
    // The ids are -1 while CheckCell runs. The previews come last because they read m_valid,
    // m_blockMask and m_currentCell.
    for (int32_t& id : m_piecePreviews)
        id = -1;
    CheckCell(x, y, level, 1, -1);
    MakePiecePreviews();
}

// Uses marker slots 0 and 1 for a valid cell and 2 and 3 for an invalid one. The preview gets no
// position here; the caller sets it straight after. The particles belong to m_markerParticles and
// are shared, so deleting the preview must not delete them.
int32_t CPlacementController::MakePiecePreview(int32_t cell, int32_t valid)
{
    CPreview preview;
    preview.meshes[0] = GetMarkerMesh(valid != 0 ? 0 : 2);
    preview.secondMeshes[0] = GetMarkerMesh(valid != 0 ? 1 : 3);
    preview.particles = m_markerParticles[valid != 0 ? 0 : 2];
    preview.state = valid != 0 ? CPreview::StateValid : CPreview::StateInvalid;
    (void)cell;
    return PreviewTable().PreviewCreate(preview);
}

// Makes one preview, or four for a block of two by two cells. Index i lies at column i & 1 and row
// i >> 1, so 0 and 1 form the upper row, and 3 is one cell right and one down.
void CPlacementController::MakePiecePreviews()
{
    const int32_t count = m_blockFlag != 0 ? 4 : 1;
    for (int32_t i = 0; i < count; ++i)
    {
        // In a block each cell has its own bit: a mask of 5 marks cells 0 and 2 valid, the left
        // column. A single piece uses m_valid instead.
        const int32_t valid = m_blockFlag != 0 ? (m_blockMask >> i) & 1 : m_valid;
        m_piecePreviews[i] = MakePiecePreview(i, valid);
        PreviewTable().PreviewSetPosState(
            m_piecePreviews[i], SurfacePositionOf(m_currentCell.x + (i & 1), m_currentCell.y + (i >> 1), m_currentCell.z),
            valid != 0 ? CPreview::StateValid : CPreview::StateInvalid);
    }
}

// A type of -1 leaves the current choice as it is. The preview is made before CheckCell, and the
// overlay calls follow the same order as in Tick: 0 with the old view rectangle, then 1 with the
// new.
void CPlacementController::BeginFacingObject(int32_t type)
{
    if (type == -1)
        return;
    m_mode = ModeFacing;
    m_levelRule = 1;
    m_modePair[0] = 15;
    m_modePair[1] = 16;
    m_state = StateChoosing;
    m_objectType = type;
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    GetCursorCell(x, y, level);
    m_currentCell = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    MakeFacingPreview();
    CheckCell(x, y, level, 1, -1);
    BuildFacingOverlay(0);
    m_overlayRect = GetViewCellRect();
    BuildFacingOverlay(1);
}

// Besides making the preview, it copies the footprints for the four rotations, the height offset
// and field 33 of the type into fields that are saved with the controller.
void CPlacementController::MakeFacingPreview()
{
    if (m_footprintMesh != nullptr)
        MeshRelease(m_footprintMesh);
    m_footprintMesh = TypeMesh(m_objectType);
    // Without a mesh the footprint words and the height offset keep their earlier values; only
    // m_typeWord falls back to 0 when the record is missing.
    if (m_footprintMesh != nullptr)
    {
        for (int32_t q = 0; q < 4; ++q)
            m_footprintWords[q] = static_cast<int32_t>(m_footprintMesh->m_footprints[q]);
        m_meshWord = m_footprintMesh->m_heightOffset;
    }
    const CParRecord* record = GetParamRecord(m_objectType);
    m_typeWord = record != nullptr ? record->GetInt(33) : 0;
    CPreview preview;
    for (CMeshInfo*& mesh : preview.meshes)
        mesh = m_footprintMesh;
    preview.state = CPreview::StateInvalid;
    preview.position = SurfacePositionOf(m_currentCell.x, m_currentCell.y, m_currentCell.z);
    m_preview = PreviewTable().PreviewCreate(preview);
}

// Only sets up the state: a line has no preview, and its cells come from two Confirm calls, the
// first for the start and the second to finish.
void CPlacementController::BeginTunnelLineWide(int32_t levelRule)
{
    m_mode = ModeTunnelWide;
    m_state = StateWideFirst;
    m_levelRule = static_cast<uint8_t>(levelRule);
}

// Differs from the wide form in mode and state only; Confirm treats both alike.
void CPlacementController::BeginTunnelLineNarrow(int32_t levelRule)
{
    m_mode = ModeTunnelNarrow;
    m_state = StateNarrowFirst;
    m_levelRule = static_cast<uint8_t>(levelRule);
}

// Shares the two-step states with the tunnel lines and adds a piece type. The cells of an earlier
// line are dropped first, so that they are not taken for part of this one.
void CPlacementController::BeginPieceLine(int32_t type, int32_t wide, int32_t levelRule)
{
    m_mode = ModePieceLine;
    m_state = wide != 0 ? StateWideFirst : StateNarrowFirst;
    m_levelRule = static_cast<uint8_t>(levelRule);
    m_objectType = type;
    m_lineCells.SetSize(0, -1, 0);
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    GetCursorCell(x, y, level);
    CheckCell(x, y, level, 1, -1);
}

// Deletes the previews of the current choice and resets their ids, so a second call finds nothing
// to do. Marker previews are not touched, since their ids are held by the entries. The main mesh
// stays loaded.
void CPlacementController::DeletePreviews()
{
    CPreviewTable& table = PreviewTable();
    if (m_preview != -1)
        table.PreviewDelete(m_preview);
    if (m_arrowPreview != -1)
        table.PreviewDelete(m_arrowPreview);
    m_preview = m_arrowPreview = -1;
    for (int32_t& id : m_piecePreviews)
    {
        if (id != -1)
            table.PreviewDelete(id);
        id = -1;
    }
    // There is no test for -1 here, so only ids of created previews belong in this list.
    for (int32_t id : m_overlayPreviews)
        table.PreviewDelete(id);
    m_overlayPreviews.clear();
    // Deleted last, because the object preview was created with a pointer to these particles.
    delete m_previewParticles;
    m_previewParticles = nullptr;
}

// Works from the stored line cells and the level of m_currentCell, so it must run before either of
// them is changed.
void CPlacementController::ClearLineMarks()
{
    MarkLineCells(m_lineCells, m_currentCell.z, 0);
}

// Returns 1 when the choice is finished or there was none, and 0 when it goes on. Building, piece
// and object modes use the cell last stored in m_currentCell; the coordinates passed in matter
// only for a cell command and for the first end of a line.
int32_t CPlacementController::Confirm(int32_t x, int32_t y, int32_t level)
{
    switch (m_state)
    {
        case StateIdle:
            return 1;
        case StateChoosing:
            if (m_mode == ModeCell)
            {
                DropRallyMarker(x, y, level);
                m_state = StateIdle;
                return 1;
            }
            if (m_mode < ModeBuilding)
                return 1;
            // On an invalid cell the state and previews stay, so the player can move on and try
            // again.
            if (m_valid == 0)
                return 0;
            DeletePreviews();
            if (m_mode == ModeBuilding)
            {
                ReleaseRef(m_ghost);
                ReleaseRef(m_second);
            }
            m_state = StateIdle;
            return 1;
        case StateWideFirst:
        case StateNarrowFirst:
            // Both ends start on the same cell, so GetLine gives a line of one cell until
            // m_lineEnd moves.
            m_currentCell = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
            m_lineEnd = m_currentCell;
            m_lineCells.SetSize(0, -1, 0);
            // Relies on each second state being numbered one above its first state; keep that when
            // changing the state values.
            m_state = static_cast<uint8_t>(m_state + 1);
            return 0;
        // The marks are removed, but m_currentCell and m_lineEnd remain, so GetLine can still be
        // called after the state has gone back to idle.
        case StateWideSecond:
        case StateNarrowSecond:
            ClearLineMarks();
            m_state = StateIdle;
            return 1;
        default:
            m_state = StateIdle;
            return 1;
    }
}

// Gives m_preview to the first marker of the first active kind 1 entry. Returns 1 when it was
// handed over, 0 when it was deleted for lack of such an entry or in the editor, and -1 when there
// was no preview. A negative level means the choice was cancelled.
int32_t CPlacementController::DropRallyMarker(int32_t x, int32_t y, int32_t level)
{
    if (m_preview == -1)
        return -1;
    if (g_nGameState != GameStateEditor)
    {
        for (int32_t i = 0; i < m_entries.GetSize(); ++i)
        {
            CPlacementEntry& entry = m_entries[i];
            CGeneric* object = entry.object.Get();
            if (entry.kind != 1 || entry.markers.GetSize() == 0 || object == nullptr ||
                !object->IsActive())
                continue;
            CShort3 position = SurfacePositionOf(x, y, level < 0 ? 0 : level);
            // On a cancel, as End requests with level -1, the coordinates are not a chosen cell,
            // so a building's entrance is used if it has one. Only the lowest bit of the
            // entrance's z is taken as the level.
            if (level < 0)
            {
                auto* building = dynamic_cast<CBuilding*>(object);
                CShort3 cell;
                if (building != nullptr && building->GetEntrancePos(cell) != 0)
                    position = SurfacePositionOf(cell.x, cell.y, cell.z & 1);
            }
            PreviewTable().PreviewSetPosState(m_preview, position, CPreview::StateMarker);
            // The marker now holds the id. m_preview is cleared so that a later DeletePreviews
            // does not remove a preview that is still shown for the entry.
            entry.markers[0].previewId = m_preview;
            m_preview = -1;
            return 1;
        }
    }
    PreviewTable().PreviewDelete(m_preview);
    m_preview = -1;
    return 0;
}

// Turns the ghost by a quarter, with & 3 wrapping 3 to 0. The offset depends on the rotation and
// is computed before the cell is checked again. A manual turn also clears m_autoRotate until the
// next BeginBuilding.
int32_t CPlacementController::RotateClockwise()
{
    if (m_mode != ModeBuilding || m_state != StateChoosing || m_ghost == nullptr)
        return 0;
    m_rotation = (m_rotation + 1) & 3;
    ComputeFootprintOffset();
    m_autoRotate = 0;
    CheckCell(m_currentCell.x, m_currentCell.y, m_currentCell.z, 1, -1);
    if (GetGhostBuilding() != nullptr && GetGhostBuilding()->GetKind() == 4)
    {
        BuildBuildingOverlay(0);
        m_overlayRect = GetViewCellRect();
        BuildBuildingOverlay(1);
    }
    return 1;
}

// Adds 2 and lets RotateClockwise add 1, which makes 3, the same as one step back: from 0 it goes
// to 2 and then 3. The guard is repeated here because m_rotation would otherwise already be
// changed when RotateClockwise refuses.
int32_t CPlacementController::RotateCounterClockwise()
{
    if (m_mode != ModeBuilding || m_state != StateChoosing || m_ghost == nullptr)
        return 0;
    m_rotation = (m_rotation + 2) & 3;
    return RotateClockwise();
}

// Cancels the choice and leaves the state idle. It may be called while idle, when it only releases
// the ghost. m_second is not released here; Reset does that after calling End.
void CPlacementController::End()
{
    if (m_state == StateIdle)
    {
        ReleaseRef(m_ghost);
        return;
    }
    switch (m_mode)
    {
        // The preview may be one borrowed from a marker, so it is returned through DropRallyMarker
        // instead of being deleted with DeletePreviews.
        case ModeCell:
            m_state = StateIdle;
            DropRallyMarker(0, 0, -1);
            break;
        case ModeTunnelWide:
        case ModeTunnelNarrow:
        case ModePieceLine:
            // Before the first end is confirmed, no line has been started and there are no marks
            // to clear.
            if (m_state == StateWideSecond || m_state == StateNarrowSecond)
                ClearLineMarks();
            break;
        case ModeBuilding:
            DeletePreviews();
            ReleaseRef(m_ghost);
            break;
        default:
            DeletePreviews();
            break;
    }
    m_state = StateIdle;
}

int32_t CPlacementController::GetCell(CShort3& cell) const
{
    cell = m_currentCell;
    return 1;
}

// Hands out the type, cell and rotation that a confirmed choice left in the fields, so it has to
// be called before another Begin overwrites them. It returns 0 and leaves the outputs unset when
// there is no type. Modes other than building report rotation 0.
int32_t CPlacementController::TakeBuildingResult(int32_t& type, CShort3& cell, int32_t& rotation)
{
    // A begin whose building could not be made has nothing to build.
    if (m_objectType == -1)
    {
        ReleaseRef(m_ghost);
        ReleaseRef(m_second);
        return 0;
    }
    type = m_objectType;
    // The offset is applied here just as for the preview, so the building lands where it was
    // shown: current cell (40, 50) with offset (-1, 0) gives (39, 50).
    cell = CShort3(static_cast<int16_t>(m_currentCell.x + m_footprintOffset[0]),
                   static_cast<int16_t>(m_currentCell.y + m_footprintOffset[1]), m_currentCell.z);
    rotation = m_mode == ModeBuilding ? m_rotation : 0;
    ReleaseRef(m_ghost);
    ReleaseRef(m_second);
    return 1;
}

// Does not check that a line was finished; the return value is 1 in any state.
int32_t CPlacementController::GetLine(CShort3& first, CShort3& second) const
{
    first = m_currentCell;
    second = m_lineEnd;
    return 1;
}

// Reaches only the main and arrow previews, not pieces or overlays. The pointer is not stored
// here, so the controller does not delete these particles.
void CPlacementController::SetPreviewParticles(void* particles)
{
    if (m_preview != -1)
        PreviewTable().PreviewSetParticles(m_preview, particles);
    if (m_arrowPreview != -1)
        PreviewTable().PreviewSetParticles(m_arrowPreview, particles);
}

// Finds how far the building's cell must shift so that the top left corner of its footprint stays
// in place when it is turned. Without a ghost or mesh the offset is zero.
void CPlacementController::ComputeFootprintOffset()
{
    const CGeneric* ghost = m_ghost;
    const CMeshInfo* mesh = ghost != nullptr ? ghost->GetMainMesh() : nullptr;
    if (mesh == nullptr)
    {
        m_footprintOffset[0] = m_footprintOffset[1] = 0;
        return;
    }
    CInt4 base;
    CInt4 turned;
    // Both rectangles are taken around the same point (128, 128), which cancels out in the
    // subtraction. If the unturned footprint starts at column 127 and the turned one at 126, the
    // offset is 1 and the turned one starts at 127 again.
    GetFootprintRect(base, 128, 128, 0, mesh->m_footprints[0]);
    GetFootprintRect(turned, 128, 128, 0, mesh->m_footprints[m_rotation & 3]);
    m_footprintOffset[0] = base.left - turned.left;
    m_footprintOffset[1] = base.top - turned.top;
}

// Makes previews again for the entries and for the choice in progress. Old ids are forgotten
// without PreviewDelete, so calling it while those previews still exist would leave them with no
// id held here.
void CPlacementController::RebuildPreviews()
{
    m_sharedPreviews.SetSize(0, -1, 1);
    for (int32_t i = 0; i < m_entries.GetSize(); ++i)
    {
        CPlacementEntry& entry = m_entries[i];
        for (int32_t m = 0; m < entry.markers.GetSize(); ++m)
            entry.markers[m].previewId = -1;
        auto* building = dynamic_cast<CBuilding*>(entry.object.Get());
        // A rally entry shows a preview for its first marker only, and only if its object is a
        // building; the other kinds show each marker through ShowMarker.
        if (entry.kind == EntryRally)
        {
            if (building != nullptr && entry.markers.GetSize() > 0)
                entry.markers[0].previewId = MakeRallyPreview(building, entry.markers[0].cell);
            continue;
        }
        for (int32_t m = 0; m < entry.markers.GetSize(); ++m)
            ShowMarker(entry.markers[m]);
    }
    m_preview = m_arrowPreview = -1;
    for (int32_t& id : m_piecePreviews)
        id = -1;
    m_overlayPreviews.clear();
    // Line states have no previews of their own, and when idle there is nothing more to show.
    if (m_state != StateChoosing)
        return;
    const int32_t x = m_currentCell.x;
    const int32_t y = m_currentCell.y;
    const int32_t level = m_currentCell.z;
    switch (m_mode)
    {
        case ModeBuilding:
            if (m_ghost == nullptr)
                break;
            MakeBuildingPreviews();
            CheckCell(x, y, level, 1, -1);
            break;
        case ModePiece:
            // Pieces and objects are checked before their previews are made, because the result
            // selects how the preview is created. Building and facing previews start as invalid
            // and are checked afterwards.
            m_blockMask = 0;
            CheckCell(x, y, level, 1, -1);
            MakePiecePreviews();
            break;
        case ModeFacing:
            MakeFacingPreview();
            CheckCell(x, y, level, 1, -1);
            break;
        case ModeCharacterObject:
        case ModeFreeCellObject:
            if (m_objectType == -1)
                break;
            CheckCell(x, y, level, 1, -1);
            MakeObjectPreview();
            break;
        default:
            break;
    }
}
