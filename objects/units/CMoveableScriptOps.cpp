// The unit operations that scripts reach through the game-object natives and that no other part of the unit calls:
// holding ground, camouflage at once, the queue query, ending a played animation, talking, conjured weapons and the
// search for a target to help another unit with.
#include "core/CRefPtr.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CMagic.h"
#include "objects/equipment/CWeapon.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitCells.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerQueueTables.h"
#include "script/runtime/CScriptHandles.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{

// The event by which a unit's script names the object it is busy with; the event of a conjured weapon's end; the
// magic kind of conjured weapons.
constexpr int32_t EventBusyWith = 9;
constexpr int32_t EventMagicWeaponEnded = 11;
// Idle counter of a unit whose played animation ended without returning to idle, and the count past which an idle
// unit settles.
constexpr int32_t IdleAfterAnimation = 2400;
constexpr int32_t IdleSettle = 1200;
// Queue flags of the active object: the queue runs, the queue repeats.
constexpr uint32_t QueueRunning = 0x4;
constexpr uint32_t QueueRepeats = 0x8;
// A unit ahead of this many hits (or fewer) on the target is left to finish it.
constexpr int32_t AssistHitsLeft = 3;
// The weapon-range answers that let a helper join: ready, or ready once turned.
constexpr int32_t RangeReady = CWeapon::CheckReady;
constexpr int32_t RangeTurn = CWeapon::CheckMustTurn;

// Approximate distance without a square root: the longer axis plus half the shorter, rounded down.
// Offsets 3 and -8 give 8 + 1 = 9, and 4 and 4 give 6. The signs of the offsets don't matter.
int32_t OctileCells(int32_t dx, int32_t dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return dx < dy ? dy + dx / 2 : dx + dy / 2;
}

int32_t CellDistance(const CShort3& a, const CShort3& b)
{
    return OctileCells(a.GetCellX() - b.GetCellX(), a.GetCellY() - b.GetCellY());
}

// Same measure as CellDistance but on the fine coordinates, so two units within one cell still
// differ. Results can only be compared with limits in the same fine units.
int32_t FineDistance(const CShort3& a, const CShort3& b)
{
    return OctileCells(static_cast<int32_t>(a.GetUX()) - static_cast<int32_t>(b.GetUX()),
                       static_cast<int32_t>(a.GetUY()) - static_cast<int32_t>(b.GetUY()));
}

// From a cell that a script names (any value) to a position, in cells.
int64_t CellDistanceTo(int32_t x, int32_t y, const CShort3& where)
{
    // The subtraction is done in 64 bits because a script may pass a cell number near the int32
    // limits, where a 32-bit difference would overflow.
    const int64_t dx = std::abs(int64_t{x} - where.GetCellX());
    const int64_t dy = std::abs(int64_t{y} - where.GetCellY());
    return dx < dy ? dy + dx / 2 : dx + dy / 2;
}

// Returns the first matching item in equipment order, or null. The class is checked before the
// cast to CMagic, and no reference is added for the caller here.
CMagic* WeaponMagic(CMoveable& unit, int32_t typeId)
{
    for (int32_t i = 0; i < unit.GetEquipmentCount(); ++i)
    {
        CGeneric* item = unit.GetEquipment(i);
        if (item != nullptr && IsA(item->GetClassId(), ClassIds::Magic) && item->GetTypeId() == typeId &&
            static_cast<CMagic*>(item)->GetMagicKind() == CMagic::KindSpecialWeapon)
            return static_cast<CMagic*>(item);
    }
    return nullptr;
}

} // namespace

// The argument is a mask, so several bits can be switched in one call; bits outside it keep their
// value.
void CMoveable::SetObjectFlag(uint32_t bits, int32_t on)
{
    if (on != 0)
        m_flags |= bits;
    else
        m_flags &= ~bits;
}

CGeneric* CMoveable::GetTowerBuilding()
{
    if (IsTowerUnit() == 0)
        return nullptr;
    CGeneric* holder = GetHolder();
    if (holder == nullptr || !IsA(holder->GetClassId(), ClassIds::Building))
        return nullptr;
    auto* building = static_cast<CBuilding*>(holder);
    // The holder must also name this unit as its tower unit; a unit held by a building in another
    // way gets null.
    return building->GetTowerUnit() == this ? building : nullptr;
}

