#pragma once

#include "core/ArrayRules.h"
#include "core/ArrayTypes.h"
#include "core/CDynArray.h"
#include "objects/CActive.h"
#include "players/PlayerQueueTables.h"

#include <cstdint>

class CCommand;

// One production queue entry: the object type, its parameter and the ticks left (-1 while not started).
struct CBuildingQueueEntry
{
    static constexpr int32_t NotStarted = -1;
    int32_t typeId = -1;
    int32_t param = 0;
    int32_t ticksLeft = NotStarted;

    // The type id as its record's name, then the two numbers.
    void Load(CStream& stream);
    void Save(CStream& stream) const;
};

// The queue's saved form: count, growth step, then each entry; at least 12 bytes an entry.
using CBuildingQueue = TPlayerTable<CBuildingQueueEntry, CStreamedRecordRule<CBuildingQueueEntry, 12>>;

// A building: factories, refineries, gates, bridge gates, towers, wall segments and construction sites are all this
// class, told apart by the kind their type record gives. It adds to the active object a production queue, a doorway
// with its unit inside and an assembly point, a tower slot for one unit, gate and bridge-part state, lights, wall
// connections, the self-destruction, selling and collapse countdowns and the construction-site data.
//
// Every object reference below holds one reference and is released when replaced or cleared; the arrays hold one
// reference per element.
class CBuilding : public CActive
{
public:
    // Building kinds.
    enum : int32_t
    {
        KindFactory = 1,
        KindRefinery = 2,
        KindGate = 3,
        KindBridgeGate = 4,
        KindTower = 5,
        KindWall = 6,
        KindSite = 7,
    };
    // Special-state bits.
    static constexpr uint8_t SpecialSelfDestruct = 0x01;
    static constexpr uint8_t SpecialCollapsing = 0x04;
    static constexpr uint8_t SpecialSelling = 0x08;
    static constexpr uint8_t SpecialDismantling = 0x10;
    static constexpr uint16_t NoCountdown = 0x7fff;
    static constexpr int32_t NoUpdate = -1;
    // Countdowns of selling and self-destruction, in seconds of game time.
    static constexpr int32_t CountdownSeconds = 5;
    // Gate states and modes.
    static constexpr uint8_t GateOpen = 10;
    static constexpr uint8_t GateClosing = 11;
    static constexpr uint8_t GateClosed = 12;
    static constexpr uint8_t GateOpening = 13;
    static constexpr uint8_t GateModeAuto = 0;
    static constexpr uint8_t GateModeOpen = 1;
    static constexpr uint8_t GateModeClosed = 2;
    static constexpr uint8_t GateModes = 3;
    // The tower state in which the tower unit is up.
    static constexpr uint32_t TowerUp = 15;
    static constexpr uint32_t TowerDismounting = 16;
    // Construction-site states.
    static constexpr uint32_t SiteBuilding = 8;
    static constexpr uint32_t SiteDismantling = 9;
    // The site's visual-state flag while it is switched on.
    static constexpr uint8_t SiteVisualFlag = 32;
    // Mesh slots.
    static constexpr int32_t SlotTowerTop = 8;
    static constexpr int32_t SlotFirstLaunch = 40;
    static constexpr int32_t LaunchSlots = 4;
    // The points shots aim at: mesh slots 36 to 39.
    static constexpr int32_t SlotFirstHit = 36;
    static constexpr int32_t HitSlots = 4;

    // Flag-word bit: the command panel is rebuilt for the building.
    static constexpr uint32_t FlagInterfaceRefresh = 0x400;
    // Flag-word bit: the entrance was set in the level editor and is written with the building.
    static constexpr uint32_t FlagEntranceSet = 0x800;
    // Record fields of the type flag word and the kind (TypeRecordFields.h names them all).
    static constexpr int32_t FieldBuildingFlags = 94;
    static constexpr int32_t FieldBuildingKind = 92;
    // Building flag: posts attack notices in states 3 and 4 of role-playing games.
    static constexpr int32_t FlagNoticeWhileBuilding = 0x20000;

    // A kind's step routine (chosen from the kind, never stored).
    using KindStep = int32_t (CBuilding::*)();

    CBuilding();
    ~CBuilding() override;

