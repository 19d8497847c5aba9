#include "script/natives/CampaignNatives.h"

#include "script/natives/CampaignMissionNatives.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/LevelTransfer.h"
#include "app/state/StubCalls.h"
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"
#include "core/TraceLog.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/NativeFunction.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <atomic>
#include <optional>

namespace
{

constexpr uint32_t AllWorlds = 0xF;
std::atomic<uint32_t> s_activeWorldsMask{AllWorlds};
uint32_t s_endRequestMask = 0;
uint32_t s_heldWorldsMask = 0;
CScriptInstance* s_campaignScript = nullptr;

constexpr int32_t EventMissionEnding = 1;
constexpr int32_t EventMissionClosed = 2;

constexpr int32_t CommandInit = 3;
constexpr int32_t CommandDifficulty = 5;

void MoveCampaignToProfileList(const char* name, int32_t disabled)
{
    if (name == nullptr || CGame::GetState() >= CGame::StateFrontEnd)
        return;
    InterfaceService().SetProfileCampaignState(CStr(name), disabled);
    InterfaceService().SaveCurrentProfile();
}

void EnableCampaignFromScript(CGuestText name)
{
    const std::optional<CStr> text = name.Narrow();
    EnableCampaignNative(text.has_value() ? text->c_str() : nullptr);
}

void DisableCampaignFromScript(CGuestText name)
{
    const std::optional<CStr> text = name.Narrow();
    DisableCampaignNative(text.has_value() ? text->c_str() : nullptr);
}

} // namespace

void EnableCampaignNative(const char* name)
{
    MoveCampaignToProfileList(name, 0);
}

void DisableCampaignNative(const char* name)
{
    MoveCampaignToProfileList(name, 1);
}

void BindCampaignNatives(CNativeTable& table)
{
    BindNative<&EnableCampaignFromScript>(table, "ScriptGlobal", "EnableCampaign", "string");
    BindNative<&DisableCampaignFromScript>(table, "ScriptGlobal", "DisableCampaign", "string");
    BindCampaignMissionNatives(table);
}

uint32_t GetActiveWorldsMask()
{
    return s_activeWorldsMask;
}

void SetActiveWorldsMask(uint32_t mask)
{
    s_activeWorldsMask = mask;
}

void ResetCampaignState()
{
    s_activeWorldsMask = AllWorlds;
    s_endRequestMask = 0;
    s_heldWorldsMask = 0;
}

void RequestWorldEnd(CW* world)
{
    const int32_t slot = world != nullptr ? CGame::FindWorldSlot(world) : -1;
    if (slot < 0)
        return;
    s_endRequestMask |= 1u << slot;
    s_heldWorldsMask &= ~(1u << slot);
}

uint32_t GetWorldEndRequests()
{
    return s_endRequestMask;
}

uint32_t GetHeldWorldsMask()
{
    return s_heldWorldsMask;
}

void SetHeldWorldsMask(uint32_t mask)
{
    s_heldWorldsMask = mask;
}

int32_t StartCampaignScript(const char* name, int32_t difficulty, const char* argument)
{
    (void)argument;
    EndCampaignScript();
    if (name == nullptr)
        return 0;
    CStr path("Scripts\\Campaigns\\");
    path += name;
    path += ".kco";
    CCompiledScript* module = CCompiledScript::GetByFileName(path);
    if (module == nullptr)
    {
        TraceLog("campaign script %s cannot be loaded\n", path.c_str());
        return 0;
    }
    CScriptInstance* instance = CScriptInstance::Create(module, nullptr);
    CCompiledScript::Release(module);
    if (instance == nullptr)
        return 0;
    s_campaignScript = instance;
    instance->CallCommand0(CommandInit);
    module->SetCommandOptionIndex(CommandDifficulty, instance->GetDataArea(), difficulty);
    instance->Step();
    return 1;
}

int32_t EndCampaignScript()
{
    CScriptInstance* instance = s_campaignScript;
    s_campaignScript = nullptr;
    CScriptInstance::Destroy(instance);
    ResetCampaignState();
    return 1;
}

CScriptInstance* GetCampaignScript()
{
    return s_campaignScript;
}

void CampaignPendingActions()
{
    RecordStubCall("CampaignPendingActions");
}

namespace
{

// A world whose mission ended: its statistics are kept, the campaign hears of it, the sides' productions there are
// cancelled and the world closes.
void CloseEndedWorld(int32_t slot)
{
    CW* world = CGame::GetWorld(slot);
    if (world == nullptr)
        return;
    const CAIW* host = world->m_script;
    const int32_t mission = host != nullptr ? host->m_nMissionNum : -1;
    const int32_t result = host != nullptr ? host->m_nMissionResult : 1;
    PrepareLevelTransfer(slot, nullptr, -1);
    if (s_campaignScript != nullptr)
        s_campaignScript->SendEvent2(EventMissionEnding, mission, result);
    for (int32_t number = 0; number < CAIW::MaxPlayers; ++number)
    {
        const CGamePlayer* side = CGame::GetPlayer(number);
        if (CPlayer* player = side != nullptr ? side->GetPlayer(slot) : nullptr)
            player->CancelBuildingProductions();
    }
    DestroyWorlds(world, 0);
    TraceLog("Mission ended: world %d, mission %d, result %d\n", slot, mission, result);
    if (s_campaignScript != nullptr)
        s_campaignScript->SendEvent2(EventMissionClosed, mission, result);
}

} // namespace

void CampaignScriptStep(uint32_t worldStepFlags)
{
    RecordStubCall("CampaignScriptStep 0x%X", worldStepFlags);
    if (s_endRequestMask == 0)
        return;
    for (int32_t slot = 0; slot < CGame::MaxWorlds; ++slot)
    {
        const uint32_t bit = 1u << slot;
        if ((s_endRequestMask & bit) == 0)
            continue;
        s_endRequestMask &= ~bit;
        s_heldWorldsMask &= ~bit;
        CloseEndedWorld(slot);
    }
}

int32_t ScriptRand1(int32_t tag, int32_t range)
{
    int32_t result = 0;
    if (range > 0)
    {
        // Stream 1 by the common rule, without the stream's own trace line: this draw writes its own.
        uint32_t& seed = g_gameSeeds[0];
        seed = seed * RandomMultiplier + RandomIncrement;
        result = static_cast<int32_t>((seed >> 16) & 0x7FFF) % range;
    }
    NetTraceLog7("s1: %d, %d, %d, %d\n", tag, range, result, static_cast<int32_t>(g_nGameTick.load()));
    return result;
}
