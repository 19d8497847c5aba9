#include "core/CStream.h"

#include "tests/core/StreamTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{

std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed)
{
    // Compressible but not trivial: words from a small vocabulary with random numbers.
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    static const char* words[] = {"unit ", "tower ", "knight ", "grove ", "mana ", "gold ", "\r\n", "wall "};
    while (bytes.size() < size)
    {
        const char* word = words[rng() % 8];
        bytes.insert(bytes.end(), word, word + std::strlen(word));
        bytes.push_back(static_cast<uint8_t>(rng()));
    }
    bytes.resize(size);
    return bytes;
}

// Inflates every complete zlib stream found back to back in the data, with zlib alone.
std::vector<std::vector<uint8_t>> InflateAll(const std::vector<uint8_t>& data, bool& clean)
{
    std::vector<std::vector<uint8_t>> streams;
    size_t offset = 0;
    clean = true;
    while (offset < data.size())
    {
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
        {
            clean = false;
            break;
        }
        z.next_in = const_cast<Bytef*>(data.data() + offset);
        z.avail_in = static_cast<uInt>(data.size() - offset);
        std::vector<uint8_t> out;
        uint8_t chunk[4096];
        int result;
        do
        {
            z.next_out = chunk;
            z.avail_out = sizeof(chunk);
            result = inflate(&z, Z_NO_FLUSH);
            out.insert(out.end(), chunk, chunk + (sizeof(chunk) - z.avail_out));
        } while (result == Z_OK);
        offset += z.total_in;
        inflateEnd(&z);
        if (result != Z_STREAM_END)
        {
            clean = false;
            break;
        }
        streams.push_back(std::move(out));
    }
    return streams;
}

} // namespace

TEST(CStream, RefusesBadOpenFlagsAndDoubleOpens)
{
    struct Case
    {
        uint32_t flags;
        int32_t offset;
    };
    const Case cases[] = {{0x3, 0}, {0x0, 0}, {0x44, 0}, {0x45, 0}, {0x2, 4}};
    for (const Case& c : cases)
    {
        MemoryBlock block(BytesOf("abcdefgh"));
        testsupport::TempDir dir;
        testsupport::WriteFileBytes(dir / "f", BytesOf("abcdefgh"));
        CFileStream file;
        EXPECT_EQ(file.Open((dir / "f").c_str(), c.flags, c.offset), 0) << c.flags;
        EXPECT_EQ(file.GetState(), CStream::StateFailure) << c.flags;
        EXPECT_EQ(file.Close(), 0);
        EXPECT_EQ(file.GetState(), CStream::StateOk);
    }

    MemoryBlock block(BytesOf("abc"));
    CMemoryStream stream(&block.data, &block.size, CStream::ModeRead);
    ASSERT_TRUE(stream.IsGood());
    EXPECT_EQ(stream.Open(&block.data, &block.size, CStream::ModeRead), 0);
    EXPECT_EQ(stream.GetState(), CStream::StateFailure);
    EXPECT_EQ(stream.Close(), 0);
    EXPECT_EQ(stream.Open(&block.data, &block.size, CStream::ModeRead), 1);
    EXPECT_EQ(stream.Open(nullptr, &block.size, CStream::ModeRead), 0);
}