    uint32_t GetClassId() const override;
    // The active object's part, then the building's 30 fields. A failed cell or array read sets state 2 and the
    // rest is still read; answers 0 only when the active object's part fails.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    uint32_t Unlink() override;
    // The active object's set-up, then the kind's: gates open (kind 3) or closed at the door's last frame (kind 4),
    // manned gates and towers read their tower top.
    int32_t InitFromType(int32_t typeId) override;
    // Drops every reference the building holds; a sale or dismantling under way stops with the tower unit.
    void ReleaseHeld(int32_t mode) override;
    // Drops the units, the unit inside, the tower unit and the harvester of players of that world.
    void OnWorldRemoved(CW* world) override;
    // Takes the building off the map and out of its player's lists and counts.
    int32_t UnregisterNet(int32_t mode) override;
    void Deselect() override;
    bool IsObstacle(int32_t includeSpecial) override;
    // Shows or hides each footprint cell on the minimap.
    void ShowOnMap(int32_t layer) override;
    // A change of owner without notices to the players' scripts held back.
    void ChangeOwner(CPlayer* player) override;
    void ChangeOwner(CPlayer* player, int32_t silent);
    // The building's commands; every command writes its trace line first.
    int32_t SetCommand(CCommand* command) override;
    using CActive::SetCommand;
    // Buildings are not detected this way.
    void AddDetectedBy(uint16_t playerMask) override;
    // The panel buttons by kind, type flags, sale and tower state (CBuildingButtons.cpp): sell or cancel the sale,
    // the assembly point, research, gate mode, the tower unit out and the unit's own buttons after the building's.
    // A building being dismantled offers nothing.
    void AddCommandButtons(CCommandButtonArray& list) override;

    // The point scripts know the building by: its mesh's hook 72 turned by its direction (its position without).
    void GetReferencePoint(CShort3& out) { CMapObject::GetAttachPos(ReferenceSlot - AttachSlot, 0, 0, out); }
    static constexpr int32_t ReferenceSlot = 72;

    // Placement on the map (CBuildingPlacement.cpp). Cells come from commands and peers: every cell read or written
    // is checked against the world first.
    // Whether the building can stand at a cell with a direction index 0..3, and the height it would stand at.
    int32_t CanPlaceAt(int32_t x, int32_t y, int32_t level, int32_t index, int32_t ignoreUnits, int32_t& height);
    // Bit n for each direction index n in which the building can stand at the cell facing a road.
    int32_t FindGoodDirections(int32_t x, int32_t y, int32_t level);
    // Whether a building touches the footprint on a side (0 top, 1 right, 2 bottom, 3 left).
    int32_t HasBuildingOnSide(int32_t side);
    // The dock cell and direction of a placement (x, y, direction) and the dock slot's height (0 when unused).
    int32_t GetDockCellAt(int32_t x, int32_t y, int32_t direction, int32_t& outX, int32_t& outY, int32_t& outDirection,
                          int32_t& outHeight);
    // Puts the building on the map: ground flattened, surfaces cleared, cells marked, registered with its player.
    int32_t PlaceAtCell(int32_t x, int32_t y, int32_t level, int32_t direction, int32_t param, int32_t registerFlag);
    // Writes the value into the footprint cells with the mesh's cell heights and recomputes the terrain around.
    void SetOccupancy(int32_t value, int32_t x, int32_t y, int32_t level, int32_t heading) override;
    // The same, telling which layers changed (ChangedHeights, ChangedSurfaces).
    void SetOccupancyChanged(int32_t value, int32_t x, int32_t y, int32_t level, int32_t heading, uint32_t changes);
    // The doorway's passage bits from the entrance toward the exit, and the open gate's side crossings.
    void MarkPassage();
    void AfterLoad() override;
    void AfterMissionLoad() override;
    // The placement's scratch list goes (program exit).
    static void FreePlacementScratch();
    static constexpr uint32_t ChangedHeights = 512;
    static constexpr uint32_t ChangedSurfaces = 256;
    static constexpr uint32_t TerrainChangeCode = 2048;

