// The natives of a script's player that reach its side: each checks its arguments, calls one operation of the player
// or its game player (or changes one field) and reports a wrong call on the script report channel.
#include "script/natives/PlayerSideNatives.h"

#include "app/state/CGame.h"
#include "app/state/StatisticsWindowSettings.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/Translation.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"

#include <cstdint>
#include <optional>

namespace playerside
{
namespace
{

// Player-level commands of the relations between two sides.
constexpr uint16_t CommandDeclareEnemy = 350;
constexpr uint16_t CommandDeclareNeutral = 351;
constexpr uint16_t CommandOfferAlliance = 352;
// Side colours are 0..15.
constexpr int32_t LastSideColour = 15;
// Command numbers are 16-bit.
constexpr int32_t LastCommandNumber = 65535;
// The longest file name of the statistics picture.
constexpr int32_t MaxBitmapNameLength = 260;

CPlayer* PlayerOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CPlayer>(handle, ClassIds::Player);
}

CGamePlayer* SideOf(const CPlayer* player)
{
    return player != nullptr ? player->GetGamePlayer() : nullptr;
}

// A money value truncated toward zero; values outside the int32 range end at its bounds, NaN gives 0.
int32_t WholeOf(float value)
{
    if (value > -2147483648.0f && value < 2147483648.0f)
        return static_cast<int32_t>(value);
    return value > 0.0f ? INT32_MAX : (value < 0.0f ? INT32_MIN : 0);
}

// Money a script gave is earned money in the statistics, the whole amount, whatever reached the money.
void CountScriptMoney(CPlayer* player, int32_t amount)
{
    player->m_statistics.m_moneyEarned += static_cast<float>(amount);
    player->m_statistics.m_moneyEarnedOtherwise += static_cast<float>(amount);
}

void CapMoney(CPlayer* player)
{
    if (player->m_money > player->m_moneyMaximum)
        player->m_money = player->m_moneyMaximum;
}

std::optional<CStr> TextOf(const CGuestText& text)
{
    return text.IsNull() ? std::nullopt : text.Narrow();
}

// ---- Money -----------------------------------------------------------------------------------------------------

void AddMoney(uint32_t handle, int32_t amount)
{
    CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError("AddMoney", nullptr, amount);
        return;
    }
    player->m_money = player->m_money + static_cast<float>(amount);
    CapMoney(player);
    CountScriptMoney(player, amount);
    player->OnMoneyChanged();
}

// The statistics take the new amount whole, not the change.
void SetMoney(uint32_t handle, int32_t amount)
{
    CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError("SetMoney", nullptr, amount);
        return;
    }
    player->m_money = static_cast<float>(amount);
    CapMoney(player);
    CountScriptMoney(player, amount);
    player->OnMoneyChanged();
}

int32_t GetMoney(uint32_t handle)
{
    const CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError0("GetMoney", nullptr);
        return 0;
    }
    return WholeOf(player->m_money);
}

// Pending money moves in afterwards as far as the new maximum leaves room.
void SetMaxMoney(uint32_t handle, int32_t maximum)
{
    CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError("SetMaxMoney", nullptr, maximum);
        return;
    }
    player->m_moneyMaximum = static_cast<float>(maximum);
    CapMoney(player);
    player->FlushPendingMoney();
    player->OnMoneyChanged();
}

int32_t GetMaxMoney(uint32_t handle)
{
    const CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError0("GetMaxMoney", nullptr);
        return 0;
    }
    return WholeOf(player->m_moneyMaximum);
}

// ---- Relations -------------------------------------------------------------------------------------------------

// The side-level command executes at once (scripts run at the same tick on every peer, so it is not queued):
// its first position names the acting side (x) and the other side (y).
void ExecuteRelationCommand(const char* name, uint16_t number, uint32_t handle, uint32_t otherHandle)
{
    CPlayer* player = PlayerOf(handle);
    CPlayer* other = PlayerOf(otherHandle);
    if (player == nullptr || other == nullptr)
    {
        ReportScriptErrorP(name, player, other);
        return;
    }
    auto* command = new CCommand(number);
    command->m_pos1.x = static_cast<uint8_t>(player->GetNumber());
    command->m_pos1.y = static_cast<uint8_t>(other->GetNumber());
    player->SetPlayerCommand1(command);
    command->Release();
}

