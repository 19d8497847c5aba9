// The attack of a unit: starting it on an object or a point, the five attack states (aim, wait and decide,
// re-target, fire, lower the weapon), the turn toward a moving target and the end of an attack.
#include "core/CRefPtr.h"
#include "core/CTimerTable.h"
#include "core/GameRandom.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CExpl.h"
#include "objects/CParCategory.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/equipment/CMagic.h"
#include "objects/equipment/CWeapon.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitTimers.h"
#include "players/CPlayer.h"
#include "script/runtime/CScriptHandles.h"

#include <cstdlib>

namespace
{

// Animations of the attack kinds: aiming, and lowering the weapon.
constexpr int32_t AimKind1 = 43;
constexpr int32_t AimAlternate = 55;
constexpr int32_t AimKind2 = 49;
constexpr int32_t AimKind3 = 58;
constexpr int32_t LowerKind1 = 48;
constexpr int32_t LowerKind2 = 54;
constexpr int32_t LowerKind3 = 64;
// Kinds 4 to 7 show the first frame of animation 61 + kind.
constexpr int32_t OwnKindAnimationBase = 61;
constexpr int32_t OwnKindPoseBase = 13;
// Throwing animations of kind 3 and the pose offset of its animations.
constexpr int32_t ThrowLong = 59;
constexpr int32_t ThrowMiddle = 61;
constexpr int32_t ThrowShort = 63;
// Turns a throwing animation into its pose: 59 gives 12 and 63 gives 16.
constexpr int32_t ThrowPoseOffset = 47;
// Random tags of the fire-animation choice.
constexpr int32_t TagLowTarget = 10686;
constexpr int32_t TagOtherVariant = 10706;
constexpr int32_t TagAnyVariant = 10714;
constexpr int32_t TagThrowLong = 10726;
constexpr int32_t TagThrowMiddle = 10731;
constexpr int32_t TagThrowShort = 10736;
constexpr int32_t TagThrowOther = 10742;
// A target whose aim point lies less than this above the unit counts as low.
constexpr int32_t LowTargetHeight = 16;
// Visual state bits of the weapon: aiming to fire, and the shot.
constexpr uint8_t WeaponVisualAim = 0x2;
constexpr uint8_t WeaponVisualShot = 0x4;
constexpr int32_t CloseCombatMode = 1;
// Both flags last for one shot: FireStep clears them after a firing attempt and EndAttack when the
// attack ends.
constexpr uint32_t AttackUnitFlags = CMoveable::MoveAlternateStance | CMoveable::MoveFireFlag;
// Any of these stops an attack from starting and a new target from being taken.
constexpr uint32_t CannotAttackFlags = CMoveable::MoveOnItsWay | CMoveable::MoveAsleep | CMoveable::MoveCamouflaged;

// The parameters of the fire variants of kinds 1 and 2: first animation, variants, first pose, low animation and
// low pose.
struct FireVariants
{
    // Animations and poses run side by side: variant n uses first + n with pose firstPose + n.
    int32_t first;
    int32_t count;
    int32_t firstPose;
    int32_t low;
    int32_t lowPose;
};

// Kind 1 has animations 44 to 47 with poses 3 to 6; the last of them is also the one for low
// targets.
constexpr FireVariants VariantsKind1 = {44, 4, 3, 47, 6};
constexpr FireVariants VariantsKind2 = {50, 4, 7, 53, 10};
constexpr FireVariants VariantsAlternate = {56, 1, 11, 56, 11};

// Accepts null, so callers may pass a target that is already gone.
bool IsPresent(CGeneric* object)
{
    return object != nullptr && object->IsActive() && object->IsPlaced();
}

bool IsBoundToMagic(const CWeapon* weapon)
{
    return (weapon->GetTargetFlags() & CWeapon::AttachedWeapon) != 0;
}

// The muzzle effect of a conjured weapon's shot, and where the magic puts it: the hook point of the pose, or the
// mesh's attachment point 71.
constexpr int32_t MuzzleAtHookPoint = 2;
constexpr int32_t MuzzleAtMeshSlot = 1;
constexpr int32_t MuzzleMeshSlot = 71;
// The level-up effect names no creating call site of its own.
constexpr int32_t LevelUpEffectTag = 0;

// The magic that pays for a conjured weapon's shots: the first conjured-weapon magic of the unit naming the
// weapon's type; null when the unit has none.
CMagic* ShotMagic(CMoveable& unit, const CWeapon* weapon)
{
    for (int32_t i = 0; i < unit.GetEquipmentCount(); ++i)
    {
        CGeneric* item = unit.GetEquipment(i);
        // The class test has to come before the cast, as the equipment list holds other items too.
        if (item == nullptr || !IsA(item->GetClassId(), ClassIds::Magic))
            continue;
        auto* magic = static_cast<CMagic*>(item);
        if (magic->GetMagicKind() == CMagic::KindSpecialWeapon && magic->GetSpecialWeaponType() == weapon->GetTypeId())
            return magic;
    }
    return nullptr;
}

// The full check of a new target (its path included) lets the attack begin: ready, or ready once turned.
bool MayAttackFromHere(int32_t check)
{
    // Only the low byte of the check carries the verdict.
    return (check & 0xFF) == CWeapon::CheckReady || (check & 0xFF) == CWeapon::CheckMustTurn;
}

bool ShotMagicReady(CMoveable& unit, const CWeapon* weapon)
{
    const CMagic* magic = ShotMagic(unit, weapon);
    return magic != nullptr && magic->IsAvailable() != 0;
}

} // namespace

