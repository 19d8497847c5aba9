/*
 * Converts between MPEG-1 elementary streams and the shortened form without decoding any
 * coefficients. RewriteToTwv parses each picture into macroblock records (ParseSlices), then
 * writes them back with one slice per row (WritePicture), recomputing what depends on slice starts
 * and copying coefficient bits verbatim by their positions in the source. TwvToM1v needs no such
 * parsing: it restores the dropped header fields and moves each slice body across whole.
 * DescribeTwv walks the same start codes to list sizes. The bit reader's position and the last
 * start code found carry the state from one step to the next.
 */
#include "tools/twvenc/TwvFormat.h"

#include "sound/mpeg/MpegVideoTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <array>
#include <cstdio>

namespace twv
{

// Takes the low `count` bits of `bits`, highest first. On an empty writer Put(5, 3) stores 1, 0, 1
// in bits 7, 6 and 5, giving the byte 0xA0 with five bits free.
void CBitWriter::Put(uint32_t bits, int32_t count)
{
    for (int32_t i = count - 1; i >= 0; --i)
    {
        // Eight free bits means that no byte is open, so a new one is appended only when a bit
        // arrives for it. A byte is thus not added early when the previous one fills exactly.
        if (m_nFree == 8)
            m_bytes.push_back(0);
        --m_nFree;
        m_bytes.back() = static_cast<uint8_t>(m_bytes.back() | ((bits >> i) & 1) << m_nFree);
        if (m_nFree == 0)
            m_nFree = 8;
    }
}

void CBitWriter::Align()
{
    // Put appends bytes as zero, so the unused low bits already hold the padding. Marking the byte
    // as closed is enough, and a second call changes nothing.
    m_nFree = 8;
}

void CBitWriter::PutStartCode(uint8_t code)
{
    Align();
    m_bytes.insert(m_bytes.end(), {0, 0, 1, code});
}

namespace
{

void PutBig32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int32_t shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The caller has to make sure that four bytes exist from `at`; ReadHeader does so with its size
// check.
uint32_t GetBig32(const std::vector<uint8_t>& in, size_t at)
{
    return static_cast<uint32_t>(in[at]) << 24 | static_cast<uint32_t>(in[at + 1]) << 16 |
           static_cast<uint32_t>(in[at + 2]) << 8 | in[at + 3];
}

// Reads bits of a byte vector; zeros past its end.
class CBitReader
{
public:
    // Keeps a reference to the vector, which must outlive the reader and stay unchanged. Positions
    // are counted in bits from the vector's first byte, even when reading starts later.
    CBitReader(const std::vector<uint8_t>& bytes, size_t start) : m_bytes(bytes), m_nPos(static_cast<int64_t>(start) * 8) {}

