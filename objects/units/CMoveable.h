#pragma once

#include "core/CRefPtr.h"
#include "core/CShort3.h"
#include "objects/TypeRecordFields.h"
#include "objects/units/CScriptedActive.h"
#include "objects/units/PoisonEntry.h"
#include "objects/units/UnitAnimation.h"
#include "world/route/CPathRegion.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CBuilding;
class CW;
class CMissile;
class CParRecord;
class CWeapon;

// Every unit that walks or flies. Its fields are those of the whole unit (movement, animation, fighting, timed
// states, modifiers); set-up from the type, the saved form and the hook points of its type are here, the behaviour
// of each field with the part of the unit that uses it.
class CMoveable : public CScriptedActive
{
public:
    // The flying movement kind.
    static constexpr uint16_t MovementFlying = 3;
    // Record field whose bit 0 chooses the second kind of unit scripts.
    static constexpr int32_t FieldScriptKind = UnitTypeFields::UnitFlags;
    // The unit type's flag word (its bit 0 is the script kind above).
    static constexpr int32_t FieldUnitFlags = UnitTypeFields::UnitFlags;
    // Record field whose bit 0 makes a unit that carries no attached object give no kill experience.
    static constexpr int32_t FieldAttachedObjectFlags = UnitTypeFields::AttachedObjectFlags;
    // Destination flags: no facing wanted.
    static constexpr uint32_t DestNoFacing = 0x100;
    // Number of hook points (one per pose).
    static constexpr int32_t HookPointCount = 21;
    // The attachment point whose position the hook points take.
    static constexpr int32_t HookSlot = 15;
    static constexpr int32_t SpecialRecordWords = 10;
    static constexpr int32_t DamageKinds = 5;
    static constexpr int32_t DamageClassModifiers = 4;
    static constexpr int32_t ModifierValues = 12;

    CMoveable();
    ~CMoveable() override;

    // Units alive in the process: while there is none, no object answers AsMoveable, and a walk for units need not
    // read a single object.
    static int64_t AliveCount() { return s_alive.load(std::memory_order_relaxed); }

    uint32_t GetClassId() const override;
    CMoveable* AsMoveable() override { return this; }
    // After the scripted object's part, the unit's fields in eight groups. 0 when the scripted part fails, or the
    // type lost its animation record.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // The active object's set-up, then the mesh height, the animation record (0 without one), the hook points and
    // the unit's start values.
    int32_t InitFromType(int32_t typeId) override;
    // The owner gives the unit the next name of its type's name list, then the script starts.
    void OnCreate() override;
    // Lets go of the effects, targets and sources it holds (mode 0, leaving for good: also the linked object, the
    // timed-state effects, the master and the timed-state source), then the scripted object's part.
    void ReleaseHeld(int32_t mode) override;
    // After the scripted object's part: the order target, linked object and targets owned in that world go.
    void OnWorldRemoved(CW* world) override;
    // The summary also carries the unit's five added damage values.
    void WriteSummary(SSavedUnitRecord& out) override;
    void ReadSummary(const SSavedUnitRecord& in) override;
    // A unit registered with its owner moves from the old owner's unit lists to the new owner's.
    void ChangeOwner(CPlayer* player) override;
    // The same as an ally's present of units: counted as given away and received instead of lost and gained.
    void ChangeOwnerAsGift(CPlayer* player);
    // Unit flag: entered in its owner's unit lists.
    static constexpr uint32_t MoveRegistered = 0x10000;
    // A placed unit not yet in its owner's unit lists enters them (as a reinforcement when asked); once only.
    void RegisterWithOwner(int32_t reinforcement);

