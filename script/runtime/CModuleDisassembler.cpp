/*
 * Turns a module body into a readable listing and checks its code for places where execution would
 * stop. Both jobs decode with CX86Decoder but walk differently: the listing sweeps linearly from
 * offset 0, so it also decodes bytes that no entry leads to, while the scan follows control flow
 * from the entry tables. The relocation lists of the body tell them which fields are native calls
 * or data addresses. Offsets are relative to the start of the code, as they stand before the
 * module is mapped.
 */
#include "script/runtime/CModuleDisassembler.h"

#include "script/runtime/CX86Decoder.h"
#include "script/runtime/CX86Translator.h"
#include "script/runtime/X86OpSupport.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace
{

using M = X86Mnemonic;

// Builds the word low byte first; bytes past the end of the code count as zero. The bytes 10 02 00
// 00 give 0x210.
uint32_t CodeWord(const CByteArray& code, uint32_t offset)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < 4 && offset + i < uint32_t(code.GetSize()); ++i)
        value |= uint32_t(code[int32_t(offset + i)]) << (8 * i);
    return value;
}

// True for jumps and calls whose destination is encoded in the instruction. Those through a
// register or memory have no Target operand, so their destination can't be followed here.
bool IsRelativeBranch(const CX86Instruction& ins)
{
    return ins.operandCount >= 1 && ins.operand[0].kind == X86OperandKind::Target;
}

} // namespace

// Matches the offset of the displacement field, not of the CALL opcode. When nothing matches,
// native keeps the value the caller gave it.
bool CModuleDisassembler::NativeCallAt(uint32_t displacementOffset, uint32_t& native) const
{
    for (const CNativeCallRelocation& call : m_body.GetNativeCalls())
    {
        if (call.offset == displacementOffset)
        {
            native = call.native;
            return true;
        }
    }
    return false;
}

// The range is half open, so a relocation at end belongs to the next instruction. An instruction
// with two relocated fields gets both, separated by a comma.
std::string CModuleDisassembler::Annotation(uint32_t start, uint32_t end) const
{
    std::string note;
    char text[64];
    for (uint32_t offset : m_body.GetDataRelocations())
    {
        if (offset >= start && offset < end)
        {
            std::snprintf(text, sizeof(text), "%sdata+0x%04x", note.empty() ? "" : ", ",
                          CodeWord(m_body.GetCode(), offset));
            note += text;
        }
    }
    return note;
}

std::string CModuleDisassembler::Disassemble() const
{
    const CByteArray& code = m_body.GetCode();
    // A multimap, because several entries may start at the same offset and each needs its own
    // label.
    const uint32_t length = uint32_t(code.GetSize());
    // Entry names by code offset.
    std::multimap<uint32_t, std::string> entries;
    for (int32_t i = 0; i < m_body.GetStates().GetSize(); ++i)
        entries.emplace(m_body.GetStates()[i], "state " + std::to_string(i));
    for (int32_t i = 0; i < m_body.GetCommands().GetSize(); ++i)
    {
        // Zero marks a command or event without code, whereas a state at offset 0 is a real entry
        // and is kept above.
        if (m_body.GetCommands()[i].code != 0)
            entries.emplace(m_body.GetCommands()[i].code, "command " + std::to_string(i));
    }
    for (int32_t i = 0; i < m_body.GetEvents().GetSize(); ++i)
    {
        if (m_body.GetEvents()[i] != 0)
            entries.emplace(m_body.GetEvents()[i], "event " + std::to_string(i));
    }

    std::string out;
    char line[96];
    for (uint32_t at = 0; at < length;)
    {
        auto [first, last] = entries.equal_range(at);
        for (auto entry = first; entry != last; ++entry)
            out += entry->second + ":\n";
        // Passing at as the address makes the decoded branch targets code offsets, comparable with
        // the entry tables.
        CX86Instruction ins = CX86Decoder::Decode(code.GetData() + at, length - at, at);
        // At least one byte is consumed, so the loop advances even if the decoder reports length
        // 0.
        uint32_t size = std::max<uint32_t>(ins.length, 1);
        std::snprintf(line, sizeof(line), "  %06x  ", at);
        out += line;
        std::string bytes;
        // Ten bytes at three characters each fill the 30-character column; an instruction longer
        // than that shows its first ten bytes but is still skipped whole.
        for (uint32_t i = 0; i < size && i < 10; ++i)
        {
            std::snprintf(line, sizeof(line), "%02x ", code[int32_t(at + i)]);
            bytes += line;
        }
        bytes.resize(std::max<size_t>(bytes.size(), 30), ' ');
        out += bytes;
        uint32_t native = 0;
        std::string text = ins.Text();
        // The displacement is the last four bytes of the CALL: a five-byte call at 0x10 has its
        // field at 0x11, which is 0x10 + 5 - 4.
        if (ins.mnemonic == M::Call && IsRelativeBranch(ins) && NativeCallAt(at + size - 4, native))
            text = "call native " + std::to_string(native);
        else if (ins.truncated)
            text = "(cut off by the end of the code)";
        out += text;
        std::string note = Annotation(at, at + size);
        if (!note.empty())
            out += "    ; " + note;
        out += "\n";
        at += size;
    }
    return out;
}

