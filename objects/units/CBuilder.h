#pragma once

#include "core/CShort3.h"
#include "objects/CGeneric.h"
#include "objects/TypeRecordFields.h"
#include "objects/units/CMoveable.h"

#include <cstdint>

class CCommand;
class CStream;
class CTargetTable;
class CW;
struct ScriptOrder;

// The builder's type words, in the builder's own part of its 142-word record (the unit's words end at 134; the
// build worker's record, of the same size, holds 0 there), and the words of any active type a builder reads.
namespace BuilderTypeFields
{
// Capability bits (CBuilder::Can...), hit points per repair step, ticks between repair steps.
inline constexpr int32_t Capabilities = 135;
inline constexpr int32_t RepairAmount = 136;
inline constexpr int32_t RepairPeriod = 137;
// ANDed with the target type's kind mask; 0: nothing convertible.
inline constexpr int32_t ConvertibleKinds = 138;
// Ticks from the start of the work loop to the conversion attempt: units of class 0, of class 1, anything else.
inline constexpr int32_t ConversionPeriodClass0 = 139;
inline constexpr int32_t ConversionPeriodClass1 = 140;
inline constexpr int32_t ConversionPeriodOther = 141;
// Words of every active type. The kind mask a converter tests is the type's kind word, which every object record
// has (its low 8 bits and bits 16 to 21 are what the type-kind queries answer). The signed modifier added to the
// chance is the unit type's conversion value; building records (125 words) have no such word and add 0.
inline constexpr int32_t KindMask = CGeneric::FieldTypeWord;
inline constexpr int32_t ConversionModifier = UnitTypeFields::ConversionValue;
} // namespace BuilderTypeFields

// A unit that repairs friendly objects and converts enemy or neutral ones from a cell next to them: orders 31
// (repair) and 32 (convert) run its states 24 to 32 (turn to the target, kneel, loop the work animation, stand up).
// Its scripts choose the target and the work cell through the queries below. It also gives its subclasses the unit
// operations their own work needs: turning in place, holding the cell, the own command and the animations of the
// type's animation record. Classes that derive from it for that alone (not of the builder's class id) keep none of
// the builder's behaviour.
class CBuilder : public CMoveable
{
public:
    // States 24 to 32.
    enum : int32_t
    {
        StateWorkStart = 24,
        StateTurnToWork = 25,
        StateTurnToStop = 26,
        StateWorkAnimStart = 27,
        StateRepairLoop = 28,
        StateConvertLoop = 29,
        StateWorkEndThenIdle = 30,
        StateWorkEndThenRestart = 31,
        StateWorkStop = 32,
    };
    // Work animations: start, the two loop variants, end.
    enum : int32_t
    {
        AnimWorkStart = 38,
        AnimWorkLoop = 39,
        AnimWorkEnd = 41,
    };
    enum : uint8_t
    {
        WorkModeNone = 0,
        WorkModeRepair = 1,
        WorkModeConvert = 2,
    };
    // Capability bits of the type.
    static constexpr uint32_t CapRepairClass0 = 0x01;
    static constexpr uint32_t CapRepairClass1 = 0x02;
    static constexpr uint32_t CapRepairBuildings = 0x04;
    static constexpr uint32_t CapRepairFurther = 0x08;
    static constexpr uint32_t CapConvertClass0 = 0x10;
    static constexpr uint32_t CapConvertClass1 = 0x20;
    static constexpr uint32_t CapConvertBuildings = 0x40;
    static constexpr uint32_t CapCaptureBuildings = 0x80;
    static constexpr uint16_t OrderRepair = 31;
    static constexpr uint16_t OrderConvert = 32;
    // The builder's visual flag of a running work animation, and the attached tool's strike flag.
    static constexpr uint8_t WorkVisual = 0x10;
    static constexpr uint8_t ToolStrikeVisual = 4;
    static constexpr int32_t VoiceWorkStart = 5;
    static constexpr int32_t RandomTagWorkVariant = 853;
    static constexpr int32_t RandomTagConversion = 452;
    // The column of the experience table a conversion counts in, and the bonus index of the conversion chance.
    static constexpr int32_t ExperienceColumnBuilder = 2;
    static constexpr int32_t ConversionBonusIndex = 11;

    CBuilder() = default;
    ~CBuilder() override;

