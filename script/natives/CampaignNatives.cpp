/*
 * Lets scripts move a campaign to the current profile's enabled or disabled list, gathers the
 * campaign's native bindings under one call and gives a traced random draw. A script's text is
 * narrowed, then takes the same public function that C++ callers use, and both directions end in
 * one helper that changes and saves the profile. The draw advances a seed kept outside this code,
 * so an added or dropped call shifts the numbers drawn after it.
 */
#include "script/natives/CampaignNatives.h"

#include "script/natives/CampaignBriefingNatives.h"
#include "script/natives/CampaignFlagNatives.h"
#include "script/natives/CampaignMissionNatives.h"
#include "script/natives/CampaignSideNatives.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"
#include "core/TraceLog.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/NativeFunction.h"
#include "ui/services/CInterfaceService.h"

#include <optional>

namespace
{

void MoveCampaignToProfileList(const char* name, int32_t disabled)
{
    if (name == nullptr || CGame::GetState() >= CGame::StateFrontEnd)
        return;
    InterfaceService().SetProfileCampaignState(CStr(name), disabled);
    InterfaceService().SaveCurrentProfile();
}

void EnableCampaignFromScript(CGuestText name)
{
    // A text that does not narrow is passed on as null, which the helper ignores.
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
    BindCampaignFlagNatives(table);
    BindCampaignSideNatives(table);
    BindCampaignBriefingNatives(table);
}

int32_t ScriptRand1(int32_t tag, int32_t range)
{
    int32_t result = 0;
    if (range > 0)
    {
        // Stream 1 by the common rule, without the stream's own trace line: this draw writes its own.
        uint32_t& seed = g_gameSeeds[0];
        seed = seed * RandomMultiplier + RandomIncrement;
        // Bits 16 to 30 give 0 to 32767: a draw of 12345 with range 10 results in 5.
        result = static_cast<int32_t>((seed >> 16) & 0x7FFF) % range;
    }
    // A refused range is traced too, with result 0, though the seed has not moved.
    NetTraceLog7("s1: %d, %d, %d, %d\n", tag, range, result, static_cast<int32_t>(g_nGameTick.load()));
    return result;
}
