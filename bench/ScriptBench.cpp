// The interpreter of compiled scripts on bench/script/Compute.c: the i386 build's instructions run in the
// interpreter, against the same routine built for the host and, when qemu-i386 is installed, the i386 program
// under qemu. Prints guest instructions per second and the ratios. Goal: 150 M guest instructions/s on one core.
#include "bench/BenchSupport.h"
#include "core/TraceLog.h"
#include "platform/Process.h"
#include "script/runtime/CX86Cpu.h"
#include "script/runtime/CX86Decoder.h"
#include "script/runtime/SelectionSort.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// Measures how fast the script interpreter runs i386 code, along with the sort and the script
// natives. For the interpreter, ReadRoutine takes the code segment and Compute's address out of an
// ELF program, RunInterpreter runs a copy in guest memory, and RunHost calls the host's Compute
// with the same arguments. The two results must agree before any rate is printed. RunQemu then
// times the whole i386 program, if it can be run. That part is built only when
// TARNHELVE_COMPUTE_I386 names the program.
extern "C" uint32_t Compute(uint32_t seed, uint32_t rounds);
// CommandNativeBench.cpp
void MeasureCommandNatives();
// GameObjectNativeBench.cpp
void MeasureGameObjectNatives();
// AssistNativeBench.cpp
void MeasureAssistNative();

namespace
{

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Bytes past the end count as zero, so a short file gives wrong numbers but no read outside the
// vector. The bytes 78 56 34 12 give 0x12345678.
uint32_t Little32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4 && at + i < bytes.size(); ++i)
        value |= uint32_t(bytes[at + i]) << (8 * i);
    return value;
}

// Unlike Little32, a value with one byte missing reads as 0 as a whole.
uint32_t Little16(const std::vector<uint8_t>& bytes, size_t at)
{
    return at + 1 < bytes.size() ? uint32_t(bytes[at] | bytes[at + 1] << 8) : 0;
}

// The code segment of the i386 program and the address of Compute in it.
struct Routine
{
    std::vector<uint8_t> segment;
    uint32_t segmentAddress = 0;
    // An address as linked, not an offset into segment; 0 means that no symbol was found.
    uint32_t compute = 0;
};

