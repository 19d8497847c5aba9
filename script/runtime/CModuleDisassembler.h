#pragma once

#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/X86Fault.h"

#include <cstdint>
#include <string>
#include <vector>

// Shows a module's code as the processor decodes it, and finds what of it the processor would refuse to run.
class CModuleDisassembler
{
public:
    // Something the processor would stop at: an instruction outside the supported set, an instruction cut off
    // by the end of the code, or a branch out of the code.
    struct Finding
    {
        uint32_t offset;
        X86Fault fault;
        std::string text; // the instruction, or what is wrong
    };

    explicit CModuleDisassembler(const CCompiledScriptBody& body) : m_body(body) {}

    // Every instruction from the start of the code: offset, bytes and text, with the entries named before the
    // instructions they start at, data addresses and native calls marked.
    std::string Disassemble() const;

    // Follows the code from every state, implemented command and handled event (both ways at conditional
    // branches, into called functions and past them) and answers the findings in offset order; reached counts
    // the instructions visited.
    std::vector<Finding> Scan(uint32_t* reached = nullptr) const;

private:
    std::string Annotation(uint32_t start, uint32_t end) const;
    bool NativeCallAt(uint32_t displacementOffset, uint32_t& native) const;

    const CCompiledScriptBody& m_body;
};