    uint32_t Peek(int32_t n) const
    {
        uint32_t v = 0;
        for (int32_t i = 0; i < n; ++i)
        {
            const int64_t bit = m_nPos + i;
            const size_t byte = static_cast<size_t>(bit >> 3);
            const uint32_t b = byte < m_bytes.size() ? (m_bytes[byte] >> (7 - (bit & 7))) & 1 : 0;
            v = v << 1 | b;
        }
        return v;
    }
    uint32_t Get(int32_t n)
    {
        const uint32_t v = Peek(n);
        m_nPos += n;
        return v;
    }
    // Looks up the next table.bits bits at once, then advances only by the length of the code
    // found. A length of 0 marks a bit pattern that is no code; the position and `value` are then
    // left as they were.
    bool Vlc(const mpegvideo::SVlcTable& table, int32_t& value)
    {
        const mpegvideo::SVlcEntry& e = table.entries[Peek(table.bits)];
        if (e.length == 0)
            return false;
        m_nPos += e.length;
        value = e.value;
        return true;
    }
    int64_t Position() const { return m_nPos; }
    bool AtEnd() const { return (m_nPos >> 3) >= static_cast<int64_t>(m_bytes.size()); }
    // Byte-aligns and moves to the next start code; false at the end of the bytes.
    bool FindStartCode(uint8_t& code)
    {
        // Rounds up to a whole byte, because start codes are byte-aligned: from bit 17 the search
        // begins at byte 3, from bit 16 at byte 2.
        size_t byte = static_cast<size_t>((m_nPos + 7) >> 3);
        for (; byte + 3 < m_bytes.size(); ++byte)
            if (m_bytes[byte] == 0 && m_bytes[byte + 1] == 0 && m_bytes[byte + 2] == 1)
            {
                code = m_bytes[byte + 3];
                // Leaves the reader on the first bit after the code byte. Callers that want the
                // start code's own offset subtract 4 bytes from here.
                m_nPos = static_cast<int64_t>(byte + 4) * 8;
                return true;
            }
        m_nPos = static_cast<int64_t>(m_bytes.size()) * 8;
        return false;
    }
    void Seek(int64_t bit) { m_nPos = bit; }
    // The byte offset of the next start code from the next byte boundary, or the end.
    size_t NextStartCodeByte() const
    {
        // Leaves the position alone and returns the offset of the prefix's first zero, so that a
        // caller can measure or copy up to it and then Seek there.
        size_t byte = static_cast<size_t>((m_nPos + 7) >> 3);
        for (; byte + 3 < m_bytes.size(); ++byte)
            if (m_bytes[byte] == 0 && m_bytes[byte + 1] == 0 && m_bytes[byte + 2] == 1)
                return byte;
        return m_bytes.size();
    }

private:
    const std::vector<uint8_t>& m_bytes;
    int64_t m_nPos;
};

// Skips one block's coefficients up to and including end_of_block; false on an invalid code.
bool SkipCoefficients(CBitReader& in, bool first)
{
    // The index is that of the last coefficient placed. An intra block has its DC at 0 already,
    // while a predicted block has nothing yet and starts at -1, so its first coefficient with run
    // 0 lands on 0.
    for (int32_t index = first ? -1 : 0;;)
    {
        int32_t run = 0;
        // A predicted block cannot begin with end_of_block, so a leading 1 there is the two-bit
        // code for run 0 and level ±1. Anywhere else "10" ends the block, which is why this test
        // must come before the table lookup.
        if (first && in.Peek(1) != 0)
            in.Get(2);
        else
        {
            const mpegvideo::SCoefficientEntry& e = mpegvideo::CoefficientTable()[in.Peek(16)];
            if (e.length == 0)
                return false;
            if (e.run == mpegvideo::CoefficientEnd)
            {
                in.Get(2);
                return true;
            }
            if (e.run == mpegvideo::CoefficientEscape)
            {
                // An escape is six bits, followed by a six-bit run and an eight-bit level. The
                // level bytes 0 and 0x80 announce a second byte for larger values, which has to be
                // skipped too or the next code would be read from the wrong bit.
                in.Get(6);
                run = static_cast<int32_t>(in.Get(6));
                const uint32_t level = in.Get(8);
                if (level == 0 || level == 0x80)
                    in.Get(8);
            }
            else
            {
                // The extra bit is the sign, which the table's length leaves out.
                in.Get(e.length + 1);
                run = e.run;
            }
        }
        first = false;
        // After index 4, a run of 2 places the next coefficient at 7. Going beyond 63 means the
        // block is damaged.
        index += run + 1;
        if (index > 63)
            return false;
    }
}

// One coded block, kept as a range of bits in the source. The DC is the absolute value and not the
// differential, since a new slice start changes the predictor it is coded against.
struct SBlock
{
    int32_t dc = 0;
    int64_t start = 0; // first bit after the DC differential (intra) or of the block
    int64_t end = 0;
};

// What a macroblock needs in order to be written at another place in a slice. Vectors and DC
// values are absolute; quantInEffect lets a new slice header carry the quantiser that an earlier
// macroblock or slice header had set.
struct SMacroblock
{
    bool coded = false;
    int32_t type = 0;
    int32_t quantInEffect = 0; // before the macroblock's own quantiser
    int32_t quant = 0;
    int32_t mvx = 0;
    int32_t mvy = 0;
    int32_t pattern = 0;
    std::array<SBlock, 6> blocks{};
};

struct SPicture
{
    int32_t type = 0;
    int32_t fullPel = 0;
    int32_t fCode = 1;
    std::vector<SMacroblock> macroblocks;
};

// Returns the distance to the next coded macroblock, or 0 for an invalid code. Each escape adds 33
// and stuffing adds nothing: two escapes followed by 4 give 70.
int32_t ReadIncrement(CBitReader& in)
{
    int32_t increment = 0;
    for (;;)
    {
        int32_t v = 0;
        if (!in.Vlc(mpegvideo::IncrementTable(), v))
            return 0;
        if (v == mpegvideo::IncrementStuffing)
            continue;
        if (v == mpegvideo::IncrementEscape)
        {
            increment += 33;
            continue;
        }
        return increment + v;
    }
}

// Reads one vector component and adds it to the predictor, which then holds the result. With fCode
// 2 (f = 2), code 3 and residual bit 1 the delta is (3 - 1) * 2 + 1 + 1 = 6.
bool MotionComponent(CBitReader& in, int32_t fCode, int32_t& predictor)
{
    int32_t code = 0;
    if (!in.Vlc(mpegvideo::MotionCodeTable(), code))
        return false;
    const int32_t rSize = fCode - 1;
    const int32_t f = 1 << rSize;
    int32_t delta = code;
    if (f != 1 && code != 0)
    {
        const int32_t magnitude = ((code < 0 ? -code : code) - 1) * f + static_cast<int32_t>(in.Get(rSize)) + 1;
        delta = code < 0 ? -magnitude : magnitude;
    }
    // Vectors live in the range -16f..16f - 1 and wrap round by 32f. For f = 2, a predictor of 30
    // plus 6 gives 36, which becomes -28.
    int32_t v = predictor + delta;
    if (v > 16 * f - 1)
        v -= 32 * f;
    else if (v < -16 * f)
        v += 32 * f;
    predictor = v;
    return true;
}

// The inverse of MotionComponent, updating the predictor in the same way. From 30 to -28 with
// fCode 2 the raw delta is -58, which wraps to 6; m is then 5, giving code 3 and residual 1.
void PutMotion(CBitWriter& out, int32_t fCode, int32_t target, int32_t& predictor)
{
    const int32_t rSize = fCode - 1;
    const int32_t f = 1 << rSize;
    int32_t delta = target - predictor;
    if (delta < -16 * f)
        delta += 32 * f;
    else if (delta > 16 * f - 1)
        delta -= 32 * f;
    predictor = target;
    // Without residual bits the delta is the code itself, and a zero delta has no residual for any
    // fCode. The reader makes the same distinction, so both must change together.
    if (f == 1 || delta == 0)
    {
        const mpegvideo::SCode code = mpegvideo::MotionCode(delta);
        out.Put(code.bits, code.length);
        return;
    }
    const int32_t m = (delta < 0 ? -delta : delta) - 1;
    const int32_t magnitude = m / f + 1;
    const mpegvideo::SCode code = mpegvideo::MotionCode(delta < 0 ? -magnitude : magnitude);
    out.Put(code.bits, code.length);
    out.Put(static_cast<uint32_t>(m % f), rSize);
}

// Writes the number of bits in the magnitude, then the value in that many bits. Negative values
// are shifted up by 2^size - 1: -5 has size 3 and is sent as 2 (010), and the reader, seeing 2 <
// 4, gets 2 - 8 + 1 = -5.
void PutDc(CBitWriter& out, bool chroma, int32_t differential)
{
    const int32_t magnitude = differential < 0 ? -differential : differential;
    int32_t size = 0;
    while ((1 << size) <= magnitude)
        ++size;
    const mpegvideo::SCode code = mpegvideo::DcSizeCode(chroma, size);
    out.Put(code.bits, code.length);
    if (size != 0)
        out.Put(static_cast<uint32_t>(differential >= 0 ? differential : differential + (1 << size) - 1), size);
}

// Parses the slices of one picture of a standard stream into its macroblocks; the reader stands after the picture
// header's fields.
bool ParseSlices(CBitReader& in, SPicture& picture, int32_t mbWidth, int32_t mbHeight, uint8_t& nextCode,
                 bool& more, std::string& problem)
{
    using namespace mpegvideo;
    const int32_t total = mbWidth * mbHeight;
    picture.macroblocks.assign(static_cast<size_t>(total), SMacroblock{});
    int32_t quant = 0;
    for (;;)
    {
        uint8_t code = 0;
        more = in.FindStartCode(code);
        // The first code that is no slice ends the picture. It is handed back through nextCode,
        // already consumed, so the caller must act on it before searching again.
        if (!more || code < 0x01 || code > 0xAF)
        {
            nextCode = code;
            break;
        }
        quant = static_cast<int32_t>(in.Get(5));
        // Each 1 bit announces another byte of extra slice information, which is dropped.
        while (in.Get(1) != 0)
            in.Get(8);
        // The slice code gives the row, counted from 1. The address starts one before that row's
        // first macroblock, so an increment of 1 lands on it; nothing keeps the slice from running
        // on into later rows.
        int32_t address = (code - 1) * mbWidth - 1;
        int32_t dc[3] = {};
        int32_t mvx = 0;
        int32_t mvy = 0;
        bool firstInSlice = true;
        // A start code begins with 23 zero bits, which no macroblock does. Reading past the end
        // also yields zeros, so the loop stops there as well.
        while (in.Peek(23) != 0 && !in.AtEnd())
        {
            const int32_t increment = ReadIncrement(in);
            if (increment <= 0)
            {
                problem = "an invalid macroblock address increment";
                return false;
            }
            // The first increment in a slice only sets its position, whereas later gaps are
            // skipped macroblocks. These reset the predictors, and they record the quantiser
            // because one of them may become the first of a row.
            for (int32_t a = address + 1; a < address + increment && !firstInSlice; ++a)
            {
                if (a >= 0 && a < total)
                    picture.macroblocks[static_cast<size_t>(a)].quantInEffect = quant;
                dc[0] = dc[1] = dc[2] = 0;
                mvx = mvy = 0;
            }
            firstInSlice = false;
            address += increment;
            if (address < 0 || address >= total)
            {
                problem = "a macroblock outside the picture";
                return false;
            }
            SMacroblock& mb = picture.macroblocks[static_cast<size_t>(address)];
            mb.coded = true;
            // Taken before the macroblock's own quantiser is read, since the new slice header must
            // hold the value that applied until then.
            mb.quantInEffect = quant;
            if (picture.type == 1)
            {
                if (in.Get(1) != 0)
                    mb.type = MacroblockIntra;
                else if (in.Get(1) != 0)
                    mb.type = MacroblockIntra | MacroblockQuant;
                else
                {
                    problem = "an invalid intra macroblock type";
                    return false;
                }
            }
            else if (!in.Vlc(PredictedTypeTable(), mb.type))
            {
                problem = "an invalid predicted macroblock type";
                return false;
            }
            if ((mb.type & MacroblockQuant) != 0)
                quant = static_cast<int32_t>(in.Get(5));
            mb.quant = quant;
            if ((mb.type & MacroblockForward) != 0)
            {
                if (!MotionComponent(in, picture.fCode, mvx) || !MotionComponent(in, picture.fCode, mvy))
                {
                    problem = "an invalid motion code";
                    return false;
                }
                mb.mvx = mvx;
                mb.mvy = mvy;
            }
            const bool intra = (mb.type & MacroblockIntra) != 0;
            // An intra macroblock carries all six blocks and no pattern code. In the pattern the
            // highest bit, 32, is the first luma block and the lowest is Cr.
            mb.pattern = intra ? 63 : 0;
            if ((mb.type & MacroblockPattern) != 0 && !in.Vlc(CodedBlockPatternTable(), mb.pattern))
            {
                problem = "an invalid coded block pattern";
                return false;
            }
            for (int32_t i = 0; i < 6; ++i)
            {
                if ((mb.pattern & (32 >> i)) == 0)
                    continue;
                SBlock& block = mb.blocks[static_cast<size_t>(i)];
                if (intra)
                {
                    int32_t size = 0;
                    if (!in.Vlc(i < 4 ? LumaDcSizeTable() : ChromaDcSizeTable(), size))
                    {
                        problem = "an invalid DC size";
                        return false;
                    }
                    int32_t differential = 0;
                    if (size != 0)
                    {
                        const int32_t bits = static_cast<int32_t>(in.Get(size));
                        // A leading 1 bit means a positive differential, a leading 0 a negative
                        // one. With size 3, bits 6 stand for 6 and bits 1 for 1 - 8 + 1 = -6.
                        differential = bits >= (1 << (size - 1)) ? bits : bits - (1 << size) + 1;
                    }
                    // The four luma blocks share predictor 0; blocks 4 and 5 use predictors 1 and
                    // 2.
                    int32_t& predictor = dc[i < 4 ? 0 : i - 3];
                    predictor += differential;
                    block.dc = predictor;
                }
                block.start = in.Position();
                if (!SkipCoefficients(in, !intra))
                {
                    problem = "an invalid coefficient code";
                    return false;
                }
                block.end = in.Position();
            }
            // The standard's rules for the next macroblock: DC prediction restarts after a
            // non-intra one, and vector prediction after one without a forward vector.
            // WritePicture ends its loop with the same two resets, as the differentials it writes
            // depend on them.
            if (!intra)
                dc[0] = dc[1] = dc[2] = 0;
            if (intra || (mb.type & MacroblockForward) == 0)
                mvx = mvy = 0;
        }
    }
    return true;
}

// Goes bit by bit because the source range and the output can start at different bits within a
// byte. The range is half-open.
void CopyBits(const std::vector<uint8_t>& bytes, int64_t from, int64_t to, CBitWriter& out)
{
    for (int64_t bit = from; bit < to; ++bit)
        out.Put((bytes[static_cast<size_t>(bit >> 3)] >> (7 - (bit & 7))) & 1, 1);
}

void WritePicture(const SPicture& picture, int32_t mbWidth, int32_t mbHeight, const std::vector<uint8_t>& source,
                  CBitWriter& out)
{
    using namespace mpegvideo;
    out.PutStartCode(0x00);
    out.Put(static_cast<uint32_t>(picture.type), 3);
    if (picture.type == 2)
    {
        out.Put(static_cast<uint32_t>(picture.fullPel), 1);
        out.Put(static_cast<uint32_t>(picture.fCode), 3);
    }
    for (int32_t row = 0; row < mbHeight; ++row)
    {
        out.PutStartCode(static_cast<uint8_t>(std::min(row + 1, 0xAF)));
        // The row may lie in the middle of a source slice, so its header takes the quantiser in
        // force at its first macroblock.
        out.Put(static_cast<uint32_t>(picture.macroblocks[static_cast<size_t>(row * mbWidth)].quantInEffect), 5);
        int32_t dc[3] = {};
        int32_t mvx = 0;
        int32_t mvy = 0;
        int32_t last = row * mbWidth - 1;
        for (int32_t column = 0; column < mbWidth; ++column)
        {
            const int32_t address = row * mbWidth + column;
            const SMacroblock& mb = picture.macroblocks[static_cast<size_t>(address)];
            const bool edge = column == 0 || column == mbWidth - 1;
            // A slice has to begin and end with a coded macroblock, so only skipped ones inside
            // the row can be left to the increment.
            if (!mb.coded && !edge)
                continue;
            int32_t increment = address - last;
            // The escape stands for 33 and repeats until the rest fits the table's 1..33: a
            // distance of 70 becomes two escapes and 4.
            for (; increment > 33; increment -= 33)
                out.Put(0x08, 11);
            const SCode incrementCode = IncrementCode(increment);
            out.Put(incrementCode.bits, incrementCode.length);
            // Macroblocks left out reset the predictors in a decoder, so the writer's copies must
            // be cleared before the next differential.
            if (increment > 1)
                dc[0] = dc[1] = dc[2] = 0, mvx = mvy = 0;
            last = address;
            if (!mb.coded)
            {
                // A skipped macroblock at the row's start or end: a zero-vector macroblock without blocks.
                const SCode type = PredictedTypeCode(MacroblockForward);
                out.Put(type.bits, type.length);
                // The target is zero but the predictor may not be, so the code written can be a
                // non-zero differential. Only predicted pictures get here, as RewriteToTwv refuses
                // intra pictures with gaps.
                PutMotion(out, picture.fCode, 0, mvx);
                PutMotion(out, picture.fCode, 0, mvy);
                dc[0] = dc[1] = dc[2] = 0;
                continue;
            }
            const bool intra = (mb.type & MacroblockIntra) != 0;
            if (picture.type == 1)
                out.Put(1, (mb.type & MacroblockQuant) != 0 ? 2 : 1); // "1" intra, "01" intra with quantiser
            else
            {
                const SCode type = PredictedTypeCode(mb.type);
                out.Put(type.bits, type.length);
            }
            if ((mb.type & MacroblockQuant) != 0)
                out.Put(static_cast<uint32_t>(mb.quant), 5);
            if ((mb.type & MacroblockForward) != 0)
            {
                PutMotion(out, picture.fCode, mb.mvx, mvx);
                PutMotion(out, picture.fCode, mb.mvy, mvy);
            }
            if ((mb.type & MacroblockPattern) != 0)
            {
                const SCode pattern = CodedBlockPatternCode(mb.pattern);
                out.Put(pattern.bits, pattern.length);
            }
            for (int32_t i = 0; i < 6; ++i)
            {
                if ((mb.pattern & (32 >> i)) == 0)
                    continue;
                const SBlock& block = mb.blocks[static_cast<size_t>(i)];
                if (intra)
                {
                    int32_t& predictor = dc[i < 4 ? 0 : i - 3];
                    // The differential is taken against this row's own predictor, which was
                    // cleared at the slice start. If the source coded 12 against 10, the first
                    // block of a row now carries 12 instead of 2.
                    PutDc(out, i >= 4, block.dc - predictor);
                    predictor = block.dc;
                }
                CopyBits(source, block.start, block.end, out);
            }
            if (!intra)
                dc[0] = dc[1] = dc[2] = 0;
            if (intra || (mb.type & MacroblockForward) == 0)
                mvx = mvy = 0;
        }
    }
}

// Picks the nearest of the eight MPEG-1 rates, starting from 25; on a tie the earlier choice
// stays. For 1963996 the rate is about 29.968, closest to 30000/1001, so the code is 4.
int32_t FrameRateCode(uint32_t frameRate)
{
    static constexpr double Rates[8] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
    const double rate = frameRate / 65536.0;
    int32_t best = 2;
    for (int32_t i = 0; i < 8; ++i)
        if (std::abs(Rates[i] - rate) < std::abs(Rates[best] - rate))
            best = i;
    return best + 1;
}

// Pictures per second in 16.16 for a sequence header's rate code. Codes outside 1..8 fall back to
// 25.
uint32_t FrameRateOfCode(int32_t code)
{
    static constexpr uint32_t Rates[9] = {25 << 16, 1571197, 24 << 16, 25 << 16, 1963996, 30 << 16, 50 << 16,
                                          3927992, 60 << 16};
    return code >= 1 && code <= 8 ? Rates[code] : Rates[0];
}

} // namespace

bool RewriteToTwv(const std::vector<uint8_t>& m1v, uint32_t frameRate, std::vector<uint8_t>& twvFile,
                  std::string& problem)
{
    CBitReader in(m1v, 0);
    CBitWriter out;
    SHeader header;
    header.frameRate = frameRate;
    int32_t mbWidth = 0;
    int32_t mbHeight = 0;
    uint8_t code = 0;
    bool more = in.FindStartCode(code);
    while (more)
    {
        if (code == 0xB3)
        {
            header.width = in.Get(12);
            header.height = in.Get(12);
            in.Get(4);
            const int32_t rateCode = static_cast<int32_t>(in.Get(4));
            // A frameRate argument of 0 means that the stream's own rate is used; any other value
            // overrides it.
            if (frameRate == 0)
                header.frameRate = FrameRateOfCode(rateCode);
            // Skips the bit rate, a marker bit, the buffer size and the constrained flag, which
            // brings the reader to the two matrix flags. The short header has no room for a
            // matrix, so either flag ends the conversion.
            in.Get(18 + 1 + 10 + 1);
            if (in.Get(1) != 0)
            {
                problem = "the stream loads its own intra matrix";
                return false;
            }
            if (in.Get(1) != 0)
            {
                problem = "the stream loads its own non-intra matrix";
                return false;
            }
            mbWidth = static_cast<int32_t>(header.width + 15) / 16;
            mbHeight = static_cast<int32_t>(header.height + 15) / 16;
            more = in.FindStartCode(code);
            continue;
        }
        // Group headers, user data and other codes are passed over, and so do not reach the
        // output.
        if (code != 0x00)
        {
            more = in.FindStartCode(code);
            continue;
        }
        if (mbWidth == 0)
        {
            problem = "a picture before the sequence header";
            return false;
        }
        SPicture picture;
        in.Get(10);
        picture.type = static_cast<int32_t>(in.Get(3));
        in.Get(16);
        if (picture.type == 2)
        {
            picture.fullPel = static_cast<int32_t>(in.Get(1));
            picture.fCode = static_cast<int32_t>(in.Get(3));
        }
        else if (picture.type != 1)
        {
            problem = "the stream has B or D pictures";
            return false;
        }
        // Sets `code` and `more` to the start code after the picture, so the loop goes on without
        // another search.
        if (!ParseSlices(in, picture, mbWidth, mbHeight, code, more, problem))
            return false;
        for (int32_t a = 0; a < mbWidth * mbHeight && picture.type == 1; ++a)
            if (!picture.macroblocks[static_cast<size_t>(a)].coded)
            {
                problem = "an intra picture leaves macroblocks out";
                return false;
            }
        WritePicture(picture, mbWidth, mbHeight, m1v, out);
        ++header.pictures;
    }
    out.PutStartCode(0xB7);
    twvFile.clear();
    // The header comes last because the picture count is known only now. twvFile is untouched
    // until this point, so a failure leaves its old contents.
    WriteHeader(twvFile, header);
    twvFile.insert(twvFile.end(), out.Bytes().begin(), out.Bytes().end());
    return true;
}

bool TwvToM1v(const std::vector<uint8_t>& twvFile, std::vector<uint8_t>& m1v, std::string& problem)
{
    SHeader header;
    // The sequence header stores each dimension in 12 bits, hence the limit of 4095.
    if (!ReadHeader(twvFile, header) || header.width == 0 || header.width > 4095 || header.height == 0 ||
        header.height > 4095)
    {
        problem = "not a video header";
        return false;
    }
    CBitWriter out;
    out.PutStartCode(0xB3);
    out.Put(header.width, 12);
    out.Put(header.height, 12);
    out.Put(1, 4);
    out.Put(static_cast<uint32_t>(FrameRateCode(header.frameRate)), 4);
    // All ones in the bit rate field stand for a variable rate.
    out.Put(0x3FFFF, 18);
    out.Put(1, 1);
    out.Put(112, 10);
    // The constrained flag and both matrix flags are zero, so decoders use the default matrices.
    out.Put(0, 3);
    CBitReader in(twvFile, HeaderBytes);
    int32_t temporal = 0;
    uint8_t code = 0;
    bool more = in.FindStartCode(code);
    while (more && code != 0xB7)
    {
        if (code != 0x00)
        {
            more = in.FindStartCode(code);
            continue;
        }
        const int32_t type = static_cast<int32_t>(in.Get(3));
        // Each intra picture opens a new group, and the temporal reference counts from 0 again.
        if (type == 1)
        {
            out.PutStartCode(0xB8);
            out.Put(1 << 12, 25); // time code 0 with its marker bit
            out.Put(1, 1);        // closed GOP
            out.Put(0, 1);
            temporal = 0;
        }
        out.PutStartCode(0x00);
        out.Put(static_cast<uint32_t>(temporal++ & 1023), 10);
        out.Put(static_cast<uint32_t>(type), 3);
        out.Put(0xFFFF, 16);
        // The full-pel flag and fCode have the same layout in both forms, so their four bits pass
        // through together.
        if (type == 2)
            out.Put(in.Get(4), 4);
        out.Put(0, 1);
        while ((more = in.FindStartCode(code)) && code >= 0x01 && code <= 0xAF)
        {
            out.PutStartCode(code);
            out.Put(in.Get(5), 5);
            // The short slice header lacks this end-of-extra-information bit. Inserting it moves
            // the rest of the slice by one bit, which is why the body is copied bitwise.
            out.Put(0, 1);
            const int64_t start = in.Position();
            const size_t end = in.NextStartCodeByte();
            CopyBits(twvFile, start, static_cast<int64_t>(end) * 8, out);
            // Places the reader on the next start code, so the loop condition finds it at once.
            in.Seek(static_cast<int64_t>(end) * 8);
        }
    }
    out.PutStartCode(0xB7);
    m1v = std::move(out.Bytes());
    return true;
}

bool DescribeTwv(const std::vector<uint8_t>& twvFile, SHeader& header, std::vector<SPictureInfo>& pictures,
                 std::string& problem)
{
    if (!ReadHeader(twvFile, header))
    {
        problem = "shorter than a video header";
        return false;
    }
    pictures.clear();
    CBitReader in(twvFile, HeaderBytes);
    uint8_t code = 0;
    bool more = in.FindStartCode(code);
    while (more && code != 0xB7)
    {
        if (code != 0x00)
        {
            more = in.FindStartCode(code);
            continue;
        }
        SPictureInfo picture;
        // The offset is from the start of the file and points at the start code's first zero byte.
        picture.offset = in.Position() / 8 - 4;
        picture.type = static_cast<int32_t>(in.Get(3));
        if (picture.type == 2)
        {
            picture.fullPel = static_cast<int32_t>(in.Get(1));
            picture.fCode = static_cast<int32_t>(in.Get(3));
        }
        while ((more = in.FindStartCode(code)) && code >= 0x01 && code <= 0xAF)
        {
            SSliceInfo slice;
            slice.code = code;
            const int64_t start = in.Position() / 8 - 4;
            slice.quantiser = static_cast<int32_t>(in.Get(5));
            const size_t end = in.NextStartCodeByte();
            // Counts the start code, the slice header and any padding: a slice from byte 100 with
            // the next start code at 160 has 60 bytes.
            slice.bytes = static_cast<int64_t>(end) - start;
            in.Seek(static_cast<int64_t>(end) * 8);
            picture.slices.push_back(slice);
        }
        pictures.push_back(std::move(picture));
    }
    return true;
}

// Appends to `out`, so the caller clears the vector if the header is to stand at offset 0, where
// ReadHeader expects it.
void WriteHeader(std::vector<uint8_t>& out, const SHeader& header)
{
    out.insert(out.end(), {'T', 'W', 'V', '1'});
    PutBig32(out, header.pictures);
    PutBig32(out, header.width);
    PutBig32(out, header.height);
    PutBig32(out, header.frameRate);
}

bool ReadHeader(const std::vector<uint8_t>& file, SHeader& header)
{
    if (file.size() < HeaderBytes)
        return false;
    header.pictures = GetBig32(file, 4);
    header.width = GetBig32(file, 8);
    header.height = GetBig32(file, 12);
    header.frameRate = GetBig32(file, 16);
    return true;
}

} // namespace twv
