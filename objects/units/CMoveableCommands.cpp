// How a unit takes its commands: the class command entry, the group start of chained moves and the order operations
// that its script calls.
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "players/PlayerQueueTables.h"

namespace
{
// Compared with m_nCom when the queue advances: a group wait can begin only when both the finished
// and the next command carry this number.
constexpr uint16_t CommandMove = 7;
constexpr int32_t OptionsAll = 0xFFFF;
// OptionsAll with bits 12 to 14 cleared (0xFFFF - 0x7000). MoveNow and SetupMove take it in the
// same argument as OptionsAll.
constexpr int32_t OptionsNoSequence = 0x8FFF;
// Differs from NoFacing and cannot collide with a computed facing from RoundFacing or
// OctantFacing, since both give multiples of 32, at most 224.
constexpr int32_t FacingOfNoTurn = 255;
// Gates of this type flag are not entered.
constexpr uint32_t BuildingTypeNoEntry = BuildingTypeFields::FlagUnmannedGate;

// Order numbers handed to the SetOrder family, or kept in towerAction while towerScriptMode is
// set. Most move orders carry the same x, y and level, so the number alone tells those variants
// apart once an order is placed.
enum : uint16_t
{
    OrderMove = 2,
    OrderMoveB = 3,
    OrderMoveC = 4,
    OrderMoveD = 5,
    OrderMoveE = 6,
    OrderMoveF = 7,
    OrderMoveG = 8,
    OrderMoveH = 9,
    OrderMoveRetry = 10,
    OrderFlightBand = 11,
    OrderTurn = 12,
    OrderStop = 13,
    OrderLand = 14,
    OrderSleep = 15,
    OrderWake = 16,
    OrderCamouflage = 17,
    OrderUncamouflage = 18,
    OrderAttackObject = 19,
    OrderAttackPoint = 20,
    OrderStopAttack = 21,
    OrderNextPhase = 22,
    OrderCast = 23,
    OrderCastOn = 24,
    OrderCastAt = 25,
    OrderCastAtEx = 26,
    OrderAnimation = 27,
    OrderActAtPoint = 28,
    OrderActAtPointB = 29,
    OrderActAtPointC = 30,
    OrderMoveFacing = 36,
};

// The 8-bit direction from one point to another, cut down to a multiple of 32 (0 toward decreasing y, 64 toward
// increasing x).
int32_t OctantFacing(int32_t dx, int32_t dy)
{
    const int32_t east = dx;
    // World y grows downward, so the sign is turned to make north positive.
    const int32_t north = -dy;
    int32_t sector = 0;
    // Each quadrant owns one of its two axes and is split at the diagonal, so the result is cut
    // down, not rounded. For dx 9, dy -10 the sector is 0; for dx 10, dy -10 it is 1, giving 32.
    // Due east (5, 0) falls to the second branch and gives 64. Two equal points match no branch
    // and keep 0.
    if (east >= 0 && north > 0)
        sector = east < north ? 0 : 1;
    else if (east > 0 && north <= 0)
        sector = -north < east ? 2 : 3;
    else if (east <= 0 && north < 0)
        sector = -east < -north ? 4 : 5;
    else if (east < 0 && north >= 0)
        sector = north < -east ? 6 : 7;
    return sector * 32;
}
} // namespace

// A new command cancels a group wait without starting the held leg. The flag goes first, so that a
// later SyncGroupStart cannot release this unit from the old wait.
int32_t CMoveable::SetCommand(CCommand* command)
{
    if ((m_dwMoveFlags & MoveGroupWait) != 0)
    {
        m_dwMoveFlags &= ~MoveGroupWait;
        m_wGroupWaitSeq = 0;
    }
    return CScriptedActive::SetCommand(command);
}

// Ties the route group to the sequence of the command being started and restarts the failure
// count. Null means group 0. The group wait code calls CActive::SetCurrentCommand by its qualified
// name and so passes by this override.
void CMoveable::SetCurrentCommand(CCommand* command)
{
    CScriptedActive::SetCurrentCommand(command);
    m_wRouteGroup = command != nullptr ? command->m_wSequence : 0;
    m_nRouteGroupFails = 0;
}

