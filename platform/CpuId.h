#pragma once

#include <cstdint>

namespace platform
{

// Runs the processor identification instruction for one leaf: out receives EAX, EBX, ECX, EDX. False when the
// processor has no such instruction (or is no x86).
bool QueryCpuId(uint32_t leaf, uint32_t out[4]);

} // namespace platform
