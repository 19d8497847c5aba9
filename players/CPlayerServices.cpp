// Smaller services of a side: command 14 (one unit sent to man a tower or gate), warnings of other sides near an
// event, the idle units' encounters, the goal counts and the notices of lost construction orders.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/StubCalls.h"
#include "core/CRefPtr.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstdlib>

namespace
{
namespace bf = BuildingTypeFields;

constexpr uint16_t CommandEnter = 14;
constexpr uint16_t CommandTurnDelayed = 11;
constexpr uint16_t CommandTalkTo = 27;
// A unit on another level than the building counts this much farther away (20 cells in 1/256 cell).
constexpr int32_t OtherLevelPenalty = 0x1400;
constexpr int32_t EncounterTag = 6136;
constexpr int32_t EncounterDirectionTag = 6144;
constexpr int32_t EncounterThreshold = 80;
constexpr int32_t RetryThreshold = 40;
// The four straight neighbours come first, then the four diagonal ones. StepIdleEncounters begins
// at a random entry and wraps round, so a start of 6 tries 6, 7, 0, 1 and on to 5.
constexpr int32_t EncounterDirections[8][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// Approximates the straight distance without a square root: the longer axis plus half the shorter.
// Offsets of 768 and 1024 give 1024 + 384 = 1408, where the exact length is 1280.
int32_t OctagonalDistance(int32_t dx, int32_t dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// The building kind a type record gives, or 0 when the record is no building type.
int32_t BuildingKindOf(const CParRecord* record)
{
    // The kind is read after the class check, so a record of some other class gives 0 whatever its
    // own kind field holds. A record without a class id is tested as class 0.
    if (record == nullptr || !IsA(static_cast<uint32_t>(record->GetIntOr(CGeneric::FieldClassId, 0)), ClassIds::Building))
        return 0;
    return record->GetIntOr(bf::Kind, 0);
}

bool IsBuildingTypeRecord(const CParRecord* record)
{
    return BuildingKindOf(record) != 0;
}

// The unit may take the command: idle or turning after a talk, alive, and seeing no enemy.
bool IsIdleForEncounter(CMoveable* unit)
{
    if (unit == nullptr || !unit->IsActive() || !unit->IsPlaced() || unit->IsTowerUnit() != 0)
        return false;
    // A unit that has a command passes with the delayed turn and no other; one without a command
    // must be in the idle state and not on its way.
    const CCommand* current = unit->GetCurrentCommand();
    const bool idle = current != nullptr ? current->m_nCom == CommandTurnDelayed
                                         : unit->GetState() == CMoveable::StateIdle &&
                                               (unit->m_dwMoveFlags & CMoveable::MoveOnItsWay) == 0;
    // The search for a target comes last, so it is skipped for units that already failed the idle
    // test.
    return idle && unit->FindNearestTarget(unit->GetSightRange()) == nullptr;
}

// Gives up the caller's own reference once the receiver has been handed the command, so the caller
// must not use the pointer afterwards.
void HandToClass(CActive* receiver, CCommand* command)
{
    receiver->SetCommand(command);
    command->Release();
}
} // namespace

// Makes one pass over the units and remembers the nearest suitable one in two groups, free and
// busy, then gives the command to a single unit. The result is 0 when the target is missing or
// cannot be manned, which is decided before any unit is looked at.
int32_t CPlayer::SendOneUnitToBuilding(CCommand* command, CPlayerUnitList& units)
{
    CGeneric* target = command != nullptr ? command->GetTarget() : nullptr;
    if (target == nullptr)
        return 0;
    auto* building = dynamic_cast<CBuilding*>(target);
    int32_t kind = 0;
    if (building != nullptr)
    {
        kind = building->GetKind();
        // Towers qualify by kind alone, while a gate or bridge gate must also be a manned one. For
        // a ghost object below, the kind from its type record is enough.
        if (!(kind == CBuilding::KindTower ||
              ((kind == CBuilding::KindGate || kind == CBuilding::KindBridgeGate) && building->IsMannedGate())))
            return 0;
    }
    else if (IsA(target->GetClassId(), ClassIds::GhostObject))
    {
        kind = BuildingKindOf(target->GetTypeRecord());
        if (kind != CBuilding::KindGate && kind != CBuilding::KindBridgeGate && kind != CBuilding::KindTower)
            return 0;
    }
    else
        return 0;
    const uint32_t needed = kind == CBuilding::KindTower ? TargetTypeFields::ServesTowers : TargetTypeFields::ServesGates;
    // Units are matched by equality with this value, so a side without a game player compares
    // against 0.
    const uint16_t side = m_pGamePlayer != nullptr ? m_pGamePlayer->m_iff : 0;
    const CShort3& at = target->GetPosition();
    CMoveable* bestFree = nullptr;
    CMoveable* bestBusy = nullptr;
    int32_t freeDistance = 0;
    int32_t busyDistance = 0;
    for (CGeneric* member : units)
    {
        CMoveable* unit = member != nullptr ? member->AsMoveable() : nullptr;
        if (unit == nullptr || !unit->IsActive())
            continue;
        const CPlayer* owner = unit->GetPlayer();
        const CGamePlayer* ownerSide = owner != nullptr ? owner->GetGamePlayer() : nullptr;
        if (ownerSide == nullptr || ownerSide->m_iff != side)
            continue;
        bool serves = false;
        // A standing building with a zero command parameter is asked about this very unit. With a
        // nonzero parameter, or for a ghost object, the capability bits of the unit's type decide
        // instead.
        if (building != nullptr && command->m_dwParam == 0)
            serves = (kind == CBuilding::KindTower ? unit->MayEnterKind5(building) : unit->MayEnterKind3Or4(building)) != 0;
        else
        {
            const CParRecord* record = unit->GetTypeRecord();
            serves = record != nullptr &&
                     (static_cast<uint32_t>(record->GetIntOr(TargetTypeFields::Capabilities, 0)) & needed) != 0;
        }
        // A nonzero answer from AcceptsCommand rules the unit out; zero lets it through.
        if (!serves || unit->AcceptsCommand() != 0)
            continue;
        const CShort3& from = unit->GetPosition();
        int32_t distance = OctagonalDistance(static_cast<int32_t>(from.GetUX()) - at.GetUX(),
                                             static_cast<int32_t>(from.GetUY()) - at.GetUY());
        // A unit 5 cells away on another level counts as 1280 + 5120 = 6400, so one 24 cells away
        // on the same level (6144) is preferred.
        if (from.GetLevel() != at.GetLevel())
            distance += OtherLevelPenalty;
        const CCommand* current = unit->GetCurrentCommand();
        CGeneric* currentTarget = current != nullptr ? current->GetTarget() : nullptr;
        // A unit already under command 14 towards a building is kept as a reserve, so that it is
        // not drawn off its errand while a free unit can go.
        const bool busy = current != nullptr && current->m_nCom == CommandEnter && currentTarget != nullptr &&
                          (dynamic_cast<CBuilding*>(currentTarget) != nullptr ||
                           (IsA(currentTarget->GetClassId(), ClassIds::GhostObject) &&
                            IsBuildingTypeRecord(target->GetTypeRecord())));
        if (busy)
        {
            // The strict comparison keeps the earlier unit of the list when two are equally far.
            if (bestBusy == nullptr || distance < busyDistance)
            {
                bestBusy = unit;
                busyDistance = distance;
            }
        }
        else if (bestFree == nullptr || distance < freeDistance)
        {
            bestFree = unit;
            freeDistance = distance;
        }
    }
    // Any free unit beats every busy one, whatever the distances: free at 6000 wins over busy at
    // 300.
    CMoveable* chosen = bestFree != nullptr ? bestFree : bestBusy;
    if (chosen != nullptr)
        chosen->SetCommand(command, 0, 1, 0);
    // The target was valid, so the answer is 1 even if no unit was found to send.
    return 1;
}

// Collects the sides present in the blocks around a cell as a bit mask, then calls Announce once
// for each of them that has a player in this world. The coordinates are cells; a position off the
// map or an unknown level is dropped silently.
void CPlayer::AnnounceToPlayersNear(int32_t kind, int32_t x, int32_t y, int32_t level)
{
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return;
    const CCellLayers& layers = CellLayers();
    int32_t height = 2048;
    if (level == 0)
    {
        // The heights are read one entry past the cell's own index, and the limit keeps the last
        // cell of the map inside the arrays. The higher of the two 13-bit heights is used; other
        // levels keep the fixed 2048.
        const int32_t index = std::min(CellIndex(x, y) + 1, CCellLayers::Cells - 1);
        height = std::max(layers.height[index] & 0x1FFF, layers.referenceHeight[index] & 0x1FFF);
    }
    CShort3 position;
    // Converts the cell to the position of its centre in 1/256 cell: x = 10 gives 2560 + 128 =
    // 2688.
    position.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                  static_cast<uint16_t>(height));
    uint32_t sides = 0;
    // A block is 4 cells wide. For x = 10 the block is 2, so blocks 1 to 3 are searched, which are
    // cells 4 to 15.
    const int32_t bx = x / 4;
    const int32_t by = y / 4;
    for (int32_t j = by - 1; j <= by + 1; ++j)
    {
        for (int32_t i = bx - 1; i <= bx + 1; ++i)
        {
            if (i < 0 || j < 0 || i >= CCellLayers::Blocks || j >= CCellLayers::Blocks)
                continue;
            const int32_t block = BlockIndex(i, j);
            // Bit n stands for side n. It is taken when the block's player mask has it and the
            // hidden mask of this level does not; one such block among the nine is enough.
            sides |= static_cast<uint32_t>(~layers.hiddenMask[level][block] & layers.blockPlayerMask[block]) & 0xFFFF;
        }
    }
    for (int32_t n = 0; n < 16; ++n)
    {
        if ((sides & (1u << n)) == 0 || n == m_number)
            continue;
        CGamePlayer* side = CGame::GetPlayer(n);
        CPlayer* other = side != nullptr ? side->GetPlayer(m_worldIndex) : nullptr;
        if (other != nullptr && other != this && other->GetWorld() == m_pWorld)
            other->Announce(kind, position, nullptr, 0);
    }
}

void CPlayer::StepIdleEncounters()
{
    if (m_bIdleEnabled == 0)
        return;
    // The lower limit of 1 keeps the counter moving at a rate of 0. At a rate of 20, twenty calls
    // add one to m_idleSeconds.
    const int32_t rate = std::max<int32_t>(static_cast<int32_t>(g_nGameRate.load()), 1);
    if (++m_idleTicks >= rate)
    {
        m_idleTicks = 0;
        ++m_idleSeconds;
    }
    if (m_idleSeconds < m_idleThreshold)
        return;
    // The wait is restarted before the search, so a search that finds no pair is repeated after 40
    // counts. A started encounter raises this to 80 below.
    m_idleSeconds = 0;
    m_idleThreshold = RetryThreshold;
    const int32_t n = m_pUnits != nullptr ? m_pUnits->GetSize() : 0;
    if (n == 0)
        return;
    // The unsigned remainder keeps the index from going negative, and the empty list was turned
    // away above because n is the divisor. With n = 5 and a start of 3 the order is 3, 4, 0, 1, 2.
    const auto start = static_cast<int32_t>(static_cast<uint32_t>(GameRand1(EncounterTag)) % static_cast<uint32_t>(n));
    for (int32_t k = 0; k < n; ++k)
    {
        // The indices are computed from n, so the search ends if the list has gone or changed its
        // size in the meantime.
        if (m_pUnits == nullptr || m_pUnits->GetSize() != n)
            return;
        CMoveable* unit = (*m_pUnits)[(start + k) % n] != nullptr ? (*m_pUnits)[(start + k) % n]->AsMoveable() : nullptr;
        if (!IsIdleForEncounter(unit))
            continue;
        const CShort3& at = unit->GetPosition();
        const auto first =
            static_cast<int32_t>(static_cast<uint32_t>(GameRand1(EncounterDirectionTag)) % 8u);
        for (int32_t d = 0; d < 8; ++d)
        {
            const int32_t* step = EncounterDirections[(first + d) % 8];
            CRefPtr<CMapObject> found;
            if (GetMovingUnitInCell(at.GetCellX() + step[0], at.GetCellY() + step[1], at.GetLevel(), found) == 0)
                continue;
            CMoveable* other = found.Get() != nullptr ? found->AsMoveable() : nullptr;
            const CPlayer* owner = other != nullptr ? other->GetPlayer() : nullptr;
            // The partner must be another unit of the same side and pass the same idle test as the
            // first.
            if (other == nullptr || other == unit || owner == nullptr || owner->GetIff() != m_wIff ||
                !IsIdleForEncounter(other))
                continue;
            StartIdleEncounter(unit, other);
            m_idleThreshold = EncounterThreshold;
            return;
        }
    }
}

// Gives the first unit the talk command aimed at the second, and the second a delayed turn towards
// the first. Both must be CActive objects, otherwise neither gets a command.
void CPlayer::StartIdleEncounter(CGeneric* a, CGeneric* b)
{
    auto* first = dynamic_cast<CActive*>(a);
    auto* second = dynamic_cast<CActive*>(b);
    if (first == nullptr || second == nullptr)
        return;
    // The references keep both objects alive while the commands are handed over, since b and a are
    // still read after the first SetCommand.
    CRefPtr<CGeneric> heldA(a);
    CRefPtr<CGeneric> heldB(b);
    auto* talk = new CCommand(CommandTalkTo);
    talk->SetTarget(b);
    HandToClass(first, talk);
    auto* turn = new CCommand(CommandTurnDelayed);
    const CShort3& from = b->GetPosition();
    const CShort3& to = a->GetPosition();
    // The offset runs from b to a, so the angle faces the talker. The low 8 bits of the angle are
    // stored.
    turn->m_pos1.x = static_cast<uint8_t>(DirectionAngle(static_cast<int32_t>(to.GetUX()) - from.GetUX(),
                                                         static_cast<int32_t>(to.GetUY()) - from.GetUY()));
    HandToClass(second, turn);
}

// Starts nothing by itself: it ends the wait, so the next StepIdleEncounters goes on to search,
// provided idle encounters are enabled.
void CPlayer::TriggerIdleEncounter()
{
    m_idleSeconds = m_idleThreshold;
}

int32_t CPlayer::GetGoalsCount() const
{
    return m_aGoals.GetSize();
}

int32_t CPlayer::GetNumberOfEnabledGoals() const
{
    int32_t enabled = 0;
    for (const CPlayerGoal& goal : m_aGoals)
    {
        if (goal.enabled != 0)
            ++enabled;
    }
    return enabled;
}

// Returns the entry inside the array, so changes made through the pointer reach the goal itself.
// The index must lie between 0 and GetGoalsCount() - 1.
CPlayerGoal* CPlayer::GetGoalEntry(int32_t index)
{
    return &m_aGoals[index];
}

void CPlayer::OnConstructionOrderLost(int32_t typeId, int32_t x, int32_t y, int32_t level, int32_t direction,
                                      CGeneric* site)
{
    RecordStubCall("CPlayer::OnConstructionOrderLost %d %d %d %d %d %d", m_number, typeId, x, y, level, direction);
    // The AI takes the type id after the direction, unlike this method. A side without an AI just
    // records the call.
    if (m_pAI != nullptr)
        m_pAI->OnConstructionLost(x, y, level, direction, typeId, site);
}
