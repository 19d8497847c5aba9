#pragma once

#include "core/CStr.h"

#include <cstdint>

class CNativeTable;

// The natives of the campaign's mission table, its missions' worlds, timers, stage, value and save requests: the
// campaign class's own and the global ones that only read or write the campaign record.
void BindCampaignMissionNatives(CNativeTable& table);

// A mission's script or level name as a campaign may use it: a plain file name, no folder ('\', '/'), no drive (':')
// and no step up (".."). Other names load nothing.
bool IsPlainCampaignFileName(const CStr& name);

// The campaign's console entries: starting a campaign, queueing a mission, ending a world's mission, the active
// worlds, a terrain by number, the console event value and the start argument. Closed to level scripts.
void RegisterCampaignConsoleCommands();
// The handlers behind them; text that does not parse does nothing (0).
int32_t StartCampaignCommand(const char* text);
int32_t QueueMissionCommand(const char* text);
int32_t EndWorldMissionCommand(const char* text);
int32_t ActiveWorldsCommand(const char* text);
int32_t LoadTerrainCommand(const char* text);
