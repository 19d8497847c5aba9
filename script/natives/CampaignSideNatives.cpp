#include "script/natives/CampaignSideNatives.h"

#include "app/state/CGame.h"
#include "app/state/LevelTransfer.h"
#include "app/state/ShellHooks.h"
#include "core/CStr.h"
#include "core/CStrArray.h"
#include "core/TraceLog.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/CPlayerStatistics.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/NativeFunction.h"
#include "ui/services/CInterfaceService.h"
#include "world/MiniMap.h"

#include <cstdint>
#include <initializer_list>
#include <optional>

// Names kept apart from the other files of this folder, which share unity batches.
namespace campaignsides
{

// Slot 15 is never made by a campaign.
constexpr int32_t LastCreatedSlot = 14;
// CreateGamePlayer's kind argument for a computer side; any other value makes a human side.
constexpr int32_t ComputerKindArgument = 16;
constexpr int32_t HumanKindArgument = 0;
// A campaign's sides play in every world of the campaign and stay between missions.
constexpr int32_t KeepBetweenMissions = 1;
constexpr int32_t LastSide = 15;

// The game player of slot 0..15; null for another number or an empty slot.
CGamePlayer* SideAt(int32_t player)
{
    return player >= 0 && player < CGame::MaxPlayers ? CGame::GetPlayer(player) : nullptr;
}

bool PlaysInAWorld(const CGamePlayer& side)
{
    for (int32_t world = 0; world < CGamePlayer::MaxWorlds; ++world)
    {
        if (side.GetPlayer(world) != nullptr)
            return true;
    }
    return false;
}

void CreatePlayer(int32_t player, int32_t race, int32_t computer)
{
    if (player < 0 || player > LastCreatedSlot || CParamDatabase::Instance().GetRaceRecord(race) == nullptr)
        return;
    // Replacing a side that plays in a world would leave its objects there without their side.
    if (const CGamePlayer* existing = SideAt(player); existing != nullptr && PlaysInAWorld(*existing))
    {
        TraceLog("Campaign: CreatePlayer(%d, %d, %d) leaves the side that plays in a world as it is\n", player, race,
                 computer);
        return;
    }
    CreateGamePlayer(player, player, race, computer != 0 ? ComputerKindArgument : HumanKindArgument,
                     computer != 0 ? 0 : 1, KeepBetweenMissions, nullptr);
}

// The human player's controller for the side's player in the world. A controller that exists already is moved to
// it: a second one would never be the local controller and nothing would own it.
void BindLocalController(CGamePlayer* side, int32_t world)
{
    CLocalPlayer* controller = CGame::GetLocalController();
    if (controller == nullptr)
    {
        CreateLocalController(side, world);
        return;
    }
    controller->SetPlayer(side->GetPlayer(world), side->m_number);
    controller->Start();
    InterfaceService().SetController(controller);
    MiniMapSetPlayer(side);
}

void SetLocalPlayer(int32_t player, int32_t world)
{
    if (world >= 0 && world < CGame::MaxWorlds && CGame::GetWorld(world) != nullptr)
    {
        if (CGamePlayer* side = SideAt(player))
        {
            BindLocalController(side, world);
            return;
        }
    }
    CGamePlayer* side = SideAt(player);
    if (side == nullptr)
        side = SideAt(0);
    if (side != nullptr)
        BindLocalController(side, 0);
}

int32_t GetPlayerSide(int32_t player)
{
    const CGamePlayer* side = SideAt(player);
    return side != nullptr ? side->m_position : 0;
}

void SetPlayerSide(int32_t player, int32_t colour)
{
    CGamePlayer* side = SideAt(player);
    if (side == nullptr || colour < 0 || colour > LastSide)
        return;
    side->SetSideColor(colour);
    UpdateColoursInUse(0);
}

int32_t GetPlayerValue(int32_t player, int32_t index)
{
    const CGamePlayer* side = SideAt(player);
    return side != nullptr ? side->GetScriptData(index) : 0;
}

void SetPlayerValue(int32_t player, int32_t index, int32_t value)
{
    if (CGamePlayer* side = SideAt(player))
        side->SetScriptData(index, value);
}

void AddPlayerResearch(int32_t player, CGuestText name)
{
    CGamePlayer* side = SideAt(player);
    const std::optional<CStr> text = name.Narrow();
    if (side == nullptr || !text.has_value())
        return;
    const int32_t research = FindResearchByName(text->c_str());
    if (research >= 0)
        side->AddResearch(research);
}

// The statistics of the side's player in world 0..3; null when either does not exist.
const CPlayerStatistics* StatisticsOf(int32_t player, int32_t world)
{
    const CGamePlayer* side = SideAt(player);
    if (side == nullptr || world < 0 || world >= CGamePlayer::MaxWorlds)
        return nullptr;
    const CPlayer* owner = side->GetPlayer(world);
    return owner != nullptr ? &owner->m_statistics : nullptr;
}

int32_t GetPlayerStatistic(int32_t player, int32_t world, int32_t type)
{
    const CPlayerStatistics* statistics = StatisticsOf(player, world);
    return statistics != nullptr ? statistics->GetValue(type) : 0;
}

int32_t GetPlayerStatisticElement(int32_t player, int32_t world, int32_t type, int32_t index)
{
    const CPlayerStatistics* statistics = StatisticsOf(player, world);
    return statistics != nullptr ? statistics->GetArrayValue(type, index) : 0;
}

// The first record the last mission carried out for that player number.
const CPlayerStatistics* TransferredOf(int32_t player)
{
    const CPlayerStatisticsArray& records = LevelTransfer().statistics;
    for (int32_t i = 0; i < records.GetSize(); ++i)
    {
        if (records[i].m_playerNumber == player)
            return &records[i];
    }
    return nullptr;
}

int32_t GetTransferredStatisticElement(int32_t player, int32_t type, int32_t index)
{
    const CPlayerStatistics* statistics = TransferredOf(player);
    return statistics != nullptr ? statistics->GetArrayValue(type, index) : 0;
}

// Only in the front end: the named databases (null names left out) replace the loaded ones, in order.
void LoadParameterFiles(std::initializer_list<CGuestText> names)
{
    if (CGame::GetState() != CGame::StateFrontEnd)
        return;
    CStrArray files;
    for (const CGuestText& name : names)
    {
        if (std::optional<CStr> text = name.Narrow())
            files.Add(*text);
    }
    // No name at all leaves the loaded databases as they are.
    if (files.GetSize() != 0)
        LoadParamDatabaseByNames(files);
}

void LoadParameterFiles1(CGuestText a)
{
    LoadParameterFiles({a});
}

void LoadParameterFiles2(CGuestText a, CGuestText b)
{
    LoadParameterFiles({a, b});
}

void LoadParameterFiles3(CGuestText a, CGuestText b, CGuestText c)
{
    LoadParameterFiles({a, b, c});
}

void LoadParameterFiles4(CGuestText a, CGuestText b, CGuestText c, CGuestText d)
{
    LoadParameterFiles({a, b, c, d});
}

void LoadParameterFiles5(CGuestText a, CGuestText b, CGuestText c, CGuestText d, CGuestText e)
{
    LoadParameterFiles({a, b, c, d, e});
}

void SetLoadingLevelCount(int32_t count)
{
    ShellHooks().SetLoadingLevelCount(count);
}

void KeepLoadingScreen()
{
    ShellHooks().KeepLoadingScreen();
}

} // namespace campaignsides

