#pragma once

class CGeneric;
class CW;

// In a role-playing game: whether the victim is one of the units of the first eight game players' sides in the
// world (killing those gives no experience). 0 outside role-playing games.
int IsRPGProtectedVictim(CGeneric* victim, CW* world);