void SetEnemy(uint32_t handle, uint32_t other)
{
    ExecuteRelationCommand("SetEnemy", CommandDeclareEnemy, handle, other);
}

void SetNeutral(uint32_t handle, uint32_t other)
{
    ExecuteRelationCommand("SetNeutral", CommandDeclareNeutral, handle, other);
}

void SetAlly(uint32_t handle, uint32_t other)
{
    ExecuteRelationCommand("SetAlly", CommandOfferAlliance, handle, other);
}

// The other's bit in the player's alliance (its allies and itself).
int32_t IsAlly(uint32_t handle, uint32_t otherHandle)
{
    const CPlayer* player = PlayerOf(handle);
    const CPlayer* other = PlayerOf(otherHandle);
    if (player == nullptr || other == nullptr)
        return 0;
    return other->GetIff() & player->GetAllianceMask();
}

int32_t IsEnemy(uint32_t handle, uint32_t otherHandle)
{
    const CGamePlayer* side = SideOf(PlayerOf(handle));
    const CPlayer* other = PlayerOf(otherHandle);
    if (side == nullptr || other == nullptr)
        return 0;
    return side->m_enemy & other->GetIff();
}

int32_t IsNeutral(uint32_t handle, uint32_t otherHandle)
{
    const CGamePlayer* side = SideOf(PlayerOf(handle));
    const CPlayer* other = PlayerOf(otherHandle);
    if (side == nullptr || other == nullptr)
        return 0;
    return side->m_neutral & other->GetIff();
}

// A 16-bit word of the side under the native's name; a player without a side is reported like a missing one.
template <uint16_t CGamePlayer::*Mask>
int32_t SideMask(const char* name, uint32_t handle)
{
    const CGamePlayer* side = SideOf(PlayerOf(handle));
    if (side == nullptr)
    {
        ReportScriptError0(name, nullptr);
        return 0;
    }
    return side->*Mask;
}

int32_t GetIFF(uint32_t handle)
{
    return SideMask<&CGamePlayer::m_iff>("GetIFF", handle);
}

int32_t GetAllyIFF(uint32_t handle)
{
    return SideMask<&CGamePlayer::m_allies>("GetAllyIFF", handle);
}

int32_t GetNeutralIFF(uint32_t handle)
{
    return SideMask<&CGamePlayer::m_neutral>("GetNeutralIFF", handle);
}

int32_t GetEnemyIFF(uint32_t handle)
{
    return SideMask<&CGamePlayer::m_enemy>("GetEnemyIFF", handle);
}

int32_t GetNumber(uint32_t handle)
{
    const CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError0("GetNumber", nullptr);
        return 0;
    }
    return player->GetNumber();
}

int32_t GetAllianceIFF(uint32_t handle)
{
    const CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError0("GetAllianceIFF", nullptr);
        return 0;
    }
    return player->GetAllianceMask();
}

// ---- Identity --------------------------------------------------------------------------------------------------

// The name becomes the key's translation (a key without one names the side by its own text).
void SetName(uint32_t handle, CGuestText key)
{
    CPlayer* player = PlayerOf(handle);
    const std::optional<CStr> text = TextOf(key);
    if (player == nullptr || !text.has_value())
    {
        ReportScriptErrorS("SetName", player, text.has_value() ? text->c_str() : nullptr);
        return;
    }
    CGamePlayer* side = SideOf(player);
    if (side == nullptr)
        return;
    CWStr name;
    TranslateHook(name, text->c_str());
    side->SetName(name);
}

// The side's wide name in guest memory the side owns: valid until the name changes.
uint32_t GetName(const CNativeCall& call)
{
    if (call.count < 1 || call.arguments == nullptr)
        return 0;
    CPlayer* player = PlayerOf(call.arguments[0]);
    if (player == nullptr)
    {
        ReportScriptError0("GetName", nullptr);
        return 0;
    }
    CGamePlayer* side = SideOf(player);
    return side != nullptr ? side->GetGuestName(call.memory) : 0;
}

int32_t GetRace(uint32_t handle)
{
    const CGamePlayer* side = SideOf(PlayerOf(handle));
    if (side == nullptr)
    {
        ReportScriptError0("GetRace", nullptr);
        return 0;
    }
    return side->m_race;
}