    static constexpr int32_t FirstBuilderState = 24;
    static constexpr int32_t LastBuilderState = 32;
    // The command the builders work through.
    static constexpr int32_t CommandWork = 33;
    // Unit flag: the unit is held by something else (an order that may not be broken off).
    static constexpr uint32_t MoveHeld = 0x1;
    // Unit flags that keep the unit busy, and that keep it from starting work.
    static constexpr uint32_t MoveBusy = 0x80;
    static constexpr uint32_t MoveNoWork = 0x100;

    uint32_t GetClassId() const override;
    // After the unit's part, the builder's fields (objects of the builder's class id only).
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // The work target goes first.
    void ReleaseHeld(int32_t mode) override;
    // A work target without owner, or whose owner lives in the world, goes.
    void OnWorldRemoved(CW* world) override;
    // A new owner that is no ally of the old one ends the work (the target stays held).
    void ChangeOwner(CPlayer* player) override;
    // A building the builder may capture is approached at its entrance; anything else as any unit does.
    void MoveToObject(CGeneric* object) override;
    // The unit's command target (counted); the reserved work cell is cleared.
    void SetCommandTarget(CGeneric* object);
    // The unit's default actions, then repair, convert and capture by the capability bits.
    void FillTargetTable(CTargetTable& table) override;
    // Orders 31 and 32; other orders met in a builder state steer it towards the end of its work.
    void StartPendingOrder() override;
    void ResetOrders() override;
    int32_t InterruptForOrder(ScriptOrder* order) override;
    // Commands 100 and 103 need a repair capability, 101 and 104 a conversion capability.
    int32_t IsCommandAvailable(int32_t command, int32_t& disabled) override;

    // ---- The builder's queries and orders (in the order of its script natives) ----
    void Repair(CGeneric* object);
    void Convert(CGeneric* object);
    int32_t IsRepairing() const;
    int32_t IsConverting() const;
    int32_t CanRepairUnitsClass0() const { return static_cast<int32_t>(Capabilities() & CapRepairClass0); }
    int32_t CanRepairUnitsClass1() const { return static_cast<int32_t>(Capabilities() & CapRepairClass1); }
    int32_t CanRepairBuildings() const { return static_cast<int32_t>(Capabilities() & CapRepairBuildings); }
    int32_t CanRepairFurther() const { return static_cast<int32_t>(Capabilities() & CapRepairFurther); }
    int32_t CanConvertUnitsClass0() const { return static_cast<int32_t>(Capabilities() & CapConvertClass0); }
    int32_t CanConvertUnitsClass1() const { return static_cast<int32_t>(Capabilities() & CapConvertClass1); }
    int32_t CanConvertBuildings() const { return static_cast<int32_t>(Capabilities() & CapConvertBuildings); }
    int32_t CanCaptureBuildings() const { return static_cast<int32_t>(Capabilities() & CapCaptureBuildings); }
    int32_t CanRepair(CGeneric* object);
    int32_t CanConvert(CGeneric* object);
    int32_t CanCaptureBuilding(CGeneric* object);
    int32_t IsInReach(CGeneric* object);
    int32_t IsInReachFrom(CGeneric* object, int32_t x, int32_t y, int32_t level);
    // The work-cell searches answer the cell x and keep y and level for the getters (shared by all builders).
    int32_t FindWorkCell(CGeneric* object);
    static int32_t GetWorkCellY(int32_t ignored);
    static int32_t GetWorkCellLevel(int32_t ignored);
    int32_t FindWorkCellAwayFrom(CGeneric* object, int32_t x, int32_t y, int32_t ignored);
    static int32_t GetWorkCellY2(int32_t, int32_t, int32_t, int32_t);
    static int32_t GetWorkCellLevel2(int32_t, int32_t, int32_t, int32_t);
    void SetWorkTargetReserved(CGeneric* object);
    void SetWorkCell(int32_t x, int32_t y, int32_t level);
    // ---- end of the queries and orders ----

    // The last work-cell result, and the answer of the search that made it (1 found, 0 the target's own cell).
    static const CShort3& GetWorkCellResult();
    static int32_t GetWorkCellFound();
    // Both back to nothing found at (0, 0, 0).
    static void ResetWorkCellResult();
    // Frees the shared candidate list (at exit; the next search makes it again).
    static void FreeWorkCellCandidates();
    // Whether the object has the builder's class id (classes that derive for the unit operations alone do not).
    bool IsBuilderClass() const;
    // Starts work animation n on the main mesh.
    void SelectWorkAnimation(int32_t animation);