TEST(CStream, WritesLittleEndianFieldsAndReadsThemBack)
{
    MemoryBlock block;
    {
        CMemoryStream out(&block.data, &block.size, CStream::ModeWrite);
        out.WriteByte(0xAB).WriteShort(-2).WriteUShort(0x1234).WriteInt(0x12345678).WriteUInt(0xFFFFFFFEu);
        out.WriteInt64(-3).WriteFloat(1.0f);
        EXPECT_EQ(out.Tell(), 25);
        EXPECT_EQ(out.Close(), 1);
    }
    const std::vector<uint8_t> expected = {0xAB, 0xFE, 0xFF, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF,
                                           0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(block.Bytes(), expected);

    CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
    uint8_t b;
    int16_t s;
    uint16_t us;
    int32_t i;
    uint32_t u;
    int64_t l;
    float f;
    in.ReadByte(b).ReadShort(s).ReadUShort(us).ReadInt(i).ReadUInt(u).ReadInt64(l).ReadFloat(f);
    EXPECT_TRUE(in.IsGood());
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(us, 0x1234);
    EXPECT_EQ(i, 0x12345678);
    EXPECT_EQ(u, 0xFFFFFFFEu);
    EXPECT_EQ(l, -3);
    EXPECT_EQ(f, 1.0f);
}

TEST(CStream, ReadingPastTheEndIsStickyAndDeliversZeros)
{
    MemoryBlock block(BytesOf("\x01\x02\x03\x04\x05\x06"));
    CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
    int32_t first = 0;
    int32_t second = -1;
    in.ReadInt(first).ReadInt(second);
    EXPECT_EQ(first, 0x04030201);
    EXPECT_EQ(second, 0x0605) << "the two bytes delivered before the end stay, the rest is zero";
    EXPECT_EQ(in.GetState(), CStream::StateEnd);

    // Later calls do nothing but deliver zeros and keep the state.
    uint8_t bytes[3] = {9, 9, 9};
    int32_t count = -1;
    in.ReadSome(bytes, 3, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(bytes[0] + bytes[1] + bytes[2], 0);
    in.Seek(0, 0);
    EXPECT_EQ(in.GetState(), CStream::StateEnd);
    EXPECT_EQ(in.Close(), 0);
    EXPECT_EQ(in.GetState(), CStream::StateOk);
}

TEST(CStream, OperationsInTheWrongDirectionAreNotAllowed)
{
    MemoryBlock block(BytesOf("abcd"));
    {
        CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
        in.WriteInt(1);
        EXPECT_EQ(in.GetState(), CStream::StateNotAllowed);
    }
    {
        CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
        in.Flush();
        EXPECT_EQ(in.GetState(), CStream::StateNotAllowed);
    }
    {
        CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
        EXPECT_EQ(in.CanWrite(), 0);
        EXPECT_EQ(in.GetState(), CStream::StateNotAllowed);
    }
    MemoryBlock out;
    CMemoryStream stream(&out.data, &out.size, CStream::ModeWrite);
    EXPECT_EQ(stream.CanRead(), 0);
    EXPECT_EQ(stream.GetState(), CStream::StateNotAllowed);
}

TEST(CStream, SeekRules)
{
    MemoryBlock block(PatternBytes(2000, 1));
    const std::vector<uint8_t> bytes = block.Bytes();
    {
        // A plain read stream may only go back to its start.
        CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
        uint8_t skip[700];
        in.read(skip, 700);
        in.Seek(0, 0);
        uint8_t b = 0;
        in.ReadByte(b);
        EXPECT_TRUE(in.IsGood());
        EXPECT_EQ(b, bytes[0]);
        in.Seek(1, 0);
        EXPECT_EQ(in.GetState(), CStream::StateNotAllowed);
    }
    {
        CMemoryStream in(&block.data, &block.size, CStream::ModeRead | CStream::ModeSeekable);
        struct Case
        {
            int32_t offset;
            int32_t origin;
            int32_t expected;
        };
        // Moves inside the buffer, forward past it, back before it and from the end.
        const Case cases[] = {{10, 0, 10}, {1500, 0, 1500}, {-1000, 1, 501}, {-1, 2, 1999}, {7, 9, 0}, {0, 2, 2000}};
        for (const Case& c : cases)
        {
            in.Seek(c.offset, c.origin);
            EXPECT_EQ(in.Tell(), c.expected) << c.offset << "," << c.origin;
            uint8_t b = 0;
            in.ReadByte(b);
            if (c.expected < 2000)
            {
                EXPECT_EQ(b, bytes[static_cast<size_t>(c.expected)]) << c.offset << "," << c.origin;
            }
        }
        EXPECT_EQ(in.GetState(), CStream::StateEnd);
    }
    for (int32_t target : {-1, 2001})
    {
        CMemoryStream in(&block.data, &block.size, CStream::ModeRead | CStream::ModeSeekable);
        in.Seek(target, 0);
        EXPECT_EQ(in.GetState(), CStream::StateNotAllowed) << target;
    }
    MemoryBlock out;
    CMemoryStream writer(&out.data, &out.size, CStream::ModeWrite);
    writer.Seek(0, 0);
    EXPECT_EQ(writer.GetState(), CStream::StateNotAllowed);
}

TEST(CMemoryStream, GrowsInStepsAndKeepsTheCallersSize)
{
    MemoryBlock block;
    const std::vector<uint8_t> bytes = PatternBytes(5000, 2);
    CMemoryStream out(&block.data, &block.size, CStream::ModeWrite);
    out.write(bytes.data(), 1000);
    out.Flush();
    EXPECT_EQ(block.size, 1000);
    out.write(bytes.data() + 1000, 4000);
    EXPECT_EQ(out.Close(), 1);
    EXPECT_EQ(block.Bytes(), bytes);
}

TEST(CMemoryStream, GrowsToTheNeededSizeWhenTheStepIsSmall)
{
    // One raw write carries a whole buffer, far more than a step of 16 bytes.
    MemoryBlock block;
    const std::vector<uint8_t> bytes = PatternBytes(3000, 3);
    CMemoryStream out(&block.data, &block.size, CStream::ModeWrite, -1, 16);
    out.write(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(out.Close(), 1);
    EXPECT_EQ(block.Bytes(), bytes);
}

TEST(CMemoryStream, AppendsToAnExistingBlockAndFailsWhenItCannotGrow)
{
    MemoryBlock block(BytesOf("head"));
    {
        CMemoryStream out(&block.data, &block.size, CStream::ModeWrite, -1, 512);
        out.write("tail", 4);
        EXPECT_EQ(out.Close(), 1);
        EXPECT_EQ(block.Bytes(), BytesOf("headtail"));
    }
    // A full block without a growth step refuses the write with a failure, which stays.
    CMemoryStream out(&block.data, &block.size, CStream::ModeWrite);
    out.write("more", 4);
    EXPECT_EQ(out.Close(), 0);
    EXPECT_EQ(block.Bytes(), BytesOf("headtail"));
}

TEST(CMemoryStream, SixtyFourMegabytesGrowTheBlockAFewTimesOnly)
{
    // A block that grew by fixed steps would be replaced (and copied whole) after every few kilobytes: quadratic.
    constexpr int32_t Total = 64 << 20;
    constexpr int32_t Piece = 64 << 10;
    const std::vector<uint8_t> piece = PatternBytes(Piece, 5);
    MemoryBlock block;
    CMemoryStream out(&block.data, &block.size, CStream::ModeWrite);
    int32_t replaced = 0;
    const uint8_t* seen = block.data;
    for (int32_t done = 0; done < Total; done += Piece)
    {
        std::vector<uint8_t> bytes = piece;
        // Each piece differs, so that a copy into the wrong place shows.
        std::memcpy(bytes.data(), &done, sizeof(done));
        out.write(bytes.data(), Piece);
        if (block.data != seen)
            ++replaced;
        seen = block.data;
    }
    EXPECT_EQ(out.Close(), 1);
    ASSERT_EQ(block.size, Total);
    EXPECT_LE(replaced, 32);
    for (int32_t done = 0; done < Total; done += Piece)
    {
        int32_t mark = 0;
        std::memcpy(&mark, block.data + done, sizeof(mark));
        ASSERT_EQ(mark, done);
        ASSERT_EQ(std::memcmp(block.data + done + sizeof(mark), piece.data() + sizeof(mark), Piece - sizeof(mark)), 0)
            << done;
    }
}

TEST(CStream, CompressedFileRoundTripOfEightMegabytes)
{
    testsupport::TempDir dir;
    const std::string path = dir / "big.z";
    const std::vector<uint8_t> bytes = PatternBytes(8 << 20, 4);
    {
        CFileStream out(path.c_str(), CStream::WriteCompressed);
        ASSERT_TRUE(out.IsGood());
        // Uneven pieces cross the buffer edges in every way.
        size_t done = 0;
        for (size_t piece = 1; done < bytes.size(); piece = piece * 7 % 3001 + 1)
        {
            size_t take = std::min(piece, bytes.size() - done);
            out.write(bytes.data() + done, static_cast<int32_t>(take));
            done += take;
        }
        EXPECT_EQ(out.Close(), 1);
    }
    const std::vector<uint8_t> file = testsupport::ReadFileBytes(path);
    EXPECT_LT(file.size(), bytes.size() / 2);
    bool clean = false;
    auto streams = InflateAll(file, clean);
    ASSERT_TRUE(clean);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_TRUE(streams[0] == bytes);

    CFileStream in(path.c_str(), CStream::ReadCompressed);
    ASSERT_TRUE(in.IsGood());
    // Small reads go through the buffer, large ones inflate straight into the target; mixed, they must agree.
    std::vector<uint8_t> back(bytes.size());
    size_t done = 0;
    for (size_t piece = 3; done < back.size(); piece = piece * 5 % 20011 + 1)
    {
        size_t take = std::min(piece, back.size() - done);
        in.read(back.data() + done, static_cast<int32_t>(take));
        done += take;
    }
    EXPECT_TRUE(in.IsGood());
    EXPECT_TRUE(back == bytes);
    uint8_t extra = 1;
    in.ReadByte(extra);
    EXPECT_EQ(in.GetState(), CStream::StateEnd);
    EXPECT_EQ(extra, 0);
}

TEST(CStream, RestartCompressionWritesTwoCompleteStreams)
{
    testsupport::TempDir dir;
    const std::string path = dir / "two.z";
    const std::vector<uint8_t> header = BytesOf("entry header");
    const std::vector<uint8_t> body = PatternBytes(3000, 5);
    {
        CFileStream out(path.c_str(), CStream::WriteCompressed);
        out.write(header.data(), static_cast<int32_t>(header.size()));
        out.RestartCompression();
        out.write(body.data(), static_cast<int32_t>(body.size()));
        EXPECT_EQ(out.Close(), 1);
    }
    bool clean = false;
    auto streams = InflateAll(testsupport::ReadFileBytes(path), clean);
    ASSERT_TRUE(clean);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0], header);
    EXPECT_EQ(streams[1], body);

    // A reader restarts at the same point; compressed bytes it read ahead belong to the second stream.
    CFileStream in(path.c_str(), CStream::ReadCompressed);
    std::vector<uint8_t> first(header.size());
    in.read(first.data(), static_cast<int32_t>(first.size()));
    EXPECT_EQ(first, header);
    in.RestartCompression();
    std::vector<uint8_t> second(body.size());
    in.read(second.data(), static_cast<int32_t>(second.size()));
    EXPECT_TRUE(in.IsGood());
    EXPECT_EQ(second, body);
}

namespace
{

// The background compressor starts after `from` bytes for the streams opened while it lives.
class BackgroundDeflateFrom
{
public:
    explicit BackgroundDeflateFrom(int64_t from) { CStream::SetBackgroundDeflateFrom(from); }
    ~BackgroundDeflateFrom() { CStream::SetBackgroundDeflateFrom(CStream::DefaultBackgroundDeflateFrom); }
};

// A header stream, then a body of uneven writes (a few of them large) with a full flush in the middle.
std::vector<uint8_t> WriteHeaderAndBody(int64_t from, const std::vector<uint8_t>& body)
{
    const BackgroundDeflateFrom use(from);
    MemoryBlock block;
    {
        CMemoryStream out(&block.data, &block.size, CStream::WriteCompressed, -1, 1 << 20);
        out.write("entry header", 12);
        out.RestartCompression();
        size_t done = 0;
        bool flushed = false;
        for (size_t piece = 1; done < body.size(); piece = piece * 7 % 3001 + (piece % 5 == 0 ? 90000 : 1))
        {
            const size_t take = std::min(piece, body.size() - done);
            out.write(body.data() + done, static_cast<int32_t>(take));
            done += take;
            if (!flushed && done > body.size() / 2)
            {
                out.Flush();
                flushed = true;
            }
        }
        EXPECT_EQ(out.Close(), 1) << from;
    }
    return block.Bytes();
}

} // namespace

TEST(CStream, TheBackgroundCompressorWritesTheSameBytesAsOneThread)
{
    // Enough for the writer to fill the compressor's queue and wait for it.
    const std::vector<uint8_t> body = PatternBytes(5 << 20, 11);
    const std::vector<uint8_t> alone = WriteHeaderAndBody(-1, body);
    bool clean = false;
    const auto streams = InflateAll(alone, clean);
    ASSERT_TRUE(clean);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_TRUE(streams[1] == body);
    for (const int64_t from : {int64_t{0}, int64_t{1000}, CStream::DefaultBackgroundDeflateFrom, int64_t{3} << 20})
        EXPECT_TRUE(WriteHeaderAndBody(from, body) == alone) << from;
}

TEST(CStream, AMediumThatFailsUnderTheBackgroundCompressorFailsTheClose)
{
    const BackgroundDeflateFrom use(0);
    // Bytes that do not compress, into a block that cannot grow.
    std::mt19937 rng(3);
    std::vector<uint8_t> noise(2 << 20);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(rng());
    MemoryBlock block(std::vector<uint8_t>(16));
    CMemoryStream out(&block.data, &block.size, CStream::WriteCompressed);
    for (size_t done = 0; done < noise.size(); done += 4000)
        out.write(noise.data() + done, static_cast<int32_t>(std::min<size_t>(4000, noise.size() - done)));
    EXPECT_EQ(out.Close(), 0);
    EXPECT_EQ(block.size, 16);
}

TEST(CStream, FlushKeepsACompressedStreamUsable)
{
    MemoryBlock block;
    CMemoryStream out(&block.data, &block.size, CStream::WriteCompressed);
    out.write("first", 5);
    out.Flush().Flush();
    EXPECT_TRUE(out.IsGood());
    int32_t flushed = block.size;
    EXPECT_GT(flushed, 0);
    out.write("second", 6);
    EXPECT_EQ(out.Close(), 1);

    CMemoryStream in(&block.data, &block.size, CStream::ReadCompressed);
    char text[12] = {};
    in.read(text, 11);
    EXPECT_TRUE(in.IsGood());
    EXPECT_STREQ(text, "firstsecond");
}

TEST(CStream, DamagedCompressedDataFailsWithoutCrashing)
{
    MemoryBlock packed;
    const std::vector<uint8_t> bytes = PatternBytes(20000, 6);
    {
        CMemoryStream out(&packed.data, &packed.size, CStream::WriteCompressed);
        out.write(bytes.data(), static_cast<int32_t>(bytes.size()));
        out.Close();
    }
    const std::vector<uint8_t> whole = packed.Bytes();

    // Cut short, by a little or by half: the stored data end before the zlib stream does, which is a failure
    // (state 4), not the end of a shorter file.
    std::vector<uint8_t> back(bytes.size(), 0xEE);
    for (const size_t kept : {whole.size() / 2, whole.size() - 10})
    {
        MemoryBlock cut(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(kept)));
        CMemoryStream truncated(&cut.data, &cut.size, CStream::ReadCompressed);
        truncated.read(back.data(), static_cast<int32_t>(back.size()));
        EXPECT_EQ(truncated.GetState(), CStream::StateFailure) << kept;
        EXPECT_EQ(back.back(), 0) << kept;
    }
    // Read whole, the end of the data is the end (state 1).
    MemoryBlock full(whole);
    CMemoryStream complete(&full.data, &full.size, CStream::ReadCompressed);
    complete.read(back.data(), static_cast<int32_t>(back.size()));
    EXPECT_TRUE(complete.IsGood());
    complete.ReadInt(*reinterpret_cast<int32_t*>(back.data()));
    EXPECT_EQ(complete.GetState(), CStream::StateEnd);

    // Damaged: inflate refuses (state 4); later reads deliver zeros.
    std::vector<uint8_t> damaged = whole;
    for (size_t i = 100; i < 140; ++i)
        damaged[i] ^= 0x5A;
    MemoryBlock bad(damaged);
    CMemoryStream corrupt(&bad.data, &bad.size, CStream::ReadCompressed);
    corrupt.read(back.data(), static_cast<int32_t>(back.size()));
    EXPECT_EQ(corrupt.GetState(), CStream::StateFailure);
    int32_t value = 5;
    corrupt.ReadInt(value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(corrupt.Close(), 0);

    // Not zlib at all.
    MemoryBlock junk(BytesOf("plainly not compressed"));
    CMemoryStream plain(&junk.data, &junk.size, CStream::ReadCompressed);
    EXPECT_EQ(plain.CanRead(), 0);
    EXPECT_EQ(plain.GetState(), CStream::StateFailure);
}

TEST(CStream, CompressedRegionStopsAtItsLength)
{
    MemoryBlock packed;
    {
        CMemoryStream out(&packed.data, &packed.size, CStream::WriteCompressed);
        out.WriteInt(42);
        out.Close();
    }
    const int32_t packedSize = packed.size;
    std::vector<uint8_t> withTrailer = packed.Bytes();
    withTrailer.insert(withTrailer.end(), 600, 0x77);
    MemoryBlock block(withTrailer);
    CMemoryStream in(&block.data, &block.size, CStream::ReadCompressed, packedSize);
    int32_t value = 0;
    in.ReadInt(value);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(in.CanRead(), 0);
    EXPECT_EQ(in.GetState(), CStream::StateEnd);
}

TEST(CStream, CheckCountRefusesCountsTheDataCannotHold)
{
    MemoryBlock block(std::vector<uint8_t>(100, 1));
    struct Case
    {
        int32_t count;
        int32_t size;
        bool accepted;
    };
    const Case cases[] = {{25, 4, true}, {26, 4, false}, {-1, 1, false}, {0, 4, true}, {0x7FFFFFFF, 4, false}};
    for (const Case& c : cases)
    {
        CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
        EXPECT_EQ(in.CheckCount(c.count, c.size), c.accepted) << c.count << "x" << c.size;
        EXPECT_EQ(in.GetState(), c.accepted ? CStream::StateOk : CStream::StateFailure);
    }
    CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
    int32_t skip;
    in.ReadInt(skip);
    EXPECT_FALSE(in.CheckCount(25, 4)) << "four bytes are already read";
}

TEST(CStream, CanReadAndCanWrite)
{
    MemoryBlock block(BytesOf("x"));
    CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
    EXPECT_EQ(in.CanRead(), 1);
    uint8_t b;
    in.ReadByte(b);
    EXPECT_EQ(in.CanRead(), 0);
    EXPECT_EQ(in.GetState(), CStream::StateEnd);

    MemoryBlock out;
    CMemoryStream writer(&out.data, &out.size, CStream::ModeWrite);
    std::vector<uint8_t> full(CStream::BufferSize, 3);
    writer.write(full.data(), static_cast<int32_t>(full.size()));
    EXPECT_EQ(writer.CanWrite(), 1);
    EXPECT_EQ(out.size, CStream::BufferSize);
}

namespace
{

// How compressed read streams took their bytes before they read the zlib wrapper themselves: zlib's own inflate of
// the whole zlib stream, the compressed bytes taken 16 KB at a time, the 512-byte buffer filled by one inflate call,
// a read of a buffer's size or more into an empty buffer inflated straight into the caller's memory, a call's bytes
// dropped when zlib refuses it, and the readable bound of the count checks. Kept as the reference for the stream's
// failures on damaged data, with one rule added: once the deflated data have ended, the call that ended them goes on
// taking pieces until the sum has come in whole (or the data end), so the last bytes come only with their sum.
class CReferenceCompressedRead
{
public:
    explicit CReferenceCompressedRead(const std::vector<uint8_t>& data) : m_data(data)
    {
        inflateInit(&m_z);
        m_z.avail_in = 0;
        // Where the deflated data end (after the two header bytes), when they end at all.
        z_stream raw{};
        if (data.size() > 2 && inflateInit2(&raw, -MAX_WBITS) == Z_OK)
        {
            std::vector<uint8_t> sink(1 << 16);
            raw.next_in = const_cast<Bytef*>(data.data() + 2);
            raw.avail_in = static_cast<uInt>(data.size() - 2);
            int result = Z_OK;
            while (result == Z_OK)
            {
                raw.next_out = sink.data();
                raw.avail_out = static_cast<uInt>(sink.size());
                result = inflate(&raw, Z_NO_FLUSH);
            }
            if (result == Z_STREAM_END)
                m_dataEnd = 2 + static_cast<int64_t>(raw.total_in);
            inflateEnd(&raw);
        }
    }
    ~CReferenceCompressedRead() { inflateEnd(&m_z); }
    CReferenceCompressedRead(const CReferenceCompressedRead&) = delete;
    CReferenceCompressedRead& operator=(const CReferenceCompressedRead&) = delete;

    int32_t State() const { return m_state; }
    int64_t ReadableBound() const
    {
        return m_end - m_cursor + (static_cast<int64_t>(m_z.avail_in) + Length() - m_taken) * 1032;
    }

    // The bytes read, zeros past a failure or the end.
    void Read(uint8_t* out, int32_t n)
    {
        int32_t copied = 0;
        while (copied < n && m_state == CStream::StateOk)
        {
            if (m_cursor >= m_end)
            {
                if (n - copied >= CStream::BufferSize)
                    copied += Inflate(out + copied, n - copied);
                else
                {
                    m_cursor = 0;
                    m_end = Inflate(m_buffer, CStream::BufferSize);
                }
                continue;
            }
            const int32_t take = std::min(n - copied, m_end - m_cursor);
            std::memcpy(out + copied, m_buffer + m_cursor, static_cast<size_t>(take));
            m_cursor += take;
            copied += take;
        }
        std::memset(out + copied, 0, static_cast<size_t>(n - copied));
    }

private:
    int32_t Length() const { return static_cast<int32_t>(m_data.size()); }
    void Fail(int32_t state)
    {
        if (m_state == CStream::StateOk)
            m_state = state;
    }
    bool TakePiece()
    {
        const int32_t want = std::min(CStream::RawPieceSize, Length() - m_taken);
        if (want <= 0)
        {
            Fail(m_taken > 0 && !m_ended ? CStream::StateFailure : CStream::StateEnd);
            return false;
        }
        m_z.next_in = const_cast<Bytef*>(m_data.data() + m_taken);
        m_z.avail_in = static_cast<uInt>(want);
        m_taken += want;
        return true;
    }
    int32_t Inflate(uint8_t* out, int32_t capacity)
    {
        if (m_z.avail_in == 0 && !TakePiece())
            return 0;
        m_z.next_out = out;
        m_z.avail_out = static_cast<uInt>(capacity);
        int result = inflate(&m_z, Z_NO_FLUSH);
        // zlib waits for the sum: every deflated byte is taken and the input is used up.
        while (result == Z_OK && m_z.avail_in == 0 && m_dataEnd >= 0 && m_taken >= m_dataEnd)
        {
            if (!TakePiece())
                return 0;
            result = inflate(&m_z, Z_NO_FLUSH);
        }
        const int32_t produced = capacity - static_cast<int32_t>(m_z.avail_out);
        if (result == Z_STREAM_END)
        {
            m_ended = true;
            if (produced == 0)
                Fail(CStream::StateEnd);
        }
        else if (result != Z_OK)
        {
            Fail(CStream::StateFailure);
            return 0;
        }
        return produced;
    }

    const std::vector<uint8_t>& m_data;
    z_stream m_z{};
    uint8_t m_buffer[CStream::BufferSize] = {};
    int32_t m_end = 0;
    int32_t m_cursor = 0;
    int32_t m_taken = 0;
    int64_t m_dataEnd = -1;
    bool m_ended = false;
    int32_t m_state = CStream::StateOk;
};

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& bytes, int level)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), level);
    packed.resize(size);
    return packed;
}