// Lets the base class pick the next command, then holds it back when it is the next leg of a
// chained move. The wait is keyed on the sequence of the finished leg, not of the next one: after
// a leg of sequence 5, the unit waits until no other unit of its owner executes sequence 5.
void CMoveable::AdvanceCommandQueue(CCommand* finished, int32_t keep)
{
    const bool hadCommand = GetCurrentCommand() != nullptr;
    // Number and sequence are copied before the queue moves on, so the code below does not depend
    // on the finished command still being alive.
    const uint16_t finishedNumber = finished != nullptr ? finished->m_nCom : 0;
    const uint16_t finishedSequence = finished != nullptr ? finished->m_wSequence : 0;
    CActive::AdvanceCommandQueue(finished, keep);
    // A wait is considered only if no command was current on entry and the base call has just
    // chosen one.
    if (hadCommand)
        return;
    const CCommand* next = GetCurrentCommand();
    // Sequence 0 stands for no group, so a move without a sequence on either side sets off at
    // once.
    if (finished == nullptr || next == nullptr || finishedNumber != CommandMove || next->m_nCom != CommandMove ||
        finishedSequence == 0 || next->m_wSequence == 0)
        return;
    // The next leg stays in the list at the list index until the whole group may set off.
    CActive::SetCurrentCommand(nullptr);
    m_wGroupWaitSeq = finishedSequence;
    m_dwMoveFlags |= MoveGroupWait;
    // Must follow the two assignments, because SyncGroupStart returns at once without the flag.
    // The last unit to arrive thereby releases the whole group in this same call.
    SyncGroupStart();
}

// Scans the owner's units twice: first to see whether any other still executes the awaited
// sequence, then to release those waiting for it. With units A, B and C on sequence 5, A and B
// arrive and stay held while C executes it; when C arrives and waits too, its call sets all three
// off.
void CMoveable::SyncGroupStart()
{
    if ((m_dwMoveFlags & MoveGroupWait) == 0)
        return;
    // Ends one unit's wait and makes the command at its list index current. The index is tested
    // again for each unit, since its list may no longer reach that far; then only the wait is
    // dropped.
    const auto releaseWait = [](CMoveable* unit)
    {
        unit->m_dwMoveFlags &= ~MoveGroupWait;
        unit->m_wGroupWaitSeq = 0;
        const int32_t index = unit->GetCommandIndex();
        if (index >= 0 && index < unit->GetCommandList().GetSize())
            unit->CActive::SetCurrentCommand(unit->GetCommandList()[index]);
    };
    const int32_t index = GetCommandIndex();
    // No held leg is left at the index, so there is nothing to start and the wait simply ends.
    if (index < 0 || index >= GetCommandList().GetSize())
    {
        m_dwMoveFlags &= ~MoveGroupWait;
        m_wGroupWaitSeq = 0;
        return;
    }
    // Copied because releaseWait zeroes m_wGroupWaitSeq, and this unit is normally among those
    // released in the second loop; comparing with the field would then miss the units after it.
    const uint16_t sequence = m_wGroupWaitSeq;
    CPlayer* owner = GetPlayer();
    // The loops read the list through the holder on each pass and stop if the list has become
    // null. With no owner or no list, othersWait stays false and this unit is released alone.
    CPlayerUnitList** holder = owner != nullptr ? owner->GetUnits() : nullptr;
    bool othersWait = false;
    for (int32_t i = 0; holder != nullptr && *holder != nullptr && i < (*holder)->GetSize();)
    {
        CGeneric* object = (**holder)[i];
        if (object == nullptr || !object->IsLinked())
        {
            // The index stays put after a removal, so the element that moves into this slot is
            // examined as well.
            RemoveListElement(*holder, i);
            continue;
        }
        ++i;
        CMoveable* unit = object->AsMoveable();
        if (unit == nullptr || unit == this)
            continue;
        const CCommand* executed = unit->GetScriptCommand();
        // One unit still on the leg holds everybody. All waits stay as they are until
        // SyncGroupStart is called again.
        if (executed != nullptr && executed->m_wSequence == sequence)
            return;
        if ((unit->m_dwMoveFlags & MoveGroupWait) != 0 && unit->m_wGroupWaitSeq == sequence)
            othersWait = true;
    }
    if (!othersWait)
    {
        releaseWait(this);
        return;
    }
    // othersWait can only be true if the first loop ran, so holder itself is known to be non-null
    // here. This pass does not skip the calling unit.
    for (int32_t i = 0; *holder != nullptr && i < (*holder)->GetSize(); ++i)
    {
        CMoveable* unit = (**holder)[i] != nullptr ? (**holder)[i]->AsMoveable() : nullptr;
        if (unit != nullptr && (unit->m_dwMoveFlags & MoveGroupWait) != 0 && unit->m_wGroupWaitSeq == sequence)
            releaseWait(unit);
    }
    // A waiting unit missing from its owner's list still sets off with the others.
    if ((m_dwMoveFlags & MoveGroupWait) != 0)
        releaseWait(this);
}

