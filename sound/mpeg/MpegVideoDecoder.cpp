/*
 * Decodes intra and forward-predicted pictures from a stream into planar 4:2:0 images. Open reads
 * a fixed header with the picture size and primes a 32-bit window, from which the parsing code
 * takes its bits. DecodePicture finds the next picture, swaps the current and reference planes and
 * decodes one slice for each macroblock row. A macroblock is parsed into coefficient blocks,
 * predicted from the reference planes, and then has its transformed blocks added. DC predictors,
 * motion predictors and the quantiser scale carry over between macroblocks, so these must be
 * decoded in stream order; a fault gives up the rest of its slice.
 */
#include "sound/mpeg/MpegVideoDecoder.h"

#include "core/CStream.h"
#include "core/TraceLog.h"
#include "sound/mpeg/IdctMmx.h"
#include "sound/mpeg/MpegVideoTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{

constexpr uint32_t PictureStartCode = 0x00;
constexpr uint32_t SequenceEndCode = 0xB7;
constexpr uint32_t FirstSliceCode = 0x01;
constexpr uint32_t LastSliceCode = 0xAF;
constexpr int32_t IntraPicture = 1;
constexpr int32_t PredictedPicture = 2;
// Planes must be freed with the same alignment they were allocated with, so NewPlane and FreePlane
// share this value.
constexpr std::align_val_t PlaneAlignment{32};

// Where each coefficient of the scan lands in the transposed block, and the intra weight of that coefficient.
struct SScan
{
    uint8_t storage[64];
    uint8_t intraWeight[64];
    SScan()
    {
        for (int32_t i = 0; i < 64; ++i)
        {
            const int32_t rowMajor = mpegvideo::ZigzagRowMajor[i];
            // Swaps row and column: row-major position 1 (row 0, column 1) is stored at 8.
            // AddBlocks reads the result of IdctMmx in plain row order.
            storage[i] = static_cast<uint8_t>((rowMajor & 7) * 8 + (rowMajor >> 3));
            // The weight is kept by scan index, so DecodeIntraBlock can look it up before it works
            // out the storage place.
            intraWeight[i] = mpegvideo::DefaultIntraMatrix[rowMajor];
        }
    }
};

const SScan& Scan()
{
    static const SScan scan;
    return scan;
}

inline uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

uint8_t* NewPlane(int32_t bytes)
{
    return static_cast<uint8_t*>(::operator new(static_cast<size_t>(bytes), PlaneAlignment));
}

void FreePlane(uint8_t*& plane)
{
    if (plane != nullptr)
        ::operator delete(plane, PlaneAlignment);
    plane = nullptr;
}

} // namespace

int32_t CMpegVideoDecoder::Open(CStream* stream)
{
    if (stream == nullptr)
        return 0;
    // A decoder opened again without Release would lose its planes and stream.
    if (m_pStream != nullptr || m_nPlanesAllocated != 0)
        Release();
    // From here the decoder owns the stream: Release closes and deletes it, also after a size that
    // is refused below.
    m_pStream = stream;
    m_nReadPos = m_nBufferEnd = 0;
    m_uWindow = 0;
    m_nBitCount = 0;
    m_nFault = m_nFaultCount = m_nEdgeClamps = 0;
    m_pCurY = m_pCurCb = m_pCurCr = m_pRefY = m_pRefCb = m_pRefCr = m_pOutY = m_pOutCb = m_pOutCr = nullptr;
    m_nCodedWidth = m_nCodedHeight = m_nChromaWidth = m_nChromaHeight = 0;
    m_nMbWidth = m_nMbHeight = 0;
    m_nPictureType = m_nFullPelForward = 0;
    m_nForwardFCode = 1;
    m_nPlanesAllocated = 0;
    (void)mpegvideo::CoefficientTable();
    uint8_t header[HeaderBytes] = {};
    int32_t count = 0;
    m_pStream->ReadSome(header, HeaderBytes, count);
    auto big = [&header](int32_t at)
    {
        return static_cast<uint32_t>(header[at]) << 24 | static_cast<uint32_t>(header[at + 1]) << 16 |
               static_cast<uint32_t>(header[at + 2]) << 8 | header[at + 3];
    };
    // A header cut short is refused rather than read from the fill after the data.
    const uint32_t width = count == HeaderBytes ? big(8) : 0;
    const uint32_t height = count == HeaderBytes ? big(12) : 0;
    m_nFrameRate = static_cast<int32_t>(big(16));
    // Must follow the header read, because the coded data start right behind the header.
    Refill();
    for (int32_t i = 0; i < 64; ++i)
    {
        m_aIntraMatrix[i] = mpegvideo::DefaultIntraMatrix[i];
        m_aInterMatrix[i] = 16;
    }
    m_nQuantScale = 1;
    if (width < MinimumSize || width > MaximumSize || height < MinimumSize || height > MaximumSize)
    {
        TraceLog("Video: a picture size of %u x %u is outside %d..%d\n", width, height, MinimumSize, MaximumSize);
        // A width of 0 marks the decoder as not usable; DecodePicture and NextStartCode test for
        // it and return 0.
        m_nWidth = m_nHeight = 0;
        return 0;
    }
    m_nWidth = static_cast<int32_t>(width);
    m_nHeight = static_cast<int32_t>(height);
    return 1;
}

