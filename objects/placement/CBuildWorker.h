#pragma once

#include "core/CShort3.h"
#include "objects/units/CBuilder.h"

#include <cstdint>

class CBuilding;
class CCommand;
class CStream;

// The worker that puts up what its side placed: construction sites of buildings and foundations of passive objects.
// Command 33 makes it turn to the target, kneel, repeat one of two work animations (each cycle adds a portion of work
// to the target) and stand up when the target is finished or gone. Its states: 33 turn to the target, 34 turning,
// 35 finishing a turn then idle, 36 kneeling, 37 working, 38 standing up then idle, 39 standing up then turning to a
// new target, 40 ending at once.
class CBuildWorker : public CBuilder
{
public:
    enum : int32_t
    {
        StateTurnToTarget = 33,
        StateTurning = 34,
        StateTurnThenIdle = 35,
        StateKneeling = 36,
        StateWorking = 37,
        StateStandUp = 38,
        StateStandUpThenTurn = 39,
        StateEndNow = 40,
    };
    // Animations of the type's animation record.
    enum : int32_t
    {
        AnimKneel = 38,
        AnimWork = 39,
        AnimStand = 41,
    };
    // The visual-state flag shown while the worker kneels at work, and the attached tool's strike flag.
    static constexpr uint8_t WorkingVisual = 32;
    static constexpr uint8_t StrikeVisual = 4;
    // The effect channel that speeds work up.
    static constexpr uint16_t WorkChannel = 0x10;
    // Search flags: sites of any building, sites of walls and plain foundations, foundations of line pieces.
    static constexpr int32_t SearchSites = 2;
    static constexpr int32_t SearchWallsAndFoundations = 4;
    static constexpr int32_t SearchLinePieces = 8;
    static constexpr int32_t VoiceStartWork = 5;
    static constexpr int32_t RandomTagWork = 464;

    CBuildWorker() = default;
    ~CBuildWorker() override;

    uint32_t GetClassId() const override;
    // After the builder's part: the target (an object reference), frames left, forward flag, strike frame.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    void ReleaseHeld(int32_t mode) override;
    void ChangeOwner(CPlayer* player) override;

    int32_t ExecSubSt() override;
    int32_t ExecuteCommand() override;
    void ResetActivity() override;
    int32_t InterruptForCommand(CCommand* command) override;

    // The sixteen operations the unit scripts reach (in the order of their natives).
    void StartWork(CGeneric* target);
    int32_t IsWorking() const;
    static int32_t GetWorkTargetKind(CGeneric* object);
    int32_t GetOwnWorkTargetKind() const { return GetWorkTargetKind(m_pWorkTarget); }
    int32_t GetWorkPointX(CGeneric* target);
    static int32_t GetWorkPointY();
    static int32_t GetWorkPointLevel();
    int32_t GetWorkPointNearX(CGeneric* target, int32_t a, int32_t b, int32_t c);
    CGeneric* FindWorkTargetInSight(int32_t flags, int32_t checkReach);
    CGeneric* FindWorkTargetHere(int32_t flags, int32_t radius, int32_t checkReach);
    CGeneric* FindWorkTarget(int32_t x, int32_t y, int32_t level, int32_t flags, int32_t radius, int32_t checkReach);
    int32_t IsNextToWorkTarget(CGeneric* target);
    int32_t IsCellNextToWorkTarget(CGeneric* target, int32_t x, int32_t y, int32_t level);
    int32_t IsValidWorkTarget(CGeneric* object) const;

    // 1, or 1 + 0.01 x the strength of channel 0x10 while that channel is on (now or in the last period).
    float GetWorkRate() const;
    CGeneric* GetWorkTarget() const { return m_pWorkTarget; }
    int32_t GetWorkAnimFrames() const { return m_nWorkAnimFrames; }
    int32_t GetWorkHitFrame() const { return m_nWorkHitFrame; }
    // The shared work point (cell x, y, level); zero at start-up.
    static const CShort3& GetWorkPoint();
    static void ResetWorkPoint();

private:
    void SetWorkTarget(CGeneric* target);
    // Another command, the reset or a change of owner ends the work.
    void WindDown();
    void StartWorkAnimation(int32_t animation);
    // Plays a frame of the work animation; 1 while frames are left.
    bool AdvanceWorkAnimation();
    void StartStandUp();
    void ClearWorkingVisual();
    // Back to idle: the cell released, regeneration on.
    void GoIdle();
    // Adds one cycle of work; 1 when the target is done or gone.
    bool WorkOnTarget();
    void StartRandomWorkAnimation();
    // The approach to the target from (x, y) is held by units.
    static bool IsApproachBlocked(const CGeneric* target, int32_t x, int32_t y, int32_t level);
    int32_t FillWorkPoint(CGeneric* target, bool near, int32_t a, int32_t b, int32_t c);

    CGeneric* m_pWorkTarget = nullptr;
    int32_t m_nWorkAnimFrames = 0;
    uint8_t m_bWorkAnimForward = 0;
    int32_t m_nWorkHitFrame = 0;
};