// Starts an attack on an object, or returns 0 with the attack fields untouched. The range must be
// ready at once, but the full check may still ask for a turn, because the unit turns while it
// aims. The target is stored before TurnToTarget, which reads it from attackTarget.
int32_t CMoveable::BeginAttackObject(CGeneric* target, int32_t shots)
{
    CWeapon* active = GetActiveWeapon();
    if (target == nullptr || target == this || !IsPresent(target) || active == nullptr ||
        (m_dwMoveFlags & CannotAttackFlags) != 0)
        return 0;
    if (active->CanTarget(target) == 0 || active->CheckRange(target) != CWeapon::CheckReady ||
        !MayAttackFromHere(active->CanAttackObject(target, 0)))
        return 0;
    HoldField(attackTarget, target);
    TurnToTarget(1);
    targetIsObject = 1;
    // The count falls with each shot and the attack ends at zero, so 2 gives two shots. Starting
    // from 0 ends the attack after the first volley, even if no shot left. A negative count does
    // not fall and sets no limit.
    shotsLeft = shots;
    active->AimAt(target, aimHint);
    StartAiming(active);
    return 1;
}

// Starts an attack on a point under the same rules. Releasing the old object also keeps
// TurnToTarget idle, so the unit does not turn during such an attack.
int32_t CMoveable::BeginAttackPoint(int32_t x, int32_t y, int32_t level, int32_t shots)
{
    CWeapon* active = GetActiveWeapon();
    int32_t animation = 0;
    if (active == nullptr || (m_dwMoveFlags & CannotAttackFlags) != 0 || active->CanTargetPoint() == 0 ||
        active->CheckRangePoint(x, y, level) != CWeapon::CheckReady ||
        !MayAttackFromHere(active->CanAttackCell(x, y, level, animation)))
        return 0;
    ReleaseField(attackTarget);
    targetIsObject = 0;
    actionPoint = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    shotsLeft = shots;
    active->AimAtPoint(x, y, level, aimHint);
    StartAiming(active);
    return 1;
}

// Begins the aiming animation of the weapon's attack kind and enters the first attack state. The
// previous pose is forgotten, so the first shot may use any variant.
void CMoveable::StartAiming(CWeapon* active)
{
    attackPose = 0;
    attackKind = active->GetAttackType();
    switch (attackKind)
    {
        case 1:
            StartAnimation((m_dwMoveFlags & MoveAlternateStance) != 0 ? AimAlternate : AimKind1);
            break;
        case 2:
            StartAnimation(AimKind2);
            break;
        case 3:
            StartAnimation(AimKind3);
            break;
        default:
            // Kinds 4 to 7 only show the first frame of their animation; nothing plays for the others.
            if (attackKind >= 4 && attackKind <= 7)
            {
                const auto first = static_cast<uint16_t>(GetAnimation(OwnKindAnimationBase + attackKind).first);
                if (first < GetChannelLength(0))
                    SetAnimFrame(0, first);
            }
            // With the last frame equal to the shown one, the first attack state finds its
            // animation finished on its first tick.
            m_wAnimLast = GetAnimFrame(0);
            break;
    }
    SetYielding(0);
    ClearRegenFlag();
    // A level-up animation still waiting is dropped when a new attack begins.
    m_flags &= ~FlagSpecialAnimation;
    pendingSpecialAnim = -1;
    SetStateQuiet(StateAttackFirst);
}