int32_t GetSideColor(uint32_t handle)
{
    const CGamePlayer* side = SideOf(PlayerOf(handle));
    if (side == nullptr)
    {
        ReportScriptError0("GetSideColor", nullptr);
        return 0;
    }
    return side->m_position;
}

// Colours outside 0..15 are ignored; with refresh the game's table of colours in use is built again.
void SetSideColorRefreshed(uint32_t handle, int32_t colour, int32_t refresh)
{
    CGamePlayer* side = SideOf(PlayerOf(handle));
    if (side == nullptr)
    {
        ReportScriptError0("SetSideColor", nullptr);
        return;
    }
    if (colour < 0 || colour > LastSideColour)
        return;
    side->SetSideColor(colour);
    if (refresh != 0)
        UpdateColoursInUse(0);
}

void SetSideColor(uint32_t handle, int32_t colour)
{
    SetSideColorRefreshed(handle, colour, 1);
}

int32_t IsHumanPlayer(uint32_t handle)
{
    const CGamePlayer* side = SideOf(PlayerOf(handle));
    return side != nullptr && side->m_control != CGamePlayer::ControlComputer ? 1 : 0;
}

int32_t IsComputerPlayer(uint32_t handle)
{
    const CGamePlayer* side = SideOf(PlayerOf(handle));
    return side != nullptr && side->m_control == CGamePlayer::ControlComputer ? 1 : 0;
}

// ---- Research, commands and alerts -----------------------------------------------------------------------------

int32_t IsResearchInvented(uint32_t handle, CGuestText name)
{
    const CPlayer* player = PlayerOf(handle);
    const std::optional<CStr> text = TextOf(name);
    if (player == nullptr)
    {
        ReportScriptErrorS("IsResearchInvented", nullptr, text.has_value() ? text->c_str() : nullptr);
        return 0;
    }
    return text.has_value() ? player->IsResearchInvented(text->c_str()) : 0;
}

// Only between sides of one race: the side takes the other's research state and its players hear of it.
void CopyResearch(uint32_t handle, uint32_t otherHandle)
{
    CGamePlayer* side = SideOf(PlayerOf(handle));
    const CGamePlayer* other = SideOf(PlayerOf(otherHandle));
    if (side == nullptr || other == nullptr || side == other || side->m_race != other->m_race)
        return;
    side->CopyResearchFrom(*other);
}

// Command numbers are 16-bit: any other number is a script error and changes nothing.
void EnableCommand(uint32_t handle, int32_t command, int32_t enable)
{
    CPlayer* player = PlayerOf(handle);
    if (player == nullptr || command < 0 || command > LastCommandNumber)
    {
        ReportScriptError2("EnableCommand", nullptr, command, enable);
        return;
    }
    player->EnableCommand(command, enable);
}

int32_t IsCommandEnabled(uint32_t handle, int32_t command)
{
    const CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError("IsCommandEnabled", nullptr, command);
        return 0;
    }
    return player->IsCommandEnabled(command);
}

int32_t IsCommandDisabled(uint32_t handle, int32_t command)
{
    const CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError("IsCommandDisabled", nullptr, command);
        return 0;
    }
    return player->IsCommandDisabled(command);
}

// Attacks by objects of the type raise no alert for the side (add), or do again.
void AddToIgnoreNotifyAttackUnit(uint32_t handle, CGuestText name, int32_t add)
{
    CPlayer* player = PlayerOf(handle);
    const std::optional<CStr> text = TextOf(name);
    if (player == nullptr || !text.has_value())
    {
        ReportScriptErrorSI("AddToIgnoreNotifyAttackUnit", player, text.has_value() ? text->c_str() : nullptr, add);
        return;
    }
    const int32_t typeId = FindRecordByName(text->c_str());
    if (typeId < 0)
    {
        ReportScriptErrorSI("AddToIgnoreNotifyAttackUnit-badID", player, text->c_str(), add);
        return;
    }
    player->SetIgnoreNotifyAttackUnit(typeId, add);
}

// ---- Script data and script units ------------------------------------------------------------------------------

void SetScriptData(uint32_t handle, int32_t index, int32_t value)
{
    CGamePlayer* side = SideOf(PlayerOf(handle));
    if (side == nullptr)
    {
        ReportScriptError2("SetScriptData", nullptr, index, value);
        return;
    }
    side->SetScriptData(index, value);
}

