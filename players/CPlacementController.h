#pragma once

#include "core/ArrayTypes.h"
#include "core/CInt4.h"
#include "core/CShort3.h"
#include "core/TRefHolder.h"
#include "players/TPlayerTable.h"

#include <cstdint>
#include <vector>

class CBuilding;
class CCommand;
class CGeneric;
class CLocalPlayer;
class CMeshInfo;
class CParRecord;
class CParticleSet;
class CPlayer;
class CStream;
class CW;

// A shown command marker of the placement controller (its path, its command and targets).
struct CPlacementMarker
{
    int32_t kind = 0;
    int32_t role = 0;
    TRefHolder<CCommand> command;
    TRefHolder<CGeneric> second;
    int32_t savedWords[5] = {};
    int32_t secondMeshSlot = 0;
    int32_t savedWord = 0;
    int32_t meshSlot = 0;
    int32_t scriptFlag = 0;
    TPlayerTable<CShort3, CStreamedRecordRule<CShort3, 6>> path;
    int32_t savedWord2 = 0;
    uint8_t savedByte = 0;
    CShort3 savedCells[3];
    int32_t direction = 0;
    CShort3 cell;
    TRefHolder<CGeneric> target;
    int32_t previewId = -1; // not saved

    void Load(CStream& stream);
    void Save(CStream& stream) const;
};

// The markers of one object.
struct CPlacementEntry
{
    int32_t kind = 0;
    int32_t shownFlags = 0;
    TRefHolder<CGeneric> object;
    int32_t listIndex = 0;
    int32_t listCount = 0;
    int32_t loop = 0;
    TPlayerTable<CPlacementMarker, CStreamedRecordRule<CPlacementMarker, 92>> markers;

    void Load(CStream& stream);
    void Save(CStream& stream) const;
};

// A preview shared by markers that show the same thing on the same cell.
struct CSharedPreview
{
    int32_t count = 0;
    int32_t meshSlot = 0;
    CShort3 cell;
    TRefHolder<CGeneric> target;
    int32_t previewId = -1;

    void Load(CStream& stream);
    void Save(CStream& stream) const;
};

// Where a command applies, chosen before the command is made: the placement mode and state, the cell tests of each
// mode, the previews that follow the cursor and the cell marks of footprints, lines and dragged areas. The
// controller hands the chosen cell, level, type and rotation back to its caller and makes no command itself.
class CPlacementController
{
public:
    // Modes.
    static constexpr uint8_t ModeCell = 0;
    static constexpr uint8_t ModeTunnelWide = 5;
    static constexpr uint8_t ModeTunnelNarrow = 6;
    // The two ends of a piece line (the player's bridge and line commands): states 8 and 9 wide, 10 and 11 narrow.
    static constexpr uint8_t ModePieceLine = 7;
    static constexpr uint8_t ModeBuilding = 8;
    static constexpr uint8_t ModePiece = 9;
    static constexpr uint8_t ModeFacing = 10;
    static constexpr uint8_t ModeCharacterObject = 11;
    static constexpr uint8_t ModeFreeCellObject = 12;
    // States.
    static constexpr uint8_t StateIdle = 0;
    static constexpr uint8_t StateChoosing = 1;
    static constexpr uint8_t StateWideFirst = 8;
    static constexpr uint8_t StateWideSecond = 9;
    static constexpr uint8_t StateNarrowFirst = 10;
    static constexpr uint8_t StateNarrowSecond = 11;
    // Cell marks.
    static constexpr uint32_t MarkFootprintCell = 1;
    static constexpr uint32_t MarkEntranceFirst = 7;
    static constexpr uint32_t MarkLineOpen = 17;
    static constexpr uint32_t MarkLineBlocked = 18;
    static constexpr int32_t MarkerMeshCount = 24;
    // The marker mesh set's first field of the 24 marker mesh names.
    static constexpr int32_t RaceMarkerMeshField = 0;
    static constexpr int32_t ParticleWarmUpSteps = 500;
    // Refreshes of the command markers: every sixth tick.
    static constexpr int32_t MarkerRefreshTicks = 5;
    // Marker entries: a unit's command markers, a building's rally marker.
    static constexpr int32_t EntryUnit = 0;
    static constexpr int32_t EntryRally = 1;
    // Marker kinds and roles.
    static constexpr int32_t MarkerRally = 3;
    static constexpr int32_t MarkerTarget = 4;
    static constexpr int32_t MarkerTargetFacing = 5;
    static constexpr int32_t MarkerCell = 6;
    static constexpr int32_t MarkerDelivery = 7;
    static constexpr int32_t RoleExtra = 0;
    static constexpr int32_t RoleCurrent = 1;
    static constexpr int32_t RoleQueued = 2;
    // Shown flags of an entry: the extra markers it has.
    static constexpr int32_t ShownTarget = 1;
    static constexpr int32_t ShownHarvestPoint = 2;
    static constexpr int32_t ShownDelivery = 4;
    // Marker mesh slots of the commands (each with the next slot as its second set).
    static constexpr int32_t SlotMove = 8;
    static constexpr int32_t SlotScriptedMove = 10;
    static constexpr int32_t SlotEnter = 12;
    static constexpr int32_t SlotAttack = 14;
    static constexpr int32_t SlotOther = 19;

