// The player-level commands of a side: what it pays for, gives away and changes in its relations.
#include "players/CPlayer.h"

#include "app/state/CGame.h"
#include "core/TraceLog.h"
#include "objects/CCommand.h"
#include "objects/CMapObject.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "players/CGamePlayer.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"

#include <algorithm>
#include <cmath>

namespace
{

// Carries out the commands addressed to a side as a whole rather than to single units, and answers
// what the side can pay for and has room to own. SetPlayerCommand1 switches on the command code
// and passes the two packed positions, the object ids and the parameter on as arguments whose
// meaning depends on the code. SetPlayerCommand2 is the entry for a command that comes with a list
// of units. Gifts of units and money need the side in play, its permission and the receiver among
// its allies, and then find the receiver's player in the same world.
enum : int32_t
{
    PlaceObject = 341,
    PlaceConnectedPiece = 342,
    TerrainWork = 343,
    TerrainWorkBlocks = 344,
    PlaceLine = 345,
    PlaceSimpleLine = 346,
    PlaceGate = 347,
    ComOrderUnit = 348,
    ComCancelOrder = 349,
    DeclareEnemy = 350,
    DeclareNeutral = 351,
    OfferAlliance = 352,
    AnswerOffer = 353,
    BecomeObserver = 354,
    ComSetAutoCommand = 355,
    AskForCharacter = 356,
    ComResetSides = 357,
    GiveUnitsCommand = 358,
    GiveMoneyCommand = 359,
};

// The class bits every building record carries.
constexpr uint32_t BuildingClassBits = 0x10111;
// The upper half of a type id is its category and the lower half the variant: 0x00050007 masks to
// 0x00050000.
constexpr uint32_t CategoryMask = 0xFFFF0000u;

// A record the caller already has is used as it is, which saves the lookup by id.
const CParRecord* RecordOf(int32_t typeId, const CParRecord* record)
{
    return record != nullptr ? record : CParamDatabase::Instance().GetRecord(typeId);
}

// The 32-bit id a trace line names an object by: its network number, -1 without one.
int32_t TracedId(const CGeneric* object)
{
    const auto* mapObject = dynamic_cast<const CMapObject*>(object);
    return mapObject != nullptr ? mapObject->GetNetNum() : -1;
}

// The side's player of that number in this world, when it is in play.
CPlayer* InPlayPlayerOf(int32_t number, const CW* world)
{
    // The range test stands before the lookup, so a number outside the sides gives null without
    // asking the game.
    CGamePlayer* side = number >= 0 && number < CGamePlayer::Sides ? CGame::GetPlayer(number) : nullptr;
    if (side == nullptr)
        return nullptr;
    for (int32_t slot = 0; slot < CGamePlayer::MaxWorlds; ++slot)
    {
        CPlayer* player = side->GetPlayer(slot);
        // The first player found in this world decides: if it is not in play the answer is null,
        // and no later slot is tried.
        if (player != nullptr && player->GetWorld() == world)
            return player->IsInPlay() != 0 ? player : nullptr;
    }
    return nullptr;
}

// Money stays far inside the int32 range (its maximum is a float of a few thousands); NaN gives 0.
int32_t WholeAmount(float amount)
{
    // Written as a negated range test because each comparison with NaN is false, which sends NaN
    // into this branch too. The cast below would be undefined for a value outside int32.
    if (!(amount > -2147483648.0f && amount < 2147483648.0f))
        return amount > 0.0f ? INT32_MAX : (amount < 0.0f ? INT32_MIN : 0);
    // The cast drops the fraction, so 99.9 counts as 99 and part of a unit of money cannot pay for
    // anything.
    return static_cast<int32_t>(amount);
}

} // namespace

int32_t CPlayer::GetWholeMoney() const
{
    return WholeAmount(m_money);
}

int32_t CPlayer::GetWholeMoneyMaximum() const
{
    return WholeAmount(m_moneyMaximum);
}

