// The builder: its saved part, its orders and states 24 to 32 (repairing and converting), its queries, the
// work-cell search, and the unit operations its subclasses use.
#include "objects/units/CBuilder.h"

#include "app/state/CGame.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "core/TraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/CTargetTable.h"
#include "players/PlayerObjectList.h"
#include "players/PlayerQueueTables.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{

// SetCellReleased swaps a cell between these two values and leaves a cell with any other occupancy
// as it is.
constexpr uint32_t HeldOccupancy = 3;
constexpr uint32_t StandingOccupancy = 2;
// IsBusy counts both ends of this range, so states 4, 5, 6 and 7 are busy.
constexpr int32_t FirstBusyState = 4;
constexpr int32_t LastBusyState = 7;

// Player number of the map's own side, and the building kinds and type flags the builder's tests read.
constexpr int32_t MapSideNumber = 13;
constexpr uint32_t BuildingFlagOrdinaryGate = 0x20000;
constexpr uint32_t BuildingFlagNoCapture = 0x40000;
// Bit 4 of an active object's protection byte (set by scripts) keeps builders from converting it.
constexpr uint8_t ProtectionNoConversion = 0x10;
// Action codes of the default-action table: repair, convert, capture.
constexpr int32_t CodeRepair = 9;
constexpr int32_t CodeConvert = 10;
constexpr int32_t CodeCapture = 11;
// Commands whose offer depends on the capability bits.
constexpr int32_t CommandRepair = 100;
constexpr int32_t CommandConvert = 101;
constexpr int32_t CommandRepairAlt = 103;
constexpr int32_t CommandConvertAlt = 104;
constexpr int32_t OrderGoToCell = 3;
constexpr int32_t MoveOptionsNoSequence = 0x8FFF;

// The last work-cell result (cell x, cell y, level) and whether the search found a cell.
CShort3 g_workCell;
// This pair belongs to the whole program, not to one builder. SearchWorkCell overwrites both as it
// starts, so a caller must read the result before any builder searches again.
int32_t g_workCellFound = 0;

// Free cells before occupied ones, each group by ascending key.
int WorkCellOrder(const AdjacentCellEntry& a, const AdjacentCellEntry& b)
{
    if (a.occupied != b.occupied)
        return a.occupied < b.occupied ? 1 : 0;
    // The comparison is strict: entries equal in both occupied and key answer 0 in either
    // direction.
    return a.key < b.key ? 1 : 0;
}

// Hands out the pointer itself by reference, so that FreeWorkCellCandidates can set it to null and
// Candidates can see that and build a new array.
CAdjacentCellArray*& CandidateHolder()
{
    static CAdjacentCellArray* list = nullptr;
    return list;
}

CAdjacentCellArray& Candidates()
{
    CAdjacentCellArray*& list = CandidateHolder();
    // Built on first use and again after FreeWorkCellCandidates; between those points one array
    // serves the searches of all builders.
    if (list == nullptr)
        list = new CAdjacentCellArray(&WorkCellOrder);
    return *list;
}

// A unit being worked on is told how long it will be held (its script's event 3 with the ticks).
constexpr int32_t EventHeldForWork = 3;

void TellDelay(CGeneric* object, int32_t ticks)
{
    if (CMoveable* unit = object != nullptr ? object->AsMoveable() : nullptr)
        unit->CallScriptEvent1(EventHeldForWork, ticks);
}

bool IsPresent(const CGeneric* object)
{
    return object != nullptr && object->IsActive() && object->IsPlaced();
}

int32_t RecordWord(const CGeneric* object, int32_t field)
{
    // A null object or a missing record reads as 0, so callers need no null check of their own and
    // flag tests on the result simply fail.
    const CParRecord* record = object != nullptr ? object->GetTypeRecord() : nullptr;
    return record != nullptr ? record->GetIntOr(field, 0) : 0;
}

// Bit 0 of the unit type's flag word: unit class 1.
int32_t UnitClassOf(const CGeneric* object)
{
    return RecordWord(object, UnitTypeFields::UnitFlags) & 1;
}

// The passive kind 1 to 4 of connected pieces, else 0.
int32_t ConnectedPieceKind(const CGeneric* object)
{
    if (object == nullptr || !IsA(object->GetClassId(), ClassIds::Passive))
        return 0;
    // Only the low four bits hold the kind: a word of 0x13 gives 3, while 0x15 gives 5, which is
    // outside 1 to 4 and so becomes 0.
    const int32_t kind = RecordWord(object, CPassive::FieldPassiveKind) & 0xF;
    return kind >= 1 && kind <= 4 ? kind : 0;
}

CBuilding* AsBuilding(CGeneric* object)
{
    return object != nullptr && IsA(object->GetClassId(), ClassIds::Building) ? dynamic_cast<CBuilding*>(object)
                                                                              : nullptr;
}

uint32_t BuildingFlags(const CBuilding* building)
{
    return static_cast<uint32_t>(RecordWord(building, BuildingTypeFields::TypeFlags));
}

// Kinds 3 and 4 count as ordinary buildings only with their type flag.
bool IsOrdinaryGate(const CBuilding* building)
{
    const int32_t kind = building->GetKind();
    // Every kind other than the two gate kinds passes without a look at the flag. That includes
    // towers and sites, so callers that must keep those out test the kind themselves.
    return (kind != CBuilding::KindGate && kind != CBuilding::KindBridgeGate) ||
           (BuildingFlags(building) & BuildingFlagOrdinaryGate) != 0;
}

bool Allied(CPlayer* of, CPlayer* with)
{
    // The test runs one way: the first player's identity bits against the second player's alliance
    // mask. Swapping the arguments reads the other side's mask and may answer differently. A
    // missing player on either side counts as not allied.
    return of != nullptr && with != nullptr && (of->GetIff() & with->GetAllianceMask()) != 0;
}

// The target's owner meets the builder owner's enemy or neutral mask.
bool Hostile(CPlayer* target, CPlayer* builder)
{
    if (target == nullptr || builder == nullptr || builder->GetGamePlayer() == nullptr)
        return false;
    // Only the builder side's masks are read, so what the target's owner thinks of the builder
    // plays no part.
    const CGamePlayer* side = builder->GetGamePlayer();
    return (target->GetIff() & (side->m_enemy | side->m_neutral)) != 0;
}

} // namespace

CBuilder::~CBuilder()
{
    // The work target is a counted reference and has to be given back before the object goes away.
    SetWorkTarget(nullptr);
}

uint32_t CBuilder::GetClassId() const
{
    return ClassIds::Builder;
}

int32_t CBuilder::ExecSubSt()
{
    // The class id decides, not the C++ type: a subclass whose id does not derive from the
    // builder's gets no work states here and must override this to run its own.
    return IsBuilderClass() ? StepWorkState() : 0;
}

