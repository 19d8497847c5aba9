#include "script/runtime/CScriptBridge.h"

#include "core/Format.h"
#include "core/TraceLog.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CX86Cpu.h"
#include "script/runtime/ScriptReports.h"

#include <cassert>
#include <vector>

namespace
{

// Argument words read into a buffer on the host stack; a native that takes more gets a vector.
constexpr uint32_t InlineArguments = 16;

void Report(const CStr& text)
{
    TraceLog("%s\n", text.c_str());
    ReportScriptText(("\n" + std::string(text.c_str())).c_str());
}

} // namespace

CScriptBridge::CScriptBridge(CX86Cpu& cpu, CNativeTable& natives, uint64_t budget)
    : m_cpu(cpu), m_natives(natives), m_budget(budget)
{
}

CGuestMemory& CScriptBridge::Memory() const
{
    return m_cpu.Memory();
}

CScriptBridge::Context CScriptBridge::Save() const
{
    Context context;
    for (uint8_t i = 0; i < 8; ++i)
        context.reg[i] = m_cpu.GetRegister(static_cast<CX86Cpu::Register>(i));
    context.eip = m_cpu.GetEip();
    context.flags = m_cpu.GetFlags();
    return context;
}

void CScriptBridge::Restore(const Context& context)
{
    for (uint8_t i = 0; i < 8; ++i)
        m_cpu.SetRegister(static_cast<CX86Cpu::Register>(i), context.reg[i]);
    m_cpu.SetEip(context.eip);
    m_cpu.SetFlags(context.flags);
}

uint32_t CScriptBridge::CallWords(uint32_t entry, std::span<const uint32_t> words)
{
    if (m_depth == 0)
    {
        m_thread = std::this_thread::get_id();
        // Every outermost call starts from the same registers, whatever ran before.
        m_cpu.Reset();
        m_left = m_budget;
        m_budgetReported = false;
    }
    assert(m_thread == std::this_thread::get_id() && "script code runs on one thread at a time");
    if (m_depth >= MaxDepth)
    {
        Report(StrFormat("Script call of 0x%08X refused: calls nested deeper than %d", entry, MaxDepth));
        m_failed = true;
        return 0;
    }
    const Context saved = Save();
    const uint32_t stack = m_cpu.GetRegister(CX86Cpu::Esp);
    uint32_t result = 0;
    bool ok = false;
    ++m_depth;
    m_cpu.SetFlags(0);
    if (!m_cpu.PrepareCall(entry, words))
        Report(StrFormat("Script call of 0x%08X refused: the script stack is full", entry));
    else
        ok = Run(entry, result);
    if (ok)
        CheckStack(entry, static_cast<int32_t>(words.size()), stack);
    --m_depth;
    Restore(saved);
    m_failed = !ok;
    return ok ? result : 0;
}

bool CScriptBridge::Run(uint32_t entry, uint32_t& result)
{
    for (;;)
    {
        const X86RunResult run = m_cpu.Run(m_left);
        m_left -= std::min(run.executed, m_left);
        switch (run.stop)
        {
            case X86Stop::Returned:
                result = m_cpu.GetRegister(CX86Cpu::Eax);
                return true;
            case X86Stop::Native:
                if (!CallNative(entry, run.native))
                {
                    m_failure = run;
                    return false;
                }
                break;
            case X86Stop::Budget:
            case X86Stop::Fault:
                ReportFailure(entry, run);
                return false;
        }
    }
}

bool CScriptBridge::CallNative(uint32_t entry, uint32_t native)
{
    const CNativeEntry* descriptor = m_natives.Get(static_cast<int32_t>(native));
    CGuestMemory& memory = Memory();
    const uint32_t stack = m_cpu.GetRegister(CX86Cpu::Esp);
    if (descriptor == nullptr)
    {
        Report(StrFormat("Script call of 0x%08X failed: native %u does not exist (eip 0x%08X)", entry, native,
                         m_cpu.GetEip()));
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(descriptor->arity);
    // The return address and the argument words, read in one checked access.
    uint32_t inlineWords[1 + InlineArguments];
    std::vector<uint32_t> moreWords;
    uint32_t* frame = inlineWords;
    if (count > InlineArguments)
    {
        moreWords.resize(1 + count);
        frame = moreWords.data();
    }
    if (!memory.Read(stack, frame, 4 + 4 * count))
    {
        Report(StrFormat("Script call of 0x%08X failed: the stack at 0x%08X does not hold the %u argument words of "
                         "native %u",
                         entry, stack, count, native));
        return false;
    }
    m_cpu.SetRegister(CX86Cpu::Esp, stack + 4 + 4 * count);
    const uint32_t returnAddress = frame[0];
    const CNativeCall call{static_cast<int32_t>(native), frame + 1, static_cast<int32_t>(count), &memory, this};
    const uint32_t value = m_natives.Call(call);
    if (!descriptor->keepsResult)
        m_cpu.SetRegister(CX86Cpu::Eax, descriptor->returnsVoid ? 0 : value);
    m_cpu.SetEip(returnAddress);
    return true;
}

void CScriptBridge::ReportFailure(uint32_t entry, const X86RunResult& run)
{
    m_failure = run;
    if (run.stop == X86Stop::Budget)
    {
        // The calls around this one end on the same exhausted budget: told once.
        if (m_budgetReported)
            return;
        m_budgetReported = true;
        Report(StrFormat("Script call of 0x%08X stopped: %llu instructions run, %s", entry,
                         static_cast<unsigned long long>(m_budget), run.Describe().c_str()));
        return;
    }
    Report(StrFormat("Script call of 0x%08X failed: %s", entry, run.Describe().c_str()));
}

void CScriptBridge::CheckStack(uint32_t entry, int32_t passed, uint32_t expected)
{
    const uint32_t stack = m_cpu.GetRegister(CX86Cpu::Esp);
    if (stack == expected || !m_mismatchReported.insert(entry).second)
        return;
    // The callee removed its return address and (stack - expected) / 4 words more or fewer than it was passed.
    const int32_t removed = passed + static_cast<int32_t>(stack - expected) / 4;
    Report(StrFormat("Script function 0x%08X removes %d argument words, its caller passed %d", entry, removed, passed));
}
