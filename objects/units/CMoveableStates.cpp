// The unit's state machine: one tick of work per state, the start of pending orders and the break-off of a running
// activity for a new order.
#include "app/state/GameFlowValues.h"
#include "app/state/GameStateClock.h"
#include "core/CTimerTable.h"
#include "core/GameRandom.h"
#include "objects/CParRecord.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitTimers.h"
#include "players/CPlayer.h"
#include "world/route/RegionGraph.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Object flag bits the states use.
constexpr uint32_t ObjectFlagChanged = 0x100;
constexpr uint32_t ObjectFlagBit9 = 0x200;
// Unit flags cleared when an attack is broken off.
constexpr uint32_t MoveAttackFlags = 0x10000000 | 0x40000000;
constexpr uint32_t MoveAirStopFlags = 0x1 | 0x20;
constexpr uint32_t MoveHeldPosture = 0x8000;
// Type flags (word 92).
constexpr uint32_t TypeFlagNoSleepLean = 0x400;
constexpr uint32_t TypeFlagEightDirections = 0x10000;
// All eight bits are set, so Stand finds bit 0 first and uses animation 0.
constexpr uint8_t AllWalkVariants = 255;

// Animations of the states.
enum : int32_t
{
    AnimCamouflagedIdle = 4,
    AnimCamouflageIn = 32,
    AnimCamouflageOut = 33,
    AnimLieDown = 34,
    AnimSleeping = 35,
    AnimWakeUp = 36,
    AnimSpecialFirst = 74,
    AnimActAtPoint = 78,
    AnimActAtPoint2 = 79,
};
// Action frames of the point actions.
constexpr int32_t ActionFramePoint = 26;
constexpr int32_t ActionFramePoint2 = 27;
// Voice lines of sleep.
constexpr int32_t VoiceSleep = 11;
constexpr int32_t VoiceWake = 12;
// Random draws of the sleep animations (their values are not used; peers compare the draws).
constexpr int32_t TagFallAsleep = 8352;
constexpr int32_t TagSleepAgain = 8375;
// Route options and the flyer levels of the orders.
constexpr int32_t OptionsAll = 0xFFFF;
// OptionsAll without the three bits 0x7000.
constexpr int32_t OptionsNoSequence = 0x8FFF;

// Moves by one a tick: 5 becomes 4, -5 becomes -4, and 0 stays, so a lean never swings past level.
int8_t TowardZero(int8_t value)
{
    return static_cast<int8_t>(value > 0 ? value - 1 : value < 0 ? value + 1 : 0);
}

// Relies on the attack states being numbered without a gap; a new one must lie between the first
// and the last to be broken off properly.
bool InAttack(int32_t state)
{
    return state >= CMoveable::StateAttackFirst && state <= CMoveable::StateAttackLast;
}
} // namespace

// All three conditions must hold. A flying unit with MoveFlightOff set is moved by the ground
// steps in StepMoving and uses the order's own level in StartOrder.
bool CMoveable::IsFlyer()
{
    return GetMovementKind() == MovementFlying && (m_dwMoveFlags & MoveFlightOff) == 0 && IsFlying() != 0;
}

// Sets the range and direction that AdvanceAnimationFrame and AnimationEnded work with. A range
// from 20 to 12 is played backwards with a delta of -1.
void CMoveable::StartAnimation(int32_t number)
{
    const UnitAnimation animation = GetAnimation(number);
    m_wAnimFirst = static_cast<uint16_t>(animation.first);
    m_wAnimLast = static_cast<uint16_t>(animation.last);
    // A first frame the channel lacks leaves the current frame in place, though the range is
    // already set.
    if (m_wAnimFirst < GetChannelLength(0))
        SetAnimFrame(0, m_wAnimFirst);
    m_wAnimDelta = m_wAnimLast < m_wAnimFirst ? -1 : 1;
}

void CMoveable::AdvanceAnimationFrame()
{
    // Going back from frame 0 wraps to 65535, which fails the length test, so the frame stays put
    // instead of running out of the channel.
    const uint16_t next = static_cast<uint16_t>(GetAnimFrame(0) + m_wAnimDelta);
    if (next < GetChannelLength(0))
        SetAnimFrame(0, next);
}

