// The natives of a script's player for its statistics, air strikes, the human player's groups and selection, the
// level list of its role-playing character and the equipment its dead drop. Strikes and the drop switch change the
// game on every peer; groups, selection and the character's level list belong to the machine that plays the side.
#include "script/natives/PlayerMiscNatives.h"

#include "app/state/CGame.h"
#include "core/CInt4.h"
#include "core/CStr.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/units/CRPGUnit.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "script/natives/LocalController.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace playermiscnatives
{
namespace
{

constexpr const char* Player = "ScriptPlayer";

CPlayer* PlayerOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CPlayer>(handle, ClassIds::Player);
}

using scriptplayers::LocalControllerOf;

// A type named by a script: -1 for a null or unknown name.
int32_t TypeNamed(const CGuestText& name)
{
    const std::optional<CStr> text = name.Narrow();
    return text.has_value() ? FindRecordByName(text->c_str()) : -1;
}

// ---- Statistics -----------------------------------------------------------------------------------------------

int32_t GetStatisticValue(uint32_t handle, int32_t type)
{
    const CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError0("KC_GetStatisticValue", nullptr);
        return 0;
    }
    return player->m_statistics.GetValue(type);
}

// An element of one of the array statistics; 0 outside the array (a negative type or index included).
int32_t GetStatisticArrayValue(uint32_t handle, int32_t type, int32_t index)
{
    const CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError0("KC_GetStatisticValue", nullptr);
        return 0;
    }
    return player->m_statistics.GetArrayValue(type, index);
}

// ---- Air strikes ----------------------------------------------------------------------------------------------
// The player bounds the bombs of one attack and those still waiting to fall: a script's count never grows its list
// without end.

int32_t MakeBombingAttack(uint32_t handle, int32_t x, int32_t y, CGuestText bombName, int32_t count, int32_t radius,
                          int32_t delay, int32_t warning)
{
    CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError0("MakeBombingAttack", nullptr);
        return 0;
    }
    return player->MakeBombingAttack(x, y, TypeNamed(bombName), count, radius, delay, warning) != 0 ? 1 : 0;
}

// With a carrier type: an airlift when the cargo is a carried type, else the bombs fall as without one.
int32_t MakeBombingAttackWithCarrier(uint32_t handle, int32_t x, int32_t y, CGuestText carrierName, CGuestText bombName,
                                     int32_t count, int32_t spread, int32_t delay, int32_t warning)
{
    CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError0("MakeBombingAttack", nullptr);
        return 0;
    }
    const int32_t bombType = TypeNamed(bombName);
    if (bombType == -1)
        return 0;
    const int32_t started =
        player->MakeBombingAttackWithCarrier(x, y, TypeNamed(carrierName), bombType, count, spread, delay, warning);
    return started != 0 ? 1 : 0;
}

// ---- Groups and selection -------------------------------------------------------------------------------------

// The player's units standing in a rectangle of cells (corners in either order, bounds included, clipped to the
// player's world) on a level join a group of the controller.
void AddUnitsToGroup(uint32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level, int32_t group)
{
    CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError0("AddUnitsToGroup", nullptr);
        return;
    }
    CLocalPlayer* controller = LocalControllerOf(*player);
    const CW* world = player->GetWorld();
    if (controller == nullptr || world == nullptr)
        return;
    const CInt4 cells = world->GetCellRect();
    const int32_t left = std::max(std::min(x1, x2), cells.left);
    const int32_t right = std::min(std::max(x1, x2), cells.right - 1);
    const int32_t top = std::max(std::min(y1, y2), cells.top);
    const int32_t bottom = std::min(std::max(y1, y2), cells.bottom - 1);
    if (left > right || top > bottom)
        return;
    CPlayerUnitList*& units = *player->GetUnits();
    PruneUnlinked(units);
    for (int32_t i = 0; units != nullptr && i < units->GetSize(); ++i)
    {
        CGeneric* unit = (*units)[i];
        const int32_t x = unit->GetCellX();
        const int32_t y = unit->GetCellY();
        if (x >= left && x <= right && y >= top && y <= bottom && unit->GetLevel() == level)
            controller->AssignToGroup(unit, group, 0);
    }
}

// The unit argument of the group and selection natives: an active object, or null (reported) for anything else.
CGeneric* ActiveUnit(uint32_t unit)
{
    return CScriptHandles::Global().ResolveAs<CGeneric>(unit, ClassIds::Active);
}