// The symbols come first because the segment is chosen by whether it holds Compute's address. A
// file that cannot be opened leaves elf empty and fails the size check.
bool ReadRoutine(const char* path, Routine& routine)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> elf((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // 52 bytes is the ELF32 header, and the two bytes after the name ask for 32-bit and
    // little-endian. The literal is split because E is a hex digit and would be read as part of
    // \x7F.
    if (elf.size() < 52 || std::memcmp(elf.data(),
                                       "\x7F"
                                       "ELF\x01\x01",
                                       6) != 0)
        return false;
    uint32_t programHeaders = Little32(elf, 28);
    uint32_t sectionHeaders = Little32(elf, 32);
    uint32_t programCount = Little16(elf, 44);
    uint32_t sectionCount = Little16(elf, 48);
    // The symbol table and its names.
    for (uint32_t i = 0; i < sectionCount; ++i)
    {
        size_t header = sectionHeaders + 40 * i;
        if (Little32(elf, header + 4) != 2) // SHT_SYMTAB
            continue;
        uint32_t symbols = Little32(elf, header + 16);
        uint32_t size = Little32(elf, header + 20);
        // The symbol table's header holds the index of the section with its names, whose file
        // offset is then looked up the same way.
        uint32_t names = Little32(elf, sectionHeaders + 40 * Little32(elf, header + 24) + 16);
        for (uint32_t at = symbols; at + 16 <= symbols + size && at + 16 <= elf.size(); at += 16)
        {
            uint32_t name = names + Little32(elf, at);
            // The comparison includes the terminating zero, so a longer name such as Compute2 does
            // not match. The limit keeps it from reading past the file.
            if (name < elf.size() &&
                std::strncmp(reinterpret_cast<const char*>(&elf[name]), "Compute", elf.size() - name) == 0)
                routine.compute = Little32(elf, at + 4);
        }
    }
    for (uint32_t i = 0; i < programCount; ++i)
    {
        size_t header = programHeaders + 32 * i;
        uint32_t offset = Little32(elf, header + 4);
        uint32_t address = Little32(elf, header + 8);
        uint32_t size = Little32(elf, header + 16);
        bool load = Little32(elf, header) == 1;
        bool executable = (Little32(elf, header + 24) & 1) != 0;
        if (load && executable && routine.compute >= address && routine.compute < address + size &&
            offset + size <= elf.size())
        {
            routine.segment.assign(elf.begin() + offset, elf.begin() + offset + size);
            routine.segmentAddress = address;
            // Without a symbol the address is 0, which a segment linked at 0 would contain, so it
            // is ruled out here.
            return routine.compute != 0;
        }
    }
    return false;
}

struct Measure
{
    double seconds = 0;
    uint64_t instructions = 0;
    uint32_t result = 0;
};

constexpr uint32_t Seed = 12345;
constexpr uint32_t Rounds = 200000;
constexpr int Repeats = 15;

Measure RunInterpreter(const Routine& routine)
{
    CGuestMemory memory(0x04000000);
    CX86Cpu cpu(memory);
    uint32_t size = static_cast<uint32_t>(routine.segment.size());
    // The region is writable just for the copy and is then switched to read and execute.
    uint32_t region = memory.AllocateRegion(size, CGuestMemory::ReadWrite);
    memory.WriteInitial(region, routine.segment.data(), size);
    memory.SetRights(region, size, CGuestMemory::ReadExecute);
    // The code runs at another address than it was linked for: linked at 0x08049150 in a segment
    // at 0x08049000, it starts 0x150 into the region. Only this segment is copied, so Compute must
    // not depend on data in another segment or on its linked address.
    uint32_t entry = region + (routine.compute - routine.segmentAddress);
    Measure best;
    best.seconds = 1e30;
    for (int n = 0; n < Repeats; ++n)
    {
        // Each repeat starts from a reset processor, and the call is prepared before the clock
        // starts.
        cpu.Reset();
        const uint32_t arguments[2] = {Seed, Rounds};
        cpu.PrepareCall(entry, arguments);
        Clock::time_point start = Clock::now();
        // The limit of 2^40 instructions ends a run that never returns; any stop but a return
        // exits the program.
        X86RunResult result = cpu.Run(uint64_t(1) << 40);
        double seconds = Seconds(start);
        if (result.stop != X86Stop::Returned)
        {
            std::printf("interpreter stopped: %s\n", result.Describe().c_str());
            std::exit(1);
        }
        // Time, instruction count and result come from the same run. Eax is where i386 code
        // returns an integer.
        if (seconds < best.seconds)
            best = {seconds, result.executed, cpu.GetRegister(CX86Cpu::Eax)};
    }
    return best;
}

Measure RunHost()
{
    Measure best;
    best.seconds = 1e30;
    for (int n = 0; n < Repeats; ++n)
    {
        Clock::time_point start = Clock::now();
        uint32_t result = Compute(Seed, Rounds);
        best.seconds = std::min(best.seconds, Seconds(start));
        best.result = result;
    }
    return best;
}

// Seconds of one Compute call under qemu-i386: two program runs of different lengths, so that start-up cancels.
double RunQemu(const char* program, uint32_t& exitCode)
{
    // Best of three runs, or -1 as soon as the program cannot be run. The exit code is kept from
    // the single-call runs alone, because main compares it with the result of one call.
    auto time = [&](uint32_t count)
    {
        double best = 1e30;
        for (int n = 0; n < 3; ++n)
        {
            Clock::time_point start = Clock::now();
            int code = platform::RunProgram("qemu-i386", {program, std::to_string(count), std::to_string(Rounds)});
            best = std::min(best, Seconds(start));
            if (code < 0)
                return -1.0;
            if (count == 1)
                exitCode = uint32_t(code);
        }
        return best;
    };
    const uint32_t few = 1;
    const uint32_t many = 21;
    double shortRun = time(few);
    double longRun = time(many);
    if (shortRun < 0 || longRun < 0)
        return -1;
    // The difference is 20 calls with start-up taken out: runs of 0.05 s and 0.45 s give 0.02 s a
    // call.
    return (longRun - shortRun) / (many - few);
}

// Share of the routine's instructions with a memory operand (counted over the code, not the run).
double MemoryShare(const Routine& routine)
{
    uint32_t total = 0;
    uint32_t memory = 0;
    uint32_t at = routine.compute - routine.segmentAddress;
    // Compute runs to the end of the segment's functions; count its own bytes up to the next function's padding.
    while (at < routine.segment.size())
    {
        // The walk goes straight through the code, follows no jumps and ends with the first Ret,
        // which is still counted.
        CX86Instruction ins = CX86Decoder::Decode(routine.segment.data() + at, uint32_t(routine.segment.size() - at),
                                                  routine.segmentAddress + at);
        // A length of zero would keep the walk on the same byte for ever.
        if (!ins.IsValid() || ins.length == 0)
            break;
        ++total;
        bool hasMemory = false;
        // Lea has a memory operand but only computes its address. Push, Pop, Call and Ret are the
        // reverse: they use the stack without needing such an operand.
        for (int i = 0; i < ins.operandCount; ++i)
            hasMemory = hasMemory || (ins.operand[i].IsMemory() && ins.mnemonic != X86Mnemonic::Lea);
        bool stack = ins.mnemonic == X86Mnemonic::Push || ins.mnemonic == X86Mnemonic::Pop ||
                     ins.mnemonic == X86Mnemonic::Call || ins.mnemonic == X86Mnemonic::Ret;
        if (hasMemory || stack)
            ++memory;
        if (ins.mnemonic == X86Mnemonic::Ret)
            break;
        at += ins.length;
    }
    return total == 0 ? 0 : 100.0 * memory / total;
}

} // namespace