// Works in two ways. With a type id it compares the money with the cost of one object and ignores
// the count; with -1 and the race flag set it prices terrain work for the whole count. A type
// without a record costs 0.
int32_t CPlayer::CanAfford(int32_t typeId, const CParRecord* record, int32_t raceFlag, int32_t count) const
{
    if (typeId != -1)
    {
        record = RecordOf(typeId, record);
        const int32_t cost = record != nullptr ? record->GetInt(ObjectTypeFields::Cost) : 0;
        return GetWholeMoney() >= cost ? 1 : 0;
    }
    if (raceFlag == 0 || m_pGamePlayer == nullptr)
        return 0;
    const CParRecord* race = CParamDatabase::Instance().GetRaceRecord(m_pGamePlayer->m_race);
    const int32_t cost = race != nullptr ? race->GetInt(RaceInfoFields::TerrainWorkCost) : 0;
    // A negative cost means the work is refused, not that it is free.
    if (cost < 0)
        return 0;
    // Multiplied in 64 bits, since a count of 100000 at a cost of 50000 makes 5000000000, which
    // int32 cannot hold.
    return GetWholeMoney() >= int64_t{count} * cost ? 1 : 0;
}

int32_t CPlayer::CanAffordRoad(int32_t count) const
{
    const CParRecord* race =
        m_pGamePlayer != nullptr ? CParamDatabase::Instance().GetRaceRecord(m_pGamePlayer->m_race) : nullptr;
    // A missing race record becomes -1 and is refused just below, while CanAfford takes the same
    // case as a cost of 0.
    const int32_t cost = race != nullptr ? race->GetInt(RaceInfoFields::TerrainWorkCost) : -1;
    if (cost < 0)
        return 0;
    // The whole "or" is the condition of the choice, so a count of 0 or less is affordable
    // whatever the money.
    return count <= 0 || GetWholeMoney() >= int64_t{count} * cost ? 1 : 0;
}

// Also cleans the list on its way: null and unlinked entries met before the first match are
// removed, which is why the method is not const.
int32_t CPlayer::HasBuildingOfKind(int32_t typeId)
{
    CPlayerUnitList*& buildings = m_pBuildings;
    // The index moves on only past an entry that stays, so that the entry following a removed one
    // is not skipped. The list pointer is tested again on each round.
    for (int32_t i = 0; buildings != nullptr && i < buildings->GetSize();)
    {
        CGeneric* building = (*buildings)[i];
        if (building == nullptr || !building->IsLinked())
        {
            RemoveListElement(buildings, i);
            continue;
        }
        // Only the category half is compared, so 0x00050001 answers for 0x00050007.
        if (building->IsActive() && (building->GetTypeId() >> 16) == (typeId >> 16))
            return 1;
        ++i;
    }
    return 0;
}

// Gives the key under which limits are stored and looked up. A building is keyed by its category,
// so its variants share one limit; other types are keyed by the full id. Counting and checking
// must both go through here, or they would look at different entries.
uint32_t CPlayer::LimitKey(int32_t typeId)
{
    if (typeId == -1)
        return static_cast<uint32_t>(-1);
    const CParRecord* record = CParamDatabase::Instance().GetRecord(typeId);
    // All the bits of the mask must be set; a record with only some of them is keyed as a
    // non-building.
    const bool building =
        record != nullptr &&
        (static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId)) & BuildingClassBits) == BuildingClassBits;
    return building ? static_cast<uint32_t>(typeId) & CategoryMask : static_cast<uint32_t>(typeId);
}

int32_t CPlayer::HasCountRoom(int32_t typeId) const
{
    const int32_t at = m_aLimits.FindExact(LimitKey(typeId));
    // A type without a limit entry has room. With a limit of 5, a count of 4 still passes and a
    // count of 5 does not.
    return at < 0 || m_aLimits[at].count < m_aLimits[at].limit ? 1 : 0;
}

int32_t CPlayer::FindTypeOverride(int32_t typeId, const CParRecord* record) const
{
    // The side's own override goes before the type record; -1 comes back when neither names a
    // building.
    const int32_t at = m_aTypeOverrides.FindExact(static_cast<uint32_t>(typeId));
    if (at >= 0)
        return static_cast<int32_t>(m_aTypeOverrides[at].building);
    record = RecordOf(typeId, record);
    return record != nullptr ? record->GetIntOr(ObjectTypeFields::ProducingBuilding, -1) : -1;
}

