// A unit on a building's tower: taken up and let down, its step on top (looking round through its script, turning on
// the spot, fighting with the tower's settings), its tower animation and poses.
#include "core/CRefPtr.h"
#include "core/MathTables.h"
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CWeapon.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitAnimation.h"
#include "players/CPlayer.h"
#include "script/runtime/CScriptHandles.h"

#include <cstdlib>

namespace
{
constexpr uint16_t TowerActionStop = 13;
constexpr int32_t AnimGroundStand = 5;
constexpr int32_t AnimCamouflagedGroundStand = 16;
constexpr int32_t AnimCamouflagedStand = 4;
constexpr int32_t WalkAnimations = 4;
// Commands the unit's class command entry gets when the unit becomes a tower unit: camouflage off, sleep off.
constexpr uint16_t CommandCamouflageMode = 16;
constexpr uint16_t CommandSleepMode = 15;
// Object flags: alive; a running special animation.
constexpr uint32_t ObjectFlagAlive = 0x2;
constexpr uint32_t ObjectFlagSpecial = 0x200;
// Kinds the player's unit notification takes: a unit that came with the building, any other.
constexpr int32_t NoticeKindWithBuilding = 5;
constexpr int32_t NoticeKindOther = 1;
// The ability fields of a unit with no ability about to be cast.
constexpr uint8_t NoPendingAbility = 255;

bool IsLiveOnMap(const CGeneric* object)
{
    return object != nullptr && object->IsActive() && object->IsPlaced();
}

uint32_t HandleOf(CGeneric* object)
{
    return object != nullptr ? CScriptHandles::Global().HandleOf(object) : 0;
}
} // namespace

// Reports the unit to its owner at most once, guarded by MovePlayerTold, and then hands it to the
// building. The flag is set even when the unit has no owner at this moment.
void CMoveable::EnterTower(CBuilding* building, int32_t flag)
{
    if (building == nullptr)
        return;
    // Keeps the unit alive until the method ends, whatever the owner or the building does with its
    // own references.
    CRefPtr<CGeneric> self(this);
    if ((m_dwMoveFlags & MovePlayerTold) == 0)
    {
        if (CPlayer* owner = GetPlayer())
            owner->OnUnitCreated(this, flag != 0 ? NoticeKindWithBuilding : NoticeKindOther, building);
        m_dwMoveFlags |= MovePlayerTold;
    }
    building->PutUnitOnTower(this, 1);
}

void CMoveable::BecomeTowerUnit()
{
    CRefPtr<CGeneric> self(this);
    for (const uint16_t number : {CommandCamouflageMode, CommandSleepMode})
    {
        auto* command = new CCommand(number);
        // The qualified call goes straight to the base class entry and does not pass through an
        // override in this class.
        CScriptedActive::SetCommand(command);
        command->Release();
    }
    if ((m_dwMoveFlags & MoveCamouflaged) != 0)
    {
        m_dwMoveFlags &= ~MoveCamouflaged;
        // The camouflaged look may still be showing, so the unit is put on the first frame of
        // animation 0. The frame is set only if the mesh channel has it.
        const auto first = static_cast<uint16_t>(GetAnimation(0).first);
        if (first < GetChannelLength(0))
            SetAnimFrame(0, first);
    }
    CallScriptEvent0(EventBecameTowerUnit);
    // Commands are cleared after the script event, so whatever the event handler left as the
    // current command or in the list is dropped too.
    SetCurrentCommand(nullptr);
    CActive::SetCurrentCommand(nullptr);
    ClearCommandList();
}

void CMoveable::StopTowerAction()
{
    // Writes the slot directly, replacing any waiting action. The stop takes effect when
    // RunTowerAction next runs, and that method treats 13 and 21 alike.
    towerAction = TowerActionStop;
    ReleaseField(towerActionTarget);
}

void CMoveable::ResetForTower()
{
    SetStateQuiet(StateIdle);
    // A unit taken up in the middle of a step would otherwise keep its leftover movement on the
    // tower.
    if ((m_dwMoveFlags & MoveOnItsWay) != 0)
    {
        m_stepDx = 0;
        m_stepDy = 0;
        m_dwMoveFlags &= ~MoveOnItsWay;
    }
    EndSpecialAction();
    m_wStepLeft = 0;
    // With the counter at 0, the next idle step that has no waiting action asks the script at once
    // instead of waiting out an interval.
    towerLookTicks = 0;
}

