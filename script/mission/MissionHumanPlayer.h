#pragma once

class CAIW;
class CPlayer;

// The human player's CPlayer in the host's world: the entry of the host's player table numbered by the side that the
// human player's controller plays now. Null without a host, a controller, a side it plays, or an entry.
CPlayer* FindMissionHumanPlayer(CAIW* host);