bool CMoveable::AnimationEnded() const
{
    // An exact match is enough because the frame moves by one. The states test this before they
    // advance, so the last frame stays for a tick before the state ends.
    return GetAnimFrame(0) == m_wAnimLast;
}

void CMoveable::Stand()
{
    int32_t number = 0;
    if ((m_dwMoveFlags & MoveCamouflaged) != 0)
        number = AnimCamouflagedIdle;
    else
    {
        // The lowest set bit among the first four picks the standing animation; with none set it
        // stays 0.
        for (int32_t bit = 0; bit < 4; ++bit)
        {
            if ((m_walkVariants & (1u << bit)) != 0)
            {
                number = bit;
                break;
            }
        }
    }
    const uint16_t frame = static_cast<uint16_t>(GetAnimation(number).first);
    if (frame < GetChannelLength(0))
        SetAnimFrame(0, frame);
    // With the last frame equal to the shown one, AnimationEnded is true at once, so no earlier
    // animation seems to be still running.
    m_wAnimLast = frame;
}

// The full change of state. SetStateQuiet writes only the number and skips the script sleep reset,
// the flag and the base class's work.
void CMoveable::SetState(int32_t state)
{
    if (state == StateIdle)
        SetScriptSleep(0);
    m_flags &= ~ObjectFlagBit9;
    CScriptedActive::SetState(state);
}

void CMoveable::SetStateQuiet(int32_t state)
{
    m_nState = state;
}

void CMoveable::ResetOrders()
{
    CScriptedActive::ResetOrders();
    InterruptActivity(1);
    m_walkVariants = AllWalkVariants;
    m_flags |= ObjectFlagBit6;
    m_dwMoveFlags &= ~MoveHeldPosture;
}