// With init set it notes the target's position and plans the turn; otherwise it plans again if the
// target is no longer at that position, then turns by one tick. Without an object target it does
// nothing.
void CMoveable::TurnToTarget(int32_t init)
{
    CGeneric* target = attackTarget;
    if (target == nullptr)
        return;
    const auto setUp = [this, target]()
    {
        CWeapon* active = GetActiveWeapon();
        // Close combat faces the target's cell, other weapons the target itself.
        const auto wanted = static_cast<uint8_t>(active != nullptr && active->GetFireMode() == CloseCombatMode
                                                     ? GetDirectionToCell(target)
                                                     : GetDirectionTo(target));
        if (m_dir.x == wanted)
        {
            m_stepDFacing = 0;
            return;
        }
        m_turnBase = wanted;
        // The difference is measured from the wanted facing back to the present one, in a signed
        // byte that takes the shorter way. From 10 to 250 it is +16, and the turn shrinks it to
        // zero.
        m_stepDFacing = static_cast<int8_t>(static_cast<uint8_t>(m_dir.x - wanted));
        const UnitStepTiming timing = ReadUnitStepTiming(m_pAnimRec);
        // The time grows with the angle: a table value of 32, a factor of 16 and a difference of
        // 64 give 128 ticks. The product is formed in 64 bits so that large type values do not
        // overflow.
        const int64_t ticks = int64_t{timing.turn[0]} * UnitTypeValue(FieldTurnFactor, 0) * std::abs(m_stepDFacing) / 256;
        const auto steps = static_cast<uint16_t>(ticks);
        // At least one tick, because the step count divides the remaining turn below.
        m_wStepTicks = m_wStepLeft = steps == 0 ? 1 : steps;
    };
    const CShort3& at = target->GetPosition();
    if (init != 0)
    {
        actionPoint = at;
        setUp();
        return;
    }
    if (at.x != actionPoint.x || at.y != actionPoint.y || at.z != actionPoint.z)
        setUp();
    if (m_stepDFacing == 0 || m_wStepTicks == 0)
        return;
    --m_wStepLeft;
    if (m_wStepLeft > 0)
    {
        // The facing is the wanted one plus the part still to turn: with a difference of 16 over 4
        // ticks, 3 ticks left means 12 away.
        m_dir.x = static_cast<uint8_t>(m_turnBase + m_stepDFacing * static_cast<int32_t>(m_wStepLeft) / m_wStepTicks);
        m_targetFacing = m_dir.x;
        return;
    }
    // The last tick sets the wanted facing itself, so no rounding error remains, and clears the
    // turn.
    m_dir.x = m_turnBase;
    m_targetFacing = m_turnBase;
    m_stepDFacing = 0;
    m_wStepLeft = m_wStepTicks = 0;
}

// Brings the facing toward m_targetFacing while the weapon is lowered. It matters only for types
// that turn by animation, and only when the facing is not already a multiple of 32.
void CMoveable::SettleFacing(int32_t atStart)
{
    if ((TypeFlags() & TypeFlagAnimatedTurning) == 0 || (m_dir.x & 0x1F) == 0)
        return;
    if (atStart != 0)
    {
        m_dir.x = static_cast<uint8_t>(m_targetFacing + 2 * m_stepDFacing / 3);
        return;
    }
    // The remaining turn follows the remaining frames: for frames 10 to 20 with a difference of 8,
    // frame 15 leaves 4. A single-frame animation is left out because the span is the divisor.
    const int32_t span = std::abs(static_cast<int32_t>(m_wAnimLast) - m_wAnimFirst);
    if (span == 0)
        return;
    const int32_t left = std::abs(static_cast<int32_t>(m_wAnimLast) - GetAnimFrame(0));
    m_dir.x = static_cast<uint8_t>(m_targetFacing + left * m_stepDFacing / span);
}

void CMoveable::ResetAim(int32_t, int32_t)
{
    if (CWeapon* active = GetActiveWeapon())
        active->ResetAim();
}

void CMoveable::StopWeaponAiming()
{
    if (CWeapon* active = GetActiveWeapon())
        active->StopAim();
}

// A target takes precedence over the point, and a unit without an active weapon answers out of
// reach.
int32_t CMoveable::WeaponRangeTest(CGeneric* target, int32_t x, int32_t y, int32_t level)
{
    CWeapon* active = GetActiveWeapon();
    if (active == nullptr)
        return CWeapon::CheckOutOfReach;
    return target != nullptr ? active->CheckRange(target) : active->CheckRangePoint(x, y, level);
}

