#pragma once

#include "core/CShort3.h"
#include "objects/units/CScriptedActive.h"
#include "objects/units/PoisonEntry.h"
#include "objects/units/UnitAnimation.h"

#include <cstdint>
#include <vector>

class CBuilding;
class CParRecord;

// Every unit that walks or flies. Its fields are those of the whole unit (movement, animation, fighting, timed
// states, modifiers); set-up from the type, the saved form and the hook points of its type are here, the behaviour
// of each field with the part of the unit that uses it.
class CMoveable : public CScriptedActive
{
public:
    // The flying movement kind.
    static constexpr uint16_t MovementFlying = 3;
    // Record field whose bit 0 chooses the second kind of unit scripts.
    static constexpr int32_t FieldScriptKind = 92;
    // The unit type's flag word (its bit 0 is the script kind above).
    static constexpr int32_t FieldUnitFlags = 92;
    // Record field whose bit 0 makes a unit that carries no attached object give no kill experience.
    static constexpr int32_t FieldAttachedObjectFlags = 96;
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
    // A unit registered with its owner moves from the old owner's unit lists to the new owner's.
    void ChangeOwner(CPlayer* player) override;
    // Unit flag: entered in its owner's unit lists.
    static constexpr uint32_t MoveRegistered = 0x10000;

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
    virtual CGeneric* GetAttachedObject() { return nullptr; }
    // Puts the unit into a building, which holds it from then on.
    virtual void EnterBuilding(CBuilding* building, int32_t unused);
    CBuilding* GetBuildingEntered() const { return m_pEntered; }
    // The building lets the unit go.
    void LeaveBuilding() { m_pEntered = nullptr; }
    // The periodic effects (every tenth world tick): what the unit accumulated is cleared, then applied again.
    virtual void ResetEffects() {}
    virtual void ApplyEffects() {}
    // 1 when the unit is moving on the level and its cell plus its step is (x, y).
    int32_t IsSteppingInto(int32_t x, int32_t y, int32_t level) const;
    // 1 when the unit is a flyer whose flight bands include the band.
    int32_t FliesInBand(int32_t band) const;
    // Sight rules of the unit: whether it hovers, how near it must be to be seen (cells, 0: no limit), whether it
    // hides, whether it was revealed and within what distance then (cells, 0: any), and the tool or weapon object
    // it carries (types that carry one).
    virtual int32_t IsHovering() { return 0; }
    virtual int32_t GetVisibilityRadius() { return 0; }
    virtual int32_t IsHidden() { return 0; }
    virtual int32_t IsRevealed() { return 1; }
    virtual int32_t GetRevealDistance() { return 0; }
    virtual int32_t TypeCarriesAttachedObject() { return 0; }
    // Whether the unit counts as flying: a flyer that has not landed and does not hover.
    int32_t IsFlying();
    int32_t IsInsideBuilding() override { return (m_dwUnitState & StateInsideBuilding) != 0 ? 1 : 0; }
    // A unit in frenzy refuses every command.
    int32_t RefusesCommands() override { return frenzyTicks >= 0 ? 1 : 0; }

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
    static constexpr int32_t FieldTerrainFactors = 97;  // six words, terrain classes 0 to 5; 0: cannot enter
    static constexpr int32_t FieldBodyKind = 103;
    static constexpr int32_t FieldCamouflageFactor = 104;
    static constexpr int32_t FieldHurryFactor = 106;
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
    static constexpr int32_t FieldHPRegenAmount = 107;
    static constexpr int32_t FieldMagicRegenAmount = 108;

    // The helpers of the walking files.
    friend struct UnitWalk;
    friend struct UnitPosture;

    // Unit state flags: 0x2 while moving; 0x400 or 0x800 while a flyer is on the ground.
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
    // Planned region path (region numbers; not saved).
    std::vector<uint32_t> m_regionPath;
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

private:
    // Every counted reference of the unit, for release and the destructor.
    void ReleaseReferences();
    void SaveGroups(CStream& stream);
    void LoadGroups(CStream& stream);
    void LoadPoisonList(CStream& stream);

    CBuilding* m_pEntered = nullptr;
    int32_t m_nUnitNumber = 0;
};