int32_t GetScriptData(uint32_t handle, int32_t index)
{
    const CGamePlayer* side = SideOf(PlayerOf(handle));
    if (side == nullptr)
    {
        ReportScriptError("GetScriptData", nullptr, index);
        return 0;
    }
    return side->GetScriptData(index);
}

// A live moving unit is kept; a dead one only with the keep flag; anything else empties the slot.
void SetScriptUnitKept(uint32_t handle, int32_t index, uint32_t unit, int32_t keep)
{
    CGamePlayer* side = SideOf(PlayerOf(handle));
    if (side == nullptr)
    {
        ReportScriptError("SetScriptUnit", nullptr, index);
        return;
    }
    side->SetScriptUnit(index, CScriptHandles::Global().ResolveAs<CGeneric>(unit, ClassIds::Generic), keep);
}

void SetScriptUnit(uint32_t handle, int32_t index, uint32_t unit)
{
    SetScriptUnitKept(handle, index, unit, 0);
}

// The slot's unit without a reference of the script's own; a unit that died since, unless kept, leaves the slot.
uint32_t GetScriptUnit(uint32_t handle, int32_t index)
{
    CGamePlayer* side = SideOf(PlayerOf(handle));
    if (side == nullptr)
    {
        ReportScriptError("GetScriptUnit", nullptr, index);
        return 0;
    }
    CGeneric* unit = side->GetScriptUnit(index);
    return unit != nullptr ? CScriptHandles::Global().HandleOf(unit) : 0;
}

// ---- Interface switches and statistics -------------------------------------------------------------------------

void EnableGiveUnits(uint32_t handle, int32_t enable)
{
    if (CGamePlayer* side = SideOf(PlayerOf(handle)))
        side->m_mayGiveUnits = enable;
}

int32_t IsGiveUnitsEnabled(uint32_t handle)
{
    const CGamePlayer* side = SideOf(PlayerOf(handle));
    return side != nullptr ? side->m_mayGiveUnits : 0;
}

void EnableGiveMoney(uint32_t handle, int32_t enable)
{
    if (CGamePlayer* side = SideOf(PlayerOf(handle)))
        side->m_mayGiveMoney = enable;
}

int32_t IsGiveMoneyEnabled(uint32_t handle)
{
    const CGamePlayer* side = SideOf(PlayerOf(handle));
    return side != nullptr ? side->m_mayGiveMoney : 0;
}

// The distance from a start position within which a human side may place buildings; negative ranges are ignored.
void SetBuildRange(uint32_t handle, int32_t range)
{
    CPlayer* player = PlayerOf(handle);
    if (player != nullptr && range >= 0)
        player->m_baseRadius = range;
}

int32_t GetBuildRange(uint32_t handle)
{
    const CPlayer* player = PlayerOf(handle);
    return player != nullptr ? player->m_baseRadius : 0;
}

void EnableStatistics(uint32_t handle, int32_t enable)
{
    if (CPlayer* player = PlayerOf(handle))
        player->m_bStatisticsEnabled = enable;
}

int32_t IsEnabledStatistics(uint32_t handle)
{
    const CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError0("IsEnabledStatistics", nullptr);
        return 0;
    }
    return player->m_bStatisticsEnabled;
}

// Only the side played on this machine chooses the picture behind its statistics window; a null name clears it,
// a long one is cut.
void SetStatisticBitmap(uint32_t handle, CGuestText name)
{
    const CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError0("SetStatisticBitmap", nullptr);
        return;
    }
    const CGamePlayer* side = SideOf(player);
    if (side == nullptr || side->m_input == 0)
        return;
    const std::optional<CStr> text = TextOf(name);
    GetStatisticsWindowSettings().bitmapName =
        text.has_value() ? (text->GetLength() > MaxBitmapNameLength ? text->Left(MaxBitmapNameLength) : *text) : CStr();
}