void CMpegVideoDecoder::FreePlanes()
{
    if (m_nPlanesAllocated != 0)
    {
        FreePlane(m_pCurY), FreePlane(m_pCurCb), FreePlane(m_pCurCr);
        FreePlane(m_pRefY), FreePlane(m_pRefCb), FreePlane(m_pRefCr);
    }
    // The output pointers are aliases of the current planes, so they are cleared here but not
    // freed on their own.
    m_pCurY = m_pCurCb = m_pCurCr = m_pRefY = m_pRefCb = m_pRefCr = m_pOutY = m_pOutCb = m_pOutCr = nullptr;
    m_nPlanesAllocated = 0;
}

// A second call finds nothing left to free.
void CMpegVideoDecoder::Release()
{
    FreePlanes();
    if (m_pStream != nullptr)
    {
        m_pStream->Close();
        delete m_pStream;
        m_pStream = nullptr;
    }
}

// ---- bits

void CMpegVideoDecoder::FillBuffer()
{
    int32_t count = 0;
    m_pStream->ReadSome(m_aBuffer, ReadBufferBytes, count);
    count = std::clamp(count, 0, ReadBufferBytes);
    if (count < ReadBufferBytes)
    {
        // After the data: zeros to a whole word, then sequence end codes.
        int32_t fill = count;
        while (fill % 4 != 0)
            m_aBuffer[fill++] = 0;
        static constexpr uint8_t EndCode[4] = {0, 0, 1, SequenceEndCode};
        for (; fill < ReadBufferBytes; fill += 4)
            std::memcpy(m_aBuffer + fill, EndCode, 4);
    }
    m_nReadPos = 0;
    m_nBufferEnd = ReadBufferBytes;
}

uint8_t CMpegVideoDecoder::NextByte()
{
    if (m_nReadPos >= m_nBufferEnd)
        FillBuffer();
    return m_aBuffer[m_nReadPos++];
}

// Keeps the unread bits at the top of the window and leaves 25 to 32 of them valid, enough for the
// longest look ahead here (23 bits). With 20 bits left, the next byte is shifted up by 4 to follow
// them directly.
void CMpegVideoDecoder::Refill()
{
    while (m_nBitCount <= 24)
    {
        m_uWindow |= static_cast<uint32_t>(NextByte()) << (24 - m_nBitCount);
        m_nBitCount += 8;
    }
}

void CMpegVideoDecoder::Skip(int32_t n)
{
    m_uWindow <<= n;
    m_nBitCount -= n;
    Refill();
}

uint32_t CMpegVideoDecoder::Get(int32_t n)
{
    const uint32_t value = Peek(n);
    Skip(n);
    return value;
}

// Looks ahead by the longest code of the table and then consumes the length of the code found. On
// an invalid code nothing is consumed and value keeps what it held.
bool CMpegVideoDecoder::GetVlc(const mpegvideo::SVlcTable& table, int32_t& value)
{
    const mpegvideo::SVlcEntry& entry = table.entries[Peek(table.bits)];
    if (entry.length == 0)
        return false;
    Skip(entry.length);
    value = entry.value;
    return true;
}