void BindCampaignSideNatives(CNativeTable& table)
{
    constexpr char Campaign[] = "ScriptCampaign";
    BindNative<&campaignsides::SetLoadingLevelCount>(table, Campaign, "SetLoadingLevelCount", "int");
    BindNative<&campaignsides::KeepLoadingScreen>(table, Campaign, "KeepLoadingScreen", "");
    BindNative<&campaignsides::SetLocalPlayer>(table, Campaign, "SetLocalPlayer", "int,int");
    BindNative<&campaignsides::CreatePlayer>(table, Campaign, "CreatePlayer", "int,int,int");
    BindNative<&campaignsides::GetPlayerSide>(table, Campaign, "GetPlayerSide", "int");
    BindNative<&campaignsides::SetPlayerSide>(table, Campaign, "SetPlayerSide", "int,int");
    BindNative<&campaignsides::LoadParameterFiles1>(table, Campaign, "LoadParameterFiles", "string");
    BindNative<&campaignsides::LoadParameterFiles2>(table, Campaign, "LoadParameterFiles", "string,string");
    BindNative<&campaignsides::LoadParameterFiles3>(table, Campaign, "LoadParameterFiles", "string,string,string");
    BindNative<&campaignsides::LoadParameterFiles4>(table, Campaign, "LoadParameterFiles",
                                                    "string,string,string,string");
    BindNative<&campaignsides::LoadParameterFiles5>(table, Campaign, "LoadParameterFiles",
                                                    "string,string,string,string,string");
    BindNative<&campaignsides::GetPlayerValue>(table, Campaign, "GetPlayerValue", "int,int");
    BindNative<&campaignsides::SetPlayerValue>(table, Campaign, "SetPlayerValue", "int,int,int");
    BindNative<&campaignsides::GetPlayerStatistic>(table, Campaign, "GetPlayerStatistic", "int,int,int");
    BindNative<&campaignsides::GetPlayerStatisticElement>(table, Campaign, "GetPlayerStatisticElement",
                                                          "int,int,int,int");
    BindNative<&campaignsides::GetTransferredStatisticElement>(table, Campaign, "GetTransferredStatisticElement",
                                                               "int,int,int");
    BindNative<&campaignsides::AddPlayerResearch>(table, Campaign, "AddPlayerResearch", "int,string");
}