// Ends an attack from any state. While aiming or firing it starts lowering the weapon, and
// LowerWeaponStep later brings the unit to idle. When the weapon is already being lowered, only
// yielding and regeneration are turned back on. In other states just the targets and the shot
// flags are cleaned up.
void CMoveable::EndAttack(int32_t state, int32_t quiet, int32_t dropTarget, int32_t smooth)
{
    // From here on actionFrame is no frame but a flag that tells LowerWeaponStep to shorten the
    // lowering. It has to be worked out before the target is released below.
    actionFrame = smooth != 0 && attackTarget != nullptr && attackTarget->IsActive() ? 1 : 0;
    if (dropTarget != 0 || (attackTarget != nullptr && !attackTarget->IsActive()))
        ReleaseField(attackTarget);
    if (m_pOrderTarget != nullptr && !m_pOrderTarget->IsActive())
        ReleaseField(m_pOrderTarget);
    m_dwMoveFlags &= ~AttackUnitFlags;
    if (state >= StateAttackFirst && state <= StateAttackReload)
    {
        if (CWeapon* active = GetActiveWeapon())
            active->StopAim();
        // Kinds other than 1 to 3 have no lowering animation and enter the last state with the
        // animation they already show.
        const int32_t lowering =
            attackKind == 1 ? LowerKind1 : attackKind == 2 ? LowerKind2 : attackKind == 3 ? LowerKind3 : -1;
        if (lowering >= 0)
        {
            StartAnimation(lowering);
            if (actionFrame != 0)
            {
                // A smooth end skips the first half: an animation shown at 100 and ending at 110
                // starts from 105.
                const auto middle = static_cast<uint16_t>((m_wAnimLast + GetAnimFrame(0)) / 2);
                if (middle < GetChannelLength(0))
                    SetAnimFrame(0, middle);
            }
            if ((TypeFlags() & TypeFlagAnimatedTurning) != 0 && (m_dir.x & 0x1F) != 0)
            {
                // The facing is rounded for the idle stance, and the difference is kept for
                // SettleFacing to work off. A smooth end goes to a third of it at once.
                m_targetFacing = static_cast<uint8_t>(RoundFacing(m_dir.x));
                m_stepDFacing = static_cast<int8_t>(static_cast<uint8_t>(m_dir.x - m_targetFacing));
                if (actionFrame != 0)
                    m_dir.x = static_cast<uint8_t>(m_targetFacing + m_stepDFacing / 3);
            }
        }
        SetYielding(1);
        ResumeRegeneration();
        if (quiet != 0)
            SetStateQuiet(StateAttackLast);
        else
            SetState(StateAttackLast);
        return;
    }
    if (state == StateAttackLast)
    {
        SetYielding(1);
        ResumeRegeneration();
    }
}

namespace
{

// The unit script's answer to the question for a new target, as an object (null: none or not an object).
CGeneric* AskNewTarget(CMoveable& unit, CGeneric* current)
{
    // Handle 0 tells the script that there is no current target.
    const uint32_t handle = current != nullptr ? CScriptHandles::Global().HandleOf(current) : 0;
    const auto answer = static_cast<uint32_t>(unit.CallScriptEvent1(CMoveable::EventNewTarget, static_cast<int32_t>(handle)));
    if (answer == 0)
        return nullptr;
    return CScriptHandles::Global().ResolveAs<CGeneric>(answer, 0);
}

} // namespace

// Runs one tick of the attack state given. It returns 1 while the attack goes on and 0 when the
// state is not an attack state or the lowered weapon has brought the unit back to idle.
int32_t CMoveable::ExecuteAttackSubState(int32_t state, int32_t dropTargetAtEnd, int32_t forceRecheck,
                                         int32_t rejectAllied, int32_t requireDamage)
{
    if (state < StateAttackFirst || state > StateAttackLast)
        return 0;
    // The weapon stays for the whole tick, whatever the step does to the equipment.
    CRefPtr<CGeneric> heldWeapon(GetActiveWeapon());
    // The unit holds a reference to itself as well, since a script called on the way could drop
    // the last other one.
    CRefPtr<CGeneric> self(this);
    bool retarget = false;
    switch (state)
    {
        case StateAttackFirst:
            TurnToTarget(0);
            if (GetAnimFrame(0) == m_wAnimLast)
                SetState(StateAttackAim);
            else
                AdvanceAnimationFrame();
            return 1;
        case StateAttackFire:
            // This state forces a change of target: the unit goes back to aiming, and DecideAttack
            // passes over a ready answer for the old target.
            SetStateQuiet(StateAttackAim);
            state = StateAttackAim;
            retarget = true;
            [[fallthrough]];
        case StateAttackAim:
            return DecideAttack(state, retarget, dropTargetAtEnd, forceRecheck, rejectAllied, requireDamage);
        case StateAttackReload:
            return FireStep(state, dropTargetAtEnd);
        default:
            return LowerWeaponStep();
    }
}