void CMoveable::ResetRecreatedTowerUnit()
{
    SetStateQuiet(StateIdle);
    // The wanted facing is set to the present one, so no half-finished turn is left over. With no
    // steps left, StepTurnInPlace also reports any turn as finished.
    m_targetFacing = m_dir.x;
    m_turnBase = m_dir.x;
    m_wStepTicks = 0;
    m_wStepLeft = 0;
    m_stepDFacing = 0;
    m_wAnimDelta = 0;
    EndSpecialAction();
    towerLookTicks = 0;
    towerAction = 0;
    ReleaseField(towerActionTarget);
    ReleaseField(attackTarget);
    ReleaseField(m_pOrderTarget);
    targetIsObject = 1;
    SetCurrentCommand(nullptr);
}

void CMoveable::ClearStatusEffects()
{
    EndStatusEffects();
}

int32_t CMoveable::DirectionToCell(int32_t x, int32_t y) const
{
    // A cell is 256 units wide and the added 128 aims at its centre: cell 10 gives 10 * 256 + 128
    // = 2688. The difference is taken from the unit's exact position, not from its cell.
    return DirectionAngle(x * 256 + 128 - static_cast<int32_t>(m_ptLoc.GetUX()),
                          y * 256 + 128 - static_cast<int32_t>(m_ptLoc.GetUY()));
}

int32_t CMoveable::PlayTowerAnimation()
{
    StartAnimation(AnimTower);
    return m_wAnimDelta;
}

void CMoveable::LoopTowerAnimation()
{
    if (AnimationEnded())
        StartAnimation(AnimTower);
    else
        AdvanceAnimationFrame();
}

void CMoveable::SetTowerPose(int32_t idle)
{
    const bool camouflaged = (m_dwMoveFlags & MoveCamouflaged) != 0;
    int32_t animation = 0;
    if (idle != 0)
    {
        if (camouflaged)
            animation = AnimCamouflagedStand;
        else
        {
            // Takes the lowest variant the unit has. If bits 1 and 2 are set, animation 1 is
            // chosen; if none of the four is set, animation 0 stays.
            for (int32_t n = 0; n < WalkAnimations; ++n)
            {
                if ((m_walkVariants & (1u << n)) != 0)
                {
                    animation = n;
                    break;
                }
            }
        }
    }
    else
        animation = camouflaged ? AnimCamouflagedGroundStand : AnimGroundStand;
    const auto frame = static_cast<uint16_t>(GetAnimation(animation).first);
    if (frame < GetChannelLength(0))
    {
        SetAnimFrame(0, frame);
        // First and last frame are made the same, so the pose has no further frames to run to.
        m_wAnimLast = frame;
    }
}