// Rounds an 8-bit direction to one of eight, with remainders of 15 and more going up: 46 (32 + 14)
// gives 32, 47 gives 64. The final mask wraps the top end, so 250 becomes 256 and then 0.
int32_t CMoveable::RoundFacing(int32_t facing)
{
    const int32_t base = facing & 0xE0;
    return ((facing & 0x1F) > 14 ? base + 32 : base) & 0xFF;
}

// Redirects a unit that is already moving, without placing an order. False means that nothing was
// changed and the caller has to place the matching order instead.
bool CMoveable::MoveNow(int32_t x, int32_t y, int32_t level, int32_t facing, int32_t options, int32_t retry)
{
    if ((m_dwMoveFlags & MoveOnItsWay) == 0)
        return false;
    SetupMove(x, y, level, facing, options, retry);
    SetYielding(1);
    SetStateQuiet(StateMove);
    return true;
}

void CMoveable::Wait(int32_t ticks)
{
    // The order field holds 16 bits, so 65536 ticks would arrive as 0.
    SetOrder(OrderWait, static_cast<uint16_t>(ticks));
}

void CMoveable::FinishCommand(int32_t keep)
{
    CCommand* executed = m_pCurCommand;
    // The extra reference keeps the command alive through both calls below, either of which may
    // let go of it.
    if (executed != nullptr)
        executed->AddRef();
    AdvanceCommandQueue(executed, keep);
    // Passing null through the override also sets the route group and its failure count to 0.
    SetCurrentCommand(nullptr);
    if (executed != nullptr)
        executed->Release();
}

// The pattern of the whole move family: a target outside the world is dropped silently, a moving
// unit is redirected at once, and otherwise an order is placed. The redirect replaces a flyer's
// level with a fixed one, here 2, while the order keeps the level as the caller gave it.
void CMoveable::MoveTo(int32_t x, int32_t y, int32_t level)
{
    if (IsInWorldRect(x, y, level) == 0)
        return;
    if (!MoveNow(x, y, IsFlyer() ? 2 : level, NoFacing, OptionsAll, FixedDestination))
        SetOrderAt(OrderMove, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level));
}

void CMoveable::MoveToFacing(int32_t x, int32_t y, int32_t level, int32_t facing)
{
    if (IsInWorldRect(x, y, level) == 0)
        return;
    // Rounded before the split, so the direct move and the order aim at the same one of eight
    // directions.
    const int32_t rounded = RoundFacing(facing);
    if (!MoveNow(x, y, IsFlyer() ? 2 : level, rounded, OptionsAll, FixedDestination))
        SetOrderAt(OrderMoveFacing, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level),
                   static_cast<uint16_t>(rounded));
}

