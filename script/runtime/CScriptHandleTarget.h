#pragma once

#include <cstdint>

class CScriptHandles;

// An engine object that can cross into scripts. It keeps the handle scripts know it by; its destruction makes the
// handle stale, so a script holding it afterwards resolves to null instead of reaching a dead object.
class CScriptHandleTarget
{
public:
    CScriptHandleTarget() = default;
    CScriptHandleTarget(const CScriptHandleTarget&) = delete;
    CScriptHandleTarget& operator=(const CScriptHandleTarget&) = delete;
    virtual ~CScriptHandleTarget();

    // 0 until the object first crosses into a script.
    uint32_t GetScriptHandle() const { return m_scriptHandle; }

    // The class id typed resolution tests against a native's mask.
    virtual uint32_t GetScriptClassId() const = 0;
    // A reference a script takes or gives back through the handle table's ledger; the release may delete the
    // object.
    virtual void AddScriptReference() = 0;
    virtual void ReleaseScriptReference() = 0;

private:
    friend class CScriptHandles;
    CScriptHandles* m_scriptHandles = nullptr;
    uint32_t m_scriptHandle = 0;
};