int32_t CBuilder::ExecuteCommand()
{
    return 0;
}

void CBuilder::ResetActivity() {}

int32_t CBuilder::InterruptForCommand(CCommand*)
{
    // In SetOwnCommand an answer of 0 means the present activity goes on, so the new command is
    // stored but not started.
    return 0;
}

int32_t CBuilder::StepState()
{
    // For a subclass outside the builder class exactly one step runs: its own for the first
    // builder state and above, the unit's for the states below.
    if (!IsBuilderClass())
        return m_nState >= FirstBuilderState ? ExecSubSt() : CMoveable::StepState();
    // The unit's own step first (counters, its states); the builder's and the subclass's states after it.
    if (CMoveable::StepState() != 0)
        return 1;
    // The state is read again here because the unit's step may have changed it.
    return m_nState >= FirstBuilderState ? ExecSubSt() : 0;
}

void CBuilder::SetOwnCommand(int32_t number, CGeneric* target)
{
    auto* command = new CCommand(static_cast<uint16_t>(number));
    command->SetTarget(target);
    SetCurrentCommand(command);
    // Gives up the creator's reference. The pointer is still used below, which relies on the
    // current-command slot keeping the command alive.
    command->Release();
    if (m_nState != StateIdle && InterruptForCommand(command) == 0)
        return;
    // The interruption may have brought the unit to idle, so the state is tested anew. If it is
    // still not idle, the command stays current without being executed here.
    if (m_nState == StateIdle)
        ExecuteCommand();
}

void CBuilder::SetCellReleased(int32_t released)
{
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    // IsCellInside covers only x and y, so the level needs its own bound before it is used to pick
    // the occupancy out of the cell word.
    if (!IsPlaced() || !IsCellInside(x, y) || level >= CCellLayers::Levels)
        return;
    uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
    const uint32_t from = released != 0 ? HeldOccupancy : StandingOccupancy;
    const uint32_t to = released != 0 ? StandingOccupancy : HeldOccupancy;
    // Releasing turns 3 into 2 and taking back turns 2 into 3. The old value must match, so a
    // second call with the same argument changes nothing and a cell in some other condition is not
    // overwritten.
    if (CellOccupancy(word, level) == from)
        word = WithCellOccupancy(word, level, to);
}

void CBuilder::StartTurn(int32_t heading)
{
    TurnToFacing(heading);
}

int32_t CBuilder::StepMovement()
{
    return MoveOneTick();
}

int32_t CBuilder::GetHeadingTo(CGeneric* object) const
{
    // With nothing to face, the present heading is the answer, so a turn to it changes nothing.
    if (object == nullptr)
        return m_dir.x;
    const CShort3& to = object->GetPosition();
    // The mask brings the angle into 0 to 255, the range of a heading: -64 would become 192.
    return DirectionAngle(static_cast<int32_t>(to.GetUX()) - m_ptLoc.GetUX(),
                          static_cast<int32_t>(to.GetUY()) - m_ptLoc.GetUY()) &
           0xFF;
}

void CBuilder::SetIdleFrame(int32_t)
{
    // The argument is ignored: the idle frame is the start of animation 0. A start beyond the
    // mesh's frames leaves the current frame standing.
    const int32_t start = GetAnimationStart(0);
    if (start < GetFrameCount())
        SetAnimFrame(0, static_cast<uint16_t>(start));
}

void CBuilder::PrepareCommand()
{
    // A turn of the work states runs in the unit's movement, which the states themselves step and end.
}

int32_t CBuilder::IsBusy()
{
    return (m_nState >= FirstBusyState && m_nState <= LastBusyState) || (m_dwMoveFlags & MoveBusy) != 0 ? 1 : 0;
}

int32_t CBuilder::FindWorkCell(CGeneric* target, int32_t x, int32_t y, int32_t, CShort3& out)
{
    // A negative x means there is no cell to keep away from, and y is then forced to -1 as well so
    // the search never sees half a cell.
    const int32_t found = SearchWorkCell(target, x, x < 0 ? -1 : y);
    // Filled in even when nothing was found. It then holds the target's cell, or the builder's own
    // cell if the target was unusable.
    out = g_workCell;
    return found;
}

int32_t CBuilder::GetFrameCount() const
{
    // Never answers 0: no mesh or an empty count gives 1, so frame 0 passes the range checks made
    // before a frame is set.
    const int32_t count = m_pMesh != nullptr ? m_pMesh->m_frameCounts[0] : 1;
    return count == 0 ? 1 : count;
}

// ---- Identity, saved form and the unit operations the builder overrides ----

bool CBuilder::IsBuilderClass() const
{
    return IsA(GetClassId(), ClassIds::Builder);
}

int32_t CBuilder::TypeWord(int32_t field) const
{
    return RecordWord(this, field);
}

uint32_t CBuilder::Capabilities() const
{
    // Only the low byte carries capabilities. Subclasses outside the builder class get 0, which
    // makes each capability test fail for them.
    return IsBuilderClass() ? static_cast<uint32_t>(TypeWord(BuilderTypeFields::Capabilities)) & 0xFF : 0;
}

void CBuilder::SetWorkTarget(CGeneric* object)
{
    if (object == m_pWorkTarget)
        return;
    // The new object is referenced before the old one is released, and the member is switched in
    // between, so that anything run by the release already sees the new target.
    if (object != nullptr)
        object->AddRef();
    CGeneric* old = m_pWorkTarget;
    m_pWorkTarget = object;
    if (old != nullptr)
        old->Release();
}

int CBuilder::Save(CStream& stream)
{
    if (CMoveable::Save(stream) == 0)
        return 0;
    // Load makes the same test at the same place. The two must stay in step, or the fields after
    // it would be read from the wrong position.
    if (!IsBuilderClass())
        return 1;
    // An object reference can be written only to an archive. Any other stream gets a zero in its
    // place, which Load reads and drops.
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(m_pWorkTarget);
    else
        stream.WriteUInt(0);
    // The countdown is a 16-bit field but is saved as a full integer, so Load reads it into a
    // wider local first. Order and width of all these writes must match Load.
    stream.WriteByte(m_nWorkMode).WriteInt(m_wWorkCountdown);
    if (m_ptWorkTargetCell.Save(stream) == 0)
        stream.SetState(2);
    stream.WriteInt(m_bReapproach).WriteInt(m_nAnimTicksLeft);
    stream.WriteByte(static_cast<uint8_t>(m_nAnimStep)).WriteInt(m_nActionFrame).WriteInt(m_bWorkCellReserved);
    if (m_ptWorkCell.Save(stream) == 0)
        stream.SetState(2);
    // A failed cell write only marks the stream's state; the remaining fields are still written
    // and the answer stays 1. Callers have to look at the stream to notice it.
    return 1;
}