// MoveTo with the reduced option mask.
void CMoveable::MoveToB(int32_t x, int32_t y, int32_t level)
{
    if (IsInWorldRect(x, y, level) == 0)
        return;
    if (!MoveNow(x, y, IsFlyer() ? 2 : level, NoFacing, OptionsNoSequence, FixedDestination))
        SetOrderAt(OrderMoveB, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level));
}

// Sends flyers to level 1 and passes FacingOfNoTurn on both paths, as the fifth order value too.
void CMoveable::MoveToC(int32_t x, int32_t y, int32_t level)
{
    if (IsInWorldRect(x, y, level) == 0)
        return;
    if (!MoveNow(x, y, IsFlyer() ? 1 : level, FacingOfNoTurn, OptionsAll, FixedDestination))
        SetOrderAt(OrderMoveC, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level),
                   FacingOfNoTurn);
}

// MoveToC with the reduced option mask. MoveToObject places the same order with a real facing, so
// its last value is not always FacingOfNoTurn.
void CMoveable::MoveToD(int32_t x, int32_t y, int32_t level)
{
    if (IsInWorldRect(x, y, level) == 0)
        return;
    if (!MoveNow(x, y, IsFlyer() ? 1 : level, FacingOfNoTurn, OptionsNoSequence, FixedDestination))
        SetOrderAt(OrderMoveD, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level),
                   FacingOfNoTurn);
}

// A moving unit is treated exactly as by MoveTo; only the order number differs.
void CMoveable::MoveToE(int32_t x, int32_t y, int32_t level)
{
    if (IsInWorldRect(x, y, level) == 0)
        return;
    if (!MoveNow(x, y, IsFlyer() ? 2 : level, NoFacing, OptionsAll, FixedDestination))
        SetOrderAt(OrderMoveE, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level));
}

// A moving unit is treated exactly as by MoveToB; only the order number differs.
void CMoveable::MoveToF(int32_t x, int32_t y, int32_t level)
{
    if (IsInWorldRect(x, y, level) == 0)
        return;
    if (!MoveNow(x, y, IsFlyer() ? 2 : level, NoFacing, OptionsNoSequence, FixedDestination))
        SetOrderAt(OrderMoveF, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level));
}

// Like MoveTo, but with level 3 for flyers.
void CMoveable::MoveToG(int32_t x, int32_t y, int32_t level)
{
    if (IsInWorldRect(x, y, level) == 0)
        return;
    if (!MoveNow(x, y, IsFlyer() ? 3 : level, NoFacing, OptionsAll, FixedDestination))
        SetOrderAt(OrderMoveG, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level));
}

// MoveToG with the reduced option mask.
void CMoveable::MoveToH(int32_t x, int32_t y, int32_t level)
{
    if (IsInWorldRect(x, y, level) == 0)
        return;
    if (!MoveNow(x, y, IsFlyer() ? 3 : level, NoFacing, OptionsNoSequence, FixedDestination))
        SetOrderAt(OrderMoveH, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level));
}

void CMoveable::MoveToRetry(int32_t x, int32_t y, int32_t level)
{
    MoveToRetryN(x, y, level, 1);
}

// The count takes the place that FixedDestination has in the other moves, and travels as the fifth
// order value when the unit is not yet moving.
void CMoveable::MoveToRetryN(int32_t x, int32_t y, int32_t level, int32_t count)
{
    if (IsInWorldRect(x, y, level) == 0)
        return;
    if (!MoveNow(x, y, IsFlyer() ? 2 : level, NoFacing, OptionsAll, count))
        SetOrderAt(OrderMoveRetry, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level),
                   static_cast<uint16_t>(count));
}

// Returns 0 and leaves out untouched when the goal is null or not a map object. The direction that
// comes with the aim point is discarded.
int32_t CMoveable::GetEntryPosition(CGeneric* goal, CShort3& out)
{
    auto* mapObject = dynamic_cast<CMapObject*>(goal);
    if (mapObject == nullptr)
        return 0;
    CByte3 direction;
    mapObject->GetAimPoint(out, direction);
    return 1;
}