// Returns 0 for a null command, an unknown code or a relation command without a game player, and
// also for a cancelled order, which is carried out all the same. A 0 is therefore not proof that
// nothing happened.
int32_t CPlayer::SetPlayerCommand1(CCommand* command)
{
    if (command == nullptr)
        return 0;
    const CByte3& p1 = command->m_pos1;
    const CByte3& p2 = command->m_pos2;
    // Traced before the switch, so a command that is then refused still shows up with its tick.
    TraceLog("CPlayer::SetPlayerCommand1: nCom=%d, pos1=(0x%x, 0x%x, 0x%x), pos2=(0x%x, 0x%x, 0x%x), dwParam=%d, "
             "dwObjID=0x%X, dwObjID2=0x%X, rObjID=0x%X, iff=%d, tick=%d\n",
             command->m_nCom, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, static_cast<int32_t>(command->m_dwParam),
             static_cast<uint32_t>(command->m_dwObjID), static_cast<uint32_t>(command->m_dwObjID2),
             static_cast<uint32_t>(TracedId(command->GetTarget())), m_number,
             static_cast<int32_t>(CGame::GetGameTick()));
    CGamePlayer* side = m_pGamePlayer;
    switch (command->m_nCom)
    {
    case DeclareEnemy:
    case DeclareNeutral:
    case OfferAlliance:
    case AnswerOffer:
    case BecomeObserver:
        if (side == nullptr)
            return 0;
        if (command->m_nCom == DeclareEnemy)
            side->DeclareEnemy(p1.x, p1.y);
        else if (command->m_nCom == DeclareNeutral)
            side->DeclareNeutral(p1.x, p1.y);
        else if (command->m_nCom == OfferAlliance)
            side->OfferAlliance(p1.x, p1.y);
        else if (command->m_nCom == AnswerOffer)
            side->AnswerAllianceOffer(p1.x, p1.y, p2.x);
        else
            side->BecomeObserver(p1.x);
        return 1;
    case ComSetAutoCommand:
        this->SetAutoCommand(static_cast<int32_t>(command->m_dwObjID), static_cast<int32_t>(command->m_dwParam), p1.x);
        return 1;
    case ComOrderUnit:
        return this->OrderUnit(*command);
    case ComCancelOrder:
        this->CancelOrder(*command);
        return 0;
    case AskForCharacter:
        // The script is asked only when no active player character is among the units; a side
        // without a unit list goes straight to the script.
        if (m_pUnits != nullptr)
        {
            for (CGeneric* unit : *m_pUnits)
            {
                const auto* rpg = dynamic_cast<const CRPGUnit*>(unit);
                if (rpg != nullptr && rpg->IsActive() && rpg->IsPlayerCharacter() != 0)
                    return 1;
            }
        }
        if (m_pWorld != nullptr && m_pWorld->m_script != nullptr)
            m_pWorld->m_script->SERRC(m_number);
        return 1;
    case ComResetSides:
        // Only the low 16 bits of the parameter are passed on.
        this->ResetSides(static_cast<uint16_t>(command->m_dwParam));
        return 1;
    case GiveMoneyCommand:
        // GiveMoney may decline without a word; the command still reports 1.
        GiveMoney(p1.x, static_cast<int32_t>(command->m_dwParam));
        return 1;
    case PlaceObject:
        return ExecutePlaceObject(*command);
    case TerrainWork:
        return DoTerrainWork(*command);
    case TerrainWorkBlocks:
        return DoTerrainWorkOnBlocks(*command);
    case PlaceConnectedPiece:
        return ExecutePlaceConnectedPiece(*command);
    case PlaceLine:
        return ExecutePlaceLine(*command, 1);
    case PlaceSimpleLine:
        return ExecutePlaceLine(*command, 0);
    case PlaceGate:
        return ExecutePlaceGate(*command);
    default:
        return 0;
    }
}