// One tick of work. Idle and wait are finished early; other states share the height change and
// then reach the switch. The answer 0 means a state from FirstSubclassState on, which has no work
// here.
int32_t CMoveable::StepState()
{
    UnitTimers& timers = GetUnitTimers();
    CTimerScope whole(timers.subState);
    const int32_t body = GetBodyKind();

    // The body's own motion.
    if (body == 3 && ((m_dwMoveFlags & MoveOnItsWay) != 0 || m_airRoute != 0))
        m_dir.x = static_cast<uint8_t>(m_dir.x + 2);
    else if (body == 2)
    {
        // The phase is a byte and wraps round by itself. A rate of 120 adds 20 a tick.
        m_bySpinPhase = static_cast<uint8_t>(m_bySpinPhase + m_wSpinRate / 6);
        // Faster spin shows a later block of eight frames: a rate of 100 is band 2 and shows frame
        // 16, and above 108 it is frame 24.
        const int32_t band = m_wSpinRate > 108 ? 3 : m_wSpinRate > 96 ? 2 : m_wSpinRate > 84 ? 1 : 0;
        if (8 * band < GetChannelLength(0))
            SetAnimFrame(0, static_cast<uint16_t>(8 * band));
    }
    // While the unit moves or turns, the lean is left alone, so it only dies away in the other
    // states.
    if (m_nState != StateMove && m_nState != StateTurning)
    {
        // The lean settles; the sway roll shows it while a flyer holds its bands, and on a floating unit.
        if (IsFlyer())
        {
            m_lean = TowardZero(m_lean);
            if (body != 3 && m_airRoute > 15)
                m_swayRoll = static_cast<uint8_t>(m_lean);
        }
        if (GetRollMode() == RollFloats)
        {
            m_lean = TowardZero(m_lean);
            m_swayRoll = static_cast<uint8_t>(m_lean);
        }
        // For this body m_wAnimLast serves as the lower limit of the spin rate, which falls by one
        // a tick until it gets there.
        if (body == 2 && m_wSpinRate > m_wAnimLast)
            --m_wSpinRate;
    }

    SyncGroupStart();

    if (m_nState == StateIdle || m_nState == StateWait)
    {
        // Noted before the base step runs, so a change of state inside it can't alter which branch
        // follows.
        const bool waiting = m_nState == StateWait;
        CScriptedActive::StepState();
        m_flags &= ~ObjectFlagBit9;
        if (waiting)
        {
            EndSpecialAction();
            return 1;
        }
        // An idle unit does nothing else until its height change is over, as this returns before
        // IdleStep.
        if ((m_dwMoveFlags & MoveHeightChange) != 0)
        {
            if (m_wHeightTicks != 0)
            {
                // The height is reckoned back from the target: with target 100, a change of 40 and
                // 5 of 10 ticks left, it is 100 - 5 * 40 / 10 = 80.
                --m_wHeightTicks;
                if (m_wHeightTicks == 0)
                {
                    // The target is written directly at the end, so rounding on the way leaves no
                    // error.
                    m_ptLoc.z = static_cast<int16_t>(m_stepTargetZ);
                    m_dwMoveFlags &= ~MoveHeightChange;
                }
                else if (m_wHeightTotal != 0)
                    m_ptLoc.z = static_cast<int16_t>(m_stepTargetZ - m_wHeightTicks * m_stepDZ / m_wHeightTotal);
            }
            else
                m_dwMoveFlags &= ~MoveHeightChange;
            return 1;
        }
        IdleStep(1);
        return 1;
    }
    if (m_nState >= FirstSubclassState)
        return 0;

    // The height change runs under every other state.
    if ((m_dwMoveFlags & MoveHeightChange) != 0)
    {
        const bool running = m_wHeightTicks != 0;
        if (running)
            --m_wHeightTicks;
        // When one change ends, StartHeightChange is asked for another; the flag falls only if
        // there is none. The idle branch doesn't chain changes like this.
        if (m_wHeightTicks == 0)
        {
            if (running)
                m_ptLoc.z = static_cast<int16_t>(m_stepTargetZ);
            if (StartHeightChange(1) == 0)
                m_dwMoveFlags &= ~MoveHeightChange;
        }
        else if (m_wHeightTotal != 0)
            m_ptLoc.z = static_cast<int16_t>(m_stepTargetZ - m_wHeightTicks * m_stepDZ / m_wHeightTotal);
    }
    EndSpecialAction();

    switch (m_nState)
    {
        case StateHoverIdle:
            HoverIdleStep();
            break;
        case StatePlayToEnd:
        case StateCamouflaging:
            if (AnimationEnded())
                SetState(StateIdle);
            else
                AdvanceAnimationFrame();
            break;
        case StateToSleepSpot:
            // The unit lies down once its walk to the spot has ended.
            StepToPostureSpot();
            // MoveOnWay must be clear, so a unit still between cells doesn't lie down there.
            if ((m_dwMoveFlags & MoveOnWay) == 0 && !IsFlyer())
                SetStateQuiet(StateLyingDown);
            break;
        case StateLyingDown:
            if (AnimationEnded())
            {
                // The draw must stay even though its value is dropped: leaving it out would shift
                // the random sequence against the other peers.
                GameRand3(TagFallAsleep);
                StartAnimation(AnimSleeping);
                SetState(StateAsleep);
            }
            else
                AdvanceAnimationFrame();
            if ((TypeFlags() & TypeFlagNoSleepLean) == 0)
                UpdatePostureLean();
            break;
        case StateAsleep:
            // Sleep has no end of its own: the animation is started again each time it runs out,
            // until an order wakes the unit.
            if (AnimationEnded())
            {
                GameRand3(TagSleepAgain);
                StartAnimation(AnimSleeping);
                SetState(StateAsleep);
            }
            else
                AdvanceAnimationFrame();
            break;
        case StateWaking:
            if (AnimationEnded())
            {
                // The state leaves the sleeping range before the posture is taken off, since
                // IsAsleep counts StateWaking too. The full SetState then does the rest of the
                // change.
                SetStateQuiet(StateIdle);
                SetPosture1(0);
                SetState(StateIdle);
            }
            else
            {
                AdvanceAnimationFrame();
                if ((TypeFlags() & TypeFlagNoSleepLean) == 0)
                    UpdatePostureLean();
            }
            break;
        case StateUncamouflaging:
            if (AnimationEnded())
            {
                // The posture goes only after the whole animation, whereas order 17 sets
                // MoveCamouflaged at its start. The standing frame is chosen after that.
                SetPosture2(0);
                SetStandingFrame(1);
                SetState(StateIdle);
            }
            else
                AdvanceAnimationFrame();
            break;
        case StateMove:
        case StateTurning:
        {
            CTimerScope moving(timers.subStateMoving);
            StepMoving();
            break;
        }
        case StateAirStop:
            // Zero means the flight step is over; until then the state is kept.
            if (AdvanceFlightStep() == 0)
            {
                m_dwMoveFlags &= ~MoveAirStopFlags;
                SetState(StateIdle);
            }
            break;
        case StateAttackFirst:
        case StateAttackAim:
        case StateAttackFire:
        case StateAttackReload:
        case StateAttackLast:
        {
            CTimerScope attack(timers.subStateAttack);
            ExecuteAttackSubState(m_nState, 1, 0, 0, 0);
            break;
        }
        case StateAbility:
            AbilityStep();
            break;
        case StateTimedAnimation:
            StepTimedAnimation();
            break;
        case StateAnimationToIdle:
            if (AnimationEnded())
            {
                SetYielding(1);
                ResumeRegeneration();
                m_flags &= ~ObjectFlagBit9;
                SetState(StateIdle);
            }
            else
                AdvanceAnimationFrame();
            break;
        case StateActAtPoint:
        case StateActAtPoint2:
        case StateActAtPoint3:
            // The action happens on the tick that finds its frame showing, before the end test, so
            // it also works when that frame is the last one.
            if (GetAnimFrame(0) == actionFrame)
            {
                // Read back as unsigned, which undoes the narrowing in StartOrder: a cell of 40000
                // is stored as -25536 and becomes 40000 again.
                const int32_t x = static_cast<uint16_t>(actionPoint.x);
                const int32_t y = static_cast<uint16_t>(actionPoint.y);
                const int32_t level = static_cast<uint16_t>(actionPoint.z);
                if (m_nState == StateActAtPoint)
                    ActAtPoint(x, y, level, m_actionTypeId);
                else if (m_nState == StateActAtPoint2)
                    ActAtPoint2(x, y, level);
                else
                    ActAtPoint3(x, y, level);
            }
            if (AnimationEnded())
            {
                SetYielding(1);
                SetState(StateIdle);
            }
            else
                AdvanceAnimationFrame();
            break;
        default:
            break;
    }
    return 1;
}

