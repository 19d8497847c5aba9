/*
 * Gives CCpuInfo::Detect made-up CPUID answers and checks the vendor, feature words and flags it
 * derives from them. The table test fills g_leaves, which FakeCpuId looks up in place of the real
 * instruction; the last test asks the processor it runs on.
 */
#include "core/CCpuInfo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>

namespace
{

std::map<uint32_t, std::array<uint32_t, 4>> g_leaves;

bool FakeCpuId(uint32_t leaf, uint32_t out[4])
{
    auto found = g_leaves.find(leaf);
    for (int i = 0; i < 4; ++i)
        out[i] = found != g_leaves.end() ? found->second[static_cast<size_t>(i)] : 0;
    return true;
}

// CPUID returns the vendor name in the order EBX, EDX, ECX, so the middle four letters go to index
// 3 and the last four to index 2. The name must have at least 12 characters.
std::array<uint32_t, 4> VendorLeaf(uint32_t highest, const char* name)
{
    std::array<uint32_t, 4> regs{highest, 0, 0, 0};
    std::memcpy(&regs[1], name, 4);
    std::memcpy(&regs[3], name + 4, 4);
    std::memcpy(&regs[2], name + 8, 4);
    return regs;
}

} // namespace

TEST(CCpuInfo, DetectsVendorAndFeatures)
{
    struct Case
    {
        const char* vendor;
        uint32_t highest;
        uint32_t features;
        uint32_t highestExtended;
        uint32_t extended;
        std::string expectVendor;
        uint32_t expectExtended;
        int32_t expect3DNow;
        int32_t expectSse;
    };
    // The third case reports 0x80000000 as its highest extended leaf, so 0x80000001 is not used
    // and the extended word stays 0. With a highest leaf of 0, leaf 1 is ignored too and the
    // vendor stays empty.
    const Case cases[] = {
        {"GenuineIntel", 2, 0x00808010, 0x80000001, 0x80000000, "GenuineIntel", 0x80000000, 0, 1},
        {"AuthenticAMD", 1, 0x00808010, 0x80000008, 0x80000000, "AuthenticAMD", 0x80000000, 1, 0},
        {"AuthenticAMD", 1, 0x00808010, 0x80000000, 0x80000000, "AuthenticAMD", 0, 0, 0},
        {"GenuineIntel", 1, 0, 0x80000001, 0, "", 0, 0, 0},
        {"GenuineIntel", 0, 0x00808010, 0x80000001, 0, "", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        g_leaves.clear();
        g_leaves[0] = VendorLeaf(c.highest, c.vendor);
        g_leaves[1] = {0, 0, 0, c.features};
        g_leaves[0x80000000u] = {c.highestExtended, 0, 0, 0};
        g_leaves[0x80000001u] = {0, 0, 0, c.extended};
        CCpuInfo info;
        info.Detect(&FakeCpuId);
        EXPECT_EQ(std::string(info.vendor), c.expectVendor) << c.vendor << c.highest;
        EXPECT_EQ(info.extendedFeatures, c.expectExtended) << c.vendor;
        EXPECT_EQ(info.has3DNow, c.expect3DNow) << c.vendor;
        EXPECT_EQ(info.hasSse, c.expectSse) << c.vendor;
        // Without leaf 1 the flags are 0. Otherwise they hold the masked bit itself, such as 0x10
        // for the time stamp counter, and not 1.
        bool any = c.highest >= 1;
        EXPECT_EQ(info.hasTimeStampCounter, any ? (c.features & 0x10) : 0u);
        EXPECT_EQ(info.hasMmx, any ? (c.features & 0x800000) : 0u);
        EXPECT_EQ(info.hasConditionalMove, any ? (c.features & 0x8000) : 0u);
    }
}

// On other processor types the body is empty and the test passes.
TEST(CCpuInfo, ThisProcessorHasATimeStampCounter)
{
#if defined(__x86_64__)
    EXPECT_NE(CCpuInfo::Instance().hasTimeStampCounter, 0u);
    EXPECT_NE(CCpuInfo::Instance().hasMmx, 0u);
#endif
}
