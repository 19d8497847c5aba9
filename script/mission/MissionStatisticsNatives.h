#pragma once

class CNativeTable;

// The mission natives that build the statistics table of the mission's end and set the statistics window's delay
// and picture.
void BindMissionStatisticsNatives(CNativeTable& table);