    // Takes a building number (unless a site) and tells the player the building exists.
    void RegisterWithPlayer(int32_t notify);
    // The mesh height plus the height of the top point.
    int32_t GetHeadHeight() const;
    // Launch point n (0..3): mesh slot 40 + n turned by the direction's quarter turn, added to the position.
    void GetLaunchPoint(int32_t n, CShort3& out) const;
    // Where a shot from a point hits: while the tower unit is up and a shot that is no blow (hit level other than 1)
    // may go to it (toTowerUnit), the tower unit's place; else the nearest of the hit points (slots 36 to 39, turned
    // as the launch points; the lower slot wins a tie) by the octagonal distance. Answers the hit part (its index,
    // 0 for the tower unit) and the distance; -1 (out untouched) when the mesh has none of the hit points.
    int32_t GetHitPoint(const CShort3& from, int32_t hitLevel, int32_t toTowerUnit, CShort3& out,
                        int32_t& distance) const;
    // Aim point n (0..3) with the same forwarding to the tower unit: slot 36 + n added to the position (the
    // position itself when the mesh lacks it).
    void GetTargetPoint(int32_t n, int32_t hitLevel, int32_t toTowerUnit, CShort3& out) const;
    using CActive::GetTargetPoint;
    // The middle a straight line of fire aims at: the top point.
    const CShort3& GetCenter() const { return m_ptTop; }
    // A site passes both on to its building.
    void SetDirection(uint8_t direction);
    // Another record of the type's category (its index); 0 when the category has none there.
    int32_t SetTypeIndex(int32_t index);

    // The units that belong to the building (the player's code keeps them).
    void AddUnit(CGeneric* unit);
    void RemoveUnit(CGeneric* unit);
    int32_t GetUnitCount() const { return m_aUnits.GetSize(); }
    CPlayerUnitList& GetUnitList() { return m_aUnits; }
    CBuildingQueue& GetQueue() { return m_aQueue; }
    CPlayerUnitList& GetLights() { return m_aLights; }

    // Switching: lights and the site's visual flag follow; force switches even when already in that state. Switched
    // on at night the night lights come on too; switched off every light stops and the night lights hide.
    void SwitchOn(int32_t force);
    void SwitchOff(int32_t force);
    // Lights (CBuildingEnd.cpp): made at placement from mesh slots 48-55 (the type's light type) and 56-63 (its
    // night-light type, not in the level editor), stopped, then the building switched on; the night lights follow
    // the time of day, each building at its own moment of dawn and dusk (staggered by its cell).
    void CreateLights();
    void UpdateDayLights();
    void SetNightLights(int32_t on);
    // Wall connections: the two cells beside the building's ends; a neighbour of the same side whose type shares a
    // connection bit and faces the same way connects (both animate their connection, which 1 animation 2 and which 0
    // animation 3); the type's wall pieces there take their shapes. Immediate jumps to the end frames.
    void UpdateConnections(int32_t immediate);
    void SetConnectionAnim(int32_t which, int32_t on, int32_t immediate);
    void StepConnectionAnim();
    void UpdateWallPieces();
    // The end of the building: what it holds dies or leaves with it, its queue goes (given back after a sale), it
    // counts as lost; a type whose destruction sequence collapses sinks into its remains instead of vanishing.
    void OnKilled(int32_t flag) override;
    int32_t Destroy(int32_t overkill) override;
    void CreateDeathEffect() override;
    int32_t IsOn() const { return m_bOn; }
    // The serial the side gave the building when it was completed (-1: none yet).
    int32_t GetBuildingNo() const { return m_nBuildingNo; }

    // A doorway building: kinds 1, 2 and 5, and manned gates.
    bool IsDoorway() const;
    // A kind 3 or 4 whose type lacks the unmanned-gate flag.
    bool IsMannedGate() const;
    bool IsUnmannedGate() const;
    // Towers, sites, manned gates and the buildings whose type says so: what clicks treat as a closed building.
    bool IsClosedGroup() const;
    uint32_t GetTypeFlags() const;

    int32_t GetUpdateId() const { return m_nUpdateId; }
    void GetAssemblyPoint(CShort3& cell) const;
    void SetAssemblyPoint(const CByte3& cell);
    int32_t HasTowerUnit() const { return m_pTowerUnit != nullptr ? 1 : 0; }
    // The unit on the building's tower, or null; a building with one is armed.
    virtual CGeneric* GetTowerUnit() { return m_pTowerUnit; }
    // Mounts a unit on the tower (held), or removes it with null.
    void SetTowerUnit(CGeneric* unit);
    void RemoveTowerUnit() { SetTowerUnit(nullptr); }

