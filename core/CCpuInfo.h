#pragma once

#include <cstdint>

// The processor's identity and features, read once.
class CCpuInfo
{
public:
    // Answers EAX, EBX, ECX, EDX of one leaf; false without the instruction.
    using CpuIdFunction = bool (*)(uint32_t leaf, uint32_t out[4]);

    // The program's record, detected on first use.
    static const CCpuInfo& Instance();

    void Detect(CpuIdFunction cpuid);

    char vendor[13] = {};
    uint32_t features = 0;
    uint32_t extendedFeatures = 0;
    uint32_t hasTimeStampCounter = 0; // features & 0x10
    uint32_t hasMmx = 0;              // features & 0x800000
    uint32_t hasConditionalMove = 0;  // features & 0x8000
    int32_t has3DNow = 0;
    int32_t hasSse = 0;
};