    // ---- Placing on a cell and leaving it (CMoveablePlacement.cpp) ----
    // Whether a unit of the type may stand on the cell: the cell's mark on the level is free and the type has a
    // step factor for its terrain class (or its surface bits let it stand anywhere).
    int32_t CanStandOnCell(int32_t x, int32_t y, int32_t level);
    static int32_t CanTypeStandOnCell(int32_t x, int32_t y, int32_t level, const CParRecord* type);
    // The type's terrain-class table value for a class 0 to 6 (0: may not stand there, else the step factor); 0 for
    // another class or no type. Walking and the target table read this one table.
    static int32_t TerrainClassValue(const CParRecord* type, int32_t terrainClass);
    // Places the unit at the cell's centre with its cell and minimap marks and a fresh movement state; the first
    // placing enters it in its owner's lists (as a reinforcement when asked). 0, changing nothing, when it may not
    // stand there.
    int32_t PlaceAtCellEx(int32_t x, int32_t y, int32_t level, int32_t facing, int32_t value, int32_t registerIt,
                          int32_t reinforcement);
    // Placing a unit on a cell, whoever asks, is PlaceAtCellEx without reinforcement: 0 where it may not stand.
    int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                      int32_t registerFlag) override;
    // A unit standing on the map (not a flyer, not on its way, no height change under way) takes the height of
    // the ground under it, as its steps would give it, keeping its direction: placing at a cell settles the unit
    // once it is placed, and the terrain pass that follows the placing of a level's objects settles them again on
    // the pieces placed after them. 1 when its height changed.
    int32_t SettleOnGround();
    // Moves a unit on the map to another cell, keeping its facing: it leaves the grid and is placed there afresh.
    // 0, and it stays where it is, when it is not on the map or may not stand on that cell.
    int32_t Relocate(int32_t x, int32_t y, int32_t level);
    // Entering the world (after creation or loading): the marks of a unit on the map are put back.
    int32_t ReRegisterNet() override;
    // Takes the unit's marks off the grid.
    void LeaveGrid(int32_t withEffects, int32_t removedForGood);
    // Leaving the world: the marks go, the effect pairs end and the owner's lists let the unit go.
    int32_t UnregisterNet(int32_t mode) override;
    // Whether the unit's movement is held on a blocked cell (its marks then stay as they are).
    bool IsHeldOnBlockedCell() const;

    // The animation record of the unit type and its entries (0 beyond the record).
    const CParRecord* GetAnimationRecord() const { return m_pAnimRec; }
    UnitAnimation GetAnimation(int32_t number) const { return ReadUnitAnimation(m_pAnimRec, number); }
    int32_t GetActionFrame(int32_t pose) const { return ReadUnitActionFrame(m_pAnimRec, pose); }

    // Unit flag of camouflage mode, type flag (word 92) of a walk animation with a lead-in, and the walk-animation
    // flags of a running lead-in and a running loop.
    static constexpr uint32_t MoveCamouflaged = 0x100;
    static constexpr uint32_t TypeFlagWalkLeadIn = 0x4000;
    static constexpr uint32_t AnimLeadIn = 0x2;
    static constexpr uint32_t AnimLoop = 0x4;
    // Starts the animation of a walk-table entry (0..5: stand, lead-in, walk, and three more walks; the camouflaged
    // ones while camouflaged) plus an offset. A loop asked for while it already runs, or while its lead-in runs,
    // keeps its frame.
    void SelectAnimation(int32_t index, int32_t offset);
    // One movement tick of the running animation: at its last frame a lead-in turns into its loop and every
    // animation goes back to its first frame; otherwise the frame moves by the frame step.
    void AdvanceAnimation();

    // Sets the unit's hook-point array to the one of its type name, building it on first use.
    void BuildHookPoints();
    // Point of a pose ((0, 0, 0) without an array or outside the poses), and the same turned by the facing.
    virtual void GetHookPoint(int32_t pose, CShort3& out) const;
    void GetRotatedHookPoint(int32_t pose, CShort3& out) const;
    const CShort3* GetHookPoints() const { return m_pFirePoints; }

    int32_t GetMovementKindOfUnit() const { return m_wMovementKind; }
    // The object the unit carries (a tool or weapon object), or null.
    virtual CGeneric* GetAttachedObject() { return weapon; }
    // Puts the unit into a building, which holds it from then on.
    virtual void EnterBuilding(CBuilding* building, int32_t unused);
    CBuilding* GetBuildingEntered() const { return m_pEntered; }
    // The building lets the unit go.
    void LeaveBuilding() { m_pEntered = nullptr; }
    // The doorway (CMoveableDoorway.cpp). Units made in a building stand inside at its entrance; the move out and
    // the walk in put the unit on the exit or entrance point at its next step, where it asks the building what to
    // do as a walking unit would (the walk itself comes with unit movement).
    static constexpr uint32_t MoveSecondMode = 0x200000;
    static constexpr uint32_t MoveModeChanging = 0x400000;
    void PlaceInBuilding(CBuilding* building, const CShort3& position, uint8_t direction);
    void BeginMoveOut(CBuilding* building, const CShort3& exitPoint);
    void StartEnterBuilding(CBuilding* building);
    // The building let the unit out (how: 2 from a factory or refinery, else 0).
    virtual void OnLeftBuilding(CBuilding* building, int32_t how);
    // A flyer's second mode (landed); the change is under way until the unit's next step.
    void SetSecondMode(int32_t on);
    int32_t IsSecondMode() const { return (m_dwMoveFlags & MoveSecondMode) != 0 ? 1 : 0; }
    int32_t IsModeChanging() const { return (m_dwMoveFlags & MoveModeChanging) != 0 ? 1 : 0; }
    // The movement kind, 0 for a flyer in its second mode.
    int32_t GetMovementKindNow() const;
    // Ends the walk the unit was on: clears the walking bit and look, regeneration resumes.
    void EndMovement();
    virtual int32_t IsBusy() { return 0; }
    int32_t IsStandingStill() const { return m_stepDx == 0 && m_stepDy == 0 ? 1 : 0; }
    int32_t HasCommand(int32_t number) const;
    // The doorway walk: on the point, asks the building; answers the building's answer (0 without a walk).
    int32_t StepDoorway();
    int32_t PrepareStep() override;
    // The periodic effects (every tenth world tick): what the unit accumulated is cleared, then applied again.
    // (Every tenth tick, as the world's refresh runs them: the auras' resetting and applying below.)
    virtual void ResetEffects() { ResetModifiers(); }
    virtual void ApplyEffects() { ApplyModifiers(); }
    // 1 when the unit is moving on the level and its cell plus its step is (x, y).
    int32_t IsSteppingInto(int32_t x, int32_t y, int32_t level) const;
    // 1 when the unit is a flyer whose flight bands include the band.
    int32_t FliesInBand(int32_t band) const;
    // Sight rules of the unit: whether it hovers, how near it must be to be seen (cells, 0: no limit), whether it
    // hides, whether it was revealed and within what distance then (cells, 0: any), and the tool or weapon object
    // it carries (types that carry one).
    virtual int32_t IsHovering();
    virtual int32_t GetVisibilityRadius() { return 0; }
    virtual int32_t IsHidden() { return 0; }
    virtual int32_t IsRevealed() { return 1; }
    virtual int32_t GetRevealDistance() { return 0; }
    virtual int32_t TypeCarriesAttachedObject() { return 0; }
    // Whether the unit counts as flying: a flyer (movement kind 3) that is not in its second mode. Hovering or
    // not: a flyer in flight is flying and not hovering.
    int32_t IsFlying();
    // A flyer (movement kind 3) that has not landed, hovering or not.
    int32_t IsAirborne() const;
    // Whether the unit stands on a building's tower.
    int32_t IsOnTower() const { return IsTowerUnit() != 0 ? 1 : 0; }
    // The cell a moving unit is moving into (its own cell while it stands): 1 while it moves.
    int32_t GetNextCell(int32_t& x, int32_t& y) const;
    // How fast the unit walks, larger for faster units: 65536 over its straight step factor (256 without one).
    int32_t GetSpeedValue() const;
    // An airborne unit may fire from above what blocks its shot: 1 with the air band it flies in (its highest).
    int32_t FindRaisedFirePoint(const CShort3& target, int32_t& heightStep) const;
    int32_t IsInsideBuilding() override { return (m_dwUnitState & StateInsideBuilding) != 0 ? 1 : 0; }
    // The type's shadow kind bits: 0 while the unit is dead (it left its cell, its remains are pending).
    int32_t GetTypeGroupBits() override;
    // A unit in frenzy refuses every command.
    int32_t RefusesCommands() override { return frenzyTicks >= 0 ? 1 : 0; }
    // The default actions of the unit for the controller's target table (CMoveableTargets.cpp).
    void FillTargetTable(CTargetTable& table) override;

    // ---- Walking: movement steps (CMoveableMovement.cpp), route answers (CMoveableRoute.cpp), destinations,
    // postures, effects and reference points (CMoveableDestinations.cpp). ----
    // Unit flags (m_dwMoveFlags) of walking.
    static constexpr uint32_t MoveOnWay = 0x1;
    static constexpr uint32_t MoveAheadReserved = 0x2;
    static constexpr uint32_t MoveWaitingAhead = 0x4;
    static constexpr uint32_t MoveHandedOver = 0x8;
    static constexpr uint32_t MoveMakingWay = 0x10;
    static constexpr uint32_t MoveAsleep = 0x80;
    static constexpr uint32_t MoveGuided = 0x200;
    static constexpr uint32_t MoveWaitKinds = 0x21C;
    static constexpr uint32_t MoveBusy = 0x4C000;
    static constexpr uint32_t MoveFlyerOnGround = 0x200000;
    static constexpr uint32_t MoveKeepsPose = 0x400000;
    static constexpr uint32_t MoveHurry = 0x800000;
    static constexpr uint32_t MoveHurryForAWhile = 0x1000000;
    static constexpr uint32_t MoveHurryOff = 0x4000000;
    static constexpr uint32_t MoveRunFrameKept = 0x10000000;
    // Walk-animation flag of the running loop of hurry mode.
    static constexpr uint32_t AnimRunning = 0x1;
    // Type flag (word 92) of units whose turns play their own animation (eight-direction units).
    static constexpr uint32_t TypeFlagAnimatedTurning = 0x10000;
    // Destination flags.
    static constexpr uint32_t DestStayOnNewCell = 0x2000;
    static constexpr uint32_t DestNoHold = 0x4000;
    static constexpr uint32_t DestFixed = 0x10000;
    static constexpr uint32_t DestLevel = 0x2000000;
    static constexpr uint32_t DestPlanLevel = 0x1000000;
    // Answers of NextRouteDirection besides the directions 0 to 7 and the waits (-ticks).
    static constexpr int32_t RouteArrived = static_cast<int32_t>(0x80000000u);
    static constexpr int32_t RouteStop = static_cast<int32_t>(0x80000001u);
    // Cell marks (occupancy codes) of walking.
    static constexpr int32_t MarkFree = 0;
    static constexpr int32_t MarkReserved = 1;
    static constexpr int32_t MarkStanding = 2;
    static constexpr int32_t MarkBusy = 3;
    static constexpr int32_t MarkBlocked = 4;
    // Unit type record fields read by walking (word numbers of the moveable layout).
    // The terrain-class table: seven words, terrain classes 0 to 6; 0: cannot enter.
    static constexpr int32_t FieldTerrainFactors = UnitTypeFields::FirstTerrainClass;
    static constexpr int32_t FieldBodyKind = UnitTypeFields::BodyKind;
    static constexpr int32_t FieldCamouflageFactor = UnitTypeFields::CamouflageFactor;
    static constexpr int32_t FieldHurryFactor = UnitTypeFields::HurryFactor;
    static constexpr int32_t FieldMotionEffect = 112;
    static constexpr int32_t FieldWaterEffect = 114;
    static constexpr int32_t FieldShallowEffect = 116;
    static constexpr int32_t FieldWaterIdleEffect = 118;
    static constexpr int32_t FieldTrackEffect = 120;
    // The modifier value (m_modifiers) added to every terrain step factor.
    static constexpr int32_t ModifierMoveSpeed = 5;

    // Plans and starts the next step from the route; a step of at least one tick runs afterwards. Answers 1.
    int32_t PlanNextStep();
    // One tick of the running step: 1 while it runs, 0 when none runs or it ended in this call.
    int32_t AdvanceStep();
    // The facing to draw: 1 (and the facing) while an animated turn is shown turning, else 0 and the facing.
    int32_t GetDisplayFacing(uint8_t& facing) const;
    // The pitch and roll to draw: while the unit lies down or wakes up (states 5 and 7) its pitch and roll scaled by
    // how far the animation has come (1 then), else the unit's own (0). Not kept: worked out from the saved fields.
    int32_t GetDisplayTilt(uint8_t& pitch, uint8_t& roll) override;
    // Ticks to finish the running step and follow the first count directions (0 to 7) of the list, plus 1.
    int32_t EstimateRouteTicks(int32_t count, const uint8_t* directions);
    // The standing frame of the unit's camouflage and stance (also the animation's end with alsoEnd).
    void SetStandingFrame(int32_t alsoEnd);
    // The cell's occupancy mark, the command sequence (mark 1 with withSequence) and with withHeight the standing
    // height (the unit's own height offset, or the one given).
    void SetCellMark(int32_t mark, int32_t x, int32_t y, int32_t level, int32_t withHeight, int32_t withSequence);
    void SetCellMarkWithHeight(int32_t mark, int32_t x, int32_t y, int32_t level, int32_t withHeight,
                               int32_t heightOffset, int32_t withSequence);
    // The command sequence at the own cell and the reserved cell ahead (on: the current command's, else 0).
    void SetSequenceMarks(int32_t on);
    // The step-time factor of a terrain class (low 16 bits; 0: the class cannot be entered).
    virtual uint32_t GetTerrainStepFactor(int32_t terrainClass, int32_t x, int32_t y, int32_t level);
    // Which way now from the unit's cell: a direction 0 to 7 (the cell there reserved), RouteArrived, RouteStop or
    // a wait of -answer ticks; minTicks the least length of the coming step (-1 none).
    int32_t NextRouteDirection(int32_t x, int32_t y, int32_t level, int32_t advance, int32_t& minTicks);
    // Ends and releases the pair's effects, then starts effectType (-1: none) at the attachment points.
    void PlayEffectPair(CGeneric** pair, int32_t effectType, int32_t slotA, int32_t slotB, int32_t noFollow,
                        int32_t mode);
    // The track the unit leaves on cells of types 1 and 3.
    void TrackEffect(int32_t cellType, int32_t x, int32_t y, int32_t level);
    // The walking movement kind: the type's, 0 for a flyer kept on the ground.
    int32_t GetWalkMovementKind() const;
    int32_t GetBodyKind() const;
    // Destinations: SetupMove sets the destination only (x < 0: the present stop cell) and answers the facing
    // change still under way in its low byte when the unit has no step displacement.
    int32_t SetupMove(int32_t x, int32_t y, int32_t level, int32_t facing, int32_t options, int32_t retry);
    void PlanStop(int32_t& x, int32_t& y, int32_t& level, int32_t& facing);
    // The cell the unit will stop in; 1 when it stays in its own cell and must give the reservation ahead up.
    int32_t GetStopCell(int32_t& x, int32_t& y, int32_t& level, int32_t& facing) const;
    int32_t IsReservedAhead(int32_t x, int32_t y, int32_t level) const;
    virtual void GetStopPosition(CShort3& out);
    virtual int32_t IsAtOrEntering(const CShort3& point);
    // Leaving a building: placed at the point (register: on the network and refreshed), optionally with the point
    // as destination, then walking (state 10).
    virtual void PlaceForLeaving(const CShort3& point, uint8_t direction, int32_t registerIt, int32_t setDestination);
    virtual void SetLeavingTarget(CGeneric* object, const CShort3& point);
    // Starts the walk out through the exit object; answers the state step's answer.
    int32_t LeaveBuilding(CGeneric* exitObject);
    // Asleep (unit flag 0x80) and camouflaged (0x100).
    void SetPosture1(int32_t on);
    void SetPosture2(int32_t on);
    // Keeps the walk animation going when camouflage changes.
    void MapPostureFrame();
    // State 4: walking to the sleeping spot; on arrival the standing height there is a quarter of the unit's.
    int32_t StepToPostureSpot();
    // State 2: the hover idle of a flyer.
    int32_t HoverIdleStep();
    virtual void ApplyTypeRegeneration(int32_t add);
    // Air bands of a flyer in the air (0 for every other unit).
    int32_t OccupiesBand(int32_t band) const;
    int32_t GetBandRange(int32_t& low, int32_t& high) const;
    // Reference points: top (z + height), hit height (z + 2 x height), attachment points 36 on.
    virtual void GetTopPosition(CShort3& out);
    virtual int32_t GetHitHeight();
    virtual int32_t GetSlotPosition(int32_t slot, CShort3& out);
    virtual void GetSlot36Position(CShort3& out);
    // Unit type record fields of the type's regeneration amounts.
    static constexpr int32_t FieldHPRegenAmount = UnitTypeFields::HPRegenAmount;
    static constexpr int32_t FieldMagicRegenAmount = UnitTypeFields::MagicRegenAmount;

    // The helpers of the walking files.
    friend struct UnitWalk;
    friend struct UnitPosture;

    // Unit state flags: 0x1 leads its group (a group the player assigns puts it first); 0x2 while moving; 0x400 or
    // 0x800 while a flyer is on the ground.
    static constexpr uint32_t StateLeadsGroup = 0x1;
    static constexpr uint32_t StateMoving = 0x2;
    static constexpr uint32_t StateLandedA = 0x400;
    static constexpr uint32_t StateLandedB = 0x800;
    // Set while the unit is inside a building.
    static constexpr uint32_t StateInsideBuilding = 0x20000;
    uint32_t m_dwUnitState = 0;
    // The step the unit is making, in cells (-1..1 each).
    int8_t m_stepDx = 0;
    int8_t m_stepDy = 0;
    // The flight bands of a flyer (none while the first is above the last).
    int32_t m_nFirstBand = 0;
    int32_t m_nLastBand = -1;
    // The route stamp the unit was last given (0: none).
    uint16_t m_wRouteStamp = 0;
    // The unit's own sway while it floats (movement kind 3): its roll is the sway roll while either sway value is
    // not 0, else level.
    int16_t m_swayValues[2] = {};
    uint8_t m_swayRoll = 0;
    // The unit's own movement kind (3 flying; with the level it chooses the route layers and the walk rules), taken
    // from the type at set-up and again when loaded. It hides the map object's movement-kind word, whose low 3 bits
    // are the unit's roll mode: how its pitch and roll follow the ground (1 both follow, 2 level, 3 floating with the
    // sway roll, 4 swaying); set-up keeps a hovering unit (body kind 1) level where its type says 1.
    uint16_t m_wMovementKind = 0;
    uint16_t GetMovementKind() const { return m_wMovementKind; }
    int32_t GetRollMode() const { return CMapObject::GetMovementKind() & RollModeBits; }
    static constexpr uint16_t RollModeBits = 7;
    static constexpr int32_t RollFollowsGround = 1;
    static constexpr int32_t RollLevel = 2;
    static constexpr int32_t RollFloats = 3;
    static constexpr int32_t RollSways = 4;
    // The unit's own movement kind from its type (set-up and loading).
    void TakeMovementKindFromType();
    // The number the unit's owner gave it.
    int32_t GetUnitNumber() const { return m_nUnitNumber; }
    void SetUnitNumber(int32_t number) { m_nUnitNumber = number; }

    // The unit's fields, in the order of its saved form where it has one.
    const CParRecord* m_pAnimRec = nullptr;
    uint8_t m_destX = 0;
    uint8_t m_destY = 0;
    uint32_t m_dwDestFlags = 0;
    uint16_t m_wTurnParam = 0;
    uint64_t m_route = 0;
    uint64_t m_savedRoute = 0;
    uint64_t m_airRoute = 0;
    // Planned region path toward the plan destination. A loaded unit holds it as its saved entries until the
    // world's regions stand again (RestoreRegionPath).
    CRegionPath m_regionPath;
    struct SSavedRegion
    {
        uint8_t x = 0;
        uint8_t y = 0;
        // The region's level and class bits, and its live bit.
        uint8_t flags = 0;
    };
    std::vector<SSavedRegion> m_savedRegionPath;
    // Empties the region path and any saved entries still waiting.
    void ForgetRegionPath();
    // Turns saved entries into the regions that now stand at their cells; a region that was already gone when the
    // game was saved comes back as a region of its own that is not live, so the unit plans again as it would have.
    void RestoreRegionPath();
    // After a saved game's world is loaded and its regions stand: the saved entries of every loaded unit of that
    // world, on the map or not (inside a building, in a tower), become regions, so that a rebuild afterwards makes
    // them gone as it does the regions of a game never saved.
    static void RestoreLoadedRegionPaths(const CW* world);
    // A unit that goes takes itself off the list of those waiting.
    void ForgetLoadedRegionPath();
    void SaveRegionPath(CStream& stream) const;
    void LoadRegionPath(CStream& stream);
    uint8_t m_planDestX = 0;
    uint8_t m_planDestY = 0;
    uint16_t makeWayGeneration = 0;
    int16_t makeWayCost = 0;
    uint8_t m_stepCode = 0;
    uint16_t m_wStepAux = 0;
    uint16_t m_wStepTicks = 0;
    uint16_t m_wStepLeft = 0;
    uint16_t m_stepTargetX = 0;
    uint16_t m_stepTargetY = 0;
    uint16_t m_stepTargetZ = 0;
    uint8_t m_curveCode = 0;
    uint8_t m_targetFacing = 0;
    uint8_t m_turnBase = 0;
    uint8_t m_curveStart = 0;
    uint16_t m_wAnimFirst = 0;
    uint16_t m_wAnimLast = 0;
    int16_t m_stepDX = 0;
    int16_t m_stepDY = 0;
    int16_t m_stepDZ = 0;
    int8_t m_stepDFacing = 0;
    int8_t m_curveSpan = 0;
    int8_t m_lean = 0;
    int16_t m_wAnimDelta = 0;
    int8_t m_pitchA = 0;
    int8_t m_pitchB = 0;
    uint16_t m_wSpinRate = 0;
    uint8_t m_bySpinPhase = 0;
    uint32_t m_dwMoveFlags = 0;
    uint32_t m_dwAnimFlags = 0;
    uint8_t m_waitCount = 0;
    uint8_t m_nRouteGroupFails = 0;
    uint16_t m_wRouteGroup = 0;
    uint16_t m_wGroupWaitSeq = 0;
    int32_t m_nReserved = 0;
    uint16_t m_wHeightTotal = 0;
    uint16_t m_wHeightTicks = 0;
    CGeneric* m_effectPairA[2] = {};
    CGeneric* m_effectPairB[2] = {};
    uint16_t m_wHeightOffset = 0;
    CGeneric* m_pOrderTarget = nullptr;
    CGeneric* m_pLinkedObject = nullptr;
    int16_t fallTicks = 0;
    uint8_t m_specialPosture = 0;
    uint8_t m_walkVariants = 0;
    CGeneric* m_pSpecialObject = nullptr;
    uint8_t m_talk[4] = {};
    uint64_t m_tAnimStart = 0;
    int32_t m_idleLimit = 0;
    int32_t m_idleTime = 0;
    // Talk history: per talk group 20 to 29 the variants spoken (null none).
    int32_t* m_pSpecialRecord = nullptr;
    int32_t m_modifiers[ModifierValues] = {};
    uint16_t m_anItemArmour[DamageKinds] = {};
    uint16_t m_anItemArmour2[DamageKinds] = {};
    int8_t m_anArmourPercent[DamageKinds] = {};
    int8_t timedArmourPercent[DamageKinds] = {};
    int32_t timedArmourTicks = 0;
    int32_t poissonArmour = 0;
    int16_t damageAdd[DamageKinds] = {};
    int32_t damageAdd2[DamageKinds] = {};
    int32_t damagePercent[DamageKinds] = {};
    int32_t rangeAdd = 0;
    int32_t fightDamagePercent[DamageKinds] = {};
    int32_t fightDamageProbability = 0;
    int32_t poissonDamageAdd = 0;
    int32_t poissonTicksLimit = 0;
    int32_t reloadAdd = 0;
    int32_t damageClassModifierAdd[DamageClassModifiers] = {};
    int32_t m_bAuraBeneficial = 0;
    int32_t m_bAuraHarmful = 0;
    CGeneric* m_pAuraDamageSource = nullptr;
    CGeneric* m_pAuraPoisonSource = nullptr;
    CGeneric* weapon = nullptr;
    CGeneric* magicWeapon = nullptr;
    int32_t targetIsObject = 0;
    CGeneric* attackTarget = nullptr;
    CShort3 actionPoint;
    int32_t shotsLeft = 0;
    int32_t attackKind = 0;
    int32_t aimHint = 0;
    int32_t attackPose = 0;
    int32_t actionFrame = 0;
    int32_t reloadTicks = 0;
    uint8_t abilityNumber = 0;
    uint8_t abilityTargetKind = 0;
    int8_t m_nSpecialMode = 0;
    uint8_t attackAllies = 0;
    // towerAction, the three words of towerActionPoint, towerActionArg, two further words, towerActionNumber.
    uint16_t towerAction = 0;
    uint16_t towerActionPoint[3] = {};
    uint16_t towerActionArg = 0;
    uint16_t towerReserved[2] = {};
    uint16_t towerActionNumber = 0;
    int32_t m_reservedTypeId = -1;
    CGeneric* towerActionTarget = nullptr;
    uint8_t towerScriptMode = 0;
    uint8_t towerAutoAction = 0;
    uint8_t towerLookTicks = 0;
    int8_t pendingSpecialAnim = 0;
    int32_t conversionTicks = 0;
    int32_t conversionTotal = 0;
    uint8_t homePlayer = 0;
    int32_t lifeTicks = 0;
    int32_t lifeTotal = 0;
    int32_t paralysisTicks = 0;
    int32_t frenzyTicks = 0;
    CGeneric* paralysisEffect = nullptr;
    CGeneric* conversionEffect = nullptr;
    CGeneric* frenzyEffect = nullptr;
    CGeneric* lifeEffect = nullptr;
    int32_t lifeEndEffectType = -1;
    CGeneric* master = nullptr;
    CGeneric* timedStateSource = nullptr;
    int32_t m_scriptValue = 0;
    int32_t m_actionTypeId = -1;
    std::vector<PoisonEntry> poisonList;
    int32_t poisonListGrowBy = 0;
    float poisonCarry = 0.0f;
    // The hook points of the unit's type name (shared; not saved).
    const CShort3* m_pFirePoints = nullptr;

    // ---- Route following (CMoveableRoute.cpp), making way (CMoveableMakeWay.cpp) and the small queries and entry
    // tests (CMoveableQueries.cpp) ----
    // Destination flags: stop short when the last cells of the route are held by standing units.
    static constexpr uint32_t DestStopShort = 0x1000;
    // Unit flag 0x4000: a unit that holds its cell (not yielding); with guidance, guidance began on a blocked cell.
    static constexpr uint32_t MoveHoldsCell = 0x4000;
    static constexpr uint32_t MoveGuidedFromBlocked = 0x4000;
    static constexpr uint32_t MoveLandedA = 0x400;
    static constexpr uint32_t MoveLandedB = 0x800;
    static constexpr uint32_t MovePlayerTold = 0x10000;
    // Unit flags of a unit that is not asked to make way (waiting, handing over, making way, guided, busy).
    static constexpr uint32_t MoveNoMakingWay = 0x4C21C;
    // Waits answered besides the directions and the stop and arrival codes.
    static constexpr int32_t RouteWaitForMakingWay = -32767;
    static constexpr int32_t RouteWaitRation = -40;
    static constexpr int32_t RouteWaitBlocked = -2000;
    static constexpr int32_t RouteWaitGuideTarget = -200;
    static constexpr int32_t RouteWaitShort = -20;
    static constexpr int32_t RouteWaitGroup = -2;
    // The cost of every cell type for the route search (0: cannot be entered; type 4 costs what type 0 costs) and
    // the extra cost by occupancy mark as the search takes them.
    void BuildRouteCosts(uint16_t terrain[16], uint16_t occupancy[8]);
    // The unit blocking the cell the unit wants to enter in the direction is asked to make way: a wait (negative),
    // RouteStop, or -20 when there is no unit to ask. depth bounds the chain of units asked in turn; route is the
    // asker's route (its next direction in the low 3 bits).
    int32_t ResolveUnitAhead(int32_t x, int32_t y, int32_t level, int32_t direction, int32_t depth, uint64_t route);
    // Ticks this unit needs to make way for an asker with the route (-1 cannot, -n busy for n more ticks); once per
    // search generation. The chosen direction goes to the low 4 bits of m_stepCode.
    int32_t MakeWayCost(int32_t depth, uint64_t route, int32_t flags);
    // Steps aside as MakeWayCost chose; direction is the asker's. Answers the ticks the asker waits.
    int32_t StepAside(int32_t delay, int32_t direction);
    // The making way of the flight routes: as ResolveUnitAhead at a band of the cell, the blocker told the note
    // direction; an empty cell answers -20, an object that is no unit 20, the step aside's ticks come back positive.
    int32_t ResolveUnitAhead2(int32_t x, int32_t y, int32_t band, int32_t direction, int32_t noteDirection,
                              int32_t depth, uint64_t route);
    // A flyer's search for room in the air along one straight line of cells: 0 when (x, y) has room, else the
    // cells gone along with the cell written to x and y; 0 when the line ends without one.
    int32_t FindAirSpot(int32_t depth, uint64_t route, int32_t& x, int32_t& y, int32_t flag);
    // The bands a flyer keeps free on each side of its own.
    int32_t GetAirBandSpan() { return GetBandMargin(); }
    // The flyer's side of MakeWayCost and StepAside: a band change in its own cell or a step along its line.
    int32_t AirMakeWayCost(int32_t depth, uint64_t route, int32_t flags);
    int32_t AirStepAside(int32_t delay, int32_t d);
    // 1 lets other units ask this one to make way, 0 holds its cell.
    void SetYielding(int32_t yielding) override;
    // A facing under which the unit can lie down with an enterable cell in front: 1 and the facing when it must turn
    // first, 0 when it settles as it stands (facing then its own, rounded).
    int32_t FindPostureFacing(uint8_t& facing);
    // Whether the unit could stand on the cell: code 4 never; another occupied cell only when it is the unit's own
    // (walkers) or its reserved cell ahead; then by movement kind and terrain class.
    int32_t CanStandOn(int32_t x, int32_t y, int32_t level);
    // A building in state 3 or 4 that takes the unit in at the cell ahead (first: none while mid-step), asking
    // the units standing ahead in turn up to the depth.
    CBuilding* FindBuildingAheadDeep(int32_t first, int32_t depth);
    // The small queries.
    virtual uint8_t GetSpinPhase() { return m_bySpinPhase; }
    virtual int32_t HasEquipmentBits(uint32_t mask);
    int32_t HasEquipmentBitsFree(uint32_t mask, int32_t onlyUnbound);
    // 1 when one of the unit's look-round items carries a bit of the mask in its effect flags (0x40 guards, 0x80
    // co-builders).
    int32_t HasEquipmentFlag(uint32_t mask) { return HasEquipmentBits(mask) != 0 ? 1 : 0; }
    CGeneric* GetCommandTarget() const { return m_pOrderTarget; }
    void SetLinkedObject(CGeneric* object);
    CGeneric* GetLinkedUnitObject() const { return m_pLinkedObject; }
    int32_t GetPoisonCount() const { return static_cast<int32_t>(poisonList.size()); }
    int32_t GetSpecialMode() const { return m_nSpecialMode; }
    virtual void OnProducedBy(CGeneric* building, int32_t kind);
    // Building entry: for service (type flag 0x2), kind 5 (type flag 0x4) and kinds 3 and 4 (type flag 0x8).
    int32_t MayEnterKind5(CGeneric* building);
    int32_t MayEnterKind3Or4(CGeneric* building);
    // Whether the unit offers the command now (disabled: shown but not usable).
    virtual int32_t IsCommandAvailable(int32_t command, int32_t& disabled);
    // The command panel's entries of the unit (CMoveablePanel.cpp): every script command 5 to 196 with an option
    // text that the unit offers, each merged into the list by its command number.
    void BuildCommandPanel(CCommandButtonArray& list, int32_t costOffset);
    void AddCommandButtons(CCommandButtonArray& list) override { BuildCommandPanel(list, 0); }
    // The entries of the commands whose buttons come from what the unit holds: the droppable equipment (24), the
    // carried artefacts (36, role-playing units) and the skills (47, role-playing units).
    virtual void AddSpecialCommand24(CCommandButtonArray& list, int32_t costOffset);
    virtual void AddSpecialCommand36(CCommandButtonArray& list, int32_t costOffset) { (void)list, (void)costOffset; }
    virtual void AddSpecialCommand47(CCommandButtonArray& list, int32_t costOffset) { (void)list, (void)costOffset; }
    // The count a command's button shows (none for most units).
    virtual int32_t GetCommandCost(int32_t value, int32_t command)
    {
        (void)value, (void)command;
        return 0;
    }
    // The weapon magics (kind 24), each an entry of command 73 named after its type.
    void AddMagicCommand73(CCommandButtonArray& list, int32_t optionValue, int32_t costOffset);
    // For a building that shows its tower unit's commands: the magic entries (74 + kind, 49 + kind) and the basic
    // commands 5, 12 and 13.
    void AddUnitMagicCommands(CCommandButtonArray& list, int32_t costOffset);
    void AddBasicUnitCommands(CCommandButtonArray& list, int32_t costOffset);
    // The unit has its shield magic (kind 1) and already wears the item that magic gives.
    int32_t CanCastKind1Linked();
    // ---- end of route following, making way and queries ----

    // ---- Orders and states: the state machine, the order operations, group moves and the tower slot ----
    // Unit states (24 and above belong to subclasses).
    enum : int32_t
    {
        StateHoverIdle = 2,
        StatePlayToEnd = 3,
        StateToSleepSpot = 4,
        StateLyingDown = 5,
        StateAsleep = 6,
        StateWaking = 7,
        StateCamouflaging = 8,
        StateUncamouflaging = 9,
        StateMove = 10,
        StateAirStop = 11,
        StateTurning = 12,
        StateAttackFirst = 13,
        StateAttackAim = 14,
        StateAttackFire = 15,
        StateAttackReload = 16,
        StateAttackLast = 17,
        StateAbility = 18,
        StateTimedAnimation = 19,
        StateAnimationToIdle = 20,
        StateActAtPoint = 21,
        StateActAtPoint2 = 22,
        StateActAtPoint3 = 23,
        FirstSubclassState = 24,
    };
    // Unit flags of m_dwMoveFlags.
    static constexpr uint32_t MoveOnItsWay = 0x1;
    static constexpr uint32_t MoveHeightChange = 0x40;
    static constexpr uint32_t MoveKeepState = 0x200;
    static constexpr uint32_t MoveTowerUnit = 0x20000;
    static constexpr uint32_t MoveFlightOff = 0x200000;
    static constexpr uint32_t MoveLandAfterFlight = 0x4000000;
    static constexpr uint32_t MoveGroupWait = 0x8000000;
    // Destination values: no facing, no cell, fixed destination.
    static constexpr int32_t NoFacing = 256;
    static constexpr int32_t NoCell = -1;
    static constexpr int32_t FixedDestination = -1;

    // One tick of the unit's state; 0 for the states of subclasses (their script is then not stepped).
    int32_t StepState() override;
    void SetState(int32_t state) override;
    void SetStateQuiet(int32_t state) override;
    void StartPendingOrder() override;
    void ResetOrders() override;
    int32_t InterruptForOrder(ScriptOrder* order) override;
    void SetCurrentCommand(CCommand* command) override;
    // Breaks off sleeping, camouflaging, moving or attacking; the new state then starts the pending order.
    void InterruptActivity(int32_t quiet);
    // Ends a group wait, then the scripted object's entry.
    int32_t SetCommand(CCommand* command) override;
    using CScriptedActive::SetCommand;
    void AdvanceCommandQueue(CCommand* finished, int32_t keep) override;
    // Releases the units of a chained move together once none of them still walks its leg.
    void SyncGroupStart();

    // Animation n: its frames, started, advanced, ended; to stand: the standing frame.
    void StartAnimation(int32_t number);
    void AdvanceAnimationFrame();
    bool AnimationEnded() const;
    void Stand();
    // Whether the unit is flying (a flyer with its flight on, in the air).
    bool IsFlyer();

    // Posture queries.
    int32_t IsAsleep() const;
    int32_t CanSleep();
    int32_t IsCamouflaged() const { return static_cast<int32_t>(m_dwMoveFlags & MoveCamouflaged); }
    int32_t CanCamouflage() const;
    int32_t CanCamouflageNow();
    int32_t IsTowerUnit() const { return static_cast<int32_t>(m_dwMoveFlags & MoveTowerUnit); }
    // Turns at once (units off the map, tower units relative to their building).
    void SetFacingDirect(int32_t direction);
    // The point actions of the action states; subclasses give them their effect.
    virtual int32_t ActAtPoint(int32_t x, int32_t y, int32_t level, int32_t typeId);
    virtual int32_t ActAtPoint2(int32_t x, int32_t y, int32_t level);
    virtual int32_t ActAtPoint3(int32_t x, int32_t y, int32_t level);

    // Order operations: at once while the unit walks, else a pending order.
    void Wait(int32_t ticks);
    void FinishCommand(int32_t keep);
    void MoveTo(int32_t x, int32_t y, int32_t level);
    void MoveToFacing(int32_t x, int32_t y, int32_t level, int32_t facing);
    void MoveToB(int32_t x, int32_t y, int32_t level);
    void MoveToC(int32_t x, int32_t y, int32_t level);
    void MoveToD(int32_t x, int32_t y, int32_t level);
    void MoveToE(int32_t x, int32_t y, int32_t level);
    void MoveToF(int32_t x, int32_t y, int32_t level);
    void MoveToG(int32_t x, int32_t y, int32_t level);
    void MoveToH(int32_t x, int32_t y, int32_t level);
    void MoveToRetry(int32_t x, int32_t y, int32_t level);
    void MoveToRetryN(int32_t x, int32_t y, int32_t level, int32_t count);
    virtual void MoveToObject(CGeneric* object);
    void ChangeFlightBand(int32_t band);
    void StopMove();
    void LandFlyer();
    void TurnTo(int32_t direction);
    // Movement entry points for the states of derived classes, which step the turn themselves: a turn on the spot
    // to a facing (a flyer hovering at height `value` over its spot; `variant` leaves the sequence options out), the
    // same turn without the hover, one tick of the running move or turn (non-zero while it goes on), and the end of
    // the hover.
    void TurnInFlight(int32_t facing, int32_t value, int32_t variant);
    void TurnToFacing(int32_t facing);
    int32_t MoveOneTick();
    void EndAirTurn();
    void StartSleep();
    void EndSleep();
    void StartCamouflage();
    void EndCamouflage();
    void PlayAnimation(int32_t animation, int32_t loop, int32_t toIdle, int32_t seconds);
    void ActAtPointOrder(int32_t x, int32_t y, int32_t level, int32_t typeId);
    void ActAtPointB(int32_t x, int32_t y, int32_t level);
    void ActAtPointC(int32_t x, int32_t y, int32_t level);
    void AttackObject(CGeneric* object, int32_t shots);
    void AttackPoint(int32_t x, int32_t y, int32_t level, int32_t shots);
    void StopAttack();
    void AttackNextPhase();
    void CastMagic(int32_t kind);
    void CastMagicOn(int32_t kind, CGeneric* object);
    void CastMagicAt(int32_t kind, int32_t x, int32_t y, int32_t level);
    void CastMagicAtEx(int32_t kind, int32_t x, int32_t y, int32_t level, int32_t argument);
    int32_t CanCastMagicAtEx(int32_t kind, int32_t x, int32_t y, int32_t level, int32_t argument);
    int32_t CanCastMagicAt(int32_t kind, int32_t x, int32_t y, int32_t level);
    int32_t CanCastMagicOn(int32_t kind, CGeneric* object);
    int32_t CanCastMagic(int32_t kind);
    // The eight main directions: a facing whose low five bits exceed 14 rounds up.
    static int32_t RoundFacing(int32_t facing);

    // The tower slot: the building's commands, and the pending tower action started (1 when it started).
    void TowerSetCommand(CCommand* command);
    int32_t RunTowerAction();
    // The unit's side of a building's tower. The building takes the unit and tells it to become its tower unit
    // (its orders are dropped); while the tower is up the building runs the unit's tower step (lowering 1 while it
    // sends the unit down: the unit then starts nothing itself), which answers 1 while an action is under way and 0
    // when the unit is ready. Climbing and lowering play animation 26.
    virtual void BecomeTowerUnit();
    virtual int32_t TowerStep(int32_t lowering);
    // The unit goes up on the building's tower at once (its side is told of it first when it was not: flag 1 as a
    // unit that came with the building).
    virtual void EnterTower(CBuilding* building, int32_t flag);
    // Ticks between two look-arounds of the tower unit's script (event 12).
    static constexpr uint8_t TowerLookInterval = 20;
    static constexpr int32_t EventTowerLook = 12;
    static constexpr int32_t EventBecameTowerUnit = 15;
    // The tower step's parts: idle with its look-around, turning, fighting; the script's look-around (event 12 with
    // its mode set around it); whether a target stays worth fighting from the tower, and dropping it.
    int32_t StepTowerIdle(int32_t lowering);
    int32_t StepTowerTurning(int32_t lowering);
    int32_t StepTowerAttack(int32_t lowering);
    int32_t AskTowerScript(int32_t automatic, CGeneric* target);
    bool IsTowerTargetKept(CGeneric* target);
    void DropTowerTarget();
    virtual void StopTowerAction();
    // Quiet idle, no movement, no idle animation, the look-around due at once.
    void ResetForTower();
    // A unit taken off the tower to leave by the door: idle, facing kept, no action, target or command.
    void ResetRecreatedTowerUnit();
    // Ends the status effects the unit is under.
    void ClearStatusEffects();
    int32_t PlayTowerAnimation();
    void LoopTowerAnimation();
    // Idle 1: the standing frame on the tower; 0: the standing frame of a unit on the ground.
    void SetTowerPose(int32_t idle);
    static constexpr int32_t AnimTower = 26;
    // The building on whose tower the unit stands takes over its redraw and panel requests.
    void SetFlagBits(uint32_t bits) { m_flags |= bits; }
    uint32_t TakeFlagBits(uint32_t bits)
    {
        const uint32_t taken = m_flags & bits;
        m_flags &= ~bits;
        return taken;
    }
    // Unit flag of a unit that a building admits without its tests (put on a tower directly); the bit that holds
    // the unit's movement (MoveKeepState) while it stands on a tower.
    static constexpr uint32_t MoveAlwaysAdmitted = 0x200;

    // Calls into the movement, posture, attack, ability, idle and entry steps (stand-ins until each is built).
    // Stops at the next cell the unit can stop in.
    void PlanStop()
    {
        int32_t x = 0, y = 0, level = 0, facing = 0;
        PlanStop(x, y, level, facing);
    }
    int32_t AdvanceFlightStep();
    void PlanNextFlightStep();
    int32_t m_lastFlightKind = -1;
    // 1 when the last flight step planned moved the flyer over the ground (a step displacement), 0 after a step in
    // place (turn, rise, hover, wait) or a placing. Saved with the unit.
    uint8_t m_lastFlightStepMoved = 0;
    static inline int64_t s_flightSteps = 0;
    void UpdatePostureLean();
    int32_t ExecuteAttackSubState(int32_t state, int32_t a, int32_t b, int32_t c, int32_t d);
    int32_t BeginAttackObject(CGeneric* target, int32_t shots);
    int32_t BeginAttackPoint(int32_t x, int32_t y, int32_t level, int32_t shots);
    void EndAttack(int32_t state, int32_t a, int32_t b, int32_t c);
    void StopWeaponAiming();
    int32_t WeaponRangeTest(CGeneric* target, int32_t x, int32_t y, int32_t level);
    void AbilityStep();
    int32_t BeginAbility(int32_t number);
    int32_t BeginAbilityOnObject(int32_t number, CGeneric* target);
    int32_t BeginAbilityAtPoint(int32_t number, int32_t x, int32_t y, int32_t level, int32_t argument);
    // The common start of the three (target kind 0 none, 1 object, 2 point, 3 point with argument), and the cast.
    int32_t StartAbility(int32_t number, int32_t targetKind, CGeneric* target, int32_t x, int32_t y, int32_t level,
                         int32_t argument);
    void CastAbility(int32_t number, int32_t targetKind, CGeneric* target, int32_t x, int32_t y, int32_t level,
                     int32_t argument);
    void StepTimedAnimation();
    void IdleStep(int32_t mode);
    void EndSpecialAction();
    // Turning on the spot toward a direction (the tower unit's state 12), and one tick of it (1 while it turns).
    void TurnInPlace(int32_t direction);
    int32_t StepTurnInPlace();
    void ResumeRegeneration();
    int32_t MayEnterForService(CGeneric* building);
    int32_t IsEnteringKind5(CGeneric* building);
    int32_t IsEnteringKind3Or4(CGeneric* building);
    // The entry position of an entry goal, and a building's flying entry (0 when it has none).
    int32_t GetEntryPosition(CGeneric* goal, CShort3& out);
    int32_t GetFlyingEntryPosition(CGeneric* goal, CShort3& out);
    // ---- end of orders and states ----

    // ---- Air bands (CMoveableAirBands.cpp), flight steps (CMoveableFlight.cpp) and flight routes
    // (CMoveableFlightRoute.cpp) ----
    // Unit flags of flying.
    static constexpr uint32_t MoveBandStep = 0x20;
    static constexpr uint32_t MoveLanded = 0x400;
    static constexpr uint32_t MoveLanding = 0x800;
    static constexpr uint32_t MoveLiftingOff = 0x1000;
    static constexpr uint32_t MoveHoveringOverSpot = 0x2000;
    static constexpr uint32_t MoveAnyTouchdown = 0x3C00;
    static constexpr uint32_t MoveBandStepMark = 0x20000000;
    // Sets (set 1) or clears (set 0) the bands from..to of the cell, widened by the margin and kept in 0..14.
    static void SetBandRange(int32_t set, int32_t x, int32_t y, int32_t from, int32_t to, int32_t margin);
    // Gives back the planned bands beyond the present cell; the air route keeps its first byte alone.
    void ReleaseAirRoute(int32_t x, int32_t y, int32_t margin);
    // Bands kept free above and below the unit's own.
    virtual int32_t GetBandMargin() { return 1; }
    // The band set grown by every band reachable straight up or down through usable bands (bit 0 of changed when it
    // grew).
    static uint32_t GrowBandSet(uint32_t set, uint32_t occupied, int32_t& changed, int32_t margin);
    // The usable bands of the next cell that the previous cell's set reaches within step bands, the next cell's ground
    // lying climb bands above the previous one's.
    static uint32_t ReachableBands(uint32_t previous, uint32_t occupied, int32_t climb, int32_t margin, int32_t step);
    // The shortest run of bands joining a band of from to a band of to through passable bands (up before down at
    // equal length). Without such a run: the bands common to both sets (0 when none; the caller keeps its band).
    static uint32_t ChooseBandRun(uint32_t from, uint32_t passable, uint32_t to);
    // One band down toward the ground, or up out of it: 1 when it started.
    int32_t StartHeightChange(int32_t inPlace);
    // One band up as a movement step, turning to the facing meanwhile: 1 when it started.
    int32_t StartAirStop(int32_t facing);
    // One band toward the lowest band of the cell before landing: 0 go on descending, 8 land here, else a wait or a
    // stop code; height is the height of the band the unit then holds.
    int32_t DescendToLowestBand(int32_t x, int32_t y, int32_t& height);
    // A flyer placed on its cell takes the lowest free band there (0 and landed when none is free).
    int32_t PlaceInLowestBand();
    // Sets (1) or clears (0) every band the air route holds: its present range in its cell, the planned ranges in the
    // cells of the route ahead, each widened by the margin.
    void MarkAirRoute(int32_t set);
    // The flyer's next direction (0..7), RouteArrived, RouteStop, RiseInPlace or a wait (negative), with the planned
    // heights in the present and in the next cell.
    int32_t NextFlightDirection(int32_t x, int32_t y, int32_t& presentHeight, int32_t& nextHeight, int32_t advance);
    static constexpr int32_t RiseInPlace = 11;
    // Flight step kinds.
    enum : int32_t
    {
        FlightTurn = 0,
        FlightHover = 1,
        FlightRise = 2,
        FlightTouchDown = 3,
        FlightStartOff = 4,
        FlightSettle = 5,
        FlightPass = 6,
        FlightWait = 7,
        FlightStop = 8,
        FlightIdle = 9,
        FlightSpinUp = 10,
    };
    // The kind of the last flight step planned (not saved; for measurements and tests).
    int32_t GetLastFlightStepKind() const { return m_lastFlightKind; }
    // Flight steps planned in the process (for measurements).
    static int64_t FlightStepCount() { return s_flightSteps; }
    // ---- end of air bands ----

    // ---- Fighting: the shot record, hits, damage and poison (CMoveableHit.cpp), the attack (CMoveableAttack.cpp),
    // death, falling and the timed states (CMoveableDeath.cpp) ----
    // Unit type record words of fighting: the turn factor of an attack turn, the damage factor while asleep, the
    // hit-flag byte, the target class (damage group 0 to 3, above 3 counts as 3), and the capture and conversion
    // effects (ids of the link pairs 131 and 133).
    static constexpr int32_t FieldTurnFactor = UnitTypeFields::TurnFactor;
    static constexpr int32_t FieldSleepDamageFactor = UnitTypeFields::SleepDamageFactor;
    static constexpr int32_t FieldHitFlags = UnitTypeFields::HitFlags;
    static constexpr int32_t FieldTargetClass = UnitTypeFields::UnitClass;
    static constexpr int32_t FieldCaptureEffect = 132;
    static constexpr int32_t FieldConversionEffect = 134;
    // Hit flag of types that change sides when hit instead of taking damage; type flags (word 92) of units that
    // react to hits from allies and of poison immunity.
    static constexpr uint32_t HitFlagCapture = 0x20;
    static constexpr uint32_t TypeFlagReactsToAllies = 0x1;
    static constexpr uint32_t TypeFlagPoisonImmune = 0x8000;
    // Unit flags of fighting and dying.
    static constexpr uint32_t MoveAlternateStance = 0x10000000;
    static constexpr uint32_t MoveFireFlag = 0x40000000;
    // Dying (the death animation runs), and dead (the unit left its cell; its remains are pending).
    static constexpr uint32_t MoveInDeath = 0x80000;
    static constexpr uint32_t MoveRemainsPending = 0x100000;
    // Object flag of a running special animation (hits carrying damage are then ignored).
    static constexpr uint32_t FlagSpecialAnimation = 0x200;
    // Script events of fighting: hit (tower units: event 1), death, and the question for a new target.
    static constexpr int32_t EventAttacked = 0;
    static constexpr int32_t EventTowerAttacked = 1;
    static constexpr int32_t EventDeath = 2;
    static constexpr int32_t EventNewTarget = 6;
    static constexpr int32_t VoiceDeath = 8;
    // Animations: death 69 to 72 (72 falling), asleep 73; the crash after a fall 69 to 71.
    static constexpr int32_t AnimDeath = 69;
    static constexpr int32_t AnimFalling = 72;
    static constexpr int32_t AnimDeathAsleep = 73;
    static constexpr int32_t AnimSpecialBase = 74;
    // The modifier values (m_modifiers) of a shot's exposure: its length, and the ticks still exposed.
    static constexpr int32_t ModifierVisibleAfterShot = 9;
    static constexpr int32_t ModifierShotExposedTicks = 10;

    // A word of the unit's type record (fallback beyond the record or without one).
    int32_t UnitTypeValue(int32_t field, int32_t fallback) const;
    // The weapon in use: a conjured one while set, else the unit's own (either may be null).
    CWeapon* GetActiveWeapon() const;
    // Fills the shot record of a missile the unit fires (damage, modifiers, poison; the fight-damage roll).
    virtual void FillShotRecord(CMissile* missile);
    // The value a fight skill left for its one reader, which takes it (role-playing units only keep one).
    virtual int32_t TakePendingSkillValue() { return 0; }
    // A missile's hit (traced, notified, modifiers, directional armour, poison). The unit when it was killed.
    virtual CMoveable* HitByMissile(CMissile* missile, const CShort3& hitPoint, int32_t sl, const int32_t* damage,
                                    const int32_t* modifiers);
    // Plain damage without trace or notification. The unit when it was killed; null damage kills outright.
    virtual CMoveable* TakeDamage(const CShort3& point, int32_t sl, const int32_t* damage, const int32_t* modifiers);
    virtual CMoveable* TakeUnitDamage(const CShort3& point, int32_t sl, const int32_t* damage,
                                      const int32_t* modifiers);
    // The active object's hit entries go through the unit's own.
    CMapObject* HitAt(CGeneric* shot, const CShort3& impact, int32_t slot, const int32_t* damage,
                      int32_t extra) override;
    CMapObject* Hit(const CShort3& impact, int32_t slot, const int32_t* damage, int32_t extra) override;
    void AddPoison(CGeneric* poisoner, int32_t amount, int32_t ticks, int32_t effectType);
    // One tick of the running poisons: 0 when they killed the unit, else 1.
    int32_t StepPoison();
    // 1, or the type's factor while asleep.
    int32_t GetDamageFactor() override;
    // Armour of a damage class, 0 to 100, and the second item armour (counts against hits from the front only).
    virtual int32_t GetResistance(int32_t kind);
    virtual int32_t GetItemArmour2(int32_t kind) const;
    // The unit was attacked (script event 0; a tower unit's event 1 with its script mode set around it).
    virtual void OnAttacked(CGeneric* attacker);
    // Directions from the unit: to where its weapon aims at the object (its position without weapon), and to the
    // object's cell nearest to the unit.
    int32_t GetDirectionTo(CGeneric* object);
    int32_t GetDirectionToCell(CGeneric* object);
    // The direction from the unit to the centre of a cell.
    int32_t DirectionToCell(int32_t x, int32_t y) const;
    // Statistics of the unit's shots.
    int32_t GetDamage(int32_t kind);
    virtual int32_t GetWeaponDamage(int32_t out[DamageKinds], int32_t ownWeaponOnly);
    int32_t GetWeaponModifiers(int32_t out[DamageClassModifiers], int32_t ownWeaponOnly);
    int32_t GetWeaponPoison(int32_t& amount, int32_t& ticks, int32_t ownWeaponOnly);
    // The sum of the unit's five damage values and the weapon's own damage sum; 0 (and zeros) without weapon.
    virtual int32_t GetWeaponDamageSum(int32_t& sum, int32_t& weaponSum, int32_t ownWeaponOnly);
    // The weapon's fire mode, its flag word written out; 0 (and flags 0) without weapon.
    int32_t GetWeaponKind(uint32_t& flags, int32_t ownWeaponOnly);
    virtual void AddDamageAdd(int32_t kind, int32_t delta);
    // AddDamageAdd for all five classes, only for a unit with its own weapon; 1 when it did.
    virtual int32_t AddDamageAddAll(const int32_t delta[DamageKinds]);
    // An artefact's extra damage added to the unit's weapons (a role-playing unit's strength); 1 when it took.
    virtual int32_t AddExtraDamage(const int32_t extra[DamageKinds]);
    // How far the unit sees, in buckets: 1 asleep; a long-range weapon with a range bonus may see farther.
    virtual int32_t GetViewRange();
    // The ticks a movement step takes, from the length the step computed (role-playing units weigh their load).
    virtual int32_t GetMoveTicks(int32_t ticks) { return ticks; }
    // A hit this unit dealt (the victim and its hit points before): passed on to a live master.
    virtual void OnDamageDealt(CGeneric* victim, int32_t hitPointsBefore);
    // A kill: a live master takes it (its statistics and experience), else the unit's own bookkeeping.
    void HitSucs(CGeneric* victim) override;
    virtual void AddDamageAdd2(const int32_t delta[DamageKinds], int32_t add);
    void SetDamagePercent(const int32_t* values);
    void SetFightDamage(const int32_t* percent, int32_t probability);
    void SetPoissonBonus(int32_t add, int32_t ticksLimit);
    void SetReloadAdd(int32_t value) { reloadAdd = value; }
    int32_t GetReloadAdd() const { return reloadAdd; }
    void SetDamageClassModifierAdd(const int32_t* values);
    void SetRangeAdd(int32_t value) { rangeAdd = value; }
    int32_t GetRangeAdd() const { return rangeAdd; }

    // Unit type words of the level-up (types whose records reach them): its special animation (low four bits; 15
    // shows the effect alone), the effect type (-1 none; its category's entry of the level below the new one when
    // the category has it), and 1 when the effect sits at the mesh's attachment point 71.
    static constexpr int32_t FieldLevelUpAnimation = 140;
    static constexpr int32_t FieldLevelUpEffect = 141;
    static constexpr int32_t FieldLevelUpEffectAtSlot = 142;
    static constexpr int32_t LevelUpEffectOnly = 15;
    // The level-up: the effect with the special animation when idle; a busy unit keeps the animation (and the
    // effect) for the end of its attack.
    void PlayLevelUpEffect();
    // A level reached by experience: the level as every active object takes it, then the level-up.
    void OnExperienceLevelChanged(int32_t level) override;
    // The level-up effect object alone.
    void MakeLevelUpEffect();

    // The attack turn toward attackTarget: set up (init 1) or advanced; the facing settling onto a main direction
    // while the weapon is lowered; the weapon's aim reset.
    void TurnToTarget(int32_t init);
    void SettleFacing(int32_t atStart);
    void ResetAim(int32_t a, int32_t b);
    // Own weapon: the first weapon the unit takes; taking it off ends a running attack.
    void OnWeaponAttached(CWeapon* item);
    void OnWeaponDetached(CWeapon* item);

    // Dying: script event 2, the death animation (flyers fall), remains at its end.
    int32_t Destroy(int32_t overkill) override;
    // No remains for a tower unit.
    CGeneric* CreateRemains(int32_t overkill) override;
    // The removal step: an object guiding the unit is told that it leaves, then the active object's removal runs.
    void OnKilled(int32_t flag) override;
    // Switches a flyer between flying and moving on the ground, with its take-off or landing animation.
    void SetFlyingOnGround(int32_t onGround);
    int32_t IsDying() const { return (m_dwMoveFlags & (MoveInDeath | MoveRemainsPending)) != 0 ? 1 : 0; }
    // ---- end of fighting ----

    // ---- Effects and modifiers (CMoveableModifiers.cpp): the timed states' starters, hit-point changes, the master,
    // protection, the modifier setters and the merging of the auras that reach the unit ----
    // Where the modifiers sit in m_modifiers (the saved form keeps all twelve together).
    static constexpr int32_t ModifierHPPercent = 0;
    static constexpr int32_t ModifierHPPercentAmount = 1;
    static constexpr int32_t ModifierHPRegeneration = 2;
    static constexpr int32_t ModifierMagicRegeneration = 3;
    static constexpr int32_t ModifierApplied = 4;
    static constexpr int32_t ModifierPingMissile = 6;
    static constexpr int32_t ModifierVisibilityLowRange = 7;
    static constexpr int32_t ModifierCamouflageRange = 8;
    static constexpr int32_t ModifierCamouflageSkill = 11;
    // The aura record: 63 values laid out as a skill level record.
    static constexpr int32_t AuraValues = 63;
    enum : int32_t
    {
        AuraHPPercent = 13,
        AuraHPRegeneration = 14,
        AuraMagicRegeneration = 15,
        AuraArmourPercent = 16,
        AuraPoisonArmour = 21,
        AuraDamagePercent = 22,
        AuraClassModifiers = 27,
        AuraReloadAdd = 31,
        AuraFightDamage = 32,
        AuraFightProbability = 37,
        AuraPoisonBonus = 38,
        AuraPoisonTicksLimit = 39,
        AuraMoveSpeed = 40,
        AuraPingMissile = 41,
        AuraVisibility = 42,
        AuraDamage = 52,
        AuraPoisonAmount = 57,
        AuraPoisonTicks = 58,
        AuraPoisonEffect = 60,
        AuraCamouflageRange = 61,
        AuraCamouflageAfterShot = 62,
    };
    // Unit flag of a unit caught by a hold trap.
    static constexpr uint32_t MoveHeld = 0x40000;
    // The game random stream 1 tag of the ping-missile roll.
    static constexpr int32_t PingMissileTag = 7411;

    // The four timed states: conversion (A), limited life (B), paralysis (C) and frenzy (D).
    void StartConversion(CPlayer* newOwner, int32_t flag, int32_t ticks, CGeneric* source);
    void SetConversionEffect(CGeneric* effect) { SetTimedEffect(conversionEffect, effect); }
    CGeneric* GetConversionEffect() const { return conversionEffect; }
    int32_t HasConversion() const { return conversionTicks >= 0 ? 1 : 0; }
    int32_t GetConversionTicks() const { return conversionTicks; }
    int32_t GetConversionTotal() const { return conversionTotal; }
    void StartLimitedLife(int32_t ticks, CGeneric* source);
    virtual void StartLimitedLifeWithoutMagic(int32_t ticks, int32_t ignored, CGeneric* source);
    // Lets the unit take another's weapon (an image of its caster); nothing for an ordinary unit.
    virtual void CopyWeaponFrom(CGeneric* other) { (void)other; }
    // The creatures the unit's magic controls: their registration, and whether one more mirror image or one more
    // creature of a summoning magic kind may be made. Only role-playing characters keep and limit them.
    virtual void RegisterCreature(CGeneric* creature) { (void)creature; }
    virtual int32_t MayMakeMirrorImage() { return 1; }
    virtual int32_t MaySummonCreature(int32_t kind)
    {
        (void)kind;
        return 1;
    }
    // ---- Operations that unit scripts call (CMoveableScriptOps.cpp) ----
    // Object flag 6 of scripts; unit flag of a unit that holds its ground; the unit flags that keep a unit busy
    // (held by its cell, holding ground, held by a trap); the landing that follows a landing order.
    static constexpr uint32_t ObjectFlagBit6 = 0x40;
    static constexpr uint32_t MoveHoldGround = 0x8000;
    static constexpr uint32_t MoveLandingDue = 0x10000000;
    // Sets or clears bits of the object flags.
    void SetObjectFlag(uint32_t bits, int32_t on);
    // The building on whose tower the unit stands, or null.
    CGeneric* GetTowerBuilding();
    // The object the unit's commands aim at (counted; null clears it).
    void SetCommandTarget(CGeneric* object);
    // Flag 0 holds the ground (the unit's cell turns from standing to held), else yields it again.
    void SetHoldGround(int32_t flag);
    // Type flag 0x10 (the masked bit) and the camouflage upgrade value.
    int32_t HasTypeFlag10() const { return static_cast<int32_t>(TypeFlags() & 0x10); }
    int32_t GetCamouflageUpgrade() const { return m_modifiers[ModifierValues - 1]; }
    // Camouflage switched at once, without the order's animation (refresh: the selection display is refreshed).
    void CamouflageAtOnce(int32_t refresh);
    void UncamouflageAtOnce(int32_t refresh);
    // Whether the running command queue has another entry to come (or repeats, or waits for the group).
    int32_t HasMoreQueuedCommands() const;
    // The stay flag of a ground unit whose type has a hurry value (not on a tower).
    void SetStayFlag(int32_t flag);
    // Ends a played animation (state 19) at once, or settles an idle unit.
    void StopAnimation();
    // Starts a talk with another unit when both may talk.
    void TalkTo(CGeneric* other);
    // The fire mode of the weapon in use (1 close combat, 2 to 6), 0 without weapon.
    int32_t GetActiveWeaponMode() const;
    // A target that another unit of the side fights (the answer of its script's event 9) and that this unit may help
    // with: same type first, then same weapon kind, then nearest (close combat) or fewest shots; targets another unit
    // kills in fewer than three more hits are left to it. x below 0: no point limit; else the target must lie within
    // distance cells of (x, y).
    CGeneric* FindTargetToAssist(int32_t sameType, int32_t sameWeapon, int32_t inRange, int32_t radius, int32_t x,
                                 int32_t y, int32_t distance);
    // The unit's magic items of kind 24 whose type is the given one: conjures the weapon the item names (the former
    // conjured weapon is released), drops the conjured weapon, and the item's cast test on an object.
    void ConjureMagicWeapon(int32_t typeId);
    void DropMagicWeapon();
    int32_t CanCastWeaponMagicOn(CGeneric* object, int32_t typeId);
    int32_t HasLimitedLife() const { return lifeTicks >= 0 ? 1 : 0; }
    int32_t GetLifeTicks() const { return lifeTicks; }
    int32_t GetLimitedLifeTotal() const { return lifeTotal; }
    void SetLifeEffect(CGeneric* effect) { SetTimedEffect(lifeEffect, effect); }
    CGeneric* GetLifeEffect() const { return lifeEffect; }
    void SetLifeEndEffectType(int32_t type) { lifeEndEffectType = type; }
    void StartParalysis(int32_t ticks, CGeneric* source);
    void SetParalysisEffect(CGeneric* effect) { SetTimedEffect(paralysisEffect, effect); }
    CGeneric* GetParalysisEffect() const { return paralysisEffect; }
    void StartFrenzy(int32_t ticks, CGeneric* source);
    void SetFrenzyEffect(CGeneric* effect) { SetTimedEffect(frenzyEffect, effect); }
    CGeneric* GetFrenzyEffect() const { return frenzyEffect; }
    void SetMaster(CGeneric* unit) { HoldField(master, unit); }
    CGeneric* GetMaster() const { return master; }
    // A replacement unit takes over the old unit's timed states, their effects, its master and source.
    void CopyTimedStates(CMoveable* old);

    // Hit points: the drain answers the unit when it died of it; a cure also ends the poison.
    virtual CMoveable* DrainHitPoints(int32_t amount);
    virtual int32_t RefillHitPoints(int32_t cure);
    virtual int32_t AddHitPointsCuring(int32_t amount, int32_t cure);
    void EndPoison();

    // Protection per damage kind: the type's, the items', and the resistance with the percents (0 to 100).
    virtual int32_t GetBaseArmour(int32_t kind) const;
    // The worn armour items' protection (sums, or maxima for items flagged 2; flag 1 also gives the second set).
    void RecomputeItemArmour();
    int32_t OnArmourChanged() override;

    // The modifier setters (each replaces the value before).
    void SetHPPercent(int32_t percent);
    void SetHPRegeneration(int32_t value);
    void SetMagicRegeneration(int32_t value);
    void SetMoveSpeed(int32_t value) { m_modifiers[ModifierMoveSpeed] = value; }
    void SetPingMissileProbability(int32_t percent) { m_modifiers[ModifierPingMissile] = percent; }
    void SetVisibilityLowRange(int32_t value) { m_modifiers[ModifierVisibilityLowRange] = value; }
    void SetCamouflageVisibleRange(int32_t value) { m_modifiers[ModifierCamouflageRange] = value; }
    void SetCamouflageVisibleAfterShoot(int32_t value) { m_modifiers[ModifierVisibleAfterShot] = value; }
    void SetCamouflageSkill(int32_t value) { m_modifiers[ModifierCamouflageSkill] = value; }
    int32_t GetHPPercent() const { return m_modifiers[ModifierHPPercent]; }
    int32_t GetMoveSpeed() const { return m_modifiers[ModifierMoveSpeed]; }
    int32_t GetVisibilityLowRange() const { return m_modifiers[ModifierVisibilityLowRange]; }
    int32_t GetCamouflageVisibleRange() const;
    // 1 when the ping-missile chance comes up (one draw from game random stream 1 while the chance is above 0).
    int32_t RollPingMissile();
    // Five 32-bit values whose low bytes are the percents (null: all 0).
    void SetArmourPercent(const int32_t* values);
    void SetTimedArmour(const int32_t* values, int32_t ticks);
    int32_t SetPoissonArmour(int32_t value);
    int32_t GetArmourPercent(int32_t kind) const { return m_anArmourPercent[kind]; }
    int32_t GetPoissonArmour() const { return poissonArmour; }

    // The auras of one refresh: reset, one accumulation per aura that reaches the unit, then applied.
    void ResetModifiers();
    void AccumulateModifiers(CGeneric* source, const int32_t record[AuraValues]);
    void ApplyModifiers();
    int32_t HasAuraBeneficial() const { return m_bAuraBeneficial; }
    int32_t HasAuraHarmful() const { return m_bAuraHarmful; }
    // The side's two aura signs follow the flags: carried while set, removed while clear.
    void UpdateAuraSigns();
    // The merge of the smallest and the largest value of one field over two or more auras.
    static int32_t MergeAuraValue(int32_t minimum, int32_t maximum);

    // Placement changes: the teleport, the hold trap's catch and release.
    virtual int32_t TeleportTo(int32_t x, int32_t y, int32_t level);
    int32_t EnterHoldTrap(const CShort3& trap);
    void LeaveHoldTrap();
    // ---- end of effects and modifiers ----

    // ---- Idle animations, talk and alarm (CMoveableIdle.cpp) ----
    static constexpr uint8_t PostureIdle = 0x1;
    static constexpr uint8_t PostureTalking = 0x2;
    static constexpr uint8_t NoTalk = 255;
    static constexpr int32_t AnimTalk = 74;
    // 1 when the unit may talk now (needVoice: its type also has talk lines).
    int32_t CanTalk(int32_t needVoice);
    // Speaks a line of the group (20 to 29) to the partner: seed -1 chooses the variant by place and tick.
    void StartTalk(CMoveable* partner, int32_t group, int32_t seed, int32_t clearHistory);
    // The line ended: the partner answers with a line the spoken one allows and it has not spoken yet.
    void AnswerTalk();
    int32_t GetTalkGroup() const { return m_talk[0]; }
    int32_t GetTalkVariant() const { return m_talk[1]; }
    int32_t GetTalkElapsed() const { return m_idleTime; }
    int32_t IsTalkPlayed() const { return m_talk[2]; }
    void SetTalkPlayed() { m_talk[2] = 1; }
    // The sound step of a line: the first step after a line started hands it to the sound service when the local
    // player sees the speaker, and marks it played on every machine alike (the mark is saved state).
    void StepTalkSound();
    // The alarm: an idle unit of a type with the alarm flag wakes its side's sleeping units within range blocks on
    // its level, calls out and plays its alarm animation; any other unit just calls out that it sees an enemy.
    void OnEnemySpotted(const CShort3& position, int32_t range) override;
    static constexpr uint32_t TypeFlagAlarm = 0x40;
    static constexpr int32_t AlarmVoice = 15;
    static constexpr int32_t AnimAlarm = 37;
    // Milliseconds of game time between two ticks (ticks x 1000 / rate), the same on every peer.
    static int64_t GameMilliseconds(uint64_t fromTick, uint64_t toTick);
    // ---- end of idle animations, talk and alarm ----

