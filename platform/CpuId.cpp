/*
 * Wraps the CPUID instruction, with zeros and false on other processors.
 */
#include "platform/CpuId.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace platform
{

bool QueryCpuId(uint32_t leaf, uint32_t out[4])
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned int a = 0;
    unsigned int b = 0;
    unsigned int c = 0;
    unsigned int d = 0;
    // The leaf is not compared with the highest supported one, so true does not prove that it
    // exists.
    __cpuid(leaf, a, b, c, d);
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
    return true;
#else
    out[0] = out[1] = out[2] = out[3] = 0;
    return false;
#endif
}

} // namespace platform