// Picks one of three goals: the object's own cell, its entry position, or, for flyers at some
// buildings, a separate flying entry from which they face the entry.
void CMoveable::MoveToObject(CGeneric* object)
{
    if (object == nullptr)
        return;
    bool entryGoal = false;
    auto* building = dynamic_cast<CBuilding*>(object);
    if (building != nullptr)
    {
        const int32_t state = building->GetBuildingState();
        const CParRecord* type = building->GetTypeRecord();
        // Without a type record the flags count as 0, so the gate test does not bar the unit.
        const uint32_t typeFlags =
            type != nullptr ? static_cast<uint32_t>(type->GetInt(BuildingTypeFields::TypeFlags)) : 0;
        // Each building state has its own permission check, and states outside 1 to 5 never make
        // an entry goal. The gate flag matters only in states 3 and 4.
        entryGoal =
            ((state == 1 || state == 2) && MayEnterForService(building) != 0) ||
            (state == 5 && IsEnteringKind5(building) != 0) ||
            ((state == 3 || state == 4) && (typeFlags & BuildingTypeNoEntry) == 0 && IsEnteringKind3Or4(building) != 0);
    }
    else
        entryGoal = object->GetClassId() == ClassIds::C1040211 || object->GetClassId() == ClassIds::GhostObject;
    const bool flyer = IsFlyer();
    CShort3 entry;
    // An object that is no entry goal, or that yields no entry position, is approached at its own
    // cell. The order of the test keeps GetEntryPosition from being called for the former.
    if (!entryGoal || GetEntryPosition(object, entry) == 0)
    {
        const CShort3& at = object->GetPosition();
        const int32_t x = at.GetCellX();
        const int32_t y = at.GetCellY();
        const int32_t level = at.GetLevel();
        if (!MoveNow(x, y, flyer ? 2 : level, NoFacing, OptionsAll, FixedDestination))
            SetOrderAt(OrderMove, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level));
        return;
    }
    CShort3 flyingEntry;
    if (flyer && building != nullptr && (building->GetBuildingState() == 1 || building->GetBuildingState() == 2) &&
        GetFlyingEntryPosition(object, flyingEntry) != 0)
    {
        // Taken from the raw coordinates before they are cut down to cells, so short offsets still
        // count. An entry 300 to the east and 100 to the south of the flying entry gives sector 2,
        // facing 64.
        const int32_t facing = OctantFacing(entry.x - flyingEntry.x, entry.y - flyingEntry.y);
        const int32_t x = flyingEntry.GetCellX();
        const int32_t y = flyingEntry.GetCellY();
        if (!MoveNow(x, y, 1, facing, OptionsNoSequence, FixedDestination))
            SetOrderAt(OrderMoveD, static_cast<uint16_t>(x), static_cast<uint16_t>(y), 1,
                       static_cast<uint16_t>(facing));
        return;
    }
    const int32_t x = entry.GetCellX();
    const int32_t y = entry.GetCellY();
    const int32_t level = entry.GetLevel();
    if (!MoveNow(x, y, flyer ? 2 : level, NoFacing, flyer ? OptionsAll : OptionsNoSequence, FixedDestination))
        SetOrderAt(OrderMoveB, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level));
}

// Ground units ignore this. For flyers it is placed as an order even in mid-move.
void CMoveable::ChangeFlightBand(int32_t band)
{
    if (IsFlyer())
        SetOrder(OrderFlightBand, static_cast<uint16_t>(band));
}

// A unit in motion plans its stop right away and stays in StateMove to carry it out; a unit at
// rest gets the order.
void CMoveable::StopMove()
{
    if ((m_dwMoveFlags & MoveOnItsWay) != 0)
    {
        PlanStop();
        SetYielding(1);
        SetStateQuiet(StateMove);
        return;
    }
    SetOrder(OrderStop);
}