int CBuilder::Load(CStream& stream)
{
    if (CMoveable::Load(stream) == 0)
        return 0;
    if (!IsBuilderClass())
        return 1;
    // The old reference is given back first, because the archive reads straight into the member
    // and would overwrite it.
    SetWorkTarget(nullptr);
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedCountedRef(m_pWorkTarget);
    else
    {
        // The value is not used; reading it keeps the stream at the right position for the work
        // mode that follows.
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    int32_t countdown = 0;
    uint8_t step = 0;
    stream.ReadByte(m_nWorkMode).ReadInt(countdown);
    m_wWorkCountdown = static_cast<int16_t>(countdown);
    if (m_ptWorkTargetCell.Load(stream) == 0)
        stream.SetState(2);
    stream.ReadInt(m_bReapproach).ReadInt(m_nAnimTicksLeft);
    stream.ReadByte(step).ReadInt(m_nActionFrame).ReadInt(m_bWorkCellReserved);
    // The step was saved as an unsigned byte; the cast restores its sign.
    m_nAnimStep = static_cast<int8_t>(step);
    if (m_ptWorkCell.Load(stream) == 0)
        stream.SetState(2);
    return 1;
}

void CBuilder::ReleaseHeld(int32_t mode)
{
    SetWorkTarget(nullptr);
    CMoveable::ReleaseHeld(mode);
}

void CBuilder::OnWorldRemoved(CW* world)
{
    CMoveable::OnWorldRemoved(world);
    if (m_pWorkTarget == nullptr)
        return;
    // A target without an owner cannot be tied to a world, so it is dropped whichever world is
    // removed. An owned one is dropped only with its owner's world.
    CPlayer* owner = m_pWorkTarget->GetPlayer();
    if (owner == nullptr || owner->GetWorld() == world)
        SetWorkTarget(nullptr);
}

void CBuilder::ChangeOwner(CPlayer* player)
{
    // GetPlayer still answers the old owner here, because the base class changes it last. Passing
    // to a side allied with the old owner lets the work go on; any other side, or none, ends it.
    if (IsBuilderClass() && (player == nullptr || !Allied(player, GetPlayer())))
    {
        WindDownWork();
        m_nWorkMode = WorkModeNone;
    }
    CMoveable::ChangeOwner(player);
}

void CBuilder::MoveToObject(CGeneric* object)
{
    // Only a building this builder may capture is approached by its entry cell; everything else
    // takes the unit's normal way.
    if (CanCaptureBuilding(object) == 0)
    {
        CMoveable::MoveToObject(object);
        return;
    }
    CShort3 entry;
    CByte3 facing;
    // The capture test has already shown that the object is a present building, so neither it nor
    // its map object is checked again.
    object->AsMapObject()->GetAimPoint(entry, facing);
    const int32_t x = entry.GetCellX();
    const int32_t y = entry.GetCellY();
    const int32_t level = entry.GetLevel();
    // A unit already on its way gets the new destination directly and stays in the move state.
    // Otherwise a normal go-to-cell order is placed.
    if ((m_dwMoveFlags & MoveOnItsWay) != 0)
    {
        SetupMove(x, y, level, NoFacing, MoveOptionsNoSequence, FixedDestination);
        SetYielding(1);
        SetStateQuiet(StateMove);
    }
    else
        SetOrderAt(OrderGoToCell, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level));
}

void CBuilder::SetCommandTarget(CGeneric* object)
{
    // Setting the same target again leaves the reference count alone, but the reservation below is
    // cleared all the same.
    if (object != m_pOrderTarget)
    {
        if (object != nullptr)
            object->AddRef();
        CGeneric* old = m_pOrderTarget;
        m_pOrderTarget = object;
        if (old != nullptr)
            old->Release();
    }
    // A reserved cell belongs to one target, so it is dropped on each call. SetWorkCell must
    // therefore come after this method, never before it.
    m_bWorkCellReserved = 0;
    m_ptWorkCell = CShort3();
}

void CBuilder::FillTargetTable(CTargetTable& table)
{
    CMoveable::FillTargetTable(table);
    // A sleeping or camouflaged builder offers no work as a default action and keeps just the base
    // class's entries.
    if ((m_dwMoveFlags & (MoveAsleep | MoveCamouflaged)) != 0)
        return;
    const uint32_t caps = Capabilities();
    // The calls below run in order and later ones win. Entries 41 and 43 are set to convert first
    // and then to capture, so a builder with both capabilities captures by default. Entry 10 is
    // stored at index 9.
    const auto set = [&](uint32_t bit, std::initializer_list<int32_t> entries, int32_t code)
    {
        if ((caps & bit) == 0)
            return;
        // Entries are numbered from 1.
        for (int32_t entry : entries)
            table.Set(entry - 1, code);
    };
    set(CapRepairClass0, {10}, CodeRepair);
    set(CapRepairClass1, {11}, CodeRepair);
    set(CapRepairBuildings, {22, 24, 26, 28, 30, 32, 33, 35, 36, 38, 39}, CodeRepair);
    set(CapRepairFurther, {52, 54, 58, 60}, CodeRepair);
    set(CapConvertClass0, {12, 15}, CodeConvert);
    set(CapConvertClass1, {13, 14, 16, 17}, CodeConvert);
    set(CapConvertBuildings, {40, 41, 42, 43}, CodeConvert);
    set(CapCaptureBuildings, {41, 43}, CodeCapture);
}

int32_t CBuilder::IsCommandAvailable(int32_t command, int32_t& disabled)
{
    // The base class decides first, and the builder can only take an offer away. The disabled flag
    // is left as the base set it.
    const int32_t answer = CMoveable::IsCommandAvailable(command, disabled);
    if (answer == 0 || !IsBuilderClass())
        return answer;
    const uint32_t caps = Capabilities();
    // Any one of the four low bits is enough for repair, and any of 0x70 for conversion.
    // Capabilities of 0x03 keep commands 100 and 103 but turn 101 and 104 into 0.
    if (command == CommandRepair || command == CommandRepairAlt)
        return (caps & 0x0F) != 0 ? answer : 0;
    if (command == CommandConvert || command == CommandConvertAlt)
        return (caps & 0x70) != 0 ? answer : 0;
    return answer;
}

// ---- Orders ----

