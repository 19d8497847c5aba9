#pragma once

#include <cstdint>
#include <string_view>

namespace platform
{

// The memory counters of this process: the resident set and its peak, the address space in use and its peak (the
// kernel's VmRSS, VmHWM, VmSize and VmPeak, in bytes) and the page faults so far, minor and major together.
struct ProcessMemory
{
    uint64_t residentBytes = 0;
    uint64_t peakResidentBytes = 0;
    uint64_t virtualBytes = 0;
    uint64_t peakVirtualBytes = 0;
    uint64_t pageFaults = 0;
};

// Reads the counters; false when the kernel's status file cannot be read (the fault count is filled anyway).
bool ReadProcessMemory(ProcessMemory& memory);
// The byte counters from the text of a process status file ("VmRSS:    1234 kB" lines); false when none of the four
// is there. Lines that do not parse are passed over.
bool ParseProcessStatus(std::string_view text, ProcessMemory& memory);

// The processor time of this process in units of 100 ns: time spent in the kernel and in the program, the moment the
// process started and now, both on one clock that counts from the machine's start.
struct ProcessTimes
{
    uint64_t kernel = 0;
    uint64_t user = 0;
    uint64_t creation = 0;
    uint64_t now = 0;
};

// False when the times cannot be read.
bool ReadProcessTimes(ProcessTimes& times);

} // namespace platform
