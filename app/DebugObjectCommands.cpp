/*
 * Runs the developers' commands on three kinds of target: players, the selected objects, and
 * whatever lies under or around the cursor. Small helpers do the shared work: GatedController and
 * GatedLocalPlayer give null when the gate is shut, ForEachSelected walks the selection,
 * CursorObject holds one object and AroundCursor finds the area. A typical command checks its
 * target, passes on a value and answers 1. ConsoleKillSelection and ConsoleKillVisibleEnemies
 * gather and reference their targets first and hit them afterwards. RegisterDebugObjectCommands
 * binds the functions to their console names.
 */
#include "app/DebugObjectCommands.h"

#include "app/ConsoleScan.h"
#include "app/DeveloperConsole.h"
#include "app/state/CGame.h"
#include "core/ConsoleNames.h"
#include "objects/AreaOperations.h"
#include "objects/CActive.h"
#include "objects/CBuilding.h"
#include "objects/CMoveable.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/MapAreas.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// The area around the cursor that the area commands act on, and the percentage of hit points they take.
constexpr int32_t AreaRadius = 8;
constexpr uint32_t AreaDamage = 50;
// Every side's objects and the passive objects that areas reach.
constexpr uint16_t EveryObject = 0xFFFF;
// Player commands that the console switches are numbered from here.
constexpr int32_t FirstConsoleCommand = 342;

// Folding the gate into the null test lets a caller refuse a shut gate and a missing controller
// with one check.
CLocalPlayer* GatedController()
{
    return DeveloperGateOpen() ? CGame::GetLocalController() : nullptr;
}

CPlayer* GatedLocalPlayer()
{
    return DeveloperGateOpen() ? ShownLocalPlayer() : nullptr;
}

// Runs an action on every live selected object of a class; 0 when the gate is shut.
template <class T, class Action>
int32_t ForEachSelected(Action action)
{
    // The answer is 1 even when nothing selected is a T; only a shut gate or a missing controller
    // gives 0. An action must not add to or remove from the selection, which is being walked here.
    CLocalPlayer* controller = GatedController();
    if (controller == nullptr)
        return 0;
    for (CGeneric* object : controller->GetSelection(CLocalPlayer::ShownSelectionSlot()))
    {
        // Objects of other classes are passed over: a selection of two objects that are T and one
        // that is not gives two calls.
        if (auto* typed = dynamic_cast<T*>(object))
            action(*typed);
    }
    return 1;
}

// The map object under the cursor, held while a command acts on it.
class CursorObject
{
public:
    // The reference taken here keeps the object alive through hits and unlinking until the command
    // returns. With the gate shut, nothing under the cursor, or something that is not a
    // CMapObject, the pointer stays null and the command answers 0.
    CursorObject()
    {
        if (DeveloperGateOpen())
            m_object = dynamic_cast<CMapObject*>(InterfaceService().GetCursorObject());
        if (m_object != nullptr)
            m_object->AddRef();
    }
    ~CursorObject()
    {
        if (m_object != nullptr)
            m_object->Release();
    }
    // A copy would release the same reference a second time.
    CursorObject(const CursorObject&) = delete;
    CursorObject& operator=(const CursorObject&) = delete;

    CMapObject* Get() const { return m_object; }
    // Null both for no object and for one that is not a CActive, so callers need a single test.
    CActive* Active() const { return dynamic_cast<CActive*>(m_object); }

private:
    CMapObject* m_object = nullptr;
};

// The other sides (not the passive objects).
uint16_t EveryPlayerBut(const CPlayer* player)
{
    // Bit n stands for player n, and 0x7FFF leaves out bit 15: player 2 gives 0x7FFF & ~0x0004 =
    // 0x7FFB. The & 15 keeps the shift inside sixteen bits.
    return static_cast<uint16_t>(0x7FFFu & ~(1u << (player->GetNumber() & 15)));
}

// An area command around the cursor cell on the shown level.
template <class Action>
int32_t AroundCursor(Action action)
{
    CPlayer* player = GatedLocalPlayer();
    int32_t x = 0;
    int32_t y = 0;
    // Without a player or a cursor cell the action does not run, so actions can use both untested.
    if (player == nullptr || CursorCell(x, y) == 0)
        return 0;
    action(ShownWorld(), player, x, y, ShownLevel());
    return 1;
}

