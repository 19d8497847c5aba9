// The commands a building takes.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/NetTraceLog.h"
#include "objects/CCommand.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"
#include "world/CellLayers.h"

namespace
{

enum : int32_t
{
    ComAttack = 12,
    ComAssembly = 332,
    ComSwitch = 333,
    ComSelfDestruct = 334,
    ComSell = 335,
    ComStopSale = 336,
    ComTowerOut = 337,
    ComStartUpdate = 338,
    ComCancelUpdate = 339,
    ComGateMode = 340,
    ComAddProduction = 348,
    ComRemoveProduction = 349,
};

// The building occupancy of a cell.
constexpr uint32_t OccupiedByBuilding = 4;
// The player that may not sell.
constexpr int32_t NeutralPlayer = 13;
// As pos1.x of a switch or gate mode command, this value asks for a change from the present state
// instead of naming a state.
constexpr uint8_t Toggle = 255;
// Keeps the high 16 bits of a type id, so 0x00120003 and 0x00120007 both give 0x00120000 and count
// as one category.
constexpr uint32_t CategoryMask = 0xFFFF0000u;

// The commands the tower unit executes while it is up: 0 not forwarded, 1 forwarded, 2 forwarded with a refresh.
int32_t ForwardKind(int32_t command)
{
    // ComAttack gets this far only when its target is not the building itself; SetCommand answers
    // that case first.
    if (command == 5 || command == ComAttack || command == 13 || command == 24 ||
        (command >= 34 && command <= 47) || (command >= 50 && command <= 74) || (command >= 188 && command <= 190))
        return 1;
    if (command >= 75 && command <= 99)
        return 2;
    return 0;
}

// Selling and self-destruction run five seconds of game time.
uint16_t CountdownTicks()
{
    // Multiplied in 32 bits and capped one below NoCountdown, because that value in m_wCountdown
    // means that nothing is counting. At 20 ticks a second, five seconds give 100.
    const uint32_t ticks = static_cast<uint32_t>(CBuilding::CountdownSeconds) * g_nGameRate.load();
    return static_cast<uint16_t>(ticks < CBuilding::NoCountdown ? ticks : CBuilding::NoCountdown - 1);
}

} // namespace

// Traces the command, then tries three stages in order: an attack on the building itself, commands
// for the tower unit, and the building's own commands. The answer 0 means not taken: no command, a
// building that is unlinked or off the map, or an unknown number. Most handlers answer 1 even when
// their conditions fail and nothing changes, so 1 does not prove an effect.
int32_t CBuilding::SetCommand(CCommand* command)
{
    if (command == nullptr)
        return 0;
    const CByte3& p1 = command->m_pos1;
    const CByte3& p2 = command->m_pos2;
    const auto* target = command->GetTarget() != nullptr ? command->GetTarget()->AsMapObject() : nullptr;
    NetTraceLog4("CBuilding::SetCommand: nCom=%d, pos1=(0x%x, 0x%x, 0x%x), pos2=(0x%x, 0x%x, 0x%x), dwParam=%d, "
                 "dwObjID=0x%X, dwObjID2=0x%X, rObjID=0x%X, rObjNetNum=%d, netnum=%d, iff=%d, tick=%d\n",
                 static_cast<int32_t>(command->m_nCom), p1.x, p1.y, p1.z, p2.x, p2.y, p2.z,
                 static_cast<int32_t>(command->m_dwParam), static_cast<uint32_t>(command->m_dwObjID),
                 static_cast<uint32_t>(command->m_dwObjID2),
                 static_cast<uint32_t>(command->GetTarget() != nullptr ? command->GetTarget()->GetTypeId() : -1),
                 target != nullptr ? target->GetNetNum() : -1, GetNetNum(),
                 GetOwner() != nullptr ? GetOwner()->GetNumber() : -1, static_cast<int32_t>(CGame::GetGameTick()));
    if (!IsLinked() || !IsPlaced())
        return 0;
    const int32_t number = command->m_nCom;
    // Swallowed before forwarding, so the unit on the tower is not told to fire at the building it
    // stands on.
    if (number == ComAttack && command->GetTarget() == this)
        return 1;
    if (const int32_t forward = ForwardKind(number); forward != 0)
    {
        // The answer is 1 even with no unit up there. The refresh needs both a unit that received
        // the command and a number from 75 to 99.
        if (ForwardToTower(command) != 0 && forward == 2)
            RequestDisplayRefresh();
        return 1;
    }
    switch (number)
    {
    case ComAssembly:
        return CommandAssembly(command);
    case ComSwitch:
        return CommandSwitch(command);
    case ComSelfDestruct:
        return CommandSelfDestruct();
    case ComSell:
    case ComStopSale:
        return CommandSell(command);
    case ComTowerOut:
        return CommandTowerOut();
    case ComStartUpdate:
        return CommandStartUpdate(command);
    case ComCancelUpdate:
        return CommandCancelUpdate(command);
    case ComGateMode:
        return CommandGateMode(command);
    case ComAddProduction:
        // Other kinds of building answer 1 and leave their state alone.
        return m_nKind == KindFactory || m_nKind == KindRefinery
                   ? AddProduction(command->m_dwObjID, static_cast<int32_t>(command->m_dwParam))
                   : 1;
    case ComRemoveProduction:
        return m_nKind == KindFactory || m_nKind == KindRefinery ? RemoveProduction(command->m_dwObjID) : 1;
    default:
        return 0;
    }
}