uint32_t CMpegVideoDecoder::FindStartCode()
{
    // Bytes enter the window whole, so the count modulo 8 is what remains of the current byte.
    // Once that is dropped the window holds four whole bytes, and a start code shows up as 0, 0, 1
    // in the upper three.
    if ((m_nBitCount & 7) != 0)
        Skip(m_nBitCount & 7);
    while ((m_uWindow >> 8) != 1)
        Skip(8);
    // The start code stays in the window until ConsumeStartCode, so a caller can turn it down and
    // leave it for the next search.
    return m_uWindow & 0xFF;
}

bool CMpegVideoDecoder::NextPicture()
{
    for (;;)
    {
        const uint32_t code = FindStartCode();
        // The end code is not consumed, so later calls return false as well.
        if (code == SequenceEndCode)
            return false;
        ConsumeStartCode();
        // Other codes, such as slices left over from the previous picture, are passed over.
        if (code != PictureStartCode)
            continue;
        m_nPictureType = static_cast<int32_t>(Get(3));
        if (m_nPictureType == PredictedPicture)
        {
            m_nFullPelForward = static_cast<int32_t>(Get(1));
            m_nForwardFCode = static_cast<int32_t>(Get(3));
            if (m_nForwardFCode == 0)
            {
                // forward_f_code 0 is forbidden; decode as 1 rather than shift by a negative count.
                m_nForwardFCode = 1;
                ++m_nFaultCount;
            }
        }
        // Header bits that were not read are skipped by the next FindStartCode.
        return true;
    }
}

// ---- pictures

void CMpegVideoDecoder::AllocatePlanes()
{
    // Sizes are rounded up to whole macroblocks: a width of 50 gives 4 macroblocks and 64 coded
    // samples.
    m_nMbWidth = (m_nWidth + 15) / 16;
    m_nMbHeight = (m_nHeight + 15) / 16;
    m_nCodedWidth = m_nMbWidth * 16;
    m_nCodedHeight = m_nMbHeight * 16;
    m_nChromaWidth = m_nCodedWidth / 2;
    m_nChromaHeight = m_nCodedHeight / 2;
    const int32_t luma = m_nCodedWidth * m_nCodedHeight;
    const int32_t chroma = m_nChromaWidth * m_nChromaHeight;
    m_pCurY = NewPlane(luma), m_pCurCb = NewPlane(chroma), m_pCurCr = NewPlane(chroma);
    m_pRefY = NewPlane(luma), m_pRefCb = NewPlane(chroma), m_pRefCr = NewPlane(chroma);
    // A stream that begins with a P picture or leaves rows out shows black, not whatever the memory held.
    for (uint8_t* plane : {m_pCurY, m_pRefY})
        std::memset(plane, 16, static_cast<size_t>(luma));
    for (uint8_t* plane : {m_pCurCb, m_pCurCr, m_pRefCb, m_pRefCr})
        std::memset(plane, 128, static_cast<size_t>(chroma));
    m_nPlanesAllocated = 1;
}

int32_t CMpegVideoDecoder::DecodePicture()
{
    if (m_pStream == nullptr || m_nWidth == 0)
        return 0;
    if (!NextPicture())
        return 0;
    // Planes are allocated at the first picture found, so a stream without one takes no plane
    // memory.
    if (m_nPlanesAllocated == 0)
        AllocatePlanes();
    // The picture decoded last becomes the reference and the older planes are overwritten. Rows
    // that get no data therefore still show the picture before last.
    std::swap(m_pCurY, m_pRefY);
    std::swap(m_pCurCb, m_pRefCb);
    std::swap(m_pCurCr, m_pRefCr);
    m_pOutY = m_pCurY, m_pOutCb = m_pCurCb, m_pOutCr = m_pCurCr;
    for (int32_t row = 0; row < m_nMbHeight; ++row)
        DecodeSlice(row);
    return 1;
}

// Reads the next picture header without decoding the picture. A DecodePicture after it searches on
// from there and so decodes a later picture, with the planes unchanged in between.
int32_t CMpegVideoDecoder::NextStartCode()
{
    if (m_pStream == nullptr || m_nWidth == 0)
        return 0;
    return NextPicture() ? 1 : 0;
}

// ---- slices and macroblocks