// The Sort native's selection-sort order over 65,535 integers with many ties, beside std::sort of the same data;
// best of five runs each. Goal: within 10 times std::sort.
void MeasureSort()
{
    constexpr int32_t Count = 65535;
    // The fixed seed gives the same data in each program run. With 256 values, a value occurs
    // about 256 times.
    std::mt19937 random(54);
    std::vector<int32_t> data(Count);
    for (int32_t& value : data)
        value = static_cast<int32_t>(random() % 256);
    double best = 1e9;
    double bestStd = 1e9;
    uint64_t swaps = 0;
    for (int run = 0; run < 5; ++run)
    {
        // Each run sorts a fresh copy, made before the clock starts; a second sort of the same
        // vector would find it in order already.
        std::vector<int32_t> values = data;
        swaps = 0;
        Clock::time_point start = Clock::now();
        SelectionSort(values.data(), Count, true, [&swaps](int32_t, int32_t) { ++swaps; });
        best = std::min(best, Seconds(start));
        std::vector<int32_t> reference = data;
        start = Clock::now();
        std::sort(reference.begin(), reference.end());
        bestStd = std::min(bestStd, Seconds(start));
        // Equal integers cannot be told apart, so ties cannot cause a difference here.
        if (values != reference)
            std::printf("Sort: the order differs from std::sort's\n");
    }
    std::printf("Sort of %d integers (256 values): %.2f ms, %llu exchanges; std::sort %.2f ms; ratio %.1f (goal 10)\n",
                Count, best * 1e3, static_cast<unsigned long long>(swaps), bestStd * 1e3, best / bestStd);
}

// "bench_script commands" measures the command natives only (for profiling them), "bench_script objects" the
// game-object natives only.
int main(int argc, char** argv)
{
    benchsupport::RunApart(argv[0], "none: the routine of bench/script/Compute.c built for i386 beside the program");
    DiscardTraceLog();
    if (argc > 1 && std::string_view(argv[1]) == "commands")
    {
        MeasureCommandNatives();
        return 0;
    }
    if (argc > 1 && std::string_view(argv[1]) == "objects")
    {
        MeasureGameObjectNatives();
        return 0;
    }
    MeasureSort();
    MeasureCommandNatives();
    MeasureGameObjectNatives();
    MeasureAssistNative();
#ifndef TARNHELVE_COMPUTE_I386
    // A build without the i386 program still counts as a success, as the measurements above have
    // run.
    std::printf("bench_script: no i386 compiler was found, so there is no i386 build of Compute.c to run\n");
    return 0;
#else
    Routine routine;
    if (!ReadRoutine(TARNHELVE_COMPUTE_I386, routine))
    {
        std::printf("bench_script: %s has no Compute routine\n", TARNHELVE_COMPUTE_I386);
        return 1;
    }
    Measure host = RunHost();
    Measure guest = RunInterpreter(routine);
    if (guest.result != host.result)
    {
        std::printf("bench_script: the interpreter computed %08x, the host %08x\n", guest.result, host.result);
        return 1;
    }
    double rate = guest.instructions / guest.seconds;
    std::printf("Compute(%u, %u): %llu guest instructions, %.1f%% of the routine's instructions touch memory\n", Seed,
                Rounds, static_cast<unsigned long long>(guest.instructions), MemoryShare(routine));
    std::printf("interpreter: %.2f ms, %.1f M guest instructions/s (goal 150)\n", guest.seconds * 1e3, rate / 1e6);
    std::printf("host:        %.3f ms, interpreter / host %.1f\n", host.seconds * 1e3, guest.seconds / host.seconds);
    uint32_t exitCode = 0;
    double qemu = RunQemu(TARNHELVE_COMPUTE_I386, exitCode);
    // Takes in both the -1 of a failed run and a difference that noise has pushed to zero or
    // below, which could not serve as a divisor.
    if (qemu <= 0)
    {
        std::printf("qemu-i386:   not found (Debian qemu-user)\n");
        return 0;
    }
    // An exit code carries just the low 8 bits, so a result of 0x1234 is expected as 0x34, or 52.
    // A difference is printed but does not fail the program.
    if (exitCode != (host.result & 0xFF))
        std::printf("qemu-i386:   exit code %u, expected %u\n", exitCode, host.result & 0xFF);
    // The instruction count is the interpreter's, since the qemu runs yield only times.
    std::printf("qemu-i386:   %.3f ms, %.1f M guest instructions/s, interpreter / qemu-i386 %.2f\n", qemu * 1e3,
                guest.instructions / qemu / 1e6, guest.seconds / qemu);
    return 0;
#endif
}
