#pragma once

class CNativeTable;

// The campaign class's natives between missions: game players made with a race, the local controller bound to a
// side in a world, sides and per-side values, research granted by name, a side's statistics in a world and those
// carried out of the last mission, the campaign's parameter databases and the loading screen's pacing.
void BindCampaignSideNatives(CNativeTable& table);
