#pragma once

#include "core/CShort3.h"
#include "objects/units/CMoveable.h"

#include <cstdint>

class CCommand;

// A unit that puts up what its side places. Its own states 24 to 32 are not built yet: its subclass step answers 0
// for every state, and its command, reset and interruption operations have no work of their own. It gives its
// workers the unit operations their work needs: turning in place, holding the cell, the own command, the work cell
// next to a target and the animations of the type's animation record.
class CBuilder : public CMoveable
{
public:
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
    // Turning in place: the turn ends at the next movement step, which then answers 0.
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
    // The cell next to the target at which this builder should stand (the free neighbouring cell nearest to the
    // builder); the three limits are not used yet. 1 and the cell, or 0.
    int32_t FindWorkCell(CGeneric* target, int32_t a, int32_t b, int32_t c, CShort3& out);

    // Work animations: the record's start and end frames of animation n and its strike frame.
    int32_t GetAnimationStart(int32_t n) const { return GetAnimation(n).first; }
    int32_t GetAnimationEnd(int32_t n) const { return GetAnimation(n).last; }
    int32_t GetStrikeFrame(int32_t n) const { return GetActionFrame(n); }
    // The main mesh's frame count (0 counts as 1).
    int32_t GetFrameCount() const;

protected:
    // -1 while no turn runs.
    int32_t m_nTurnHeading = -1;
};
