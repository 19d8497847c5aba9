#pragma once

#include "core/ArrayTypes.h"
#include "core/CInt4.h"
#include "core/CShort3.h"
#include "core/TRefHolder.h"
#include "players/TPlayerTable.h"

#include <cstdint>

class CGeneric;
class CPlayer;
class CStream;
class CW;

// A shown command marker of the placement controller (its path, its command and targets).
struct CPlacementMarker
{
    int32_t kind = 0;
    int32_t role = 0;
    TRefHolder<CGeneric> command;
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

// Where a command applies, chosen before the command is made: the controller's placement state and its saved
// record. Choosing cells and showing previews come later; the operations the controller calls are here.
class CPlacementController
{
public:
    CPlacementController();
    ~CPlacementController();
    CPlacementController(const CPlacementController&) = delete;
    CPlacementController& operator=(const CPlacementController&) = delete;

    void Save(CStream& stream) const;
    void Load(CStream& stream);

    // Stores the player; with no placement active the current cell moves to the centre of its world.
    void SetPlayer(CPlayer* player);
    CPlayer* GetPlayer() const { return m_player; }
    void Refresh() {}
    void Tick() {}
    // The next tick refreshes the command markers.
    void ForceMarkerRefresh() { m_refreshCountdown = 0; }
    // A world goes: the ghost and the second reference of that world are dropped, and the markers of its objects.
    void OnWorldRemoved(CW* world);
    int32_t GetObjectType() const { return m_objectType; }

    // What the controller's modes ask of the placement; choosing cells and drawing previews come with the
    // placement itself, so until then nothing is chosen, checked or placed.
    void End() {}
    void BeginBuilding(int32_t type, int32_t levelRule, int32_t unitType)
    {
        (void)type, (void)levelRule, (void)unitType;
    }
    void BeginCellCommand(int32_t levels, int32_t value, int32_t command, int32_t type)
    {
        (void)levels, (void)value, (void)command, (void)type;
    }
    void BeginPiece(int32_t type, int32_t connected, int32_t block) { (void)type, (void)connected, (void)block; }
    void BeginFacingObject(int32_t type) { (void)type; }
    int32_t CheckCell(int32_t x, int32_t y, int32_t tunnel, uint32_t flags, int32_t extra)
    {
        (void)x, (void)y, (void)tunnel, (void)flags, (void)extra;
        return 0;
    }
    // 1 when the click's cell was taken.
    int32_t PlaceAt(int32_t x, int32_t y, int32_t level)
    {
        (void)x, (void)y, (void)level;
        return 0;
    }
    void ClearPreview() {}
    // The highlighted map area of a map-area drag.
    void ShowAreaRect(const CShort3& start, const CShort3& end, int32_t modifier)
    {
        (void)start, (void)end, (void)modifier;
    }
    void HideAreaRect() {}
    // The cells a placed command carries; 0 when none was chosen.
    int32_t GetCell(CShort3& cell) const
    {
        (void)cell;
        return 0;
    }
    int32_t GetLine(CShort3& first, CShort3& second) const
    {
        (void)first, (void)second;
        return 0;
    }
    int32_t TakeBuildingResult(int32_t& type, CShort3& cell, int32_t& rotation)
    {
        (void)type, (void)cell, (void)rotation;
        return 0;
    }
    // The per-object entries follow a new selection.
    void RefreshEntries() {}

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
    CGeneric* m_second = nullptr; // counted
    CInt4 m_overlayRect;
    int32_t m_markersShown = 1;
    int32_t m_unitMarkersShown = 1;
    TPlayerTable<CPlacementEntry, CStreamedRecordRule<CPlacementEntry, 28>> m_entries;
    int32_t m_footprintWords[4] = {};
    int32_t m_meshWord = 0;
    int32_t m_typeWord = 0;
    TPlayerTable<CSharedPreview, CStreamedRecordRule<CSharedPreview, 22>> m_sharedPreviews;
};
