#pragma once

#include <cstdint>

class CScriptInstance;
struct CGameSetupInfo;

// The slots a developer chose for the next mission start ("Game.Slot"): their words of the set-up record (kind and
// race) and, for computer slots, the AI script instance made for them without engine object. Console state, not
// game state; the next start by name takes them all (and owns the scripts), whether it starts or not.

// Chooses a slot's kind (CGameSetupInfo::KindHuman, KindComputer or KindClosed) and race (-1: the one the start
// gives it); the script (null: none) is owned from now on, and one chosen before for the slot is destroyed. 0 for a
// slot outside 0..15 (the script is destroyed).
int32_t SetPendingSlot(int32_t slot, uint32_t kind, int32_t race, CScriptInstance* script);
// Whether a slot was chosen, with its kind and race.
bool GetPendingSlot(int32_t slot, uint32_t& kind, int32_t& race);
// The chosen slots overwrite the kinds (a local human keeps its bit when the slot stays human) and races of the
// record's slot words and hand their scripts to it; nothing is chosen afterwards.
void ApplyPendingSlots(CGameSetupInfo& setup);
// Forgets every choice and destroys the scripts.
void ClearPendingSlots();