int32_t CMpegVideoDecoder::ReadIncrement()
{
    int32_t increment = 0;
    for (;;)
    {
        int32_t value = 0;
        if (!GetVlc(mpegvideo::IncrementTable(), value))
            return 0;
        if (value == mpegvideo::IncrementStuffing)
            continue;
        if (value == mpegvideo::IncrementEscape)
        {
            increment += 33;
            // Bounds the sum, so a long run of escapes cannot overflow it.
            if (increment > MaximumSize * MaximumSize)
                return 0;
            continue;
        }
        return increment + value;
    }
}

// Decodes the slice for a macroblock row. The row comes from the caller; the number in the start
// code is only checked to be that of a slice. A slice may run on past the end of its row, up to
// the last macroblock of the picture.
void CMpegVideoDecoder::DecodeSlice(int32_t row)
{
    const uint32_t code = FindStartCode();
    // The code stays unread, so when a new picture begins early the remaining rows return here too
    // and NextPicture still finds it.
    if (code < FirstSliceCode || code > LastSliceCode)
        return;
    ConsumeStartCode();
    m_nFault = 0;
    m_nQuantScale = static_cast<int32_t>(Get(5));
    int32_t pending = ReadIncrement();
    if (pending <= 0)
    {
        SetFault();
        m_nFault = 0;
        return;
    }
    const int32_t total = m_nMbWidth * m_nMbHeight;
    // The first increment places the slice within the row. It is 64 bits wide because a damaged
    // increment can be very large; the loop below then does not run.
    int64_t address = int64_t{row} * m_nMbWidth + pending - 1;
    m_aDcPredictor[0] = m_aDcPredictor[1] = m_aDcPredictor[2] = 0;
    m_nMotionX = m_nMotionY = 0;
    // Macroblocks before the first coded one are left alone rather than skipped with prediction,
    // so counting starts at the coded one.
    pending = 1;
    while (address < total)
    {
        if (pending == 0)
        {
            // 23 zero bits are the beginning of a start code and end the slice. The test comes
            // only between increments, directly after a decoded macroblock, which is where a fault
            // can have been set.
            if (Peek(23) == 0 || m_nFault != 0)
                break;
            pending = ReadIncrement();
            if (pending <= 0)
            {
                SetFault();
                break;
            }
        }
        // An increment of 3 skips two macroblocks and decodes the third.
        if (pending == 1)
            DecodeMacroblock(static_cast<int32_t>(address));
        else
            SkipMacroblock(static_cast<int32_t>(address));
        ++address;
        --pending;
    }
    // The fault is cleared here so that the next slice starts afresh.
    m_nFault = 0;
}

void CMpegVideoDecoder::SkipMacroblock(int32_t address)
{
    m_aDcPredictor[0] = m_aDcPredictor[1] = m_aDcPredictor[2] = 0;
    if (m_nPictureType == PredictedPicture)
    {
        // A skipped macroblock in a predicted picture is a plain copy from the same place in the
        // reference, and prediction of later vectors starts again from 0.
        m_nMotionX = m_nMotionY = 0;
        Predict(address % m_nMbWidth, address / m_nMbWidth, 0, 0);
    }
    // Without prediction a skipped macroblock has no residual either: the plane keeps what it holds.
}

// Decodes one vector component as a difference from the predictor, which it updates, and returns
// it in half samples. With an invalid code the predictor is kept and the fault is set.
int32_t CMpegVideoDecoder::MotionComponent(int32_t& predictor)
{
    int32_t code = 0;
    if (!GetVlc(mpegvideo::MotionCodeTable(), code))
    {
        SetFault();
        return predictor << m_nFullPelForward;
    }
    const int32_t rSize = m_nForwardFCode - 1;
    const int32_t f = 1 << rSize;
    int32_t delta = code;
    if (f != 1 && code != 0)
    {
        const int32_t residual = static_cast<int32_t>(Get(rSize));
        // The code gives the coarse step and the residual the fine one. With forward code 2, f is
        // 2; code 3 with residual 1 gives 2 * 2 + 1 + 1 = 6.
        const int32_t magnitude = ((code < 0 ? -code : code) - 1) * f + residual + 1;
        delta = code < 0 ? -magnitude : magnitude;
    }
    int32_t vector = predictor + delta;
    // Vectors wrap into -16f .. 16f - 1. With f = 2 the range is -32..31, so a predictor of 30
    // plus 6 gives 36, which becomes -28.
    if (vector > 16 * f - 1)
        vector -= 32 * f;
    else if (vector < -16 * f)
        vector += 32 * f;
    predictor = vector;
    // The predictor stays in the stream's units; the returned value is doubled when vectors count
    // whole samples. A multiplication is used because the vector can be negative.
    return vector * (1 << m_nFullPelForward);
}