void CBuilder::WindDownWork()
{
    // Each working state is led to the matching state that ends in idle. States not listed are
    // already ending or are not work, so calling this twice does no harm.
    switch (m_nState)
    {
        case StateWorkStart:
            SetStateQuiet(StateWorkStop);
            break;
        // The turn itself is not cut off: the unit finishes it and then goes idle instead of
        // starting the work animation.
        case StateTurnToWork:
            SetStateQuiet(StateTurnToStop);
            break;
        // The end animation replaces the running one at once, without waiting for the loop pass to
        // finish.
        case StateWorkAnimStart:
        case StateRepairLoop:
        case StateConvertLoop:
            SelectWorkAnimation(AnimWorkEnd);
            m_nActionFrame = 0;
            SetStateQuiet(StateWorkEndThenIdle);
            break;
        // The end animation is already playing, so only what follows it changes.
        case StateWorkEndThenRestart:
            SetStateQuiet(StateWorkEndThenIdle);
            break;
        default:
            break;
    }
}

void CBuilder::StartPendingOrder()
{
    if (!IsBuilderClass())
    {
        CMoveable::StartPendingOrder();
        return;
    }
    const int32_t kind = m_order.nKind;
    const int32_t state = m_nState;
    const bool builderState = state >= FirstBuilderState && state <= LastBuilderState;
    // In a builder state the order is not taken, merely the work wound down, so it is still
    // pending when the unit reaches idle.
    if (kind != OrderRepair && kind != OrderConvert)
    {
        // Another order waits until the work has ended.
        if (builderState)
            WindDownWork();
        else
            CMoveable::StartPendingOrder();
        return;
    }
    // A work order that arrives during one of the unit's own states, such as a move, is left to
    // the base class.
    if (state != StateIdle && !builderState)
    {
        CMoveable::StartPendingOrder();
        return;
    }
    EndSpecialAction();
    ScriptOrder order;
    // The order comes with a reference to its object, which the end of this method releases on
    // both paths.
    TakePendingOrder(&order);
    CGeneric* target = order.pObject;
    const bool free = IsAsleep() == 0 && (m_dwMoveFlags & (MoveAsleep | MoveCamouflaged)) == 0;
    // A missing target, sleep or camouflage refuses the order before the target itself is
    // examined.
    const int32_t allowed =
        target == nullptr || !free ? 0 : kind == OrderRepair ? CanRepair(target) : CanConvert(target);
    // While a work animation runs, the end animation has to play before the builder can turn
    // elsewhere or go idle, so these states take a longer way in both branches below.
    const bool animating = state >= StateWorkAnimStart && state <= StateWorkEndThenRestart;
    // Nothing here walks the builder to its target: one that is out of reach ends the same way as
    // one that may not be worked on.
    if (allowed != 0 && IsInReach(target) != 0)
    {
        SetYielding(0);
        ClearRegenFlag();
        if (animating)
        {
            SelectWorkAnimation(AnimWorkEnd);
            m_nActionFrame = 0;
            SetStateQuiet(StateWorkEndThenRestart);
        }
        else
            SetStateQuiet(StateWorkStart);
        // The start state reads the target and the mode only when it is next stepped, so setting
        // them after the state change is in time. The old target is released here.
        SetWorkTarget(target);
        m_nWorkMode = kind == OrderRepair ? WorkModeRepair : WorkModeConvert;
    }
    else
    {
        if (animating)
        {
            SelectWorkAnimation(AnimWorkEnd);
            m_nActionFrame = 0;
            SetYielding(0);
            SetStateQuiet(StateWorkEndThenIdle);
        }
        else
        {
            SetYielding(1);
            ResumeRegeneration();
            SetStateQuiet(StateIdle);
        }
        // Makes IsRepairing and IsConverting answer 0 at once, even while the end animation still
        // plays.
        m_nWorkMode = WorkModeNone;
    }
    // Pairs with TakePendingOrder; the work target holds a reference of its own.
    if (target != nullptr)
        target->Release();
}

void CBuilder::ResetOrders()
{
    CMoveable::ResetOrders();
    if (!IsBuilderClass())
        return;
    WindDownWork();
    m_nWorkMode = WorkModeNone;
    // The states that wind the work down do not use the target, so it can go now while the
    // animation plays out.
    SetWorkTarget(nullptr);
}

int32_t CBuilder::InterruptForOrder(ScriptOrder* order)
{
    if (!IsBuilderClass())
        return CMoveable::InterruptForOrder(order);
    // A unit on its way is not interrupted; 0 tells the caller so.
    if ((m_dwMoveFlags & MoveOnItsWay) != 0)
        return 0;
    // Unlike WindDownWork this ends the work on the spot: no end animation, the standing frame at
    // once and idle as the next state.
    if (m_nState == StateWorkStart || (m_nState >= StateWorkAnimStart && m_nState <= LastBuilderState))
    {
        SetWorkTarget(nullptr);
        m_nWorkMode = WorkModeNone;
        ClearWorkVisual();
        SetYielding(1);
        ResumeRegeneration();
        SetStandingFrame(1);
        SetStateQuiet(StateIdle);
        return 1;
    }
    return CMoveable::InterruptForOrder(order);
}

// ---- The work animation ----

void CBuilder::SelectWorkAnimation(int32_t animation)
{
    const int32_t first = GetAnimationStart(animation);
    const int32_t last = GetAnimationEnd(animation);
    // A start beyond the mesh's frames leaves the old frame showing, yet the tick count below is
    // still set, so the state takes its usual time.
    if (first < GetFrameCount())
        SetAnimFrame(0, static_cast<uint16_t>(first));
    // For an animation from frame 10 to 18, frame 10 shows now and 8 ticks remain, each moving one
    // frame, so the last one reaches 18.
    m_nAnimTicksLeft = std::abs(last - first);
    m_nAnimStep = last >= first ? 1 : 0;
}

int32_t CBuilder::AnimationSpan(int32_t animation) const
{
    // The length in ticks that SelectWorkAnimation would set, used to tell a target how long to
    // hold still.
    return std::abs(GetAnimationEnd(animation) - GetAnimationStart(animation));
}

bool CBuilder::AdvanceWorkFrame()
{
    // False comes only on the call after the last frame step: with 8 ticks left, eight calls
    // answer true and the ninth false. The states use that call to move on.
    if (m_nAnimTicksLeft <= 0)
        return false;
    --m_nAnimTicksLeft;
    const int32_t next = GetAnimFrame(0) + m_nAnimStep;
    // A frame the mesh lacks is skipped, but the tick is already counted, so the animation still
    // ends on time.
    if (next < GetFrameCount())
        SetAnimFrame(0, static_cast<uint16_t>(next));
    return true;
}

void CBuilder::ClearWorkVisual()
{
    if ((m_bStateFlags & WorkVisual) != 0)
        ClearStateFlags(WorkVisual);
}

void CBuilder::ShowToolStrike()
{
    // Called on each tick of the work loops before the frame advances, so the strike shows once
    // per pass, on the tick its frame is on screen.
    if (m_nActionFrame != GetAnimFrame(0))
        return;
    if (CGeneric* tool = GetAttachedObject())
        tool->SetStateFlagsAndTick(ToolStrikeVisual);
}

