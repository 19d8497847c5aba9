#pragma once

class CNativeTable;

// The campaign class's natives over the flag words of its mission table: the two flags of a mission, of every
// mission of a group (group mask AND mask equal to a value) or of a mask (group mask AND mask not 0), the queries
// over them and the mission state (bits 0..3).
void BindCampaignFlagNatives(CNativeTable& table);