    CPlacementController();
    ~CPlacementController();
    CPlacementController(const CPlacementController&) = delete;
    CPlacementController& operator=(const CPlacementController&) = delete;

    void Save(CStream& stream) const;
    void Load(CStream& stream);

    // Stores the player; with no placement active the current cell moves to the centre of its world. The race's
    // marker meshes load the first time.
    void SetPlayer(CPlayer* player);
    CPlayer* GetPlayer() const { return m_player; }
    // After a load: the race's marker meshes, the mark tiles and the previews of an active placement again.
    void Refresh();
    // 1 when the marker mesh slot (0..23) holds a mesh afterwards.
    int32_t LoadMarkerMesh(int32_t slot);
    CMeshInfo* GetMarkerMesh(int32_t slot) const;
    // A world switch: the placement ends, the ghost and the markers go.
    void Reset();
    // A world goes: the ghost and the second reference of that world are dropped, and the markers of its objects.
    void OnWorldRemoved(CW* world);
    // The game tick: the command markers every sixth tick (at once after ForceMarkerRefresh), the valid-cell
    // overlay when the view moved.
    void Tick();
    void OnViewMoved();
    // The next tick refreshes the command markers.
    void ForceMarkerRefresh() { m_refreshCountdown = 0; }
    int32_t GetObjectType() const { return m_objectType; }
    static void ResetMarkTiles();

    // Begins; each caller ends an earlier placement first.
    void BeginCellCommand(int32_t levelRule, int32_t commandWord, int32_t command, int32_t type);
    void BeginBuilding(int32_t type, int32_t levelRule, int32_t unitType);
    void BeginPiece(int32_t type, int32_t noType, int32_t block);
    void BeginFacingObject(int32_t type);
    void BeginTunnelLineWide(int32_t levelRule);
    void BeginTunnelLineNarrow(int32_t levelRule);
    // The two ends of a line of pieces of a type, two cells wide or one.
    void BeginPieceLine(int32_t type, int32_t wide, int32_t levelRule);

    // The cell under the cursor; 0 (and cell 0, 0) when it lies outside the world.
    int32_t GetCursorCell(int32_t& x, int32_t& y, int32_t& level) const;
    // The validity of a cell for the active mode; the previews move there. Without force the cell tested last
    // answers its stored result at once.
    int32_t CheckCell(int32_t x, int32_t y, int32_t level, uint32_t force, int32_t playerIndex);
    // 1 when the placement is finished and the caller may build its command, 0 while it goes on.
    int32_t Confirm(int32_t x, int32_t y, int32_t level);
    int32_t RotateClockwise();
    int32_t RotateCounterClockwise();
    // Leaves an active placement; its previews and marks go.
    void End();
    // The rally marker picked up in mode 0 is put down at a cell (level -1: back at the building's entrance).
    int32_t DropRallyMarker(int32_t x, int32_t y, int32_t level);
    int32_t GetCell(CShort3& cell) const;
    // The type, the cell plus the footprint offset and the rotation of a finished building placement; the ghost
    // goes.
    int32_t TakeBuildingResult(int32_t& type, CShort3& cell, int32_t& rotation);
    int32_t GetLine(CShort3& first, CShort3& second) const;
    void SetPreviewParticles(void* particles);
    void ComputeFootprintOffset();

