#pragma once

#include "script/runtime/CScriptHandleTarget.h"

#include <cassert>
#include <cstdint>
#include <deque>
#include <vector>

// The handles by which engine objects cross into scripts. A handle is a 32-bit word with bit 31 set, an 11-bit
// generation and a 20-bit slot: never 0 and never a mapped guest address, so a script that uses one as a pointer
// faults in the sandbox. One handle per object, given when it first crosses and forgotten when it is destroyed
// (the slot's generation moves on; freed slots are reused oldest first). Handles keep nothing alive and are never
// saved. Per handle a ledger counts the references scripts hold on the object.
class CScriptHandles
{
public:
    static constexpr uint32_t HandleBit = 0x80000000;
    static constexpr uint32_t SlotBits = 20;
    static constexpr uint32_t SlotMask = (1U << SlotBits) - 1;
    static constexpr uint32_t GenerationBits = 11;
    static constexpr uint32_t GenerationMask = (1U << GenerationBits) - 1;
    static constexpr uint32_t MaxSlots = 1U << SlotBits;

    explicit CScriptHandles(uint32_t slotLimit = MaxSlots);
    // Live objects forget the table, so they can outlive it.
    ~CScriptHandles();
    CScriptHandles(const CScriptHandles&) = delete;
    CScriptHandles& operator=(const CScriptHandles&) = delete;

    // The program's table (never destroyed, so objects destroyed at exit still find it).
    static CScriptHandles& Global()
    {
        static CScriptHandles* const table = new CScriptHandles();
        return *table;
    }

    // The object's handle, given on its first crossing; 0 for a null object, an object of another table, or when
    // every slot is taken (reported).
    uint32_t HandleOf(CScriptHandleTarget* target);
    // The object when the handle is live and the object's class id contains every bit of the mask; else null,
    // which natives treat as a null object.
    CScriptHandleTarget* Resolve(uint32_t handle, uint32_t classMask) const
    {
        const Slot* slot = LiveSlot(handle);
        if (slot == nullptr || (slot->target->GetScriptClassId() & classMask) != classMask)
            return nullptr;
        return slot->target;
    }
    template <class T> T* ResolveAs(uint32_t handle, uint32_t classMask) const
    {
        CScriptHandleTarget* target = Resolve(handle, classMask);
        T* typed = static_cast<T*>(target);
        assert(target == nullptr || dynamic_cast<T*>(target) == typed);
        return typed;
    }

    // The ledger. Retain adds a reference to the object and counts it; Release gives one counted reference back
    // (false when the handle is stale or the ledger holds none); CountLoaded counts a reference the object already
    // carries (one read back from a save). The count of a stale handle is 0.
    bool Retain(uint32_t handle);
    bool Release(uint32_t handle);
    bool CountLoaded(uint32_t handle);
    int32_t LedgerCount(uint32_t handle) const;

    uint32_t LiveCount() const { return m_liveCount; }

private:
    struct Slot
    {
        CScriptHandleTarget* target = nullptr;
        // The slot's handle while it is live; while free, its generation with low bits that differ from the slot's
        // index, so no handle of the slot equals it. A look-up is then one comparison with the handle.
        uint32_t tag = 0;
        int32_t ledger = 0;
    };
    static uint32_t GenerationOf(uint32_t tag) { return (tag >> SlotBits) & GenerationMask; }
    static uint32_t FreeTag(uint32_t generation, uint32_t index)
    {
        return (generation << SlotBits) | ((index ^ 1) & SlotMask);
    }

    friend class CScriptHandleTarget;
    void Forget(CScriptHandleTarget& target);
    Slot* LiveSlot(uint32_t handle);
    const Slot* LiveSlot(uint32_t handle) const
    {
        // A live slot's tag is its handle (bit 31 set, the generation, the index); a free slot's tag matches none.
        const uint32_t index = handle & SlotMask;
        if (index >= m_slots.size())
            return nullptr;
        const Slot& slot = m_slots[index];
        if (slot.tag != handle)
            return nullptr;
        assert(slot.target != nullptr);
        return &slot;
    }

    std::vector<Slot> m_slots;
    std::deque<uint32_t> m_freeSlots;
    uint32_t m_slotLimit;
    uint32_t m_liveCount = 0;
};