// Sets up a turn that StepTurnInPlace then plays out. Facings are bytes, with 256 to the full
// circle, and the shorter way round is taken.
void CMoveable::TurnInPlace(int32_t direction)
{
    const auto wanted = static_cast<uint8_t>(direction);
    // A unit that already faces the right way still enters the turning state for one step, because
    // StepTowerTurning is where the waiting attack or cast is started. The present frame is kept
    // as the last one, so the picture does not jump.
    if (m_dir.x == wanted)
    {
        m_targetFacing = wanted;
        m_wStepTicks = m_wStepLeft = 1;
        m_wAnimLast = GetAnimFrame(0);
        SetState(StateTurning);
        return;
    }
    // The byte wraps and is then read as signed, which gives the shorter way. From 250 to 10 the
    // difference is 16, not -240; from 10 to 250 it is -16.
    const int32_t d = static_cast<int8_t>(static_cast<uint8_t>(wanted - m_dir.x));
    const int32_t a = std::abs(d);
    const UnitStepTiming timing = ReadUnitStepTiming(m_pAnimRec);
    int32_t variant = 0;
    int64_t time = 0;
    if (a > 31)
    {
        // Larger turns use longer animations: 100 units give variant 100 / 32 - 1 = 2, and a half
        // turn of 128 gives 3. Turns to the left use the same four, moved up by 4.
        variant = a / 32 - 1;
        time = int64_t{timing.turn[a / 32 - 1]} * ((a - 32 * (a / 32)) / 32 + 1);
    }
    else
        time = int64_t{timing.turn[0]} * a / 32;
    // A half turn counts as a turn to the right.
    if (!(d > 0 || d == -128))
        variant += 4;
    m_dwAnimFlags &= ~AnimRunning;
    SelectAnimation(0, variant);
    m_targetFacing = wanted;
    // Holds the start facing relative to the wanted one, hence the minus sign. StepTurnInPlace
    // shrinks this offset to 0.
    m_stepDFacing = static_cast<int8_t>(-d);
    m_wAnimDelta = static_cast<int16_t>(m_wAnimLast - GetAnimFrame(0));
    // The type's factor scales the animation time by an eighth: factor 8 and time 10 give 640 / 64
    // = 10 steps. The result is kept between 1 and 65535, so there is at least one step and the
    // 16-bit counter cannot overflow.
    const int64_t ticks = int64_t{UnitTypeValue(FieldTurnFactor, 0)} * time * 8 / 64;
    uint16_t steps = ticks < 1 ? 1 : static_cast<uint16_t>(std::min<int64_t>(ticks, 0xFFFF));
    if ((TypeFlags() & TypeFlagAnimatedTurning) != 0)
    {
        // For types with animated turning, the number of steps follows the animation's length, so
        // about one frame is shown per step. A single-frame animation keeps the timed count.
        const int32_t span = std::abs(static_cast<int32_t>(m_wAnimLast) - m_wAnimFirst);
        if (span > 0)
            steps = static_cast<uint16_t>(span);
    }
    m_wStepTicks = m_wStepLeft = steps;
    SetState(StateTurning);
}

// Advances the turn by one step and answers 1 while it goes on, 0 once it has ended or if there
// was none.
int32_t CMoveable::StepTurnInPlace()
{
    const uint16_t frames = GetChannelLength(0);
    if (m_wStepLeft > 0)
    {
        if (--m_wStepLeft == 0)
        {
            // The last step sets the exact facing and frame, so rounding in the earlier steps
            // leaves no error behind.
            m_dir.x = m_targetFacing;
            if (m_wAnimLast < frames)
                SetAnimFrame(0, m_wAnimLast);
            return 0;
        }
    }
    else
        return 0;
    if (m_wStepTicks == 0)
        return 0;
    // Works back from the goal. Turning from 250 to 10 in 4 steps, the offset is -16, and with 3,
    // 2 and 1 steps left the facing is 254, 2 and 6. The cast to a byte handles the wrap past 255.
    m_dir.x = static_cast<uint8_t>(m_stepDFacing * static_cast<int32_t>(m_wStepLeft) / m_wStepTicks + m_targetFacing);
    // The frame is found in the same way: with last frame 40, a delta of 8 and 3 of 4 steps left,
    // it is 40 - 3 * 8 / 4 = 34.
    const int32_t frame = m_wAnimLast - static_cast<int32_t>(m_wStepLeft) * m_wAnimDelta / m_wStepTicks;
    if (frame >= 0 && frame < frames)
        SetAnimFrame(0, static_cast<uint16_t>(frame));
    return 1;
}

bool CMoveable::IsTowerTargetKept(CGeneric* target)
{
    if (!IsLiveOnMap(target))
        return false;
    const CPlayer* theirs = target->GetPlayer();
    const CPlayer* own = GetPlayer();
    // An ally is kept only while attackAllies is set. If either side has no player, there is no
    // alliance to respect and the target is kept.
    return theirs == nullptr || own == nullptr || (theirs->GetIff() & own->GetAllianceMask()) == 0 ||
           attackAllies != 0;
}

void CMoveable::DropTowerTarget()
{
    ReleaseField(attackTarget);
    ReleaseField(m_pOrderTarget);
}