    // Towers and manned gates (CBuildingTower.cpp). Tower states beside the doorway's: the unit lifted, up, getting
    // ready to go down, lowered, killed by a hit.
    static constexpr uint32_t TowerLifting = 14;
    static constexpr uint32_t TowerLowering = 17;
    static constexpr uint32_t TowerUnitKilled = 18;
    // A kind-5 tower or a manned gate.
    bool IsTowerBuilding() const;
    // The unit's type may climb this kind, the tower is empty and the doorway idle.
    bool CanTakeTowerUnit(CGeneric* unit);
    // The unit walking out of the doorway of a tower, or null.
    CGeneric* GetLeavingTowerUnit();
    const CShort3& GetTowerTop() const { return m_ptTowerTop; }
    // A unit that came in by the door is taken up (lifted by animation 2 when it has frames).
    void MountUnit(CGeneric* unit);
    // A unit set on the tower at once (scripts, level text, placement of a building that has one).
    void PutUnitOnTower(CGeneric* unit, int32_t refresh);
    // Takes the unit off the tower at once; the caller puts it somewhere.
    void RemoveTowerUnit(CGeneric* unit);
    // The unit up goes down and out by the door, then to the cell.
    void DismountTowerUnitTo(int32_t x, int32_t y, int32_t level);
    // The tower's state machine: the doorway's states as a tower uses them and the states of the unit on top.
    int32_t TowerStep();
    // The unit let down is put inside at the entrance and leaves by the door.
    void TowerUnitReCreated();
    // The building belongs to the side of its tower unit, or to the neutral side when nobody holds it (unless its
    // type keeps its owner).
    void UpdateTowerOwner();
    // Marks (flag 1: the unit's height above the tower top) or unmarks the height of the cell under the tower top.
    void SetTowerHeight(int32_t flag, int32_t height);
    // Hits at or above the unit up on the tower hit the unit instead, reduced by the type's five protection percents
    // (unless the hit level is 1); a hit that kills it empties the tower and answers the dead unit.
    CMapObject* Hit(const CShort3& impact, int32_t level, const int32_t* damage, int32_t extra) override;
    CMapObject* HitAt(CGeneric* shot, const CShort3& impact, int32_t level, const int32_t* damage,
                      int32_t extra) override;
    // What a hit at the impact point lands on: the unit up on the tower at or below the impact, else the building.
    CMapObject* GetHitTarget(const CShort3& impact);
    // The end of a visibility period; the unit on the tower, off the map, ends its period with the building and is
    // seen as the building is.
    void UpdateSeenMasks(int32_t bit) override;
    // The end of a sale: a site of the building's construction-site type takes the building's place and is taken
    // down; a building with a unit on its tower waits until the unit has left.
    void FinishSale();
    CGeneric* GetBridgePart() const { return m_pBridgePart; }
    CGeneric* GetLinkedBuilding() const { return m_pLinked; }
    void SetLinkedBuilding(CGeneric* building);
    CGeneric* GetUnitInside() const { return m_pUnitInside; }
    void SetUnitInside(CGeneric* unit);
    CMapObject* GetLinkedObject() override;

    // The building kind 1..7 (factory, refinery, gate, bridge gate, tower, wall segment, construction site).
    int32_t GetKind() const { return m_nKind; }
    // Sets the kind and chooses its step routine.
    void SetKind(int32_t kind);
    KindStep GetKindStep() const { return m_pfnKindStep; }
    // The step routine of a kind; kinds outside 1..7 have the other routine.
    static KindStep StepRoutineOf(int32_t kind);
    // Runs the kind's step routine.
    int32_t StepKind() { return (this->*m_pfnKindStep)(); }

    // The loss kind of notices: state 6, or state 7 beside a wall segment, or the other kind.
    int32_t NoticeKind(int32_t wallKind, int32_t otherKind);
    int32_t GetBuildingState() const { return static_cast<int32_t>(m_nState); }
    void SetBuildingState(int32_t state) { m_nState = static_cast<uint32_t>(state); }
    void SetFlagBits(uint32_t bits) { m_flags |= bits; }

    void SetEntrancePos(const CShort3& cell);
    // The entrance cell (x, y, level); answers 0 and -1, -1, -1 when none was set.
    int32_t GetEntrancePos(CShort3& cell) const;

    // Units placed inside the building by object lines, each held by one reference.
    void AddUnitInside(CGeneric* unit);
    int32_t GetUnitInsideCount() const { return m_inside.GetSize(); }
    CGeneric* GetUnitInside(int32_t i) const { return m_inside[i]; }