// The flyer test guards only the direct path: a moving ground unit ignores the call, while a unit
// at rest gets the order whatever its kind.
void CMoveable::LandFlyer()
{
    if ((m_dwMoveFlags & MoveOnItsWay) == 0)
    {
        SetOrder(OrderLand);
        return;
    }
    if (!IsFlyer())
        return;
    SetYielding(1);
    // NoCell for both coordinates gives no new target cell, only the level 1.
    SetupMove(NoCell, NoCell, 1, NoFacing, OptionsAll, FixedDestination);
    SetStateQuiet(StateMove);
}

// Tower units take the direction at once. Others turn within the running move, or by order when at
// rest; only the direct move cuts the direction to 8 bits here, so -1 becomes 255.
void CMoveable::TurnTo(int32_t direction)
{
    if (IsTowerUnit() != 0)
    {
        SetFacingDirect(direction);
        return;
    }
    if ((m_dwMoveFlags & MoveOnItsWay) != 0)
    {
        SetupMove(NoCell, NoCell, IsFlyer() ? 2 : NoCell, direction & 0xFF, OptionsAll, FixedDestination);
        SetStateQuiet(StateTurning);
        return;
    }
    SetOrder(OrderTurn, static_cast<uint16_t>(direction));
}

// Sets up a turn without an order or a state change. A flyer plans its next step at once even
// while moving, whereas a ground unit does so only at rest and ignores value and variant.
void CMoveable::TurnInFlight(int32_t facing, int32_t value, int32_t variant)
{
    if (IsFlyer())
    {
        SetupMove(NoCell, NoCell, 1, facing & 0xFF, variant != 0 ? OptionsNoSequence : OptionsAll, FixedDestination);
        m_wTurnParam = static_cast<uint16_t>(value);
        // Flag and parameter are in place before the step is planned. The flag remains until
        // something clears it, as EndAirTurn does.
        m_dwMoveFlags |= MoveHoveringOverSpot;
        PlanNextFlightStep();
        return;
    }
    SetupMove(NoCell, NoCell, NoCell, facing & 0xFF, OptionsAll, FixedDestination);
    if ((m_dwMoveFlags & MoveOnItsWay) == 0)
        PlanNextStep();
}

void CMoveable::TurnToFacing(int32_t facing)
{
    const bool flyer = IsFlyer();
    SetupMove(NoCell, NoCell, flyer ? 2 : NoCell, facing & 0xFF, OptionsAll, FixedDestination);
    // A step already under way is left to run on; planning a new one here would cut into it.
    if ((m_dwMoveFlags & MoveOnItsWay) != 0)
        return;
    if (flyer)
        PlanNextFlightStep();
    else
        PlanNextStep();
}

// Returns 1 while the unit is still moving. When the current step no longer reports 1, the next is
// planned in the same tick, and the result then depends on whether planning left MoveOnItsWay set.
int32_t CMoveable::MoveOneTick()
{
    if (IsFlyer())
    {
        if (AdvanceFlightStep() == 1)
            return 1;
        PlanNextFlightStep();
    }
    else
    {
        if (AdvanceStep() == 1)
            return 1;
        PlanNextStep();
    }
    return (m_dwMoveFlags & MoveOnItsWay) != 0 ? 1 : 0;
}

void CMoveable::EndAirTurn()
{
    m_dwMoveFlags &= ~MoveHoveringOverSpot;
}

void CMoveable::StartSleep()
{
    SetOrder(OrderSleep);
}

void CMoveable::EndSleep()
{
    SetOrder(OrderWake);
}

void CMoveable::StartCamouflage()
{
    SetOrder(OrderCamouflage);
}

void CMoveable::EndCamouflage()
{
    SetOrder(OrderUncamouflage);
}

