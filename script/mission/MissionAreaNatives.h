#pragma once

class CNativeTable;

// Binds the mission natives that start weather in the host's world and act on the objects and the map discovery of
// chosen players in an area of it: Rain, Snow, Storm, MeteorRain, Wind, RemoveCloud, Lighting, Meteor, KillArea,
// ClearArea, both DamageArea, both ShowArea, HideArea and IsUnitNearPoint.
void BindMissionAreaNatives(CNativeTable& table);
