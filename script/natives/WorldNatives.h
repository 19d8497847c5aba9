#pragma once

class CNativeTable;

// The natives of a world's map signs and resources: those of the mission host (ScriptMission, on the host's world)
// and the map-sign natives of a player (ScriptPlayer, on the player's world, only for the player played on this
// machine). A host or player that is null, or whose handle outlived its object, is reported and nothing is done.
void BindWorldNatives(CNativeTable& table);