// Decides between waiting, firing, taking a new target and ending the attack. A nonzero
// forceRecheck leaves only the end, as neither firing nor asking for a new target is then allowed.
int32_t CMoveable::DecideAttack(int32_t state, bool retarget, int32_t dropTargetAtEnd, int32_t forceRecheck,
                                int32_t rejectAllied, int32_t requireDamage)
{
    TurnToTarget(0);
    CWeapon* active = GetActiveWeapon();
    if (active == nullptr)
    {
        EndAttack(state, 0, dropTargetAtEnd, 0);
        return 1;
    }
    // A waiting level-up animation ends the attack; LowerWeaponStep plays it once the weapon is
    // down.
    if (pendingSpecialAnim >= 0)
    {
        EndAttack(state, 0, dropTargetAtEnd, 0);
        m_flags |= FlagSpecialAnimation;
        return 1;
    }
    const int32_t answer = active->CheckTarget(attackKind, aimHint, rejectAllied, requireDamage);
    // The target is good but the unit does not face it yet, so it stays in this state and
    // TurnToTarget goes on at the next tick.
    if (!retarget && forceRecheck == 0 && answer == CWeapon::CheckMustTurn)
        return 1;
    if (!retarget && forceRecheck == 0 && answer == CWeapon::CheckReady)
        return DecideToFire(state, dropTargetAtEnd);
    if (forceRecheck == 0 && targetIsObject != 0 && IsTowerUnit() == 0)
    {
        CGeneric* next = AskNewTarget(*this, attackTarget);
        // The script may have ended the attack or taken the weapon.
        active = GetActiveWeapon();
        // The script's choice passes the same kind of tests as a first target, but here a range
        // answer that asks for a turn is accepted too.
        if (next != nullptr && next != this && IsPresent(next) && active != nullptr &&
            (m_dwMoveFlags & CannotAttackFlags) == 0 && active->CanTarget(next) != 0)
        {
            const int32_t reach = active->CheckRange(next);
            if ((reach == CWeapon::CheckReady || reach == CWeapon::CheckMustTurn) &&
                MayAttackFromHere(active->CanAttackObject(next, 0)))
            {
                HoldField(attackTarget, next);
                CPlayer* own = GetPlayer();
                CPlayer* theirs = next->GetPlayer();
                // Notes whether the new target's owner is in this unit's alliance mask; a missing
                // owner on either side counts as no.
                attackAllies =
                    own != nullptr && theirs != nullptr && (theirs->GetIff() & own->GetAllianceMask()) != 0 ? 1 : 0;
                TurnToTarget(1);
                targetIsObject = 1;
                active->AimAt(next, aimHint);
                attackKind = active->GetAttackType();
                // The aiming state simply continues with the new target. The shot count is not
                // renewed, so shots already made still count.
                return 1;
            }
        }
    }
    // No target is left, so the attack ends with the shortened lowering if the old target is still
    // active.
    EndAttack(state, 0, dropTargetAtEnd, 1);
    return 1;
}

int32_t CMoveable::DecideToFire(int32_t state, int32_t dropTargetAtEnd)
{
    CWeapon* active = GetActiveWeapon();
    const bool bound = IsBoundToMagic(active);
    // The last shot of a weapon bound to magic does not wait for the reload: with 0 or 1 shots
    // left the check leaves it out.
    const int32_t checkReload = bound && (shotsLeft == 0 || shotsLeft == 1) ? 0 : 1;
    const int32_t canFire = active->CanFire(checkReload);
    // The magic cannot pay yet. With one shot left the attack is given up; otherwise the unit goes
    // on aiming until the magic is available.
    if (bound && !ShotMagicReady(*this, active))
    {
        if (shotsLeft == 1)
            EndAttack(state, 0, dropTargetAtEnd, 0);
        else
            SetState(StateAttackAim);
        return 1;
    }
    if (canFire == 0)
    {
        SetState(StateAttackAim);
        return 1;
    }
    // Has to come before the muzzle effect, whose hook point depends on the pose chosen here.
    ChooseFireAnimation();
    SetState(StateAttackReload);
    active->SetStateFlagsAndTick(WeaponVisualAim);
    if (bound)
    {
        if (const CMagic* magic = ShotMagic(*this, active))
            MakeMuzzleEffect(magic->GetCastEffect(), magic->GetCastEffectPlacement());
    }
    return 1;
}

