#pragma once

#include <cstdint>

// "SLOT human|computer|closed [RACE [AISCRIPT]]": chooses a slot of the next "Game.StartMission" (see
// app/state/PendingSlots.h). SLOT 0 to 15; RACE a race the parameter database defines (-1 or none: the one the
// start gives); AISCRIPT, for a computer slot, the AI script Scripts\AIPlayers\AISCRIPT.kco, whose instance is made
// now without engine object and handed to the side when the game starts. Refused lines change nothing and say why
// in the trace log and the console; 1 when the slot was chosen.
int32_t ConsoleSlot(const char* text);
// Registers "Game.Slot" (not open to scripts).
void RegisterSlotCommand();
