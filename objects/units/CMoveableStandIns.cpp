// The least forms of the movement, posture, attack, ability, idle and entry steps that the state machine and the
// order operations call. Each is replaced by the full step when that is built; until then a unit sets its
// destination and flags, stands where it is and ends each activity at once.
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"

namespace
{
constexpr uint32_t ObjectFlagChanged = 0x100;
constexpr uint32_t DestFixed = 0x10000;
constexpr uint32_t DestFacingMask = 0x1FF;
constexpr uint32_t DestUpperLevel = 0x2000000;
constexpr int32_t DestAirLevelShift = 28;
constexpr uint32_t DestLevelBits = DestUpperLevel | 3u << DestAirLevelShift;
} // namespace

int32_t CMoveable::SetupMove(int32_t x, int32_t y, int32_t level, int32_t facing, int32_t, int32_t retry)
{
    if (x < 0)
    {
        x = m_ptLoc.GetCellX();
        y = m_ptLoc.GetCellY();
    }
    m_destX = static_cast<uint8_t>(x);
    m_destY = static_cast<uint8_t>(y);
    m_dwDestFlags = (m_dwDestFlags & ~(DestFacingMask | DestFixed | DestLevelBits)) |
                    (static_cast<uint32_t>(facing) & DestFacingMask);
    if (IsFlyer())
        m_dwDestFlags |= (static_cast<uint32_t>(level < 0 ? 2 : level) & 3) << DestAirLevelShift;
    else if (level > 0)
        m_dwDestFlags |= DestUpperLevel;
    if (retry < 0)
        m_dwDestFlags |= DestFixed;
    m_wStepLeft = 1;
    return x;
}

void CMoveable::PlanStop()
{
    m_destX = static_cast<uint8_t>(m_ptLoc.GetCellX());
    m_destY = static_cast<uint8_t>(m_ptLoc.GetCellY());
    m_dwDestFlags = (m_dwDestFlags & ~DestFacingMask) | DestNoFacing;
    SetYielding(1);
}

int32_t CMoveable::AdvanceStep()
{
    return 0;
}

void CMoveable::PlanNextStep()
{
    m_dwMoveFlags &= ~MoveOnItsWay;
}

int32_t CMoveable::AdvanceFlightStep()
{
    return 0;
}

void CMoveable::PlanNextFlightStep()
{
    m_dwMoveFlags &= ~MoveOnItsWay;
}

int32_t CMoveable::StartHeightChange(int32_t)
{
    return 0;
}

int32_t CMoveable::StartAirStop(int32_t)
{
    return 0;
}

void CMoveable::HoverIdleStep()
{
    SetState(StateIdle);
}

void CMoveable::StepToPostureSpot()
{
    StartAnimation(34);
    SetStateQuiet(StateLyingDown);
}

int32_t CMoveable::FindPostureFacing()
{
    return -1;
}

void CMoveable::SetPosture1(int32_t on)
{
    CPlayer* owner = GetPlayer();
    if (on != 0 && (m_dwMoveFlags & MoveAsleep) == 0)
    {
        m_dwMoveFlags |= MoveAsleep;
        if (owner != nullptr)
            owner->SetInSleepingList(this, 1);
    }
    else if (on == 0 && (m_dwMoveFlags & MoveAsleep) != 0)
    {
        m_dwMoveFlags &= ~MoveAsleep;
        if (owner != nullptr)
            owner->SetInSleepingList(this, 0);
    }
    m_flags |= ObjectFlagChanged;
}

void CMoveable::SetPosture2(int32_t on)
{
    if (on != 0)
        m_dwMoveFlags |= MoveCamouflaged;
    else
        m_dwMoveFlags &= ~MoveCamouflaged;
    m_flags |= ObjectFlagChanged;
}

void CMoveable::SetStandingFrame(int32_t)
{
    Stand();
}

void CMoveable::UpdatePostureLean() {}

int32_t CMoveable::ExecuteAttackSubState(int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

int32_t CMoveable::BeginAttackObject(CGeneric*, int32_t)
{
    return 0;
}

int32_t CMoveable::BeginAttackPoint(int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

void CMoveable::EndAttack(int32_t, int32_t, int32_t, int32_t)
{
    ReleaseField(attackTarget);
    SetYielding(1);
    Stand();
    SetState(StateIdle);
}

void CMoveable::StopWeaponAiming() {}

int32_t CMoveable::WeaponRangeTest(CGeneric*, int32_t, int32_t, int32_t)
{
    return 0;
}

void CMoveable::AbilityStep()
{
    SetState(StateIdle);
}

int32_t CMoveable::BeginAbility(int32_t)
{
    return 0;
}

int32_t CMoveable::BeginAbilityOnObject(int32_t, CGeneric*)
{
    return 0;
}

int32_t CMoveable::BeginAbilityAtPoint(int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

void CMoveable::StepTimedAnimation()
{
    if (AnimationEnded())
        SetState(StateIdle);
    else
        AdvanceAnimationFrame();
}

void CMoveable::IdleStep(int32_t) {}

void CMoveable::EndSpecialAction() {}

void CMoveable::TurnInPlace(int32_t, int32_t) {}

void CMoveable::ResumeRegeneration()
{
    InitRegenFlag();
}

int32_t CMoveable::MayEnterForService(CGeneric*)
{
    return 0;
}

int32_t CMoveable::IsEnteringKind5(CGeneric*)
{
    return 0;
}

int32_t CMoveable::IsEnteringKind3Or4(CGeneric*)
{
    return 0;
}

int32_t CMoveable::GetEntryPosition(CGeneric*, CShort3&)
{
    return 0;
}

int32_t CMoveable::GetFlyingEntryPosition(CGeneric*, CShort3&)
{
    return 0;
}