void CMoveable::PlayAnimation(int32_t animation, int32_t loop, int32_t toIdle, int32_t seconds)
{
    // Only animations 0 to 3 are accepted; other numbers are dropped without an order.
    if (animation < 0 || animation > 3)
        return;
    // The call below has no argument for the seconds, so they are written straight into the order
    // record first.
    m_order.wAux1 = static_cast<uint16_t>(seconds);
    SetOrderAt(OrderAnimation, static_cast<uint16_t>(animation), static_cast<uint16_t>(loop),
               static_cast<uint16_t>(toIdle));
}

void CMoveable::ActAtPointOrder(int32_t x, int32_t y, int32_t level, int32_t typeId)
{
    // The type id is handed over at full width, unlike the coordinates, which are cut to 16 bits.
    if (IsInWorldRect(x, y, level) != 0)
        SetOrderAtType(OrderActAtPoint, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                       static_cast<uint16_t>(level), typeId);
}

void CMoveable::ActAtPointB(int32_t x, int32_t y, int32_t level)
{
    if (IsInWorldRect(x, y, level) != 0)
        SetOrderAt(OrderActAtPointB, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level));
}

void CMoveable::ActAtPointC(int32_t x, int32_t y, int32_t level)
{
    if (IsInWorldRect(x, y, level) != 0)
        SetOrderAt(OrderActAtPointC, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level));
}

// True only from StateAttackFirst to StateAttackReload, which relies on the attack states being
// numbered in one run. Testing targetIsObject keeps a leftover attackTarget from matching during
// an attack on a point.
bool CMoveable::AttacksObjectInState(CGeneric* object) const
{
    return targetIsObject != 0 && attackTarget == object && m_nState >= StateAttackFirst &&
           m_nState <= StateAttackReload;
}

bool CMoveable::AttacksPointInState(int32_t x, int32_t y, int32_t level) const
{
    // The stored coordinates are read as unsigned so that they compare with the caller's int32_t
    // values; a signed 16-bit field holding 40000 would otherwise read as -25536.
    return targetIsObject == 0 && static_cast<uint16_t>(actionPoint.x) == x &&
           static_cast<uint16_t>(actionPoint.y) == y && static_cast<uint16_t>(actionPoint.z) == level &&
           m_nState >= StateAttackFirst && m_nState <= StateAttackReload;
}

// There is a single slot, so a later action replaces an earlier one. Callers fill in the number,
// point or argument themselves, and fields they do not write keep their old values. A null target
// releases the one held before.
void CMoveable::SetTowerAction(uint16_t action, CGeneric* target)
{
    towerAction = action;
    HoldField(towerActionTarget, target);
}

void CMoveable::HoldField(CGeneric*& field, CGeneric* object)
{
    // The new reference is taken before the old one is given up. If both are the same object and
    // this field holds its last reference, the reverse order would destroy it.
    if (object != nullptr)
        object->AddRef();
    if (field != nullptr)
        field->Release();
    field = object;
}

void CMoveable::AttackObject(CGeneric* object, int32_t shots)
{
    if (object == nullptr)
        return;
    // In this mode the attack is only recorded in the tower fields and no order is placed.
    if (towerScriptMode != 0)
    {
        SetTowerAction(OrderAttackObject, object);
        towerActionNumber = static_cast<uint16_t>(shots);
        return;
    }
    // Repeating an attack already under way changes nothing, so the running phase is not
    // restarted; a different shot count is dropped with it. With a magicWeapon set, the order is
    // placed anyway.
    if (AttacksObjectInState(object) && magicWeapon == nullptr)
        return;
    SetOrder(OrderAttackObject, object, static_cast<uint16_t>(shots));
}

void CMoveable::AttackPoint(int32_t x, int32_t y, int32_t level, int32_t shots)
{
    if (IsInWorldRect(x, y, level) == 0)
        return;
    if (towerScriptMode != 0)
    {
        SetTowerAction(OrderAttackPoint, nullptr);
        towerActionPoint[0] = static_cast<uint16_t>(x);
        towerActionPoint[1] = static_cast<uint16_t>(y);
        towerActionPoint[2] = static_cast<uint16_t>(level);
        towerActionNumber = static_cast<uint16_t>(shots);
        return;
    }
    // The same guard against restarting as in AttackObject, but without the exception for
    // magicWeapon.
    if (AttacksPointInState(x, y, level))
        return;
    SetOrderAt(OrderAttackPoint, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level),
               static_cast<uint16_t>(shots));
}