// Binds by name within this namespace, so the natives of other files of the folder that share a name never meet
// these when the folder is compiled as one unit.
void BindAll(CNativeTable& table)
{
    constexpr const char* Player = "ScriptPlayer";
    BindNative<&AddMoney>(table, Player, "AddMoney", "int");
    BindNative<&SetMoney>(table, Player, "SetMoney", "int");
    BindNative<&GetMoney>(table, Player, "GetMoney", "");
    BindNative<&SetMaxMoney>(table, Player, "SetMaxMoney", "int");
    BindNative<&GetMaxMoney>(table, Player, "GetMaxMoney", "");

    BindNative<&SetEnemy>(table, Player, "SetEnemy", "ScriptPlayer");
    BindNative<&SetNeutral>(table, Player, "SetNeutral", "ScriptPlayer");
    BindNative<&SetAlly>(table, Player, "SetAlly", "ScriptPlayer");
    BindNative<&IsAlly>(table, Player, "IsAlly", "ScriptPlayer");
    BindNative<&IsEnemy>(table, Player, "IsEnemy", "ScriptPlayer");
    BindNative<&IsNeutral>(table, Player, "IsNeutral", "ScriptPlayer");
    BindNative<&GetIFF>(table, Player, "GetIFF", "");
    BindNative<&GetNumber>(table, Player, "GetNumber", "");
    BindNative<&GetAllyIFF>(table, Player, "GetAllyIFF", "");
    BindNative<&GetAllianceIFF>(table, Player, "GetAllianceIFF", "");
    BindNative<&GetNeutralIFF>(table, Player, "GetNeutralIFF", "");
    BindNative<&GetEnemyIFF>(table, Player, "GetEnemyIFF", "");

    BindNative<&SetName>(table, Player, "SetName", "string");
    for (int32_t occurrence = 0;; ++occurrence)
    {
        const int32_t index = table.Find(Player, "GetName", "", occurrence);
        if (index < 0)
            break;
        table.Bind(index, &GetName, 1);
    }
    BindNative<&GetRace>(table, Player, "GetRace", "");
    BindNative<&GetSideColor>(table, Player, "GetSideColor", "");
    BindNative<&SetSideColor>(table, Player, "SetSideColor", "int");
    BindNative<&SetSideColorRefreshed>(table, Player, "SetSideColor", "int,int");
    BindNative<&IsHumanPlayer>(table, Player, "IsHumanPlayer", "");
    BindNative<&IsComputerPlayer>(table, Player, "IsComputerPlayer", "");

    BindNative<&IsResearchInvented>(table, Player, "IsResearchInvented", "string");
    BindNative<&CopyResearch>(table, Player, "CopyResearch", "ScriptPlayer");
    BindNative<&EnableCommand>(table, Player, "EnableCommand", "int,int");
    BindNative<&IsCommandEnabled>(table, Player, "IsCommandEnabled", "int");
    BindNative<&IsCommandDisabled>(table, Player, "IsCommandDisabled", "int");
    BindNative<&AddToIgnoreNotifyAttackUnit>(table, Player, "AddToIgnoreNotifyAttackUnit", "string,int");

    BindNative<&SetScriptData>(table, Player, "SetScriptData", "int,int");
    BindNative<&GetScriptData>(table, Player, "GetScriptData", "int");
    BindNative<&SetScriptUnit>(table, Player, "SetScriptUnit", "int,ScriptUnit");
    BindNative<&SetScriptUnitKept>(table, Player, "SetScriptUnit", "int,ScriptUnit,int");
    BindNative<&GetScriptUnit>(table, Player, "GetScriptUnit", "int");

    BindNative<&EnableGiveUnits>(table, Player, "EnableGiveUnits", "int");
    BindNative<&IsGiveUnitsEnabled>(table, Player, "IsGiveUnitsEnabled", "");
    BindNative<&EnableGiveMoney>(table, Player, "EnableGiveMoney", "int");
    BindNative<&IsGiveMoneyEnabled>(table, Player, "IsGiveMoneyEnabled", "");
    BindNative<&SetBuildRange>(table, Player, "SetBuildRange", "int");
    BindNative<&GetBuildRange>(table, Player, "GetBuildRange", "");
    BindNative<&EnableStatistics>(table, Player, "EnableStatistics", "int");
    BindNative<&IsEnabledStatistics>(table, Player, "IsEnabledStatistics", "");
    BindNative<&SetStatisticBitmap>(table, Player, "SetStatisticBitmap", "string");
}

} // namespace
} // namespace playerside

void BindPlayerSideNatives(CNativeTable& table)
{
    playerside::BindAll(table);
}