void ReportUnit(const char* name, const CPlayer* player, uint32_t unit)
{
    ReportScriptErrorP(name, player, CScriptHandles::Global().Resolve(unit, 0));
}

void AddUnitToGroup(uint32_t handle, uint32_t unitHandle, int32_t group)
{
    CPlayer* player = PlayerOf(handle);
    CGeneric* unit = ActiveUnit(unitHandle);
    if (player == nullptr || unit == nullptr)
    {
        ReportUnit("AddUnitToGroup", player, unitHandle);
        return;
    }
    if (CLocalPlayer* controller = LocalControllerOf(*player))
        controller->AssignToGroup(unit, group, 0);
}

// A null unit empties the selection; an unavailable unit changes nothing.
void SelectUnit(uint32_t handle, uint32_t unitHandle, int32_t add)
{
    CPlayer* player = PlayerOf(handle);
    CGeneric* unit = ActiveUnit(unitHandle);
    if (player == nullptr || (unitHandle != 0 && unit == nullptr))
    {
        ReportUnit("SelectUnit", player, unitHandle);
        return;
    }
    CLocalPlayer* controller = LocalControllerOf(*player);
    if (controller == nullptr)
        return;
    if (unit == nullptr)
    {
        controller->SelectObject(nullptr);
        return;
    }
    if ((unit->GetFlags() & CGeneric::Flag3) != 0)
        return;
    if (add != 0)
        controller->AddToSelection(unit);
    else
        controller->SelectObject(unit);
}

// ---- Role-playing character and drops -------------------------------------------------------------------------

// The level of the player's world joins the levels its character has played: the living character unit's, else
// the side's own character record; either is stored in the player's profile.
void AddLevelToRPGCharacter(uint32_t handle)
{
    CPlayer* player = PlayerOf(handle);
    if (player == nullptr || LocalControllerOf(*player) == nullptr)
        return;
    const CW* world = player->GetWorld();
    if (world == nullptr || world->m_levelName.IsEmpty())
        return;
    const char* level = world->m_levelName.c_str();
    CPlayerUnitList*& units = *player->GetUnits();
    PruneUnlinked(units);
    for (int32_t i = 0; units != nullptr && i < units->GetSize(); ++i)
    {
        CGeneric* object = (*units)[i];
        if (!IsA(object->GetClassId(), ClassIds::RPGUnit) || !object->IsActive())
            continue;
        auto* unit = dynamic_cast<CRPGUnit*>(object);
        if (unit == nullptr || unit->IsPlayerCharacter() == 0)
            continue;
        unit->GetCharacterData().AddLevelName(level);
        unit->RecalcStats(1, 1, 0, 1, 0);
        return;
    }
    CGamePlayer* side = player->GetGamePlayer();
    if (side == nullptr || side->m_rpgData.m_typeId == -1)
        return;
    side->m_rpgData.AddLevelName(level);
    InterfaceService().StoreRPGCharacter(side->m_rpgData, 1, 1, 1);
}

void SetDropSubObjectsOnKill(uint32_t handle, int32_t drop)
{
    CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError0("SetDropSubObjectsOnKill", nullptr);
        return;
    }
    player->SetDropSubObjectsOnKill(drop);
}

} // namespace
} // namespace playermiscnatives

void BindPlayerMiscNatives(CNativeTable& table)
{
    using namespace playermiscnatives;
    BindNative<&GetStatisticValue>(table, Player, "KC_GetStatisticValue", "int");
    BindNative<&GetStatisticArrayValue>(table, Player, "KC_GetStatisticValue", "int,int");
    BindNative<&MakeBombingAttack>(table, Player, "MakeBombingAttack", "int,int,string,int,int,int,int");
    BindNative<&MakeBombingAttackWithCarrier>(table, Player, "MakeBombingAttack",
                                              "int,int,string,string,int,int,int,int");
    BindNative<&AddUnitsToGroup>(table, Player, "AddUnitsToGroup", "int,int,int,int,int,int");
    BindNative<&AddUnitToGroup>(table, Player, "AddUnitToGroup", "ScriptUnit,int");
    BindNative<&SelectUnit>(table, Player, "SelectUnit", "ScriptUnit,int");
    BindNative<&AddLevelToRPGCharacter>(table, Player, "AddLevelToRPGCharacter", "");
    BindNative<&SetDropSubObjectsOnKill>(table, Player, "SetDropSubObjectsOnKill", "int");
}