void CMoveable::UpdatePostureLean()
{
    // The ground tilt is taken afresh; the sleep animation's share of it is a matter of drawing (GetDisplayTilt).
    if (IsFlyer())
        return;
    RefollowGround();
}

// Scales the stored tilt for drawing while the unit lies down or wakes, without changing the
// stored value. Returns 1 if it scaled and 0 if the plain tilt holds; both outputs are filled
// either way.
int32_t CMoveable::GetDisplayTilt(uint8_t& pitch, uint8_t& roll)
{
    pitch = m_dir.y;
    roll = m_dir.z;
    if ((m_nState != StateLyingDown && m_nState != StateWaking) || IsFlyer() ||
        (TypeFlags() & TypeFlagNoSleepLean) != 0)
        return 0;
    const bool lyingDown = m_nState == StateLyingDown;
    const int32_t first = GetAnimation(lyingDown ? AnimLieDown : AnimWakeUp).first;
    const int32_t span = std::abs(m_wAnimLast - first);
    // An animation of one frame has no progress to measure, and the division below would be by
    // zero.
    if (span == 0)
        return 0;
    // Capped at the span, because the shown frame may lie outside the animation's range.
    const int32_t left = std::min(std::abs(m_wAnimLast - static_cast<int32_t>(GetAnimFrame(0))), span);
    // The tilt grows while lying down and shrinks while waking. With a span of 10, 4 frames left
    // and a pitch of 20, lying down shows 12 and waking 8.
    const int32_t part = lyingDown ? span - left : left;
    // The angle byte is read as signed, so a slight backward tilt of 250 counts as -6 and scales
    // towards level.
    pitch = static_cast<uint8_t>(static_cast<int8_t>(pitch) * part / span);
    roll = static_cast<uint8_t>(static_cast<int8_t>(roll) * part / span);
    return 1;
}