int32_t EnablePlayerCommand(int32_t command, int32_t enable)
{
    CPlayer* player = GatedLocalPlayer();
    if (player == nullptr)
        return 0;
    // The console counts from the first switchable command: 3 typed there becomes player command
    // 345.
    player->EnableCommand(command + FirstConsoleCommand, enable);
    return 1;
}

int32_t AdjustCounter(int32_t which, int32_t value)
{
    const CursorObject cursor;
    CActive* active = cursor.Active();
    if (active == nullptr)
        return 0;
    active->AddCounter(which, value);
    return 1;
}

// Bits 1 and 2 of the cell-flag layer at the cell or one of its three neighbours towards larger x and y.
bool NearFlaggedCell(int32_t x, int32_t y)
{
    constexpr uint8_t Flags = 0x6;
    for (int32_t dy = 0; dy <= 1; ++dy)
    {
        for (int32_t dx = 0; dx <= 1; ++dx)
        {
            const int32_t cx = x + dx;
            const int32_t cy = y + dy;
            // The range test comes first, as the index is only valid inside the layer. On the last
            // column just the cells with dx = 0 are read.
            if (cx >= 0 && cy >= 0 && cx < CCellLayers::Size && cy < CCellLayers::Size &&
                (CellLayers().flags[CellIndex(cx, cy)] & Flags) != 0)
                return true;
        }
    }
    return false;
}

} // namespace

int32_t ConsoleGiveMoneyTo(const char* text)
{
    int32_t v[2];
    if (!DeveloperGateOpen() || ScanArgs(text, "%d %d", v) != 2)
        return 0;
    const CGamePlayer* gamePlayer = CGame::GetPlayer(v[1]);
    // The game player is asked for its CPlayer in the shown world's slot, so the money goes to
    // that world: "500 2" gives 500 to player 2 there. A player who is absent from this world
    // makes the answer 0.
    CPlayer* player = gamePlayer != nullptr ? gamePlayer->GetPlayer(CGame::FindWorldSlot(ShownWorld())) : nullptr;
    if (player == nullptr)
        return 0;
    player->GiveMoney(static_cast<float>(v[0]));
    return 1;
}

int32_t ConsoleGiveMoney(int32_t amount)
{
    CPlayer* player = GatedLocalPlayer();
    if (player == nullptr)
        return 0;
    player->GiveMoney(static_cast<float>(amount));
    return 1;
}

// Fills the money to the new maximum and books the difference as earned. With 400 in hand, nothing
// pending and a maximum of 1000, raise is 600 and both statistics grow by 600. With 1500 in hand,
// the money is cut to 1000, raise is 0 and nothing is booked.
int32_t ConsoleSetMoneyMaximum(int32_t amount)
{
    CPlayer* player = GatedLocalPlayer();
    if (player == nullptr)
        return 0;
    player->m_moneyMaximum = static_cast<float>(amount);
    player->m_money = std::min(player->m_money, player->m_moneyMaximum);
    // Flushed before raise is worked out, so that raise is measured against the money as it stands
    // afterwards.
    player->FlushPendingMoney();
    // Never below zero, so this step cannot lower the money or the statistics.
    const float raise = std::max(player->m_moneyMaximum - player->m_money, 0.0f);
    player->m_money += raise;
    player->m_statistics.m_moneyEarned += raise;
    player->m_statistics.m_moneyEarnedOtherwise += raise;
    return 1;
}

int32_t ConsoleSetTypeLimit(const char* text)
{
    std::string name;
    int32_t limit = 0;
    CPlayer* player = GatedLocalPlayer();
    if (player == nullptr || ScanArgs(text, "%s%d", &limit, &name) != 2)
        return 0;
    // A negative id means that no record has the name; the limits then stay as they are.
    const int32_t typeId = FindRecordByName(name.c_str());
    if (typeId < 0)
        return 0;
    player->SetMaxCountLimitForObject(typeId, limit);
    return 1;
}

int32_t ConsoleEnablePlayerCommand(int32_t command)
{
    return EnablePlayerCommand(command, 1);
}