    // The kinds' step routines: factories and refineries tick their queue and run the doorway, sites grow or are
    // taken down, towers and manned gates run their tower (the gates' own mechanics are still to come), walls 0.
    int32_t StepFactory();
    // The queue tick, then the unloading states or the doorway.
    int32_t StepRefinery();
    int32_t StepGate() { return GateStep(); }
    // The bridge part's hit points shared with the gate (a bridge part gone destroys the gate), then the gate step.
    int32_t StepBridgeGate();
    int32_t StepTower() { return TowerStep(); }
    int32_t StepWall() { return 0; }
    int32_t StepSite();
    int32_t StepOther() { return 1; }
    // The per-tick step (CBuildingStep.cpp): the active object's step (the quiet one while switched off), the
    // update under way, then the kind's routine. Countdowns come with the building's end of life.
    int32_t Step(int32_t flags) override;
    int32_t StepRunning(int32_t flags);
    int32_t StepCountdown(int32_t flags);
    // The countdown ended: the collapse leaves its remains, the sale finishes, the self-destruction kills.
    int32_t EndCountdown();

    // Production and the doorway (CBuildingProduction.cpp, CBuildingDoorway.cpp).
    // Doorway states.
    enum : uint32_t
    {
        DoorIdle = 0,
        DoorRecycle = 1,
        DoorModeChange = 2,
        DoorReady = 3,
        DoorLeaving = 4,
        DoorEntering = 5,
        DoorOpening = 6,
        DoorClosing = 7,
    };
    // GetApproach's codes beside the directions 0..7.
    static constexpr int32_t ApproachRefused = static_cast<int32_t>(0x80000000u);
    static constexpr int32_t ApproachBusy = static_cast<int32_t>(0x80000001u);
    static constexpr int32_t ApproachLeft = static_cast<int32_t>(0x80000002u);
    static constexpr int32_t ApproachWait = static_cast<int32_t>(0x80000003u);
    static constexpr int32_t SlotEntrance = 72;
    static constexpr int32_t SlotExit = 73;
    static constexpr int32_t SlotDock = 32;
    // Commands 348 (type, parameter) and 349 (type): queue and pay, or take the last entry of the type back.
    int32_t AddProduction(int32_t typeId, int32_t param);
    int32_t RemoveProduction(int32_t typeId);
    // The head entry's countdown; at zero the producing building makes the unit when its doorway is idle.
    void QueueTick();
    // Makes a unit of the type inside the building and starts the door (or makes it ready to leave).
    CGeneric* CreateBuildedUnit(int32_t typeId);
    // The doorway's state machine.
    int32_t ProdStep();
    // Steps the unit walking out while it stands inside, off the object grid.
    void StepUnitLeaving();
    // A unit asks to come in: 1 now, -1 wait, 0 refused (out: 0x80000000 when refused for a reason, else -1).
    int32_t RequestEntry(CGeneric* unit, int32_t& out);
    // What a unit beside the building does next: a direction 0..7, -1, or one of the Approach codes.
    int32_t GetApproach(CGeneric* unit);
    int32_t GetGuideDirection(CGeneric* unit) override
    {
        return (m_nKind == KindGate || m_nKind == KindBridgeGate) && IsUnmannedGate() ? GetGateGuideDirection(unit)
                                                                                      : GetApproach(unit);
    }
    // A gate whose door is shut.
    bool IsClosed() const { return m_byGateState == GateClosed; }
    void OnObjMOut(CGeneric* unit);
    void OnUnitEntered(CGeneric* unit);
    void OnUnitLost(CGeneric* unit);
    // The door's last frame, and one step of opening and of closing (true when the door is shut).
    uint16_t LastDoorFrame() const;
    void StepDoorOpening();
    bool StepDoorClosing();
    // A tower or gate being dismantled goes on once its doorway is free.
    void ContinueDismantling();
    // Whether the unit may be recycled here.
    bool CanRecycle(CGeneric* unit);
    // Whether the unit may climb this tower or man this gate (it was told to, command 14).
    bool MayMount(CGeneric* unit);
    // The entrance (slot 72) and exit (slot 73) points at cell centres with their quarter-rounded directions.
    void GetAimPoint(CShort3& out, CByte3& direction) override;
    void GetExitPoint(CShort3& out, CByte3& direction) override;
    // The exit cell (and a refinery's dock cell) of the building type at a cell and direction; -1 when none.
    void GetUnitExitCells(int32_t x, int32_t y, uint8_t direction, int32_t& exitX, int32_t& exitY, int32_t& dockX,
                          int32_t& dockY);
    // Whether units can pass the cell on its level (the exit test).
    static bool IsExitCellFree(int32_t x, int32_t y, int32_t level);
    // Whether a cell is the exit or dock cell of a building of the cell's grid bucket, or of the bucket across the
    // bucket's edge where the cell lies on one (the protection a placement inside the bounds keeps free).
    static bool IsExitOrDockCellNear(const CInt4& bounds, int32_t x, int32_t y, int32_t level);
    // Whether the door animates: more than one door frame and not a manned gate.
    bool DoorAnimates() const;
    // The assembly point from the exit cell when the building is placed (CBuildingAssembly.cpp), and its re-check
    // once the cell may have been built on.
    void InitAssemblyPoint();
    void RecheckAssemblyPoint();
    // Shows the doorway's cells on the minimap again.
    void RestoreDoorwayMarks();