    // The cell checks' shared parts.
    CInt4 GetPlayableRect() const;
    CInt4 GetViewCellRect() const;
    static int32_t GetArrowPlacement(CGeneric* building, const CShort3& position, uint8_t direction,
                                     CShort3& outPosition, uint8_t& outDirection);
    static int32_t ArrowDirection(int32_t dx, int32_t dy);
    int32_t UpdateConnectedPreview(int32_t type, int32_t preview, const CShort3& cell, uint8_t& direction);
    void BuildFacingOverlay(int32_t build);
    void BuildBuildingOverlay(int32_t build);
    void MarkFootprint(int32_t on);
    static void MarkLineCells(const TPlayerTable<CShort3, CStreamedRecordRule<CShort3, 6>>& cells, int32_t level,
                              int32_t on);
    // Area marks of a drag between two corner cells (kind 0, 1 or 2), on the level the view shows: the map
    // rectangle when the area-drag setting is 1, else the screen rectangle turned by the view angle.
    void MarkArea(int32_t on, const CShort3& first, const CShort3& second, int32_t viewAngle, int32_t kind);
    // The highlighted area of a map-area drag between two corner cells, seen at a camera angle (1/256 turn): the
    // marks of the previous drag go, the new ones are written.
    void ShowAreaRect(const CShort3& start, const CShort3& end, int32_t modifier, int32_t viewAngle);
    void HideAreaRect();
    // The per-object entries follow a new selection.
    void RefreshEntries() { RefreshMarkers(); }
    // The previews of an active placement made again (after a load), and every marker shown again.
    void RebuildPreviews();

    // ---- Command markers of the selection (CPlacementMarkers.cpp) ----
    // The controller whose selection the markers follow (not saved; set by its owner).
    void SetController(CLocalPlayer* controller) { m_controller = controller; }
    // Both marker switches flip: on rebuilds the markers of the selection, off removes every marker.
    void ToggleMarkers();
    // Entries of objects that are gone go; newly selected objects get theirs.
    void RefreshMarkers();
    // Matches an entry against its object; the answer is the change byte (0: nothing changed).
    int32_t UpdateEntry(CPlacementEntry& entry);
    // 1 when the command gets a marker, which is filled.
    int32_t BuildMarker(CGeneric* unit, CCommand* command, int32_t isCurrent, CPlacementMarker& marker);
    // The unit's extra markers: fight or work target, harvest point, delivery point.
    void AddTargetMarkers(CGeneric* unit, CPlacementEntry& entry);
    // The same for the extra markers whose shown flag is clear; sets bit 0 of the change byte.
    void AddMissingTargetMarkers(CPlacementEntry& entry, int32_t& change);
    // 1 keeps the marker (possibly updated), 0 removes it.
    int32_t UpdateMarker(CGeneric* unit, CPlacementMarker& marker, int32_t& change, int32_t isCurrent);
    // The shared-preview table: a marker takes the preview of an equal one or gets its own.
    void ShowMarker(CPlacementMarker& marker);
    void HideMarker(CPlacementMarker& marker);
    int32_t FindSharedPreview(const CPlacementMarker& marker) const;
    int32_t FindSharedPreviewById(int32_t id) const;
    void FillUnitEntry(CGeneric* unit, CPlacementEntry& entry, int32_t kind);
    void FillRallyEntry(CBuilding* building, CPlacementEntry& entry);
    // Whether a building has a rally point: kinds 1, 2 and 5, and gates with a tower (none of 3 to 5 in RPG games).
    static bool HasRallyPoint(const CBuilding* building);