int32_t ConsoleDisablePlayerCommand(int32_t command)
{
    return EnablePlayerCommand(command, 0);
}

int32_t ConsoleTriggerPlayerAction()
{
    CPlayer* player = GatedLocalPlayer();
    if (player == nullptr)
        return 0;
    player->MakeRandomActionDue();
    return 1;
}

int32_t ConsoleViewPlayer(int32_t number)
{
    CLocalPlayer* controller = GatedController();
    CGamePlayer* gamePlayer = CGame::GetPlayer(number);
    const int32_t slot = CGame::FindWorldSlot(ShownWorld());
    // Everything is checked before the first change, so a number without a player in this world
    // leaves view and selection untouched.
    if (controller == nullptr || gamePlayer == nullptr || gamePlayer->GetPlayer(slot) == nullptr)
        return 0;
    // The selection is cleared while the controller still stands for the old player. The minimap
    // is redrawn last, when it has its new player.
    controller->ClearSelection(slot);
    controller->SetPlayer(gamePlayer->GetPlayer(slot), number);
    MiniMapSetPlayer(gamePlayer);
    MiniMapRedrawRect(-1, -1, -1, -1, 0, 1);
    return 1;
}

int32_t ConsoleHealSelection()
{
    return ForEachSelected<CMapObject>([](CMapObject& object) {
        // Asks for the largest hit-point value instead of working out how much each object lacks.
        // Selected objects that are not CActive are healed too, but get no magic.
        object.Heal(CMapObject::MaxHitPointValue);
        if (auto* active = dynamic_cast<CActive*>(&object))
            active->RefillMagic();
    });
}

int32_t ConsoleKillSelection()
{
    CLocalPlayer* controller = GatedController();
    if (controller == nullptr)
        return 0;
    const int32_t slot = CLocalPlayer::ShownSelectionSlot();
    // The list is copied and each object referenced, because a hit may change the selection or
    // drop an object's last other reference while the loops still need both.
    std::vector<CGeneric*> selection = controller->GetSelection(slot);
    for (CGeneric* object : selection)
        object->AddRef();
    for (CGeneric* object : selection)
    {
        auto* mapObject = dynamic_cast<CMapObject*>(object);
        // Tested right at the hit, since an earlier kill in this loop may have taken the object
        // out of the world. A hit with no damage array is how the kill commands here kill.
        if (mapObject != nullptr && mapObject->IsLinked() && mapObject->IsPlaced())
            mapObject->Hit(mapObject->GetPosition(), -1, nullptr, 0);
    }
    // The selection is emptied before the references go, so it keeps no pointer to an object that
    // the releases may destroy.
    controller->ClearSelection(slot);
    for (CGeneric* object : selection)
        object->Release();
    return 1;
}

int32_t ConsoleKillEnemiesAround()
{
    return AroundCursor([](CW* world, CPlayer* player, int32_t x, int32_t y, int32_t level) {
        // Passive objects are left out, as EveryPlayerBut clears bit 15 along with the player's
        // own bit.
        KillObjectsInArea(world, EveryPlayerBut(player), x, y, level, AreaRadius);
    });
}

int32_t ConsoleKillAround()
{
    return AroundCursor([](CW* world, CPlayer*, int32_t x, int32_t y, int32_t level) {
        // Spares nobody in the area: the player's own objects and the passive ones are included.
        KillObjectsInArea(world, EveryObject, x, y, level, AreaRadius);
    });
}

int32_t ConsoleDamageEnemiesAround()
{
    return AroundCursor([](CW* world, CPlayer* player, int32_t x, int32_t y, int32_t level) {
        DamageObjectsInArea(world, EveryPlayerBut(player), x, y, level, AreaRadius, AreaDamage);
    });
}