uint32_t CMoveable::TypeFlags() const
{
    // Without a type record no flag is set, so sleep and type-given camouflage are refused.
    return m_pTypeRecord != nullptr ? static_cast<uint32_t>(m_pTypeRecord->GetInt(FieldUnitFlags)) : 0;
}

void CMoveable::StepMoving()
{
    // Kept so that a unit that goes on after planning re-enters the same state, move or turning.
    const int32_t state = m_nState;
    if (!IsFlyer())
    {
        // A nonzero answer means the current step is still running; the next one is planned only
        // at its end.
        if (AdvanceStep() != 0)
            return;
        PlanNextStep();
        // MoveKeepState tells that planning has settled the state itself, so it must not be
        // overwritten here.
        if ((m_dwMoveFlags & MoveKeepState) == 0)
            SetState((m_dwMoveFlags & MoveOnItsWay) != 0 ? state : StateIdle);
        return;
    }
    if (AdvanceFlightStep() != 0)
        return;
    PlanNextFlightStep();
    if ((m_dwMoveFlags & MoveKeepState) != 0)
        return;
    // The order of these tests matters: going on comes first, then landing, then a height change
    // still to be made in the same state. Only then does the unit rest, hovering if its body kind
    // is 1.
    if ((m_dwMoveFlags & MoveOnItsWay) != 0)
        SetState(state);
    else if ((m_dwMoveFlags & MoveLandAfterFlight) != 0)
    {
        if ((m_dwMoveFlags & MoveHeightChange) == 0)
            StartHeightChange(1);
        SetState(StateIdle);
    }
    else if (StartHeightChange(0) != 0)
        SetState(state);
    else if (GetBodyKind() == 1)
        SetState(StateHoverIdle);
    else
        SetState(StateIdle);
}

// Takes the pending order only when the state allows it. Otherwise it breaks off the activity and
// returns with the order untaken, so a later call can start it.
void CMoveable::StartPendingOrder()
{
    const int32_t kind = m_order.nKind;
    const int32_t state = m_nState;
    // Kind 22 is left out on purpose of the branch: it skips the state test and goes straight to
    // StartOrder, which lets it fire during StateAttackAim.
    const bool unitKind = (kind >= 2 && kind <= 21) || (kind >= 23 && kind <= 30) || kind == 36;
    if (unitKind)
    {
        switch (state)
        {
            case StateIdle:
            case StateHoverIdle:
            case StatePlayToEnd:
            case StateWaking:
            case StateCamouflaging:
            case StateUncamouflaging:
            case StateMove:
            case StateTurning:
                break;
            case StateWait:
                EndSpecialAction();
                CScriptedActive::StartPendingOrder();
                return;
            default:
                if (state >= FirstSubclassState)
                {
                    EndSpecialAction();
                    CScriptedActive::StartPendingOrder();
                }
                else
                    InterruptActivity(0);
                return;
        }
    }
    else if (kind != 22)
    {
        // Orders of other kinds belong to the base class, which gets them only when none of this
        // class's own activities is running.
        if (state >= StateHoverIdle && state < FirstSubclassState)
            InterruptActivity(0);
        else
            CScriptedActive::StartPendingOrder();
        return;
    }

    EndSpecialAction();
    ScriptOrder order;
    TakePendingOrder(&order);
    StartOrder(order, state);
    // TakePendingOrder leaves the order's object reference with this local, so it is given back
    // here. Whatever StartOrder keeps needs a reference of its own.
    if (order.pObject != nullptr)
        order.pObject->Release();
}