// Shows an effect at the unit, moved to the hook point or the mesh slot. With another placement,
// or when the mesh has no such slot, it appears at the unit's own position. Type -1 means no
// effect.
void CMoveable::MakeMuzzleEffect(int32_t effectType, int32_t placement, int32_t traceTag)
{
    if (effectType == -1)
        return;
    CShort3 offset(0, 0, 0);
    if (placement == MuzzleAtHookPoint)
        GetRotatedHookPoint(attackPose, offset);
    else if (CShort3 slot; placement == MuzzleAtMeshSlot && m_pMesh != nullptr &&
                           m_pMesh->GetSlotPos(MuzzleMeshSlot, m_dir.x, slot) != 0 && slot.x != CMeshInfo::UnusedSlot)
        offset = slot;
    const CShort3 at(static_cast<int16_t>(m_ptLoc.GetUX() + offset.GetUX()),
                     static_cast<int16_t>(m_ptLoc.GetUY() + offset.GetUY()),
                     static_cast<int16_t>(m_ptLoc.GetUZ() + offset.GetUZ()));
    // The reference returned by the creating call is given up at once, since nothing here keeps
    // the effect.
    if (CExpl* effect = CExpl::MakeOfType(effectType, traceTag, at, m_dir, GetPlayerMask()))
        effect->Release();
}

// Picks the animation, pose and action frame of the next shot from the attack kind, the target's
// height and the aim hint. For kinds 1 to 3 each branch draws one random number, even where the
// choice is fixed, so the number of draws does not depend on the branch.
void CMoveable::ChooseFireAnimation()
{
    int32_t animation = -1;
    int32_t pose = 0;
    if (attackKind == 1 || attackKind == 2)
    {
        // The alternate stance changes only kind 1.
        const FireVariants& v = attackKind == 2                                  ? VariantsKind2
                                : (m_dwMoveFlags & MoveAlternateStance) != 0 ? VariantsAlternate
                                                                                 : VariantsKind1;
        bool low = false;
        if (targetIsObject != 0 && attackTarget != nullptr)
        {
            CMoveable* targetUnit = attackTarget->AsMoveable();
            CShort3 aim;
            CWeapon::AimPointOf(attackTarget, aim);
            // A sleeping unit counts as low at any height. Otherwise, for a unit at height 100, an
            // aim point at 115 is low and one at 116 is not.
            low = (targetUnit != nullptr && (targetUnit->m_dwMoveFlags & MoveAsleep) != 0) ||
                  static_cast<int32_t>(aim.GetUZ()) < static_cast<int32_t>(m_ptLoc.GetUZ()) + LowTargetHeight;
        }
        if (low)
        {
            GameRand3(TagLowTarget);
            animation = v.low;
        }
        else if (v.count <= 1)
            animation = v.first + GameRand3(TagAnyVariant) % v.count;
        else if (attackPose >= v.firstPose && attackPose <= v.firstPose + v.count - 1)
        {
            // Avoids showing the same variant twice running by drawing from one fewer and stepping
            // over the last one. After pose 4 of kind 1, which is animation 45, draws of 44, 45
            // and 46 become 44, 46 and 47.
            animation = v.first + GameRand3(TagOtherVariant) % (v.count - 1);
            if (animation >= v.first - v.firstPose + attackPose)
                ++animation;
        }
        else
            animation = v.first + GameRand3(TagAnyVariant) % v.count;
        // The pose follows from the animation: 46 of kind 1 gives pose 5.
        pose = v.firstPose + (animation - v.first);
    }
    else if (attackKind == 3)
    {
        // The aim hint names the first animation of a group: 59 or 60, 61 or 62, and 63 alone.
        // Other hints use the first group.
        if (aimHint == ThrowLong)
            animation = ThrowLong + GameRand3(TagThrowLong) % 2;
        else if (aimHint == ThrowMiddle)
            animation = ThrowMiddle + GameRand3(TagThrowMiddle) % 2;
        else if (aimHint == ThrowShort)
        {
            GameRand3(TagThrowShort);
            animation = ThrowShort;
        }
        else
            animation = ThrowLong + GameRand3(TagThrowOther) % 2;
        pose = animation - ThrowPoseOffset;
    }
    else if (attackKind >= 4 && attackKind <= 7)
    {
        animation = OwnKindAnimationBase + attackKind;
        pose = OwnKindPoseBase + attackKind;
    }
    if (animation < 0)
    {
        // No animation: the shot is attempted at once.
        attackPose = 0;
        // The current frame is both the action frame and the last one, so FireStep tries the shot
        // and ends the volley in one call.
        m_wAnimLast = GetAnimFrame(0);
        actionFrame = GetAnimFrame(0);
        return;
    }
    attackPose = pose;
    actionFrame = GetActionFrame(pose) & 0xFFFF;
    StartAnimation(animation);
}