// Works in two passes, finding the targets and then hitting them, because kills may change the
// grid list that the first pass walks by index. A target must be active, on the shown level,
// inside the view, owned by an enemy, seen by the player and near a flagged cell.
int32_t ConsoleKillVisibleEnemies()
{
    CLocalPlayer* controller = GatedController();
    CPlayer* player = GatedLocalPlayer();
    CW* world = ShownWorld();
    if (controller == nullptr || player == nullptr || world == nullptr || player->GetGamePlayer() == nullptr)
        return 0;
    const uint16_t ownMask = static_cast<uint16_t>(1u << (player->GetNumber() & 15));
    // The player's own bit is cleared, so own objects are spared even if the enemy mask contains
    // it.
    const uint16_t enemies = static_cast<uint16_t>(player->GetGamePlayer()->m_enemy & ~ownMask);
    // The controller's visible map rectangle (inclusive) and, inside it, the grid squares its view test accepts.
    const CInt4 view = controller->GetVisibleRect();
    const int32_t level = ShownLevel();
    std::vector<CMapObject*> targets;
    for (int32_t i = 0; i < world->GetGridObjectCount(); ++i)
    {
        auto* object = dynamic_cast<CActive*>(world->GetGridObject(i));
        if (object == nullptr || !object->IsActive() || object->GetLevel() != level)
            continue;
        const int32_t x = object->GetCellX();
        const int32_t y = object->GetCellY();
        const CPlayer* owner = object->GetPlayer();
        // IsBlockOnScreen takes blocks of four by four cells: cell 13, 6 lies in block 3, 1. The
        // last test drops duplicates, so an object met twice in the list is referenced, hit and
        // released once.
        if (x < view.left || x > view.right || y < view.top || y > view.bottom ||
            controller->IsBlockOnScreen(x >> 2, y >> 2) == 0 || owner == nullptr ||
            (enemies & 1u << (owner->GetNumber() & 15)) == 0 || object->IsSeenBy(ownMask) == 0 ||
            !NearFlaggedCell(x, y) || std::find(targets.begin(), targets.end(), object) != targets.end())
            continue;
        object->AddRef();
        targets.push_back(object);
    }
    for (CMapObject* object : targets)
    {
        // An earlier hit may already have ended this object. It is then not hit again, but its
        // reference still has to go.
        if (object->IsActive())
            object->Hit(object->GetPosition(), -1, nullptr, 0);
        object->Release();
    }
    return 1;
}

int32_t ConsoleKillCursorObject()
{
    const CursorObject cursor;
    if (cursor.Get() == nullptr)
        return 0;
    cursor.Get()->Hit(cursor.Get()->GetPosition(), -1, nullptr, 0);
    return 1;
}

int32_t ConsoleRemoveCursorObject()
{
    const CursorObject cursor;
    CMapObject* object = cursor.Get();
    if (object == nullptr)
        return 0;
    // The object leaves without being hit. ReleaseHeld, for a CActive, and UnregisterNet come
    // while it is still linked, and Unlink comes last; the reference in cursor keeps it valid
    // until the return.
    if (cursor.Active() != nullptr)
        object->ReleaseHeld(0);
    object->UnregisterNet(0);
    object->Unlink();
    return 1;
}

int32_t ConsoleDamageCursorPercent(int32_t percent)
{
    const CursorObject cursor;
    CMapObject* object = cursor.Get();
    if (object == nullptr)
        return 0;
    // The percentage is of the maximum, not of the points left: 50 percent of 300 is 150. The
    // limits on percent and the 64-bit product rule out an overflow.
    const int64_t amount = int64_t{std::clamp(percent, -100000, 100000)} * object->GetMaxHitPoints() / 100;
    for (int32_t kind = 0; kind < CMapObject::DamageKinds; ++kind)
    {
        const int32_t resistance = object->GetArmour(kind);
        // A resistance of 100 or more lets nothing through and would make the divisor below zero
        // or negative, so the next kind is tried. If all kinds are like that, nothing is hit and
        // the answer is 0.
        if (resistance >= 100)
            continue;
        // Raised so that what passes the resistance is the amount asked for.
        int32_t damage[CMapObject::DamageKinds] = {};
        // The division rounds up. For an amount of 10 against a resistance of 30 it gives (1000 +
        // 69) / 70 = 15, of which 70 percent is 10.5 and covers the 10; 14 would let through just
        // 9.8.
        damage[kind] = static_cast<int32_t>(std::clamp<int64_t>((amount * 100 + 99 - resistance) / (100 - resistance),
                                                                INT32_MIN, INT32_MAX));
        // The whole damage goes into one kind, the first that can get through, and the search ends
        // here.
        object->Hit(object->GetPosition(), -1, damage, 0);
        return 1;
    }
    return 0;
}

