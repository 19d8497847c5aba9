/*
 * Decodes MPEG-1 Layer II audio frame by frame into interleaved 16-bit stereo. Attach supplies the
 * stream, Start reads the first header, and each Step then decodes the body of the frame whose
 * header was read last, ending with the header of the next one. CMpegBitReader buffers a frame
 * body, hands out its bits and skips whatever was left unread. Step works through allocations,
 * scalefactor selections, scalefactors and samples in stream order, then runs the synthesis
 * filters. All the stages share the decoder's frame fields, the running CRC and the output
 * cursors.
 */
#include "sound/mpeg/MpegAudioDecoder.h"

#include "core/CStream.h"
#include "core/CTimerTable.h"
#include "core/TraceLog.h"
#include "sound/SoundTimers.h"
#include "sound/mpeg/MpegAudioTables.h"

#include <cstdio>
#include <cstring>
#include <new>

// Moves to the end of the current frame, however much of it was consumed, and returns the next
// four bytes as a big-endian word. Leftover bits are dropped, so a new frame starts on a byte
// boundary. SetFrameBytes must follow before bits are read from the new frame's buffer.
uint32_t CMpegBitReader::ReadHeaderWord()
{
    // The frame's bytes read ahead need no skipping; those beyond them (a frame longer than the buffer) do.
    int32_t skip = m_nBytesLeft - (m_nFrameFill - m_nFramePos);
    uint8_t scratch[256];
    while (skip > 0 && m_pStream->IsGood())
    {
        const int32_t n = skip < static_cast<int32_t>(sizeof(scratch)) ? skip : static_cast<int32_t>(sizeof(scratch));
        m_pStream->read(scratch, n);
        skip -= n;
    }
    m_nBytesLeft = 0;
    m_nBitsLeft = 0;
    m_nFrameFill = 0;
    m_nFramePos = 0;
    uint8_t bytes[4] = {};
    m_pStream->read(bytes, 4);
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

void CMpegBitReader::SetFrameBytes(int32_t bytes)
{
    // Keeps the full body size even when the buffer takes only part of it; ReadHeaderWord works
    // out from it how much remains to be skipped.
    m_nBytesLeft = bytes;
    m_nFramePos = 0;
    m_nFrameFill = bytes < 0 ? 0 : bytes < MaxFrameBytes ? bytes : MaxFrameBytes;
    if (m_nFrameFill == 0)
        return;
    // Past the end of the stream the bytes stay 0.
    std::memset(m_aFrame, 0, static_cast<size_t>(m_nFrameFill));
    const CTimerScope timer(GetSoundTimers().pureRead);
    m_pStream->read(m_aFrame, m_nFrameFill);
}

// Returns n bits, most significant first, crossing byte boundaries as needed; n = 0 reads nothing
// and gives 0. From a fresh byte 0xB4, GetBits(3) returns 5 and leaves 0xA0 with 5 bits to go.
// Once the buffer is used up, bytes come straight from the stream.
uint32_t CMpegBitReader::GetBits(int32_t n)
{
    uint32_t result = 0;
    while (n > 0)
    {
        if (m_nBitsLeft == 0)
        {
            if (m_nFramePos < m_nFrameFill)
                m_nByte = m_aFrame[m_nFramePos++];
            else
            {
                const CTimerScope timer(GetSoundTimers().pureRead);
                m_nByte = 0;
                m_pStream->ReadByte(m_nByte);
            }
            --m_nBytesLeft;
            m_nBitsLeft = 8;
        }
        const int32_t take = n < m_nBitsLeft ? n : m_nBitsLeft;
        result = (result << take) | (static_cast<uint32_t>(m_nByte) >> (8 - take));
        m_nByte = static_cast<uint8_t>(m_nByte << take);
        m_nBitsLeft -= take;
        n -= take;
    }
    return result;
}

CMpegAudioDecoder::CMpegAudioDecoder()
{
    // Output is made of 4-byte pairs, left sample first, so the right channel starts 2 bytes in.
    m_pLeft = m_output;
    m_pRight = m_output + 2;
    m_pCurrent = m_pLeft;
}

CMpegAudioDecoder::~CMpegAudioDecoder()
{
    if (m_pReader != nullptr)
        m_pReader->m_pStream = nullptr;
    delete m_pReader;
}

// Replaces the reader but reads nothing yet: Start must follow. Returns 0 when the reader cannot
// be allocated.
int32_t CMpegAudioDecoder::Attach(CStream* stream)
{
    delete m_pReader;
    m_pReader = new (std::nothrow) CMpegBitReader(stream);
    return m_pReader != nullptr ? 1 : 0;
}

int32_t CMpegAudioDecoder::SampleRate() const
{
    return mpegaudio::SampleRates[m_nRateIndex < 3 ? m_nRateIndex : 0];
}

int32_t CMpegAudioDecoder::Start()
{
    const CTimerScope timer(GetSoundTimers().streamStart);
    m_nChannelSelection = 0;
    // The stream must stand exactly at a frame header, as there is no search for a sync word.
    if (m_pReader == nullptr || ReadHeader() == 0)
    {
        std::fputs("no header found!\n", stderr);
        TraceLogText("no header found!\n");
        return 0;
    }
    // Both filters are set up even for a single channel: a later frame may carry two.
    m_left = CSynthesisFilter(this, 32768.0f);
    m_right = CSynthesisFilter(this, 32768.0f);
    for (int32_t sb = 0; sb < mpegaudio::SubbandCount; ++sb)
    {
        m_subbands[sb].owner = this;
        m_subbands[sb].number = sb;
    }
    return 1;
}

// Feeds the lowest bits of value, highest first, into a CRC-16 with polynomial 0x8005. From
// 0xFFFF, a 1 bit gives 0xFFFE and a 0 bit gives 0xFFFE ^ 0x8005 = 0x7FFB.
void CMpegAudioDecoder::FeedCrc(uint32_t value, int32_t bits)
{
    uint32_t crc = m_nCrc;
    for (int32_t i = bits - 1; i >= 0; --i)
    {
        const uint32_t bit = (value >> i) & 1u;
        const uint32_t top = (crc >> 15) & 1u;
        crc = (crc << 1) & 0xFFFFu;
        if (top != bit)
            crc ^= 0x8005u;
    }
    m_nCrc = static_cast<uint16_t>(crc);
}

// Reads and checks the next header and buffers the frame body. The frame fields are stored only
// after every check has passed, so a refused header leaves the previous frame's values in place.
int32_t CMpegAudioDecoder::ReadHeader()
{
    if (m_pReader == nullptr || m_pReader->m_pStream == nullptr)
        return 0;
    CStream& stream = *m_pReader->m_pStream;
    const uint32_t header = m_pReader->ReadHeaderWord();
    if (!stream.IsGood())
        return 0;
    // Twelve sync bits and the MPEG-1 version bit, all of them set.
    if ((header >> 19) != 0x1FFFu)
        return 0;
    // The layer is coded backwards: binary 10 means layer 2.
    const int32_t layer = 4 - static_cast<int32_t>((header >> 17) & 3u);
    if (layer != 2)
        return 0;
    const int32_t bitRateIndex = static_cast<int32_t>((header >> 12) & 15u);
    const int32_t rateIndex = static_cast<int32_t>((header >> 10) & 3u);
    const int32_t mode = static_cast<int32_t>((header >> 6) & 3u);
    if (rateIndex == 3 || !mpegaudio::BitRateAllowed(bitRateIndex, mode))
        return 0;
    m_nLayer = layer;
    m_bCrcPresent = ((header >> 16) & 1u) == 0 ? 1 : 0;
    m_nBitRateIndex = bitRateIndex;
    m_nRateIndex = rateIndex;
    m_nPadding = static_cast<int32_t>((header >> 9) & 1u);
    m_nMode = mode;
    m_nModeExtension = static_cast<int32_t>((header >> 4) & 3u);
    m_nChannelSelection = mode == mpegaudio::ModeSingleChannel ? 1 : 0;
    m_nAllocTable = mpegaudio::AllocTableIndex(bitRateIndex, rateIndex, mode);
    m_nSubbandLimit = mpegaudio::AllocTable(m_nAllocTable).subbandLimit;
    // Extension values 0 to 3 put the bound at subband 4, 8, 12 or 16; it is then cut to the
    // subband limit.
    m_nBound = mode == mpegaudio::ModeJointStereo ? 4 * m_nModeExtension + 4 : 0;
    if (m_nBound > m_nSubbandLimit)
        m_nBound = m_nSubbandLimit;
    m_nFrameBytes = mpegaudio::FrameBytes(bitRateIndex, rateIndex, m_nPadding);
    m_pReader->SetFrameBytes(m_nFrameBytes - 4);
    if (m_bCrcPresent != 0)
    {
        // The checksum comes first in the body and must be taken before the allocations. It is not
        // part of its own sum, which starts with the low half of the header and continues in Step.
        m_nCrcRead = static_cast<uint16_t>(m_pReader->GetBits(16));
        m_nCrc = 0xFFFF;
        FeedCrc(header & 0xFFFFu, 16);
    }
    return 1;
}

// Decodes one frame and returns whether another valid header follows. The result says nothing
// about the output: the last frame returns 0 with m_nOutputBytes set, and a dropped frame can
// return 1 with m_nOutputBytes at 0. After a 0 no new body has been buffered, so stepping should
// end. Afterwards the header fields, and with them SampleRate, may already describe the next
// frame.
int32_t CMpegAudioDecoder::Step()
{
    using mpegaudio::SubbandCount;
    m_nOutputBytes = 0;
    if (m_pReader == nullptr || m_nSubbandLimit == 0)
        return 0;
    CMpegBitReader& bits = *m_pReader;
    const mpegaudio::SAllocTable& table = mpegaudio::AllocTable(m_nAllocTable);
    const int32_t limit = m_nSubbandLimit;
    const int32_t channels = m_nMode == mpegaudio::ModeSingleChannel ? 1 : 2;
    // Subbands from the bound up share one allocation and one set of samples (joint stereo).
    const int32_t bound = m_nMode == mpegaudio::ModeJointStereo ? m_nBound : limit;
    SoundTimers& timers = GetSoundTimers();
    CTimerLaps laps(timers.streamStep);

    laps.Next(timers.processCreate);
    for (int32_t sb = 0; sb < SubbandCount; ++sb)
    {
        m_subbands[sb].granule = 0;
        m_subbands[sb].sampleIndex = 0;
        m_subbands[sb].channel[0].allocation = 0;
        m_subbands[sb].channel[1].allocation = 0;
    }

    laps.Next(timers.processReadStart);
    for (int32_t sb = 0; sb < limit; ++sb)
    {
        const int32_t width = table.allocBits[sb];
        CMpegSubband& band = m_subbands[sb];
        for (int32_t ch = 0; ch < channels; ++ch)
        {
            if (sb >= bound && ch == 1)
            {
                // A shared subband stores its allocation once; reading it again would shift all
                // later fields.
                band.channel[1].allocation = band.channel[0].allocation;
                continue;
            }
            const uint32_t value = bits.GetBits(width);
            if (m_bCrcPresent != 0)
                FeedCrc(value, width);
            band.channel[ch].allocation = static_cast<int32_t>(value);
        }
    }

    laps.Next(timers.processReadScaleSelection);
    for (int32_t sb = 0; sb < limit; ++sb)
    {
        for (int32_t ch = 0; ch < channels; ++ch)
        {
            CMpegSubband::SChannel& c = m_subbands[sb].channel[ch];
            if (c.allocation == 0)
                continue;
            // Sent for each channel with a nonzero allocation, in shared subbands too, since the
            // scalefactors stay separate.
            c.selection = static_cast<int32_t>(bits.GetBits(2));
            if (m_bCrcPresent != 0)
                FeedCrc(static_cast<uint32_t>(c.selection), 2);
        }
    }

    // Each frame overwrites the previous output, which must be taken before the next Step.
    m_pLeft = m_output;
    m_pRight = m_output + 2;
    if (m_bCrcPresent != 0)
    {
        // The protected bits end with the selections, so the sums can be compared now. On a
        // mismatch ReadHeader skips the rest of the frame.
        const bool match = m_nCrc == m_nCrcRead;
        m_nCrc = 0xFFFF;
        if (!match)
            return ReadHeader();
    }

    laps.Next(timers.processReadScale);
    const float* scaleFactors = mpegaudio::ScaleFactors();
    for (int32_t sb = 0; sb < limit; ++sb)
    {
        for (int32_t ch = 0; ch < channels; ++ch)
        {
            CMpegSubband::SChannel& c = m_subbands[sb].channel[ch];
            if (c.allocation == 0)
                continue;
            float* s = c.scale;
            // The selection tells which of the frame's three parts share a scalefactor: none for
            // 0, the first two for 1, all for 2 and the last two for 3. That takes 18, 12, 6 or 12
            // bits.
            switch (c.selection)
            {
            case 0:
                s[0] = scaleFactors[bits.GetBits(6)];
                s[1] = scaleFactors[bits.GetBits(6)];
                s[2] = scaleFactors[bits.GetBits(6)];
                break;
            case 1:
                s[0] = s[1] = scaleFactors[bits.GetBits(6)];
                s[2] = scaleFactors[bits.GetBits(6)];
                break;
            case 2:
                s[0] = s[1] = s[2] = scaleFactors[bits.GetBits(6)];
                break;
            default:
                s[0] = scaleFactors[bits.GetBits(6)];
                s[1] = s[2] = scaleFactors[bits.GetBits(6)];
                break;
            }
            const mpegaudio::SQuantClass& q = mpegaudio::QuantClass(table.classes[sb][c.allocation]);
            c.width = q.bits;
            c.groups = q.groups;
            c.groupCount = q.groupCount;
            c.factor = 1.0f / static_cast<float>(1 << (q.bits - 1));
            c.c = q.c;
            c.d = q.d;
        }
    }

    // Samples of all 12 granules first, so that a damaged codeword drops the whole frame.
    laps.Next(timers.processReadSamples);
    bool valid = true;
    // Subbands without an allocation, or from the limit up, are not written below and must be
    // silent.
    std::memset(m_frame, 0, sizeof(m_frame));
    for (int32_t gr = 0; gr < mpegaudio::GranulesPerFrame; ++gr)
    {
        // Granules 0 to 3, 4 to 7 and 8 to 11 use the first, second and third scalefactor.
        const int32_t part = gr / 4;
        for (int32_t sb = 0; sb < limit; ++sb)
        {
            CMpegSubband& band = m_subbands[sb];
            // Declared outside the channel loop so that the right channel of a shared subband
            // still finds the left channel's values.
            float values[3] = {};
            for (int32_t ch = 0; ch < channels; ++ch)
            {
                CMpegSubband::SChannel& c = band.channel[ch];
                if (c.allocation == 0)
                    continue;
                if (sb >= bound && ch == 1)
                {
                    // Shared samples: the values just read for the left channel, with the right scalefactors.
                }
                else if (c.groups != nullptr)
                {
                    const uint32_t code = bits.GetBits(c.width);
                    // One code stands for three samples, and not every bit pattern need be a valid
                    // code: with 5 bits and a group count of 27, codes 27 to 31 are refused. Code
                    // 4 would take entries 12 to 14.
                    if (static_cast<int32_t>(code) >= c.groupCount)
                    {
                        valid = false;
                        values[0] = values[1] = values[2] = 0.0f;
                    }
                    else
                    {
                        values[0] = c.groups[code * 3];
                        values[1] = c.groups[code * 3 + 1];
                        values[2] = c.groups[code * 3 + 2];
                    }
                }
                else
                {
                    for (int32_t s = 0; s < 3; ++s)
                    {
                        // Maps the code to a range from -1 to just below 1: with 3 bits the factor
                        // is 1/4, so 0 gives -1 and 7 gives 0.75.
                        const float raw = static_cast<float>(bits.GetBits(c.width)) * c.factor - 1.0f;
                        values[s] = (raw + c.d) * c.c;
                    }
                }
                for (int32_t s = 0; s < 3; ++s)
                    m_frame[ch][gr * 3 + s][sb] = values[s] * c.scale[part];
            }
            band.granule = gr + 1;
        }
    }
    // Leaves before synthesis, so the damaged frame does not touch the filters.
    if (!valid)
        return ReadHeader();

    laps.Next(timers.processPutNextSample);
    // 12 granules of three samples make 36 slots, each with one value per subband. Both channels
    // use the single cursor m_pCurrent, so each one's position is loaded before its filter runs
    // and saved after it.
    for (int32_t slot = 0; slot < 36; ++slot)
    {
        std::memcpy(m_left.m_inputs, m_frame[0][slot], sizeof(m_left.m_inputs));
        m_pCurrent = m_pLeft;
        m_left.calculate_pcm_samples();
        m_pLeft = m_pCurrent;
        if (channels == 2)
        {
            std::memcpy(m_right.m_inputs, m_frame[1][slot], sizeof(m_right.m_inputs));
            m_pCurrent = m_pRight;
            m_right.calculate_pcm_samples();
            m_pRight = m_pCurrent;
        }
    }
    if (channels == 1)
    {
        // A single channel is copied to the right side, so the output is stereo in either case.
        for (int32_t pair = 0; pair < FrameOutputBytes / 4; ++pair)
        {
            m_output[pair * 4 + 2] = m_output[pair * 4];
            m_output[pair * 4 + 3] = m_output[pair * 4 + 1];
        }
    }
    m_nOutputBytes = FrameOutputBytes;
    return ReadHeader();
}

// Only records the time: the reader and its stream stay attached.
void CMpegAudioDecoder::Stop()
{
    const CTimerScope timer(GetSoundTimers().streamStop);
}