// ---- The states ----

bool CBuilder::TargetInWorld(CGeneric* object)
{
    if (!IsPresent(object))
        return false;
    CPlayer* owner = object->GetPlayer();
    // An object without an owner, such as a passive one, has no world to compare and is accepted
    // once it is present.
    if (owner == nullptr)
        return true;
    CPlayer* own = GetPlayer();
    // A builder that has lost its own player cannot work on an owned target.
    return own != nullptr && owner->GetWorld() == own->GetWorld();
}

bool CBuilder::TargetMoved(CGeneric* object) const
{
    const CShort3& at = object->GetPosition();
    // The stored cell holds plain cell numbers in x, y and z, not a packed position, so its raw
    // members are compared with the cell getters.
    return at.GetCellX() != m_ptWorkTargetCell.x || at.GetCellY() != m_ptWorkTargetCell.y ||
           at.GetLevel() != m_ptWorkTargetCell.z;
}

void CBuilder::StoreTargetCell(CGeneric* object)
{
    const CShort3& at = object->GetPosition();
    m_ptWorkTargetCell = CShort3(static_cast<int16_t>(at.GetCellX()), static_cast<int16_t>(at.GetCellY()),
                                 static_cast<int16_t>(at.GetLevel()));
}

int32_t CBuilder::ConversionPeriodFor(CGeneric* object) const
{
    // A period of 0 makes the convert loop try its conversion on the first step.
    if (object == nullptr)
        return 0;
    // Units have one period for each of their two classes; buildings and all other objects share
    // the third. All three come from the builder's own type, not the target's.
    if (IsA(object->GetClassId(), ClassIds::Moveable))
        return static_cast<uint16_t>(TypeWord(UnitClassOf(object) != 0 ? BuilderTypeFields::ConversionPeriodClass1
                                                                        : BuilderTypeFields::ConversionPeriodClass0));
    return static_cast<uint16_t>(TypeWord(BuilderTypeFields::ConversionPeriodOther));
}

void CBuilder::StartWorkLoop()
{
    // Picks one of two loop animations that lie side by side. The action frame must come from the
    // same variant, or the tool would strike at the wrong frame.
    const int32_t variant = GameRand4(RandomTagWorkVariant) % 2;
    SelectWorkAnimation(AnimWorkLoop + variant);
    m_nActionFrame = GetActionFrame(AnimWorkLoop + variant);
}

void CBuilder::TryConversion(CGeneric* object)
{
    CPlayer* own = GetPlayer();
    CPlayer* owner = object->GetPlayer();
    auto* active = IsA(object->GetClassId(), ClassIds::Active) ? dynamic_cast<CActive*>(object) : nullptr;
    // Ownership and alliances are tested again because the conversion period has passed since
    // CanConvert allowed the order.
    if (active == nullptr || owner == nullptr || own == nullptr || Allied(owner, own))
        return;
    // Units and buildings only while the side may own one more of the type.
    if ((IsA(object->GetClassId(), ClassIds::Moveable) || IsA(object->GetClassId(), ClassIds::Building)) &&
        own->HasLimitRoomForObject(object) == 0)
        return;
    // The builder's level bonus and the modifier from the target's type add up to a percentage.
    const int32_t chance = GetLevelBonus(ConversionBonusIndex) + RecordWord(object, BuilderTypeFields::ConversionModifier);
    // Drawn only after all refusals above, so an attempt that is ruled out uses up no random
    // number.
    const int32_t roll = GameRand2(RandomTagConversion);
    // With a non-negative roll, a chance of 30 succeeds for remainders 0 to 29 and fails for 30 to
    // 99. A chance of 100 or more always succeeds.
    if (chance > roll % 100)
    {
        TraceLog("CBuilder::TryConversion: type=0x%X, from=%d, to=%d, tick=%d\n",
                 static_cast<uint32_t>(object->GetTypeId()), owner->GetNumber(), own->GetNumber(),
                 static_cast<int32_t>(CGame::GetGameTick()));
        // Comes after the log line, which still needs the old owner. Experience is earned only on
        // success.
        active->ChangeOwner(own);
        AddExperience(1, ExperienceColumnBuilder);
    }
}