// Runs one step on the tower: timed effects first, then equipment, then the current state.
// Paralysis ends the step before the state is looked at, so a waiting action stays in the slot.
// The answer is 0 when the unit is idle, dead or between two activities, and 1 when it is
// paralysed or still busy.
int32_t CMoveable::TowerStep(int32_t lowering)
{
    // Poison, the end of a limited life or a script call may drop the last outside reference
    // during the step, and members are still used afterwards.
    CRefPtr<CGeneric> self(this);
    if (StepPoison() == 0 || !IsActive())
        return 0;
    const bool sourceGone = TimedStateSourceGone();
    StepConversion(sourceGone);
    if (StepLimitedLife(sourceGone))
    {
        // The building drops its tower unit once the step answers 0.
        m_flags &= ~ObjectFlagAlive;
        OnKilled(0);
        m_dwMoveFlags &= ~(MoveTowerUnit | MoveAlwaysAdmitted);
        ClearStatusEffects();
        return 0;
    }
    StepFrenzy(sourceGone);
    if (m_pMesh != nullptr)
    {
        const uint16_t count = GetChannelLength(1);
        if (++m_awFrames[1] >= count)
            m_awFrames[1] = 0;
    }
    Regenerate();
    for (int32_t i = 0; i < GetEquipmentCount();)
    {
        CGeneric* item = GetEquipment(i);
        item->Step(0);
        // An item may leave the list during its own step. The index moves on only if the same item
        // is still in place; otherwise the one that moved up into this position would be skipped.
        if (i < GetEquipmentCount() && GetEquipment(i) == item)
            ++i;
    }
    if (StepParalysis(sourceGone))
        return 1;
    // An order left by the script has no meaning on the tower.
    if (HasPendingOrder() != 0)
    {
        ScriptOrder dropped;
        TakePendingOrder(&dropped);
        // The taken order brings a reference to its object, which has to be given back although
        // the order is not carried out.
        if (dropped.pObject != nullptr)
            dropped.pObject->Release();
    }
    if (m_nState != StateIdle)
        EndSpecialAction();
    else
    {
        m_flags &= ~ObjectFlagSpecial;
        IdleStep(lowering == 0 ? 1 : 0);
    }
    switch (m_nState)
    {
        case StateIdle:
            return StepTowerIdle(lowering);
        case StateTurning:
            return StepTowerTurning(lowering);
        case StateAttackFirst:
        case StateAttackAim:
        case StateAttackFire:
        case StateAttackReload:
        case StateAttackLast:
            return StepTowerAttack(lowering);
        case StateAbility:
            AbilityStep();
            if (m_nState == StateAbility)
                return 1;
            // The ability has just ended, so a waiting action is started in this same step.
            RunTowerAction();
            return 0;
        case StateTimedAnimation:
            StepTimedAnimation();
            return 1;
        case StateAnimationToIdle:
            if (AnimationEnded())
            {
                SetYielding(1);
                ResumeRegeneration();
                m_flags &= ~ObjectFlagSpecial;
                SetState(StateIdle);
            }
            else
                AdvanceAnimationFrame();
            return 1;
        default:
            SetState(StateIdle);
            return 0;
    }
}

int32_t CMoveable::AskTowerScript(int32_t automatic, CGeneric* target)
{
    // The mode is set only for the length of the call, so it must be reset before returning. A
    // null target reaches the script as handle 0.
    towerScriptMode = 1;
    const int32_t answer = CallScriptEvent2(EventTowerLook, automatic, static_cast<int32_t>(HandleOf(target)));
    towerScriptMode = 0;
    return answer;
}

int32_t CMoveable::StepTowerIdle(int32_t lowering)
{
    // While the unit is being let down, neither a waiting action nor the script is looked at, so
    // nothing new begins from the idle state.
    if (lowering != 0 || RunTowerAction() != 0)
        return 0;
    if (GetCurrentCommand() != nullptr)
        SetCurrentCommand(nullptr);
    // The counter is read as signed, so a value above 127 counts as run out. With an interval of
    // 3, the script is asked, three idle steps pass, and it is asked again.
    if (static_cast<int8_t>(towerLookTicks) > 0)
    {
        --towerLookTicks;
        return 0;
    }
    towerLookTicks = TowerLookInterval;
    if (AskTowerScript(1, nullptr) != 0)
    {
        // Set after the script call, because a command that TowerSetCommand accepts during the
        // call clears the flag. RunTowerAction needs it to tell the unit's own choice from an
        // order.
        towerAutoAction = 1;
        RunTowerAction();
    }
    return 0;
}

