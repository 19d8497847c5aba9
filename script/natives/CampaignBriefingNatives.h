#pragma once

class CNativeTable;

// The campaign class's ShowBriefing, one member for each list of values that fill the text key's placeholders:
// none, every list of one to six ints and strings, and seven to ten ints. While a game runs the briefing dialog
// opens at once; before (front end, or while the campaign starts) the briefing waits until the campaign's game has
// started, a later one replacing it.
void BindCampaignBriefingNatives(CNativeTable& table);
