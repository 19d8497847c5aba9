#pragma once

#include "core/CStr.h"

#include <cstdint>

class CNativeTable;

// The string slots of campaign and mission scripts: numbered narrow texts in the campaign record, shared by the
// campaign script and every mission script. Writing slot n grows the slots to n + 1 (the new ones empty); slots
// 0 to CCampaignState::MaxStringSlots - 1 exist, each text at most CCampaignState::MaxStringLength characters
// (longer texts are cut). A negative slot or one beyond the cap changes nothing.

// Stores the text in the slot; false when the slot is outside the caps.
bool SetStringSlot(int32_t slot, const CStr& text);
// The slot's text; the empty text for a slot that does not exist.
CStr GetStringSlot(int32_t slot);
int32_t GetStringSlotCount();

// Binds the slot natives and the 126 FormatString members of ScriptGlobal.
void BindStringSlotNatives(CNativeTable& table);