private:
    void SetTimedEffect(CGeneric*& field, CGeneric* effect);
    int32_t PlaceAfterTeleport(int32_t x, int32_t y, int32_t level, bool resumeMove);
    // The aura records of the tick being merged (absent between refreshes) and how many reached the unit.
    int32_t* m_pAuraMax = nullptr;
    int32_t* m_pAuraMin = nullptr;
    int32_t m_nAuraRecords = 0;
    int32_t m_nAuraPoisonEffect = -1;
    static inline std::atomic<int64_t> s_alive{0};
    // Set while ChangeOwnerAsGift runs the owner change (not saved).
    bool m_bGiftChange = false;
    // The route's last cell is blocked: stop at a passage that covers the destination, else follow the object's
    // guidance.
    int32_t FollowBlockedRouteEnd(int32_t x, int32_t y, int32_t level, int32_t advance, int32_t ax, int32_t ay,
                                  int32_t& minTicks);
    // The destination moved away from the one the region path was planned for: whether the path no longer leads
    // there (it is cut behind the destination's region when it still passes it).
    bool RegionPathMissesDestination(int32_t planLevel, int32_t destLevel, int32_t slice);
    // A flyer guided by the object in the cell ahead (or its own blocked cell): true with the answer when the guide
    // answered; false when guidance ended and the route goes on.
    bool FollowGuideInFlight(int32_t x, int32_t y, int32_t advance, int32_t& presentHeight, int32_t& nextHeight,
                             int32_t& answer);
    // A flyer that arrived at its destination cell from a move and finds the air there crowded: true when it chose
    // a cell with room nearby as its new destination.
    bool MovedOnFromCrowdedDestination(int32_t x, int32_t y, int32_t margin);
    // The unit this one waits for while it makes way (by the blocked-step part of the step code), or null.
    CMoveable* UnitWaitedFor(CRefPtr<CMapObject>& holder);
    // Leaving the grid: the unit it waits for no longer hands it a cell, and the unit waiting for its cell takes it.
    void NoticeWaitingUnitsOfLeaving(int32_t x, int32_t y, int32_t level);
    // The attack states: the start of aiming, the decision of state 14 (re-target asked), the choice to fire, the fire
    // animation, the fire state, the end of a volley and the lowering of the weapon.
    void StartAiming(CWeapon* active);
    int32_t DecideAttack(int32_t state, bool retarget, int32_t dropTargetAtEnd, int32_t forceRecheck,
                         int32_t rejectAllied, int32_t requireDamage);
    int32_t DecideToFire(int32_t state, int32_t dropTargetAtEnd);
    // The muzzle effect of a conjured weapon at the unit (placement 2: at the pose's hook point, 1: at mesh slot 71).
    void MakeMuzzleEffect(int32_t effectType, int32_t placement, int32_t traceTag = 10795);
    void ChooseFireAnimation();
    int32_t FireStep(int32_t state, int32_t dropTargetAtEnd);
    int32_t EndVolley(int32_t state, int32_t dropTargetAtEnd);
    int32_t LowerWeaponStep();
    // The dying unit's tick (falling, the action frame, the remains); the timed states.
    void StepDying();
    int32_t StepTimedStates();
    // The timed states one by one (the tower unit's step runs them in its own order): conversion, the limited life
    // (true when it ended now), paralysis (true while it counted), frenzy.
    bool TimedStateSourceGone() const;
    void StepConversion(bool sourceGone);
    bool StepLimitedLife(bool sourceGone);
    bool StepParalysis(bool sourceGone);
    void StepFrenzy(bool sourceGone);
    void FinishDeath();
    // A reference to an object that died: a player's RPG character moves to its living re-creation (the same
    // character id among its player's units), anything else is let go.
    static void RebindOrDrop(CGeneric*& field);
    // The weapon the statistics read: the own one, or the one in use.
    CWeapon* StatisticsWeapon(int32_t ownWeaponOnly) const;

    // Orders and states.
    uint32_t TypeFlags() const;
    void StepMoving();
    void StartOrder(const ScriptOrder& order, int32_t state);
    void StartSleepOrder(bool flyer);
    bool IsOnLand();
    static void ReleaseField(CGeneric*& field);
    static void HoldField(CGeneric*& field, CGeneric* object);
    // The movement operations act at once while the unit walks.
    bool MoveNow(int32_t x, int32_t y, int32_t level, int32_t facing, int32_t options, int32_t retry);
    bool AttacksObjectInState(CGeneric* object) const;
    bool AttacksPointInState(int32_t x, int32_t y, int32_t level) const;
    void SetSpecialMode(int32_t kind);
    void SetTowerAction(uint16_t action, CGeneric* target);

    // Every counted reference of the unit, for release and the destructor.
    void ReleaseReferences();
    void SaveGroups(CStream& stream);
    void LoadGroups(CStream& stream);
    void LoadPoisonList(CStream& stream);

    CBuilding* m_pEntered = nullptr;
    int32_t m_nUnitNumber = 0;
    // The doorway walk: the building (counted), the point, and 1 out or 2 in (0 none).
    void EndDoorwayWalk();
    CBuilding* m_pDoorway = nullptr;
    CShort3 m_doorwayPoint;
    int32_t m_doorwayWalk = 0;
};
