/*
 * Gathers the mission natives into one table and provides the two that end a mission and raise
 * custom events. Ending works through the host, which keeps the result while its world is asked to
 * close. Custom events need no host: they go to the campaign and then to the script of each loaded
 * world.
 */
#include "script/mission/MissionNatives.h"

#include "app/state/CGame.h"
#include "script/mission/CAIW.h"
#include "script/mission/MissionStateNatives.h"
#include "script/mission/MissionTextNatives.h"
#include "script/mission/MissionTalkNatives.h"
#include "script/mission/MissionAreaNatives.h"
#include "script/mission/MissionObjectNatives.h"
#include "script/mission/MissionPointNatives.h"
#include "script/mission/MissionInterfaceNatives.h"
#include "script/mission/MissionStatisticsNatives.h"
#include "script/natives/CampaignNatives.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"
#include "world/CW.h"

namespace
{

// The host stores the result and its world closes on the next campaign step.
void EndMission(uint32_t host, int32_t result)
{
    CAIW* aiw = CAIW::FromScriptHandle(host);
    if (aiw == nullptr)
    {
        ReportScriptError("EndMission", nullptr, result);
        return;
    }
    // The result is stored before the world is asked to end, so it is already in place when the
    // closing takes effect.
    aiw->m_nMissionResult = result;
    RequestWorldEnd(aiw->GetWorld());
}

} // namespace

void RaiseCustomEvent(int32_t n, int32_t a, int32_t b, int32_t c, int32_t d)
{
    // Valid numbers run from 0 to CustomEventCount - 1; others are dropped without a report,
    // before the campaign or a world hears of them.
    if (n < 0 || n >= CAIW::CustomEventCount)
        return;
    RaiseCampaignCustomEvent(n, a, b, c, d);
    for (int32_t slot = 0; slot < CGame::MaxWorlds; ++slot)
    {
        CW* world = CGame::GetWorld(slot);
        // World slots may be empty, and a world may have no mission script; both are passed over.
        if (world != nullptr && world->m_script != nullptr)
            world->m_script->SCE(n, a, b, c, d);
    }
}

void BindMissionNatives(CNativeTable& table)
{
    BindNative<&EndMission>(table, "ScriptMission", "EndMission", "int");
    BindMissionStateNatives(table);
    BindNative<&RaiseCustomEvent>(table, "ScriptGlobal", "RaiseCustomEvent", "int,int,int,int,int");
    BindMissionTextNatives(table);
    BindMissionTalkNatives(table);
    BindMissionAreaNatives(table);
    BindMissionObjectNatives(table);
    BindMissionPointNatives(table);
    BindMissionStatisticsNatives(table);
    BindMissionInterfaceNatives(table);
}
