#pragma once

class CAIW;
class CPlayer;

// The human player's CPlayer in the host's world: the host's player entry at the number of the human controller's
// current CPlayer. Null without a host, a controller, its current CPlayer, or that entry.
CPlayer* FindMissionHumanPlayer(CAIW* host);
