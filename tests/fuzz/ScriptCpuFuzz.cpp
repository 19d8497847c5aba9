// Runs arbitrary bytes as module code: the first 33 bytes give the registers and the flags, the rest is the code.
// Native traps are answered with a result and a random number of arguments removed, and the run goes on until the
// return trap, a fault or 100,000 instructions. Nothing a guest does may crash, hang or leak in the host.
#include "core/TraceLog.h"
#include "script/runtime/CX86Cpu.h"
#include "script/runtime/CX86Decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

constexpr uint64_t Budget = 100000;
constexpr size_t Header = 33;

uint32_t Word(const uint8_t* bytes)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (DiscardTraceLog(), true);
    (void)quiet;
    if (size < Header + 1 || size > Header + 0x10000)
        return 0;
    const uint8_t* code = data + Header;
    uint32_t codeSize = static_cast<uint32_t>(size - Header);

    // The disassembler's view of the same bytes.
    for (uint32_t at = 0; at < codeSize;)
    {
        CX86Instruction ins = CX86Decoder::Decode(code + at, codeSize - at, at);
        (void)ins.Text();
        at += ins.length == 0 ? 1 : ins.length;
    }

    CGuestMemory memory(guestmap::RegionBase + CGuestMemory::HeapArenaSize);
    CX86Cpu cpu(memory);
    uint32_t region = memory.AllocateRegion(codeSize, CGuestMemory::ReadWrite);
    uint32_t scratch = memory.AllocateRegion(0x2000, CGuestMemory::ReadWrite);
    if (region == 0 || scratch == 0)
        return 0;
    memory.WriteInitial(region, code, codeSize);
    memory.SetRights(region, codeSize, CGuestMemory::ReadExecute);
    // A register whose top bit is set points into the scratch data, so that memory operands often work.
    for (int r = 0; r < 8; ++r)
    {
        uint32_t value = Word(data + 4 * r);
        if ((value & 0x80000000) != 0 && r != CX86Cpu::Esp)
            value = scratch + (value & 0x1FFF);
        if (r != CX86Cpu::Esp || (value & 0x40000000) != 0)
            cpu.SetRegister(CX86Cpu::Register(r), value);
    }
    cpu.SetFlags(uint32_t(data[32]) << 4);
    const uint32_t noArguments[1] = {0};
    if (!cpu.PrepareCall(region, std::span<const uint32_t>(noArguments, data[32] & 1)))
        return 0;

    uint64_t left = Budget;
    while (left > 0)
    {
        X86RunResult result = cpu.Run(left);
        left -= result.executed;
        (void)result.Describe();
        if (result.stop != X86Stop::Native)
            break;
        uint32_t argument = 0;
        cpu.GetArgument(result.native % 3, argument);
        if (!cpu.ReturnFromNative(result.native * 3 + argument, result.native % 5))
            break;
    }
    return 0;
}