int32_t ConsoleDrainMagicPercent(int32_t percent)
{
    const CursorObject cursor;
    CActive* active = cursor.Active();
    if (active == nullptr || active->GetMaxMagicPoints() == 0)
        return 0;
    const int64_t amount = int64_t{active->GetMaxMagicPoints()} * percent / 100;
    // The share is of the maximum: 25 percent of 200 is 50, so a unit with 40 left is refused and
    // keeps its 40. Negative percentages are refused as well.
    if (amount < 0 || active->GetMagicPoints() < amount)
        return 0;
    active->UseMagicPoints(static_cast<int32_t>(amount));
    return 1;
}

int32_t ConsoleAdjustCounterA(int32_t value)
{
    return AdjustCounter(0, value);
}

int32_t ConsoleAdjustCounterB(int32_t value)
{
    return AdjustCounter(1, value);
}

int32_t ConsoleAdjustMagicMaximum(int32_t value)
{
    const CursorObject cursor;
    CActive* active = cursor.Active();
    // A maximum of zero marks a unit without magic, and this command does not give it any.
    if (active == nullptr || active->GetMaxMagicPoints() == 0)
        return 0;
    active->AddMagicMaximum(value);
    return 1;
}

int32_t ConsoleSetExperienceLevel(int32_t level)
{
    // The level is captured by value and handed to each selected CActive unchanged; the experience
    // and point commands below work in the same way.
    return ForEachSelected<CActive>([level](CActive& unit) { unit.SetExperienceLevel(level); });
}

int32_t ConsoleSetExperiencePoints(int32_t points)
{
    return ForEachSelected<CActive>([points](CActive& unit) { unit.SetExperiencePoints(points); });
}

int32_t ConsoleAddRpgExperience(int32_t amount)
{
    // The narrower class matters here: selected units that are not CRPGUnit are passed over, and
    // the answer is still 1.
    return ForEachSelected<CRPGUnit>([amount](CRPGUnit& unit) { unit.AddExperience(amount); });
}

int32_t ConsoleMaxRpgUnit()
{
    return ForEachSelected<CRPGUnit>([](CRPGUnit& unit) { unit.SetMaxExperience(); });
}

int32_t ConsoleAddRpgPointsA(int32_t amount)
{
    return ForEachSelected<CRPGUnit>([amount](CRPGUnit& unit) { unit.AddPointsA(amount); });
}

int32_t ConsoleAddRpgPointsB(int32_t amount)
{
    return ForEachSelected<CRPGUnit>([amount](CRPGUnit& unit) { unit.AddPointsB(amount); });
}

int32_t ConsoleAddRpgPointsC(int32_t amount)
{
    return ForEachSelected<CRPGUnit>([amount](CRPGUnit& unit) { unit.AddPointsC(amount); });
}

int32_t ConsoleRecalcRpgUnits()
{
    return ForEachSelected<CRPGUnit>([](CRPGUnit& unit) { unit.RecalcStats(1, 1, 0, 0, 0); });
}

int32_t ConsoleAddLevelName(const char* text)
{
    CPlayer* player = GatedLocalPlayer();
    CW* world = ShownWorld();
    if (player == nullptr || world == nullptr || text == nullptr || *text == 0)
        return 0;
    for (int32_t i = 0; i < world->GetGridObjectCount(); ++i)
    {
        auto* unit = dynamic_cast<CRPGUnit*>(world->GetGridObject(i));
        // The first player character found in grid order gets the name and the search stops, so
        // one call changes one unit.
        if (unit != nullptr && unit->GetPlayer() == player && unit->IsPlayerCharacter() != 0)
        {
            unit->GetCharacterData().AddLevelName(text);
            return 1;
        }
    }
    return 0;
}

