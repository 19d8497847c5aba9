#include "script/natives/CampaignNatives.h"

#include "app/state/GameFlowValues.h"
#include "app/state/StubCalls.h"
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"

#include <atomic>

namespace
{

constexpr uint32_t AllWorlds = 0xF;
std::atomic<uint32_t> s_activeWorldsMask{AllWorlds};

} // namespace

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

void EndCampaignScript()
{
    // Campaign scripts run with the campaign natives; until then there is none to end.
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