void CMpegVideoDecoder::DecodeMacroblock(int32_t address)
{
    using namespace mpegvideo;
    int32_t type = 0;
    if (m_nPictureType == IntraPicture)
    {
        if (Get(1) != 0)
            type = MacroblockIntra;
        else if (Get(1) != 0)
            type = MacroblockIntra | MacroblockQuant;
        else
        {
            SetFault();
            return;
        }
    }
    else if (m_nPictureType == PredictedPicture)
    {
        if (!GetVlc(PredictedTypeTable(), type))
        {
            SetFault();
            return;
        }
    }
    else
    {
        // The type stays 0, so nothing is predicted or added and the plane keeps its content.
        std::printf("GetMacroblockType(): unrecognized picture coding type\n");
    }
    // The new scale stays in force for the following macroblocks until another one is read.
    if ((type & MacroblockQuant) != 0)
        m_nQuantScale = static_cast<int32_t>(Get(5));
    int32_t vx = 0;
    int32_t vy = 0;
    if ((type & MacroblockForward) != 0)
    {
        vx = MotionComponent(m_nMotionX);
        vy = MotionComponent(m_nMotionY);
    }
    const bool intra = (type & MacroblockIntra) != 0;
    // Bit 32 >> i stands for block i: 0 to 3 are luma, 4 is Cb and 5 is Cr. A pattern of 33 codes
    // blocks 0 and 5.
    int32_t pattern = intra ? 63 : 0;
    if ((type & MacroblockPattern) != 0 && !GetVlc(CodedBlockPatternTable(), pattern))
    {
        SetFault();
        return;
    }
    // The block decoders write just the coefficients present in the stream, and AddBlocks
    // transforms in place, so leftovers of the previous macroblock must be cleared.
    std::memset(m_aBlocks, 0, sizeof m_aBlocks);
    for (int32_t i = 0; i < 6 && m_nFault == 0; ++i)
    {
        if ((pattern & (32 >> i)) == 0)
            continue;
        if (intra)
            DecodeIntraBlock(i);
        else
            DecodeInterBlock(i);
    }
    // DC prediction runs only across adjacent intra macroblocks. It has to be reset after the
    // blocks are decoded, and 0 here stands for mid-grey.
    if (!intra)
        m_aDcPredictor[0] = m_aDcPredictor[1] = m_aDcPredictor[2] = 0;
    if (intra || (m_nPictureType == PredictedPicture && (type & MacroblockForward) == 0))
        m_nMotionX = m_nMotionY = 0;
    const int32_t column = address % m_nMbWidth;
    const int32_t row = address / m_nMbWidth;
    // In a predicted picture a macroblock without a vector is predicted too, with vector 0. This
    // must come before AddBlocks, which adds the residual to what the plane holds.
    if (!intra && (m_nPictureType == PredictedPicture || (type & MacroblockForward) != 0))
        Predict(column, row, vx, vy);
    AddBlocks(column, row, intra, pattern);
}

// Reads one run and level and moves index to that coefficient. False means either the end of the
// block or a fault, which m_nFault tells apart.
bool CMpegVideoDecoder::NextCoefficient(int32_t& index, int32_t& level, bool first)
{
    int32_t run = 0;
    // The first coefficient of an inter block cannot be an end code, so a leading 1 is short for
    // run 0, level 1 and is followed by the sign.
    if (first && (m_uWindow >> 31) != 0)
    {
        Skip(1);
        level = Get(1) != 0 ? -1 : 1;
    }
    else
    {
        const mpegvideo::SCoefficientEntry& entry = mpegvideo::CoefficientTable()[Peek(16)];
        if (entry.length == 0)
        {
            SetFault();
            return false;
        }
        if (entry.run == mpegvideo::CoefficientEnd)
        {
            Skip(2);
            return false;
        }
        if (entry.run == mpegvideo::CoefficientEscape)
        {
            Skip(6);
            run = static_cast<int32_t>(Get(6));
            // Levels beyond one signed byte take a second byte: 0 then 200 means 200, and -128
            // then 56 means 56 - 256 = -200.
            level = static_cast<int8_t>(Get(8));
            if (level == 0)
                level = static_cast<int32_t>(Get(8));
            else if (level == -128)
                level = static_cast<int32_t>(Get(8)) - 256;
        }
        else
        {
            Skip(entry.length);
            run = entry.run;
            level = Get(1) != 0 ? -entry.level : entry.level;
        }
    }
    // Run counts the zeros passed over, hence the extra 1. Intra blocks start from index 0 because
    // the DC value is already there, inter blocks from -1.
    index += run + 1;
    if (index > 63)
    {
        SetFault();
        return false;
    }
    return true;
}

