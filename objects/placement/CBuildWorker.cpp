// The build worker: command 33 and its states, the work on sites and foundations, the work point and the search for
// work that unit scripts use.
#include "objects/placement/CBuildWorker.h"

#include "objects/placement/C10211.h"

#include "app/state/CGame.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"
#include "world/route/RegionGraph.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// One point is shared by all workers. GetWorkPointX and GetWorkPointNearX overwrite it and answer
// its x; GetWorkPointY and GetWorkPointLevel then read what the last such call left. A caller must
// fetch y and level before asking for another target or another worker.
CShort3 g_workPoint;

// Either bit keeps a site from being accepted by IsValidWorkTarget or returned by FindWorkTarget.
constexpr uint8_t SiteNotWorkable = CBuilding::SpecialSelling | CBuilding::SpecialDismantling;
// Self-destruction, collapse and the bit between them: a site with any of them takes no more work.
constexpr uint8_t SiteEnding = 0x07;
// Counted in cells and added to a candidate's distance: a target 4 cells away with a blocked
// approach ranks as 9, behind a free one at 8.
constexpr int32_t BlockedApproachPenalty = 5;
// Joined to the alliance mask in FindWorkTarget, so blocks whose player mask carries this bit are
// searched even when no allied side is marked there.
constexpr uint16_t UnownedBlockBit = 0x8000;

// Accepts null. An object that is active but not placed on the map fails as well.
bool IsAlive(const CGeneric* object)
{
    return object != nullptr && object->IsActive() && object->IsPlaced();
}

// The class alone is not enough: a building whose kind is no longer KindSite gives null, which
// WorkOnTarget takes as finished.
CBuilding* AsSite(CGeneric* object)
{
    if (object == nullptr || !IsA(object->GetClassId(), ClassIds::Building))
        return nullptr;
    auto* building = static_cast<CBuilding*>(object);
    return building->GetKind() == CBuilding::KindSite ? building : nullptr;
}

bool IsFoundation(const CGeneric* object)
{
    return object != nullptr && IsA(object->GetClassId(), ClassIds::C10211);
}

// The passive kind (the low nibble of the kind word); 0 for other objects.
int32_t PassiveKindOf(const CGeneric* object)
{
    if (object == nullptr || !IsA(object->GetClassId(), ClassIds::Passive) || object->GetTypeRecord() == nullptr)
        return 0;
    return object->GetTypeRecord()->GetIntOr(CPassive::FieldPassiveKind, 0) & 0xF;
}

// Objects that are not passive have kind 0 and so fail. Only the low four bits count: a kind word
// of 0x23 gives 3, a line piece.
bool IsLinePiece(const CGeneric* object)
{
    const int32_t kind = PassiveKindOf(object);
    return kind >= 1 && kind <= 4;
}

// Null when the argument is null, is not a map object, or has nothing linked.
CGeneric* FoundationLink(CGeneric* foundation)
{
    CMapObject* map = foundation != nullptr ? foundation->AsMapObject() : nullptr;
    return map != nullptr ? map->GetLinkedObject() : nullptr;
}

// The test runs one way: the holder's alliance mask must contain the unit owner's side. Swapping
// the arguments asks a different question. A missing player on either side counts as not allied.
bool AlliedWith(CPlayer* holder, const CPlayer* unitOwner)
{
    return holder != nullptr && unitOwner != nullptr && (holder->GetAllianceMask() & unitOwner->GetIff()) != 0;
}

// Approximates the straight distance without a square root: the longer side plus half the shorter,
// rounded down. Offsets (3, 4) give 4 + 1 = 5, and (1, 1) gives 1.
int32_t Distance(int32_t dx, int32_t dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

} // namespace

// Gives back the counted reference the worker may still hold.
CBuildWorker::~CBuildWorker()
{
    SetWorkTarget(nullptr);
}

uint32_t CBuildWorker::GetClassId() const
{
    return ClassIds::C11300111;
}

const CShort3& CBuildWorker::GetWorkPoint()
{
    return g_workPoint;
}

void CBuildWorker::ResetWorkPoint()
{
    g_workPoint = CShort3();
}

