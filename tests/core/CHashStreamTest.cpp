#include "core/CHashStream.h"

#include <gtest/gtest.h>

#include <string>

TEST(HashStream, FoldsTheWrittenBytesAsFnv1a)
{
    // The published FNV-1a 64 values of "" and "a" and "foobar".
    EXPECT_EQ(CHashStream::Fold(CHashStream::OffsetBasis, "", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(CHashStream::Fold(CHashStream::OffsetBasis, "a", 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(CHashStream::Fold(CHashStream::OffsetBasis, "foobar", 6), 0x85944171f73967e8ull);

    // Through the stream's buffer, in pieces larger than it: the hash of all the bytes in order.
    const std::string text(3000, 'x');
    uint64_t hash = 0;
    {
        CHashStream stream(hash);
        stream.WriteInt(0x64616f66); // "foad" little-endian
        stream.write(text.data(), static_cast<int32_t>(text.size()));
        EXPECT_EQ(stream.Close(), 1);
    }
    const std::string all = "foad" + text;
    EXPECT_EQ(hash, CHashStream::Fold(CHashStream::OffsetBasis, all.data(), all.size()));

    // Nothing can be read back.
    uint64_t other = 0;
    CHashStream stream(other);
    int32_t value = 0;
    stream.ReadInt(value);
    EXPECT_FALSE(stream.IsGood());
}

TEST(HashStream, TheStateHashScopeNests)
{
    EXPECT_FALSE(IsWritingStateHash());
    {
        const CStateHashScope outer;
        {
            const CStateHashScope inner;
            EXPECT_TRUE(IsWritingStateHash());
        }
        EXPECT_TRUE(IsWritingStateHash());
    }
    EXPECT_FALSE(IsWritingStateHash());
}