void CMoveable::StartOrder(const ScriptOrder& order, int32_t state)
{
    const bool flyer = IsFlyer();
    const int32_t x = order.x;
    const int32_t y = order.y;
    const int32_t level = order.level;
    // A flyer gets the flight level fixed by the order kind, and the level named in the order
    // counts only for ground units.
    const auto move = [&](int32_t flyerLevel, int32_t facing, int32_t options, int32_t retry)
    {
        SetupMove(x, y, flyer ? flyerLevel : level, facing, options, retry);
        SetYielding(1);
        SetStateQuiet(StateMove);
    };
    switch (order.nKind)
    {
        case 2:
        case 6:
            move(2, NoFacing, OptionsAll, FixedDestination);
            break;
        case 3:
        case 7:
            move(2, NoFacing, OptionsNoSequence, FixedDestination);
            break;
        case 4:
            move(1, order.wParam, OptionsAll, FixedDestination);
            break;
        case 5:
            move(1, order.wParam, OptionsNoSequence, FixedDestination);
            break;
        case 8:
            move(3, NoFacing, OptionsAll, FixedDestination);
            break;
        case 9:
            move(3, NoFacing, OptionsNoSequence, FixedDestination);
            break;
        case 10:
            // Here wParam takes the place of FixedDestination as the last argument; in kinds 4, 5
            // and 36 it is the facing.
            move(2, NoFacing, OptionsAll, order.wParam);
            break;
        case 11:
            SetStateQuiet(StartAirStop(order.wParam) != 0 ? static_cast<int32_t>(StateAirStop) : StateIdle);
            break;
        case 12:
            // No destination cell is given, so only the facing in wParam is carried out.
            SetupMove(NoCell, NoCell, flyer ? 2 : NoCell, order.wParam, OptionsAll, FixedDestination);
            SetStateQuiet(StateTurning);
            break;
        case 13:
            PlanStop();
            SetYielding(1);
            SetStateQuiet(StateMove);
            break;
        case 14:
            // For a ground unit the order is used up without any effect, and its state stays as it
            // was.
            if (flyer)
            {
                SetYielding(1);
                SetupMove(NoCell, NoCell, 1, NoFacing, OptionsAll, FixedDestination);
                SetStateQuiet(StateMove);
            }
            break;
        case 15:
            if (CanSleep() != 0)
                StartSleepOrder(flyer);
            break;
        case 16:
            if (IsAsleep() != 0)
            {
                StartAnimation(AnimWakeUp);
                PlayVoice(VoiceWake);
                SetStateQuiet(StateWaking);
            }
            break;
        case 17:
            if (CanCamouflageNow() != 0)
            {
                // The flag is set at the start of the animation, so the unit counts as camouflaged
                // while still changing.
                if (IsCamouflaged() == 0)
                    m_dwMoveFlags |= MoveCamouflaged;
                m_flags |= ObjectFlagChanged;
                StartAnimation(AnimCamouflageIn);
                SetStateQuiet(StateCamouflaging);
            }
            break;
        case 18:
            if (IsCamouflaged() != 0)
            {
                StartAnimation(AnimCamouflageOut);
                SetStateQuiet(StateUncamouflaging);
            }
            break;
        case 19:
            if (order.pObject != nullptr)
                BeginAttackObject(order.pObject, static_cast<int16_t>(order.wParam));
            break;
        case 20:
            BeginAttackPoint(x, y, level, static_cast<int16_t>(order.wParam));
            break;
        case 21:
            EndAttack(state, 1, 1, 0);
            break;
        case 22:
            // In any other state the order is dropped, so it can't start an attack by itself.
            if (state == StateAttackAim)
                SetStateQuiet(StateAttackFire);
            break;
        case 23:
            BeginAbility(order.wParam);
            break;
        case 24:
            if (order.pObject != nullptr)
                BeginAbilityOnObject(order.wParam, order.pObject);
            break;
        case 25:
            BeginAbilityAtPoint(order.wParam, x, y, level, -1);
            break;
        case 26:
            BeginAbilityAtPoint(order.wParam, x, y, level, order.wAux1);
            break;
        case 27:
            // The order's x picks the animation: 2 plays 74 + 2 = 76. The next lines reuse attack
            // fields for the animation's settings, among them the loop flag that StopAnimation
            // reads from aimHint.
            StartAnimation(AnimSpecialFirst + x);
            attackKind = x;
            aimHint = y;
            attackPose = level;
            shotsLeft = order.wAux1;
            // A network game counts game ticks, so every peer ends the animation at the same tick; a single-player
            // game the milliseconds of the game-state clock (real time while paced).
            m_tAnimStart = IsNetGame() != 0 ? uint64_t{g_nGameTick.load()}
                                            : static_cast<uint64_t>(gamestateclock::Milliseconds());
            // Yielding is switched off for the length of the animation; StopAnimation, for one,
            // switches it on again.
            SetYielding(0);
            SetStateQuiet(StateTimedAnimation);
            break;
        case 28:
        case 29:
        case 30:
            StartAnimation(order.nKind == 29 ? AnimActAtPoint2 : AnimActAtPoint);
            // The frame is looked up once here, and StepState compares the shown frame with it
            // each tick. Kinds 28 and 30 share animation and frame.
            actionFrame = GetActionFrame(order.nKind == 29 ? ActionFramePoint2 : ActionFramePoint);
            actionPoint = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
            // Only kind 28 passes a type on, since ActAtPoint alone takes one.
            if (order.nKind == 28)
                m_actionTypeId = order.typeId;
            SetYielding(0);
            SetStateQuiet(order.nKind == 28   ? StateActAtPoint
                          : order.nKind == 29 ? StateActAtPoint2
                                              : StateActAtPoint3);
            break;
        case 36:
            move(2, order.wParam, OptionsAll, FixedDestination);
            break;
        default:
            break;
    }
}