// Works through a stack of offsets still to be visited, seeded from the entry tables. A path ends
// at a finding, a return, an unconditional jump or an offset already seen.
std::vector<CModuleDisassembler::Finding> CModuleDisassembler::Scan(uint32_t* reached) const
{
    const CByteArray& code = m_body.GetCode();
    const uint32_t length = uint32_t(code.GetSize());
    std::vector<uint32_t> pending;
    for (uint32_t state : m_body.GetStates())
        pending.push_back(state);
    for (const CCommandEntry& command : m_body.GetCommands())
    {
        if (command.code != 0)
            pending.push_back(command.code);
    }
    for (uint32_t event : m_body.GetEvents())
    {
        if (event != 0)
            pending.push_back(event);
    }

    std::set<uint32_t> visited;
    // Keyed by offset, which gives one finding per place and the ascending order of the result.
    std::map<uint32_t, Finding> findings;
    char text[96];
    while (!pending.empty())
    {
        uint32_t at = pending.back();
        pending.pop_back();
        // Running past the last instruction lands here too, since its successor equals length.
        // Such offsets never enter visited and so are not counted in reached.
        if (at >= length)
        {
            std::snprintf(text, sizeof(text), "entry or branch target outside the code (%u bytes)", length);
            findings.emplace(at, Finding{at, X86Fault::ExecuteAccess, text});
            continue;
        }
        // Stops loops and recursion in the scanned code from keeping the scan going forever.
        if (!visited.insert(at).second)
            continue;
        CX86Instruction ins = CX86Decoder::Decode(code.GetData() + at, length - at, at);
        X86Op op;
        CX86Translator::Translate(ins, op);
        if (ins.truncated)
        {
            findings.emplace(at, Finding{at, X86Fault::ExecuteAccess, "instruction cut off by the end of the code"});
            continue;
        }
        // An instruction can decode properly and still have no handler to run it; that case is
        // reported as Unsupported, the others with the decoder's own fault.
        if (!ins.IsValid() || op.handler == x86ops::FaultHandler())
        {
            X86Fault fault = ins.IsValid() ? X86Fault::Unsupported : ins.fault;
            std::string bytes;
            for (uint32_t i = 0; i < ins.length; ++i)
            {
                std::snprintf(text, sizeof(text), "%s%02x", i == 0 ? "" : " ", code[int32_t(at + i)]);
                bytes += text;
            }
            findings.emplace(at, Finding{at, fault, std::string(X86FaultName(fault)) + ": " + bytes});
            continue;
        }
        uint32_t next = at + ins.length;
        M mn = ins.mnemonic;
        // Nothing is known to follow a return or an indirect jump, so the path ends without a
        // finding.
        if (mn == M::Ret || (mn == M::Jmp && !IsRelativeBranch(ins)))
            continue;
        if (IsRelativeBranch(ins))
        {
            uint32_t native = 0;
            // A native call's displacement gets its real value when the module is mapped, so its
            // target means nothing yet and is not followed.
            bool nativeCall = mn == M::Call && NativeCallAt(next - 4, native);
            if (!nativeCall)
                pending.push_back(ins.operand[0].value);
            if (mn == M::Jmp)
                continue;
        }
        // Conditional branches and calls, native ones included, go on with the instruction after
        // them.
        pending.push_back(next);
    }
    if (reached != nullptr)
        *reached = uint32_t(visited.size());
    std::vector<Finding> list;
    for (auto& [offset, finding] : findings)
        list.push_back(finding);
    return list;
}