void CMpegVideoDecoder::DecodeIntraBlock(int32_t i)
{
    const bool chroma = i >= 4;
    int32_t size = 0;
    if (!GetVlc(chroma ? mpegvideo::ChromaDcSizeTable() : mpegvideo::LumaDcSizeTable(), size))
    {
        SetFault();
        return;
    }
    int32_t differential = 0;
    if (size != 0)
    {
        const int32_t bits = static_cast<int32_t>(Get(size));
        // Values with a clear top bit are negative: with size 3, bits 5 mean 5 and bits 2 mean 2 -
        // 8 + 1 = -5.
        differential = bits >= (1 << (size - 1)) ? bits : bits - (1 << size) + 1;
    }
    // The four luma blocks share predictor 0; Cb uses 1 and Cr uses 2.
    int32_t& predictor = m_aDcPredictor[chroma ? i - 3 : 0];
    // The DC value lies in 0..255 around the bias of 128; a file that walks it further is faulty.
    int32_t dc = predictor + differential;
    if (dc < -128 || dc > 127)
    {
        SetFault();
        dc = std::clamp(dc, -128, 127);
    }
    predictor = dc;
    int16_t* block = m_aBlocks[i];
    // The DC step is 8, and coefficients are stored times 16 for the transform. At most 128 * 128
    // = 16384 in magnitude, this fits 16 bits.
    block[0] = static_cast<int16_t>(dc * 8 * 16);
    const SScan& scan = Scan();
    int32_t index = 0;
    int32_t level = 0;
    while (NextCoefficient(index, level, false))
    {
        const int32_t magnitude0 = (level < 0 ? -level : level) * scan.intraWeight[index] * m_nQuantScale >> 3;
        // Even magnitudes move one step towards zero to become odd. Level 2 with weight 16 and
        // scale 8 gives 256 >> 3 = 32, which becomes 31.
        const int32_t magnitude = magnitude0 != 0 ? (magnitude0 - 1) | 1 : 0;
        const int32_t value = level < 0 ? -magnitude : magnitude;
        // Saturates before the factor 16 could overflow 16 bits; 2047 * 16 = 32752 still fits.
        block[scan.storage[index]] = static_cast<int16_t>(value >= 2048 ? 32767 : value < -2048 ? -32768 : value * 16);
    }
}

void CMpegVideoDecoder::DecodeInterBlock(int32_t i)
{
    int16_t* block = m_aBlocks[i];
    const SScan& scan = Scan();
    int32_t index = -1;
    int32_t level = 0;
    bool first = true;
    while (NextCoefficient(index, level, first))
    {
        first = false;
        // The mask drops the fraction but leaves the result times 16, as the transform expects.
        // Level 1 with weight 16 and scale 8 gives 384, that is 24 * 16; the step below makes 24
        // odd, giving 23 * 16 = 368.
        int32_t magnitude = ((2 * (level < 0 ? -level : level) + 1) * m_aInterMatrix[index] * m_nQuantScale) & ~15;
        if (magnitude != 0)
            magnitude = (magnitude - 16) | 16;
        const int32_t value = level < 0 ? -magnitude : magnitude;
        block[scan.storage[index]] = static_cast<int16_t>(std::clamp(value, -32768, 32767));
    }
}

// ---- reconstruction