int32_t CBuilder::StepWorkState()
{
    // Taken once per step; code that may clear the member later reads m_pWorkTarget again instead
    // of this copy.
    CGeneric* target = m_pWorkTarget;
    switch (m_nState)
    {
        case StateWorkStart:
            if (TargetInWorld(target))
            {
                // Only a unit being repaired is asked to wait. With a start animation of 12 ticks
                // it is told 2 * 12 + 40 = 64, which leaves time for the turn. A conversion target
                // gets no such event.
                if (m_nWorkMode == WorkModeRepair)
                    TellDelay(target, 2 * AnimationSpan(AnimWorkStart) + 40);
                // Records where the target stood when work began; TargetMoved compares against
                // this cell throughout the loops.
                StoreTargetCell(target);
                const int32_t direction = GetDirectionToCell(target);
                // A flyer hovers over its spot while it turns, above the target's top.
                if (GetMovementKind() == MovementFlying)
                {
                    // The height is the target's base plus its mesh height plus 64: a base of 100
                    // and a mesh of 80 give 244. Without a mesh only the 64 is added.
                    const CMeshInfo* mesh = target->GetMainMesh();
                    TurnInFlight(direction, target->GetPosition().GetUZ() + (mesh != nullptr ? mesh->m_height : 0) + 64,
                                 1);
                }
                else
                    TurnToFacing(direction);
                SetState(StateTurnToWork);
            }
            else
            {
                // The target vanished before the work began, so the builder returns to idle as if
                // it had finished.
                SetWorkTarget(nullptr);
                m_nWorkMode = WorkModeNone;
                SetYielding(1);
                ResumeRegeneration();
                SetState(StateIdle);
            }
            return 1;
        case StateTurnToWork:
        case StateTurnToStop:
            // Nonzero means the turn is still running. The target is not checked meanwhile; the
            // loops do that later.
            if (MoveOneTick() != 0)
                return 1;
            ClearRegenFlag();
            if (GetMovementKind() == MovementFlying)
                EndAirTurn();
            // Both turn states share the movement above and part here: one begins the work, the
            // other was wound down and goes idle.
            if (m_nState == StateTurnToWork)
            {
                SelectWorkAnimation(AnimWorkStart);
                m_nActionFrame = 0;
                PlayVoice(VoiceWorkStart);
                SetState(StateWorkAnimStart);
            }
            else
            {
                SetYielding(1);
                ResumeRegeneration();
                SetState(StateIdle);
            }
            return 1;
        case StateWorkAnimStart:
            if (AdvanceWorkFrame())
                return 1;
            ClearWorkVisual();
            if (m_nWorkMode == WorkModeRepair)
            {
                // The hold covers one loop pass plus 10 ticks. It is renewed at the start of each
                // further pass, so the unit is free again soon after the work stops.
                TellDelay(target, AnimationSpan(AnimWorkLoop) + 10);
                StartWorkLoop();
                m_wWorkCountdown = static_cast<int16_t>(TypeWord(BuilderTypeFields::RepairPeriod));
                m_bReapproach = 0;
                SetState(StateRepairLoop);
            }
            else if (m_nWorkMode == WorkModeConvert)
            {
                StartWorkLoop();
                m_wWorkCountdown = static_cast<int16_t>(ConversionPeriodFor(target));
                m_bReapproach = 0;
                SetState(StateConvertLoop);
            }
            return 1;
        case StateRepairLoop:
            // Once a new approach is due, healing pauses and the current pass just plays to its
            // end.
            if (m_bReapproach == 0)
            {
                // Counts down first and tests after: a period of 20 heals on every 20th step, and
                // a period of 0 or 1 on every step.
                --m_wWorkCountdown;
                if (m_wWorkCountdown < 1)
                {
                    m_wWorkCountdown = static_cast<int16_t>(TypeWord(BuilderTypeFields::RepairPeriod));
                    CMapObject* map = target != nullptr ? target->AsMapObject() : nullptr;
                    // A target that is gone, has left the world or is back at full hit points ends
                    // the job.
                    if (map != nullptr && TargetInWorld(target) && map->GetHitPoints() < map->GetMaxHitPoints())
                    {
                        if (TargetMoved(target))
                        {
                            // A target that moved but can still be reached is faced anew through
                            // the restart state; one out of reach is given up, not followed.
                            if (IsInReach(target) != 0)
                                m_bReapproach = 1;
                            else
                                SetWorkTarget(nullptr);
                        }
                        else
                        {
                            StoreTargetCell(target);
                            if (auto* active = dynamic_cast<CActive*>(target))
                                active->StampTick(static_cast<uint32_t>(CGame::GetGameTick()));
                            // A nonzero answer from Heal ends the job without waiting for the next
                            // period.
                            if (map->Heal(TypeWord(BuilderTypeFields::RepairAmount)) != 0)
                                SetWorkTarget(nullptr);
                        }
                    }
                    else
                        SetWorkTarget(nullptr);
                }
            }
            // Repair goes on into the animation part that both loops share. The state test just
            // below keeps it out of the conversion steps.
            [[fallthrough]];
        case StateConvertLoop:
            if (m_nState == StateConvertLoop && m_bReapproach == 0 && m_pWorkTarget != nullptr)
            {
                target = m_pWorkTarget;
                // All of this is checked on every step, so losing the owner, the world or the
                // capability stops the conversion before its countdown runs out.
                if (!TargetInWorld(target) || target->GetPlayer() == nullptr || (Capabilities() & 0x70) == 0)
                    SetWorkTarget(nullptr);
                else if (TargetMoved(target))
                {
                    if (IsInReach(target) != 0)
                        m_bReapproach = 1;
                    else
                        SetWorkTarget(nullptr);
                }
                else if (m_wWorkCountdown > 0)
                    --m_wWorkCountdown;
                else
                {
                    // Clearing the work target may drop the last reference, so one is held across
                    // the attempt. As the target is cleared beforehand, each order gives one
                    // attempt whether it succeeds or not. A countdown of 20 takes 20 steps to
                    // reach 0 and the attempt falls on the 21st.
                    target->AddRef();
                    SetWorkTarget(nullptr);
                    TryConversion(target);
                    target->Release();
                }
            }
            ShowToolStrike();
            // What happens next is decided only at the end of a pass. A target lost in mid-swing
            // still lets the animation finish.
            if (AdvanceWorkFrame())
                return 1;
            ClearWorkVisual();
            if (m_pWorkTarget == nullptr)
            {
                SelectWorkAnimation(AnimWorkEnd);
                m_nActionFrame = 0;
                SetState(StateWorkEndThenIdle);
            }
            else if (m_bReapproach != 0)
            {
                SelectWorkAnimation(AnimWorkEnd);
                m_nActionFrame = 0;
                // The unit being repaired is asked to wait through the end animation too, so that
                // it is still there when the builder starts again.
                if (m_nState == StateRepairLoop)
                    TellDelay(m_pWorkTarget, 2 * AnimationSpan(AnimWorkEnd));
                SetState(StateWorkEndThenRestart);
            }
            else
            {
                // Both loops go round here; the same state is entered again with a newly chosen
                // variant.
                const int32_t state = m_nState;
                StartWorkLoop();
                if (state == StateRepairLoop)
                    TellDelay(m_pWorkTarget, AnimationSpan(AnimWorkLoop) + 10);
                SetState(state);
            }
            return 1;
        case StateWorkEndThenIdle:
            if (AdvanceWorkFrame())
                return 1;
            ClearWorkVisual();
            SetYielding(1);
            ResumeRegeneration();
            SetState(StateIdle);
            return 1;
        case StateWorkEndThenRestart:
            if (AdvanceWorkFrame())
                return 1;
            ClearWorkVisual();
            // The restart goes through the start state, which checks the target, stores its new
            // cell and turns to it.
            SetState(StateWorkStart);
            return 1;
        case StateWorkStop:
            SetYielding(1);
            ResumeRegeneration();
            SetState(StateIdle);
            return 1;
        default:
            // Tells StepState that this was no builder state, so nothing was done.
            return 0;
    }
}

// ---- Queries and orders ----

void CBuilder::Repair(CGeneric* object)
{
    // This only places the order. Whether the target can be repaired and reached is tested when
    // StartPendingOrder takes it.
    if (IsBuilderClass())
        SetOrder(OrderRepair, object);
}

void CBuilder::Convert(CGeneric* object)
{
    if (IsBuilderClass())
        SetOrder(OrderConvert, object);
}

int32_t CBuilder::IsRepairing() const
{
    const int32_t s = m_nState;
    // The mode alone is not enough: it is not cleared when the end states reach idle, so the state
    // must also be a working one.
    return m_nWorkMode == WorkModeRepair && s >= StateWorkStart && s <= StateWorkEndThenRestart &&
                   s != StateConvertLoop
               ? 1
               : 0;
}

int32_t CBuilder::IsConverting() const
{
    const int32_t s = m_nState;
    return m_nWorkMode == WorkModeConvert && s >= StateWorkStart && s <= StateWorkEndThenRestart &&
                   s != StateRepairLoop
               ? 1
               : 0;
}