// Returns 1 when the command was handed over, whatever the unit itself answered, and 0 when there
// is no active unit or the tower is not in the TowerUp state.
int32_t CBuilding::ForwardToTower(CCommand* command)
{
    auto* unit = dynamic_cast<CActive*>(m_pTowerUnit);
    if (unit == nullptr || m_nState != TowerUp)
        return 0;
    unit->SetCommand(command);
    return 1;
}

// Stores the point and works out once whether a building stands on it. The flag describes the
// moment of the call and is not recomputed when the map changes later.
void CBuilding::SetAssemblyPoint(const CByte3& cell)
{
    m_ptAssembly[0] = cell.x;
    m_ptAssembly[1] = cell.y;
    m_ptAssembly[2] = cell.z;
    uint32_t occupancy = 0;
    // A level beyond the layers has no occupancy to read, so it stays 0 and the point counts as
    // free.
    if (cell.z < CCellLayers::Levels)
        occupancy = CellOccupancy(CellLayers().cellWord[CellIndex(cell.x, cell.y)], cell.z);
    m_bAssemblyFree = occupancy != OccupiedByBuilding ? 1 : 0;
}

// With pos2.x at 0 the point goes to this building alone; any other value gives it to all the
// owner's doorway buildings of the same category. A building without an owner has no list to walk
// and sets just its own point.
int32_t CBuilding::CommandAssembly(CCommand* command)
{
    if (!IsDoorway())
        return 1;
    if (command->m_pos2.x == 0 || GetOwner() == nullptr)
    {
        SetAssemblyPoint(command->m_pos1);
        return 1;
    }
    // Every doorway building of this category of the owner; dead entries leave the list on the way.
    CPlayerUnitList*& list = *GetOwner()->GetBuildings();
    const uint32_t category = static_cast<uint32_t>(m_nTypeId) & CategoryMask;
    // The index stays put after a removal, so the entry now at i gets its turn. The list is a
    // reference to the owner's pointer and is tested on each pass, in case a removal clears it.
    for (int32_t i = 0; list != nullptr && i < list->GetSize();)
    {
        CGeneric* entry = (*list)[i];
        if (entry == nullptr || !entry->IsLinked())
        {
            RemoveListElement(list, i);
            continue;
        }
        auto* building = dynamic_cast<CBuilding*>(entry);
        if (building != nullptr && building->IsDoorway() &&
            (static_cast<uint32_t>(building->GetTypeId()) & CategoryMask) == category)
            building->SetAssemblyPoint(command->m_pos1);
        ++i;
    }
    return 1;
}

// 255 flips the switch, 0 turns it off and 1 turns it on. Other values, or a state the building
// already has, change nothing but still refresh the interface.
int32_t CBuilding::CommandSwitch(CCommand* command)
{
    const uint8_t value = command->m_pos1.x;
    if (value == Toggle)
    {
        if (m_bOn != 0)
            SwitchOff(0);
        else
            SwitchOn(0);
    }
    else if (value == 0 && m_bOn != 0)
        SwitchOff(0);
    else if (value == 1 && m_bOn == 0)
        SwitchOn(0);
    RequestInterfaceRefresh();
    return 1;
}