// Runs one tick of the firing animation and attempts the shot when the action frame is shown. The
// volley ends on the last frame; if that is also the action frame, both happen in this call.
int32_t CMoveable::FireStep(int32_t state, int32_t dropTargetAtEnd)
{
    TurnToTarget(0);
    const bool onFireFrame = GetAnimFrame(0) == actionFrame;
    if (onFireFrame)
    {
        CTimerScope fireTimer(GetUnitTimers().fireMissile);
        CWeapon* active = GetActiveWeapon();
        const int32_t checkReload =
            active != nullptr && IsBoundToMagic(active) && (shotsLeft == 0 || shotsLeft == 1) ? 0 : 1;
        CMagic* magic = active != nullptr && IsBoundToMagic(active) ? ShotMagic(*this, active) : nullptr;
        if (active != nullptr && active->CanFire(checkReload) != 0 && IsBoundToMagic(active) &&
            (magic == nullptr || magic->IsAvailable() == 0))
        {
            // The magic that pays for the shot is gone: the shot counts, nothing leaves.
            if (shotsLeft > 0)
                --shotsLeft;
        }
        else if (active != nullptr && active->CanFire(checkReload) != 0)
        {
            // Read before the flags are cleared below, because the shot needs to know it.
            const auto fireFlag = static_cast<int32_t>(m_dwMoveFlags & MoveFireFlag);
            if (active->FireAndReload(attackKind, attackPose, fireFlag) != 0)
            {
                active->SetStateFlagsAndTick(WeaponVisualShot);
                if (shotsLeft > 0)
                    --shotsLeft;
                // The magic is charged only for a shot that really left.
                if (magic != nullptr)
                    magic->PayForShot();
            }
            else
            {
                // In close combat the weapon shows its stroke even when the blow fails.
                if (active->GetFireMode() == CloseCombatMode)
                    active->SetStateFlagsAndTick(WeaponVisualShot);
                // A step of 2 or -2 marks a failed shot. The rest of the animation is then cut
                // short below, keeping its direction.
                m_wAnimDelta = static_cast<int16_t>(m_wAnimDelta == 1 ? 2 : -2);
            }
            m_dwMoveFlags &= ~AttackUnitFlags;
        }
    }
    const uint16_t frame = GetAnimFrame(0);
    if (std::abs(m_wAnimDelta) != 2)
    {
        if (frame == m_wAnimLast)
            return EndVolley(state, dropTargetAtEnd);
        AdvanceAnimationFrame();
        return 1;
    }
    if (frame == m_wAnimLast)
        return EndVolley(state, dropTargetAtEnd);
    if (onFireFrame)
    {
        // After a failed shot the animation jumps halfway and then to the end: from action frame
        // 10 with last frame 20 it shows 15, then 20, and then the volley ends.
        const auto middle = static_cast<uint16_t>((m_wAnimLast + frame) / 2);
        if (middle < GetChannelLength(0))
            SetAnimFrame(0, middle);
        // When the last frame is the very next one, the middle rounds down to the action frame
        // itself. Moving on keeps the next tick from attempting the shot again.
        if (GetAnimFrame(0) == actionFrame)
            AdvanceAnimationFrame();
    }
    else if (m_wAnimLast < GetChannelLength(0))
        SetAnimFrame(0, m_wAnimLast);
    return 1;
}

// Closes one volley: the attack ends when no shots are left or a level-up animation waits, and
// otherwise aiming resumes for the next shot.
int32_t CMoveable::EndVolley(int32_t state, int32_t dropTargetAtEnd)
{
    CWeapon* active = GetActiveWeapon();
    // The last shot of a weapon bound to magic starts no reload, matching the reload check that
    // was left out before firing.
    if (active != nullptr && !(IsBoundToMagic(active) && (shotsLeft == 0 || shotsLeft == 1)))
        active->RestartReload();
    if (shotsLeft == 0)
    {
        EndAttack(state, 0, dropTargetAtEnd, 0);
        return 1;
    }
    if (pendingSpecialAnim >= 0)
    {
        EndAttack(state, 0, dropTargetAtEnd, 0);
        m_flags |= FlagSpecialAnimation;
        return 1;
    }
    SetState(StateAttackAim);
    return 1;
}