int32_t CBuilder::CanRepair(CGeneric* object)
{
    if (!IsBuilderClass() || object == nullptr || object == this || !IsPresent(object))
        return 0;
    // An undamaged object is refused, so the order does nothing for it.
    if (object->GetHitPoints() >= object->GetMaxHitPoints())
        return 0;
    const uint32_t classId = object->GetClassId();
    const uint32_t caps = Capabilities();
    CPlayer* own = GetPlayer();
    if (IsA(classId, ClassIds::Building))
    {
        CBuilding* building = AsBuilding(object);
        if (building == nullptr || building->GetKind() == CBuilding::KindSite || (caps & CapRepairBuildings) == 0)
            return 0;
        CPlayer* owner = building->GetPlayer();
        // For an ally the building capability tested above is enough; the rest concerns buildings
        // now held by the map's side.
        if (Allied(owner, own))
            return 1;
        // A tower or manned gate the map's own side took over is repaired by the side that placed it or last
        // manned its tower.
        const int32_t kind = building->GetKind();
        const bool mapPiece = kind == CBuilding::KindTower ||
                              ((kind == CBuilding::KindGate || kind == CBuilding::KindBridgeGate) &&
                               (BuildingFlags(building) & BuildingFlagOrdinaryGate) == 0);
        if (!mapPiece || owner == nullptr || owner->GetNumber() != MapSideNumber || own == nullptr)
            return 0;
        const int32_t number = own->GetNumber();
        // Both fields hold player numbers, so the builder's side has to match one of them exactly;
        // being allied with that player does not count.
        return number == building->m_byIff || number == building->m_byIffTower ? 1 : 0;
    }
    if (IsA(classId, ClassIds::Moveable))
    {
        CPlayer* owner = object->GetPlayer();
        if (owner == nullptr || !Allied(owner, own))
            return 0;
        // The capability must fit the unit's class: a builder with only the class 0 bit cannot
        // repair a class 1 unit.
        return (caps & (UnitClassOf(object) != 0 ? CapRepairClass1 : CapRepairClass0)) != 0 ? 1 : 0;
    }
    // For passive objects the type's repairable bit alone decides; neither the owner nor a
    // capability bit is asked for here.
    if (IsA(classId, ClassIds::Passive) && !IsA(classId, ClassIds::C10211))
        return (static_cast<uint32_t>(RecordWord(object, CPassive::FieldPassiveKind)) & CPassive::RepairableBit) != 0
                   ? 1
                   : 0;
    return 0;
}

int32_t CBuilder::CanConvert(CGeneric* object)
{
    if (!IsBuilderClass() || object == nullptr || object == this || !IsPresent(object))
        return 0;
    const uint32_t classId = object->GetClassId();
    // Neutral owners count as well as enemies. An object without an owner can never be converted.
    if (!IsA(classId, ClassIds::Active) || !Hostile(object->GetPlayer(), GetPlayer()))
        return 0;
    const auto* active = dynamic_cast<const CActive*>(object);
    if (active == nullptr || (active->GetScriptFlag() & ProtectionNoConversion) != 0)
        return 0;
    const uint32_t kinds = static_cast<uint32_t>(RecordWord(object, BuilderTypeFields::KindMask));
    // Target and builder types must share at least one kind bit: 0x4 against 0x6 passes, 0x1
    // against 0x6 does not, and a target type with no bits is immune.
    if ((kinds & static_cast<uint32_t>(TypeWord(BuilderTypeFields::ConvertibleKinds))) == 0)
        return 0;
    const uint32_t caps = Capabilities();
    // The answer is the capability bit itself, not 1, so callers may only compare it with 0.
    if (IsA(classId, ClassIds::Building))
        return static_cast<int32_t>(caps & CapConvertBuildings);
    if (IsA(classId, ClassIds::Moveable))
        return static_cast<int32_t>(caps & (UnitClassOf(object) != 0 ? CapConvertClass1 : CapConvertClass0));
    return 0;
}

int32_t CBuilder::CanCaptureBuilding(CGeneric* object)
{
    if (!IsBuilderClass() || object == nullptr || object == this || !IsPresent(object))
        return 0;
    CBuilding* building = AsBuilding(object);
    if (building == nullptr)
        return 0;
    const int32_t kind = building->GetKind();
    // Towers and sites are refused by kind, gates unless their type has the ordinary flag, and any
    // building whose type forbids capture.
    if (kind == CBuilding::KindTower || kind == CBuilding::KindSite || !IsOrdinaryGate(building) ||
        (BuildingFlags(building) & BuildingFlagNoCapture) != 0 || !Hostile(building->GetPlayer(), GetPlayer()))
        return 0;
    return static_cast<int32_t>(Capabilities() & CapCaptureBuildings);
}

int32_t CBuilder::IsInReach(CGeneric* object)
{
    // The same test from where the builder stands now; IsInReachFrom can also judge a cell it has
    // not reached yet.
    return IsInReachFrom(object, m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel());
}

int32_t CBuilder::IsInReachFrom(CGeneric* object, int32_t x, int32_t y, int32_t level)
{
    if (!IsBuilderClass() || IsInWorldRect(x, y, level) == 0 || !IsPresent(object))
        return 0;
    CMapObject* map = object->AsMapObject();
    if (map == nullptr)
        return 0;
    // A unit in flight can be worked on only while it hovers.
    if (CMoveable* unit = object->AsMoveable(); unit != nullptr && unit->IsFlying() != 0 && unit->IsHovering() == 0)
        return 0;
    // A flyer works from above: the target's footprint (at least its own cell) must be under it.
    if (GetMovementKind() == MovementFlying)
    {
        const CShort3& at = object->GetPosition();
        const bool ownCell = at.GetCellX() == x && at.GetCellY() == y && at.GetLevel() == level;
        // The footprint test alone could miss an object that occupies no cells, so standing
        // exactly over its position also counts.
        return ownCell || map->OccupiesCell(x, y, level) ? 1 : 0;
    }
    // Connected pieces are worked on from their four sides only. For a piece on cell (10, 10), a
    // builder on (11, 10) is in reach and one on (11, 11) is not, although the diagonal would do
    // for other targets.
    if (ConnectedPieceKind(object) != 0)
        return map->IsCellAdjacent4(x, y, level) ? 1 : 0;
    return map->IsCellAdjacent8(x, y, level) ? 1 : 0;
}

const CShort3& CBuilder::GetWorkCellResult()
{
    // A reference to the shared result, not a copy: its value changes with the next search.
    return g_workCell;
}

int32_t CBuilder::GetWorkCellFound()
{
    return g_workCellFound;
}

void CBuilder::ResetWorkCellResult()
{
    g_workCell = CShort3();
    g_workCellFound = 0;
}

