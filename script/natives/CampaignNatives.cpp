#include "script/natives/CampaignNatives.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/StubCalls.h"
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"
#include "core/TraceLog.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/NativeFunction.h"
#include "ui/services/CInterfaceService.h"

#include <atomic>
#include <optional>

namespace
{

constexpr uint32_t AllWorlds = 0xF;
std::atomic<uint32_t> s_activeWorldsMask{AllWorlds};
CScriptInstance* s_campaignScript = nullptr;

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
}

int32_t StartCampaignScript(const char* name, int32_t difficulty)
{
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

void EndCampaignScript()
{
    CScriptInstance* instance = s_campaignScript;
    s_campaignScript = nullptr;
    CScriptInstance::Destroy(instance);
    ResetCampaignState();
}

CScriptInstance* GetCampaignScript()
{
    return s_campaignScript;
}

void CampaignPendingActions()
{
    RecordStubCall("CampaignPendingActions");
}

void CampaignScriptStep(uint32_t worldStepFlags)
{
    RecordStubCall("CampaignScriptStep 0x%X", worldStepFlags);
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