    int32_t m_refreshCountdown = 0;
    uint8_t m_mode = 0;
    uint8_t m_levelRule = 0;
    int32_t m_commandWord = 0;
    int32_t m_spare = 0;
    uint8_t m_pieceKind = 1;
    int32_t m_modePair[2] = {25, 26};
    CPlayer* m_player = nullptr;
    uint8_t m_state = 0;
    int32_t m_blockFlag = 0;
    TPlayerTable<CShort3, CStreamedRecordRule<CShort3, 6>> m_lineCells;
    CShort3 m_currentCell;
    CShort3 m_lineEnd;
    uint8_t m_valid = 0;
    int32_t m_blockMask = 0;
    int32_t m_objectType = -1;
    int32_t m_spare2 = 0;
    CGeneric* m_ghost = nullptr;  // counted
    int32_t m_rotation = 0;
    int32_t m_footprintOffset[2] = {};
    int32_t m_autoRotate = 1;
    int32_t m_preview = -1;
    CParticleSet* m_previewParticles = nullptr; // owned
    int32_t m_arrowPreview = -1;
    int32_t m_piecePreviews[4] = {-1, -1, -1, -1};
    CGeneric* m_second = nullptr; // counted
    CInt4 m_overlayRect;
    int32_t m_markersShown = 1;
    int32_t m_unitMarkersShown = 1;
    TPlayerTable<CPlacementEntry, CStreamedRecordRule<CPlacementEntry, 28>> m_entries;
    int32_t m_footprintWords[4] = {};
    int32_t m_meshWord = 0;
    int32_t m_typeWord = 0;
    CMeshInfo* m_footprintMesh = nullptr; // counted
    const CParRecord* m_raceMeshNames = nullptr;
    CMeshInfo* m_markerMeshes[MarkerMeshCount] = {};
    CParticleSet* m_markerParticles[MarkerMeshCount] = {};
    TPlayerTable<CSharedPreview, CStreamedRecordRule<CSharedPreview, 22>> m_sharedPreviews;
    std::vector<int32_t> m_overlayPreviews;
    // The mesh of the object type of modes 11 and 12 (counted); not saved.
    CMeshInfo* m_objectMesh = nullptr;
    // The unit type shown in the building of mode 8 (-1 none); not saved.
    int32_t m_unitType = -1;
    // The area marks last written by ShowAreaRect; not saved.
    bool m_areaShown = false;
    CShort3 m_areaFirst;
    CShort3 m_areaSecond;
    int32_t m_areaKind = 0;
    int32_t m_areaAngle = 0;

private:
    int32_t UpdateUnitEntry(CPlacementEntry& entry);
    int32_t UpdateRallyEntry(CPlacementEntry& entry);
    // Null, dead, off the map, deselected, or in another world than the player's.
    bool IsGoneForEntry(CGeneric* object) const;
    // The previews of every marker of the entry go.
    void HideEntryMarkers(CPlacementEntry& entry);
    // A rally marker's own preview (not shared), -1 without a rally mesh.
    int32_t MakeRallyPreview(CBuilding* building, const CShort3& cell);

    CLocalPlayer* m_controller = nullptr;
    int32_t CheckCellTarget(int32_t x, int32_t y, int32_t level);
    int32_t CheckBuildingCell(int32_t x, int32_t y, int32_t level, int32_t playerIndex);
    int32_t CheckPieceCell(int32_t x, int32_t y, int32_t level);
    int32_t CheckFacingCell(int32_t x, int32_t y, int32_t level);
    int32_t CheckLineCell(int32_t x, int32_t y, int32_t level);
    bool IsDiscovered(int32_t x, int32_t y, int32_t level) const;
    bool LevelAllowed(int32_t level) const;
    void MakeBuildingPreviews();
    void MakePiecePreviews();
    int32_t MakePiecePreview(int32_t cell, int32_t valid);
    void MakeObjectPreview();
    void MakeFacingPreview();
    void DeletePreviews();
    void ReleaseGhost();
    void ClearLineMarks();
    CBuilding* GetGhostBuilding() const;
};