void CBuilder::FreeWorkCellCandidates()
{
    // Must be a reference, so that the null below reaches the holder and a later search builds a
    // new array instead of using the deleted one.
    CAdjacentCellArray*& list = CandidateHolder();
    delete list;
    list = nullptr;
}

int32_t CBuilder::SearchWorkCell(CGeneric* object, int32_t awayX, int32_t awayY)
{
    g_workCellFound = 0;
    // The fallback for an unusable target is the builder's own cell, so a caller that ignores the
    // answer sends it nowhere.
    g_workCell = CShort3(static_cast<int16_t>(m_ptLoc.GetCellX()), static_cast<int16_t>(m_ptLoc.GetCellY()),
                         static_cast<int16_t>(m_ptLoc.GetLevel()));
    CMapObject* map = object != nullptr ? object->AsMapObject() : nullptr;
    if (map == nullptr || !IsPresent(object))
        return 0;
    const CShort3& at = object->GetPosition();
    // From here on the fallback is the target's own cell, which remains the result whenever no
    // work cell is found.
    g_workCell = CShort3(static_cast<int16_t>(at.GetCellX()), static_cast<int16_t>(at.GetCellY()),
                         static_cast<int16_t>(at.GetLevel()));
    // A flyer works from above, so the target's cell is already its destination. The answer is
    // still 0 and the found flag stays clear.
    if (GetMovementKind() == MovementFlying)
        return 0;
    // -1 stands for no exit cell. Only buildings other than towers and closed-off gates fill these
    // in, and both searches below receive them.
    int32_t exX1 = -1, exY1 = -1, exX2 = -1, exY2 = -1;
    if (CBuilding* building = AsBuilding(object);
        building != nullptr && building->GetKind() != CBuilding::KindTower && IsOrdinaryGate(building))
        building->GetUnitExitCells(at.GetCellX(), at.GetCellY(), building->GetDirection().x, exX1, exY1, exX2, exY2);
    if (ConnectedPieceKind(object) != 0)
    {
        CShort3 cell;
        // The map object chooses the cell for a connected piece by itself; reservations of other
        // builders are not considered.
        if (map->FindFreeAdjacentCell(m_ptLoc, GetMovementKind(), exX1, exY1, exX2, exY2, cell) == 0)
            return 0;
        g_workCell = cell;
        g_workCellFound = 1;
        return 1;
    }
    CAdjacentCellArray& candidates = Candidates();
    map->CollectAdjacentCells(m_ptLoc, GetMovementKind(), exX1, exY1, exX2, exY2, awayX, awayY, candidates);
    const int32_t count = candidates.GetSize();
    if (count == 0)
        return 0;
    // The other builders of the owner that have a command target, and the cells they reserved. A cell outside the
    // world (from a script or a save) reserves nothing.
    std::vector<CShort3> reserved;
    if (CPlayer* owner = GetPlayer())
    {
        // Goes through the player's own list pointer, because removing an element takes that
        // pointer by reference and may change it. That is also why the loop tests it on every
        // round.
        CPlayerUnitList** holder = owner->GetBuilderUnits();
        for (int32_t i = 0; *holder != nullptr && i < (*holder)->GetSize();)
        {
            CGeneric* unit = (**holder)[i];
            if (unit == nullptr || !unit->IsActive())
            {
                // Dead entries are cleared out along the way. The index stays put, since the next
                // element moves into this place.
                RemoveListElement(*holder, i);
                continue;
            }
            ++i;
            auto* other = dynamic_cast<CBuilder*>(unit);
            // Only builders with a command target hold a cell; without one, whatever is left in
            // their work cell is ignored.
            if (other == nullptr || other == this || other->GetCommandTarget() == nullptr)
                continue;
            const CShort3& cell = other->m_ptWorkCell;
            if (IsInWorldRect(cell.x, cell.y, cell.z) != 0)
                reserved.push_back(cell);
        }
    }
    const auto takenBy = [&](const AdjacentCellEntry& entry)
    {
        return static_cast<int32_t>(std::count(reserved.begin(), reserved.end(), CShort3(entry.x, entry.y, entry.level)));
    };
    int32_t best = 0;
    int32_t bestCount = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        AdjacentCellEntry& entry = candidates[i];
        entry.reserved = takenBy(entry);
        // The candidates come in order of preference, so the first one nobody has reserved wins
        // and the rest need no counting.
        if (entry.reserved == 0)
        {
            best = i;
            bestCount = 0;
            break;
        }
        // When all are reserved, the one with the fewest claims is taken, and the earlier one on a
        // tie: counts of 2, 1 and 1 choose index 1.
        if (bestCount < 0 || entry.reserved < bestCount)
        {
            best = i;
            bestCount = entry.reserved;
        }
    }
    const AdjacentCellEntry& chosen = candidates[best];
    g_workCell = CShort3(chosen.x, chosen.y, chosen.level);
    g_workCellFound = 1;
    return 1;
}

int32_t CBuilder::FindWorkCell(CGeneric* object)
{
    if (!IsBuilderClass())
        return 0;
    // Only x can be returned, so GetWorkCellY and GetWorkCellLevel must follow before any other
    // search. GetWorkCellFound tells whether x is a real work cell or the fallback.
    SearchWorkCell(object, -1, -1);
    return g_workCell.x;
}

int32_t CBuilder::GetWorkCellY(int32_t)
{
    // Reads the shared result without searching; the argument is ignored.
    return g_workCell.y;
}

int32_t CBuilder::GetWorkCellLevel(int32_t)
{
    return g_workCell.z;
}

int32_t CBuilder::FindWorkCellAwayFrom(CGeneric* object, int32_t x, int32_t y, int32_t)
{
    if (!IsBuilderClass())
        return 0;
    // Works like FindWorkCell but passes a cell to keep away from. The rest of its result is read
    // through GetWorkCellY2 and GetWorkCellLevel2.
    SearchWorkCell(object, x, y);
    return g_workCell.x;
}

int32_t CBuilder::GetWorkCellY2(int32_t, int32_t, int32_t, int32_t)
{
    return g_workCell.y;
}

int32_t CBuilder::GetWorkCellLevel2(int32_t, int32_t, int32_t, int32_t)
{
    return g_workCell.z;
}

void CBuilder::SetWorkTargetReserved(CGeneric* object)
{
    if (!IsBuilderClass())
        return;
    // Has to come first, as it clears both the flag set next and the reserved cell. SetWorkCell
    // then fills in the cell.
    SetCommandTarget(object);
    m_bWorkCellReserved = 1;
}

void CBuilder::SetWorkCell(int32_t x, int32_t y, int32_t level)
{
    // The cell is stored unchecked. SearchWorkCell skips cells outside the world when it gathers
    // the reservations, so a bad one blocks nobody.
    if (IsBuilderClass())
        m_ptWorkCell = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
}
