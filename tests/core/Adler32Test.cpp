#include "core/Adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <utility>
#include <vector>

namespace
{

// Adler32 itself and each form of it this processor runs.
std::vector<std::pair<const char*, uint32_t (*)(uint32_t, const uint8_t*, size_t)>> Sums()
{
    std::vector<std::pair<const char*, uint32_t (*)(uint32_t, const uint8_t*, size_t)>> sums = {{"Adler32", Adler32}};
    if (Adler32FormAvailable(EAdler32Form::Plain))
        sums.emplace_back("plain", [](uint32_t a, const uint8_t* b, size_t n)
                          { return Adler32In(EAdler32Form::Plain, a, b, n); });
    if (Adler32FormAvailable(EAdler32Form::Sse2))
        sums.emplace_back("SSE2", [](uint32_t a, const uint8_t* b, size_t n)
                          { return Adler32In(EAdler32Form::Sse2, a, b, n); });
    if (Adler32FormAvailable(EAdler32Form::Avx2))
        sums.emplace_back("AVX2", [](uint32_t a, const uint8_t* b, size_t n)
                          { return Adler32In(EAdler32Form::Avx2, a, b, n); });
    return sums;
}

} // namespace

// The sum equals zlib's over lengths around the 32-byte steps and the reduction runs, from every alignment, for
// bytes that push the sums hardest (all 0xFF) and for random ones, started from 1 or from a sum taken before; in
// every form.
TEST(Adler32, EqualsZlibsSumForAnyLengthAndStart)
{
    for (const auto& [name, Sum] : Sums())
    {
        SCOPED_TRACE(name);
        std::mt19937 rng(26);
        std::vector<uint8_t> random(200000);
        for (uint8_t& byte : random)
            byte = static_cast<uint8_t>(rng());
        const std::vector<uint8_t> full(200000, 0xFF);
        const size_t lengths[] = {0,   1,   15,   16,   31,    32,    33,    63,    64,         511,
                                  512, 513, 5552, 5553, 65535, 65536, 65537, 65568, 131072 + 7, 199990};
        const std::vector<uint8_t>* sources[] = {&random, &full};
        for (const std::vector<uint8_t>* bytes : sources)
        {
            for (const size_t length : lengths)
            {
                for (const size_t offset : {size_t{0}, size_t{1}, size_t{7}, size_t{9}})
                {
                    const uint8_t* from = bytes->data() + offset;
                    const uint32_t start = static_cast<uint32_t>(adler32(1, bytes->data(), 3000 + offset));
                    for (const uint32_t adler : {1u, start, 0xFFF0FFF0u})
                    {
                        EXPECT_EQ(Sum(adler, from, length),
                                  static_cast<uint32_t>(adler32(adler, from, static_cast<uInt>(length))))
                            << length << " from " << offset << " after " << adler;
                    }
                }
            }
        }
        // Summed in pieces of any size, the same as in one.
        uint32_t pieces = 1;
        for (size_t at = 0; at < random.size();)
        {
            const size_t piece = std::min<size_t>(rng() % 3000, random.size() - at);
            pieces = Sum(pieces, random.data() + at, piece);
            at += piece;
        }
        EXPECT_EQ(pieces, static_cast<uint32_t>(adler32(1, random.data(), static_cast<uInt>(random.size()))));
    }
}