void CMpegVideoDecoder::PredictPlane(const uint8_t* ref, uint8_t* dst, int32_t pitch, int32_t width, int32_t height,
                                     int32_t x, int32_t y, int32_t size, int32_t vectorX, int32_t vectorY)
{
    // The shift rounds down and the low bit adds the half: -3 becomes -2 plus a half, which is
    // -1.5 samples.
    const int32_t sx = x + (vectorX >> 1);
    const int32_t sy = y + (vectorY >> 1);
    const int32_t hx = vectorX & 1;
    const int32_t hy = vectorY & 1;
    uint8_t* out = dst + y * pitch + x;
    // Half-sample positions read one more column or row, so hx and hy count towards the limits.
    if (sx >= 0 && sy >= 0 && sx + size + hx <= width && sy + size + hy <= height)
    {
        const uint8_t* in = ref + sy * pitch + sx;
        for (int32_t r = 0; r < size; ++r, in += pitch, out += pitch)
        {
            const uint8_t* below = in + hy * pitch;
            for (int32_t c = 0; c < size; ++c)
            {
                if (hx == 0 && hy == 0)
                    out[c] = in[c];
                else if (hy == 0)
                    out[c] = static_cast<uint8_t>((in[c] + in[c + 1] + 1) >> 1);
                else if (hx == 0)
                    out[c] = static_cast<uint8_t>((in[c] + below[c] + 1) >> 1);
                else
                    out[c] = static_cast<uint8_t>((in[c] + in[c + 1] + below[c] + below[c + 1] + 2) >> 2);
            }
        }
        return;
    }
    // A vector out of the reference: the edge samples are repeated. Encoders that extend the picture's edges
    // write such vectors on purpose, so the slice goes on.
    ++m_nEdgeClamps;
    auto at = [&](int32_t px, int32_t py) -> int32_t
    { return ref[std::clamp(py, 0, height - 1) * pitch + std::clamp(px, 0, width - 1)]; };
    for (int32_t r = 0; r < size; ++r, out += pitch)
        for (int32_t c = 0; c < size; ++c)
        {
            const int32_t px = sx + c;
            const int32_t py = sy + r;
            // The four-sample mean also covers the simpler cases: without half steps all four are
            // the same sample, and with one half step it equals the rounded mean of two.
            out[c] = static_cast<uint8_t>(
                (at(px, py) + at(px + hx, py) + at(px, py + hy) + at(px + hx, py + hy) + 2) >> 2);
        }
}

void CMpegVideoDecoder::Predict(int32_t column, int32_t row, int32_t vx, int32_t vy)
{
    PredictPlane(m_pRefY, m_pCurY, m_nCodedWidth, m_nCodedWidth, m_nCodedHeight, column * 16, row * 16, 16, vx, vy);
    // Chroma has half the resolution, so the vector is halved. The division rounds towards zero,
    // so -3 becomes -1 where a shift would give -2.
    PredictPlane(m_pRefCb, m_pCurCb, m_nChromaWidth, m_nChromaWidth, m_nChromaHeight, column * 8, row * 8, 8, vx / 2,
                 vy / 2);
    PredictPlane(m_pRefCr, m_pCurCr, m_nChromaWidth, m_nChromaWidth, m_nChromaHeight, column * 8, row * 8, 8, vx / 2,
                 vy / 2);
}

void CMpegVideoDecoder::AddBlocks(int32_t column, int32_t row, bool intra, int32_t pattern)
{
    const int32_t x = column * 16;
    const int32_t y = row * 16;
    for (int32_t i = 0; i < 6; ++i)
    {
        // A block without coefficients leaves the prediction as it is.
        if (!intra && (pattern & (32 >> i)) == 0)
            continue;
        int16_t* block = m_aBlocks[i];
        IdctMmx(block);
        uint8_t* plane = nullptr;
        int32_t pitch = 0;
        if (i < 4)
        {
            pitch = m_nCodedWidth;
            // Bit 1 of i selects the lower pair of luma blocks and bit 0 the right one, so block 3
            // lies 8 rows down and 8 columns across.
            plane = m_pCurY + (y + (i >> 1) * 8) * pitch + x + (i & 1) * 8;
        }
        else
        {
            pitch = m_nChromaWidth;
            plane = (i == 4 ? m_pCurCb : m_pCurCr) + (y / 2) * pitch + x / 2;
        }
        for (int32_t r = 0; r < 8; ++r, plane += pitch)
            for (int32_t c = 0; c < 8; ++c)
            {
                const int32_t v = block[r * 8 + c];
                // Intra samples replace the plane's content and are centred on 128; inter samples
                // are differences added to the prediction. Both are limited to 0..255.
                plane[c] = intra ? static_cast<uint8_t>(std::clamp(v, -128, 127) + 128) : ClampByte(plane[c] + v);
            }
    }
}