    // Refinery unloading (CBuildingRefinery.cpp): the door opens, animation 2 plays a lead-in, a loop of rounds
    // that moves the harvester's load into the owner's money a little every tick, and a lead-out, and the door
    // closes.
    static constexpr uint32_t UnloadOpening = 19;
    static constexpr uint32_t UnloadLeadIn = 20;
    static constexpr uint32_t UnloadLoop = 21;
    static constexpr uint32_t UnloadLeadOut = 22;
    static constexpr uint32_t UnloadClosing = 23;
    // The dock point: mesh slot 32 turned by the direction at its cell's centre, and the heading to dock with.
    void GetEntrance(CShort3& out, uint8_t& heading) const;
    // A docked harvester asks to be emptied: 0 it carries nothing, 2 taken (now or before), 3 the doorway is busy,
    // 1 wait (the refinery unloads another or its owner's money is at the maximum).
    int32_t TakeHarvester(CGeneric* harvester);
    CGeneric* GetHarvester() const { return m_pHarvester; }

    // The construction site (CConstructionSite.cpp).
    // Links the final building and starts at a tenth of the hit points; answers the hit points still to gain.
    int32_t StartConstruction(CBuilding* final, int32_t cellX, int32_t cellY, int32_t height, uint32_t direction);
    // Builders' work; 1 when the site is complete (its building then stands) or cannot progress.
    int32_t AddConstructionWork(float amount);
    // The equipment's frames follow the site's animation 2.
    void SyncEquipmentFrames();
    // Counts (or uncounts) the final building at its player while it is not on the map.
    void CountFinal();
    void UncountFinal();

    // Gates and bridge gates (CBuildingGate.cpp). The passage: mesh slots 44 to 47 turned by the direction, at most
    // four cells, blocked (occupancy 3 on the gate's level) from the first step of closing to the last of opening.
    static constexpr int32_t MaxPassageCells = 4;
    static constexpr int32_t GateUndecided = -1;
    // The passage cells (cells with the level in z) or points (1/256 cell); answers their number.
    int32_t GetPassageCells(CShort3* out, int32_t inCells) const;
    // The same for a placement of this type at a cell, level and direction (ground or water surface, whichever is
    // higher; 2048 below the surface).
    int32_t GetPassageCellsAt(int32_t x, int32_t y, int32_t level, int32_t direction, CShort3* out,
                              int32_t inCells) const;
    // Occupancy 3 (block) or 0 on the passage cells; refresh recomputes the terrain around the footprint.
    void BlockPassage(int32_t block, int32_t refresh);
    void BlockPassageAt(int32_t x, int32_t y, int32_t level, int32_t direction, int32_t block, int32_t refresh);
    // Occupancy 3 (block) or 0 on the bridge part's footprint at the dock cell.
    void BlockBridgeArea(int32_t block);
    bool IsBridgeAreaOccupied();
    bool IsGateNotOpen() const;
    bool IsPassageCell(int32_t x, int32_t y, int32_t level) const;
    // A passage cell of a gate that is not open (units' movement asks it).
    bool IsClosedPassageCell(int32_t x, int32_t y, int32_t level) const;
    // The footprint, and the passage of a gate that is not open.
    bool OccupiesCell(int32_t x, int32_t y, int32_t level) override;
    // Whether a wall piece at the cell joins the building (beside its ends; never on a gate's passage).
    bool IsWallJoint(int32_t x, int32_t y, int32_t level) const;
    // GateClosed when an enemy unit is near the passage, GateOpen when only friends are, GateUndecided for nobody.
    int32_t DecideGate();
    // The gate's step by its state: open, closing, closed, opening.
    int32_t GateStep();
    // The instant automatic decision once a mission's objects are made.
    void DecideGateAtOnce();
    // What a unit in front of an unmanned gate does: wait while it is not open.
    int32_t GetGateGuideDirection(CGeneric* unit);
    // The bridge part on the map at the dock cell with the dock direction and height.
    void PlaceBridgePart();
    uint8_t BridgePartDirection() const;
    // Kind 4: whether the bridge part can stand at the dock of a placement at the cell and direction index.
    int32_t CanPlaceBridgePart(int32_t x, int32_t y, int32_t level, int32_t index);
    // Kind 4: the bridge part made (when missing) and laid at the dock at placement; the building takes its height.
    void LayBridgePartAtPlacement(int32_t& height);
    // After a mission's objects are made: the piece of the bridge-part type at the dock becomes the bridge part and
    // the gate stands open.
    void FindBridgePartAtDock();