void CMoveable::StartSleepOrder(bool flyer)
{
    uint8_t facing = 0;
    // With no facing to be found, or MoveAsleep already set, the unit lies down at once. Otherwise
    // it first turns, and StateToSleepSpot lies it down afterwards.
    if (FindPostureFacing(facing) == 0 || (m_dwMoveFlags & MoveAsleep) != 0)
    {
        StartAnimation(AnimLieDown);
        SetStateQuiet(StateLyingDown);
        PlayVoice(VoiceSleep);
        SetPosture1(1);
        return;
    }
    SetStateQuiet(StateToSleepSpot);
    PlayVoice(VoiceSleep);
    SetupMove(NoCell, NoCell, flyer ? 2 : NoCell, facing, OptionsAll, FixedDestination);
    // Set before the unit lies down, so IsAsleep already answers yes during the turn.
    m_dwMoveFlags |= MoveAsleep;
    SetYielding(0);
    if (CPlayer* owner = GetPlayer())
        owner->SetInSleepingList(this, 1);
    m_flags |= ObjectFlagChanged;
}

// Breaks off only the states listed and attacks. Others, such as a timed animation, run on, and a
// new order has to wait for them.
void CMoveable::InterruptActivity(int32_t)
{
    switch (m_nState)
    {
        case StateLyingDown:
        case StateAsleep:
            StartAnimation(AnimWakeUp);
            // StartPendingOrder accepts StateWaking, so the waiting order can begin without the
            // wake-up animation having to finish.
            SetStateQuiet(StateWaking);
            PlayVoice(VoiceWake);
            break;
        case StateCamouflaging:
            StartAnimation(AnimCamouflageOut);
            SetStateQuiet(StateUncamouflaging);
            break;
        case StateMove:
        case StateTurning:
            // Turning is ended through StateMove too, so StepMoving winds up the planned stop in
            // both cases.
            PlanStop();
            SetStateQuiet(StateMove);
            break;
        default:
            if (InAttack(m_nState))
                EndAttack(m_nState, 1, 1, 0);
            break;
    }
}