    CGeneric* GetBuilderWorkTarget() const { return m_pWorkTarget; }
    int32_t GetWorkMode() const { return m_nWorkMode; }
    int32_t GetWorkCountdown() const { return m_wWorkCountdown; }
    int32_t GetAnimTicksLeft() const { return m_nAnimTicksLeft; }
    int32_t GetWorkActionFrame() const { return m_nActionFrame; }
    int32_t IsReapproaching() const { return m_bReapproach; }
    int32_t IsWorkCellReserved() const { return m_bWorkCellReserved; }
    const CShort3& GetWorkCell() const { return m_ptWorkCell; }
    const CShort3& GetWorkTargetCell() const { return m_ptWorkTargetCell; }

    // The subclass step (states 24 and above): 1 when it handled the state.
    virtual int32_t ExecSubSt();
    // Executes the current command: 1 when this class took it.
    virtual int32_t ExecuteCommand();
    // After the unit's script was replaced.
    virtual void ResetActivity();
    // Asked to stop for a new command: 1 when the unit stopped.
    virtual int32_t InterruptForCommand(CCommand* command);
    // States of the subclasses go to ExecSubSt; the others to the unit's step.
    int32_t StepState() override;

    // The command (number and target) becomes the unit's current command: a busy unit is first asked to interrupt
    // itself, an idle one executes it at once.
    void SetOwnCommand(int32_t number, CGeneric* target);
    // 0 holds the unit's cell (occupancy 2 becomes 3), 1 releases it (3 becomes 2).
    void SetCellReleased(int32_t released);
    // Turning in place to a heading, stepped by StepMovement.
    void StartTurn(int32_t heading);
    // Continues the movement or turn: non-zero while it is not finished.
    int32_t StepMovement();
    // The heading byte from the unit to the object's position.
    int32_t GetHeadingTo(CGeneric* object) const;
    // Shows the standing frame.
    void SetIdleFrame(int32_t flag);
    // Ends a running movement before a command is executed.
    void PrepareCommand();
    // States 4 to 7, or the busy flag.
    int32_t IsBusy() override;
    // The cell next to the target at which this builder should stand: the work-cell search, away from (x, y) when x
    // is not negative (the third value is not used). 1 and the cell, or 0 and the target's own cell.
    int32_t FindWorkCell(CGeneric* target, int32_t x, int32_t y, int32_t unused, CShort3& out);

    // Work animations: the record's start and end frames of animation n and its strike frame.
    int32_t GetAnimationStart(int32_t n) const { return GetAnimation(n).first; }
    int32_t GetAnimationEnd(int32_t n) const { return GetAnimation(n).last; }
    int32_t GetStrikeFrame(int32_t n) const { return GetActionFrame(n); }
    // The main mesh's frame count (0 counts as 1).
    int32_t GetFrameCount() const;

private:
    uint32_t Capabilities() const;
    int32_t TypeWord(int32_t field) const;
    // One tick of the builder states; 1 when the state was one of them.
    int32_t StepWorkState();
    void SetWorkTarget(CGeneric* object);
    // Moves 24 to 32, 25 to 26, 27-29 to 30 (with the end animation) and 31 to 30.
    void WindDownWork();
    // |last - first| of animation n.
    int32_t AnimationSpan(int32_t animation) const;
    // Plays a frame of the running work animation: true while frames were left.
    bool AdvanceWorkFrame();
    void ClearWorkVisual();
    // A new loop of the work animation, its variant drawn.
    void StartWorkLoop();
    int32_t ConversionPeriodFor(CGeneric* object) const;
    // The present target without owner or of the builder's world.
    bool TargetInWorld(CGeneric* object);
    bool TargetMoved(CGeneric* object) const;
    void StoreTargetCell(CGeneric* object);
    void TryConversion(CGeneric* object);
    void ShowToolStrike();
    int32_t SearchWorkCell(CGeneric* object, int32_t awayX, int32_t awayY);

    CGeneric* m_pWorkTarget = nullptr;
    uint8_t m_nWorkMode = WorkModeNone;
    int16_t m_wWorkCountdown = 0;
    CShort3 m_ptWorkTargetCell;
    int32_t m_bReapproach = 0;
    int32_t m_nAnimTicksLeft = 0;
    int8_t m_nAnimStep = 1;
    int32_t m_nActionFrame = 0;
    int32_t m_bWorkCellReserved = 0;
    CShort3 m_ptWorkCell;
};
