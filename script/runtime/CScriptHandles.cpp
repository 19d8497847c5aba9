/*
 * Gives engine objects numeric handles for scripts and keeps a ledger per slot of the references
 * counted through them. HandleOf binds an object to a slot when it first crosses; Retain, Release
 * and CountLoaded then find the slot by that handle. When the object dies, Forget frees the slot
 * under its next generation.
 */
#include "script/runtime/CScriptHandles.h"

#include "script/runtime/ScriptReports.h"

#include <algorithm>

CScriptHandles::CScriptHandles(uint32_t slotLimit) : m_slotLimit(std::min(slotLimit, MaxSlots))
{
}

CScriptHandles::~CScriptHandles()
{
    // Objects that outlive the table are unbound here, or their destructors would call Forget on a
    // table already gone.
    for (Slot& slot : m_slots)
    {
        if (slot.target != nullptr)
        {
            slot.target->m_scriptHandles = nullptr;
            slot.target->m_scriptHandle = 0;
        }
    }
}

uint32_t CScriptHandles::HandleOf(CScriptHandleTarget* target)
{
    if (target == nullptr)
    {
        return 0;
    }
    if (target->m_scriptHandles != nullptr)
    {
        // An object is bound to one table at a time; any other table answers 0 for it.
        return target->m_scriptHandles == this ? target->m_scriptHandle : 0;
    }
    uint32_t index = 0;
    if (!m_freeSlots.empty())
    {
        // The slot freed longest ago goes first, which puts off the return of an old generation.
        index = m_freeSlots.front();
        m_freeSlots.pop_front();
    }
    else if (m_slots.size() < m_slotLimit)
    {
        index = static_cast<uint32_t>(m_slots.size());
        m_slots.push_back({nullptr, FreeTag(0, index), 0});
    }
    else
    {
        ReportScriptText("Too many engine objects are known to scripts: the object is passed as null");
        return 0;
    }
    Slot& slot = m_slots[index];
    slot.target = target;
    slot.ledger = 0;
    ++m_liveCount;
    target->m_scriptHandles = this;
    slot.tag = HandleBit | (GenerationOf(slot.tag) << SlotBits) | index;
    target->m_scriptHandle = slot.tag;
    return target->m_scriptHandle;
}

CScriptHandles::Slot* CScriptHandles::LiveSlot(uint32_t handle)
{
    return const_cast<Slot*>(static_cast<const CScriptHandles*>(this)->LiveSlot(handle));
}

bool CScriptHandles::Retain(uint32_t handle)
{
    Slot* slot = LiveSlot(handle);
    if (slot == nullptr)
    {
        return false;
    }
    ++slot->ledger;
    slot->target->AddScriptReference();
    return true;
}

bool CScriptHandles::Release(uint32_t handle)
{
    Slot* slot = LiveSlot(handle);
    if (slot == nullptr || slot->ledger <= 0)
    {
        return false;
    }
    // The count drops first: the release may destroy the object, which forgets the slot.
    --slot->ledger;
    // The slot is not touched after this call, as Forget may already have freed it.
    slot->target->ReleaseScriptReference();
    return true;
}

bool CScriptHandles::CountLoaded(uint32_t handle)
{
    Slot* slot = LiveSlot(handle);
    if (slot == nullptr)
    {
        return false;
    }
    // Unlike Retain, this leaves the object's own reference count alone, yet a later Release still
    // gives one reference back.
    ++slot->ledger;
    return true;
}

int32_t CScriptHandles::LedgerCount(uint32_t handle) const
{
    const Slot* slot = LiveSlot(handle);
    return slot == nullptr ? 0 : slot->ledger;
}

void CScriptHandles::Forget(CScriptHandleTarget& target)
{
    const uint32_t index = target.m_scriptHandle & SlotMask;
    Slot& slot = m_slots[index];
    slot.target = nullptr;
    slot.ledger = 0;
    // A slot at generation 4 moves on to 5, so its next handle differs from the old one; the mask
    // wraps the last generation to 0.
    slot.tag = FreeTag((GenerationOf(slot.tag) + 1) & GenerationMask, index);
    m_freeSlots.push_back(index);
    --m_liveCount;
    target.m_scriptHandles = nullptr;
    target.m_scriptHandle = 0;
}