int32_t CPlayer::SetPlayerCommand2(CCommand* command, CPlayerUnitList& units)
{
    if (command == nullptr)
        return 0;
    const CByte3& p1 = command->m_pos1;
    const CByte3& p2 = command->m_pos2;
    TraceLog("CPlayer::SetPlayerCommand2: nCom=%d, pos1=(0x%x, 0x%x, 0x%x), pos2=(0x%x, 0x%x, 0x%x), dwParam=%d, "
             "dwObjID=0x%X, dwObjID2=0x%X, rObjID=0x%X, selNum=%d, iff=%d, tick=%d\n",
             command->m_nCom, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, static_cast<int32_t>(command->m_dwParam),
             static_cast<uint32_t>(command->m_dwObjID), static_cast<uint32_t>(command->m_dwObjID2),
             static_cast<uint32_t>(TracedId(command->GetTarget())), units.GetSize(), m_number,
             static_cast<int32_t>(CGame::GetGameTick()));
    // Other codes are traced and then refused, so a new command that acts on a list of units has
    // to be admitted here.
    if (command->m_nCom != GiveUnitsCommand)
        return 0;
    GiveUnits(p1.x, units);
    return 1;
}

void CPlayer::GiveUnits(int32_t number, CPlayerUnitList& units)
{
    // The order of the tests matters: the number is known to be in range before it is used as a
    // shift count for the ally bits.
    if (IsInPlay() == 0 || m_pGamePlayer == nullptr || m_pGamePlayer->m_mayGiveUnits == 0 || number < 0 ||
        number >= CGamePlayer::Sides || (m_pGamePlayer->m_allies & (1u << number)) == 0)
        return;
    CPlayer* receiver = InPlayPlayerOf(number, m_pWorld);
    if (receiver == nullptr)
        return;
    for (int32_t i = 0; i < units.GetSize(); ++i)
    {
        CGeneric* unit = units[i];
        if (unit == nullptr || unit->GetPlayer() != this || !unit->IsActive() || !unit->IsPlaced() ||
            !IsA(unit->GetClassId(), ClassIds::Moveable))
            continue;
        // Asked again for each unit, because every unit handed over can use up the receiver's
        // room. A unit that does not fit is skipped and the later ones are still tried.
        if (receiver->HasCountRoom(unit->GetTypeId()) == 0 || receiver->HasGroupRoom(unit->GetTypeId(), nullptr) == 0)
            continue;
        const auto* rpg = dynamic_cast<const CRPGUnit*>(unit);
        // Player characters stay with their side.
        if (rpg != nullptr && rpg->IsPlayerCharacter() != 0)
            continue;
        // Handed over as a gift: out of this side's lists, counts and group and into the receiver's.
        if (auto* moveable = dynamic_cast<CMoveable*>(unit))
            moveable->ChangeOwnerAsGift(receiver);
    }
}

// Moves the smallest of the amount asked, the giver's whole money and the receiver's free room.
// With 500.7 in hand, 800 asked and a receiver at 900 of 1000, given is 500, room is 100 and 100
// moves, leaving the giver 400.7.
void CPlayer::GiveMoney(int32_t number, int32_t amount)
{
    if (IsInPlay() == 0 || m_pGamePlayer == nullptr || m_pGamePlayer->m_mayGiveMoney == 0 || number < 0 ||
        number >= CGamePlayer::Sides || (m_pGamePlayer->m_allies & (1u << number)) == 0)
        return;
    const int32_t given = std::min(amount, GetWholeMoney());
    // Also stops a negative amount, which would otherwise pull money from the receiver.
    if (given <= 0)
        return;
    CPlayer* receiver = InPlayPlayerOf(number, m_pWorld);
    if (receiver == nullptr)
        return;
    // A receiver at or above its maximum has room 0, never a negative room that would turn the
    // transfer round.
    const float room =
        receiver->m_money < receiver->m_moneyMaximum ? receiver->m_moneyMaximum - receiver->m_money : 0.0f;
    const float moved = std::min(static_cast<float>(given), room);
    m_money -= moved;
    FlushPendingMoney();
    // Both sides book the amount moved, not the amount asked, once in the detailed figure and once
    // in the total.
    m_statistics.m_moneyGiven += moved;
    m_statistics.m_moneySpent += moved;
    receiver->m_money = std::min(receiver->m_money + moved, receiver->m_moneyMaximum);
    receiver->m_statistics.m_moneyEarnedOtherwise += moved;
    receiver->m_statistics.m_moneyEarned += moved;
}