void CMoveable::SetCommandTarget(CGeneric* object)
{
    if (object == m_pOrderTarget)
        return;
    // The new target is referenced before the old one is released, so an object kept alive only
    // through the old target survives the swap. Null simply clears the field.
    if (object != nullptr)
        object->AddRef();
    if (m_pOrderTarget != nullptr)
        m_pOrderTarget->Release();
    m_pOrderTarget = object;
}

void CMoveable::SetHoldGround(int32_t flag)
{
    // Zero is the value that turns holding on. It sets MoveHoldGround and turns the unit's cell
    // from standing to busy; a nonzero flag does the reverse.
    if (flag != 0)
        m_dwMoveFlags &= ~MoveHoldGround;
    else
        m_dwMoveFlags |= MoveHoldGround;
    // The flag is stored in any case, but an unplaced unit or one on its way has no resting cell
    // to mark anew.
    if (!IsPlaced() || (m_dwMoveFlags & MoveOnWay) != 0)
        return;
    const uint32_t flyerOnGround =
        flag != 0 ? (MoveLandedA | MoveLandedB) : (MoveLandedA | MoveLandedB | MoveFlyerOnGround);
    // A flying unit gets its cell marked only with one of these flags set. MoveFlyerOnGround
    // counts when holding is turned on, but not when it is turned off.
    if (m_wMovementKind == MovementFlying && (m_dwMoveFlags & flyerOnGround) == 0)
        return;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    const uint32_t mark = unitcells::MarkAt(x, y, level);
    if (flag != 0)
    {
        // A cell that is busy because the unit is held or holds the cell for another reason stays
        // busy.
        if (mark == MarkBusy && (m_dwMoveFlags & (MoveHeld | MoveHoldsCell)) == 0)
            SetCellMark(MarkStanding, x, y, level, 0, 0);
    }
    else if (mark == MarkStanding)
        SetCellMark(MarkBusy, x, y, level, 0, 0);
}

// Skips the camouflage state and its animation. It asks CanCamouflage, not CanCamouflageNow, so
// the unit need not be idle.
void CMoveable::CamouflageAtOnce(int32_t refresh)
{
    if (CanCamouflage() == 0 || IsCamouflaged() != 0)
        return;
    m_dwMoveFlags |= MoveCamouflaged;
    m_flags |= FlagPanelRebuild;
    // The flag must be set by now, because Stand chooses the camouflaged frame by it. A unit on
    // its way keeps its current frame.
    if ((m_dwMoveFlags & MoveOnWay) == 0)
        Stand();
    if (refresh != 0)
        RequestPanelRefresh();
}

void CMoveable::UncamouflageAtOnce(int32_t refresh)
{
    if (IsCamouflaged() == 0)
        return;
    m_dwMoveFlags &= ~MoveCamouflaged;
    m_flags |= FlagPanelRebuild;
    if ((m_dwMoveFlags & MoveOnWay) == 0)
        Stand();
    if (refresh != 0)
        RequestPanelRefresh();
}

int32_t CMoveable::HasMoreQueuedCommands() const
{
    const int32_t index = GetCommandIndex();
    if ((GetCommandFlags() & QueueRunning) == 0 || index < 0)
        return 0;
    // With three commands the last index is 2: index 1 answers 1, while index 2 answers 1 only for
    // a group wait or a repeating queue. An empty list gives -1, which no valid index matches.
    const int32_t last = GetCommandList().GetSize() - 1;
    if (index < last)
        return 1;
    return index == last && ((m_dwMoveFlags & MoveGroupWait) != 0 || (GetCommandFlags() & QueueRepeats) != 0) ? 1 : 0;
}

// Switches MoveHurry. Flying units, tower units and types whose HurryFactor is 0 are passed over,
// for clearing as well as for setting.
void CMoveable::SetStayFlag(int32_t flag)
{
    if (m_wMovementKind == MovementFlying || IsTowerUnit() != 0 || UnitTypeValue(UnitTypeFields::HurryFactor, 0) == 0)
        return;
    if (flag != 0)
        m_dwMoveFlags |= MoveHurry;
    else
        m_dwMoveFlags &= ~MoveHurry;
}

