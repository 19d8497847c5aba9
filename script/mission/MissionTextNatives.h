#pragma once

class CNativeTable;

// Binds the mission natives that put texts before the human player: the console text line (SetConsoleText2's
// family and both SetConsoleText members), the briefing entries of the mission host (AddBriefing's family and its
// member with the key alone) and the goal texts (RegisterGoal's family and its member with the key alone).
void BindMissionTextNatives(CNativeTable& table);