// A second command cancels the first. Self-destruction and sale share m_wCountdown, so starting
// one clears the other's bit and restarts the count.
int32_t CBuilding::CommandSelfDestruct()
{
    if ((m_bySpecial & (SpecialCollapsing | SpecialDismantling)) != 0)
        return 1;
    if ((m_bySpecial & SpecialSelfDestruct) != 0)
    {
        m_wCountdown = NoCountdown;
        m_bySpecial = static_cast<uint8_t>(m_bySpecial & ~SpecialSelfDestruct);
    }
    else
    {
        m_bySpecial = static_cast<uint8_t>((m_bySpecial | SpecialSelfDestruct) & ~SpecialSelling);
        m_wCountdown = CountdownTicks();
    }
    RequestDisplayRefresh();
    return 1;
}

// MayOfferSale tests the same owner and type conditions for the button; a change to one belongs in
// both. This one also refuses a building that is collapsing or being dismantled.
bool CBuilding::MaySell()
{
    if ((m_bySpecial & (SpecialCollapsing | SpecialDismantling)) != 0 ||
        (GetTypeFlags() & BuildingTypeFields::FlagNotSellable) != 0 || GetOwner() == nullptr ||
        GetOwner()->m_buildingsRecyclePercent < 1 || GetOwner()->GetNumber() == NeutralPlayer)
        return false;
    return m_nKind == KindSite || NamesSiteType();
}

// ComSell works as a toggle, while ComStopSale can cancel a running sale but not start one.
int32_t CBuilding::CommandSell(CCommand* command)
{
    if (!MaySell())
        return 1;
    if ((m_bySpecial & SpecialSelling) != 0)
    {
        m_wCountdown = NoCountdown;
        m_bySpecial = static_cast<uint8_t>(m_bySpecial & ~SpecialSelling);
    }
    else if (command->m_nCom == ComSell)
    {
        // With a unit aboard, the sale starts only if the exit point is free. This is the one
        // refusal here that answers 0.
        const bool tower = m_nKind == KindTower || IsMannedGate();
        if (tower && m_pTowerUnit != nullptr && ExitPointIsFree() == 0)
            return 0;
        m_bySpecial = static_cast<uint8_t>((m_bySpecial | SpecialSelling) & ~SpecialSelfDestruct);
        m_wCountdown = CountdownTicks();
    }
    RequestDisplayRefresh();
    return 1;
}

int32_t CBuilding::CommandTowerOut()
{
    if (ExitPointIsFree() == 0 || m_pTowerUnit == nullptr || m_nState != TowerUp)
        return 1;
    DismountTowerUnitTo(0, 0, 0);
    return 1;
}

int32_t CBuilding::CommandStartUpdate(CCommand* command)
{
    const int32_t id = command->m_dwObjID;
    // One update runs at a time; a second request is ignored until m_nUpdateId is NoUpdate again.
    if (m_nUpdateId != NoUpdate || GetOwner() == nullptr || GetOwner()->CanStartUpdate(id) == 0)
        return 1;
    // An update without research time is done at once: nothing runs in the building.
    if (GetOwner()->StartUpdate(id, 0) != 0)
        m_nUpdateId = id;
    return 1;
}

int32_t CBuilding::CommandCancelUpdate(CCommand* command)
{
    // The id must match the running update, so a late cancel for another one has no effect. The
    // second test covers a command that carries NoUpdate itself.
    if (command->m_dwObjID != m_nUpdateId || m_nUpdateId == NoUpdate)
        return 1;
    if (GetOwner() != nullptr)
        GetOwner()->CancelUpdate(m_nUpdateId);
    m_nUpdateId = NoUpdate;
    return 1;
}

int32_t CBuilding::CommandGateMode(CCommand* command)
{
    const bool gate = m_nKind == KindGate || m_nKind == KindBridgeGate;
    if (gate && (IsUnmannedGate() || (m_pTowerUnit != nullptr && m_nState == TowerUp)))
    {
        const uint8_t value = command->m_pos1.x;
        // The toggle adds one and wraps at GateModes, so the last mode leads back to mode 0.
        m_byGateMode = value == Toggle ? static_cast<uint8_t>((m_byGateMode + 1) % GateModes) : value;
    }
    RequestDisplayRefresh();
    return 1;
}