void CMoveable::StopAnimation()
{
    // A timed animation that doesn't loop jumps to its last frame, if the channel has it. Then the
    // unit either returns to its standing frame or keeps the pose with a raised idle counter.
    if (m_nState == StateTimedAnimation)
    {
        // The order left the loop flag in aimHint and the return-to-idle flag in attackPose.
        if (aimHint == 0 && m_wAnimLast < GetChannelLength(0))
            SetAnimFrame(0, m_wAnimLast);
        SetYielding(1);
        if (attackPose != 0)
            SetStandingFrame(1);
        SetState(StateIdle);
        if (attackPose == 0)
            fallTicks = IdleAfterAnimation;
        return;
    }
    // A pose kept by the branch above has 2400 here, which is past 1200, so a second call resets
    // the counter and stands an idle unit up.
    if (fallTicks > IdleSettle)
    {
        fallTicks = 0;
        if (m_nState == StateIdle)
            SetStandingFrame(1);
    }
}

void CMoveable::TalkTo(CGeneric* other)
{
    // Both sides must be able to talk; if either can't, the call ends without any effect.
    CMoveable* partner = other != nullptr ? other->AsMoveable() : nullptr;
    if (partner == nullptr || partner == this || CanTalk(1) == 0 || !partner->IsActive() || !partner->IsPlaced() ||
        partner->CanTalk(1) == 0)
        return;
    StartTalk(partner, 20, -1, 1);
}

int32_t CMoveable::GetActiveWeaponMode() const
{
    const CWeapon* active = GetActiveWeapon();
    return active != nullptr ? active->GetFireMode() : 0;
}