void CMoveable::StopAttack()
{
    if (towerScriptMode != 0)
        SetTowerAction(OrderStopAttack, nullptr);
    else
        SetOrder(OrderStopAttack);
}

// Moves on from aiming to firing by a direct state change, but from reloading by an order. In any
// other state the call has no effect.
void CMoveable::AttackNextPhase()
{
    if (m_nState == StateAttackAim)
        SetStateQuiet(StateAttackFire);
    else if (m_nState == StateAttackReload)
        SetOrder(OrderNextPhase);
}

void CMoveable::SetSpecialMode(int32_t kind)
{
    // The panel is marked for rebuilding only on a real change. Both sides are compared as 8-bit
    // values, the width in which the mode is stored.
    if (m_nSpecialMode != static_cast<int8_t>(kind))
        m_flags |= FlagPanelRebuild;
    m_nSpecialMode = static_cast<int8_t>(kind);
}

void CMoveable::CastMagic(int32_t kind)
{
    // The mode changes at once, even though the cast itself is only recorded or placed as an order
    // below.
    SetSpecialMode(kind);
    if (towerScriptMode != 0)
    {
        SetTowerAction(OrderCast, nullptr);
        towerActionNumber = static_cast<uint16_t>(kind);
        return;
    }
    SetOrder(OrderCast, static_cast<uint16_t>(kind));
}

void CMoveable::CastMagicOn(int32_t kind, CGeneric* object)
{
    if (object == nullptr)
        return;
    // Set after the null test, so a rejected cast leaves the mode alone.
    SetSpecialMode(kind);
    if (towerScriptMode != 0)
    {
        SetTowerAction(OrderCastOn, object);
        towerActionNumber = static_cast<uint16_t>(kind);
        return;
    }
    SetOrder(OrderCastOn, object, static_cast<uint16_t>(kind));
}

void CMoveable::CastMagicAt(int32_t kind, int32_t x, int32_t y, int32_t level)
{
    if (IsInWorldRect(x, y, level) == 0)
        return;
    // Set after the bounds test, so a target outside the world leaves the mode alone.
    SetSpecialMode(kind);
    if (towerScriptMode != 0)
    {
        SetTowerAction(OrderCastAt, nullptr);
        towerActionPoint[0] = static_cast<uint16_t>(x);
        towerActionPoint[1] = static_cast<uint16_t>(y);
        towerActionPoint[2] = static_cast<uint16_t>(level);
        towerActionNumber = static_cast<uint16_t>(kind);
        return;
    }
    SetOrderAt(OrderCastAt, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level),
               static_cast<uint16_t>(kind));
}

void CMoveable::CastMagicAtEx(int32_t kind, int32_t x, int32_t y, int32_t level, int32_t argument)
{
    if (IsInWorldRect(x, y, level) == 0)
        return;
    SetSpecialMode(kind);
    if (towerScriptMode != 0)
    {
        SetTowerAction(OrderCastAtEx, nullptr);
        towerActionPoint[0] = static_cast<uint16_t>(x);
        towerActionPoint[1] = static_cast<uint16_t>(y);
        towerActionPoint[2] = static_cast<uint16_t>(level);
        towerActionNumber = static_cast<uint16_t>(kind);
        // The extra argument has its own tower field, because towerActionNumber already holds the
        // kind.
        towerActionArg = static_cast<uint16_t>(argument);
        return;
    }
    // The argument comes before the kind here, the reverse of this method's own parameter order.
    SetOrderAtAux(OrderCastAtEx, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level),
                  static_cast<uint16_t>(argument), static_cast<uint16_t>(kind));
}
