#pragma once

class CNativeTable;

// Binds the mission natives that read and set the host's own state (world and mission numbers, timers, players,
// mission time, units by cell, the world's rectangle, the camera, the campaign event) and the goal natives that
// take no text: enabling goals, their states and the readers.
void BindMissionStateNatives(CNativeTable& table);