int32_t ConsoleSelectUnitByNumber(int32_t number)
{
    CLocalPlayer* controller = GatedController();
    CPlayer* player = GatedLocalPlayer();
    CW* world = ShownWorld();
    if (controller == nullptr || player == nullptr || world == nullptr)
        return 0;
    // Cleared before the search, so a number that matches no unit leaves nothing selected.
    controller->ClearSelection(CLocalPlayer::ShownSelectionSlot());
    for (int32_t i = 0; i < world->GetGridObjectCount(); ++i)
    {
        auto* unit = dynamic_cast<CMoveable*>(world->GetGridObject(i));
        if (unit != nullptr && unit->GetPlayer() == player && unit->GetUnitNumber() == number)
        {
            controller->AddToSelection(unit);
            return 1;
        }
    }
    return 0;
}

int32_t ConsoleSelectBuildingByNumber(int32_t number)
{
    CLocalPlayer* controller = GatedController();
    CPlayer* player = GatedLocalPlayer();
    CW* world = ShownWorld();
    if (controller == nullptr || player == nullptr || world == nullptr)
        return 0;
    // The old selection stays during the search: a match replaces it through SelectObject, and a
    // miss clears it after the loop.
    for (int32_t i = 0; i < world->GetGridObjectCount(); ++i)
    {
        auto* building = dynamic_cast<CBuilding*>(world->GetGridObject(i));
        if (building != nullptr && building->GetPlayer() == player && building->GetBuildingNo() == number)
        {
            // As a click selects: the command panel follows.
            controller->SelectObject(building);
            return 1;
        }
    }
    controller->ClearSelection(CLocalPlayer::ShownSelectionSlot());
    return 0;
}

int32_t ConsoleTeleportSelection(const char* text)
{
    if (!DeveloperGateOpen())
        return 0;
    int32_t cell[2] = {};
    // Two numbers in the text win. With fewer, CursorCell fills in both, so a lone typed x is not
    // mixed with the cursor's y.
    if (ScanArgs(text, "%d, %d", cell) < 2 && CursorCell(cell[0], cell[1]) == 0)
        return 0;
    // Row 0 and column 0 are refused along with negative cells.
    if (cell[0] <= 0 || cell[1] <= 0)
        return 0;
    const int32_t level = ShownLevel();
    // Each selected CMoveable is sent to the same cell, on the level that is shown.
    return ForEachSelected<CMoveable>(
        [&cell, level](CMoveable& unit) { SetImmediatePosition(&unit, cell[0], cell[1], level, 0, 1); });
}

int32_t ConsoleLinkHolders(const char* text)
{
    if (!DeveloperGateOpen())
        return 0;
    int32_t cells[6] = {};
    if (ScanArgs(text, "%d, %d, %d %d, %d, %d", cells) < 6)
        return 0;
    CRefPtr<CMapObject> found[2];
    for (int32_t i = 0; i < 2; ++i)
    {
        // The six numbers are two triples of x, y and level: for "10, 12, 0 40, 44, 1", i = 0
        // reads 10, 12, 0 and i = 1 reads 40, 44, 1.
        const int32_t* cell = cells + 3 * i;
        // The class is tested before the static_cast, which checks nothing itself. Both cells have
        // to pass before anything is linked, so a bad second cell leaves the first teleport as it
        // was.
        if (GetObjectInCell(cell[0], cell[1], cell[2], found[i], nullptr) == 0 ||
            !IsA(found[i]->GetClassId(), ClassIds::C1040211) || !static_cast<C1040211*>(found[i].Get())->IsTeleport())
            return 0;
    }
    // The link is set in one direction: the first object takes the second as its content, and the
    // second gets no call.
    static_cast<C1040211*>(found[0].Get())->SetContent(found[1].Get());
    return 1;
}