// Looks through the side's other units for an enemy one of them is busy with, and keeps the best
// by rank, then by value. The result carries no reference for the caller, who must add one to keep
// it.
CGeneric* CMoveable::FindTargetToAssist(int32_t sameType, int32_t sameWeapon, int32_t inRange, int32_t radius,
                                        int32_t x, int32_t y, int32_t distance)
{
    CWeapon* active = GetActiveWeapon();
    CPlayer* owner = GetPlayer();
    const CGamePlayer* side = owner != nullptr ? owner->GetGamePlayer() : nullptr;
    if (weapon == nullptr || active == nullptr || side == nullptr)
        return nullptr;
    const int32_t kind = active->GetFireMode();
    // View range is in cells and is scaled by 1024 to match FineDistance, in 64 bits so the
    // product can't overflow.
    const int64_t viewFine = int64_t{GetViewRange()} * 1024;
    const int32_t level = m_ptLoc.GetLevel();
    // The side's units are taken first: their scripts may change the list while they answer.
    std::vector<CRefPtr<CGeneric>> helpers;
    if (CPlayerUnitList** units = owner->GetUnits(); units != nullptr && *units != nullptr)
    {
        for (int32_t i = 0; i < (*units)->GetSize(); ++i)
        {
            if (CGeneric* object = (**units)[i]; object != nullptr && object != this && object->IsLinked())
                helpers.emplace_back(object);
        }
    }
    CRefPtr<CGeneric> best;
    // One worse than the worst rank, so the first candidate that passes the ranking wins whatever
    // its value.
    int32_t bestRank = 3;
    int32_t bestValue = 0;
    for (const CRefPtr<CGeneric>& held : helpers)
    {
        CMoveable* other = held->AsMoveable();
        if (other == nullptr || !other->IsActive() || other->m_ptLoc.GetLevel() != level)
            continue;
        // The helper's script answers with a handle. One that resolves to no active object gives
        // null, and the helper is skipped.
        const uint32_t handle = static_cast<uint32_t>(other->CallScriptEvent0(EventBusyWith));
        auto* target = CScriptHandles::Global().ResolveAs<CActive>(handle, ClassIds::Active);
        if (target == nullptr || target == this || CellDistance(m_ptLoc, other->m_ptLoc) > radius)
            continue;
        const CPlayer* targetOwner = target->GetPlayer();
        const CGamePlayer* targetSide = targetOwner != nullptr ? targetOwner->GetGamePlayer() : nullptr;
        if (targetSide == nullptr || (side->m_enemy & targetSide->m_iff) == 0)
            continue;
        // Rank 0 is a helper of the same type, 1 one with the same fire mode, 2 any other.
        // sameType admits only 0, sameWeapon 0 and 1.
        const int32_t rank = other->GetTypeId() == GetTypeId() ? 0 : other->GetActiveWeaponMode() == kind ? 1 : 2;
        if ((sameType != 0 && rank > 0) || (sameWeapon != 0 && rank == 2))
            continue;
        const CShort3& where = target->GetPosition();
        int32_t value = 0;
        if (kind == 1)
            value = CellDistance(m_ptLoc, where);
        else
        {
            // The score is the divisor below, so zero or less must drop out first. The value is
            // the number of hits needed, rounded up: 50 hit points at 20 a hit give (50 + 19) / 20
            // = 3.
            const int32_t shot = AttackScoreAgainst(target, 1);
            if (shot <= 0)
                continue;
            value = (static_cast<int32_t>(target->GetHitPoints()) + shot - 1) / shot;
        }
        // Lower is better in both. On a full tie the earlier helper's target stays.
        if (!(rank < bestRank || (rank == bestRank && value < bestValue)) || where.GetLevel() != level)
            continue;
        if (kind == 1 && sameType == 0 && AttackScoreAgainst(target, 1) < 1)
            continue;
        if (kind != 1 && inRange == 0 && FineDistance(m_ptLoc, where) >= viewFine)
            continue;
        // Whole division: at 20 a hit, a target with 59 points gives 2 and is left to the helper,
        // while 60 gives 3 and stays open.
        const int32_t theirs = other->AttackScoreAgainst(target, 1);
        if (theirs > 0 && static_cast<int32_t>(target->GetHitPoints()) / theirs < AssistHitsLeft)
            continue;
        if (inRange != 0)
        {
            // Only the low byte of the answer holds the range check result.
            const int32_t check = active->CheckRange(target) & 0xFF;
            if (check != RangeReady && check != RangeTurn)
                continue;
        }
        // A negative x switches the area limit off.
        if (x >= 0 && CellDistanceTo(x, y, where) > distance)
            continue;
        best = CRefPtr<CGeneric>(target);
        bestRank = rank;
        bestValue = value;
    }
    return best.Get();
}

void CMoveable::ConjureMagicWeapon(int32_t typeId)
{
    CMagic* magic = WeaponMagic(*this, typeId);
    const int32_t weaponType = magic != nullptr ? magic->GetSpecialWeaponType() : -1;
    if (weaponType < 0)
        return;
    CGeneric* created = CreateObjectOfType(weaponType);
    if (created == nullptr)
        return;
    // The type number comes from data, so the new object is checked before the cast and released
    // if it is no weapon. The old conjured weapon is untouched until then.
    if (!IsA(created->GetClassId(), ClassIds::Equipment) || dynamic_cast<CWeapon*>(created) == nullptr)
    {
        created->Release();
        return;
    }
    if (magicWeapon != nullptr)
        magicWeapon->Release();
    static_cast<CWeapon*>(created)->AttachTo(this);
    // The field takes over the creation reference, which DropMagicWeapon or the next conjuring
    // releases.
    magicWeapon = created;
}

void CMoveable::DropMagicWeapon()
{
    if (magicWeapon != nullptr)
    {
        // The field is emptied before the release, so code run by the release no longer finds the
        // weapon there.
        CGeneric* conjured = magicWeapon;
        magicWeapon = nullptr;
        conjured->Release();
    }
    // Sent even when no conjured weapon was held.
    CallScriptEvent0(EventMagicWeaponEnded);
}

int32_t CMoveable::CanCastWeaponMagicOn(CGeneric* object, int32_t typeId)
{
    CMagic* magic = WeaponMagic(*this, typeId);
    return magic != nullptr && object != nullptr ? magic->CanCastOn(object, 1) : 0;
}