int32_t CMoveable::StepTowerTurning(int32_t lowering)
{
    if (StepTurnInPlace() != 0)
        return 1;
    // An action that arrived during the turn takes precedence over the one the turn was made for.
    if (RunTowerAction() != 0)
        return 0;
    // No ability waits for the turn: the turn was for an attack.
    if (abilityNumber == NoPendingAbility || abilityTargetKind == NoPendingAbility)
    {
        if (targetIsObject != 0)
        {
            CGeneric* target = attackTarget;
            if (lowering == 0 && IsTowerTargetKept(target))
            {
                if (BeginAttackObject(target, shotsLeft) != 0)
                    return 0;
                // The target may have moved on while the unit was turning, so it turns again and
                // keeps the target.
                if (WeaponRangeTest(target, 0, 0, 0) == CWeapon::CheckMustTurn)
                {
                    TurnInPlace(GetDirectionTo(target));
                    return 0;
                }
            }
            DropTowerTarget();
            SetState(StateIdle);
            return 0;
        }
        if (BeginAttackPoint(static_cast<uint16_t>(actionPoint.x), static_cast<uint16_t>(actionPoint.y),
                             static_cast<uint16_t>(actionPoint.z), shotsLeft) == 0)
            SetState(StateIdle);
        return 0;
    }
    const int32_t kind = abilityTargetKind;
    int32_t cast = 0;
    const int32_t x = static_cast<uint16_t>(actionPoint.x);
    const int32_t y = static_cast<uint16_t>(actionPoint.y);
    const int32_t level = static_cast<uint16_t>(actionPoint.z);
    if (kind == 1)
        cast = BeginAbilityOnObject(abilityNumber, attackTarget);
    else if (kind == 2)
        cast = BeginAbilityAtPoint(abilityNumber, x, y, level, 0);
    else if (kind == 3)
        cast = BeginAbilityAtPoint(abilityNumber, x, y, level, shotsLeft);
    else
    {
        SetState(StateIdle);
        return 0;
    }
    // When the cast has begun, the ability fields and the target are left in place. Only a failed
    // cast clears them, so that a later turn made for an attack is not taken for a cast.
    if (cast != 0)
        return 0;
    abilityNumber = abilityTargetKind = NoPendingAbility;
    if (kind == 1)
        ReleaseField(attackTarget);
    SetState(StateIdle);
    return 0;
}

int32_t CMoveable::StepTowerAttack(int32_t lowering)
{
    if (static_cast<int8_t>(towerLookTicks) < 1)
    {
        towerLookTicks = TowerLookInterval;
        // The script is told whether the attack was ordered or automatic. If it answers with
        // something other than 0, the attack counts as automatic from then on.
        if (targetIsObject != 0 && AskTowerScript(towerAutoAction, attackTarget) != 0)
            towerAutoAction = 1;
    }
    else
        --towerLookTicks;
    if (ExecuteAttackSubState(m_nState, 0, towerAction != 0 ? 1 : 0, attackAllies == 0 ? 1 : 0, 1) != 0 &&
        m_nState >= StateAttackFirst && m_nState <= StateAttackLast)
        return 1;
    // Reached when the attack has ended or gives way. A waiting action comes first, and a state
    // other than idle is left for the next step to handle.
    if (RunTowerAction() != 0 || m_nState != StateIdle)
        return 0;
    CGeneric* target = attackTarget;
    // The attack continues only if the target is still acceptable, shots remain and turning would
    // bring it into reach. A shot count of 0 ends it here, while -1 lets it go on.
    if (lowering == 0 && IsTowerTargetKept(target) && shotsLeft != 0 &&
        WeaponRangeTest(target, 0, 0, 0) == CWeapon::CheckMustTurn)
    {
        TurnInPlace(GetDirectionTo(target));
        return 0;
    }
    DropTowerTarget();
    return 0;
}