// The worker owns one counted reference to its target. The new one is taken and stored before the
// old one is released, so nothing set off by that release finds the old pointer in the field.
// Setting the same target again leaves the count alone.
void CBuildWorker::SetWorkTarget(CGeneric* target)
{
    if (target == m_pWorkTarget)
        return;
    if (target != nullptr)
        target->AddRef();
    CGeneric* old = m_pWorkTarget;
    m_pWorkTarget = target;
    if (old != nullptr)
        old->Release();
}

// The order of fields must match Load. A stream that is not an object archive cannot hold a
// reference, so a zero takes its place.
int CBuildWorker::Save(CStream& stream)
{
    const int result = CBuilder::Save(stream);
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(m_pWorkTarget);
    else
        stream.WriteUInt(0);
    stream.WriteInt(m_nWorkAnimFrames).WriteByte(m_bWorkAnimForward).WriteInt(m_nWorkHitFrame);
    return result;
}

// Answers 0 when the builder's part fails, before any of the worker's own fields are touched.
int CBuildWorker::Load(CStream& stream)
{
    if (CBuilder::Load(stream) == 0)
        return 0;
    // The previous target is let go first, so the archive fills an empty field and no counted
    // reference is lost.
    SetWorkTarget(nullptr);
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedCountedRef(m_pWorkTarget);
    else
    {
        // Read only to step over the number that Save wrote in place of the reference; the worker
        // then has no target.
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    stream.ReadInt(m_nWorkAnimFrames).ReadByte(m_bWorkAnimForward).ReadInt(m_nWorkHitFrame);
    return 1;
}

void CBuildWorker::ReleaseHeld(int32_t mode)
{
    SetWorkTarget(nullptr);
    CBuilder::ReleaseHeld(mode);
}

// The check must come before the base call, while GetPlayer still answers the old owner. Work goes
// on if the new owner's alliance mask includes the old owner's side; otherwise, or with no new
// owner, it winds down and the target is dropped.
void CBuildWorker::ChangeOwner(CPlayer* player)
{
    if (!AlliedWith(player, GetPlayer()))
    {
        WindDown();
        SetWorkTarget(nullptr);
    }
    CBuilder::ChangeOwner(player);
}

// The mask is 0x1010: the channel's bit in the low byte and the same bit in the high byte. With
// either set, a strength of 50 gives 1.5 units of work per cycle.
float CBuildWorker::GetWorkRate() const
{
    const uint16_t channels = GetEffectChannels();
    if ((channels & (WorkChannel | WorkChannel << 8)) == 0)
        return 1.0f;
    return 1.0f + 0.01f * static_cast<float>(GetEffectStrength(WorkChannel));
}

void CBuildWorker::ClearWorkingVisual()
{
    if ((m_bStateFlags & WorkingVisual) != 0)
        ClearStateFlags(WorkingVisual);
}

// Shows the first frame and stores how many steps follow it. An animation from frame 10 to 14
// shows 10 here and leaves 4 steps. A start beyond the frame count leaves the picture unchanged,
// but the steps are still counted, so the state lasts as long.
void CBuildWorker::StartWorkAnimation(int32_t animation)
{
    const int32_t start = GetAnimationStart(animation);
    const int32_t end = GetAnimationEnd(animation);
    if (start < GetFrameCount())
        SetAnimFrame(0, static_cast<uint16_t>(start));
    m_nWorkAnimFrames = std::abs(end - start);
    m_bWorkAnimForward = end >= start ? 1 : 0;
}

// The step that shows the last frame still answers true; the call after it answers false. An
// animation with 4 steps therefore holds its state for 4 calls and ends on the fifth.
bool CBuildWorker::AdvanceWorkAnimation()
{
    if (m_nWorkAnimFrames <= 0)
        return false;
    --m_nWorkAnimFrames;
    const int32_t next = GetAnimFrame(0) + m_bWorkAnimForward;
    if (next < GetFrameCount())
        SetAnimFrame(0, static_cast<uint16_t>(next));
    return true;
}

// The strike frame is reset because the stand-up animation has no strike.
void CBuildWorker::StartStandUp()
{
    StartWorkAnimation(AnimStand);
    m_nWorkHitFrame = 0;
    ClearWorkingVisual();
}

// The low bit of the random number picks animation 39 or 40. The strike frame is looked up for the
// one picked, so the two must be set together.
void CBuildWorker::StartRandomWorkAnimation()
{
    const int32_t r = GameRand3(RandomTagWork);
    const int32_t animation = AnimWork + (r & 1);
    StartWorkAnimation(animation);
    m_nWorkHitFrame = GetStrikeFrame(animation);
}

// Undoes the SetCellReleased(0) and ClearRegenFlag made when work began. It does not drop the work
// target.
void CBuildWorker::GoIdle()
{
    SetCellReleased(1);
    InitRegenFlag();
    SetStateQuiet(StateIdle);
}

// Chooses an ending state and leaves ExecSubSt to play it out, so the worker is usually not idle
// when this returns. A turn under way is finished, and a kneeling worker stands up first. States
// outside this list are left as they are, so a second call does no further harm to an ending
// already chosen.
void CBuildWorker::WindDown()
{
    switch (m_nState)
    {
        case StateTurnToTarget:
            SetStateQuiet(StateEndNow);
            break;
        case StateTurning:
            SetStateQuiet(StateTurnThenIdle);
            break;
        case StateKneeling:
        case StateWorking:
            StartStandUp();
            SetStateQuiet(StateStandUp);
            break;
        // The worker is already rising, so the animation runs on from where it is and only the
        // turn to the next target is cancelled.
        case StateStandUpThenTurn:
            ClearWorkingVisual();
            SetStateQuiet(StateStandUp);
            break;
        default:
            break;
    }
}

// Takes commands while idle or in the worker's own states 33 to 40; the rest go to CBuilder.
// Command 33 is consumed here whether or not the work can start, and it may also arrive during
// work to switch targets.
int32_t CBuildWorker::ExecuteCommand()
{
    CCommand* current = m_pCurCommand;
    const bool ours = m_nState == StateIdle || (m_nState >= StateTurnToTarget && m_nState <= StateEndNow);
    if (current == nullptr || !ours)
        return CBuilder::ExecuteCommand();
    if (current->m_nCom != CommandWork)
    {
        // Another command waits for the current work to end. It stays the current command, so a
        // later call in the idle state passes it to CBuilder.
        if (m_nState >= StateTurnToTarget)
        {
            WindDown();
            return 1;
        }
        return CBuilder::ExecuteCommand();
    }
    // 1. Take the command over.
    PrepareCommand();
    // The command and its target are each held before they are detached, since detaching may drop
    // the last other reference. Both are released at the end of the function.
    current->AddRef();
    SetCurrentCommand(nullptr);
    CGeneric* target = current->GetTarget();
    if (target != nullptr)
        target->AddRef();
    current->SetTarget(nullptr);
    // 2. The target must be valid and next to the unit, the unit free to work.
    const bool kneeling = m_nState >= StateKneeling && m_nState <= StateStandUpThenTurn;
    // Validity is tested before adjacency. Failing any of these conditions ends the activity
    // instead of leaving the worker to walk to the target.
    const bool starts = target != nullptr && IsBusy() == 0 && (m_dwMoveFlags & MoveNoWork) == 0 &&
                        IsValidWorkTarget(target) != 0 && IsNextToWorkTarget(target) != 0;
    if (starts)
    {
        // The worker takes its own reference here, so the target outlives the temporary one
        // released below.
        SetWorkTarget(target);
        SetCellReleased(0);
        ClearRegenFlag();
        // A worker that is down must rise before it can turn, so the new target waits through
        // StateStandUpThenTurn.
        if (kneeling)
        {
            StartStandUp();
            SetStateQuiet(StateStandUpThenTurn);
        }
        else
            SetStateQuiet(StateTurnToTarget);
    }
    else if (kneeling)
    {
        // The cell is kept until the worker has risen; GoIdle then releases it.
        StartStandUp();
        SetCellReleased(0);
        SetStateQuiet(StateStandUp);
    }
    else
        GoIdle();
    if (target != nullptr)
        target->Release();
    current->Release();
    return 1;
}

// The base reset comes first, so WindDown acts on whatever state that leaves.
void CBuildWorker::ResetActivity()
{
    CBuilder::ResetActivity();
    WindDown();
    SetWorkTarget(nullptr);
}

// Cuts the work short without the stand-up animation, unlike WindDown. States 34 and 35 are
// missing from the test because a turn is under way in them, and they go to CBuilder. A held unit
// answers 0 and nothing changes.
int32_t CBuildWorker::InterruptForCommand(CCommand* command)
{
    if ((m_dwMoveFlags & MoveHeld) != 0)
        return 0;
    if (m_nState == StateTurnToTarget || (m_nState >= StateKneeling && m_nState <= StateEndNow))
    {
        SetWorkTarget(nullptr);
        ClearWorkingVisual();
        SetCellReleased(1);
        InitRegenFlag();
        // No stand-up is played on this path, so the idle frame replaces the working picture
        // directly.
        SetIdleFrame(1);
        SetStateQuiet(StateIdle);
        return 1;
    }
    return CBuilder::InterruptForCommand(command);
}

// Delivers one cycle of work at the current rate. The worker's reference keeps the target in
// memory through the call, even if finishing takes a foundation off the map, and is dropped only
// afterwards.
bool CBuildWorker::WorkOnTarget()
{
    CGeneric* target = m_pWorkTarget;
    bool done = !IsAlive(target);
    if (!done && IsA(target->GetClassId(), ClassIds::Building))
    {
        // The tests run left to right: a building that is no longer a site, or one that is ending,
        // receives no work and counts as done.
        CBuilding* site = AsSite(target);
        done = site == nullptr || (site->m_bySpecial & SiteEnding) != 0 || site->AddConstructionWork(GetWorkRate()) != 0;
    }
    else if (!done)
    {
        auto* foundation = dynamic_cast<C10211*>(target);
        done = foundation == nullptr || foundation->AddWork(GetWorkRate()) != 0;
    }
    if (done)
        SetWorkTarget(nullptr);
    return done;
}

// CBuilder has the first say, and a nonzero answer from it ends the step. The normal path is 33,
// 34, 36, 37, 38, then idle; 39 leads back to 33 for a new target. Each call handles one state and
// answers 1, or 0 when the state is not one of the worker's.
int32_t CBuildWorker::ExecSubSt()
{
    if (CBuilder::ExecSubSt() != 0)
        return 1;
    switch (m_nState)
    {
        case StateTurnToTarget:
        {
            // With no target the heading is 0 and the turn still runs.
            const int32_t heading = m_pWorkTarget != nullptr ? GetHeadingTo(m_pWorkTarget) : 0;
            NetTraceLog4("CBuilder::ExecSubSt::TurnToAlpha: netnum=%d, m_ptLoc=(0x%x, 0x%x, 0x%x), iffNum=%d, "
                         "tick=%d\n",
                         GetNetNum(), m_ptLoc.GetUX(), m_ptLoc.GetUY(), m_ptLoc.GetUZ(),
                         GetPlayer() != nullptr ? GetPlayer()->GetNumber() : -1,
                         static_cast<int32_t>(CGame::GetGameTick()));
            StartTurn(heading);
            SetStateQuiet(StateTurning);
            return 1;
        }
        case StateTurning:
        case StateTurnThenIdle:
            // Nonzero means the turn is still in progress. Both turning states share this wait and
            // differ only in what follows it.
            if (StepMovement() != 0)
                return 1;
            ClearRegenFlag();
            if (m_nState == StateTurning)
            {
                StartWorkAnimation(AnimKneel);
                m_nWorkHitFrame = 0;
                PlayVoice(VoiceStartWork);
                SetStateQuiet(StateKneeling);
            }
            else
                GoIdle();
            return 1;
        case StateKneeling:
            if (AdvanceWorkAnimation())
                return 1;
            // Set once kneeling is complete, so the flag is not shown on the way down.
            SetStateFlags(WorkingVisual);
            StartRandomWorkAnimation();
            SetStateQuiet(StateWorking);
            return 1;
        case StateWorking:
        {
            // A missing target does not break off the swing: the cycle plays to its end and the
            // worker then stands up.
            const bool targetGone = m_pWorkTarget == nullptr;
            // Tested before the frame advances, so a strike on the first frame is not missed. For
            // frames 10 to 14, the five steps test 10, 11, 12, 13 and 14, and the fifth also
            // delivers the work.
            if (GetAnimFrame(0) == m_nWorkHitFrame)
            {
                if (CGeneric* tool = GetAttachedObject())
                    tool->SetStateFlagsAndTick(StrikeVisual);
            }
            if (AdvanceWorkAnimation())
                return 1;
            // A cycle ended: its work goes to the target.
            if (!targetGone && !WorkOnTarget())
                StartRandomWorkAnimation();
            else
            {
                SetWorkTarget(nullptr);
                ClearWorkingVisual();
                StartWorkAnimation(AnimStand);
                m_nWorkHitFrame = 0;
                SetStateQuiet(StateStandUp);
            }
            return 1;
        }
        case StateStandUp:
        case StateStandUpThenTurn:
            if (AdvanceWorkAnimation())
                return 1;
            ClearWorkingVisual();
            // In the other state the target was already set by ExecuteCommand, so the worker goes
            // straight on to face it.
            if (m_nState == StateStandUp)
                GoIdle();
            else
                SetStateQuiet(StateTurnToTarget);
            return 1;
        // Reached from StateTurnToTarget, where no turn or kneeling has begun, so there is no
        // animation to finish.
        case StateEndNow:
            ClearWorkingVisual();
            GoIdle();
            return 1;
        default:
            return 0;
    }
}

// Only issues command 33. Whether the target is valid and adjacent is decided later in
// ExecuteCommand. Null is ignored.
void CBuildWorker::StartWork(CGeneric* target)
{
    if (target != nullptr)
        SetOwnCommand(CommandWork, target);
}

// States 35 and 40 answer 0 because the work has been called off, while standing up (38 and 39)
// still counts as working.
int32_t CBuildWorker::IsWorking() const
{
    return m_nState == StateTurnToTarget || m_nState == StateTurning ||
                   (m_nState >= StateKneeling && m_nState <= StateStandUpThenTurn)
               ? 1
               : 0;
}

// Answers 1 for an ordinary site, 2 for a wall site or plain foundation, 3 for a line-piece
// foundation and 0 for anything else. Shifting 1 left by the answer gives the matching search
// flag: 2, 4 or 8. Ownership is not considered.
int32_t CBuildWorker::GetWorkTargetKind(CGeneric* object)
{
    if (!IsAlive(object))
        return 0;
    if (CBuilding* site = AsSite(object))
    {
        auto* final = dynamic_cast<CBuilding*>(site->GetLinkedBuilding());
        return final != nullptr && final->GetKind() == CBuilding::KindWall ? 2 : 1;
    }
    if (IsFoundation(object) && FoundationLink(object) != nullptr)
        return IsLinePiece(object) ? 3 : 2;
    return 0;
}

// A foundation needs only to be active and placed. A site must also be free of the selling and
// dismantling bits, and its owner's alliance mask must include the worker's side.
int32_t CBuildWorker::IsValidWorkTarget(CGeneric* object) const
{
    if (!IsAlive(object))
        return 0;
    if (IsFoundation(object))
        return 1;
    CBuilding* site = AsSite(object);
    return site != nullptr && (site->m_bySpecial & SiteNotWorkable) == 0 &&
                   AlliedWith(site->GetPlayer(), const_cast<CBuildWorker*>(this)->GetPlayer())
               ? 1
               : 0;
}

// Line pieces use the four-neighbour test and other targets the eight-neighbour one. The validity
// check comes first, so null may be passed and answers 0.
int32_t CBuildWorker::IsCellNextToWorkTarget(CGeneric* target, int32_t x, int32_t y, int32_t level)
{
    if (IsValidWorkTarget(target) == 0)
        return 0;
    CMapObject* map = target->AsMapObject();
    if (map == nullptr)
        return 0;
    return (IsLinePiece(target) ? map->IsCellAdjacent4(x, y, level) : map->IsCellAdjacent8(x, y, level)) ? 1 : 0;
}

int32_t CBuildWorker::IsNextToWorkTarget(CGeneric* target)
{
    return IsCellNextToWorkTarget(target, m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel());
}

// Leaves the best point it can find: the free cell to work from, else the target's own cell, else
// the worker's cell when the target is not valid. The returned x therefore does not tell whether a
// free cell was found; compare the point with the target's cell for that.
int32_t CBuildWorker::FillWorkPoint(CGeneric* target, bool near, int32_t a, int32_t b, int32_t c)
{
    g_workPoint = CShort3(static_cast<int16_t>(m_ptLoc.GetCellX()), static_cast<int16_t>(m_ptLoc.GetCellY()),
                          static_cast<int16_t>(m_ptLoc.GetLevel()));
    if (IsValidWorkTarget(target) == 0)
        return g_workPoint.x;
    const CShort3& at = target->GetPosition();
    g_workPoint = CShort3(static_cast<int16_t>(at.GetCellX()), static_cast<int16_t>(at.GetCellY()),
                          static_cast<int16_t>(at.GetLevel()));
    CShort3 cell;
    if (IsA(target->GetClassId(), ClassIds::Passive) && IsLinePiece(target))
    {
        // The a, b and c of the near form play no part for line pieces, and if no adjacent cell is
        // free the target's cell stands.
        CMapObject* map = target->AsMapObject();
        if (map != nullptr && map->FindFreeAdjacentCell(m_ptLoc, GetMovementKind(), -1, -1, -1, -1, cell) != 0)
            g_workPoint = cell;
    }
    else if (FindWorkCell(target, near ? a : -1, near ? b : -1, near ? c : -1, cell) != 0)
        g_workPoint = cell;
    return g_workPoint.x;
}

// Must be called before GetWorkPointY and GetWorkPointLevel, which do no search of their own.
int32_t CBuildWorker::GetWorkPointX(CGeneric* target)
{
    return FillWorkPoint(target, false, -1, -1, -1);
}

int32_t CBuildWorker::GetWorkPointNearX(CGeneric* target, int32_t a, int32_t b, int32_t c)
{
    return FillWorkPoint(target, true, a, b, c);
}

int32_t CBuildWorker::GetWorkPointY()
{
    return g_workPoint.y;
}

int32_t CBuildWorker::GetWorkPointLevel()
{
    return g_workPoint.z;
}

// The sight range is multiplied by 4 to give a radius in cells: a range of 3 searches 12 cells.
CGeneric* CBuildWorker::FindWorkTargetInSight(int32_t flags, int32_t checkReach)
{
    return FindWorkTarget(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel(), flags, GetSightRange() * 4,
                          checkReach);
}

CGeneric* CBuildWorker::FindWorkTargetHere(int32_t flags, int32_t radius, int32_t checkReach)
{
    return FindWorkTarget(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel(), flags, radius, checkReach);
}

// Looks at the cells beside the target on the side facing (x, y), not at the whole way there. For
// a target at (10, 10), a start at (13, 10) checks cell (11, 10), while (13, 12) checks (10, 11)
// and (11, 10).
bool CBuildWorker::IsApproachBlocked(const CGeneric* target, int32_t x, int32_t y, int32_t level)
{
    const CShort3& at = target->GetPosition();
    const int32_t tx = at.GetCellX();
    const int32_t ty = at.GetCellY();
    const auto occupancy = [&](int32_t cx, int32_t cy) -> uint32_t
    {
        // The starting cell counts as empty, so the worker does not block itself. Cells outside
        // the map or its levels are empty too.
        if ((cx == x && cy == y) || !IsCellInside(cx, cy) || level < 0 || level >= CCellLayers::Levels)
            return 0;
        return CellOccupancy(CellLayers().cellWord[CellIndex(cx, cy)], level);
    };
    const int32_t sx = x > tx ? 1 : x < tx ? -1 : 0;
    const int32_t sy = y > ty ? 1 : y < ty ? -1 : 0;
    if (sx == 0 || sy == 0)
    {
        const uint32_t held = occupancy(tx + sx, ty + sy);
        return held != 0 && held != 4;
    }
    // On a diagonal approach one free side is enough, so both must be held to block it.
    return occupancy(tx, ty + sy) != 0 && occupancy(tx + sx, ty) != 0;
}

// Finds the nearest workable target by walking the 4 by 4 cell blocks around the starting cell. At
// equal distance the first one found is kept. No reference is added for the caller, and null means
// that nothing fits, the radius is negative, or there is no owner or world.
CGeneric* CBuildWorker::FindWorkTarget(int32_t x, int32_t y, int32_t level, int32_t flags, int32_t radius,
                                       int32_t checkReach)
{
    CPlayer* owner = GetPlayer();
    CW* world = owner != nullptr && owner->GetWorld() != nullptr ? owner->GetWorld() : CGame::GetCurrentWorld();
    if (owner == nullptr || world == nullptr || radius < 0)
        return nullptr;
    const CInt4& rect = world->m_rect;
    // Shifting by 2 turns cells into blocks. For x = 10 and radius 3, cells 7 to 13 give blocks 1
    // to 3, which cover cells 4 to 15, so each object's distance is still checked below. The
    // world's right and bottom edges are exclusive, hence the minus 1.
    const int32_t bx0 = std::max((x - radius) >> 2, rect.left >> 2);
    const int32_t bx1 = std::min((x + radius) >> 2, (rect.right >> 2) - 1);
    const int32_t by0 = std::max((y - radius) >> 2, rect.top >> 2);
    const int32_t by1 = std::min((y + radius) >> 2, (rect.bottom >> 2) - 1);
    const uint16_t mask = static_cast<uint16_t>(owner->GetAllianceMask() | UnownedBlockBit);
    CGeneric* best = nullptr;
    int32_t bestDistance = 0x7FFFFFFF;
    // A line piece is worked from a cell beside it, anything else from a free cell of the ring around it.
    const auto reachable = [&](CGeneric* target, bool linePiece) -> bool
    {
        CMapObject* map = target->AsMapObject();
        CShort3 cell;
        CShort3 from;
        // The cell searches take a position, so the cell is turned into its centre: cell 10
        // becomes 2688, and level 2 becomes 16384.
        from.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                  static_cast<uint16_t>(level << 13));
        if (map == nullptr)
            return false;
        const int32_t found = linePiece ? map->FindFreeAdjacentCell(from, 0, -1, -1, -1, -1, cell)
                                        : map->FindFreeRingCell(from, 0, -1, -1, -1, -1, cell);
        // A free cell beside the target is not enough; a route from the starting cell to it must
        // exist as well.
        return found != 0 && route::IsReachable(0, 0, x, y, level, cell.x, cell.y, cell.z) != 0;
    };
    for (int32_t by = by0; by <= by1; ++by)
    {
        for (int32_t bx = bx0; bx <= bx1; ++bx)
        {
            if (bx < 0 || by < 0 || bx >= CCellLayers::Blocks || by >= CCellLayers::Blocks ||
                (CellLayers().blockPlayerMask[BlockIndex(bx, by)] & mask) == 0)
                continue;
            objectgrid::Walk(
                bx, by, bx + 1, by + 1, true,
                [&](CGeneric* object)
                {
                    const CShort3& at = object->GetPosition();
                    if (at.GetLevel() != level)
                        return;
                    int32_t distance = Distance(at.GetCellX() - x, at.GetCellY() - y);
                    // Drops hopeless candidates before the approach and route tests. A penalty can
                    // only raise the distance, so no usable target is lost here.
                    if (distance > radius || distance >= bestDistance)
                        return;
                    if (IsFoundation(object))
                    {
                        CGeneric* link = FoundationLink(object);
                        if (!AlliedWith(object->GetPlayer(), owner) || link == nullptr)
                            return;
                        // The kind is taken from the object being built, which the check above has
                        // shown to exist.
                        if (IsLinePiece(link))
                        {
                            if ((flags & SearchLinePieces) == 0 || (checkReach != 0 && !reachable(object, true)))
                                return;
                        }
                        else
                        {
                            if ((flags & SearchWallsAndFoundations) == 0)
                                return;
                            if (IsApproachBlocked(object, x, y, level))
                                distance += BlockedApproachPenalty;
                            if (checkReach != 0 && !reachable(object, false))
                                return;
                        }
                    }
                    else if (CBuilding* site = AsSite(object))
                    {
                        if ((site->m_bySpecial & SiteNotWorkable) != 0 || !AlliedWith(site->GetPlayer(), owner))
                            return;
                        auto* final = dynamic_cast<CBuilding*>(site->GetLinkedBuilding());
                        const bool wall = final != nullptr && final->GetKind() == CBuilding::KindWall;
                        // A wall site matches either flag, while other sites need SearchSites.
                        // With flags of 4, a wall site passes and a house site is skipped.
                        if ((flags & SearchSites) == 0 && ((flags & SearchWallsAndFoundations) == 0 || !wall))
                            return;
                        if (wall && IsApproachBlocked(object, x, y, level))
                            distance += BlockedApproachPenalty;
                        if (checkReach != 0 && !reachable(object, false))
                            return;
                    }
                    else
                        return;
                    // Checked again because the penalty may have been added: with radius 10, a
                    // blocked target at distance 6 becomes 11 and is dropped.
                    if (distance > radius || distance >= bestDistance)
                        return;
                    best = object;
                    bestDistance = distance;
                });
        }
    }
    return best;
}