void RegisterDebugObjectCommands()
{
    namespace N = ConsoleNames;
    // The registrar has to suit the function's parameter: text for a string, value for a number,
    // plain for none. A second name in the braces leads to the same function.
    const auto text = RegisterTextCommand;
    const auto value = RegisterValueCommand;
    const auto plain = RegisterPlainCommand;
    text({N::DebugGiveMoneyTo}, ConsoleGiveMoneyTo, "Gives \"amount player\" money, up to the player's maximum.");
    value({N::DebugGiveMoney, N::DebugGiveMoneyShort}, ConsoleGiveMoney, "Gives you money, up to your maximum.");
    value({N::DebugMoneyMaximum}, ConsoleSetMoneyMaximum, "Sets your money maximum and fills your money to it.");
    text({N::DebugTypeLimit}, ConsoleSetTypeLimit, "Sets your limit of objects of a type: \"TypeName limit\".");
    value({N::DebugEnablePlayerCommand}, ConsoleEnablePlayerCommand, "Switches one of your player commands on.");
    value({N::DebugDisablePlayerCommand}, ConsoleDisablePlayerCommand, "Switches one of your player commands off.");
    plain({N::DebugTriggerPlayerAction}, ConsoleTriggerPlayerAction, "Makes your random-unit action due.");
    value({N::DebugViewPlayer, N::DebugViewPlayerShort}, ConsoleViewPlayer, "Takes the view of player 0 to 15.");
    plain({N::DebugHealSelection, N::DebugHealSelectionShort}, ConsoleHealSelection,
          "Heals the selected units and refills their magic.");
    plain({N::DebugKillSelection, N::DebugKillSelectionShort}, ConsoleKillSelection, "Kills the selected units.");
    plain({N::DebugKillEnemiesAround, N::DebugKillEnemiesAroundShort}, ConsoleKillEnemiesAround,
          "Kills the other players' objects around the cursor.");
    plain({N::DebugKillAround, N::DebugKillAroundShort}, ConsoleKillAround, "Kills every object around the cursor.");
    plain({N::DebugDamageEnemiesAround, N::DebugDamageEnemiesAroundShort}, ConsoleDamageEnemiesAround,
          "Damages the other players' objects around the cursor.");
    plain({N::DebugKillVisibleEnemies, N::DebugKillVisibleEnemiesShort}, ConsoleKillVisibleEnemies,
          "Kills the enemies in view.");
    plain({N::DebugKillCursorObject}, ConsoleKillCursorObject, "Kills the object under the cursor.");
    plain({N::DebugRemoveCursorObject}, ConsoleRemoveCursorObject, "Removes the object under the cursor.");
    value({N::DebugDamageCursorPercent}, ConsoleDamageCursorPercent,
          "Damages the object under the cursor by a percent of its hit points.");
    value({N::DebugDrainMagicPercent}, ConsoleDrainMagicPercent,
          "Uses a percent of the magic of the unit under the cursor.");
    value({N::DebugAdjustCounterA}, ConsoleAdjustCounterA, "Changes the first counter of the unit under the cursor.");
    value({N::DebugAdjustCounterB}, ConsoleAdjustCounterB, "Changes the second counter of the unit under the cursor.");
    value({N::DebugAdjustMagicMaximum}, ConsoleAdjustMagicMaximum,
          "Changes the magic maximum of the unit under the cursor.");
    value({N::DebugExperienceLevel}, ConsoleSetExperienceLevel, "Sets the selected units' experience level.");
    value({N::DebugExperiencePoints}, ConsoleSetExperiencePoints, "Sets the selected units' experience points.");
    value({N::DebugRpgExperience}, ConsoleAddRpgExperience, "Adds experience to the selected RPG units.");
    plain({N::DebugRpgMax}, ConsoleMaxRpgUnit, "Raises the selected RPG units to the last level.");
    value({N::DebugRpgPointsA}, ConsoleAddRpgPointsA, "Adds to the selected RPG units' first point counter.");
    value({N::DebugRpgPointsB}, ConsoleAddRpgPointsB, "Adds to the selected RPG units' second point counter.");
    value({N::DebugRpgPointsC}, ConsoleAddRpgPointsC, "Adds to the selected RPG units' third point counter.");
    plain({N::DebugRpgRecalc}, ConsoleRecalcRpgUnits, "Recomputes the selected RPG units' values.");
    text({N::DebugAddLevelName}, ConsoleAddLevelName, "Adds a level name to your RPG character.");
    value({N::DebugSelectUnit}, ConsoleSelectUnitByNumber, "Selects your unit of that number.");
    value({N::DebugSelectBuilding}, ConsoleSelectBuildingByNumber, "Selects your building of that number.");
    text({N::DebugTeleport}, ConsoleTeleportSelection, "Moves the selected units to \"x, y\" (or the cursor cell).");
    text({N::DebugLinkHolders}, ConsoleLinkHolders,
         "Links the teleport in the first cell to the one in the second: \"x, y, level x, y, level\".");
}
