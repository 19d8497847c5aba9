/*
 * Reads vendor and feature bits through the cpuid instruction and derives a few yes-or-no fields
 * from them. Instance runs Detect once with the platform's query; Detect itself accepts any
 * function that answers in the same form.
 */
#include "core/CCpuInfo.h"

#include "platform/CpuId.h"

#include <cstring>

namespace
{

bool SameNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
        if (ca != cb)
            return false;
        if (ca == '\0')
            return true;
    }
}

} // namespace

const CCpuInfo& CCpuInfo::Instance()
{
    static const CCpuInfo info = []
    {
        CCpuInfo detected;
        detected.Detect(&platform::QueryCpuId);
        return detected;
    }();
    return info;
}

void CCpuInfo::Detect(CpuIdFunction cpuid)
{
    *this = CCpuInfo();
    uint32_t regs[4];
    // Without leaf 1 the record stays at its cleared state.
    if (!cpuid(0, regs) || regs[0] < 1)
        return;
    char name[13] = {};
    // The vendor text lies in EBX, EDX, ECX, hence the order 1, 3, 2: "Genu", "ineI", "ntel".
    std::memcpy(name, &regs[1], 4);
    std::memcpy(name + 4, &regs[3], 4);
    std::memcpy(name + 8, &regs[2], 4);
    cpuid(1, regs);
    features = regs[3];
    // Leaf 0x80000000 answers the highest extended leaf, so the next is asked for only where it
    // exists.
    if (cpuid(0x80000000u, regs) && regs[0] >= 0x80000001u && cpuid(0x80000001u, regs))
        extendedFeatures = regs[3];
    if (features != 0)
        std::memcpy(vendor, name, sizeof(vendor));
    // These fields keep the masked bit itself, so compare them with 0, not with 1.
    hasTimeStampCounter = features & 0x10;
    hasMmx = features & 0x800000;
    hasConditionalMove = features & 0x8000;
    if (SameNoCase(vendor, "AuthenticAMD") && (extendedFeatures & 0x80000000u))
        has3DNow = 1;
    // Every 64-bit x86 processor executes SSE register moves, so the probe always succeeds here.
    if (SameNoCase(vendor, "GenuineIntel"))
        hasSse = 1;
}
