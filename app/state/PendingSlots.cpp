/*
 * Keeps a table of slot choices between the console and the next mission start. A choice is stored
 * with its script, can be read back, and is then either moved into a set-up record or dropped. The
 * table owns its scripts until they are handed over, so a path that replaces or forgets an entry
 * must destroy or move its script first.
 */
#include "app/state/PendingSlots.h"

#include "app/state/CGameSetupInfo.h"
#include "script/runtime/CScriptInstance.h"

#include <array>

namespace
{

struct SPendingSlot
{
    bool chosen = false;
    uint32_t kind = 0;
    int32_t race = -1;
    CScriptInstance* script = nullptr; // owned
};

std::array<SPendingSlot, CGameSetupInfo::Slots>& PendingSlots()
{
    static std::array<SPendingSlot, CGameSetupInfo::Slots> slots;
    return slots;
}

} // namespace

int32_t SetPendingSlot(int32_t slot, uint32_t kind, int32_t race, CScriptInstance* script)
{
    if (slot < 0 || slot >= CGameSetupInfo::Slots)
    {
        CScriptInstance::Destroy(script);
        return 0;
    }
    SPendingSlot& pending = PendingSlots()[static_cast<size_t>(slot)];
    // Choosing the same script again must not destroy it, since the pointer is stored again below.
    if (pending.script != script)
        CScriptInstance::Destroy(pending.script);
    pending.chosen = true;
    pending.kind = kind & CGameSetupInfo::KindMask;
    pending.race = race;
    pending.script = script;
    return 1;
}

bool GetPendingSlot(int32_t slot, uint32_t& kind, int32_t& race)
{
    if (slot < 0 || slot >= CGameSetupInfo::Slots || !PendingSlots()[static_cast<size_t>(slot)].chosen)
        return false;
    kind = PendingSlots()[static_cast<size_t>(slot)].kind;
    race = PendingSlots()[static_cast<size_t>(slot)].race;
    return true;
}

void ApplyPendingSlots(CGameSetupInfo& setup)
{
    for (int32_t slot = 0; slot < CGameSetupInfo::Slots; ++slot)
    {
        SPendingSlot& pending = PendingSlots()[static_cast<size_t>(slot)];
        if (!pending.chosen)
            continue;
        const uint32_t before = setup.slots[slot];
        // The race sits in bits 8 to 15: race 2 with kind 1 gives 0x0201, while -1 keeps the race
        // byte the slot word already has.
        const uint32_t race = pending.race >= 0 ? static_cast<uint32_t>(pending.race & 0xFF) : (before >> 8) & 0xFF;
        uint32_t word = pending.kind | race << 8;
        if (pending.kind == CGameSetupInfo::KindHuman && (before & CGameSetupInfo::LocalHuman) != 0)
            word |= CGameSetupInfo::LocalHuman;
        setup.slots[slot] = word;
        CScriptInstance::Destroy(setup.slotScripts[slot]);
        setup.slotScripts[slot] = pending.script;
        // The record owns the script by now; this reset only forgets the pointer, so nothing is
        // destroyed twice.
        pending = SPendingSlot();
    }
}

void ClearPendingSlots()
{
    for (SPendingSlot& pending : PendingSlots())
    {
        CScriptInstance::Destroy(pending.script);
        pending = SPendingSlot();
    }
}