// A zlib header of that window size, dictionary flag and method, its check bits made right.
void SetHeader(std::vector<uint8_t>& packed, uint32_t windowCode, bool dictionary, uint32_t method = Z_DEFLATED)
{
    packed[0] = static_cast<uint8_t>(windowCode << 4 | method);
    packed[1] = dictionary ? 0x20 : 0;
    packed[1] = static_cast<uint8_t>(packed[1] + (31 - (packed[0] * 256 + packed[1]) % 31) % 31);
}

} // namespace

// Damaged compressed data fail at the same byte, with the same state, as zlib's own reading of the whole stream gave,
// and the count checks' readable bound is the same after every read: cut at many lengths (in the header, at the
// 16 KB pieces, in the sum), bits flipped at many places, a wrong sum, headers zlib refuses (check bits, method,
// window, a preset dictionary) or takes (a small window), bytes after the end; read in random sizes from 1 byte to
// past the buffer's size.
TEST(CStream, DamagedCompressedDataFailAtTheSameByteAsZlibsOwnRead)
{
    std::mt19937 rng(2026);
    std::vector<uint8_t> bytes = PatternBytes(90000, 7);
    for (size_t i = 30000; i < 45000; ++i)
        bytes[i] = static_cast<uint8_t>(rng());
    std::vector<std::vector<uint8_t>> cases;
    const std::vector<uint8_t> whole = Deflated(bytes, 6);
    ASSERT_GT(whole.size(), 2u * CStream::RawPieceSize);
    for (const size_t kept : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{16383}, size_t{16384}, size_t{16385},
                              size_t{32768}, whole.size() - 5, whole.size() - 4, whole.size() - 3, whole.size() - 1})
        cases.emplace_back(whole.begin(), whole.begin() + static_cast<long>(kept));
    for (int i = 0; i < 40; ++i)
    {
        const size_t kept = 3 + rng() % (whole.size() - 3);
        cases.emplace_back(whole.begin(), whole.begin() + static_cast<long>(kept));
    }
    for (int i = 0; i < 160; ++i)
    {
        std::vector<uint8_t> flipped = whole;
        const size_t at =
            i < 8 ? (i < 4 ? static_cast<size_t>(i) : whole.size() - 8 + static_cast<size_t>(i)) : rng() % whole.size();
        flipped[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        cases.push_back(std::move(flipped));
    }
    std::vector<uint8_t> wrongSum = whole;
    wrongSum.back() ^= 0x10;
    cases.push_back(wrongSum);
    std::vector<uint8_t> longer = whole;
    longer.insert(longer.end(), {1, 2, 3, 4, 5});
    cases.push_back(longer);
    for (const auto& [windowCode, dictionary] : {std::pair{8u, false}, std::pair{7u, true}, std::pair{0u, false}})
    {
        std::vector<uint8_t> header = whole;
        SetHeader(header, windowCode, dictionary);
        cases.push_back(header);
    }
    std::vector<uint8_t> method = whole;
    SetHeader(method, 7, false, 7);
    cases.push_back(method);
    // Stored blocks, and a short stream.
    cases.push_back(Deflated(PatternBytes(40000, 8), 0));
    std::vector<uint8_t> stored = cases.back();
    stored[20000] ^= 0x01;
    cases.push_back(stored);
    cases.push_back(Deflated(PatternBytes(700, 9), 9));

    int failures = 0;
    for (size_t c = 0; c < cases.size(); ++c)
    {
        const std::vector<uint8_t>& data = cases[c];
        MemoryBlock block(data);
        CMemoryStream stream(&block.data, &block.size, CStream::ReadCompressed);
        CReferenceCompressedRead reference(data);
        std::mt19937 sizes(static_cast<uint32_t>(c));
        std::vector<uint8_t> got;
        std::vector<uint8_t> expected;
        int64_t delivered = 0;
        for (int read = 0; read < 400 && reference.State() == CStream::StateOk; ++read)
        {
            const int32_t n = static_cast<int32_t>(sizes() % 4 == 0 ? 1 + sizes() % 3000 : 1 + sizes() % 9);
            got.assign(static_cast<size_t>(n), 0xEE);
            expected.assign(static_cast<size_t>(n), 0xDD);
            stream.read(got.data(), n);
            reference.Read(expected.data(), n);
            ASSERT_EQ(got, expected) << "case " << c << ", read " << read << " at byte " << delivered;
            ASSERT_EQ(stream.GetState(), reference.State()) << "case " << c << ", read " << read;
            ASSERT_EQ(stream.GetReadableBound(), reference.ReadableBound()) << "case " << c << ", read " << read;
            delivered += n;
        }
        failures += reference.State() == CStream::StateFailure ? 1 : 0;
    }
    // Most cases are refused somewhere; some damage is harmless (a flipped bit in bytes zlib does not read).
    EXPECT_GT(failures, 150);
}