// Runs one tick of lowering the weapon. When the last frame is shown, the unit either returns to
// idle or plays a waiting level-up animation.
int32_t CMoveable::LowerWeaponStep()
{
    if (GetAnimFrame(0) != m_wAnimLast)
    {
        // The shortened end jumps straight to the last frame, so the next tick finishes the state.
        if (actionFrame != 0)
        {
            if (m_wAnimLast < GetChannelLength(0))
                SetAnimFrame(0, m_wAnimLast);
            SettleFacing(1);
        }
        else
        {
            AdvanceAnimationFrame();
            SettleFacing(0);
        }
        return 1;
    }
    // Clears what is left of the turn, so that a later movement does not start from old step
    // counters.
    m_stepDFacing = 0;
    m_targetFacing = m_dir.x;
    m_turnBase = m_dir.x;
    m_wStepLeft = m_wStepTicks = 0;
    if (pendingSpecialAnim < 0)
    {
        ResumeRegeneration();
        SetYielding(1);
        if ((TypeFlags() & TypeFlagAnimatedTurning) != 0)
        {
            // An idle unit of a type that turns by animation must stand at a rounded facing.
            m_dir.x = static_cast<uint8_t>(RoundFacing(m_dir.x));
            m_targetFacing = m_dir.x;
        }
        SetState(StateIdle);
        return 0;
    }
    m_flags |= FlagSpecialAnimation;
    MakeLevelUpEffect();
    StartAnimation(AnimSpecialBase + pendingSpecialAnim);
    // Cleared once started, so the animation plays only once. The unit does not yield or
    // regenerate until it is over.
    pendingSpecialAnim = -1;
    SetYielding(0);
    ClearRegenFlag();
    SetStateQuiet(StateAnimationToIdle);
    return 1;
}

namespace
{

// A level-up word of the unit's type. Builders and harvesters keep words of their own where other types keep these
// (the builder's work words, the harvester's link), so they have none.
int32_t LevelUpWord(const CMoveable& unit, int32_t field, int32_t fallback)
{
    const uint32_t classId = unit.GetClassId();
    if (IsA(classId, ClassIds::Builder) || IsA(classId, ClassIds::Harvester))
        return fallback;
    return unit.UnitTypeValue(field, fallback);
}

} // namespace

void CMoveable::OnExperienceLevelChanged(int32_t level)
{
    CActive::OnExperienceLevelChanged(level);
    PlayLevelUpEffect();
}

// Shows the level-up effect, with an animation if the type names one. An idle unit plays it at
// once. Otherwise the number waits in pendingSpecialAnim, where a further level-up overwrites it,
// and the effect waits with it.
void CMoveable::PlayLevelUpEffect()
{
    const int32_t animation = LevelUpWord(*this, FieldLevelUpAnimation, LevelUpEffectOnly) & 0xF;
    if (animation == LevelUpEffectOnly)
    {
        MakeLevelUpEffect();
        return;
    }
    if (GetState() != StateIdle)
    {
        pendingSpecialAnim = static_cast<int8_t>(animation);
        return;
    }
    m_flags |= FlagSpecialAnimation;
    MakeLevelUpEffect();
    StartAnimation(AnimSpecialBase + animation);
    SetYielding(0);
    ClearRegenFlag();
    SetStateQuiet(StateAnimationToIdle);
}

// Shows the effect for the unit's present level. The type's word holds a category in its upper
// half and an entry in its lower half, and -1 means no effect.
void CMoveable::MakeLevelUpEffect()
{
    const int32_t effect = LevelUpWord(*this, FieldLevelUpEffect, -1);
    if (effect == -1)
        return;
    int32_t type = effect;
    const int32_t level = GetExperienceLevel();
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    const int32_t category = (effect >> 16) & 0x7FFF;
    // The entry is replaced by the level minus one when the category has that many: word
    // 0x00050000 at level 3 becomes 0x00050002. Without such an entry the word is used as it
    // stands.
    if (level >= 1 && category < categories.GetSize() && categories[category].GetCount() > level - 1)
        type = static_cast<int32_t>((static_cast<uint32_t>(effect) & 0xFFFF0000u) | static_cast<uint32_t>(level - 1));
    CShort3 at = m_ptLoc;
    // The effect moves to the mesh slot only when the type asks for it and the slot is in use;
    // otherwise it stays at the unit's position.
    if (CShort3 slot; LevelUpWord(*this, FieldLevelUpEffectAtSlot, 0) == 1 && m_pMesh != nullptr &&
                      m_pMesh->GetSlotPos(MuzzleMeshSlot, m_dir.x, slot) != 0 && slot.x != CMeshInfo::UnusedSlot)
        at = CShort3(static_cast<int16_t>(m_ptLoc.GetUX() + slot.GetUX()),
                     static_cast<int16_t>(m_ptLoc.GetUY() + slot.GetUY()),
                     static_cast<int16_t>(m_ptLoc.GetUZ() + slot.GetUZ()));
    if (C1020411* shown = C1020411::MakeOfType(type, LevelUpEffectTag, at, m_dir, GetPlayerMask()))
    {
        // It rides with the unit at its offset and goes when the unit dies.
        shown->SetTarget(this, 1, 0);
        shown->Release();
    }
}
