#pragma once

#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CScriptBridge.h"
#include "script/runtime/CX86Cpu.h"

// The program's sandbox for module code: the guest address space that every loaded module is mapped into, the
// processor that runs it, and the bridge over the global native table. Made on first use.
class CScriptSandbox
{
public:
    static CScriptSandbox& Program()
    {
        static CScriptSandbox sandbox;
        return sandbox;
    }

    CGuestMemory& Memory() { return m_memory; }
    CX86Cpu& Cpu() { return m_cpu; }
    CScriptBridge& Bridge() { return m_bridge; }

private:
    CScriptSandbox();

    CGuestMemory m_memory;
    CX86Cpu m_cpu;
    CScriptBridge m_bridge;
};