    // The fields, named as the building's operations name them.
    int32_t m_nBuildingNo = -1;
    int32_t m_nKind = 0;
    CShort3 m_ptTop;
    int32_t m_bOn = 1;
    uint8_t m_bySpecial = 0;
    uint16_t m_wCountdown = NoCountdown;
    CPlayerUnitList m_aLights;
    int8_t m_nNightLights = 0;
    uint16_t m_wLightMask = 0;
    uint32_t m_nState = 0;
    int32_t m_nTimer = 0;
    int32_t m_bCounted = 0;
    int32_t m_nPlacedTick = 0;
    CPlayerUnitList m_aUnits;
    uint16_t m_ptAssembly[3] = {};
    int32_t m_bAssemblyFree = 0;
    CBuildingQueue m_aQueue;
    CShort3 m_ptSiteCell;
    uint32_t m_nSiteDir = 0;
    int32_t m_nBuildTime = 0;
    int32_t m_nHeightHint = 0;
    float m_fRate = 0.0f;
    float m_fRest = 0.0f;
    uint8_t m_byGateState = 0;
    uint8_t m_byGateMode = 0;
    uint32_t m_bBridgeBlocked = 0;
    uint16_t m_wHpSeen = 0;
    uint16_t m_wPartHpSeen = 0;
    uint8_t m_byConnAnim = 0;
    CShort3 m_ptTowerTop;
    CShort3 m_ptTowerExit;
    uint8_t m_byIff = 255;
    uint8_t m_byIffTower = 255;
    uint32_t m_nUnloadRound = 0;
    int32_t m_nUpdateId = NoUpdate;
    uint32_t m_nOrderValue = 0;

private:
    int32_t PassagePointsAt(int32_t cx, int32_t cy, int32_t z, int32_t direction, CShort3* out, int32_t inCells) const;
    bool BridgeAreaRect(CInt4& rect, int32_t& level);
    bool GateMayDecide() const;
    // The automatic mode's countdown: true (and restarted) when it has run out.
    bool GateCountdownRanOut();
    // Units in passage cells are ordered out (command 8); true when any passage cell is occupied.
    bool PushUnitsOutOfPassage();
    void BridgeTransition(uint8_t from, uint8_t to);
    void StartClosing();
    void StartOpening();
    void SyncBridgePartHitPoints();
    void ReleaseUnitsInside();
    // The collapse's sinking tick (shaking around the cell's centre), and the remains marking their footprint.
    void SinkStep();
    void MarkRemainsOccupancy();
    void AddLights(int32_t typeId, int32_t firstSlot, int32_t traceId, uint16_t mask, bool night);
    // The two cells the connections look at: [i][0] x, [i][1] y.
    void GetConnectionCells(int32_t cells[2][2]);
    bool IsWallPieceOf(CMapObject* object, int32_t wallPieceType);
    // Every queued entry uncounted at the owner, its cost given back when refund is set; the queue emptied.
    void EndQueue(int32_t refund);
    // The unloading states 19 to 23.
    int32_t UnloadStep();
    // The harvester is alive, on the map and docked.
    bool IsHarvesterUnloadingHere() const;
    // Pays an amount of the harvester's load to the owner, takes it from the harvester and traces it.
    void PayFromHarvester(float amount);
    // Animation 2 to a frame within its frame count.
    void SetUnloadFrame(int32_t frame);
    int32_t RefineryValue(int32_t n) const;
    // A site's placement effect: an explosion of the type's placement effect type at mesh slot 71.
    void MakePlacementEffect();
    // A site takes the passive objects that give way to buildings off the cells under it.
    void RemovePassivesUnder(const CInt4& rect);
    // Drops every held reference and array.
    void ReleaseReferences();
    // The tower unit goes; a sale or dismantling under way stops.
    void DropTowerUnit();
    // The tower unit is held with its marks; it is put on the tower top and stops; it ran its tower step with its
    // facing on the map (1 while busy); a dead one leaves the tower empty.
    void TakeTowerUnit(CGeneric* unit, uint32_t marks);
    void SetTowerUnitOnTop();
    int32_t StepTowerUnit(int32_t lowering);
    void EndDeadTowerUnit(int32_t refresh);
    // The tower unit a hit at the impact point lands on instead of the building, or null.
    CMapObject* TowerUnitHitAt(const CShort3& impact, const int32_t* damage);
    // The tower unit took a hit: a dead one leaves the tower (kept inside, state 18); null while it lives.
    CMapObject* AfterTowerUnitHit(CMapObject* unit);
    // Sets the tower top from mesh slot 8 at the last frame of animation 2, or (0, 0, mesh height).
    void SetUpTowerTop();
    // Leaves the player's lists, uncounts and ends the update (the shared first steps of a change of owner and of
    // leaving the map); notify goes to the building list.
    void LeavePlayer(CPlayer* player, int32_t notify);
    // Counts the building (a site: its final building when that one is not on the map) at a player.
    void CountAt(CPlayer* player);
    // The final building of a site (following chained sites), or null.
    CBuilding* FinalBuilding();
    void ReplaceRef(CGeneric*& field, CGeneric* object);
    // The command handlers.
    int32_t CommandAssembly(CCommand* command);
    int32_t CommandSwitch(CCommand* command);
    int32_t CommandSelfDestruct();
    int32_t CommandSell(CCommand* command);
    int32_t CommandTowerOut();
    int32_t CommandStartUpdate(CCommand* command);
    int32_t CommandCancelUpdate(CCommand* command);
    int32_t CommandGateMode(CCommand* command);
    // Hands a command to the tower unit when one is up (state 15); 1 when it did.
    int32_t ForwardToTower(CCommand* command);
    // Whether selling may start or stop (bits, type, recycling, player 13, site type).
    bool MaySell();
    // The sell button shows: type, recycling, player 13 and site type allow a sale.
    bool MayOfferSale();
    // The research button shows: the type offers it, the mission does not hide it and the type's category belongs
    // to the owner's race.
    bool MayOfferResearch();
    // Money given back to a side: up to its maximum, counted as earned and as a refund.
    static void Refund(CPlayer* player, float amount);
    // The unit inside is refunded by its health and removed; the doorway goes idle.
    void RecycleUnitInside();
    // A builder inside takes the building for its side and is removed.
    void CaptureBy(CGeneric* builder);
    // The exit test of the doorway at the tower's exit point (the doorway comes with production).
    int32_t ExitPointIsFree() { return 1; }
    void RequestDisplayRefresh() { m_flags |= FlagRefresh; }
    void RequestInterfaceRefresh() { m_flags |= FlagInterfaceRefresh; }

    // A field of the type record, or the fallback without one.
    int32_t RecordValue(int32_t field, int32_t fallback) const;
    // The type names the site that takes the building's place when it is sold (-1 names none; 0 is a type id).
    bool NamesSiteType() const;
    CPlayer* GetOwner() { return GetPlayer(); }

    KindStep m_pfnKindStep;
    CGeneric* m_pUnitInside = nullptr;
    CGeneric* m_pLinked = nullptr;
    CGeneric* m_pBridgePart = nullptr;
    CGeneric* m_pBridgeProbe = nullptr;
    CGeneric* m_pTowerUnit = nullptr;
    CGeneric* m_pHarvester = nullptr;

    CShort3 m_entrance{-1, -1, -1};
    bool m_hasEntrance = false;
    CPtrArray<CGeneric> m_inside;
};