// Cuts an activity off at once, with no closing animation, and answers 1 if the unit is now idle.
// A 0 means nothing was changed.
int32_t CMoveable::InterruptForOrder(ScriptOrder* order)
{
    if ((m_dwMoveFlags & MoveOnItsWay) != 0)
        return 0;
    if (InAttack(m_nState))
    {
        // An order to attack the present target again lets the attack run on instead of starting
        // it afresh.
        if (order != nullptr && order->nKind == 19 && order->pObject != nullptr && order->pObject == attackTarget)
            return 0;
        ReleaseField(attackTarget);
        ReleaseField(m_pOrderTarget);
        m_dwMoveFlags &= ~MoveAttackFlags;
        StopWeaponAiming();
        if ((TypeFlags() & TypeFlagEightDirections) != 0)
        {
            m_dir.x = static_cast<uint8_t>(RoundFacing(m_dir.x));
            // The wanted facing follows the rounded one, or the unit would turn back to the old
            // direction.
            m_targetFacing = m_dir.x;
        }
    }
    else if (m_nState == StateAbility)
    {
        abilityNumber = 255;
        abilityTargetKind = 255;
        ReleaseField(attackTarget);
    }
    else if (m_nState == StateAnimationToIdle)
        m_flags &= ~ObjectFlagBit9;
    else if (m_nState < StateActAtPoint || m_nState > StateActAtPoint3)
        return 0;
    SetYielding(1);
    // This still tests the state that was broken off, so it must come before the change to idle.
    // The point actions skip it.
    if (m_nState < StateActAtPoint)
        ResumeRegeneration();
    Stand();
    SetStateQuiet(StateIdle);
    return 1;
}

// Takes the field by reference so that it ends up null, and a second call does no harm.
void CMoveable::ReleaseField(CGeneric*& field)
{
    if (field != nullptr)
        field->Release();
    field = nullptr;
}

int32_t CMoveable::IsAsleep() const
{
    // The range runs from the way to the sleeping spot up to waking, so it relies on the order of
    // these states. The flag covers a sleeper in any other state.
    return (m_nState >= StateToSleepSpot && m_nState <= StateWaking) || (m_dwMoveFlags & MoveAsleep) != 0 ? 1 : 0;
}

int32_t CMoveable::CanSleep()
{
    constexpr uint32_t TypeFlagSleep = 0x10;
    if ((TypeFlags() & TypeFlagSleep) == 0 || (m_dwMoveFlags & MoveOnItsWay) != 0 || IsCamouflaged() != 0 ||
        m_nState != StateIdle)
        return 0;
    // A flyer may sleep only with no air route.
    if (IsFlyer() && m_airRoute != 0)
        return 0;
    return IsOnLand() ? 1 : 0;
}

int32_t CMoveable::CanCamouflage() const
{
    constexpr uint32_t TypeFlagCamouflage = 0x20;
    // The last modifier value can grant camouflage to a unit whose type lacks it.
    return (TypeFlags() & TypeFlagCamouflage) != 0 || m_modifiers[ModifierValues - 1] != 0 ? 1 : 0;
}

// Adds the conditions of the moment to CanCamouflage: the unit must be idle, awake and not on its
// way, and a flyer must have no air route.
int32_t CMoveable::CanCamouflageNow()
{
    if (CanCamouflage() == 0 || (m_dwMoveFlags & (MoveOnItsWay | MoveAsleep)) != 0 || m_nState != StateIdle)
        return 0;
    return IsFlyer() && m_airRoute != 0 ? 0 : 1;
}

void CMoveable::SetFacingDirect(int32_t direction)
{
    if (!IsPlaced())
    {
        m_dir.x = static_cast<uint8_t>(direction);
        // The wanted facing is set along with the current one, so no turn is left over.
        m_targetFacing = m_dir.x;
    }
    else if (IsTowerUnit() != 0 && GetBuildingEntered() != nullptr)
        m_dir.x = static_cast<uint8_t>(direction - GetBuildingEntered()->GetDirection().x);
}

// StepState calls this on the action frame and makes no use of the answer.
int32_t CMoveable::ActAtPoint(int32_t, int32_t, int32_t, int32_t)
{
    return 1;
}

int32_t CMoveable::ActAtPoint2(int32_t, int32_t, int32_t)
{
    return 1;
}

int32_t CMoveable::ActAtPoint3(int32_t, int32_t, int32_t)
{
    return 1;
}

bool CMoveable::IsOnLand()
{
    constexpr uint32_t FirstWaterType = 8;
    constexpr uint32_t NotLandType = 6;
    // Types 0 to 5 and 7 count as land; 6 and everything from 8 up do not.
    const uint32_t type = route::LevelCellType(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel());
    return type < FirstWaterType && type != NotLandType;
}
